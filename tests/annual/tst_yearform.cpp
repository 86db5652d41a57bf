// The annual window driven as a user would: keys and the wheel move the
// months, and the painted image holds each day in its platoon's colour.
#include "TestSupport.h"
#include "annual/Year.h"
#include "core/DutyMarks.h"
#include "core/MemberPlan.h"
#include "events/CalendarDocument.h"
#include "events/MainHost.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>

using namespace Core;

using namespace Annual;
using Tarnwick::CalendarDocument;

namespace {
StDate d(int y, int m, int day) { return DMYToStDate(day, m, y, 0); }

// Pixels of exactly this colour inside a rectangle of an image.
int countColor(const QImage &img, const QRect &r, QColor c)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += img.pixelColor(x, y) == c ? 1 : 0;
    return n;
}
} // namespace

// The main window as the annual window sees it.
class Host : public Tarnwick::MainWindowHost {
public:
    QWidget widget;
    int opacity = 255;
    QWidget *hostWidget() override { return &widget; }
    bool hostMaximized() const override { return false; }
    int hostTransparency() const override { return opacity; }
    void setHostTransparency(int value) override { opacity = value; }
    int gridHeight() const override { return 0; }
    void focusGrid() override {}
    void repaintGrid() override {}
    int screenPixelsPerInch() const override { return 96; }
    void hideMessages() override {}
    void postEdits() override {}
};

class YearFormTests : public QObject {
    Q_OBJECT
    Settings settings;
    CalendarDocument doc{StartupOptions{}};
    Host host;

    // The calendar shows `current` (the print options start in 2020).
    void context(StDate current) { doc.setCurrentDate(current); }

private slots:
    void initTestCase()
    {
        // A, B, C from 1 January 2024 in red, blue and green.
        settings.NumberOfPlatoons = 3;
        settings.DaysInRotation = 3;
        settings.ShiftRotation = QStringLiteral("ABC");
        settings.StartDate = QStringLiteral("1/1/2024");
        settings.APlt = 0x0000FF; // red in the low byte
        settings.BPlt = 0xFF0000;
        settings.CPlt = 0x00FF00;
        settings.FrameColor = 0x00FFFF; // yellow
        settings.CalFontStyle = QStringLiteral("BOLD");
        doc.setSettings(settings);
        QVERIFY(doc.applySchedule());
        QCOMPARE(doc.schedule().StartDate, d(2024, 1, 1));
        Tarnwick::PrintJobSettings job = doc.printJob();
        job.FromYear = 2020;
        doc.setPrintJob(job);
    }

    void keysMoveTheMonths()
    {
        TYearForm form(&doc, &host);
        context(d(2024, 3, 15));
        form.prepare();
        QCOMPARE(form.windowTitle(), QStringLiteral("Tarnwick Annual Calendar beginning March 2024"));
        QTest::keyClick(&form, Qt::Key_PageUp);
        QCOMPARE(StDateToQDate(form.startMonth()), QDate(2023, 3, 15));
        QTest::keyClick(&form, Qt::Key_Right);
        QCOMPARE(StDateToQDate(form.startMonth()), QDate(2023, 4, 15));
        // Home goes to the calendar's month, End back to where the steps left off.
        QTest::keyClick(&form, Qt::Key_Home);
        QCOMPARE(StDateToQDate(form.startMonth()), QDate(2024, 3, 15));
        QTest::keyClick(&form, Qt::Key_End);
        QCOMPARE(StDateToQDate(form.startMonth()), QDate(2023, 4, 15));
        QTest::keyClick(&form, Qt::Key_End); // after a step End changes nothing
        QCOMPARE(StDateToQDate(form.startMonth()), QDate(2023, 4, 15));
        QTest::keyClick(&form, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(StDateToQDate(form.startMonth()), QDate(2020, 1, 1));
        QCOMPARE(form.windowTitle(), QStringLiteral("Tarnwick Annual Calendar for 2020"));

        context(d(1700, 1, 10));
        form.prepare();
        QTest::keyClick(&form, Qt::Key_PageUp);
        QCOMPARE(StDateToQDate(form.startMonth()), QDate(1700, 1, 1));
        QTest::keyClick(&form, Qt::Key_Up);
        QCOMPARE(StDateToQDate(form.startMonth()), QDate(1700, 1, 1));
    }

    void wheelStopsAtTheLastMonth()
    {
        TYearForm form(&doc, &host);
        context(d(2999, 12, 1));
        form.prepare();
        QWidget *box = form.findChild<QWidget *>(QStringLiteral("pbAnnual"));
        QVERIFY(box);
        QWheelEvent down(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &down);
        QCOMPARE(StDateToQDate(form.startMonth()), QDate(3000, 1, 1));
        QApplication::sendEvent(box, &down);
        QCOMPARE(StDateToQDate(form.startMonth()), QDate(3000, 1, 1));
    }

    // A high-resolution touchpad sends small steps: they add up to one month
    // per 120 units, in either direction, instead of a month per event.
    void touchpadStepsAddUp_data()
    {
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("events");
        QTest::addColumn<int>("months");
        QTest::newRow("11 x -10: not yet a notch") << -10 << 11 << 0;
        QTest::newRow("12 x -10: one month on") << -10 << 12 << 1;
        QTest::newRow("30 x -10: two months on") << -10 << 30 << 2;
        QTest::newRow("25 x 10: two months back") << 10 << 25 << -2;
        QTest::newRow("one notch of 240: two months on") << -240 << 1 << 2;
    }
    void touchpadStepsAddUp()
    {
        QFETCH(int, delta);
        QFETCH(int, events);
        QFETCH(int, months);
        TYearForm form(&doc, &host);
        context(d(2024, 6, 1));
        form.prepare();
        QWidget *box = form.findChild<QWidget *>(QStringLiteral("pbAnnual"));
        QVERIFY(box);
        for (int i = 0; i < events; ++i) {
            QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(0, delta), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::ScrollUpdate, false);
            QApplication::sendEvent(box, &e);
        }
        QCOMPARE(StDateToQDate(form.startMonth()), QDate(2024, 6, 1).addMonths(months));
    }

    // The window fills the screen at its first showing; a size the user
    // gives it is kept at the next showings.
    void keepsTheUsersSize()
    {
        TYearForm form(&doc, &host);
        context(d(2024, 1, 1));
        form.prepare();
        const QSize screenSized = form.size();
        QVERIFY(screenSized.width() > 700);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.resize(640, 480);
        QTRY_COMPARE(form.size(), QSize(640, 480));
        form.hide();
        context(d(2024, 3, 1));
        form.prepare();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.size(), QSize(640, 480));
        QCOMPARE(StDateToQDate(form.startMonth()), QDate(2024, 3, 1));
    }

    void shapeFollowsTheWindow()
    {
        TYearForm form(&doc, &host);
        context(d(2024, 1, 1));
        form.prepare();
        form.resize(1200, 800);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_COMPARE(form.grid().columns, 4);
        form.resize(800, 1200);
        QTRY_COMPARE(form.grid().columns, 3);
        QCOMPARE(form.grid().rows, 4);
    }

    // With DateAndPlt on, "31A" fits its cell whatever the window's size;
    // with it off the day numbers keep the larger font "69" allows.
    void dayAndPlatoonFitTheCell_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("landscape, small") << 800 << 600;
        QTest::newRow("landscape, large") << 1600 << 900;
        QTest::newRow("portrait") << 700 << 1000;
        QTest::newRow("wide and low") << 1900 << 500;
    }
    void dayAndPlatoonFitTheCell()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QImage device(width, height, QImage::Format_RGB32);
        const YearGrid grid = YearGridFor(width, height);
        const int cellWidth = MonthBoxAt(grid, 0).cellWidth;
        Settings s = settings;
        s.DateAndPlt = true;
        const QFont withLetter = DayNumberFont(grid, s, false, &device);
        for (const QString &text : {QStringLiteral("31A"), QStringLiteral("28B"), QStringLiteral("10C")})
            QVERIFY2(QFontMetrics(withLetter, &device).horizontalAdvance(text) < cellWidth, qPrintable(text));
        s.DateAndPlt = false;
        const QFont plain = DayNumberFont(grid, s, false, &device);
        QVERIFY(plain.pixelSize() >= withLetter.pixelSize());
    }

    // January 2024 starts on a Monday: 1 January (A, red) is in cell 1, 2
    // January (B, blue) in cell 2; the frame is drawn in the frame colour.
    void daysInPlatoonColours()
    {
        TYearForm form(&doc, &host);
        context(d(2024, 1, 1));
        form.prepare();
        form.resize(1204, 808);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QWidget *box = form.findChild<QWidget *>(QStringLiteral("pbAnnual"));
        QTRY_COMPARE(form.grid().wm, (box->width() - 20) / 4);
        const QImage img = box->grab().toImage();
        const MonthBox jan = MonthBoxAt(form.grid(), 0);
        QCOMPARE(img.pixelColor(jan.header.topLeft()), QColor(Qt::yellow));
        auto cellRect = [&](int cell) {
            const QPoint c = CellCentre(jan, cell);
            return QRect(c.x() - jan.cellWidth / 2 + 2, c.y() - jan.cellHeight / 2 + 2, jan.cellWidth - 4,
                         jan.cellHeight - 4);
        };
        QVERIFY(countColor(img, cellRect(1), Qt::red) > 0);
        QCOMPARE(countColor(img, cellRect(1), Qt::blue), 0);
        QVERIFY(countColor(img, cellRect(2), Qt::blue) > 0);
        QVERIFY(countColor(img, cellRect(3), Qt::green) > 0);
        QCOMPARE(countColor(img, cellRect(0), Qt::red) + countColor(img, cellRect(0), Qt::blue), 0);
    }

    // The member of platoon A (on duty 1, 4, 7, ... 31 January 2024): Kelly
    // days every 7th shift from the 10th (so the 31st too), a trade off on
    // the 13th, vacation on the 19th, a trade worked on the 5th and overtime
    // on the 20th (B days). Worked out by hand: framed 1, 4, 5, 7, 16, 20, 22,
    // 25, 28; a corner on 10, 13, 19, 31; every other pixel as without the plan.
    void memberDaysMarked()
    {
        TYearForm form(&doc, &host);
        context(d(2024, 1, 1));
        form.prepare();
        form.resize(1204, 808);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QWidget *box = form.findChild<QWidget *>(QStringLiteral("pbAnnual"));
        QTRY_COMPARE(form.grid().wm, (box->width() - 20) / 4);
        const QImage plain = box->grab().toImage();
        QVERIFY(box->toolTip().isEmpty());

        const MemberPlanRead read = ParseMemberPlan(R"({ "version": 1, "platoon": "A", "shiftHours": 24,
            "workPeriod": { "days": 28, "start": "2024-01-01" },
            "kelly": { "everyNthShift": 7, "first": "2024-01-10" },
            "changes": [ { "date": "2024-01-05", "kind": "trade-worked", "with": "Colleague 2" },
                         { "date": "2024-01-13", "kind": "trade-off", "with": "Colleague 2" },
                         { "date": "2024-01-19", "kind": "leave", "leave": "vacation" },
                         { "date": "2024-01-20", "kind": "overtime", "hours": 12 } ] })",
                                                    doc.schedule());
        QVERIFY2(read.ok, qPrintable(read.error));
        DataLocations loc = doc.locations(); // the plan is kept in a data folder
        loc.DataFolder = TestSupport::scratchDir() + QStringLiteral("/yearform-plan");
        QDir(loc.DataFolder).removeRecursively();
        QVERIFY(QDir().mkpath(loc.DataFolder));
        doc.setLocations(loc);
        const Tarnwick::DocResult set = doc.setMemberPlan(read.plan);
        QVERIFY2(set.ok, qPrintable(set.error));
        QTRY_VERIFY(box->grab().toImage() != plain); // the window follows the plan
        // The legend under the months, its room taken from them.
        QWidget *legend = form.findChild<QWidget *>(QStringLiteral("lgDuty"));
        QVERIFY(legend && legend->isVisible());
        const int strip = legend->height();
        QCOMPARE(box->height() + strip, plain.height());
        const QImage legendImage = legend->grab().toImage();
        QVERIFY(countColor(legendImage, legendImage.rect(), Qt::black) > 4 * strip);
        const QImage markedShort = box->grab().toImage();
        // Taller by the strip, the months are where they were without the plan.
        form.resize(1204, 808 + strip);
        QTRY_COMPARE(box->size(), plain.size());
        QTRY_COMPARE(form.grid().wm, (box->width() - 20) / 4);
        QTRY_VERIFY(box->grab().toImage() != markedShort);
        const QImage marked = box->grab().toImage();
        if (qEnvironmentVariableIsSet("TK_DUMP"))
            marked.save(qEnvironmentVariable("TK_DUMP") + QStringLiteral("annual.png"));
        QCOMPARE(box->toolTip(), DutyLegendText());

        const MonthBox jan = MonthBoxAt(form.grid(), 0);
        // January 2024 begins on a Monday: day n is in cell n.
        const auto cellOf = [&](int day) {
            return QRect(jan.days.left() + jan.cellWidth * (day % 7), jan.days.top() + jan.cellHeight * (day / 7),
                         jan.cellWidth, jan.cellHeight);
        };
        const QList<int> worked{1, 4, 5, 7, 16, 20, 22, 25, 28}, off{10, 13, 19, 31};
        QImage outside = marked, outsidePlain = plain;
        for (int day = 1; day <= 31; ++day) {
            const QRect c = cellOf(day);
            const QString where = QStringLiteral("%1 January").arg(day);
            const bool framed = worked.contains(day), cornered = off.contains(day);
            QVERIFY2((marked.pixelColor(c.left() + 2, c.bottom() - 3) == QColor(Qt::black)) == framed, qPrintable(where));
            // The corner square, with its small letter knocked out; inside a
            // frame (two pixels at this size) the corner is not filled.
            if (cornered)
                QVERIFY2(countColor(marked, QRect(c.right() - 6, c.top() + 1, 6, 6), Qt::black) >= 20, qPrintable(where));
            else
                QVERIFY2(countColor(marked, QRect(c.right() - 6, c.top() + 3, 4, 4), Qt::black) == 0, qPrintable(where));
            if (framed || cornered) {
                QPainter(&outside).fillRect(c, Qt::magenta);
                QPainter(&outsidePlain).fillRect(c, Qt::magenta);
            }
        }
        if (qEnvironmentVariableIsSet("TK_DUMP")) {
            outside.save(qEnvironmentVariable("TK_DUMP") + QStringLiteral("outside.png"));
            outsidePlain.save(qEnvironmentVariable("TK_DUMP") + QStringLiteral("outsidePlain.png"));
        }
        // (The other months have the plan's days too.)
        QCOMPARE(outside.copy(jan.days), outsidePlain.copy(jan.days));
        QCOMPARE(marked.copy(jan.header), plain.copy(jan.header));
        // The day numbers still show in their platoon's colour.
        QVERIFY(countColor(marked, cellOf(10), Qt::red) > 0);
        QVERIFY(countColor(marked, cellOf(5), Qt::blue) > 0);

        // Turned off, the window is as without the plan; on again, marked again.
        form.resize(1204, 808);
        QTRY_COMPARE(box->grab().toImage(), markedShort);
        doc.setDutySwitches(false, true);
        QTRY_COMPARE(box->grab().toImage(), plain);
        QVERIFY(!legend->isVisible());
        QVERIFY(box->toolTip().isEmpty());
        doc.setDutySwitches(true, true);
        QTRY_COMPARE(box->grab().toImage(), markedShort);
        QVERIFY(legend->isVisible());
        QVERIFY(doc.setMemberPlan(MemberPlan()).ok);
    }
};

TK_TEST_CLASS(YearFormTests)
#include "tst_yearform.moc"
