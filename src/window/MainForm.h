#pragma once

#include "window/ExitCountsLoader.h"
#include "window/View.h"

#include "relays/GeoipLocation.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torrc {
class Shell;
}

// The window's behaviour in standard C++, shared by every view. It holds all
// state of a run and runs each handler; a view forwards the user's actions
// to it and draws what it reports through View.
namespace window {

// Where a browse dialog opens and the one file name it lists.
struct BrowseDefault {
    std::string folder;
    std::string fileName;
};

// Tor Browser's standard places on this system.
BrowseDefault executableBrowseDefault();
BrowseDefault configurationBrowseDefault();

struct Services {
    std::filesystem::path settingsFolder;
    std::shared_ptr<torrc::Shell> shell;
    // Lower-cases UTF-8 text by the linguistic casing rules of the locale the
    // program started in; each view passes its toolkit's.
    std::function<std::string(std::string_view)> lower;
    BrowseDefault executableBrowse = executableBrowseDefault();
    BrowseDefault configurationBrowse = configurationBrowseDefault();
    // Reads Tor's files for the exit counts off the event thread; each view
    // passes its toolkit's. Empty: at once, on the event thread.
    BackgroundRunner runInBackground;
    // The last place to look for a geoip file.
    std::filesystem::path systemGeoip = relays::systemGeoipFile();
};

class TMainForm {
public:
    static constexpr int kEnterKey = 13;

    // Fills the lists and initial texts. The view calls FormCreate once its
    // controls exist, and FormClose when the window closes.
    TMainForm(View& view, Services services);
    ~TMainForm();
    TMainForm(const TMainForm&) = delete;
    TMainForm& operator=(const TMainForm&) = delete;

    // What the view draws. Texts are UTF-8; paths may hold any bytes read
    // from the settings file, and are kept exactly as read until edited.
    std::size_t count(ListBox list) const;
    std::string_view entry(ListBox list, std::size_t row) const;
    bool checked(ListBox list, std::size_t row) const;
    const std::string& labelText(Label label) const;
    const std::string& editText(Edit edit) const;
    const std::vector<std::string>& logLines() const;
    // The row the last search selected; the view keeps what the user picks.
    std::optional<std::size_t> leftSelection() const;
    // How many exit relays the entry's country has, by Tor's files beside
    // torrc; empty when there are none to read. Dimmed: it has none.
    std::string tooltip(ListBox list, std::size_t row) const;
    bool dimmed(ListBox list, std::size_t row) const;

    // What the user did.
    // A click on an entry's check box (or Space on it).
    void setChecked(ListBox list, std::size_t row, bool checked);
    // The user changed the text of ExecutableEdit or ConfigurationEdit
    // (typing, pasting, dropping). Only the first line of what was inserted
    // is kept; when that changes the text, the view is told to show it.
    void editChanged(Edit edit, std::string text);

    // Handlers, by the names of their controls and events.
    void FormCreate();
    void FormClose();
    void StartButtonClick();
    void ExecutableButtonClick();
    void ConfigurationButtonClick();
    void LogButtonClick();
    void LogMemoChange();
    void LeftListBoxChangeCheck();
    void RightButtonClick();
    void LeftButtonClick();
    void NoneButtonClick();
    // The user changed the filter's text to `text`.
    void FilterEditTyping(std::string text);
    void FilterEditKeyDown(int key);

private:
    struct State;

    template <typename Body>
    void guarded(std::string_view prefix, Body body);
    bool takeEditText(Edit edit, std::string text);
    void setEditText(Edit edit, std::string text);
    void setLabel(Label label, std::string text);
    void browse(Edit target, const BrowseDefault& place);
    void search();
    void updateSummary();
    void updateNodesLabel();
    void announceNodes();
    bool rightHolds(std::string_view text) const;
    void addRightEntries(const std::vector<std::string_view>& entries);
    void uncheckLeft();
    void followTorrc();

    View& m_view;
    Services m_services;
    std::unique_ptr<State> m_state;
    ExitCountsLoader m_exitCounts;
};

// `after` with only the first line of what was inserted into `before` kept:
// a one-line edit never holds a line break, as a native edit box keeps only
// the first line of pasted text.
std::string keepFirstLineOfInsertion(std::string_view before, std::string_view after);

} // namespace window
