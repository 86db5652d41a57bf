/*
 * Keeps a cursor, a filter and the rows that pass it over an event store which this code only
 * reads. Before the cursor is read or moved, the store's revision is compared with the last one
 * seen; when they differ, followStore() places the cursor again. The current record is known by
 * its bookmark, while its position is a hint that is checked before use. Signals raised while the
 * store's controls are disabled are noted in two flags and sent when updates resume.
 */
#include "events/EventView.h"

#include "core/FormatSettings.h"

#include <algorithm>

using namespace Core;

namespace Tarnwick {

EventView::EventView(const EventStore *store, QObject *parent) : QObject(parent), m_store(store)
{
    connect(store, &EventStore::updatesResumed, this, &EventView::resumed);
}

void EventView::followStore() const
{
    const EventStore &s = *m_store;
    // Kept before m_revision is overwritten, as the test of placedRevision() below needs the old
    // value. Last seen 7 and placed at 9 means the placement is news; placed at 5 means it was
    // followed before.
    const quint64 seen = m_revision;
    const bool readAnew = s.generation() != m_generation;
    m_revision = s.revision();
    m_generation = s.generation();
    m_visibleValid = false;
    if (readAnew && s.lastPlaced() == 0) {
        // Read anew or emptied: the first record shown.
        int at = 0;
        while (at < s.recordCount() && !passes(at))
            ++at;
        m_hint = at < s.recordCount() ? at : -1;
        m_current = m_hint >= 0 ? s.bookmarkAt(m_hint) : 0;
        m_eof = m_hint < 0;
        m_bof = true;
        return;
    }
    if (readAnew || s.placedRevision() > seen) {
        // The change placed a record (inserted, changed, the first of a
        // batch, the one after a deleted one): the cursor is on it.
        m_current = s.lastPlaced();
        m_hint = s.posOf(m_current);
        if (m_hint < 0)
            m_current = 0;
        m_eof = m_bof = m_hint < 0;
        return;
    }
    // Nothing placed (another program's changes taken in): the record stays
    // current, or the one that took its place.
    int at = s.posOf(m_current);
    // The current record is gone, so the cursor takes its old position, cut to the end of the
    // store. With hint 4 and four records left, min(4, 3) gives the last record; an emptied store
    // gives -1.
    if (at < 0 && m_current != 0)
        at = std::min(m_hint, s.recordCount() - 1);
    m_hint = at;
    m_current = at >= 0 ? s.bookmarkAt(at) : 0;
    if (at < 0)
        m_eof = m_bof = true;
}

int EventView::findPos() const
{
    if (m_current == 0)
        return -1;
    m_hint = m_store->posOf(m_current);
    return m_hint;
}

// Callers have followed the store already.
void EventView::setPos(int at)
{
    // Position -1 and positions past the end clear the cursor and set both end flags; a valid
    // position clears both flags. That is why first() and last() set their own flag after this
    // call.
    const bool valid = at >= 0 && at < m_store->recordCount();
    m_hint = valid ? at : -1;
    m_current = valid ? m_store->bookmarkAt(at) : 0;
    m_eof = m_bof = !valid;
    notifyCurrent();
}

bool EventView::passes(int at) const
{
    // isFiltered() also requires a stored predicate, so an empty std::function is not called. The
    // test for 0 keeps an unset pin from matching.
    return !isFiltered() || m_filter(m_store->records()[size_t(at)]) || (m_pinned != 0 && m_store->bookmarkAt(at) == m_pinned);
}

bool EventView::hasCurrent() const { return pos() >= 0; }

const EventRecord *EventView::current() const
{
    const int at = pos();
    return at >= 0 ? &m_store->records()[size_t(at)] : nullptr;
}

EventBookmark EventView::currentBookmark() const { return pos() >= 0 ? m_current : 0; }

bool EventView::atEnd() const
{
    follow();
    return m_eof;
}

bool EventView::atStart() const
{
    follow();
    return m_bof;
}

void EventView::first()
{
    follow();
    const int n = m_store->recordCount();
    int at = 0;
    while (at < n && !passes(at))
        ++at;
    setPos(at < n ? at : -1);
    m_bof = true;
}

void EventView::last()
{
    follow();
    int at = m_store->recordCount() - 1;
    while (at >= 0 && !passes(at))
        --at;
    setPos(at);
    m_eof = true;
}

void EventView::next()
{
    const int from = pos();
    if (from < 0) {
        m_eof = true;
        return;
    }
    const int n = m_store->recordCount();
    int at = from + 1;
    while (at < n && !passes(at))
        ++at;
    // With no passing record ahead the cursor stays where it is: m_eof is set, no signal is sent,
    // and current() still returns the same record.
    if (at >= n) {
        m_eof = true;
        return;
    }
    setPos(at);
}

void EventView::prior()
{
    const int from = pos();
    if (from < 0) {
        m_bof = true;
        return;
    }
    int at = from - 1;
    while (at >= 0 && !passes(at))
        --at;
    if (at < 0) {
        m_bof = true;
        return;
    }
    setPos(at);
}

bool EventView::findKey(StDate date)
{
    follow();
    const std::vector<EventRecord> &records = m_store->records();
    int at = m_store->firstPosOf(date);
    if (at < 0)
        return false;
    for (; at < int(records.size()); ++at) {
        if (records[size_t(at)].date != date) {
            // In an Events store equal dates stand together, so the first other date ends the
            // search. In other kinds they may be scattered and the scan goes on.
            if (m_store->kind() == EventStore::Kind::Events)
                return false; // past the date in the index
            continue;
        }
        if (passes(at)) {
            setPos(at);
            return true;
        }
    }
    return false;
}

void EventView::findNearest(StDate date)
{
    follow();
    const std::vector<EventRecord> &records = m_store->records();
    const int n = int(records.size());
    int at = m_store->lowerBound(date);
    // A Scratch store is not taken to be in date order, so each candidate's date is tested too;
    // otherwise the start from lowerBound() settles the date and the filter decides the rest.
    const bool scratch = m_store->kind() == EventStore::Kind::Scratch;
    while (at < n && !(passes(at) && (!scratch || records[size_t(at)].date >= date)))
        ++at;
    if (at < n)
        setPos(at);
    else
        last();
}

bool EventView::gotoBookmark(EventBookmark bookmark)
{
    follow();
    // The filter is not asked here: a record that the rows hide can become current, and
    // currentRow() then gives -1.
    const int at = m_store->posOf(bookmark);
    if (at < 0)
        return false;
    setPos(at);
    return true;
}

// ---- fields ------------------------------------------------------------------

QString EventView::fieldAsText(int field) const
{
    const EventRecord *r = current();
    if (!r)
        return QString();
    switch (field) {
    case EvtDatePos:
        return r->date == BadDate ? QString() : StDateToText(r->date);
    case EvtMsgPos:
        return r->msg;
    case EvtPriPos:
        return r->pri;
    case EvtRptPos:
        return r->rpt ? (*r->rpt ? QStringLiteral("True") : QStringLiteral("False")) : QString();
    default:
        return QString();
    }
}

StDate EventView::fieldAsDate(int field) const
{
    const EventRecord *r = current();
    return (r && field == EvtDatePos) ? r->date : BadDate;
}

bool EventView::fieldAsBoolean(int field) const
{
    const EventRecord *r = current();
    return r && field == EvtRptPos && r->repeat();
}

bool EventView::fieldIsNull(int field) const
{
    const EventRecord *r = current();
    if (!r)
        return true;
    switch (field) {
    case EvtDatePos:
        return r->date == BadDate;
    case EvtMsgPos:
        return r->msg.isEmpty();
    case EvtPriPos:
        return r->pri.isEmpty();
    case EvtRptPos:
        return !r->rpt.has_value();
    default:
        return true;
    }
}

// ---- filter and rows ---------------------------------------------------------------

void EventView::setFilter(Filter predicate)
{
    m_filter = std::move(predicate);
    m_visibleValid = false;
    notifyRows();
}

void EventView::setFiltered(bool on)
{
    if (m_filtered == on)
        return;
    m_filtered = on;
    m_visibleValid = false;
    notifyRows();
}

void EventView::setPinned(EventBookmark bookmark)
{
    if (m_pinned == bookmark)
        return;
    m_pinned = bookmark;
    if (isFiltered()) {
        m_visibleValid = false;
        notifyRows();
    }
}

void EventView::rebuildVisible() const
{
    // This comes first because it can mark the list invalid. Positions are then added in ascending
    // order, which the binary search in rowOf() needs; without a filter the list stays empty and
    // callers index the store directly.
    follow();
    if (m_visibleValid)
        return;
    m_visible.clear();
    if (isFiltered()) {
        for (int i = 0; i < m_store->recordCount(); ++i)
            if (passes(i))
                m_visible.push_back(i);
    }
    m_visibleValid = true;
}

int EventView::recordCount() const
{
    if (!isFiltered())
        return m_store->recordCount();
    rebuildVisible();
    return int(m_visible.size());
}

const EventRecord &EventView::rowRecord(int row) const
{
    if (!isFiltered())
        return m_store->records()[size_t(row)];
    rebuildVisible();
    return m_store->records()[size_t(m_visible[size_t(row)])];
}

EventBookmark EventView::rowBookmark(int row) const
{
    if (!isFiltered())
        return m_store->bookmarkAt(row);
    rebuildVisible();
    return m_store->bookmarkAt(m_visible[size_t(row)]);
}

int EventView::rowOf(EventBookmark bookmark) const
{
    const int at = m_store->posOf(bookmark);
    if (at < 0 || !isFiltered())
        return at;
    rebuildVisible();
    // With visible positions {1, 4, 6}, position 4 is found as row 1, while 5 lands on the 6 and
    // gives -1 because the values differ.
    const auto it = std::lower_bound(m_visible.begin(), m_visible.end(), at);
    return (it != m_visible.end() && *it == at) ? int(it - m_visible.begin()) : -1;
}

int EventView::currentRow() const { return rowOf(currentBookmark()); }

// ---- notifications, held while the store's display updates are suspended ----------

void EventView::notifyRows()
{
    if (m_store->controlsDisabled())
        m_pendingRows = true;
    else
        emit rowsChanged();
}

void EventView::refresh()
{
    notifyRows();
    const int at = pos();
    // The position counts too: after an insertion above it the record keeps its bookmark but
    // moves, say from 3 to 4, and the table has to hear of it.
    if (m_current != m_announced || at != m_announcedPos)
        notifyCurrent();
}

void EventView::notifyCurrent()
{
    // Callers have just placed the cursor or asked where it is.
    m_announced = m_current;
    m_announcedPos = m_current ? m_hint : -1;
    if (m_store->controlsDisabled())
        m_pendingCurrent = true;
    else
        emit currentChanged();
}

void EventView::resumed()
{
    // The flag is cleared before the signal goes out, so a slot that causes another held change
    // sets it afresh. Rows are reported before the current record, as in refresh().
    if (std::exchange(m_pendingRows, false))
        emit rowsChanged();
    if (std::exchange(m_pendingCurrent, false))
        emit currentChanged();
}

} // namespace Tarnwick
