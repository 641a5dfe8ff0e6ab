#pragma once

#include <array>
#include <string_view>

// The window's controls: where each sits, in device-independent pixels of the
// client area, its tab place and its texts. Both views build from this table,
// so that they cannot drift apart.
namespace window {

inline constexpr int kClientWidth = 809;
inline constexpr int kClientHeight = 363;
inline constexpr std::string_view kCaption = "Quellmark";

enum class ControlKind { Label, CheckList, Edit, Button, Log };

struct Control {
    std::string_view name; // the control's name, as tests find it
    ControlKind kind;
    int left, top, width, height;
    int tab;               // place in the tab order; labels take part but never take focus
    std::string_view text; // a label's or button's text, an edit's prompt
    std::string_view hint; // shown as a tooltip
    // What a screen reader calls a control that takes focus; the visible
    // text of ">" or "..." says nothing when heard.
    std::string_view accessibleName{};
    // The label above it: tied to it where the toolkit allows, and its text,
    // which follows the state, is the control's description.
    std::string_view label{};
};

inline constexpr std::array<Control, 16> kControls = {{
    {"SelectLabel", ControlKind::Label, 8, 6, 249, 17, 0, "Select: 0", ""},
    {"LeftListBox", ControlKind::CheckList, 8, 24, 249, 249, 1, "", "", "Countries", "SelectLabel"},
    {"FilterEdit", ControlKind::Edit, 8, 275, 249, 22, 2, "Filter", "", "Filter"},
    {"RightButton", ControlKind::Button, 264, 24, 25, 105, 3, ">", "Move right", "Move right"},
    {"LeftButton", ControlKind::Button, 264, 136, 25, 105, 4, "<", "Move left", "Move left"},
    {"NoneButton", ControlKind::Button, 264, 248, 25, 49, 5, "-", "Clear nodes", "Clear nodes"},
    {"NodesLabel", ControlKind::Label, 296, 6, 65, 17, 6, "Nodes: 0", ""},
    {"RightListBox", ControlKind::CheckList, 296, 24, 249, 273, 7, "", "", "Exit countries", "NodesLabel"},
    {"LogLabel", ControlKind::Label, 552, 6, 25, 17, 8, "Log", ""},
    {"LogButton", ControlKind::Button, 776, 11, 25, 11, 9, "-", "Clear log", "Clear log"},
    {"LogMemo", ControlKind::Log, 552, 24, 249, 273, 10, "", "", "Log", "LogLabel"},
    {"ExecutableEdit", ControlKind::Edit, 8, 304, 505, 22, 11, "Path to firefox.exe", "", "Path to firefox.exe"},
    {"ExecutableButton", ControlKind::Button, 520, 304, 25, 22, 12, "...", "Browse for firefox.exe", "Browse for firefox.exe"},
    {"ConfigurationEdit", ControlKind::Edit, 8, 333, 505, 22, 13, "Path to torrc", "", "Path to torrc"},
    {"ConfigurationButton", ControlKind::Button, 520, 333, 25, 22, 14, "...", "Browse for torrc", "Browse for torrc"},
    {"StartButton", ControlKind::Button, 552, 304, 249, 51, 15, "Start", "", "Start"},
}};

// The title of the file dialog of both browse buttons.
inline constexpr std::string_view kOpenDialogTitle = "Quellmark";

} // namespace window
