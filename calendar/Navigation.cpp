/*
 * Works out the target date of a key press or a typed date without changing any state. The results
 * are held inside the navigable range, except that a text that is no date yields today as given.
 */
#include "calendar/Navigation.h"

#include <algorithm>
#include <cmath>

using namespace Core;

namespace Tarnwick {

std::optional<StDate> KeyTarget(int key, Qt::KeyboardModifiers modifiers, bool reversePages,
                                StDate current, StDate today, StDate returnDate)
{
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    // Shift with Ctrl steps ten years, exactly one modifier one year, and other combinations, such
    // as Ctrl with Alt, one month. With reversed pages, Shift+Page Up turns -1 into +1 and goes a
    // year forward.
    auto page = [&](int sign) {
        if (reversePages)
            sign = -sign;
        if (shift && ctrl)
            return StepYears(current, 10 * sign);
        if (int(shift) + int(ctrl) + int(alt) == 1)
            return StepYears(current, sign);
        return StepMonths(current, sign);
    };
    switch (key) {
    case Qt::Key_PageUp:
        return page(-1);
    case Qt::Key_PageDown:
        return page(+1);
    case Qt::Key_Left:
        return StepDays(current, -1);
    case Qt::Key_Right:
        return StepDays(current, +1);
    case Qt::Key_Up:
        return StepDays(current, -7);
    case Qt::Key_Down:
        return StepDays(current, +7);
    case Qt::Key_Home:
    case Qt::Key_T:
        return ClampNav(today);
    case Qt::Key_End:
        return ClampNav(returnDate);
    case Qt::Key_F5:
        // Alt must be the only one of these four modifiers; the keypad flag is masked out and does
        // not matter.
        if ((modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == Qt::AltModifier)
            return ClampNav(today);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

StDate SetDateTarget(StDate parsed, StDate today)
{
    return parsed == BadDate ? today : ClampNav(parsed);
}

} // namespace Tarnwick
