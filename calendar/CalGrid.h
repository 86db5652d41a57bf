#pragma once
// The controls of the month view: the header panel with its caption, the
// up-down arrows and the owner-drawn day grid. They only draw and report; the
// main window decides what a key, click or wheel turn does.
#include "calendar/Navigation.h"
#include "gui/MonthWidgets.h"

#include <QList>
#include <QPoint>
#include <QWidget>

#include <functional>

class QGestureEvent;
class QToolButton;

namespace Tarnwick {
using namespace Core;

// The header panel (pMonthName) and the arrows (udMon, udYear, with children
// "up" and "down") are the month views' shared ones.
using TMonthHeader = Gui::MonthHeader;
using TUpDown = Gui::UpDownArrows;

// The 7 x 6 day grid (dgCal). Painting is delegated; every key that reaches
// the grid is reported and consumed, so no default cell movement happens.
class TCalGrid : public QWidget {
    Q_OBJECT
public:
    explicit TCalGrid(QWidget *parent = nullptr);
    std::function<void(QPainter &, const QRect &)> paintCells;
    // The tool tip of a cell; empty: none.
    std::function<QString(const QPoint &cell)> cellHint;
    // Column width and row height of the current layout.
    void setCellSize(int colWidth, int rowHeight);
    int colWidth() const { return m_colWidth; }
    int rowHeight() const { return m_rowHeight; }
    // The cell under a point, clamped to the 7 x 6 cells.
    QPoint cellAt(const QPoint &pos) const;

signals:
    void keyPressed(int key, Qt::KeyboardModifiers modifiers);
    void wheelTurned(int steps); // > 0 away from the user
    void cellClicked(int col, int row);
    void cellDoubleClicked(int col, int row);
    void swiped(int dx, int dy); // -1/0/+1 each
    // A stroke drawn on the grid (one finger, pen or left mouse button) that
    // forms one of the standard gestures.
    void stroked(StrokeGesture gesture);

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    bool focusNextPrevChild(bool) override { return false; } // Tab stays on the grid

private:
    void gestureEvent(QGestureEvent *e);
    int m_colWidth = 1;
    int m_rowHeight = 1;
    int m_wheelRemainder = 0;
    QList<QPoint> m_stroke; // points of the left-button drag under way
};

} // namespace Tarnwick
