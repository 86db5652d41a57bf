// tarnwick's command-line jobs (--print, --import-ics, --export-ics) run as a
// script runs them, with a fresh home: they use the files the window uses,
// never write over a file they only read, and say what is wrong with a name
// instead of writing to it, waiting on it or calling it missing.
#include "ProgramHome.h"
#include "TestSupport.h"
#include "events/EventFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Core;
using namespace Tarnwick;

namespace {

// A start that failed or a run that was killed leaves the code at -1 and both texts empty; a
// program ended by a signal gives -2. A test that expects 0, 1 or 2 therefore fails on each of
// these.
struct Run {
    int code = -1; // -1: did not end in time (killed)
    QString out, err;
};

// Takes the date year first, as the tests spell it, and hands it on day first: d(2025, 7, 1) is 1
// July 2025.
StDate d(int y, int m, int day) { return DMYToStDate(day, m, y, 0); }

// One all-day event on 4 July 2025.
const QByteArray ParadeIcs = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
                             "BEGIN:VEVENT\r\nUID:p1\r\nDTSTART;VALUE=DATE:20250704\r\nSUMMARY:Parade\r\nEND:VEVENT\r\n"
                             "END:VCALENDAR\r\n";

// The tests write this under different names (Tarnwick.ini in the data folder, abc.ini in the work
// folder), so that a job can find it by default or be told of it.
const QByteArray AbcIni = "[Shift Schedule]\r\nNumberOfPlatoons=3\r\nDaysInRotation=3\r\n"
                          "ShiftRotation=ABC\r\nStartDate=1/1/2020\r\n"
                          "[Config]\r\nCenterDate=0\r\nShowMsgs=1\r\nFormWidth=1400\r\nFormHeight=1000\r\n";

// The messages in the order the file holds them. A file that cannot be read gives a single entry
// with the reason, so a failed comparison shows why instead of an empty list.
QStringList messagesOf(const QString &cds)
{
    std::vector<EventRecord> records;
    QString error;
    if (!EventFile::read(cds, records, &error))
        return {QStringLiteral("unreadable: ") + error};
    QStringList out;
    for (const EventRecord &r : records)
        out << r.msg;
    return out;
}

} // namespace

// Each test works in its own root: `home` is what the program takes for the user's home, `dir` is
// the folder it runs in. The two lie side by side, so a look at `dir` does not see what the
// program keeps in its home. init() sets all three paths, and the helpers below rely on them.
class CommandLineProgramTests : public QObject {
    Q_OBJECT
    QString root, home, dir;

    // Built anew for each process, but freshHome only creates folders that are lacking: files from
    // an earlier run stay, so several runs in one test share one home.
    QProcessEnvironment environment() const { return ProgramHome::freshHome(root); }

    // Runs the program in `dir`, so relative names in `args` mean files there. With `input` those
    // bytes are its whole standard input. Blocks for at most `waitMs` plus the short waits for
    // start and kill.
    Run tarnwick(const QStringList &args, int waitMs = 120000, const QByteArray *input = nullptr)
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.setWorkingDirectory(dir);
        p.start(QStringLiteral(TK_TARNWICK), args);
        Run r;
        if (!p.waitForStarted(10000))
            return r;
        // Closing the channel is what gives the program its end of file; without it a job that
        // reads its input whole would go on waiting after the last byte.
        if (input) {
            p.write(*input);
            p.closeWriteChannel();
        }
        // The second wait lets the killed process be collected before the QProcess goes out of
        // scope.
        if (!p.waitForFinished(waitMs)) {
            p.kill();
            p.waitForFinished(10000);
            return r;
        }
        // exitCode() means nothing after a crash, so a signal gets a value of its own that no test
        // expects.
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // Must agree with the XDG_DATA_HOME that ProgramHome::freshHome sets (ROOT/home/.local/share).
    // It only builds the name; the folder is there once the program has made it.
    QString dataFolder() const { return home + QStringLiteral("/.local/share/Bramholt/Tarnwick6"); }

    // Replaces the content of `path` with one event on 1 July 2025, a day inside the ranges the
    // tests ask for. When writing fails, QVERIFY2 records the failure but leaves only this helper;
    // the calling test runs on.
    void writeEvents(const QString &path, const QString &message)
    {
        QString error;
        QVERIFY2(EventFile::write(path, {{d(2025, 7, 1), message, QStringLiteral("1"), std::nullopt}}, EvtRptName, &error),
                 qPrintable(error));
    }

    // Every file under dir with its bytes, links as links.
    QMap<QString, QByteArray> snapshot() const
    {
        // Only the top level is read; a folder counts by its name alone. QDir::System is needed to
        // list pipes. The link test comes first because isFile() follows links, and a pipe gets a
        // fixed text because opening it to read could block the test.
        QMap<QString, QByteArray> s;
        for (const QFileInfo &fi : QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            s.insert(fi.fileName(), fi.isSymLink() ? "link to " + QFile::encodeName(fi.symLinkTarget())
                                     : fi.isFile()  ? TestSupport::readFile(fi.filePath())
                                                    : QByteArray("not a file"));
        return s;
    }

private slots:
    // Qt Test calls this before each test function and again before each data row. Rows of one
    // function share a folder name, and freshRoot empties it, so no row sees the files of the one
    // before.
    void init()
    {
        root = ProgramHome::freshRoot(QTest::currentTestFunction());
        home = root + QStringLiteral("/home");
        dir = root + QStringLiteral("/work");
        // The folder must exist before tarnwick() is called: QProcess cannot start a program in a
        // working directory that is missing.
        QVERIFY(QDir().mkpath(dir));
        // A home as a desktop makes it, with its documents folder.
        QVERIFY(QDir().mkpath(home + QStringLiteral("/Documents")));
    }

    // With a fresh home the import goes to the file the window creates and
    // shows; export and print find it there too, and the window started
    // afterwards keeps it.
    void jobsUseTheWindowsEventFile()
    {
        // The steps build on each other: the import creates the event file, export and print read
        // it, and the window must then leave it alone.
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/one.ics"), ParadeIcs));
        Run r = tarnwick({QStringLiteral("--import-ics"), QStringLiteral("one.ics"), QStringLiteral("--from"),
                          QStringLiteral("2025-01-01"), QStringLiteral("--to"), QStringLiteral("2025-12-31")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // No option named an event file, so this is the place the program chose by itself.
        const QString windowFile = dataFolder() + QStringLiteral("/tarnwick.cds");
        QVERIFY2(QFileInfo(windowFile).isFile(), qPrintable(r.out));
        QVERIFY(messagesOf(windowFile).contains(QStringLiteral("Parade")));
        // Nothing may land in the documents folder, the other place where a default file might be
        // expected.
        QCOMPARE(QDir(home + QStringLiteral("/Documents")).entryList(QDir::Files), QStringList());

        // Again without --events: the event can only come from the file the import wrote.
        r = tarnwick({QStringLiteral("--export-ics"), QStringLiteral("out.ics"), QStringLiteral("--from"),
                      QStringLiteral("2025-01-01"), QStringLiteral("--to"), QStringLiteral("2025-12-31")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(TestSupport::readFile(dir + QStringLiteral("/out.ics")).contains("SUMMARY:Parade"));

        // The schedule file of the data folder, spelt as Vendal spells it.
        QVERIFY(TestSupport::writeFile(dataFolder() + QStringLiteral("/Tarnwick.ini"), AbcIni));
        // The month given to --from is July 2025, which holds the 4 July event looked for in the
        // page's text.
        r = tarnwick({QStringLiteral("--print"), QStringLiteral("monthly"), QStringLiteral("--pdf"), QStringLiteral("july.pdf"),
                      QStringLiteral("--from"), QStringLiteral("2025-07")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // A PDF's text is usually compressed, so its bytes cannot be searched; pdftotext with "-"
        // writes the plain text to its standard output. If the tool is not installed, the wait
        // returns false and the test fails here.
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {dir + QStringLiteral("/july.pdf"), QStringLiteral("-")});
        QVERIFY(text.waitForFinished(60000));
        QVERIFY(text.readAllStandardOutput().contains("Parade"));

        // The window opens that file as it is.
        const QByteArray bytes = TestSupport::readFile(windowFile);
        // Started with the same home as the jobs. The variable makes the window close by itself
        // after it has painted, so no one has to end it; the platform is "offscreen" from
        // freshHome, so no display is needed.
        QProcess window;
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("TK_QUIT_AFTER_FIRST_PAINT"), QStringLiteral("1"));
        window.setProcessEnvironment(env);
        window.start(QStringLiteral(TK_TARNWICK), {});
        QVERIFY2(window.waitForFinished(60000), "the window did not end after its first paint");
        QCOMPARE(window.exitCode(), 0);
        // Compared byte for byte: opening the file must not save it again, even with the same
        // events.
        QCOMPARE(TestSupport::readFile(windowFile), bytes);
        // A second .cds file would mean that the window had made one of its own beside the one the
        // jobs use.
        QCOMPARE(QDir(dataFolder()).entryList({QStringLiteral("*.cds")}, QDir::Files), QStringList{QStringLiteral("tarnwick.cds")});
    }

    // The window's /D and /I name the files of every job; the extension is
    // the window's too.
    void jobsTakeTheWindowsSwitches()
    {
        writeEvents(dir + QStringLiteral("/crew.cds"), QStringLiteral("Crew dinner"));
        // The switch and its value are one argument: "/D" followed by "crew.cds", looked up in the
        // working folder.
        Run r = tarnwick({QStringLiteral("--export-ics"), QStringLiteral("out.ics"), QStringLiteral("/Dcrew.cds"),
                          QStringLiteral("--from"), QStringLiteral("2025-01-01")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(TestSupport::readFile(dir + QStringLiteral("/out.ics")).contains("SUMMARY:Crew dinner"));

        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/one.ics"), ParadeIcs));
        // The same file in another spelling: a dash for the slash, a small letter, and no
        // extension, so "crew" has to become crew.cds.
        r = tarnwick({QStringLiteral("--import-ics"), QStringLiteral("one.ics"), QStringLiteral("-dcrew"),
                      QStringLiteral("--from"), QStringLiteral("2025-01-01"), QStringLiteral("--to"), QStringLiteral("2025-12-31")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The imported event joins the one already there; a list with "Parade" alone would mean
        // the file had been replaced.
        QCOMPARE(messagesOf(dir + QStringLiteral("/crew.cds")), (QStringList{"Crew dinner", "Parade"}));
        // Had either job missed its switch, it would have used the default event file and left it
        // here.
        QVERIFY(!QFileInfo::exists(dataFolder() + QStringLiteral("/tarnwick.cds")));

        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/abc.ini"), AbcIni));
        // "/Iabc" has to find abc.ini in the same way, together with a /D switch in one command
        // line.
        r = tarnwick({QStringLiteral("--print"), QStringLiteral("monthly"), QStringLiteral("--pdf"), QStringLiteral("july.pdf"),
                      QStringLiteral("/Iabc"), QStringLiteral("/Dcrew.cds"), QStringLiteral("--from"), QStringLiteral("2025-07")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {dir + QStringLiteral("/july.pdf"), QStringLiteral("-")});
        QVERIFY(text.waitForFinished(60000));
        const QByteArray words = text.readAllStandardOutput();
        QVERIFY(words.contains("Crew dinner") && words.contains("Parade"));

        // A switch that names no file is reported, as --events is.
        r = tarnwick({QStringLiteral("--export-ics"), QStringLiteral("x.ics"), QStringLiteral("/Dnone.cds")});
        // Status 1, not 2: the command line is well formed, but the job cannot be done.
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("none.cds does not exist")), qPrintable(r.err));
        r = tarnwick({QStringLiteral("--print"), QStringLiteral("monthly"), QStringLiteral("--pdf"), QStringLiteral("x.pdf"),
                      QStringLiteral("/Inone")});
        // The message names none.ini although the switch said "none", so the extension was added
        // before the file was looked for.
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("none.ini does not exist")), qPrintable(r.err));
        // An output made before the inputs were checked would be left behind here.
        QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/x.ics")) && !QFileInfo::exists(dir + QStringLiteral("/x.pdf")));
    }

    // An output that is one of the files read, under any name, is refused
    // before anything is written: every file stays as it was.
    void outputOntoAnInputIsRefused_data()
    {
        // The names in these rows are files that the test function below lays out; each row uses a
        // few of them.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        const QString only = QStringLiteral("which is only read");
        QTest::newRow("PDF onto the event file")
            << QStringList{"--print", "monthly", "--pdf", "ev.cds", "--events", "ev.cds", "--ini", "abc.ini"} << only;
        // link.pdf is a symbolic link to ev.cds, so writing through it would replace the event
        // file although the two names differ.
        QTest::newRow("PDF onto a link to the event file")
            << QStringList{"--print", "annual", "--pdf", "link.pdf", "--events", "ev.cds", "--ini", "abc.ini"} << only;
        QTest::newRow("PDF onto the schedule file")
            << QStringList{"--print", "monthly", "--pdf", "abc.ini", "--ini", "abc.ini"} << only;
        // Resolving paths cannot reveal this one: hard.pdf and abc.ini are equal names of one
        // file, told apart from a copy only by device and inode number.
        QTest::newRow("PDF onto a hard link to the schedule file")
            << QStringList{"--print", "monthly", "--pdf", "hard.pdf", "--ini", "abc.ini"} << only;
        QTest::newRow("PDF onto the /I schedule file") << QStringList{"--print", "monthly", "--pdf", "abc.ini", "/Iabc"} << only;
        // This job writes a second file whose name it derives: ev.pdf for the fronts, ev-back.pdf
        // for the backs. Only the derived name meets an input, so it has to be checked too.
        QTest::newRow("wallet backs onto the event file")
            << QStringList{"--print", "wallet", "--pdf", "ev.pdf", "--events", "ev-back.pdf", "--ini", "abc.ini"} << only;
        // The same derivation for the folded form: abc.pdf leads to abc-back.pdf, which is the
        // schedule file here.
        QTest::newRow("folded second side onto the schedule file")
            << QStringList{"--print", "folded", "--pdf", "abc.pdf", "--ini", "abc-back.pdf"} << only;
        QTest::newRow("export onto the event file") << QStringList{"--export-ics", "ev.cds", "--events", "ev.cds"} << only;
        QTest::newRow("export onto a link to the event file")
            << QStringList{"--export-ics", "link.pdf", "--events", "ev.cds"} << only;
        // "/Dev" is the switch /D with the value "ev", which stands for ev.cds; it is not a path.
        QTest::newRow("export onto the /D event file") << QStringList{"--export-ics", "ev.cds", "/Dev"} << only;
    }
    void outputOntoAnInputIsRefused()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        writeEvents(dir + QStringLiteral("/ev.cds"), QStringLiteral("Drill"));
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/abc.ini"), AbcIni));
        // The two "-back.pdf" files are true copies of an event and a schedule file, so a refusal
        // comes from the clash of names and not from an input that cannot be read.
        QVERIFY(QFile::copy(dir + QStringLiteral("/ev.cds"), dir + QStringLiteral("/ev-back.pdf")));
        QVERIFY(QFile::copy(dir + QStringLiteral("/abc.ini"), dir + QStringLiteral("/abc-back.pdf")));
        // The target is relative, so the system resolves it from the folder of the link, which is
        // `dir`.
        QVERIFY(QFile::link(QStringLiteral("ev.cds"), dir + QStringLiteral("/link.pdf")));
        // QFile::link makes symbolic links on Unix; a hard link needs the system call.
        QCOMPARE(::link(QFile::encodeName(dir + QStringLiteral("/abc.ini")).constData(),
                        QFile::encodeName(dir + QStringLiteral("/hard.pdf")).constData()), 0);
        // Taken after the last file is laid out and before the run, so any difference afterwards
        // is the program's doing, a new or temporary file included.
        const auto before = snapshot();
        const Run r = tarnwick(args);
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(snapshot(), before);
    }

    // A wrong command line names the problem, then the usage of its own job
    // with every option the job takes, and no option of the other jobs.
    void wrongCommandLineShowsItsJob_data()
    {
        // `first` is how the error output must begin, `listed` the options that must each have a
        // usage line, `absent` the words that must not occur anywhere in it.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("absent");
        const QStringList print{"--print", "--pdf", "--ini", "--events", "--from", "--to", "--paper", "--landscape", "--title"};
        const QStringList ics{"--import-ics", "--export-ics", "--events", "--from", "--to", "--zone"};
        // The expected text runs over the line break, which also fixes that the usage follows the
        // problem at once.
        QTest::newRow("print") << QStringList{"--print", "weekly", "--pdf", "x.pdf"}
                               << "tarnwick: --print needs monthly, annual, organizer, wallet or folded\n"
                                  "Usage: tarnwick --print " << print << QStringList{"--zone", "--import-ics"};
        // Month 13 has the right shape but is no date. The expected text stops after "in ", so the
        // rest of that sentence is left open.
        QTest::newRow("import") << QStringList{"--import-ics", "x.ics", "--from", "2025-13-01"}
                                << "tarnwick: --from must be a date YYYY-MM-DD in " << ics
                                << QStringList{"--pdf", "--landscape"};
        // Import and export share one usage text, so --zone is listed there although the export
        // refuses it.
        QTest::newRow("export with the import's option")
            << QStringList{"--export-ics", "x.ics", "--zone", "UTC"}
            << "tarnwick: --zone belongs to --import-ics\nUsage: tarnwick --import-ics " << ics
            << QStringList{"--pdf", "--paper"};
        // --zone is not among the absent words here, since the message itself has to name it.
        QTest::newRow("print with the import's option")
            << QStringList{"--print", "monthly", "--pdf", "x.pdf", "--zone", "UTC"}
            << "tarnwick: unknown option --zone\nUsage: tarnwick --print " << print << QStringList{"--import-ics"};
    }
    void wrongCommandLineShowsItsJob()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, first);
        QFETCH(QStringList, listed);
        QFETCH(QStringList, absent);
        const auto before = snapshot();
        const Run r = tarnwick(args);
        QCOMPARE(r.code, 2);
        // The usage counts as an error message here: a script that reads standard output must not
        // get it as data.
        QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
        QVERIFY2(r.err.startsWith(first), qPrintable(r.err));
        // The line break, two spaces and the space behind the name match only an option's own
        // line, not a mention inside a sentence.
        for (const QString &option : listed)
            QVERIFY2(r.err.contains(QStringLiteral("\n  ") + option + QLatin1Char(' ')), qPrintable(option));
        // Searched anywhere in the text, with no regard to its place, so even a passing mention
        // fails.
        for (const QString &option : absent)
            QVERIFY2(!r.err.contains(option), qPrintable(option));
        QVERIFY2(r.err.contains(QStringLiteral("Exit status: 0 done, 1 the job failed")), qPrintable(r.err));
        QCOMPARE(snapshot(), before);
    }

    // Names that are not what the job needs: an option where a value
    // belongs, a folder or pipe where a file belongs. Each is said as it
    // is, nothing is written, and a pipe nobody writes to is not waited on.
    void wrongKindOfName_data()
    {
        // Status 2 is for a command line that is wrong in itself, 1 for a job that met the wrong
        // kind of file.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // The option that follows must not be swallowed as a file name; otherwise the job would
        // write a PDF called "--events".
        QTest::newRow("--pdf without its file")
            << QStringList{"--print", "monthly", "--pdf", "--events", "ev.cds"} << 2
            << "--pdf needs a value, not the option --events";
        QTest::newRow("--ini without its file")
            << QStringList{"--print", "monthly", "--pdf", "x.pdf", "--ini", "--landscape"} << 2
            << "--ini needs a value, not the option --landscape";
        QTest::newRow("--import-ics without its file")
            << QStringList{"--import-ics", "--events", "ev.cds"} << 2 << "--import-ics needs a value, not the option --events";
        QTest::newRow("--events without its file")
            << QStringList{"--export-ics", "x.ics", "--events", "--from", "2025-01-01"} << 2
            << "--events needs a value, not the option --from";
        QTest::newRow("event file is a pipe")
            << QStringList{"--print", "monthly", "--pdf", "x.pdf", "--events", "fifo"} << 1 << "fifo is a pipe, not a file";
        QTest::newRow("schedule file is a pipe")
            << QStringList{"--print", "monthly", "--pdf", "x.pdf", "--ini", "fifo"} << 1 << "fifo is a pipe, not a file";
        // Opening a pipe to read normally blocks until some program opens it to write, and here
        // none does. The job has to look at the kind of file first.
        QTest::newRow("import of a pipe without a writer")
            << QStringList{"--import-ics", "fifo", "--events", "ev.cds"} << 1 << "fifo: it is a pipe, not a file";
        QTest::newRow("import of a folder")
            << QStringList{"--import-ics", "sub", "--events", "ev.cds"} << 1 << "sub: it is a folder, not a file";
        QTest::newRow("export from a folder")
            << QStringList{"--export-ics", "x.ics", "--events", "sub"} << 1 << "sub is a folder, not a file";
        QTest::newRow("import into a pipe")
            << QStringList{"--import-ics", "one.ics", "--events", "fifo"} << 1 << "fifo is a pipe, not a file";
        // The opposite direction: opening a pipe to write blocks just the same until there is a
        // reader.
        QTest::newRow("PDF into a pipe nobody reads")
            << QStringList{"--print", "monthly", "--pdf", "fifo"} << 1 << "fifo: it is a pipe that no program reads";
        QTest::newRow("PDF onto a read-only file")
            << QStringList{"--print", "monthly", "--pdf", "ro.pdf"} << 1 << "ro.pdf: the file is read-only";
        // rw.pdf itself is free; only the derived rw-back.pdf is blocked. The snapshot then
        // demands that no rw.pdf is left either, so the fronts may not be written without the
        // backs.
        QTest::newRow("wallet backs onto a read-only file")
            << QStringList{"--print", "wallet", "--pdf", "rw.pdf"} << 1 << "rw-back.pdf: the file is read-only";
    }
    void wrongKindOfName()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        writeEvents(dir + QStringLiteral("/ev.cds"), QStringLiteral("Drill"));
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/one.ics"), ParadeIcs));
        QVERIFY(QDir().mkpath(dir + QStringLiteral("/sub")));
        // Mode 0600 lets the owner read and write, so permissions give no reason to refuse the
        // pipe. The test never opens it, which leaves it without reader and writer.
        QCOMPARE(::mkfifo(QFile::encodeName(dir + QStringLiteral("/fifo")).constData(), 0600), 0);
        for (const char *name : {"/ro.pdf", "/rw-back.pdf"}) {
            const QString path = dir + QLatin1String(name);
            QVERIFY(TestSupport::writeFile(path, "kept"));
            // Made read-only after the content is written; the other way round writeFile could
            // fail.
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0444), 0);
        }
        const auto before = snapshot();
        // A shorter limit than the default two minutes: a job that hangs on the pipe is killed
        // after 30 seconds and shows up as code -1.
        const Run r = tarnwick(args, 30000);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(snapshot(), before);
    }

    // "-" is standard input, read whole; standard input that stays silent
    // ends the job with a message instead of keeping it waiting.
    void importFromStandardInput()
    {
        writeEvents(dir + QStringLiteral("/ev.cds"), QStringLiteral("Drill"));
        const QStringList args{QStringLiteral("--import-ics"), QStringLiteral("-"), QStringLiteral("--events"),
                               QStringLiteral("ev.cds"), QStringLiteral("--from"), QStringLiteral("2025-01-01"),
                               QStringLiteral("--to"), QStringLiteral("2025-12-31")};
        // tarnwick() closes the channel after these bytes, so the job sees a complete calendar and
        // then the end of the input.
        Run r = tarnwick(args, 60000, &ParadeIcs);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(messagesOf(dir + QStringLiteral("/ev.cds")), (QStringList{"Drill", "Parade"}));

        // The state after the successful import is the one the silent run must leave untouched.
        const QByteArray bytes = TestSupport::readFile(dir + QStringLiteral("/ev.cds"));
        QProcess p;
        p.setProcessEnvironment(environment());
        p.setWorkingDirectory(dir);
        p.start(QStringLiteral(TK_TARNWICK), args); // its standard input stays open and empty
        QVERIFY(p.waitForStarted(10000));
        // The result is kept so that a hanging process can be killed first; the failing check
        // below leaves the function at once.
        const bool ended = p.waitForFinished(60000);
        if (!ended)
            p.kill();
        QVERIFY2(ended, "the import waits for ever on a silent standard input");
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(p.readAllStandardError().contains("nothing came on standard input"), "no reason given");
        QCOMPARE(TestSupport::readFile(dir + QStringLiteral("/ev.cds")), bytes);
    }

    // Temporary files of the program's own name pattern that a killed save
    // left behind, also of a backup of an earlier day, are removed by the
    // next save; files of other shapes stay.
    void leftoversOfKilledSavesAreRemoved()
    {
        writeEvents(dir + QStringLiteral("/ev.cds"), QStringLiteral("Drill"));
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/one.ics"), ParadeIcs));
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/abc.ini"), AbcIni));
        // One leftover for each job below: a backup of the event file for the import, the PDF for
        // the print. The ending is ".saving-" with six letters or digits.
        const QStringList leftovers{QStringLiteral("tkbak20240229.cds.saving-a1B2c3"), QStringLiteral("t.pdf.saving-Zz09aB")};
        // Near misses, each off in one respect: a finished backup, five characters instead of six,
        // no date in the backup's name, no ".saving-", an output that is not this job's, and an
        // unrelated file.
        const QStringList kept{QStringLiteral("tkbak20240229.cds"), QStringLiteral("tkbak20240229.cds.saving-a1B2c"),
                               QStringLiteral("tkbak-notes.cds.saving-a1B2c3"), QStringLiteral("t.pdf.a1B2c3"),
                               QStringLiteral("other.pdf.saving-a1B2c3"), QStringLiteral("notes.txt")};
        for (const QString &name : leftovers + kept)
            QVERIFY(TestSupport::writeFile(dir + u'/' + name, "partial"));
        Run r = tarnwick({QStringLiteral("--import-ics"), QStringLiteral("one.ics"), QStringLiteral("--events"),
                          QStringLiteral("ev.cds"), QStringLiteral("--from"), QStringLiteral("2025-01-01"),
                          QStringLiteral("--to"), QStringLiteral("2025-12-31")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        r = tarnwick({QStringLiteral("--print"), QStringLiteral("monthly"), QStringLiteral("--pdf"), QStringLiteral("t.pdf"),
                      QStringLiteral("--ini"), QStringLiteral("abc.ini")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Checked only after both jobs have run, as each removes the leftovers of its own files.
        for (const QString &name : leftovers)
            QVERIFY2(!QFileInfo::exists(dir + u'/' + name), qPrintable(name));
        // The content is compared too, so a file that was emptied or written anew does not pass as
        // kept.
        for (const QString &name : kept)
            QVERIFY2(TestSupport::readFile(dir + u'/' + name) == "partial", qPrintable(name));
    }

    // A PDF job killed at any moment leaves the old PDF or a whole new one,
    // and at most a temporary file that the next job removes.
    void killedPdfJobLeavesNothingAfterTheNextJob()
    {
        // One full run gives a whole PDF and the time a run takes; then twelve runs are killed at
        // random moments, and a last one has to tidy up.
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/abc.ini"), AbcIni));
        const QStringList args{QStringLiteral("--print"), QStringLiteral("monthly"), QStringLiteral("--pdf"),
                               QStringLiteral("t.pdf"), QStringLiteral("--ini"), QStringLiteral("abc.ini"),
                               QStringLiteral("--from"), QStringLiteral("2025-01"), QStringLiteral("--to"),
                               QStringLiteral("2025-06")};
        QElapsedTimer whole;
        whole.start();
        Run r = tarnwick(args);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The floor of 20 ms keeps the range for the random delays useful even if the clock shows
        // almost nothing.
        const qint64 runMs = qMax<qint64>(whole.elapsed(), 20);
        const QByteArray complete = TestSupport::readFile(dir + QStringLiteral("/t.pdf"));
        QVERIFY(complete.startsWith("%PDF-"));
        // A fixed seed draws the same sequence each time; the delays still scale with the measured
        // run time.
        QRandomGenerator random(20270104);
        for (int kill = 0; kill < 12; ++kill) {
            QProcess p;
            p.setProcessEnvironment(environment());
            p.setWorkingDirectory(dir);
            p.start(QStringLiteral(TK_TARNWICK), args);
            QVERIFY(p.waitForStarted(10000));
            // The delay reaches a quarter beyond the measured time, so late steps are hit even
            // when a run is slower. With runMs = 400 it lies between 0 and 499 ms.
            QTest::qWait(int(random.bounded(runMs + runMs / 4)));
            p.kill(); // SIGKILL, while it still runs
            // The process must be gone before the folder is read, or the file could still change
            // between the checks.
            p.waitForFinished(10000);
            // t.pdf exists since the first run, so it must be there after a kill at any moment:
            // either the old file or a complete new one.
            const QByteArray now = TestSupport::readFile(dir + QStringLiteral("/t.pdf"));
            // A PDF ends with the mark %%EOF; a file cut off while being written has the right
            // beginning but lacks that end.
            QVERIFY2(now.startsWith("%PDF-") && now.trimmed().endsWith("%%EOF"), "the PDF is not whole after a kill");
            // Besides the two known files only temporary files of this output may lie here, and
            // hidden ones are listed as well.
            for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
                QVERIFY2(name == QLatin1String("t.pdf") || name == QLatin1String("abc.ini")
                             || name.startsWith(QLatin1String("t.pdf.saving-")),
                         qPrintable(name));
        }
        r = tarnwick(args);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // An exact list in name order: the leftovers of up to twelve kills must be gone, not just
        // the latest one.
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), (QStringList{"abc.ini", "t.pdf"}));
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so the code moc generates for it has to be
// included after it, as the last line does.
TK_TEST_CLASS(CommandLineProgramTests)
#include "tst_cmdline_program.moc"
