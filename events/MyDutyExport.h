#pragma once
// The member's own working days as standard iCalendar, through the suite's
// one writer (core/ICalWriter.h): one all-day event per day and kind (an own
// shift, a trade worked, overtime, a holdover), with UIDs made of the
// member, the day and the kind alone, so that the same plan gives the same
// UIDs in every export whatever the order of its changes, and a phone
// subscribed to the file updates a day instead of adding it again. Days off
// (Kelly, leave, traded off) are not working days and are left out.
#include "core/MemberPlan.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace Tarnwick::MyDuty {
using namespace Core;

enum class ItemKind { Shift, Trade, Overtime, Holdover };

struct Item {
    StDate day = BadDate;
    ItemKind kind = ItemKind::Shift;
    QString summary; // "Shift B", "Trade for Colleague 1", "Overtime 12 h: Brush fire", "Holdover 2.5 h";
                     // "Shift B, 12 h" when a colleague works the rest
};

// The working days of from..to (both included), by day, then kind in the order above.
QList<Item> WorkingDays(const MemberDuty &duty, StDate from, StDate to);

// The member in a UID: the first 8 hex digits of the SHA-1 of the name
// (spaces simplified, in small letters) and the platoon letter in capitals,
// "member\nB", so that two members' exports in one shared calendar do not
// replace each other's days, and a plan keeps its UIDs however often it is
// exported.
QString MemberUidKey(const MemberPlan &plan);

// "my-duty-<MemberUidKey>-20270105-shift@tarnwick.bramholt".
QString ItemUid(const QString &memberKey, const Item &item);

// The calendar's text, stamped at `stamp` (UTC).
QByteArray CalendarText(const MemberDuty &duty, StDate from, StDate to, const QDateTime &stamp, int *written = nullptr);

// Written beside `path` and renamed over it; a read-only file is refused.
// `written` gets the events, `days` (when given) the working days they are on.
bool ExportFile(const MemberDuty &duty, StDate from, StDate to, const QString &path, const QDateTime &stamp,
                int *written, QString *error, int *days = nullptr);

// A file of the calendar's own that an export must not write over: "plan",
// "schedule file", "event file", and its path (empty: none).
struct OwnFile {
    QString kind;
    QString path;
};

// The one job behind tarnwick --export-ics --my-duty and Reports > Export My
// Duty...: refuses one of `own` (then `refused` is set) and what is not a
// file, then ExportFile. `error` gets the message, naming the target as given.
bool ExportDuty(const MemberDuty &duty, StDate from, StDate to, const QString &path, const QList<OwnFile> &own,
                const QDateTime &stamp, int *written, int *days, QString *error, bool *refused = nullptr);

} // namespace Tarnwick::MyDuty
