// tarnwick --import-ics and --export-ics run as a script runs them: the event
// file they write is read back and compared with records written out here,
// the backup holds the file's old bytes, and the exported .ics is read by
// libical itself.
#include "ProgramHome.h"
#include "TestSupport.h"
#include "events/EventFile.h"

#include <QDate>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <libical/ical.h>

using namespace Core;

using namespace Tarnwick;

namespace {

struct Run {
    int code = -1;
    QString out, err;
};

StDate d(int y, int m, int day) { return DMYToStDate(day, m, y, 0); }

// What libical reads in an exported file: the problems its restriction check
// finds in the whole calendar (a plain calendar file: no METHOD), and each
// event as "Y-M-D summary".
struct LibicalView {
    bool parsed = false;
    int problems = -1;
    bool method = true;
    QStringList events;
};

LibicalView readWithLibical(const QByteArray &ics)
{
    LibicalView view;
    icalcomponent *cal = icalparser_parse_string(ics.constData());
    if (!cal || icalcomponent_isa(cal) != ICAL_VCALENDAR_COMPONENT) {
        if (cal)
            icalcomponent_free(cal);
        return view;
    }
    view.parsed = true;
    view.method = icalcomponent_get_first_property(cal, ICAL_METHOD_PROPERTY) != nullptr;
    // libical's own check adds X-LIC-ERROR properties to what it finds wrong.
    icalrestriction_check(cal);
    view.problems = icalcomponent_count_errors(cal);
    for (icalcomponent *ev = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); ev;
         ev = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
        const icaltimetype start = icalcomponent_get_dtstart(ev);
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

QString ymd(const QDate &day) { return QStringLiteral("%1-%2-%3").arg(day.year()).arg(day.month()).arg(day.day()); }

} // namespace

class IcsProgramTests : public QObject {
    Q_OBJECT
    QString root, dir;

    Run tarnwick(const QStringList &args)
    {
        QProcess p;
        p.setProcessEnvironment(ProgramHome::freshHome(root));
        p.setWorkingDirectory(dir);
        p.start(QStringLiteral(TK_TARNWICK), args);
        Run r;
        if (!p.waitForFinished(120000))
            return r;
        r.code = p.exitCode();
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

private slots:
    void init()
    {
        root = ProgramHome::freshRoot(QTest::currentTestFunction());
        dir = root + QStringLiteral("/work");
        QDir().mkpath(dir);
    }

    void importWritesEventFileWithBackupAndExportReadsInLibical()
    {
        const std::vector<EventRecord> before = {{d(2025, 1, 1), QStringLiteral("Created: team"), QStringLiteral("~"), false},
                                                 {d(2025, 3, 10), QStringLiteral("Inspection"), QStringLiteral("2"), std::nullopt}};
        QString error;
        QVERIFY2(EventFile::write(dir + QStringLiteral("/team.cds"), before, EvtRptName, &error), qPrintable(error));
        const QByteArray oldBytes = TestSupport::readFile(dir + QStringLiteral("/team.cds"));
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
        QVERIFY2(r.out.contains(QStringLiteral("3 events read: 3 added, 1 already there")), qPrintable(r.out));

        std::vector<EventRecord> after;
        QVERIFY2(EventFile::read(dir + QStringLiteral("/team.cds"), after, &error), qPrintable(error));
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
        std::vector<EventRecord> backedUp;
        QVERIFY2(EventFile::read(backup, backedUp, &error), qPrintable(error));
        QCOMPARE(backedUp, before);

        // The second run adds nothing and leaves the file's bytes alone.
        const QByteArray afterBytes = TestSupport::readFile(dir + QStringLiteral("/team.cds"));
        QVERIFY(afterBytes != oldBytes);
        r = tarnwick(importArgs);
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(QStringLiteral("0 added, 4 already there")), qPrintable(r.out));
        QCOMPARE(TestSupport::readFile(dir + QStringLiteral("/team.cds")), afterBytes);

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
            QVERIFY(start.is_date);
            summaries << QStringLiteral("%1-%2-%3 %4").arg(start.year).arg(start.month).arg(start.day)
                             .arg(QString::fromUtf8(icalcomponent_get_summary(ev)));
        }
        icalcomponent_free(cal);
        QCOMPARE(summaries, (QStringList{"2025-1-1 New Year", "2025-3-10 Inspection", "2025-7-4 1:00 PM Parade"}));
    }

    // The calendar's last years: libical's typed date values stop at 3000,
    // so an export through them would lose these days.
    void exportKeepsTheLastYears()
    {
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
        QCOMPARE(readWithLibical(ics).problems, 0);
        icalcomponent *cal = icalparser_parse_string(ics.constData());
        QVERIFY(cal);
        QStringList days;
        for (icalcomponent *ev = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); ev;
             ev = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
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
        QVERIFY2(r.out.contains(QStringLiteral("7 event(s) written")), qPrintable(r.out));
        const QByteArray ics = TestSupport::readFile(dir + QStringLiteral("/mix.ics"));
        for (const char c : ics)
            QVERIFY2((uchar(c) >= 0x20 && uchar(c) != 0x7f) || c == '\r' || c == '\n', qPrintable(QString::number(uchar(c))));
        QByteArray bare = ics; // a line break only as CR LF
        bare.replace("\r\n", "");
        QVERIFY(!bare.contains('\n') && !bare.contains('\r'));
        const LibicalView view = readWithLibical(ics);
        QVERIFY(view.parsed);
        QVERIFY(!view.method);
        QCOMPARE(view.problems, 0);
        QStringList events = view.events;
        events.sort();
        QCOMPARE(events, (QStringList{"2025-3-2 Created", "2025-3-2 Created: by hand", "2025-3-2 Merged:old.cds",
                                      "2025-3-2 Merger talks",
                                      "2025-3-3 (no text)", "2025-3-3 (no text)",
                                      "2025-3-4 Bell Tab Esc Del CR LF end"}));
    }

    // The range of an export and an import: one day when --from equals --to,
    // this year (export) and this year and next (import) by default; a
    // reversed range is a usage error that writes nothing.
    void rangesOfImportAndExport()
    {
        const int year = QDate::currentDate().year();
        const QDate lastYearsEnd(year - 1, 12, 31), first(year, 1, 1), last(year, 12, 31), nextFirst(year + 1, 1, 1);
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
        const QByteArray exported = TestSupport::readFile(dir + QStringLiteral("/r.ics"));
        const QString dayAfter = QStringLiteral("%1-06-16").arg(year);
        r = tarnwick(exportArgs + QStringList{QStringLiteral("--from"), dayAfter, QStringLiteral("--to"), day});
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(QStringLiteral("--from must not be after --to")), qPrintable(r.err));
        QCOMPARE(TestSupport::readFile(dir + QStringLiteral("/r.ics")), exported);

        // Import: an event each on the edges of the default range and a
        // daily one from the middle of last year to the end of the next.
        const auto event = [](int uid, const QDate &date, const char *summary) {
            return QStringLiteral("BEGIN:VEVENT\r\nUID:%1\r\nDTSTART;VALUE=DATE:%2\r\nSUMMARY:%3\r\nEND:VEVENT\r\n")
                .arg(uid)
                .arg(date.toString(QStringLiteral("yyyyMMdd")), QLatin1String(summary));
        };
        const QString ics = QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n") +
                            event(1, lastYearsEnd, "Old") + event(2, first, "First") +
                            event(3, QDate(year + 1, 12, 31), "End") + event(4, QDate(year + 2, 1, 1), "Later") +
                            QStringLiteral("END:VCALENDAR\r\n");
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/in.ics"), ics.toUtf8()));
        const QStringList importArgs = {QStringLiteral("--import-ics"), QStringLiteral("in.ics"),
                                        QStringLiteral("--events"), QStringLiteral("new.cds")};
        r = tarnwick(importArgs + QStringList{QStringLiteral("--from"), dayAfter, QStringLiteral("--to"), day});
        QCOMPARE(r.code, 2);
        QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/new.cds")));
        const QString firstDay = first.toString(Qt::ISODate);
        r = tarnwick(importArgs + QStringList{QStringLiteral("--from"), firstDay, QStringLiteral("--to"), firstDay});
        QCOMPARE(r.code, 0);
        std::vector<EventRecord> got;
        QVERIFY2(EventFile::read(dir + QStringLiteral("/new.cds"), got, &error), qPrintable(error));
        QStringList texts;
        for (const EventRecord &e : got) {
            if (e.pri != QLatin1String("~"))
                texts << ymd(StDateToQDate(e.date)) + QLatin1Char(' ') + e.msg;
        }
        QCOMPARE(texts, QStringList{ymd(first) + " First"});
        QVERIFY(QFile::remove(dir + QStringLiteral("/new.cds")));
        r = tarnwick(importArgs);
        QCOMPARE(r.code, 0);
        QVERIFY2(EventFile::read(dir + QStringLiteral("/new.cds"), got, &error), qPrintable(error));
        texts.clear();
        for (const EventRecord &e : got) {
            if (e.pri != QLatin1String("~"))
                texts << ymd(StDateToQDate(e.date)) + QLatin1Char(' ') + e.msg;
        }
        QCOMPARE(texts, (QStringList{ymd(first) + " First", QStringLiteral("%1-12-31 End").arg(year + 1)}));
    }

    void badInputChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("ics");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("reason");
        QTest::newRow("garbage") << QByteArray("\x7f" "ELF\x02\x01\x01\0\0", 9) << QStringList() << 1 << "binary data";
        QTest::newRow("no event") << QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n") << QStringList() << 1
                                  << "holds no events";
        QTest::newRow("bad range") << QByteArray("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n")
                                   << QStringList{QStringLiteral("--from"), QStringLiteral("1599-12-31")} << 2
                                   << "--from must be a date";
    }

    void badInputChangesNothing()
    {
        QFETCH(QByteArray, ics);
        QFETCH(QStringList, extra);
        QFETCH(int, code);
        QFETCH(QString, reason);
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/in.ics"), ics));
        QString error;
        QVERIFY(EventFile::write(dir + QStringLiteral("/e.cds"), {{d(2025, 5, 5), QStringLiteral("x"), QStringLiteral("1"), {}}},
                                 EvtRptName, &error));
        const QByteArray bytes = TestSupport::readFile(dir + QStringLiteral("/e.cds"));
        const Run r = tarnwick(QStringList{QStringLiteral("--import-ics"), QStringLiteral("in.ics"),
                                           QStringLiteral("--events"), QStringLiteral("e.cds")} + extra);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(reason), qPrintable(r.err));
        QCOMPARE(TestSupport::readFile(dir + QStringLiteral("/e.cds")), bytes);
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
        const QByteArray bytes = TestSupport::readFile(dir + QStringLiteral("/e.cds"));
        const Run r = tarnwick({QStringLiteral("--import-ics"), QStringLiteral("in.ics"), QStringLiteral("--events"),
                                QStringLiteral("e.cds"), QStringLiteral("--from"), QStringLiteral("2030-01-01"),
                                QStringLiteral("--to"), QStringLiteral("2030-12-31")});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(QStringLiteral("2 events read: 0 added, 0 already there; skipped: 2 outside the range "
                                               "1/1/2030 to 12/31/2030.")),
                 qPrintable(r.out));
        QCOMPARE(TestSupport::readFile(dir + QStringLiteral("/e.cds")), bytes);
    }
};

TK_TEST_CLASS(IcsProgramTests)
#include "tst_ics_program.moc"
