/*
 * Plays the part of a window whose controls are plain data. The layer's reports arrive through the
 * overrides, most of which add a line to calls; those that announce new state then copy just the
 * reported part from form into screen. drawAll fills screen from scratch, and staleParts later
 * compares it with the layer, so a change the layer made without reporting it shows up as a
 * difference. form has to point at a living layer before anything that reads it runs.
 */
#include "FakeView.h"

#include <gtest/gtest.h>

#include <utility>

namespace window_test {

using window::Field;
using window::List;
using window::Summary;

namespace {

const char* nameOf(List list)
{
    return list == List::Catalogue ? "catalogue" : "chosen";
}

const char* nameOf(Field field)
{
    switch (field) {
    case Field::Filter: return "Filter";
    case Field::Executable: return "Executable";
    case Field::Configuration: return "Configuration";
    }
    // Reached only by a value that is none of the three cases, so a failure message still gets
    // some text.
    return "?";
}

const char* nameOf(Summary summary)
{
    return summary == Summary::Checked ? "checked" : "chosen";
}

std::string joined(const std::vector<std::string>& lines)
{
    // The opening bracket counts as one character, so a size above 1 means an entry is already in
    // the text and a separator is due: "a" and "b" give "[a, b]", and no lines at all give "[]".
    std::string text = "[";
    for (const auto& line : lines)
        text += (text.size() > 1 ? ", " : "") + line;
    return text + "]";
}

std::vector<std::string> layerEntries(const window::MainForm& form, List list)
{
    std::vector<std::string> texts;
    for (std::size_t row = 0; row < form.count(list); ++row)
        texts.emplace_back(form.entry(list, row));
    return texts;
}

} // namespace

std::string& Screen::field(Field which)
{
    // The const overload casts const away and calls this one, so this may only pick a member and
    // must not write to it, or reading a const Screen would change it.
    switch (which) {
    case Field::Filter: return filter;
    case Field::Executable: return executable;
    case Field::Configuration: return configuration;
    }
    return filter;
}

void FakeView::drawAll()
{
    // The loop below appends checks, so the old ones have to go first: a second draw would
    // otherwise show every row twice. This also drops the recorded focus, which is not read back
    // from the layer.
    screen = {};
    screen.chosen = layerEntries(*form, List::Chosen);
    for (const List list : {List::Catalogue, List::Chosen}) {
        for (std::size_t row = 0; row < form->count(list); ++row)
            screen.checks(list).push_back(form->checked(list, row));
    }
    screen.checkedSummary = form->summaryText(Summary::Checked);
    screen.chosenCount = form->summaryText(Summary::Chosen);
    screen.selection = form->catalogueSelection();
    for (const Field field : {Field::Filter, Field::Executable, Field::Configuration})
        screen.field(field) = form->fieldText(field);
    screen.log = form->logLines();
}

// Walks the screen part by part and adds one sentence for each difference, without stopping at the
// first. The focus is not compared.
std::vector<std::string> FakeView::staleParts() const
{
    std::vector<std::string> stale;
    const auto layerChosen = layerEntries(*form, List::Chosen);
    if (screen.chosen != layerChosen)
        stale.push_back("chosen list shows " + joined(screen.chosen) + ", the layer holds " + joined(layerChosen));
    for (const List list : {List::Catalogue, List::Chosen}) {
        const auto& shown = screen.checks(list);
        // Sizes come first because the loop below uses the screen's row numbers to ask the layer.
        // With different sizes a row by row comparison has no meaning, so the list gets one
        // sentence and the walk goes on to the next list.
        if (shown.size() != form->count(list)) {
            stale.push_back(std::string(nameOf(list)) + " list shows " + std::to_string(shown.size()) + " checks for "
                + std::to_string(form->count(list)) + " rows");
            continue;
        }
        for (std::size_t row = 0; row < shown.size(); ++row) {
            if (shown[row] != form->checked(list, row)) {
                // The entry's text is the layer's own, since the screen keeps no texts for the
                // catalogue rows.
                stale.push_back(std::string(nameOf(list)) + " row " + std::to_string(row) + " ("
                    + std::string(form->entry(list, row)) + ") changed its check unreported");
            }
        }
    }
    for (const Summary summary : {Summary::Checked, Summary::Chosen}) {
        if (screen.summary(summary) != form->summaryText(summary)) {
            stale.push_back(std::string(nameOf(summary)) + " summary shows \"" + screen.summary(summary)
                + "\", the layer holds \"" + form->summaryText(summary) + '"');
        }
    }
    if (screen.selection != form->catalogueSelection())
        stale.push_back("catalogue selection is not the layer's");
    for (const Field field : {Field::Filter, Field::Executable, Field::Configuration}) {
        if (screen.field(field) != form->fieldText(field)) {
            stale.push_back(std::string(nameOf(field)) + " field shows \"" + screen.field(field) + "\", the layer holds \""
                + form->fieldText(field) + '"');
        }
    }
    if (screen.log != form->logLines())
        stale.push_back("log shows " + joined(screen.log) + ", the layer holds " + joined(form->logLines()));
    return stale;
}

std::vector<std::string> FakeView::shownChecked(List list) const
{
    std::vector<std::string> texts;
    const auto& checks = screen.checks(list);
    for (std::size_t row = 0; row < checks.size(); ++row) {
        // Catalogue texts come from the layer, as the screen holds only their checks. Chosen texts
        // come from the screen itself, so the result is what a user would read there even if the
        // layer has moved on; at() throws if there are more checks than entries.
        if (checks[row])
            texts.push_back(list == List::Catalogue ? std::string(form->entry(list, row)) : screen.chosen.at(row));
    }
    return texts;
}

void FakeView::checksChanged(List list, std::size_t first, std::size_t last)
{
    // Written down before the range is tested, so a report with a bad range still appears in
    // calls.
    calls.push_back(std::string("checks ") + nameOf(list) + ' ' + std::to_string(first) + '-' + std::to_string(last));
    auto& checks = screen.checks(list);
    // A real list has only the rows it shows: it cannot repaint others.
    if (first > last || last >= checks.size()) {
        // Marks the test as failed but lets it run on, and the screen stays as it was. An empty
        // list ends up here for any range, because last can't be below a size of 0.
        ADD_FAILURE() << "checks reported for " << nameOf(list) << " rows " << first << '-' << last << " of "
                      << checks.size();
        return;
    }
    // Both ends belong to the range: 2 to 4 repaints rows 2, 3 and 4, and 5 to 5 repaints one row.
    for (std::size_t row = first; row <= last; ++row)
        checks[row] = form->checked(list, row);
}

void FakeView::chosenEntriesChanged()
{
    calls.push_back("chosen entries");
    // Texts and checks are replaced together, because after an insertion or removal the same row
    // number can stand for another entry. shownChecked relies on both having the same length.
    screen.chosen = layerEntries(*form, List::Chosen);
    screen.chosenChecks.clear();
    for (std::size_t row = 0; row < form->count(List::Chosen); ++row)
        screen.chosenChecks.push_back(form->checked(List::Chosen, row));
}

void FakeView::summaryChanged(Summary summary)
{
    calls.push_back(std::string("summary ") + nameOf(summary) + ": " + form->summaryText(summary));
    (summary == Summary::Checked ? screen.checkedSummary : screen.chosenCount) = form->summaryText(summary);
}

void FakeView::catalogueSelectionChanged(std::optional<std::size_t> row)
{
    // The row is looked up only when there is one. The call keeps the entry's text instead of its
    // number, as in "selection BD = Bangladesh", which is what the tests compare with.
    calls.push_back("selection " + (row ? std::string(form->entry(List::Catalogue, *row)) : "none"));
    screen.selection = row;
}

void FakeView::fieldTextSet(Field field)
{
    calls.push_back(std::string("field ") + nameOf(field) + ": " + form->fieldText(field));
    screen.field(field) = form->fieldText(field);
}

void FakeView::logChanged()
{
    // Only the number of lines goes into the call, so a log of two lines gives "log 2"; the texts
    // themselves are in screen.log.
    calls.push_back("log " + std::to_string(form->logLines().size()));
    screen.log = form->logLines();
}

void FakeView::focusField(Field field, bool selectAll)
{
    calls.push_back(std::string("focus ") + nameOf(field) + (selectAll ? ", all selected" : ""));
    // Holds the latest request only; earlier ones can be found in calls.
    screen.focus = Screen::Focus{field, selectAll};
}

void FakeView::relayCountsChanged()
{
    // Screen has no place for these counts, so the call is the only trace, and staleParts can't
    // tell whether they are current.
    calls.push_back("relay counts");
}

void FakeView::announce(const std::string& text)
{
    announcements.push_back(text);
}

void FakeView::showMessage(const std::string& text)
{
    messages.push_back(text);
    calls.push_back("message");
}

std::string FakeView::chooseFile(const window::FileRequest& request)
{
    // Kept before the hook runs, so the request is on record even when the hook throws. In that
    // case the queued answer also stays for the next dialog.
    fileRequests.push_back(request);
    if (onChooseFile)
        onChooseFile();
    // With no answer queued the dialog counts as cancelled, the same as a queued "".
    if (fileAnswers.empty())
        return {};
    // The text is moved out first because pop_front destroys the element it would otherwise be
    // read from.
    std::string answer = std::move(fileAnswers.front());
    fileAnswers.pop_front();
    return answer;
}

} // namespace window_test
