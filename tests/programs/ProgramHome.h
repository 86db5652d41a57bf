#pragma once
// The surroundings every program test starts a shipped program in: a fresh
// home with its XDG folders, US English dates and UTC, so that nothing of the
// machine's user reaches the program.
#include "TestSupport.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QString>

namespace ProgramHome {

inline QProcessEnvironment freshHome(const QString &root)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    auto set = [&](const char *var, const QString &sub) {
        const QString path = root + sub;
        QDir().mkpath(path);
        env.insert(QString::fromLatin1(var), path);
    };
    set("HOME", QStringLiteral("/home"));
    set("XDG_CONFIG_HOME", QStringLiteral("/home/.config"));
    set("XDG_DATA_HOME", QStringLiteral("/home/.local/share"));
    set("XDG_CACHE_HOME", QStringLiteral("/home/.cache"));
    set("XDG_DATA_DIRS", QStringLiteral("/usr-share"));
    set("XDG_CONFIG_DIRS", QStringLiteral("/etc-xdg"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
    return env;
}

inline QString freshRoot(const char *name)
{
    const QString root = TestSupport::scratchDir() + QStringLiteral("/programs-") + QString::fromLatin1(name);
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    return root;
}

} // namespace ProgramHome
