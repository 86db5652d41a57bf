#pragma once
// The one place "now" comes from. Tests fix it; nothing else reads the system clock.
#include <QDateTime>

namespace Core {

namespace Clock {
QDateTime now();                        // local date and time
void setFixed(const QDateTime &moment); // tests: freeze the clock at a moment
void reset();                           // back to the system clock
} // namespace Clock

} // namespace Core
