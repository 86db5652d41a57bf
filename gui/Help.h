#pragma once
// Opens a program's help: a compiled help file (<program>.chm) beside the
// program when one is there, else the HTML help page (<program>.html) beside
// the program (the build folder) or in the installed data folder, in the
// desktop's viewer for that file.
#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace Gui::Help {

// The file that Help > Contents opens for this program, or empty when none
// is installed. `programDir` defaults to the folder of the running binary.
QString helpFileFor(const QString &programName, const QString &programDir = QString());

// The installed data folder for help pages, seen from `programDir`.
QString installedHelpDir(const QString &programDir = QString());

// Opens it; false when there is no help file or the desktop cannot open it.
bool openContents(const QString &programName);

// Opens the help; when that fails (no help file, or no program on this
// desktop opens it) a message box titled `title` says where the help file is,
// so the user can open it by hand. With xdg-open the answer comes when it has
// tried, a moment later.
void showContents(QWidget *parent, const QString &title, const QString &programName);

// The text of that message for a help file at `file` (empty: none found).
QString notOpenedMessage(const QString &programName, const QString &file, const QString &programDir = QString());

namespace Testing {
// Replaces the desktop opener (tests record the URL instead of starting a browser).
void setOpener(std::function<bool(const QUrl &)> opener);
// xdg-open runs still waiting for their verdict.
int pendingOpeners();
} // namespace Testing

} // namespace Gui::Help
