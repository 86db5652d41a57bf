#pragma once
// The messages window's table model over the program's event store.
#include "events/CalendarDocument.h"
#include "events/EventView.h"

#include <QAbstractTableModel>

#include <functional>

namespace Tarnwick {
using namespace Core;

// The store as a table: Date, Message, Pri, Rpt. Rows are the records that
// pass the view's filter, in store order. The rows follow the document's
// announcements and the view's filter; a typed value is a change through
// the document.
class TEventTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColDate = 0, ColMsg = 1, ColPri = 2, ColRpt = 3 };
    TEventTableModel(CalendarDocument *document, EventView *view, QObject *parent = nullptr);

    // Editing is allowed only while this says so (writable file, Edit mode).
    std::function<bool()> editable;
    // Called when a typed date is not a date; the edit is refused.
    std::function<void(const QString &text)> badDate;
    int epoch = 1950;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

private:
    void rowsChanged();
    void reset();
    CalendarDocument *m_doc;
    EventView *m_store;
    // The rows as last announced to the views (between a change and its
    // announcement the view may already count others).
    int m_rows = 0;
    // A typed value that leaves its record in the same row changes only that
    // row, so the open editor survives and Tab can move on to the next cell.
    bool m_settingData = false;
    bool m_changedMeanwhile = false;
};

} // namespace Tarnwick
