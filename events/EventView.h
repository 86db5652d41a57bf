#pragma once
// One window's view of an event store: its cursor, its filter, the record it
// keeps in view while it is being typed (pinned) and the rows it shows. The
// store holds only the records; it changes through the document, and the
// view finds out from the store's revision what changed since it looked.
#include "events/EventStore.h"

#include <QObject>

#include <functional>
#include <vector>

namespace Tarnwick {
using namespace Core;

class EventView : public QObject {
    Q_OBJECT
public:
    explicit EventView(const EventStore *store, QObject *parent = nullptr);

    const EventStore &store() const { return *m_store; }
    // What a reader of the view asks of the store itself.
    QString fileName() const { return m_store->fileName(); }
    bool isModified() const { return m_store->isModified(); }
    const std::vector<EventRecord> &records() const { return m_store->records(); }
    const EventRecord *record(EventBookmark bookmark) const { return m_store->record(bookmark); }
    const EventFile::ExtraLayout &extraFields() const { return m_store->extraFields(); }
    bool controlsDisabled() const { return m_store->controlsDisabled(); }

    // ---- the cursor (only records that pass an active filter) -------------
    // After a change of the store the cursor is on the record the change
    // placed; after the store was read anew, on the first record.
    bool findKey(StDate date);     // first record of date; false (unmoved) when none
    void findNearest(StDate date); // first record not earlier; else the last
    void first();
    void last();
    void next();
    void prior();
    bool atEnd() const;
    bool atStart() const;
    bool hasCurrent() const;
    const EventRecord *current() const;    // nullptr when the store is empty
    EventBookmark currentBookmark() const; // 0 when none
    bool gotoBookmark(EventBookmark bookmark);
    // The document announced a change: rowsChanged, then the cursor follows
    // the store and currentChanged says so when it moved (the table's
    // current cell follows the record at once). Both wait while the store's
    // display updates are suspended.
    void refresh();

    // ---- fields of the current record -------------------------------------
    // A date as text is the locale short date (FormatSettings()); empty fields
    // read as empty text, BadDate and false.
    QString fieldAsText(int pos) const;
    QString fieldAsText(const QString &name) const { return fieldAsText(EventStore::fieldIndex(name)); }
    StDate fieldAsDate(int pos = EvtDatePos) const;
    bool fieldAsBoolean(int pos = EvtRptPos) const;
    bool fieldIsNull(int pos) const;

    // ---- filter and rows ----------------------------------------------------
    using Filter = std::function<bool(const EventRecord &)>;
    void setFilter(Filter predicate); // replaces the predicate
    void setFiltered(bool on);
    bool isFiltered() const { return m_filtered && m_filter; }
    int recordCount() const; // records that pass an active filter
    // Rows as a table shows them: the records that pass the filter, in
    // store order. Rows are valid until the next change.
    int rowCount() const { return recordCount(); }
    const EventRecord &rowRecord(int row) const;
    EventBookmark rowBookmark(int row) const;
    int rowOf(EventBookmark bookmark) const; // -1 when not visible
    int currentRow() const;

    // A record that passes any filter: one just inserted stays in view (and
    // counted) until it is posted, even when the filter would hide it. 0: none.
    void setPinned(EventBookmark bookmark);
    EventBookmark pinned() const { return m_pinned; }

signals:
    // The records (refresh()), the filter or the pinned record changed which rows show.
    void rowsChanged();
    void currentChanged();

private:
    // Brings the cursor and the rows up to the store's revision (a visit
    // of every record asks on every step: the usual answer is inline).
    void follow() const
    {
        if (m_store->revision() != m_revision)
            followStore();
    }
    void followStore() const;
    bool passes(int pos) const;
    // The cursor's position in store order, -1 when none.
    int pos() const
    {
        follow();
        if (m_current != 0 && m_hint >= 0 && m_hint < m_store->recordCount() && m_store->bookmarkAt(m_hint) == m_current)
            return m_hint;
        return findPos();
    }
    int findPos() const;
    void setPos(int pos);
    void rebuildVisible() const;
    void notifyRows();
    void notifyCurrent();
    void resumed();

    const EventStore *m_store;
    mutable EventBookmark m_current = 0;
    // The current record and its place when currentChanged last told of them.
    EventBookmark m_announced = 0;
    int m_announcedPos = -1;
    mutable int m_hint = -1; // where the current record was when last seen
    mutable bool m_eof = true, m_bof = true;
    mutable quint64 m_revision = ~quint64(0), m_generation = ~quint64(0);
    Filter m_filter;
    bool m_filtered = false;
    EventBookmark m_pinned = 0;
    mutable std::vector<int> m_visible; // positions passing the filter
    mutable bool m_visibleValid = false;
    bool m_pendingRows = false, m_pendingCurrent = false;
};

} // namespace Tarnwick
