/*
 * Tests how event records are saved to and loaded from a file, both as bytes in memory and as
 * files on disk. Records pass through two codecs: a direct one (toBytes, fromBytes) and a general
 * one, which builds a Packet with toPacket, moves it to or from bytes with the DataPacket
 * functions and turns it back with fromPacket. Several tests cross the two, feeding one codec's
 * output to the other's reader, so a change to either must keep the bytes identical. The later
 * tests guard the save itself: a killed, refused or failed write must leave the old file
 * untouched. They share a before-commit hook, which has to be cleared after each test.
 */
#include "TestSupport.h"
#include "events/EventFile.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

using namespace Core;

using namespace Tarnwick;
using namespace Tarnwick::DataPacket;

namespace {

// Gives an empty array both for an empty file and for one that cannot be opened, so a caller
// cannot tell the two apart from the result.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Succeeds only if the full count was accepted; a short write or the -1 of an error compares
// unequal to the size. The QFile destructor flushes and closes, so the bytes can be read back once
// this returns.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QString scratch(const QString &name) { return TestSupport::scratchFile(QStringLiteral("eventfile"), name); }

StDate day(int y, int m, int d) { return QDateToStDate(QDate(y, m, d)); }

// The bytes of one field descriptor after its name: size, type, attributes,
// property count and properties, up to the next name.
QByteArray descriptorTail(const QByteArray &packet, const QByteArray &name, int tailLength)
{
    // A name is stored behind its length byte, so the search is for both together: for
    // "cdsEvtDate" a byte of 10 and then the ten letters. That keeps the search from matching the
    // end of a longer name. The position found is that of the length byte, hence the extra 1 in
    // the skip, 11 bytes in all here.
    const qsizetype at = packet.indexOf(char(name.size()) + name);
    return at < 0 ? QByteArray() : packet.mid(at + 1 + name.size(), tailLength);
}

// Five records chosen for their edges: dates out of order, so that a codec that sorted would be
// noticed, a missing date, empty texts, very early and very late dates, and the Boolean in its
// three states of null, true and false. Other tests rely on the count of five and on the first
// record being an ordinary one.
std::vector<EventRecord> sample()
{
    return {
        {day(2024, 3, 15), QStringLiteral("Shift change"), QStringLiteral("1"), std::nullopt},
        {day(2024, 3, 1), QStringLiteral("Training"), QString(), true},
        {BadDate, QString(), QString(), false},
        {day(1600, 1, 1), QStringLiteral("First day"), QStringLiteral("~"), std::nullopt},
        {day(3999, 12, 31), QStringLiteral("Last day"), QStringLiteral("A"), true},
    };
}

// QSKIP returns from the function it stands in, so this has to be used directly in a test slot,
// before the first fixture is read. In a helper it would leave only the helper and the test would
// run on.
#define NEED_FIXTURES()                                                                    \
    if (TestSupport::fixturesDir().isEmpty())                                              \
    QSKIP("The shared fixtures folder (../shared/fixtures) is absent in this checkout")

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills a table, and the
// slot of the same name without the ending runs once for each row, reading its columns with
// QFETCH.
class EventFileTests : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test, and after each row of a table, even when a check failed.
    // Without it the hook from failedWriteKeepsOldFile would stay set and make later saves fail.
    void cleanup() { EventFile::Testing::setBeforeCommitHook({}); }

    // Our file keeps the order it is given and every kind of empty field.
    void roundTrip()
    {
        const QString path = scratch(QStringLiteral("round.cds"));
        QString error;
        QVERIFY2(EventFile::write(path, sample(), EvtRptName, &error), qPrintable(error));
        std::vector<EventRecord> back;
        QVERIFY2(EventFile::read(path, back, &error), qPrintable(error));
        QCOMPARE(back.size(), sample().size());
        // Compared one by one so that a failure reports the index of the record that differs.
        for (size_t i = 0; i < back.size(); ++i)
            QVERIFY2(back[i] == sample()[i], qPrintable(QString::number(i)));
    }

    // The direct record encoder gives exactly the general writer's bytes.
    // A file is found to hold the bytes a store saw only when every byte and
    // the length agree; a file that cannot be read never holds them. The
    // sizes cross the reader's pieces (64 KiB).
    void fileHoldsComparesEveryByte_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("holds");
        // Nothing at all, less than one piece, exactly one piece, and 196625 bytes, which is three
        // full pieces and a rest of 17.
        for (int size : {0, 1000, 65536, 65536 * 3 + 17}) {
            const QByteArray name = QByteArray::number(size);
            QTest::newRow(name + " same") << size << "" << true;
            QTest::newRow(name + " longer") << size << "longer" << false;
            // An empty content has no byte to alter or drop, so size 0 gets only the "same" and
            // "longer" rows.
            if (size > 0) {
                QTest::newRow(name + " last byte") << size << "last" << false;
                QTest::newRow(name + " first byte") << size << "first" << false;
                QTest::newRow(name + " shorter") << size << "shorter" << false;
            }
        }
        QTest::newRow("missing") << 10 << "missing" << false;
        // The size is 0 on purpose: a failed read that was treated as empty content would equal
        // the empty bytes seen and wrongly answer true.
        QTest::newRow("folder") << 0 << "folder" << false;
    }
    void fileHoldsComparesEveryByte()
    {
        QFETCH(int, size);
        QFETCH(QString, change);
        QFETCH(bool, holds);
        QByteArray seen(size, Qt::Uninitialized);
        // The pattern repeats every 251 bytes, which does not divide 65536, so the pieces do not
        // start alike: byte 0 is 0, while byte 65536 is 12. A reader that compared the wrong piece
        // would therefore be caught.
        for (int i = 0; i < size; ++i)
            seen[i] = char((i * 131) % 251);
        // QByteArray shares its data until one copy is modified, so the edits below change onDisk
        // and leave seen as it was. The XORs flip one bit, which alters the byte whatever its
        // value.
        QByteArray onDisk = seen;
        if (change == "longer")
            onDisk += 'x';
        else if (change == "shorter")
            onDisk.chop(1);
        else if (change == "last")
            onDisk[size - 1] = char(onDisk[size - 1] ^ 1);
        else if (change == "first")
            onDisk[0] = char(onDisk[0] ^ 0x40);
        QString path = scratch(QStringLiteral("holds.cds"));
        // Rows share one file name, so the file of an earlier row has to go first, or the
        // "missing" row would find it.
        QFile::remove(path);
        if (change == "folder")
            path = QFileInfo(path).absolutePath();
        else if (change != "missing")
            QVERIFY(TestSupport::writeFile(path, onDisk));
        QCOMPARE(EventFile::fileHolds(path, seen), holds);
    }

    void directEncodingEqualsGeneralWriter()
    {
        std::vector<EventRecord> records = sample();
        // Tests substitution and cutting in one text. The part before the x's counts as 8
        // characters, with the emoji as one although it takes two UTF-16 units, so 32 of the 40
        // x's fit into the width of 40. The "12" is cut to "1".
        records.push_back({day(2024, 3, 15), QStringLiteral("Zoë € \U0001F525 ") + QString(40, u'x'), "12", false});
        QByteArray direct, general;
        QVERIFY(EventFile::toBytes(records, direct, EvtRptScratchName));
        QVERIFY(write(EventFile::toPacket(records, EvtRptScratchName), general));
        // Compared as hex so that a failure prints readable bytes; the same is done throughout
        // these tests.
        QCOMPARE(direct.toHex(' '), general.toHex(' '));
    }

    // Every kind of text takes the direct encoder and decoder to the same
    // bytes and records as the general writer and reader: plain ASCII, the
    // code page's upper half, bytes 0x80..0x9F, one character, texts at and
    // over the width, and a character outside the code page past the width.
    void directCodecAgreesWithGeneral_data()
    {
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QString>("pri");
        QTest::newRow("ascii") << "Shift change at 07:00" << "1";
        QTest::newRow("upper half") << "Caf\u00e9 \u00fc\u00df \u00a0end" << "\u00e9";
        QTest::newRow("0x80..0x9F") << "Pay \u20ac 5 \u2013 \u201cnow\u201d" << "\u20ac";
        QTest::newRow("0x80 and 0x9F, several characters") << "\u20ac 12 \u0178 \u20ac\u0178" << "\u0178";
        QTest::newRow("undefined 0x81") << QStringLiteral("a") + QChar(0x81) + u'b' << QString(QChar(0x81));
        QTest::newRow("one character") << "x" << "~";
        QTest::newRow("one 0x80..0x9F character") << "\u2026" << "";
        QTest::newRow("exactly the width") << QString(40, u'w') << "9";
        QTest::newRow("over the width") << QString(45, u'o') << "12";
        QTest::newRow("past the width only") << QString(40, u'p') + "\u20ac\u65e5" << "";
        QTest::newRow("outside the code page") << "\u65e5 \U0001F525 z" << "\U0001F525";
    }
    void directCodecAgreesWithGeneral()
    {
        QFETCH(QString, msg);
        QFETCH(QString, pri);
        // The second record swaps the texts, so each one goes through both the 40-character and
        // the 1-character field. "Shift change at 07:00", for example, is kept whole in the first
        // record and becomes "S" in the second.
        const std::vector<EventRecord> records = {{day(2024, 3, 15), msg, pri, std::nullopt},
                                                  {day(2024, 3, 16), pri, msg, true}};
        QByteArray direct, general;
        QVERIFY(EventFile::toBytes(records, direct));
        QVERIFY(write(EventFile::toPacket(records), general));
        QCOMPARE(direct.toHex(' '), general.toHex(' '));

        std::vector<EventRecord> fast, slow;
        QString reason;
        QVERIFY2(EventFile::fromBytes(direct, fast, &reason), qPrintable(reason));
        Packet packet;
        // The encoders have just been shown to agree, so one buffer serves both decoders, and a
        // difference found below can only come from the decoding.
        QVERIFY(DataPacket::read(direct, packet, &reason));
        QVERIFY2(EventFile::fromPacket(packet, slow, &reason), qPrintable(reason));
        QCOMPARE(fast.size(), slow.size());
        for (size_t i = 0; i < fast.size(); ++i) {
            // The texts are compared on their own first because QCOMPARE prints both values; the
            // comparison of whole records then covers the remaining fields.
            QCOMPARE(fast[i].msg, slow[i].msg);
            QCOMPARE(fast[i].pri, slow[i].pri);
            QVERIFY(fast[i] == slow[i]);
        }
    }

    // Header constants and the descriptors of a date, a width-limited string
    // and a Boolean are what the platform writes for those field types.
    void headerAndDescriptorsMatchPlatform()
    {
        NEED_FIXTURES();
        const QByteArray reservat = readAll(TestSupport::fixturesDir() + "/cds/reservat.cds");
        const QByteArray vendors = readAll(TestSupport::fixturesDir() + "/cds/vendors.cds");
        QByteArray ours;
        QVERIFY(EventFile::toBytes(sample(), ours));

        QCOMPARE(ours.left(12).toHex(' '), vendors.left(12).toHex(' ')); // signature, version, fixed size
        // Bytes 12 to 17 are left out of the comparison with the platform's file because they hold
        // counts that depend on the content. They are checked against fixed values next.
        QCOMPARE(ours.mid(18, 4).toHex(' '), vendors.mid(18, 4).toHex(' '));
        // The number of fields as two little-endian bytes: date, message, priority and the
        // Boolean.
        QCOMPARE(ours.mid(12, 2).toHex(' '), QByteArray("04 00"));
        // The number of records as four little-endian bytes, so this changes if sample() gains or
        // loses a record.
        QCOMPARE(ours.mid(14, 4).toHex(' '), QByteArray("05 00 00 00"));

        // Date: size 4, type 6, no attributes, no properties.
        QCOMPARE(descriptorTail(ours, "cdsEvtDate", 8).toHex(' '), descriptorTail(reservat, "Card_Exp", 8).toHex(' '));
        // Boolean: size 2, type 3.
        QCOMPARE(descriptorTail(ours, "cdsEvtRpt", 8).toHex(' '), descriptorTail(vendors, "Preferred", 8).toHex(' '));
        // Varying string with its WIDTH property; only the width value differs.
        const QByteArray platformString = descriptorTail(vendors, "Zip", 20); // WIDTH 10
        // In this 20-byte tail, byte 18 is the low byte of the WIDTH value, which ends the
        // descriptor.
        QByteArray msg = descriptorTail(ours, "cdsEvtMsg", 20);
        QByteArray pri = descriptorTail(ours, "cdsEvtPri", 20);
        QCOMPARE(quint8(msg[18]), quint8(40));
        QCOMPARE(quint8(pri[18]), quint8(1));
        // With the width set to the 10 of the platform's "Zip" field, all 20 bytes can be
        // compared, including the high byte of the width.
        msg[18] = pri[18] = 10;
        QCOMPARE(msg.toHex(' '), platformString.toHex(' '));
        QCOMPARE(pri.toHex(' '), platformString.toHex(' '));
    }

    // msgBytes is what must be stored in the packet, while msgBack and priBack are what must be
    // read back. The literal with \x9F is split before "es" because a hex escape takes in every
    // hex digit that follows, and the e would become part of it.
    void textIsWindows1252CutToWidth_data()
    {
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QString>("pri");
        QTest::addColumn<QByteArray>("msgBytes");
        QTest::addColumn<QString>("msgBack");
        QTest::addColumn<QString>("priBack");
        QTest::newRow("plain") << "Shift change" << "1" << QByteArray("Shift change") << "Shift change" << "1";
        QTest::newRow("code page letters") << "Café € – “quoted”" << "é"
                                           << QByteArray("Caf\xE9 \x80 \x96 \x93quoted\x94") << "Café € – “quoted”" << "é";
        // The two ends of the range whose characters are not the byte's own value.
        QTest::newRow("0x80 and 0x9F in one text") << "\u20acuro \u0178es \u20ac\u0178" << "\u0178"
                                                   << QByteArray("\x80uro \x9F" "es \x80\x9F") << "\u20acuro \u0178es \u20ac\u0178"
                                                   << "\u0178";
        // Each character without a code in Windows-1252 becomes one question mark. The emoji is a
        // pair of UTF-16 units but still gives one, so the five characters are stored as five
        // bytes.
        QTest::newRow("outside the code page") << "Ω日本 \U0001F525" << "Ω" << QByteArray("??? ?") << "??? ?" << "?";
        QTest::newRow("cut to the widths") << QString(45, u'x') << "12" << QByteArray(40, 'x') << QString(40, u'x') << "1";
        // 39 letters, then the emoji as character 40, then a z as character 41. The emoji becomes
        // the "?" that fills the last place and the z is dropped. Counting UTF-16 units instead
        // would cut the pair in half.
        QTest::newRow("cut counts a pair as one") << QString(39, u'y') + "\U0001F525z" << "" << QByteArray(39, 'y') + "?"
                                                  << QString(39, u'y') + "?" << "";
    }
    void textIsWindows1252CutToWidth()
    {
        QFETCH(QString, msg);
        QFETCH(QString, pri);
        QFETCH(QByteArray, msgBytes);
        QFETCH(QString, msgBack);
        QFETCH(QString, priBack);
        // toPacket already converts and cuts the text, so the stored bytes can be checked before
        // anything is written. Field 1 is the message.
        const Packet p = EventFile::toPacket({{day(2024, 1, 1), msg, pri, std::nullopt}});
        QCOMPARE(p.records[0].fields[1].value.toByteArray(), msgBytes);
        QByteArray bytes;
        QVERIFY(write(p, bytes));
        // Both codecs: the general writer read by the direct reader, and the
        // direct writer read by the general reader.
        std::vector<EventRecord> back;
        QString reason;
        QVERIFY2(EventFile::fromBytes(bytes, back, &reason), qPrintable(reason));
        QCOMPARE(back[0].msg, msgBack);
        QCOMPARE(back[0].pri, priBack);
        QByteArray direct;
        QVERIFY(EventFile::toBytes({{day(2024, 1, 1), msg, pri, std::nullopt}}, direct));
        QCOMPARE(direct, bytes);
        Packet general;
        QVERIFY2(DataPacket::read(direct, general, &reason), qPrintable(reason));
        QCOMPARE(general.records[0].fields[1].value.toByteArray(), msgBytes);
        // Emptied so that the checks below see only what fromPacket delivers.
        back.clear();
        QVERIFY2(EventFile::fromPacket(general, back, &reason), qPrintable(reason));
        QCOMPARE(back[0].msg, msgBack);
        QCOMPARE(back[0].pri, priBack);
    }

    // Files written from the scratch store name the Boolean cdsEvtrpt; field
    // names match ignoring case, and a foreign width is cut to the event's.
    void fieldNamesIgnoreCase()
    {
        Packet p = EventFile::toPacket({{day(2024, 5, 1), QString(50, u'm'), QString(), true},
                                        {day(2024, 5, 2), QStringLiteral("b"), QString(), std::nullopt}},
                                       EvtRptScratchName);
        QCOMPARE(p.fields[3].name, QByteArray("cdsEvtrpt"));
        p.fields[1].name = "CDSEVTMSG";
        // The packet now declares a width of 60. The value has to be set again as well, since
        // toPacket had already cut the 50 letters to 40; with 50 stored, the cut to 40 must come
        // from the reader.
        p.fields[1].properties[0] = Property::uint16("WIDTH", 60);
        p.records[0].fields[1].value = QByteArray(50, 'm');
        QByteArray bytes;
        QVERIFY(write(p, bytes));
        std::vector<EventRecord> back;
        QString reason;
        QVERIFY2(EventFile::fromBytes(bytes, back, &reason), qPrintable(reason));
        QCOMPARE(back[0].msg, QString(40, u'm'));
        QCOMPARE(back[0].repeat(), true);
        // A null Boolean counts as not repeating, but it must stay null and not turn into a stored
        // false, which the next check covers.
        QCOMPARE(back[1].repeat(), false);
        QVERIFY(!back[1].rpt.has_value());
    }

    // An event file saved by the platform with its change log: the current
    // rows, with an edit in its original's place and a deletion gone.
    void changeLogOfEventFile()
    {
        Packet p = EventFile::toPacket({{day(2024, 3, 1), "Kept", "1", {}},
                                        {day(2024, 3, 2), "Deleted later", "1", {}},
                                        {day(2024, 3, 3), "Before the edit", "2", {}},
                                        {day(2024, 3, 4), "Inserted", "1", {}},
                                        {day(2024, 3, 3), "After the edit", "2", {}}});
        // Statuses are set on the zero-based records, while the change log below counts from 1:
        // records[1] is its number 2.
        p.records[1].status = StatusDeleted;
        p.records[2].status = StatusOriginal;
        p.records[3].status = StatusInserted;
        p.records[4].status = StatusModified;
        // The edited row stores only what changed. Its date and priority are marked unchanged and
        // must be taken from the original, records[2], which gives March 3 and "2" in the result.
        p.records[4].fields[0] = FieldValue::unchanged();
        p.records[4].fields[2] = FieldValue::unchanged();
        // Three numbers for each change: the record, the record it replaces or 0, and the kind of
        // change. The last group, 5, 3, 8, says that record 5 is an edit of record 3.
        p.properties.append(Property::uint32Array("CHANGE_LOG", {2, 0, 2, 4, 0, 4, 5, 3, 8}));
        QByteArray bytes;
        QVERIFY(write(p, bytes));
        std::vector<EventRecord> back;
        QString reason;
        QVERIFY2(EventFile::fromBytes(bytes, back, &reason), qPrintable(reason));
        // Of the five stored records, the deleted one and the original of the edit drop out. The
        // edit was stored last but takes the place of record 3, so it comes before "Inserted",
        // which is record 4.
        QCOMPARE(back.size(), size_t(3));
        QCOMPARE(back[0].msg, QStringLiteral("Kept"));
        QCOMPARE(back[1], (EventRecord{day(2024, 3, 3), "After the edit", "2", {}}));
        QCOMPARE(back[2].msg, QStringLiteral("Inserted"));
    }

    void unreadableFilesRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QByteArray good;
        EventFile::toBytes(sample(), good);
        QTest::newRow("zero-length") << QByteArray() << "empty";
        QTest::newRow("garbage") << QByteArray("\x89PNG\r\n\x1a\n not an event file at all") << "not a data packet";
        QTest::newRow("truncated") << good.left(good.size() / 2) << "cut short";
        Packet other = EventFile::toPacket(sample());
        // Only the name changes, so the packet is still well formed and gets past the parser; the
        // refusal has to come from the check of the event fields.
        other.fields[1].name = "Subject";
        QByteArray otherBytes;
        write(other, otherBytes);
        QTest::newRow("another schema") << otherBytes << "no field \"cdsEvtMsg\"";
        // Built without records, so no date value is left that would not fit the changed field
        // type, and the descriptor alone is at odds.
        Packet wrongType = EventFile::toPacket({});
        wrongType.fields[0].type = TypeInt;
        QByteArray wrongBytes;
        write(wrongType, wrongBytes);
        QTest::newRow("date field of another type") << wrongBytes << "\"cdsEvtDate\" is not a date";
    }
    void unreadableFilesRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QString path = scratch(QStringLiteral("bad.cds"));
        QVERIFY(writeBytes(path, bytes));
        // Filled beforehand, so that a read that emptied its output before failing would show in
        // the count at the end.
        std::vector<EventRecord> kept = sample();
        QString error;
        QVERIFY(!EventFile::read(path, kept, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        // The message has to name the file in the form the user's system writes paths, hence the
        // conversion of the separators.
        QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
        QCOMPARE(kept.size(), sample().size());
    }

    void platformFileOfAnotherSchemaRefused()
    {
        NEED_FIXTURES();
        std::vector<EventRecord> out;
        QString error;
        QVERIFY(!EventFile::read(TestSupport::fixturesDir() + "/cds/vendors.cds", out, &error));
        QVERIFY2(error.contains("vendors.cds") && error.contains("not an event file"), qPrintable(error));
    }

    // A process killed after writing the new contents but before the rename
    // leaves the old file exactly as it was.
    void killDuringSaveKeepsOldFile()
    {
        const QString path = scratch(QStringLiteral("kill.cds"));
        QVERIFY(EventFile::write(path, sample(), EvtRptName, nullptr));
        const QByteArray before = readAll(path);
        // Far larger than the five records on disk, so a partial or finished replacement could not
        // pass for the old content.
        std::vector<EventRecord> bigger(5000, EventRecord{day(2024, 1, 1), QStringLiteral("new"), {}, {}});

        // The save runs in a child process so that it can really die halfway. The hook is set only
        // in the child's copy of memory, and the child leaves with _exit, which skips the
        // destructors and exit handlers it inherited from the test program.
        const pid_t child = fork();
        if (child == 0) {
            EventFile::Testing::setBeforeCommitHook([]() -> bool { _exit(9); });
            EventFile::write(path, bigger, EvtRptName, nullptr);
            _exit(0); // not reached: the hook ends the process
        }
        QVERIFY(child > 0);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        // Exit code 9 proves that the child reached the hook. A 0 would mean that write returned
        // without calling it, and the comparison of the file would then prove nothing.
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 9);
        QCOMPARE(readAll(path), before);
    }

    void failedWriteKeepsOldFile()
    {
        // A folder of its own, because the last check lists its files and those of other tests
        // would get in the way.
        const QString dir = TestSupport::scratchDir() + QStringLiteral("/fulldisk");
        QVERIFY(QDir().mkpath(dir));
        const QString path = dir + QStringLiteral("/full.cds");
        QVERIFY(EventFile::write(path, sample(), EvtRptName, nullptr));
        const QByteArray before = readAll(path);
        // A hook that returns false makes the save fail at the commit, after the new contents were
        // prepared, with no need for a disk that is really full.
        EventFile::Testing::setBeforeCommitHook([] { return false; });
        QString error;
        // Saves an empty list, so a file replaced in spite of the error would differ from the
        // bytes read before.
        QVERIFY(!EventFile::write(path, {}, EvtRptName, &error));
        QVERIFY2(error.contains("full.cds") && error.contains("not changed"), qPrintable(error));
        QCOMPARE(readAll(path), before);
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList{"full.cds"});
    }

    void readOnlyFileNeverWritten_data()
    {
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("the file") << false;
        QTest::newRow("a link to it") << true;
    }
    void readOnlyFileNeverWritten()
    {
        QFETCH(bool, throughLink);
        const QString target = scratch(QStringLiteral("locked.cds"));
        QVERIFY(EventFile::write(target, sample(), EvtRptName, nullptr));
        const QByteArray before = readAll(target);
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup));
        QString path = target;
        if (throughLink) {
            path = scratch(QStringLiteral("link.cds"));
            // QFile::link does not overwrite an existing entry, so the link's name must still be
            // free at this point.
            QVERIFY(QFile::link(target, path));
        }
        QVERIFY(EventFile::isReadOnly(path));
        QString error;
        // On Unix, replacing a file by a rename needs write permission on the folder, not on the
        // file. The file's own mode would not stop such a save, so write has to check it and
        // refuse, also when the path is a link.
        QVERIFY(!EventFile::write(path, {}, EvtRptName, &error));
        QVERIFY2(error.contains("read-only"), qPrintable(error));
        QCOMPARE(readAll(target), before);
        // Makes the file writable again, which must show through the link too and lets the next
        // row save to the same name.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(!EventFile::isReadOnly(path));
        // A file that does not exist yet must not count as read-only, or saving under a new name
        // would be refused.
        QVERIFY(!EventFile::isReadOnly(scratch(QStringLiteral("missing.cds"))));
    }

    // Writing through a link updates its target and leaves the link a link.
    void linkKeepsPointingToTarget()
    {
        const QString target = scratch(QStringLiteral("real.cds"));
        const QString link = scratch(QStringLiteral("alias.cds"));
        // The target starts with no records, so finding all of the sample in it afterwards shows
        // that the save through the link reached it.
        QVERIFY(EventFile::write(target, {}, EvtRptName, nullptr));
        QVERIFY(QFile::link(target, link));
        QVERIFY(EventFile::write(link, sample(), EvtRptName, nullptr));
        // A rename onto the link's own path would have replaced the link with a regular file and
        // left the target empty.
        QVERIFY(QFileInfo(link).isSymLink());
        std::vector<EventRecord> back;
        QVERIFY(EventFile::read(target, back, nullptr));
        QCOMPARE(back.size(), sample().size());
    }
};

// The generated moc file is included after the class because Q_OBJECT is used in a .cpp file, and
// the generated code needs the full class definition above it.
TK_TEST_CLASS(EventFileTests)
#include "tst_eventfile.moc"
