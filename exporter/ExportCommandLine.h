#pragma once
// The export for scripts and schedulers, without a window or a display:
// morvane --export and --publish, with the options of their tables in
// core/CommandLineOptions. It runs the same export (or publish) as the window and prints its status lines.
#include <QString>
#include <QStringList>

class QIODevice;
class QTextStream;

namespace Morvane {

// True when the arguments (without the program path) ask for --export or --help.
bool IsHeadlessCommand(const QStringList &arguments);

// Exit codes: 0 done, 1 the export or publish failed (its message on `err`),
// 2 the command line was wrong. `input` is where --password-stdin reads the password.
int RunHeadless(const QStringList &arguments, const QString &currentDir, QTextStream &out, QTextStream &err,
                QIODevice *input = nullptr);

} // namespace Morvane
