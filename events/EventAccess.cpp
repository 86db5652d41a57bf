#include "events/EventAccess.h"

#include "core/SafeSave.h"
#include "core/Startup.h"
#include "events/EventFile.h"

#include <QDir>
#include <QFileInfo>

using namespace Core;

namespace Tarnwick {

std::span<const EventRecord> EventsOfDay(const EventStore &store, StDate day)
{
    return EventsInRange(store, day, day);
}

std::span<const EventRecord> EventsInRange(const EventStore &store, StDate from, StDate to)
{
    const auto [b, e] = store.dateRange(from, to);
    const std::vector<EventRecord> &records = store.records();
    // The range is half-open: b = 3 and e = 5 give records 3 and 4, and b == e gives an empty
    // span.
    return std::span<const EventRecord>(records.data() + b, size_t(e - b));
}

bool SameFile(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty())
        return ca == cb;
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

QString NumberedCopyCandidate(const QString &chosenFile, int counter)
{
    // Pads to two digits: 7 gives "-07", 12 gives "-12", 100 gives "-100".
    const QString suffix = counter < 10 ? QStringLiteral("-0") + QString::number(counter)
                                        : QStringLiteral("-") + QString::number(counter);
    return QDir(QFileInfo(chosenFile).absolutePath()).filePath(JustName(chosenFile) + suffix + QStringLiteral(".cds"));
}

QString NumberedCopyName(const QString &chosenFile, const std::function<bool(const QString &)> &exists)
{
    // There is no upper limit, so exists must return false for some candidate.
    for (int counter = 1;; ++counter) {
        const QString candidate = NumberedCopyCandidate(chosenFile, counter);
        if (!exists(candidate))
            return candidate;
    }
}

QString BackupFileName(const QString &chosenFile, StDate today)
{
    // Without a counter, a second call on the same day gives the same name.
    return QDir(QFileInfo(chosenFile).absolutePath()).filePath(QStringLiteral("tkbak") + StDateToYMDString(today) + QStringLiteral(".cds"));
}

bool SaveBackup(const EventStore &store, const QString &chosenFile, StDate today, QString *error)
{
    const QString backup = BackupFileName(chosenFile, today);
    // A store that holds just what its file held is backed up by copying
    // the file, once its bytes are checked to be those read; otherwise (a
    // change here, or another program wrote the file since) the records
    // are encoded, as they stand here.
    bool copied = false;
    if (const QByteArray *seen = store.bytesAsRead(); seen && EventFile::fileHolds(store.fileName(), *seen)) {
        if (!EventFile::writeBytes(backup, *seen, error))
            return false;
        copied = true;
    }
    if (!copied && !store.saveToFile(backup, error))
        return false;
    SafeSave::removeStaleLike(QFileInfo(backup).absolutePath(), QStringLiteral("tkbak????????.cds"));
    return true;
}

QString RescueFileName(const QString &eventFile)
{
    if (eventFile.isEmpty())
        return QString();
    return NumberedCopyName(eventFile, [](const QString &p) { return QFileInfo::exists(p); });
}

bool CloseEventStore(EventStore &store, QString *error)
{
    QString why;
    if (store.close(&why))
        return true;
    // Rather than lose the changes at the end, they go beside the file.
    const QString rescue = RescueFileName(store.fileName());
    QString rescueError;
    if (!rescue.isEmpty() && store.saveToFile(rescue, &rescueError))
        why += QStringLiteral("\nThe events were saved to ") + rescue;
    else // the end of the program follows: the user must not think a copy exists
        why += (rescueError.isEmpty() ? QString() : QStringLiteral("\n") + rescueError)
               + QStringLiteral("\nThe changes since the last save are lost.");
    if (error)
        *error = why;
    return false;
}

} // namespace Tarnwick
