// The member's own days on the month library's cells: which mark a day gets,
// and the marks as painted: a bold frame on days at the station, a filled
// corner with its letter on scheduled days off, in black or white by the
// cell's background, and nothing else changed.
#include "TestSupport.h"
#include "core/DutyMarks.h"
#include "core/MonthGrid.h"
#include "core/MonthPaint.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace Core;

Q_DECLARE_METATYPE(Core::MemberDay)

namespace {
StDate D(int d, int m, int y) { return DMYToStDate(d, m, y, 0); }

constexpr int CellW = 70, CellH = 60;

// February 2027 begins on a Monday: day d is in column d % 7, row d / 7.
QRect cellOf(int day) { return QRect((day % 7) * CellW, (day / 7) * CellH, CellW, CellH); }

DutyMark works()
{
    DutyMark m;
    m.works = true;
    return m;
}
DutyMark off(char letter, bool alsoWorks = false)
{
    DutyMark m;
    m.works = alsoWorks;
    m.offLetter = QLatin1Char(letter);
    return m;
}

// The days of a month of the plan, marked by hand: the 3rd an own shift, the
// 9th a Kelly day, the 15th leave, the 21st traded off, the 26th traded off
// with overtime worked on it.
const QHash<int, DutyMark> &februaryMarks()
{
    static const QHash<int, DutyMark> marks{
        {3, works()}, {9, off('K')}, {15, off('L')}, {21, off('T')}, {26, off('T', true)}};
    return marks;
}

struct Look {
    QColor background = Qt::white;
    int highlighted = 0; // the day shown highlighted (its background the platoon colour), 0: none
    QColor platoon = QColor(0xC0, 0x00, 0x00);
};

DayCellInputs inputsFor(const Look &look, QImage &page, bool withMarks,
                        std::function<DutyMark(StDate)> marks = {})
{
    DayCellInputs in;
    in.current = D(look.highlighted ? look.highlighted : 1, 2, 2027);
    in.startDate = D(1, 1, 2000);
    in.platoonOnDuty = [](StDate) { return QLatin1Char('A'); };
    const QColor platoon = look.platoon;
    in.platoonColors = [platoon](QChar) { return std::pair{platoon, QColor(Qt::white)}; };
    in.bkGr = look.background;
    in.msgColor = look.background.lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black);
    in.hiliteCurrent = look.highlighted != 0;
    in.centerDate = false;
    in.colWidth = CellW;
    in.rowHeight = CellH;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    SetMeasuresFromFonts(in, {font, font}, &page);
    if (withMarks)
        in.dutyMarkOf = marks ? marks : [](StDate day) {
            const DMY d = StDateToDMY(day);
            return d.month == 2 ? februaryMarks().value(d.day) : DutyMark();
        };
    return in;
}

QStringList eventsOf(const QString &key)
{
    if (key == QLatin1String("20270209") || key == QLatin1String("20270212"))
        return {QStringLiteral("Engine check"), QStringLiteral("Drill"), QStringLiteral("Hose test"),
                QStringLiteral("Station party"), QStringLiteral("x")};
    if (key == QLatin1String("20270203"))
        return {QStringLiteral("Pump")};
    return {};
}

QImage paint(const Look &look, bool withMarks, std::function<DutyMark(StDate)> marks = {})
{
    QImage page(7 * CellW, 6 * CellH, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::magenta);
    const DayCellInputs in = inputsFor(look, page, withMarks, std::move(marks));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    QPainter p(&page);
    PaintMonth(p, page.rect(), in, {font, font}, eventsOf);
    return page;
}

int pixelsNear(const QImage &image, const QRect &rect, const QColor &color)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += qAbs(c.red() - color.red()) + qAbs(c.green() - color.green()) + qAbs(c.blue() - color.blue()) < 120;
        }
    return n;
}

bool sameCell(const QImage &a, const QImage &b, const QRect &cell)
{
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
    return true;
}

int pixelsOf(const QImage &image, const QRect &rect, const QColor &color)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            n += image.pixelColor(x, y) == color;
    return n;
}
} // namespace

class DutyMarkTests : public QObject {
    Q_OBJECT
private slots:
    void markOfADay_data()
    {
        QTest::addColumn<MemberDay>("day");
        QTest::addColumn<bool>("works");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("text");
        MemberDay shift;
        shift.scheduled = true;
        QTest::newRow("own shift") << shift << true << QString() << QStringLiteral("On duty: own shift");
        MemberDay kelly = shift;
        kelly.kelly = true;
        QTest::newRow("Kelly day") << kelly << false << QStringLiteral("K") << QStringLiteral("Off: Kelly day");
        MemberDay leave = shift;
        leave.leave = true;
        QTest::newRow("leave") << leave << false << QStringLiteral("L") << QString();
        MemberDay tradeOff = shift;
        tradeOff.tradedOff = true;
        tradeOff.tradeOffTenths = 240;
        QTest::newRow("traded off") << tradeOff << false << QStringLiteral("T") << QStringLiteral("Off: traded off");
        MemberDay halfOff = tradeOff;
        halfOff.tradeOffTenths = 120;
        halfOff.tradeOffLeftTenths = 120;
        QTest::newRow("traded off in part: the rest worked")
            << halfOff << true << QStringLiteral("T") << QStringLiteral("On duty: own shift 12 h; Off: traded off 12 h");
        MemberDay tradeWorked;
        tradeWorked.tradeWorked = true;
        tradeWorked.tradeWorkedTenths = 240;
        QTest::newRow("trade worked on a day off the rotation") << tradeWorked << true << QString() << QString();
        MemberDay overtime;
        overtime.overtimeTenths = 120;
        QTest::newRow("overtime on a day off the rotation") << overtime << true << QString() << QString();
        MemberDay holdover = shift;
        holdover.holdoverTenths = 25;
        QTest::newRow("holdover after the own shift") << holdover << true << QString() << QString();
        MemberDay offButCalledIn = tradeOff;
        offButCalledIn.overtimeTenths = 120;
        QTest::newRow("traded off, overtime worked") << offButCalledIn << true << QStringLiteral("T") << QString();
        QTest::newRow("a day off the rotation") << MemberDay() << false << QString() << QString();
    }
    void markOfADay()
    {
        QFETCH(MemberDay, day);
        QFETCH(bool, works);
        QFETCH(QString, letter);
        QFETCH(QString, text);
        const DutyMark mark = DutyMarkOfDay(day);
        QCOMPARE(mark.works, works);
        QCOMPARE(mark.offLetter.isNull() ? QString() : QString(mark.offLetter), letter);
        QCOMPARE(mark.isNone(), !works && letter.isEmpty());
        if (!text.isEmpty())
            QCOMPARE(DutyDayText(day), text);
        if (mark.isNone())
            QVERIFY(DutyDayText(day).isEmpty());
    }

    // No plan: no marks at all, the view draws what it drew before.
    void anEmptyPlanGivesNoMarks()
    {
        const MemberDuty none;
        QVERIFY(!DutyMarksOf(none));
    }

    void inkStandsOutFromTheBackground_data()
    {
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("ink");
        QTest::newRow("white cell") << QColor(Qt::white) << QColor(Qt::black);
        QTest::newRow("paper (no background)") << QColor() << QColor(Qt::black);
        QTest::newRow("yellow platoon highlight") << QColor(Qt::yellow) << QColor(Qt::black);
        QTest::newRow("red platoon highlight") << QColor(Qt::red) << QColor(Qt::black);
        QTest::newRow("navy platoon highlight") << QColor(0, 0, 128) << QColor(Qt::white);
        QTest::newRow("dark theme") << QColor(0x20, 0x20, 0x20) << QColor(Qt::white);
    }
    void inkStandsOutFromTheBackground()
    {
        QFETCH(QColor, background);
        QFETCH(QColor, ink);
        const DutyMarkShape shape = DutyMarkGeometry(QRect(0, 0, 70, 60), off('K', true), background, 14);
        QCOMPARE(shape.ink, ink);
        QCOMPARE(shape.knockout, ink == QColor(Qt::black) ? QColor(Qt::white) : QColor(Qt::black));
        // A frame inside the grid line, at least twice its width; the day-off
        // square in the top right corner, big enough for a 14-pixel letter.
        QCOMPARE(shape.inner, QRect(1, 1, 68, 58));
        QVERIFY(shape.frame >= 2);
        QCOMPARE(shape.corner.topRight(), QPoint(68, 1));
        QVERIFY(shape.corner.height() >= 16 && shape.corner.width() == shape.corner.height());
        QVERIFY(shape.corner.height() <= 29); // half the cell at the most
        QCOMPARE(shape.letterBox, shape.corner);
        QCOMPARE(shape.letter, QLatin1Char('K'));
    }

    // The screen's legend strip: whole within the width it asks for, its
    // marks and texts in the ink that stands out from the month's background,
    // taller with a larger font.
    void legendStrip_data()
    {
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("ink");
        QTest::addColumn<int>("points");
        QTest::newRow("white, 9 pt") << QColor(Qt::white) << QColor(Qt::black) << 9;
        QTest::newRow("white, 15 pt") << QColor(Qt::white) << QColor(Qt::black) << 15;
        QTest::newRow("dark theme, 9 pt") << QColor(0x20, 0x20, 0x20) << QColor(Qt::white) << 9;
        QTest::newRow("dark theme, 15 pt") << QColor(0x20, 0x20, 0x20) << QColor(Qt::white) << 15;
    }
    void legendStrip()
    {
        QFETCH(QColor, background);
        QFETCH(QColor, ink);
        QFETCH(int, points);
        QFont font;
        font.setPointSize(points);
        const int height = DutyLegendStripHeight(font);
        const int width = DutyLegendStripWidth(font, true);
        QVERIFY(width > DutyLegendStripWidth(font, false)); // the lead "My duty:" can go
        // A sample a mark reads in: half again the text's line, whatever the font.
        QVERIFY(height >= QFontMetrics(font).height() * 3 / 2);
        QImage image(width + 20, height, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        {
            QPainter p(&image);
            PaintDutyLegendStrip(p, QRect(0, 0, width, height), font, background, QColor(0xC0, 0xC0, 0xC0), true);
        }
        int inkPixels = 0, outside = 0, cutAtRight = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (x >= width)
                    outside += c != QColor(Qt::magenta);
                else if (c == QColor(Qt::magenta))
                    ++outside;
                inkPixels += c == ink;
                if (x >= width - 2 && x < width)
                    cutAtRight += c != background;
            }
        QCOMPARE(outside, 0);    // the strip painted whole, nothing beyond it
        QCOMPARE(cutAtRight, 0); // the line ends inside the width it asked for
        // The on-duty sample's frame alone is at least two pixels round a
        // square as high as the text's line; the texts and squares add more.
        QVERIFY2(inkPixels > 8 * QFontMetrics(font).height(), qPrintable(QString::number(inkPixels)));
    }

    void marksOnAPaintedMonth_data()
    {
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("ink");
        QTest::newRow("white") << QColor(Qt::white) << QColor(Qt::black);
        QTest::newRow("dark theme") << QColor(0x20, 0x20, 0x20) << QColor(Qt::white);
    }
    void marksOnAPaintedMonth()
    {
        QFETCH(QColor, background);
        QFETCH(QColor, ink);
        Look look;
        look.background = background;
        const QImage plain = paint(look, false);
        const QImage marked = paint(look, true);
        if (qEnvironmentVariableIsSet("TK_DUMP"))
            marked.save(qEnvironmentVariable("TK_DUMP") + QTest::currentDataTag() + QStringLiteral(".png"));
        const QColor knockout = ink == QColor(Qt::black) ? QColor(Qt::white) : QColor(Qt::black);

        // Days without a mark, and the cells outside the month, are untouched.
        for (int k = 0; k < 42; ++k) {
            const int day = k; // February 2027's day in cell k (0 is 31 January)
            if (day >= 1 && day <= 28 && februaryMarks().contains(day))
                continue;
            QVERIFY2(sameCell(plain, marked, QRect((k % 7) * CellW, (k / 7) * CellH, CellW, CellH)),
                     qPrintable(QStringLiteral("cell %1").arg(k)));
        }
        // Framed: the 3rd and the 26th, two pixels inside the grid line on every side.
        for (int day : {3, 26}) {
            const QRect c = cellOf(day);
            const QString where = QStringLiteral("day %1").arg(day);
            for (int d : {1, 2}) {
                QVERIFY2(marked.pixelColor(c.left() + d, c.center().y()) == ink, qPrintable(where + " left"));
                QVERIFY2(marked.pixelColor(c.right() - d, c.center().y()) == ink, qPrintable(where + " right"));
                QVERIFY2(marked.pixelColor(c.center().x(), c.bottom() - d) == ink, qPrintable(where + " bottom"));
                QVERIFY2(marked.pixelColor(c.left() + 30, c.top() + d) == ink, qPrintable(where + " top"));
            }
            // Inside the frame the background shows on.
            QCOMPARE(marked.pixelColor(c.left() + 30, c.bottom() - 10), background);
        }
        // A day at the station has no corner square.
        QCOMPARE(marked.pixelColor(cellOf(3).right() - 8, cellOf(3).top() + 8), background);

        // Days off: a filled square in the top right corner with the letter
        // knocked out of it; the rest of the edge has no frame.
        for (int day : {9, 15, 21, 26}) {
            const QRect c = cellOf(day);
            const QString where = QStringLiteral("day %1").arg(day);
            const QRect square(c.right() - 14, c.top() + 1, 14, 14); // the least the square takes
            QVERIFY2(marked.pixelColor(c.right() - 1, c.top() + 1) == ink, qPrintable(where));
            QVERIFY2(marked.pixelColor(c.right() - 14, c.top() + 14) == ink ||
                         marked.pixelColor(c.right() - 14, c.top() + 14) == knockout,
                     qPrintable(where));
            QVERIFY2(pixelsOf(marked, square, ink) > 40, qPrintable(where + " square"));
            // The letter, anti-aliased: pixels of the square that are not ink, most near the knockout colour.
            QVERIFY2(square.width() * square.height() - pixelsOf(marked, square, ink) > 10, qPrintable(where + " letter"));
            QVERIFY2(pixelsNear(marked, square, knockout) > 3, qPrintable(where + " letter"));
            if (day != 26)
                QVERIFY2(marked.pixelColor(c.left() + 1, c.center().y()) == background, qPrintable(where + " no frame"));
        }
        // The day number stays where it was, in its colour.
        const QRect number(cellOf(9).left() + 4, cellOf(9).top() + 2, 16, 12);
        QCOMPARE(pixelsOf(marked, number, look.platoon), pixelsOf(plain, number, look.platoon));
        QVERIFY(pixelsOf(plain, number, look.platoon) > 0);
    }

    // A mark on the highlighted day takes the ink that stands out from the
    // platoon colour it is filled with.
    void marksOnTheHighlightedDay_data()
    {
        QTest::addColumn<QColor>("platoon");
        QTest::addColumn<QColor>("ink");
        QTest::newRow("red") << QColor(Qt::red) << QColor(Qt::black);
        QTest::newRow("navy") << QColor(0, 0, 128) << QColor(Qt::white);
        QTest::newRow("yellow") << QColor(Qt::yellow) << QColor(Qt::black);
    }
    void marksOnTheHighlightedDay()
    {
        QFETCH(QColor, platoon);
        QFETCH(QColor, ink);
        Look look;
        look.platoon = platoon;
        look.highlighted = 26; // framed and with its corner
        const QImage marked = paint(look, true);
        const QRect c = cellOf(26);
        QCOMPARE(marked.pixelColor(c.left() + 1, c.center().y()), ink);
        QCOMPARE(marked.pixelColor(c.right() - 1, c.top() + 1), ink);
        QCOMPARE(marked.pixelColor(c.left() + 30, c.bottom() - 10), platoon);
    }

    // Marks that say "nothing" on every day, and no marks at all, paint the
    // same pixels as a month without the feature.
    void noMarksPaintTheSamePixels()
    {
        for (const QColor &bk : {QColor(Qt::white), QColor(0x20, 0x20, 0x20)}) {
            Look look;
            look.background = bk;
            look.highlighted = 9;
            const QImage plain = paint(look, false);
            QCOMPARE(paint(look, true, [](StDate) { return DutyMark(); }), plain);
        }
    }

    // The Asterisk of a day with more events than lines moves left of the
    // day-off square, which would hide it.
    void asteriskStaysVisible()
    {
        QImage page(10, 10, QImage::Format_ARGB32_Premultiplied);
        Look look;
        const QRect cell(0, 0, CellW, CellH);
        const auto events = [](const DMY &d) {
            return eventsOf(DMYToYMDString(d.day, d.month, d.year, 0));
        };
        const DayCellPlan plain = PlanDayCell(2, 1, cell, inputsFor(look, page, false), ScreenDayCellRules(2), events);
        const DayCellPlan marked = PlanDayCell(2, 1, cell, inputsFor(look, page, true), ScreenDayCellRules(2), events);
        QCOMPARE(plain.date.day, 9);
        QVERIFY(plain.asterisk && marked.asterisk);
        QCOMPARE(marked.duty, off('K'));
        // At least a third of the 58-pixel inside of the cell further left.
        QVERIFY2(marked.events.last().pos.x() <= plain.events.last().pos.x() - 58 / 3,
                 qPrintable(QStringLiteral("%1 vs %2").arg(marked.events.last().pos.x()).arg(plain.events.last().pos.x())));
        QCOMPARE(marked.events.size(), plain.events.size());
    }
};

TK_TEST_CLASS(DutyMarkTests)
#include "tst_dutymarks.moc"
