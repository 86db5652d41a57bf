// Settings > My Duty...: the member's plan edited as a user edits it (the
// window opened from the main window's menu, keys to whatever has the
// focus), what OK keeps and what Cancel leaves, and the table's cells typed
// as text into its model.
#include "ProgramFixture.h"
#include "TestSupport.h"
#include "calendar/Main.h"
#include "calendar/MyDuty.h"
#include "calendar/MyDutyModel.h"
#include "core/Clock.h"
#include "gui/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <memory>

using namespace Core;
using namespace Tarnwick;

namespace {

QString folder(const QString &name)
{
    const QString dir = TestSupport::scratchDir() + QStringLiteral("/myduty/") + name;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir;
}

StDate D(int d, int m, int y) { return DMYToStDate(d, m, y, 0); }

// The built-in rotation (ACABABABCBCACACABABCBCBC from 30 December 1975)
// in August 2020, worked out by hand: platoon A is on duty on the 2nd, 4th,
// 11th, 13th, 15th and 17th; on the 12th C is, A is off.
constexpr int AOffDay = 12, AOnDay = 13;

void typeToFocus(const QString &text)
{
    for (QChar c : text) {
        QWidget *target = QApplication::focusWidget();
        QVERIFY(target);
        QTest::keyClick(target, c.toLatin1());
    }
}

void keyToFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = QApplication::focusWidget();
    QVERIFY(target);
    QTest::keyClick(target, key, modifiers);
}

// Settings > My Duty... from the month grid by its keys, as a user opens it:
// Alt+S, then Y.
TMyDutyForm *openByKeys(TMainForm &main)
{
    main.activateWindow();
    if (!QTest::qWaitForWindowActive(&main))
        return nullptr;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
    if (!QTest::qWaitFor([&] { return main.MSettings->isVisible(); }))
        return nullptr;
    QTest::keyClick(main.MSettings, Qt::Key_U);
    if (!QTest::qWaitFor([&] { return main.myDutyForm() && main.myDutyForm()->isVisible(); }))
        return nullptr;
    if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == main.myDutyForm(); }))
        return nullptr;
    QTest::qWait(20); // whatever the activation still has queued
    return main.myDutyForm();
}

// Kinds as the list offers them: Home, then Down this many times.
constexpr int TradeWorked = 0, TradeOff = 1, Vacation = 2, Overtime = 6;

// In the table (the focus in it, no editor open): Insert, the date typed over
// the one offered, Tab to the kind, chosen from the list, and Return.
void addRowByKeys(const QString &date, int kind)
{
    keyToFocus(Qt::Key_Insert);
    QVERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    typeToFocus(date);
    keyToFocus(Qt::Key_Tab);
    QVERIFY(qobject_cast<QComboBox *>(QApplication::focusWidget()));
    keyToFocus(Qt::Key_Home);
    for (int i = 0; i < kind; ++i)
        keyToFocus(Qt::Key_Down);
}

MemberPlan samplePlan()
{
    MemberPlan p;
    p.name = QStringLiteral("Robin");
    p.platoon = QLatin1Char('A');
    p.shiftTenths = 240;
    p.periodDays = 28;
    p.periodStart = D(2, 8, 2020);
    DutyChange c;
    c.date = D(AOnDay, 8, 2020);
    c.kind = ChangeKind::Leave;
    c.leave = LeaveKind::Sick;
    p.changes << c;
    return p;
}

void compareChanges(const QList<DutyChange> &got, const QList<DutyChange> &want)
{
    QCOMPARE(got.size(), want.size());
    for (qsizetype i = 0; i < want.size(); ++i) {
        QCOMPARE(got[i].date, want[i].date);
        QCOMPARE(int(got[i].kind), int(want[i].kind));
        QCOMPARE(got[i].with, want[i].with);
        QCOMPARE(got[i].hours, want[i].hours);
        QCOMPARE(int(got[i].leave), int(want[i].leave));
        QCOMPARE(got[i].note, want[i].note);
        QCOMPARE(got[i].from, want[i].from);
    }
}

void comparePlans(const MemberPlan &got, const MemberPlan &want)
{
    QCOMPARE(got.name, want.name);
    QCOMPARE(got.platoon, want.platoon);
    QCOMPARE(got.shiftTenths, want.shiftTenths);
    QCOMPARE(got.periodDays, want.periodDays);
    QCOMPARE(got.periodStart, want.periodStart);
    QCOMPARE(got.hasKelly, want.hasKelly);
    if (want.hasKelly) {
        QCOMPARE(got.kellyEvery, want.kellyEvery);
        QCOMPARE(got.kellyFirst, want.kellyFirst);
    }
    compareChanges(got.changes, want.changes);
}

// The texts of the table as shown, row by row, in model column order.
QStringList tableText(const TDutyChangeModel &m)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m.columnCount(); ++c)
            cells << m.data(m.index(r, c), Qt::DisplayRole).toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

class MyDutyTests : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        Clock::setFixed(QDateTime(QDate(2020, 8, 14), QTime(10, 0)));
        Gui::Dialogs::Testing::clear();
    }
    void cleanup() { Clock::reset(); }

    // Without a plan the window offers the schedule's first platoon, 24-hour
    // shifts, 28-day periods from the first of this month and no Kelly days.
    // A trade worked and a vacation day typed into the table, OK: the
    // document keeps them, sorted by date; a second open shows them.
    void tradeAndVacationByKeys()
    {
        auto program = CalendarTest::startProgram(folder(QStringLiteral("keys")), QStringLiteral("8/12/2020"));
        TMainForm &main = program->main();
        CalendarDocument &doc = program->document();
        QVERIFY(doc.memberPlan().isEmpty());
        TMyDutyForm *form = openByKeys(main);
        QVERIFY(form);
        QCOMPARE(form->cbPlatoon->currentText(), QStringLiteral("A"));
        QCOMPARE(form->cbPlatoon->count(), 3);
        QCOMPARE(form->seShiftHours->value(), 24.0);
        QCOMPARE(form->seWorkDays->value(), 28);
        QCOMPARE(form->eWorkStart->text(), QStringLiteral("8/1/2020"));
        QVERIFY(!form->cbKelly->isChecked());
        QVERIFY(!form->eKellyFirst->isEnabled());
        QCOMPARE(form->changes->rowCount(), 0);

        // The name has the focus as the window opens.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(form->eName));
        typeToFocus(QStringLiteral("Pat"));
        // Alt+H: the table. The vacation first, the trade (a day earlier)
        // after it: the table sorts them.
        keyToFocus(Qt::Key_H, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(form->dgChanges));
        addRowByKeys(QStringLiteral("8/%1/2020").arg(AOnDay), Vacation);
        keyToFocus(Qt::Key_Return);
        QTRY_VERIFY(!form->dgChanges->editorOpen());
        addRowByKeys(QStringLiteral("8/%1/2020").arg(AOffDay), TradeWorked);
        keyToFocus(Qt::Key_Tab); // to With
        typeToFocus(QStringLiteral("Lee"));
        keyToFocus(Qt::Key_Tab); // to Hours
        typeToFocus(QStringLiteral("12.5"));
        keyToFocus(Qt::Key_Return);
        QTRY_VERIFY(!form->dgChanges->editorOpen());
        QCOMPARE(tableText(*form->changes),
                 (QStringList{QStringLiteral("8/12/2020|trade worked|Lee|12.5||"),
                              QStringLiteral("8/13/2020|leave (vacation)||||")}));

        QSignalSpy changed(&doc, &CalendarDocument::memberPlanChanged);
        QTest::mouseClick(form->bOK, Qt::LeftButton);
        QTRY_VERIFY(!form->isVisible());
        QCOMPARE(changed.count(), 1);
        QVERIFY2(Gui::Dialogs::Testing::shown().isEmpty(), qPrintable(Gui::Dialogs::Testing::shown().value(0).text));

        MemberPlan want;
        want.name = QStringLiteral("Pat");
        want.platoon = QLatin1Char('A');
        want.shiftTenths = 240;
        want.periodDays = 28;
        want.periodStart = D(1, 8, 2020);
        DutyChange trade;
        trade.date = D(AOffDay, 8, 2020);
        trade.kind = ChangeKind::TradeWorked;
        trade.with = QStringLiteral("Lee");
        trade.hours = 125;
        DutyChange vacation;
        vacation.date = D(AOnDay, 8, 2020);
        vacation.kind = ChangeKind::Leave;
        vacation.leave = LeaveKind::Vacation;
        want.changes = {trade, vacation};
        comparePlans(doc.memberPlan(), want);

        // The second open shows the plan as kept.
        form = openByKeys(main);
        QVERIFY(form);
        QCOMPARE(form->eName->text(), QStringLiteral("Pat"));
        QCOMPARE(form->eWorkStart->text(), QStringLiteral("8/1/2020"));
        QCOMPARE(tableText(*form->changes),
                 (QStringList{QStringLiteral("8/12/2020|trade worked|Lee|12.5||"),
                              QStringLiteral("8/13/2020|leave (vacation)||||")}));
        keyToFocus(Qt::Key_Escape);
        QTRY_VERIFY(!form->isVisible());
        comparePlans(doc.memberPlan(), want);
    }

    // Whatever was typed, Cancel, Esc and the window's close leave the plan
    // as it was, and the next open shows it so.
    void leavingWithoutOkChangesNothing_data()
    {
        QTest::addColumn<int>("how"); // 0 Cancel, 1 Esc, 2 close
        QTest::newRow("Cancel") << 0;
        QTest::newRow("Esc") << 1;
        QTest::newRow("close") << 2;
    }
    void leavingWithoutOkChangesNothing()
    {
        QFETCH(int, how);
        auto program = CalendarTest::startProgram(folder(QStringLiteral("cancel%1").arg(how)), QStringLiteral("8/12/2020"));
        TMainForm &main = program->main();
        CalendarDocument &doc = program->document();
        QVERIFY(doc.setMemberPlan(samplePlan()).ok);
        QSignalSpy changed(&doc, &CalendarDocument::memberPlanChanged);
        TMyDutyForm *form = openByKeys(main);
        QVERIFY(form);
        QCOMPARE(form->eName->text(), QStringLiteral("Robin"));
        QCOMPARE(form->eWorkStart->text(), QStringLiteral("8/2/2020"));
        QCOMPARE(tableText(*form->changes), QStringList{QStringLiteral("8/13/2020|leave (sick)||||")});

        typeToFocus(QStringLiteral("X")); // the name
        keyToFocus(Qt::Key_Tab);           // the platoon
        keyToFocus(Qt::Key_Down);
        QCOMPARE(form->cbPlatoon->currentText(), QStringLiteral("B"));
        keyToFocus(Qt::Key_H, Qt::AltModifier);
        keyToFocus(Qt::Key_Delete); // the sick day goes
        QCOMPARE(form->changes->rowCount(), 0);
        addRowByKeys(QStringLiteral("8/%1/2020").arg(AOffDay), Overtime);
        keyToFocus(Qt::Key_Return);
        QTRY_VERIFY(!form->dgChanges->editorOpen());
        QCOMPARE(form->changes->rowCount(), 1);

        if (how == 0) {
            QTest::mouseClick(form->bCancel, Qt::LeftButton);
        } else if (how == 1) {
            keyToFocus(Qt::Key_Escape);
        } else {
            form->close();
        }
        QTRY_VERIFY(!form->isVisible());
        QCOMPARE(changed.count(), 0);
        comparePlans(doc.memberPlan(), samplePlan());

        form = openByKeys(main);
        QVERIFY(form);
        QCOMPARE(form->eName->text(), QStringLiteral("Robin"));
        QCOMPARE(form->cbPlatoon->currentText(), QStringLiteral("A"));
        QCOMPARE(tableText(*form->changes), QStringList{QStringLiteral("8/13/2020|leave (sick)||||")});
        QTest::mouseClick(form->bCancel, Qt::LeftButton);
    }

    // A row that cannot be kept: OK names the row and what is wrong, the
    // window stays open with everything as typed, the document keeps the
    // plan it had. Mended, OK keeps it.
    void badRowIsNamedAndKept_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("with");  // typed into With when not empty
        QTest::addColumn<QString>("hours"); // typed into Hours when not empty
        QTest::addColumn<QString>("message"); // a part of the message
        QTest::addColumn<QString>("shown");   // the row as the table shows it
        QTest::addColumn<QString>("mended");  // the date that mends it (typed over the date)
        QTest::newRow("trade off on a day off")
            << QStringLiteral("8/%1/2020").arg(AOffDay) << TradeOff << QStringLiteral("Lee") << QString()
            << QStringLiteral("Row 1: 2020-08-12 trade-off with Lee: the member is not scheduled that day (platoon C is on duty)")
            << QStringLiteral("8/12/2020|trade off|Lee|||") << QStringLiteral("8/%1/2020").arg(AOnDay);
        QTest::newRow("trade without a colleague")
            << QStringLiteral("8/%1/2020").arg(AOnDay) << TradeOff << QString() << QString()
            << QStringLiteral("Row 1: 2020-08-13 trade-off: a trade needs the colleague's name")
            << QStringLiteral("8/13/2020|trade off||||") << QString();
        QTest::newRow("date that is none")
            << QStringLiteral("8/32/2020") << TradeOff << QStringLiteral("Lee") << QString()
            << QStringLiteral("Row 1, Date: \"8/32/2020\" is not a date") << QStringLiteral("8/32/2020|trade off|Lee|||")
            << QStringLiteral("8/%1/2020").arg(AOnDay);
        QTest::newRow("hours with two decimals")
            << QStringLiteral("8/%1/2020").arg(AOffDay) << Overtime << QString() << QStringLiteral("2.25")
            << QStringLiteral("Row 1, Hours: \"2.25\" has more than one decimal")
            << QStringLiteral("8/12/2020|overtime||2.25||") << QString();
    }
    void badRowIsNamedAndKept()
    {
        QFETCH(QString, date);
        QFETCH(int, kind);
        QFETCH(QString, with);
        QFETCH(QString, hours);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QFETCH(QString, mended);
        auto program = CalendarTest::startProgram(folder(QStringLiteral("bad-%1").arg(QTest::currentDataTag()).replace(u' ', u'-')),
                                                  QStringLiteral("8/12/2020"));
        TMainForm &main = program->main();
        CalendarDocument &doc = program->document();
        TMyDutyForm *form = openByKeys(main);
        QVERIFY(form);
        keyToFocus(Qt::Key_H, Qt::AltModifier);
        addRowByKeys(date, kind);
        if (!with.isEmpty()) {
            keyToFocus(Qt::Key_Tab);
            typeToFocus(with);
        }
        if (!hours.isEmpty()) {
            keyToFocus(Qt::Key_Tab); // With does not apply to overtime: Hours
            typeToFocus(hours);
        }
        keyToFocus(Qt::Key_Return);
        QTRY_VERIFY(!form->dgChanges->editorOpen());

        QSignalSpy changed(&doc, &CalendarDocument::memberPlanChanged);
        QTest::mouseClick(form->bOK, Qt::LeftButton);
        QVERIFY(form->isVisible());
        QCOMPARE(changed.count(), 0);
        QVERIFY(doc.memberPlan().isEmpty());
        const QList<Gui::Dialogs::Shown> said = Gui::Dialogs::Testing::shown();
        QVERIFY2(said.size() == 1, qPrintable(said.value(0).text + u'\n' + said.value(1).text));
        QVERIFY2(said[0].text.contains(message), qPrintable(said[0].text));
        QCOMPARE(tableText(*form->changes), QStringList{shown});
        QCOMPARE(form->dgChanges->currentIndex().row(), 0);

        // Mended where it is wrong, OK keeps the plan.
        if (mended.isEmpty() && kind != Overtime) {
            form->dgChanges->setFocus();
            form->dgChanges->setCurrentIndex(form->changes->index(0, TDutyChangeModel::ColWith));
            typeToFocus(QStringLiteral("Lee"));
        } else if (mended.isEmpty()) {
            form->dgChanges->setFocus();
            form->dgChanges->setCurrentIndex(form->changes->index(0, TDutyChangeModel::ColHours));
            typeToFocus(QStringLiteral("2.5"));
        } else {
            form->dgChanges->setFocus();
            form->dgChanges->setCurrentIndex(form->changes->index(0, TDutyChangeModel::ColDate));
            keyToFocus(Qt::Key_F2);
            QLineEdit *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            QVERIFY(editor);
            editor->selectAll();
            typeToFocus(mended);
        }
        keyToFocus(Qt::Key_Return);
        QTRY_VERIFY(!form->dgChanges->editorOpen());
        Gui::Dialogs::Testing::clear();
        QTest::mouseClick(form->bOK, Qt::LeftButton);
        QVERIFY2(Gui::Dialogs::Testing::shown().isEmpty(), qPrintable(Gui::Dialogs::Testing::shown().value(0).text));
        QTRY_VERIFY(!form->isVisible());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(doc.memberPlan().changes.size(), 1);
    }

    // Fields that are no dates: named, the window stays.
    void badFieldIsNamed()
    {
        auto program = CalendarTest::startProgram(folder(QStringLiteral("badfield")), QStringLiteral("8/12/2020"));
        TMyDutyForm *form = openByKeys(program->main());
        QVERIFY(form);
        form->eWorkStart->setFocus();
        form->eWorkStart->selectAll();
        typeToFocus(QStringLiteral("13/1/2020"));
        form->cbKelly->click();
        QVERIFY(form->eKellyFirst->isEnabled());
        QTest::mouseClick(form->bOK, Qt::LeftButton);
        QVERIFY(form->isVisible());
        QVERIFY(program->document().memberPlan().isEmpty());
        QCOMPARE(Gui::Dialogs::Testing::shown().size(), 1);
        const QString said = Gui::Dialogs::Testing::shown()[0].text;
        QVERIFY2(said.contains(QStringLiteral("Work period start: \"13/1/2020\" is not a date")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("First Kelly day: the date is missing")), qPrintable(said));
        QCOMPARE(form->eWorkStart->text(), QStringLiteral("13/1/2020"));
    }

    // What the window does not show (fields of a later version, in the plan,
    // its work period, its Kelly rule and a change) is kept through OK.
    // Another program saves the plan while the window is open: OK does not
    // write over it unsaid; the file stays until a second OK.
    void planChangedElsewhereWhileOpen()
    {
        auto program = CalendarTest::startProgram(folder(QStringLiteral("elsewhere")), QStringLiteral("8/12/2020"));
        CalendarDocument &doc = program->document();
        QVERIFY(doc.setMemberPlan(samplePlan()).ok);
        TMyDutyForm *form = openByKeys(program->main());
        QVERIFY(form);
        QCOMPARE(form->eName->text(), QStringLiteral("Robin"));
        keyToFocus(Qt::Key_End); // the name, typed at its end
        typeToFocus(QStringLiteral(" Ash"));

        MemberPlan other = samplePlan();
        other.name = QStringLiteral("Robin on the phone");
        const QByteArray otherBytes = SerializeMemberPlan(other);
        {
            QFile f(doc.memberPlanPath() + QStringLiteral(".new"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(otherBytes);
        }
        QVERIFY(QFile::remove(doc.memberPlanPath()));
        QVERIFY(QFile::rename(doc.memberPlanPath() + QStringLiteral(".new"), doc.memberPlanPath()));
        doc.checkMemberPlanFile(); // as the watch does once the change has settled
        QCOMPARE(doc.memberPlan().name, QStringLiteral("Robin on the phone"));

        Gui::Dialogs::Testing::clear();
        QTest::mouseClick(form->bOK, Qt::LeftButton);
        QVERIFY(form->isVisible());
        QCOMPARE(Gui::Dialogs::Testing::shown().size(), 1);
        QVERIFY2(Gui::Dialogs::Testing::shown()[0].text.contains(QStringLiteral("Another program changed")),
                 qPrintable(Gui::Dialogs::Testing::shown()[0].text));
        QFile now(doc.memberPlanPath());
        QVERIFY(now.open(QIODevice::ReadOnly));
        QCOMPARE(now.readAll(), otherBytes);
        now.close();
        QCOMPARE(form->eName->text(), QStringLiteral("Robin Ash")); // nothing typed is lost

        QTest::mouseClick(form->bOK, Qt::LeftButton);
        QTRY_VERIFY(!form->isVisible());
        QCOMPARE(doc.memberPlan().name, QStringLiteral("Robin Ash"));
        QCOMPARE(ReadMemberPlanFile(doc.memberPlanPath(), doc.schedule()).plan.name, QStringLiteral("Robin Ash"));
    }

    void fieldsNotShownAreKept()
    {
        auto program = CalendarTest::startProgram(folder(QStringLiteral("unknown")), QStringLiteral("8/12/2020"));
        CalendarDocument &doc = program->document();
        MemberPlan plan = samplePlan();
        plan.unknown.insert(QStringLiteral("station"), 7);
        plan.unknownWorkPeriod.insert(QStringLiteral("payCode"), QStringLiteral("WP"));
        plan.hasKelly = true;
        plan.kellyEvery = 7;
        plan.kellyFirst = D(2, 8, 2020);
        plan.unknownKelly.insert(QStringLiteral("agreement"), QStringLiteral("2019"));
        plan.changes[0].unknown.insert(QStringLiteral("approvedBy"), QStringLiteral("Captain"));
        QVERIFY(doc.setMemberPlan(plan).ok);
        TMyDutyForm *form = openByKeys(program->main());
        QVERIFY(form);
        QCOMPARE(form->eKellyFirst->text(), QStringLiteral("8/2/2020"));
        typeToFocus(QStringLiteral("Robin Ash"));
        QTest::mouseClick(form->bOK, Qt::LeftButton);
        QVERIFY2(Gui::Dialogs::Testing::shown().isEmpty(), qPrintable(Gui::Dialogs::Testing::shown().value(0).text));
        QTRY_VERIFY(!form->isVisible());
        plan.name = QStringLiteral("Robin Ash");
        const MemberPlan &kept = doc.memberPlan();
        comparePlans(kept, plan);
        QCOMPARE(kept.unknown, plan.unknown);
        QCOMPARE(kept.unknownWorkPeriod, plan.unknownWorkPeriod);
        QCOMPARE(kept.unknownKelly, plan.unknownKelly);
        QCOMPARE(kept.changes[0].unknown, plan.changes[0].unknown);
    }

    // A plan file whose platoon the schedule no longer has: nothing of it is
    // drawn, the window shows it as it is; OK says so; another platoon
    // chosen, OK writes the mended plan.
    void platoonTheScheduleLacks()
    {
        auto program = CalendarTest::startProgram(folder(QStringLiteral("platoonq")), QStringLiteral("8/12/2020"));
        CalendarDocument &doc = program->document();
        MemberPlan plan = samplePlan();
        plan.platoon = QLatin1Char('Q');
        plan.changes.clear();
        {
            QFile f(doc.memberPlanPath());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(SerializeMemberPlan(plan));
        }
        QVERIFY(!doc.readMemberPlan().ok);
        QCOMPARE(doc.memberPlan().platoon, QLatin1Char('Q'));
        QVERIFY(doc.memberDuty().isEmpty());
        QVERIFY(doc.memberPlanError().contains(QStringLiteral("The platoon Q is not one of")));
        QTRY_VERIFY(!Gui::Dialogs::Testing::shown().isEmpty()); // the window's notice of the file
        Gui::Dialogs::Testing::clear();
        TMyDutyForm *form = openByKeys(program->main());
        QVERIFY(form);
        QCOMPARE(form->cbPlatoon->currentText(), QStringLiteral("Q"));
        QTest::mouseClick(form->bOK, Qt::LeftButton);
        QVERIFY(form->isVisible());
        QCOMPARE(Gui::Dialogs::Testing::shown().size(), 1);
        QVERIFY2(Gui::Dialogs::Testing::shown()[0].text.contains(QStringLiteral("The platoon Q is not one of")),
                 qPrintable(Gui::Dialogs::Testing::shown()[0].text));
        form->cbPlatoon->setFocus();
        keyToFocus(Qt::Key_Home);
        QCOMPARE(form->cbPlatoon->currentText(), QStringLiteral("A"));
        Gui::Dialogs::Testing::clear();
        QTest::mouseClick(form->bOK, Qt::LeftButton);
        QTRY_VERIFY(!form->isVisible());
        QCOMPARE(doc.memberPlan().platoon, QLatin1Char('A'));
    }

    // Esc in the date of a row just inserted takes the row away again (and
    // leaves the window open); Esc in a later cell keeps the row.
    void escapeUndoesInsert()
    {
        auto program = CalendarTest::startProgram(folder(QStringLiteral("escinsert")), QStringLiteral("8/12/2020"));
        TMyDutyForm *form = openByKeys(program->main());
        QVERIFY(form);
        keyToFocus(Qt::Key_H, Qt::AltModifier);
        keyToFocus(Qt::Key_Insert);
        QVERIFY(form->dgChanges->editorOpen());
        typeToFocus(QStringLiteral("8/2"));
        keyToFocus(Qt::Key_Escape);
        QTRY_COMPARE(form->changes->rowCount(), 0);
        QVERIFY(form->isVisible());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(form->dgChanges));

        addRowByKeys(QStringLiteral("8/%1/2020").arg(AOnDay), Vacation);
        keyToFocus(Qt::Key_Escape); // the kind as offered (12 August is a day off), the row kept
        QTRY_VERIFY(!form->dgChanges->editorOpen());
        QTest::qWait(10);
        QCOMPARE(tableText(*form->changes), QStringList{QStringLiteral("8/13/2020|trade worked||||")});
        QVERIFY(form->isVisible());
        QTest::mouseClick(form->bCancel, Qt::LeftButton);
    }

    // Insert, Delete and the buttons by mouse; a double click edits a cell.
    void mouseEditsTheTable()
    {
        auto program = CalendarTest::startProgram(folder(QStringLiteral("mouse")), QStringLiteral("8/12/2020"));
        TMyDutyForm *form = openByKeys(program->main());
        QVERIFY(form);
        QTest::mouseClick(form->bInsert, Qt::LeftButton);
        QCOMPARE(form->changes->rowCount(), 1);
        QVERIFY(form->dgChanges->editorOpen());
        keyToFocus(Qt::Key_Return);
        QTRY_VERIFY(!form->dgChanges->editorOpen());
        const QRect note = form->dgChanges->visualRect(form->changes->index(0, TDutyChangeModel::ColNote));
        QTest::mouseClick(form->dgChanges->viewport(), Qt::LeftButton, {}, note.center());
        QTest::mouseDClick(form->dgChanges->viewport(), Qt::LeftButton, {}, note.center());
        QTRY_VERIFY(form->dgChanges->editorOpen());
        typeToFocus(QStringLiteral("Engine 3"));
        keyToFocus(Qt::Key_Return);
        QTRY_VERIFY(!form->dgChanges->editorOpen());
        QCOMPARE(tableText(*form->changes), QStringList{QStringLiteral("8/12/2020|trade worked|||Engine 3|")});
        QTest::mouseClick(form->bDelete, Qt::LeftButton);
        QCOMPARE(form->changes->rowCount(), 0);
        QTest::mouseClick(form->bCancel, Qt::LeftButton);
    }

    // ---- the model, without a window -------------------------------------------------

    // A cell typed into a row: what the row then shows, its problem (empty
    // when none) and what the plan gets.
    void cellInput_data()
    {
        QTest::addColumn<int>("kind"); // the row's kind, as the list offers them
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shows");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<qint64>("value"); // the date, hours in tenths, or -2 for none to check

        const int date = TDutyChangeModel::ColDate, hours = TDutyChangeModel::ColHours,
                  from = TDutyChangeModel::ColFrom;
        const int kelly = 8;
        QTest::newRow("date") << TradeOff << date << "3/5/2027" << "3/5/2027" << "" << qint64(D(5, 3, 2027));
        QTest::newRow("date, two-digit year") << TradeOff << date << "3/5/27" << "3/5/2027" << "" << qint64(D(5, 3, 2027));
        QTest::newRow("date, 30 February") << TradeOff << date << "2/30/2027" << "2/30/2027"
                                           << "Row 1, Date: \"2/30/2027\" is not a date (M/d/yyyy)" << qint64(-2);
        QTest::newRow("date, day first") << TradeOff << date << "13/1/2027" << "13/1/2027"
                                         << "Row 1, Date: \"13/1/2027\" is not a date" << qint64(-2);
        QTest::newRow("date, file form") << TradeOff << date << "2027-01-05" << "2027-01-05"
                                         << "is not a date" << qint64(-2);
        QTest::newRow("date, blank") << TradeOff << date << " " << " " << "Row 1, Date: the date is missing" << qint64(-2);
        QTest::newRow("date, year 4000") << TradeOff << date << "1/1/4000" << "1/1/4000" << "is not a date" << qint64(-2);
        QTest::newRow("hours, whole") << Overtime << hours << "12" << "12" << "" << qint64(120);
        QTest::newRow("hours, one decimal") << Overtime << hours << "2.5" << "2.5" << "" << qint64(25);
        QTest::newRow("hours, decimal comma") << Overtime << hours << "2,5" << "2.5" << "" << qint64(25);
        QTest::newRow("hours, half an hour") << Overtime << hours << ".5" << "0.5" << "" << qint64(5);
        QTest::newRow("hours, spaces") << Overtime << hours << " 7 " << "7" << "" << qint64(70);
        QTest::newRow("hours, a week") << Overtime << hours << "168" << "168" << "" << qint64(1680);
        QTest::newRow("hours, over a week") << Overtime << hours << "168.5" << "168.5"
                                            << "Row 1, Hours: 168.5 hours are more than one change can have" << qint64(-2);
        QTest::newRow("hours, two decimals") << Overtime << hours << "2.25" << "2.25"
                                             << "Row 1, Hours: \"2.25\" has more than one decimal" << qint64(-2);
        QTest::newRow("hours, trailing zero") << Overtime << hours << "2.50" << "2.50" << "has more than one decimal" << qint64(-2);
        QTest::newRow("hours, negative") << Overtime << hours << "-3" << "-3" << "Row 1, Hours: \"-3\" is not hours" << qint64(-2);
        QTest::newRow("hours, point only") << Overtime << hours << "2." << "2." << "is not hours" << qint64(-2);
        QTest::newRow("hours, words") << Overtime << hours << "twelve" << "twelve" << "is not hours" << qint64(-2);
        QTest::newRow("hours, huge") << Overtime << hours << "99999999999999999999" << "99999999999999999999"
                                     << "is not hours" << qint64(-2);
        QTest::newRow("hours, overtime blank") << Overtime << hours << "" << "" << "Row 1, Hours: overtime needs its hours" << qint64(-1);
        QTest::newRow("hours, trade blank") << TradeWorked << hours << "" << "" << "" << qint64(-1);
        QTest::newRow("from") << kelly << from << "8/2/2020" << "8/2/2020" << "" << qint64(D(2, 8, 2020));
        QTest::newRow("from, none") << kelly << from << "8/2" << "8/2" << "Row 1, Moved from: \"8/2\" is not a date" << qint64(-2);
    }
    void cellInput()
    {
        QFETCH(int, kind);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, shows);
        QFETCH(QString, problem);
        QFETCH(qint64, value);
        TDutyChangeModel m;
        m.insertChange(D(12, 8, 2020), ChangeKind::TradeOff);
        QVERIFY(m.setData(m.index(0, TDutyChangeModel::ColKind), kind));
        if (kind == 8) // a Kelly move needs where from: given unless typed here
            QVERIFY(column == TDutyChangeModel::ColFrom);
        QVERIFY(m.flags(m.index(0, column)) & Qt::ItemIsEditable);
        QVERIFY(m.setData(m.index(0, column), typed));
        QCOMPARE(m.data(m.index(0, column), Qt::DisplayRole).toString(), shows);
        const QStringList problems = m.problems();
        if (problem.isEmpty()) {
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        } else {
            QCOMPARE(problems.size(), 1);
            QVERIFY2(problems[0].contains(problem), qPrintable(problems[0]));
            QCOMPARE(TDutyChangeModel::rowNamed(problems[0]), 0);
        }
        if (value == -2)
            return;
        const DutyChange c = m.changes().value(0);
        if (column == TDutyChangeModel::ColDate)
            QCOMPARE(qint64(c.date), value);
        else if (column == TDutyChangeModel::ColHours)
            QCOMPARE(qint64(c.hours), value);
        else
            QCOMPARE(qint64(c.from), value);
    }

    // Kinds: the cells a kind has, the list's labels read back, and the plan
    // getting only the fields its kind has (a name typed for a trade and
    // the kind then made leave is not kept).
    void kindsAndTheirCells()
    {
        QCOMPARE(DutyKindLabels(),
                 (QStringList{"trade worked", "trade off", "leave (vacation)", "leave (sick)", "leave (personal)",
                              "leave (other)", "overtime", "holdover", "Kelly moved"}));
        TDutyChangeModel m;
        m.insertChange(D(12, 8, 2020), ChangeKind::TradeWorked);
        QVERIFY(m.setData(m.index(0, TDutyChangeModel::ColWith), QStringLiteral("  Lee ")));
        QVERIFY(m.setData(m.index(0, TDutyChangeModel::ColHours), QStringLiteral("10")));
        QVERIFY(!(m.flags(m.index(0, TDutyChangeModel::ColFrom)) & Qt::ItemIsEditable));
        QVERIFY(!m.setData(m.index(0, TDutyChangeModel::ColFrom), QStringLiteral("8/2/2020")));
        QCOMPARE(m.changes()[0].with, QStringLiteral("Lee"));
        QVERIFY(m.setData(m.index(0, TDutyChangeModel::ColKind), QStringLiteral("leave (personal)")));
        QCOMPARE(tableText(m), QStringList{QStringLiteral("8/12/2020|leave (personal)||||")});
        DutyChange c = m.changes()[0];
        QCOMPARE(int(c.kind), int(ChangeKind::Leave));
        QCOMPARE(int(c.leave), int(LeaveKind::Personal));
        QCOMPARE(c.with, QString());
        QCOMPARE(c.hours, Tenths(-1));
        // Back to a trade, the name typed is there again: only the plan leaves it out.
        QVERIFY(m.setData(m.index(0, TDutyChangeModel::ColKind), TradeOff));
        QCOMPARE(tableText(m), QStringList{QStringLiteral("8/12/2020|trade off|Lee|10||")});
        QVERIFY(!m.setData(m.index(0, TDutyChangeModel::ColKind), QStringLiteral("vacation")));
        QVERIFY(!m.setData(m.index(0, TDutyChangeModel::ColKind), 9));
    }

    // Rows by date: the plan's changes sorted as read (a day's changes in
    // their order), a new row after its day's rows, a row whose date is
    // typed moving to its place with the view's current cell.
    void rowsSortedByDate()
    {
        TDutyChangeModel m;
        QList<DutyChange> in;
        for (auto [day, note] : {std::pair{20, "c"}, std::pair{5, "a"}, std::pair{20, "d"}, std::pair{9, "b"}}) {
            DutyChange c;
            c.date = D(day, 8, 2020);
            c.kind = ChangeKind::Overtime;
            c.hours = 10;
            c.note = QString::fromLatin1(note);
            in << c;
        }
        m.setChanges(in);
        auto notes = [&m] {
            QString out;
            for (const DutyChange &c : m.changes())
                out += c.note;
            return out;
        };
        QCOMPARE(notes(), QStringLiteral("abcd"));
        QCOMPARE(m.insertChange(D(9, 8, 2020), ChangeKind::TradeOff), 2);
        QVERIFY(m.setData(m.index(2, TDutyChangeModel::ColNote), QStringLiteral("e")));
        QCOMPARE(notes(), QStringLiteral("abecd"));
        QPersistentModelIndex moving(m.index(2, TDutyChangeModel::ColDate));
        QVERIFY(m.setData(moving, QStringLiteral("8/31/2020")));
        QCOMPARE(notes(), QStringLiteral("abcde"));
        QCOMPARE(moving.row(), 4);
        QVERIFY(m.setData(moving, QStringLiteral("8/1/2020")));
        QCOMPARE(notes(), QStringLiteral("eabcd"));
        QCOMPARE(moving.row(), 0);
        // A date that is none stays where it was typed.
        QVERIFY(m.setData(m.index(3, TDutyChangeModel::ColDate), QStringLiteral("8/40/2020")));
        QCOMPARE(notes(), QStringLiteral("eabcd"));
        QVERIFY(m.removeChange(0));
        QVERIFY(!m.removeChange(4));
        QCOMPARE(notes(), QStringLiteral("abcd"));
    }

    // A line of the plan's checks gets the rows whose dates it mentions, in
    // either form, and no row whose date only looks alike.
    void checkLinesNameTheirRows_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("named");
        QTest::newRow("file form") << "2020-08-05: a trade off on a day the member is not scheduled"
                                   << "Row 1: 2020-08-05: a trade off on a day the member is not scheduled";
        QTest::newRow("shown form") << "two changes on 8/20/2020 that do not go together"
                                    << "Rows 3, 4: two changes on 8/20/2020 that do not go together";
        QTest::newRow("longer date alike") << "the Kelly day 8/15/20201 is far off" << "the Kelly day 8/15/20201 is far off";
        QTest::newRow("other month alike") << "on 18/5/2020" << "on 18/5/2020";
        QTest::newRow("no date") << "the platoon Q is not in the schedule" << "the platoon Q is not in the schedule";
    }
    void checkLinesNameTheirRows()
    {
        QFETCH(QString, line);
        QFETCH(QString, named);
        TDutyChangeModel m;
        QList<DutyChange> in;
        for (int day : {5, 9, 20, 20}) {
            DutyChange c;
            c.date = D(day, 8, 2020);
            in << c;
        }
        m.setChanges(in);
        QCOMPARE(m.withRows(line), named);
    }

    // Platoons of a rotation and the plan a member starts from.
    void platoonsAndDefaults_data()
    {
        QTest::addColumn<QString>("rotation");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("platoons");
        QTest::newRow("built-in") << QString::fromLatin1(DefaultShiftRotation) << 24 << "ABC";
        QTest::newRow("days off and numbers") << "2X1X3X" << 6 << "123";
        QTest::newRow("only the days cycled") << "BADC" << 2 << "AB";
        QTest::newRow("small letters") << "acabxb" << 6 << "ABC";
        QTest::newRow("none") << "XXXX" << 4 << "";
    }
    void platoonsAndDefaults()
    {
        QFETCH(QString, rotation);
        QFETCH(int, days);
        QFETCH(QString, platoons);
        ShiftSchedule s;
        s.ShiftRotation = rotation;
        s.DaysInRotation = days;
        QString got;
        for (QChar c : SchedulePlatoons(s))
            got += c;
        QCOMPARE(got, platoons);
        const MemberPlan p = DefaultMemberPlan(s, D(14, 8, 2020));
        QCOMPARE(p.platoon, platoons.isEmpty() ? QChar() : platoons.at(0));
        QCOMPARE(p.shiftTenths, Tenths(240));
        QCOMPARE(p.periodDays, 28);
        QCOMPARE(p.periodStart, D(1, 8, 2020));
        QVERIFY(!p.hasKelly);
        QVERIFY(p.changes.isEmpty());
    }
    // The kind a new row starts as is one the checks accept on its day.
    // Rotation ABC from 1 January 2027, platoon A: on duty on the 1st, 4th,
    // 7th, 10th, 13th, 16th; Kelly every 3rd shift from the 7th: the 7th and
    // the 16th (the 1st, 4th, 10th and 13th are plain shifts).
    void newRowKind_data()
    {
        QTest::addColumn<bool>("kelly");
        QTest::addColumn<bool>("moveKelly"); // the 7th's Kelly day moved to the 10th
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("kind");
        QTest::newRow("shift") << true << false << 4 << int(ChangeKind::TradeOff);
        QTest::newRow("day off") << true << false << 5 << int(ChangeKind::TradeWorked);
        QTest::newRow("first Kelly day") << true << false << 7 << int(ChangeKind::Overtime);
        QTest::newRow("next Kelly day") << true << false << 16 << int(ChangeKind::Overtime);
        QTest::newRow("Kelly day moved away") << true << true << 7 << int(ChangeKind::TradeOff);
        QTest::newRow("Kelly day moved here") << true << true << 10 << int(ChangeKind::Overtime);
        QTest::newRow("no Kelly rule") << false << false << 7 << int(ChangeKind::TradeOff);
    }
    void newRowKind()
    {
        QFETCH(bool, kelly);
        QFETCH(bool, moveKelly);
        QFETCH(int, day);
        QFETCH(int, kind);
        ShiftSchedule s;
        s.ShiftRotation = QStringLiteral("ABC");
        s.DaysInRotation = 3;
        s.StartDate = D(1, 1, 2027);
        MemberPlan plan = DefaultMemberPlan(s, D(1, 1, 2027));
        plan.name = QStringLiteral("Member");
        plan.platoon = QLatin1Char('A');
        plan.hasKelly = kelly;
        plan.kellyEvery = kelly ? 3 : 0;
        plan.kellyFirst = kelly ? D(7, 1, 2027) : BadDate;
        if (moveKelly) {
            DutyChange move;
            move.date = D(10, 1, 2027);
            move.kind = ChangeKind::KellyMoved;
            move.from = D(7, 1, 2027);
            plan.changes << move;
        }
        QCOMPARE(CheckMemberPlan(plan, s), QStringList());
        const ChangeKind got = NewChangeKind(plan, s, D(day, 1, 2027));
        QCOMPARE(int(got), kind);
        // ... and the row as inserted, with a colleague or hours, checks.
        DutyChange added;
        added.date = D(day, 1, 2027);
        added.kind = got;
        if (got == ChangeKind::Overtime)
            added.hours = 120;
        else
            added.with = QStringLiteral("Colleague 1");
        plan.changes << added;
        QCOMPARE(CheckMemberPlan(plan, s), QStringList());
    }
};

TK_TEST_CLASS(MyDutyTests)
#include "tst_myduty.moc"
