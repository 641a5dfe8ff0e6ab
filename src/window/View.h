#pragma once

#include <cstddef>
#include <optional>
#include <string>

// What the window's behaviour asks of a toolkit: draw what changed, ask the
// user. A view implements it; MainForm calls it and holds no toolkit type.
namespace window {

// The catalogue of every country, and the countries chosen from it.
enum class List { Catalogue, Chosen };
// The one-line texts the user types into.
enum class Field { Filter, Executable, Configuration };
// The labels whose text follows the state: what is checked in the
// catalogue, how many countries are chosen.
enum class Summary { Checked, Chosen };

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
    virtual void checksChanged(List list, std::size_t first, std::size_t last) = 0;
    // Entries of the chosen list were added or removed: draw it anew.
    virtual void chosenEntriesChanged() = 0;
    virtual void summaryChanged(Summary summary) = 0;
    // Select this row of the catalogue and scroll it into view; none: clear
    // the selection and scroll back to the first entry.
    virtual void catalogueSelectionChanged(std::optional<std::size_t> row) = 0;
    // The program set a field's text (MainForm::fieldText): show it. This
    // must not come back as the user's typing.
    virtual void fieldTextSet(Field field) = 0;
    // Lines were appended to the log or it was cleared.
    virtual void logChanged() = 0;
    virtual void focusField(Field field, bool selectAll) = 0;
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
