// The shipped programs under a file size limit (as `ulimit -f` sets one): a
// save that does not fit fails with the system's reason, the old file stays
// as it was and no temporary file is left; the program goes on until the
// user ends it. The signal the limit raises is set back to its default for
// each program, as a shell starts it, so only the program itself can keep it
// from ending the process. The calendar's end that cannot write its event
// file says so by its exit status too.
#include "Desktop.h"
#include "ProgramHome.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace Desktop;
using ProgramHome::freshHome;
using ProgramHome::freshRoot;

namespace {

// Files the program writes may hold at most `bytes` bytes.
void limitFileSize(QProcess &p, rlim_t bytes)
{
    p.setChildProcessModifier([bytes] {
        // Only async-signal-safe calls between fork and exec.
        std::signal(SIGXFSZ, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGXFSZ);
        sigprocmask(SIG_UNBLOCK, &set, nullptr);
        const rlimit limit{bytes, bytes};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
}

// Names in `folder` that a save left behind ("<file>.saving-XXXXXX").
QStringList leftovers(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.saving-*")}, QDir::Files | QDir::Hidden);
}

// The system's text for EFBIG, written out here rather than asked of the
// library the programs use.
const QString FileTooLarge = QStringLiteral("File too large");

} // namespace

class FileLimitTests : public QObject {
    Q_OBJECT

    QString m_xvfb;
    QString m_xdotool;

    bool haveDisplayTools()
    {
        m_xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        return !m_xvfb.isEmpty() && !m_xdotool.isEmpty();
    }

private slots:
    // The exporter's command line: a century of duty days (about 1 MB per
    // platoon) against a 64 KiB limit.
    void exporterReportsTheLimitAndKeepsOldFiles()
    {
        const QString root = freshRoot("limit-morvane");
        QVERIFY(TestSupport::writeFile(root + QStringLiteral("/two.ini"),
                                       "[Shift Schedule]\r\nNumberOfPlatoons=2\r\nDaysInRotation=2\r\n"
                                       "ShiftRotation=AB\r\nStartDate=1/1/2000\r\n"));
        const QString out = root + QStringLiteral("/out");
        QVERIFY(QDir().mkpath(out));
        QVERIFY(TestSupport::writeFile(out + QStringLiteral("/A-Platoon.csv"), "old A\r\n"));
        QVERIFY(TestSupport::writeFile(out + QStringLiteral("/B-Platoon.csv"), "old B\r\n"));

        QProcess p;
        p.setProcessEnvironment(freshHome(root));
        p.setWorkingDirectory(root);
        limitFileSize(p, 64 * 1024);
        p.start(QStringLiteral(TK_MORVANE), {"--export", "--ini", "two.ini", "--out", "out", "--from", "2000-01-01",
                                             "--to", "2099-12-31", "--format", "csv", "--scheme", "pre"});
        QVERIFY(p.waitForFinished(60000));
        const QString said = QString::fromLocal8Bit(p.readAllStandardError());
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() != 0, qPrintable(ended(p, said)));
        QVERIFY2(said.contains(QStringLiteral("A-Platoon.csv")) && said.contains(FileTooLarge), qPrintable(said));
        QCOMPARE(TestSupport::readFile(out + QStringLiteral("/A-Platoon.csv")), QByteArray("old A\r\n"));
        QCOMPARE(TestSupport::readFile(out + QStringLiteral("/B-Platoon.csv")), QByteArray("old B\r\n"));
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden),
                 QStringList({QStringLiteral("A-Platoon.csv"), QStringLiteral("B-Platoon.csv")}));
    }

    // The calendar merges a second event file into its own under a limit of
    // its own file's size: the merge's save fails with a message, the event
    // file stays; at File > Exit the changed events cannot be written either:
    // Retry is offered and fails again, Quit tries beside the file, which
    // fails too; that is shown and ends the program with status 1.
    void calendarMergeAndEndUnderLimit()
    {
        if (!haveDisplayTools())
            QSKIP("the calendar is driven on a virtual X display: install the xvfb and xdotool packages "
                  "(scripts/common.sh lists them)");
        const QString root = freshRoot("limit-tarnwick");
        const QString folder = root + QStringLiteral("/home/.local/share/Bramholt/Tarnwick6");
        const QString eventFile = folder + QStringLiteral("/tarnwick.cds");

        // A first start, without a limit, creates the event file; a copy of it is merged.
        {
            QProcessEnvironment env = freshHome(root);
            env.insert(QStringLiteral("TK_QUIT_AFTER_FIRST_PAINT"), QStringLiteral("1"));
            QProcess first;
            first.setProcessEnvironment(env);
            first.start(QStringLiteral(TK_TARNWICK), {});
            QVERIFY2(first.waitForFinished(StartTimeoutMs), "the first start did not end");
            QVERIFY2(first.exitStatus() == QProcess::NormalExit && first.exitCode() == 0,
                     qPrintable(ended(first, QString::fromLocal8Bit(first.readAllStandardError()))));
        }
        const QByteArray old = TestSupport::readFile(eventFile);
        QVERIFY2(!old.isEmpty(), "the first start wrote no event file");
        QVERIFY(TestSupport::writeFile(root + QStringLiteral("/other.cds"), old));

        ProgramOnDisplay session;
        QString error;
        QVERIFY2(session.open(m_xvfb, root, freshHome(root), &error), qPrintable(error));
        QProcess &tarnwick = session.program();
        limitFileSize(tarnwick, rlim_t(old.size()));
        QVERIFY2(session.start(QStringLiteral(TK_TARNWICK), {}, &error), qPrintable(error));
        Xdo xdo(m_xdotool, session.env(), tarnwick);
        // The question and the messages carry the program's name first, as the window does.
        // Each box answered is left out of the search for the next one.
        QStringList answered;
        auto answerBox = [&](const QString &what, const QString &key = QStringLiteral("Return")) {
            const QString box = xdo.waitForWindowStartingWith(QStringLiteral("Tarnwick - "), answered, StepTimeoutMs);
            if (box.isEmpty())
                return QStringLiteral("no %1; %2; windows: %3")
                    .arg(what, ended(tarnwick, session.said()), xdo.describeWindows());
            answered << box;
            if (!xdo.focus(box) || !xdo.keys({key}))
                return xdo.lastError();
            return QString();
        };

        const QString window = xdo.waitForWindow(QStringLiteral("Tarnwick"), {}, StartTimeoutMs);
        QVERIFY2(!window.isEmpty(),
                 qPrintable(QStringLiteral("no calendar window; ") + ended(tarnwick, session.said())));
        QVERIFY2(xdo.focus(window), qPrintable(xdo.lastError()));
        QVERIFY2(xdo.keys({QStringLiteral("alt+f"), QStringLiteral("m")}), qPrintable(xdo.lastError()));
        const QString dialogTitle = QStringLiteral("Merge Event/Message (.cds) File");
        const QString dialog = xdo.waitForWindow(dialogTitle, {}, StepTimeoutMs);
        QVERIFY2(!dialog.isEmpty(), qPrintable(QStringLiteral("no merge dialog; ") + ended(tarnwick, session.said())));
        QVERIFY2(xdo.focus(dialog), qPrintable(xdo.lastError()));
        QVERIFY2(xdo.keys({QStringLiteral("ctrl+a")}), qPrintable(xdo.lastError()));
        QVERIFY2(xdo.type(root + QStringLiteral("/other.cds")), qPrintable(xdo.lastError()));
        QVERIFY2(xdo.keys({QStringLiteral("Return")}), qPrintable(xdo.lastError()));
        QVERIFY2(xdo.waitUntilGone(dialogTitle, StepTimeoutMs), qPrintable(ended(tarnwick, session.said())));
        QString step = answerBox(QStringLiteral("merge question")); // Yes is preselected
        QVERIFY2(step.isEmpty(), qPrintable(step));
        step = answerBox(QStringLiteral("message that the merge was not saved"));
        QVERIFY2(step.isEmpty(), qPrintable(step));

        // A merge ends by showing the messages window (named after the event
        // file); it takes the focus, so the keys for File > Exit wait for it.
        QVERIFY2(!xdo.waitForWindowStartingWith(QStringLiteral("tarnwick - "), {}, StepTimeoutMs).isEmpty(),
                 qPrintable(QStringLiteral("no messages window after the merge; windows: ") + xdo.describeWindows()));
        QCOMPARE(TestSupport::readFile(eventFile), old);
        QCOMPARE(leftovers(folder), QStringList());
        QVERIFY2(tarnwick.state() == QProcess::Running, qPrintable(ended(tarnwick, session.said())));

        QVERIFY2(xdo.focus(window), qPrintable(xdo.lastError()));
        QVERIFY2(xdo.keys({QStringLiteral("alt+f"), QStringLiteral("x")}), qPrintable(xdo.lastError()));
        // The end asks before it gives up: Retry (preselected) fails again
        // under the limit and asks again; Quit then tries the numbered copy,
        // which does not fit either, and says the changes are lost.
        step = answerBox(QStringLiteral("question after the end's write failed"));
        QVERIFY2(step.isEmpty(), qPrintable(step));
        step = answerBox(QStringLiteral("question after the end's second try"), QStringLiteral("alt+q"));
        QVERIFY2(step.isEmpty(), qPrintable(step));
        step = answerBox(QStringLiteral("message that the events were not saved at the end"));
        QVERIFY2(step.isEmpty(), qPrintable(step));
        QVERIFY2(tarnwick.waitForFinished(StepTimeoutMs),
                 qPrintable(QStringLiteral("the calendar did not end; windows: ") + xdo.describeWindows()));
        QVERIFY2(tarnwick.exitStatus() == QProcess::NormalExit && tarnwick.exitCode() == 1,
                 qPrintable(ended(tarnwick, session.said())));
        QCOMPARE(TestSupport::readFile(eventFile), old);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("tarnwick.cds")}));
    }

    // The editor saves its own file under a limit smaller than that file:
    // the failure is shown, the file stays, and File > Exit ends the editor.
    void editorSaveUnderLimit()
    {
        if (!haveDisplayTools())
            QSKIP("the editor is driven on a virtual X display: install the xvfb and xdotool packages "
                  "(scripts/common.sh lists them)");
        const QString root = freshRoot("limit-vendal");
        const QByteArray source = "[Shift Schedule]\r\nNumberOfPlatoons=2\r\nDaysInRotation=2\r\n"
                                  "ShiftRotation=AB\r\nStartDate=03/05/2024\r\n";
        QVERIFY(TestSupport::writeFile(root + QStringLiteral("/in.ini"), source));

        ProgramOnDisplay session;
        QString error;
        QVERIFY2(session.open(m_xvfb, root, freshHome(root), &error), qPrintable(error));
        QProcess &vendal = session.program();
        vendal.setWorkingDirectory(root);
        limitFileSize(vendal, 32);
        QVERIFY2(session.start(QStringLiteral(TK_VENDAL), {QStringLiteral("in.ini")}, &error), qPrintable(error));
        Xdo xdo(m_xdotool, session.env(), vendal);

        const QString window = xdo.waitForWindow(QStringLiteral("Vendal: in.ini"), {}, StartTimeoutMs);
        QVERIFY2(!window.isEmpty(), qPrintable(QStringLiteral("no editor window; ") + ended(vendal, session.said())));
        QVERIFY2(xdo.focus(window), qPrintable(xdo.lastError()));
        QVERIFY2(xdo.keys({QStringLiteral("alt+f"), QStringLiteral("s")}), qPrintable(xdo.lastError()));
        const QString dialogTitle = QStringLiteral("Save INI File");
        const QString dialog = xdo.waitForWindow(dialogTitle, {}, StepTimeoutMs);
        QVERIFY2(!dialog.isEmpty(), qPrintable(QStringLiteral("no save dialog; ") + ended(vendal, session.said())));
        QVERIFY2(xdo.focus(dialog), qPrintable(xdo.lastError()));
        QVERIFY2(xdo.keys({QStringLiteral("Return")}), qPrintable(xdo.lastError()));
        // The dialog asks before replacing the file; No is preselected.
        const QString question = xdo.waitForWindow(dialogTitle, {dialog}, StepTimeoutMs);
        QVERIFY2(!question.isEmpty(), qPrintable(QStringLiteral("no question; ") + ended(vendal, session.said())));
        QVERIFY2(xdo.focus(question), qPrintable(xdo.lastError()));
        QVERIFY2(xdo.keys({QStringLiteral("alt+y")}), qPrintable(xdo.lastError()));
        const QString box = xdo.waitForWindow(QStringLiteral("Vendal"), {}, StepTimeoutMs);
        QVERIFY2(!box.isEmpty(), qPrintable(QStringLiteral("no message of the failed save; ")
                                            + ended(vendal, session.said()) + QStringLiteral("; windows: ")
                                            + xdo.describeWindows()));
        QCOMPARE(TestSupport::readFile(root + QStringLiteral("/in.ini")), source);
        QCOMPARE(leftovers(root), QStringList());
        QVERIFY2(xdo.focus(box), qPrintable(xdo.lastError()));
        QVERIFY2(xdo.keys({QStringLiteral("Return")}), qPrintable(xdo.lastError()));
        QVERIFY2(xdo.waitUntilGone(QStringLiteral("Vendal"), StepTimeoutMs), qPrintable(ended(vendal, session.said())));

        QVERIFY2(xdo.focus(window), qPrintable(xdo.lastError()));
        QVERIFY2(xdo.keys({QStringLiteral("alt+f"), QStringLiteral("x")}), qPrintable(xdo.lastError()));
        QVERIFY2(vendal.waitForFinished(StepTimeoutMs),
                 qPrintable(QStringLiteral("the editor did not end; windows: ") + xdo.describeWindows()));
        QVERIFY2(vendal.exitStatus() == QProcess::NormalExit, qPrintable(ended(vendal, session.said())));
        QCOMPARE(TestSupport::readFile(root + QStringLiteral("/in.ini")), source);
    }
};

TK_TEST_CLASS(FileLimitTests)
#include "tst_limits.moc"
