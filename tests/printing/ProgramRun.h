#pragma once
// Runs a built program or a tool (pdftotext, pdfinfo) the way the printing
// tests need it: in a home of its own, with no display at all (the command
// line must not need one), a pinned locale and zone; its status and output.
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace PrintTests {

struct Run {
    int code = -1; // -1 did not end in time, -2 crashed
    QString out, err;
};

inline QProcessEnvironment cleanEnvironment(const QString &root)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString path = root + QLatin1Char('/') + QString::fromLatin1(var);
        QDir().mkpath(path);
        env.insert(QString::fromLatin1(var), path);
    }
    env.insert(QStringLiteral("XDG_DATA_DIRS"), root + QStringLiteral("/none"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    return env;
}

inline Run runTool(const QString &program, const QStringList &args, const QString &dir)
{
    QProcess p;
    p.setProcessEnvironment(cleanEnvironment(dir));
    p.setWorkingDirectory(dir);
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace PrintTests
