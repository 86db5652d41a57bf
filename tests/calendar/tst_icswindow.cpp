// File > Import iCalendar... and Export iCalendar... driven as a user drives
// them: the file chosen, the import window filled in, the month's events and
// the message afterwards; a bad file leaves the events as they were.
#include "TestSupport.h"
#include "ProgramFixture.h"
#include "calendar/IcsWindow.h"
#include "calendar/Program.h"
#include "events/Msgs.h"
#include "gui/Dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <memory>

using namespace Core;

using namespace Tarnwick;

namespace {

QString freshFolder(const char *name)
{
    const QString dir = TestSupport::scratchDir() + QStringLiteral("/icswindow/") + QLatin1String(name);
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir;
}

const QByteArray kHolidays = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nX-WR-CALNAME:Holidays\r\n"
                             "BEGIN:VEVENT\r\nUID:1\r\nDTSTART;VALUE=DATE:20200704\r\nRRULE:FREQ=YEARLY\r\n"
                             "SUMMARY:Independence Day\r\nEND:VEVENT\r\n"
                             "BEGIN:VEVENT\r\nUID:2\r\nDTSTART;VALUE=DATE:20200812\r\nSUMMARY:Drill day\r\nEND:VEVENT\r\n"
                             "END:VCALENDAR\r\n";

} // namespace

class IcsWindowTests : public QObject {
    Q_OBJECT
    QString dir;
    std::unique_ptr<TarnwickProgram> program;
    TMainForm *main = nullptr;

private slots:
    void init()
    {
        dir = freshFolder(QTest::currentTestFunction());
        program = CalendarTest::startProgram(dir, QStringLiteral("8/12/2020"));
        main = &program->main();
        Gui::Dialogs::Testing::clear();
    }
    void cleanup()
    {
        IcsTesting::setImportFormHandler({});
        main = nullptr;
        program.reset();
    }

    void importShowsFileAndAddsOnce()
    {
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/holidays.ics"), kHolidays));
        QStringList seen;
        IcsTesting::setImportFormHandler([&seen](TIcsImportForm &form) {
            seen << form.lblCalendar->text() << form.lblEvents->text() << form.lblDates->text();
            form.eFromDate->setText(QStringLiteral("1/1/2020"));
            form.eToDate->setText(QStringLiteral("12/31/2021"));
            form.ePriority->setText(QStringLiteral("3"));
            return true;
        });
        const size_t before = main->doc().events().records().size();
        Gui::Dialogs::Testing::queueFileName(dir + QStringLiteral("/holidays.ics"));
        main->MFileImportIcs->trigger();
        QCOMPARE(seen, (QStringList{"Holidays", "2", "7/4/2020 to 8/12/2020, some repeat without end"}));
        QCOMPARE(Gui::Dialogs::Testing::shown().last().text, QStringLiteral("2 events read: 3 added, 0 already there."));
        QCOMPARE(main->doc().events().records().size(), before + 3);
        // The month on screen (August 2020) lists the new day.
        bool listed = false;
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
        IcsTesting::setImportFormHandler([&](TIcsImportForm &form) {
            offered = form.cbZone->currentText();
            form.eFromDate->setText(QStringLiteral("1/1/2020"));
            form.eToDate->setText(QStringLiteral("12/31/2020"));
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
        main->doc().events().insertRecord(DMYToStDate(12, 8, 2020, 0), QStringLiteral("Old text"), QStringLiteral("1"));
        main->MEditMsgs->trigger();
        TMsgForm *form = program->messages();
        QVERIFY(form && form->dbgEvents);
        QVERIFY(form->cdsEvents->findKey(DMYToStDate(12, 8, 2020, 0)));
        form->dbgEvents->setFocus();
        form->dbgEvents->setCurrentIndex(form->dbgEvents->model()->index(form->cdsEvents->currentRow(), 1));
        QTest::keyClick(form->dbgEvents, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(form->dbgEvents->indexWidget(form->dbgEvents->currentIndex()));
        QVERIFY(editor);
        editor->setText(QStringLiteral("Drill day"));
        if (import) {
            QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/holidays.ics"), kHolidays));
            IcsTesting::setImportFormHandler([](TIcsImportForm &form) {
                form.eFromDate->setText(QStringLiteral("8/1/2020"));
                form.eToDate->setText(QStringLiteral("8/31/2020"));
                return true;
            });
            Gui::Dialogs::Testing::queueFileName(dir + QStringLiteral("/holidays.ics"));
            main->MFileImportIcs->trigger();
            QCOMPARE(Gui::Dialogs::Testing::shown().last().text, QStringLiteral("2 events read: 0 added, 1 already there."));
            int drills = 0;
            for (const EventRecord &r : main->doc().events().records())
                drills += r.msg == QLatin1String("Drill day") ? 1 : 0;
            QCOMPARE(drills, 1);
        } else {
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

    void badFileKeepsEvents()
    {
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/bad.ics"), QByteArray("\x89PNG\r\n\x1a\n\0\0", 10)));
        bool asked = false;
        IcsTesting::setImportFormHandler([&asked](TIcsImportForm &) { return asked = true; });
        const std::vector<EventRecord> before = main->doc().events().records();
        Gui::Dialogs::Testing::queueFileName(dir + QStringLiteral("/bad.ics"));
        main->MFileImportIcs->trigger();
        QVERIFY(!asked);
        QCOMPARE(Gui::Dialogs::Testing::shown().last().text,
                 QStringLiteral("bad.ics: It is not an iCalendar file: it holds binary data.\nNothing was imported."));
        QCOMPARE(main->doc().events().records(), before);
    }

    void exportWritesTheRange()
    {
        main->doc().events().insertRecord(DMYToStDate(12, 8, 2020, 0), QStringLiteral("Inside"), QStringLiteral("1"));
        main->doc().events().insertRecord(DMYToStDate(1, 1, 2021, 0), QStringLiteral("Outside"), QStringLiteral("1"));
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
};

TK_TEST_CLASS(IcsWindowTests)
#include "tst_icswindow.moc"
