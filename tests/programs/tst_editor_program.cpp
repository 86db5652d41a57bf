// The schedule editor writes only through its save dialog, so it is driven as
// a user drives it: on a virtual X display of its own, with keys sent by
// xdotool through File > Save As... (or Save), a path typed into the dialog and
// File > Exit. The file it leaves is compared byte for byte with texts worked
// out by hand from the file rules: which keys the editor writes, in which
// order, dates in the user's short date format (M/d/yyyy for US English),
// colours by name, and every line it does not own kept as it was.
#include "ProgramHome.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

// Every wait below is bounded; together they stay far below ctest's timeout.
constexpr int StartTimeoutMs = 60000; // the sanitizer build starts slowly
constexpr int StepTimeoutMs = 20000;
constexpr int ToolTimeoutMs = 10000;

// Ends a process we started, however the test left it.
void stop(QProcess &p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(3000)) {
        p.kill();
        p.waitForFinished(3000);
    }
}

// An X server for one test: Xvfb chooses a free display number and writes
// it to the descriptor -displayfd names (here its standard output) once it
// accepts clients, so there is neither a guessed number nor a fixed sleep.
class VirtualDisplay {
public:
    ~VirtualDisplay() { stop(m_server); }

    // The server's messages go to `log`: a pipe nobody reads could fill
    // up and stop it.
    bool start(const QString &xvfb, const QString &log, QString *error)
    {
        m_server.setStandardErrorFile(log);
        m_server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                              QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp")});
        if (!m_server.waitForStarted(ToolTimeoutMs)) {
            *error = QStringLiteral("Xvfb did not start: ") + m_server.errorString();
            return false;
        }
        QByteArray out;
        const QDeadlineTimer deadline(StepTimeoutMs);
        while (!out.contains('\n') && !deadline.hasExpired() && m_server.state() == QProcess::Running) {
            m_server.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
            out += m_server.readAllStandardOutput();
        }
        bool ok = false;
        const int number = out.trimmed().toInt(&ok);
        if (!out.contains('\n') || !ok) {
            *error = QStringLiteral("Xvfb gave no display number; it said: ")
                + QString::fromLocal8Bit(TestSupport::readFile(log));
            return false;
        }
        m_name = QStringLiteral(":%1").arg(number);
        return true;
    }

    QString name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};

// An environment that reaches only the virtual display: no session bus,
// desktop theme or input method of the machine's user may change the
// dialogs or swallow keys.
QProcessEnvironment onDisplay(QProcessEnvironment env, const QString &display)
{
    for (const char *var : {"XAUTHORITY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE",
                            "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                            "GNOME_DESKTOP_SESSION_ID", "DBUS_SESSION_BUS_ADDRESS", "QT_IM_MODULE", "XMODIFIERS",
                            "GTK_IM_MODULE"})
        env.remove(QString::fromLatin1(var));
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    env.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("0"));
    // In the sanitizer build: libxkbcommon-x11 copies the X server's atom
    // names, which are not NUL-terminated, with strndup and a length; strict
    // string checks read such a string to its end and stop the program
    // before its window opens. Only that one interceptor is left out.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    if (!asan.isEmpty())
        env.insert(QStringLiteral("ASAN_OPTIONS"), asan + QStringLiteral(":intercept_strndup=0"));
    return env;
}

// A window title as an anchored POSIX extended expression (xdotool's).
QString exactTitle(const QString &title)
{
    QString out = QStringLiteral("^");
    for (const QChar c : title) {
        if (QStringLiteral(".[]()*+?{}|^$\\").contains(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out + QLatin1Char('$');
}

// Keys and window look-ups on the virtual display. Keys go through the XTEST
// extension to the window that has the input focus; there is no window
// manager, so the focus is set explicitly before each window is typed into.
class Xdo {
public:
    // The waits end early when `program` has ended: nothing more will show.
    Xdo(const QString &tool, const QProcessEnvironment &env, const QProcess &program)
        : m_tool(tool), m_env(env), m_program(program)
    {
    }

    bool run(const QStringList &args, QByteArray *out = nullptr)
    {
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.start(m_tool, args);
        if (!p.waitForFinished(ToolTimeoutMs)) {
            stop(p);
            m_lastError = QStringLiteral("xdotool %1 did not finish").arg(args.join(u' '));
            return false;
        }
        if (out)
            *out = p.readAllStandardOutput();
        m_lastError = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // The mapped windows whose title is exactly `title`.
    QStringList windows(const QString &title)
    {
        QByteArray out;
        if (!run({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), exactTitle(title)},
                 &out))
            return {}; // xdotool reports "none found" as a failure
        return QString::fromLatin1(out).split(u'\n', Qt::SkipEmptyParts);
    }

    // Polls until a window titled `title` other than those in `known` is
    // mapped; its id, or empty after `timeoutMs`.
    QString waitForWindow(const QString &title, const QStringList &known, int timeoutMs)
    {
        const QDeadlineTimer deadline(timeoutMs);
        do {
            for (const QString &id : windows(title))
                if (!known.contains(id))
                    return id;
            QTest::qWait(50);
        } while (!deadline.hasExpired() && m_program.state() != QProcess::NotRunning);
        return {};
    }

    bool waitUntilGone(const QString &title, int timeoutMs)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (!windows(title).isEmpty()) {
            if (deadline.hasExpired() || m_program.state() == QProcess::NotRunning)
                return false;
            QTest::qWait(50);
        }
        return true;
    }

    bool focus(const QString &window)
    {
        return run({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    }
    bool keys(const QStringList &keys) { return run(QStringList{QStringLiteral("key")} + keys); }
    bool type(const QString &text) { return run({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text}); }

    QString lastError() const { return m_lastError; }

    // The titles of the mapped windows, for a failure message.
    QString describeWindows()
    {
        QByteArray out;
        run({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QStringLiteral("."),
             QStringLiteral("getwindowname"), QStringLiteral("%@")},
            &out);
        return QString::fromUtf8(out).trimmed().replace(u'\n', QStringLiteral(" | "));
    }

private:
    QString m_tool;
    QProcessEnvironment m_env;
    const QProcess &m_program;
    QString m_lastError;
};

const QString SaveDialogTitle = QStringLiteral("Save INI File");

// The editor's source file for every case: CRLF line ends and a
// Windows-1252 byte (0xE9) in a calendar key, as files from Windows come.
// Start date 5 March 2024 written with leading zeros; colours in odd case,
// Grey for Gray and Gold, which the editor does not know.
const QByteArray SourceFile = "; Written by hand\r\n"
                              "[Shift Schedule]\r\n"
                              "NumberOfPlatoons=4\r\n"
                              "DaysInRotation=8\r\n"
                              "ShiftRotation=AABBCCDD\r\n"
                              "StartDate=03/05/2024\r\n"
                              "\r\n"
                              "[Config]\r\n"
                              "ShowDOW=0\r\n"
                              "DateFormat=MM/dd/yyyy\r\n"
                              "Title=Caf\xE9 Rota\r\n"
                              "\r\n"
                              "[Colors]\r\n"
                              "APlt=red\r\n"
                              "AInv=White\r\n"
                              "BPlt=Gold\r\n"
                              "BInv=White\r\n"
                              "CPlt=Grey\r\n"
                              "CInv=Black\r\n"
                              "DPlt=Aqua\r\n"
                              "DInv=Black\r\n"
                              "EPlt=Olive\r\n"
                              "BkGr=Cream\r\n";

struct Save {
    enum class Command { Save, SaveAs };
    Command command = Command::SaveAs;
    QString typedPath;       // typed into the dialog; empty keeps the proposed name
    bool replaces = false;   // the dialog asks before replacing an existing file
    QString presetKey;       // chosen from the Presets menu before saving, when set
    bool firstStart = false; // started without a file name, on no schedule file
};

} // namespace

using ProgramHome::freshHome;
using ProgramHome::freshRoot;

class EditorProgramTests : public QObject {
    Q_OBJECT

    QString m_xvfb;
    QString m_xdotool;

    // Starts the editor on root/in.ini on a display of its own, saves as
    // `save` says, leaves through File > Exit and waits for the program to end.
    void saveThroughDialog(const QString &root, const Save &save)
    {
        VirtualDisplay display;
        QString error;
        QVERIFY2(display.start(m_xvfb, root + QStringLiteral("/xvfb.log"), &error), qPrintable(error));
        const QProcessEnvironment env = onDisplay(freshHome(root), display.name());

        QProcess vendal;
        vendal.setProcessEnvironment(env);
        vendal.setWorkingDirectory(root);
        const QString log = root + QStringLiteral("/vendal.log");
        vendal.setStandardOutputFile(QProcess::nullDevice());
        vendal.setStandardErrorFile(log);
        vendal.start(QStringLiteral(TK_VENDAL), save.firstStart ? QStringList() : QStringList{QStringLiteral("in.ini")});
        QVERIFY2(vendal.waitForStarted(ToolTimeoutMs), qPrintable(vendal.errorString()));
        struct Ender {
            QProcess &p;
            ~Ender() { stop(p); }
        } ender{vendal};
        auto said = [&log] { return QString::fromLocal8Bit(TestSupport::readFile(log)); };
        Xdo xdo(m_xdotool, env, vendal);

        const QString title = save.firstStart ? QStringLiteral("Vendal: Tarnwick.ini") : QStringLiteral("Vendal: in.ini");
        const QString window = xdo.waitForWindow(title, {}, StartTimeoutMs);
        QVERIFY2(!window.isEmpty(), qPrintable(QStringLiteral("no editor window; it said: ") + said()));
        if (!save.presetKey.isEmpty()) {
            QVERIFY2(xdo.focus(window), qPrintable(xdo.lastError()));
            QVERIFY2(xdo.keys({QStringLiteral("alt+p"), save.presetKey}), qPrintable(xdo.lastError()));
        }

        // File, then the item's access key; the open menu takes the keys
        // that follow even before the X server knows about it.
        QVERIFY2(xdo.focus(window), qPrintable(xdo.lastError()));
        QVERIFY2(xdo.keys({QStringLiteral("alt+f"),
                           save.command == Save::Command::SaveAs ? QStringLiteral("a") : QStringLiteral("s")}),
                 qPrintable(xdo.lastError()));
        const QString dialog = xdo.waitForWindow(SaveDialogTitle, {}, StepTimeoutMs);
        QVERIFY2(!dialog.isEmpty(), qPrintable(QStringLiteral("no save dialog; the editor said: ") + said()));
        QVERIFY2(xdo.focus(dialog), qPrintable(xdo.lastError()));
        if (!save.typedPath.isEmpty()) {
            // Select the proposal (if any) so the typed path replaces it.
            QVERIFY2(xdo.keys({QStringLiteral("ctrl+a")}), qPrintable(xdo.lastError()));
            QVERIFY2(xdo.type(save.typedPath), qPrintable(xdo.lastError()));
        }
        QVERIFY2(xdo.keys({QStringLiteral("Return")}), qPrintable(xdo.lastError()));
        if (save.replaces) {
            // The question carries the dialog's title; No is preselected.
            const QString question = xdo.waitForWindow(SaveDialogTitle, {dialog}, StepTimeoutMs);
            QVERIFY2(!question.isEmpty(), "the dialog did not ask before replacing the file");
            QVERIFY2(xdo.focus(question), qPrintable(xdo.lastError()));
            QVERIFY2(xdo.keys({QStringLiteral("alt+y")}), qPrintable(xdo.lastError()));
        }
        QVERIFY2(xdo.waitUntilGone(SaveDialogTitle, StepTimeoutMs), "the save dialog stayed open");

        // A failed save shows a message box, which keeps the program from
        // ending: the wait below fails then, naming the windows on screen.
        QVERIFY2(xdo.focus(window), qPrintable(xdo.lastError()));
        QVERIFY2(xdo.keys({QStringLiteral("alt+f"), QStringLiteral("x")}), qPrintable(xdo.lastError()));
        QVERIFY2(vendal.waitForFinished(StepTimeoutMs),
                 qPrintable(QStringLiteral("the editor did not end after File > Exit; windows: ")
                            + xdo.describeWindows()));
        QVERIFY2(vendal.exitStatus() == QProcess::NormalExit && vendal.exitCode() == 0,
                 qPrintable(QStringLiteral("the editor ended with status %1; it said: %2")
                                .arg(vendal.exitStatus() == QProcess::NormalExit ? vendal.exitCode() : -1)
                                .arg(said())));
    }

private slots:
    void initTestCase()
    {
        m_xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (m_xvfb.isEmpty() || m_xdotool.isEmpty())
            QSKIP("the editor is driven on a virtual X display: install the xvfb and xdotool packages "
                  "(scripts/common.sh lists them)");
    }

    // Save As... to a file that does not exist yet: it holds only the
    // editor's keys, in the order it writes them, with the values it read.
    // 4 letter platoons write the pairs A to D and no E; the colours were
    // not changed, so no BkGr or LdTr. The new file's lines end in LF and
    // each new section follows a blank line, as the profile writer lays out
    // what it adds.
    void saveAsCreatesFileWithTheEditorsKeysOnly()
    {
        const QString root = freshRoot("vendal-new");
        QVERIFY(TestSupport::writeFile(root + QStringLiteral("/in.ini"), SourceFile));
        saveThroughDialog(root, {Save::Command::SaveAs, root + QStringLiteral("/saved.ini"), false});
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(TestSupport::readFile(root + QStringLiteral("/saved.ini")),
                 QByteArray("[Shift Schedule]\n"
                            "NumberOfPlatoons=4\n"
                            "DaysInRotation=8\n"
                            "ShiftRotation=AABBCCDD\n"
                            "StartDate=3/5/2024\n"
                            "\n"
                            "[Config]\n"
                            "DateFormat=M/d/yyyy\n"
                            "\n"
                            "[Colors]\n"
                            "APlt=Red\n"
                            "AInv=White\n"
                            "BPlt=Window\n"
                            "BInv=White\n"
                            "CPlt=Gray\n"
                            "CInv=Black\n"
                            "DPlt=Aqua\n"
                            "DInv=Black\n"));
        QCOMPARE(TestSupport::readFile(root + QStringLiteral("/in.ini")), SourceFile);
    }

    // A new user's first start: no schedule file anywhere, Presets > 24/48,
    // File > Save keeping the proposed name. The schedule file appears in the
    // data folder the calendar reads, with the three platoons in red, blue
    // and green from the first of this month.
    void firstStartPresetSavesAColouredSchedule()
    {
        const QString root = freshRoot("vendal-first");
        saveThroughDialog(root, {Save::Command::Save, QString(), false, QStringLiteral("2"), true});
        if (QTest::currentTestFailed())
            return;

        // The program runs in UTC.
        const QDate today = QDateTime::currentDateTimeUtc().date();
        const QDate first(today.year(), today.month(), 1);
        const QByteArray start = QStringLiteral("%1/1/%2").arg(first.month()).arg(first.year()).toLatin1();
        QCOMPARE(TestSupport::readFile(root + QStringLiteral("/home/.local/share/Bramholt/Tarnwick6/Tarnwick.ini")),
                 QByteArray("[Shift Schedule]\n"
                            "NumberOfPlatoons=3\n"
                            "DaysInRotation=3\n"
                            "ShiftRotation=ABC\n"
                            "StartDate=") + start + QByteArray("\n"
                                                              "\n"
                                                              "[Config]\n"
                                                              "DateFormat=M/d/yyyy\n"
                                                              "\n"
                                                              "[Colors]\n"
                                                              "APlt=Red\n"
                                                              "AInv=White\n"
                                                              "BPlt=Blue\n"
                                                              "BInv=White\n"
                                                              "CPlt=Green\n"
                                                              "CInv=White\n"));
    }

    // Save As... onto another schedule file, confirming the replacement: its
    // own lines stay byte for byte (CRLF, comment, a lower-case section name,
    // blanks around a key, a Windows-1252 byte, the calendar's keys and
    // sections, BkGr and LdTr), the editor's keys take the edited file's
    // values where they stand, and the ones it lacked join the end of their
    // section, before the blank line.
    void saveAsIntoOtherFileKeepsItsOtherLines()
    {
        const QString root = freshRoot("vendal-other");
        QVERIFY(TestSupport::writeFile(root + QStringLiteral("/in.ini"), SourceFile));
        const QString target = root + QStringLiteral("/target.ini");
        QVERIFY(TestSupport::writeFile(target, "; North station\r\n"
                                               "[shift schedule]\r\n"
                                               "NumberOfPlatoons=3\r\n"
                                               "DaysInRotation=24\r\n"
                                               "ShiftRotation=ACABABABCBCACACABABCBCBC\r\n"
                                               "StartDate=12/30/1975\r\n"
                                               "\r\n"
                                               "[Config]\r\n"
                                               "ShowDOW=0\r\n"
                                               "DateFormat=d/M/yyyy\r\n"
                                               "  Title = North  Station \r\n"
                                               "WalTitle2=Caf\xE9 du Port\r\n"
                                               "FormWidth=$1F4\r\n"
                                               "\r\n"
                                               "[Fonts]\r\n"
                                               "HdrFontName=DejaVu Sans\r\n"
                                               "\r\n"
                                               "[Colors]\r\n"
                                               "BkGr=Navy\r\n"
                                               "APlt=Maroon\r\n"
                                               "EPlt=Olive\r\n"
                                               "DPlt=Teal\r\n"
                                               "LdTr=silver\r\n"
                                               "GridColor=Black\r\n"
                                               "\r\n"
                                               "[Vista]\r\n"
                                               "Transparency=220\r\n"));
        saveThroughDialog(root, {Save::Command::SaveAs, target, true});
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(TestSupport::readFile(target), QByteArray("; North station\r\n"
                                                           "[shift schedule]\r\n"
                                                           "NumberOfPlatoons=4\r\n"
                                                           "DaysInRotation=8\r\n"
                                                           "ShiftRotation=AABBCCDD\r\n"
                                                           "StartDate=3/5/2024\r\n"
                                                           "\r\n"
                                                           "[Config]\r\n"
                                                           "ShowDOW=0\r\n"
                                                           "DateFormat=M/d/yyyy\r\n"
                                                           "  Title = North  Station \r\n"
                                                           "WalTitle2=Caf\xE9 du Port\r\n"
                                                           "FormWidth=$1F4\r\n"
                                                           "\r\n"
                                                           "[Fonts]\r\n"
                                                           "HdrFontName=DejaVu Sans\r\n"
                                                           "\r\n"
                                                           "[Colors]\r\n"
                                                           "BkGr=Navy\r\n"
                                                           "APlt=Red\r\n"
                                                           "EPlt=Olive\r\n"
                                                           "DPlt=Aqua\r\n"
                                                           "LdTr=silver\r\n"
                                                           "GridColor=Black\r\n"
                                                           "AInv=White\r\n"
                                                           "BPlt=Window\r\n"
                                                           "BInv=White\r\n"
                                                           "CPlt=Gray\r\n"
                                                           "CInv=Black\r\n"
                                                           "DInv=Black\r\n"
                                                           "\r\n"
                                                           "[Vista]\r\n"
                                                           "Transparency=220\r\n"));
        QCOMPARE(TestSupport::readFile(root + QStringLiteral("/in.ini")), SourceFile);
    }

    // Save onto the file being edited, keeping the proposed name: only the
    // values that read differently from how the editor writes them change
    // (start date, date format, colour names); EPlt (a fifth platoon) and
    // BkGr are not the editor's to write here and stay.
    void saveRewritesOwnFileInPlace()
    {
        const QString root = freshRoot("vendal-own");
        QVERIFY(TestSupport::writeFile(root + QStringLiteral("/in.ini"), SourceFile));
        saveThroughDialog(root, {Save::Command::Save, QString(), true});
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(TestSupport::readFile(root + QStringLiteral("/in.ini")), QByteArray("; Written by hand\r\n"
                                                                                     "[Shift Schedule]\r\n"
                                                                                     "NumberOfPlatoons=4\r\n"
                                                                                     "DaysInRotation=8\r\n"
                                                                                     "ShiftRotation=AABBCCDD\r\n"
                                                                                     "StartDate=3/5/2024\r\n"
                                                                                     "\r\n"
                                                                                     "[Config]\r\n"
                                                                                     "ShowDOW=0\r\n"
                                                                                     "DateFormat=M/d/yyyy\r\n"
                                                                                     "Title=Caf\xE9 Rota\r\n"
                                                                                     "\r\n"
                                                                                     "[Colors]\r\n"
                                                                                     "APlt=Red\r\n"
                                                                                     "AInv=White\r\n"
                                                                                     "BPlt=Window\r\n"
                                                                                     "BInv=White\r\n"
                                                                                     "CPlt=Gray\r\n"
                                                                                     "CInv=Black\r\n"
                                                                                     "DPlt=Aqua\r\n"
                                                                                     "DInv=Black\r\n"
                                                                                     "EPlt=Olive\r\n"
                                                                                     "BkGr=Cream\r\n"));
    }
};

TK_TEST_CLASS(EditorProgramTests)
#include "tst_editor_program.moc"
