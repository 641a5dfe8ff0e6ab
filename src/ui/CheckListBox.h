#pragma once

#include <QListWidget>
#include <QStringList>

// A list of text entries, each with a check box, kept in ascending
// case-insensitive order of the entry text.
class CheckListBox : public QListWidget {
    Q_OBJECT

public:
    explicit CheckListBox(QWidget* parent = nullptr);

    // Adds unchecked entries at their sorted places, sorting once.
    void addEntries(const QStringList& texts);
    bool containsEntry(const QString& text) const; // case-insensitive
    QStringList entries() const;
    bool isChecked(int row) const;
    void setChecked(int row, bool checked);
    // Clears every check with one change notice for them all.
    void uncheckAll();

    // A batch of changes between these is painted once, and its check
    // changes are announced once, when the batch ends.
    void beginUpdate();
    void endUpdate();

signals:
    // A check was set or cleared, by the user or by the program.
    void checkChanged();

private:
    void announceCheckChange();
    // The first row from `from` on whose entry sorts after `text`.
    int rowAfter(const QString& text, int from) const;

    int m_updateDepth = 0;
    bool m_checkChangePending = false;
};
