// tarnwick --hours and --export-ics --my-duty run as a script runs them, on a
// plan and a schedule file made here: the CSV is compared byte for byte with
// hours worked out by hand below, the working days of the export with days
// counted here with std::chrono; bad files and wrong command lines end with
// their exit status and a message, and write nothing.
#include "ProgramHome.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <chrono>

#include <libical/ical.h>

namespace {

struct Run {
    int code = -1;
    QByteArray out, err;
};

// 24/48 from 1 January 2027: A, B, C a day each. The member is on B: the
// 2nd, 5th, 8th, ... of January (day offset 1, 4, 7, ... from the start).
const QByteArray Schedule = "[Shift Schedule]\nNumberOfPlatoons=3\nDaysInRotation=3\nShiftRotation=ABC\n"
                            "StartDate=1/1/2027\n";

// Work periods of 21 days from 1 January 2027; a Kelly day every 5th B shift
// from 8 January (B shifts number 0 on 2 Jan, so numbers 2, 7, 12, 17: 8 and
// 23 January, 7 and 22 February).
const QByteArray Plan = R"({ "version": 1, "name": "Member", "platoon": "B", "shiftHours": 24,
  "workPeriod": { "days": 21, "start": "2027-01-01" },
  "kelly": { "everyNthShift": 5, "first": "2027-01-08" },
  "changes": [
    { "date": "2027-01-14", "kind": "trade-off", "with": "Colleague 1" },
    { "date": "2027-01-20", "kind": "leave", "leave": "vacation" },
    { "date": "2027-01-21", "kind": "overtime", "hours": 12, "note": "Brush fire" },
    { "date": "2027-01-24", "kind": "trade-worked", "with": "Colleague 1", "hours": 24 },
    { "date": "2027-01-26", "kind": "holdover", "hours": 2.5 },
    { "date": "2027-02-02", "kind": "trade-worked", "with": "Colleague 2", "hours": 12 },
    { "date": "2027-02-10", "kind": "trade-off", "with": "Colleague 2" },
    { "date": "2027-02-16", "kind": "overtime", "hours": 24, "note": "Recall" } ] }
)";

// --from 2027-01-10 --to 2027-02-15 touches three periods, each written whole.
//
// 1-21 Jan (21 days): B shifts 2, 5, 8, 11, 14, 17, 20 = 7, scheduled 7 x 24 = 168.
//   Kelly 8th, leave 20th, traded off 14th. On duty: 2, 5, 11, 17 = 4 x 24 = 96,
//   + overtime 12 = 108. 7(k): (7 - 1 Kelly - 1 leave) x 24 = 120 + 12 = 132
//   (the shift traded off counts for the member). Threshold 212 x 21 / 28 = 159; over 0.
// 22 Jan - 11 Feb: B shifts 23, 26, 29 Jan, 1, 4, 7, 10 Feb = 7, scheduled 168.
//   Kelly 23 Jan and 7 Feb, traded off 10 Feb. On duty: 26, 29, 1, 4 = 96,
//   + trades worked 24 (24 Jan) + 12 (2 Feb) + holdover 2.5 = 134.5.
//   7(k): (7 - 2) x 24 = 120 + 2.5 = 122.5 (trades worked count for the colleague); over 0.
// 12 Feb - 4 Mar: B shifts 13, 16, 19, 22, 25, 28 Feb, 3 Mar = 7, scheduled 168.
//   Kelly 22 Feb. On duty 6 x 24 = 144 + overtime 24 = 168; 7(k) 168; over 168 - 159 = 9.
const QByteArray ExpectedCsv = "period_start,period_end,days,scheduled_hours,on_duty_hours,flsa_hours,threshold_hours,"
                               "over_hours\n"
                               "2027-01-01,2027-01-21,21,168,108,132,159,0\n"
                               "2027-01-22,2027-02-11,21,168,134.5,122.5,159,0\n"
                               "2027-02-12,2027-03-04,21,168,168,168,159,9\n";

// Trades from 10 January to 15 February: Colleague 1 worked the 14th for the
// member, the member the 24th for them; the member worked 12 h for Colleague 2
// on 2 February, who worked the member's 24 h shift on the 10th.
const QStringList ExpectedBalance = {
    QStringLiteral("Colleague 1: worked for them 1 shift (24 h), by them 1 shift (24 h); even"),
    QStringLiteral("Colleague 2: worked for them 1 shift (12 h), by them 1 shift (24 h); you owe Colleague 2 12 h"),
};

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each VEVENT of an exported calendar, read by libical: "YYYY-MM-DD|summary" -> UID.
struct Exported {
    bool parsed = false;
    int problems = -1;
    QMap<QString, QString> uidOf;
};

Exported readExport(const QByteArray &ics)
{
    Exported e;
    icalcomponent *cal = icalparser_parse_string(ics.constData());
    if (!cal)
        return e;
    e.parsed = icalcomponent_isa(cal) == ICAL_VCALENDAR_COMPONENT;
    icalrestriction_check(cal);
    e.problems = icalcomponent_count_errors(cal);
    for (icalcomponent *ev = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); ev;
         ev = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
        const icaltimetype start = icalcomponent_get_dtstart(ev);
        const icaltimetype end = icalcomponent_get_dtend(ev);
        const QString day = QString::asprintf("%04d-%02d-%02d", start.year, start.month, start.day);
        // All-day: a date, ending the next day.
        const bool allDay = start.is_date && end.is_date && icaltime_compare_date_only(icaltime_add(start, icaldurationtype_from_int(86400)), end) == 0;
        const QString key = day + QLatin1Char('|') + QString::fromUtf8(icalcomponent_get_summary(ev))
                            + (allDay ? QString() : QStringLiteral("|not all-day"));
        e.uidOf.insert(key, QString::fromUtf8(icalcomponent_get_uid(ev)));
    }
    icalcomponent_free(cal);
    return e;
}

} // namespace

class HoursProgramTests : public QObject {
    Q_OBJECT
    QString root, dir, data;

    Run tarnwick(const QStringList &args)
    {
        QProcess p;
        p.setProcessEnvironment(ProgramHome::freshHome(root));
        p.setWorkingDirectory(dir);
        p.start(QStringLiteral(TK_TARNWICK), args);
        Run r;
        if (!p.waitForFinished(60000))
            return r;
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        return r;
    }

private slots:
    void init()
    {
        root = ProgramHome::freshRoot(QTest::currentTestFunction());
        dir = root + QStringLiteral("/work");
        data = root + QStringLiteral("/home/.local/share/Bramholt/Tarnwick6");
        QDir().mkpath(dir);
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/crew.ini"), Schedule));
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/plan.json"), Plan));
    }

    // The hours table, to a file and to standard output; the balance on standard error.
    void hoursTableAndBalance()
    {
        const QStringList common{QStringLiteral("--hours"), QStringLiteral("--from"), QStringLiteral("2027-01-10"),
                                 QStringLiteral("--to"), QStringLiteral("2027-02-15"), QStringLiteral("--member"),
                                 QStringLiteral("plan.json"), QStringLiteral("--ini"), QStringLiteral("crew.ini")};
        const Run toFile = tarnwick(common + QStringList{QStringLiteral("--csv"), QStringLiteral("hours.csv")});
        QVERIFY2(toFile.code == 0, toFile.err.constData());
        QCOMPARE(bytesOf(dir + QStringLiteral("/hours.csv")), ExpectedCsv);
        QCOMPARE(QString::fromUtf8(toFile.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts), ExpectedBalance);
        QVERIFY(toFile.out.isEmpty());
        // No temporary file of the safe save is left beside it.
        QCOMPARE(QDir(dir).entryList(QDir::Files).size(), 3);

        const Run toOut = tarnwick(common);
        QVERIFY2(toOut.code == 0, toOut.err.constData());
        QCOMPARE(toOut.out, ExpectedCsv);
        QCOMPARE(QString::fromUtf8(toOut.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts), ExpectedBalance);

        // One day inside one period: that period whole.
        const Run one = tarnwick({QStringLiteral("--hours"), QStringLiteral("--from"), QStringLiteral("2027-02-20"),
                                  QStringLiteral("--to"), QStringLiteral("2027-02-20"), QStringLiteral("--member"),
                                  QStringLiteral("plan.json"), QStringLiteral("--ini"), QStringLiteral("crew.ini")});
        QVERIFY2(one.code == 0, one.err.constData());
        QCOMPARE(one.out, ExpectedCsv.left(ExpectedCsv.indexOf('\n') + 1) + ExpectedCsv.mid(ExpectedCsv.lastIndexOf("2027-02-12")));
        QVERIFY2(one.err.contains("No trades"), one.err.constData());

        // The balance adds up the periods the table shows, as the window's
        // does: 16 January alone is 1-21 January, with the trade off of the 14th.
        const Run inPeriod = tarnwick({QStringLiteral("--hours"), QStringLiteral("--from"), QStringLiteral("2027-01-16"),
                                       QStringLiteral("--to"), QStringLiteral("2027-01-16"), QStringLiteral("--member"),
                                       QStringLiteral("plan.json"), QStringLiteral("--ini"), QStringLiteral("crew.ini")});
        QVERIFY2(inPeriod.code == 0, inPeriod.err.constData());
        QCOMPARE(inPeriod.out, ExpectedCsv.left(ExpectedCsv.indexOf("2027-01-22")));
        const QStringList lines = QString::fromUtf8(inPeriod.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith(QStringLiteral("Colleague 1: ")) && lines[0].contains(QStringLiteral("by them 1 shift (24 h)"))
                     && lines[0].endsWith(QStringLiteral("you owe Colleague 1 24 h")),
                 qPrintable(lines[0]));
    }

    // Without --member and --ini: the data folder's member.json and schedule file.
    void hoursFromTheDataFolder()
    {
        QDir().mkpath(data);
        QVERIFY(TestSupport::writeFile(data + QStringLiteral("/Tarnwick.ini"), Schedule));
        QVERIFY(TestSupport::writeFile(data + QStringLiteral("/member.json"), Plan));
        const Run r = tarnwick({QStringLiteral("--hours"), QStringLiteral("--from"), QStringLiteral("2027-01-10"),
                                QStringLiteral("--to"), QStringLiteral("2027-02-15")});
        QVERIFY2(r.code == 0, r.err.constData());
        QCOMPARE(r.out, ExpectedCsv);
        // The files only read.
        QCOMPARE(bytesOf(data + QStringLiteral("/member.json")), Plan);
    }

    // The window's /I names the schedule as it does for the window; its
    // other switches have nothing to do here.
    void hoursTakeTheWindowsScheduleSwitch()
    {
        const QStringList args{QStringLiteral("--hours"), QStringLiteral("--from"), QStringLiteral("2027-01-10"),
                               QStringLiteral("--to"), QStringLiteral("2027-02-15"), QStringLiteral("--member"),
                               QStringLiteral("plan.json")};
        const Run r = tarnwick(args + QStringList{QStringLiteral("/Icrew")});
        QVERIFY2(r.code == 0, r.err.constData());
        QCOMPARE(r.out, ExpectedCsv);
        const Run events = tarnwick(args + QStringList{QStringLiteral("/Dcrew.cds")});
        QCOMPARE(events.code, 2);
        QVERIFY2(events.err.contains("/Dcrew.cds"), events.err.constData());
        QVERIFY(events.out.isEmpty());
    }

    // A plan or a command line that cannot be used: its exit status, a
    // message naming what is wrong, and no CSV (an old one kept as it was).
    void badInputWritesNothing_data()
    {
        QTest::addColumn<QByteArray>("plan");
        QTest::addColumn<QStringList>("args"); // after --hours; "--csv out.csv" is added
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("said");
        const QStringList range{QStringLiteral("--from"), QStringLiteral("2027-01-10"), QStringLiteral("--to"),
                                QStringLiteral("2027-02-15")};
        const QStringList files{QStringLiteral("--member"), QStringLiteral("plan.json"), QStringLiteral("--ini"),
                                QStringLiteral("crew.ini")};
        auto with = [](QByteArray bytes, const char *from, const char *to) { return bytes.replace(from, to); };
        QTest::newRow("broken JSON") << Plan.left(Plan.size() / 2) << range + files << 1 << QStringLiteral("plan.json");
        QTest::newRow("platoon not in the schedule")
            << with(Plan, "\"platoon\": \"B\"", "\"platoon\": \"Q\"") << range + files << 1 << QStringLiteral("Q");
        QTest::newRow("work period of 30 days")
            << with(Plan, "\"days\": 21", "\"days\": 30") << range + files << 1 << QStringLiteral("30");
        QTest::newRow("negative hours")
            << with(Plan, "\"hours\": 12, \"note\"", "\"hours\": -12, \"note\"") << range + files << 1
            << QStringLiteral("plan.json");
        QByteArray huge = Plan;
        huge.insert(huge.lastIndexOf('}'), ", \"pad\": \"" + QByteArray(5 * 1024 * 1024, 'x') + "\"");
        QTest::newRow("huge file") << huge << range + files << 1 << QStringLiteral("plan.json");
        QTest::newRow("no plan named")
            << Plan << range + QStringList{QStringLiteral("--member"), QStringLiteral("none.json")} << 1
            << QStringLiteral("none.json");
        QTest::newRow("no schedule file named")
            << Plan << range + QStringList{QStringLiteral("--member"), QStringLiteral("plan.json"), QStringLiteral("--ini"),
                                           QStringLiteral("none.ini")}
            << 1 << QStringLiteral("none.ini");
        QTest::newRow("a folder for a plan")
            << Plan << range + QStringList{QStringLiteral("--member"), QStringLiteral(".")} << 1
            << QStringLiteral("not a file");
        QTest::newRow("no --to") << Plan << QStringList{QStringLiteral("--from"), QStringLiteral("2027-01-10")} + files
                                 << 2 << QStringLiteral("--to");
        QTest::newRow("not a date")
            << Plan << QStringList{QStringLiteral("--from"), QStringLiteral("10/1/2027"), QStringLiteral("--to"),
                                   QStringLiteral("2027-02-15")} + files
            << 2 << QStringLiteral("--from");
        QTest::newRow("from after to")
            << Plan << QStringList{QStringLiteral("--from"), QStringLiteral("2027-03-01"), QStringLiteral("--to"),
                                   QStringLiteral("2027-02-15")} + files
            << 2 << QStringLiteral("after");
        QTest::newRow("unknown option") << Plan << range + files + QStringList{QStringLiteral("--pdf"), QStringLiteral("x")}
                                        << 2 << QStringLiteral("--pdf");
        QTest::newRow("option of another job")
            << Plan << range + files + QStringList{QStringLiteral("--events"), QStringLiteral("x.cds")} << 2
            << QStringLiteral("--events");
        QTest::newRow("forgotten value") << Plan << range + QStringList{QStringLiteral("--member"), QStringLiteral("--ini"),
                                                                          QStringLiteral("crew.ini")}
                                         << 2 << QStringLiteral("--member");
    }
    void badInputWritesNothing()
    {
        QFETCH(QByteArray, plan);
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, said);
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/plan.json"), plan));
        const QByteArray old = "an older table\n";
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/out.csv"), old));
        const Run r = tarnwick(QStringList{QStringLiteral("--hours")} + args
                               + QStringList{QStringLiteral("--csv"), QStringLiteral("out.csv")});
        QCOMPARE(r.code, code);
        QVERIFY2(QString::fromUtf8(r.err).contains(said), r.err.constData());
        QVERIFY(r.err.startsWith("tarnwick: "));
        QVERIFY(r.out.isEmpty());
        QCOMPARE(bytesOf(dir + QStringLiteral("/out.csv")), old);
        QCOMPARE(bytesOf(dir + QStringLiteral("/plan.json")), plan);
        // Nothing to standard output either when no --csv is given.
        if (code == 1) {
            const Run plain = tarnwick(QStringList{QStringLiteral("--hours")} + args);
            QCOMPARE(plain.code, 1);
            QVERIFY(plain.out.isEmpty());
        }
    }

    // The CSV onto a file read is refused; a read-only CSV is never written.
    void outputsThatAreRefused()
    {
        const QStringList args{QStringLiteral("--hours"), QStringLiteral("--from"), QStringLiteral("2027-01-10"),
                               QStringLiteral("--to"), QStringLiteral("2027-02-15"), QStringLiteral("--member"),
                               QStringLiteral("plan.json"), QStringLiteral("--ini"), QStringLiteral("crew.ini")};
        const Run ontoPlan = tarnwick(args + QStringList{QStringLiteral("--csv"), QStringLiteral("./plan.json")});
        QCOMPARE(ontoPlan.code, 2);
        QVERIFY2(ontoPlan.err.contains("only read"), ontoPlan.err.constData());
        QCOMPARE(bytesOf(dir + QStringLiteral("/plan.json")), Plan);

        const QString locked = dir + QStringLiteral("/locked.csv");
        QVERIFY(TestSupport::writeFile(locked, "kept\n"));
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const Run readOnly = tarnwick(args + QStringList{QStringLiteral("--csv"), QStringLiteral("locked.csv")});
        QCOMPARE(readOnly.code, 1);
        QVERIFY2(readOnly.err.contains("read-only"), readOnly.err.constData());
        QCOMPARE(bytesOf(locked), QByteArray("kept\n"));
    }

    // The member's working days of January as iCalendar: every day counted
    // here from the rotation with std::chrono, read back by libical, all-day,
    // UIDs the same in a second run and with the changes in another order.
    void myDutyExport()
    {
        using namespace std::chrono;
        const sys_days start = sys_days{year{2027} / January / 1};
        QMap<QString, QString> expected; // "YYYY-MM-DD|summary"
        auto key = [](sys_days d, const char *summary) {
            const year_month_day ymd{d};
            return QString::asprintf("%04d-%02u-%02u|%s", int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()),
                                     summary);
        };
        const sys_days leave = sys_days{year{2027} / January / 20}, tradedOff = sys_days{year{2027} / January / 14};
        for (sys_days d = start; d <= sys_days{year{2027} / January / 31}; d += days{1}) {
            const int offset = int((d - start).count());
            if (offset % 3 != 1)
                continue; // not a B day
            const int shiftNumber = offset / 3;
            const bool kelly = (shiftNumber - 2) % 5 == 0;
            if (!kelly && d != leave && d != tradedOff)
                expected.insert(key(d, "Shift B"), QString());
        }
        expected.insert(key(sys_days{year{2027} / January / 21}, "Overtime 12 h: Brush fire"), QString());
        expected.insert(key(sys_days{year{2027} / January / 24}, "Trade for Colleague 1"), QString());
        expected.insert(key(sys_days{year{2027} / January / 26}, "Holdover 2.5 h"), QString());
        QCOMPARE(expected.size(), 9); // shifts 2, 5, 11, 17, 26, 29 January; overtime, trade, holdover

        const QStringList args{QStringLiteral("--export-ics"), QStringLiteral("duty.ics"), QStringLiteral("--my-duty"),
                               QStringLiteral("--member"), QStringLiteral("plan.json"), QStringLiteral("--ini"),
                               QStringLiteral("crew.ini"), QStringLiteral("--from"), QStringLiteral("2027-01-01"),
                               QStringLiteral("--to"), QStringLiteral("2027-01-31")};
        const Run first = tarnwick(args);
        QVERIFY2(first.code == 0, first.err.constData());
        const QByteArray ics = bytesOf(dir + QStringLiteral("/duty.ics"));
        const Exported one = readExport(ics);
        QVERIFY(one.parsed);
        QCOMPARE(one.problems, 0);
        QCOMPARE(one.uidOf.keys(), expected.keys());
        QCOMPARE(QSet<QString>(one.uidOf.begin(), one.uidOf.end()).size(), one.uidOf.size()); // unique
        QVERIFY(ics.endsWith("END:VCALENDAR\r\n"));
        for (const QByteArray &line : ics.chopped(1).split('\n'))
            QVERIFY2(line.endsWith('\r') && line.size() <= 76, line.constData());
        QVERIFY(ics.contains("PRODID:-//Bramholt//Tarnwick "));

        // Again, with the changes in the reverse order: the same days and UIDs.
        QByteArray reversed = Plan;
        {
            const qsizetype open = reversed.indexOf('[') + 1, close = reversed.lastIndexOf(']');
            QList<QByteArray> changes;
            for (const QByteArray &line : reversed.mid(open, close - open).split('\n')) {
                QByteArray t = line.trimmed();
                if (t.endsWith(','))
                    t.chop(1);
                if (!t.isEmpty())
                    changes.prepend(t);
            }
            reversed = reversed.left(open) + "\n" + changes.join(",\n") + "\n" + reversed.mid(close);
        }
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/plan.json"), reversed));
        const Run second = tarnwick(args);
        QVERIFY2(second.code == 0, second.err.constData());
        const Exported two = readExport(bytesOf(dir + QStringLiteral("/duty.ics")));
        QCOMPARE(two.uidOf, one.uidOf);
    }

    // --my-duty with the options of the events export, or theirs without it.
    void myDutyCommandLines_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("said");
        QTest::newRow("--events with --my-duty")
            << QStringList{QStringLiteral("--export-ics"), QStringLiteral("d.ics"), QStringLiteral("--my-duty"),
                           QStringLiteral("--events"), QStringLiteral("x.cds")}
            << 2 << QStringLiteral("--events");
        QTest::newRow("--member without --my-duty")
            << QStringList{QStringLiteral("--export-ics"), QStringLiteral("d.ics"), QStringLiteral("--member"),
                           QStringLiteral("plan.json")}
            << 2 << QStringLiteral("--my-duty");
        QTest::newRow("onto the plan")
            << QStringList{QStringLiteral("--export-ics"), QStringLiteral("plan.json"), QStringLiteral("--my-duty"),
                           QStringLiteral("--member"), QStringLiteral("plan.json"), QStringLiteral("--ini"),
                           QStringLiteral("crew.ini")}
            << 2 << QStringLiteral("only read");
        QTest::newRow("plan that does not check")
            << QStringList{QStringLiteral("--export-ics"), QStringLiteral("d.ics"), QStringLiteral("--my-duty"),
                           QStringLiteral("--member"), QStringLiteral("plan.json"), QStringLiteral("--ini"),
                           QStringLiteral("two.ini")}
            << 1 << QStringLiteral("plan.json");
    }
    void myDutyCommandLines()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, said);
        // A schedule of two platoons: no B.
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/two.ini"),
                                       "[Shift Schedule]\nNumberOfPlatoons=2\nDaysInRotation=2\nShiftRotation=AC\n"
                                       "StartDate=1/1/2027\n"));
        const Run r = tarnwick(args);
        QCOMPARE(r.code, code);
        QVERIFY2(QString::fromUtf8(r.err).contains(said), r.err.constData());
        QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/d.ics")));
        QCOMPARE(bytesOf(dir + QStringLiteral("/plan.json")), Plan);
    }
};

TK_TEST_CLASS(HoursProgramTests)
#include "tst_hours_program.moc"
