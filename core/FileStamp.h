#pragma once
// What a file on disk was when this program last read or wrote it, so that a
// change made by another program (a second window, a command line, a synced
// folder) is found before it would be written over. Size, change time and
// file identity are cheap to compare but miss a change of the same size
// within the clock's resolution; the hash of the contents does not.
#include <QByteArray>
#include <QString>

namespace Core {

struct FileStamp {
    bool exists = false;
    qint64 size = -1;
    qint64 mtimeNs = 0;   // last modification, nanoseconds since the epoch
    quint64 device = 0;
    quint64 inode = 0;    // a rename-based save by anyone gives a new one
    QByteArray hash;      // of the contents; empty when they were not read

    // The stamp of bytes read from (or written to) path: the file's
    // attributes now, with the hash of the bytes. For a link, its target.
    static FileStamp of(const QString &path, const QByteArray &bytes);
    // The attributes only, without reading the file (for frequent polling).
    static FileStamp attributesOf(const QString &path);
    static QByteArray hashOf(const QByteArray &bytes);

    // The attributes differ: the file was surely touched since.
    bool attributesDiffer(const FileStamp &now) const;
    // The contents differ from the bytes given (read now).
    bool contentDiffers(const QByteArray &bytesNow) const { return hash != hashOf(bytesNow); }
};

} // namespace Core
