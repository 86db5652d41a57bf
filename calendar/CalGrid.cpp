/*
 * Turns raw input on the month grid into cell numbers, key codes, wheel steps, swipes and strokes
 * that go out as signals, while painting and tool tip texts come from callbacks set from outside.
 * Mouse positions go through cellAt, which relies on the cell size given by setCellSize. A
 * left-button drag gathers its points in m_stroke from press through move to release, where they
 * are classified.
 */
#include "calendar/CalGrid.h"

#include <QGestureEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QSwipeGesture>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>

using namespace Core;

namespace Tarnwick {

TCalGrid::TCalGrid(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dgCal"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent); // every pixel is painted: no flicker
    grabGesture(Qt::SwipeGesture);
}

void TCalGrid::setCellSize(int colWidth, int rowHeight)
{
    // cellAt divides by both sizes, so neither may become 0.
    m_colWidth = qMax(1, colWidth);
    m_rowHeight = qMax(1, rowHeight);
    update();
}

QPoint TCalGrid::cellAt(const QPoint &pos) const
{
    // With columns 100 wide, x = 730 gives 7 and is held at 6, so a point in the strip right of
    // the last column still belongs to it.
    return {qBound(0, pos.x() / m_colWidth, 6), qBound(0, pos.y() / m_rowHeight, 5)};
}

bool TCalGrid::event(QEvent *e)
{
    if (e->type() == QEvent::Gesture) {
        gestureEvent(static_cast<QGestureEvent *>(e));
        return true;
    }
    if (e->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(e);
        const QString hint = cellHint ? cellHint(cellAt(help->pos())) : QString();
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), hint, this);
        return true;
    }
    // Tab and Backtab reach keyPressEvent like every other key.
    if (e->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent *>(e));
        return true;
    }
    return QWidget::event(e);
}

void TCalGrid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // WA_OpaquePaintEvent promises Qt a fully painted widget; without a callback the white fill
    // keeps that promise.
    if (paintCells)
        paintCells(p, rect());
    else
        p.fillRect(rect(), Qt::white);
}

void TCalGrid::keyPressEvent(QKeyEvent *e)
{
    emit keyPressed(e->key(), e->modifiers());
    e->accept();
    update();
}

void TCalGrid::wheelEvent(QWheelEvent *e)
{
    // One step per notch (120); high-resolution wheels add up to notches.
    m_wheelRemainder += e->angleDelta().y();
    const int steps = m_wheelRemainder / 120;
    // Three turns of 50 make 150: one step goes out and 30 stays. Division rounds toward zero, so
    // the rest keeps its sign when turning back.
    m_wheelRemainder -= steps * 120;
    if (steps != 0)
        emit wheelTurned(steps);
    e->accept();
}

void TCalGrid::mousePressEvent(QMouseEvent *e)
{
    setFocus(Qt::MouseFocusReason);
    if (e->button() == Qt::LeftButton) {
        m_stroke = {e->position().toPoint()};
        const QPoint c = cellAt(e->position().toPoint());
        emit cellClicked(c.x(), c.y());
    }
    e->accept();
}

void TCalGrid::mouseMoveEvent(QMouseEvent *e)
{
    if ((e->buttons() & Qt::LeftButton) && !m_stroke.isEmpty())
        m_stroke << e->position().toPoint();
    e->accept();
}

void TCalGrid::mouseReleaseEvent(QMouseEvent *e)
{
    // Cells of 140 x 90 ask for a stroke of 90, cells of 20 x 25 for the floor of 32. The release
    // after a double click finds m_stroke empty and reports nothing.
    if (e->button() == Qt::LeftButton && !m_stroke.isEmpty()) {
        m_stroke << e->position().toPoint();
        // A gesture spans at least a cell, so an unsteady click stays a click.
        const StrokeGesture g = ClassifyStroke(m_stroke, qMax(32, qMin(m_colWidth, m_rowHeight)));
        m_stroke.clear();
        if (g != StrokeGesture::None)
            emit stroked(g);
    }
    e->accept();
}

void TCalGrid::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton) {
        const QPoint c = cellAt(e->position().toPoint());
        emit cellDoubleClicked(c.x(), c.y());
    }
    e->accept();
}

void TCalGrid::gestureEvent(QGestureEvent *e)
{
    // Reports once, when the swipe has finished; a direction Qt leaves open becomes 0.
    if (auto *swipe = static_cast<QSwipeGesture *>(e->gesture(Qt::SwipeGesture))) {
        if (swipe->state() == Qt::GestureFinished) {
            const int dx = swipe->horizontalDirection() == QSwipeGesture::Left    ? -1
                           : swipe->horizontalDirection() == QSwipeGesture::Right ? 1
                                                                                  : 0;
            const int dy = swipe->verticalDirection() == QSwipeGesture::Up     ? -1
                           : swipe->verticalDirection() == QSwipeGesture::Down ? 1
                                                                               : 0;
            emit swiped(dx, dy);
        }
        e->accept(swipe);
    }
}

} // namespace Tarnwick
