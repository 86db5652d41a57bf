// Vendal, the schedule editor: finds its schedule file and opens the window.
#include "core/CommandLineOptions.h"
#include "core/FormatSettings.h"
#include "core/ProcessEnd.h"
#include "editor/EditorFile.h"
#include "editor/MainForm.h"
#include "gui/DeferredIcons.h"
#include "gui/FirstPaint.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QTextStream>

#include <csignal>

using namespace Core;

int main(int argc, char **argv)
{
    // A save past a file size limit then fails with a message and keeps the
    // old file; the signal would end the program without either.
    std::signal(SIGXFSZ, SIG_IGN);
    {
        // Answered without a display; an option is never taken for a file name.
        QStringList arguments;
        for (int i = 1; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        QTextStream out(stdout);
        QTextStream err(stderr);
        if (const int status = AnswerCommandLine(VendalOptionTable(), arguments, out, err); status >= 0)
            return status;
    }
    QApplication app(argc, argv);
    Gui::deferStyleIcons(app);
    QApplication::setApplicationName(QStringLiteral("Vendal"));
    QGuiApplication::setDesktopFileName(QStringLiteral("vendal"));
    FormatSettings(); // the locale's date format, taken once before any window

    const QString dataFolder = Vendal::EditorDataFolder();
    const QString file = Vendal::EditorStartFile(app.arguments().mid(1), QDir::currentPath(), dataFolder);
    Vendal::MainForm window(file, dataFolder);
    Gui::quitAfterFirstPaintWhenAsked(window.findChild<QWidget *>(QStringLiteral("dgCal")));
    window.show();
    const int result = app.exec();
    // The schedule file is written when the window closes. What the
    // clipboard holds is handed to the desktop as the application is freed.
    if (QGuiApplication::clipboard()->ownsClipboard() || QGuiApplication::clipboard()->ownsSelection())
        return result;
    ProcessEnd::endsQuickly();
    return ProcessEnd::finish(result);
}
