// File > Import iCalendar... and Export iCalendar... driven as a user drives
// them: the file chosen, the import window filled in, the month's events and
// the message afterwards; a bad file leaves the events as they were.
#include "ProgramFixture.h"
#include "core/MemberPlan.h"
#include "TestSupport.h"
#include "calendar/Program.h"
#include "events/IcsWindow.h"
#include "events/Msgs.h"
#include "gui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>

#include <libical/ical.h>

#include <memory>

using namespace Core;

using namespace Tarnwick;

namespace {

// Gives a test its own empty folder under the scratch directory. What an earlier run or data row
// left there goes first, so a stale out.ics cannot make an export look as if it had been written.
QString freshFolder(const char *name)
{
    const QString dir = TestSupport::scratchDir() + QStringLiteral("/icswindow/") + QLatin1String(name);
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir;
}

// One event repeats yearly without end and one happens once. So the number of records an import
// makes depends on the range asked for: 2020 to 2021 gives 4 July twice and 12 August once, while
// August 2020 alone gives just the drill day.
const QByteArray kHolidays = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nX-WR-CALNAME:Holidays\r\n"
                             "BEGIN:VEVENT\r\nUID:1\r\nDTSTART;VALUE=DATE:20200704\r\nRRULE:FREQ=YEARLY\r\n"
                             "SUMMARY:Independence Day\r\nEND:VEVENT\r\n"
                             "BEGIN:VEVENT\r\nUID:2\r\nDTSTART;VALUE=DATE:20200812\r\nSUMMARY:Drill day\r\nEND:VEVENT\r\n"
                             "END:VCALENDAR\r\n";

// The built-in rotation (ACABABABCBCACACABABCBCBC from 30 December 1975)
// in August 2020, worked out by hand: platoon A is on duty on the 2nd, 4th,
// 11th, 13th, 15th, 17th, 22nd, ...; C on the 12th.
MemberPlan crewPlan()
{
    // A plan whose changes touch both duty days and a free day of platoon A. Hours are in tenths:
    // 240 is a 24-hour shift, and the 50 given for overtime below comes out as "Overtime 5 h" in
    // the export.
    MemberPlan p;
    p.name = QStringLiteral("Robin");
    p.platoon = QLatin1Char('A');
    p.shiftTenths = 240;
    p.periodDays = 28;
    p.periodStart = DMYToStDate(1, 8, 2020, 0);
    // Day numbers are days of August 2020. The trades and the leave pass -1 for hours; the
    // overtime is the one change with an amount of its own.
    auto add = [&p](int day, ChangeKind kind, Tenths hours, const QString &with) {
        DutyChange c;
        c.date = DMYToStDate(day, 8, 2020, 0);
        c.kind = kind;
        c.hours = hours;
        c.with = with;
        p.changes << c;
    };
    // Of A's days 2, 4, 11, 13, 15 and 17, this takes the 4th away and the leave takes the 15th.
    // The 12th is C's day, so the trade worked adds a day A would not have, and the overtime falls
    // on the 13th, which is already a shift.
    add(4, ChangeKind::TradeOff, -1, QStringLiteral("Colleague 1"));
    add(12, ChangeKind::TradeWorked, -1, QStringLiteral("Colleague 1"));
    add(13, ChangeKind::Overtime, 50, {});
    add(15, ChangeKind::Leave, -1, {});
    return p;
}

// "YYYY-MM-DD summary" of each all-day VEVENT, read back by libical, in
// file order; "not iCalendar" when libical cannot read it.
QStringList eventsIn(const QByteArray &ics)
{
    // The parsed tree belongs to this function and has to be freed on both ways out. A null result
    // and a root other than VCALENDAR count alike as unreadable.
    icalcomponent *cal = icalparser_parse_string(ics.constData());
    if (!cal || icalcomponent_isa(cal) != ICAL_VCALENDAR_COMPONENT) {
        if (cal)
            icalcomponent_free(cal);
        return {QStringLiteral("not iCalendar")};
    }
    QStringList out;
    // libical keeps the position of this walk inside cal itself, so the loop must not start
    // another component walk on the same calendar. The events remain part of cal and are not freed
    // one by one.
    for (icalcomponent *ev = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); ev;
         ev = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
        const icaltimetype start = icalcomponent_get_dtstart(ev);
        // The date is padded with zeros to a fixed width, as in "2020-08-02 Shift A", so lines can
        // be compared as plain text. The summary is copied into a QString here, which is why the
        // list outlives the tree.
        QString line = QString::asprintf("%04d-%02d-%02d ", start.year, start.month, start.day)
                       + QString::fromUtf8(icalcomponent_get_summary(ev));
        // A start with a clock time is marked rather than dropped, so an export that wrote a timed
        // event would fail the comparison with a readable difference.
        if (!start.is_date)
            line += QStringLiteral(" (not all-day)");
        out << line;
    }
    icalcomponent_free(cal);
    return out;
}

} // namespace

// Drives the menu actions of a whole program without a person at it. Answers to dialogs are queued
// beforehand in the order the program will ask, a handler fills in the import window, and
// trigger() then runs the action through. The checks afterwards read the messages shown, the event
// store and the files in dir. Each test function and each data row gets a newly started program.
class IcsWindowTests : public QObject {
    Q_OBJECT
    QString dir;
    // Owns the program; main points into it and is valid just between init() and cleanup().
    std::unique_ptr<TarnwickProgram> program;
    TMainForm *main = nullptr;

private slots:
    // Runs before each test and each data row. The dialogs are cleared last, after the program is
    // up, so that anything shown while starting does not count among the messages a test checks.
    void init()
    {
        // The name is that of the function without its data row, so the rows of one test share a
        // folder, emptied again for each.
        dir = freshFolder(QTest::currentTestFunction());
        // The current day is 12 August 2020, the day of the sample events, so the month on screen
        // is the one they land in.
        program = CalendarTest::startProgram(dir, QStringLiteral("8/12/2020"));
        main = &program->main();
        Gui::Dialogs::Testing::clear();
    }
    // The import handler is global and most handlers hold references to locals of the test that
    // set them, so it is removed before the next test can start. The borrowed pointer is dropped
    // before the program it points into.
    void cleanup()
    {
        Tarnwick::Testing::setImportFormHandler({});
        main = nullptr;
        program.reset();
    }

    // Imports the same file twice with the same range. The second time the three records made by
    // the first are recognised, and the store keeps its size.
    void importShowsFileAndAddsOnce()
    {
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/holidays.ics"), kHolidays));
        QStringList seen;
        // Takes the user's place in the import window: notes what the window says about the file,
        // types the range and the priority, and accepts by returning true. It stays set for the
        // second import and adds the same three texts again, so seen is compared before that.
        Tarnwick::Testing::setImportFormHandler([&seen](TIcsImportForm &form) {
            seen << form.lblCalendar->text() << form.lblEvents->text() << form.lblDates->text();
            form.eFromDate->setText(QStringLiteral("1/1/2020"));
            form.eToDate->setText(QStringLiteral("12/31/2021"));
            form.ePriority->setText(QStringLiteral("3"));
            return true;
        });
        // Counted from here, so the test does not depend on how many events the program starts
        // with.
        const size_t before = main->doc().events().records().size();
        Gui::Dialogs::Testing::queueFileName(dir + QStringLiteral("/holidays.ics"));
        main->MFileImportIcs->trigger();
        // Both dates are the events' own starts in the file, not the range typed; the yearly
        // repetition is told in words because it has no last day.
        QCOMPARE(seen, (QStringList{"Holidays", "2", "7/4/2020 to 8/12/2020, some repeat without end"}));
        // Two events become three records: 4 July 2020, 4 July 2021 and 12 August 2020.
        QCOMPARE(Gui::Dialogs::Testing::shown().last().text, QStringLiteral("2 events read: 3 added, 0 already there."));
        QCOMPARE(main->doc().events().records().size(), before + 3);
        // The month on screen (August 2020) lists the new day.
        bool listed = false;
        // The list for the screen holds dates and priorities as text. Comparing the priority too
        // shows that the 3 typed in the window reached the record.
        for (const TKListRec &r : main->doc().monthEvents())
            listed = listed || (r.Date == QLatin1String("20200812") && r.Msg == QLatin1String("Drill day") && r.Pri == QLatin1String("3"));
        QVERIFY(listed);

        Gui::Dialogs::Testing::queueFileName(dir + QStringLiteral("/holidays.ics"));
        main->MFileImportIcs->trigger();
        QCOMPARE(Gui::Dialogs::Testing::shown().last().text, QStringLiteral("2 events read: 0 added, 3 already there."));
        QCOMPARE(main->doc().events().records().size(), before + 3);
    }

    // The window offers the system's zone (UTC here) and takes another one:
    // a UTC time lands on that zone's day and clock.
    void zoneChosenInTheWindow_data()
    {
        // An empty zone means the one the window offers is left alone. The call is at 22:30 UTC on
        // 12 August: Tokyo, nine hours ahead, has 7:30 AM on the 13th, and Honolulu, ten hours
        // behind, has 12:30 PM on the 12th. The clock time becomes part of the message.
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("msg");
        QTest::newRow("system's") << QString() << "20200812" << "10:30 PM Late call";
        QTest::newRow("Tokyo") << "Asia/Tokyo" << "20200813" << "7:30 AM Late call";
        QTest::newRow("Honolulu") << "Pacific/Honolulu" << "20200812" << "12:30 PM Late call";
    }
    void zoneChosenInTheWindow()
    {
        QFETCH(QString, zone);
        QFETCH(QString, date);
        QFETCH(QString, msg);
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/call.ics"),
                                       "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:1\r\n"
                                       "DTSTART:20200812T223000Z\r\nSUMMARY:Late call\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"));
        QString offered;
        // The zone offered is read before anything is changed, since the test checks that as well.
        Tarnwick::Testing::setImportFormHandler([&](TIcsImportForm &form) {
            offered = form.cbZone->currentText();
            form.eFromDate->setText(QStringLiteral("1/1/2020"));
            form.eToDate->setText(QStringLiteral("12/31/2020"));
            // A zone missing from the list gives index -1 and an empty current text. The
            // comparison below then returns false, so the import is not accepted with a wrong
            // zone.
            if (!zone.isEmpty())
                form.cbZone->setCurrentIndex(form.cbZone->findText(zone));
            return form.cbZone->currentText() == (zone.isEmpty() ? offered : zone);
        });
        const size_t before = main->doc().events().records().size();
        Gui::Dialogs::Testing::queueFileName(dir + QStringLiteral("/call.ics"));
        main->MFileImportIcs->trigger();
        QCOMPARE(offered, QStringLiteral("UTC"));
        QCOMPARE(main->doc().events().records().size(), before + 1);
        bool found = false;
        // Looks through the whole store rather than the month's list, for a record with both the
        // expected day and the expected message.
        for (const EventRecord &r : main->doc().events().records())
            found = found || (StDateToYMDString(r.date) == date && r.msg == msg);
        QVERIFY2(found, qPrintable(Gui::Dialogs::Testing::shown().last().text));
    }

    // Text still in the messages window's cell editor counts: an import
    // finds it in the store (and, for the same day and message, adds nothing),
    // and an export writes it.
    void typedTextCountsForImportAndExport_data()
    {
        QTest::addColumn<bool>("import");
        QTest::newRow("import") << true;
        QTest::newRow("export") << false;
    }
    void typedTextCountsForImportAndExport()
    {
        QFETCH(bool, import);
        (void)main->doc().changeEvents([&](EventStore &events) {
            // The record whose message is then retyped. This text must be gone from an export,
            // which shows that the typed text took its place and was not added beside it.
            events.insertRecord(DMYToStDate(12, 8, 2020, 0), QStringLiteral("Old text"), QStringLiteral("1"));
            return true;
        });
        main->MEditMsgs->trigger();
        TMsgForm *form = program->messages();
        QVERIFY(form && form->dbgEvents);
        // Moves the window's data to that record, so currentRow() below gives the row to edit.
        QVERIFY(form->cdsEvents->findKey(DMYToStDate(12, 8, 2020, 0)));
        form->dbgEvents->setFocus();
        form->dbgEvents->setCurrentIndex(form->dbgEvents->model()->index(form->cdsEvents->currentRow(), 1));
        // F2 opens the cell's editor as it does for a user. The cast below gives null if no line
        // edit opened, and the test stops there.
        QTest::keyClick(form->dbgEvents, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(form->dbgEvents->indexWidget(form->dbgEvents->currentIndex()));
        QVERIFY(editor);
        // The text is set and no Enter follows, so the editor is still open when the menu action
        // starts. The action itself has to bring the text into the store.
        editor->setText(QStringLiteral("Drill day"));
        if (import) {
            QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/holidays.ics"), kHolidays));
            // August alone, so one event of the file is in range: the drill day, with the same day
            // and message as the text being typed.
            Tarnwick::Testing::setImportFormHandler([](TIcsImportForm &form) {
                form.eFromDate->setText(QStringLiteral("8/1/2020"));
                form.eToDate->setText(QStringLiteral("8/31/2020"));
                return true;
            });
            Gui::Dialogs::Testing::queueFileName(dir + QStringLiteral("/holidays.ics"));
            // Had the typed text been missed, the store would still hold "Old text" and the
            // message would say 1 added instead of 1 already there.
            main->MFileImportIcs->trigger();
            // Independence Day has no day in August.
            QCOMPARE(Gui::Dialogs::Testing::shown().last().text,
                     QStringLiteral("2 events read: 0 added, 1 already there; skipped: 1 outside the range 8/1/2020 "
                                    "to 8/31/2020."));
            int drills = 0;
            // One match shows that the typed text went into the existing record and the import put
            // no second one beside it.
            for (const EventRecord &r : main->doc().events().records())
                drills += r.msg == QLatin1String("Drill day") ? 1 : 0;
            QCOMPARE(drills, 1);
        } else {
            // Queued in the order the export asks: first day, last day, then the file.
            Gui::Dialogs::Testing::queueText(QStringLiteral("8/1/2020"));
            Gui::Dialogs::Testing::queueText(QStringLiteral("8/31/2020"));
            const QString out = dir + QStringLiteral("/out.ics");
            Gui::Dialogs::Testing::queueFileName(out);
            main->MFileExportIcs->trigger();
            const QByteArray text = TestSupport::readFile(out);
            QVERIFY(text.contains("SUMMARY:Drill day\r\n"));
            QVERIFY(!text.contains("Old text"));
        }
    }

    // Refused files never reach the import window and leave the events as
    // they were; libical crashed freeing a tree nested 300,000 deep.
    void badFileKeepsEvents_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        // The length is given because the data ends in zero bytes, at which a plain literal would
        // be cut short.
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10)
                                << "bad.ics: It is not an iCalendar file: it holds binary data.\nNothing was imported.";
        QTest::newRow("nested 300,000 deep")
            << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:a\r\nDTSTART;VALUE=DATE:20200812\r\nSUMMARY:x\r\n"
                   + QByteArray("BEGIN:X-A\r\n").repeated(300000) + QByteArray("END:X-A\r\n").repeated(300000)
                   + "END:VEVENT\r\nEND:VCALENDAR\r\n"
            << "bad.ics: It is not an iCalendar file that can be read: its components are nested more than 10 deep "
               "(line 15).\nNothing was imported.";
    }
    void badFileKeepsEvents()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/bad.ics"), text));
        bool asked = false;
        // Accepts if it is ever called, so a bad file let through would go on to the import and
        // show up in the records as well as in the flag.
        Tarnwick::Testing::setImportFormHandler([&asked](TIcsImportForm &) { return asked = true; });
        // A copy, not a reference: a reference would follow the store and compare equal to itself
        // whatever the import did.
        const std::vector<EventRecord> before = main->doc().events().records();
        Gui::Dialogs::Testing::queueFileName(dir + QStringLiteral("/bad.ics"));
        main->MFileImportIcs->trigger();
        QVERIFY(!asked);
        QCOMPARE(Gui::Dialogs::Testing::shown().last().text, message);
        QCOMPARE(main->doc().events().records(), before);
    }

    // Each day of the export range is checked as its box is left: a wrong
    // one is said at once and asked again, keeping the other.
    void exportChecksEachDayAsItIsLeft_data()
    {
        QTest::addColumn<QStringList>("typed"); // the answers, in order; "" cancels
        QTest::addColumn<QStringList>("shown"); // prompts and messages, in order
        QTest::addColumn<bool>("written");
        const QString done = QStringLiteral("1 event(s) written to out.ics");
        // The wrong answer is followed by its message and then by the same prompt again, so three
        // answers are needed for two days.
        QTest::newRow("From not a date")
            << QStringList{"13/45/2020", "8/1/2020", "8/31/2020"}
            << QStringList{"From:", "\"13/45/2020\" is not a date (M/d/yyyy) from 1600 to 3999.", "From:", "To:", done}
            << true;
        // A real calendar day, refused for its year alone.
        QTest::newRow("From before 1600")
            << QStringList{"8/1/1599", "8/1/2020", "8/31/2020"}
            << QStringList{"From:", "\"8/1/1599\" is not a date (M/d/yyyy) from 1600 to 3999.", "From:", "To:", done}
            << true;
        QTest::newRow("To not a date")
            << QStringList{"8/1/2020", "8/32/2020", "8/31/2020"}
            << QStringList{"From:", "To:", "\"8/32/2020\" is not a date (M/d/yyyy) from 1600 to 3999.", "To:", done}
            << true;
        // Each day is good by itself; the last one is refused against the first, which is kept and
        // not asked for again.
        QTest::newRow("To before From")
            << QStringList{"8/1/2020", "7/31/2020", "8/31/2020"}
            << QStringList{"From:", "To:", "The last day, 7/31/2020, is before the first, 8/1/2020.", "To:", done}
            << true;
        // The list ends with the prompt that was cancelled: no further message, and no file.
        QTest::newRow("cancelled after a wrong day")
            << QStringList{"8/1/2020", "8/32/2020", ""}
            << QStringList{"From:", "To:", "\"8/32/2020\" is not a date (M/d/yyyy) from 1600 to 3999.", "To:"}
            << false;
    }
    void exportChecksEachDayAsItIsLeft()
    {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, shown);
        QFETCH(bool, written);
        (void)main->doc().changeEvents([&](EventStore &events) {
            events.insertRecord(DMYToStDate(12, 8, 2020, 0), QStringLiteral("Inside"), QStringLiteral("1"));
            return true;
        });
        // The second argument tells whether the prompt is accepted; an empty text stands for
        // Cancel.
        for (const QString &text : typed)
            Gui::Dialogs::Testing::queueText(text, !text.isEmpty());
        const QString out = dir + QStringLiteral("/out.ics");
        Gui::Dialogs::Testing::queueFileName(out);
        main->MFileExportIcs->trigger();
        QStringList texts;
        // Prompts and messages are recorded together in the order they appeared, so one comparison
        // checks both the wording and the sequence. The choice of file leaves no entry here.
        for (const Gui::Dialogs::Shown &s : Gui::Dialogs::Testing::shown())
            texts << s.text;
        QCOMPARE(texts, shown);
        QCOMPARE(QFileInfo::exists(out), written);
        if (written) {
            const QByteArray text = TestSupport::readFile(out);
            QVERIFY(text.contains("DTSTART;VALUE=DATE:20200812\r\n"));
        }
    }

    // A large file is read with the progress window up; Cancel there stops
    // before the import window and leaves the events as they were.
    void cancelWhileReading()
    {
        QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n";
        // About 86 bytes an event, some 3.46 million in all, a little over the 3,145,728 checked
        // below. Shortening the event text may need a higher count.
        for (int i = 0; i < 40000; ++i)
            text += "BEGIN:VEVENT\r\nUID:" + QByteArray::number(i) + "\r\nDTSTART;VALUE=DATE:20200812\r\nSUMMARY:Event "
                    + QByteArray::number(i) + "\r\nEND:VEVENT\r\n";
        text += "END:VCALENDAR\r\n";
        QVERIFY(text.size() > 3 * 1024 * 1024);
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/big.ics"), text));
        bool asked = false;
        Tarnwick::Testing::setImportFormHandler([&asked](TIcsImportForm &) { return asked = true; });
        QString label;
        // Set up before the action starts and run by the event loop, which therefore has to turn
        // while the file is being read. It fires once: if the progress window is not up by then,
        // label stays empty and the comparison below fails.
        QTimer::singleShot(0, main, [&] {
            if (auto *progress = main->findChild<QProgressDialog *>(QStringLiteral("IcsReadProgress"))) {
                label = progress->labelText();
                progress->cancel();
            }
        });
        const std::vector<EventRecord> before = main->doc().events().records();
        // A cancelled import must also not make the store look changed, or the user would have
        // unsaved events without having done anything.
        const bool modified = main->doc().events().isModified();
        Gui::Dialogs::Testing::queueFileName(dir + QStringLiteral("/big.ics"));
        main->MFileImportIcs->trigger();
        QCOMPARE(label, QStringLiteral("Reading big.ics..."));
        QVERIFY(!asked);
        QCOMPARE(Gui::Dialogs::Testing::shown().last().text, QStringLiteral("Import cancelled; nothing was changed."));
        QCOMPARE(main->doc().events().records(), before);
        QCOMPARE(main->doc().events().isModified(), modified);
    }

    // One event on each side of the last day asked for. The count in the message and the text of
    // the file must both leave out the one of 1 January 2021.
    void exportWritesTheRange()
    {
        (void)main->doc().changeEvents([&](EventStore &events) {
            events.insertRecord(DMYToStDate(12, 8, 2020, 0), QStringLiteral("Inside"), QStringLiteral("1"));
            return true;
        });
        (void)main->doc().changeEvents([&](EventStore &events) {
            events.insertRecord(DMYToStDate(1, 1, 2021, 0), QStringLiteral("Outside"), QStringLiteral("1"));
            return true;
        });
        Gui::Dialogs::Testing::queueText(QStringLiteral("8/1/2020"));
        Gui::Dialogs::Testing::queueText(QStringLiteral("8/31/2020"));
        const QString out = dir + QStringLiteral("/out.ics");
        Gui::Dialogs::Testing::queueFileName(out);
        main->MFileExportIcs->trigger();
        QCOMPARE(Gui::Dialogs::Testing::shown().last().text, QStringLiteral("1 event(s) written to out.ics"));
        const QByteArray text = TestSupport::readFile(out);
        QVERIFY(text.contains("SUMMARY:Inside\r\n"));
        QVERIFY(!text.contains("Outside"));
        QVERIFY(text.contains("X-WR-CALNAME:Crew\r\n"));
    }

    // Reports > Export My Duty... by its keys (Alt+R, E): the range asked
    // as File > Export iCalendar... asks it, a file chosen, and the member's
    // working days written: 2 and 11 August own shifts, the 4th traded off,
    // the 12th a trade worked, the 13th a shift and 5 hours of overtime, the
    // 15th leave, the 17th a shift; six events on five days.
    void exportMyDutyByKeys()
    {
        // The export starts from the member's plan and the rotation; without a plan it is refused,
        // as exportMyDutyRefuses() checks.
        QVERIFY(main->doc().setMemberPlan(crewPlan()).ok);
        Gui::Dialogs::Testing::queueText(QStringLiteral("8/1/2020"));
        Gui::Dialogs::Testing::queueText(QStringLiteral("8/17/2020"));
        const QString out = dir + QStringLiteral("/duty.ics");
        Gui::Dialogs::Testing::queueFileName(out);
        // The key goes to the widget with the focus, and the application has one only while a
        // window of its is active, hence the wait.
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::AltModifier);
        // E is sent to the menu itself, so the menu has to be open first.
        QVERIFY(QTest::qWaitFor([&] { return main->MReports->isVisible(); }));
        QTest::keyClick(main->MReports, Qt::Key_E);
        // The prompts for the two days are recorded too, so waiting for just any entry would stop
        // too early. The closing message is known by the word "written".
        QVERIFY(QTest::qWaitFor([&] { return !Gui::Dialogs::Testing::shown().isEmpty()
                                             && Gui::Dialogs::Testing::shown().last().text.contains("written"); }));
        QStringList texts;
        for (const Gui::Dialogs::Shown &shown : Gui::Dialogs::Testing::shown())
            texts << shown.text;
        // Six events on five days because the 13th has two, its shift and its overtime.
        QCOMPARE(texts, (QStringList{"From:", "To:", "6 event(s) on 5 working day(s) written to duty.ics"}));
        QCOMPARE(Gui::Dialogs::Testing::shown().first().title, QStringLiteral("Export My Duty"));
        const Gui::Dialogs::FileDialogSetup &asked = Gui::Dialogs::Testing::lastFileDialog();
        QVERIFY(asked.save);
        QCOMPARE(asked.defaultSuffix, QStringLiteral("ics"));
        // The 4th and the 15th are missing, being traded off and on leave, and the range ends
        // before A's next shift on the 22nd. On the 13th the shift comes before the overtime.
        QCOMPARE(eventsIn(TestSupport::readFile(out)),
                 (QStringList{"2020-08-02 Shift A", "2020-08-11 Shift A", "2020-08-12 Trade for Colleague 1",
                              "2020-08-13 Shift A", "2020-08-13 Overtime 5 h", "2020-08-17 Shift A"}));
        // No temporary file is left beside it.
        QCOMPARE(QDir(dir).entryList({QStringLiteral("duty*")}, QDir::Files), QStringList{"duty.ics"});
    }

    // Nothing is written over what the export may not touch, and each time
    // the message says why: no plan yet, the plan itself, the schedule file,
    // the event file, a read-only file.
    void exportMyDutyRefuses_data()
    {
        // The first three targets are files whose paths the program decides, so the row holds a
        // word for them and the test asks the document for the path.
        QTest::addColumn<QString>("target"); // "plan", "schedule", "events", or a file name in the folder
        QTest::addColumn<bool>("plan");
        QTest::addColumn<QString>("message"); // the start of the last message
        QTest::newRow("no plan") << "duty.ics" << false << "No duty plan yet: make one with Settings > My Duty...";
        QTest::newRow("the plan") << "plan" << true << "is the plan";
        QTest::newRow("the schedule") << "schedule" << true << "is the schedule file";
        QTest::newRow("the events, not saved yet") << "events" << true << "is the event file";
        QTest::newRow("read-only") << "locked.ics" << true << "File: locked.ics is Read-Only";
    }
    void exportMyDutyRefuses()
    {
        QFETCH(QString, target);
        QFETCH(bool, plan);
        QFETCH(QString, message);
        if (plan)
            QVERIFY(main->doc().setMemberPlan(crewPlan()).ok);
        QString path = dir + QLatin1Char('/') + target;
        if (target == QLatin1String("plan"))
            path = main->doc().memberPlanPath();
        else if (target == QLatin1String("schedule"))
            path = main->doc().locations().ScheduleFile;
        else if (target == QLatin1String("events"))
            path = main->doc().locations().EventFile;
        // The file gets known contents before it is made read-only, so a write that got through
        // would be seen in the bytes compared at the end.
        if (target == QLatin1String("locked.ics")) {
            QVERIFY(TestSupport::writeFile(path, "kept"));
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
        }
        const QByteArray before = TestSupport::readFile(path);
        Gui::Dialogs::Testing::queueText(QStringLiteral("8/1/2020"));
        Gui::Dialogs::Testing::queueText(QStringLiteral("8/31/2020"));
        Gui::Dialogs::Testing::queueFileName(path);
        // Overwriting is agreed to, so that a refusal comes from the export's own check and not
        // from a question answered No.
        Gui::Dialogs::Testing::queueAnswer(Gui::Dialogs::Answer::Yes); // overwrite
        main->MReportsExportMyDuty->trigger();
        QVERIFY(!Gui::Dialogs::Testing::shown().isEmpty());
        const QString last = Gui::Dialogs::Testing::shown().last().text;
        // Some messages begin with the file's name, so the expected words may also stand further
        // in.
        QVERIFY2(last.startsWith(message) || last.contains(message), qPrintable(last));
        QCOMPARE(TestSupport::readFile(path), before);
        // One entry in all means the missing plan was reported before the prompts for the days.
        if (!plan)
            QCOMPARE(Gui::Dialogs::Testing::shown().size(), 1); // not asked for dates first
        // Makes the read-only file writable again. It runs for the other rows too; where the
        // target does not exist the call just fails, and its result is not looked at.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
};

TK_TEST_CLASS(IcsWindowTests)
#include "tst_icswindow.moc"
