// Tarnwick: the month calendar of platoon duty.
#include "calendar/Main.h"
#include "calendar/Program.h"
#include "core/CommandLineOptions.h"
#include "core/DayNumbers.h"
#include "core/FormatSettings.h"
#include "core/ProcessEnd.h"
#include "events/HoursCommandLine.h"
#include "events/IcsCommandLine.h"
#include "printing/PrintCommandLine.h"
#include "gui/DeferredIcons.h"
#include "gui/FirstPaint.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLocale>
#include <QPrinterInfo>
#include <QScreen>
#include <QTextStream>

#include <csignal>
#include <cstdio>

using namespace Core;

namespace {

// --print needs no window; a print job never needs a display.
int runPrintCommand(int argc, char **argv, const QStringList &arguments)
{
    // The desktop's screen when there is one (a maximized window's size
    // scales printed events), else none.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "wayland;xcb;offscreen");
        else if (!qEnvironmentVariableIsEmpty("DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "xcb;offscreen");
        else
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QGuiApplication::setOrganizationName(QStringLiteral("Bramholt"));
    SetFormatSettings(CapturedFormatSettings::fromLocale(QLocale()));
    Tarnwick::PrintScreen screen;
    if (const QScreen *primary = QGuiApplication::primaryScreen()) {
        // The virtual screen without a display has a size but no desktop to maximize on.
        screen.desktop = QGuiApplication::platformName() != QLatin1String("offscreen");
        screen.height = primary->geometry().height();
        screen.availableHeight = primary->availableGeometry().height();
        screen.pixelsPerInch = qRound(primary->logicalDotsPerInchY());
    }
    // The printer system is asked only when the paper is left to it.
    if (!arguments.contains(QLatin1String("--paper"))) {
        const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
        if (!printer.isNull())
            screen.printerPaper = printer.defaultPageSize();
    }
    QTextStream out(stdout);
    QTextStream err(stderr);
    return Tarnwick::RunPrintCommand(arguments, QDir::currentPath(), QCoreApplication::applicationFilePath(),
                                     StandardDataFolderCandidates(), screen, out, err);
}

// --import-ics, --export-ics and --hours need neither a window nor a display.
using WindowlessRunner = int (*)(const QStringList &arguments, const QString &currentDir, const QString &programPath,
                                 const DataFolderCandidates &candidates, QTextStream &out, QTextStream &err);
int runWindowless(int argc, char **argv, const QStringList &arguments, WindowlessRunner run)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QCoreApplication::setOrganizationName(QStringLiteral("Bramholt"));
    SetFormatSettings(CapturedFormatSettings::fromLocale(QLocale()));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return run(arguments, QDir::currentPath(), QCoreApplication::applicationFilePath(), StandardDataFolderCandidates(),
               out, err);
}

bool OwnsClipboard()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard->ownsClipboard() || clipboard->ownsSelection();
}

} // namespace

int main(int argc, char **argv)
{
    // A save past a file size limit then fails with a message and keeps the
    // old file; the signal would end the program without either.
    std::signal(SIGXFSZ, SIG_IGN);
    // Every job writes and syncs its files before it returns: what it holds
    // is then left to the system.
    ProcessEnd::endsQuickly();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // --help, --version and an unknown option are answered before anything
    // looks for a display; one help text for every job the command line runs.
    {
        QTextStream out(stdout);
        QTextStream err(stderr);
        if (const int status = Core::AnswerCommandLine(Core::TarnwickOptionTable(), arguments, out, err); status >= 0)
            return status;
    }
    if (Tarnwick::IsHoursCommand(arguments))
        return ProcessEnd::finish(runWindowless(argc, argv, arguments, &Tarnwick::RunHoursCommand));
    if (Tarnwick::IsIcsCommand(arguments))
        return ProcessEnd::finish(runWindowless(argc, argv, arguments, &Tarnwick::RunIcsCommand));
    if (Tarnwick::IsPrintCommand(arguments))
        return ProcessEnd::finish(runPrintCommand(argc, argv, arguments));

    // Before any window: the user's date format and the command line.
    QApplication app(argc, argv);
    Gui::deferStyleIcons(app);
    SetFormatSettings(CapturedFormatSettings::fromLocale(QLocale()));
    const StartupOptions options = ParseCommandLine(QCoreApplication::arguments().mid(1), QDir::currentPath());

    // The program's title goes on its message boxes; it is not set as the
    // display name, which the desktop would append to the window caption.
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QApplication::setOrganizationName(QStringLiteral("Bramholt"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tarnwick"));

    // The program: its state (help file, data folder and files, the per-user
    // store values) and the main window on it.
    Tarnwick::TarnwickProgram program(options, QCoreApplication::applicationFilePath(), StandardDataFolderCandidates());
    if (!program.started())
        return 1; // the schedule's start date was not understood; the message has been shown
    // The event file is opened (or created) next, then the messages window
    // shows what failed; the other windows and the commands join.
    program.open(TodayStDate());
    Gui::quitAfterFirstPaintWhenAsked(program.main().dgCal);
    program.main().show();
    const int result = app.exec();
    // Program end: the event file is written when it changed. A failure has
    // been shown; the exit status says so too.
    if (!program.end())
        return ProcessEnd::finish(1);
    // What the clipboard holds is handed to the desktop as the application
    // is freed: then it ends the usual way.
    if (OwnsClipboard())
        return result;
    return ProcessEnd::finish(result);
}
