// --help, --version and a mistyped option, as a script or a newcomer at a
// terminal without a display meets them: the three programs answer on their
// own streams with the right exit status, never touch the display, and never
// take an option for a file name.
#include "ProgramHome.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

struct Run {
    int code = -1; // -1: did not end in time, -2: crashed
    QString out, err;
};

QString programPath(const QString &name)
{
    if (name == QLatin1String("tarnwick"))
        return QStringLiteral(TK_TARNWICK);
    if (name == QLatin1String("vendal"))
        return QStringLiteral(TK_VENDAL);
    return QStringLiteral(TK_MORVANE);
}

// Every file below root, as paths relative to it.
QStringList filesBelow(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

} // namespace

class HelpProgramTests : public QObject {
    Q_OBJECT
    QString root;

    // A terminal without any display: no X, no Wayland, no platform chosen.
    Run run(const QString &program, const QStringList &args)
    {
        QProcessEnvironment env = ProgramHome::freshHome(root);
        for (const char *var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(var));
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(root + QStringLiteral("/work"));
        p.start(programPath(program), args);
        Run r;
        if (!p.waitForStarted(10000))
            return r;
        p.closeWriteChannel();
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished(10000);
            return r;
        }
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

private slots:
    void init()
    {
        root = ProgramHome::freshRoot(QTest::currentTestFunction());
        QDir().mkpath(root + QStringLiteral("/work"));
    }

    // Each program's help names and explains every option it takes: a line
    // that starts with the option (and its value) and goes on with a sentence.
    void helpExplainsEveryOption_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("tarnwick") << "tarnwick"
                                  << QStringList{"/D<events>", "/I<schedule>", "/G", "/R", "/V", "/X", "date",
                                                 "--print FORMAT", "--pdf FILE", "--ini SCHEDULE",
                                                 "--events EVENTFILE", "--paper", "--landscape", "--title TEXT",
                                                 "--import-ics FILE", "--export-ics FILE", "--from", "--to",
                                                 "--my-duty", "--member FILE", "--hours", "--csv FILE",
                                                 "--help", "--version"};
        QTest::newRow("vendal") << "vendal" << QStringList{"schedule.ini", "--help", "--version"};
        QTest::newRow("morvane") << "morvane"
                                 << QStringList{"/I<schedule>", "/O<folder>", "--export", "--ini FILE", "--out DIR",
                                                "--from", "--to", "--format", "--scheme", "--standard", "--plain",
                                                "--publish URL", "--platoons", "--user NAME", "--password-stdin",
                                                "--help", "--version"};
    }
    void helpExplainsEveryOption()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, options);
        const Run r = run(program, {QStringLiteral("--help")});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        QVERIFY2(r.out.startsWith(QStringLiteral("Usage: %1 ").arg(program)), qPrintable(r.out));
        for (const QString &option : options) {
            const QRegularExpression explained(QStringLiteral("^  %1( \\S+)? +[A-Z][a-z]").arg(QRegularExpression::escape(option)),
                                               QRegularExpression::MultilineOption);
            QVERIFY2(r.out.contains(explained), qPrintable(option + QStringLiteral(" is not explained:\n") + r.out));
        }
        QVERIFY(r.out.contains(QStringLiteral("Exit status: ")));
        // It reads in an 80-column terminal.
        for (const QString &line : r.out.split(QLatin1Char('\n')))
            QVERIFY2(line.size() < 80, qPrintable(line));
        // Nothing was made or opened for it: no schedule named "--help.ini", no data folder.
        QCOMPARE(filesBelow(root), QStringList());
    }

    void versionNamesTheSuite_data()
    {
        QTest::addColumn<QString>("program");
        for (const char *p : {"tarnwick", "vendal", "morvane"})
            QTest::newRow(p) << QString::fromLatin1(p);
    }
    void versionNamesTheSuite()
    {
        QFETCH(QString, program);
        const Run r = run(program, {QStringLiteral("--version")});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringLiteral("%1 %2\n").arg(program, QStringLiteral(TK_SUITE_VERSION)));
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        QCOMPARE(filesBelow(root), QStringList());
    }

    // An option no usage of the program knows is named, with status 2, before
    // any window or job: the window's switches beside it change nothing.
    void unknownOptionIsNamed_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("named");
        QTest::newRow("tarnwick alone") << "tarnwick" << QStringList{"--no-such-option"} << "--no-such-option";
        QTest::newRow("tarnwick with window switches")
            << "tarnwick" << QStringList{"/X", "--centre", "1/2/2025"} << "--centre";
        QTest::newRow("tarnwick a job's option misspelt")
            << "tarnwick" << QStringList{"--print", "monthly", "--pfd", "x.pdf"} << "--pfd";
        QTest::newRow("tarnwick with a value") << "tarnwick" << QStringList{"--paper=a4"} << "--paper=a4";
        QTest::newRow("vendal instead of a file") << "vendal" << QStringList{"--help.ini"} << "--help.ini";
        QTest::newRow("vendal with a file") << "vendal" << QStringList{"a.ini", "--geometry"} << "--geometry";
        QTest::newRow("morvane window") << "morvane" << QStringList{"/Ox/", "--verbose"} << "--verbose";
        QTest::newRow("morvane export") << "morvane" << QStringList{"--export", "--stanard"} << "--stanard";
    }
    void unknownOptionIsNamed()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(QString, named);
        const Run r = run(program, args);
        QCOMPARE(r.code, 2);
        QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
        QVERIFY2(r.err.startsWith(QStringLiteral("%1: unknown option %2\n").arg(program, named)), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("%1 --help").arg(program)), qPrintable(r.err));
        QCOMPARE(filesBelow(root), QStringList());
    }

    // A job's own options still reach the job: it answers them itself.
    void knownOptionsStillReachTheJob()
    {
        const Run r = run(QStringLiteral("morvane"), {QStringLiteral("--publish=http://example.org/{platoon}/")});
        QVERIFY2(!r.err.contains(QStringLiteral("unknown option")), qPrintable(r.err));
        QVERIFY2(r.code != 0, qPrintable(r.out)); // a remote http:// address is refused by the job
        const Run print = run(QStringLiteral("tarnwick"), {QStringLiteral("--print"), QStringLiteral("weekly"),
                                                           QStringLiteral("--pdf"), QStringLiteral("x.pdf")});
        QCOMPARE(print.code, 2);
        QVERIFY2(!print.err.contains(QStringLiteral("unknown option")), qPrintable(print.err));
    }
};

TK_TEST_CLASS(HelpProgramTests)
#include "tst_help_program.moc"
