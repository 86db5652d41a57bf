#include "TestSupport.h"
#include "core/FormatSettings.h"
#include "events/DataPacket.h"
#include "events/EventAccess.h"
#include "events/EventFile.h"
#include "events/EventStore.h"
#include "events/EventView.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <random>

using namespace Core;

using namespace Tarnwick;

namespace {

// The result takes whole-day offsets, which the loops below use to spread events over days.
StDate day(int y, int m, int d) { return QDateToStDate(QDate(y, m, d)); }

QString scratch(const QString &name) { return TestSupport::scratchFile(QStringLiteral("eventstore"), name); }

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The outcome of the read is dropped, so callers check the number of records before they index
// into them.
std::vector<EventRecord> fileRecords(const QString &path)
{
    std::vector<EventRecord> out;
    EventFile::read(path, out, nullptr);
    return out;
}

// Every record a view's cursor visits (those its filter lets through).
QStringList visit(EventView &s)
{
    QStringList seen;
    for (s.first(); !s.atEnd(); s.next())
        seen << StDateToYMDString(s.fieldAsDate()) + u'/' + s.fieldAsText(EvtPriPos) + u'/' + s.fieldAsText(EvtMsgPos);
    return seen;
}

QStringList visit(const EventStore &store)
{
    EventView view(&store);
    return visit(view);
}

// Gives list rows the same shape as visit(), without a conversion of the date, which the rows
// already hold as yyyymmdd text. The repeat flag is not part of the string, so tests that care
// about it compare it separately.
QStringList keys(const QList<TKListRec> &list)
{
    QStringList out;
    for (const TKListRec &r : list)
        out << r.Date + u'/' + r.Pri + u'/' + r.Msg;
    return out;
}

// Three days of events, inserted out of order.
void fill(EventStore &s)
{
    // The arrival order is chosen to separate the rules: "Shift change" arrives first but has
    // priority 2, so it must sort behind both drills, while "Drill" and "Second drill" share date
    // and priority and can be told apart only by arrival.
    s.createEmpty();
    s.insertRecord(day(2024, 3, 15), "Shift change", "2");
    s.insertRecord(day(2024, 3, 10), "Inspection", "1");
    s.insertRecord(day(2024, 3, 15), "Drill", "1");
    s.insertRecord(day(2024, 3, 20), "Meeting", "");
    s.insertRecord(day(2024, 3, 15), "Second drill", "1");
}

// Records from "YYYYMMDD/pri/msg" (an empty date for an empty date field).
std::vector<EventRecord> parsed(const QStringList &lines)
{
    std::vector<EventRecord> out;
    for (const QString &line : lines) {
        const QStringList parts = line.split(u'/');
        const QString ymd = parts.value(0);
        const StDate date = ymd.isEmpty() ? BadDate
                                          : day(ymd.left(4).toInt(), ymd.mid(4, 2).toInt(), ymd.mid(6, 2).toInt());
        out.push_back({date, parts.value(2), parts.value(1), std::nullopt});
    }
    return out;
}

QString shownAs(const EventRecord &r)
{
    return (r.date == BadDate ? QString() : StDateToYMDString(r.date)) + u'/' + r.pri + u'/' + r.msg;
}

// The file's bytes with records in the given order; with extraField, a fifth
// field holding each record's place (read by the general reader).
QByteArray fileBytes(const std::vector<EventRecord> &records, bool extraField)
{
    using namespace DataPacket;
    Packet p = EventFile::toPacket(records);
    if (extraField) {
        FieldDescriptor extra;
        extra.name = "cdsPlace";
        extra.size = 4;
        extra.type = TypeInt;
        p.fields.append(extra);
        for (size_t i = 0; i < p.records.size(); ++i)
            p.records[i].fields.append(FieldValue::of(qint64(i)));
    }
    QByteArray bytes;
    DataPacket::write(p, bytes);
    return bytes;
}

} // namespace

class EventStoreTests : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this before each test function and data row. The date texts expected below, such
    // as "3/5/2024", hold only with these en_US settings, so they must not depend on the machine's
    // locale.
    void init() { SetFormatSettings(CapturedFormatSettings::fromLocale(QLocale(QStringLiteral("en_US")))); }

    // Index order is date, then priority; equal keys keep their arrival order;
    // an inserted record becomes current.
    void keepsIndexOrder()
    {
        EventStore s;
        EventView v(&s); // the cursor and the filter of a window
        fill(s);
        QCOMPARE(visit(s), (QStringList{"20240310/1/Inspection", "20240315/1/Drill", "20240315/1/Second drill",
                                        "20240315/2/Shift change", "20240320//Meeting"}));
        s.insertRecord(day(2024, 3, 12), "Late entry", "1");
        QCOMPARE(v.fieldAsText(EvtMsgPos), QStringLiteral("Late entry"));
        QCOMPARE(v.currentRow(), 1);
    }

    void findKeyAndNearest_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("nearest");
        QTest::newRow("day with several records") << QDate(2024, 3, 15) << true << "Drill";
        QTest::newRow("first day") << QDate(2024, 3, 10) << true << "Inspection";
        QTest::newRow("between two days") << QDate(2024, 3, 16) << false << "Meeting";
        QTest::newRow("before everything") << QDate(2020, 1, 1) << false << "Inspection";
        QTest::newRow("after everything: the last") << QDate(2030, 1, 1) << false << "Meeting";
    }
    void findKeyAndNearest()
    {
        QFETCH(QDate, date);
        QFETCH(bool, found);
        QFETCH(QString, nearest);
        EventStore s;
        EventView v(&s); // the cursor and the filter of a window
        fill(s);
        v.last();
        const EventBookmark before = v.currentBookmark();
        QCOMPARE(v.findKey(QDateToStDate(date)), found);
        if (found)
            QCOMPARE(v.fieldAsText(EvtMsgPos), nearest);
        else
            QCOMPARE(v.currentBookmark(), before); // a failed find leaves the cursor
        v.first();
        v.findNearest(QDateToStDate(date));
        QCOMPARE(v.fieldAsText(EvtMsgPos), nearest);
    }

    void filterLimitsVisitsCountsAndFinds()
    {
        EventStore s;
        EventView v(&s); // the cursor and the filter of a window
        fill(s);
        const QString wanted = StDateToText(day(2024, 3, 15));
        v.setFilter([&](const EventRecord &r) { return StDateToText(r.date) == wanted; });
        v.setFiltered(true);
        QCOMPARE(v.recordCount(), 3);
        QCOMPARE(visit(v).size(), 3);
        QVERIFY(!v.findKey(day(2024, 3, 10)));
        v.findNearest(day(2024, 3, 1));
        QCOMPARE(v.fieldAsText(EvtMsgPos), QStringLiteral("Drill"));
        QCOMPARE(v.rowOf(v.currentBookmark()), 0);
        v.setFiltered(false);
        QCOMPARE(v.recordCount(), 5);
    }

    void fieldsReadAsTextDateBoolean()
    {
        EventStore s;
        EventView v(&s); // the cursor and the filter of a window
        s.createEmpty();
        s.insertRecord(day(2024, 3, 5), "From the calendar", "1");
        QCOMPARE(v.fieldAsText(EvtDatePos), QStringLiteral("3/5/2024"));
        QCOMPARE(v.fieldAsText(QStringLiteral("CDSEVTMSG")), QStringLiteral("From the calendar"));
        QCOMPARE(v.fieldAsBoolean(EvtRptPos), false); // empty flag reads false
        QVERIFY(v.fieldIsNull(EvtRptPos));
        s.insertRecord(EventRecord{day(2024, 3, 6), "Generated", "", true});
        QCOMPARE(v.fieldAsBoolean(), true);
        s.insertRecord(EventRecord{BadDate, QString(50, u'x'), "123", std::nullopt});
        QCOMPARE(v.fieldAsText(EvtDatePos), QString());
        QCOMPARE(v.fieldAsText(EvtMsgPos).size(), 40);
        QCOMPARE(v.fieldAsText(EvtPriPos), QStringLiteral("1"));
        QCOMPARE(EventStore::fieldIndex("cdsevtrpt"), int(EvtRptPos));
        QCOMPARE(EventStore(EventStore::Kind::Scratch).fieldName(EvtRptPos), QStringLiteral("cdsEvtrpt"));
    }

    void deleteSelectedRecords()
    {
        EventStore s;
        EventView v(&s); // the cursor and the filter of a window
        fill(s);
        QList<EventBookmark> marks;
        v.findKey(day(2024, 3, 15));
        marks << v.currentBookmark();
        v.next();
        marks << v.currentBookmark();
        QCOMPARE(s.deleteRecords(marks, v.currentBookmark()), 2);
        QVERIFY(s.isModified());
        QCOMPARE(v.fieldAsText(EvtMsgPos), QStringLiteral("Shift change")); // the next record takes the place
        QCOMPARE(visit(s), (QStringList{"20240310/1/Inspection", "20240315/2/Shift change", "20240320//Meeting"}));
        QCOMPARE(s.deleteRecords(marks), 0);
    }

    // A view's cursor after the store changed under it: on the record the
    // change placed, the first one after the store was read anew, and where
    // it was when another program's changes were taken in.
    void viewFollowsTheStore_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("current"); // "" when none
        QTest::addColumn<int>("row");
        QTest::newRow("insert: the new record") << "insert" << "Late entry" << 1;
        QTest::newRow("update: the record at its new place") << "update" << "Inspection" << 4;
        QTest::newRow("delete: the one after it") << "delete" << "Second drill" << 1;
        QTest::newRow("delete the last: the one before") << "delete last" << "Shift change" << 3;
        QTest::newRow("read anew: the first") << "read" << "Inspection" << 0;
        QTest::newRow("emptied: none") << "empty" << "" << -1;
        QTest::newRow("taken in: stays") << "take in" << "Meeting" << 5;
    }
    void viewFollowsTheStore()
    {
        QFETCH(QString, change);
        QFETCH(QString, current);
        QFETCH(int, row);
        EventStore s;
        fill(s);
        const QString path = scratch(QStringLiteral("follow.cds"));
        QFile::remove(path);
        s.setFileName(path);
        QVERIFY(s.writeOwnFile());
        EventView v(&s);
        QVERIFY(v.findKey(day(2024, 3, 15))); // Drill
        if (change == QLatin1String("insert")) {
            s.insertRecord(day(2024, 3, 12), "Late entry", "1");
        } else if (change == QLatin1String("update")) {
            QVERIFY(v.findKey(day(2024, 3, 10)));
            EventRecord r = *v.current();
            r.date = day(2024, 3, 21);
            QVERIFY(s.updateRecord(v.currentBookmark(), r));
        } else if (change == QLatin1String("delete")) {
            QCOMPARE(s.deleteRecords({v.currentBookmark()}, v.currentBookmark()), 1);
        } else if (change == QLatin1String("delete last")) {
            v.last();
            QCOMPARE(s.deleteRecords({v.currentBookmark()}, v.currentBookmark()), 1);
        } else if (change == QLatin1String("read")) {
            QVERIFY(s.openFile(path));
        } else if (change == QLatin1String("empty")) {
            s.emptyStore();
        } else {
            QVERIFY(v.findKey(day(2024, 3, 20))); // Meeting
            std::vector<EventRecord> theirs = fileRecords(path);
            theirs.push_back({day(2024, 3, 11), "Theirs", "1", {}});
            QVERIFY(EventFile::write(path, theirs, EvtRptName, nullptr));
            QVERIFY(s.takeInDiskChanges());
            QCOMPARE(s.recordCount(), 6);
        }
        QCOMPARE(v.current() ? v.current()->msg : QString(), current);
        QCOMPARE(v.currentRow(), row);
    }

    // A bulk change with display updates suspended tells views once, when
    // the outermost suspension ends.
    void suspendedUpdatesNotifyOnce()
    {
        EventStore s;
        s.createEmpty();
        QSignalSpy changed(&s, &EventStore::updatesResumed);
        s.disableControls();
        for (int i = 0; i < 50; ++i)
            s.insertRecord(day(2024, 1, 1) + i, "x");
        s.disableControls();
        s.enableControls();
        QCOMPARE(changed.count(), 0);
        s.enableControls();
        QCOMPARE(changed.count(), 1);
    }

    void monthListRange_data()
    {
        QTest::addColumn<QDate>("current");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::newRow("March 2024") << QDate(2024, 3, 31) << QDate(2024, 2, 22) << QDate(2024, 4, 14);
        QTest::newRow("January 2024") << QDate(2024, 1, 1) << QDate(2023, 12, 22) << QDate(2024, 2, 14);
        QTest::newRow("December 2024") << QDate(2024, 12, 15) << QDate(2024, 11, 22) << QDate(2025, 1, 14);
    }
    void monthListRange()
    {
        QFETCH(QDate, current);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        EventStore s;
        EventView v(&s); // the cursor and the filter of a window
        s.createEmpty();
        for (QDate d = from.addDays(-3); d <= to.addDays(3); d = d.addDays(1))
            s.insertRecord(QDateToStDate(d), d.toString(Qt::ISODate), "1");
        const StDate hidden = QDateToStDate(from);
        v.setFilter([hidden](const EventRecord &r) { return r.date != hidden; });
        v.setFiltered(true);
        QVERIFY(v.findKey(QDateToStDate(to)));
        const EventBookmark cursor = v.currentBookmark();
        const QList<TKListRec> list = UpdateTkList(s, QDateToStDate(current));
        QCOMPARE(list.size(), int(from.daysTo(to)) + 1);
        QCOMPARE(list.first().Date, from.toString(u"yyyyMMdd"));
        QCOMPARE(list.last().Date, to.toString(u"yyyyMMdd"));
        // The grid's list leaves the messages window's filter and cursor alone.
        QVERIFY(v.isFiltered());
        QCOMPARE(v.currentBookmark(), cursor);
    }

    void monthListSortRule()
    {
        EventStore s;
        s.createEmpty();
        // Six of the events below test the order within a day. "apple" arrives before "Alpha" yet
        // must follow it, so a shared leading letter is not settled by arrival but by the text
        // that comes after.
        const StDate d = day(2024, 3, 8);
        s.insertRecord(d, "Created: x.cds", "~");
        s.insertRecord(d, "Zebra", "");
        s.insertRecord(d, "Second", "2");
        s.insertRecord(d, "apple", "");
        s.insertRecord(d, "First", "1");
        s.insertRecord(d, "Alpha", "A");
        s.insertRecord(d, "Repeat", "b", true);
        // The date outranks everything else: this record leads the list although "~" sorts behind
        // letters and digits.
        s.insertRecord(day(2024, 3, 7), "Day before", "~");
        const QList<TKListRec> list = UpdateTkList(s, d);
        // Empty priority: the message's first letter takes its place, a..z fold.
        QCOMPARE(keys(list), (QStringList{"20240307/~/Day before", "20240308/1/First", "20240308/2/Second",
                                          "20240308/A/Alpha", "20240308//apple", "20240308/b/Repeat",
                                          "20240308//Zebra", "20240308/~/Created: x.cds"}));
        QVERIFY(std::is_sorted(list.begin(), list.end(), TkListLess));
        // The same rule seen from the other side: priority "~" on the 8th still comes before "1"
        // on the 9th.
        QVERIFY(TkListLess(list[7], TKListRec{"20240309", "Next day", "1", false}));
        QCOMPARE(list[5].Rpt, true);
        QCOMPARE(list[4].Rpt, false);
    }

    // The list built from the date index with its per-day sort is exactly the
    // plain way's: every record of the range, stable-sorted by the rule. The
    // texts share long beginnings, fold a..z, and empty priorities meet one-
    // and two-unit ones, so the cases where a text's start does not decide
    // are all there.
    void monthListAgreesWithPlainSort()
    {
        // The standard fixes the number sequence of mt19937, so a fixed seed gives the same 600
        // events on each run and a failure can be repeated.
        std::mt19937 rng(11);
        const QString starts[] = {"Drill", "drill", "DRILL", "Drill station 2", "", "1Drill", "~", "Ze"};
        // The empty priority is listed twice to come up for about a quarter of the events. The
        // last entry is outside the basic plane and takes two UTF-16 units.
        const QString pris[] = {"", "", "1", "2", "a", "A", "~", "\U0001F525"};
        EventStore s;
        s.createEmpty();
        std::vector<EventRecord> records;
        for (int i = 0; i < 600; ++i) {
            QString msg = starts[rng() % 8];
            if (rng() % 2)
                msg += QChar(char16_t(u'a' + rng() % 3));
            // Dates run from 15 February to 14 April, so the first seven days lie before the range
            // that starts on the 22nd and must be left out. Braces fix the order of the random
            // draws from left to right.
            records.push_back({day(2024, 2, 15) + int(rng() % 60), msg, pris[rng() % 8],
                               rng() % 2 ? std::optional<bool>(true) : std::nullopt});
        }
        s.insertRecords(records);
        const StDate current = day(2024, 3, 10);
        const QList<TKListRec> list = UpdateTkList(s, current);

        const auto [from, to] = TkListRange(current);
        QList<TKListRec> expected;
        // Takes the records in store order, which the stable sort then keeps for rows the rule
        // calls equal. A plain sort could swap such rows and fail without cause.
        for (const EventRecord &r : s.records())
            if (r.date >= from && r.date <= to)
                expected.append({StDateToYMDString(r.date), r.msg, r.pri, r.repeat()});
        std::stable_sort(expected.begin(), expected.end(), TkListLess);
        // Guards against an empty comparison: without enough rows in the range, two short lists
        // would agree and prove nothing.
        QVERIFY(expected.size() > 200);
        // Compared as strings first because a mismatch then prints the texts. The whole-row
        // comparison that follows adds the repeat flag.
        QCOMPARE(keys(list), keys(expected));
        QVERIFY(list == expected);
        // A second build hands out the same keys.
        QVERIFY(UpdateTkList(s, current) == expected);
    }

    // A day's and a range's events in store order (date, then priority),
    // whatever the filter, with the cursor left where it was.
    void dayAndRangeQueries()
    {
        EventStore s;
        EventView v(&s); // the cursor and the filter of a window
        s.createEmpty();
        s.insertRecord(day(2024, 3, 2), "Late", "3");
        s.insertRecord(day(2024, 3, 1), "Eve", "9");
        s.insertRecord(day(2024, 3, 2), "Early", "1");
        s.insertRecord(day(2024, 3, 4), "After the gap", "1");
        s.insertRecord(day(2024, 2, 29), "Leap day", "1");
        v.setFilter([](const EventRecord &r) { return r.msg == QLatin1String("Eve"); });
        v.setFiltered(true);
        v.first();
        const EventBookmark cursor = v.currentBookmark();
        auto texts = [](std::span<const EventRecord> records) {
            QStringList out;
            for (const EventRecord &r : records)
                out << r.msg;
            return out;
        };
        QCOMPARE(texts(EventsOfDay(s, day(2024, 3, 2))), QStringList({"Early", "Late"}));
        QVERIFY(EventsOfDay(s, day(2024, 3, 3)).empty());
        QCOMPARE(texts(EventsInRange(s, day(2024, 3, 1), day(2024, 3, 3))), QStringList({"Eve", "Early", "Late"}));
        QCOMPARE(texts(EventsInRange(s, day(2024, 2, 1), day(2024, 12, 31))),
                 QStringList({"Leap day", "Eve", "Early", "Late", "After the gap"}));
        QVERIFY(EventsInRange(s, day(2024, 3, 3), day(2024, 3, 1)).empty()); // reversed range
        QVERIFY(v.isFiltered());
        QCOMPARE(v.currentBookmark(), cursor);
    }

    void mergeSkipsOnlySameDateAndMessage()
    {
        EventStore s;
        EventView v(&s); // the cursor and the filter of a window
        s.createEmpty();
        s.insertRecord(day(2024, 3, 1), "Meeting", "1");
        s.insertRecord(day(2024, 3, 2), "Drill", "1");
        const std::vector<EventRecord> source = {
            {day(2024, 3, 1), "Meeting", "2", true},   // same date and text: skipped, priority aside
            {day(2024, 3, 1), "meeting", "1", {}},     // case counts: added
            {day(2024, 3, 3), "Drill", "1", {}},       // other date: added
            {day(2024, 3, 3), "Drill", "5", {}},       // repeats one added just before: skipped
            {day(2024, 3, 4), QString(45, u'q'), "", {}},
        };
        const StDate today = day(2024, 6, 1);
        QCOMPARE(MergeEvents(s, source, "/data/crew b.cds", today), 3);
        QCOMPARE(visit(s), (QStringList{"20240301/1/Meeting", "20240301/1/meeting", "20240302/1/Drill",
                                        "20240303/1/Drill", "20240304//" + QString(40, u'q'),
                                        "20240601/~/Merged: crew b.cds"}));
        // The same file again: only a second marker.
        QCOMPARE(MergeEvents(s, source, "/data/crew b.cds", today), 0);
        QCOMPARE(s.recordCount(), 7);
        v.findKey(today);
        QCOMPARE(v.fieldAsText(EvtMsgPos), QStringLiteral("Merged: crew b.cds"));
        v.next();
        QCOMPARE(v.fieldAsText(EvtMsgPos), QStringLiteral("Merged: crew b.cds"));
    }

    // Through the date index, merge keeps and skips exactly what comparing
    // each source record with every store record would.
    void mergeAgreesWithFullComparison()
    {
        std::mt19937 rng(7);
        const char *words[] = {"Drill", "drill", "Meeting", "Shift", "Training"};
        // 20 days and 5 words give only 100 date and message pairs for 140 events, so duplicates
        // are frequent, both between the two sets and inside the source.
        auto randomEvents = [&](int n) {
            std::vector<EventRecord> v;
            for (int i = 0; i < n; ++i)
                v.push_back({day(2024, 1, 1) + int(rng() % 20), QLatin1String(words[rng() % 5]),
                             QString::number(rng() % 3), std::nullopt});
            return v;
        };
        const std::vector<EventRecord> base = randomEvents(60), source = randomEvents(80);
        EventStore s;
        s.createEmpty();
        s.insertRecords(base);
        MergeEvents(s, source, "src.cds", day(2024, 6, 1));

        std::vector<EventRecord> expected = base;
        expected.push_back(MergeMarker("src.cds", day(2024, 6, 1)));
        // Checks against the growing list and not only against the base, so a source event that
        // repeats an earlier source event is skipped too, as merge must do.
        for (const EventRecord &r : source) {
            const bool present = std::any_of(expected.begin(), expected.end(), [&](const EventRecord &e) {
                return e.date == r.date && e.msg == r.msg;
            });
            if (!present)
                expected.push_back(r);
        }
        QCOMPARE(s.recordCount(), int(expected.size()));
        // Both sides are sorted by content because this test is about which events are kept. Their
        // order in the store is checked elsewhere.
        auto byKey = [](const EventRecord &a, const EventRecord &b) {
            return std::tie(a.date, a.msg, a.pri) < std::tie(b.date, b.msg, b.pri);
        };
        std::vector<EventRecord> got = s.records();
        std::sort(got.begin(), got.end(), byKey);
        std::sort(expected.begin(), expected.end(), byKey);
        QVERIFY(got == expected);
    }

    // A batch may be the store's own list (adding a file's records again):
    // growing the list must not pull the batch away under the copy.
    void batchOfOwnRecords_data()
    {
        QTest::addColumn<bool>("scratch");
        QTest::newRow("events") << false;
        QTest::newRow("scratch") << true;
    }
    void batchOfOwnRecords()
    {
        QFETCH(bool, scratch);
        EventStore s(scratch ? EventStore::Kind::Scratch : EventStore::Kind::Events);
        s.createEmpty();
        const std::vector<EventRecord> given = {{day(2024, 5, 2), "Second", "1", std::nullopt},
                                                {day(2024, 5, 1), "First", "2", std::nullopt},
                                                {day(2024, 5, 3), "Third", "1", std::nullopt}};
        s.insertRecords(given);
        QCOMPARE(s.records().capacity(), s.records().size()); // so the next batch moves the list
        const std::vector<EventRecord> before = s.records();
        s.insertRecords(s.records());
        std::vector<EventRecord> expected;
        if (scratch) { // order of adding: the list, then the list again
            expected = before;
            expected.insert(expected.end(), before.begin(), before.end());
        } else { // index order, each record twice in a row
            for (const EventRecord &r : before) {
                expected.push_back(r);
                expected.push_back(r);
            }
        }
        QVERIFY(s.records() == expected);
    }

    void markersCutToWidth()
    {
        // "Created: " takes 9 of the 40 units, which leaves 31 for the file name. The folder is
        // dropped and the extension is lost to the cut.
        const EventRecord m = CreationMarker(QStringLiteral("/x/") + QString(50, u'n') + ".cds", day(2024, 3, 15));
        QCOMPARE(m.msg, "Created: " + QString(31, u'n'));
        QCOMPARE(m.pri, QStringLiteral("~"));
        // A marker's flag is set to false and not left unset, so it differs from an event typed
        // without a flag.
        QCOMPARE(m.rpt, std::optional<bool>(false));
        QCOMPARE(MergeMarker(QStringLiteral("C:/a/b.cds"), 5).msg, QStringLiteral("Merged: b.cds"));
    }

    // A missing event file is created at once, holding only the marker.
    void startCreatesMissingFile()
    {
        const QString path = scratch(QStringLiteral("new events.cds"));
        EventStore s;
        QString error;
        QVERIFY2(StartEventStore(s, path, day(2024, 3, 15), &error), qPrintable(error));
        // Read back from disk while the store is still open, which proves the file was written by
        // the start and not only by a later close.
        const auto onDisk = fileRecords(path);
        QCOMPARE(onDisk.size(), size_t(1));
        QCOMPARE(onDisk[0], (EventRecord{day(2024, 3, 15), "Created: new events.cds", "~", false}));
        QCOMPARE(s.fileName(), path);
        QCOMPARE(s.recordCount(), 1);
    }

    // The close writes only a changed store (or a missing file).
    void closeWritesOnlyChanges()
    {
        const QString path = scratch(QStringLiteral("close.cds"));
        QVERIFY(EventFile::write(path, {{day(2024, 1, 1), "On disk", "1", {}}}, EvtRptName, nullptr));
        EventStore s;
        QVERIFY(StartEventStore(s, path, day(2024, 3, 15)));
        // Someone else's copy arrives meanwhile; an unchanged store must not overwrite it.
        QVERIFY(EventFile::write(path, {{day(2024, 2, 2), "Newer", "1", {}}}, EvtRptName, nullptr));
        // The bytes are compared and not the records, so even a rewrite with equal content in
        // another layout would be noticed.
        const QByteArray newer = readAll(path);
        QVERIFY(s.close());
        QCOMPARE(readAll(path), newer);
        QVERIFY(!s.isActive());

        // close() kept the file name, so the store can be opened again without one. It reads the
        // newer copy's single event, and the added one makes two on disk.
        QVERIFY(s.open());
        s.insertRecord(day(2024, 2, 3), "Added", "1");
        QVERIFY(s.close());
        QCOMPARE(fileRecords(path).size(), size_t(2));

        // With the file gone, open() has to report failure instead of starting an empty store;
        // createEmpty is the explicit way to do that.
        QFile::remove(path);
        QVERIFY(s.open() == false);
        s.createEmpty();
        QVERIFY(s.close()); // missing file: written even without changes
        QVERIFY(QFileInfo::exists(path));
    }

    void saveToFileKeepsNameAndChangedState()
    {
        const QString path = scratch(QStringLiteral("own.cds"));
        const QString copy = scratch(QStringLiteral("copy.cds"));
        EventStore s;
        QVERIFY(StartEventStore(s, path, day(2024, 3, 15)));
        s.insertRecord(day(2024, 3, 16), "Unsaved", "1");
        QVERIFY(s.saveToFile(copy));
        QCOMPARE(s.fileName(), path);
        QVERIFY(s.isModified());
        // The copy has the creation marker and the unsaved event. The store's own file still has
        // only the marker that the start wrote, so the store must go on counting as changed.
        QCOMPARE(fileRecords(copy).size(), size_t(2));
        QCOMPARE(fileRecords(path).size(), size_t(1));
    }

    // A file that cannot be read leaves the one in use, with its unsaved changes.
    void unreadableFileKeepsFileInUse()
    {
        const QString path = scratch(QStringLiteral("good.cds"));
        const QString bad = scratch(QStringLiteral("bad.cds"));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("garbage");
        f.close();
        EventStore s;
        QVERIFY(StartEventStore(s, path, day(2024, 3, 15)));
        s.insertRecord(day(2024, 3, 16), "Unsaved", "1");
        QString error;
        // The new file must be read in full before the current records are given up, or this
        // failure would lose the event inserted above.
        QVERIFY(!s.openFile(bad, &error));
        QVERIFY2(error.contains("bad.cds"), qPrintable(error));
        QCOMPARE(s.fileName(), path);
        QCOMPARE(s.recordCount(), 2);
        QVERIFY(s.isModified());
    }

    // Start-up on an unreadable file must never write over it at the end.
    void startOnUnreadableFileNeverOverwritesIt()
    {
        const QString bad = scratch(QStringLiteral("damaged.cds"));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\x96\x19\xE0\xBD truncated");
        f.close();
        const QByteArray before = readAll(bad);
        EventStore s;
        QString error;
        // Start reports the failure but still leaves a usable store, so the user can go on
        // working.
        QVERIFY(!StartEventStore(s, bad, day(2024, 3, 15), &error));
        QVERIFY2(error.contains("damaged.cds"), qPrintable(error));
        QVERIFY(s.isActive());
        s.insertRecord(day(2024, 3, 16), "Typed after the error", "1");
        // The close succeeds although it writes nothing. The typed event is given up so that the
        // damaged file keeps the bytes it had.
        QVERIFY(s.close());
        QCOMPARE(readAll(bad), before);
    }

    // A file in any order opens in the store's order: by date, then by
    // priority (none first, then by character, the markers' "~" after digits
    // and letters), records equal in both in the order the file has them.
    // The same records written in that order open the same way.
    void anyFileOrderOpensInIndexOrder_data()
    {
        QTest::addColumn<QStringList>("fileOrder");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("extraField");
        const QStringList ties{"20240315/1/third", "20240101/1/early", "20240315/1/first", "20240315/1/second"};
        const QStringList tiesSorted{"20240101/1/early", "20240315/1/third", "20240315/1/first", "20240315/1/second"};
        QTest::newRow("same day and priority keep file order") << ties << tiesSorted << false;
        QTest::newRow("same, general reader") << ties << tiesSorted << true;
        const QStringList pris{"20240315/~/Merged: x.cds", "20240315/b/lower b", "20240315/2/two",
                               "20240315//none",          "20240315/B/upper B", "20240315/1/one",
                               "20240314/~/day before",   "20240315/~/Created: x.cds"};
        const QStringList prisSorted{"20240314/~/day before", "20240315//none",      "20240315/1/one",
                                     "20240315/2/two",        "20240315/B/upper B",  "20240315/b/lower b",
                                     "20240315/~/Merged: x.cds", "20240315/~/Created: x.cds"};
        QTest::newRow("different priorities, markers last") << pris << prisSorted << false;
        QTest::newRow("different priorities, general reader") << pris << prisSorted << true;
        QTest::newRow("empty dates first, years apart")
            << QStringList{"39991231/1/last day", "/1/no date", "16000101/~/first day", "/1/no date either",
                           "20240315/1/today"}
            << QStringList{"/1/no date", "/1/no date either", "16000101/~/first day", "20240315/1/today",
                           "39991231/1/last day"}
            << false;
        QTest::newRow("in order already") << tiesSorted << tiesSorted << false;
        QTest::newRow("in order, then earlier ones")
            << QStringList{"20240101/1/a", "20240102/1/b", "20240103/1/c", "20240102/1/d", "20240101/2/e",
                           "20240104/1/f"}
            << QStringList{"20240101/1/a", "20240101/2/e", "20240102/1/b", "20240102/1/d", "20240103/1/c",
                           "20240104/1/f"}
            << false;
        QTest::newRow("descending")
            << QStringList{"20240303/2/c", "20240303/1/b", "20240302/1/a"}
            << QStringList{"20240302/1/a", "20240303/1/b", "20240303/2/c"} << false;
    }
    void anyFileOrderOpensInIndexOrder()
    {
        QFETCH(QStringList, fileOrder);
        QFETCH(QStringList, expected);
        QFETCH(bool, extraField);
        const QString shuffled = scratch(QStringLiteral("shuffled.cds"));
        const QString sorted = scratch(QStringLiteral("sorted.cds"));
        QVERIFY(TestSupport::writeFile(shuffled, fileBytes(parsed(fileOrder), extraField)));
        QVERIFY(TestSupport::writeFile(sorted, fileBytes(parsed(expected), extraField)));
        for (const QString &path : {shuffled, sorted}) {
            EventStore s;
        EventView v(&s); // the cursor and the filter of a window
            QString error;
            QVERIFY2(s.openFile(path, &error), qPrintable(error));
            QStringList seen;
            for (const EventRecord &r : s.records())
                seen << shownAs(r);
            QCOMPARE(seen, expected);
            QVERIFY(!s.isModified());
            // The index answers from the order it was laid out in.
            QVERIFY(v.findKey(day(2024, 3, 15)) == expected.join(u' ').contains(QLatin1String("20240315/")));
        }
    }

    // Many records on few days and priorities, shuffled: the same order as a
    // plain stable sort by date and priority text gives, texts included, and
    // the scratch store keeps the file's order.
    void largeShuffledFileOpensInStableOrder()
    {
        std::mt19937 rng(36);
        std::uniform_int_distribution<int> days(0, 40), pri(0, 4), len(0, 45);
        const QString pris[] = {QString(), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("a"),
                                QStringLiteral("~")};
        std::vector<EventRecord> records;
        for (int i = 0; i < 20000; ++i) {
            QString msg = QString::number(i) + u':';
            msg += QString(len(rng), QChar(u'a' + i % 26));
            records.push_back({day(2024, 1, 1) + days(rng), msg.left(40), pris[pri(rng)], std::nullopt});
        }
        std::vector<EventRecord> expected = records;
        std::stable_sort(expected.begin(), expected.end(), [](const EventRecord &a, const EventRecord &b) {
            return a.date != b.date ? a.date < b.date : a.pri < b.pri;
        });
        const QString path = scratch(QStringLiteral("large.cds"));
        QVERIFY(TestSupport::writeFile(path, fileBytes(records, false)));
        EventStore s;
        QVERIFY(s.openFile(path));
        QVERIFY(s.records() == expected);
        EventStore raw(EventStore::Kind::Scratch);
        QVERIFY(raw.openFile(path));
        QVERIFY(raw.records() == records);
    }

    // Message texts read from a file stay what they were in every copy taken
    // of them, after the store is gone or holds another file, and changing
    // one copy changes no other text.
    void messageTextsOutliveTheirStore()
    {
        std::vector<EventRecord> records;
        for (int i = 0; i < 3000; ++i)
            records.push_back({day(2024, 1, 1) + (i * 7919) % 400, QStringLiteral("message %1 of the crew").arg(i),
                               QStringLiteral("1"), std::nullopt});
        const QString path = scratch(QStringLiteral("texts.cds"));
        QVERIFY(TestSupport::writeFile(path, fileBytes(records, false)));
        auto store = std::make_unique<EventStore>();
        QVERIFY(store->openFile(path));
        QStringList copies;
        for (const EventRecord &r : store->records())
            copies << r.msg;
        QString changed = store->records()[1].msg;
        const QString before = changed;
        changed.append(QStringLiteral(" and more"));
        changed[0] = u'M';
        QCOMPARE(store->records()[1].msg, before);
        QCOMPARE(copies[1], before);
        QCOMPARE(store->records()[2].msg, copies[2]);
        store->insertRecord(day(2024, 1, 1), QStringLiteral("new"));
        QVERIFY(store->close());
        store.reset();
        QStringList expected;
        for (const EventRecord &r : records)
            expected << r.msg;
        QStringList sortedCopies = copies;
        std::sort(sortedCopies.begin(), sortedCopies.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(sortedCopies, expected);
        QCOMPARE(changed, QStringLiteral("M") + before.mid(1) + QStringLiteral(" and more"));
        for (QString &copy : copies)
            copy.append(u'!');
        QVERIFY(copies.last().endsWith(u'!'));
    }

    // The backup of a store that holds just what its file held is that
    // file's own bytes (here out of order, so the records encoded again
    // would differ); after a change here, or when another program wrote the
    // file since it was read, it holds the records as this store has them.
    void backupCopiesTheFileItsStoreHolds_data()
    {
        QTest::addColumn<QString>("afterOpen");
        QTest::addColumn<bool>("copiesFile");
        QTest::newRow("unchanged") << "" << true;
        QTest::newRow("written and unchanged since") << "write" << true;
        QTest::newRow("changed here") << "insert" << false;
        QTest::newRow("written by another program") << "other" << false;
    }
    void backupCopiesTheFileItsStoreHolds()
    {
        QFETCH(QString, afterOpen);
        QFETCH(bool, copiesFile);
        const QString path = scratch(QStringLiteral("crew.cds"));
        const StDate today = day(2024, 3, 15);
        const QString backup = BackupFileName(path, today);
        QFile::remove(backup);
        const QStringList shuffled{"20240316/1/b", "20240315/2/c", "20240315/1/a", "20240101/~/Created: crew.cds"};
        QVERIFY(TestSupport::writeFile(path, fileBytes(parsed(shuffled), false)));
        EventStore s;
        QVERIFY(s.openFile(path));
        QStringList expected{"20240101/~/Created: crew.cds", "20240315/1/a", "20240315/2/c", "20240316/1/b"};
        if (afterOpen == QLatin1String("write")) {
            s.insertRecord(day(2024, 3, 17), "d", "1");
            QVERIFY(s.writeOwnFile());
            expected << "20240317/1/d";
        } else if (afterOpen == QLatin1String("insert")) {
            s.insertRecord(day(2024, 3, 17), "d", "1");
            expected << "20240317/1/d";
        } else if (afterOpen == QLatin1String("other")) {
            QTest::qWait(20); // a new modification time as well as new bytes
            QVERIFY(TestSupport::writeFile(path, fileBytes(parsed({"20250101/1/theirs"}), false)));
        }
        const QByteArray onDisk = readAll(path);
        QString error;
        QVERIFY2(SaveBackup(s, path, today, &error), qPrintable(error));
        const QByteArray copy = readAll(backup);
        QCOMPARE(copy == onDisk, copiesFile);
        EventStore b;
        QVERIFY(b.openFile(backup));
        QStringList seen;
        for (const EventRecord &r : b.records())
            seen << shownAs(r);
        QCOMPARE(seen, expected);
        QVERIFY(QDir(QFileInfo(backup).absolutePath()).entryList({QStringLiteral("*.saving-*")}).isEmpty());
    }

    // The scratch store keeps arrival order and writes cdsEvtrpt; that file
    // opens as an event file with its flags.
    void scratchFileOpensAsEventFile()
    {
        const QString path = scratch(QStringLiteral("TK20240315.cds"));
        EventStore tmp(EventStore::Kind::Scratch);
        tmp.setFileName(path);
        tmp.createEmpty();
        tmp.insertRecord(CreationMarker(path, day(2024, 3, 15)));
        tmp.insertRecord(EventRecord{day(2024, 1, 2), "Selected", "1", true});
        tmp.insertRecord(EventRecord{day(2024, 1, 1), "Earlier", "", false});
        QVERIFY(tmp.close());
        const QByteArray bytes = readAll(path);
        QVERIFY(bytes.contains("cdsEvtrpt"));

        const auto records = fileRecords(path);
        QCOMPARE(records.size(), size_t(3));
        QCOMPARE(records[0].msg, QStringLiteral("Created: TK20240315.cds"));
        EventStore s;
        EventView v(&s); // the cursor and the filter of a window
        QVERIFY(StartEventStore(s, path, day(2024, 3, 15)));
        QVERIFY(v.findKey(day(2024, 1, 2)));
        QCOMPARE(v.fieldAsBoolean(), true);
        QCOMPARE(visit(s).first(), QStringLiteral("20240101//Earlier"));
    }
};

TK_TEST_CLASS(EventStoreTests)
#include "tst_eventstore.moc"
