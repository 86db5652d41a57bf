#pragma once
// Saving a file so that it is always either the old or the new file, whole:
// the bytes go to a temporary file beside it, which is synced and then
// renamed over it; the folder is synced too, so that the rename itself
// survives a power cut. The temporary file's name is the file's own name
// followed by ".saving-" and six characters, so one that a crash left behind
// is recognised and removed at the next successful save of that file.
#include <QByteArray>
#include <QString>
#include <functional>

namespace Core {

class SafeSave {
public:
    // A link is followed: its target is replaced and the link stays.
    explicit SafeSave(const QString &path);
    ~SafeSave(); // a save that was not committed leaves no temporary file
    SafeSave(const SafeSave &) = delete;
    SafeSave &operator=(const SafeSave &) = delete;

    // Fails for a device or pipe: it is not replaced by a file.
    bool open();
    bool write(const char *data, qint64 size);
    bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    // Syncs, renames over the file and removes stale temporary files of it.
    // False also when only the folder's sync failed after the rename; then
    // replaced() tells that the new contents are in place.
    bool commit();
    bool replaced() const { return m_replaced; }
    void cancel();

    QString fileName() const { return m_path; }
    // The open temporary file, for a writer that opens it by name itself (a
    // PDF engine): what it has written and closed there, commit() syncs and
    // renames. Empty before open().
    QString tempFileName() const { return m_tempPath; }
    // The system's reason for the failure ("No space left on device").
    QString errorString() const { return m_error; }

    // The name pattern of this file's temporary files (for tests and clean-up).
    static QString tempPrefix(const QString &path);
    // Removes temporary files of path that earlier saves left behind; one
    // that another save (here or in another program) is still writing holds
    // a lock and stays.
    static void removeStale(const QString &path);
    // The same for every file in folder whose name matches the wildcard
    // pattern (a family of files named by date, whose earlier members are
    // never saved again).
    static void removeStaleLike(const QString &folder, const QString &namePattern);

    // Tests: called after the new contents are synced and before the rename;
    // return false to make the save fail there.
    static void setBeforeRenameHook(std::function<bool(const QString &path)> hook);
    // Tests: called after the rename with the folder; a nonzero errno makes
    // its sync count as failed.
    static void setFolderSyncHook(std::function<int(const QString &folder)> hook);

private:
    QString m_path;
    QString m_target; // the file written: a link's target
    QString m_tempPath;
    int m_fd = -1; // the temporary file, written unbuffered so each failure has its errno
    int m_lockFd = -1; // a second descriptor holding the file's lock until the rename
    QString m_error;
    bool m_replaced = false;
};

} // namespace Core
