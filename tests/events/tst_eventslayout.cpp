// The repeat window and the messages window at larger fonts: every caption,
// date box and tab reads whole at the usual size, 12 and 15 points; the
// events table's columns fill its width and show their headers whole.
#include "LayoutCheck.h"
#include "MsgsTestProgram.h"
#include "events/Rpt.h"

#include <QHeaderView>
#include <QTabBar>
#include <QTableView>

using namespace Core;
using namespace Tarnwick::Repeat;
using namespace MsgsTest;

class EventsLayoutTests : public QObject {
    Q_OBJECT


private slots:
    void init() { beginTest(); }
    void cleanup() { endTest(); }

    // Each tab shows other boxes; a date of two-digit day and month is the
    // widest the boxes hold.
    void repeatWindowEveryTab_data()
    {
        QTest::addColumn<qreal>("points");
        QTest::addColumn<int>("tab");
        for (qreal points : LayoutCheck::FontSizes)
            for (int tab = 0; tab < 4; ++tab)
                QTest::addRow("%s, tab %d", LayoutCheck::sizeName(points).constData(),
                              tab)
                    << points << tab;
    }
    void repeatWindowEveryTab()
    {
        QFETCH(qreal, points);
        QFETCH(int, tab);
        const auto size = LayoutCheck::fontAt(points);
        EventStore store;
        const EventRecord source{D(28, 12, 2027), QStringLiteral("Station inspection"), QStringLiteral("1"), std::nullopt};
        store.insertRecord(source);
        TRptForm form;
        form.prepare(&store, source, 1975);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.setTab(Tab(tab));
        QCoreApplication::processEvents();
        const QStringList faults = LayoutCheck::faults(&form);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void messagesWindow_data() { LayoutCheck::addFontSizes(); }
    void messagesWindow()
    {
        QFETCH(qreal, points);
        const auto size = LayoutCheck::fontAt(points);
        auto link = makeLink(beginTest(), QStringLiteral("Events.cds"),
                             {EventRecord{D(28, 12, 2026), QStringLiteral("Pump operator course"), QStringLiteral("1"),
                                          std::nullopt}});
        auto form = openWindow(*link);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QStringList faults = LayoutCheck::faults(form.get());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

        auto *table = form->findChild<QTableView *>(QStringLiteral("dbgEvents"));
        QVERIFY(table);
        const QHeaderView *header = table->horizontalHeader();
        const QFontMetrics fm(header->font());
        int right = 0;
        for (int column = 0; column < header->count(); ++column) {
            if (header->isSectionHidden(column))
                continue;
            const QString title = table->model()->headerData(column, Qt::Horizontal).toString();
            // The header keeps a margin each side of its text.
            QVERIFY2(fm.horizontalAdvance(title) + 6 <= header->sectionSize(column),
                     qPrintable(QStringLiteral("\"%1\" in %2 px").arg(title).arg(header->sectionSize(column))));
            right = std::max(right, header->sectionViewportPosition(column) + header->sectionSize(column));
        }
        // No empty strip right of the last column.
        QCOMPARE(right, table->viewport()->width());
        form.reset();
    }
};

TK_TEST_CLASS(EventsLayoutTests)
#include "tst_eventslayout.moc"
