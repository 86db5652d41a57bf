// The repeat window driven with keys and clicks: what Apply puts in the
// store, what it refuses, and what a tab change resets.
#include "TestSupport.h"
#include "events/Rpt.h"
#include "events/EventView.h"
#include "gui/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QSignalSpy>
#include <QLabel>
#include <QTest>

using namespace Core;

using namespace Tarnwick;
using namespace Tarnwick::Repeat;

namespace {
// Takes year, month, day and turns them round for DMYToStDate: d(2024, 3, 1) passes day 1, month
// 3, year 2024. Source dates then read in the same order as the QDate values they are compared
// with.
StDate d(int y, int m, int day) { return DMYToStDate(day, m, y, 0); }

// Keeps the records whose repeat() is set, so the source record, made with std::nullopt there,
// drops out. The dates come in the order of store.records(), and the comparisons in the tests
// check that order too.
QList<QDate> repeatsIn(const EventStore &store)
{
    QList<QDate> out;
    for (const EventRecord &r : store.records())
        if (r.repeat())
            out << StDateToQDate(r.date);
    return out;
}
} // namespace

// Qt Test runs each private slot as a test, calls init() before it, and feeds it once per row of a
// slot of the same name ending in _data. Every test builds its own EventStore and TRptForm, so no
// test depends on what another left behind.
class RptFormTests : public QObject {
    Q_OBJECT

    template <typename T>
    static T *child(QWidget &w, const char *name)
    {
        // The widget is found by object name and type, so both must match what the form sets up.
        // findChild returns null when nothing matches, and most callers use the result without a
        // check.
        return w.findChild<T *>(QString::fromLatin1(name));
    }

    // Sends real key events, so the box emits textEdited as it does for a user, which setText does
    // not. Selecting the old text first makes the first key replace it; otherwise the new date
    // would be added to the one shown.
    static void type(QLineEdit *box, const QString &text)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
    }

private slots:
    // Empties the list of dialogs shown, so that the tests expecting exactly one message count
    // their own and none from an earlier test or data row.
    void init() { Gui::Dialogs::Testing::clear(); }

    void dailyEveryTwoDays()
    {
        EventStore store;
        const EventRecord source{d(2024, 3, 1), QStringLiteral("Drill"), QStringLiteral("1"), std::nullopt};
        store.insertRecord(source);
        TRptForm form;
        form.prepare(&store, source, 1975);
        form.show();
        QCOMPARE(child<QLineEdit>(form, "eFromDate")->text(), QStringLiteral("3/1/2024"));
        // On the first tab the proposed end is one month after the source date, 3/1 to 4/1. The
        // other tabs propose a longer span, as the tests that change tabs check.
        QCOMPARE(child<QLineEdit>(form, "eToDate")->text(), QStringLiteral("4/1/2024"));
        type(child<QLineEdit>(form, "eToDate"), QStringLiteral("3/9/2024"));
        type(child<QLineEdit>(form, "eInterval"), QStringLiteral("2"));
        QSignalSpy closed(&form, &TRptForm::repeatClosed);
        QTest::mouseClick(child<QPushButton>(form, "bApply"), Qt::LeftButton);
        // Steps of 2 days from 3/1 give 3/3, 3/5, 3/7 and 3/9: the end date itself is included,
        // and the source's own day is not repeated.
        QCOMPARE(repeatsIn(store), (QList<QDate>{{2024, 3, 3}, {2024, 3, 5}, {2024, 3, 7}, {2024, 3, 9}}));
        QCOMPARE(closed.size(), 1);
        QVERIFY(!form.isVisible());
        EventView view(&store);
        QVERIFY(view.findKey(d(2024, 3, 5)));
        QCOMPARE(view.current()->pri, QStringLiteral("1"));

        // The same again adds nothing.
        form.prepare(&store, source, 1975);
        type(child<QLineEdit>(form, "eToDate"), QStringLiteral("3/9/2024"));
        type(child<QLineEdit>(form, "eInterval"), QStringLiteral("2"));
        // apply() returns true although all four dates are already held: finding nothing new to
        // add is no refusal. The count stays at the source plus its 4 repeats.
        QVERIFY(form.apply());
        QCOMPARE(store.recordCount(), 5);
    }

    // The lists only show the rule: choosing "3rd" and "Friday" changes
    // nothing, the 2nd Tuesday comes from the start date.
    void monthlySecondTuesday()
    {
        EventStore store;
        const EventRecord source{d(2024, 4, 9), QStringLiteral("Union meeting"), QStringLiteral("2"), std::nullopt};
        store.insertRecord(source);
        TRptForm form;
        form.prepare(&store, source, 1975);
        form.setTab(Tab::Monthly);
        QCOMPARE(child<QLineEdit>(form, "eToDate")->text(), QStringLiteral("4/9/2025"));
        // The radio buttons are picked by their place among the form's children, not by name.
        // Another radio button put before this one in the form would shift the index and select
        // the wrong choice.
        form.findChildren<QRadioButton *>().at(1)->setChecked(true); // Day of Week
        // The form is not shown in this test, so isVisible() would be false for any of its
        // widgets. isVisibleTo asks whether the list would show if the form did.
        QVERIFY(child<QComboBox>(form, "cbCardinal")->isVisibleTo(&form));
        // April 9, 2024 is a Tuesday, and (9 - 1) / 7 + 1 = 2 in whole numbers makes it the 2nd
        // one of its month.
        QCOMPARE(child<QComboBox>(form, "cbCardinal")->currentText(), QStringLiteral("2nd"));
        QCOMPARE(child<QComboBox>(form, "cbRelDOW")->currentText(), QStringLiteral("Tuesday"));
        child<QComboBox>(form, "cbCardinal")->setCurrentIndex(2);
        child<QComboBox>(form, "cbRelDOW")->setCurrentIndex(5);
        child<QLineEdit>(form, "eToDate")->setText(QStringLiteral("8/31/2024"));
        // Had the lists been read, the first repeat would be the 3rd Friday of May, 5/17, instead
        // of the 2nd Tuesday, 5/14.
        QVERIFY(form.apply());
        QCOMPARE(repeatsIn(store),
                 (QList<QDate>{{2024, 5, 14}, {2024, 6, 11}, {2024, 7, 9}, {2024, 8, 13}}));
    }

    // Typing a new start date and clicking the Monthly tab (which takes no
    // focus, so the box is never left) shows that date's day at once.
    void dayLabelFollowsTyping()
    {
        EventStore store;
        const EventRecord source{d(2024, 4, 26), QStringLiteral("Payday"), QString(), std::nullopt};
        TRptForm form;
        form.prepare(&store, source, 1975);
        form.show();
        form.activateWindow();
        // Keyboard focus needs an active window. Without this wait the hasFocus() checks below
        // could fail for reasons that have nothing to do with the form.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto *from = child<QLineEdit>(form, "eFromDate");
        type(from, QStringLiteral("5/3/2024"));
        QVERIFY(from->hasFocus());
        auto *tabs = child<QTabBar>(form, "tcInterval");
        QVERIFY(tabs);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(int(Tab::Monthly)).center());
        QCOMPARE(tabs->currentIndex(), int(Tab::Monthly));
        // Focus still in the start box shows that the click did not make the box finish its edit.
        // The label below must therefore come from the text as typed, not from a focus change; the
        // source date would have given the 26th.
        QVERIFY(from->hasFocus());
        QCOMPARE(child<QLabel>(form, "lblDate")->text(), QStringLiteral("Day: 3rd"));
        // Typed while the tab shows: the label changes with the text.
        type(from, QStringLiteral("5/22/2024"));
        QCOMPARE(child<QLabel>(form, "lblDate")->text(), QStringLiteral("Day: 22nd"));
    }

    // The window driven as a user does it: a tab clicked, "Day of Week" and
    // the last-occurrence box clicked, the interval and the end date typed,
    // Apply clicked. Sources on the 7th, 8th and 28th sit on the edges of
    // an ordinal week.
    void applyByMouseAndKeys_data()
    {
        QTest::addColumn<QDate>("source");
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("dayOfWeek");
        QTest::addColumn<bool>("last");
        QTest::addColumn<QString>("interval"); // empty: left as shown
        QTest::addColumn<QString>("to");       // empty: left as shown
        QTest::addColumn<QList<QDate>>("expected");
        QTest::newRow("weekly, every 2 weeks")
            << QDate(2024, 4, 2) << int(Tab::Weekly) << false << false << "2" << "5/14/2024"
            << QList<QDate>{{2024, 4, 16}, {2024, 4, 30}, {2024, 5, 14}};
        // Steps of 21 days: 12/10, 12/31, 1/21, 2/11. The next would be 3/4, past the end on 2/28.
        QTest::newRow("weekly, every 3 weeks over a year end")
            << QDate(2024, 12, 10) << int(Tab::Weekly) << false << false << "3" << "2/28/2025"
            << QList<QDate>{{2024, 12, 31}, {2025, 1, 21}, {2025, 2, 11}};
        // The 7th is the last day that can hold a 1st weekday: (7 - 1) / 7 + 1 = 1, while the 8th
        // in the next row gives 2.
        QTest::newRow("monthly, 1st Thursday from the 7th")
            << QDate(2024, 3, 7) << int(Tab::Monthly) << true << false << "" << "7/31/2024"
            << QList<QDate>{{2024, 4, 4}, {2024, 5, 2}, {2024, 6, 6}, {2024, 7, 4}};
        QTest::newRow("monthly, 2nd Friday from the 8th")
            << QDate(2024, 3, 8) << int(Tab::Monthly) << true << false << "" << "7/31/2024"
            << QList<QDate>{{2024, 4, 12}, {2024, 5, 10}, {2024, 6, 14}, {2024, 7, 12}};
        QTest::newRow("monthly, 3rd Thursday from the 21st")
            << QDate(2024, 3, 21) << int(Tab::Monthly) << true << false << "" << "6/30/2024"
            << QList<QDate>{{2024, 4, 18}, {2024, 5, 16}, {2024, 6, 20}};
        // The 28th is the last day of the 4th ordinal week: (28 - 1) / 7 + 1 = 4. The weekday is
        // looked up anew in each year, so the day of the month moves from 28 to 27, 26 and 25.
        QTest::newRow("yearly, 4th Thursday of March from the 28th")
            << QDate(2024, 3, 28) << int(Tab::Yearly) << true << false << "" << "12/31/2027"
            << QList<QDate>{{2025, 3, 27}, {2026, 3, 26}, {2027, 3, 25}};
        QTest::newRow("yearly, 2nd Thursday of March from the 14th")
            << QDate(2024, 3, 14) << int(Tab::Yearly) << true << false << "" << "12/31/2026"
            << QList<QDate>{{2025, 3, 13}, {2026, 3, 12}};
        // The step of 613566757 weeks wrapped in 32 bits to 3 days.
        QTest::newRow("weekly, 613566757 weeks, end as shown")
            << QDate(2024, 3, 1) << int(Tab::Weekly) << false << false << "613566757" << "" << QList<QDate>{};
    }
    void applyByMouseAndKeys()
    {
        QFETCH(QDate, source);
        QFETCH(int, tab);
        QFETCH(bool, dayOfWeek);
        QFETCH(bool, last);
        QFETCH(QString, interval);
        QFETCH(QString, to);
        QFETCH(QList<QDate>, expected);
        EventStore store;
        const EventRecord rec{QDateToStDate(source), QStringLiteral("Rota"), QStringLiteral("1"), std::nullopt};
        store.insertRecord(rec);
        TRptForm form;
        form.prepare(&store, rec, 1975);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto *tabs = child<QTabBar>(form, "tcInterval");
        // The tab has to come before the end date is typed, because a tab change puts its own
        // proposed end in that box.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
        QCOMPARE(form.tab(), Tab(tab));
        if (dayOfWeek) {
            QRadioButton *byWeekday = form.findChildren<QRadioButton *>().at(1);
            QTest::mouseClick(byWeekday, Qt::LeftButton);
            // Checks that the click landed on the part of the button that reacts, so a miss shows
            // up here and not as a puzzling list of dates further down.
            QVERIFY(byWeekday->isChecked());
        }
        if (last)
            QTest::mouseClick(child<QCheckBox>(form, "cbLastDOW"), Qt::LeftButton);
        if (!interval.isEmpty())
            type(child<QLineEdit>(form, "eInterval"), interval);
        if (!to.isEmpty())
            type(child<QLineEdit>(form, "eToDate"), to);
        QTest::mouseClick(child<QPushButton>(form, "bApply"), Qt::LeftButton);
        // The window closes even for the row that expects no repeats, since an interval reaching
        // past the end date is accepted and simply yields nothing.
        QVERIFY(!form.isVisible());
        // For the largest interval, 613566757 * 7 = 4294967299 days, which is 2^32 + 3. A step cut
        // to 32 bits would fill the range with a repeat every 3 days, where the row expects an
        // empty list.
        QCOMPARE(repeatsIn(store), expected);
        QCOMPARE(store.recordCount(), 1 + int(expected.size()));
    }

    // Return in a box is no Apply: there is no default button.
    void returnDoesNotApply_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::newRow("From") << "eFromDate" << "3/5/2024";
        QTest::newRow("To") << "eToDate" << "3/20/2024";
        QTest::newRow("interval") << "eInterval" << "2";
    }
    void returnDoesNotApply()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        EventStore store;
        const EventRecord source{d(2024, 3, 1), QStringLiteral("Drill"), QStringLiteral("1"), std::nullopt};
        store.insertRecord(source);
        TRptForm form;
        form.prepare(&store, source, 1975);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QSignalSpy closed(&form, &TRptForm::repeatClosed);
        auto *edit = form.findChild<QLineEdit *>(box);
        type(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        // The keypad's Enter is a different key code from Return in Qt, so both are tried.
        QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(form.isVisible());
        QCOMPARE(closed.size(), 0);
        QCOMPARE(store.recordCount(), 1);
        QVERIFY(!child<QPushButton>(form, "bApply")->isDefault());
        // Apply itself still runs.
        QTest::mouseClick(child<QPushButton>(form, "bApply"), Qt::LeftButton);
        QVERIFY(!form.isVisible());
        QCOMPARE(closed.size(), 1);
        // The number of repeats differs with the box each row edits, so the check asks just for
        // more than the source record.
        QVERIFY(store.recordCount() > 1);
    }

    // Its copies belong to the file that was in use when it opened.
    void applyRefusedAfterFileChange()
    {
        EventStore store;
        store.setFileName(QStringLiteral("/nowhere/a.cds"));
        const EventRecord source{d(2024, 3, 1), QStringLiteral("Drill"), QStringLiteral("1"), std::nullopt};
        store.insertRecord(source);
        TRptForm form;
        form.prepare(&store, source, 1975);
        // The store object and its record stay the same and just the file name differs, so the
        // name is what apply() has to notice. Neither path needs to exist, as nothing is read or
        // written here.
        store.setFileName(QStringLiteral("/nowhere/b.cds"));
        QVERIFY(!form.apply());
        QCOMPARE(store.recordCount(), 1);
        QCOMPARE(Gui::Dialogs::Testing::shown().size(), 1);
        QVERIFY(Gui::Dialogs::Testing::shown().front().text.contains(QStringLiteral("Another event file")));
    }

    void tabChangeResetsEndDate()
    {
        EventStore store;
        const EventRecord source{d(2024, 4, 26), QStringLiteral("Payday"), QString(), std::nullopt};
        TRptForm form;
        form.prepare(&store, source, 1975);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        type(child<QLineEdit>(form, "eFromDate"), QStringLiteral("5/1/2024"));
        // Moving the focus makes the start box finish its edit, so the form counts the dates as
        // edited before the tab changes.
        child<QLineEdit>(form, "eToDate")->setFocus(); // leaving the start box
        QVERIFY(form.datesEdited());
        form.setTab(Tab::Yearly);
        // Five years from the source date, 4/26/2024, not from the typed 5/1/2024. The proposed
        // end replaces the old one although the dates were edited, while the typed start date
        // stays, as the last check shows.
        QCOMPARE(child<QLineEdit>(form, "eToDate")->text(), QStringLiteral("4/26/2029"));
        form.setTab(Tab::Weekly);
        QCOMPARE(child<QLineEdit>(form, "eToDate")->text(), QStringLiteral("4/26/2025"));
        QCOMPARE(child<QLineEdit>(form, "eFromDate")->text(), QStringLiteral("5/1/2024"));
    }

    void refused_data()
    {
        QTest::addColumn<QDate>("source");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("interval");
        // A piece of the text expected in the dialog, enough to tell which check refused the
        // input.
        QTest::addColumn<QString>("message");
        QTest::newRow("start not a date") << QDate(2024, 3, 1) << "3/44/2024" << "3/9/2024" << "1" << "From:";
        QTest::newRow("end not a date") << QDate(2024, 3, 1) << "3/1/2024" << "soon" << "1" << "To:";
        QTest::newRow("interval 0") << QDate(2024, 3, 1) << "3/1/2024" << "3/9/2024" << "0" << "interval";
        QTest::newRow("source without a date") << QDate() << "3/1/2024" << "3/9/2024" << "1" << "no date";
    }
    void refused()
    {
        QFETCH(QDate, source);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, interval);
        QFETCH(QString, message);
        EventStore store;
        // An invalid QDate in the row stands for a record without a date and is stored as BadDate.
        const EventRecord rec{source.isValid() ? QDateToStDate(source) : BadDate, QStringLiteral("x"), {}, {}};
        store.insertRecord(rec);
        TRptForm form;
        form.prepare(&store, rec, 1975);
        child<QLineEdit>(form, "eFromDate")->setText(from);
        child<QLineEdit>(form, "eToDate")->setText(to);
        child<QLineEdit>(form, "eInterval")->setText(interval);
        QVERIFY(!form.apply());
        // A refusal leaves the store as it was: the source record alone, with no repeats added
        // before the failing check.
        QCOMPARE(store.recordCount(), 1);
        QCOMPARE(Gui::Dialogs::Testing::shown().size(), 1);
        QVERIFY2(Gui::Dialogs::Testing::shown().front().text.contains(message),
                 qPrintable(Gui::Dialogs::Testing::shown().front().text));
    }
};

TK_TEST_CLASS(RptFormTests)
#include "tst_rptform.moc"
