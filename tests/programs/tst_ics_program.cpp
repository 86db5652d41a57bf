// tarnwick --import-ics and --export-ics run as a script runs them: the event
// file they write is read back and compared with records written out here,
// the backup holds the file's old bytes, and the exported .ics is read by
// libical itself.
#include "ProgramHome.h"
#include "TestSupport.h"
#include "events/EventFile.h"

#include <QDate>
#include <QFileInfo>
#include <algorithm>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <libical/ical.h>

using namespace Core;

using namespace Tarnwick;

namespace {

// The code stays at -1 when the process does not start or finish in time. No test expects that
// value, so such a run fails its exit code check.
struct Run {
    int code = -1;
    QString out, err;
};

// Takes the year first, as the dates are written in the records below, and turns the order round
// for DMYToStDate. All three are plain ints, so a swapped pair would still compile.
StDate d(int y, int m, int day) { return DMYToStDate(day, m, y, 0); }

// What libical reads in an exported file: the problems its restriction check
// finds in the whole calendar (a plain calendar file: no METHOD), and each
// event as "Y-M-D summary".
struct LibicalView {
    // The defaults are the failing answers: not parsed, -1 problems and a METHOD present. Text
    // that libical cannot read as a calendar therefore fails each of the checks made on a view,
    // even in a test that looks only at the problem count.
    bool parsed = false;
    int problems = -1;
    bool method = true;
    QStringList events;
};

// Parses the text, looks for METHOD, runs the check, counts what it marked and then collects the
// events in file order. The parsed tree belongs to this function and is freed on both ways out, so
// the view holds only copies.
LibicalView readWithLibical(const QByteArray &ics)
{
    LibicalView view;
    // The parser gives null when it finds no component, and a wrapper component of another kind
    // when the text holds several at the top level. Both count as unreadable here: an export must
    // be exactly one VCALENDAR.
    icalcomponent *cal = icalparser_parse_string(ics.constData());
    if (!cal || icalcomponent_isa(cal) != ICAL_VCALENDAR_COMPONENT) {
        if (cal)
            icalcomponent_free(cal);
        return view;
    }
    view.parsed = true;
    // Read before the restriction check runs, so the answer describes the file and not a tree the
    // check has already added to.
    view.method = icalcomponent_get_first_property(cal, ICAL_METHOD_PROPERTY) != nullptr;
    // libical's own check adds X-LIC-ERROR properties to what it finds wrong.
    icalrestriction_check(cal);
    // Counts the X-LIC-ERROR properties in the calendar and in the components inside it, so it
    // must come after the check that adds them. Those the parser itself left for lines it could
    // not read are counted too.
    view.problems = icalcomponent_count_errors(cal);
    // The position of this walk is kept inside cal, so the loop body must not start another
    // first/next walk over the same calendar's components.
    for (icalcomponent *ev = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); ev;
         ev = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
        const icaltimetype start = icalcomponent_get_dtstart(ev);
        // The pointer leads into the component's own memory and is null when there is no SUMMARY.
        // fromUtf8 copies the text before the calendar is freed.
        const char *summary = icalcomponent_get_summary(ev);
        view.events << QStringLiteral("%1-%2-%3 %4")
                           .arg(start.year)
                           .arg(start.month)
                           .arg(start.day)
                           .arg(summary ? QString::fromUtf8(summary) : QStringLiteral("<none>"));
    }
    icalcomponent_free(cal);
    return view;
}

// Writes month and day without leading zeros, for example 2025-3-4, because the strings in
// LibicalView::events are built from plain ints. A padded date would never match them.
QString ymd(const QDate &day) { return QStringLiteral("%1-%2-%3").arg(day.year()).arg(day.month()).arg(day.day()); }

} // namespace

// Each test puts its input files into dir, runs the real program there with bare file names, and
// judges it by exit code, printed text and the files left behind. EventFile serves both to prepare
// event files and to read the results back.
class IcsProgramTests : public QObject {
    Q_OBJECT
    QString root, dir;

    // Runs the program to its end and returns the exit code and both outputs. File names in args
    // are relative to dir, which is the working directory. A given tz becomes the machine's zone
    // for this one process only; an empty one leaves the environment from freshHome as it is.
    Run tarnwick(const QStringList &args, const QString &tz = QString())
    {
        QProcess p;
        QProcessEnvironment env = ProgramHome::freshHome(root);
        if (!tz.isEmpty())
            env.insert(QStringLiteral("TZ"), tz);
        // Environment and working directory take effect only for a process started afterwards, so
        // both are set before start().
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir);
        p.start(QStringLiteral(TK_TARNWICK), args);
        Run r;
        // False after two minutes, and also when the program could not be started. The Run then
        // goes back with code -1 and empty texts, and the QProcess destructor ends a process that
        // is still running.
        if (!p.waitForFinished(120000))
            return r;
        r.code = p.exitCode();
        // QProcess has buffered both channels while waiting, so after the end each read returns
        // the whole output and the program cannot stall on a full pipe.
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

private slots:
    // QTest calls this before each test function and again before each row of a data-driven one,
    // so root and dir are set anew each time. The work directory has to exist before tarnwick() is
    // called, or the process would not start in it.
    void init()
    {
        root = ProgramHome::freshRoot(QTest::currentTestFunction());
        dir = root + QStringLiteral("/work");
        QDir().mkpath(dir);
    }

    void importWritesEventFileWithBackupAndExportReadsInLibical()
    {
        // The marker with priority "~" must survive the import. The Inspection is also in the .ics
        // below, but with priority "2" here, where imported events get "1": it has to be
        // recognised by day and text and keep its own priority.
        const std::vector<EventRecord> before = {{d(2025, 1, 1), QStringLiteral("Created: team"), QStringLiteral("~"), false},
                                                 {d(2025, 3, 10), QStringLiteral("Inspection"), QStringLiteral("2"), std::nullopt}};
        QString error;
        QVERIFY2(EventFile::write(dir + QStringLiteral("/team.cds"), before, EvtRptName, &error), qPrintable(error));
        // Kept to show further down that the first import really changed the file.
        const QByteArray oldBytes = TestSupport::readFile(dir + QStringLiteral("/team.cds"));
        // One event of each kind: a yearly one without an end, which only the --to date can stop,
        // one that the event file already has, and a timed one without a zone.
        QVERIFY(TestSupport::writeFile(
            dir + QStringLiteral("/holidays.ics"),
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nX-WR-CALNAME:Holidays\r\n"
            "BEGIN:VEVENT\r\nUID:1\r\nDTSTART;VALUE=DATE:20250101\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:New Year\r\nEND:VEVENT\r\n"
            "BEGIN:VEVENT\r\nUID:2\r\nDTSTART;VALUE=DATE:20250310\r\nSUMMARY:Inspection\r\nEND:VEVENT\r\n"
            "BEGIN:VEVENT\r\nUID:3\r\nDTSTART:20250704T130000\r\nSUMMARY:Parade\r\nEND:VEVENT\r\n"
            "END:VCALENDAR\r\n"));

        const QStringList importArgs = {QStringLiteral("--import-ics"), QStringLiteral("holidays.ics"),
                                        QStringLiteral("--events"), QStringLiteral("team.cds"),
                                        QStringLiteral("--from"), QStringLiteral("2025-01-01"),
                                        QStringLiteral("--to"), QStringLiteral("2026-12-31")};
        Run r = tarnwick(importArgs);
        QCOMPARE(r.code, 0);
        // Three events make four records: New Year falls on 1 January of 2025 and of 2026, and
        // Parade on one day, which gives 3 added. Inspection is the 1 already there.
        QVERIFY2(r.out.contains(QStringLiteral("3 events read: 3 added, 1 already there")), qPrintable(r.out));

        std::vector<EventRecord> after;
        QVERIFY2(EventFile::read(dir + QStringLiteral("/team.cds"), after, &error), qPrintable(error));
        // The order is part of the comparison: New Year stands before the marker of the same day.
        // The time of Parade has moved into its text, since a record has only a date.
        const std::vector<EventRecord> expected = {
            {d(2025, 1, 1), QStringLiteral("New Year"), QStringLiteral("1"), std::nullopt},
            {d(2025, 1, 1), QStringLiteral("Created: team"), QStringLiteral("~"), false},
            {d(2025, 3, 10), QStringLiteral("Inspection"), QStringLiteral("2"), std::nullopt},
            {d(2025, 7, 4), QStringLiteral("1:00 PM Parade"), QStringLiteral("1"), std::nullopt},
            {d(2026, 1, 1), QStringLiteral("New Year"), QStringLiteral("1"), std::nullopt},
        };
        QCOMPARE(after, expected);
        // The file as it was is beside it, named after today.
        const QString backup = dir + QStringLiteral("/tkbak") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))
                               + QStringLiteral(".cds");
        // Compared as records, which shows that the backup is a readable event file holding the
        // state before the import, without the three new records.
        std::vector<EventRecord> backedUp;
        QVERIFY2(EventFile::read(backup, backedUp, &error), qPrintable(error));
        QCOMPARE(backedUp, before);

        // The second run adds nothing and leaves the file's bytes alone.
        const QByteArray afterBytes = TestSupport::readFile(dir + QStringLiteral("/team.cds"));
        // Without this the comparison after the second run would prove little, as a program that
        // never writes would pass it as well.
        QVERIFY(afterBytes != oldBytes);
        r = tarnwick(importArgs);
        QCOMPARE(r.code, 0);
        // All four records of the first run are found again: two New Years, Inspection and Parade.
        // The repeated event is thus counted by its days, not once.
        QVERIFY2(r.out.contains(QStringLiteral("0 added, 4 already there")), qPrintable(r.out));
        QCOMPARE(TestSupport::readFile(dir + QStringLiteral("/team.cds")), afterBytes);

        // The range ends with 2025, so of the five records the New Year of 2026 stays out, and so
        // does the "Created:" marker. That leaves 3.
        r = tarnwick({QStringLiteral("--export-ics"), QStringLiteral("out.ics"), QStringLiteral("--events"),
                      QStringLiteral("team.cds"), QStringLiteral("--from"), QStringLiteral("2025-01-01"),
                      QStringLiteral("--to"), QStringLiteral("2025-12-31")});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(QStringLiteral("3 event(s) written")), qPrintable(r.out));
        const QByteArray ics = TestSupport::readFile(dir + QStringLiteral("/out.ics"));
        const LibicalView view = readWithLibical(ics);
        QVERIFY(view.parsed);
        QVERIFY(!view.method);
        QCOMPARE(view.problems, 0);
        // Parsed a second time because readWithLibical has freed its tree and its view does not
        // tell whether a start is a pure date. Here each event is also checked on its own.
        icalcomponent *cal = icalparser_parse_string(ics.constData());
        QVERIFY(cal);
        QCOMPARE(int(icalcomponent_isa(cal)), int(ICAL_VCALENDAR_COMPONENT));
        QStringList summaries;
        for (icalcomponent *ev = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); ev;
             ev = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
            // libical's own check adds X-LIC-ERROR properties to what it finds wrong.
            icalrestriction_check(ev);
            QCOMPARE(icalcomponent_count_errors(ev), 0);
            const icaltimetype start = icalcomponent_get_dtstart(ev);
            // Parade too must be an all-day event. Its time is only text in the record, so the
            // export writes it in the summary and not in DTSTART.
            QVERIFY(start.is_date);
            summaries << QStringLiteral("%1-%2-%3 %4").arg(start.year).arg(start.month).arg(start.day)
                             .arg(QString::fromUtf8(icalcomponent_get_summary(ev)));
        }
        icalcomponent_free(cal);
        QCOMPARE(summaries, (QStringList{"2025-1-1 New Year", "2025-3-10 Inspection", "2025-7-4 1:00 PM Parade"}));
    }

    // Timed events land on the clock of --zone whatever the machine's zone
    // is, and on the machine's zone without it; floating times stay.
    void zoneDecidesDayAndTime()
    {
        // Four ways to give a start: in UTC, with a zone name the file does not define, with a
        // zone that exists only through the file's own VTIMEZONE, and floating. Each takes a
        // different path to the local time.
        QVERIFY(TestSupport::writeFile(
            dir + QStringLiteral("/zones.ics"),
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
            "BEGIN:VTIMEZONE\r\nTZID:Crew Time\r\nBEGIN:STANDARD\r\nTZOFFSETFROM:+0300\r\nTZOFFSETTO:+0300\r\n"
            "DTSTART:19700101T000000\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
            "BEGIN:VEVENT\r\nUID:1\r\nDTSTART:20250615T223000Z\r\nSUMMARY:Late call\r\nEND:VEVENT\r\n"
            "BEGIN:VEVENT\r\nUID:2\r\nDTSTART;TZID=America/New_York:20250309T233000\r\nSUMMARY:Night\r\n"
            "END:VEVENT\r\n"
            "BEGIN:VEVENT\r\nUID:3\r\nDTSTART;TZID=Crew Time:20250701T220000\r\nSUMMARY:Watch\r\nEND:VEVENT\r\n"
            "BEGIN:VEVENT\r\nUID:4\r\nDTSTART:20250704T130000\r\nSUMMARY:Parade\r\nEND:VEVENT\r\n"
            "END:VCALENDAR\r\n"));
        // Imports the same zones.ics into the event file named by the caller. Separate names keep
        // the runs apart, as a second import into one file would find its events already there.
        const auto run = [&](const QString &events, const QString &tz, const QStringList &zone) {
            return tarnwick(QStringList{QStringLiteral("--import-ics"), QStringLiteral("zones.ics"),
                                        QStringLiteral("--events"), events, QStringLiteral("--from"),
                                        QStringLiteral("2025-01-01"), QStringLiteral("--to"), QStringLiteral("2025-12-31")}
                                + zone,
                            tz);
        };
        // Returns the imported records without the "Created:" marker, so that the expected lists
        // hold events only. A failed read is just a warning, because QVERIFY cannot be used in a
        // lambda that returns a value; the comparison at the caller then has to catch it.
        const auto records = [&](const QString &events) {
            std::vector<EventRecord> out;
            QString error;
            if (!EventFile::read(dir + u'/' + events, out, &error))
                qWarning("%s", qPrintable(error));
            out.erase(std::remove_if(out.begin(), out.end(),
                                     [](const EventRecord &r) { return r.msg.startsWith(QLatin1String("Created:")); }),
                      out.end());
            return out;
        };
        // Berlin is two hours ahead of UTC in summer, one in March; New York
        // four behind since 02:00 that day; Crew Time three ahead.
        const std::vector<EventRecord> berlin = {
            {d(2025, 3, 10), QStringLiteral("4:30 AM Night"), QStringLiteral("1"), std::nullopt},
            {d(2025, 6, 16), QStringLiteral("12:30 AM Late call"), QStringLiteral("1"), std::nullopt},
            {d(2025, 7, 1), QStringLiteral("9:00 PM Watch"), QStringLiteral("1"), std::nullopt},
            {d(2025, 7, 4), QStringLiteral("1:00 PM Parade"), QStringLiteral("1"), std::nullopt},
        };
        // Night, 23:30 in New York on 9 March, is 03:30 UTC on the 10th and so 4:30 in Berlin.
        // Late call at 22:30 UTC becomes 0:30 on the 16th, and Watch, 22:00 at +3, becomes 21:00.
        // These results must be the same under all three machine zones.
        for (const QString &tz : {QStringLiteral("UTC"), QStringLiteral("America/New_York"), QStringLiteral("Asia/Tokyo")}) {
            // The slash in a zone name would make the file name a path into a directory that does
            // not exist, so "America/New_York" becomes "America-New_York".
            const QString events = QStringLiteral("berlin-") + QString(tz).replace(u'/', u'-') + QStringLiteral(".cds");
            const Run r = run(events, tz, {QStringLiteral("--zone"), QStringLiteral("Europe/Berlin")});
            QCOMPARE(r.code, 0);
            QVERIFY2(r.out.contains(QStringLiteral("4 events read: 4 added")), qPrintable(r.out));
            QCOMPARE(records(events), berlin);
        }
        // Without --zone, the machine's: Tokyo is nine hours ahead of UTC.
        const Run r = run(QStringLiteral("tokyo.cds"), QStringLiteral("Asia/Tokyo"), {});
        QCOMPARE(r.code, 0);
        // From the same UTC moments: 03:30 on 10 March gives 12:30 PM, 22:30 on 15 June gives 7:30
        // AM on the 16th, and 19:00 on 1 July gives 4:00 AM on the 2nd. Only the floating Parade
        // is equal to the Berlin list.
        const std::vector<EventRecord> tokyo = {
            {d(2025, 3, 10), QStringLiteral("12:30 PM Night"), QStringLiteral("1"), std::nullopt},
            {d(2025, 6, 16), QStringLiteral("7:30 AM Late call"), QStringLiteral("1"), std::nullopt},
            {d(2025, 7, 2), QStringLiteral("4:00 AM Watch"), QStringLiteral("1"), std::nullopt},
            {d(2025, 7, 4), QStringLiteral("1:00 PM Parade"), QStringLiteral("1"), std::nullopt},
        };
        QCOMPARE(records(QStringLiteral("tokyo.cds")), tokyo);
    }

    // Events that cannot come in are named and the rest of the file is
    // imported: exit 0, the good events in the event file.
    void eventsLeftOutAreNamed()
    {
        // In a week that begins on Tuesday, Monday is the last of the days MO, WE and FR. With
        // BYSETPOS=-1 the right days of "Odd weeks" are therefore the Mondays 4, 11 and 18 January
        // 2027, and a Wednesday such as the 6th cannot be one.
        QVERIFY(TestSupport::writeFile(
            dir + QStringLiteral("/mixed.ics"),
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
            "BEGIN:VEVENT\r\nUID:1\r\nSUMMARY:Nowhere\r\nEND:VEVENT\r\n"
            "BEGIN:VEVENT\r\nUID:2\r\nDTSTART;VALUE=DATE:20270104\r\n"
            "RRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR;BYSETPOS=-1;WKST=TU;COUNT=3\r\nSUMMARY:Odd weeks\r\nEND:VEVENT\r\n"
            "BEGIN:VEVENT\r\nUID:3\r\nDTSTART:20270105T080000\r\nRRULE:FREQ=MINUTELY;INTERVAL=30;COUNT=60\r\n"
            "SUMMARY:Watch\r\nEND:VEVENT\r\n"
            "END:VCALENDAR\r\n"));
        const Run r = tarnwick({QStringLiteral("--import-ics"), QStringLiteral("mixed.ics"), QStringLiteral("--events"),
                                QStringLiteral("m.cds"), QStringLiteral("--from"), QStringLiteral("2027-01-01"),
                                QStringLiteral("--to"), QStringLiteral("2027-12-31")});
        QCOMPARE(r.code, 0);
        // "2 added" are both from Watch, one record for each day it touches, while the two other
        // events are named with their reasons. Output and exit code together show that a skipped
        // event is not an error.
        QVERIFY2(r.out.contains(QStringLiteral("3 events read: 2 added, 0 already there; skipped: the event \"Nowhere\" "
                                               "(no start date), the event \"Odd weeks\" (libical cannot follow its "
                                               "repeat rule correctly: it gives 2027-01-06")),
                 qPrintable(r.out));
        std::vector<EventRecord> after;
        QString error;
        QVERIFY2(EventFile::read(dir + QStringLiteral("/m.cds"), after, &error), qPrintable(error));
        // Takes out the marker, so that only the Watch records are left. Of its 60 times, 32 fall
        // on the 5th (08:00 to 23:30) and 28 on the 6th (00:00 to 13:30); the first time of each
        // day is the one in the text.
        after.erase(std::remove_if(after.begin(), after.end(),
                                   [](const EventRecord &e) { return e.msg.startsWith(QLatin1String("Created:")); }),
                    after.end());
        // Every half hour from 08:00 on the 5th, 60 times: to 13:30 on the 6th.
        QCOMPARE(after, (std::vector<EventRecord>{
                            {d(2027, 1, 5), QStringLiteral("8:00 AM Watch"), QStringLiteral("1"), std::nullopt},
                            {d(2027, 1, 6), QStringLiteral("12:00 AM Watch"), QStringLiteral("1"), std::nullopt}}));
    }

    // The calendar's last years: libical's typed date values stop at 3000,
    // so an export through them would lose these days.
    void exportKeepsTheLastYears()
    {
        // Both days lie beyond the year 3000, and the second is also the last day of the exported
        // range, so it shows that --to is inclusive this far out as well.
        const std::vector<EventRecord> records = {
            {d(3001, 1, 1), QStringLiteral("Millennium"), QStringLiteral("1"), std::nullopt},
            {d(3999, 12, 31), QStringLiteral("Last day"), QStringLiteral("1"), std::nullopt}};
        QString error;
        QVERIFY2(EventFile::write(dir + QStringLiteral("/far.cds"), records, EvtRptName, &error), qPrintable(error));
        const Run r = tarnwick({QStringLiteral("--export-ics"), QStringLiteral("far.ics"), QStringLiteral("--events"),
                                QStringLiteral("far.cds"), QStringLiteral("--from"), QStringLiteral("3000-01-01"),
                                QStringLiteral("--to"), QStringLiteral("3999-12-31")});
        QCOMPARE(r.code, 0);
        const QByteArray ics = TestSupport::readFile(dir + QStringLiteral("/far.ics"));
        // The view has no end dates, so it is used here for the problem count alone and the text
        // is parsed again below.
        QCOMPARE(readWithLibical(ics).problems, 0);
        icalcomponent *cal = icalparser_parse_string(ics.constData());
        QVERIFY(cal);
        QStringList days;
        for (icalcomponent *ev = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); ev;
             ev = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
            // DTEND is exclusive: an all-day event ends on the day after its start. For 3999-12-31
            // that is 4000-1-1, so the end date must be written even though it lies past the
            // range.
            const icaltimetype start = icalcomponent_get_dtstart(ev), end = icalcomponent_get_dtend(ev);
            days << QStringLiteral("%1-%2-%3..%4-%5-%6")
                        .arg(start.year).arg(start.month).arg(start.day).arg(end.year).arg(end.month).arg(end.day);
        }
        icalcomponent_free(cal);
        QCOMPARE(days, (QStringList{"3001-1-1..3001-1-2", "3999-12-31..4000-1-1"}));
    }

    // What a user's event file may hold, exported and read by libical: the
    // markers of every kind stay home, texts that only start like one go
    // out, a record without a message shows a text, and control characters
    // from old files do not reach the calendar file.
    void exportWritesWhatCalendarsRead()
    {
        // The first three are markers: "~", false, and a text with "Created: " or "Merged: ". The
        // next four each miss something, such as the "~", the colon or the space after it. In the
        // last text the literals are split after \x1b and \x7f because the D of "Del" and the C of
        // "CR" would otherwise be read as further hex digits.
        const std::vector<EventRecord> records = {
            {d(2025, 3, 1), QStringLiteral("Created: team.cds"), QStringLiteral("~"), false},
            {d(2025, 3, 1), QStringLiteral("Merged: old.cds"), QStringLiteral("~"), false},
            {d(2025, 3, 1), QStringLiteral("Merged: a-long-file-name-cut-at-forty-ch"), QStringLiteral("~"), false},
            {d(2025, 3, 2), QStringLiteral("Created: by hand"), QStringLiteral("1"), std::nullopt},
            {d(2025, 3, 2), QStringLiteral("Merger talks"), QStringLiteral("~"), std::nullopt},
            {d(2025, 3, 2), QStringLiteral("Created"), QStringLiteral("~"), std::nullopt},
            {d(2025, 3, 2), QStringLiteral("Merged:old.cds"), QStringLiteral("~"), std::nullopt},
            {d(2025, 3, 3), QString(), QStringLiteral("1"), std::nullopt},
            {d(2025, 3, 3), QStringLiteral("   "), QStringLiteral("2"), std::nullopt},
            {d(2025, 3, 4), QStringLiteral("Bell\aTab\tEsc\x1b" "Del\x7f" "CR\rLF\nend"), QStringLiteral("1"),
             std::nullopt},
        };
        QString error;
        QVERIFY2(EventFile::write(dir + QStringLiteral("/mix.cds"), records, EvtRptName, &error), qPrintable(error));
        const Run r = tarnwick({QStringLiteral("--export-ics"), QStringLiteral("mix.ics"), QStringLiteral("--events"),
                                QStringLiteral("mix.cds"), QStringLiteral("--from"), QStringLiteral("2025-03-01"),
                                QStringLiteral("--to"), QStringLiteral("2025-03-31")});
        QCOMPARE(r.code, 0);
        // Ten records less the three markers. The empty message and the one of blanks are counted,
        // as they are exported with a substitute text.
        QVERIFY2(r.out.contains(QStringLiteral("7 event(s) written")), qPrintable(r.out));
        const QByteArray ics = TestSupport::readFile(dir + QStringLiteral("/mix.ics"));
        // The cast matters where char is signed: a byte of a UTF-8 sequence would be negative
        // there and fail the test against 0x20. CR and LF are let through here, and the next step
        // checks that they come in pairs.
        for (const char c : ics)
            QVERIFY2((uchar(c) >= 0x20 && uchar(c) != 0x7f) || c == '\r' || c == '\n', qPrintable(QString::number(uchar(c))));
        QByteArray bare = ics; // a line break only as CR LF
        // With all the pairs taken out, a CR or LF that is left must have stood alone.
        bare.replace("\r\n", "");
        QVERIFY(!bare.contains('\n') && !bare.contains('\r'));
        const LibicalView view = readWithLibical(ics);
        QVERIFY(view.parsed);
        QVERIFY(!view.method);
        QCOMPARE(view.problems, 0);
        // Sorted so that the test does not depend on the order of records within one day. The
        // expected list has to be written in the same character order, for example "Merged" before
        // "Merger".
        QStringList events = view.events;
        events.sort();
        // Each control character has become one space, so the words stay apart, and both records
        // without a visible message read "(no text)".
        QCOMPARE(events, (QStringList{"2025-3-2 Created", "2025-3-2 Created: by hand", "2025-3-2 Merged:old.cds",
                                      "2025-3-2 Merger talks",
                                      "2025-3-3 (no text)", "2025-3-3 (no text)",
                                      "2025-3-4 Bell Tab Esc Del CR LF end"}));
    }

    // Every byte of an export as the program writes it, but for the two
    // values made at run time (the stamp, in UTC, and the UIDs, whose shape
    // is checked): the PRODID with the version, escaped delimiters, a long
    // text folded at 75 octets between characters, a record without a
    // message, and the priority and repeat properties.
    void exportBytes()
    {
        // Only 40 characters but 120 octets, so a writer that counted characters against the limit
        // of 75 would not fold the line at all.
        const QString dashes = QString(40, QChar(0x2014)); // three octets each in UTF-8
        // The last field covers its three states: true and false each give an X-TARNWICK-RPT line,
        // nullopt gives none. Priority "x" is not a number, so that event has X-TARNWICK-PRI but
        // no PRIORITY. The marker lies outside the range and is not exported either.
        const std::vector<EventRecord> records = {
            {d(2025, 1, 1), QStringLiteral("Created: team"), QStringLiteral("~"), false},
            {d(2025, 3, 4), QStringLiteral("Drill, hose; ladder \\ pump"), QStringLiteral("1"), std::nullopt},
            {d(2025, 3, 5), dashes, QStringLiteral("2"), true},
            {d(2025, 3, 6), QString(), QStringLiteral("1"), std::nullopt},
            {d(2025, 3, 7), QString::fromUtf8("F\u00eate \u00e0 No\u00ebl"), QStringLiteral("x"), false},
        };
        QString error;
        QVERIFY2(EventFile::write(dir + QStringLiteral("/team.cds"), records, EvtRptName, &error), qPrintable(error));
        const Run r = tarnwick({QStringLiteral("--export-ics"), QStringLiteral("out.ics"), QStringLiteral("--events"),
                                QStringLiteral("team.cds"), QStringLiteral("--from"), QStringLiteral("2025-03-01"),
                                QStringLiteral("--to"), QStringLiteral("2025-03-31")});
        QCOMPARE(r.code, 0);
        const QByteArray ics = TestSupport::readFile(dir + QStringLiteral("/out.ics"));
        QByteArray masked;
        QSet<QByteArray> uids;
        const QRegularExpression uid(QStringLiteral("^UID:[0-9a-f]{32}@tarnwick\\.bramholt$"));
        const QRegularExpression stamp(QStringLiteral("^DTSTAMP:\\d{8}T\\d{6}Z$"));
        // Splitting at LF leaves the CR on each line, where it can be checked, and an empty last
        // piece after the final line break, which is skipped. Folded lines are not joined, so the
        // place of the fold remains visible.
        for (const QByteArray &line : ics.split('\n')) {
            if (line.isEmpty())
                continue;
            QVERIFY2(line.endsWith('\r'), line.constData());
            const QByteArray bare = line.chopped(1);
            // The real value is checked for its shape and then replaced by a star, so that the
            // rest of the file can be compared byte for byte.
            if (bare.startsWith("UID:")) {
                QVERIFY2(uid.match(QString::fromLatin1(bare)).hasMatch(), bare.constData());
                uids.insert(bare);
                masked += "UID:*\r\n";
            } else if (bare.startsWith("DTSTAMP:")) {
                QVERIFY2(stamp.match(QString::fromLatin1(bare)).hasMatch(), bare.constData());
                masked += "DTSTAMP:*\r\n";
            } else {
                // Puts back the LF that split() removed. Continuation lines come this way too,
                // with their leading space.
                masked += line + '\n';
            }
        }
        // A set keeps equal values once, so a size of 4 means that each of the four events has a
        // UID of its own.
        QCOMPARE(uids.size(), 4);
        const QByteArray dash = "\xE2\x80\x94";
        const QByteArray event = "BEGIN:VEVENT\r\nUID:*\r\nDTSTAMP:*\r\n";
        // The fold falls after 8 octets of "SUMMARY:" and 22 dashes of 3, which is 74; a 23rd dash
        // would make 77. The other 18 follow on a line whose first space belongs to the folding
        // and not to the text.
        const QByteArray expected =
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bramholt//Tarnwick " TK_SUITE_VERSION "//EN\r\n"
            "CALSCALE:GREGORIAN\r\nX-WR-CALNAME:Tarnwick\r\n"
            + event + "DTSTART;VALUE=DATE:20250304\r\nDTEND;VALUE=DATE:20250305\r\n"
              "SUMMARY:Drill\\, hose\\; ladder \\\\ pump\r\nPRIORITY:1\r\nTRANSP:TRANSPARENT\r\n"
              "X-TARNWICK-PRI:1\r\nEND:VEVENT\r\n"
            // "SUMMARY:" and 22 dashes are 74 octets: the 23rd would not fit whole.
            + event + "DTSTART;VALUE=DATE:20250305\r\nDTEND;VALUE=DATE:20250306\r\n"
            + "SUMMARY:" + dash.repeated(22) + "\r\n " + dash.repeated(18) + "\r\n"
            + "PRIORITY:2\r\nTRANSP:TRANSPARENT\r\nX-TARNWICK-PRI:2\r\nX-TARNWICK-RPT:TRUE\r\nEND:VEVENT\r\n"
            + event + "DTSTART;VALUE=DATE:20250306\r\nDTEND;VALUE=DATE:20250307\r\n"
              "SUMMARY:(no text)\r\nPRIORITY:1\r\nTRANSP:TRANSPARENT\r\nX-TARNWICK-PRI:1\r\nEND:VEVENT\r\n"
            + event + "DTSTART;VALUE=DATE:20250307\r\nDTEND;VALUE=DATE:20250308\r\n"
              "SUMMARY:F\xC3\xAAte \xC3\xA0 No\xC3\xABl\r\nTRANSP:TRANSPARENT\r\nX-TARNWICK-PRI:x\r\n"
              "X-TARNWICK-RPT:FALSE\r\nEND:VEVENT\r\n"
              "END:VCALENDAR\r\n";
        QCOMPARE(masked, expected);
        // Reads the unmasked bytes. libical undoes the folding and the escapes, so the summaries
        // must be the record texts again, with all 40 dashes in one piece.
        const LibicalView view = readWithLibical(ics);
        QVERIFY(view.parsed);
        QCOMPARE(view.problems, 0);
        QCOMPARE(view.events, (QStringList{"2025-3-4 Drill, hose; ladder \\ pump", "2025-3-5 " + dashes,
                                           "2025-3-6 (no text)", QString::fromUtf8("2025-3-7 F\u00eate \u00e0 No\u00ebl")}));
    }

    // The range of an export and an import: one day when --from equals --to,
    // this year (export) and this year and next (import) by default; a
    // reversed range is a usage error that writes nothing.
    void rangesOfImportAndExport()
    {
        const int year = QDate::currentDate().year();
        const QDate lastYearsEnd(year - 1, 12, 31), first(year, 1, 1), last(year, 12, 31), nextFirst(year + 1, 1, 1);
        // Records on both edges of the year and one day outside each, and the same around 15 June.
        // A range that is off by one day at either end would gain or lose one of them.
        const std::vector<EventRecord> records = {
            {QDateToStDate(lastYearsEnd), QStringLiteral("Old"), QStringLiteral("1"), std::nullopt},
            {QDateToStDate(first), QStringLiteral("First"), QStringLiteral("1"), std::nullopt},
            {d(year, 6, 14), QStringLiteral("Before"), QStringLiteral("1"), std::nullopt},
            {d(year, 6, 15), QStringLiteral("Day"), QStringLiteral("1"), std::nullopt},
            {d(year, 6, 16), QStringLiteral("After"), QStringLiteral("1"), std::nullopt},
            {QDateToStDate(last), QStringLiteral("Last"), QStringLiteral("1"), std::nullopt},
            {QDateToStDate(nextFirst), QStringLiteral("Next"), QStringLiteral("1"), std::nullopt},
        };
        QString error;
        QVERIFY2(EventFile::write(dir + QStringLiteral("/r.cds"), records, EvtRptName, &error), qPrintable(error));
        const QStringList exportArgs = {QStringLiteral("--export-ics"), QStringLiteral("r.ics"),
                                        QStringLiteral("--events"), QStringLiteral("r.cds")};
        // No --from or --to: "Old" and "Next" must stay out although they are only one day away
        // from the year.
        Run r = tarnwick(exportArgs);
        QCOMPARE(r.code, 0);
        LibicalView view = readWithLibical(TestSupport::readFile(dir + QStringLiteral("/r.ics")));
        QCOMPARE(view.problems, 0);
        QCOMPARE(view.events, (QStringList{ymd(first) + " First", QStringLiteral("%1-6-14 Before").arg(year),
                                           QStringLiteral("%1-6-15 Day").arg(year),
                                           QStringLiteral("%1-6-16 After").arg(year), ymd(last) + " Last"}));
        const QString day = QStringLiteral("%1-06-15").arg(year);
        r = tarnwick(exportArgs + QStringList{QStringLiteral("--from"), day, QStringLiteral("--to"), day});
        QCOMPARE(r.code, 0);
        view = readWithLibical(TestSupport::readFile(dir + QStringLiteral("/r.ics")));
        QCOMPARE(view.events, QStringList{QStringLiteral("%1-6-15 Day").arg(year)});
        // Holds the one-day export, so that the refused run after it can be shown to have left the
        // existing file untouched.
        const QByteArray exported = TestSupport::readFile(dir + QStringLiteral("/r.ics"));
        const QString dayAfter = QStringLiteral("%1-06-16").arg(year);
        r = tarnwick(exportArgs + QStringList{QStringLiteral("--from"), dayAfter, QStringLiteral("--to"), day});
        // 2 is the code for wrong arguments. Unusable file content gives 1, as the rows of
        // badInputChangesNothing_data show.
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(QStringLiteral("--from must not be after --to")), qPrintable(r.err));
        QCOMPARE(TestSupport::readFile(dir + QStringLiteral("/r.ics")), exported);

        // Import: an event each on the edges of the default range and a
        // daily one from the middle of last year to the end of the next.
        const auto event = [](int uid, const QDate &date, const char *summary) {
            // The date is written as yyyyMMdd, the form a VALUE=DATE start needs. Text and date go
            // in with one arg() call, so a percent sign in the text would not be taken for a place
            // marker.
            return QStringLiteral("BEGIN:VEVENT\r\nUID:%1\r\nDTSTART;VALUE=DATE:%2\r\nSUMMARY:%3\r\nEND:VEVENT\r\n")
                .arg(uid)
                .arg(date.toString(QStringLiteral("yyyyMMdd")), QLatin1String(summary));
        };
        // "First" and "End" lie on the edges of the default range of two years, "Old" and "Later"
        // one day outside it.
        const QString ics = QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n") +
                            event(1, lastYearsEnd, "Old") + event(2, first, "First") +
                            event(3, QDate(year + 1, 12, 31), "End") + event(4, QDate(year + 2, 1, 1), "Later") +
                            QStringLiteral("END:VCALENDAR\r\n");
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/in.ics"), ics.toUtf8()));
        const QStringList importArgs = {QStringLiteral("--import-ics"), QStringLiteral("in.ics"),
                                        QStringLiteral("--events"), QStringLiteral("new.cds")};
        r = tarnwick(importArgs + QStringList{QStringLiteral("--from"), dayAfter, QStringLiteral("--to"), day});
        QCOMPARE(r.code, 2);
        // The event file did not exist before, so the refused import must not have created it, not
        // even empty.
        QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/new.cds")));
        const QString firstDay = first.toString(Qt::ISODate);
        r = tarnwick(importArgs + QStringList{QStringLiteral("--from"), firstDay, QStringLiteral("--to"), firstDay});
        QCOMPARE(r.code, 0);
        std::vector<EventRecord> got;
        QVERIFY2(EventFile::read(dir + QStringLiteral("/new.cds"), got, &error), qPrintable(error));
        QStringList texts;
        for (const EventRecord &e : got) {
            // Skips the marker that the program puts into a new event file, as it is no event from
            // the calendar.
            if (e.pri != QLatin1String("~"))
                texts << ymd(StDateToQDate(e.date)) + QLatin1Char(' ') + e.msg;
        }
        QCOMPARE(texts, QStringList{ymd(first) + " First"});
        // The next import must start without an event file again. Otherwise "First" would already
        // be there, and the result would not show that the default range itself covers it.
        QVERIFY(QFile::remove(dir + QStringLiteral("/new.cds")));
        r = tarnwick(importArgs);
        QCOMPARE(r.code, 0);
        QVERIFY2(EventFile::read(dir + QStringLiteral("/new.cds"), got, &error), qPrintable(error));
        texts.clear();
        for (const EventRecord &e : got) {
            if (e.pri != QLatin1String("~"))
                texts << ymd(StDateToQDate(e.date)) + QLatin1Char(' ') + e.msg;
        }
        // "First" and "End" came in without a range given, so the default reaches from 1 January
        // of this year to 31 December of the next, both included.
        QCOMPARE(texts, (QStringList{ymd(first) + " First", QStringLiteral("%1-12-31 End").arg(year + 1)}));
    }

    // Each row gives the .ics bytes, further arguments, the expected exit code and a part of the
    // error text. Code 1 goes with a file that cannot be used, code 2 with a wrong argument.
    void badInputChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("ics");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("reason");
        // The length is given because the bytes include zeros, at which the constructor would
        // otherwise stop. The literal is split after \x7f because E is a hex digit too.
        QTest::newRow("garbage") << QByteArray("\x7f" "ELF\x02\x01\x01\0\0", 9) << QStringList() << 1 << "binary data";
        QTest::newRow("no event") << QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n") << QStringList() << 1
                                  << "holds no events";
        // This calendar has no event either, yet code 2 and the text about --from are expected:
        // the wrong argument must be reported, not the empty file.
        QTest::newRow("bad range") << QByteArray("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n")
                                   << QStringList{QStringLiteral("--from"), QStringLiteral("1599-12-31")} << 2
                                   << "--from must be a date";
        QTest::newRow("unknown zone")
            << QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:1\r\nDTSTART:20250101T100000Z\r\n"
                          "END:VEVENT\r\nEND:VCALENDAR\r\n")
            << QStringList{QStringLiteral("--zone"), QStringLiteral("Mars/Olympus")} << 2
            << "unknown time zone Mars/Olympus";
    }

    void badInputChangesNothing()
    {
        QFETCH(QByteArray, ics);
        QFETCH(QStringList, extra);
        QFETCH(int, code);
        QFETCH(QString, reason);
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/in.ics"), ics));
        QString error;
        // The empty braces at the end of the record leave its last field unset. This one record is
        // what a refused import has to preserve.
        QVERIFY(EventFile::write(dir + QStringLiteral("/e.cds"), {{d(2025, 5, 5), QStringLiteral("x"), QStringLiteral("1"), {}}},
                                 EvtRptName, &error));
        const QByteArray bytes = TestSupport::readFile(dir + QStringLiteral("/e.cds"));
        const Run r = tarnwick(QStringList{QStringLiteral("--import-ics"), QStringLiteral("in.ics"),
                                           QStringLiteral("--events"), QStringLiteral("e.cds")} + extra);
        QCOMPARE(r.code, code);
        // Checked on the error output, so the reason must not go to standard output, where a
        // script would take it for a result.
        QVERIFY2(r.err.contains(reason), qPrintable(r.err));
        QCOMPARE(TestSupport::readFile(dir + QStringLiteral("/e.cds")), bytes);
        // The two files are in.ics and e.cds, both written by this test.
        QCOMPARE(QDir(dir).entryList(QDir::Files).size(), 2); // no backup, no temporary file
    }

    // A range that holds none of the file's events says so, and the event
    // file stays as it was.
    void importOutsideTheRangeSaysSo()
    {
        QVERIFY(TestSupport::writeFile(
            dir + QStringLiteral("/in.ics"),
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
            "BEGIN:VEVENT\r\nUID:1\r\nDTSTART;VALUE=DATE:20250310\r\nSUMMARY:Inspection\r\nEND:VEVENT\r\n"
            "BEGIN:VEVENT\r\nUID:2\r\nDTSTART:20250704T130000\r\nSUMMARY:Parade\r\nEND:VEVENT\r\n"
            "END:VCALENDAR\r\n"));
        QString error;
        QVERIFY(EventFile::write(dir + QStringLiteral("/e.cds"),
                                 {{d(2025, 5, 5), QStringLiteral("x"), QStringLiteral("1"), {}}}, EvtRptName, &error));
        // The record of 5 May 2025 lies outside the range as well, so the comparison at the end
        // also shows that --from and --to limit what comes in and do not remove what is there.
        const QByteArray bytes = TestSupport::readFile(dir + QStringLiteral("/e.cds"));
        const Run r = tarnwick({QStringLiteral("--import-ics"), QStringLiteral("in.ics"), QStringLiteral("--events"),
                                QStringLiteral("e.cds"), QStringLiteral("--from"), QStringLiteral("2030-01-01"),
                                QStringLiteral("--to"), QStringLiteral("2030-12-31")});
        QCOMPARE(r.code, 0);
        // Both events lie in 2025 and the range in 2030, so both are counted as skipped. The range
        // is printed month first and without leading zeros, unlike the form used in the arguments.
        QVERIFY2(r.out.contains(QStringLiteral("2 events read: 0 added, 0 already there; skipped: 2 outside the range "
                                               "1/1/2030 to 12/31/2030.")),
                 qPrintable(r.out));
        QCOMPARE(TestSupport::readFile(dir + QStringLiteral("/e.cds")), bytes);
    }
};

// The .moc include has to stay after the class: a Q_OBJECT class defined in a .cpp file gets its
// meta-object code, and with it the list of test slots, from there.
TK_TEST_CLASS(IcsProgramTests)
#include "tst_ics_program.moc"
