#include "FakeView.h"

#include <utility>

namespace window_test {

namespace {

const char* nameOf(window::List list)
{
    return list == window::List::Catalogue ? "catalogue" : "chosen";
}

const char* nameOf(window::Field field)
{
    switch (field) {
    case window::Field::Filter: return "Filter";
    case window::Field::Executable: return "Executable";
    case window::Field::Configuration: return "Configuration";
    }
    return "?";
}

const char* nameOf(window::Summary summary)
{
    return summary == window::Summary::Checked ? "checked" : "chosen";
}

} // namespace

void FakeView::checksChanged(window::List list, std::size_t first, std::size_t last)
{
    calls.push_back(std::string("checks ") + nameOf(list) + ' ' + std::to_string(first) + '-' + std::to_string(last));
}

void FakeView::chosenEntriesChanged()
{
    calls.push_back("chosen entries");
}

void FakeView::summaryChanged(window::Summary summary)
{
    calls.push_back(std::string("summary ") + nameOf(summary) + ": " + form->summaryText(summary));
}

void FakeView::catalogueSelectionChanged(std::optional<std::size_t> row)
{
    calls.push_back("selection " + (row ? std::string(form->entry(window::List::Catalogue, *row)) : "none"));
}

void FakeView::fieldTextSet(window::Field field)
{
    calls.push_back(std::string("field ") + nameOf(field) + ": " + form->fieldText(field));
}

void FakeView::logChanged()
{
    calls.push_back("log " + std::to_string(form->logLines().size()));
}

void FakeView::focusField(window::Field field, bool selectAll)
{
    calls.push_back(std::string("focus ") + nameOf(field) + (selectAll ? ", all selected" : ""));
}

void FakeView::relayCountsChanged()
{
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
    fileRequests.push_back(request);
    if (onChooseFile)
        onChooseFile();
    if (fileAnswers.empty())
        return {};
    std::string answer = std::move(fileAnswers.front());
    fileAnswers.pop_front();
    return answer;
}

} // namespace window_test
