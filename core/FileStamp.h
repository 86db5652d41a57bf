#pragma once
// What a file on disk was when this program last read or wrote it, so that a
// change made by another program (a second window, a command line, a synced
// folder) is found before it would be written over. Size, modification time
// and file identity are cheap to compare, for frequent looks, but miss a
// change of the same size within the clock's resolution: who must be sure
// compares the bytes too (the event store keeps those it read or wrote).
#include <QString>

namespace Core {

struct FileStamp {
    bool exists = false;
    qint64 size = -1;
    qint64 mtimeNs = 0; // last modification, nanoseconds since the epoch
    quint64 device = 0;
    quint64 inode = 0; // a rename-based save by anyone gives a new one

    // The file's attributes now; for a link, its target's.
    static FileStamp attributesOf(const QString &path);
    // The attributes differ: the file was surely touched since.
    bool attributesDiffer(const FileStamp &now) const;
};

} // namespace Core
