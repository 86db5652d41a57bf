#include "calendar/Navigation.h"

#include <algorithm>
#include <cmath>

namespace Tarnwick {

std::optional<StDate> KeyTarget(int key, Qt::KeyboardModifiers modifiers, bool reversePages,
                                StDate current, StDate today, StDate returnDate)
{
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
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

namespace {
double dist(const QPoint &a, const QPoint &b) { return std::hypot(double(a.x() - b.x()), double(a.y() - b.y())); }

double pathLength(const QList<QPoint> &points, qsizetype from, qsizetype to)
{
    double length = 0;
    for (qsizetype i = from + 1; i <= to; ++i)
        length += dist(points[i - 1], points[i]);
    return length;
}

// A part of the stroke is straight when no point strays from the line between
// its ends by more than a small share of that line's length (an arc does).
bool straight(const QList<QPoint> &points, qsizetype from, qsizetype to)
{
    const QPoint a = points[from], b = points[to];
    const double chord = dist(a, b);
    if (chord < 1)
        return false;
    for (qsizetype i = from + 1; i < to; ++i) {
        const QPoint p = points[i];
        const double off =
            std::abs(double(b.x() - a.x()) * (a.y() - p.y()) - double(a.x() - p.x()) * (b.y() - a.y())) / chord;
        if (off > 0.15 * chord + 3)
            return false;
    }
    return true;
}
} // namespace

StrokeGesture ClassifyStroke(const QList<QPoint> &points, int minExtent)
{
    if (points.size() < 2)
        return StrokeGesture::None;
    int minX = points[0].x(), maxX = minX, minY = points[0].y(), maxY = minY;
    qsizetype minXAt = 0, maxXAt = 0;
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QPoint &p = points[i];
        if (p.x() < minX) {
            minX = p.x();
            minXAt = i;
        }
        if (p.x() > maxX) {
            maxX = p.x();
            maxXAt = i;
        }
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    const int w = maxX - minX, h = maxY - minY;
    const int extent = std::max(w, h);
    if (extent < std::max(1, minExtent))
        return StrokeGesture::None;

    const qsizetype last = points.size() - 1;
    const QPoint start = points[0], end = points[last];
    const double length = pathLength(points, 0, last);
    const double across = dist(start, end);

    // Circle: round, back where it began, about once around.
    if (across <= 0.4 * extent && std::min(w, h) >= 0.5 * extent && length >= 2.5 * extent)
        return StrokeGesture::Circle;

    // Straight line along one axis.
    if (across >= 0.8 * length) {
        const int dx = end.x() - start.x(), dy = end.y() - start.y();
        if (std::abs(dx) >= 2 * std::abs(dy))
            return dx < 0 ? StrokeGesture::Left : StrokeGesture::Right;
        if (std::abs(dy) >= 2 * std::abs(dx))
            return dy < 0 ? StrokeGesture::Up : StrokeGesture::Down;
        return StrokeGesture::None;
    }

    // Chevron: two straight arms meeting at the far left ("<") or right (">"),
    // the stroke running top to bottom or bottom to top.
    const bool tall = std::abs(end.y() - start.y()) >= 0.6 * h && w >= 0.25 * h;
    auto chevronAt = [&](qsizetype k) {
        return tall && k > 0 && k < last && straight(points, 0, k) && straight(points, k, last);
    };
    if (chevronAt(minXAt) && start.x() - minX >= 0.6 * w && end.x() - minX >= 0.6 * w)
        return StrokeGesture::ChevronLeft;
    if (chevronAt(maxXAt) && maxX - start.x() >= 0.6 * w && maxX - end.x() >= 0.6 * w)
        return StrokeGesture::ChevronRight;
    return StrokeGesture::None;
}

} // namespace Tarnwick
