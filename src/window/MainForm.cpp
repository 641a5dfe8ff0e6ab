#include "window/MainForm.h"

#include "window/Layout.h"

#include "catalogue/Catalogue.h"
#include "relays/ExitTexts.h"
#include "settings/Settings.h"
#include "torrc/StartCommand.h"

#include <algorithm>
#include <exception>
#include <new>
#include <utility>

namespace window {

namespace {

constexpr std::string_view kNoneChecked = "Select: 0";

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowerAscii(std::string_view text)
{
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](char c) { return lowerAscii(c); });
    return lowered;
}

// The lists' order: case-insensitive text. Catalogue entries are ASCII.
bool entryBefore(std::string_view a, std::string_view b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
        [](char x, char y) { return static_cast<unsigned char>(lowerAscii(x)) < static_cast<unsigned char>(lowerAscii(y)); });
}

bool sameEntry(std::string_view a, std::string_view b)
{
    return !entryBefore(a, b) && !entryBefore(b, a);
}

bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

std::string keepFirstLineOfInsertion(std::string_view before, std::string_view after)
{
    const std::size_t shorter = std::min(before.size(), after.size());
    std::size_t prefix = 0;
    while (prefix < shorter && before[prefix] == after[prefix])
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < shorter - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    // The kept end must start on a character, not inside one.
    while (suffix > 0 && isContinuationByte(after[after.size() - suffix]))
        --suffix;

    const std::string_view inserted = after.substr(prefix, after.size() - suffix - prefix);
    const std::size_t lineEnd = inserted.find_first_of("\r\n");
    if (lineEnd == std::string_view::npos)
        return std::string(after);
    std::string kept(after.substr(0, prefix + lineEnd));
    kept += after.substr(after.size() - suffix);
    return kept;
}

struct TMainForm::State {
    std::vector<bool> leftChecks = std::vector<bool>(catalogue::kEntryCount, false);
    std::vector<std::string_view> right; // catalogue entries, in list order
    std::vector<bool> rightChecks;
    std::string selectText{kNoneChecked};
    std::string nodesText = "Nodes: 0";
    std::string filter, executable, configuration;
    std::vector<std::string> log;
    std::optional<std::size_t> leftSelection;
    std::vector<std::string> loweredEntries; // filled at the first search
    settings::Snapshot settingsAtLoad;

    std::string& edit(Edit which)
    {
        switch (which) {
        case Edit::Filter: return filter;
        case Edit::Executable: return executable;
        case Edit::Configuration: return configuration;
        }
        return filter;
    }

    std::vector<std::string> rightEntries() const { return {right.begin(), right.end()}; }
};

TMainForm::TMainForm(View& view, Services services)
    : m_view(view)
    , m_services(std::move(services))
    , m_state(std::make_unique<State>())
    , m_exitCounts(m_services.runInBackground, m_services.systemGeoip,
          [this] { guarded("Failed to show exit relays: ", [&] { m_view.relayCountsChanged(); }); })
{
    if (!m_services.lower)
        m_services.lower = [](std::string_view text) { return lowerAscii(text); };
}

TMainForm::~TMainForm() = default;

std::size_t TMainForm::count(ListBox list) const
{
    return list == ListBox::Left ? catalogue::kEntryCount : m_state->right.size();
}

std::string_view TMainForm::entry(ListBox list, std::size_t row) const
{
    return list == ListBox::Left ? catalogue::entries()[row] : m_state->right[row];
}

bool TMainForm::checked(ListBox list, std::size_t row) const
{
    return list == ListBox::Left ? m_state->leftChecks[row] : m_state->rightChecks[row];
}

const std::string& TMainForm::labelText(Label label) const
{
    return label == Label::Select ? m_state->selectText : m_state->nodesText;
}

const std::string& TMainForm::editText(Edit edit) const
{
    return m_state->edit(edit);
}

const std::vector<std::string>& TMainForm::logLines() const
{
    return m_state->log;
}

std::optional<std::size_t> TMainForm::leftSelection() const
{
    return m_state->leftSelection;
}

std::string TMainForm::tooltip(ListBox list, std::size_t row) const
{
    return relays::entryTooltip(m_exitCounts.counts(), entry(list, row));
}

bool TMainForm::dimmed(ListBox list, std::size_t row) const
{
    return relays::hasNoExit(m_exitCounts.counts(), entry(list, row));
}

// Runs a handler so that nothing it throws reaches the toolkit's event loop:
// the user is told, after `prefix`, and the window carries on.
template <typename Body>
void TMainForm::guarded(std::string_view prefix, Body body)
{
    std::string reason;
    try {
        body();
        return;
    } catch (const std::bad_alloc&) {
        reason = "out of memory";
    } catch (const std::exception& failure) {
        reason = failure.what();
    } catch (...) {
        reason = "unknown error";
    }
    try {
        m_view.showMessage(std::string(prefix) + reason);
    } catch (...) {
        // Not even the message could be shown; the window still stays.
    }
}

void TMainForm::setChecked(ListBox list, std::size_t row, bool checked)
{
    guarded("Failed to change the check: ", [&] {
        auto& checks = list == ListBox::Left ? m_state->leftChecks : m_state->rightChecks;
        if (row >= checks.size() || checks[row] == checked)
            return;
        checks[row] = checked;
        m_view.checksChanged(list, row, row);
        if (list == ListBox::Left)
            updateSummary();
        // Said with the entry, since a click may land on a row other than the
        // one the screen reader last read.
        m_view.announce(std::string(entry(list, row)) + (checked ? " checked" : " not checked"));
    });
}

void TMainForm::editChanged(Edit edit, std::string text)
{
    guarded("Failed to change the text: ", [&] {
        takeEditText(edit, std::move(text));
        if (edit == Edit::Configuration)
            followTorrc();
    });
}

bool TMainForm::takeEditText(Edit edit, std::string text)
{
    std::string& held = m_state->edit(edit);
    std::string kept = keepFirstLineOfInsertion(held, text);
    const bool amended = kept != text;
    held = std::move(kept);
    if (amended)
        m_view.editTextSet(edit);
    return amended;
}

void TMainForm::FormCreate()
{
    guarded("Failed to read Quellmark.ini: ", [&] {
        auto outcome = settings::load(m_services.settingsFolder, m_state->executable, m_state->configuration);
        m_state->settingsAtLoad = outcome.snapshot;
        if (outcome.message) {
            m_view.showMessage(*outcome.message);
            return;
        }
        if (outcome.setNodeCount) {
            addRightEntries(outcome.chosenEntries);
            updateNodesLabel();
        }
        setEditText(Edit::Executable, std::move(outcome.executable));
        setEditText(Edit::Configuration, std::move(outcome.configuration));
        followTorrc();
    });
}

void TMainForm::FormClose()
{
    guarded("Failed to write Quellmark.ini: ", [&] {
        const auto message = settings::save(m_services.settingsFolder, m_state->settingsAtLoad,
            m_state->rightEntries(), m_state->executable, m_state->configuration);
        if (message)
            m_view.showMessage(*message);
    });
}

void TMainForm::StartButtonClick()
{
    guarded("Failed to start: ", [&] {
        auto chosen = m_state->rightEntries();
        const auto outcome = torrc::runStart({m_state->executable, m_state->configuration, chosen}, *m_services.shell);
        if (!outcome.message.empty())
            m_view.showMessage(outcome.message);
        if (outcome.focus == torrc::StartOutcome::Focus::Executable)
            m_view.focusEdit(Edit::Executable, outcome.selectAll);
        else if (outcome.focus == torrc::StartOutcome::Focus::Configuration)
            m_view.focusEdit(Edit::Configuration, outcome.selectAll);
        if (outcome.logLine.empty())
            return;
        m_state->log.push_back(outcome.logLine);
        // Start has gone on: the user may know of a newer consensus to come.
        const auto notice = relays::startNotice(m_exitCounts.counts(), chosen);
        if (!notice.logLine.empty())
            m_state->log.push_back(notice.logLine);
        m_view.logChanged();
        // The log never has focus: without this a successful Start is silent.
        m_view.announce(notice.logLine.empty() ? outcome.logLine : outcome.logLine + ". " + notice.logLine);
        if (!notice.message.empty())
            m_view.showMessage(notice.message);
    });
}

void TMainForm::browse(Edit target, const BrowseDefault& place)
{
    guarded("Failed to browse: ", [&] {
        std::string chosen = m_view.chooseFile({std::string(kOpenDialogTitle), place.folder, place.fileName});
        if (chosen.empty())
            return;
        setEditText(target, std::move(chosen));
        if (target == Edit::Configuration)
            followTorrc();
    });
}

void TMainForm::ExecutableButtonClick()
{
    browse(Edit::Executable, m_services.executableBrowse);
}

void TMainForm::ConfigurationButtonClick()
{
    browse(Edit::Configuration, m_services.configurationBrowse);
}

void TMainForm::LogButtonClick()
{
    guarded("Failed to clear the log: ", [&] {
        m_state->log.clear();
        m_view.logChanged();
    });
}

void TMainForm::LogMemoChange()
{
}

void TMainForm::LeftListBoxChangeCheck()
{
    guarded("Failed to change the check: ", [&] { updateSummary(); });
}

void TMainForm::RightButtonClick()
{
    guarded("Failed to move right: ", [&] {
        std::vector<std::string_view> added;
        for (std::size_t row = 0; row < catalogue::kEntryCount; ++row) {
            const auto text = catalogue::entries()[row];
            if (m_state->leftChecks[row] && !rightHolds(text))
                added.push_back(text);
        }
        addRightEntries(added);
        uncheckLeft();
        updateNodesLabel();
        announceNodes();
    });
}

void TMainForm::LeftButtonClick()
{
    guarded("Failed to move left: ", [&] {
        auto& right = m_state->right;
        auto& checks = m_state->rightChecks;
        bool removed = false;
        // Backwards, so the rows still to be visited keep their numbers.
        for (std::size_t row = right.size(); row-- > 0;) {
            if (!checks[row])
                continue;
            right.erase(right.begin() + static_cast<std::ptrdiff_t>(row));
            checks.erase(checks.begin() + static_cast<std::ptrdiff_t>(row));
            removed = true;
        }
        if (removed)
            m_view.rightEntriesChanged();
        updateNodesLabel();
        announceNodes();
    });
}

void TMainForm::NoneButtonClick()
{
    guarded("Failed to clear nodes: ", [&] {
        m_state->right.clear();
        m_state->rightChecks.clear();
        m_view.rightEntriesChanged();
        uncheckLeft();
        m_state->leftSelection.reset();
        m_view.leftSelectionChanged(std::nullopt);
        setEditText(Edit::Filter, {}); // the program's text: no search
        setLabel(Label::Select, std::string(kNoneChecked));
        setLabel(Label::Nodes, "Nodes: 0");
        announceNodes();
    });
}

void TMainForm::FilterEditTyping(std::string text)
{
    guarded("Failed to search: ", [&] {
        takeEditText(Edit::Filter, std::move(text));
        search();
    });
}

void TMainForm::FilterEditKeyDown(int key)
{
    if (key != kEnterKey)
        return;
    guarded("Failed to search: ", [&] { search(); });
}

void TMainForm::search()
{
    const std::string& filter = m_state->filter;
    if (filter.empty()) {
        m_state->leftSelection.reset();
        m_view.leftSelectionChanged(std::nullopt);
        return;
    }
    // Lowered once, at the first search: start-up need not pay for it.
    auto& lowered = m_state->loweredEntries;
    if (lowered.empty()) {
        std::vector<std::string> entries;
        entries.reserve(catalogue::kEntryCount);
        for (const auto text : catalogue::entries())
            entries.push_back(m_services.lower(text));
        lowered = std::move(entries);
    }
    const std::string needle = m_services.lower(filter);
    for (std::size_t row = 0; row < lowered.size(); ++row) {
        if (lowered[row].find(needle) != std::string::npos) {
            m_state->leftSelection = row;
            m_view.leftSelectionChanged(row);
            return;
        }
    }
}

void TMainForm::updateSummary()
{
    std::string summary = "Select: ";
    const std::size_t empty = summary.size();
    for (std::size_t row = 0; row < catalogue::kEntryCount; ++row) {
        if (!m_state->leftChecks[row])
            continue;
        if (summary.size() > empty)
            summary += ", ";
        summary += catalogue::countryCode(catalogue::entries()[row]);
    }
    if (summary.size() == empty)
        summary += '0';
    setLabel(Label::Select, std::move(summary));
}

void TMainForm::updateNodesLabel()
{
    setLabel(Label::Nodes, "Nodes: " + std::to_string(m_state->right.size()));
}

// The count is what a button of the lists changed, even when it stayed the
// same: a user who cannot see the lists hears that nothing moved.
void TMainForm::announceNodes()
{
    m_view.announce(m_state->nodesText);
}

void TMainForm::setLabel(Label label, std::string text)
{
    (label == Label::Select ? m_state->selectText : m_state->nodesText) = std::move(text);
    m_view.labelChanged(label);
}

void TMainForm::setEditText(Edit edit, std::string text)
{
    m_state->edit(edit) = std::move(text);
    m_view.editTextSet(edit);
}

bool TMainForm::rightHolds(std::string_view text) const
{
    const auto& right = m_state->right;
    const auto found = std::lower_bound(right.begin(), right.end(), text, entryBefore);
    return found != right.end() && sameEntry(*found, text);
}

void TMainForm::addRightEntries(const std::vector<std::string_view>& entries)
{
    if (entries.empty())
        return;
    // Built aside and swapped in, so a failure part-way leaves the list whole.
    std::vector<std::string_view> merged;
    merged.reserve(m_state->right.size() + entries.size());
    std::vector<bool> checks;
    checks.reserve(merged.capacity());
    std::vector<std::string_view> added(entries);
    std::stable_sort(added.begin(), added.end(), entryBefore);
    auto present = m_state->right.begin();
    auto presentCheck = m_state->rightChecks.begin();
    for (const auto text : added) {
        // After every equal entry already there, as a sorted list adds.
        while (present != m_state->right.end() && !entryBefore(text, *present)) {
            merged.push_back(*present++);
            checks.push_back(*presentCheck++);
        }
        merged.push_back(text);
        checks.push_back(false);
    }
    merged.insert(merged.end(), present, m_state->right.end());
    checks.insert(checks.end(), presentCheck, m_state->rightChecks.end());
    m_state->right = std::move(merged);
    m_state->rightChecks = std::move(checks);
    m_view.rightEntriesChanged();
}

void TMainForm::uncheckLeft()
{
    auto& checks = m_state->leftChecks;
    const auto first = std::find(checks.begin(), checks.end(), true);
    if (first == checks.end())
        return;
    const auto last = std::find(checks.rbegin(), checks.rend(), true).base() - 1;
    const auto firstRow = static_cast<std::size_t>(first - checks.begin());
    const auto lastRow = static_cast<std::size_t>(last - checks.begin());
    std::fill(checks.begin(), checks.end(), false);
    // One notice for the whole batch, and one summary.
    m_view.checksChanged(ListBox::Left, firstRow, lastRow);
    updateSummary();
}

void TMainForm::followTorrc()
{
    m_exitCounts.follow(m_state->configuration);
}

} // namespace window
