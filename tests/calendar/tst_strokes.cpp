// Gestures drawn on the month grid: which stroke is which gesture, and where
// a real drag on the offscreen window takes the calendar.
#include "TestSupport.h"
#include "CalendarFixture.h"
#include "calendar/Main.h"
#include "calendar/CalGrid.h"
#include "calendar/Navigation.h"
#include "core/Clock.h"
#include "gui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cmath>
#include <memory>

using namespace Core;

using namespace Tarnwick;

// Checks stroke recognition at two levels. The first feeds made-up point lists straight to
// ClassifyStroke and compares the gesture it returns. The second builds a real form, presses,
// moves and releases the left button on its grid, and then reads the dates from the form's
// document. Both take their paths from polyline, and the first also uses circle. The metatype
// declaration lets a gesture be a column of the test table.
Q_DECLARE_METATYPE(StrokeGesture)

namespace {
// A polyline through the corners, with a point every few pixels in between,
// the way a drag reports it.
QList<QPoint> polyline(const QList<QPoint> &corners)
{
    // Needs at least one corner. A single corner skips the loop and comes back as a one-point
    // path, which is how the click row gets its press and release on the same spot.
    QList<QPoint> out{corners.first()};
    for (qsizetype i = 1; i < corners.size(); ++i) {
        const QPoint a = corners[i - 1], b = corners[i];
        // One step for about every 5 pixels: from (200, 50) to (20, 58) is about 180 pixels, so 36
        // steps. The minimum of 1 keeps two equal or very close corners from dividing by zero
        // below.
        const int steps = std::max(1, int(std::hypot(b.x() - a.x(), b.y() - a.y()) / 5));
        for (int s = 1; s <= steps; ++s)
            out << a + (b - a) * s / steps;
    }
    return out;
}

// Starts at the top and runs clockwise on screen, since y grows downwards.
QList<QPoint> circle(QPoint centre, int radius, double turns = 1.0)
{
    QList<QPoint> out;
    const int steps = 40;
    // Steps are 9 degrees apart and both ends are included: one turn gives 41 points, the last
    // back on the first, 1.1 turns run four steps past it, and half a turn stops at the bottom.
    for (int s = 0; s <= int(steps * turns); ++s) {
        const double a = -M_PI / 2 + 2 * M_PI * s / steps;
        out << centre + QPoint(int(radius * std::cos(a)), int(radius * std::sin(a)));
    }
    return out;
}

// Day comes first here, unlike the month-first date text given to the form below.
StDate D(int d, int m, int y) { return DMYToStDate(d, m, y, 0); }
} // namespace

class StrokeTests : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after every row, even one that failed and returned early, so the fixed
    // clock of a drag row can't leak into the next.
    void cleanup() { Clock::reset(); }

    void classify_data()
    {
        QTest::addColumn<QList<QPoint>>("points");
        QTest::addColumn<StrokeGesture>("gesture");
        using G = StrokeGesture;
        QTest::newRow("left") << polyline({{200, 50}, {20, 58}}) << G::Left;
        QTest::newRow("right") << polyline({{20, 50}, {200, 40}}) << G::Right;
        QTest::newRow("up") << polyline({{50, 200}, {55, 30}}) << G::Up;
        QTest::newRow("down") << polyline({{50, 30}, {45, 200}}) << G::Down;
        QTest::newRow("diagonal is nothing") << polyline({{0, 0}, {150, 150}}) << G::None;
        QTest::newRow("circle") << circle({100, 100}, 60) << G::Circle;
        QTest::newRow("circle drawn a bit past its start") << circle({100, 100}, 60, 1.1) << G::Circle;
        QTest::newRow("half circle is nothing") << circle({100, 100}, 60, 0.5) << G::None;
        QTest::newRow("chevron left, downwards") << polyline({{150, 20}, {60, 100}, {150, 180}}) << G::ChevronLeft;
        QTest::newRow("chevron left, upwards") << polyline({{150, 180}, {60, 100}, {150, 20}}) << G::ChevronLeft;
        QTest::newRow("chevron right") << polyline({{60, 20}, {150, 100}, {60, 180}}) << G::ChevronRight;
        QTest::newRow("chevron down") << polyline({{20, 20}, {100, 150}, {180, 20}}) << G::ChevronDown;
        QTest::newRow("chevron down, right to left") << polyline({{180, 30}, {100, 150}, {20, 20}}) << G::ChevronDown;
        // Told from a chevron down by its uneven arms: this one falls 50 pixels and rises 140,
        // while the chevron's two arms are equally tall.
        QTest::newRow("check mark") << polyline({{20, 100}, {60, 150}, {180, 10}}) << G::CheckMark;
        QTest::newRow("upside-down V is nothing") << polyline({{20, 150}, {100, 20}, {180, 150}}) << G::None;
        QTest::newRow("zigzag is nothing") << polyline({{20, 20}, {120, 60}, {20, 100}, {120, 140}, {20, 180}})
                                           << G::None;
        // Small wobbles during a click are no gesture.
        QTest::newRow("short drag") << polyline({{50, 50}, {70, 52}}) << G::None;
        QTest::newRow("small circle") << circle({50, 50}, 10) << G::None;
        QTest::newRow("one point") << QList<QPoint>{{5, 5}} << G::None;
    }
    void classify()
    {
        QFETCH(QList<QPoint>, points);
        QFETCH(StrokeGesture, gesture);
        QCOMPARE(ClassifyStroke(points, 40), gesture);
    }

    // A left-button drag across the grid, the way a finger on a touch screen
    // reaches it too.
    void dragOnTheGrid_data()
    {
        // Every row starts at {5, 4}, because the test expects the press alone to select 12 August
        // 2020.
        QTest::addColumn<QList<QPoint>>("corners"); // in tenths of the grid
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QDate>("returnDate");
        // The press lands on 12 August 2020 (row 2, column 3) before the stroke.
        QTest::newRow("left: next month") << QList<QPoint>{{5, 4}, {1, 4}} << QDate(2020, 9, 12) << QDate(2020, 9, 12);
        QTest::newRow("right: previous month") << QList<QPoint>{{5, 4}, {9, 4}} << QDate(2020, 7, 12)
                                               << QDate(2020, 7, 12);
        QTest::newRow("chevron left: year back") << QList<QPoint>{{5, 4}, {2, 6}, {5, 8}} << QDate(2019, 8, 12)
                                                 << QDate(2019, 8, 12);
        QTest::newRow("chevron right: year on") << QList<QPoint>{{5, 4}, {8, 6}, {5, 8}} << QDate(2021, 8, 12)
                                                << QDate(2021, 8, 12);
        // The corners form a closed square, not a round path. Here the two expected dates differ:
        // the current date jumps to the fixed today, while the return date stays on the day
        // pressed.
        QTest::newRow("circle: today, return date kept")
            << QList<QPoint>{{5, 4}, {8, 4}, {8, 8}, {5, 8}, {5, 4}} << QDate(2023, 6, 14) << QDate(2020, 8, 12);
        QTest::newRow("a click stays a click") << QList<QPoint>{{5, 4}} << QDate(2020, 8, 12) << QDate(2020, 8, 12);
    }
    void dragOnTheGrid()
    {
        QFETCH(QList<QPoint>, corners);
        QFETCH(QDate, to);
        QFETCH(QDate, returnDate);
        // Gives the circle row a known today, far from the start date, so that a jump there can't
        // be mistaken for another gesture's result.
        Clock::setFixed(QDateTime(QDate(2023, 6, 14), QTime(10, 0)));
        Gui::Dialogs::Testing::clear();
        const QString dir = TestSupport::scratchDir() + QStringLiteral("/strokes");
        QDir().mkpath(dir);
        StartupOptions o;
        o.CmdScheduleFile = dir + QStringLiteral("/Tarnwick.ini");
        // Creates the file, or empties the one left by the previous row. The temporary QFile
        // closes it again at the end of the statement, before the form is built.
        QFile(o.CmdScheduleFile).open(QIODevice::WriteOnly);
        o.CmdDateText = QStringLiteral("8/12/2020");
        TestMainForm f(o, QStringLiteral("/opt/tk/Tarnwick"));
        f.resize(560, 480);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // Cleared before the stroke, so that a mark found at the end was set by the gesture and
        // not by startup.
        f.doc().setDatesDue(false);
        TCalGrid *grid = f.dgCal;
        auto at = [&](QPoint tenths) {
            // Multiplies before dividing, as whole-number division of 5 by 10 would give 0. On a
            // grid 500 pixels wide, 5 tenths is 250.
            return QPoint(grid->width() * tenths.x() / 10, grid->height() * tenths.y() / 10);
        };
        const QList<QPoint> path = polyline([&] {
            QList<QPoint> c;
            for (const QPoint &p : corners)
                c << at(p);
            return c;
        }());
        QTest::mousePress(grid, Qt::LeftButton, {}, path.first());
        // Checked between press and moves, so a press that lands on the wrong cell fails here and
        // not as a wrong gesture later.
        QCOMPARE(f.doc().currentDate(), D(12, 8, 2020));
        for (const QPoint &p : path) {
            // A move event names no button of its own; the held left button goes in the buttons
            // state, which is what makes this a drag.
            QMouseEvent move(QEvent::MouseMove, p, grid->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
            // sendEvent returns only once the event is handled, so the event can live on the stack
            // and all points arrive before the release.
            QApplication::sendEvent(grid, &move);
        }
        QTest::mouseRelease(grid, Qt::LeftButton, {}, path.last());
        QCOMPARE(StDateToQDate(f.doc().currentDate()), to);
        QCOMPARE(StDateToQDate(f.doc().returnDate()), returnDate);
        QCOMPARE(f.doc().printJob().FromMonth, 8); // gestures leave the print months alone
        // The expected mark is worked out from the row's target date, so any new row ending on 14
        // June 2023 would expect it too.
        QCOMPARE(f.doc().datesDue(), to == QDate(2023, 6, 14)); // only the circle sets the mark
    }
};

TK_TEST_CLASS(StrokeTests)
#include "tst_strokes.moc"
