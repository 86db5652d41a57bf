// Tarnwick's keys as a user types them: the menus' shortcuts reach their
// commands whatever control has the focus, Ctrl+S in the messages window
// saves what is being typed, and no two access keys of one menu or one
// window share a letter.
#include "AccessKeys.h"
#include "ProgramFixture.h"
#include "TestSupport.h"
#include "annual/Year.h"
#include "calendar/About.h"
#include "calendar/FontDialog.h"
#include "calendar/Main.h"
#include "calendar/MyDuty.h"
#include "calendar/CalGrid.h"
#include "core/Clock.h"
#include "events/EventFile.h"
#include "events/EventGrid.h"
#include "events/IcsWindow.h"
#include "events/Msgs.h"
#include "events/Rpt.h"
#include "gui/Dialogs.h"
#include "printing/Hours.h"
#include "printing/Img.h"
#include "printing/Offsets.h"
#include "printing/Print.h"
#include "printing/PrintCommands.h"

#include <QAction>
#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace Core;
using namespace Tarnwick;

namespace {

// Empties and recreates the folder on every call, so a test starts without files from an earlier
// run. The rows of one test share a name: each row wipes what the row before it left.
QString folder(const QString &name)
{
    const QString dir = TestSupport::scratchDir() + QStringLiteral("/keys/") + name;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir;
}

// Takes the day first, while startProgram gets its date as text with the month first: D(12, 8,
// 2020) is the day written "8/12/2020".
StDate D(int d, int m, int y) { return DMYToStDate(d, m, y, 0); }

} // namespace

// Each test, and each data row, starts a program of its own in a fresh folder and types into
// whatever control has the focus. The fixed clock and the record of shown dialogs are shared by
// the whole process, so init() and cleanup() set them around every row.
class KeysTests : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Today is 14 August, two days after the date the programs start on, so the two cannot be
        // mistaken for each other.
        Clock::setFixed(QDateTime(QDate(2020, 8, 14), QTime(10, 0)));
        // Drops messages left by an earlier test, which would otherwise be counted or read as this
        // one's.
        Gui::Dialogs::Testing::clear();
    }
    // Runs even when a check fails, since a failed QVERIFY only returns from the test function.
    void cleanup() { Clock::reset(); }

    // Each key shown in the File and Help menus, typed into the focused
    // control of the main window, runs its menu item once.
    void menuKeysWhateverHasTheFocus_data()
    {
        QTest::addColumn<QString>("focus"); // object name of the control given the focus
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<QString>("item");
        const std::pair<QKeySequence, const char *> keys[] = {
            {QKeySequence(Qt::CTRL | Qt::Key_O), "MFileOpen"},   {QKeySequence(Qt::CTRL | Qt::Key_S), "MFileSave"},
            {QKeySequence(Qt::CTRL | Qt::Key_P), "MFilePrint"},  {QKeySequence(Qt::CTRL | Qt::Key_Q), "MFileExit"},
            {QKeySequence(Qt::Key_F1), "MHelpContents"},
        };
        // Three controls by five keys give 15 rows, named like "Ctrl+O on dgCal".
        for (const char *focus : {"dgCal", "bToday", "bAnnual"}) {
            for (const auto &[key, item] : keys)
                QTest::addRow("%s on %s", qPrintable(key.toString()), focus) << focus << key << item;
        }
    }
    void menuKeysWhateverHasTheFocus()
    {
        QFETCH(QString, focus);
        QFETCH(QKeySequence, key);
        QFETCH(QString, item);
        auto program = CalendarTest::startProgram(folder(QStringLiteral("menukeys")), QStringLiteral("8/12/2020"));
        TMainForm &main = program->main();
        // Shortcuts work only in the active window, and before activation there may be no focus
        // widget to type into.
        QVERIFY(QTest::qWaitForWindowActive(&main));
        auto *action = main.findChild<QAction *>(item);
        QVERIFY(action);
        // A disabled action ignores its shortcut, so this tells that case apart from a key that
        // got lost on the way.
        QVERIFY(action->isEnabled());
        // The menu shows the key beside the item.
        QCOMPARE(action->shortcut(), key);
        // Only whether the key reaches the item counts here, not what it does.
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        // Connected after the disconnect above, which removes every receiver of the signal and
        // would cut the spy off too.
        QSignalSpy triggered(action, &QAction::triggered);
        auto *control = main.findChild<QWidget *>(focus);
        QVERIFY(control);
        control->setFocus();
        // Without this wait the key could go to another control, and the row would prove nothing
        // about the one it names.
        QTRY_COMPARE(QApplication::focusWidget(), control);
        QTest::keySequence(QApplication::focusWidget(), key);
        QCOMPARE(triggered.count(), 1);
    }

    // The README's step: Alt+S opens Settings, D switches Center Date (and
    // nothing else), from the month grid as the program starts.
    void altSThenDSwitchesCenterDate()
    {
        auto program = CalendarTest::startProgram(folder(QStringLiteral("alts")), QStringLiteral("8/12/2020"));
        TMainForm &main = program->main();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        // A copy taken before the keys, so the checks below hold whichever way Center Date is set
        // at the start.
        const Settings before = main.doc().settings();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
        QTRY_VERIFY(main.MSettings->isVisible());
        // D is typed without Alt: in an open menu the letter alone picks the item.
        QTest::keyClick(main.MSettings, Qt::Key_D);
        QTRY_VERIFY(!main.MSettings->isVisible());
        const Settings after = main.doc().settings();
        QCOMPARE(after.CenterDate, !before.CenterDate);
        QCOMPARE(after.ShowDOW, before.ShowDOW);
        QCOMPARE(main.MSettingsCenterDate->isChecked(), after.CenterDate);
    }

    // Ctrl+S typed in the messages window's cell editor saves the event file
    // with the text still being typed, as File > Save does.
    void ctrlSInTheMessagesWindowSaves()
    {
        const QString dir = folder(QStringLiteral("ctrls"));
        auto program = CalendarTest::startProgram(dir, QStringLiteral("8/12/2020"));
        TMainForm &main = program->main();
        TMsgForm *msgs = program->messages();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        // The month grid's New Record opens the cell editor on 12 August.
        main.dgCal->findChild<QAction *>(QStringLiteral("popNewRecord"))->trigger();
        // Until the messages window is active, focusWidget() may still be a control of the main
        // window.
        QTRY_COMPARE(QApplication::activeWindow(), msgs);
        // Lets events still queued by the activation run, so the focus does not move in the middle
        // of the typing.
        QTest::qWait(20);
        const QString typed = QStringLiteral("Hose test");
        // The focus is looked up again for every character, so text that strays to another control
        // is missing from the file later.
        for (QChar c : typed)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        // The text must still be unposted here, or the save below would not show that it takes
        // text from an open editor.
        QVERIFY(msgs->dbgEvents->editorOpen());
        Gui::Dialogs::Testing::clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        // Checked first because last() must not be called on an empty list.
        QVERIFY(!Gui::Dialogs::Testing::shown().isEmpty());
        QCOMPARE(Gui::Dialogs::Testing::shown().last().text, QStringLiteral("File: \"Crew\"  saved!"));
        std::vector<EventRecord> onDisk;
        QString error;
        // Reads the file back from disk, not the program's records, which would hold the text even
        // if nothing had been written.
        QVERIFY2(EventFile::read(dir + QStringLiteral("/Crew.cds"), onDisk, &error), qPrintable(error));
        bool found = false;
        for (const EventRecord &r : onDisk)
            found = found || (r.date == D(12, 8, 2020) && r.msg == typed);
        QVERIFY2(found, "the typed event is not in the saved file");

        // From the table itself, the editor closed, it saves again.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Return posts the text and closes the editor; the next Ctrl+S has to start from the
        // table, so the focus is checked as well.
        QTRY_VERIFY(!msgs->dbgEvents->editorOpen());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(msgs->dbgEvents));
        Gui::Dialogs::Testing::clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        // Exactly one message: a single key press must not save twice.
        QCOMPARE(Gui::Dialogs::Testing::shown().size(), 1);
        QCOMPARE(Gui::Dialogs::Testing::shown().last().text, QStringLiteral("File: \"Crew\"  saved!"));
    }

    // Every window of the program, each tab page on its own, and every menu.
    void accessKeysDoNotClash_data()
    {
        QTest::addColumn<QString>("window");
        // Each name is matched by the chain of ifs in the test. A name without a branch of its own
        // falls to the last else and gets the import window, so add a row and its branch together.
        for (const char *w : {"main window", "messages window", "annual window", "print options", "image files",
                              "wallet margins", "repeat window", "font dialog", "font dialog with Apply",
                              "about box", "iCalendar import", "my duty", "hours report"})
            QTest::newRow(w) << QString::fromLatin1(w);
    }
    void accessKeysDoNotClash()
    {
        QFETCH(QString, window);
        auto program = CalendarTest::startProgram(folder(QStringLiteral("accesskeys")), QStringLiteral("8/12/2020"));
        TMainForm &main = program->main();
        // Holds only the windows this test creates; the others belong to the program. Declared
        // after program, it is destroyed first, so the window is gone before its parent, the main
        // window, could delete it a second time.
        std::unique_ptr<QWidget> owned;
        QWidget *w = nullptr;
        if (window == QLatin1String("main window")) {
            w = &main;
        } else if (window == QLatin1String("messages window")) {
            // The messages window makes its table only when first needed, so its controls are
            // created before their keys are compared.
            program->messages()->ensureControls();
            w = program->messages();
        } else if (window == QLatin1String("annual window")) {
            w = program->annual();
        } else if (window == QLatin1String("print options")) {
            w = program->printCommands()->printForm();
        } else if (window == QLatin1String("image files")) {
            w = program->printCommands()->imgForm();
        } else if (window == QLatin1String("wallet margins")) {
            w = program->printCommands()->offsetsForm();
        } else if (window == QLatin1String("repeat window")) {
            owned = std::make_unique<TRptForm>(&main);
        } else if (window.startsWith(QLatin1String("font dialog"))) {
            // Serves two rows: the name ending in "Apply" passes true, plain "font dialog" passes
            // false.
            owned = std::make_unique<TFontDialog>(FontChoice{QStringLiteral("Sans Serif"), 10, 0, QStringLiteral("Black")},
                                                  window.endsWith(QLatin1String("Apply")), &main);
        } else if (window == QLatin1String("my duty")) {
            // The form is asked for only after its menu item has run.
            main.MSettingsMyDuty->trigger();
            w = main.myDutyForm();
        } else if (window == QLatin1String("hours report")) {
            // The plan is checked and stored before the report is opened; an empty list from
            // CheckMemberPlan means it found nothing to object to.
            MemberPlan plan;
            plan.platoon = QLatin1Char('A');
            plan.periodStart = D(1, 1, 2020);
            QCOMPARE(CheckMemberPlan(plan, program->document().schedule()), QStringList());
            QVERIFY(program->document().setMemberPlan(plan).ok);
            main.MReportsHours->trigger();
            w = program->hours();
        } else if (window == QLatin1String("about box")) {
            owned = std::make_unique<Gui::AboutBox>(TarnwickAbout(false, 255, 64), &main);
        } else {
            // Made-up contents, three events from 1 to 4 July 2025, stand for a parsed file, so
            // crew.ics need not exist in the folder. The 14 August passed below is the fixed
            // clock's today.
            Ics::Contents contents;
            contents.events = 3;
            contents.first = D(1, 7, 2025);
            contents.last = D(4, 7, 2025);
            owned = std::make_unique<TIcsImportForm>(QStringLiteral("crew.ics"), contents, D(14, 8, 2020), &main);
        }
        // Branches that create a window leave w null; it borrows the pointer here and ownership
        // stays with owned.
        if (owned)
            w = owned.get();
        QVERIFY(w);
        // The window is shown and its pending events handled first, so the keys are gathered from
        // it as a user would see it.
        w->show();
        QCoreApplication::processEvents();
        const QStringList clashes = AccessKeys::windowClashes(w);
        // Hidden before the check, because a failing QVERIFY2 returns at once and would skip this
        // line.
        w->hide();
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QLatin1Char('\n'))));
    }
};

// Q_OBJECT in a .cpp file needs moc's output included in that same file, below the complete class.
TK_TEST_CLASS(KeysTests)
#include "tst_keys.moc"
