/*
 * Runs the export as a script would and compares the exit code, both output texts and the files
 * left in out/. The tests hand their arguments to run(), which fills in the test folder and calls
 * RunHeadless inside the test process with two string streams; only the last test starts the real
 * program. The stored settings and the fixed clock are shared state: init() resets both before
 * each test and each data row, so a test that needs stored choices must write them itself before
 * calling run(). Tables of rows drive the two larger tests, and their expectations may hold "@"
 * too where a message carries a path.
 */
#include "TestSupport.h"
#include "core/Clock.h"
#include "exporter/ExportSession.h"
#include "exporter/ExportCommandLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QTextStream>

using namespace Core;

using namespace Morvane;

namespace {

struct Run {
    // Starts at -1, a code that no row expects, so a result that was never filled in cannot pass
    // for success.
    int code = -1;
    QString out;
    QString err;
};

} // namespace

// The export for scripts: "@" in arguments stands for the test folder, which
// holds good.ini (platoons A B C from 1 January 2025), the same schedule as
// -old.ini, bad.ini (a start date that is no date) and the folder out/.
class HeadlessTests : public QObject {
    Q_OBJECT
    QString dir;

    // Works on its own copy of the arguments, so replacing "@" leaves the caller's list as it was.
    // The streams append straight into r.out and r.err, so the text is complete on return without
    // a flush.
    Run run(QStringList args)
    {
        for (QString &a : args)
            a.replace(QLatin1Char('@'), dir);
        Run r;
        QTextStream out(&r.out);
        QTextStream err(&r.err);
        r.code = RunHeadless(args, dir, out, err);
        return r;
    }

private slots:
    // Runs before each test and each data row. The rows of one test share a folder name, so the
    // folder is removed first: files left by one row would otherwise upset the exact file list of
    // the next.
    void init()
    {
        dir = TestSupport::scratchDir() + QStringLiteral("/headless-") + QString::fromLatin1(QTest::currentTestFunction());
        QDir(dir).removeRecursively();
        // out/ must exist beforehand, since the export is expected to fail on a missing folder, as
        // the row with "@/nowhere" shows.
        QVERIFY(QDir().mkpath(dir + QStringLiteral("/out")));
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/good.ini"),
                  "[Shift Schedule]\nNumberOfPlatoons=3\nDaysInRotation=3\nShiftRotation=ABC\nStartDate=1/1/2025\n"));
        // The leading dash is the point of this name: it looks like a switch, yet has to be read
        // as a file when it follows --ini.
        QVERIFY(QFile::copy(dir + QStringLiteral("/good.ini"), dir + QStringLiteral("/-old.ini")));
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/bad.ini"), "[Shift Schedule]\nStartDate=someday\n"));
        // Choices stored by an earlier test would change the default format, scheme and folders
        // that many rows count on.
        QSettings(QString::fromLatin1(MorvaneStoreOrganization), QString::fromLatin1(MorvaneStoreApplication)).clear();
        // Two days before the year ends, so an export without dates covers just 30 and 31 December
        // 2025.
        Clock::setFixed(QDateTime(QDate(2025, 12, 30), QTime(8, 0)));
    }
    // Runs after a failed test as well, so the fixed time does not leak into whatever runs next.
    void cleanup() { Clock::reset(); }

    // "out" is the expected start of standard output and "err" a part of standard error, while
    // "files" is the exact content of out/ in name order. Code 2 goes with a command line that
    // cannot be accepted, code 1 with an acceptable one whose job fails.
    void outcomes_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<QStringList>("files");
        // The shortest complete command, which rows extend with their own options. Rows that need
        // another schedule or folder spell out the whole list instead.
        const QStringList good{"--export", "--ini", "@/good.ini", "--out", "@/out"};

        // The post scheme puts the letter last, in the file names as well as in the status lines:
        // "Platoon A" here, "A Platoon" in the rows with pre.
        QTest::newRow("csv post") << good + QStringList{"--from", "2025-01-01", "--to", "2025-01-03", "--format", "csv", "--scheme", "post"}
                                  << 0 << "Platoon A - Done!\nPlatoon B - Done!\nPlatoon C - Done!\n" << ""
                                  << QStringList{"Platoon-A.csv", "Platoon-B.csv", "Platoon-C.csv"};
        QTest::newRow("options with =") << QStringList{"--export", "--ini=@/good.ini", "--out=@/out", "--format=ics", "--scheme=pre"}
                                        << 0 << "A Platoon - Done!\nB Platoon - Done!\nC Platoon - Done!\n" << ""
                                        << QStringList{"A-Platoon.ics", "B-Platoon.ics", "C-Platoon.ics"};
        // Neither --ini nor --out is given, so the schedule and the folder come from /I and /O.
        // The name after /I has no extension, and good.ini is still found.
        QTest::newRow("window switches as defaults") << QStringList{"--export", "/I@/good", "/O@/out/"} << 0
                                                     << "A Platoon - Done!\nB Platoon - Done!\nC Platoon - Done!\n" << ""
                                                     << QStringList{"A-Platoon.ics", "B-Platoon.ics", "C-Platoon.ics"};
        // "-old.ini" is the value of --ini, not a window switch -o that would drop /O.
        QTest::newRow("option values are not window switches")
            << QStringList{"--export", "/O@/out/", "--ini", "-old.ini"} << 0
            << "A Platoon - Done!\nB Platoon - Done!\nC Platoon - Done!\n" << ""
            << QStringList{"A-Platoon.ics", "B-Platoon.ics", "C-Platoon.ics"};
        // The stored format here is the default, iCalendar.
        QTest::newRow("standard") << good + QStringList{"--standard", "--from", "2025-01-01", "--to", "2025-01-03"} << 0
                                  << "A Platoon - Done!\n" << ""
                                  << QStringList{"A-Platoon.ics", "B-Platoon.ics", "C-Platoon.ics"};
        QTest::newRow("standard with csv") << good + QStringList{"--standard", "--format", "csv"} << 2 << ""
                                           << "--standard and --plain apply to iCalendar files" << QStringList{};
        QTest::newRow("plain with csv") << good + QStringList{"--format=csv", "--plain"} << 2 << ""
                                        << "--standard and --plain apply to iCalendar files" << QStringList{};
        // Both dates are well formed and only their order is wrong, so this ends with 1 as a
        // failed job, not with 2 as a misused option.
        QTest::newRow("reversed range") << good + QStringList{"--from", "2025-02-01", "--to", "2025-01-31"} << 1 << ""
                                        << "Start Date must precede End Date\n" << QStringList{};
        QTest::newRow("bad start date") << QStringList{"--export", "--ini", "@/bad.ini", "--out", "@/out"} << 1 << ""
                                        << "Unable to recognize StartDate in .Ini file!\nShutting Down...\n"
                                        << QStringList{};
        // The expected text stops after the colon because the reason that follows comes from the
        // system and may differ between machines.
        QTest::newRow("missing output folder") << QStringList{"--export", "--ini", "@/good.ini", "--out", "@/nowhere"}
                                               << 1 << "" << "Cannot write \"@/nowhere/A-Platoon.ics\": "
                                               << QStringList{};
        QTest::newRow("missing schedule file") << QStringList{"--export", "--ini", "@/none.ini", "--out", "@/out"} << 1
                                               << "" << "Schedule file not found: @/none.ini\n" << QStringList{};
        QTest::newRow("date not YYYY-MM-DD") << good + QStringList{"--from", "1/2/2025"} << 2 << ""
                                             << "--from takes a date as YYYY-MM-DD" << QStringList{};
        // The shape YYYY-MM-DD is right, but February has no 30th, so a check of the pattern alone
        // would let this through.
        QTest::newRow("impossible date") << good + QStringList{"--to", "2025-02-30"} << 2 << "" << "--to takes a date"
                                         << QStringList{};
        // One day before 1 January 1600, the first date that the window's pickers accept.
        QTest::newRow("year outside the day numbers") << good + QStringList{"--from", "1599-12-31"} << 2 << ""
                                                      << "--from takes a date" << QStringList{};
        QTest::newRow("unknown format") << good + QStringList{"--format", "pdf"} << 2 << ""
                                        << "--format must be ics or csv" << QStringList{};
        QTest::newRow("unknown option") << good + QStringList{"--verbose"} << 2 << "" << "unknown option --verbose"
                                        << QStringList{};
        QTest::newRow("value missing") << QStringList{"--export", "--out"} << 2 << "" << "--out needs a value"
                                       << QStringList{};
        // A forgotten value is not taken for a folder named "--from".
        QTest::newRow("value is an option") << QStringList{"--export", "--ini", "@/good.ini", "--out", "--from", "2025-01-01"}
                                            << 2 << "" << "morvane: --out needs a value, not the option --from\n"
                                            << QStringList{};
        QTest::newRow("option of the publish job") << good + QStringList{"--platoons", "A"} << 2 << ""
                                                   << "morvane: --platoons belongs to --publish\n" << QStringList{};
        // Only the opening words are compared, so the list of options in the help text can grow
        // without touching this row.
        QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: morvane --export" << "" << QStringList{};
    }
    void outcomes()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(QStringList, files);
        const Run r = run(args);
        QCOMPARE(r.code, code);
        // Expected messages carry full paths, so "@" is filled in here the same way run() does it
        // for the arguments.
        out.replace(QLatin1Char('@'), dir);
        err.replace(QLatin1Char('@'), dir);
        // An empty expectation means that nothing at all may be printed. It needs its own branch,
        // because startsWith() and contains() are true for an empty string whatever the output is.
        QVERIFY2(out.isEmpty() ? r.out.isEmpty() : r.out.startsWith(out), qPrintable(r.out));
        QVERIFY2(err.isEmpty() ? r.err.isEmpty() : r.err.contains(err), qPrintable(r.err));
        // Rows with an empty list also prove that a refused or failed run leaves no file behind.
        QCOMPARE(QDir(dir + QStringLiteral("/out")).entryList(QDir::Files), files);
    }

    // Today (30 December) to the end of the year, in the stored format and scheme.
    void defaultsFromClockAndStore()
    {
        {
            // The inner block destroys the QSettings object, which writes pending changes out,
            // before the run reads the same store.
            QSettings store(QString::fromLatin1(MorvaneStoreOrganization), QString::fromLatin1(MorvaneStoreApplication));
            SaveMorvaneSettings(store, QString(), QString(), false, false, false);
        }
        // No dates, format or scheme are given: the clock supplies the range, and the stored false
        // flags lead to CSV files with the letter last.
        const Run r = run({"--export", "--ini", "@/good.ini", "--out", "@/out"});
        QCOMPARE(r.code, 0);
        // 30 December 2025 is day 363 of the rotation (A), the 31st day 364 (B).
        QCOMPARE(TestSupport::readFile(dir + QStringLiteral("/out/Platoon-B.csv")),
                 QByteArray("Subject,Start Date,Start Time,End Date,End Time,All Day Event,Private\r\n"
                            "Plt-B,12/31/2025,00:00:00,01/01/2026,00:00:00,True,False\r\n"));
        // Counts lines: A has the heading and its one day, 30 December, which makes 2. C works on
        // neither day, so its file is still written but holds the heading alone, which makes 1.
        QCOMPARE(TestSupport::readFile(dir + QStringLiteral("/out/Platoon-A.csv")).count("\r\n"), 2);
        QCOMPARE(TestSupport::readFile(dir + QStringLiteral("/out/Platoon-C.csv")).count("\r\n"), 1);
    }

    // --standard and --plain override the stored choice, and --standard picks
    // iCalendar over a stored CSV; the last of the two wins.
    void standardOrPlain_data()
    {
        QTest::addColumn<QString>("storedICalendar");
        QTest::addColumn<QString>("storedStandard");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("standard");
        QTest::newRow("stored standard") << "1" << "1" << QStringList{} << "A-Platoon.ics" << true;
        QTest::newRow("stored standard, --plain") << "1" << "1" << QStringList{"--plain"} << "A-Platoon.ics" << false;
        QTest::newRow("stored plain, --standard") << "1" << "0" << QStringList{"--standard"} << "A-Platoon.ics" << true;
        QTest::newRow("stored csv, --standard") << "0" << "0" << QStringList{"--standard"} << "A-Platoon.ics" << true;
        // A stored standard choice does not turn stored CSV into iCalendar; only the --standard
        // option on the command line does that, as the row above shows.
        QTest::newRow("stored csv and standard") << "0" << "1" << QStringList{} << "A-Platoon.csv" << false;
        QTest::newRow("last one wins") << "1" << "0" << QStringList{"--plain", "--standard"} << "A-Platoon.ics" << true;
    }
    void standardOrPlain()
    {
        QFETCH(QString, storedICalendar);
        QFETCH(QString, storedStandard);
        QFETCH(QStringList, args);
        QFETCH(QString, file);
        QFETCH(bool, standard);
        {
            QSettings store(QString::fromLatin1(MorvaneStoreOrganization), QString::fromLatin1(MorvaneStoreApplication));
            store.setValue(QStringLiteral("iCalendar"), storedICalendar);
            store.setValue(QStringLiteral("StandardICal"), storedStandard);
        }
        // The range is the single day 1 January 2025, which belongs to A, so A's file holds one
        // event whose UID can be looked for. The row's options come last, after the fixed ones.
        const Run r = run(QStringList{"--export", "--ini", "@/good.ini", "--out", "@/out", "--from", "2025-01-01", "--to",
                                      "2025-01-01"}
                          + args);
        QCOMPARE(r.code, 0);
        const QByteArray bytes = TestSupport::readFile(dir + QStringLiteral("/out/") + file);
        // Standard files are known by their UID lines, plain ones by this fixed opening. A CSV
        // file has neither, so with "A-Platoon.csv" both comparisons expect false.
        QCOMPARE(bytes.contains("\r\nUID:tarnwick-"), standard);
        QCOMPARE(bytes.startsWith("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nCALSCALE:GREGORIAN\r\nMETHOD:PUBLISH\r\n"),
                 !standard && file.endsWith(QLatin1String(".ics")));
    }

    // The program itself runs the export with no display at all.
    void programNeedsNoDisplay()
    {
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/morvane");
        if (!QFile::exists(program))
            QSKIP("the morvane program is not built beside the tests");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Dropping the two display variables simulates a machine without a screen. QT_QPA_PLATFORM
        // goes too, since an offscreen setting inherited from the test run would hide a need for a
        // display.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        p.setProcessEnvironment(env);
        // The relative names good.ini and out in the arguments resolve against this folder.
        p.setWorkingDirectory(dir);
        p.start(program, {"--export", "--ini", "good.ini", "--out", "out", "--from", "2025-01-01", "--to", "2025-01-01"});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(QString::fromLocal8Bit(p.readAllStandardOutput()),
                 QStringLiteral("A Platoon - Done!\nB Platoon - Done!\nC Platoon - Done!\n"));
        QCOMPARE(TestSupport::readFile(dir + QStringLiteral("/out/A-Platoon.ics")).count("BEGIN:VEVENT"), 1);

        // The same QProcess is started again and keeps its environment and working folder. The
        // word is refused as a date, so exit code 2 must come through the real process as well.
        p.start(program, {"--export", "--from", "tomorrow"});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(p.readAllStandardError().contains("YYYY-MM-DD"));
    }
};

TK_TEST_CLASS(HeadlessTests)
#include "tst_headless.moc"
