#pragma once

#include "window/ExitCountsLoader.h"
#include "window/TorBrowserSearch.h"
#include "window/View.h"

#include "platform/Launch.h"
#include "relays/GeoipLocation.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace start {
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
    std::shared_ptr<start::Shell> shell;
    // Lower-cases UTF-8 text by the linguistic casing rules of the locale the
    // program started in, for a view's own type-ahead in its lists; the
    // filter folds text alike in every locale.
    std::function<std::string(std::string_view)> lower;
    BrowseDefault executableBrowse = executableBrowseDefault();
    BrowseDefault configurationBrowse = configurationBrowseDefault();
    // Reads Tor's files for the exit counts off the event thread; each view
    // passes its toolkit's. Empty: at once, on the event thread.
    BackgroundRunner runInBackground;
    // Empty: relays::readExitCounts.
    ExitCountsReader readExitCounts;
    // Where a first start looks for Tor Browser. None: the system's usual
    // places, asked of it only then (on Windows through shell32, which
    // every other start need not load).
    std::optional<std::vector<std::filesystem::path>> torBrowserPlaces;
    // The last place to look for a geoip file.
    std::filesystem::path systemGeoip = relays::systemGeoipFile();
};

// The running program's services, which each view completes with its
// toolkit's: the settings beside the executable, and the system's shell
// opening the browser over the window `owner` returns.
Services defaultServices(std::function<platform::NativeWindow()> owner);

class MainForm {
public:
    // Fills the lists and initial texts. The view calls open() once its
    // controls exist, and close() when the window closes.
    MainForm(View& view, Services services);
    ~MainForm();
    MainForm(const MainForm&) = delete;
    MainForm& operator=(const MainForm&) = delete;

    // What the view draws. Texts are UTF-8; paths may hold any bytes read
    // from the settings file, and are kept exactly as read until edited.
    std::size_t count(List list) const;
    std::string_view entry(List list, std::size_t row) const;
    bool checked(List list, std::size_t row) const;
    const std::string& summaryText(Summary summary) const;
    const std::string& fieldText(Field field) const;
    const std::vector<std::string>& logLines() const;
    // The row the last search selected; the view keeps what the user picks.
    std::optional<std::size_t> catalogueSelection() const;
    // How many exit relays the entry's country has, by Tor's files beside
    // torrc; empty when there are none to read. Dimmed: it has none.
    std::string tooltip(List list, std::size_t row) const;
    bool dimmed(List list, std::size_t row) const;

    // What the user did.
    // Reads the settings; the view's controls exist by now.
    void open();
    // Writes the settings as the window goes.
    void close();
    // Writes what changed since the settings were read or last written: at
    // close, and when the session ends.
    void save();
    // A click on an entry's check box (or Space on it).
    void setChecked(List list, std::size_t row, bool checked);
    // The user changed the text of the executable's or torrc's field
    // (typing, pasting, dropping). Only the first line of what was inserted
    // is kept; when that changes the text, the view is told to show it.
    void pathEdited(Field field, std::string text);
    // The user changed the filter's text to `text`.
    void filterTyped(std::string text);
    // Enter in the filter: the same search once more, from the top.
    void searchAgain();
    void addChecked();
    void removeChecked();
    void clearChoice();
    void clearLog();
    void browseExecutable();
    void browseConfiguration();
    void start();

private:
    struct State;

    template <typename Body>
    void guarded(std::string_view prefix, Body body);
    bool takeFieldText(Field field, std::string text);
    void setFieldText(Field field, std::string text);
    void setSummary(Summary summary, std::string text);
    void browse(Field target, const BrowseDefault& place);
    void search();
    void updateCheckedSummary();
    void updateChosenCount();
    void announceChosenCount();
    bool chosenHolds(std::string_view text) const;
    void addChosen(const std::vector<std::string_view>& entries);
    void uncheckCatalogue();
    void followTorrc();
    void findTorBrowser();
    void completeFromTorBrowser(Field chosen);
    void addLogLine(std::string line);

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
