#pragma once
// iCalendar import and export without a window, for scripts: tarnwick
// --import-ics and --export-ics, with the options of their tables in
// core/CommandLineOptions.
// The same functions as File > Import iCalendar... and Export iCalendar...;
// the import writes the event file atomically after a backup of it.
#include <QString>
#include <QStringList>

class QTextStream;

namespace Core {
struct DataFolderCandidates;
}

namespace Tarnwick {

bool IsIcsCommand(const QStringList &arguments);

// Exit codes as --print has them: 0 done, 1 failed (the reason on `err`),
// 2 the command line was wrong. The default event file is the window's, found as the window
// finds it from `programPath` and `candidates` (Core::ComputeDataLocations);
// /D names another as it does there. FILE "-" is standard input.
int RunIcsCommand(const QStringList &arguments, const QString &currentDir, const QString &programPath,
                  const Core::DataFolderCandidates &candidates, QTextStream &out, QTextStream &err);

} // namespace Tarnwick
