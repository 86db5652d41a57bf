#pragma once
// Puts the print commands into the main window's File menu: Print Options,
// Printer Setup, Page Setup and Print enabled, Print Preview added under Print.
#include "printing/PrintCommands.h"

class QAction;
class QMenu;

namespace Tarnwick {
using namespace Core;

// The main window's File menu and its print items.
struct PrintMenuItems {
    QMenu *file = nullptr;
    QAction *printOptions = nullptr, *printerSetup = nullptr, *pageSetup = nullptr, *print = nullptr;
};

// The commands work on the document; `window` owns them and parents their windows.
TPrintCommands *AttachPrintCommands(CalendarDocument &doc, MainWindowHost &host, QWidget &window,
                                    const PrintMenuItems &menu);

} // namespace Tarnwick
