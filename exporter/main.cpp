// Morvane: the window, or with --export / --publish / --help the run without one.
#include "core/CommandLineOptions.h"
#include "core/ProcessEnd.h"
#include "exporter/ExportCommandLine.h"
#include "exporter/MainForm.h"
#include "gui/DeferredIcons.h"
#include "gui/FirstPaint.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <csignal>
#include <cstdio>

using namespace Core;

int main(int argc, char **argv)
{
    // A save past a file size limit then fails with a message and keeps the
    // old file; the signal would end the program without either.
    std::signal(SIGXFSZ, SIG_IGN);
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    {
        // Answered without a display, for the window's switches as for the jobs.
        QTextStream out(stdout);
        QTextStream err(stderr);
        if (const int status = AnswerCommandLine(MorvaneOptionTable(), arguments, out, err); status >= 0)
            return status;
    }

    if (Morvane::IsHeadlessCommand(arguments)) {
        // No display is needed or touched.
        QCoreApplication app(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        QFile input;
        input.open(stdin, QIODevice::ReadOnly);
        const int result = Morvane::RunHeadless(arguments, QDir::currentPath(), out, err, &input);
        // Every file is written and synced: what the run holds is left to the system.
        out.flush();
        err.flush();
        ProcessEnd::endsQuickly();
        return ProcessEnd::finish(result);
    }

    QApplication app(argc, argv);
    Gui::deferStyleIcons(app);
    QApplication::setApplicationName(QStringLiteral("Tarnwick to iCalendar"));
    QGuiApplication::setDesktopFileName(QStringLiteral("morvane"));
    Morvane::MainForm window(arguments, QDir::currentPath());
    if (window.shutdownRequested())
        return 1;
    Gui::quitAfterFirstPaintWhenAsked(&window);
    window.show();
    const int result = app.exec();
    // What the clipboard holds is handed to the desktop as the application is freed.
    if (QGuiApplication::clipboard()->ownsClipboard() || QGuiApplication::clipboard()->ownsSelection())
        return result;
    ProcessEnd::endsQuickly();
    return ProcessEnd::finish(result);
}
