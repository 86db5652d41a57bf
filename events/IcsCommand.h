#pragma once
// iCalendar import and export without a window, for scripts:
//   tarnwick --import-ics FILE [--events EVENTFILE] [--from YYYY-MM-DD] [--to YYYY-MM-DD]
//   tarnwick --export-ics FILE [--events EVENTFILE] [--from YYYY-MM-DD] [--to YYYY-MM-DD]
// The same functions as File > Import iCalendar... and Export iCalendar...;
// the import writes the event file atomically after a backup of it.
#include <QString>
#include <QStringList>

class QTextStream;

namespace Tarnwick {

bool IsIcsCommand(const QStringList &arguments);
QString IcsUsage();

// Exit codes as --print has them: 0 done, 1 failed (the reason on `err`),
// 2 usage error. `dataFolders` are searched for the default event file.
int RunIcsCommand(const QStringList &arguments, const QString &currentDir, const QStringList &dataFolders,
                  QTextStream &out, QTextStream &err);

} // namespace Tarnwick
