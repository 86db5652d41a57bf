#include "events/FileWatch.h"

#include "core/Startup.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace Tarnwick {

FileWatch::FileWatch(QObject *parent)
    : QObject(parent), m_watcher(new QFileSystemWatcher(this)), m_settle(new QTimer(this))
{
    m_settle->setSingleShot(true);
    m_settle->setInterval(SettleMs);
    connect(m_settle, &QTimer::timeout, this, &FileWatch::settled);
    // The folder changes with every file in it (the event file's saves
    // too): only a change of the watched file's attributes counts.
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &FileWatch::poke);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &FileWatch::poke);
}

FileWatch::~FileWatch() = default;

void FileWatch::setPath(const QString &path)
{
    const QString absolute = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    if (absolute == m_path)
        return;
    if (!m_watcher->files().isEmpty())
        m_watcher->removePaths(m_watcher->files());
    if (!m_watcher->directories().isEmpty())
        m_watcher->removePaths(m_watcher->directories());
    m_settle->stop();
    m_path = absolute;
    m_reported = Core::FileStamp::attributesOf(fileNow());
    if (m_path.isEmpty())
        return;
    const QString folder = QFileInfo(m_path).absolutePath();
    if (QFileInfo(folder).isDir())
        m_watcher->addPath(folder);
    watchAgain();
}

void FileWatch::setNameAnyCase(bool anyCase)
{
    m_anyCase = anyCase;
    m_reported = Core::FileStamp::attributesOf(fileNow());
}

QString FileWatch::fileNow() const
{
    if (!m_anyCase || m_path.isEmpty() || QFileInfo::exists(m_path))
        return m_path;
    const QFileInfo info(m_path);
    return Core::ResolveDataFileName(info.absolutePath(), info.fileName());
}

void FileWatch::watchAgain()
{
    // A file replaced by a rename is a new file: the old watch went with the old one.
    if (!m_path.isEmpty() && QFileInfo::exists(m_path) && !m_watcher->files().contains(m_path))
        m_watcher->addPath(m_path);
}

void FileWatch::poke()
{
    if (m_path.isEmpty())
        return;
    watchAgain();
    // Every notification starts the quiet time again, so that a save in
    // several steps is looked at once, after its last step.
    m_settle->start();
}

void FileWatch::settled()
{
    watchAgain();
    const Core::FileStamp now = Core::FileStamp::attributesOf(fileNow());
    if (!m_reported.attributesDiffer(now))
        return;
    m_reported = now;
    emit changed();
}

} // namespace Tarnwick
