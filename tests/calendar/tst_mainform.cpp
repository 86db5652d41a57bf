// The main window driven through real key, wheel and mouse events offscreen.
#include "SavedSettingsText.h"
#include "TestSupport.h"
#include "calendar/FontDialog.h"
#include "CalendarFixture.h"
#include "calendar/Main.h"
#include "calendar/CalGrid.h"
#include "core/Clock.h"
#include "gui/Dialogs.h"
#include "gui/Help.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace Core;

using namespace Tarnwick;

namespace {
// The day comes first here, while text dates in these tests put the month first: D(12, 9, 2020) is
// 12 September 2020, the same day as "9/12/2020".
StDate D(int d, int m, int y) { return DMYToStDate(d, m, y, 0); }

// Today is fixed at 14 June 2023 for every test.
const QDateTime Now(QDate(2023, 6, 14), QTime(10, 0));

// Puts a schedule file in the scratch folder and returns its path. Truncating lets tests reuse a
// name without bytes of a longer earlier file staying behind. The QFile closes as it goes out of
// scope, so the text is on disk before the caller builds a window on it.
QString writeSchedule(const QString &name, const QByteArray &text)
{
    const QString dir = TestSupport::scratchDir() + QStringLiteral("/schedules");
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
    return path;
}

// A window on a schedule file with the given text and an optional date argument.
std::unique_ptr<TestMainForm> makeForm(const QByteArray &ini = QByteArray(), const QString &date = QString(),
                                    const QString &fileName = QStringLiteral("Tarnwick.ini"))
{
    // The caller owns the result and can meet three outcomes: a shown window, a window that
    // refused to start and was not shown, or a null pointer when the shown window was not exposed
    // in time. Tests of a failed start therefore look at started() on the returned object.
    StartupOptions o;
    // The file has to exist before the window is built, because the constructor already reads it:
    // started() is asked right after construction.
    o.CmdScheduleFile = writeSchedule(fileName, ini);
    o.CmdDateText = date;
    auto form = std::make_unique<TestMainForm>(o, QStringLiteral("/opt/tk/Tarnwick"));
    if (form->started()) {
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            return {};
    }
    return form;
}
} // namespace

// Qt Test runs init and cleanup around each test function and each of its data rows, so the rows
// share no window and no clock state. A test builds its window from schedule text, drives it by
// events, menu actions or signals, and then reads the document, the settings or grabbed pixels.
// The functions ending in _data fill the table for the test of the same name, one window per row.
class MainFormTests : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // The clock must be fixed before a window exists, since a window without a date argument
        // opens on today.
        Clock::setFixed(Now);
        // The dialog recorder is shared by the whole program. Without clearing it, messages from
        // an earlier test would be counted in the size checks on shown().
        Gui::Dialogs::Testing::clear();
        // A driver stays installed after the test that set it, and some drivers hold references to
        // that test's local variables. Dropping it here keeps a later font dialog from calling
        // into a finished test.
        TFontDialog::setTestDriver(nullptr);
    }
    void cleanup() { Clock::reset(); }

    void startup_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QDate>("current");
        QTest::newRow("own name, today") << "Tarnwick.ini" << "" << "Tarnwick" << QDate(2023, 6, 14);
        // The file name is compared with the program's own name without regard to case, so
        // TARNWICK.ini gets the plain caption too. Another base name is appended after a colon, as
        // the next row shows.
        QTest::newRow("other case is own name") << "TARNWICK.ini" << "" << "Tarnwick" << QDate(2023, 6, 14);
        QTest::newRow("other schedule") << "Bshift.ini" << "" << "Tarnwick: Bshift" << QDate(2023, 6, 14);
        // The date argument is read month first: 12/25/2021 is 25 December.
        QTest::newRow("date argument") << "Tarnwick.ini" << "12/25/2021" << "Tarnwick" << QDate(2021, 12, 25);
        QTest::newRow("no date opens today") << "Tarnwick.ini" << "soon" << "Tarnwick" << QDate(2023, 6, 14);
    }
    void startup()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, date);
        QFETCH(QString, caption);
        QFETCH(QDate, current);
        auto f = makeForm(QByteArray(), date, fileName);
        QVERIFY(f && f->started());
        QCOMPARE(f->windowTitle(), caption);
        QCOMPARE(StDateToQDate(f->doc().currentDate()), current);
        // A fresh window starts with both dates equal, so End has a valid target before the user
        // has moved anywhere.
        QCOMPARE(f->doc().returnDate(), f->doc().currentDate());
        // The print range starts on the shown month, not on today's: with the argument 12/25/2021
        // it is month 12 of 2021.
        QCOMPARE(f->doc().printJob().FromMonth, current.month());
        QCOMPARE(f->doc().printJob().ToYear, current.year());
        QCOMPARE(f->pMonthName->caption(),
                 QLocale(QLocale::English).monthName(current.month()) + QLatin1Char(' ') + QString::number(current.year()));
        QVERIFY(f->minimumSize() == QSize(198, 204));
        // The schedule text is empty here, so this is the size used when FormWidth and FormHeight
        // are absent.
        QCOMPARE(f->size(), QSize(350, 350));
        // No message may appear, even in the row with the unreadable date "soon": a bad date
        // argument falls back to today silently, unlike a bad StartDate in the file.
        QVERIFY(Gui::Dialogs::Testing::shown().isEmpty());
    }

    void badStartDateEndsStart()
    {
        // The StartDate value cannot be read as a date, so construction ends with started() false.
        // makeForm then skips show() and the wait for exposure, and hands back the unstarted
        // window.
        auto f = makeForm("[Shift Schedule]\nStartDate=31/31/31x\n");
        QVERIFY(!f->started());
        QCOMPARE(Gui::Dialogs::Testing::shown().size(), 1);
        QCOMPARE(Gui::Dialogs::Testing::shown()[0].text, QStringLiteral("Unable to recognize StartDate in .Ini file!\nShutting Down..."));
    }

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        // The modifiers are held as int because the table column is declared int, and Qt Test
        // requires a streamed value to have exactly the type of its column. The casts around the
        // key codes are there for the same reason.
        const int none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier,
                  alt = Qt::AltModifier;
        const QDate d(2020, 8, 12);
        QTest::newRow("PgUp month") << int(Qt::Key_PageUp) << none << false << d << QDate(2020, 7, 12);
        QTest::newRow("PgDn month") << int(Qt::Key_PageDown) << none << false << d << QDate(2020, 9, 12);
        QTest::newRow("Shift+PgUp year") << int(Qt::Key_PageUp) << shift << false << d << QDate(2019, 8, 12);
        QTest::newRow("Ctrl+PgDn year") << int(Qt::Key_PageDown) << ctrl << false << d << QDate(2021, 8, 12);
        QTest::newRow("Alt+PgDn year") << int(Qt::Key_PageDown) << alt << false << d << QDate(2021, 8, 12);
        QTest::newRow("Shift+Ctrl+PgUp decade") << int(Qt::Key_PageUp) << (shift | ctrl) << false << d << QDate(2010, 8, 12);
        QTest::newRow("Shift+Ctrl+PgDn decade") << int(Qt::Key_PageDown) << (shift | ctrl) << false << d << QDate(2030, 8, 12);
        // Shift by itself steps a year and Shift with Ctrl a decade, but Shift with Alt steps a
        // single month. Treating the modifiers as independent flags would break this row.
        QTest::newRow("Shift+Alt+PgUp is a month") << int(Qt::Key_PageUp) << (shift | alt) << false << d << QDate(2020, 7, 12);
        // ReversePageUpPageDown flips the direction and leaves the size of the step alone: PgUp
        // goes from 12 August to 12 September, and with Shift the step is still a year.
        QTest::newRow("reversed PgUp") << int(Qt::Key_PageUp) << none << true << d << QDate(2020, 9, 12);
        QTest::newRow("reversed Shift+PgDn") << int(Qt::Key_PageDown) << shift << true << d << QDate(2019, 8, 12);
        QTest::newRow("Left") << int(Qt::Key_Left) << none << false << QDate(2020, 8, 1) << QDate(2020, 7, 31);
        QTest::newRow("Right with Ctrl") << int(Qt::Key_Right) << ctrl << false << QDate(2020, 12, 31) << QDate(2021, 1, 1);
        QTest::newRow("Up") << int(Qt::Key_Up) << none << false << d << QDate(2020, 8, 5);
        // The arrow keys move by days whatever modifier is held: Down adds a week, 12 + 7 = 19,
        // with Shift pressed as well.
        QTest::newRow("Down") << int(Qt::Key_Down) << shift << false << d << QDate(2020, 8, 19);
        QTest::newRow("Home") << int(Qt::Key_Home) << none << false << d << QDate(2023, 6, 14);
        QTest::newRow("T") << int(Qt::Key_T) << none << false << d << QDate(2023, 6, 14);
        QTest::newRow("Alt+F5 today") << int(Qt::Key_F5) << alt << false << d << QDate(2023, 6, 14);
        QTest::newRow("Tab nothing") << int(Qt::Key_Tab) << none << false << d << d;
        QTest::newRow("Enter nothing") << int(Qt::Key_Return) << none << false << d << d;
        QTest::newRow("X nothing") << int(Qt::Key_X) << none << false << d << d;
        // The target month may lack the day. 31 March minus a month would be 31 February, so the
        // day is cut to the month's last one, 28 in 2021.
        QTest::newRow("PgUp from 31 Mar") << int(Qt::Key_PageUp) << none << false << QDate(2021, 3, 31) << QDate(2021, 2, 28);
        QTest::newRow("Shift+PgUp from 29 Feb") << int(Qt::Key_PageUp) << shift << false << QDate(2024, 2, 29) << QDate(2023, 2, 28);
        // 2995 plus ten years is 3005, beyond the calendar's last date. The result is that last
        // date, 1 January 3000, and not 5 May of the last year.
        QTest::newRow("decade stops at 3000") << int(Qt::Key_PageDown) << (ctrl | shift) << false << QDate(2995, 5, 5) << QDate(3000, 1, 1);
        // The first date is 1 January 1700. A step before it leaves the date where it is.
        QTest::newRow("Left stops at 1700") << int(Qt::Key_Left) << none << false << QDate(1700, 1, 1) << QDate(1700, 1, 1);
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, reverse);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        // The start date travels through the command line text, so a row can begin on a date of
        // its own while today stays 14 June 2023.
        auto f = makeForm(reverse ? "[Config]\nReversePageUpPageDown=1\n" : "", StDateToText(QDateToStDate(from)));
        QVERIFY(f);
        f->dgCal->setFocus();
        QTest::keyClick(f->dgCal, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(StDateToQDate(f->doc().currentDate()), to);
        // The return date follows unless the move went to today.
        QCOMPARE(StDateToQDate(f->doc().returnDate()), to == QDate(2023, 6, 14) ? from : to);
        // A year step counts as a change of month as well: from 12 August 2020 to 12 August 2019
        // the month number is 8 both times, but the caption has to change.
        const bool monthChanged = to.month() != from.month() || to.year() != from.year();
        QCOMPARE(f->doc().datesDue(), true); // set at start
        if (monthChanged)
            QCOMPARE(f->pMonthName->caption(), QLocale(QLocale::English).monthName(to.month()) + QLatin1Char(' ') + QString::number(to.year()));
        QCOMPARE(f->doc().printJob().FromMonth, monthChanged ? to.month() : from.month());
    }

    void homeThenEndReturns()
    {
        auto f = makeForm("", QStringLiteral("8/12/2020"));
        // This step makes 13 August the return date. Home then moves to today without overwriting
        // it, which is why End lands on the 13th and not on the 12th the window opened with.
        QTest::keyClick(f->dgCal, Qt::Key_Right);
        QTest::keyClick(f->dgCal, Qt::Key_Home);
        QCOMPARE(StDateToQDate(f->doc().currentDate()), QDate(2023, 6, 14));
        QTest::keyClick(f->dgCal, Qt::Key_End);
        QCOMPARE(StDateToQDate(f->doc().currentDate()), QDate(2020, 8, 13));
    }

    void monthArrows_data()
    {
        QTest::addColumn<bool>("reverse");
        // The text is a small path of object names: the up-down control before the slash, its
        // button after it.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::newRow("31 Jan + 1 month") << false << "udMon/up" << QDate(2023, 1, 31) << QDate(2023, 2, 28);
        QTest::newRow("31 Jan + 1 month, leap") << false << "udMon/up" << QDate(2024, 1, 31) << QDate(2024, 2, 29);
        QTest::newRow("month down") << false << "udMon/down" << QDate(2024, 1, 31) << QDate(2023, 12, 31);
        // Years clamp the day as months do: 29 February 2024 plus a year is 28 February 2025.
        QTest::newRow("year up") << false << "udYear/up" << QDate(2024, 2, 29) << QDate(2025, 2, 28);
        // ReverseUpDown makes the up button go back in time, and the day is still cut to fit: 31
        // March becomes 28 February.
        QTest::newRow("reversed month up") << true << "udMon/up" << QDate(2023, 3, 31) << QDate(2023, 2, 28);
        QTest::newRow("reversed year down") << true << "udYear/down" << QDate(2023, 3, 31) << QDate(2024, 3, 31);
    }
    void monthArrows()
    {
        QFETCH(bool, reverse);
        QFETCH(QString, button);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        auto f = makeForm(reverse ? "[Config]\nReverseUpDown=1\n" : "", StDateToText(QDateToStDate(from)));
        // "udMon/up" is split at the slash: part 0 finds the control, part 1 the button inside it.
        // The names have to match the object names in the window, or the checks that follow the
        // lookups fail.
        auto *ud = f->findChild<TUpDown *>(button.section(QLatin1Char('/'), 0, 0));
        QVERIFY(ud);
        auto *b = ud->findChild<QToolButton *>(button.section(QLatin1Char('/'), 1, 1));
        QVERIFY(b);
        // The flag is already set after start, so it is cleared first. Otherwise the check after
        // the click would pass even if the arrows did not set it.
        f->doc().setDatesDue(false);
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(StDateToQDate(f->doc().currentDate()), to);
        QCOMPARE(f->doc().returnDate(), f->doc().currentDate());
        QVERIFY(f->doc().datesDue());
        QCOMPARE(f->doc().printJob().FromMonth, to.month());
        // The keyboard ignores ReverseUpDown.
        QTest::keyClick(f->dgCal, Qt::Key_PageDown);
        // The remainder wraps the year: the "month down" row ends in December, and 12 % 12 + 1
        // gives 1, January. In the reversed rows PgDn must still go forward.
        QCOMPARE(StDateToDMY(f->doc().currentDate()).month, to.month() % 12 + 1);
    }

    void todayButton()
    {
        auto f = makeForm("", QStringLiteral("8/12/2020"));
        auto *b = f->findChild<QToolButton *>(QStringLiteral("bToday"));
        QVERIFY(b);
        QCOMPARE(b->text(), QStringLiteral("&T"));
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(f->doc().currentDate(), D(14, 6, 2023));
        // The button differs from the Home key: it moves the return date to today too, so End has
        // no earlier date to go back to.
        QCOMPARE(f->doc().returnDate(), D(14, 6, 2023));
        // The click must hand the focus to the grid, so that the date keys go on working right
        // after it.
        QVERIFY(f->dgCal->hasFocus());
    }

    // "&T" keeps Alt+T, but is drawn as a plain T: underlined, it reads as an I-beam.
    void todayButtonIsAPlainT()
    {
        auto f = makeForm("", QStringLiteral("8/12/2020"));
        f->show();
        // Shortcuts reach a window only while it is active, so Alt+T below needs this wait; being
        // exposed is not enough.
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        auto *b = f->findChild<QToolButton *>(QStringLiteral("bToday"));
        // Draws a reference button with the given caption. It has the same parent, geometry and
        // focus policy as the real one, so a difference between the two images comes from the
        // caption alone. The reference button is destroyed as the lambda returns, leaving the
        // window as it was.
        auto drawn = [b](const QString &caption) {
            // A button of the application's style in the same place.
            QToolButton t(b->parentWidget());
            t.setText(caption);
            t.setGeometry(b->geometry());
            t.setFocusPolicy(b->focusPolicy());
            return t.grab().toImage();
        };
        QCOMPARE(b->grab().toImage(), drawn(QStringLiteral("T")));
        // This shows that the style in use does underline the mnemonic of "&T". If it did not, the
        // comparison before it would pass without proving anything.
        QVERIFY(b->grab().toImage() != drawn(QStringLiteral("&T")));
        QTest::keyClick(f.get(), Qt::Key_T, Qt::AltModifier);
        // A button's shortcut runs as an animated click that ends a moment later, so the date is
        // polled and not read at once.
        QTRY_COMPARE(f->doc().currentDate(), D(14, 6, 2023));
    }

    void wheel()
    {
        auto f = makeForm("", QStringLiteral("8/12/2020"));
        // Cleared so that the later check proves that the wheel itself sets the flag, which is
        // already on after start.
        f->doc().setDatesDue(false);
        const QPoint pos(10, 10);
        // Sends one wheel event with the given vertical angle; 120 is one notch of an ordinary
        // wheel. sendEvent delivers it before returning, so the date can be checked straight
        // after.
        auto turn = [&](int delta) {
            QWheelEvent e(pos, f->dgCal->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
            QApplication::sendEvent(f->dgCal, &e);
        };
        turn(-120); // towards the user: next month
        QCOMPARE(f->doc().currentDate(), D(12, 9, 2020));
        turn(120);
        turn(120);
        // The two notches go from 12 September over 12 August to 12 July. They pass the start
        // date, which still remains the return date.
        QCOMPARE(f->doc().currentDate(), D(12, 7, 2020));
        QCOMPARE(f->doc().returnDate(), D(12, 8, 2020)); // unchanged by the wheel
        QVERIFY(f->doc().datesDue());
        QCOMPARE(f->doc().printJob().FromMonth, 8); // print months unchanged
    }

    void swipes_data()
    {
        // dx and dy hold the direction of the swipe as -1, 0 or 1. Left and down go forward a
        // month, right and up go back, and 0 in both does nothing.
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::newRow("left: next month") << -1 << 0 << QDate(2023, 1, 31) << QDate(2023, 2, 28);
        QTest::newRow("down: next month") << 0 << 1 << QDate(2020, 8, 12) << QDate(2020, 9, 12);
        QTest::newRow("right: previous month") << 1 << 0 << QDate(2020, 8, 12) << QDate(2020, 7, 12);
        QTest::newRow("up: previous month") << 0 << -1 << QDate(2020, 8, 12) << QDate(2020, 7, 12);
        // 14 July minus a month is exactly today, so the return date must stay 14 July, as it does
        // when Home goes to today.
        QTest::newRow("onto today") << 1 << 0 << QDate(2023, 7, 14) << QDate(2023, 6, 14);
        QTest::newRow("no direction") << 0 << 0 << QDate(2020, 8, 12) << QDate(2020, 8, 12);
    }
    void swipes()
    {
        QFETCH(int, dx);
        QFETCH(int, dy);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        auto f = makeForm("", StDateToText(QDateToStDate(from)));
        f->doc().setDatesDue(false);
        // The signal is emitted directly, so the test covers what the window does with a swipe and
        // not how the grid recognises the gesture.
        emit f->dgCal->swiped(dx, dy);
        QCOMPARE(StDateToQDate(f->doc().currentDate()), to);
        // The return date follows unless the swipe reached today; print months stay.
        QCOMPARE(StDateToQDate(f->doc().returnDate()), to == QDate(2023, 6, 14) ? from : to);
        QCOMPARE(f->doc().printJob().FromMonth, from.month());
        // A swipe leaves this flag alone, while a wheel turn or a click on the month arrows sets
        // it.
        QVERIFY(!f->doc().datesDue());
        QCOMPARE(f->pMonthName->caption(),
                 QLocale(QLocale::English).monthName(to.month()) + QLatin1Char(' ') + QString::number(to.year()));
    }

    void clickAndDoubleClick()
    {
        auto f = makeForm("", QStringLiteral("8/12/2020"));
        QSignalSpy dbl(f.get(), &TMainForm::dayDoubleClicked);
        const int cw = f->dgCal->colWidth(), rh = f->dgCal->rowHeight();
        // Gives the middle of a cell, well away from its frame. For August 2020 the cell at column
        // 0, row 0 holds 26 July, so column 4, row 2 is 2 * 7 + 4 = 18 days later: 13 August.
        auto centre = [&](int col, int row) { return QPoint(col * cw + cw / 2, row * rh + rh / 2); };
        // Same month: no mark; a double-click reports the day.
        QTest::mouseClick(f->dgCal, Qt::LeftButton, {}, centre(4, 2));
        QCOMPARE(f->doc().currentDate(), D(13, 8, 2020));
        QVERIFY(!f->MonthChangedByClick);
        QTest::mouseDClick(f->dgCal, Qt::LeftButton, {}, centre(4, 2));
        QCOMPARE(dbl.count(), 1);
        // takeFirst also empties the spy, so the count of 0 at the end means that no further
        // signal came.
        QCOMPARE(dbl.takeFirst().at(0).value<StDate>(), D(13, 8, 2020));
        // A leading day changes the month; the double-click that follows is ignored.
        QTest::mouseClick(f->dgCal, Qt::LeftButton, {}, centre(0, 0));
        QCOMPARE(f->doc().currentDate(), D(26, 7, 2020));
        // The click has replaced the grid under the pointer with July's, so the same spot now
        // stands for another day. This mark tells the window to ignore the second half of a
        // double-click, which would otherwise report a day the user did not aim at.
        QVERIFY(f->MonthChangedByClick);
        QCOMPARE(f->doc().printJob().FromMonth, 7);
        QCOMPARE(f->doc().returnDate(), f->doc().currentDate());
        QTest::mouseDClick(f->dgCal, Qt::LeftButton, {}, centre(0, 0));
        QCOMPARE(dbl.count(), 0);
    }

    void rolloverTimer_data()
    {
        QTest::addColumn<QDate>("shown");
        QTest::addColumn<QDate>("after");
        // Only a window showing yesterday is moved, as happens when it is left on today over
        // midnight. A date further back or ahead was chosen by the user and is kept.
        QTest::newRow("yesterday moves") << QDate(2023, 6, 13) << QDate(2023, 6, 14);
        QTest::newRow("two days ago stays") << QDate(2023, 6, 12) << QDate(2023, 6, 12);
        QTest::newRow("today stays") << QDate(2023, 6, 14) << QDate(2023, 6, 14);
        QTest::newRow("tomorrow stays") << QDate(2023, 6, 15) << QDate(2023, 6, 15);
    }
    void rolloverTimer()
    {
        QFETCH(QDate, shown);
        QFETCH(QDate, after);
        auto f = makeForm("", StDateToText(QDateToStDate(shown)));
        QCOMPARE(f->TKT->interval(), 60000);
        QVERIFY(f->TKT->isActive());
        QSignalSpy ticks(f->TKT, &QTimer::timeout);
        // The real interval is a minute. Shortening it on the window's own timer runs the real
        // handler without the wait.
        f->TKT->setInterval(1);
        // Two ticks make sure the handler has run, and also that a second run leaves alone what
        // the first one did: in the first row it finds the window already on today.
        QTRY_VERIFY(ticks.count() >= 2);
        QCOMPARE(StDateToQDate(f->doc().currentDate()), after);
        QCOMPARE(StDateToQDate(f->doc().returnDate()), after);
    }

    void setDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("a date") << "3/4/2031" << true << QDate(2031, 3, 4);
        // OK with unreadable or empty text means today and raises no second dialog; the test
        // counts a single one.
        QTest::newRow("bad text goes to today") << "next friday" << true << QDate(2023, 6, 14);
        QTest::newRow("empty goes to today") << "" << true << QDate(2023, 6, 14);
        QTest::newRow("clamped to 3000") << "5/5/3500" << true << QDate(3000, 1, 1);
        // The text is a valid date on purpose: after Cancel it must be ignored, however good it
        // is.
        QTest::newRow("cancel keeps") << "3/4/2031" << false << QDate(2020, 8, 12);
    }
    void setDate()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QDate, expected);
        auto f = makeForm("", QStringLiteral("8/12/2020"));
        Gui::Dialogs::Testing::clear();
        // The answer has to be queued before the action is triggered, because the dialog is asked
        // and answered inside trigger().
        Gui::Dialogs::Testing::queueText(text, ok);
        f->MEditSetDate->trigger();
        QCOMPARE(Gui::Dialogs::Testing::shown().size(), 1);
        QCOMPARE(Gui::Dialogs::Testing::shown()[0].title, QStringLiteral("User Date"));
        QCOMPARE(Gui::Dialogs::Testing::shown()[0].text, QStringLiteral("Enter Date (M/d/yyyy): "));
        QCOMPARE(StDateToQDate(f->doc().currentDate()), expected);
        // Entering a date moves the return date in every row, even when the text leads to today.
        // Here it differs from the Home key.
        QCOMPARE(f->doc().returnDate(), f->doc().currentDate());
        QCOMPARE(f->doc().printJob().FromMonth, expected.month());
    }

    void functionKeys()
    {
        auto f = makeForm("[Vista]\nAlphaBlend=1\nTransparency=201\nMinTransparency=200\n");
        Gui::Dialogs::Testing::clear();
        // Font scaling starts switched on, so the first press reports OFF and the second ON.
        QTest::keyClick(f->dgCal, Qt::Key_F5);
        QTest::keyClick(f->dgCal, Qt::Key_F5);
        QTest::keyClick(f->dgCal, Qt::Key_F6);
        const auto &shown = Gui::Dialogs::Testing::shown();
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown[0].text, QStringLiteral("Font scaling for printing is now OFF"));
        QCOMPARE(shown[1].text, QStringLiteral("Font scaling for printing is now ON"));
        QCOMPARE(shown[2].text, QStringLiteral("Apply subset of .ini file settings"));
        QVERIFY(!f->doc().settings().AllIniFileSettings);
        // F7 stops at MinTransparency, F8 at 255.
        QTest::keyClick(f->dgCal, Qt::Key_F7);
        // The start value 201 is just above the minimum of 200, so three presses are more than
        // enough to run into the lower limit.
        QTest::keyClick(f->dgCal, Qt::Key_F7);
        QTest::keyClick(f->dgCal, Qt::Key_F7);
        QCOMPARE(f->transparency(), 200);
        // From 200 to 255 there are 55 steps at most, so 60 presses reach the upper limit whatever
        // the size of a step.
        for (int i = 0; i < 60; ++i)
            QTest::keyClick(f->dgCal, Qt::Key_F8);
        QCOMPARE(f->transparency(), 255);
        QCOMPARE(f->doc().settings().Transparency, 255);
        QCOMPARE(f->windowOpacity(), 1.0);
    }

    void transparencyNeedsBlending()
    {
        auto f = makeForm("[Vista]\nAlphaBlend=0\nTransparency=230\n");
        QTest::keyClick(f->dgCal, Qt::Key_F7);
        // With AlphaBlend off the value from the file is kept for later but has no effect: F7 does
        // not change it, and the window stays fully opaque although 230 is below 255.
        QCOMPARE(f->transparency(), 230);
        QCOMPARE(f->windowOpacity(), 1.0);
    }

    void helpOpensThePage()
    {
        QUrl opened;
        // Takes the place of the desktop's browser. Returning true reports that the page was
        // opened, so no message follows.
        Gui::Help::Testing::setOpener([&](const QUrl &url) {
            opened = url;
            return true;
        });
        auto f = makeForm();
        QTest::keyClick(f->dgCal, Qt::Key_F1);
        QVERIFY2(opened.toLocalFile().endsWith(QStringLiteral("tarnwick.html")), qPrintable(opened.toString()));
        // Emptied so that the next check proves that the menu command opened the page by itself,
        // and not that F1 did so before.
        opened.clear();
        f->MHelpContents->trigger();
        QVERIFY(!opened.isEmpty());
        // No program opens the page: a message says where it is.
        Gui::Dialogs::Testing::clear();
        // This opener does not touch the variable, which still holds the address from the menu
        // command. The message is compared with that path below.
        Gui::Help::Testing::setOpener([](const QUrl &) { return false; });
        QTest::keyClick(f->dgCal, Qt::Key_F1);
        QCOMPARE(Gui::Dialogs::Testing::shown().size(), 1);
        QCOMPARE(Gui::Dialogs::Testing::shown().front().title, QStringLiteral("Tarnwick - the Firefighter Calendar"));
        QVERIFY2(Gui::Dialogs::Testing::shown().front().text.contains(opened.toLocalFile()),
                 qPrintable(Gui::Dialogs::Testing::shown().front().text));
        // init does not reset the opener, so it has to be taken out here, or later tests would run
        // with the failing one.
        Gui::Help::Testing::setOpener(nullptr);
    }

    void windowIcon()
    {
        auto f = makeForm();
        // The window shows the icon drawn for the desktop entry, sharp at every size.
        for (int size : {16, 32, 48, 256}) {
            // Two images are equal only if their pixel formats match too, so both sides are
            // brought to the same format before they are compared.
            const QImage drawn = QImage(QStringLiteral(TK_SOURCE_DIR "/packaging/icons/%1x%1/tarnwick.png").arg(size)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QCOMPARE(f->windowIcon().pixmap(size).toImage().convertToFormat(drawn.format()), drawn);
        }
    }

    void aboutBox()
    {
        auto f = makeForm();
        QStringList texts;
        QString caption;
        // trigger() does not return until the box is closed, so the inspection is scheduled
        // beforehand and runs inside the box's own event loop. The texts are copied out because
        // the box no longer exists afterwards.
        QTimer::singleShot(0, this, [&] {
            QWidget *box = QApplication::activeModalWidget();
            QVERIFY(box);
            caption = box->windowTitle();
            for (QLabel *l : box->findChildren<QLabel *>())
                texts << l->text();
            auto *ok = box->findChild<QPushButton *>();
            QCOMPARE(ok->text(), QStringLiteral("&Ok"));
            // Closing the box is what lets trigger() return; without this key the test would hang.
            QTest::keyClick(box, Qt::Key_Escape);
        });
        f->MHelpAbout->trigger();
        QCOMPARE(caption, QStringLiteral("About Tarnwick"));
        for (const char *line : {"Tarnwick®", "Firefighter Calendar", "Version 6.7.0"})
            QVERIFY2(texts.contains(QString::fromUtf8(line)), line);
        QVERIFY(!f->findChild<QDialog *>(QStringLiteral("AboutBox"))); // destroyed when closed
    }

    void menusOfLaterPartsAreDisabled()
    {
        auto f = makeForm();
        for (QAction *a : {f->MFileNew, f->MFileOpen, f->MFilePrint, f->MEditMsgs, f->MEditFindText})
            QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
        QVERIFY(!f->bAnnual->isEnabled());
        QCOMPARE(f->MFileExit->text(), QStringLiteral("e&Xit"));
        QCOMPARE(f->MEditFindText->statusTip(), QStringLiteral("Find \"text\" in events/messages"));
        int opened = 0;
        // Installing a handler also enables the button: a disabled one would swallow the click
        // below, and the count would stop at 1. F9 and the button lead to the same handler.
        f->setAnnualHandler([&] { ++opened; });
        QTest::keyClick(f->dgCal, Qt::Key_F9);
        QTest::mouseClick(f->bAnnual, Qt::LeftButton);
        QCOMPARE(opened, 2);
    }

    // Switches with two variants follow the window state.
    void variantRule()
    {
        auto f = makeForm("[Config]\nShowGrid=1\nShowGridMax=1\n");
        f->showMaximized();
        QTRY_VERIFY(f->isMaximized());
        QVERIFY(f->MSettingsShowGrid->isChecked());
        // While maximized the command flips ShowGridMax and leaves ShowGrid alone. cellInputs()
        // returns the value that counts for the present window state, so it turns false here and
        // true again after restoring.
        f->MSettingsShowGrid->trigger();
        QVERIFY(!f->doc().settings().ShowGridMax);
        QVERIFY(f->doc().settings().ShowGrid);
        QVERIFY(!f->cellInputs().showGrid);
        f->showNormal();
        QTRY_VERIFY(!f->isMaximized());
        // The check mark has to be refreshed when the window state changes, since the same menu
        // item now stands for the other setting, which is still 1.
        QVERIFY(f->MSettingsShowGrid->isChecked());
        QVERIFY(f->cellInputs().showGrid);
        f->showMaximized();
        QTRY_VERIFY(f->isMaximized());
        // Maximizing again shows that the value switched off earlier was remembered.
        QVERIFY(!f->MSettingsShowGrid->isChecked());
    }

    // The screen's cells wrap long events by the same setting as paper.
    void screenWrapsAsPaperDoes_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("wrapped");
        QTest::newRow("default: wrapped") << QByteArray("[Config]\nCenterDate=0\n") << true;
        QTest::newRow("Wrap long events off") << QByteArray("[Config]\nCenterDate=0\nPrnWrapEvents=0\n") << false;
    }
    void screenWrapsAsPaperDoes()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, wrapped);
        auto f = makeForm(ini, QStringLiteral("8/12/2020"));
        f->resize(1000, 800);
        // Taken after the resize, as the cell's width and height go into the plan.
        const DayCellInputs in = f->cellInputs();
        QCOMPARE(in.wrapEvents, wrapped);
        const QString message = QStringLiteral("Station inspection of the north depot");
        const QRect cell(0, 0, in.colWidth, in.rowHeight);
        // Column 3 of row 2 is 2 * 7 + 3 = 17 days after 26 July, the first cell of this month's
        // grid: 12 August. The lookup answers for that day's key alone, so the planned lines all
        // come from the one message.
        const DayCellPlan p = PlanDayCell(3, 2, cell, in, [&](const QString &key) {
            return key == QLatin1String("20200812") ? QStringList{message} : QStringList{};
        });
        QStringList lines;
        // The planned pieces may carry spaces at their ends. Trimming them lets the lines be
        // joined by single spaces and compared with the message.
        for (const CellText &t : p.events)
            lines << t.text.trimmed();
        if (wrapped) {
            QVERIFY2(lines.size() > 1, qPrintable(lines.join(u'|')));
            QCOMPARE(lines.join(u' '), message); // whole words, nothing cut
        } else {
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines[0].endsWith(f->doc().settings().Ellipsis), qPrintable(lines[0]));
        }
    }

    void autoscale()
    {
        // The two variants of CenterDate differ on purpose, so the result shows which of them is
        // in use. Autoscale must pick the Max variant although the window is not maximized.
        auto f = makeForm("[Config]\nCenterDate=0\nCenterDateMax=1\n[Fonts]\nMaxCFontSize=33\n");
        QVERIFY(!f->cellInputs().centerDate);
        f->MSettingsAutoscale->trigger();
        QVERIFY(f->doc().settings().Autoscale);
        QVERIFY(f->cellInputs().centerDate);
        QVERIFY(f->MSettingsCenterDate->isChecked());
        // The calendar font cannot be chosen while autoscaling, because its size is computed from
        // the window's height.
        QVERIFY(!f->MSettingsCalendarFont->isEnabled());
        QCOMPARE(f->look(), WindowLook::Autoscaled);
        const int screenHeight = f->screen()->geometry().height();
        // resize() sets the size without the window frame, but the autoscaled size is worked out
        // from the height with it. The frame's share is subtracted so that the outer height is
        // exactly half the screen.
        const int frame = f->frameGeometry().height() - f->height();
        f->resize(400, screenHeight / 2 - frame);
        QTRY_COMPARE(f->frameGeometry().height(), screenHeight / 2);
        QCOMPARE(f->doc().look().AutoCSize, AutoscaledSize(screenHeight / 2, screenHeight, 33));
        // Half the screen's height gives half of the largest size: 33 / 2 is 16.5, and the size is
        // the whole number 16.
        QCOMPARE(f->doc().look().AutoCSize, 16);
        f->MSettingsAutoscale->trigger();
        QVERIFY(!f->cellInputs().centerDate);
        QVERIFY(f->MSettingsCalendarFont->isEnabled());
    }

    void cancelUndoesApply()
    {
        auto f = makeForm("[Fonts]\nHdrFontName=DejaVu Sans\nHdrFontSize=20\nHdrFontStyle=Bold\nHdrFontColor=black\n");
        const QFont before = f->pMonthName->captionFont();
        int appliedHeight = 0;
        // The driver plays the user inside the open dialog. Apply has to write the setting at
        // once, and reject() must then undo it, including the style and colour that were not
        // touched.
        TFontDialog::setTestDriver([&](TFontDialog &d) {
            QVERIFY(d.bApply);
            d.seSize->setValue(40);
            d.bApply->click();
            QCOMPARE(f->doc().settings().HdrFontSize, 40);
            appliedHeight = f->pMonthName->captionFont().pixelSize();
            d.reject();
        });
        f->MSettingsHeaderFont->trigger();
        // Proves that Apply did change the header. Without it, the equality with the old font at
        // the end would also hold if Apply did nothing.
        QVERIFY(appliedHeight > before.pixelSize());
        QCOMPARE(f->doc().settings().HdrFontSize, 20);
        QCOMPARE(f->doc().settings().HdrFontStyle, QStringLiteral("Bold"));
        QCOMPARE(f->doc().settings().HdrFontColor, QStringLiteral("black"));
        QCOMPARE(f->pMonthName->captionFont().pixelSize(), before.pixelSize());
    }

    void fontDialogOk_data()
    {
        QTest::addColumn<bool>("underline");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("colorText");
        QTest::newRow("bold italic, named colour") << false << "Navy" << "BOLD ITALIC" << "Navy";
        // The driver ticks bold and italic in this row too. Underline has no style word to go with
        // them, and the whole style is saved as NORMAL.
        QTest::newRow("underline gives NORMAL") << true << "Red" << "NORMAL" << "Red";
        // A colour without a name is kept when the user does not change it.
        QTest::newRow("unnamed colour kept") << false << "" << "BOLD ITALIC" << "$1E90FF";
    }
    void fontDialogOk()
    {
        QFETCH(bool, underline);
        QFETCH(QString, color);
        QFETCH(QString, style);
        QFETCH(QString, colorText);
        auto f = makeForm("[Fonts]\nMsgFontColor=$1E90FF\n");
        TFontDialog::setTestDriver([&](TFontDialog &d) {
            QVERIFY(d.bApply);
            d.cbBold->setChecked(true);
            d.cbItalic->setChecked(true);
            d.cbUnderline->setChecked(underline);
            // An empty colour in the table means that the user leaves the list alone. Otherwise
            // the entry is looked up by its data, the colour's plain name, and not by the text
            // shown.
            if (!color.isEmpty())
                d.cbColor->setCurrentIndex(d.cbColor->findData(color));
            d.seSize->setValue(14);
            d.accept();
        });
        f->MSettingsMessageFont->trigger();
        QCOMPARE(f->doc().settings().MsgFontStyle, style);
        QCOMPARE(f->doc().settings().MsgFontColor, colorText);
        QCOMPARE(f->doc().settings().MsgFontSize, 14);
    }

    void fontCommandsUseTheMaxVariantWhenMaximized()
    {
        auto f = makeForm();
        f->showMaximized();
        QTRY_VERIFY(f->isMaximized());
        TFontDialog::setTestDriver([](TFontDialog &d) {
            QVERIFY(!d.bApply); // DOW font has no Apply
            d.seSize->setValue(21);
            d.accept();
        });
        // Read before the dialog opens, to show that OK in a maximized window changes MaxDFontSize
        // and leaves the normal size as it was.
        const int normal = f->doc().settings().DOWFontSize;
        f->MSettingsDOWFont->trigger();
        QCOMPARE(f->doc().settings().MaxDFontSize, 21);
        QCOMPARE(f->doc().settings().DOWFontSize, normal);
    }

    void stayOnTopIgnoredWhileMaximized()
    {
        auto f = makeForm();
        f->showMaximized();
        QTRY_VERIFY(f->isMaximized());
        f->MSettingsStayOnTop->trigger();
        QVERIFY(!f->doc().settings().StayOnTop);
        // Triggering a checkable action flips its mark first, so the ignored command has to put
        // the mark back to match the setting.
        QVERIFY(!f->MSettingsStayOnTop->isChecked());
        f->showNormal();
        QTRY_VERIFY(!f->isMaximized());
        f->MSettingsStayOnTop->trigger();
        QVERIFY(f->doc().settings().StayOnTop);
        QVERIFY(f->windowFlags() & Qt::WindowStaysOnTopHint);
    }

    // Loading applies Stay on Top whatever the state: a window that starts
    // maximized is on top once restored, and the command then switches it off.
    void stayOnTopAppliedWhenStartingMaximized()
    {
        auto f = makeForm("[Config]\nStartMaximized=1\nStayOnTop=1\n");
        QTRY_VERIFY(f->isMaximized());
        QVERIFY(f->windowFlags() & Qt::WindowStaysOnTopHint);
        f->showNormal();
        QTRY_VERIFY(!f->isMaximized());
        QVERIFY(f->MSettingsStayOnTop->isChecked());
        f->MSettingsStayOnTop->trigger();
        QVERIFY(!f->doc().settings().StayOnTop);
        QVERIFY(!(f->windowFlags() & Qt::WindowStaysOnTopHint));
    }

    void saveSettingsKeepsOtherLines()
    {
        // The text holds what saving must not disturb: Windows line ends, a comment, an unknown
        // key, and a Colors section that the command does not write.
        const QByteArray original =
            "; crew B schedule\r\n"
            "[Shift Schedule]\r\nNumberOfPlatoons=3\r\nDaysInRotation=24\r\nShiftRotation=ACABABABCBCACACABABCBCBC\r\n"
            "StartDate=12/30/1975\r\n"
            "[Config]\r\nFormWidth=420\r\nFormHeight=390\r\nShowGrid=1\r\nTitle=Station 9\r\nGutter=33\r\n"
            "Unknown=keep me\r\n"
            "[Colors]\r\nAPlt=Maroon\r\n"
            "[Vista]\r\nAlphaBlend=0\r\nTransparency=230\r\n";
        auto f = makeForm(original);
        const QString path = f->doc().locations().ScheduleFile;
        QCOMPARE(f->size(), QSize(420, 390));
        f->MSettingsShowGrid->trigger();
        // The grid and both sizes now differ from the file, so three existing lines must be
        // rewritten where they stand. Keys the file lacks go to the end of their section, and
        // whole new sections go after the last one.
        f->resize(500, 450);
        f->MSettingsSaveSettings->trigger();
        // Its keys replace their lines in place or join their sections; the
        // comment, the other keys and sections keep their bytes; blending is
        // off, so Vista is left alone.
        QCOMPARE(TestSupport::readFile(path),
                 QByteArray("; crew B schedule\r\n"
                            "[Shift Schedule]\r\nNumberOfPlatoons=3\r\nDaysInRotation=24\r\n"
                            "ShiftRotation=ACABABABCBCACACABABCBCBC\r\nStartDate=12/30/1975\r\n"
                            "[Config]\r\nFormWidth=500\r\nFormHeight=450\r\nShowGrid=0\r\nTitle=Station 9\r\n"
                            "Gutter=33\r\nUnknown=keep me\r\n")
                     + SavedSettingsText::defaultConfigKeys("\r\n")
                     + "[Colors]\r\nAPlt=Maroon\r\n[Vista]\r\nAlphaBlend=0\r\nTransparency=230\r\n"
                     + SavedSettingsText::addedImagesAndFonts("\r\n"));
        QVERIFY(Gui::Dialogs::Testing::shown().isEmpty());
    }

    void saveSettingsMaximizedAsks()
    {
        auto f = makeForm("[Config]\nFormWidth=420\nFormHeight=390\nStartMaximized=1\n");
        QTRY_VERIFY(f->isMaximized());
        Gui::Dialogs::Testing::clear();
        // A maximized window asks one question when saving. Answering No must end up in the file
        // as StartMaximized=0.
        Gui::Dialogs::Testing::queueAnswer(Gui::Dialogs::Answer::No);
        f->MSettingsSaveSettings->trigger();
        QCOMPARE(Gui::Dialogs::Testing::shown().size(), 1);
        QCOMPARE(Gui::Dialogs::Testing::shown()[0].text, QStringLiteral("Startup with Tarnwick Maximized?"));
        QFile file(f->doc().locations().ScheduleFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.contains("StartMaximized=0"));
        // The size in the file remains the one of the restored window, 420 by 390. Writing the
        // maximized size would make the next normal start fill the screen.
        QVERIFY(text.contains("FormWidth=420"));
        QVERIFY(text.contains("FormHeight=390"));
    }

    void saveSettingsWindowSizes()
    {
        StartupOptions o;
        o.CmdScheduleFile = writeSchedule(QStringLiteral("Sizes.ini"), "");
        o.ResetWindowSizes = true;
        {
            QSettings store(QStringLiteral("Bramholt"), QStringLiteral("Tarnwick"));
            store.setValue(QStringLiteral("MsgFormWidth"), 640);
        }
        // Built directly, because makeForm has no parameter for this option. The window need not
        // be shown for saving.
        TestMainForm f(o, QStringLiteral("/opt/tk/Tarnwick"));
        f.MSettingsSaveSettings->trigger();
        QSettings store(QStringLiteral("Bramholt"), QStringLiteral("Tarnwick"));
        QCOMPARE(store.value(QStringLiteral("MsgFormWidth")).toInt(), 0);
        QCOMPARE(store.value(QStringLiteral("RptFormHeight")).toInt(), 0);
        // A missing key also reads as 0 in the checks before this one, so contains() is what
        // proves that the command writes the sizes.
        QVERIFY(store.contains(QStringLiteral("PrnFormWidth")));
    }

    void dayLabelsFollowTheLook()
    {
        auto f = makeForm("[Config]\nLongDOWNames=1\n");
        // Long names are switched on, yet the normal window keeps single letters; the full names
        // come with the maximized one.
        QCOMPARE(f->lbl[0]->text(), QStringLiteral("S"));
        QCOMPARE(f->lbl[3]->text(), QStringLiteral("W"));
        QVERIFY(f->lbl[6]->isVisible());
        // Each label is centred over its column.
        const int w = f->pMonthName->width() / 7;
        // Column 3 begins at 3 * w and its middle is half a column further: in a header 350 wide,
        // w is 50 and the middle is at 175. One pixel of play allows for rounding.
        QVERIFY(qAbs(f->lbl[3]->geometry().center().x() - (3 * w + w / 2)) <= 1);
        f->showMaximized();
        QTRY_VERIFY(f->isMaximized());
        QTRY_COMPARE(f->lbl[0]->text(), QStringLiteral("Sunday"));
        QCOMPARE(f->pMonthName->caption(), QStringLiteral("June 2023"));
        f->MSettingsShowDOW->trigger();
        QVERIFY(!f->doc().settings().ShowDOWMax);
        QVERIFY(f->doc().settings().ShowDOW);
        // Hiding the day names in the maximized window also switches them off for printing,
        // although the normal window's ShowDOW stays on.
        QVERIFY(!f->doc().printJob().PrnDOW);
        QVERIFY(f->lbl[0]->isHidden());
        f->showNormal();
        QTRY_VERIFY(!f->isMaximized());
        QVERIFY(f->lbl[0]->isVisible());
        QCOMPARE(f->lbl[0]->text(), QStringLiteral("S"));
    }

    // On a dark desktop palette the month name and the day letters stand on
    // the month's own background (BkGr, white), not on the dark window.
    void darkPaletteHeaderReads()
    {
        const QPalette saved = QApplication::palette();
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(40, 20, 60));
        dark.setColor(QPalette::WindowText, Qt::white);
        dark.setColor(QPalette::Button, QColor(50, 50, 50));
        QApplication::setPalette(dark);
        auto f = makeForm();
        QVERIFY(f);
        const QImage header = f->pMonthName->grab().toImage();
        // The palette belongs to the whole application. It is put back before the pixel checks,
        // because a failed check leaves the function at once and would leave the dark colours to
        // later tests.
        QApplication::setPalette(saved);
        int white = 0, darkPixels = 0;
        for (int y = 0; y < header.height(); ++y)
            for (int x = header.width() / 4; x < 3 * header.width() / 4; ++x) {
                const QColor c = header.pixelColor(x, y);
                white += c == QColor(Qt::white) ? 1 : 0;
                darkPixels += c == QColor(40, 20, 60) ? 1 : 0;
            }
        QCOMPARE(darkPixels, 0);
        // The loop covers the middle half of the header's width, so a quarter of the full area is
        // half of the pixels looked at. More than that must be white; the remainder leaves room
        // for the letters.
        QVERIFY(white > header.height() * header.width() / 4);
        // The day letters' box shows the same background around the letter.
        const QRect s = f->lbl[0]->geometry();
        QCOMPARE(header.pixelColor(s.left(), s.top()), QColor(Qt::white));
    }

    // Ctrl+S saves the event file and Ctrl+Q closes the window, the menu
    // showing both; the grid's own Ctrl keys still move the date.
    void saveAndQuitKeys()
    {
        auto f = makeForm(QByteArray(), QStringLiteral("6/14/2023"));
        QVERIFY(f);
        f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        QCOMPARE(f->MFileSave->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
        QCOMPARE(f->MFileExit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
        // The shortcut of a disabled action does not fire, so the command is enabled by hand here.
        f->MFileSave->setEnabled(true);
        QSignalSpy saved(f->MFileSave, &QAction::triggered);
        f->dgCal->setFocus();
        QTest::keyClick(f->dgCal, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(saved.size(), 1);
        QTest::keyClick(f->dgCal, Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(StDateToQDate(f->doc().currentDate()), QDate(2024, 6, 14));
        QTest::keyClick(f->dgCal, Qt::Key_Q, Qt::ControlModifier);
        // Closing hides the window but does not delete it; the test's pointer still owns it, which
        // is why it can be asked here.
        QVERIFY(!f->isVisible());
    }

    void shortMonthNameAndNoYear()
    {
        auto f = makeForm("[Config]\nFullMonthName=0\nShowYear=0\n");
        QCOMPARE(f->pMonthName->caption(), QStringLiteral("Jun"));
    }

    void defaultTransparencyOnShow()
    {
        StartupOptions o;
        o.CmdScheduleFile = writeSchedule(QStringLiteral("Vista.ini"), "[Vista]\nAlphaBlend=1\nTransparency=230\nDefaultTransparency=210\n");
        o.DefaultTransparencyOnShow = true;
        TestMainForm f(o, QStringLiteral("/opt/tk/Tarnwick"));
        // Until the window is shown the value from Transparency applies. The first show() then
        // replaces it with DefaultTransparency, from 230 to 210.
        QCOMPARE(f.transparency(), 230);
        f.show();
        QCOMPARE(f.transparency(), 210);
    }

    void subsetApplyReturnsToTheReturnDate()
    {
        auto f = makeForm("[Config]\nShowGrid=1\n", QStringLiteral("8/12/2020"));
        // PgDn makes 12 September 2020 the return date, and Home then shows today without changing
        // it. The two dates differ, so the check after loading can tell which one was used.
        QTest::keyClick(f->dgCal, Qt::Key_PageDown);
        QTest::keyClick(f->dgCal, Qt::Key_Home);
        const QString other = writeSchedule(QStringLiteral("Other.ini"), "[Config]\nShowGrid=0\n");
        DataLocations loc = f->doc().locations();
        loc.ScheduleFile = other;
        // The document is pointed at the new file before loading. The caption at the end, with
        // "Other" in it, shows that the switch of file reached the window.
        f->doc().setLocations(loc);
        QVERIFY(f->LoadAndApplySettings(other, false));
        QCOMPARE(f->doc().currentDate(), D(12, 9, 2020));
        QVERIFY(f->doc().settings().ShowGrid); // an all-settings key keeps its value
        QCOMPARE(f->windowTitle(), QStringLiteral("Tarnwick: Other"));
    }

    // Every cell of the window's grid has its whole one-pixel frame in the
    // grid colour (the background's without the grid), at window sizes
    // whose cells divide evenly and unevenly, with events in the cells.
    void everyGridCellHasItsFrame_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<bool>("grid");
        QTest::newRow("default size") << QByteArray("ShowGrid=1\n") << true;
        // 523 is not a multiple of 7, so the columns cannot share such a width evenly. Rounding in
        // the cell positions would show here first.
        QTest::newRow("odd size") << QByteArray("ShowGrid=1\nFormWidth=523\nFormHeight=411\n") << true;
        QTest::newRow("large") << QByteArray("ShowGrid=1\nFormWidth=900\nFormHeight=700\n") << true;
        QTest::newRow("no grid") << QByteArray("ShowGrid=0\nFormWidth=523\nFormHeight=411\n") << false;
    }
    void everyGridCellHasItsFrame()
    {
        QFETCH(QByteArray, config);
        QFETCH(bool, grid);
        // Grid, background and platoon colours are all different, so a fill or a text that runs
        // over the frame shows as a wrong pixel.
        auto f = makeForm("[Config]\nCenterDate=0\nShowMsgs=1\n" + config
                              + "[Colors]\nBkGr=White\nGridColor=Blue\nAPlt=Red\nBPlt=Maroon\nCPlt=Lime\n",
                          QStringLiteral("8/12/2020"));
        QVERIFY(f);
        // The events press against the frame from several sides: a long text, one unbroken word
        // wider than a cell, more entries on one day than a small cell may hold, and one on a
        // leading day.
        f->setEventList({{"20200812", "Engine check with a long text", "1", false},
                         {"20200801", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", "1", false},
                         {"20200801", "Drill", "1", false},
                         {"20200801", "Station party", "1", false},
                         {"20200801", "Inspection", "1", false},
                         {"20200731", "Leading day", "1", false}});
        const QImage img = f->dgCal->grab().toImage();
        const int cw = f->dgCal->colWidth(), rh = f->dgCal->rowHeight();
        // Cell sizes are whole numbers, so a strip may be left over at the right and bottom. The
        // cells must fit in the image but need not fill it.
        QVERIFY(7 * cw <= img.width() && 6 * rh <= img.height());
        const QColor frame = grid ? QColor(0, 0, 255) : QColor(Qt::white);
        for (int row = 0; row < 6; ++row) {
            for (int col = 0; col < 7; ++col) {
                // The edges are inclusive: with cw = 50, column 1 runs from 50 to 99. Neighbouring
                // cells do not share an edge, so each has its own line and two lines meet between
                // them.
                const int l = col * cw, t = row * rh, r = l + cw - 1, b = t + rh - 1;
                const QString where = QStringLiteral("cell %1,%2").arg(col).arg(row);
                for (int x = l; x <= r; ++x) {
                    QVERIFY2(img.pixelColor(x, t) == frame, qPrintable(where + QStringLiteral(" top")));
                    QVERIFY2(img.pixelColor(x, b) == frame, qPrintable(where + QStringLiteral(" bottom")));
                }
                for (int y = t; y <= b; ++y) {
                    QVERIFY2(img.pixelColor(l, y) == frame, qPrintable(where + QStringLiteral(" left")));
                    QVERIFY2(img.pixelColor(r, y) == frame, qPrintable(where + QStringLiteral(" right")));
                }
            }
        }
    }

    // The grid on the screen: highlighted day, a leading day and an event.
    void paintsTheMonth()
    {
        auto f = makeForm("[Config]\nCenterDate=0\n[Colors]\nBkGr=White\nAPlt=Red\nBPlt=Blue\nCPlt=Lime\n",
                          QStringLiteral("8/12/2020"));
        f->setEventList({{"20200812", "Engine check", "1", false}});
        const QImage img = f->dgCal->grab().toImage();
        const int cw = f->dgCal->colWidth(), rh = f->dgCal->rowHeight();
        // 12 August 2020 is day 1 of a rotation (16297 days after its start):
        // platoon C, drawn in Lime.
        const QColor plt(0, 255, 0);
        // The highlighted current day (row 2, column 3) is filled with its platoon colour.
        QCOMPARE(img.pixelColor(3 * cw + cw - 3, 2 * rh + rh - 3), plt);
        QCOMPARE(img.pixelColor(4 * cw + cw - 3, 2 * rh + rh - 3), QColor(Qt::white));
        // The event line holds text pixels that are not the cell's colour.
        bool textFound = false;
        const int dayHeight = f->cellInputs().dayHeight;
        // The search starts below the strip for the day number and keeps clear of the frame, so a
        // pixel that differs from the fill can come only from the event's text. Both loops stop at
        // the first one found.
        for (int x = 3 * cw + 4; x < 4 * cw - 2 && !textFound; ++x)
            for (int y = 2 * rh + dayHeight + 1; y < 3 * rh - 2 && !textFound; ++y)
                textFound = img.pixelColor(x, y) != plt;
        QVERIFY(textFound);
    }
};

// The class with its slots is declared in a .cpp file, so the generated meta-object code has to be
// included after it, as the last line does. Without it the program would not link.
TK_TEST_CLASS(MainFormTests)
#include "tst_mainform.moc"
