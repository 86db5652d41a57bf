#pragma once
// The annual window: twelve months at once, paged by keys, the wheel, a
// double click and strokes. It shows no events and changes nothing but its
// own start month and the shared opacity value.
#include "annual/YearPaint.h"

#include <QDialog>

namespace Tarnwick {

// What the window reads from the calendar each time it is shown.
struct YearContext {
    const Settings *settings = nullptr;
    const ShiftSchedule *schedule = nullptr;
    StDate currentDate = BadDate;
    int fromYear = 0;           // the first printed month's year (Ctrl+Home)
    bool maximized = false;     // the main window's state
    int *opacity = nullptr;     // the shared opacity value (F7/F8)
    bool *defaultOpacityOnShow = nullptr;
};

class TYearForm : public QDialog {
    Q_OBJECT
public:
    explicit TYearForm(QWidget *parent = nullptr);

    // Sets the context, resets the start month and anchor to the current
    // date and sizes the window to the screen; exec() then shows it modally.
    void prepare(const YearContext &context);

    StDate startMonth() const { return m_start; }
    StDate anchor() const { return m_anchor; }
    const Annual::YearGrid &grid() const { return m_grid; }

    // The actions the keys, wheel, strokes and double click lead to.
    void stepMonths(int months);
    void stepYears(int years);
    void goHome();
    void goFromYear();
    void goAnchor();
    void goToday();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateCaption();
    // Shows the twelve months from start (clamped); steps move the anchor too.
    void showStart(StDate start, bool moveAnchor);
    void changeOpacity(int delta);

    QWidget *pbAnnual = nullptr;
    YearContext m_ctx;
    Annual::YearGrid m_grid;
    StDate m_start = Annual::MinStart;
    StDate m_anchor = Annual::MinStart;
    QList<QPoint> m_stroke;
    int m_wheelRemainder = 0;
    bool m_sized = false; // sized to the screen once; then the user's size stays
};

} // namespace Tarnwick
