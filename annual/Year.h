#pragma once
// The annual window: twelve months at once, paged by keys, the wheel, a
// double click and strokes. It shows no events and changes nothing but its
// own start month and the shared opacity value. It reads the calendar
// document's settings, schedule, date and print year each time it is shown.
#include "annual/YearPaint.h"
#include "events/CalendarDocument.h"
#include "events/MainHost.h"

#include <QDialog>

namespace Gui {
class DutyLegendStrip;
}

namespace Annual {
using namespace Core;

class TYearForm : public QDialog {
    Q_OBJECT
public:
    TYearForm(Tarnwick::CalendarDocument *document, Tarnwick::MainWindowHost *host, QWidget *parent = nullptr);

    // Resets the start month and anchor to the current date, takes the main
    // window's opacity and sizes the window to the screen; exec() then shows it modally.
    void prepare();
    // Prepared and shown modally; the opacity F7/F8 left goes back to the main window.
    void run();
    int opacity() const { return m_opacity; }

    StDate startMonth() const { return m_start; }
    StDate anchor() const { return m_anchor; }
    const YearGrid &grid() const { return m_grid; }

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
    void syncLegend(int formWidth, int formHeight);

    QWidget *pbAnnual = nullptr;
    Gui::DutyLegendStrip *m_legend = nullptr;
    Tarnwick::CalendarDocument *m_doc;
    Tarnwick::MainWindowHost *m_host;
    int m_opacity = 255;
    YearGrid m_grid;
    StDate m_start = MinStart;
    StDate m_anchor = MinStart;
    QList<QPoint> m_stroke;
    int m_wheelRemainder = 0;
    bool m_sized = false; // sized to the screen once; then the user's size stays
};

} // namespace Annual
