// The calendar document's schedule and event files changed by another
// program while it runs: taken when nothing here is unsaved, asked about when
// settings are, merged at the next write when events are; its own writes are
// never read back; a file that cannot be read leaves the one in use. The
// files are changed the way other programs change them: a temporary file
// renamed over the file, in place, removed and made again.
#include "ProgramFixture.h"
#include "TestSupport.h"
#include "events/CalendarDocument.h"
#include "calendar/CalGrid.h"
#include "events/FileWatch.h"
#include "core/ProfileFile.h"
#include "events/EventAccess.h"
#include "events/EventFile.h"
#include "gui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>

using namespace Core;
using namespace Tarnwick;

namespace {
StDate D(int d, int m, int y) { return DMYToStDate(d, m, y, 0); }

QString folder(const QString &name)
{
    const QString dir = TestSupport::scratchDir() + QStringLiteral("/filewatch/") + name;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir;
}

// Long enough for the watch to have reported and the document to have looked.
void settle() { QTest::qWait(4 * FileWatch::SettleMs); }

// A three-platoon rotation of three days from 1 January 2025: on 10 January
// (nine days on) the rotation's first letter is on duty.
QByteArray schedule(const char *rotation, const QByteArray &more = {})
{
    return QByteArray("[Shift Schedule]\nNumberOfPlatoons=3\nDaysInRotation=3\nShiftRotation=") + rotation
        + "\nStartDate=1/1/2025\n" + more;
}

// As every save of the suite writes: a temporary file beside it, renamed over it.
bool replaceByRename(const QString &path, const QByteArray &bytes)
{
    const QString temporary = path + QStringLiteral(".new");
    return TestSupport::writeFile(temporary, bytes)
        && std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) == 0;
}

bool writeInPlace(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    f.resize(0);
    return f.write(bytes) == bytes.size();
}

enum class Writer { Rename, InPlace, RemoveThenMake };

bool writeAs(Writer how, const QString &path, const QByteArray &bytes)
{
    switch (how) {
    case Writer::Rename:
        return replaceByRename(path, bytes);
    case Writer::InPlace:
        return writeInPlace(path, bytes);
    case Writer::RemoveThenMake:
        if (!QFile::remove(path))
            return false;
        settle(); // seen gone first: the settings in use stay meanwhile
        return TestSupport::writeFile(path, bytes);
    }
    return false;
}

// The document as the program has it, without windows: the schedule file
// read and applied (the main window's part done here), the event file open.
struct WatchedDocument {
    std::unique_ptr<CalendarDocument> doc;
    QString ini, events;
    std::unique_ptr<QSignalSpy> loaded, notices;

    explicit WatchedDocument(const QString &dir, const QByteArray &iniBytes,
                             const std::vector<EventRecord> &records = {})
    {
        ini = dir + QStringLiteral("/Tarnwick.ini");
        events = dir + QStringLiteral("/Crew.cds");
        TestSupport::writeFile(ini, iniBytes);
        if (!records.empty())
            EventFile::write(events, records, EvtRptName, nullptr);
        doc = std::make_unique<CalendarDocument>(StartupOptions{});
        DataLocations loc;
        loc.ScheduleFile = ini;
        loc.ScheduleFolder = dir;
        loc.EventFile = events;
        loc.EventFolder = dir;
        doc->setLocations(loc);
        CalendarDocument *d = doc.get();
        QObject::connect(d, &CalendarDocument::settingsLoaded, d, [d] {
            d->applySchedule();
            d->notifySettingsApplied();
        });
        (void)doc->loadSettings(ini, true);
        doc->applySchedule();
        doc->notifySettingsApplied();
        (void)doc->open(D(3, 1, 2025));
        loaded = std::make_unique<QSignalSpy>(d, &CalendarDocument::settingsLoaded);
        notices = std::make_unique<QSignalSpy>(d, &CalendarDocument::notice);
    }
    QChar onDuty() const { return doc->schedule().PlatoonOnDuty(D(10, 1, 2025)); }
};

std::vector<EventRecord> fileEvents(const QString &path)
{
    std::vector<EventRecord> out;
    EventFile::read(path, out, nullptr);
    return out;
}

bool holds(const EventStore &store, const QString &msg)
{
    for (const EventRecord &r : store.records())
        if (r.msg == msg)
            return true;
    return false;
}
} // namespace

class FileWatchTests : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Gui::Dialogs::Testing::clear(); }

    // No settings unsaved: the other program's schedule is in use once its
    // save has settled, read once however many notifications it gave.
    void scheduleChangedElsewhereIsTaken_data()
    {
        QTest::addColumn<Writer>("how");
        QTest::newRow("replaced by rename") << Writer::Rename;
        QTest::newRow("written in place") << Writer::InPlace;
        QTest::newRow("removed, then made again") << Writer::RemoveThenMake;
    }
    void scheduleChangedElsewhereIsTaken()
    {
        QFETCH(Writer, how);
        WatchedDocument w(folder(QStringLiteral("taken")), schedule("ABC"));
        QCOMPARE(w.onDuty(), QChar(u'A'));
        QVERIFY(!w.doc->hasUnsavedSettings());
        QVERIFY(writeAs(how, w.ini, schedule("CAB", "[Config]\nShowGrid=0\n")));
        QTRY_COMPARE(w.onDuty(), QChar(u'C'));
        QCOMPARE(w.doc->settings().ShiftRotation, QStringLiteral("CAB"));
        QVERIFY(!w.doc->settings().ShowGrid); // all settings: the mode File > Ini File reads in
        settle();
        QCOMPARE(w.loaded->size(), 1);
        QCOMPARE(w.notices->size(), 0);
        // Watched still, after the file it watched was replaced.
        QVERIFY(replaceByRename(w.ini, schedule("BCA")));
        QTRY_COMPARE(w.onDuty(), QChar(u'B'));
    }

    // Started on no schedule file: the name it would make is its own
    // program's ("tarnwick.ini"), and the editor makes "Tarnwick.ini", the
    // same file by the rule that finds it whatever its case. That file is
    // taken, watched from then on, and Save Settings writes into it.
    void scheduleMadeUnderAnotherCaseIsTaken()
    {
        const QString dir = folder(QStringLiteral("case"));
        CalendarDocument doc{StartupOptions{}};
        DataLocations loc;
        loc.ScheduleFile = dir + QStringLiteral("/tarnwick.ini");
        loc.ScheduleFolder = dir;
        loc.EventFile = dir + QStringLiteral("/tarnwick.cds");
        loc.EventFolder = dir;
        doc.setLocations(loc);
        QObject::connect(&doc, &CalendarDocument::settingsLoaded, &doc, [&doc] {
            doc.applySchedule();
            doc.notifySettingsApplied();
        });
        doc.applySchedule();
        doc.notifySettingsApplied();
        (void)doc.open(D(3, 1, 2025));
        const auto onDuty = [&doc] { return doc.schedule().PlatoonOnDuty(D(10, 1, 2025)); };
        const QString made = dir + QStringLiteral("/Tarnwick.ini");
        QVERIFY(replaceByRename(made, schedule("CAB")));
        QTRY_COMPARE(onDuty(), QChar(u'C'));
        QCOMPARE(doc.locations().ScheduleFile, made);
        QVERIFY(replaceByRename(made, schedule("BCA")));
        QTRY_COMPARE(onDuty(), QChar(u'B'));
        SaveWindowFacts facts;
        facts.width = 640;
        facts.height = 480;
        QVERIFY(doc.saveSettings(facts, nullptr).ok);
        QVERIFY(TestSupport::readFile(made).contains("FormWidth=640"));
        QVERIFY(TestSupport::readFile(made).contains("ShiftRotation=BCA"));
        QCOMPARE(QDir(dir).entryList({QStringLiteral("*.ini")}, QDir::Files),
                 QStringList{QStringLiteral("Tarnwick.ini")});
    }

    // Its own Save Settings is not read back as another program's change,
    // and does not stop the watch.
    void ownSaveIsNotTakenBack()
    {
        WatchedDocument w(folder(QStringLiteral("own")), schedule("ABC"));
        Settings s = w.doc->settings();
        s.CenterDate = !s.CenterDate;
        w.doc->setSettings(s);
        QVERIFY(w.doc->hasUnsavedSettings());
        SaveWindowFacts facts;
        facts.width = 640;
        facts.height = 480;
        QVERIFY(w.doc->saveSettings(facts, nullptr).ok);
        QVERIFY(!w.doc->hasUnsavedSettings());
        QVERIFY(TestSupport::readFile(w.ini).contains("FormWidth=640"));
        settle();
        QCOMPARE(w.loaded->size(), 0);
        QVERIFY(replaceByRename(w.ini, schedule("CAB")));
        QTRY_COMPARE(w.onDuty(), QChar(u'C'));
    }

    // The print images' and wallet margins' Save buttons write a few keys
    // into the schedule file: with settings unsaved here, that write is not
    // taken for another program's (no question, nothing read back), while a
    // later change by another program still is.
    void ownKeyWritesAreNotTakenBack()
    {
        WatchedDocument w(folder(QStringLiteral("own-keys")), schedule("ABC"));
        Settings s = w.doc->settings();
        s.CenterDate = !s.CenterDate;
        s.WalPortTop = 7;
        w.doc->setSettings(s);
        QVERIFY(w.doc->hasUnsavedSettings());
        bool asked = false;
        w.doc->setAskTakeChangedSchedule([&asked](const QString &) { return asked = true; });
        QVERIFY(w.doc->writeScheduleKeys([&s](ProfileFile &ini) { WriteWalletMargins(ini, s); }).ok);
        QVERIFY(TestSupport::readFile(w.ini).contains("WalPortTop=7"));
        settle();
        w.doc->checkScheduleFile();
        QVERIFY(!asked);
        QCOMPARE(w.loaded->size(), 0);
        QVERIFY(w.doc->hasUnsavedSettings());
        QVERIFY(replaceByRename(w.ini, schedule("CAB")));
        QTRY_VERIFY(asked);
    }

    // Settings unsaved here: asked. Yes takes the file's; No keeps these,
    // and Save Settings then writes this program's keys into the other
    // program's file one by one, its rotation left as it wrote it.
    void unsavedSettingsAsk_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes: the file's") << true;
        QTest::newRow("No: its own") << false;
    }
    void unsavedSettingsAsk()
    {
        QFETCH(bool, yes);
        const QString dir = folder(QStringLiteral("ask"));
        auto program = CalendarTest::startProgram(dir, QStringLiteral("1/10/2025"));
        CalendarDocument &doc = program->document();
        const QString ini = doc.locations().ScheduleFile;
        // The program started on an empty file: the example rotation is in use.
        const QChar before = doc.schedule().PlatoonOnDuty(D(10, 1, 2025));
        program->main().MSettingsShowGrid->trigger();
        const bool grid = doc.settings().ShowGrid;
        QVERIFY(doc.hasUnsavedSettings());
        Gui::Dialogs::Testing::clear();
        Gui::Dialogs::Testing::queueAnswer(yes ? Gui::Dialogs::Answer::Yes : Gui::Dialogs::Answer::No);
        QVERIFY(replaceByRename(ini, schedule("BCA", "[Config]\nCenterDate=0\n")));
        QTRY_COMPARE(Gui::Dialogs::Testing::shown().size(), 1);
        QVERIFY(Gui::Dialogs::Testing::shown()[0].text.contains(QStringLiteral("Tarnwick.ini")));
        if (yes) {
            QCOMPARE(doc.schedule().PlatoonOnDuty(D(10, 1, 2025)), QChar(u'B'));
            QCOMPARE(doc.settings().ShowGrid, !grid);
            QVERIFY(!doc.hasUnsavedSettings());
        } else {
            QCOMPARE(doc.schedule().PlatoonOnDuty(D(10, 1, 2025)), before);
            QCOMPARE(doc.settings().ShowGrid, grid);
            program->main().SaveSettings();
            const QByteArray written = TestSupport::readFile(ini);
            QVERIFY2(written.contains("ShiftRotation=BCA"), written.constData());
            QVERIFY(written.contains(grid ? "ShowGrid=1" : "ShowGrid=0"));
        }
        settle();
        // Neither the answered version nor its own save is asked about again.
        QCOMPARE(Gui::Dialogs::Testing::shown().size(), 1);
    }

    // The month on the screen follows: the current day, 10 January 2025
    // (a Friday: second row, sixth column), is filled with the colour of
    // the platoon on duty, A's red before and C's green after.
    void theMonthShowsTheNewRotation()
    {
        const QByteArray colours = "[Config]\nCenterDate=0\n[Colors]\nBkGr=White\nAPlt=Red\nBPlt=Blue\nCPlt=Lime\n";
        auto program = CalendarTest::startProgram(folder(QStringLiteral("month")), QStringLiteral("1/10/2025"),
                                                  schedule("ABC", colours));
        TCalGrid *grid = program->main().dgCal;
        const auto currentDay = [grid] {
            const QImage img = grid->grab().toImage();
            const int cw = grid->colWidth(), rh = grid->rowHeight();
            return img.pixelColor(5 * cw + cw - 3, 1 * rh + rh - 3);
        };
        QCOMPARE(currentDay(), QColor(255, 0, 0));
        QVERIFY(replaceByRename(program->document().locations().ScheduleFile, schedule("CAB", colours)));
        QTRY_COMPARE(currentDay(), QColor(0, 255, 0));
        QCOMPARE(Gui::Dialogs::Testing::shown().size(), 0);
    }

    // A version that cannot be taken leaves the one in use and is said
    // once; a file half written in place is waited out without a word.
    void unreadableScheduleKeepsTheOneInUse()
    {
        WatchedDocument w(folder(QStringLiteral("bad")), schedule("ABC"));
        const QByteArray bad = "[Shift Schedule]\nNumberOfPlatoons=3\nDaysInRotation=3\nShiftRotation=CAB\n"
                               "StartDate=31/31/31x\n";
        QVERIFY(replaceByRename(w.ini, bad));
        QTRY_COMPARE(w.notices->size(), 1);
        QVERIFY(w.notices->at(0).at(0).toString().contains(QStringLiteral("31/31/31x")));
        QVERIFY(replaceByRename(w.ini, bad)); // the same again: a new file, nothing new to say
        settle();
        QCOMPARE(w.notices->size(), 1);
        QCOMPARE(w.onDuty(), QChar(u'A'));
        // Emptied by a writer that writes in place, its new text not there yet.
        QVERIFY(writeInPlace(w.ini, QByteArray()));
        settle();
        QVERIFY(writeInPlace(w.ini, "[Config]\nShowGrid=0\n"));
        settle();
        QCOMPARE(w.onDuty(), QChar(u'A'));
        QCOMPARE(w.loaded->size(), 0);
        QCOMPARE(w.notices->size(), 1);
        QVERIFY(writeInPlace(w.ini, schedule("CAB")));
        QTRY_COMPARE(w.onDuty(), QChar(u'C'));
    }

    // The event file changed by another program: read again when nothing
    // here is unsaved (the month's list follows); with unsaved edits the
    // next write takes its changes in beside them.
    void eventFileChangedElsewhere_data()
    {
        QTest::addColumn<bool>("unsaved");
        QTest::newRow("no unsaved edits: read again") << false;
        QTest::newRow("unsaved edits: merged at the write") << true;
    }
    void eventFileChangedElsewhere()
    {
        QFETCH(bool, unsaved);
        const std::vector<EventRecord> start{{D(3, 1, 2025), QStringLiteral("Pump check")}};
        WatchedDocument w(folder(QStringLiteral("events")), schedule("ABC"), start);
        const EventStore &store = w.doc->events();
        QSignalSpy changed(w.doc.get(), &CalendarDocument::eventsChanged);
        if (unsaved)
            (void)w.doc->changeEvents([](EventStore &events) {
                events.insertRecord(D(4, 1, 2025), QStringLiteral("Ours"));
                return true;
            });
        std::vector<EventRecord> theirs = start;
        theirs.push_back({D(5, 1, 2025), QStringLiteral("Theirs")});
        QVERIFY(EventFile::write(w.events, theirs, EvtRptName, nullptr)); // by rename, as every save
        if (!unsaved) {
            QTRY_VERIFY(holds(store, QStringLiteral("Theirs")));
            QVERIFY(!store.isModified());
            QCOMPARE(changed.size(), 1);
            bool listed = false;
            for (const TKListRec &r : w.doc->monthEvents(D(5, 1, 2025)))
                listed = listed || r.Msg == QStringLiteral("Theirs");
            QVERIFY(listed);
            // Its own write is not read again.
            QVERIFY(w.doc->changeEvents([](EventStore &events) {
                events.insertRecord(D(6, 1, 2025), QStringLiteral("Written here"));
                return events.writeOwnFile();
            }));
            changed.clear();
            settle();
            QCOMPARE(changed.size(), 0);
            return;
        }
        settle();
        QVERIFY(!holds(store, QStringLiteral("Theirs")));
        QVERIFY(holds(store, QStringLiteral("Ours")));
        QVERIFY(w.doc->close().ok);
        QStringList messages;
        for (const EventRecord &r : fileEvents(w.events))
            messages << r.msg;
        QCOMPARE(messages, (QStringList{QStringLiteral("Pump check"), QStringLiteral("Ours"), QStringLiteral("Theirs")}));
        QCOMPARE(w.doc->takeDiskChanges().added, 1);
    }

    // An edit being typed in the messages window holds the file back until
    // it is given up; then the file is read.
    void editInProgressHoldsTheFileBack()
    {
        const std::vector<EventRecord> start{{D(3, 1, 2025), QStringLiteral("Pump check")}};
        WatchedDocument w(folder(QStringLiteral("editing")), schedule("ABC"), start);
        bool editing = true;
        w.doc->setEditInProgress([&editing] { return editing; });
        std::vector<EventRecord> theirs = start;
        theirs.push_back({D(5, 1, 2025), QStringLiteral("Theirs")});
        QVERIFY(EventFile::write(w.events, theirs, EvtRptName, nullptr));
        settle();
        QVERIFY(!holds(w.doc->events(), QStringLiteral("Theirs")));
        editing = false;
        QTRY_VERIFY(holds(w.doc->events(), QStringLiteral("Theirs")));
        QVERIFY(!w.doc->events().isModified());
    }

    // An event file that cannot be read now leaves the events shown, said once.
    void unreadableEventFileKeepsTheEvents()
    {
        const std::vector<EventRecord> start{{D(3, 1, 2025), QStringLiteral("Pump check")}};
        WatchedDocument w(folder(QStringLiteral("badevents")), schedule("ABC"), start);
        QVERIFY(replaceByRename(w.events, "not an event file at all"));
        QTRY_COMPARE(w.notices->size(), 1);
        QVERIFY(w.notices->at(0).at(0).toString().contains(QStringLiteral("Crew.cds")));
        QVERIFY(replaceByRename(w.events, "not an event file at all"));
        settle();
        QCOMPARE(w.notices->size(), 1);
        QVERIFY(holds(w.doc->events(), QStringLiteral("Pump check")));
        QCOMPARE(w.doc->events().fileName(), w.events);
    }
};

TK_TEST_CLASS(FileWatchTests)
#include "tst_filewatch.moc"
