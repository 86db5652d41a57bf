#pragma once
// Gestures drawn as strokes (a drag with one finger, a pen or the left mouse
// button), recognised from the points they pass through. The month grid and
// the annual window share them.
#include <QList>
#include <QPoint>

namespace Core {

enum class StrokeGesture { None, Left, Right, Up, Down, Circle, ChevronLeft, ChevronRight, ChevronDown, CheckMark };

// Strokes whose extent stays below `minExtent` pixels are no gesture, so a
// click that wobbles a little stays a click. Lines must be nearly straight; a
// circle must close on itself; a chevron ("<", ">" or "V") must turn once at
// its far side and come back; a check mark is a short arm down and a longer
// one up.
StrokeGesture ClassifyStroke(const QList<QPoint> &points, int minExtent);

} // namespace Core
