// Event files byte for byte: what the writer puts on disk, what a file of the
// other platform holds, files of the earlier build that counted days from the
// wrong start, and damaged or hostile files. Expected day numbers come from
// the standard library's calendar, never from the code under test.
#include "PacketPeek.h"
#include "TestSupport.h"
#include "core/SafeSave.h"
#include "events/EventFile.h"
#include "events/EventView.h"
#include "events/EventStore.h"

#include <QDir>
#include <QTest>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

using namespace Core;

using namespace Tarnwick;
using namespace Tarnwick::DataPacket;

namespace {

// Day numbers of the file: 1 January 0001 is day 1; 1 January 1970 is day 719,163.
qint64 fileDays(int y, unsigned m, unsigned d)
{
    using namespace std::chrono;
    // sys_days counts from 1 January 1970 as day 0, so adding that day's file number gives the
    // file's count. For 5 March 2024 it is 19,787 + 719,163 = 738,950.
    return sys_days{year{y} / month{m} / day{d}}.time_since_epoch().count() + 719163;
}

QByteArray le32(quint32 v)
{
    // Lowest byte first, whatever the byte order of the machine. 738,950 is 0x000B4686 and becomes
    // 86 46 0B 00.
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
    return b;
}

// The arguments run year, month, day, as in QDate.
StDate stDate(int y, int m, int d) { return QDateToStDate(QDate(y, m, d)); }

QString scratch(const QString &name) { return TestSupport::scratchFile(QStringLiteral("eventbytes"), name); }

// The header the writer makes for an event file of `count` records: four
// fields (date; message and priority as one-byte-length texts with WIDTH 40
// and 1; a two-byte Boolean) and no dataset properties.
QByteArray writerHeader(quint32 count)
{
    // The first four parts take 14 bytes, so the record count stands at offset 14, where
    // manyFieldsRefused overwrites it. The whole header is 123 bytes long, which is the 7B just
    // before the first field. A change to the fields must change that number too.
    return QByteArray::fromHex("9619E0BD" "01000000" "18000000" "0400") + le32(count)
           + QByteArray::fromHex("03000000" "7B00")
           + QByteArray::fromHex("0A") + "cdsEvtDate" + QByteArray::fromHex("0400" "0600" "0000" "0000")
           + QByteArray::fromHex("09") + "cdsEvtMsg" + QByteArray::fromHex("0100" "4900" "0000" "0100")
           + QByteArray::fromHex("05") + "WIDTH" + QByteArray::fromHex("0200" "0200" "2800")
           + QByteArray::fromHex("09") + "cdsEvtPri" + QByteArray::fromHex("0100" "4900" "0000" "0100")
           + QByteArray::fromHex("05") + "WIDTH" + QByteArray::fromHex("0200" "0200" "0100")
           + QByteArray::fromHex("09") + "cdsEvtRpt" + QByteArray::fromHex("0200" "0300" "0000" "0000")
           + QByteArray::fromHex("0000");
}

// A file as the other platform writes it: the same four fields followed by
// its dataset properties (a default order and a locale), three records, no
// change log. The second message holds e-acute in the code page (0xE9).
QByteArray otherPlatformFile()
{
    // The fields take the same bytes as in writerHeader. The two dataset properties add 24 and 13
    // bytes, so the header grows from 123 to 160 bytes and A0 stands where the writer has 7B.
    QByteArray b = QByteArray::fromHex("9619E0BD" "01000000" "18000000" "0400" "03000000" "03000000" "A000");
    b += QByteArray::fromHex("0A") + "cdsEvtDate" + QByteArray::fromHex("0400" "0600" "0000" "0000");
    b += QByteArray::fromHex("09") + "cdsEvtMsg" + QByteArray::fromHex("0100" "4900" "0000" "0100");
    b += QByteArray::fromHex("05") + "WIDTH" + QByteArray::fromHex("0200" "0200" "2800");
    b += QByteArray::fromHex("09") + "cdsEvtPri" + QByteArray::fromHex("0100" "4900" "0000" "0100");
    b += QByteArray::fromHex("05") + "WIDTH" + QByteArray::fromHex("0200" "0200" "0100");
    b += QByteArray::fromHex("09") + "cdsEvtRpt" + QByteArray::fromHex("0200" "0300" "0000" "0000");
    // Two dataset properties follow; the writer's own header has zero here.
    b += QByteArray::fromHex("0200");
    b += QByteArray::fromHex("0D") + "DEFAULT_ORDER" + QByteArray::fromHex("0200" "8200" "01000000" "0100");
    b += QByteArray::fromHex("04") + "LCID" + QByteArray::fromHex("0400" "0100" "09040000");
    // 5 March 2024, "Day shift", "1", false
    b += QByteArray::fromHex("00" "00" "86460B00") + "\x09" "Day shift" + "\x01" "1" + QByteArray::fromHex("0000");
    // 30 November 1996, "Café night", "2", no repeat flag
    b += QByteArray::fromHex("00" "40" "A11F0B00") + "\x0A" "Caf\xE9 night" + "\x01" "2";
    // 31 December 3999, "End", no priority, true
    b += QByteArray::fromHex("00" "10" "7C491600") + "\x03" "End" + QByteArray::fromHex("0100");
    // Each record starts with a status byte and then two bits per field, the first field in the
    // lowest bits. 40 hex marks the fourth field, the repeat flag, as absent, and 10 hex the
    // third, the priority. An absent value takes no bytes, so the next value or record follows at
    // once.
    return b;
}

// One record of the writer's layout holding only a date (stored as given),
// the message "x" and priority "1".
QByteArray oneRecordFile(quint32 storedDays)
{
    // 40 hex leaves out the repeat flag, so the record ends with the priority. The literal is
    // split before the "1" because a hex escape takes in every hex digit that follows: "\x011"
    // would be one character instead of a length and a digit.
    return writerHeader(1) + QByteArray::fromHex("00" "40") + le32(storedDays) + "\x01x\x01" "1";
}

// Both readers: the direct one (fromBytes on a file without change log) and
// the general one (the whole packet, then its current rows).
bool readBoth(const QByteArray &bytes, std::vector<EventRecord> &direct, std::vector<EventRecord> &general,
              QString *why)
{
    // The direct reader runs first. When either reader refuses, the result is false and why holds
    // that reader's reason, so a caller that expects success sees which text was given.
    if (!EventFile::fromBytes(bytes, direct, why))
        return false;
    Packet p;
    return read(bytes, p, why) && EventFile::fromPacket(p, general, why);
}

QByteArray eventPacket(const QList<FieldDescriptor> &fields, const std::vector<Record> &records,
                       const QList<Property> &props = {})
{
    // Builds files in layouts that EventFile itself does not write, through the general writer. A
    // failed write gives a warning and an empty array, which the readers then refuse, so the
    // calling test still fails.
    Packet p;
    p.fields = fields;
    p.records = records;
    p.properties = props;
    QByteArray out;
    QString why;
    if (!write(p, out, &why))
        qWarning("%s", qPrintable(why));
    return out;
}

FieldDescriptor field(const char *name, quint16 size, quint16 type, int width = 0)
{
    // A width of 0 means that the field gets no WIDTH property; other widths are stored as a
    // 16-bit number.
    FieldDescriptor f;
    f.name = name;
    f.size = size;
    f.type = type;
    if (width)
        f.properties.append(Property::uint16("WIDTH", quint16(width)));
    return f;
}

QList<FieldDescriptor> standardFields()
{
    // The same four fields, sizes and widths as in writerHeader, here as descriptors for the
    // general writer.
    return {field("cdsEvtDate", 4, TypeDate), field("cdsEvtMsg", 1, TypeZString | VaryingFlag, 40),
            field("cdsEvtPri", 1, TypeZString | VaryingFlag, 1), field("cdsEvtRpt", 2, TypeBool)};
}

} // namespace

class EventBytesTests : public QObject {
    Q_OBJECT

private slots:
    // The hook is global and a failed check leaves a test function early, so it is cleared here
    // after each test. A hook left behind could make later saves fail.
    void cleanup() { SafeSave::setBeforeRenameHook({}); }

    // The day count itself, against the standard library's calendar.
    void dayCountMatchesCalendar()
    {
        // Fixed numbers check the helper itself before the loop uses it to judge dateToDays and
        // daysToDate.
        QCOMPARE(fileDays(1600, 1, 1), 584023);
        QCOMPARE(fileDays(1996, 11, 30), 728993);
        QCOMPARE(fileDays(3999, 12, 31), 1460604);
        // 1600 and 2000 are leap years, while 1700, 1900 and 2100 are not. Checking 1 February and
        // 1 March on both sides of the leap day shows an error in the century rule.
        for (int y : {1600, 1700, 1899, 1900, 2000, 2024, 2100, 3999}) {
            for (unsigned m : {1u, 2u, 3u, 12u}) {
                const QDate d(y, int(m), 1);
                // Both directions are checked, so two conversions that are wrong in the same way
                // cannot cancel each other out.
                QCOMPARE(qint64(dateToDays(d)), fileDays(y, m, 1));
                QCOMPARE(daysToDate(qint32(fileDays(y, m, 1))), d);
            }
        }
    }

    void writerGoldenBytes_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QByteArray>("stored");
        // The first and last rows are the ends of the range the calendar shows; the days just
        // outside it are tested in storedDaysRepairedOrKept. The leap day of 2024 is the third
        // row.
        QTest::newRow("1600-01-01") << QDate(1600, 1, 1) << QByteArray::fromHex("57E90800");
        QTest::newRow("1996-11-30") << QDate(1996, 11, 30) << QByteArray::fromHex("A11F0B00");
        QTest::newRow("2024-02-29") << QDate(2024, 2, 29) << QByteArray::fromHex("81460B00");
        QTest::newRow("3999-12-31") << QDate(3999, 12, 31) << QByteArray::fromHex("7C491600");
    }
    void writerGoldenBytes()
    {
        QFETCH(QDate, date);
        QFETCH(QByteArray, stored);
        // The hand-written bytes are first compared with the standard library's day count, so a
        // slip in the table is not taken for an error of the writer.
        QCOMPARE(le32(quint32(fileDays(date.year(), unsigned(date.month()), unsigned(date.day())))), stored);
        // The repeat flag is empty, not false, so the expected record has 40 hex in its field bits
        // and no bytes for the flag.
        const std::vector<EventRecord> records{{QDateToStDate(date), QStringLiteral("x"), QStringLiteral("1"), {}}};
        const QByteArray expected = writerHeader(1) + QByteArray::fromHex("00" "40") + stored + "\x01x\x01" "1";
        QByteArray direct;
        QVERIFY(EventFile::toBytes(records, direct));
        // Compared as spaced hex text, so that a failure prints bytes that can be read and
        // compared by eye.
        QCOMPARE(direct.toHex(' '), expected.toHex(' '));
        QByteArray general;
        // The general writer must produce the same bytes as the direct one, so it makes no
        // difference to the file which of them wrote it.
        QVERIFY(write(EventFile::toPacket(records), general));
        QCOMPARE(general.toHex(' '), expected.toHex(' '));

        // And through the file on disk.
        const QString path = scratch(QStringLiteral("golden.cds"));
        QString error;
        QVERIFY2(EventFile::write(path, records, EvtRptName, &error), qPrintable(error));
        QCOMPARE(TestSupport::readFile(path).toHex(' '), expected.toHex(' '));
    }

    // A file of the other platform opens with its dates, texts, priorities and
    // flags, and keeps them through a save.
    void otherPlatformFileKeepsEverything()
    {
        const QByteArray bytes = otherPlatformFile();
        std::vector<EventRecord> direct, general;
        QString why;
        QVERIFY2(readBoth(bytes, direct, general, &why), qPrintable(why));
        // Absent and false must stay apart: the first record stores a flag of false, the second
        // has none and reads as nullopt. An absent priority, in the third, reads as an empty text.
        // The single byte E9 becomes the character U+00E9.
        const std::vector<EventRecord> expected{
            {stDate(2024, 3, 5), QStringLiteral("Day shift"), QStringLiteral("1"), false},
            {stDate(1996, 11, 30), QStringLiteral("Caf\u00e9 night"), QStringLiteral("2"), std::nullopt},
            {stDate(3999, 12, 31), QStringLiteral("End"), QString(), true},
        };
        QCOMPARE(direct, expected);
        QCOMPARE(general, expected);

        const QString path = scratch(QStringLiteral("other.cds"));
        QVERIFY(TestSupport::writeFile(path, bytes));
        EventStore store;
        store.setFileName(path);
        QVERIFY2(store.open(&why), qPrintable(why));
        // The added record marks the store as changed, so that closing it writes the file; without
        // it the bytes read below would be the ones put there by the test.
        store.insertRecord(stDate(2024, 3, 6), QStringLiteral("Added"), QStringLiteral("1"));
        QVERIFY2(store.close(&why), qPrintable(why));

        // The saved file is looked at as stored numbers and raw text bytes, so an error made the
        // same way in reading and writing cannot hide.
        const auto peeked = PacketPeek::records(TestSupport::readFile(path));
        QVERIFY(peeked);
        QList<quint32> days;
        QList<QByteArray> msgs;
        for (const PacketPeek::Rec &r : *peeked) {
            QVERIFY(r.days);
            days << *r.days;
            msgs << r.msg.value_or(QByteArray());
        }
        // Sorted, so that the test does not depend on the order in which the store writes its
        // records. The four numbers are 30 November 1996, 5 and 6 March 2024, and 31 December
        // 3999.
        std::sort(days.begin(), days.end());
        QCOMPARE(days, (QList<quint32>{728993, 738950, 738951, 1460604}));
        // The accented letter must go back as the one byte E9; written as UTF-8 it would take two
        // bytes.
        QVERIFY(msgs.contains(QByteArray("Caf\xE9 night")));
    }

    // Stored day numbers the earlier build wrote (1,721,426 days late) read
    // as the dates meant and are written back right; other dates the
    // calendar cannot show are kept as stored.
    void storedDaysRepairedOrKept_data()
    {
        QTest::addColumn<quint32>("stored");
        QTest::addColumn<QDate>("shown");   // invalid: not shown
        QTest::addColumn<quint32>("written");
        // Valid days run from 584,023 to 1,460,604, and the late ones from 2,305,449 to 3,182,030.
        // The two ranges do not overlap, so a stored number alone tells whether it has to be put
        // right.
        const quint32 late = 1721426;
        QTest::newRow("1600-01-01 late") << quint32(584023 + late) << QDate(1600, 1, 1) << quint32(584023);
        QTest::newRow("2024-02-29 late") << quint32(738945 + late) << QDate(2024, 2, 29) << quint32(738945);
        QTest::newRow("3999-12-31 late") << quint32(1460604 + late) << QDate(3999, 12, 31) << quint32(1460604);
        // 584,023 + 1,721,426 = 2,305,449 is the lowest late number, so one less is not repaired.
        // The next row does the same at the upper end, one above 3,182,030.
        QTest::newRow("just below the late range") << quint32(2305448) << QDate() << quint32(2305448);
        QTest::newRow("just above the late range") << quint32(3182031) << QDate() << quint32(3182031);
        QTest::newRow("year 1 kept") << quint32(100) << QDate() << quint32(100);
        QTest::newRow("day 0 kept") << quint32(0) << QDate() << quint32(0);
        // One day before and, in the next row, one day after the range that is shown. Both numbers
        // must survive a save although no date can be displayed for them.
        QTest::newRow("1599-12-31 kept") << quint32(584022) << QDate() << quint32(584022);
        QTest::newRow("4000-01-01 kept") << quint32(1460605) << QDate() << quint32(1460605);
        QTest::newRow("a valid date stays") << quint32(738950) << QDate(2024, 3, 5) << quint32(738950);
    }
    void storedDaysRepairedOrKept()
    {
        QFETCH(quint32, stored);
        QFETCH(QDate, shown);
        QFETCH(quint32, written);
        std::vector<EventRecord> direct, general;
        QString why;
        QVERIFY2(readBoth(oneRecordFile(stored), direct, general, &why), qPrintable(why));
        QCOMPARE(direct, general);
        QCOMPARE(direct.size(), size_t(1));
        // A day that cannot be shown reads as BadDate, but the record is not dropped: its message
        // is still checked below.
        QCOMPARE(direct[0].date, shown.isValid() ? QDateToStDate(shown) : BadDate);
        QCOMPARE(direct[0].msg, QStringLiteral("x"));

        // Through the store: listed, never in a month, written back.
        const QString path = scratch(QStringLiteral("stored.cds"));
        QVERIFY(TestSupport::writeFile(path, oneRecordFile(stored)));
        EventStore store;
        store.setFileName(path);
        QVERIFY2(store.open(&why), qPrintable(why));
        QCOMPARE(store.recordCount(), 1);
        if (!shown.isValid()) {
            // In the window such a record has an empty date cell. The three months tried below are
            // the first and last of the range and one between, so the record does not slip into
            // either end.
            QCOMPARE(EventView(&store).fieldAsText(EvtDatePos), QString());
            for (StDate month : {stDate(1600, 1, 15), stDate(2024, 3, 15), stDate(3999, 12, 15)})
                QVERIFY(UpdateTkList(store, month).isEmpty());
        }
        // A change to another record makes the store write the whole file, which shows what
        // becomes of the odd day number in a record the user did not touch.
        store.insertRecord(stDate(2024, 1, 2), QStringLiteral("change"), QStringLiteral("1"));
        QVERIFY2(store.close(&why), qPrintable(why));
        const auto peeked = PacketPeek::records(TestSupport::readFile(path));
        QVERIFY(peeked);
        QCOMPARE(peeked->size(), size_t(2));
        bool found = false;
        // Message and day number must match in the same record. The added event is in the file as
        // well, so finding the number alone would prove less.
        for (const PacketPeek::Rec &r : *peeked)
            found = found || (r.msg == QByteArray("x") && r.days == written);
        QVERIFY2(found, "the record's stored day number was not written back as expected");
    }

    // The direct reader's less common layouts: an extra field before the
    // event fields, a timestamp date, Unicode and fixed-width texts; it must
    // agree with the general reader and with the values written.
    void directReaderLayouts()
    {
        // The time of day is there to be dropped: 12:30 on 29 February must read as that date
        // alone.
        const QDateTime noon(QDate(2024, 2, 29), QTime(12, 30), Qt::UTC);
        // Field names differ from the usual ones in case, so they must be matched without regard
        // to it. "Extra" comes before the event fields and "Note" after them, and the direct
        // reader has to step over both by their size to find the next value and the next record.
        const QList<FieldDescriptor> fields{field("Extra", 4, TypeInt), field("CDSEVTDATE", 8, TypeTimestamp),
                                            field("cdsEvtMsg", 2, TypeUnicode | VaryingFlag, 40),
                                            field("cdsEvtPri", 4, TypeZString, 4), field("cdsevtrpt", 1, TypeBool),
                                            field("Note", 2, TypeBytes | VaryingFlag)};
        std::vector<Record> records;
        records.push_back({0,
                           {FieldValue::of(qint64(-7)), FieldValue::of(noon),
                            FieldValue::of(QStringLiteral("\u0141\u00f3d\u017a \u20ac5")),
                            FieldValue::of(QByteArray("2")), FieldValue::of(true),
                            FieldValue::of(QByteArray("memo"))}});
        // Here "Extra" is absent and takes no bytes, so the timestamp starts four bytes earlier
        // than in the first record. A reader with fixed offsets would go wrong.
        records.push_back({0,
                           {FieldValue::null(), FieldValue::of(QDateTime(QDate(1600, 1, 1), QTime(0, 0), Qt::UTC)),
                            FieldValue::of(QString(45, u'w')), FieldValue::of(QByteArray("AB")), FieldValue::null(),
                            FieldValue::null()}});
        const QByteArray bytes = eventPacket(fields, records);
        std::vector<EventRecord> direct, general;
        QString why;
        QVERIFY2(readBoth(bytes, direct, general, &why), qPrintable(why));
        // The second record shows the limits of an event: 45 letters are cut to 40, and "AB" is
        // cut to "A" although this file's priority field declares a width of 4.
        const std::vector<EventRecord> expected{
            {stDate(2024, 2, 29), QStringLiteral("\u0141\u00f3d\u017a \u20ac5"), QStringLiteral("2"), true},
            {stDate(1600, 1, 1), QString(40, u'w'), QStringLiteral("A"), std::nullopt},
        };
        QCOMPARE(direct, expected);
        QCOMPARE(general, expected);
    }

    void unicodeNulEndsTextInBothReaders()
    {
        // The message is a text with a stored length and the priority is a fixed text of four
        // bytes, which is two UTF-16 units, so the rule is checked for both kinds.
        const QList<FieldDescriptor> fields{field("cdsEvtDate", 4, TypeDate),
                                            field("cdsEvtMsg", 2, TypeUnicode | VaryingFlag, 40),
                                            field("cdsEvtPri", 4, TypeUnicode, 1), field("cdsEvtRpt", 2, TypeBool)};
        std::vector<Record> records;
        // "ab", a zero character and "cd" must read as "ab". The priority starts with the zero, so
        // nothing of it is left and the "x" must not show up.
        records.push_back({0,
                           {FieldValue::of(QDate(2024, 5, 1)), FieldValue::of(QStringLiteral("ab") + QChar(0) + "cd"),
                            FieldValue::of(QString(QChar(0)) + "x"), FieldValue::null()}});
        std::vector<EventRecord> direct, general;
        QString why;
        QVERIFY2(readBoth(eventPacket(fields, records), direct, general, &why), qPrintable(why));
        QCOMPARE(direct, general);
        QCOMPARE(direct[0].msg, QStringLiteral("ab"));
        QCOMPARE(direct[0].pri, QString());
    }

    // Timestamps that are no number or far outside any calendar read as an
    // empty date, in both readers, without undefined conversions.
    void strangeTimestampsReadAsEmpty_data()
    {
        QTest::addColumn<double>("ms");
        // NaN fails every ordinary comparison, so a range check written as "too small or too
        // large" would let it pass. The infinities and 1e300 lie far outside any integer type,
        // where converting a double is undefined in C++.
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
        QTest::newRow("-infinity") << -std::numeric_limits<double>::infinity();
        QTest::newRow("1e300") << 1e300;
        QTest::newRow("-1e300") << -1e300;
        // Five days before zero: an ordinary, finite number that still has no date to show.
        QTest::newRow("negative") << -86400000.0 * 5;
    }
    void strangeTimestampsReadAsEmpty()
    {
        QFETCH(double, ms);
        quint64 bits;
        // Copying the bytes gives the bit pattern of the double without reading it through a
        // pointer of another type, which C++ does not allow. The loop then stores it lowest byte
        // first.
        std::memcpy(&bits, &ms, 8);
        QByteArray raw;
        for (int i = 0; i < 8; ++i)
            raw.append(char((bits >> (8 * i)) & 0xFF));
        // A valid file with one timestamp, then its value bytes replaced.
        const QList<FieldDescriptor> fields{field("cdsEvtDate", 8, TypeTimestamp), field("cdsEvtMsg", 1, TypeZString | VaryingFlag, 40),
                                            field("cdsEvtPri", 1, TypeZString | VaryingFlag, 1), field("cdsEvtRpt", 2, TypeBool)};
        std::vector<Record> records;
        // The priority and the flag are absent and take no bytes, so the record ends with the
        // message. The search for the timestamp below depends on that.
        records.push_back({0,
                           {FieldValue::of(QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC)),
                            FieldValue::of(QByteArray("m")), FieldValue::null(), FieldValue::null()}});
        QByteArray bytes = eventPacket(fields, records);
        // The file ends with the eight bytes of the timestamp, the length byte and "m", so the
        // timestamp begins ten bytes before the end. A longer message or a value after it would
        // move this place.
        const qsizetype at = bytes.size() - 2 - 8; // before "m" and its length
        bytes.replace(at, 8, raw);
        std::vector<EventRecord> direct, general;
        QString why;
        QVERIFY2(readBoth(bytes, direct, general, &why), qPrintable(why));
        QCOMPARE(direct, general);
        QCOMPARE(direct[0].date, BadDate);
        QCOMPARE(direct[0].msg, QStringLiteral("m"));
    }

    void hostileFilesRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        const QByteArray sig = QByteArray::fromHex("9619E0BD");
        QTest::newRow("1 byte of signature") << sig.left(1) << "cut short";
        QTest::newRow("4 bytes: signature only") << sig << "cut short";
        // The fixed part of the header is 24 bytes long, so this is one byte short of it.
        QTest::newRow("23 bytes") << writerHeader(0).left(23) << "cut short";
        // The third byte is 00 instead of E0. A wrong signature must be reported as such even when
        // the file is also too short. The length is given because the text contains a zero byte.
        QTest::newRow("3 bytes, wrong") << QByteArray("\x96\x19\x00", 3) << "unknown file signature";

        // Ten million empty records: 20 MB of file that would take gigabytes.
        QByteArray many = writerHeader(10'000'000);
        // Reserving 2 bytes for each of the ten million records avoids repeated growth of the
        // array.
        many.reserve(many.size() + 20'000'000);
        // Status 00 and then 55 hex, which is 01 in each pair of bits, so all four fields are
        // absent. The file is complete for its record count and is refused for the memory it would
        // need, not because it is cut short.
        for (int i = 0; i < 10'000'000; ++i)
            many.append("\x00\x55", 2);
        QTest::newRow("huge record count") << many << "memory";

        // A change log in which record 1 replaces 2 and 2 replaces 1.
        std::vector<Record> two(2, Record{StatusModified, {FieldValue::of(QDate(2024, 1, 1)), FieldValue::of(QByteArray("a")),
                                                             FieldValue::null(), FieldValue::null()}});
        // The entries are read in threes: 1 with 2, then 2 with 1. Following the replacements
        // leads back to the start, so a reader without a check would never finish.
        QTest::newRow("change log circle")
            << eventPacket(standardFields(), two, {Property::uint32Array("CHANGE_LOG", {1, 2, 8, 2, 1, 8})})
            << "circle";

        // A damaged field name with control bytes, shown escaped.
        QList<FieldDescriptor> odd = standardFields();
        // The field is first written as a plain integer, so that the general writer accepts it,
        // and is damaged afterwards.
        odd.append(field("bad\x01\x1bname", 4, TypeInt));
        QByteArray oddBytes = eventPacket(odd, {});
        const qsizetype nameAt = oddBytes.indexOf("bad\x01\x1bname");
        // After the nine bytes of the name come two bytes of size and then the type, so this
        // overwrites the low byte of the type. The reader then refuses the field, and its message
        // has to name it with the control bytes written out as text.
        oddBytes[nameAt + 9 + 2] = char(TypeEmbedded);
        QTest::newRow("field name with control bytes") << oddBytes << "bad\\x01\\x1Bname";
    }
    void hostileFilesRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        // The list holds a record beforehand, so the test can tell a reader that leaves its output
        // alone on failure from one that clears or half fills it.
        std::vector<EventRecord> out{{stDate(2024, 1, 1), QStringLiteral("kept"), {}, {}}};
        QString why;
        QVERIFY(!EventFile::fromBytes(bytes, out, &why));
        QVERIFY2(why.contains(reason), qPrintable(why));
        QCOMPARE(out.size(), size_t(1)); // untouched

        const QString path = scratch(QStringLiteral("hostile.cds"));
        QVERIFY(TestSupport::writeFile(path, bytes));
        EventStore store;
        // The store already holds an event when the bad file is opened. A refused file must not
        // cost the user the events in use, so the count has to be 1 afterwards.
        store.insertRecord(stDate(2024, 1, 1), QStringLiteral("in use"));
        QVERIFY(!store.openFile(path, &why));
        // The message has to name the file, with the separators of the platform, so that the user
        // knows which one was refused.
        QVERIFY2(why.contains(QDir::toNativeSeparators(path)), qPrintable(why));
        QCOMPARE(store.recordCount(), 1);
    }

    // A packet of very many fields is refused by its memory estimate, before
    // anything is reserved for its records.
    void manyFieldsRefused()
    {
        QList<FieldDescriptor> fields;
        for (int i = 0; i < 65000; ++i)
            fields.append(field("f", 4, TypeInt));
        // The packet is written without records; the records are added by hand below.
        QByteArray bytes = eventPacket(fields, {});
        // Two bits per field, rounded up to whole bytes: 130,000 bits make 16,250 bytes for each
        // record.
        const int bitBytes = (2 * 65000 + 7) / 8;
        const quint32 count = 1000;
        // Offset 14 is the place of the record count in the header.
        bytes.replace(14, 4, le32(count));
        // Every byte is 55 hex at first, which marks all fields absent. With the status byte a
        // record is 16,251 bytes long, so 1,000 records add 16,251,000 bytes and the data is as
        // long as the count claims.
        bytes.append(QByteArray(qsizetype(count) * (1 + bitBytes), '\x55'));
        // Sets the first byte of each record, its status, to 0. The places are counted back from
        // the end, so the length of the header does not matter: record 0 starts 1,000 records
        // before the end and record 999 starts one record before it.
        for (quint32 n = 0; n < count; ++n)
            bytes[bytes.size() - qsizetype(count - n) * (1 + bitBytes)] = '\0';
        Packet p;
        QString why;
        QVERIFY(!read(bytes, p, &why));
        QVERIFY2(why.contains(QStringLiteral("memory")), qPrintable(why));
    }

    // The general writer fails when a value does not fit, instead of
    // changing it.
    void writerRefusesWhatDoesNotFit_data()
    {
        QTest::addColumn<quint16>("type");
        QTest::addColumn<quint16>("size");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("fits");
        // Two signed bytes hold -32,768 to 32,767. The rows take the upper limit itself, a number
        // well above it and the number just below the lower limit.
        QTest::newRow("70000 in 2 bytes") << quint16(TypeInt) << quint16(2) << QVariant(70000) << false;
        QTest::newRow("32767 in 2 bytes") << quint16(TypeInt) << quint16(2) << QVariant(32767) << true;
        QTest::newRow("-32769 in 2 bytes") << quint16(TypeInt) << quint16(2) << QVariant(-32769) << false;
        QTest::newRow("300 in 1 unsigned byte") << quint16(TypeUInt) << quint16(1) << QVariant(300) << false;
        QTest::newRow("255 in 1 unsigned byte") << quint16(TypeUInt) << quint16(1) << QVariant(255) << true;
        // -1 must be refused even in four bytes; stored as bits it would read back as
        // 4,294,967,295.
        QTest::newRow("-1 unsigned") << quint16(TypeUInt) << quint16(4) << QVariant(-1) << false;
        // Text is refused even when it spells a number, so the writer converts nothing without
        // being asked. The rows with text for a timestamp and for a date hold it to the same rule.
        QTest::newRow("text in an integer") << quint16(TypeInt) << quint16(4) << QVariant(QStringLiteral("12")) << false;
        QTest::newRow("invalid date-time") << quint16(TypeTimestamp) << quint16(8) << QVariant(QDateTime()) << false;
        QTest::newRow("text in a timestamp") << quint16(TypeTimestamp) << quint16(8)
                                             << QVariant(QStringLiteral("2024-01-01T00:00:00")) << false;
        QTest::newRow("a date-time") << quint16(TypeTimestamp) << quint16(8)
                                     << QVariant(QDateTime(QDate(2024, 1, 1), QTime(1, 0), Qt::UTC)) << true;
        QTest::newRow("text in a date") << quint16(TypeDate) << quint16(4) << QVariant(QStringLiteral("2024-01-01")) << false;
        // A one-byte length counts up to 255, so this text just fits and the next row, one byte
        // longer, does not. Cutting off its length would turn 256 into 0.
        QTest::newRow("255 bytes, one-byte length") << quint16(TypeZString | VaryingFlag) << quint16(1)
                                                    << QVariant(QByteArray(255, 'a')) << true;
        QTest::newRow("256 bytes, one-byte length") << quint16(TypeZString | VaryingFlag) << quint16(1)
                                                    << QVariant(QByteArray(256, 'a')) << false;
    }
    void writerRefusesWhatDoesNotFit()
    {
        QFETCH(quint16, type);
        QFETCH(quint16, size);
        QFETCH(QVariant, value);
        QFETCH(bool, fits);
        Packet p;
        // No WIDTH property is set, so the size and type of the field alone decide what fits.
        p.fields = {field("V", size, type)};
        p.records = {{0, {FieldValue::of(value)}}};
        QByteArray out("untouched");
        QString why;
        QCOMPARE(write(p, out, &why), fits);
        if (!fits) {
            // On failure the caller's array must stay as it was, so half a packet can never be
            // taken for a whole one.
            QCOMPARE(out, QByteArray("untouched"));
            // The reason has to give the name of the field in quotes.
            QVERIFY2(why.contains(QStringLiteral("\"V\"")), qPrintable(why));
            return;
        }
        // What was accepted is read back, to show that it was stored without change.
        Packet back;
        QVERIFY2(read(out, back, &why), qPrintable(why));
        // The reader gives integers back in 64 bits, unsigned for an unsigned field and signed
        // otherwise, while the table holds plain int values. So 255 is expected as quint64 and
        // 32767 as qint64; texts and date-times are compared as they are.
        QCOMPARE(back.records[0].fields[0].value, value.typeId() == QMetaType::Int && type == TypeUInt
                                                        ? QVariant(quint64(value.toInt()))
                                                        : value.typeId() == QMetaType::Int ? QVariant(qint64(value.toInt()))
                                                                                           : value);
    }

    // Temporary files of a save carry the file's name and ".saving-"; one a
    // crash left behind goes at the next successful save, and a failed save
    // leaves none and the old file whole.
    void temporaryFilesRecognisedAndRemoved()
    {
        const QString path = scratch(QStringLiteral("tarnwick.cds"));
        const QDir dir = QFileInfo(path).dir();
        const std::vector<EventRecord> one{{stDate(2024, 1, 1), QStringLiteral("one"), {}, {}}};
        const std::vector<EventRecord> two{{stDate(2024, 1, 2), QStringLiteral("two"), {}, {}}};
        QString error;
        QVERIFY(EventFile::write(path, one, EvtRptName, &error));
        // The bytes of the first save are kept, to show later that the failed save did not touch
        // the file and that the successful one did.
        const QByteArray old = TestSupport::readFile(path);

        QStringList seen;
        // The hook runs when the temporary file is written but not yet renamed. It lists what is
        // there at that moment, and returning false makes the save fail.
        SafeSave::setBeforeRenameHook([&](const QString &) {
            seen = dir.entryList({QStringLiteral("tarnwick.cds.saving-*")}, QDir::Files);
            return false;
        });
        QVERIFY(!EventFile::write(path, two, EvtRptName, &error));
        QCOMPARE(seen.size(), 1);
        // Six characters follow the ".saving-" part. The leftover files made by hand below use the
        // same length, so that they look like real ones.
        QCOMPARE(seen[0].size(), QStringLiteral("tarnwick.cds.saving-").size() + 6);
        QCOMPARE(TestSupport::readFile(path), old);
        QVERIFY(dir.entryList({QStringLiteral("tarnwick.cds.saving-*")}, QDir::Files).isEmpty());
        // The hook must go before the next save, which would otherwise fail as well.
        SafeSave::setBeforeRenameHook({});

        // What a kill between writing and renaming leaves behind.
        QVERIFY(TestSupport::writeFile(dir.filePath(QStringLiteral("tarnwick.cds.saving-Ab12Cd")), "partial"));
        // This one belongs to a save of another file and may be in use by it, so the clean-up must
        // go by the full file name and leave it alone.
        QVERIFY(TestSupport::writeFile(dir.filePath(QStringLiteral("other.cds.saving-Ab12Cd")), "not ours"));
        QVERIFY2(EventFile::write(path, two, EvtRptName, &error), qPrintable(error));
        QVERIFY(dir.entryList({QStringLiteral("tarnwick.cds.saving-*")}, QDir::Files).isEmpty());
        QVERIFY(dir.exists(QStringLiteral("other.cds.saving-Ab12Cd")));
        // Shows that the second save really replaced the content and did not merely tidy up the
        // folder.
        QVERIFY(TestSupport::readFile(path) != old);
    }
};

TK_TEST_CLASS(EventBytesTests)
#include "tst_eventbytes.moc"
