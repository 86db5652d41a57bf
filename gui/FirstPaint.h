#pragma once
// For the start-up benchmark: with TK_QUIT_AFTER_FIRST_PAINT set in the
// environment, the program ends as soon as `widget` has been painted once,
// so that a whole process from start to its first painted window can be
// timed. Without the variable nothing happens.
class QWidget;

namespace Gui {
void quitAfterFirstPaintWhenAsked(QWidget *widget);
} // namespace Gui
