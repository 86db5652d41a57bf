// Morvane's window and its publish dialog at larger fonts: every caption
// reads whole and clear of its neighbours at the usual size, 12 and 15 points.
#include "LayoutCheck.h"
#include "TestSupport.h"
#include "exporter/MainForm.h"
#include "exporter/PublishForm.h"

#include <QDir>
#include <QTest>

#include <memory>

using namespace Morvane;

// Each test row builds both windows afresh. The main form gets an empty argument list, so no
// switches shape its captions.
class ExporterLayoutTests : public QObject {
    Q_OBJECT

private slots:
    // Crosses the font sizes with both keyring states, so each size yields two rows; the second
    // one's name ends in ", no keyring".
    void mainAndPublishWindows_data()
    {
        QTest::addColumn<qreal>("points");
        QTest::addColumn<bool>("keyring");
        for (qreal points : LayoutCheck::FontSizes)
            for (bool keyring : {true, false})
                QTest::addRow("%s%s", LayoutCheck::sizeName(points).constData(),
                              keyring ? "" : ", no keyring")
                    << points << keyring;
    }
    void mainAndPublishWindows()
    {
        QFETCH(qreal, points);
        QFETCH(bool, keyring);
        // Kept in a named local, not a temporary: it is declared before both windows, so it is
        // destroyed after them when the test returns.
        const auto size = LayoutCheck::fontAt(points);
        const QString dir = TestSupport::scratchDir() + QStringLiteral("/exporterlayout");
        QDir().mkpath(dir);
        MainForm w({}, dir);
        w.show();
        // Captions are measured only once the window is exposed, when its layout has been applied.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QStringList faults = LayoutCheck::faults(&w);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        // The keyring column reaches only this dialog: true gives NotFound, false NoKeyring. The
        // long range text naming three platoons makes its caption hard to fit.
        PublishForm publish(QStringLiteral("https://dav.example.org/calendars/crew/"), QStringLiteral("crew"),
                            QString(), keyring ? KeyringResult::NotFound : KeyringResult::NoKeyring,
                            QStringLiteral("1/1/2027 to 12/31/2027: A Platoon, B Platoon and C Platoon"));
        publish.show();
        QVERIFY(QTest::qWaitForWindowExposed(&publish));
        faults = LayoutCheck::faults(&publish);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

TK_TEST_CLASS(ExporterLayoutTests)
#include "tst_exporterlayout.moc"
