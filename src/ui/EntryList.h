#pragma once

#include "window/MainForm.h"

#include <QAbstractListModel>
#include <QListView>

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

    // What the layer reported.
    void checksChanged(std::size_t first, std::size_t last);
    void entriesChanged();
    void relayCountsChanged();

private:
    window::MainForm& m_form;
    window::List m_list;
};

class EntryListView : public QListView {
public:
    EntryListView(EntryListModel* model, QWidget* parent);

protected:
    // The lists draw no focus frame, so a list reached by the keyboard
    // highlights its current entry instead and scrolls to it.
    void focusInEvent(QFocusEvent* event) override;
};
