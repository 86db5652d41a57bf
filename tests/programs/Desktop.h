#pragma once
// A program driven as a user drives it: on a virtual X display of its own
// (Xvfb), with keys sent by xdotool to the window that has the focus.
#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>

namespace Desktop {

// Every wait below is bounded; together they stay far below ctest's timeout.
inline constexpr int StartTimeoutMs = 60000; // the sanitizer build starts slowly
inline constexpr int StepTimeoutMs = 20000;
inline constexpr int ToolTimeoutMs = 10000;

// Ends a process we started, however the test left it.
inline void stop(QProcess &p)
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
// -noreset: by default the server resets whenever its last client leaves,
// and each xdotool call is such a client; a reset that fell while the
// program was still connecting dropped it ("could not connect to display").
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
                              QStringLiteral("tcp"), QStringLiteral("-noreset")});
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
        // On a loaded machine a client that came at once was seen refused:
        // the display counts as started when its socket takes a connection.
        const QString socketPath = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
        while (!deadline.hasExpired()) {
            QLocalSocket probe;
            probe.connectToServer(socketPath);
            if (probe.waitForConnected(1000)) {
                probe.disconnectFromServer();
                return true;
            }
            QThread::msleep(50);
        }
        *error = QStringLiteral("Xvfb took no connection on %1; it said: ").arg(socketPath)
            + QString::fromLocal8Bit(TestSupport::readFile(log));
        return false;
    }

    QString name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};

// An environment that reaches only the virtual display: no session bus,
// desktop theme or input method of the machine's user may change the
// dialogs or swallow keys.
inline QProcessEnvironment onDisplay(QProcessEnvironment env, const QString &display)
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

// A program started on a virtual display of its own, its error output in
// ROOT/<program name>.log; it is stopped when this object goes, before its
// display.
class ProgramOnDisplay {
public:
    ~ProgramOnDisplay() { stop(m_program); }

    // Starts the display; the program's environment is then `home`, reaching only it.
    bool open(const QString &xvfb, const QString &root, const QProcessEnvironment &home, QString *error)
    {
        m_root = root;
        if (!m_display.start(xvfb, root + QStringLiteral("/xvfb.log"), error))
            return false;
        m_env = onDisplay(home, m_display.name());
        return true;
    }

    QProcess &program() { return m_program; } // for settings made before start()
    const QProcessEnvironment &env() const { return m_env; }

    bool start(const QString &path, const QStringList &args, QString *error)
    {
        m_log = m_root + u'/' + QFileInfo(path).baseName() + QStringLiteral(".log");
        m_program.setProcessEnvironment(m_env);
        m_program.setStandardOutputFile(QProcess::nullDevice());
        m_program.setStandardErrorFile(m_log);
        m_program.start(path, args);
        if (m_program.waitForStarted(ToolTimeoutMs))
            return true;
        *error = m_program.errorString();
        return false;
    }

    // What the program wrote to its error output so far.
    QString said() const { return QString::fromLocal8Bit(TestSupport::readFile(m_log)); }

private:
    VirtualDisplay m_display;
    QProcess m_program;
    QProcessEnvironment m_env;
    QString m_root;
    QString m_log;
};

// How a program ended, with what it wrote to its error output, for a failure message.
inline QString ended(const QProcess &p, const QString &said)
{
    return p.exitStatus() == QProcess::NormalExit
        ? QStringLiteral("exit status %1; it said: %2").arg(p.exitCode()).arg(said)
        : QStringLiteral("ended by a signal; it said: ") + said;
}

// A window title as an anchored POSIX extended expression (xdotool's).
inline QString exactTitle(const QString &title)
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
    QStringList windows(const QString &title) { return matching(exactTitle(title)); }

    // Polls until a window titled `title` other than those in `known` is
    // mapped; its id, or empty after `timeoutMs`.
    QString waitForWindow(const QString &title, const QStringList &known, int timeoutMs)
    {
        return waitForMatch(exactTitle(title), known, timeoutMs);
    }

    // The same for a title that begins with `start`.
    QString waitForWindowStartingWith(const QString &start, const QStringList &known, int timeoutMs)
    {
        QString pattern = exactTitle(start);
        pattern.chop(1); // the end anchor
        return waitForMatch(pattern, known, timeoutMs);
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
    // xdotool matches names ignoring case, so the messages window
    // ("tarnwick - 2 records") passed for a box titled "Tarnwick - ...":
    // each name is checked again here, case and all.
    QStringList matching(const QString &pattern)
    {
        QByteArray out;
        if (!run({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern}, &out))
            return {}; // xdotool reports "none found" as a failure
        const QRegularExpression exact(pattern);
        QStringList ids;
        for (const QString &id : QString::fromLatin1(out).split(u'\n', Qt::SkipEmptyParts)) {
            QByteArray name;
            if (run({QStringLiteral("getwindowname"), id}, &name)
                && exact.match(QString::fromUtf8(name).chopped(name.endsWith('\n') ? 1 : 0)).hasMatch())
                ids << id;
        }
        return ids;
    }

    QString waitForMatch(const QString &pattern, const QStringList &known, int timeoutMs)
    {
        const QDeadlineTimer deadline(timeoutMs);
        do {
            for (const QString &id : matching(pattern))
                if (!known.contains(id))
                    return id;
            QTest::qWait(50);
        } while (!deadline.hasExpired() && m_program.state() != QProcess::NotRunning);
        return {};
    }

    QString m_tool;
    QProcessEnvironment m_env;
    const QProcess &m_program;
    QString m_lastError;
};

} // namespace Desktop
