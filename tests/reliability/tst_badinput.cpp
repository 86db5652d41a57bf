// A table of bad input for each program: every case gets a clear message or
// the documented fallback, nothing crashes and nothing on disk is written over.
#include "SaveCases.h"
#include "TestSupport.h"
#include "core/Startup.h"
#include "exporter/ExportCommandLine.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <sys/stat.h>
#include <unistd.h>

using namespace Core;

using namespace Morvane;
using namespace Tarnwick;
using namespace Vendal;

namespace {

// What a row of the schedule table expects of the three programs together. With BadStart the file
// itself still reads: the calendar fails in its later schedule step, the exporter reports the
// date, and the editor puts another date in its place. With Unreadable all three refuse the file.
enum Outcome { Loaded, BadStart, Unreadable };

// Written out here as well, so that a change to the program's own wording fails the test.
const char *const StartDateMessage = "Unable to recognize StartDate in .Ini file!\nShutting Down...";

// Returns an empty folder. What an earlier run or an earlier row left under the same name is
// removed first, so the folder listings compared later start from a known state.
QString freshFolder(const QString &name)
{
    const QString folder = TestSupport::scratchDir() + QStringLiteral("/badinput/") + name;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

// Hidden names are included so that a temporary file left behind under a dot name would show.
// Sorting by name makes two listings comparable with ==.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A small event file of our own writer: three records.
QByteArray smallEventFile()
{
    QByteArray bytes;
    // The records cover the three states of the optional flag (unset, true, false), a gap between
    // dates (146099 is left out) and a letter outside ASCII.
    EventFile::toBytes({{146097, "Engine check", "1", {}}, {146098, "Drill", "2", true}, {146100, "Caf\u00e9", "3", false}},
                       bytes);
    return bytes;
}

// Reads an event file that must be refused: false, a message naming the file,
// the records held before untouched.
void expectRefused(const QString &path, const char *what)
{
    // The record held before has a date and text that the small event file lacks, so records added
    // or replaced by a failed read would show in the last comparison. A check that fails here
    // returns from this helper only; the calling test goes on.
    const std::vector<EventRecord> held{{200000, "Held before", "1", {}}};
    std::vector<EventRecord> out = held;
    QString error;
    QVERIFY2(!EventFile::read(path, out, &error), what);
    QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(QString::fromLatin1(what) + u' ' + error));
    QVERIFY2(out == held, what);
}

// Writes v at offset at with the lowest byte first: 4 becomes 04 00 00 00. The array must already
// hold at + 4 bytes.
void putU32(QByteArray &b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

} // namespace

// Feeds bad input to the calendar's, exporter's and editor's functions, mostly inside the test
// process; the unreadable file under root needs a child process. The usual pattern is to list the
// folder or keep the bytes, make the call, check result and message, then compare again. The en_US
// formats in us are passed wherever a date is read, so 2/31/2021 means month first whatever the
// machine's locale.
class BadInputTests : public QObject {
    Q_OBJECT
    CapturedFormatSettings us = CapturedFormatSettings::fromLocale(QLocale(QStringLiteral("en_US")));

    // Root reads every file, so the readers run in a child process that has
    // given up root for the unprivileged user "nobody".
    void unreadableAsAnotherUser()
    {
        // Made in the system's temporary folder and not in the scratch folder, since the other
        // user must be able to reach it through every parent folder.
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tk-unreadable-XXXXXX"));
        QVERIFY(dir.isValid());
        // QTemporaryDir creates a folder for its owner alone. Without read and search rights for
        // others, the child would fail at the folder and not at the file under test.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                      QFileDevice::ReadOther | QFileDevice::ExeOther));
        const QString path = dir.path() + QStringLiteral("/Tarnwick.ini");
        const QByteArray contents = "[Shift Schedule]\nShiftRotation=AB\n";
        QVERIFY(TestSupport::writeFile(path, contents));
        // Write permission alone: with no read bit set for anyone, the child cannot open the file
        // for reading once it has given up root.
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        QProcess child;
        // Runs in the child between fork and exec. The group goes first, because after setuid the
        // process no longer has the right to change it. Exit code 3 is free for this: the child
        // program itself returns 0, 1 or 2.
        child.setChildProcessModifier([] {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(3);
        });
        child.start(QStringLiteral(TK_SAVE_CHILD), {QStringLiteral("read"), path});
        QVERIFY(child.waitForFinished(60000));
        if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == 3)
            QSKIP("needs a non-root user: root reads any file, and giving up root for \"nobody\" failed");
        QCOMPARE(child.exitCode(), 0);
        const QStringList lines = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed().split(u'\n');
        // One line each from calendar, exporter and editor, such as "calendar 0 message". The
        // second word is the result, so 0 means refused. A message with a line break in it would
        // fail this count.
        QCOMPARE(lines.size(), 3);
        for (const QString &line : lines) {
            QVERIFY2(line.section(u' ', 1, 1) == QLatin1String("0"), qPrintable(line)); // refused
            QVERIFY2(line.contains(path), qPrintable(line));                             // naming the file
        }
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(TestSupport::readFile(path), contents);
    }

private slots:
    // ---- Schedule files, as each of the three programs reads them.
    void scheduleFiles_data()
    {
        // The outcome column is an int because a local enum would first have to be made known to
        // Qt's meta-type system; the rows cast to it and the test casts back where needed.
        QTest::addColumn<QByteArray>("contents"); // "<folder>" or "<unreadable>" for those cases
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("dutyLetters"); // the letters the lookup may give from StartDate on
        // A good start date for the rows that test something else, so that the fault in each lies
        // in the rotation or its day count.
        const QByteArray ss = "[Shift Schedule]\nStartDate=1/1/2024\n";
        QTest::newRow("DaysInRotation 0") << ss + "DaysInRotation=0\nShiftRotation=ABC\n" << int(Loaded) << "ABC";
        QTest::newRow("DaysInRotation negative") << ss + "DaysInRotation=-7\nShiftRotation=ABC\n" << int(Loaded) << "ABC";
        // The day count runs far past the two letters; days beyond the text must still give A or
        // B.
        QTest::newRow("DaysInRotation beyond the rotation") << ss + "DaysInRotation=900\nShiftRotation=AB\n" << int(Loaded) << "AB";
        QTest::newRow("DaysInRotation not a number") << ss + "DaysInRotation=many\nShiftRotation=ABC\n" << int(Loaded) << "ABC";
        // With no letters to pick from, the lookup gives X for each day tried.
        QTest::newRow("empty rotation") << ss + "DaysInRotation=24\nShiftRotation=\n" << int(Loaded) << "X";
        QTest::newRow("StartDate not a date") << QByteArray("[Shift Schedule]\nStartDate=next Tuesday\n") << int(BadStart) << "";
        // The last day before 1600, so one day too early.
        QTest::newRow("StartDate before 1600") << QByteArray("[Shift Schedule]\nStartDate=12/31/1599\n") << int(BadStart) << "";
        QTest::newRow("StartDate 31 February") << QByteArray("[Shift Schedule]\nStartDate=2/31/2021\n") << int(BadStart) << "";
        QByteArray garbage;
        // The same bytes in every run. As 167 is odd, each stretch of 256 bytes holds every value
        // once, so the 4096 bytes hold 16 NULs. The first three are 13, 180 and 91.
        for (int i = 0; i < 4096; ++i)
            garbage += char((i * 167 + 13) % 256);
        // No text (it holds NUL bytes): refused, not read as the built-in schedule.
        QTest::newRow("binary garbage") << garbage << int(Unreadable) << "";
        // A little-endian byte order mark, then each ASCII character followed by a zero byte, so A
        // is 41 00. This text is full of NUL bytes too, but unlike the garbage above it must be
        // read.
        QByteArray utf16 = "\xFF\xFE";
        for (const char c : ss + "DaysInRotation=2\r\nShiftRotation=AB\r\n")
            utf16 += QByteArray(1, c) + '\0';
        QTest::newRow("utf-16 text") << utf16 << int(Loaded) << "AB";
        // Readable text without a section or key, so the built-in schedule applies and its letters
        // are expected.
        QTest::newRow("10 MB line") << QByteArray(10 * 1024 * 1024, 'x') << int(Loaded) << "ACB";
        QTest::newRow("10 MB value") << "[Shift Schedule]\nShiftRotation=" + QByteArray(10 * 1024 * 1024, 'B') << int(Loaded) << "B";
        // This and the next row hold markers; the test makes the folder or the unreadable file
        // itself instead of writing these bytes.
        QTest::newRow("a folder in its place") << QByteArray("<folder>") << int(Unreadable) << "";
        QTest::newRow("unreadable file") << QByteArray("<unreadable>") << int(Unreadable) << "";
    }
    void scheduleFiles()
    {
        QFETCH(QByteArray, contents);
        QFETCH(int, outcome);
        QFETCH(QString, dutyLetters);
        const QString folder = freshFolder(QStringLiteral("schedule"));
        const QString path = folder + QStringLiteral("/Tarnwick.ini");
        if (contents == "<folder>") {
            QVERIFY(QDir().mkdir(path));
        } else if (contents == "<unreadable>") {
            // Permission bits do not stop root from reading, so under root the case moves to a
            // child process and the rest of this test is left out.
            if (::geteuid() == 0) {
                unreadableAsAnotherUser();
                return;
            }
            QVERIFY(TestSupport::writeFile(path, "[Shift Schedule]\nShiftRotation=AB\n"));
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        } else {
            QVERIFY(TestSupport::writeFile(path, contents));
        }
        // Listed after the setup, so that any later difference comes from the readers.
        const QStringList before = entries(folder);

        // The calendar: settings, then the schedule step.
        Settings s;
        // A title set beforehand shows whether a refused read has changed the settings.
        s.Title = QStringLiteral("held before");
        QString error;
        const bool read = LoadSettings(path, s, true, &error);
        // A bad start date still counts as read here; it is found when the schedule is applied
        // below.
        QCOMPARE(read, outcome != Unreadable);
        if (!read) {
            QVERIFY2(error.contains(path), qPrintable(error));
            QCOMPARE(s.Title, QStringLiteral("held before"));
        } else {
            ShiftSchedule schedule;
            const bool started = ApplySettingsSchedule(s, schedule, us);
            QCOMPARE(started, outcome == Loaded);
            if (!started)
                QCOMPARE(UnrecognizedStartDateMessage(), QString::fromLatin1(StartDateMessage));
            // 1000 days go past the largest day count in the table, 900, and through the short
            // rotations many times. The loop does not run when the start date was refused.
            for (StDate d = schedule.StartDate; started && d < schedule.StartDate + 1000; ++d)
                QVERIFY2(dutyLetters.contains(schedule.PlatoonOnDuty(d)), qPrintable(QString(schedule.PlatoonOnDuty(d))));
            // Z stands for a day before the schedule starts. This is checked after a refused start
            // date too.
            QCOMPARE(schedule.PlatoonOnDuty(schedule.StartDate - 1), QLatin1Char('Z'));
        }

        // The exporter.
        ExportSchedule exportSchedule;
        exportSchedule.Schedule.ShiftRotation = QStringLiteral("held before");
        error.clear();
        const ScheduleRead r = ReadExportSchedule(path, exportSchedule, us, &error);
        // The exporter reports in one call what the calendar tells in two steps, so each expected
        // outcome has its own value.
        QCOMPARE(int(r), outcome == Loaded ? int(ScheduleRead::Loaded)
                         : outcome == BadStart ? int(ScheduleRead::BadStartDate)
                                               : int(ScheduleRead::Unreadable));
        if (r == ScheduleRead::Unreadable) {
            QVERIFY2(error.contains(path), qPrintable(error));
            QCOMPARE(exportSchedule.Schedule.ShiftRotation, QStringLiteral("held before"));
        }
        for (StDate d = exportSchedule.Schedule.StartDate; r == ScheduleRead::Loaded && d < exportSchedule.Schedule.StartDate + 1000; ++d)
            QVERIFY(dutyLetters.contains(exportSchedule.Schedule.PlatoonOnDuty(d)));

        // The editor: a start date it cannot use becomes the first of this month.
        ProfileFile file;
        // Loading does not judge the start date, so BadStart rows succeed here and are told apart
        // in the next step.
        const bool loaded = file.load(path);
        QCOMPARE(loaded, outcome != Unreadable);
        if (!loaded) {
            QVERIFY2(file.errorString().contains(path), qPrintable(file.errorString()));
        } else {
            EditorDocument doc;
            // Today is passed in as 17 May 2024, so the first of this month is 1 May 2024 whenever
            // the test runs.
            const EditorReadResult er = ReadEditorDocument(file, doc, us, QDate(2024, 5, 17));
            if (outcome == BadStart) {
                QVERIFY(er.startDateReset);
                QCOMPARE(doc.StartDate, QDate(2024, 5, 1));
            }
        }

        // Reading wrote nothing.
        QCOMPARE(entries(folder), before);
        // The two marker rows are left out because their column text was never written to the
        // file.
        if (contents != "<folder>" && contents != "<unreadable>")
            QVERIFY(TestSupport::readFile(path) == contents);
    }

    // ---- Event files: cut short at every length, every byte flipped, huge counts.
    void eventFileCutShort()
    {
        const QByteArray whole = smallEventFile();
        const QString path = TestSupport::scratchFile(QStringLiteral("badinput"), QStringLiteral("cut.cds"));
        // Goes from an empty file to one that lacks its last byte. The full length is left out
        // because it is a good file. Each shorter one must be refused, so a reader that returns
        // the records it could still find would fail.
        for (qsizetype n = 0; n < whole.size(); ++n) {
            QVERIFY(TestSupport::writeFile(path, whole.left(n)));
            expectRefused(path, qPrintable(QStringLiteral("cut at %1 of %2 bytes").arg(n).arg(whole.size())));
            QCOMPARE(TestSupport::readFile(path), whole.left(n));
        }
    }
    void eventFileFlippedBytes()
    {
        const QByteArray whole = smallEventFile();
        const QString path = TestSupport::scratchFile(QStringLiteral("badinput"), QStringLiteral("flipped.cds"));
        int refused = 0;
        for (qsizetype i = 0; i < whole.size(); ++i) {
            QByteArray bytes = whole;
            // Inverts all eight bits of one byte, the other bytes staying as they were.
            bytes[i] = char(bytes[i] ^ 0xFF);
            QVERIFY(TestSupport::writeFile(path, bytes));
            std::vector<EventRecord> out;
            QString error;
            // Either result may be right, as a changed byte inside a message can still be a
            // readable record. A refusal must name the file and give no records; a successful read
            // may not give more than the three written.
            if (!EventFile::read(path, out, &error)) {
                ++refused;
                QVERIFY2(error.contains(path), qPrintable(error));
                QVERIFY(out.empty());
            } else {
                QVERIFY2(out.size() <= 3, qPrintable(QStringLiteral("byte %1 flipped gives %2 records").arg(i).arg(out.size())));
            }
            QCOMPARE(TestSupport::readFile(path), bytes);
        }
        // Guards against a reader that accepts everything, which the loop alone would let pass.
        QVERIFY(refused > 0);
    }
    void eventFileHugeCounts_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<quint32>("value");
        // The field's size in bytes, 2 or 4, which decides how the value is written into the
        // header.
        QTest::addColumn<int>("width");
        // Fixed header: signature, version, size, u16 field count at 12, u32
        // record count at 14, u32 mode at 18, u16 header size at 22.
        QTest::newRow("record count 4 billion") << 14 << 0xFFFFFFFFu << 4;
        // The file holds three records, so this count asks for just one that is not there.
        QTest::newRow("record count one more") << 14 << 4u << 4;
        QTest::newRow("field count 65535") << 12 << 0xFFFFu << 2;
        QTest::newRow("header size 65535") << 22 << 0xFFFFu << 2;
        QTest::newRow("header size 0") << 22 << 0u << 2;
    }
    void eventFileHugeCounts()
    {
        QFETCH(int, offset);
        QFETCH(quint32, value);
        QFETCH(int, width);
        QByteArray bytes = smallEventFile();
        if (width == 4) {
            putU32(bytes, offset, value);
        } else {
            // Two bytes only: a four-byte write at offset 12 would run into the record count at 14
            // and test two faults at once.
            bytes[offset] = char(value & 0xFF);
            bytes[offset + 1] = char((value >> 8) & 0xFF);
        }
        const QString path = TestSupport::scratchFile(QStringLiteral("badinput"), QStringLiteral("huge.cds"));
        QVERIFY(TestSupport::writeFile(path, bytes));
        expectRefused(path, QTest::currentDataTag());
        QCOMPARE(TestSupport::readFile(path), bytes);
    }
    void eventFileMissingOrFolder()
    {
        const QString folder = freshFolder(QStringLiteral("events-missing"));
        expectRefused(folder + QStringLiteral("/none.cds"), "missing file");
        QVERIFY(QDir().mkdir(folder + QStringLiteral("/dir.cds")));
        expectRefused(folder + QStringLiteral("/dir.cds"), "a folder in its place");
        // The refused read of none.cds must not have created it.
        QCOMPARE(entries(folder), QStringList{QStringLiteral("dir.cds")});
    }

    // ---- Saves to read-only files, missing folders and folders that cannot be made.
    void saveTargets_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("where"); // readonly, missing, uncreatable
        // Four kinds and three targets give 12 rows, tagged like "events, readonly".
        for (const char *kind : {"events", "schedule", "editor", "export"})
            for (const char *where : {"readonly", "missing", "uncreatable"})
                QTest::addRow("%s, %s", kind, where) << QString::fromLatin1(kind) << QString::fromLatin1(where);
    }
    void saveTargets()
    {
        QFETCH(QString, kind);
        QFETCH(QString, where);
        const QString folder = freshFolder(QStringLiteral("targets"));
        // For the export this has to be a name the exporter itself chooses, since it is given a
        // folder and not a file; otherwise the read-only file would not stand in its way.
        const QString name = kind == QLatin1String("events") ? QStringLiteral("tarnwick.cds")
                             : kind == QLatin1String("export") ? QStringLiteral("A-Platoon.csv")
                                                               : QStringLiteral("Tarnwick.ini");
        QString base = folder;
        if (where == QLatin1String("missing")) {
            // Two levels are absent, so a save that made its parent folders would show as a new
            // entry "not" in the folder.
            base = folder + QStringLiteral("/not/there");
        } else if (where == QLatin1String("uncreatable")) {
            // No folder can be made below a plain file, not even by root, so this case does not
            // depend on who runs the tests.
            QVERIFY(TestSupport::writeFile(folder + QStringLiteral("/plain-file"), "a file, not a folder"));
            base = folder + QStringLiteral("/plain-file/sub");
        } else {
            QVERIFY(TestSupport::writeFile(folder + u'/' + name, "old contents"));
            // The folder stays writable, and a rename over the file needs no more than that. The
            // save therefore has to heed the file's own permissions to refuse it.
            QVERIFY(QFile::setPermissions(folder + u'/' + name, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        }
        const QStringList before = entries(folder);
        const QString path = kind == QLatin1String("export") ? base : base + u'/' + name;

        QString error;
        bool ok = false;
        if (kind == QLatin1String("events"))
            ok = SaveCases::saveEvents(path, 0, &error);
        else if (kind == QLatin1String("schedule"))
            ok = SaveCases::saveSettings(path, 0, &error);
        else if (kind == QLatin1String("editor"))
            ok = SaveCases::saveEditor(path, 0, &error);
        else {
            const ExportOutcome o = SaveCases::runExport(path, 0);
            ok = o.result == ExportOutcome::Result::Done;
            error = o.message;
        }
        QVERIFY2(!ok, "the save claimed success");
        // The message may name the file or the folder, as a failure can come before there is a
        // file to speak of.
        QVERIFY2(error.contains(name) || error.contains(base), qPrintable(error));
        // No new folder and no temporary file may be left after a failed save.
        QCOMPARE(entries(folder), before);
        if (where == QLatin1String("readonly"))
            QCOMPARE(TestSupport::readFile(folder + u'/' + name), QByteArray("old contents"));
    }

    // ---- Command-line values that are not dates or paths.
    void calendarCommandLine()
    {
        const QString folder = freshFolder(QStringLiteral("cmdline"));
        // The /I value below has no extension; with .ini added it names this folder, which exists
        // but is not a file.
        QVERIFY(QDir().mkdir(folder + QStringLiteral("/folder.ini")));
        const StartupOptions o = ParseCommandLine(
            {QStringLiteral("next Tuesday"), QStringLiteral("/D/no/such/place/x"), QStringLiteral("/I") + folder + QStringLiteral("/folder")},
            folder);
        QCOMPARE(o.CmdDateText, QStringLiteral("next Tuesday"));
        QCOMPARE(IntlTextToStDate(o.CmdDateText, us, 1975), BadDate); // the calendar opens on today
        DataLocations loc;
        loc.EventFile = QStringLiteral("/data/Tarnwick.cds");
        loc.ScheduleFile = QStringLiteral("/data/Tarnwick.ini");
        // A copy to compare with, since ApplyCommandLineFiles changes the locations in place.
        const DataLocations kept = loc;
        ApplyCommandLineFiles(loc, o); // neither names an existing file: both ignored
        QCOMPARE(loc.EventFile, kept.EventFile);
        QCOMPARE(loc.ScheduleFile, kept.ScheduleFile);
    }

    void exporterCommandLine_data()
    {
        // In these rows exit code 2 goes with a value that cannot be understood, and 1 with values
        // that are understood but fail on the files or on the order of the dates. The @ names
        // stand for paths in a folder that the test makes later.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        const QString ini = QStringLiteral("@ini"), plain = QStringLiteral("@plain");
        const QStringList range{QStringLiteral("--from"), QStringLiteral("2024-01-01"), QStringLiteral("--to"), QStringLiteral("2024-01-31")};
        QTest::newRow("--from not a date") << QStringList{"--export", "--from", "yesterday"} << 2 << "--from takes a date";
        QTest::newRow("--to month 13") << QStringList{"--export", "--to", "2024-13-01"} << 2 << "--to takes a date";
        QTest::newRow("--from before 1600") << QStringList{"--export", "--from", "1599-12-31"} << 2 << "--from takes a date";
        QTest::newRow("--format pdf") << QStringList{"--export", "--format", "pdf"} << 2 << "--format must be ics or csv";
        QTest::newRow("--ini missing") << QStringList{"--export", "--ini", "@dir/none.ini"} << 1 << "Schedule file not found";
        QTest::newRow("--ini a folder") << QStringList{"--export", "--ini", "@dir"} << 1 << "Schedule file is a folder, not a file";
        // Opening a pipe for reading waits until someone writes to it, so the exporter has to look
        // at the file's type first or this row would hang.
        QTest::newRow("--ini a pipe") << QStringList{"--export", "--ini", "@dir/fifo"} << 1 << "Schedule file is a pipe, not a file";
        // Valid dates are added so that the output folder, which would lie below a plain file, is
        // what fails.
        QTest::newRow("--out under a file") << (QStringList{"--export", "--ini", ini, "--out", plain + "/sub"} + range) << 1 << "A-Platoon";
        QTest::newRow("--to before --from") << QStringList{"--export", "--ini", ini, "--out", "@dir", "--from", "2024-02-01", "--to", "2024-01-01"} << 1
                                            << "Start Date must precede End Date";
    }
    void exporterCommandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const QString folder = freshFolder(QStringLiteral("morvane"));
        QVERIFY(TestSupport::writeFile(folder + QStringLiteral("/s.ini"), "[Shift Schedule]\nStartDate=1/1/2024\n"));
        QVERIFY(TestSupport::writeFile(folder + QStringLiteral("/plain"), "a file"));
        QCOMPARE(::mkfifo(QFile::encodeName(folder + QStringLiteral("/fifo")).constData(), 0600), 0);
        // Works on the row's own copy of the arguments. Each replace changes the string in place
        // and returns it, so "@dir/fifo" ends as the full path of the pipe.
        for (QString &a : args)
            a.replace(QStringLiteral("@ini"), folder + QStringLiteral("/s.ini"))
                .replace(QStringLiteral("@plain"), folder + QStringLiteral("/plain"))
                .replace(QStringLiteral("@dir"), folder);
        const QStringList before = entries(folder);
        QString out, err;
        QTextStream outStream(&out), errStream(&err);
        // Runs inside the test process with both streams going to strings, so the messages can be
        // read without starting the program.
        QCOMPARE(RunHeadless(args, folder, outStream, errStream), exitCode);
        QVERIFY2(err.contains(message), qPrintable(err));
        QCOMPARE(entries(folder), before);
        QCOMPARE(TestSupport::readFile(folder + QStringLiteral("/plain")), QByteArray("a file"));
    }

    void editorCommandLine()
    {
        const QString folder = freshFolder(QStringLiteral("vendal"));
        // A value that is no file yet still names the file the editor starts
        // on (its Save creates it); a bare switch names nothing.
        QCOMPARE(EditorCommandLineFile({QStringLiteral("/I")}, folder), QString());
        // A relative name is taken from the given folder and gets the .ini extension:
        // not/there/plan becomes not/there/plan.ini below it.
        const QString named = EditorCommandLineFile({QStringLiteral("not/there/plan")}, folder);
        QCOMPARE(named, folder + QStringLiteral("/not/there/plan.ini"));
        // Working out the name creates neither the file nor its folders.
        QCOMPARE(entries(folder), QStringList());
    }
};

TK_TEST_CLASS(BadInputTests)
#include "tst_badinput.moc"
