/*
 * Holds what the window shows (checks, chosen entries, texts and log) and changes it when the view
 * passes on what the user did. A change is stored in State first and then reported to the View,
 * which reads the new value back through the accessors. The handlers do their work inside
 * guarded(), which turns a failure into a message. open() loads the settings and keeps a snapshot,
 * which save() later hands back along with the current values. The torrc path also goes to
 * m_exitCounts, whose counts feed the tooltips, the dimming and the notice after a start.
 */
#include "window/MainForm.h"

#include "window/Layout.h"
#include "window/SearchFolding.h"

#include "catalogue/Catalogue.h"
#include "relays/ExitTexts.h"
#include "settings/Settings.h"
#include "start/StartCommand.h"
#include "platform/Failure.h"
#include "platform/Platform.h"
#include "text/Ascii.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace window {

namespace {

// Taken from the layout table, so that the form starts with the very texts the labels are built
// with. With nothing checked or chosen, the update methods below arrive at the same "Select: 0"
// and "Nodes: 0".
constexpr std::string_view kNoneChecked = control(ControlId::CheckedSummary).text;
constexpr std::string_view kNoneChosen = control(ControlId::ChosenCount).text;
constexpr std::string_view kNoMatch = "No country matches the filter";

// The lists' order: case-insensitive text. Catalogue entries are ASCII.
bool entryBefore(std::string_view a, std::string_view b)
{
    // The casts matter where char is signed: a byte above 0x7F would otherwise be negative and
    // sort before the letters.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(text::lowerAscii(x)) < static_cast<unsigned char>(text::lowerAscii(y));
    });
}

// Equality is derived from the order itself, so it can't disagree with a binary search that uses
// entryBefore. "de" and "DE" are the same entry.
bool sameEntry(std::string_view a, std::string_view b)
{
    return !entryBefore(a, b) && !entryBefore(b, a);
}

// UTF-8 marks the later bytes of a character with the top bits 10. In the pair C3 A9, A9 & C0 is
// 80, so it continues a character, while C3 & C0 is C0 and starts one.
bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

// Treats whatever lies between the common start and the common end of both texts as the insertion,
// and cuts that at its first line break. From "ab" to "aX\r\nYb" the start is "a", the end is "b"
// and the insertion is "X\r\nY", so "aXb" is kept. Text without a break in the insertion comes
// back unchanged.
std::string keepFirstLineOfInsertion(std::string_view before, std::string_view after)
{
    const std::size_t shorter = std::min(before.size(), after.size());
    std::size_t prefix = 0;
    while (prefix < shorter && before[prefix] == after[prefix])
        ++prefix;
    std::size_t suffix = 0;
    // The limit of shorter - prefix keeps the two ends from overlapping. From "aa" to "aaa" the
    // prefix takes 2, which leaves 0 for the suffix, and the insertion is the one "a" left over.
    while (suffix < shorter - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    // The kept end must start on a character, not inside one.
    while (suffix > 0 && isContinuationByte(after[after.size() - suffix]))
        --suffix;

    const std::string_view inserted = after.substr(prefix, after.size() - suffix - prefix);
    const std::size_t lineEnd = inserted.find_first_of("\r\n");
    if (lineEnd == std::string_view::npos)
        return std::string(after);
    // An insertion that begins with a break has lineEnd 0 and so vanishes entirely.
    std::string kept(after.substr(0, prefix + lineEnd));
    kept += after.substr(after.size() - suffix);
    return kept;
}

// The form's data, kept apart from the header. The chosen entries stay sorted by entryBefore,
// because chosenHolds searches them by halves and addChosen merges into them.
struct MainForm::State {
    std::vector<bool> catalogueChecks = std::vector<bool>(catalogue::kEntryCount, false);
    // Views, not copies: the text behind an entry must live as long as this list does.
    std::vector<std::string_view> chosen; // catalogue entries, in list order
    // One flag for each row of chosen. The two vectors must grow, shrink and be replaced together,
    // or a check would belong to another entry.
    std::vector<bool> chosenChecks;
    std::string checkedSummary{kNoneChecked};
    std::string chosenCount{kNoneChosen};
    std::string filter, executable, configuration;
    std::vector<std::string> log;
    // Empty when the filter is empty or nothing matched.
    std::optional<std::size_t> catalogueSelection;
    std::vector<std::string> loweredEntries; // filled at the first search
    // Set by open() and replaced after each save that succeeds.
    settings::Snapshot settingsAtLoad;

    // One mapping from the enum to the member, used for reading and for writing.
    std::string& field(Field which)
    {
        switch (which) {
        case Field::Filter: return filter;
        case Field::Executable: return executable;
        case Field::Configuration: return configuration;
        }
        return filter;
    }

    std::vector<std::string> chosenEntries() const { return {chosen.begin(), chosen.end()}; }
};

// The loader may report from the event loop with no handler around it, so its callback brings its
// own guard.
MainForm::MainForm(View& view, Services services)
    : m_view(view)
    , m_services(std::move(services))
    , m_state(std::make_unique<State>())
    , m_exitCounts(m_services.runInBackground, m_services.readExitCounts, m_services.systemGeoip,
          [this] { guarded("Failed to show exit relays: ", [&] { m_view.relayCountsChanged(); }); })
{
}

// Defined here because unique_ptr needs the complete State in order to delete it.
MainForm::~MainForm() = default;

std::size_t MainForm::count(List list) const
{
    return list == List::Catalogue ? catalogue::kEntryCount : m_state->chosen.size();
}

// The row isn't checked here or in checked(): it must be below count(list).
std::string_view MainForm::entry(List list, std::size_t row) const
{
    return list == List::Catalogue ? catalogue::entries()[row] : m_state->chosen[row];
}

bool MainForm::checked(List list, std::size_t row) const
{
    return list == List::Catalogue ? m_state->catalogueChecks[row] : m_state->chosenChecks[row];
}

const std::string& MainForm::summaryText(Summary summary) const
{
    return summary == Summary::Checked ? m_state->checkedSummary : m_state->chosenCount;
}

const std::string& MainForm::fieldText(Field field) const
{
    return m_state->field(field);
}

const std::vector<std::string>& MainForm::logLines() const
{
    return m_state->log;
}

std::optional<std::size_t> MainForm::catalogueSelection() const
{
    return m_state->catalogueSelection;
}

std::string MainForm::tooltip(List list, std::size_t row) const
{
    return relays::entryTooltip(m_exitCounts.counts(), entry(list, row));
}

bool MainForm::dimmed(List list, std::size_t row) const
{
    return relays::hasNoExit(m_exitCounts.counts(), entry(list, row));
}

// Runs a handler so that nothing it throws reaches the toolkit's event loop:
// the user is told, after `prefix`, and the window carries on.
template <typename Body>
void MainForm::guarded(std::string_view prefix, Body body)
{
    // Filled in the first try and shown in a second one, so that a message box that throws is
    // caught as well.
    std::string reason;
    try {
        body();
        return;
    } catch (const std::exception& failure) {
        reason = platform::failureFrom(failure).text;
    } catch (...) {
        reason = "unknown error";
    }
    try {
        m_view.showMessage(std::string(prefix) + reason);
    } catch (...) {
        // Not even the message could be shown; the window still stays.
    }
}

void MainForm::setChecked(List list, std::size_t row, bool checked)
{
    guarded("Failed to change the check: ", [&] {
        auto& checks = list == List::Catalogue ? m_state->catalogueChecks : m_state->chosenChecks;
        // A row past the end, or a state already held, ends here without a redraw or an
        // announcement.
        if (row >= checks.size() || checks[row] == checked)
            return;
        checks[row] = checked;
        m_view.checksChanged(list, row, row);
        // Only the catalogue's summary lists checked entries; the other list's label counts its
        // rows, which a check doesn't change.
        if (list == List::Catalogue)
            updateCheckedSummary();
        // Said with the entry, since a click may land on a row other than the
        // one the screen reader last read.
        m_view.announce(std::string(entry(list, row)) + (checked ? " checked" : " not checked"));
    });
}

// Either path may be edited here, but the exit counts depend on the torrc path alone.
void MainForm::pathEdited(Field field, std::string text)
{
    guarded("Failed to change the text: ", [&] {
        takeFieldText(field, std::move(text));
        if (field == Field::Configuration)
            followTorrc();
    });
}

// Stores what the user typed, less the further lines of a paste. The view gets the text back only
// when something was cut, so ordinary typing doesn't have its text replaced and its caret moved.
// The result tells whether that happened.
bool MainForm::takeFieldText(Field field, std::string text)
{
    std::string& held = m_state->field(field);
    // Needs the old text to find the insertion, so held is overwritten afterwards.
    std::string kept = keepFirstLineOfInsertion(held, text);
    // Compared now, because kept is moved from in the next step.
    const bool amended = kept != text;
    held = std::move(kept);
    if (amended)
        m_view.fieldTextSet(field);
    return amended;
}

void MainForm::open()
{
    guarded("Failed to read Quellmark.ini: ", [&] {
        auto outcome = settings::load(m_services.settingsFolder, m_state->executable, m_state->configuration);
        // Stored ahead of the early return, so that a later save() works from this load even when
        // it ended with a message.
        m_state->settingsAtLoad = outcome.snapshot;
        if (outcome.message) {
            m_view.showMessage(*outcome.message);
            return;
        }
        // Only an Exit that is there, known or not, sets the count shown.
        if (outcome.exitGiven) {
            addChosen(outcome.chosenEntries);
            updateChosenCount();
        }
        if (outcome.unreadExit)
            addLogLine(*outcome.unreadExit);
        setFieldText(Field::Executable, std::move(outcome.executable));
        setFieldText(Field::Configuration, std::move(outcome.configuration));
        // An existing settings file with empty paths doesn't start the search, and neither does a
        // single path that is filled in.
        if (!outcome.fileFound && m_state->executable.empty() && m_state->configuration.empty())
            findTorBrowser();
        // Comes last, since both the settings and the Tor Browser search may have set the torrc
        // path.
        followTorrc();
    });
}

void MainForm::close()
{
    save();
}

void MainForm::save()
{
    guarded("Failed to write Quellmark.ini: ", [&] {
        const auto chosen = m_state->chosenEntries();
        const auto message = settings::save(m_services.settingsFolder, m_state->settingsAtLoad, chosen,
            m_state->executable, m_state->configuration);
        // After a failure the old snapshot stays, so the next save still counts these values as
        // changes.
        if (message) {
            m_view.showMessage(*message);
            return;
        }
        // The session may end after the window closed, or the other way round:
        // a second save writes only what changed since this one.
        m_state->settingsAtLoad = settings::savedSnapshot(chosen, m_state->executable, m_state->configuration);
    });
}

void MainForm::start()
{
    guarded("Failed to start: ", [&] {
        auto chosen = m_state->chosenEntries();
        // The entries are copied into chosen first, because the notice further down needs the same
        // ones.
        const auto outcome = start::runStart({m_state->executable, m_state->configuration, chosen}, *m_services.shell);
        if (!outcome.message.empty())
            m_view.showMessage(outcome.message);
        // Follows the message, so that the user comes back from the box to the field it was about.
        if (outcome.focus == start::StartOutcome::Focus::Executable)
            m_view.focusField(Field::Executable, outcome.selectAll);
        else if (outcome.focus == start::StartOutcome::Focus::Configuration)
            m_view.focusField(Field::Configuration, outcome.selectAll);
        // Without a log line the handler stops here: nothing is logged or announced, and neither
        // the notice nor the warning is shown.
        if (outcome.logLine.empty())
            return;
        m_state->log.push_back(outcome.logLine);
        // Gathers the lines into one announcement, joined by ". ", so that "A" and "B" are heard
        // as "A. B".
        std::string heard = outcome.logLine;
        for (const auto* line : {&outcome.checkLine, &outcome.exclusionLine}) {
            if (line->empty())
                continue;
            m_state->log.push_back(*line);
            heard += ". " + *line;
        }
        // Start has gone on: the user may know of a newer consensus to come.
        const auto notice = relays::startNotice(m_exitCounts.counts(), chosen);
        if (!notice.logLine.empty()) {
            m_state->log.push_back(notice.logLine);
            heard += ". " + notice.logLine;
        }
        m_view.logChanged();
        // The log never has focus: without this a successful Start is silent.
        m_view.announce(heard);
        // These boxes come after the log and the announcement, which would otherwise wait until
        // the user had closed them.
        if (!notice.message.empty())
            m_view.showMessage(notice.message);
        if (!outcome.warning.empty())
            m_view.showMessage(outcome.warning);
    });
}

void MainForm::browse(Field target, const BrowseDefault& place)
{
    guarded("Failed to browse: ", [&] {
        std::string chosen = m_view.chooseFile({std::string(kCaption), place.folder, place.fileName});
        // A cancelled dialog leaves the field as it was.
        if (chosen.empty())
            return;
        // The order matters: completeFromTorBrowser reads this field, and either step may set the
        // torrc path that followTorrc passes on.
        setFieldText(target, std::move(chosen));
        completeFromTorBrowser(target);
        followTorrc();
    });
}

// Only a single Tor Browser is taken: of two, the user knows which is theirs.
void MainForm::findTorBrowser()
{
    std::vector<std::pair<std::filesystem::path, TorBrowserFiles>> found;
    const auto& given = m_services.torBrowserPlaces;
    // Places given in the services replace the usual ones, even when the list given is empty.
    const auto places = given ? *given : usualTorBrowserPlaces(platform::userFolders());
    for (const auto& place : places) {
        if (auto files = torBrowserIn(place))
            found.emplace_back(place, std::move(*files));
    }
    if (found.empty())
        return;
    if (found.size() > 1) {
        std::string line = "Tor Browser found in " + std::to_string(found.size()) + " places, none taken:";
        // The first place follows the colon after a space and later ones after a comma: "in 2
        // places, none taken: A, B".
        for (std::size_t i = 0; i < found.size(); ++i)
            line += (i > 0 ? ", " : " ") + platform::isolated(platform::utf8FromPath(found[i].first));
        addLogLine(std::move(line));
        return;
    }
    setFieldText(Field::Executable, std::move(found.front().second.executable));
    setFieldText(Field::Configuration, std::move(found.front().second.configuration));
    addLogLine("Tor Browser found in " + platform::isolated(platform::utf8FromPath(found.front().first)));
}

// A file picked inside a Tor Browser names the other one too, when the user
// has not typed it.
void MainForm::completeFromTorBrowser(Field chosen)
{
    // The field passed in is one of the two paths; the filter has no counterpart.
    const Field other = chosen == Field::Executable ? Field::Configuration : Field::Executable;
    if (!m_state->field(other).empty())
        return;
    const auto folder = torBrowserHolding(platform::pathFromUtf8(m_state->field(chosen)));
    // Either step may find nothing, and then the other field stays empty.
    const auto files = folder ? torBrowserIn(*folder) : std::nullopt;
    if (files)
        setFieldText(other, other == Field::Executable ? files->executable : files->configuration);
}

void MainForm::addLogLine(std::string line)
{
    // The line is stored before the view is told, because the view rebuilds its text from
    // logLines().
    m_state->log.push_back(std::move(line));
    m_view.logChanged();
}

void MainForm::browseExecutable()
{
    browse(Field::Executable, m_services.executableBrowse);
}

void MainForm::browseConfiguration()
{
    browse(Field::Configuration, m_services.configurationBrowse);
}

void MainForm::clearLog()
{
    guarded("Failed to clear the log: ", [&] {
        m_state->log.clear();
        m_view.logChanged();
    });
}

void MainForm::addChecked()
{
    guarded("Failed to move right: ", [&] {
        std::vector<std::string_view> added;
        for (std::size_t row = 0; row < catalogue::kEntryCount; ++row) {
            const auto text = catalogue::entries()[row];
            // An entry already chosen is left out, since addChosen itself doesn't drop duplicates.
            if (m_state->catalogueChecks[row] && !chosenHolds(text))
                added.push_back(text);
        }
        addChosen(added);
        // Must follow the loop above, which reads the checks that this clears.
        uncheckCatalogue();
        updateChosenCount();
        announceChosenCount();
    });
}

void MainForm::removeChecked()
{
    guarded("Failed to move left: ", [&] {
        auto& chosen = m_state->chosen;
        auto& checks = m_state->chosenChecks;
        bool removed = false;
        // Backwards, so the rows still to be visited keep their numbers.
        for (std::size_t row = chosen.size(); row-- > 0;) {
            if (!checks[row])
                continue;
            // The entry and its check go together, which keeps the two vectors in step.
            chosen.erase(chosen.begin() + static_cast<std::ptrdiff_t>(row));
            checks.erase(checks.begin() + static_cast<std::ptrdiff_t>(row));
            removed = true;
        }
        // One report after the loop, however many rows went, and none when no row was checked.
        if (removed)
            m_view.chosenEntriesChanged();
        updateChosenCount();
        announceChosenCount();
    });
}

// Empties the chosen list, the catalogue's checks, its selection and the filter. The two paths and
// the log stay.
void MainForm::clearChoice()
{
    guarded("Failed to clear nodes: ", [&] {
        m_state->chosen.clear();
        m_state->chosenChecks.clear();
        m_view.chosenEntriesChanged();
        uncheckCatalogue();
        m_state->catalogueSelection.reset();
        m_view.catalogueSelectionChanged(std::nullopt);
        setFieldText(Field::Filter, {}); // the program's text: no search
        setSummary(Summary::Checked, std::string(kNoneChecked));
        setSummary(Summary::Chosen, std::string(kNoneChosen));
        announceChosenCount();
    });
}

void MainForm::filterTyped(std::string text)
{
    guarded("Failed to search: ", [&] {
        // The search below reads the text as stored, so the cut lines of a paste take no part in
        // it.
        takeFieldText(Field::Filter, std::move(text));
        search();
    });
}

// Repeats the search with the text already held. When nothing matches, that is announced again.
void MainForm::searchAgain()
{
    guarded("Failed to search: ", [&] { search(); });
}

// Selects the first catalogue row that contains the filter text anywhere, not just at its start.
// Only the selection changes: no row is hidden and no check is touched.
void MainForm::search()
{
    const std::string& filter = m_state->filter;
    if (filter.empty()) {
        m_state->catalogueSelection.reset();
        m_view.catalogueSelectionChanged(std::nullopt);
        return;
    }
    // Folded once, at the first search: start-up need not pay for it.
    auto& lowered = m_state->loweredEntries;
    if (lowered.empty()) {
        // Filled aside and moved in whole. If folding fails half-way, loweredEntries is still
        // empty and the next search starts afresh instead of using part of the list.
        std::vector<std::string> entries;
        entries.reserve(catalogue::kEntryCount);
        for (const auto text : catalogue::entries())
            entries.push_back(foldForSearch(text));
        lowered = std::move(entries);
    }
    // Folded by the same function as the entries, since the comparison below is byte for byte.
    const std::string needle = foldForSearch(filter);
    for (std::size_t row = 0; row < lowered.size(); ++row) {
        if (lowered[row].find(needle) != std::string::npos) {
            m_state->catalogueSelection = row;
            m_view.catalogueSelectionChanged(row);
            return;
        }
    }
    // An entry left selected from an earlier search would be taken for a
    // match, and moved and written by whoever does not look.
    m_state->catalogueSelection.reset();
    m_view.catalogueSelectionChanged(std::nullopt);
    m_view.announce(std::string(kNoMatch));
}

// Lists the codes of the checked rows in catalogue order: AD and AE checked give "Select: AD, AE",
// and none gives "Select: 0".
void MainForm::updateCheckedSummary()
{
    std::string summary = "Select: ";
    // The length of the bare "Select: ", which is 8. A longer text means a code is already there
    // and the next one needs a comma.
    const std::size_t empty = summary.size();
    for (std::size_t row = 0; row < catalogue::kEntryCount; ++row) {
        if (!m_state->catalogueChecks[row])
            continue;
        if (summary.size() > empty)
            summary += ", ";
        summary += catalogue::countryCode(catalogue::entries()[row]);
    }
    if (summary.size() == empty)
        summary += '0';
    setSummary(Summary::Checked, std::move(summary));
}

void MainForm::updateChosenCount()
{
    setSummary(Summary::Chosen, "Nodes: " + std::to_string(m_state->chosen.size()));
}

// The count is what a button of the lists changed, even when it stayed the
// same: a user who cannot see the lists hears that nothing moved.
void MainForm::announceChosenCount()
{
    m_view.announce(m_state->chosenCount);
}

void MainForm::setSummary(Summary summary, std::string text)
{
    (summary == Summary::Checked ? m_state->checkedSummary : m_state->chosenCount) = std::move(text);
    // Comes after the assignment, because the view fetches the text through summaryText().
    m_view.summaryChanged(summary);
}

// For texts the program sets: stored as given, without the line cut of takeFieldText, and always
// sent to the view. It starts neither a search nor a read of the torrc, which is left to the
// callers.
void MainForm::setFieldText(Field field, std::string text)
{
    m_state->field(field) = std::move(text);
    m_view.fieldTextSet(field);
}

bool MainForm::chosenHolds(std::string_view text) const
{
    const auto& chosen = m_state->chosen;
    // Finds the first entry not before text, which is a match only if the two are also equal. This
    // works only while chosen is sorted by entryBefore.
    const auto found = std::lower_bound(chosen.begin(), chosen.end(), text, entryBefore);
    return found != chosen.end() && sameEntry(*found, text);
}

// Merges new entries, given in any order, into the sorted list. With B and D chosen, adding C and
// A gives A, B, C, D: B and D keep their checks, and A and C start unchecked. Duplicates are kept,
// so a caller who wants none must filter them first.
void MainForm::addChosen(const std::vector<std::string_view>& entries)
{
    // Nothing to add means no report to the view either.
    if (entries.empty())
        return;
    // Built aside and swapped in, so a failure part-way leaves the list whole.
    std::vector<std::string_view> merged;
    merged.reserve(m_state->chosen.size() + entries.size());
    std::vector<bool> checks;
    checks.reserve(merged.capacity());
    std::vector<std::string_view> added(entries);
    // The merge below only walks forwards through the present entries, so the new ones must come
    // in order too.
    std::stable_sort(added.begin(), added.end(), entryBefore);
    auto present = m_state->chosen.begin();
    auto presentCheck = m_state->chosenChecks.begin();
    for (const auto text : added) {
        // After every equal entry already there, as a sorted list adds.
        while (present != m_state->chosen.end() && !entryBefore(text, *present)) {
            merged.push_back(*present++);
            checks.push_back(*presentCheck++);
        }
        merged.push_back(text);
        checks.push_back(false);
    }
    // The present entries that sort after the last new one, with their checks.
    merged.insert(merged.end(), present, m_state->chosen.end());
    checks.insert(checks.end(), presentCheck, m_state->chosenChecks.end());
    // Moving the vectors can't fail, so the entries and their checks are replaced together.
    m_state->chosen = std::move(merged);
    m_state->chosenChecks = std::move(checks);
    m_view.chosenEntriesChanged();
}

void MainForm::uncheckCatalogue()
{
    auto& checks = m_state->catalogueChecks;
    const auto first = std::find(checks.begin(), checks.end(), true);
    // With nothing checked, the view isn't told and the summary stays as it is.
    if (first == checks.end())
        return;
    // base() of a reverse iterator points one past the element found, hence the - 1. With rows 1
    // and 3 checked, base() is at row 4, so the range reported is 1 to 3.
    const auto last = std::find(checks.rbegin(), checks.rend(), true).base() - 1;
    const auto firstRow = static_cast<std::size_t>(first - checks.begin());
    const auto lastRow = static_cast<std::size_t>(last - checks.begin());
    // Cleared after both ends are found, because the search for them needs the old checks.
    std::fill(checks.begin(), checks.end(), false);
    // One notice for the whole batch, and one summary.
    m_view.checksChanged(List::Catalogue, firstRow, lastRow);
    updateCheckedSummary();
}

// Useful with an unchanged path too: the loader then keeps the counts it shows and reads the files
// again.
void MainForm::followTorrc()
{
    m_exitCounts.follow(m_state->configuration);
}

} // namespace window
