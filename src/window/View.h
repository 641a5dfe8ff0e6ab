#pragma once

#include <cstddef>
#include <optional>
#include <string>

// What the window's behaviour asks of a toolkit: draw what changed, ask the
// user. A view implements it; TMainForm calls it and holds no toolkit type.
namespace window {

enum class ListBox { Left, Right };
enum class Edit { Filter, Executable, Configuration };
enum class Label { Select, Nodes };

struct FileRequest {
    std::string title;
    std::string folder;   // where the dialog opens
    std::string fileName; // the only name it lists, also its filter's description
};

class View {
public:
    virtual ~View() = default;

    // Rows first..last (inclusive) of a list changed their check state; no
    // entry moved.
    virtual void checksChanged(ListBox list, std::size_t first, std::size_t last) = 0;
    // Entries of the right list were added or removed: draw it anew.
    virtual void rightEntriesChanged() = 0;
    virtual void labelChanged(Label label) = 0;
    // Select this row of the left list and scroll it into view; none: clear
    // the selection and scroll back to the first entry.
    virtual void leftSelectionChanged(std::optional<std::size_t> row) = 0;
    // The program set an edit's text (TMainForm::editText): show it. This
    // must not come back as the user's typing.
    virtual void editTextSet(Edit edit) = 0;
    // Lines were appended to the log or it was cleared.
    virtual void logChanged() = 0;
    virtual void focusEdit(Edit edit, bool selectAll) = 0;
    // The exit counts behind every entry's tooltip and dimming changed:
    // draw both lists anew (no entry moved).
    virtual void relayCountsChanged() = 0;
    // Have a screen reader say this, whatever has focus; nothing is shown.
    virtual void announce(const std::string& text) = 0;

    // A modal message box with an OK button.
    virtual void showMessage(const std::string& text) = 0;
    // The open dialog: the chosen file, or an empty text when cancelled.
    virtual std::string chooseFile(const FileRequest& request) = 0;
};

} // namespace window
