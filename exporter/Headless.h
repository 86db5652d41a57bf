#pragma once
// The export for scripts and schedulers, without a window or a display:
//   morvane --export [--ini FILE] [--out DIR] [--from YYYY-MM-DD] [--to YYYY-MM-DD]
//                    [--format ics|csv] [--scheme pre|post] [--standard|--plain]
//   morvane --publish URL [--ini FILE] [--from] [--to] [--platoons A,B] [--user NAME] [--password-stdin]
// It runs the same export (or publish) as the window and prints its status lines.
#include <QString>
#include <QStringList>

class QIODevice;
class QTextStream;

namespace Morvane {

// True when the arguments (without the program path) ask for --export or --help.
bool IsHeadlessCommand(const QStringList &arguments);

QString HeadlessUsage();

// Exit codes: 0 done, 1 the export or publish failed (its message on `err`),
// 2 usage error. `input` is where --password-stdin reads the password.
int RunHeadless(const QStringList &arguments, const QString &currentDir, QTextStream &out, QTextStream &err,
                QIODevice *input = nullptr);

} // namespace Morvane
