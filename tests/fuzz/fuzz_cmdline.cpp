// The command-line readers of the three programs: any arguments are taken or
// ignored without a fault, every file they accept is an absolute path with
// the extension its program uses, and the answers given before any display
// (--help, --version, unknown options) keep to their streams and statuses.
//   input: arguments separated by NUL bytes (UTF-8).
#include "FuzzCheck.h"
#include "core/CommandLineOptions.h"
#include "core/Startup.h"
#include "editor/EditorFile.h"
#include "exporter/ExportSession.h"
#include "exporter/ExportCommandLine.h"

#include <QDir>
#include <QStringList>
#include <QTextStream>

#include <array>
#include <vector>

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

    // What every program answers before it needs a display: help and version
    // on standard output with 0, an unknown option on standard error with 2,
    // or nothing at all and the program goes on.
    for (const ProgramCommandLine *program : {&TarnwickOptionTable(), &VendalOptionTable(), &MorvaneOptionTable()}) {
        QString out, err;
        QTextStream outStream(&out), errStream(&err);
        const int status = AnswerCommandLine(*program, args, outStream, errStream);
        const QString name = QString::fromUtf8(program->program.data(), qsizetype(program->program.size()));
        FUZZ_CHECK(status == -1 || status == 0 || status == 2, "the early answer is go on, 0 or 2");
        FUZZ_CHECK(status != -1 || (out.isEmpty() && err.isEmpty()), "going on prints nothing");
        FUZZ_CHECK(status != 0 || (!out.isEmpty() && err.isEmpty()), "help and version go to standard output");
        FUZZ_CHECK(status != 2 || (out.isEmpty() && err.startsWith(name + QStringLiteral(": unknown option "))),
                   "an unknown option is named on standard error");
        FUZZ_CHECK(!args.contains(QStringLiteral("--help")) || status == 0, "--help always answers");
    }

    // The jobs' parser: a command line it takes holds only options of the
    // chosen job, one value each where the option takes one.
    static constexpr std::array<std::string_view, 2> icsJobs{"--import-ics", "--export-ics"};
    static constexpr std::array<std::string_view, 2> exportJobs{"--export", "--publish"};
    const CommandLineJobs jobLines[] = {
        {.program = TarnwickOptionTable(), .jobs = icsJobs, .emptyValues = false, .jobRequired = true},
        {.program = MorvaneOptionTable(), .jobs = exportJobs}};
    for (const CommandLineJobs &jobs : jobLines) {
        const JobCommandLine line = ParseJobCommandLine(jobs, args);
        if (line.help || !line.problem.isEmpty())
            continue;
        // A job may have several usages (--export-ics of the events or of
        // the member's duty): its options are those of all of them.
        std::vector<const CommandLineUsage *> chosen;
        for (const CommandLineUsage &usage : jobs.program.usages) {
            if (!usage.job.empty() && line.job == QString::fromUtf8(usage.job.data(), qsizetype(usage.job.size())))
                chosen.push_back(&usage);
        }
        FUZZ_CHECK(!chosen.empty(), "the job taken is one of the program's");
        for (const QString &name : line.given) {
            const CommandLineOption *option = nullptr;
            for (const CommandLineUsage *usage : chosen)
                for (const CommandLineOption &o : usage->options) {
                    if (name == QString::fromUtf8(o.name.data(), qsizetype(o.name.size())))
                        option = &o;
                }
            FUZZ_CHECK(option, "every option taken is one of the job's");
            if (option->kind == OptionKind::Value)
                FUZZ_CHECK(line.values.value(name).size() == 1, "an option of one value keeps one");
            if (option->kind == OptionKind::Switch)
                FUZZ_CHECK(!line.values.contains(name), "a switch has no value");
        }
        for (const QString &a : line.windowArguments)
            FUZZ_CHECK(!a.startsWith(QLatin1String("--")), "no option is taken for a window argument");
    }
    return 0;
}
