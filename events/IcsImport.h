#pragma once
// iCalendar files brought into the event store: read with libical, every
// event turned into event records (one per day it covers), repeat rules
// expanded with libical's recurrence iterator within a date range. Nothing
// here changes the store until Apply(): a file that fails, or a cancelled
// run, leaves it as it was. The File menu command and `--import-ics` both
// come through here.
#include "core/DayNumbers.h"
#include "events/EventStore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Tarnwick::Ics {
using namespace Core;

// Files larger than this are refused before they are read.
inline constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;
// One import adds at most this many records (about a daily event over the
// whole calendar); more is refused before anything is kept.
inline constexpr int MaxNewRecords = 1000000;
// The years a range may cover.
inline constexpr int FirstYear = 1600;
inline constexpr int LastYear = 3999;

// The message of an all-day event without a title (a timed one shows its
// time alone).
inline constexpr const char *NoTitle = "(no title)";

// Our own properties, so that an exported file comes back as the same records.
inline constexpr const char *PriorityProperty = "X-TARNWICK-PRI";
inline constexpr const char *RepeatProperty = "X-TARNWICK-RPT";

// Called now and then with (done, total) while a file is read and parsed;
// returning false cancels.
using ReadProgress = std::function<bool(qint64, qint64)>;

// A file libical has read; holds its component tree.
class Calendar {
public:
    Calendar();
    ~Calendar();
    Calendar(Calendar &&) noexcept;
    Calendar &operator=(Calendar &&) noexcept;
    bool isNull() const { return !m_root; }
    void *root() const { return m_root; } // icalcomponent *

private:
    friend bool Parse(const QByteArray &, Calendar &, QString *, const ReadProgress &, bool *);
    void *m_root = nullptr;
};

// Reads iCalendar text (UTF-8, CRLF or LF, folded lines). False with the
// reason when it is not iCalendar: binary data, another encoding, no
// VCALENDAR, bounds no calendar comes near (see IcsLines.h: nesting,
// components, parameters, line length), or nothing libical can read. A
// cancelled read is false with *cancelled set and no reason.
bool Parse(const QByteArray &bytes, Calendar &out, QString *error, const ReadProgress &progress = {},
           bool *cancelled = nullptr);
// The file, refused above MaxFileBytes; the error names the file.
bool ReadFile(const QString &path, Calendar &out, QString *error, const ReadProgress &progress = {},
              bool *cancelled = nullptr);

// What the import window shows before anything is brought in.
struct Contents {
    QString calendarName; // X-WR-CALNAME, empty when none
    int events = 0;       // VEVENTs, cancelled ones included
    StDate first = BadDate, last = BadDate; // first start day, last day named
    bool repeatsWithoutEnd = false;         // some rule has no end
};
Contents Describe(const Calendar &calendar);

struct ImportOptions {
    StDate from = BadDate, to = BadDate; // both included, within FirstYear..LastYear
    QString priority;                    // for events that do not carry ours
    QString timeFormat;                  // Qt pattern of the start time; empty: the locale's short one
    QTimeZone userZone = QTimeZone::systemTimeZone(); // UTC and zoned times are shown in it
    // Steps of the recurrence iterator before the file is refused.
    qint64 maxSteps = 4000000;
    // Called between events with (done, total); returning false cancels.
    std::function<bool(int, int)> progress;
};

// The records an import adds, in file order, held compactly: a day, its
// message and the fields its event carries, each message and event's fields
// kept once. A rule over the whole calendar gives nearly a million records;
// the store makes them one at a time as it merges them in.
class NewRecords final : public RecordBatch {
public:
    struct Fields {
        QString pri;
        std::optional<bool> rpt;
    };
    struct Entry {
        StDate date;
        int msg;    // into the messages
        int fields; // into the fields
    };

    NewRecords() = default;
    NewRecords(std::vector<Entry> entries, QStringList messages, std::vector<Fields> fields)
        : m_entries(std::move(entries)), m_messages(std::move(messages)), m_fields(std::move(fields))
    {
    }
    // One record more, with a message and fields of its own.
    void add(const EventRecord &record);

    size_t size() const override { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    StDate date(size_t i) const override { return m_entries[i].date; }
    const QString &pri(size_t i) const override { return m_fields[size_t(m_entries[i].fields)].pri; }
    EventRecord record(size_t i) const override;
    std::vector<EventRecord> all() const;

private:
    std::vector<Entry> m_entries;
    QStringList m_messages;
    std::vector<Fields> m_fields;
};

struct ImportResult {
    bool ok = false;
    bool cancelled = false;
    QString error;
    NewRecords records; // to add, in file order
    int events = 0;          // VEVENTs read
    int duplicates = 0;      // records left out: the store or the file already has them
    int cancelledEvents = 0; // STATUS:CANCELLED
    int otherComponents = 0; // to-dos, journal entries and other non-events
    int outsideRange = 0;    // events with no day from `from` to `to`
    StDate from = BadDate, to = BadDate; // the range asked for
    // Events left out, each named with the reason: no start date, or a
    // repeat rule that cannot be followed correctly.
    QStringList skippedEvents;
};

// The records the file gives for the store: nothing in the store changes.
ImportResult Collect(const Calendar &calendar, const EventStore &store, const ImportOptions &options);
// Adds the collected records in one batch; returns how many.
int Apply(EventStore &store, const ImportResult &result);

// The message after an import, e.g. "5 events read: 12 added, 3 already there;
// skipped: 1 outside the range 1/1/2027 to 12/31/2028, 1 cancelled."
QString SummaryText(const ImportResult &result);

// A summary made fit for an event message: composed (NFC), line breaks and
// other control characters become spaces, cut to the field's width, and held in the event
// file's code page (characters it cannot hold become "?").
QString MessageText(const QString &text);

// The range an import proposes: this year and next.
std::pair<StDate, StDate> DefaultImportRange(StDate today);

} // namespace Tarnwick::Ics
