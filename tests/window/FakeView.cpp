#include "FakeView.h"

#include <utility>

namespace window_test {

namespace {

const char* nameOf(window::ListBox list)
{
    return list == window::ListBox::Left ? "Left" : "Right";
}

const char* nameOf(window::Edit edit)
{
    switch (edit) {
    case window::Edit::Filter: return "Filter";
    case window::Edit::Executable: return "Executable";
    case window::Edit::Configuration: return "Configuration";
    }
    return "?";
}

const char* nameOf(window::Label label)
{
    return label == window::Label::Select ? "Select" : "Nodes";
}

} // namespace

void FakeView::checksChanged(window::ListBox list, std::size_t first, std::size_t last)
{
    calls.push_back(std::string("checks ") + nameOf(list) + ' ' + std::to_string(first) + '-' + std::to_string(last));
}

void FakeView::rightEntriesChanged()
{
    calls.push_back("right entries");
}

void FakeView::labelChanged(window::Label label)
{
    calls.push_back(std::string("label ") + nameOf(label) + ": " + form->labelText(label));
}

void FakeView::leftSelectionChanged(std::optional<std::size_t> row)
{
    calls.push_back("selection " + (row ? std::string(form->entry(window::ListBox::Left, *row)) : "none"));
}

void FakeView::editTextSet(window::Edit edit)
{
    calls.push_back(std::string("edit ") + nameOf(edit) + ": " + form->editText(edit));
}

void FakeView::logChanged()
{
    calls.push_back("log " + std::to_string(form->logLines().size()));
}

void FakeView::focusEdit(window::Edit edit, bool selectAll)
{
    calls.push_back(std::string("focus ") + nameOf(edit) + (selectAll ? ", all selected" : ""));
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

std::optional<platform::Failure> RecordingShell::open(const std::filesystem::path& file)
{
    if (onOpen)
        onOpen();
    opened.push_back(file);
    return failure;
}

} // namespace window_test
