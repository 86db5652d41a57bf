// Tarnwick's main window and the iCalendar import window at larger fonts:
// every caption reads whole and clear of its neighbours at the usual size,
// 12 and 15 points; an enlarged month keeps its header to what it shows.
#include "LayoutCheck.h"
#include "ProgramFixture.h"
#include "TestSupport.h"
#include "events/IcsWindow.h"
#include "calendar/Program.h"
#include "gui/Dialogs.h"
#include "gui/MonthWidgets.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QTest>

#include <memory>

using namespace Core;
using namespace Tarnwick;

namespace {
const QByteArray kHoliday = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nX-WR-CALNAME:Station holidays\r\n"
                            "BEGIN:VEVENT\r\nUID:a@test\r\nDTSTART;VALUE=DATE:20201224\r\nSUMMARY:Christmas Eve\r\n"
                            "END:VEVENT\r\nEND:VCALENDAR\r\n";
} // namespace

class CalendarLayoutTests : public QObject {
    Q_OBJECT

private slots:
    void mainAndImportWindows_data()
    {
        LayoutCheck::addFontSizes();
    }
    void mainAndImportWindows()
    {
        QFETCH(qreal, points);
        const auto size = LayoutCheck::fontAt(points);
        const QString dir = TestSupport::scratchDir() + QStringLiteral("/calendarlayout/") + QString::fromLatin1(QTest::currentDataTag());
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        Gui::Dialogs::Testing::clear();
        auto program = CalendarTest::startProgram(dir, QStringLiteral("8/12/2020"));
        TMainForm &main = program->main();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QStringList faults = LayoutCheck::faults(&main);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/holidays.ics"), kHoliday));
        bool seen = false;
        Tarnwick::Testing::setImportFormHandler([&](TIcsImportForm &form) {
            form.show();
            if (QTest::qWaitForWindowExposed(&form))
                faults = LayoutCheck::faults(&form);
            seen = true;
            return false;
        });
        Gui::Dialogs::Testing::queueFileName(dir + QStringLiteral("/holidays.ics"));
        main.MFileImportIcs->trigger();
        Tarnwick::Testing::setImportFormHandler({});
        QVERIFY(seen);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // A large window gives the grid the room the fixed-size title and day
    // names leave: no blank band under the title. The usual size keeps its
    // header of a seventh of the client area.
    void enlargedMonthHasNoBandUnderTitle_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("seventh");
        QTest::newRow("usual size") << QSize() << true;
        QTest::newRow("1000x800") << QSize(1000, 800) << false;
        QTest::newRow("1400x1000") << QSize(1400, 1000) << false;
    }
    void enlargedMonthHasNoBandUnderTitle()
    {
        QFETCH(QSize, size);
        QFETCH(bool, seventh);
        const QString dir = TestSupport::scratchDir() + QStringLiteral("/monthband/") + QString::fromLatin1(QTest::currentDataTag());
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        Gui::Dialogs::Testing::clear();
        auto program = CalendarTest::startProgram(dir, QStringLiteral("8/12/2020"));
        TMainForm &main = program->main();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        if (size.isValid())
            main.resize(size);
        QCoreApplication::processEvents();
        const Gui::MonthHeader *header = main.pMonthName;
        const auto *names = main.findChild<QLabel *>(QStringLiteral("lbl0"));
        QVERIFY(header && names && names->isVisible());
        const QWidget *client = main.centralWidget();
        if (seventh) {
            QCOMPARE(header->height(), client->height() / 7);
        } else {
            QVERIFY(header->height() < client->height() / 7);
            // The title's line ends at most 8 pixels above the day names.
            const int titleBottom = QFontMetrics(header->captionFont()).height();
            QVERIFY2(names->y() - titleBottom <= 8 && names->y() >= titleBottom,
                     qPrintable(QStringLiteral("title to %1, day names from %2").arg(titleBottom).arg(names->y())));
        }
        const QWidget *grid = main.dgCal;
        QCOMPARE(grid->y(), header->height());
        QCOMPARE(grid->y() + grid->height(), client->height());
    }
};

TK_TEST_CLASS(CalendarLayoutTests)
#include "tst_calendarlayout.moc"
