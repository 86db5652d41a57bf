#include "core/SaveLeftovers.h"

#include <QDir>
#include <QFileInfo>

int RemoveSaveLeftovers(const QString &path)
{
    const QFileInfo target(path);
    const QString name = target.fileName();
    if (name.isEmpty())
        return 0;
    QDir folder = target.absoluteDir();
    int removed = 0;
    // Only names of exactly this shape: the file's own name, a dot and six
    // letters or digits, as the temporary file of a save is named.
    const QString prefix = name + u'.';
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString &candidate : entries) {
        if (candidate.size() != prefix.size() + 6 || !candidate.startsWith(prefix))
            continue;
        const QStringView suffix = QStringView(candidate).mid(prefix.size());
        bool plain = true;
        for (QChar c : suffix)
            plain = plain && c.unicode() < 128 && c.isLetterOrNumber();
        if (!plain || QFileInfo(folder.filePath(candidate)).isSymLink())
            continue;
        removed += folder.remove(candidate) ? 1 : 0;
    }
    return removed;
}
