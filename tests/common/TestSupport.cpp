/*
 * Locates the fixtures and gives tests whole-file reads, writes and fresh paths under the folder
 * that main stores before any test runs.
 */
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace TestSupport {

QString fixturesDir()
{
    const QString dir = QStringLiteral(TK_FIXTURES_DIR);
    return QFileInfo(dir).isDir() ? QDir(dir).absolutePath() : QString();
}

QString scratchFile(const QString &sub, const QString &name)
{
    const QString dir = scratchDir() + u'/' + sub;
    QDir().mkpath(dir);
    const QString path = dir + u'/' + name;
    // Some platforms refuse to delete a read-only file, so it is made writable first; both calls
    // just fail when nothing is there.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QFile::remove(path);
    return path;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace TestSupport
