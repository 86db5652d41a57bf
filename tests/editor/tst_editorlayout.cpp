// Vendal at larger fonts: every caption reads whole and clear of its
// neighbours with and without the colour pane, the preview's last row and
// the first start's hint stay inside the window.
#include "LayoutCheck.h"
#include "TestSupport.h"
#include "editor/MainForm.h"

#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <memory>

using namespace Vendal;

class EditorLayoutTests : public QObject {
    Q_OBJECT

private slots:
    void everyCaptionReads_data()
    {
        QTest::addColumn<qreal>("points");
        QTest::addColumn<bool>("pane");
        for (qreal points : LayoutCheck::FontSizes)
            for (bool pane : {false, true})
                QTest::addRow("%s%s", LayoutCheck::sizeName(points).constData(),
                              pane ? ", colours shown" : "")
                    << points << pane;
    }
    void everyCaptionReads()
    {
        QFETCH(qreal, points);
        QFETCH(bool, pane);
        const auto size = LayoutCheck::fontAt(points);
        const QString folder = TestSupport::scratchDir() + QStringLiteral("/editorlayout");
        // No schedule file: the first start's hint is shown.
        MainForm w(TestSupport::scratchFile(QStringLiteral("editorlayout"), QStringLiteral("Tarnwick.ini")), folder);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.firstStartHintShown());
        if (pane) {
            w.findChild<QPushButton *>(QStringLiteral("bColors"))->click();
            QTRY_VERIFY(w.findChild<QWidget *>(QStringLiteral("colorPane"))->isVisible());
        }
        QCoreApplication::processEvents();
        const QStringList faults = LayoutCheck::faults(&w);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        // The preview's last row inside the central area, the status bar's hint whole.
        const QWidget *grid = w.findChild<QWidget *>(QStringLiteral("dgCal"));
        QVERIFY(grid->parentWidget()->rect().contains(grid->geometry()));
        QVERIFY2(grid->parentWidget()->geometry().bottom() < w.statusBar()->geometry().top(),
                 qPrintable(QStringLiteral("central to %1, status bar from %2")
                                .arg(grid->parentWidget()->geometry().bottom()).arg(w.statusBar()->geometry().top())));
    }

    // The desktop's font changed while Vendal is open: the window follows,
    // and goes back to its drawn width with the usual font.
    void followsFontChangedWhileOpen()
    {
        const QString folder = TestSupport::scratchDir() + QStringLiteral("/editorlayout");
        MainForm w(TestSupport::scratchFile(QStringLiteral("editorlayout"), QStringLiteral("Tarnwick.ini")), folder);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.width(), MainForm::NarrowWidth);
        {
            LayoutCheck::PointSize large(15);
            QTRY_VERIFY(w.width() > MainForm::NarrowWidth);
            QCoreApplication::processEvents();
            const QStringList faults = LayoutCheck::faults(&w);
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        }
        QTRY_COMPARE(w.width(), MainForm::NarrowWidth);
    }
};

TK_TEST_CLASS(EditorLayoutTests)
#include "tst_editorlayout.moc"
