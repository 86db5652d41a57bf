/*
 * Takes a file's size, modification time and identity from one stat call and compares two such
 * stamps field by field; an empty path or a failed stat gives the default stamp, with exists
 * false.
 */
#include "core/FileStamp.h"

#include <QFile>

#include <sys/stat.h>

namespace Core {

FileStamp FileStamp::attributesOf(const QString &path)
{
    FileStamp s;
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return s;
    s.exists = true;
    s.size = qint64(st.st_size);
    s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec);
    s.device = quint64(st.st_dev);
    s.inode = quint64(st.st_ino);
    return s;
}

bool FileStamp::attributesDiffer(const FileStamp &now) const
{
    return exists != now.exists || size != now.size || mtimeNs != now.mtimeNs || device != now.device
        || inode != now.inode;
}

} // namespace Core
