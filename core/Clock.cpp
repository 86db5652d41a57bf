/*
 * Answers now() from a stored moment while it is valid, otherwise from the system's local time.
 */
#include "core/Clock.h"

namespace Core {

namespace {
QDateTime g_fixed;
}

namespace Clock {
QDateTime now() { return g_fixed.isValid() ? g_fixed : QDateTime::currentDateTime(); }
void setFixed(const QDateTime &moment) { g_fixed = moment; }
void reset() { g_fixed = QDateTime(); }
} // namespace Clock

} // namespace Core
