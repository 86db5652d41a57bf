#pragma once
// One duty day as a calendar resource of its own: the identifier that stays
// the same for the same schedule title, platoon and day on every run and every
// machine, and the one-event calendar text a calendar server stores under it.
#include "core/DayNumbers.h"

#include <QByteArray>
#include <QChar>
#include <QDateTime>
#include <QString>

namespace Morvane {

// Built from the title, the platoon code and the day only, so two stations
// with different titles never collide and no user or host data leaks out.
QString DutyDayUid(const QString &scheduleTitle, QChar code, StDate day);

// BEGIN:VCALENDAR ... one all-day VEVENT ... END:VCALENDAR, CRLF line ends.
// `summary` is the platoon title; `stampUtc` the DTSTAMP (written in UTC).
QByteArray DutyDayEvent(const QString &uid, const QString &summary, StDate day, const QDateTime &stampUtc);

} // namespace Morvane
