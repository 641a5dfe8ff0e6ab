#pragma once

#include "window/MainForm.h"
#include "window/View.h"

#include "support/RecordingShell.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace window_test {

// A view that writes down, in order, what the layer told it, with the texts
// the layer held at that moment, and answers the dialogs from a queue.
class FakeView : public window::View {
public:
    const window::MainForm* form = nullptr;
    std::vector<std::string> calls;
    std::vector<std::string> messages;
    std::vector<std::string> announcements; // kept apart from calls: said, not drawn
    std::vector<window::FileRequest> fileRequests;
    std::deque<std::string> fileAnswers; // "" cancels
    std::function<void()> onChooseFile;  // runs before the answer, to throw

    void checksChanged(window::List list, std::size_t first, std::size_t last) override;
    void chosenEntriesChanged() override;
    void summaryChanged(window::Summary label) override;
    void catalogueSelectionChanged(std::optional<std::size_t> row) override;
    void fieldTextSet(window::Field edit) override;
    void logChanged() override;
    void focusField(window::Field edit, bool selectAll) override;
    void relayCountsChanged() override;
    void announce(const std::string& text) override;
    void showMessage(const std::string& text) override;
    std::string chooseFile(const window::FileRequest& request) override;

    // The calls since the last take, and none kept.
    std::vector<std::string> take() { return std::exchange(calls, {}); }
};

using testing_support::RecordingShell;

} // namespace window_test
