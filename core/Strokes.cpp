#include "core/Strokes.h"

#include <algorithm>
#include <cmath>

namespace Core {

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
    qsizetype minXAt = 0, maxXAt = 0, maxYAt = 0;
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
        if (p.y() > maxY) {
            maxY = p.y();
            maxYAt = i;
        }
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

    // Check mark and chevron down ("V"): two straight arms meeting at the
    // bottom, the stroke running across. A check mark's second arm is the
    // longer one and ends higher than it began.
    const bool wide = std::abs(end.x() - start.x()) >= 0.6 * w && h >= 0.25 * w;
    if (wide && maxYAt > 0 && maxYAt < last && straight(points, 0, maxYAt) && straight(points, maxYAt, last)) {
        const double first = dist(start, points[maxYAt]);
        const double second = dist(points[maxYAt], end);
        if (second >= 1.6 * first && end.y() < start.y() && maxY - start.y() >= 0.2 * h)
            return StrokeGesture::CheckMark;
        if (maxY - start.y() >= 0.6 * h && maxY - end.y() >= 0.6 * h)
            return StrokeGesture::ChevronDown;
    }
    return StrokeGesture::None;
}

} // namespace Core
