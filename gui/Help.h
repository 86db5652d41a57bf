#pragma once
// Opens a program's help: a compiled help file (<program>.chm) beside the
// program when one is there, else the HTML help page installed beside it
// (<program>.html), in the desktop's viewer for that file.
#include <QString>
#include <QUrl>

#include <functional>

namespace Help {

// The file that Help > Contents opens for this program, or empty when none
// is installed. `programDir` defaults to the folder of the running binary.
QString helpFileFor(const QString &programName, const QString &programDir = QString());

// Opens it; false when there is no help file or the desktop cannot open it.
bool openContents(const QString &programName);

namespace Testing {
// Replaces the desktop opener (tests record the URL instead of starting a browser).
void setOpener(std::function<bool(const QUrl &)> opener);
} // namespace Testing

} // namespace Help
