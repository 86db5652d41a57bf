// The main window with its messages window: menu commands, the day-cell
// double click, the grid's event list, schedule files and the program end.
#include "TestSupport.h"
#include "annual/Year.h"
#include "ProgramFixture.h"
#include "calendar/Main.h"
#include "calendar/Program.h"
#include "calendar/CalGrid.h"
#include "core/Clock.h"
#include "events/EventFile.h"
#include "events/EventView.h"
#include "events/Msgs.h"
#include "gui/Dialogs.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

#include <memory>

using namespace Core;

using namespace Tarnwick;

namespace {
StDate D(int d, int m, int y) { return DMYToStDate(d, m, y, 0); }

QString folder(const QString &name)
{
    const QString dir = TestSupport::scratchDir() + QStringLiteral("/mainevents/") + name;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir;
}

void writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
}

std::vector<EventRecord> readEvents(const QString &path)
{
    std::vector<EventRecord> out;
    QString error;
    EventFile::read(path, out, &error);
    return out;
}

struct Program {
    std::unique_ptr<TarnwickProgram> program;
    TMainForm *main = nullptr;
    TMsgForm *msgs = nullptr;
};

// The start of the program: main window on dir/Tarnwick.ini and the event
// file dir/Crew.cds (created when missing), then the windows beside it.
Program start(const QString &dir, const QString &date = QStringLiteral("8/12/2020"))
{
    Program p;
    p.program = CalendarTest::startProgram(dir, date);
    p.main = &p.program->main();
    p.msgs = p.program->messages();
    return p;
}
} // namespace

class MainEventsTests : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        Clock::setFixed(QDateTime(QDate(2020, 8, 14), QTime(10, 0)));
        Gui::Dialogs::Testing::clear();
    }
    void cleanup() { Clock::reset(); }

    void commandsEnabledAndFileCreated()
    {
        const QString dir = folder(QStringLiteral("enabled"));
        Program p = start(dir);
        for (QAction *a : {p.main->MEditMsgs, p.main->MEditFindDate, p.main->MEditFindText, p.main->MFileNew,
                           p.main->MFileOpen, p.main->MFileIni, p.main->MFileMerge, p.main->MFileSave,
                           p.main->MFileSaveAs})
            QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
        QVERIFY(p.main->dgCal->findChild<QAction *>(QStringLiteral("popNewRecord")));
        QVERIFY(p.main->dgCal->findChild<QAction *>(QStringLiteral("popEditRecord")));
        QVERIFY(!p.msgs->dbgEvents); // the table is made when first needed
        p.msgs->ensureControls();
        QVERIFY(p.msgs->popRepeat->isEnabled());
        const auto onDisk = readEvents(dir + QStringLiteral("/Crew.cds"));
        QCOMPARE(onDisk.size(), size_t(1));
        QCOMPARE(onDisk[0].msg, QStringLiteral("Created: Crew.cds"));
        // The marker of today (14 August) is in the grid's list.
        QCOMPARE(p.main->eventList().size(), 1);
        QCOMPARE(p.main->eventList()[0].Date, QStringLiteral("20200814"));
    }

    // A double click adds "-" for the day; closing the window hands the typed
    // message to the grid; the program end writes the file.
    void doubleClickToGridAndFile()
    {
        const QString dir = folder(QStringLiteral("dblclick"));
        Program p = start(dir);
        const int cw = p.main->dgCal->colWidth(), rh = p.main->dgCal->rowHeight();
        auto centre = [&](int col, int row) { return QPoint(col * cw + cw / 2, row * rh + rh / 2); };
        QTest::mouseClick(p.main->dgCal, Qt::LeftButton, {}, centre(4, 2));
        QTest::mouseDClick(p.main->dgCal, Qt::LeftButton, {}, centre(4, 2));
        QVERIFY(p.msgs->isVisible());
        QCOMPARE(p.msgs->cdsEvents->current()->msg, QStringLiteral("-"));
        QCOMPARE(p.msgs->cdsEvents->fieldAsDate(), D(13, 8, 2020));
        QTest::keyClick(p.msgs->dbgEvents, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(p.msgs->dbgEvents->indexWidget(p.msgs->dbgEvents->currentIndex()));
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("-"));
        editor->setText(QStringLiteral("Drill"));
        p.msgs->bClose->click();
        QVERIFY(!p.msgs->isVisible());
        bool shown = false;
        for (const TKListRec &r : p.main->eventList())
            shown |= r.Date == QStringLiteral("20200813") && r.Msg == QStringLiteral("Drill");
        QVERIFY(shown);

        // A leading day changes the month: the double click that follows adds nothing.
        QTest::mouseClick(p.main->dgCal, Qt::LeftButton, {}, centre(0, 0));
        QTest::mouseDClick(p.main->dgCal, Qt::LeftButton, {}, centre(0, 0));
        QCOMPARE(p.msgs->cdsEvents->recordCount(), 2);
        // The month moved to July: its list still holds 13 August (up to 14 August).
        QCOMPARE(p.main->eventList().size(), 2);

        QVERIFY(p.program->end()); // the program end
        QCOMPARE(readEvents(dir + QStringLiteral("/Crew.cds")).size(), size_t(2));
    }

    void menuCommandsShowTheWindow()
    {
        const QString dir = folder(QStringLiteral("menus"));
        Program p = start(dir);
        p.main->MEditMsgs->trigger();
        QVERIFY(p.msgs->isVisible());
        p.msgs->hide();
        Gui::Dialogs::Testing::queueText(QStringLiteral("created"));
        p.main->MEditFindText->trigger();
        QVERIFY(p.msgs->isVisible());
        QCOMPARE(p.msgs->cdsEvents->recordCount(), 1);
        p.msgs->close();
        p.main->dgCal->findChild<QAction *>(QStringLiteral("popNewRecord"))->trigger();
        QCOMPARE(p.msgs->cdsEvents->recordCount(), 2);
        QCOMPARE(p.msgs->cdsEvents->fieldAsDate(), D(12, 8, 2020));
    }

    // New Record from the month grid's menu, and Insert in the messages
    // window, open the cell editor on the new record, whatever the search:
    // the program shows and activates the window, and the keys then go
    // wherever the focus is. A later record starts with the first letter
    // typed, so a grid that took the keys would jump there and edit it.
    void typedTextGoesToTheNewRecord_data()
    {
        QTest::addColumn<int>("search"); // 0 none, 1 Find Text, 2 Find Date
        QTest::addColumn<int>("how");    // 0 New Record, 1 Insert key, 2 navigator Insert, 3 double click
        for (int search : {0, 1, 2}) {
            const char *name = search == 0 ? "no search" : search == 1 ? "Find Text" : "Find Date";
            QTest::addRow("New Record, %s", name) << search << 0;
            QTest::addRow("day double click, %s", name) << search << 3;
            QTest::addRow("Insert key, %s", name) << search << 1;
            QTest::addRow("navigator Insert, %s", name) << search << 2;
        }
    }
    void typedTextGoesToTheNewRecord()
    {
        QFETCH(int, search);
        QFETCH(int, how);
        const QString dir = folder(QStringLiteral("newrecord-%1-%2").arg(search).arg(how));
        Program p = start(dir);
        QVERIFY(QTest::qWaitForWindowActive(p.main));
        p.main->doc().changeEvents([](EventStore &events) {
            events.insertRecord(D(20, 8, 2020), QStringLiteral("Team meeting"), QStringLiteral("2"));
            return true;
        });
        auto typeToFocus = [](const QString &text) {
            for (QChar c : text) {
                QWidget *target = QApplication::focusWidget();
                QVERIFY(target);
                QTest::keyClick(target, c.toLatin1());
            }
        };
        auto activateMessages = [&] {
            QTRY_VERIFY(p.msgs->isVisible());
            QTRY_COMPARE(QApplication::activeWindow(), p.msgs);
        };
        if (search == 1) {
            Gui::Dialogs::Testing::queueText(QStringLiteral("team"));
            p.main->MEditFindText->trigger();
        } else if (search == 2) {
            Gui::Dialogs::Testing::queueText(QStringLiteral("8/20/2020"));
            p.main->MEditFindDate->trigger();
        } else if (how == 1 || how == 2) {
            p.main->MEditMsgs->trigger();
        }
        if (search != 0 || how == 1 || how == 2) {
            activateMessages();
            QCOMPARE(p.msgs->model->rowCount(), search == 0 ? 2 : 1);
        }
        QString typed = QStringLiteral("Team drill");
        EventRecord expected{D(12, 8, 2020), typed, QStringLiteral("1"), std::nullopt};
        if (how == 0 || how == 3) {
            // Back to the month grid, whose day is 12 August: its menu's New
            // Record, or a double click on the day (a Wednesday, third row).
            p.main->activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), p.main);
            if (how == 0) {
                p.main->dgCal->findChild<QAction *>(QStringLiteral("popNewRecord"))->trigger();
            } else {
                const QPoint day(3 * p.main->dgCal->colWidth() + p.main->dgCal->colWidth() / 2,
                                 2 * p.main->dgCal->rowHeight() + p.main->dgCal->rowHeight() / 2);
                QTest::mouseClick(p.main->dgCal, Qt::LeftButton, {}, day);
                QTest::mouseDClick(p.main->dgCal, Qt::LeftButton, {}, day);
            }
        } else {
            // Insert opens the date of a blank record.
            if (how == 1)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
            else
                p.msgs->navButtons[TMsgForm::nbInsert]->click();
            // A date: both records shown start with its first digit.
            typed = QStringLiteral("8/24/2020");
            expected = EventRecord{D(24, 8, 2020), {}, {}, std::nullopt};
        }
        activateMessages();
        QTest::qWait(20); // whatever the activation still has queued
        typeToFocus(typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        Gui::Dialogs::Testing::clear();
        p.main->MFileSave->trigger();
        QCOMPARE(Gui::Dialogs::Testing::shown().last().text, QStringLiteral("File: \"Crew\"  saved!"));

        std::vector<EventRecord> want{
            expected,
            EventRecord{D(14, 8, 2020), QStringLiteral("Created: Crew.cds"), QStringLiteral("~"), std::nullopt},
            EventRecord{D(20, 8, 2020), QStringLiteral("Team meeting"), QStringLiteral("2"), std::nullopt},
        };
        std::sort(want.begin(), want.end(), [](const EventRecord &a, const EventRecord &b) { return a.date < b.date; });
        const auto onDisk = readEvents(dir + QStringLiteral("/Crew.cds"));
        QCOMPARE(onDisk.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            QCOMPARE(onDisk[i].date, want[i].date);
            QCOMPARE(onDisk[i].msg, want[i].msg);
            QCOMPARE(onDisk[i].pri, want[i].pri);
        }
    }

    // Ini File loads another schedule and names it in the caption.
    void iniFileCaption()
    {
        const QString dir = folder(QStringLiteral("ini"));
        Program p = start(dir);
        QCOMPARE(p.main->windowTitle(), QStringLiteral("Tarnwick"));
        const QString other = dir + QStringLiteral("/Bshift.ini");
        writeText(other, QByteArray("[Config]\r\nShowRecCount=0\r\n"));
        Gui::Dialogs::Testing::queueFileName(other);
        p.main->MFileIni->trigger();
        QCOMPARE(p.main->windowTitle(), QStringLiteral("Tarnwick: Bshift"));
        QCOMPARE(p.main->doc().locations().ScheduleFile, other);
        QVERIFY(!p.main->doc().settings().ShowRecCount);
        Gui::Dialogs::Testing::queueFileName(dir + QStringLiteral("/TARNWICK.INI"));
        p.main->MFileOpen->trigger();
        QCOMPARE(p.main->windowTitle(), QStringLiteral("Tarnwick"));

        // A name that cannot be read as a schedule file is refused with a
        // message; the schedule file in use stays in use.
        const QString folderNamedIni = dir + QStringLiteral("/Crew.ini");
        QDir().mkpath(folderNamedIni);
        const QString inUse = p.main->doc().locations().ScheduleFile;
        Gui::Dialogs::Testing::clear();
        Gui::Dialogs::Testing::queueFileName(folderNamedIni);
        p.main->MFileIni->trigger();
        QCOMPARE(Gui::Dialogs::Testing::shown().size(), 1);
        QVERIFY(Gui::Dialogs::Testing::shown()[0].text.contains(QStringLiteral("Crew.ini")));
        QCOMPARE(p.main->doc().locations().ScheduleFile, inUse);
        QCOMPARE(p.main->windowTitle(), QStringLiteral("Tarnwick"));
    }

    // Save Settings keeps the messages window's size once it was resized.
    void resizedWindowIsRemembered()
    {
        const QString dir = folder(QStringLiteral("size"));
        Program p = start(dir);
        QVERIFY(!p.main->doc().msgFormResized());
        p.main->MEditMsgs->trigger();
        p.msgs->resize(400, 350);
        QTRY_VERIFY(p.main->doc().msgFormResized());
        QCOMPARE(p.main->doc().store().MsgFormWidth, 400);
        QCOMPARE(p.main->doc().store().MsgFormHeight, 350);
        // The date column as the window shows it: at least its design width.
        QCOMPARE(p.main->doc().store().MsgFormColWidthDate, p.msgs->dbgEvents->columnWidth(0));
        QVERIFY(p.main->doc().store().MsgFormColWidthDate >= 69);
        // The message column fills what the date and Pri columns leave.
        const auto *table = p.msgs->dbgEvents;
        QCOMPARE(p.main->doc().store().MsgFormColWidthMsg, table->columnWidth(1));
        QCOMPARE(table->columnWidth(0) + table->columnWidth(1) + table->columnWidth(2), table->viewport()->width());
        QCOMPARE(p.main->doc().store().MsgFormColWidthPri, 24);
    }

    // The windows going away write nothing; the program's end writes the
    // events, the text still in the cell editor included.
    void onlyTheProgramEndWrites()
    {
        const QString dir = folder(QStringLiteral("end"));
        const QString file = dir + QStringLiteral("/Crew.cds");
        {
            Program p = start(dir);
            p.msgs->dgCalDblClick(D(13, 8, 2020));
            delete p.msgs;
        }
        QCOMPARE(readEvents(file).size(), size_t(1)); // the creation marker only

        Program p = start(dir);
        p.msgs->dgCalDblClick(D(13, 8, 2020));
        QTest::keyClick(p.msgs->dbgEvents, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(p.msgs->dbgEvents->indexWidget(p.msgs->dbgEvents->currentIndex()));
        QVERIFY(editor);
        editor->setText(QStringLiteral("Typed at the end"));
        QVERIFY(p.program->end());
        const auto onDisk = readEvents(file);
        QCOMPARE(onDisk.size(), size_t(2));
        QCOMPARE(onDisk[0].msg, QStringLiteral("Typed at the end")); // 13 August, before the marker of the 14th
    }

    // File > Print and Print Preview take what is still typed in the cell
    // editor: the job reads the events after the editor is posted.
    void printTakesTypedText_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("print") << QStringLiteral("MFilePrint");
        QTest::newRow("preview") << QStringLiteral("MFilePrintPreview");
    }
    void printTakesTypedText()
    {
        QFETCH(QString, action);
        const QString dir = folder(QStringLiteral("print-") + action);
        Program p = start(dir);
        p.msgs->dgCalDblClick(D(13, 8, 2020));
        QTest::keyClick(p.msgs->dbgEvents, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(p.msgs->dbgEvents->indexWidget(p.msgs->dbgEvents->currentIndex()));
        QVERIFY(editor);
        editor->setText(QStringLiteral("Typed before printing"));
        QAction *command = p.main->findChild<QAction *>(action);
        QVERIFY(command && command->isEnabled());
        command->trigger(); // unattended: the dialog is cancelled, the preview not shown
        bool found = false;
        for (const EventRecord &r : p.main->doc().events().records())
            found = found || (r.date == D(13, 8, 2020) && r.msg == QLatin1String("Typed before printing"));
        QVERIFY(found);
        QVERIFY(p.program->end());
    }

    // The main window follows the document: a date set there moves the
    // header and the grid's list, a settings change there ticks the menu.
    void mainWindowFollowsTheDocument()
    {
        const QString dir = folder(QStringLiteral("follows"));
        Program p = start(dir);
        QCOMPARE(p.main->eventList().size(), 1); // the file's marker, 14 August
        p.main->doc().setCurrentDate(D(3, 10, 2020));
        QCOMPARE(p.main->pMonthName->caption(), QLocale(QLocale::English).monthName(10) + QStringLiteral(" 2020"));
        QVERIFY(p.main->eventList().isEmpty());
        p.main->doc().setCurrentDate(D(20, 8, 2020));
        QCOMPARE(p.main->eventList().size(), 1);
        Settings s = p.main->doc().settings();
        s.ShowMsgs = !s.ShowMsgs;
        p.main->doc().setSettings(s);
        QCOMPARE(p.main->MSettingsShowMessages->isChecked(), s.ShowMsgs);
    }

    // A program end whose write fails asks first: Retry writes again, Save As
    // writes the events to another file, Quit leaves them to the numbered
    // copy beside the file. Only when nothing took the events is the end a
    // failure.
    void programEndThatCannotWrite_data()
    {
        using Gui::Dialogs::Answer;
        QTest::addColumn<int>("failedWrites");
        QTest::addColumn<QList<Answer>>("answers");
        QTest::addColumn<QString>("saveAsName"); // answered in the Save As dialog
        QTest::addColumn<bool>("ended");
        QTest::addColumn<QString>("holdsTheEvents"); // the file that has the new event
        QTest::newRow("retry once") << 1 << QList<Answer>{Answer::Yes} << QString() << true << "Crew.cds";
        QTest::newRow("retry twice") << 2 << QList<Answer>{Answer::Yes, Answer::Yes} << QString() << true
                                     << "Crew.cds";
        QTest::newRow("save as") << 1 << QList<Answer>{Answer::No} << "Elsewhere.cds" << true << "Elsewhere.cds";
        QTest::newRow("save as cancelled, then retry")
            << 2 << QList<Answer>{Answer::No, Answer::Yes} << "" << true << "Crew.cds";
        QTest::newRow("quit: the numbered copy") << 2 << QList<Answer>{Answer::Cancel} << QString() << false
                                                 << "Crew-01.cds";
    }
    void programEndThatCannotWrite()
    {
        using Gui::Dialogs::Answer;
        QFETCH(int, failedWrites);
        QFETCH(QList<Answer>, answers);
        QFETCH(QString, saveAsName);
        QFETCH(bool, ended);
        QFETCH(QString, holdsTheEvents);
        const QString dir = folder(QStringLiteral("endfails"));
        Program p = start(dir);
        p.msgs->dgCalDblClick(D(13, 8, 2020));
        for (Answer a : answers)
            Gui::Dialogs::Testing::queueAnswer(a);
        if (!saveAsName.isNull())
            Gui::Dialogs::Testing::queueFileName(saveAsName.isEmpty() ? QString() : dir + u'/' + saveAsName);
        int calls = 0;
        EventFile::Testing::setBeforeCommitHook([&] { return ++calls > failedWrites; });
        const bool result = p.program->end();
        EventFile::Testing::setBeforeCommitHook({});
        QCOMPARE(result, ended);
        // The question names the failure and offers the three ways on.
        const auto &shown = Gui::Dialogs::Testing::shown();
        int asked = 0;
        for (const Gui::Dialogs::Shown &box : shown)
            asked += box.text.startsWith(QStringLiteral("Cannot write the event file"))
                && box.text.contains(QStringLiteral("Retry to write it again, Save As"));
        QCOMPARE(asked, int(answers.size()));
        QCOMPARE(readEvents(dir + u'/' + holdsTheEvents).size(), size_t(2));
        if (holdsTheEvents != QStringLiteral("Crew.cds"))
            QCOMPARE(readEvents(dir + QStringLiteral("/Crew.cds")).size(), size_t(1));
        if (!ended)
            QVERIFY(shown.last().text.endsWith(QStringLiteral("The events were saved to ") + dir
                                               + QStringLiteral("/Crew-01.cds")));
    }

    // The folder turned read-only while the program ran: the end cannot
    // write the file and asks; Save As puts the events into another folder.
    void programEndInFolderTurnedReadOnlySavesElsewhere()
    {
        const QString dir = folder(QStringLiteral("turnedreadonly"));
        const QString elsewhere = folder(QStringLiteral("turnedreadonly-elsewhere"));
        Program p = start(dir);
        p.msgs->dgCalDblClick(D(13, 8, 2020));
        const QByteArray before = TestSupport::readFile(dir + QStringLiteral("/Crew.cds"));
        QVERIFY(QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        Gui::Dialogs::Testing::clear();
        Gui::Dialogs::Testing::queueAnswer(Gui::Dialogs::Answer::No); // Save As
        Gui::Dialogs::Testing::queueFileName(elsewhere + QStringLiteral("/Rescued.cds"));
        const bool ended = p.program->end();
        QVERIFY(QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QVERIFY(ended);
        const auto &shown = Gui::Dialogs::Testing::shown();
        QVERIFY(!shown.isEmpty());
        QVERIFY2(shown.first().text.contains(QStringLiteral("is read-only; it was not written"))
                     && shown.first().text.contains(QStringLiteral("Retry to write it again, Save As")),
                 qPrintable(shown.first().text));
        QCOMPARE(shown.last().text, QStringLiteral("The events were saved to ") + elsewhere + QStringLiteral("/Rescued.cds"));
        QCOMPARE(readEvents(elsewhere + QStringLiteral("/Rescued.cds")).size(), size_t(2));
        QCOMPARE(TestSupport::readFile(dir + QStringLiteral("/Crew.cds")), before);
    }

    // A writable event file in a folder that takes no new file can never be
    // saved (a save writes beside it and renames): it opens read-only, and
    // the window says why at the start.
    void eventFileInUnwritableFolderOpensReadOnly()
    {
        const QString dir = folder(QStringLiteral("lockedfolder"));
        {
            Program first = start(dir);
            QVERIFY(first.program->end());
        }
        const QByteArray before = TestSupport::readFile(dir + QStringLiteral("/Crew.cds"));
        QVERIFY(QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        Gui::Dialogs::Testing::clear();
        {
            Program p = start(dir);
            const auto &shown = Gui::Dialogs::Testing::shown();
            QVERIFY(!shown.isEmpty());
            QVERIFY2(shown.first().text.contains(QStringLiteral("is opened read-only: its folder")),
                     qPrintable(shown.first().text));
            QVERIFY(p.msgs->windowTitle().endsWith(QStringLiteral(" - (Read-Only)")));
            p.msgs->dgCalDblClick(D(13, 8, 2020)); // takes no new record
            QCOMPARE(p.msgs->cdsEvents->recordCount(), 1);
            QVERIFY(p.program->end());
        }
        QVERIFY(QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QCOMPARE(TestSupport::readFile(dir + QStringLiteral("/Crew.cds")), before);
    }

    // Two programs on one event file: each Save and the end keep what the
    // other wrote meanwhile, and say what came in.
    void twoProgramsOnOneFile()
    {
        const QString dir = folder(QStringLiteral("twoprograms"));
        const QString file = dir + QStringLiteral("/Crew.cds");
        auto days = [&] {
            QList<int> out;
            for (const EventRecord &r : readEvents(file))
                out << StDateToQDate(r.date).day();
            return out;
        };
        Program a = start(dir);
        Program b = start(dir);
        a.msgs->dgCalDblClick(D(13, 8, 2020));
        a.main->MFileSave->trigger();
        QCOMPARE(days(), (QList<int>{13, 14})); // 14 August: the creation marker

        b.msgs->dgCalDblClick(D(12, 8, 2020));
        b.main->MFileSave->trigger();
        const QString saved = Gui::Dialogs::Testing::shown().last().text;
        QVERIFY2(saved.startsWith(QStringLiteral("File: \"Crew\"  saved!\nAnother program changed the event file "
                                                 "\"Crew.cds\""))
                     && saved.endsWith(QStringLiteral(": 1 event added.")),
                 qPrintable(saved));
        QCOMPARE(days(), (QList<int>{12, 13, 14}));
        QCOMPARE(b.msgs->cdsEvents->recordCount(), 3); // the window shows it too

        a.msgs->dgCalDblClick(D(11, 8, 2020));
        QVERIFY(a.program->end());
        QVERIFY(Gui::Dialogs::Testing::shown().last().text.endsWith(QStringLiteral(": 1 event added.")));
        QCOMPARE(days(), (QList<int>{11, 12, 13, 14}));
        QVERIFY(b.program->end());
        QCOMPARE(days(), (QList<int>{11, 12, 13, 14}));
    }

    // A record changed in the window and, meanwhile, by another program:
    // Save asks which stays, through the program's prompt.
    void recordChangedOnBothSidesAsks_data()
    {
        QTest::addColumn<bool>("keepHere");
        QTest::addColumn<QString>("kept");
        QTest::newRow("the window's") << true << "Team muster";
        QTest::newRow("the other program's") << false << "Team drill";
    }
    void recordChangedOnBothSidesAsks()
    {
        QFETCH(bool, keepHere);
        QFETCH(QString, kept);
        const QString dir = folder(QStringLiteral("bothchanged"));
        const QString file = dir + QStringLiteral("/Crew.cds");
        QString error;
        QVERIFY(EventFile::write(file,
                                 {{D(1, 8, 2020), QStringLiteral("Created: Crew.cds"), QStringLiteral("~"), false},
                                  {D(13, 8, 2020), QStringLiteral("Team meeting"), QStringLiteral("1"), std::nullopt}},
                                 EvtRptName, &error));
        Program p = start(dir);
        {
            EventStore other; // another program
            QVERIFY(other.openFile(file));
            EventView at(&other);
            QVERIFY(at.findKey(D(13, 8, 2020)));
            EventRecord r = *at.current();
            r.msg = QStringLiteral("Team drill");
            QVERIFY(other.updateRecord(at.currentBookmark(), r));
            QVERIFY(other.close());
        }
        p.msgs->dgCalDblClick(D(13, 8, 2020)); // the day's record becomes current
        QTest::keyClick(p.msgs->dbgEvents, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(p.msgs->dbgEvents->indexWidget(p.msgs->dbgEvents->currentIndex()));
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("Team meeting"));
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("Team muster"));
        QTest::keyClick(editor, Qt::Key_Return);

        Gui::Dialogs::Testing::clear();
        Gui::Dialogs::Testing::queueAnswer(keepHere ? Gui::Dialogs::Answer::Yes : Gui::Dialogs::Answer::No);
        p.main->MFileSave->trigger();
        const auto &shown = Gui::Dialogs::Testing::shown();
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown[0].text.contains(QStringLiteral("Here: 8/13/2020 \"Team muster\""))
                     && shown[0].text.contains(QStringLiteral("There: 8/13/2020 \"Team drill\"")),
                 qPrintable(shown[0].text));
        QVERIFY2(shown[1].text.endsWith(QStringLiteral(": 1 changed in both places (the version chosen is kept).")),
                 qPrintable(shown[1].text));
        const auto onDisk = readEvents(file);
        QCOMPARE(onDisk.size(), size_t(2));
        QCOMPARE(onDisk[1].msg, kept);
        QVERIFY(p.program->end());
    }

    // F2, F3, F9, F10 and the annual button show the annual window modally on
    // the calendar's month; Esc closes it.
    void annualWindowFromKeysAndButton()
    {
        const QString dir = folder(QStringLiteral("annual"));
        Program p = start(dir, QStringLiteral("3/15/2024"));
        QVERIFY(QTest::qWaitForWindowActive(p.main));
        QVERIFY(p.main->bAnnual->isEnabled());
        for (Qt::Key key : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F9, Qt::Key_F10, Qt::Key_unknown}) {
            // The desktop hands activation back to the main window; the offscreen platform does not.
            p.main->activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), p.main);
            QString caption;
            bool modal = false;
            QTimer::singleShot(0, [&] {
                auto *year = p.main->findChild<Annual::TYearForm *>();
                QVERIFY(year && year->isVisible());
                caption = year->windowTitle();
                modal = year->isModal();
                QTest::keyClick(year, Qt::Key_Escape);
            });
            if (key == Qt::Key_unknown)
                QTest::mouseClick(p.main->bAnnual, Qt::LeftButton);
            else
                QTest::keyClick(p.main->dgCal, key);
            QCOMPARE(caption, QStringLiteral("Tarnwick Annual Calendar beginning March 2024"));
            QVERIFY(modal);
            QVERIFY(!p.main->findChild<Annual::TYearForm *>()->isVisible());
        }
    }
};

TK_TEST_CLASS(MainEventsTests)
#include "tst_mainevents.moc"
