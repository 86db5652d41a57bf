// The print windows at larger fonts: every caption of every tab of Print
// Options, of the wallet margins and of the print images window reads whole
// and clear of its neighbours at the usual size, 12 and 15 points.
#include "LayoutCheck.h"
#include "PrintDocFixture.h"
#include "TestSupport.h"
#include "printing/Img.h"
#include "printing/Offsets.h"
#include "printing/Print.h"

#include <QTabBar>
#include <QTest>

using namespace Core;
using namespace Tarnwick;

class PrintLayoutTests : public QObject {
    Q_OBJECT


private slots:
    void printOptionsEveryTab_data()
    {
        QTest::addColumn<qreal>("points");
        QTest::addColumn<int>("tab");
        for (qreal points : LayoutCheck::FontSizes)
            for (int tab = 0; tab < 4; ++tab)
                QTest::addRow("%s, tab %d", LayoutCheck::sizeName(points).constData(),
                              tab)
                    << points << tab;
    }
    void printOptionsEveryTab()
    {
        QFETCH(qreal, points);
        QFETCH(int, tab);
        const auto size = LayoutCheck::fontAt(points);
        PrintDocFixture fx;
        PrintJobSettings job = fx.doc.printJob();
        job.Title = QStringLiteral("Bramholt Revevuziriv");
        job.WalTitle1 = QStringLiteral("www.bramholt.example");
        job.PrnFoldedCal = true;
        job.StraightThru = true;
        fx.doc.setPrintJob(job);
        Settings s = fx.doc.settings();
        s.StraightThru = true;
        fx.doc.setSettings(s);
        TPrintForm form(fx.doc, fx.host);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.findChild<QTabBar *>(QStringLiteral("TabCtrl"))->setCurrentIndex(tab);
        const QStringList faults = LayoutCheck::faults(&form);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        // The usual font keeps the window as it was drawn.
        if (points == 0)
            QCOMPARE(form.size(), QSize(426, 293));
        else
            QVERIFY(form.width() > 426 && form.height() > 293);
    }

    // The desktop's font changed while the window is open: the window follows.
    void followsFontChangedWhileOpen()
    {
        PrintDocFixture fx;
        TPrintForm form(fx.doc, fx.host);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.size(), QSize(426, 293));
        {
            LayoutCheck::PointSize large(15);
            QTRY_VERIFY(form.width() > 426);
            const QStringList faults = LayoutCheck::faults(&form);
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        }
        QTRY_COMPARE(form.minimumSize(), QSize(426, 293));
    }

    void marginsAndImages_data() { LayoutCheck::addFontSizes(); }
    void marginsAndImages()
    {
        QFETCH(qreal, points);
        const auto size = LayoutCheck::fontAt(points);
        PrintDocFixture fx;
        TOffsetsForm offsets(fx.doc, [] { return WalletPrinterInfo{true, QStringLiteral("Station printer")}; });
        offsets.show();
        QVERIFY(QTest::qWaitForWindowExposed(&offsets));
        QStringList faults = LayoutCheck::faults(&offsets);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        TImgForm images(fx.doc);
        images.show();
        QVERIFY(QTest::qWaitForWindowExposed(&images));
        faults = LayoutCheck::faults(&images);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        // The usual font keeps the windows as they were drawn.
        if (points == 0) {
            QCOMPARE(offsets.size(), QSize(281, 217));
            QCOMPARE(images.size(), QSize(437, 344));
        }
    }
};

TK_TEST_CLASS(PrintLayoutTests)
#include "tst_printlayout.moc"
