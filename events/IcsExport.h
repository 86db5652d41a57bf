#pragma once
// Event records sent out as an iCalendar file through the suite's one
// iCalendar writer (core/ICalWriter.h), which gives the PRODID: one all-day
// VEVENT per record, marker records left out, written a block at a time. The
// File menu command and `--export-ics` both come through here.
#include "core/DayNumbers.h"
#include "events/EventRecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <span>

namespace Tarnwick::Ics {
using namespace Core;

// The SUMMARY of a record without a message: every event shows a text.
inline constexpr const char *EmptySummaryText = "(no text)";

// The UID of the record that is the `position`-th (0 first) of the records
// equal to it in date, message and priority: the same for the same record in
// every export.
QString RecordUid(const EventRecord &record, int position);

// The iCalendar text of the records (in store order, by date), stamped at
// `stamp` (written in UTC), handed to `sink` a piece at a time; stops at the
// first piece the sink refuses (false). `written` tells how many VEVENTs it
// holds.
bool WriteCalendar(std::span<const EventRecord> records, const QString &calendarName, const QDateTime &stamp,
                   const std::function<bool(const QByteArray &)> &sink, int *written = nullptr);

// The same text whole, for small exports and tests.
QByteArray ExportText(std::span<const EventRecord> records, const QString &calendarName, const QDateTime &stamp,
                      int *written = nullptr);

// The records of from..to (both included) of a store's records, written to
// path beside it and renamed over it. A read-only destination is refused.
bool ExportFile(std::span<const EventRecord> records, const QString &path, const QString &calendarName,
                const QDateTime &stamp, int *written, QString *error);

// The range an export proposes: this year.
std::pair<StDate, StDate> DefaultExportRange(StDate today);

} // namespace Tarnwick::Ics
