#include "core/SafeSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Core {

namespace {

std::function<bool(const QString &)> &beforeRenameHook()
{
    static std::function<bool(const QString &)> hook;
    return hook;
}

std::function<int(const QString &)> &folderSyncHook()
{
    static std::function<int(const QString &)> hook;
    return hook;
}

QString systemError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// Whether the descriptor and the name still are the same file.
bool sameFile(int fd, const QByteArray &name)
{
    struct stat byFd, byName;
    return ::fstat(fd, &byFd) == 0 && ::lstat(name.constData(), &byName) == 0 && byFd.st_dev == byName.st_dev
        && byFd.st_ino == byName.st_ino;
}

QString randomSuffix()
{
    static constexpr char Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString s;
    for (int i = 0; i < 6; ++i)
        s += QLatin1Char(Chars[QRandomGenerator::global()->bounded(int(sizeof Chars - 1))]);
    return s;
}

} // namespace

SafeSave::SafeSave(const QString &path) : m_path(path), m_target(path)
{
    // A link stays a link: its target receives the new contents.
    const QFileInfo fi(path);
    if (fi.isSymLink()) {
        const QString target = fi.canonicalFilePath();
        if (!target.isEmpty())
            m_target = target;
    }
}

SafeSave::~SafeSave() { cancel(); }

QString SafeSave::tempPrefix(const QString &path) { return QFileInfo(path).fileName() + QStringLiteral(".saving-"); }

void SafeSave::removeStale(const QString &path)
{
    const QFileInfo fi(path);
    removeStaleLike(fi.absolutePath(), fi.fileName());
}

void SafeSave::removeStaleLike(const QString &folder, const QString &namePattern)
{
    QDir dir(folder);
    const QStringList stale = dir.entryList({tempPrefix(namePattern) + QStringLiteral("??????")},
                                             QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive);
    for (const QString &name : stale) {
        // A save in progress holds its temporary file's lock; the lock of a
        // save that was killed went with its process.
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, path))
            ::unlink(path.constData());
        ::close(fd);
    }
}

bool SafeSave::open()
{
    const QFileInfo target(m_target);
    // The new file takes the old one's permissions; a new file those that
    // creating it plainly would give.
    mode_t mode;
    struct stat st;
    if (::stat(QFile::encodeName(m_target).constData(), &st) == 0) {
        // A rename would put a plain file where a device or pipe was (run as
        // root, even in /dev); a folder is refused by the rename itself.
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
            m_error = QStringLiteral("it is a device or pipe, not a file, and is not replaced");
            return false;
        }
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    const QString base = target.absolutePath() + u'/' + tempPrefix(m_target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = base + randomSuffix();
        const int fd = ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            m_error = systemError(errno);
            return false;
        }
        // Locked through a descriptor of its own, so that the lock lasts from
        // here to the rename (the written one is closed before it). A
        // clean-up that took the new file in the instant before the lock
        // leaves another name to try.
        const QByteArray name = QFile::encodeName(candidate);
        const int lock = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0 || !sameFile(lock, name)) {
            if (sameFile(fd, name))
                ::unlink(name.constData());
            if (lock >= 0)
                ::close(lock);
            ::close(fd);
            continue;
        }
        ::fchmod(fd, mode);
        m_fd = fd;
        m_lockFd = lock;
        m_tempPath = candidate;
        return true;
    }
    m_error = QStringLiteral("no free name for a temporary file");
    return false;
}

bool SafeSave::write(const char *data, qint64 size)
{
    if (m_fd < 0)
        return false;
    // A write that stops part-way is called again, so the error that stopped
    // it (a full disk, a file size limit) is the one reported.
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m_error = systemError(errno);
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool SafeSave::commit()
{
    if (m_fd < 0)
        return false;
    if (::fsync(m_fd) != 0) {
        m_error = systemError(errno);
        cancel();
        return false;
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        m_error = systemError(errno);
        cancel();
        return false;
    }
    if (const auto &hook = beforeRenameHook(); hook && !hook(m_target)) {
        m_error = QStringLiteral("the write was interrupted");
        cancel();
        return false;
    }
    if (::rename(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(m_target).constData()) != 0) {
        m_error = systemError(errno);
        cancel();
        return false;
    }
    m_tempPath.clear();
    m_replaced = true;
    ::close(m_lockFd);
    m_lockFd = -1;
    removeStale(m_target);
    // The new name lives in the folder: until the folder is synced, a power
    // cut can bring back the old file (or none) although the save succeeded.
    const QString folder = QFileInfo(m_target).absolutePath();
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int syncError = dir < 0 ? errno : 0;
    if (dir >= 0 && ::fsync(dir) != 0 && errno != EINVAL) // EINVAL: folders are not synced there
        syncError = errno;
    if (dir >= 0)
        ::close(dir);
    if (const auto &hook = folderSyncHook(); hook && syncError == 0)
        syncError = hook(folder);
    if (syncError != 0)
        m_error = QStringLiteral("the new file is in place, but its folder could not be synced: ") + systemError(syncError);
    return syncError == 0;
}

void SafeSave::cancel()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.isEmpty()) {
        ::unlink(QFile::encodeName(m_tempPath).constData());
        m_tempPath.clear();
    }
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
}

void SafeSave::setBeforeRenameHook(std::function<bool(const QString &)> hook) { beforeRenameHook() = std::move(hook); }

void SafeSave::setFolderSyncHook(std::function<int(const QString &)> hook) { folderSyncHook() = std::move(hook); }

} // namespace Core
