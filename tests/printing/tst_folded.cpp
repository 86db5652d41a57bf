// The foldable calendar on the recording canvas: panel geometry, the page
// orders of both sides with and without a straight paper path, the prompt
// and Cancel, short day names in landscape.
#include "PrintFixture.h"
#include "TestSupport.h"
#include "printing/Folded.h"

#include <QImage>
#include <QRegularExpression>
#include <QTest>

using namespace Core;

using namespace Tarnwick;

namespace {

// Month names of every page, top (or left) panel first.
QList<QStringList> pagesOfMonths(const RecordingCanvas &canvas)
{
    // Only a text that is wholly one capitalised word, a blank and four digits counts, such as
    // "June 2025". The anchors and the digit count keep out day numbers, day names and a title
    // like "Station 12". Being static, the expression is built once for all calls.
    static const QRegularExpression name(QStringLiteral("^[A-Z][a-z]+ \\d{4}$"));
    // A page on which no month name was drawn keeps its place as an empty list, so a missing name
    // shows up in the comparison instead of shifting the later pages.
    QList<QStringList> pages(canvas.pageCount());
    // Names are collected in drawing order, not sorted by position, so the panel order relies on
    // panel A being drawn first. pageOrder checks the real positions separately.
    for (const CanvasOp &t : canvas.texts())
        if (name.match(t.text).hasMatch())
            pages[t.page] << t.text;
    return pages;
}

// The first four values are left, right, top and bottom: 4500 wide and 6000 high here, the same
// area turned for landscape.
const PrintRect Portrait{300, 4800, 300, 6300, 300};
const PrintRect Landscape{300, 6300, 300, 4800, 300};

} // namespace

class FoldedTests : public QObject {
    Q_OBJECT
private slots:
    void panels()
    {
        Settings s; // TtlLandFrac 10
        // The fold lies at 300 + 6000 / 2 = 3300. Each panel stops 300 short of it, so A ends at
        // 3000, B starts at 3600 and both are 2700 high. Landscape splits the width in the same
        // way and keeps the full height.
        const FoldedPanels p = ComputeFoldedPanels(Portrait, false, s, true);
        QCOMPARE(p.a, QRect(QPoint(300, 300), QPoint(4800, 3000)));
        QCOMPARE(p.b, QRect(QPoint(300, 3600), QPoint(4800, 6300)));
        // In portrait the divisor is twice the title fraction of 10, giving 300. In landscape the
        // fraction applies to the full height of 4500, giving 450.
        QCOMPARE(p.titleHeight, 6000 / 20);
        const FoldedPanels l = ComputeFoldedPanels(Landscape, true, s, true);
        QCOMPARE(l.a, QRect(QPoint(300, 300), QPoint(3000, 4800)));
        QCOMPARE(l.b, QRect(QPoint(3600, 300), QPoint(6300, 4800)));
        QCOMPARE(l.titleHeight, 4500 / 10);
        // With the last argument false no room is kept for a title.
        QCOMPARE(ComputeFoldedPanels(Landscape, true, s, false).titleHeight, 0);
    }

    // Both rows hold the same three pages in opposite order, because only the first side depends
    // on the paper path. On every page of either side the two month numbers add up to 13, as in
    // February with November.
    void pageOrder_data()
    {
        QTest::addColumn<bool>("straight");
        QTest::addColumn<QList<QStringList>>("first");
        QTest::addColumn<QString>("prompt");
        QTest::newRow("reversing printer")
            << false
            << QList<QStringList>{{"February 2025", "November 2025"},
                                  {"April 2025", "September 2025"},
                                  {"June 2025", "July 2025"}}
            << QStringLiteral("Pick up sheets from output tray\rDo not rotate stack!\rPlace stack in input tray\r"
                              "Click \"OK\" to continue");
        QTest::newRow("straight paper path")
            << true
            << QList<QStringList>{{"June 2025", "July 2025"},
                                  {"April 2025", "September 2025"},
                                  {"February 2025", "November 2025"}}
            << QStringLiteral("Pick up sheets from output tray\rRotate stack towards body\rPlace stack in input tray\r"
                              "Click \"OK\" to continue");
    }
    // January 2025, portrait: panel A above, B below; after OK the second
    // document holds August/May, October/March, December/January.
    void pageOrder()
    {
        QFETCH(bool, straight);
        QFETCH(QList<QStringList>, first);
        QFETCH(QString, prompt);
        PrintFixture fx;
        // pagesOfMonths recognises a month only with its year, so the year has to be printed.
        fx.ctx.job.PrnYear = true;
        fx.ctx.job.StraightThru = straight;
        fx.ctx.job.Title = QStringLiteral("Station 12");
        QStringList asked;
        // Returning true stands for OK. Collecting the prompts lets the test check that the user
        // was asked exactly once, as well as the wording.
        fx.ctx.askOkCancel = [&asked](const QString &t) {
            asked << t;
            return true;
        };
        RecordingCanvas one, two;
        QVERIFY(PrintFoldedCalendar(one, two, fx.ctx, Portrait, DMYToStDate(1, 1, 2025, 0)));
        QCOMPARE(pagesOfMonths(one), first);
        QCOMPARE(pagesOfMonths(two), (QList<QStringList>{{"August 2025", "May 2025"},
                                                         {"October 2025", "March 2025"},
                                                         {"December 2025", "January 2025"}}));
        QCOMPARE(asked, QStringList{prompt});
        // Each side is a print document of its own, with its own beginning and end.
        for (const RecordingCanvas *c : {&one, &two}) {
            QCOMPARE(c->ops().first().text, QStringLiteral("Tarnwick - Folded"));
            QCOMPARE(c->ops().last().kind, CanvasOp::End);
        }
        // Panel A's month above panel B's.
        for (const CanvasOp &t : one.texts(0)) {
            // The limits are the edges of the two panels: A ends at 3000 and B starts at 3600.
            if (t.text == first[0][0])
                QVERIFY(t.pos.y() < 3000);
            if (t.text == first[0][1])
                QVERIFY(t.pos.y() >= 3600);
        }
    }

    void cancelAfterFirstSide()
    {
        PrintFixture fx;
        // Returning false stands for Cancel. The three pages of the first side are already
        // recorded by then, but the second document must not even be begun.
        fx.ctx.askOkCancel = [](const QString &) { return false; };
        RecordingCanvas one, two;
        QVERIFY(!PrintFoldedCalendar(one, two, fx.ctx, Portrait, DMYToStDate(1, 1, 2025, 0)));
        QCOMPARE(one.pageCount(), 3);
        QVERIFY(two.ops().isEmpty());
    }

    // Landscape panels print short day names though LongDOWNames is on; a
    // later Monthly page uses long names again.
    void shortDayNamesInLandscape()
    {
        PrintFixture fx;
        fx.S.LongDOWNames = true;
        fx.S.ScalePrnFont = false;
        fx.ctx.landscape = true;
        fx.ctx.job.PrintFormat = PrintMonthly;
        fx.ctx.job.PrnDOW = true;
        fx.ctx.job.FromMonth = fx.ctx.job.ToMonth = 1;
        fx.ctx.job.FromYear = fx.ctx.job.ToYear = 2025;
        RecordingCanvas one, two;
        PrintFoldedCalendar(one, two, fx.ctx, Landscape, DMYToStDate(1, 1, 2025, 0));
        // Gathers the long names by their ending, but "Sun" as the only short one. The set merges
        // the repeats from the months and pages.
        const auto names = [](const RecordingCanvas &c) {
            QSet<QString> out;
            for (const CanvasOp &t : c.texts())
                if (t.text.endsWith(QStringLiteral("day")) || t.text == QStringLiteral("Sun"))
                    out << t.text;
            return out;
        };
        QVERIFY(names(one).contains(QStringLiteral("Sun")));
        QVERIFY(!names(one).contains(QStringLiteral("Sunday")));
        QVERIFY(!names(two).contains(QStringLiteral("Sunday")));
        QVERIFY(fx.S.LongDOWNames);
        // The switch to short names must be undone in the shared context. The Monthly page below
        // is drawn from that same context and would show a flag left on.
        QVERIFY(!fx.ctx.shortDayNamesOnly);
        RecordingCanvas monthly;
        DrawMonthlyPage(monthly, fx.ctx, Landscape, 0);
        QVERIFY(names(monthly).contains(QStringLiteral("Sunday")));
    }

    // Without a title each panel's block starts at the panel's top and
    // carries the Monthly image in its header.
    void noTitleImageInEveryHeader()
    {
        const QString file = TestSupport::scratchFile(QStringLiteral("folded"), QStringLiteral("crest.png"));
        // The picture is twice as wide as high, so scaling it to a header 385 high must give a
        // width of 770.
        QImage image(100, 50, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        QVERIFY(image.save(file));
        PrintFixture fx;
        fx.S.Monthly = file;
        fx.S.ScaleMonthly = true;
        fx.ctx.job.PrnDOW = false;
        fx.ctx.job.Title.clear();
        RecordingCanvas one, two;
        PrintFoldedCalendar(one, two, fx.ctx, Portrait, DMYToStDate(1, 1, 2025, 0));
        // Only the first page is looked at, so the list must hold exactly one picture for each of
        // its two panels.
        QList<QRect> images;
        for (const CanvasOp &o : one.ops())
            if (o.kind == CanvasOp::StretchImage && o.page == 0)
                images << o.rect;
        // Header (2700 / 7 = 385 high) over the whole panel, image 770 wide.
        QCOMPARE(images, (QList<QRect>{QRect(QPoint(300, 300), QPoint(300 + 770, 300 + 385)),
                                       QRect(QPoint(300, 3600), QPoint(300 + 770, 3600 + 385))}));
    }
};

TK_TEST_CLASS(FoldedTests)
#include "tst_folded.moc"
