/*
 * Exercises the steps around an export: parsing the command line and stored settings, working out
 * the schedule and output paths, loading a schedule from an INI file, choosing the platoons and
 * running the export with its callbacks. Tests that touch the disk use a scratch folder which
 * init() empties before every data row, so rows do not depend on each other. The export tests
 * build their schedules with letterSchedule(), whose rotation begins on 1 January 2025, and their
 * expected events follow from that date. Of the calendar files they check which ones exist and how
 * many events they hold, not the full text.
 */
#include "TestSupport.h"
#include "core/Clock.h"
#include "exporter/ExportSession.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTest>

using namespace Core;

using namespace Morvane;

namespace {

// The rotation's first character falls on 1 January 2025 and DaysInRotation is its length, so with
// "ABC" platoon A has 1 January, B has 2 January and A is back on 4 January. The platoon count is
// independent of the rotation, which lets a test ask for a platoon that never has duty.
ExportSchedule letterSchedule(const QString &rotation, int platoons)
{
    ExportSchedule s;
    s.Schedule.NumberOfPlatoons = platoons;
    s.Schedule.ShiftRotation = rotation;
    s.Schedule.DaysInRotation = static_cast<int>(rotation.size());
    s.Schedule.StartDate = DMYToStDate(1, 1, 2025, 0);
    s.LetterSet = ExporterLetterSet(rotation, PlatoonLetterSet::LetterPlatoons);
    return s;
}

} // namespace

// Each test gets its own folder in dir, named after the test function. Tests with several steps
// reuse the folder, and sometimes the same schedule object, from one step to the next, so the
// order of those steps matters.
class SessionTests : public QObject {
    Q_OBJECT
    QString dir;
    // The locale is fixed so that dates in the INI files are read month first on every machine:
    // 3/4/2025 is 4 March.
    CapturedFormatSettings us = CapturedFormatSettings::fromLocale(QLocale(QStringLiteral("en_US")));

private slots:
    void init()
    {
        // All rows of a data-driven test share this name, because currentTestFunction() leaves out
        // the row's tag. Files from the row before would still be there without the removal below.
        dir = TestSupport::scratchDir() + QStringLiteral("/session-") + QString::fromLatin1(QTest::currentTestFunction());
        QDir(dir).removeRecursively();
        QVERIFY(QDir().mkpath(dir + QStringLiteral("/exports")));
    }

    // "@" stands for the test folder, which holds schedule.ini and exports/.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("schedule");
        QTest::addColumn<QString>("output");
        QTest::newRow("nothing") << QStringList{} << "" << "";
        // A relative name is resolved against the folder passed to the parser, and the extension
        // becomes ".ini" whether it was absent, as here, or different, as in the next row.
        QTest::newRow("/I relative") << QStringList{"/Ischedule"} << "@/schedule.ini" << "";
        QTest::newRow("/I other extension") << QStringList{"/Ischedule.txt"} << "@/schedule.ini" << "";
        QTest::newRow("-i lower case") << QStringList{"-ischedule"} << "@/schedule.ini" << "";
        QTest::newRow("/I absolute") << QStringList{"/I@/schedule"} << "@/schedule.ini" << "";
        // A schedule that does not exist is dropped rather than passed on, so both the file and
        // its folder come back empty.
        QTest::newRow("/I missing") << QStringList{"/Imissing"} << "" << "";
        QTest::newRow("later missing /I forgets earlier") << QStringList{"/Ischedule", "/Imissing"} << "" << "";
        QTest::newRow("later /I wins") << QStringList{"/Imissing", "/Ischedule"} << "@/schedule.ini" << "";
        QTest::newRow("/O with delimiter") << QStringList{"/Oexports/"} << "" << "@/exports/";
        // Without a closing delimiter the last part counts as a file name: "@/exports" gives "@/",
        // even though exports is an existing folder.
        QTest::newRow("/O without delimiter takes the folder above") << QStringList{"/O@/exports"} << "" << "@/";
        QTest::newRow("/O missing folder") << QStringList{"/Onowhere/"} << "" << "";
        QTest::newRow("/O naming a file") << QStringList{"/Oschedule.ini"} << "" << "";
        QTest::newRow("later missing /O forgets earlier") << QStringList{"/Oexports/", "-onowhere/"} << "" << "";
        // A second dash keeps "--ini" and "--out" from being taken for the one-letter -i and -o
        // switches; a lone "/" and unknown letters are skipped as well.
        QTest::newRow("long options and others ignored")
            << QStringList{"--ini=schedule.ini", "--out", "exports", "/Xyz", "plain", "/"} << "" << "";
    }
    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, schedule);
        QFETCH(QString, output);
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/schedule.ini"), "[Shift Schedule]\n"));
        // The arguments and the expected paths go through the same replacement, since the scratch
        // path is not known when the table is written.
        for (QString &a : args)
            a.replace(QLatin1Char('@'), dir);
        const MorvaneCommandLine c = ParseMorvaneCommandLine(args, dir);
        QCOMPARE(c.ScheduleFile, QString(schedule).replace(QLatin1Char('@'), dir));
        // The schedule folder is expected without a closing slash, while the output folder keeps
        // the one it was given.
        QCOMPARE(c.ScheduleFolder, schedule.isEmpty() ? QString() : dir);
        QCOMPARE(c.OutputFolder, QString(output).replace(QLatin1Char('@'), dir));
    }

    // The three calls build on each other: the first creates the per-user folder, the second finds
    // a file placed in it, and the third shows that command line values win over both the data
    // folder and the desktop.
    void locations()
    {
        DataFolderCandidates candidates;
        candidates.PerUser = dir + QStringLiteral("/user/Bramholt/Tarnwick6");
        candidates.AllUsers = dir + QStringLiteral("/all/Bramholt/Tarnwick6");
        candidates.Documents = dir + QStringLiteral("/docs");
        const QString desktop = dir + QStringLiteral("/Desktop");

        // No desktop: the data folder (created) takes the output too.
        MorvaneLocations loc = ComputeMorvaneLocations({}, QStringLiteral("tarnwick.ini"), candidates, desktop);
        QCOMPARE(loc.DataFolder, candidates.PerUser);
        // The call creates the folder itself; nothing in this test made it beforehand.
        QVERIFY(QFileInfo(candidates.PerUser).isDir());
        QCOMPARE(loc.OutputFolder, candidates.PerUser);
        QCOMPARE(loc.ScheduleFolder, candidates.PerUser);
        QCOMPARE(loc.ScheduleFile, candidates.PerUser + QStringLiteral("/tarnwick.ini"));

        // The desktop when it exists; the stored name gets ".ini" and is found in any case.
        QVERIFY(QDir().mkpath(desktop));
        QVERIFY(TestSupport::writeFile(candidates.PerUser + QStringLiteral("/Shifts.INI"), ""));
        // "shifts.txt" turns into "shifts.ini", which then matches "Shifts.INI" on disk. The
        // result carries the spelling found on disk, so the path also works where file names are
        // case-sensitive.
        loc = ComputeMorvaneLocations({}, QStringLiteral("shifts.txt"), candidates, desktop);
        QCOMPARE(loc.OutputFolder, desktop);
        QCOMPARE(loc.ScheduleFile, candidates.PerUser + QStringLiteral("/Shifts.INI"));

        // The command line replaces both.
        MorvaneCommandLine c;
        // This file is not created, so the values from the command line are taken over without
        // another look at the disk.
        c.ScheduleFile = dir + QStringLiteral("/other.ini");
        c.ScheduleFolder = dir;
        c.OutputFolder = dir + QStringLiteral("/exports/");
        loc = ComputeMorvaneLocations(c, QStringLiteral("tarnwick.ini"), candidates, desktop);
        QCOMPARE(loc.ScheduleFile, c.ScheduleFile);
        QCOMPARE(loc.ScheduleFolder, dir);
        QCOMPARE(loc.OutputFolder, c.OutputFolder);
    }

    void storeReadsTexts_data()
    {
        QTest::addColumn<QString>("iCalendar");
        QTest::addColumn<QString>("pltPrefix");
        QTest::addColumn<QString>("standardICal");
        QTest::addColumn<bool>("ics");
        QTest::addColumn<bool>("pre");
        QTest::addColumn<bool>("standard");
        // A null text means that the key is not written at all, so this row shows the plain
        // defaults: iCalendar and PltPrefix on, StandardICal off.
        QTest::newRow("absent") << QString() << QString() << QString() << true << true << false;
        QTest::newRow("all 0") << "0" << "0" << "0" << false << false << false;
        QTest::newRow("all 1") << "1" << "1" << "1" << true << true << true;
        // A text that is no number counts like a missing key instead of turning the option off.
        QTest::newRow("not numbers keep defaults") << "yes" << "" << "on" << true << true << false;
        QTest::newRow("any other number is true") << "2" << "0" << "7" << true << false << true;
    }
    void storeReadsTexts()
    {
        QFETCH(QString, iCalendar);
        QFETCH(QString, pltPrefix);
        QFETCH(QString, standardICal);
        QFETCH(bool, ics);
        QFETCH(bool, pre);
        QFETCH(bool, standard);
        QSettings store(dir + QStringLiteral("/store.conf"), QSettings::IniFormat);
        // The test is for null, not for empty: an empty text is still written, because a key with
        // no value is a case of its own.
        if (!iCalendar.isNull())
            store.setValue(QStringLiteral("iCalendar"), iCalendar);
        if (!pltPrefix.isNull())
            store.setValue(QStringLiteral("PltPrefix"), pltPrefix);
        if (!standardICal.isNull())
            store.setValue(QStringLiteral("StandardICal"), standardICal);
        const MorvaneStoreValues v = LoadMorvaneStore(store);
        QCOMPARE(v.iCalendar, ics);
        QCOMPARE(v.PltPrefix, pre);
        QCOMPARE(v.StandardICal, standard);
        QCOMPARE(v.DefIniFile, QStringLiteral("tarnwick.ini"));
    }

    void storeSaves()
    {
        const QString path = dir + QStringLiteral("/store.conf");
        {
            // The inner scope matters: QSettings writes its pending changes to disk when it is
            // destroyed, and both the second store and the raw file check below read from disk.
            QSettings store(path, QSettings::IniFormat);
            SaveMorvaneSettings(store, QString(), dir + QStringLiteral("/exports/"), false, true, true);
        }
        QSettings store(path, QSettings::IniFormat);
        // A null input path leaves no key behind.
        QVERIFY(!store.contains(QStringLiteral("InputPath")));
        QCOMPARE(store.value(QStringLiteral("OutputPath")).toString(), dir + QStringLiteral("/exports/"));
        QCOMPARE(store.value(QStringLiteral("iCalendar")).toString(), QStringLiteral("0"));
        QCOMPARE(store.value(QStringLiteral("PltPrefix")).toString(), QStringLiteral("1"));
        QCOMPARE(store.value(QStringLiteral("StandardICal")).toString(), QStringLiteral("1"));
        // Checks the raw text too, since toString() alone would not show how the file spells the
        // value: switches are stored as 0 and 1, not as false and true.
        QVERIFY(TestSupport::readFile(path).contains("iCalendar=0"));
    }

    void letterSetAndPreview_data()
    {
        QTest::addColumn<QString>("rotation");
        QTest::addColumn<int>("letterSet"); // after starting from ColorPlatoons
        QTest::addColumn<QString>("pre");
        QTest::addColumn<QString>("post");
        const int L = int(PlatoonLetterSet::LetterPlatoons), N = int(PlatoonLetterSet::NumberPlatoons),
                  C = int(PlatoonLetterSet::ColorPlatoons);
        // Letters and digits preview A and 1 even when the rotation starts with C or 3. Colour
        // rotations preview the colour they start with, so "KL" gives Black and "LK" gives Blue.
        QTest::newRow("letters start with C") << "CAB" << L << "A-Platoon" << "Platoon-A";
        QTest::newRow("digits start with 3") << "312" << N << "1-Platoon" << "Platoon-1";
        QTest::newRow("K") << "KL" << C << "Black-Platoon" << "Platoon-Black";
        QTest::newRow("L") << "LK" << C << "Blue-Platoon" << "Platoon-Blue";
        QTest::newRow("R") << "RG" << C << "Red-Platoon" << "Platoon-Red";
        QTest::newRow("G") << "GR" << C << "Green-Platoon" << "Platoon-Green";
        QTest::newRow("Y") << "YP" << C << "Yellow-Platoon" << "Platoon-Yellow";
        QTest::newRow("P") << "PY" << C << "Purple-Platoon" << "Platoon-Purple";
        // The set is read upper-cased, the preview as written.
        QTest::newRow("lower-case letters") << "abc" << L << "" << "";
        // X belongs to no set, so the set passed in is kept and there is no preview, although A
        // and B follow.
        QTest::newRow("only the first character counts") << "XAB" << C << "" << "";
        QTest::newRow("7 is no platoon") << "7123" << C << "" << "";
        QTest::newRow("empty rotation") << "" << C << "" << "";
    }
    void letterSetAndPreview()
    {
        QFETCH(QString, rotation);
        QFETCH(int, letterSet);
        QFETCH(QString, pre);
        QFETCH(QString, post);
        // The second argument is the fallback. Starting from the colour set makes a change to
        // letters or numbers visible, while the rows with X, 7 and an empty rotation show it
        // coming back unchanged.
        QCOMPARE(int(ExporterLetterSet(rotation, PlatoonLetterSet::ColorPlatoons)), letterSet);
        QCOMPARE(PreviewBaseName(rotation, true), pre);
        QCOMPARE(PreviewBaseName(rotation, false), post);
    }

    // A slash is added only when the folder lacks one, and the flag picks .ics or .csv. An empty
    // base name gives just the folder, with no extension attached.
    void previewPath()
    {
        QCOMPARE(PreviewPath(QStringLiteral("/out"), QStringLiteral("A-Platoon"), true), QStringLiteral("/out/A-Platoon.ics"));
        QCOMPARE(PreviewPath(QStringLiteral("/out/"), QStringLiteral("Platoon-A"), false), QStringLiteral("/out/Platoon-A.csv"));
        QCOMPARE(PreviewPath(QStringLiteral("/out"), QString(), true), QStringLiteral("/out/"));
    }

    void platoons_data()
    {
        QTest::addColumn<QString>("rotation");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("codes");
        QTest::addColumn<QList<int>>("labels");
        // For letters and digits the count decides, not the rotation: D is listed although
        // "ABCABC" never puts it on duty.
        QTest::newRow("four platoons, rotation of three") << "ABCABC" << 4 << "ABCD" << QList<int>{1, 2, 3, 4};
        QTest::newRow("digits") << "121212" << 2 << "12" << QList<int>{1, 2};
        QTest::newRow("more than six stops at six") << "ABCDEF" << 9 << "ABCDEF" << QList<int>{1, 2, 3, 4, 5, 6};
        QTest::newRow("no platoons") << "ABC" << 0 << "" << QList<int>{};
        // Colours are taken from the rotation, but each label is the colour's fixed place in its
        // set. R, G and Y therefore get 3, 4 and 5 and not 1, 2 and 3.
        QTest::newRow("colours in the rotation only") << "RGYRGY" << 3 << "RGY" << QList<int>{3, 4, 5};
        QTest::newRow("colours exact case") << "KkLl" << 2 << "KL" << QList<int>{1, 2};
    }
    void platoons()
    {
        QFETCH(QString, rotation);
        QFETCH(int, count);
        QFETCH(QString, codes);
        QFETCH(QList<int>, labels);
        const QList<PlatoonJob> jobs = PlatoonsToExport(letterSchedule(rotation, count));
        QString gotCodes;
        QList<int> gotLabels;
        for (const PlatoonJob &j : jobs) {
            gotCodes += j.code;
            gotLabels << j.label;
        }
        QCOMPARE(gotCodes, codes);
        QCOMPARE(gotLabels, labels);
    }

    void readSchedule()
    {
        ExportSchedule s;
        // Starting from another set proves that the default rotation, which begins with A,
        // switches it to letters.
        s.LetterSet = PlatoonLetterSet::ColorPlatoons;
        // A missing file: every default, the rotation's own set.
        QCOMPARE(ReadExportSchedule(dir + QStringLiteral("/none.ini"), s, us), ScheduleRead::Loaded);
        QCOMPARE(s.Schedule.NumberOfPlatoons, 3);
        QCOMPARE(s.Schedule.DaysInRotation, 24);
        QCOMPARE(s.Schedule.ShiftRotation, QStringLiteral("ACABABABCBCACACABABCBCBC"));
        QCOMPARE(s.Schedule.StartDate, DMYToStDate(30, 12, 1975, 0));
        QCOMPARE(s.LetterSet, PlatoonLetterSet::LetterPlatoons);
        QCOMPARE(s.Epoch, 1975);
        QCOMPARE(s.ShowHints, false);

        const QString path = dir + QStringLiteral("/s.ini");
        // The section and the first key are in lower case on purpose, since names must be found in
        // any case. The rotation "xA" has to come back exactly as written.
        QVERIFY(TestSupport::writeFile(path, "[shift schedule]\nnumberofplatoons=4\nDaysInRotation=2\nShiftRotation=xA\n"
                        "StartDate=3/4/2025\n[Config]\nEpoch=1950\nShowHints=1\n"));
        QCOMPARE(ReadExportSchedule(path, s, us), ScheduleRead::Loaded);
        QCOMPARE(s.Schedule.NumberOfPlatoons, 4);
        QCOMPARE(s.Schedule.ShiftRotation, QStringLiteral("xA"));
        QCOMPARE(s.Schedule.StartDate, DMYToStDate(4, 3, 2025, 0));
        QCOMPARE(s.LetterSet, PlatoonLetterSet::LetterPlatoons); // 'X' leaves it as it was
        QCOMPARE(s.Epoch, 1950);
        QVERIFY(s.ShowHints);

        // There is no month 31, so this date fails whichever part is read as the month.
        QVERIFY(TestSupport::writeFile(path, "[Shift Schedule]\nStartDate=31/31/2025\n"));
        QCOMPARE(ReadExportSchedule(path, s, us), ScheduleRead::BadStartDate);
    }

    // Unlike a missing file, which loads the defaults, one that exists but cannot be read leaves
    // the caller's schedule alone and explains itself in the error text.
    void unreadableScheduleKeepsThePrevious()
    {
        ExportSchedule s = letterSchedule(QStringLiteral("AB"), 2);
        QString error;
        // A folder where the file should be cannot be read.
        QCOMPARE(ReadExportSchedule(dir + QStringLiteral("/exports"), s, us, &error), ScheduleRead::Unreadable);
        QVERIFY(!error.isEmpty());
        QCOMPARE(s.Schedule.ShiftRotation, QStringLiteral("AB"));
    }

    // Four letter platoons with a rotation of three: four files, D without events.
    void exportWritesEveryPlatoon()
    {
        const ExportSchedule s = letterSchedule(QStringLiteral("ABC"), 4);
        ExportRequest r;
        r.OutputFolder = dir + QStringLiteral("/exports");
        // With "ABC" starting on 1 January, the 2nd belongs to B. The range includes both ends, so
        // equal dates mean one day.
        r.First = r.Last = DMYToStDate(2, 1, 2025, 0); // one day, platoon B
        QMap<int, QString> lines;
        // The braces fill statusLine and leave progress empty, so a run must work without a
        // progress callback.
        const ExportOutcome o = RunExport(s, r, {[&](int k, const QString &t) { lines[k] = t; }, {}});
        QCOMPARE(o.result, ExportOutcome::Result::Done);
        QCOMPARE(lines, (QMap<int, QString>{{1, "A Platoon - Done!"}, {2, "B Platoon - Done!"},
                                             {3, "C Platoon - Done!"}, {4, "D Platoon - Done!"}}));
        QCOMPARE(o.files.size(), 4);
        QCOMPARE(TestSupport::readFile(r.OutputFolder + QStringLiteral("/B-Platoon.ics")).count("BEGIN:VEVENT"), 1);
        QCOMPARE(TestSupport::readFile(r.OutputFolder + QStringLiteral("/A-Platoon.ics")).count("BEGIN:VEVENT"), 0);
        QCOMPARE(TestSupport::readFile(r.OutputFolder + QStringLiteral("/D-Platoon.ics")).count("BEGIN:VEVENT"), 0);

        r.PltPrefix = false;
        r.iCalendar = false;
        // Cleared so that the line checked below can only come from the second run.
        lines.clear();
        QCOMPARE(RunExport(s, r, {[&](int k, const QString &t) { lines[k] = t; }, {}}).result,
                 ExportOutcome::Result::Done);
        QCOMPARE(lines.value(3), QStringLiteral("Platoon C - Done!"));
        QVERIFY(QFile::exists(r.OutputFolder + QStringLiteral("/Platoon-D.csv")));
    }

    void exportRejectsReversedRange()
    {
        ExportRequest r;
        r.OutputFolder = dir + QStringLiteral("/exports");
        r.First = DMYToStDate(2, 1, 2025, 0);
        // StDate counts days, so this is 1 January, one day before the start.
        r.Last = r.First - 1;
        const ExportOutcome o = RunExport(letterSchedule(QStringLiteral("AB"), 2), r);
        QCOMPARE(o.result, ExportOutcome::Result::BadRange);
        QCOMPARE(o.message, QStringLiteral("Start Date must precede End Date"));
        // The range is checked before any file is opened, so the folder stays empty.
        QVERIFY(QDir(r.OutputFolder).isEmpty());
    }

    // A file that cannot be written stops the run there; what came before stays.
    void exportStopsAtUnwritableFile()
    {
        ExportRequest r;
        r.OutputFolder = dir + QStringLiteral("/exports");
        r.First = r.Last = DMYToStDate(2, 1, 2025, 0);
        // A folder with the name of B's file blocks the writing whatever rights the test runs
        // with, which changed permissions would not do for an administrator.
        QVERIFY(QDir().mkpath(r.OutputFolder + QStringLiteral("/B-Platoon.ics")));
        QMap<int, QString> lines;
        const ExportOutcome o =
            RunExport(letterSchedule(QStringLiteral("ABC"), 3), r, {[&](int k, const QString &t) { lines[k] = t; }, {}});
        QCOMPARE(o.result, ExportOutcome::Result::Failed);
        QVERIFY2(o.message.contains(r.OutputFolder + QStringLiteral("/B-Platoon.ics")), qPrintable(o.message));
        // The failed platoon gets no status line; its path is reported in the outcome's message
        // instead.
        QCOMPARE(lines, (QMap<int, QString>{{1, "A Platoon - Done!"}}));
        QVERIFY(QFile::exists(r.OutputFolder + QStringLiteral("/A-Platoon.ics")));
        QVERIFY(!QFile::exists(r.OutputFolder + QStringLiteral("/C-Platoon.ics")));
    }

    void exportCancel()
    {
        ExportRequest r;
        r.OutputFolder = dir + QStringLiteral("/exports");
        r.First = DMYToStDate(1, 1, 2025, 0);
        r.Last = DMYToStDate(31, 12, 2030, 0);
        QMap<int, QString> lines;
        QList<int> years;
        ExportCallbacks cb;
        cb.statusLine = [&](int k, const QString &t) { lines[k] = t; };
        // Called with a platoon and a year; returning false cancels the run. Here that happens
        // when B reaches 2027, after A has gone through all six years.
        cb.progress = [&](const ExportProgress &p) {
            years << p.year;
            return !(p.platoon.code == QLatin1Char('B') && p.year == 2027);
        };
        const ExportOutcome o = RunExport(letterSchedule(QStringLiteral("ABC"), 3), r, cb);
        QCOMPARE(o.result, ExportOutcome::Result::Cancelled);
        QCOMPARE(lines, (QMap<int, QString>{{1, "A Platoon - Done!"}, {2, "B Platoon - Cancelled!"}}));
        // The first seven calls are A's 2025 to 2030 and then B's 2025, so platoons are written
        // one after another and the years start again for each.
        QCOMPARE(years.mid(0, 7), (QList<int>{2025, 2026, 2027, 2028, 2029, 2030, 2025}));
        // B's unfinished file must not remain and C must not be started, but A's finished file
        // stays.
        QCOMPARE(QDir(r.OutputFolder).entryList(QDir::Files), QStringList{QStringLiteral("A-Platoon.ics")});
    }
};

TK_TEST_CLASS(SessionTests)
#include "tst_session.moc"
