#pragma once
// Puts the print commands into the main window's File menu: Print Options,
// Printer Setup, Page Setup and Print enabled, Print Preview added under Print.
#include "printing/PrintCommands.h"

#include <functional>

namespace Tarnwick {

class TMainForm;

// hideMessages hides the messages window before a job is printed.
TPrintCommands *AttachPrintCommands(TMainForm &form, std::function<void()> hideMessages);

} // namespace Tarnwick
