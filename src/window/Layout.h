#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// The window's controls: where each sits, in device-independent pixels of the
// client area, and its texts. Both views build from this table, so that they
// cannot drift apart; its order is the tab order.
namespace window {

inline constexpr int kClientWidth = 809;
inline constexpr int kClientHeight = 363;
// The window's title, and that of its message boxes and file dialogs.
inline constexpr std::string_view kCaption = "Quellmark";

// Every control, in the table's order: the id is the row.
enum class ControlId {
    CheckedSummary,
    Catalogue,
    Filter,
    AddChecked,
    RemoveChecked,
    ClearChoice,
    ChosenCount,
    Chosen,
    LogTitle,
    ClearLog,
    Log,
    Executable,
    BrowseExecutable,
    Configuration,
    BrowseConfiguration,
    Start,
};

enum class ControlKind { Label, CheckList, Edit, Button, Log };

struct Control {
    ControlId id;
    std::string_view name; // the control's object name, as tests find it
    ControlKind kind;
    int left, top, width, height;
    std::string_view text; // a label's or button's text, an edit's prompt
    std::string_view hint; // shown as a tooltip
    // What a screen reader calls a control that takes focus; the visible
    // text of ">" or "..." says nothing when heard.
    std::string_view accessibleName{};
    // The label above it: tied to it where the toolkit allows, and its text,
    // which follows the state, is the control's description.
    std::optional<ControlId> label{};
};

inline constexpr std::array<Control, 16> kControls = {{
    {ControlId::CheckedSummary, "checkedSummary", ControlKind::Label, 8, 6, 249, 17, "Select: 0", ""},
    {ControlId::Catalogue, "catalogue", ControlKind::CheckList, 8, 24, 249, 249, "", "", "Countries",
        ControlId::CheckedSummary},
    {ControlId::Filter, "filter", ControlKind::Edit, 8, 275, 249, 22, "Filter", "", "Filter"},
    {ControlId::AddChecked, "addChecked", ControlKind::Button, 264, 24, 25, 105, ">", "Move right", "Move right"},
    {ControlId::RemoveChecked, "removeChecked", ControlKind::Button, 264, 136, 25, 105, "<", "Move left", "Move left"},
    {ControlId::ClearChoice, "clearChoice", ControlKind::Button, 264, 248, 25, 49, "-", "Clear nodes", "Clear nodes"},
    {ControlId::ChosenCount, "chosenCount", ControlKind::Label, 296, 6, 65, 17, "Nodes: 0", ""},
    {ControlId::Chosen, "chosen", ControlKind::CheckList, 296, 24, 249, 273, "", "", "Exit countries",
        ControlId::ChosenCount},
    {ControlId::LogTitle, "logTitle", ControlKind::Label, 552, 6, 25, 17, "Log", ""},
    {ControlId::ClearLog, "clearLog", ControlKind::Button, 776, 11, 25, 11, "-", "Clear log", "Clear log"},
    {ControlId::Log, "log", ControlKind::Log, 552, 24, 249, 273, "", "", "Log", ControlId::LogTitle},
    {ControlId::Executable, "executable", ControlKind::Edit, 8, 304, 505, 22, "Path to firefox.exe", "",
        "Path to firefox.exe"},
    {ControlId::BrowseExecutable, "browseExecutable", ControlKind::Button, 520, 304, 25, 22, "...",
        "Browse for firefox.exe", "Browse for firefox.exe"},
    {ControlId::Configuration, "configuration", ControlKind::Edit, 8, 333, 505, 22, "Path to torrc", "",
        "Path to torrc"},
    {ControlId::BrowseConfiguration, "browseConfiguration", ControlKind::Button, 520, 333, 25, 22, "...",
        "Browse for torrc", "Browse for torrc"},
    {ControlId::Start, "start", ControlKind::Button, 552, 304, 249, 51, "Start", "", "Start"},
}};

constexpr std::size_t indexOf(ControlId id)
{
    return static_cast<std::size_t>(id);
}

constexpr const Control& control(ControlId id)
{
    return kControls[indexOf(id)];
}

// A row out of place would hand every view the wrong control for an id.
static_assert([] {
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        if (indexOf(kControls[i].id) != i)
            return false;
    }
    return indexOf(ControlId::Start) + 1 == kControls.size();
}(), "kControls must list every ControlId once, in the enum's order");

} // namespace window
