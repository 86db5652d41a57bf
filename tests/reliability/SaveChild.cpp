// The process the crash and full-disk tests run, kill and starve:
//   tk_save_child loop  KIND PATH         saves versions 1, 0, 1 ... until killed,
//                                         printing "saved V" after each save
//   tk_save_child save  KIND PATH V       saves version V once
//   tk_save_child limit BYTES KIND PATH   saves version 1 with files limited to
//                                         BYTES (SIGXFSZ ignored, so writes fail);
//                                         prints the error, exit 0 when the save
//                                         failed, 1 when it claimed success
//   tk_save_child read  PATH              reads a schedule file as the calendar,
//                                         the exporter and the editor do and
//                                         prints "<program> <0|1> <message>" each
// KIND is events, schedule, editor or export (PATH is then a folder).
#include "SaveCases.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

using namespace Core;

using namespace Morvane;
using namespace Vendal;

namespace {

bool save(const QString &kind, const QString &path, int version, QString *error)
{
    if (kind == QLatin1String("events"))
        return SaveCases::saveEvents(path, version, error);
    if (kind == QLatin1String("schedule"))
        return SaveCases::saveSettings(path, version, error);
    if (kind == QLatin1String("editor"))
        return SaveCases::saveEditor(path, version, error);
    if (kind == QLatin1String("export")) {
        const Morvane::ExportOutcome o = SaveCases::runExport(path, version);
        *error = o.message;
        return o.result == Morvane::ExportOutcome::Result::Done;
    }
    *error = QStringLiteral("unknown kind ") + kind;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 3 && args[0] == QLatin1String("loop")) {
        for (int version = 1;; version = 1 - version) {
            QString error;
            if (!save(args[1], args[2], version, &error)) {
                std::printf("failed %s\n", qPrintable(error));
                return 1;
            }
            std::printf("saved %d\n", version);
            std::fflush(stdout);
        }
    }
    if (args.size() == 2 && args[0] == QLatin1String("read")) {
        const QString &path = args[1];
        Settings s;
        QString error;
        const bool calendar = LoadSettings(path, s, true, &error);
        std::printf("calendar %d %s\n", int(calendar), qPrintable(error));
        ExportSchedule schedule;
        error.clear();
        const bool exporter = ReadExportSchedule(path, schedule, FormatSettings(), &error) != ScheduleRead::Unreadable;
        std::printf("exporter %d %s\n", int(exporter), qPrintable(error));
        ProfileFile file;
        const bool editor = file.load(path);
        std::printf("editor %d %s\n", int(editor), qPrintable(file.errorString()));
        return 0;
    }
    if (args.size() == 4 && args[0] == QLatin1String("save")) {
        QString error;
        if (!save(args[1], args[2], args[3].toInt(), &error)) {
            std::printf("%s\n", qPrintable(error));
            return 1;
        }
        return 0;
    }
    if (args.size() == 4 && args[0] == QLatin1String("limit")) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlim_t bytes = rlim_t(args[1].toLongLong());
        const rlimit limit{bytes, bytes};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
        QString error;
        const bool ok = save(args[2], args[3], 1, &error);
        std::printf("%s\n", qPrintable(error));
        return ok ? 1 : 0;
    }
    std::fprintf(stderr, "usage: tk_save_child loop KIND PATH | save KIND PATH V | limit BYTES KIND PATH\n");
    return 2;
}
