#pragma once
// The event store: every event of one event file, held in memory in index
// order (date, then priority text). The sorted record list is itself the date
// index, so positioning on a date and taking a month's range are binary
// searches, never a walk over the whole store.
#include "core/DayNumbers.h"
#include "events/EventFile.h"
#include "events/EventRecord.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace Tarnwick {
using namespace Core;

// Identifies one record for as long as it lives (a bookmark of the grid).
using EventBookmark = quint64;

// What a write of the store's own file took in first, because another program
// (a second window, the command line, a synced folder) had changed the file
// since this store read or last wrote it.
struct DiskChanges {
    int added = 0;      // records of the other program added here
    int changed = 0;    // records it changed that were unchanged here
    int removed = 0;    // records it removed that were unchanged here
    int bothChanged = 0; // records changed on both sides: the one chosen is kept
    bool any() const { return added + changed + removed + bothChanged > 0; }
    // "Another program changed ... : 18 events added." for the window to show.
    QString text(const QString &path) const;
};

// Asked for a record that was changed both in the store and in the file on
// disk: true keeps the store's version, false the file's.
using ChangedOnBothSides = std::function<bool(const EventRecord &ours, const EventRecord &theirs)>;

// Records made one at a time from a compact list, for merging a large batch
// without holding all of it as records first (an import of a rule over
// centuries gives nearly a million).
class RecordBatch {
public:
    virtual ~RecordBatch() = default;
    virtual size_t size() const = 0;
    // The sort key of record i, as record(i) will give it.
    virtual StDate date(size_t i) const = 0;
    virtual const QString &pri(size_t i) const = 0;
    virtual EventRecord record(size_t i) const = 0;
};

class EventStore : public QObject {
    Q_OBJECT
public:
    // Events: the main store, kept in (date, priority) order.
    // Scratch: the merge source and selected-records file builder; no index,
    // records stay in the order they were added; its Boolean field is cdsEvtrpt.
    enum class Kind { Events, Scratch };

    explicit EventStore(Kind kind = Kind::Events, QObject *parent = nullptr);
    ~EventStore() override;

    Kind kind() const { return m_kind; }
    QString fieldName(int pos) const;         // the four names of this kind of store
    static int fieldIndex(const QString &name); // ignoring case; -1 when unknown

    // ---- file and life cycle --------------------------------------------
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &path) { m_fileName = path; }
    bool isActive() const { return m_active; }

    // Loads every record of fileName(). On failure the store keeps what it
    // held (records, file name is left to the caller) and error says why.
    bool open(QString *error = nullptr);
    // Reads path; only when it reads as an event file do the records and the
    // file name change. Otherwise the file in use stays in use.
    bool openFile(const QString &path, QString *error = nullptr);
    // No records, the four fields, active; counts as unchanged.
    void createEmpty();
    // Writes to fileName() first when the store holds changes or the file is
    // missing; then drops the records. A failed write keeps the store open
    // with its changes and returns false.
    bool close(QString *error = nullptr);
    // Writes all records to path (atomically); keeps fileName() and the
    // changed state. Not for the store's own file, which writeOwnFile() writes.
    bool saveToFile(const QString &path, QString *error = nullptr) const;
    bool isModified() const { return m_modified; }

    // Writes the records to fileName(). When the file on disk is no longer
    // what this store read or last wrote, its new, changed and removed
    // records are taken in first (three ways: what the store saw, what it
    // holds, what the file holds now; a record changed on both sides is
    // asked about; an added record whose date and text the store holds
    // already is not added again, as Merge does), so nothing another program
    // wrote is written over. A file that changed and cannot be read now is
    // not written. lastDiskChanges() tells what was taken in.
    bool writeOwnFile(QString *error = nullptr);
    // Takes in what another program changed in fileName() since the store
    // read or wrote it, without writing; false (error set) when the file
    // changed and cannot be read. A later watcher of the file uses this too.
    bool takeInDiskChanges(QString *error = nullptr);
    // The file on disk is not what the store read or last wrote (its
    // attributes, or with contents its bytes differ). Cheap without contents.
    bool fileChangedOnDisk(bool compareContents = true) const;
    // The bytes this store last read or wrote, while its records are just
    // what those bytes hold (nothing changed since, nothing taken in);
    // nullptr otherwise. A copy of them is a copy of the store.
    const QByteArray *bytesAsRead() const { return m_recordsAsSeen && !m_seenBytes.isEmpty() ? &m_seenBytes : nullptr; }
    const DiskChanges &lastDiskChanges() const { return m_diskChanges; }
    // Returns the changes taken in since the last call and forgets them.
    DiskChanges takeDiskChanges() { return std::exchange(m_diskChanges, DiskChanges{}); }
    void setChangedOnBothSides(ChangedOnBothSides ask) { m_askBothChanged = std::move(ask); }

    // Fields of the file beyond the four (an event file of the other
    // platform): kept from the load and written back with every write.
    const EventFile::ExtraLayout &extraFields() const { return m_extras; }
    void setExtraFields(const EventFile::ExtraLayout &extras)
    {
        m_extras = extras;
        m_recordsAsSeen = false;
    }

    // ---- changes ----------------------------------------------------------
    void emptyStore(); // removes all records; a change
    // Stores the record at once in index order and places it (lastPlaced()).
    EventBookmark insertRecord(const EventRecord &record);
    EventBookmark insertRecord(StDate date, const QString &msg = QString(),
                               const QString &pri = QString(),
                               std::optional<bool> rpt = std::nullopt);
    // Adds many records with one re-sort (merges, bulk loads); the first of
    // the added ones is placed.
    void insertRecords(const std::vector<EventRecord> &records);
    // The same result as insertRecords() of the batch's records, for a large
    // batch into a large store: the batch is ordered on its own and merged
    // in, in one pass from the end, so the store is neither re-sorted nor
    // held twice, and each record is made only where it goes.
    void mergeInRecords(const RecordBatch &batch);
    // Replaces a record's values (re-sorted); false when the bookmark is gone.
    bool updateRecord(EventBookmark bookmark, const EventRecord &record);
    bool deleteRecord(EventBookmark bookmark);
    // The record after `around` (a view's current record; default the one
    // placed last) is placed, when `around` itself goes.
    int deleteRecords(const QList<EventBookmark> &bookmarks, EventBookmark around = 0);

    // ---- where changes land and the store's versions ------------------------
    // The record the last change put in place: the one inserted or changed,
    // the first of a batch, after a delete the record after the last one
    // deleted (else the one before); 0 when none (emptied, read anew). A
    // view's cursor follows it; the store itself has no cursor.
    EventBookmark lastPlaced() const { return m_placed; }
    // The revision() of the change that placed it.
    quint64 placedRevision() const { return m_placedRevision; }
    // Counted up by every change of the records, and by every reading or
    // emptying of the whole store (generation()): views that keep rows or a
    // cursor compare these to know theirs are stale.
    quint64 revision() const { return m_revision; }
    quint64 generation() const { return m_generation; }
    const EventRecord *record(EventBookmark bookmark) const;
    // The position of a record in store order (-1: gone), and the bookmark at a position.
    int posOf(EventBookmark bookmark) const;
    EventBookmark bookmarkAt(int pos) const { return m_ids[size_t(pos)]; }
    int recordCount() const { return int(m_records.size()); } // every record
    // The first record of date (-1 when none) and the first not earlier
    // (recordCount() when none), from the date index (store order for Scratch).
    int firstPosOf(StDate date) const;
    int lowerBound(StDate date) const;
    // Places the first record of date, else the first later one, else the last.
    void placeNear(StDate date);

    // All records in store order.
    const std::vector<EventRecord> &records() const { return m_records; }
    // Half-open position range [first, second) of the records dated from..to
    // (both included), from the date index. Only for the Events kind.
    std::pair<int, int> dateRange(StDate from, StDate to) const;

    // ---- display updates ----------------------------------------------------
    // While suspended (nested), views hold what they would tell; the last
    // resume (updatesResumed) lets them tell it once. Pausing the views
    // changes no record, so a reader of the store may do it too.
    void disableControls() const;
    void enableControls() const;
    bool controlsDisabled() const { return m_suspend > 0; }

    // Display updates suspended for as long as this lives, so that every
    // suspend meets exactly one resume whichever way a command ends.
    class SuspendedUpdates {
    public:
        explicit SuspendedUpdates(const EventStore &store) : m_store(&store) { store.disableControls(); }
        ~SuspendedUpdates() { resume(); }
        SuspendedUpdates(const SuspendedUpdates &) = delete;
        SuspendedUpdates &operator=(const SuspendedUpdates &) = delete;
        // Resumes now rather than at the end of the scope; once only.
        void resume()
        {
            if (m_store)
                std::exchange(m_store, nullptr)->enableControls();
        }

    private:
        const EventStore *m_store;
    };

signals:
    // The last suspension ended: views that waited look at the store again.
    void updatesResumed() const;

private:
    struct Slot;
    void sortAll();
    int insertPosition(const EventRecord &record) const;
    void markChanged();
    void placeAt(int pos);
    // inOrder: the records are in the store's order already (as read).
    void storeFrom(std::vector<EventRecord> &&records, bool inOrder = false);
    void loaded(std::vector<EventRecord> &&records, const EventFile::ReadNotes &notes, const QString &path);

    Kind m_kind;
    QString m_fileName;
    bool m_active = false;
    bool m_modified = false;
    EventFile::ExtraLayout m_extras;
    // m_records[i] has id m_ids[i]; both in store order.
    std::vector<EventRecord> m_records;
    std::vector<EventBookmark> m_ids;
    EventBookmark m_nextId = 1;
    EventBookmark m_placed = 0;
    quint64 m_revision = 0, m_generation = 0, m_placedRevision = 0;
    mutable int m_suspend = 0;
    // The file as this store last read or wrote it (its bytes: smaller than
    // the records, read again only when the file changed): what a later
    // write compares the file on disk with.
    QByteArray m_seenBytes;
    Core::FileStamp m_seenStamp;
    bool m_recordsAsSeen = false; // the records are what m_seenBytes holds
    DiskChanges m_diskChanges;
    ChangedOnBothSides m_askBothChanged;
    void takeIn(std::vector<EventRecord> &&theirs, const EventFile::ExtraLayout &theirExtras);
};

// Start-up of the store for the event file: an existing file is opened; a
// missing one is created at once holding only the creation marker. When the
// file exists but cannot be read, the store starts empty with no file name, so
// nothing ever writes over that file, and false is returned with the reason.
bool StartEventStore(EventStore &store, const QString &eventFile, StDate today, QString *error = nullptr);

// The month's event list for the month of currentDate: the events from day 22
// of the month before to day 14 of the month after (both included), sorted by
// Date + Pri + Msg with only a..z folded to upper case. Every record counts,
// whatever a window's view of the store filters.
QList<TKListRec> UpdateTkList(const EventStore &store, StDate currentDate);
// The sort rule of the month's event list.
bool TkListLess(const TKListRec &a, const TKListRec &b);
// The first and last day of the month list's range for currentDate.
std::pair<StDate, StDate> TkListRange(StDate currentDate);

// Marker records documenting a file's history (messages cut to the width).
EventRecord CreationMarker(const QString &eventFilePath, StDate today);
EventRecord MergeMarker(const QString &sourceFilePath, StDate today);

// Merge: inserts the merge marker, then every source record (in source order)
// whose date and exact message text are not in the store yet (records added by
// this merge count). Returns the number of source records added. Fields of
// the source beyond the four join the store's (a field of the same name and
// kind takes the values); a field whose name the store already uses for
// another kind cannot, and its values stay behind: MergeLosesFields names them.
int MergeEvents(EventStore &store, const std::vector<EventRecord> &source,
                const QString &sourceFilePath, StDate today, const EventFile::ExtraLayout &sourceExtras = {});
QString MergeLosesFields(const EventStore &store, const EventFile::ExtraLayout &sourceExtras);

} // namespace Tarnwick
