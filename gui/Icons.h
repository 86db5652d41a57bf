#pragma once
// The programs' own icons (the ones the desktop entries show), for windows.
#include <QIcon>
#include <QString>

namespace Gui::Icons {

// Every drawn size (16 to 256 pixels) of "tarnwick", "vendal" or "morvane".
QIcon programIcon(const QString &program);

} // namespace Gui::Icons
