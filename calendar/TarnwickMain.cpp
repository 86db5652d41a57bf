// Tarnwick: the month calendar of platoon duty.
#include "calendar/CalendarDocument.h"
#include "calendar/Main.h"
#include "calendar/MainEvents.h"
#include "core/DayNumbers.h"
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

    // The program's state: help file, data folder and files, the per-user store values.
    Tarnwick::CalendarDocument doc(options);
    doc.locate(QCoreApplication::applicationFilePath(), StandardDataFolderCandidates());
    Tarnwick::TMainForm form(&doc);
    if (!form.started())
        return 1; // the schedule's start date was not understood; the message has been shown
    // The event file is opened (or created) next, then the messages window shows what failed.
    doc.open(TodayStDate());
    Tarnwick::TMsgForm *msgForm = Tarnwick::CreateMsgForm(form);
    // The annual window: made once, shown modally by bAnnual and F2/F3/F9/F10.
    Tarnwick::CreateYearForm(form);
    form.show();
    const int result = app.exec();
    // Program end: the event file is written when it changed.
    Tarnwick::EndProgram(form, msgForm);
    return result;
}
