/*
 * Turns a member's duty plan into an iCalendar text or file. WorkingDays makes the items day by
 * day, and writeCalendar turns each into one event, with a UID from MemberUidKey and ItemUid.
 * CalendarText runs that path into memory, ExportFile into a SafeSave that is committed only after
 * the whole calendar was written. ExportDuty stands in front of ExportFile and turns down targets
 * that must not be overwritten. Nothing is kept between calls; the time stamp comes from the
 * caller.
 */
#include "events/MyDutyExport.h"

#include "core/ICalWriter.h"
#include "core/SafeSave.h"
#include "core/Startup.h"
#include "events/EventFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

using namespace Core;

namespace Tarnwick::MyDuty {

namespace {

// Text without control characters, which iCalendar allows in no value.
QString plainText(const QString &text)
{
    // simplified() already turns tabs and line breaks into single spaces and trims the ends, so
    // the loop only meets the other control characters.
    QString out = text.simplified();
    for (QChar &c : out) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    return out;
}

// The colleagues or notes of a day's changes of `kind`, sorted, so that the
// text does not depend on the order the changes were entered in.
QStringList dayTexts(const MemberPlan &plan, StDate day, ChangeKind kind, QString DutyChange::*field)
{
    QStringList texts;
    for (const DutyChange &c : plan.changes) {
        if (c.date == day && c.kind == kind) {
            // Texts are compared after cleaning, so two that differ only in spacing appear once.
            // Empty ones are dropped, which lets the callers leave out the whole "for ..." or ":
            // ..." part when the list is empty.
            const QString t = plainText(c.*field);
            if (!t.isEmpty() && !texts.contains(t))
                texts << t;
        }
    }
    texts.sort(Qt::CaseInsensitive);
    return texts;
}

// These words become part of the UIDs: changing one gives that kind's events new UIDs in the next
// export.
const char *kindName(ItemKind kind)
{
    switch (kind) {
    case ItemKind::Shift:
        return "shift";
    case ItemKind::Trade:
        return "trade";
    case ItemKind::Overtime:
        return "overtime";
    case ItemKind::Holdover:
        return "holdover";
    }
    return "day";
}

QString hoursText(Tenths t) { return TenthsText(t) + QStringLiteral(" h"); }

} // namespace

QList<Item> WorkingDays(const MemberDuty &duty, StDate from, StDate to)
{
    QList<Item> items;
    // A missing plan or an unset date gives no items, and so does a from later than to, as the
    // loop below then never runs.
    if (duty.isEmpty() || from == BadDate || to == BadDate)
        return items;
    const MemberPlan &plan = duty.plan();
    const Tenths shift = plan.shiftTenths;
    const QString platoon = QString(plan.platoon.toUpper());
    for (StDate d = from; d <= to; ++d) {
        const MemberDay day = duty.day(d);
        // Kelly and leave take away only the day's own shift. The tests for trades, overtime and
        // holdovers below stand apart, so overtime worked on a Kelly day is still listed.
        if (day.scheduled && !day.kelly && !day.leave) {
            // A colleague working part of the shift leaves the rest to the member.
            const Tenths left = day.tradedOff ? shift - day.tradeOffTenths : shift;
            // With a shift of 240 tenths and 120 traded off, 120 are left and the text is "Shift
            // B, 12 h"; with all 240 traded off, the day gets no shift item.
            if (!day.tradedOff)
                items.append({d, ItemKind::Shift, QStringLiteral("Shift %1").arg(platoon)});
            else if (left > 0)
                items.append({d, ItemKind::Shift, QStringLiteral("Shift %1, %2").arg(platoon, hoursText(left))});
        }
        if (day.tradeWorked) {
            const QStringList with = dayTexts(plan, d, ChangeKind::TradeWorked, &DutyChange::with);
            QString text = with.isEmpty() ? QStringLiteral("Trade") : QStringLiteral("Trade for ") + with.join(QStringLiteral(", "));
            // The hours are named only when they differ from a full shift.
            if (day.tradeWorkedTenths != shift)
                text += QStringLiteral(", ") + hoursText(day.tradeWorkedTenths);
            items.append({d, ItemKind::Trade, text});
        }
        if (day.overtimeTenths > 0) {
            QString text = QStringLiteral("Overtime ") + hoursText(day.overtimeTenths);
            if (const QStringList notes = dayTexts(plan, d, ChangeKind::Overtime, &DutyChange::note); !notes.isEmpty())
                text += QStringLiteral(": ") + notes.join(QStringLiteral("; "));
            items.append({d, ItemKind::Overtime, text});
        }
        if (day.holdoverTenths > 0) {
            QString text = QStringLiteral("Holdover ") + hoursText(day.holdoverTenths);
            if (const QStringList notes = dayTexts(plan, d, ChangeKind::Holdover, &DutyChange::note); !notes.isEmpty())
                text += QStringLiteral(": ") + notes.join(QStringLiteral("; "));
            items.append({d, ItemKind::Holdover, text});
        }
    }
    return items;
}

QString MemberUidKey(const MemberPlan &plan)
{
    // simplified() leaves no line break in the name, so the one added here clearly parts name and
    // platoon.
    const QString who = plan.name.simplified().toLower() + QLatin1Char('\n') + QString(plan.platoon.toUpper());
    return QString::fromLatin1(QCryptographicHash::hash(who.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
}

QString ItemUid(const QString &memberKey, const Item &item)
{
    // The summary stays out of the UID, so changed hours or notes keep it. WorkingDays makes at
    // most one item per day and kind, so no UID comes twice in a calendar.
    return QStringLiteral("my-duty-%1-%2-%3@tarnwick.bramholt")
        .arg(memberKey, StDateToQDate(item.day).toString(QStringLiteral("yyyyMMdd")), QLatin1String(kindName(item.kind)));
}

namespace {

bool writeCalendar(const MemberDuty &duty, StDate from, StDate to, const QDateTime &stamp, ICal::Writer &out,
                   int *written, int *days = nullptr)
{
    out.begin("VCALENDAR");
    out.property("VERSION", "2.0");
    out.property("PRODID", ICal::ProductId().toStdString());
    out.property("CALSCALE", "GREGORIAN");
    const QString name = plainText(duty.plan().name);
    out.text("X-WR-CALNAME", name.isEmpty() ? QStringLiteral("My duty") : name + QStringLiteral(": duty"));
    const QString member = MemberUidKey(duty.plan());
    int count = 0, dayCount = 0;
    StDate lastDay = BadDate;
    bool ok = true;
    for (const Item &item : WorkingDays(duty, from, to)) {
        // The items come by day: a day with a shift and overtime is one working day.
        if (item.day != lastDay) {
            lastDay = item.day;
            ++dayCount;
        }
        out.begin("VEVENT");
        out.property("UID", ItemUid(member, item).toStdString());
        out.utcDateTime("DTSTAMP", stamp);
        out.date("DTSTART", item.day);
        // DTEND is the first day after the event: a shift on 5 January ends on 6 January and fills
        // just the one day.
        out.date("DTEND", item.day + 1);
        out.text("SUMMARY", item.summary);
        out.property("TRANSP", "OPAQUE"); // at work: busy
        out.end("VEVENT");
        ++count;
        // Hands over full buffers as it goes; the first failure ends the loop, and finishCalendar
        // is then skipped.
        if (!out.flushIfFull()) {
            ok = false;
            break;
        }
    }
    ok = ok && out.finishCalendar();
    // The counts are set after a failure too, so they mean something only when the result is true.
    if (written)
        *written = count;
    if (days)
        *days = dayCount;
    return ok;
}

} // namespace

QByteArray CalendarText(const MemberDuty &duty, StDate from, StDate to, const QDateTime &stamp, int *written)
{
    // No sink is given here, so the text is collected in the writer and fetched with bytes().
    ICal::Writer out;
    writeCalendar(duty, from, to, stamp, out, written);
    return out.bytes();
}

bool ExportFile(const MemberDuty &duty, StDate from, StDate to, const QString &path, const QDateTime &stamp,
                int *written, QString *error, int *days)
{
    const QString shown = QFileInfo(path).fileName();
    if (EventFile::isReadOnly(path)) {
        *error = QStringLiteral("File: %1 is Read-Only").arg(shown);
        return false;
    }
    // The writer's sink holds a reference to save, so save must be declared first and outlive it.
    SafeSave save(path);
    ICal::Writer out([&save](const char *data, std::size_t size) { return save.write(data, qint64(size)); });
    // The order matters: nothing is written before open() succeeds, and a failed write skips
    // commit().
    if (!save.open() || !writeCalendar(duty, from, to, stamp, out, written, days) || !save.commit()) {
        *error = QStringLiteral("Cannot write %1: %2").arg(shown, save.errorString());
        return false;
    }
    return true;
}

bool ExportDuty(const MemberDuty &duty, StDate from, StDate to, const QString &path, const QList<OwnFile> &own,
                const QDateTime &stamp, int *written, int *days, QString *error, bool *refused)
{
    if (refused)
        *refused = false;
    const QString shown = QDir::toNativeSeparators(path);
    // These checks come before ExportFile opens anything. An entry with an empty path stands for
    // no file and is passed over.
    for (const OwnFile &file : own) {
        // The same file by another name, or one not written yet (a new event file).
        if (!file.path.isEmpty()
            && (IsSameFile(path, file.path)
                || QFileInfo(path).absoluteFilePath() == QFileInfo(file.path).absoluteFilePath())) {
            if (refused)
                *refused = true;
            *error = QStringLiteral("%1 is the %2 %3, which is only read: choose another file for the export")
                         .arg(shown, file.kind, QDir::toNativeSeparators(file.path));
            return false;
        }
    }
    // Here refused stays false: it marks only a clash with one of the calendar's own files.
    if (const QString what = NonFileKind(path); !what.isEmpty()) {
        *error = QStringLiteral("cannot write %1: it is %2, not a file").arg(shown, what);
        return false;
    }
    return ExportFile(duty, from, to, path, stamp, written, error, days);
}

} // namespace Tarnwick::MyDuty
