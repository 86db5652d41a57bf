/*
 * Presents the rows of an event view as an editable four-column table. A document announcement
 * refreshes the view, whose own signal then makes the model reset and recount its rows. Reads go
 * straight to the view, bounded by the row count last announced. A typed value travels the other
 * way: setData edits a copy of the record, hands it to the document as a change, and then decides
 * whether one row or the whole table must be redrawn.
 */
#include "events/EventTableModel.h"

#include "core/FormatSettings.h"

using namespace Core;

namespace Tarnwick {

TEventTableModel::TEventTableModel(CalendarDocument *document, EventView *view, QObject *parent)
    : QAbstractTableModel(parent), m_doc(document), m_store(view), m_rows(view->rowCount())
{
    // The view tells of the rows, then of the cursor (held while the
    // store's display updates are suspended).
    connect(document, &CalendarDocument::eventsChanged, view, &EventView::refresh);
    connect(view, &EventView::rowsChanged, this, &TEventTableModel::rowsChanged);
}

// While setData is at work the notice is only remembered, because a reset here would close the
// open cell editor before it is known whether the record stayed in its row.
void TEventTableModel::rowsChanged()
{
    if (m_settingData) {
        m_changedMeanwhile = true;
        return;
    }
    reset();
}

void TEventTableModel::reset()
{
    beginResetModel();
    // The count changes only between the begin and end calls, so attached views never see it move
    // without a reset.
    m_rows = m_store->rowCount();
    endResetModel();
}

int TEventTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows; }

int TEventTableModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 4; }

QVariant TEventTableModel::data(const QModelIndex &index, int role) const
{
    // Both limits are needed: m_rows is what the views were told, but the view may already hold
    // fewer, and rowRecord must not be asked beyond its end.
    if (!index.isValid() || index.row() >= m_rows || index.row() >= m_store->rowCount())
        return QVariant();
    const EventRecord &r = m_store->rowRecord(index.row());
    if (role == Qt::TextAlignmentRole)
        return (index.column() == ColDate || index.column() == ColPri) ? QVariant(Qt::AlignCenter)
                                                                        : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    switch (index.column()) {
    case ColDate:
        return r.date == BadDate ? QString() : StDateToText(r.date);
    case ColMsg:
        return r.msg;
    case ColPri:
        return r.pri;
    case ColRpt:
        return r.rpt ? (*r.rpt ? QStringLiteral("True") : QStringLiteral("False")) : QString();
    default:
        return QVariant();
    }
}

QVariant TEventTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char *titles[] = {"Date", "Message", "Pri", "Rpt"};
    return section >= 0 && section < 4 ? QString::fromLatin1(titles[section]) : QVariant();
}

Qt::ItemFlags TEventTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // The callback is tested before it is called, since calling an empty std::function throws;
    // with none set, the table is read-only.
    if (index.isValid() && editable && editable())
        f |= Qt::ItemIsEditable;
    return f;
}

bool TEventTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_rows || index.row() >= m_store->rowCount()
        || !(editable && editable()))
        return false;
    const EventBookmark id = m_store->rowBookmark(index.row());
    EventRecord r = m_store->rowRecord(index.row());
    const QString text = value.toString();
    switch (index.column()) {
    case ColDate: {
        const QString trimmed = text.trimmed();
        // Blank text is accepted and stores BadDate, while text that does not parse is refused.
        const StDate d = trimmed.isEmpty() ? BadDate : IntlTextToStDate(trimmed, epoch);
        if (!trimmed.isEmpty() && d == BadDate) {
            if (badDate)
                badDate(text);
            return false;
        }
        r.date = d;
        if (d != BadDate)
            r.fileDays.reset(); // a date typed in replaces one that could not be shown
        break;
    }
    case ColMsg:
        r.msg = text;
        break;
    case ColPri:
        r.pri = text;
        break;
    case ColRpt: {
        // Blank leaves the flag without a value; "true" in either case or "1" gives true, and
        // other text, such as "yes", gives false.
        const QString t = text.trimmed();
        if (t.isEmpty())
            r.rpt.reset();
        else
            r.rpt = t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0 || t == QStringLiteral("1");
        break;
    }
    default:
        return false;
    }
    const int rowsBefore = m_store->rowCount();
    m_settingData = true;
    m_changedMeanwhile = false;
    bool ok = false;
    m_doc->changeEvents([&](EventStore &events) {
        const quint64 before = events.revision();
        ok = events.updateRecord(id, r);
        return events.revision() != before; // the same value again changes nothing
    });
    // Cleared before the check below, so that its call to rowsChanged really resets instead of
    // noting the change again.
    m_settingData = false;
    if (m_changedMeanwhile) {
        m_changedMeanwhile = false;
        if (m_store->rowCount() == rowsBefore && m_store->rowOf(id) == index.row())
            emit dataChanged(this->index(index.row(), 0), this->index(index.row(), ColRpt));
        else
            rowsChanged(); // the record moved or left the filter: the rows are new
    }
    return ok;
}

} // namespace Tarnwick
