// The repeat window driven with keys and clicks: what Apply puts in the
// store, what it refuses, and what a tab change resets.
#include "TestSupport.h"
#include "events/Rpt.h"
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

using namespace Tarnwick;
using namespace Tarnwick::Repeat;

namespace {
StDate d(int y, int m, int day) { return DMYToStDate(day, m, y, 0); }

QList<QDate> repeatsIn(const EventStore &store)
{
    QList<QDate> out;
    for (const EventRecord &r : store.records())
        if (r.repeat())
            out << StDateToQDate(r.date);
    return out;
}
} // namespace

class RptFormTests : public QObject {
    Q_OBJECT

    template <typename T>
    static T *child(QWidget &w, const char *name)
    {
        return w.findChild<T *>(QString::fromLatin1(name));
    }

    static void type(QLineEdit *box, const QString &text)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
    }

private slots:
    void init() { Dialogs::Testing::clear(); }

    void dailyEveryTwoDays()
    {
        EventStore store;
        const EventRecord source{d(2024, 3, 1), QStringLiteral("Drill"), QStringLiteral("1"), std::nullopt};
        store.insertRecord(source);
        TRptForm form;
        form.prepare(&store, source, 1975);
        form.show();
        QCOMPARE(child<QLineEdit>(form, "eFromDate")->text(), QStringLiteral("3/1/2024"));
        QCOMPARE(child<QLineEdit>(form, "eToDate")->text(), QStringLiteral("4/1/2024"));
        type(child<QLineEdit>(form, "eToDate"), QStringLiteral("3/9/2024"));
        type(child<QLineEdit>(form, "eInterval"), QStringLiteral("2"));
        QSignalSpy closed(&form, &TRptForm::repeatClosed);
        QTest::mouseClick(child<QPushButton>(form, "bApply"), Qt::LeftButton);
        QCOMPARE(repeatsIn(store), (QList<QDate>{{2024, 3, 3}, {2024, 3, 5}, {2024, 3, 7}, {2024, 3, 9}}));
        QCOMPARE(closed.size(), 1);
        QVERIFY(!form.isVisible());
        QVERIFY(store.findKey(d(2024, 3, 5)));
        QCOMPARE(store.current()->pri, QStringLiteral("1"));

        // The same again adds nothing.
        form.prepare(&store, source, 1975);
        type(child<QLineEdit>(form, "eToDate"), QStringLiteral("3/9/2024"));
        type(child<QLineEdit>(form, "eInterval"), QStringLiteral("2"));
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
        form.findChildren<QRadioButton *>().at(1)->setChecked(true); // Day of Week
        QVERIFY(child<QComboBox>(form, "cbCardinal")->isVisibleTo(&form));
        QCOMPARE(child<QComboBox>(form, "cbCardinal")->currentText(), QStringLiteral("2nd"));
        QCOMPARE(child<QComboBox>(form, "cbRelDOW")->currentText(), QStringLiteral("Tuesday"));
        child<QComboBox>(form, "cbCardinal")->setCurrentIndex(2);
        child<QComboBox>(form, "cbRelDOW")->setCurrentIndex(5);
        child<QLineEdit>(form, "eToDate")->setText(QStringLiteral("8/31/2024"));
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
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto *from = child<QLineEdit>(form, "eFromDate");
        type(from, QStringLiteral("5/3/2024"));
        QVERIFY(from->hasFocus());
        auto *tabs = child<QTabBar>(form, "tcInterval");
        QVERIFY(tabs);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(int(Tab::Monthly)).center());
        QCOMPARE(tabs->currentIndex(), int(Tab::Monthly));
        QVERIFY(from->hasFocus());
        QCOMPARE(child<QLabel>(form, "lblDate")->text(), QStringLiteral("Day: 3rd"));
        // Typed while the tab shows: the label changes with the text.
        type(from, QStringLiteral("5/22/2024"));
        QCOMPARE(child<QLabel>(form, "lblDate")->text(), QStringLiteral("Day: 22nd"));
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
        child<QLineEdit>(form, "eToDate")->setFocus(); // leaving the start box
        QVERIFY(form.datesEdited());
        form.setTab(Tab::Yearly);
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
        const EventRecord rec{source.isValid() ? QDateToStDate(source) : BadDate, QStringLiteral("x"), {}, {}};
        store.insertRecord(rec);
        TRptForm form;
        form.prepare(&store, rec, 1975);
        child<QLineEdit>(form, "eFromDate")->setText(from);
        child<QLineEdit>(form, "eToDate")->setText(to);
        child<QLineEdit>(form, "eInterval")->setText(interval);
        QVERIFY(!form.apply());
        QCOMPARE(store.recordCount(), 1);
        QCOMPARE(Dialogs::Testing::shown().size(), 1);
        QVERIFY2(Dialogs::Testing::shown().front().text.contains(message),
                 qPrintable(Dialogs::Testing::shown().front().text));
    }
};

TK_TEST_CLASS(RptFormTests)
#include "tst_rptform.moc"
