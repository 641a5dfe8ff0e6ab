#pragma once

#include "window/MainForm.h"
#include "window/View.h"

#include "support/RecordingShell.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace window_test {

// What a view has on screen. It changes only where the layer reports a
// change, as a real view's controls do: a row whose check the layer turned
// over without reporting it stays as it was here, and so on screen.
struct Screen {
    struct Focus {
        window::Field field;
        bool selectAll;
        bool operator==(const Focus&) const = default;
    };

    std::vector<std::string> chosen;
    std::vector<bool> catalogueChecks, chosenChecks;
    std::string checkedSummary, chosenCount;
    std::optional<std::size_t> selection;
    std::string filter, executable, configuration;
    std::vector<std::string> log;
    std::optional<Focus> focus;

    std::vector<bool>& checks(window::List list) { return list == window::List::Catalogue ? catalogueChecks : chosenChecks; }
    const std::vector<bool>& checks(window::List list) const
    {
        return list == window::List::Catalogue ? catalogueChecks : chosenChecks;
    }
    std::string& field(window::Field field);
    const std::string& field(window::Field field) const { return const_cast<Screen&>(*this).field(field); }
    const std::string& summary(window::Summary summary) const
    {
        return summary == window::Summary::Checked ? checkedSummary : chosenCount;
    }
    bool operator==(const Screen&) const = default;
};

// A view that keeps a Screen, writes down in order what the layer told it
// (with the texts the layer held at that moment), and answers the dialogs
// from a queue.
class FakeView : public window::View {
public:
    const window::MainForm* form = nullptr;
    Screen screen;
    std::vector<std::string> calls;
    std::vector<std::string> messages;
    std::vector<std::string> announcements; // kept apart from calls: said, not drawn
    std::vector<window::FileRequest> fileRequests;
    std::deque<std::string> fileAnswers; // "" cancels
    std::function<void()> onChooseFile;  // runs before the answer, to throw

    // Fills the screen from the layer, as a view does once when it builds
    // its controls.
    void drawAll();
    // The user typed `text` into the field: the control holds it before the
    // layer hears of it.
    void typed(window::Field field, const std::string& text) { screen.field(field) = text; }

    // Each place where the screen differs from the layer's state, in words;
    // none when the view shows everything the layer holds.
    std::vector<std::string> staleParts() const;
    // The entries the screen shows checked in a list.
    std::vector<std::string> shownChecked(window::List list) const;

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
