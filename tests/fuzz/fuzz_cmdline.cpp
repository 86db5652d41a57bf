// The command-line readers of the three programs: any arguments are taken or
// ignored without a fault, and every file they accept is an absolute path
// with the extension its program uses.
//   input: arguments separated by NUL bytes (UTF-8).
#include "FuzzCheck.h"
#include "core/Startup.h"
#include "editor/EditorFile.h"
#include "exporter/ExportSession.h"
#include "exporter/Headless.h"

#include <QDir>
#include <QStringList>

using namespace Core;

using namespace Morvane;
using namespace Vendal;

namespace {

bool absoluteWith(const QString &path, const char *extension)
{
    // A plain path: Qt's own "absolute" also takes ":/x", a resource.
    return path.isEmpty() || (path.startsWith(QLatin1Char('/')) && path.endsWith(QLatin1String(extension), Qt::CaseInsensitive));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QStringList args;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QByteArray &a : bytes.split('\0'))
        args << QString::fromUtf8(a);
    if (args.size() > 32)
        return 0;
    // A folder that never exists: the readers may look, and find nothing.
    const QString cwd = QStringLiteral("/nonexistent-tk-fuzz/work");

    const StartupOptions o = ParseCommandLine(args, cwd);
    FUZZ_CHECK(absoluteWith(o.CmdEventFile, ".cds"), "the calendar's event file is absolute and ends in .cds");
    FUZZ_CHECK(absoluteWith(o.CmdScheduleFile, ".ini"), "the calendar's schedule file is absolute and ends in .ini");

    const QString editorFile = EditorCommandLineFile(args, cwd);
    FUZZ_CHECK(absoluteWith(editorFile, ".ini"), "the editor's file is absolute and ends in .ini");

    const MorvaneCommandLine m = ParseMorvaneCommandLine(args, cwd);
    FUZZ_CHECK(absoluteWith(m.ScheduleFile, ".ini"), "the exporter's schedule file is absolute and ends in .ini");
    (void)IsHeadlessCommand(args);
    return 0;
}
