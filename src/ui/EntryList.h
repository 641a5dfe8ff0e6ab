#pragma once

#include "window/MainForm.h"

#include <QAbstractListModel>
#include <QListView>

#include <vector>

namespace ui {

// One of the window's two lists as Qt sees it: a model over the layer's
// entries and checks, and a plain view of it.
class EntryListModel : public QAbstractListModel {
    Q_OBJECT

public:
    EntryListModel(window::MainForm& form, window::List list, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A check set by the user goes to the layer, which reports it back.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // What the layer reported. Only the rows whose check really changed are
    // passed on: each is an event a screen reader queues, and a batch that
    // spans the whole catalogue stalls it for seconds.
    void checksChanged(std::size_t first, std::size_t last);
    void entriesChanged();
    void relayCountsChanged();

private:
    void takeChecks();

    window::MainForm& m_form;
    window::List m_list;
    // The checks as last reported to the view.
    std::vector<bool> m_shownChecks;
};

class EntryListView : public QListView {
public:
    EntryListView(EntryListModel* model, QWidget* parent);

protected:
    // The lists draw no focus frame, so a list reached by the keyboard
    // highlights its current entry instead and scrolls to it.
    void focusInEvent(QFocusEvent* event) override;
    // Moved while the keyboard is elsewhere (by the filter), the current
    // entry is said, not given the screen reader's focus.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    // A double click on a check box is two clicks: it turns the check twice,
    // as in the native window.
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool onCheckBox(const QModelIndex& index, const QPoint& point);
    void checksChanged(const QModelIndex& first, const QModelIndex& last, const QList<int>& roles);
};

} // namespace ui
