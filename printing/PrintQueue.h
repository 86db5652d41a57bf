#pragma once
// Handing a finished print file to the system's print queue with the
// printer's settings (paper, orientation, copies, sides and the options the
// print dialog chose). Jobs are spooled to a file first so that a cancelled
// job never reaches the queue.
#include <QString>

class QPrinter;

namespace Tarnwick {

// Empty when the queue took the job, else the queue's reason.
QString SubmitToPrintQueue(const QPrinter &printer, const QString &file, const QString &title);

} // namespace Tarnwick
