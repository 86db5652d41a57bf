/*
 * Exercises the start-up code from switch parsing through the folder search and file naming to the
 * user store's reads and writes. Most tests are table driven: a function ending in _data fills
 * rows, and the function of the same name runs once per row. Around each run, init makes a fresh
 * scratch folder and cleanup deletes it together with the standard data folders, so the search
 * starts from an empty disk. Tests either pass their own candidate folders below that scratch
 * folder or rely on the XDG variables pointing into a temporary home.
 */
#include "TestSupport.h"
#include "core/Startup.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Core;

// Lets the enum be a column type: QTest keeps table cells by meta type, which addColumn and QFETCH
// need to know.
Q_DECLARE_METATYPE(DataFolderSource)

namespace {

// Returns true when the file was opened and took both bytes. WriteOnly truncates, so an existing
// file loses its content.
bool touch(const QString &path)
{
    // QFile does not create folders, so the parents must exist first. If mkpath fails, the open
    // below fails and the caller sees false.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("x\n") == 2;
}

// A candidate that can never be created: its parent is a regular file (this
// holds even for a superuser, for whom read-only folders are no obstacle).
QString blockedCandidate(const QString &root, const QString &tag)
{
    // The tag keeps two blocked candidates in one root apart: with root "/t" and tag "user" the
    // regular file is "/t/user-is-a-file", and the returned path lies two levels below it.
    const QString file = root + QLatin1Char('/') + tag + QStringLiteral("-is-a-file");
    touch(file);
    return file + QStringLiteral("/Bramholt/Tarnwick6");
}

} // namespace

// QTest calls the private slots by name, so a test and its table stay paired only while the names
// differ by just "_data". Because Q_OBJECT is used in a source file, the moc include at the end
// has to stay.
class StartupTests : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> tmp;
    // Path of the current scratch folder, set by init and usable until cleanup deletes that
    // folder. Code that joins a name to it adds the "/" itself.
    QString root;

    // Gives the level above the program's own data folder, so that cleanup removes both levels and
    // a test can check that neither was created.
    QString perUserStandard() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Bramholt");
    }
    // Takes the first entry of the list, so "/a:/b" gives a folder below "/a". The variable must
    // be set and its first entry must be scratch space, because cleanup deletes the result
    // recursively.
    QString allUsersStandard() const
    {
        return qEnvironmentVariable("XDG_DATA_DIRS").split(QLatin1Char(':')).first() + QStringLiteral("/Bramholt");
    }

private slots:
    void init()
    {
        tmp = std::make_unique<QTemporaryDir>(TestSupport::scratchDir() + QStringLiteral("/startup-XXXXXX"));
        // A failure here makes QTest skip the test function, so no test body runs with an unusable
        // root.
        QVERIFY(tmp->isValid());
        root = tmp->path();
    }
    void cleanup()
    {
        // The standard folders live in the program's shared temporary home.
        QDir(perUserStandard()).removeRecursively();
        // An all-users folder left over from one test would be found by the next search and would
        // defeat firstStartInTheUsersHome, which expects a per-user folder to be created.
        QDir(allUsersStandard()).removeRecursively();
        tmp.reset();
    }

    // A row lists the arguments and then every expected field, so it also pins down which fields
    // must stay empty.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("eventFile");
        QTest::addColumn<QString>("eventFolder");
        QTest::addColumn<QString>("scheduleFile");
        QTest::addColumn<QString>("scheduleFolder");
        QTest::addColumn<QString>("dateText");
        QTest::addColumn<QString>("flags"); // G R V set, X = brand mark off

        // Marks a field that must stay empty; QString compares null and empty strings as equal.
        const QString n;
        QTest::newRow("nothing") << QStringList() << n << n << n << n << n << "";
        QTest::newRow("/D path follows the letter")
            << QStringList{"/D/home/ann/shifts"} << "/home/ann/shifts.cds" << "/home/ann" << n << n << n << "";
        QTest::newRow("/F is /D, extension replaced")
            << QStringList{"/F/home/ann/x.events"} << "/home/ann/x.cds" << "/home/ann" << n << n << n << "";
        // The value is joined to the current folder "/work/cur": "../old.events" becomes
        // "/work/old.events", and replacing the extension gives "/work/old.cds".
        QTest::newRow("-d relative to current folder")
            << QStringList{"-d../old.events"} << "/work/old.cds" << "/work" << n << n << n << "";
        QTest::newRow("/I relative")
            << QStringList{"/Iplans/Bshift"} << n << n << "/work/cur/plans/Bshift.ini" << "/work/cur/plans" << n << "";
        QTest::newRow("/I only the last extension goes")
            << QStringList{"-i/p/my.week.txt"} << n << n << "/p/my.week.ini" << "/p" << n << "";
        // Dot segments are resolved before the folder is split off: "/home/ann/../bob/./s" becomes
        // "/home/bob/s", hence the folder "/home/bob".
        QTest::newRow("/I dot folders cleaned")
            << QStringList{"/I/home/ann/../bob/./s"} << n << n << "/home/bob/s.ini" << "/home/bob" << n << "";
        QTest::newRow("/I dot in folder is no extension")
            << QStringList{"/I/a.b/plain"} << n << n << "/a.b/plain.ini" << "/a.b" << n << "";
        // A dot that starts the name does not begin an extension, so ".ini" is appended and
        // ".shifts" is not replaced.
        QTest::newRow("/I hidden name keeps its dot")
            << QStringList{"/I/home/ann/.shifts"} << n << n << "/home/ann/.shifts.ini" << "/home/ann" << n << "";
        QTest::newRow("file in root folder")
            << QStringList{"/D/ev"} << "/ev.cds" << "/" << n << n << n << "";
        // Plain names: a leading ":" is no resource path.
        QTest::newRow("/D colon name is a file here")
            << QStringList{"/D:/ev"} << "/work/cur/:/ev.cds" << "/work/cur/:" << n << n << n << "";
        // Shows the order of steps. ":/.." joined to "/work/cur" is "/work/cur/:/..", which cleans
        // to "/work/cur"; only then is the extension added, so the file lands beside the current
        // folder and not in it.
        QTest::newRow("/I colon and dots")
            << QStringList{"/I:/.."} << n << n << "/work/cur.ini" << "/work" << n << "";
        QTest::newRow("later /D wins")
            << QStringList{"/D/a/one", "/D/b/two"} << "/b/two.cds" << "/b" << n << n << n << "";
        QTest::newRow("later /F wins over /D")
            << QStringList{"/D/a/one", "-F/b/two"} << "/b/two.cds" << "/b" << n << n << n << "";
        // A bare switch still counts as the latest one: it wipes both the file and the folder set
        // by the earlier "/D/a/one".
        QTest::newRow("switch without value clears its file")
            << QStringList{"/D/a/one", "/D"} << n << n << n << n << n << "";
        QTest::newRow("flags upper case") << QStringList{"/G", "/R", "/V", "/X"} << n << n << n << n << n << "GRVX";
        QTest::newRow("flags lower case and dash") << QStringList{"-g", "/r", "-v", "/x"} << n << n << n << n << n << "GRVX";
        // For a flag only the letter right after the slash or dash matters; the "yz" is dropped
        // and the argument is not rejected.
        QTest::newRow("flag with trailing text") << QStringList{"/Xyz"} << n << n << n << n << n << "X";
        QTest::newRow("unknown letters ignored")
            << QStringList{"/Q", "-z/foo", "/Ä"} << n << n << n << n << n << "";
        // The second dash stands where the switch letter would be. "--Display" and "--version"
        // hold letters that are valid switches, yet set nothing, and none of the three is taken
        // for a date.
        QTest::newRow("GNU long options are not switches")
            << QStringList{"--help", "--Display", "--version"} << n << n << n << n << n << "";
        QTest::newRow("lone slash and dash ignored") << QStringList{"/", "-"} << n << n << n << n << n << "";
        // The slashes inside do not make this a switch because the argument starts with a digit.
        // The text is kept as typed, without conversion to a date.
        QTest::newRow("date argument") << QStringList{"12/25/2021"} << n << n << n << n << "12/25/2021" << "";
        QTest::newRow("later date wins") << QStringList{"1/1/2020", "12/25/2021"} << n << n << n << n << "12/25/2021" << "";
        QTest::newRow("mixed")
            << QStringList{"/X", "2/14/2025", "/I/a/b", "-D/c/d.cds"}
            << "/c/d.cds" << "/c" << "/a/b.ini" << "/a" << "2/14/2025" << "X";
    }
    // Parses with the fixed current folder "/work/cur". The test creates none of the paths, so the
    // rows check how names are built, not what is on disk.
    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, eventFile);
        QFETCH(QString, eventFolder);
        QFETCH(QString, scheduleFile);
        QFETCH(QString, scheduleFolder);
        QFETCH(QString, dateText);
        QFETCH(QString, flags);
        const StartupOptions o = ParseCommandLine(args, QStringLiteral("/work/cur"));
        QCOMPARE(o.CmdEventFile, eventFile);
        QCOMPARE(o.CmdEventFolder, eventFolder);
        QCOMPARE(o.CmdScheduleFile, scheduleFile);
        QCOMPARE(o.CmdScheduleFolder, scheduleFolder);
        QCOMPARE(o.CmdDateText, dateText);
        // All four flags are compared on every row, so a row with one letter also proves that the
        // others keep their defaults.
        QCOMPARE(o.LegacyImageSwitch, flags.contains(QLatin1Char('G')));
        QCOMPARE(o.ResetWindowSizes, flags.contains(QLatin1Char('R')));
        QCOMPARE(o.DefaultTransparencyOnShow, flags.contains(QLatin1Char('V')));
        // Inverted against the other three: this option starts out true and X clears it, so a row
        // without X expects true.
        QCOMPARE(o.BrandMark, !flags.contains(QLatin1Char('X')));
    }

    // The name ends at the first dot after its first character, so "my.week.ini" gives "my" while
    // ".shifts.ini" keeps its leading dot and gives ".shifts".
    void justName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("program file") << "/usr/bin/Tarnwick" << "Tarnwick";
        QTest::newRow("cut at the first dot") << "/opt/Tarnwick.Test" << "Tarnwick";
        QTest::newRow("several dots") << "my.week.ini" << "my";
        QTest::newRow("dot in folder only") << "/a.b/plain" << "plain";
        QTest::newRow("hidden file") << "/home/ann/.shifts" << ".shifts";
        QTest::newRow("hidden file with extension") << "/home/ann/.shifts.ini" << ".shifts";
        QTest::newRow("empty") << "" << "";
    }
    void justName()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(JustName(path), name);
    }

    // Unlike JustName, this cuts at the last dot of the file name and keeps the folder part:
    // "my.week.ini" with ".cds" gives "my.week.cds". The extension is passed with its dot.
    void withExtension_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("result");
        QTest::newRow("help file of a plain program") << "/usr/bin/tarnwick" << ".chm" << "/usr/bin/tarnwick.chm";
        QTest::newRow("last extension replaced") << "/opt/Tarnwick.Test" << ".chm" << "/opt/Tarnwick.chm";
        QTest::newRow("dot in folder kept") << "/a.b/plain" << ".ini" << "/a.b/plain.ini";
        QTest::newRow("several dots") << "my.week.ini" << ".cds" << "my.week.cds";
    }
    void withExtension()
    {
        QFETCH(QString, path);
        QFETCH(QString, ext);
        QFETCH(QString, result);
        QCOMPARE(WithExtension(path, ext), result);
    }

    // Each candidate: "exists", "absent" (creatable), "blocked" (cannot be
    // created) or "" (cannot be named).
    void dataFolderSearch_data()
    {
        QTest::addColumn<QString>("perUser");
        QTest::addColumn<QString>("allUsers");
        QTest::addColumn<bool>("documents");
        QTest::addColumn<DataFolderSource>("source");
        QTest::newRow("first start creates per-user") << "absent" << "absent" << true << DataFolderSource::PerUser;
        QTest::newRow("both exist: per-user wins") << "exists" << "exists" << true << DataFolderSource::PerUser;
        // Existing folders are looked for before anything is created. Creating the per-user folder
        // at once would hide data already kept in the all-users folder.
        QTest::newRow("existing all-users before creating per-user") << "absent" << "exists" << true << DataFolderSource::AllUsers;
        QTest::newRow("per-user blocked: all-users created") << "blocked" << "absent" << true << DataFolderSource::AllUsers;
        QTest::newRow("per-user unnamed: all-users created") << "" << "absent" << true << DataFolderSource::AllUsers;
        QTest::newRow("both blocked: documents") << "blocked" << "blocked" << true << DataFolderSource::Documents;
        // With the per-user folder blocked and the other two unnamed, the search has to end with
        // None and an empty folder.
        QTest::newRow("nothing usable") << "blocked" << "" << false << DataFolderSource::None;
    }
    void dataFolderSearch()
    {
        QFETCH(QString, perUser);
        QFETCH(QString, allUsers);
        QFETCH(bool, documents);
        QFETCH(DataFolderSource, source);
        // Turns a state word into a path and prepares the disk to match. "absent" returns the path
        // without touching the disk, and an empty state returns an empty string, meaning that the
        // candidate has no name.
        auto candidate = [&](const QString &state, const QString &tag) -> QString {
            const QString path = root + QLatin1Char('/') + tag + QStringLiteral("/Bramholt/Tarnwick6");
            if (state == QLatin1String("exists"))
                QDir().mkpath(path);
            if (state == QLatin1String("blocked"))
                return blockedCandidate(root, tag);
            return state.isEmpty() ? QString() : path;
        };
        DataFolderCandidates c;
        c.PerUser = candidate(perUser, QStringLiteral("user"));
        c.AllUsers = candidate(allUsers, QStringLiteral("all"));
        c.Documents = documents ? root + QStringLiteral("/Documents") : QString();

        const DataFolderResult r = FindDataFolder(c);
        QCOMPARE(r.Source, source);
        QCOMPARE(r.ok(), source != DataFolderSource::None);
        // The result must be the chosen candidate's exact text, so callers can compare or join it
        // without normalising.
        const QString expected = source == DataFolderSource::PerUser    ? c.PerUser
                                 : source == DataFolderSource::AllUsers  ? c.AllUsers
                                 : source == DataFolderSource::Documents ? c.Documents
                                                                         : QString();
        QCOMPARE(r.Folder, expected);
        // Only the first two candidates are checked for being folders on disk; for Documents the
        // test settles the name and nothing more.
        if (source == DataFolderSource::PerUser || source == DataFolderSource::AllUsers)
            QVERIFY(QFileInfo(r.Folder).isDir());
        // A later candidate is never created when an earlier one serves.
        if (source == DataFolderSource::AllUsers && perUser == QLatin1String("absent"))
            QVERIFY(!QFileInfo::exists(c.PerUser));
        if (source == DataFolderSource::PerUser && allUsers == QLatin1String("absent"))
            QVERIFY(!QFileInfo::exists(c.AllUsers));
    }

    void standardCandidatesFollowXdg()
    {
        // The variable is shared by the whole test process, and allUsersStandard reads it in
        // cleanup, so it has to be put back.
        const QByteArray savedDirs = qgetenv("XDG_DATA_DIRS");
        const QString first = root + QStringLiteral("/sys-one");
        qputenv("XDG_DATA_DIRS", (first + QStringLiteral(":") + root + QStringLiteral("/sys-two")).toLocal8Bit());
        const DataFolderCandidates c = StandardDataFolderCandidates();
        // Restored before the comparisons, because a failing QCOMPARE returns from the function at
        // once and would leave the altered list in place.
        qputenv("XDG_DATA_DIRS", savedDirs);

        QCOMPARE(c.PerUser, qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Bramholt/Tarnwick6"));
        // Of the two entries in the list the first is used, which matches how allUsersStandard
        // picks its folder.
        QCOMPARE(c.AllUsers, first + QStringLiteral("/Bramholt/Tarnwick6"));
        QCOMPARE(c.Documents, qEnvironmentVariable("HOME") + QStringLiteral("/Documents"));
    }

    // The whole start-up naming in the temporary home the test program runs in.
    void firstStartInTheUsersHome()
    {
        // The test is about creating the folder, so it must not exist yet; this depends on cleanup
        // having run after earlier tests.
        QVERIFY(!QFileInfo::exists(perUserStandard()));
        // No candidates are passed, so the standard ones apply, and the empty options leave both
        // files at their default names.
        const DataLocations loc = ComputeDataLocations(QStringLiteral("/opt/bin/Tarnwick.Test"), StartupOptions());
        const QString folder = perUserStandard() + QStringLiteral("/Tarnwick6");
        QCOMPARE(loc.DataFolderFrom, DataFolderSource::PerUser);
        QCOMPARE(loc.DataFolder, folder);
        QVERIFY(QFileInfo(folder).isDir());
        // The program name is cut at its first dot, "Tarnwick.Test" to "Tarnwick", and the two
        // data files below are named after the result.
        QCOMPARE(loc.ProgramBaseName, QStringLiteral("Tarnwick"));
        QCOMPARE(loc.EventFolder, folder);
        QCOMPARE(loc.ScheduleFolder, folder);
        QCOMPARE(loc.EventFile, folder + QStringLiteral("/Tarnwick.cds"));
        QCOMPARE(loc.ScheduleFile, folder + QStringLiteral("/Tarnwick.ini"));
        // The help file is looked for beside the program, not in the data folder.
        QCOMPARE(loc.HelpFile, QStringLiteral("/opt/bin/Tarnwick.chm"));
        // Names only: the files themselves come into being when first written.
        QVERIFY(!QFileInfo::exists(loc.EventFile));
        QVERIFY(!QFileInfo::exists(loc.ScheduleFile));
    }

    void allUsersFolderFromXdgDataDirs()
    {
        const QString all = allUsersStandard() + QStringLiteral("/Tarnwick6");
        QVERIFY(QDir().mkpath(all));
        const DataLocations loc = ComputeDataLocations(QStringLiteral("/usr/bin/tarnwick"), StartupOptions());
        QCOMPARE(loc.DataFolderFrom, DataFolderSource::AllUsers);
        QCOMPARE(loc.DataFolder, all);
        // Checks the upper level too: once the all-users folder is found, nothing at all may be
        // made in the per-user place.
        QVERIFY(!QFileInfo::exists(perUserStandard()));
    }

    // Only the per-user candidate is filled in, and it cannot be created. The data names must then
    // be empty, not relative, while the help file is still named since it derives from the program
    // path alone.
    void nothingCanBeNamed()
    {
        DataFolderCandidates c;
        c.PerUser = blockedCandidate(root, QStringLiteral("user"));
        const DataLocations loc = ComputeDataLocations(QStringLiteral("/usr/bin/tarnwick"), StartupOptions(), c);
        QCOMPARE(loc.DataFolderFrom, DataFolderSource::None);
        QVERIFY(loc.DataFolder.isEmpty());
        QVERIFY(loc.EventFile.isEmpty());
        QVERIFY(loc.ScheduleFile.isEmpty());
        QCOMPARE(loc.HelpFile, QStringLiteral("/usr/bin/tarnwick.chm"));
    }

    // Entries ending in "/" are folders.
    void resolveDataFileName_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("canonical");
        QTest::addColumn<QString>("resolved");
        QTest::newRow("none: canonical name") << QStringList() << "Tarnwick.ini" << "Tarnwick.ini";
        QTest::newRow("exact match") << QStringList{"Tarnwick.ini"} << "Tarnwick.ini" << "Tarnwick.ini";
        // Matching ignores case and the answer carries the spelling found on disk. These rows need
        // a file system that tells upper from lower case.
        QTest::newRow("upper-case file found") << QStringList{"TARNWICK.INI"} << "tarnwick.ini" << "TARNWICK.INI";
        QTest::newRow("editor finds calendar's file") << QStringList{"tarnwick.ini"} << "Tarnwick.ini" << "tarnwick.ini";
        QTest::newRow("event file too") << QStringList{"TarnWick.CDS"} << "tarnwick.cds" << "TarnWick.CDS";
        QTest::newRow("similar names ignored")
            << QStringList{"tarnwick.cds", "Tarnwick.ini.bak", "tarnwick", "xtarnwick.ini"} << "Tarnwick.ini" << "Tarnwick.ini";
        QTest::newRow("folder of that name ignored") << QStringList{"tarnwick.ini/"} << "Tarnwick.ini" << "Tarnwick.ini";
        // An exact match gets no preference: "tarnwick.ini" is asked for and present, yet
        // "Tarnwick.ini" is the answer. If each program favoured its own spelling, two programs
        // could work on different files.
        QTest::newRow("several: calendar's spelling") << QStringList{"tarnwick.ini", "Tarnwick.ini"} << "tarnwick.ini" << "Tarnwick.ini";
        QTest::newRow("several: editor's spelling") << QStringList{"tarnwick.ini", "Tarnwick.ini"} << "Tarnwick.ini" << "Tarnwick.ini";
        // Upper-case letters come before lower-case ones in code-point order, so the one name
        // starting with "T" precedes the three starting with "t", whatever order they were created
        // in.
        QTest::newRow("several: first in code-point order")
            << QStringList{"tarnWick.ini", "tarnwick.ini", "Tarnwick.ini", "tarnwick.INI"} << "tarnwick.ini" << "Tarnwick.ini";
        // Only the last part of the name is used, so the result stays inside the given folder even
        // for "../elsewhere/".
        QTest::newRow("folder part of the name dropped") << QStringList() << "../elsewhere/Tarnwick.ini" << "Tarnwick.ini";
    }
    void resolveDataFileName()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, canonical);
        QFETCH(QString, resolved);
        for (const QString &e : entries) {
            if (e.endsWith(QLatin1Char('/')))
                QVERIFY(QDir(root).mkpath(e));
            else
                QVERIFY(touch(root + QLatin1Char('/') + e));
        }
        QCOMPARE(ResolveDataFileName(root, canonical), root + QLatin1Char('/') + resolved);
    }

    // Whichever program writes the schedule first, the others find that file.
    void threeProgramsMeetOnOneScheduleFile()
    {
        // The first search creates the folder and the later ones find it, so all three names are
        // resolved in the same place.
        DataFolderCandidates c;
        c.PerUser = root + QStringLiteral("/share/Bramholt/Tarnwick6");
        const QString editors = ResolveDataFileName(FindDataFolder(c).Folder, QStringLiteral("Tarnwick.ini"));
        // Stands for the first write. Without the file on disk each later call would fall back to
        // its own spelling, and the names would differ.
        QVERIFY(touch(editors));
        const DataLocations calendar = ComputeDataLocations(QStringLiteral("/usr/bin/tarnwick"), StartupOptions(), c);
        const QString exporters = ResolveDataFileName(FindDataFolder(c).Folder, QStringLiteral("tarnwick.ini"));
        QCOMPARE(calendar.ScheduleFile, editors);
        QCOMPARE(exporters, editors);
        // Exactly one file may be there, which shows that working out the names added no second
        // spelling.
        QCOMPARE(QDir(c.PerUser).entryList(QDir::Files), QStringList{QStringLiteral("Tarnwick.ini")});
    }

    // The two files are decided separately, so one can come from the command line while the other
    // falls back to its default.
    void commandLineFilesReplaceDefaults_data()
    {
        QTest::addColumn<bool>("eventExists");
        QTest::addColumn<bool>("scheduleExists");
        QTest::newRow("both exist") << true << true;
        QTest::newRow("only the event file exists") << true << false;
        QTest::newRow("only the schedule file exists") << false << true;
        QTest::newRow("neither exists: defaults, no message") << false << false;
    }
    void commandLineFilesReplaceDefaults()
    {
        QFETCH(bool, eventExists);
        QFETCH(bool, scheduleExists);
        DataFolderCandidates c;
        c.PerUser = root + QStringLiteral("/data");
        const QString plans = root + QStringLiteral("/plans");
        QVERIFY(QDir().mkpath(plans));
        if (eventExists)
            QVERIFY(touch(plans + QStringLiteral("/old.cds")));
        if (scheduleExists)
            QVERIFY(touch(plans + QStringLiteral("/Bshift.ini")));
        else
            QVERIFY(QDir().mkpath(plans + QStringLiteral("/Bshift.ini"))); // a folder is no schedule file

        // Relative to root, "-dplans/old.events" names "plans/old.cds" and "/Iplans/Bshift" names
        // "plans/Bshift.ini". Parsing does not look at the disk; the fallback for missing files
        // comes in ComputeDataLocations.
        const StartupOptions o = ParseCommandLine({QStringLiteral("-dplans/old.events"), QStringLiteral("/Iplans/Bshift")}, root);
        const DataLocations loc = ComputeDataLocations(QStringLiteral("/usr/bin/Tarnwick"), o, c);
        QCOMPARE(loc.EventFile, eventExists ? plans + QStringLiteral("/old.cds") : c.PerUser + QStringLiteral("/Tarnwick.cds"));
        QCOMPARE(loc.EventFolder, eventExists ? plans : c.PerUser);
        QCOMPARE(loc.ScheduleFile, scheduleExists ? plans + QStringLiteral("/Bshift.ini") : c.PerUser + QStringLiteral("/Tarnwick.ini"));
        QCOMPARE(loc.ScheduleFolder, scheduleExists ? plans : c.PerUser);
        // The data folder stays the per-user one even when both files come from elsewhere.
        QCOMPARE(loc.DataFolder, c.PerUser);
    }

    void userStoreReadsDefaultsAndBadValuesAsZero()
    {
        QSettings store(root + QStringLiteral("/store.conf"), QSettings::IniFormat);
        // An empty store must load as a default-constructed value set, so missing keys and struct
        // defaults have to agree.
        QCOMPARE(LoadUserStoreValues(store), UserStoreValues());
        store.setValue(QStringLiteral("MsgFormWidth"), QStringLiteral("wide"));
        store.setValue(QStringLiteral("MsgFormHeight"), 480);
        store.setValue(QStringLiteral("WalLandLeft"), -35);
        const UserStoreValues v = LoadUserStoreValues(store);
        QCOMPARE(v.MsgFormWidth, 0);
        QCOMPARE(v.MsgFormHeight, 480);
        QCOMPARE(v.WalLandLeft, -35);
        // The duty switches are on until turned off; a bad value is the default.
        QCOMPARE(v.ShowMyDuty, 1);
        QCOMPARE(v.PrnMyDuty, 1);
        store.setValue(QStringLiteral("ShowMyDuty"), 0);
        // "off" is not a number, so it loads as the default 1 and the switch stays on; only a
        // numeric 0, as stored for the other switch, turns it off.
        store.setValue(QStringLiteral("PrnMyDuty"), QStringLiteral("off"));
        QCOMPARE(LoadUserStoreValues(store).ShowMyDuty, 0);
        QCOMPARE(LoadUserStoreValues(store).PrnMyDuty, 1);
    }

    // Each writer of the store puts exactly its keys: the store file's bytes,
    // written out here by hand, show which keys were touched and which kept.
    void userStoreWrites_data()
    {
        // The number picks the case in userStoreWrites. A new row needs a case of its own there,
        // since an unlisted number ends up in the default branch.
        QTest::addColumn<int>("writer");
        QTest::addColumn<QByteArray>("expected");
        // Before: WalPortTop=12, WalLandLeft=4, RptFormWidth=400.
        QTest::newRow("Save Settings: margins that are not 0")
            << 0 << QByteArray("[General]\nBCOffset=-3\nRptFormWidth=400\nWalLandLeft=4\nWalLandTop=5\n"
                               "WalPortLeft=7\nWalPortTop=12\n");
        // Here zeros are written as well: WalPortTop goes from 12 to 0. The landscape value 5 is
        // set in the input but must not appear.
        QTest::newRow("margins window, portrait: its two and BCOffset")
            << 1 << QByteArray("[General]\nBCOffset=-3\nRptFormWidth=400\nWalLandLeft=4\nWalPortLeft=7\n"
                               "WalPortTop=0\n");
        QTest::newRow("margins window, landscape: its two and BCOffset")
            << 2 << QByteArray("[General]\nBCOffset=-3\nRptFormWidth=400\nWalLandLeft=0\nWalLandTop=5\n"
                               "WalPortTop=12\n");
        QTest::newRow("messages window size and columns")
            << 3 << QByteArray("[General]\nMsgFormColWidthDate=80\nMsgFormColWidthMsg=300\nMsgFormColWidthPri=30\n"
                               "MsgFormHeight=480\nMsgFormWidth=640\nRptFormWidth=400\nWalLandLeft=4\n"
                               "WalPortTop=12\n");
        // A reset writes zeros and ignores the sizes passed in, which are 500 and 350.
        QTest::newRow("print options size reset (/R)")
            << 4 << QByteArray("[General]\nPrnFormHeight=0\nPrnFormWidth=0\nRptFormWidth=400\nWalLandLeft=4\n"
                               "WalPortTop=12\n");
        // The zeros come from the values themselves, not from a reset: the report sizes were left
        // unset, so the stored 400 is overwritten with 0.
        QTest::newRow("repeat window size")
            << 5 << QByteArray("[General]\nRptFormHeight=0\nRptFormWidth=0\nWalLandLeft=4\nWalPortTop=12\n");
        QTest::newRow("duty switches: the two, nothing else")
            << 6 << QByteArray("[General]\nPrnMyDuty=1\nRptFormWidth=400\nShowMyDuty=0\nWalLandLeft=4\n"
                               "WalPortTop=12\n");
    }
    void userStoreWrites()
    {
        QFETCH(int, writer);
        QFETCH(QByteArray, expected);
        const QString path = root + QStringLiteral("/store-%1.conf").arg(writer);
        QFile::remove(path);
        {
            // The inner block closes the store before the file is read back. The three keys set
            // first are the "before" state that the expected bytes build on.
            QSettings store(path, QSettings::IniFormat);
            store.setValue(QStringLiteral("WalPortTop"), 12);
            store.setValue(QStringLiteral("WalLandLeft"), 4);
            store.setValue(QStringLiteral("RptFormWidth"), 400);
            // Fields not set below keep their defaults, which is where the expected zeros and
            // PrnMyDuty=1 come from.
            UserStoreValues v;
            v.WalPortLeft = 7;
            v.WalLandTop = 5;
            v.BCOffset = -3;
            v.MsgFormWidth = 640;
            v.MsgFormHeight = 480;
            v.MsgFormColWidthDate = 80;
            v.MsgFormColWidthMsg = 300;
            v.MsgFormColWidthPri = 30;
            v.PrnFormWidth = 500;
            v.PrnFormHeight = 350;
            v.ShowMyDuty = 0;
            switch (writer) {
            case 0: SaveWalletMargins(store, v, WalletMargins::NonZero); break;
            case 1: SaveWalletMargins(store, v, WalletMargins::Portrait); break;
            case 2: SaveWalletMargins(store, v, WalletMargins::Landscape); break;
            case 3: SaveWindowSize(store, StoredWindow::Messages, v, false); break;
            case 4: SaveWindowSize(store, StoredWindow::PrintOptions, v, true); break;
            case 6: SaveDutySwitches(store, v); break;
            default: SaveWindowSize(store, StoredWindow::Repeating, v, false); break;
            }
            // Writes pending changes to the file, which QSettings otherwise does at a time of its
            // own choosing.
            store.sync();
        }
        // Comparing bytes also catches keys that should not have been written, which reading
        // single values back would miss.
        QCOMPARE(TestSupport::readFile(path), expected);
    }

    void userStoreLivesInTheUsersConfig()
    {
        {
            // Opened without a path, so this checks where the store lives by default. It is closed
            // before the values are loaded again, so the 9 has to come from what was saved.
            UserStore store;
            store.setValue(QStringLiteral("BCOffset"), 9);
            store.sync();
            QVERIFY(store.fileName().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
        }
        QCOMPARE(LoadUserStoreValues().BCOffset, 9);
        // Cleanup removes data folders and not settings, so the stored 9 has to be cleared here or
        // later tests in the shared home could read it.
        QSettings(QStringLiteral("Bramholt"), QStringLiteral("Tarnwick")).clear();
    }
};

TK_TEST_CLASS(StartupTests)
#include "tst_startup.moc"
