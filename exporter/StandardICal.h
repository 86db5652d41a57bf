#pragma once
// Standard iCalendar for calendar apps: what phones, calendar programs and
// calendar servers need on top of the plain export, so that importing or
// subscribing again updates the duty days instead of duplicating them.
//
// A calendar holds VERSION, PRODID, CALSCALE and X-WR-CALNAME and no METHOD
// (a METHOD would make it a scheduling message that needs an organizer). Each
// duty day is one VEVENT with a UID that depends only on the schedule's title,
// the platoon and the day, and a DTSTAMP in UTC. No property has an empty
// value; every line is folded at 75 octets and ends in CR LF.
//
// DutyEventWriter makes one event (or one calendar holding one event) on its
// own, so a calendar server can be given one resource per duty day, written
// exactly as the file export writes it. All of it goes through the suite's
// one iCalendar writer (core/ICalWriter.h).
#include "core/DayNumbers.h"
#include "core/ICalWriter.h"

#include <QByteArray>
#include <QChar>
#include <QDateTime>
#include <QString>

#include <string>
#include <string_view>

namespace Morvane {
using namespace Core;

// "-//Bramholt//Tarnwick <suite version>//EN", as everything the suite writes.
inline QString StandardProductId() { return ICal::ProductId(); }

// The identifier of platoon `code`'s duty on `day` in the schedule titled
// `scheduleTitle` (the `Title` setting): the same on every run and machine for
// the same three values, different for any other. Nothing else goes in: no
// user, host or time. Shape: "tarnwick-" + the first 32 hex digits of the
// title's UTF-8 SHA-256 + "-" + the code + "-" + YYYYMMDD; a code that is not
// an ASCII letter or digit is written as "u" and four hex digits.
// Empty for a day outside 1600..3999.
QString DutyDayUid(const QString &scheduleTitle, QChar code, StDate day);

// The text pieces come from the suite's one writer.
using ICal::AppendFoldedLine;
using ICal::EscapeText;
using ICal::UtcStampText;

class DutyEventWriter {
public:
    // scheduleTitle: the `Title` setting, the UIDs' namespace. code and
    // pltPrefix give the event summary and the calendar name (PlatoonTitle).
    // stamp: the DTSTAMP of every event, taken once by the caller.
    DutyEventWriter(const QString &scheduleTitle, QChar code, bool pltPrefix, const QDateTime &stamp);

    QString uid(StDate day) const { return DutyDayUid(m_title, m_code, day); }

    // BEGIN:VEVENT .. END:VEVENT for the duty on `day` (1600..3999): an
    // all-day event from `day` to the next day, busy. Lines folded, CR LF.
    void appendEvent(ICal::Writer &out, StDate day) const;
    // The same for a day given as its date (1600..3999), for a caller that
    // steps through the calendar anyway.
    void appendEvent(ICal::Writer &out, int year, int month, int dayOfMonth) const;
    QByteArray event(StDate day) const;

    // BEGIN:VCALENDAR and the calendar's properties. refreshDaily adds
    // REFRESH-INTERVAL and X-PUBLISHED-TTL of one day, for a file that is
    // subscribed to; a server resource leaves them out.
    void appendCalendarStart(ICal::Writer &out, bool refreshDaily) const;
    static void appendCalendarEnd(ICal::Writer &out);

    // One calendar holding the one event of `day`, as a calendar server keeps
    // it under the name uid(day) + ".ics".
    QByteArray singleEventCalendar(StDate day) const;

private:
    QString m_title;
    QChar m_code;
    // "BEGIN:VEVENT" CR LF (14), "UID:" (4), "tarnwick-" (9), 32 hex digits,
    // '-', the code (at most 5), '-'.
    static constexpr size_t kEventHeadRoom = 14 + 4 + 9 + 32 + 1 + 5 + 1;
    std::string m_eventHead;     // "BEGIN:VEVENT\r\nUID:tarnwick-<hash>-A-"
    static constexpr size_t kStampRoom = 26;
    std::string m_stampLine;     // "DTSTAMP:...Z\r\n"
    std::string m_tailLines;     // "SEQUENCE:0" .. "END:VEVENT", with the SUMMARY (folded) of a title
    std::string m_calName;       // "X-WR-CALNAME:A-Plt\r\n", folded; empty without a title
};

} // namespace Morvane
