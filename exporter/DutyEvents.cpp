#include "exporter/DutyEvents.h"

#include "exporter/Writers.h"

#include <QCryptographicHash>

namespace Morvane {

QString DutyDayUid(const QString &scheduleTitle, QChar code, StDate day)
{
    // The day and platoon stay readable; the title goes in as a digest, since
    // it is free text that may hold characters a resource name cannot.
    const QByteArray digest =
        QCryptographicHash::hash(scheduleTitle.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("tarnwick-duty-%1-%2-%3")
        .arg(StDateToICalDate(day), QString(code), QString::fromLatin1(digest));
}

QByteArray DutyDayEvent(const QString &uid, const QString &summary, StDate day, const QDateTime &stampUtc)
{
    const QString stamp = stampUtc.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QByteArray out;
    out.reserve(400);
    auto line = [&out](const QString &text) {
        out += text.toUtf8();
        out += "\r\n";
    };
    line(QStringLiteral("BEGIN:VCALENDAR"));
    line(QStringLiteral("VERSION:2.0"));
    line(QStringLiteral("PRODID:-//Bramholt//Morvane//EN"));
    line(QStringLiteral("CALSCALE:GREGORIAN"));
    line(QStringLiteral("BEGIN:VEVENT"));
    line(QStringLiteral("UID:") + uid);
    line(QStringLiteral("DTSTAMP:") + stamp);
    line(QStringLiteral("DTSTART;VALUE=DATE:") + StDateToICalDate(day));
    // The day after, so that the event covers exactly one whole day.
    line(QStringLiteral("DTEND;VALUE=DATE:") + StDateToICalDate(day + 1));
    line(QStringLiteral("SEQUENCE:0"));
    line(QStringLiteral("STATUS:CONFIRMED"));
    line(QStringLiteral("SUMMARY:") + summary);
    line(QStringLiteral("PRIORITY:1"));
    line(QStringLiteral("TRANSP:OPAQUE"));
    line(QStringLiteral("END:VEVENT"));
    line(QStringLiteral("END:VCALENDAR"));
    return out;
}

} // namespace Morvane
