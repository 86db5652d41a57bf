// The calendar document on its own, without any window: the event file's
// open and close, the month's events, dates and print options.
#include "TestSupport.h"
#include "events/CalendarDocument.h"
#include "events/EventView.h"
#include "events/EventAccess.h"
#include "events/EventFile.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace Core;

using namespace Tarnwick;

namespace {
StDate D(int d, int m, int y) { return DMYToStDate(d, m, y, 0); }

QString folder(const QString &name)
{
    const QString dir = TestSupport::scratchDir() + QStringLiteral("/document/") + name;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir;
}

std::vector<EventRecord> readEvents(const QString &path)
{
    std::vector<EventRecord> out;
    QString error;
    EventFile::read(path, out, &error);
    return out;
}

// A document on dir/Crew.cds holding `records` (the file is not made when empty).
std::unique_ptr<CalendarDocument> documentOn(const QString &dir, const std::vector<EventRecord> &records)
{
    auto doc = std::make_unique<CalendarDocument>(StartupOptions{});
    DataLocations loc;
    loc.EventFile = dir + QStringLiteral("/Crew.cds");
    loc.EventFolder = dir;
    doc->setLocations(loc);
    if (!records.empty()) {
        QString error;
        EventFile::write(loc.EventFile, records, EvtRptName, &error);
    }
    return doc;
}
} // namespace

class DocumentTests : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { EventFile::Testing::setBeforeCommitHook({}); }

    // A missing event file is made at once with its creation marker; closing
    // an unchanged store writes nothing.
    void openCreatesThenCloseWritesOnlyChanges()
    {
        const QString dir = folder(QStringLiteral("create"));
        auto doc = documentOn(dir, {});
        QSignalSpy changed(doc.get(), &CalendarDocument::eventsChanged);
        QVERIFY(doc->open(D(3, 2, 2021)).ok);
        QCOMPARE(changed.size(), 1);
        const auto made = readEvents(doc->locations().EventFile);
        QCOMPARE(made.size(), size_t(1));
        QCOMPARE(made[0].msg, QStringLiteral("Created: Crew.cds"));
        QVERIFY(doc->close().ok);
        QVERIFY(!doc->isOpen());
        QVERIFY(doc->open(D(4, 2, 2021)).ok);
        int writes = 0;
        EventFile::Testing::setBeforeCommitHook([&writes] { ++writes; return true; });
        QVERIFY(doc->close().ok);
        QCOMPARE(writes, 0);
    }

    // A change through the document is announced once, after it is made (an
    // observer reading the month's list in its slot sees it), and only when
    // the change says it changed something; the close then writes it.
    void eventChangesAreAnnouncedOnce()
    {
        const QString dir = folder(QStringLiteral("change"));
        auto doc = documentOn(dir, {});
        QVERIFY(doc->open(D(3, 2, 2021)).ok);
        QList<int> seen; // events in February when each announcement came
        QObject::connect(doc.get(), &CalendarDocument::eventsChanged, doc.get(),
                         [&] { seen.append(int(doc->monthEvents(D(10, 2, 2021)).size())); });
        const int before = int(doc->monthEvents(D(10, 2, 2021)).size());
        QVERIFY(doc->changeEvents([](EventStore &events) {
            events.insertRecord(D(10, 2, 2021), QStringLiteral("Drill"), QStringLiteral("1"));
            events.insertRecord(D(11, 2, 2021), QStringLiteral("Inspection"), QStringLiteral("1"));
            return true;
        }));
        QCOMPARE(seen, QList<int>{before + 2});
        QVERIFY(!doc->changeEvents([](EventStore &) { return false; }));
        QCOMPARE(seen.size(), 1);
        QVERIFY(doc->close().ok);
        QStringList written;
        for (const EventRecord &r : readEvents(doc->locations().EventFile))
            written << r.msg;
        QVERIFY(written.contains(QStringLiteral("Drill")));
        QVERIFY(written.contains(QStringLiteral("Inspection")));
    }

    // The events written at the end are the store's; destroying the document
    // without closing it writes nothing.
    void onlyCloseWrites()
    {
        const QString dir = folder(QStringLiteral("close"));
        auto doc = documentOn(dir, {{D(1, 3, 2021), QStringLiteral("Drill"), QStringLiteral("1"), {}}});
        QVERIFY(doc->open(D(3, 2, 2021)).ok);
        (void)doc->changeEvents([&](EventStore &events) {
            events.insertRecord(D(2, 3, 2021), QStringLiteral("Hose test"), QStringLiteral("1"));
            return true;
        });
        doc.reset();
        QCOMPARE(readEvents(dir + QStringLiteral("/Crew.cds")).size(), size_t(1));

        doc = documentOn(dir, {});
        QVERIFY(doc->open(D(3, 2, 2021)).ok);
        (void)doc->changeEvents([&](EventStore &events) {
            events.insertRecord(D(2, 3, 2021), QStringLiteral("Hose test"), QStringLiteral("1"));
            return true;
        });
        QVERIFY(doc->close().ok);
        const auto onDisk = readEvents(dir + QStringLiteral("/Crew.cds"));
        QCOMPARE(onDisk.size(), size_t(2));
        QCOMPARE(onDisk[1].msg, QStringLiteral("Hose test"));
    }

    // A close that cannot write keeps the events in a numbered copy and says
    // so; when the copy cannot be written either, it says the changes are lost.
    void failedCloseRescuesTheEvents_data()
    {
        QTest::addColumn<int>("failedWrites");
        QTest::newRow("the file") << 1;
        QTest::newRow("the file and its copy") << 2;
    }
    void failedCloseRescuesTheEvents()
    {
        QFETCH(int, failedWrites);
        const QString dir = folder(QStringLiteral("rescue%1").arg(failedWrites));
        auto doc = documentOn(dir, {{D(1, 3, 2021), QStringLiteral("Drill"), QStringLiteral("1"), {}}});
        QVERIFY(doc->open(D(3, 2, 2021)).ok);
        (void)doc->changeEvents([&](EventStore &events) {
            events.insertRecord(D(2, 3, 2021), QStringLiteral("Hose test"), QStringLiteral("1"));
            return true;
        });
        int calls = 0;
        EventFile::Testing::setBeforeCommitHook([&] { return ++calls > failedWrites; });
        const DocResult closed = doc->close();
        QVERIFY(!closed.ok);
        const QString rescue = dir + QStringLiteral("/Crew-01.cds");
        if (failedWrites == 1) {
            QVERIFY2(closed.error.endsWith(QStringLiteral("The events were saved to ") + rescue), qPrintable(closed.error));
            QCOMPARE(readEvents(rescue).size(), size_t(2));
        } else {
            QVERIFY2(closed.error.endsWith(QStringLiteral("\nThe changes since the last save are lost.")),
                     qPrintable(closed.error));
            QVERIFY2(closed.error.contains(QStringLiteral("Crew-01.cds")), qPrintable(closed.error));
            QVERIFY(!closed.error.contains(QStringLiteral("were saved to")));
            QVERIFY(!QFileInfo::exists(rescue));
        }
        QCOMPARE(readEvents(dir + QStringLiteral("/Crew.cds")).size(), size_t(1));
    }

    // An event file that cannot be read is reported and never written over.
    void unreadableFileStaysAsItIs()
    {
        const QString dir = folder(QStringLiteral("garbage"));
        auto doc = documentOn(dir, {});
        QFile f(doc->locations().EventFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("no events here");
        f.close();
        const DocResult opened = doc->open(D(3, 2, 2021));
        QVERIFY(!opened.ok);
        QCOMPARE(doc->openError(), opened.error);
        (void)doc->changeEvents([&](EventStore &events) {
            events.insertRecord(D(2, 3, 2021), QStringLiteral("Typed"), QStringLiteral("1"));
            return true;
        });
        (void)doc->close(); // the file is checked below
        QFile check(dir + QStringLiteral("/Crew.cds"));
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), QByteArray("no events here"));
    }

    // The month's events come from the store without moving the messages
    // window's cursor or switching its filter off.
    void monthEventsLeaveCursorAndFilter()
    {
        const QString dir = folder(QStringLiteral("month"));
        auto doc = documentOn(dir, {{D(21, 2, 2021), QStringLiteral("Too early"), QStringLiteral("1"), {}},
                                    {D(22, 2, 2021), QStringLiteral("First"), QStringLiteral("1"), {}},
                                    {D(10, 3, 2021), QStringLiteral("B"), QStringLiteral("2"), {}},
                                    {D(10, 3, 2021), QStringLiteral("a"), QStringLiteral("2"), {}},
                                    {D(14, 4, 2021), QStringLiteral("Last"), QStringLiteral("1"), {}},
                                    {D(15, 4, 2021), QStringLiteral("Too late"), QStringLiteral("1"), {}}});
        QVERIFY(doc->open(D(3, 2, 2021)).ok);
        EventView store(&doc->events()); // the messages window's cursor and search
        store.setFilter([](const EventRecord &r) { return r.msg == QLatin1String("Last"); });
        store.setFiltered(true);
        store.first();
        const EventBookmark cursor = store.currentBookmark();
        const QList<TKListRec> list = doc->monthEvents(D(31, 3, 2021));
        QStringList texts;
        for (const TKListRec &r : list)
            texts << r.Date + QLatin1Char(' ') + r.Msg;
        QCOMPARE(texts, QStringList({"20210222 First", "20210310 a", "20210310 B", "20210414 Last"}));
        QVERIFY(store.isFiltered());
        QCOMPARE(store.currentBookmark(), cursor);
    }

    void dateChangesAreAnnounced()
    {
        CalendarDocument doc{StartupOptions{}};
        doc.setCurrentDate(D(12, 8, 2020));
        QSignalSpy moved(&doc, &CalendarDocument::dateChanged);
        doc.setCurrentDate(D(12, 8, 2020));
        QCOMPARE(moved.size(), 0);
        doc.setCurrentDate(D(1, 9, 2020));
        QCOMPARE(moved.size(), 1);
        QCOMPARE(moved[0][0].toInt(), D(1, 9, 2020));
        doc.setPrintMonthsToCurrent();
        QCOMPARE(doc.printJob().FromMonth, 9);
        QCOMPARE(doc.printJob().ToYear, 2020);
    }

    // A move takes the return date, the print months and the due mark along
    // before dateChanged, so whoever follows the date finds them set.
    void dateMovesTakeTheirCompanions()
    {
        CalendarDocument doc{StartupOptions{}};
        doc.setCurrentDate(D(12, 8, 2020));
        doc.setReturnDate(D(12, 8, 2020));
        QList<std::tuple<StDate, int, bool>> seen; // return date, print month, due mark at dateChanged
        connect(&doc, &CalendarDocument::dateChanged, this, [&] {
            seen.append({doc.returnDate(), doc.printJob().FromMonth, doc.datesDue()});
        });
        doc.setCurrentDate(D(3, 10, 2021), {.setReturn = true, .printMonths = true, .datesDue = true});
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0], std::make_tuple(D(3, 10, 2021), 10, true));
        QCOMPARE(doc.printJob().ToYear, 2021);
        // A plain move leaves them as they were.
        doc.setDatesDue(false);
        doc.setCurrentDate(D(1, 1, 2022));
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[1], std::make_tuple(D(3, 10, 2021), 10, false));
    }

    // Another schedule file: read in the mode the settings say, taken up and
    // announced; one that cannot be read changes nothing.
    void scheduleFilesAreTakenUp()
    {
        const QString dir = folder(QStringLiteral("schedule"));
        CalendarDocument doc{StartupOptions{}};
        QSignalSpy loaded(&doc, &CalendarDocument::settingsLoaded);
        const QString ini = dir + QStringLiteral("/Other.ini");
        QVERIFY(TestSupport::writeFile(ini, "[Config]\nShowGrid=0\nAllIniFileSettings=0\n"));
        Settings s = doc.settings();
        s.AllIniFileSettings = true;
        doc.setSettings(s);
        QVERIFY(doc.takeScheduleFile(ini).ok);
        QCOMPARE(doc.locations().ScheduleFile, ini);
        QCOMPARE(doc.locations().ScheduleFolder, dir);
        QVERIFY(!doc.settings().ShowGrid);
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(loaded[0][0].toBool(), false); // the file switched the mode off
        const DocResult bad = doc.takeScheduleFile(dir);
        QVERIFY(!bad.ok);
        QVERIFY(!bad.error.isEmpty());
        QCOMPARE(doc.locations().ScheduleFile, ini);
        QCOMPARE(loaded.size(), 1);
    }

    void printFlagsFollowTheSettings_data()
    {
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<bool>("prnDOW");
        QTest::newRow("normal window: ShowDOW") << false << true;
        QTest::newRow("maximized: ShowDOWMax") << true << false;
    }
    void printFlagsFollowTheSettings()
    {
        QFETCH(bool, maximized);
        QFETCH(bool, prnDOW);
        CalendarDocument doc{StartupOptions{}};
        Settings s = doc.settings();
        s.ShowDOW = true;
        s.ShowDOWMax = false;
        s.ShowYear = false;
        s.SemiAnnual = true;
        s.Title = QStringLiteral("Station 9");
        doc.setSettings(s);
        doc.takePrintFlagsFromSettings(maximized);
        QCOMPARE(doc.printJob().PrnDOW, prnDOW);
        QVERIFY(!doc.printJob().PrnYear);
        QVERIFY(doc.printJob().SemiAnnual);
        QCOMPARE(doc.printJob().Title, QStringLiteral("Station 9"));
        // What the print options changed goes back for Save Settings.
        PrintJobSettings job = doc.printJob();
        job.WalTitle6 = QStringLiteral("Sixth line");
        doc.setPrintJob(job);
        doc.putPrintOptionsIntoSettings();
        QCOMPARE(doc.settings().WalTitle6, QStringLiteral("Sixth line"));
    }
    // The autoscaled fonts are the maximized ones in the proportion of the
    // window's outer height to the screen's, fraction cut off; without a
    // screen the maximized sizes. The header's shares stay as measured.
    void autoscaledLookFollowsTheWindowHeight_data()
    {
        QTest::addColumn<int>("outer");
        QTest::addColumn<int>("screen");
        QTest::addColumn<QList<int>>("sizes"); // header, day names, day numbers, events
        QTest::newRow("half the screen") << 450 << 900 << QList<int>{20, 7, 16, 5};
        QTest::newRow("two thirds, cut") << 600 << 900 << QList<int>{26, 10, 22, 7};
        QTest::newRow("the whole screen") << 900 << 900 << QList<int>{40, 15, 33, 11};
        QTest::newRow("no screen") << 700 << 0 << QList<int>{40, 15, 33, 11};
    }
    void autoscaledLookFollowsTheWindowHeight()
    {
        QFETCH(int, outer);
        QFETCH(int, screen);
        QFETCH(QList<int>, sizes);
        CalendarDocument doc{StartupOptions{}};
        Settings s = doc.settings();
        s.MaxHFontSize = 40;
        s.MaxDFontSize = 15;
        s.MaxCFontSize = 33;
        s.MaxMFontSize = 11;
        doc.setSettings(s);
        CalendarDocument::ScreenLook measured;
        measured.MonthNameShare = 0.6;
        measured.DayNameShare = 0.3;
        doc.setLook(measured);
        doc.fitAutoscaledLook(outer, screen);
        const CalendarDocument::ScreenLook &look = doc.look();
        QCOMPARE((QList<int>{look.AutoHSize, look.AutoDSize, look.AutoCSize, look.AutoMSize}), sizes);
        QCOMPARE(look.MonthNameShare, 0.6);
        QCOMPARE(look.DayNameShare, 0.3);
    }
};

TK_TEST_CLASS(DocumentTests)
#include "tst_document.moc"
