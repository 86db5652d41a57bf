// Tarnwick: the month calendar of platoon duty.
#include "calendar/Main.h"
#include "calendar/MainEvents.h"
#include "core/FormatSettings.h"
#include "events/Msgs.h"

#include <QApplication>
#include <QDir>
#include <QLocale>

int main(int argc, char **argv)
{
    // Before any window: the user's date format and the command line.
    QApplication app(argc, argv);
    SetFormatSettings(CapturedFormatSettings::fromLocale(QLocale()));
    const StartupOptions options = ParseCommandLine(QCoreApplication::arguments().mid(1), QDir::currentPath());

    // The program's title goes on its message boxes; it is not set as the
    // display name, which the desktop would append to the window caption.
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QApplication::setOrganizationName(QStringLiteral("Bramholt"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tarnwick"));

    TMainForm form(options, QCoreApplication::applicationFilePath());
    if (!form.started())
        return 1; // the schedule's start date was not understood; the message has been shown
    // The messages window comes next: it opens (or creates) the event file.
    TMsgForm *msgForm = CreateMsgForm(form);
    form.show();
    const int result = app.exec();
    // Program end: closing the messages window writes the event file when it changed.
    delete msgForm;
    return result;
}
