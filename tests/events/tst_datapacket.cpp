/*
 * Checks the data-packet reader and writer against sample files, against each other and against
 * hand-built packets. The sample tests load a binary packet from the shared fixtures folder and
 * compare it with an XML or tab-separated copy of the same data, or write it again and compare the
 * bytes; they skip when the folder is absent. Other tests build a Packet in memory and pass it
 * through write and read, or damage its bytes and expect a refusal with a fitting reason. Row
 * comparisons go through currentRows, which applies the change log, so they see rows as they stand
 * after edits, not the stored records.
 */
#include "TestSupport.h"
#include "core/CodePage1252.h"
#include "events/DataPacket.h"
#include "events/EventFile.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QTest>
#include <QXmlStreamReader>

using namespace Core;

using namespace Tarnwick;
using namespace Tarnwick::DataPacket;

namespace {

// A file that cannot be opened gives an empty array. The packet reader refuses that as "empty", so
// a missing packet sample shows up as a failed read with a reason.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One FIELD element of the XML copy. parseXml fills the members by position, so their order
// matters; a missing WIDTH attribute gives 0 and a missing readonly gives false.
struct XmlField {
    QString name, type;
    int width = 0;
    bool readOnly = false;
};

// Each entry of rows is one ROW element keyed by field name. A null field has no attribute in its
// ROW, so a missing key, not an empty string, marks a null.
struct XmlPacket {
    QList<XmlField> fields;
    QHash<QString, QString> params;
    QList<QHash<QString, QString>> rows;
};

XmlPacket parseXml(const QByteArray &xml)
{
    XmlPacket p;
    QXmlStreamReader r(xml);
    // readNextStartElement also returns false at a closing tag, so atEnd decides when to stop. No
    // element is skipped, so the next call descends into its children, which is how nested FIELD
    // and ROW elements are reached. Malformed XML ends the loop too, because atEnd turns true on
    // an error.
    while (r.readNextStartElement() || !r.atEnd()) {
        if (!r.isStartElement())
            continue;
        const QXmlStreamAttributes a = r.attributes();
        if (r.name() == u"FIELD") {
            p.fields.append({a.value(QLatin1String("attrname")).toString(), a.value(QLatin1String("fieldtype")).toString(),
                             a.value(QLatin1String("WIDTH")).toInt(), a.value(QLatin1String("readonly")) == QLatin1String("true")});
        } else if (r.name() == u"PARAMS") {
            for (const QXmlStreamAttribute &at : a)
                p.params.insert(at.name().toString(), at.value().toString());
        } else if (r.name() == u"ROW") {
            QHash<QString, QString> row;
            for (const QXmlStreamAttribute &at : a)
                row.insert(at.name().toString(), at.value().toString());
            p.rows.append(row);
        }
    }
    return p;
}

// The packet's value as the XML form writes it.
QString xmlText(const FieldDescriptor &f, const FieldValue &v)
{
    // Dates print as eight digits, 30 November 1996 as 19961130, and floats with 17 significant
    // digits, enough to restore the same double. Strings and memos take the default branch: they
    // are held as code page bytes and must be decoded before they can equal the XML's text.
    switch (f.baseType()) {
    case TypeInt:
    case TypeUInt:
        return QString::number(v.value.toLongLong());
    case TypeFloat:
        return QString::number(v.value.toDouble(), 'g', 17);
    case TypeBool:
        return v.value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case TypeDate:
        return v.value.toDate().toString(u"yyyyMMdd");
    default:
        return DecodeWindows1252(v.value.toByteArray());
    }
}

// Only integers carry their byte size in the name, so a four-byte integer gives i4. A type not
// listed gives "?", which makes the comparison with the XML fail visibly.
QString xmlType(const FieldDescriptor &f)
{
    switch (f.baseType()) {
    case TypeInt:
        return QStringLiteral("i%1").arg(f.size);
    case TypeFloat:
        return QStringLiteral("r8");
    case TypeBool:
        return QStringLiteral("boolean");
    case TypeDate:
        return QStringLiteral("date");
    case TypeZString:
        return QStringLiteral("string");
    case TypeBytes:
        return QStringLiteral("bin.hex");
    default:
        return QStringLiteral("?");
    }
}

// Without a fixtures folder the path is empty, not a path relative to the working directory.
QString fixture(const QString &name)
{
    const QString dir = TestSupport::fixturesDir();
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/cds/") + name;
}

// QSKIP returns from the function it is expanded in, so this must stand directly in the test
// function, ahead of the first use of a fixture.
#define NEED_FIXTURES()                                                                    \
    if (TestSupport::fixturesDir().isEmpty())                                              \
    QSKIP("The shared fixtures folder (../shared/fixtures) is absent in this checkout")

// For a type with VaryingFlag, size is the number of length bytes in front of the value; otherwise
// it is the number of bytes the value itself takes.
FieldDescriptor field(const char *name, quint16 size, quint16 type)
{
    FieldDescriptor f;
    f.name = name;
    f.size = size;
    f.type = type;
    return f;
}

} // namespace

class DataPacketTests : public QObject {
    Q_OBJECT

private slots:
    void fixtureEqualsXml_data()
    {
        // The row counts are written down here instead of being taken from either copy, so two
        // copies cut short alike would still be noticed.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("rows");
        QTest::newRow("reservat: ints, float, strings, dates, memo, booleans") << "reservat" << 100;
        QTest::newRow("vendors: strings, boolean, null fields") << "vendors" << 23;
    }
    void fixtureEqualsXml()
    {
        NEED_FIXTURES();
        QFETCH(QString, name);
        QFETCH(int, rows);
        Packet p;
        QString reason;
        QVERIFY2(read(readAll(fixture(name + ".cds")), p, &reason), qPrintable(reason));
        const XmlPacket xml = parseXml(readAll(fixture(name + ".xml")));

        // The loop indexes both lists by the packet's count, so the counts have to agree first.
        QCOMPARE(p.fields.size(), xml.fields.size());
        for (int i = 0; i < p.fields.size(); ++i) {
            const FieldDescriptor &f = p.fields[i];
            QCOMPARE(QString::fromLatin1(f.name), xml.fields[i].name);
            QCOMPARE(xmlType(f), xml.fields[i].type);
            QCOMPARE(f.width(), xml.fields[i].width);
            // Bit value 2 of the attributes must be set exactly where the XML says
            // readonly="true".
            QCOMPARE(bool(f.attributes & 2), xml.fields[i].readOnly);
        }
        for (auto it = xml.params.begin(); it != xml.params.end(); ++it) {
            const Property *prop = p.property(it.key().toLatin1());
            QVERIFY2(prop, qPrintable(it.key()));
            // A param may be stored as an array or as a single integer. The first element stands
            // for an array; a property that is neither gives -1, which then fails against the
            // XML's text unless that is -1 too.
            const std::vector<qint64> list = prop->toIntArray();
            const qint64 value = list.empty() ? prop->toInt().value_or(-1) : list.front();
            QCOMPARE(QString::number(value), it.value());
        }

        std::vector<QList<FieldValue>> current;
        QVERIFY(currentRows(p, current));
        // Both counts are checked before the loops, which index the two row lists side by side.
        // Rows are matched by position, so their order is part of the test.
        QCOMPARE(int(current.size()), rows);
        QCOMPARE(int(current.size()), xml.rows.size());
        for (int r = 0; r < rows; ++r) {
            for (int i = 0; i < p.fields.size(); ++i) {
                const QString fieldName = QString::fromLatin1(p.fields[i].name);
                const FieldValue &v = current[r][i];
                const auto want = xml.rows[r].constFind(fieldName);
                const QByteArray where = QStringLiteral("row %1 field %2").arg(r + 1).arg(fieldName).toLatin1();
                if (want == xml.rows[r].constEnd()) {
                    QVERIFY2(v.state == FieldState::Null, where.constData());
                    continue;
                }
                QVERIFY2(v.state == FieldState::Value, where.constData());
                // Floats are compared as numbers because one value can be spelled in more than one
                // way: 0.1 and 0.10000000000000001 are the same double.
                if (p.fields[i].baseType() == TypeFloat)
                    QCOMPARE(v.value.toDouble(), want->toDouble());
                else
                    QCOMPARE(xmlText(p.fields[i], v), *want);
            }
        }
    }

    void changeLogGivesCurrentRows()
    {
        NEED_FIXTURES();
        Packet p;
        QString reason;
        QVERIFY2(read(readAll(fixture("country-changelog.cds")), p, &reason), qPrintable(reason));
        QCOMPARE(int(p.records.size()), 19); // 18 inserted and one modified copy
        // Skipping empty parts drops the piece after the final newline. The header line is then
        // taken off, so what remains is one entry per expected row.
        QStringList expected = QString::fromUtf8(readAll(fixture("country-changelog.expected.tsv"))).split(u'\n', Qt::SkipEmptyParts);
        const QStringList header = expected.takeFirst().split(u'\t');
        // The cells below are matched to fields by position, which holds only if the columns are
        // in field order.
        for (int i = 0; i < header.size(); ++i)
            QCOMPARE(QString::fromLatin1(p.fields[i].name), header[i]);

        std::vector<QList<FieldValue>> current;
        QVERIFY(currentRows(p, current));
        QCOMPARE(int(current.size()), expected.size());
        for (int r = 0; r < expected.size(); ++r) {
            const QStringList cells = expected[r].split(u'\t');
            for (int i = 0; i < cells.size(); ++i) {
                const FieldValue &v = current[r][i];
                // The modified copy may mark fields as unchanged, so a Value state here shows that
                // currentRows has filled them in from the original record.
                QCOMPARE(v.state, FieldState::Value);
                // The text copy spells a line break inside a cell as the four characters \r\n,
                // which are turned back into a real line break before comparing.
                if (p.fields[i].baseType() == TypeFloat)
                    QCOMPARE(v.value.toDouble(), cells[i].toDouble());
                else
                    QCOMPARE(DecodeWindows1252(v.value.toByteArray()),
                             QString(cells[i]).replace(u"\\r\\n"_qs, u"\r\n"_qs));
            }
        }
    }

    // Reading and writing again gives the platform's own bytes: header
    // constants, descriptors, properties (the change log too) and records.
    void rewriteIsByteIdentical_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("reservat") << "reservat.cds";
        QTest::newRow("vendors") << "vendors.cds";
        QTest::newRow("change log") << "country-changelog.cds";
    }
    void rewriteIsByteIdentical()
    {
        NEED_FIXTURES();
        QFETCH(QString, file);
        const QByteArray original = readAll(fixture(file));
        Packet p;
        QString reason;
        QVERIFY2(read(original, p, &reason), qPrintable(reason));
        QByteArray again;
        QVERIFY(write(p, again));
        // Comparing spaced hex instead of raw bytes makes a mismatch readable in the test output.
        QCOMPARE(again.toHex(' '), original.toHex(' '));
    }

    // A modified copy replaces its original in place, fields marked unchanged
    // come from the original (through a chain of edits), deleted records and
    // deleted edits drop out.
    void changeLogDeletedAndUnchanged()
    {
        Packet p;
        p.fields = {field("Id", 4, TypeInt), field("Name", 1, TypeZString | VaryingFlag), field("Qty", 2, TypeInt)};
        // The three values follow the order of p.fields: Id, Name, Qty.
        auto rec = [](quint8 status, FieldValue a, FieldValue b, FieldValue c) { return Record{status, {a, b, c}}; };
        const auto v = [](const QVariant &x) { return FieldValue::of(x); };
        const auto same = FieldValue::unchanged();
        p.records = {
            rec(StatusOriginal, v(1), v(QByteArray("one")), v(10)),               // 1: edited twice
            rec(0, v(2), v(QByteArray("two")), v(20)),                            // 2: deleted
            rec(StatusOriginal, v(3), v(QByteArray("three")), v(30)),             // 3: edited, then deleted
            rec(StatusInserted, v(4), v(QByteArray("four")), FieldValue::null()), // 4: plain insert
            rec(StatusModified, same, v(QByteArray("ONE")), same),                // 5: edits 1
            rec(StatusModified, same, same, v(11)),                               // 6: edits 5
            rec(StatusModified | StatusDeleted, same, v(QByteArray("x")), same),  // 7: edits 3, deleted
        };
        p.records[1].status = StatusDeleted;
        // The log is a list of triples: record number counted from 1, number of the record it
        // replaces or 0, and kind of change. So 5, 1, 8 says record 5 is an edit of record 1, and
        // 7, 3, 10 that record 7 is an edit of record 3 that was then deleted.
        p.properties.append(Property::uint32Array("CHANGE_LOG", {1, 0, 0, 2, 0, 2, 3, 0, 0, 4, 0, 4, 5, 1, 8, 6, 5, 8, 7, 3, 10}));

        // Through bytes, so the unchanged bits are stored and read back.
        QByteArray bytes;
        QVERIFY(write(p, bytes));
        Packet back;
        QString reason;
        QVERIFY2(read(bytes, back, &reason), qPrintable(reason));
        // Index 4 here is record 5 in the log's numbering.
        QCOMPARE(back.records[4].fields[0].state, FieldState::Unchanged);

        std::vector<QList<FieldValue>> rows;
        QVERIFY(currentRows(back, rows));
        // Record 1 starts as (1, one, 10); record 5 changes the name to ONE and record 6 the
        // quantity to 11, giving (1, ONE, 11) in first place. Records 2 and 3 drop out, and the
        // plain insert 4 follows.
        QCOMPARE(int(rows.size()), 2);
        QCOMPARE(rows[0][0].value.toInt(), 1);
        QCOMPARE(rows[0][1].value.toByteArray(), QByteArray("ONE"));
        QCOMPARE(rows[0][2].value.toInt(), 11);
        QCOMPARE(rows[1][0].value.toInt(), 4);
        QCOMPARE(rows[1][2].state, FieldState::Null);
    }

    void typedValuesRoundTrip()
    {
        // The values sit where a wrong size, sign or encoding would show: 4000000000 does not fit
        // a signed 32-bit integer, "abc" is shorter than its fixed eight bytes, the euro sign lies
        // outside Latin-1, and the 300-byte memo is too long for a one-byte length.
        Packet p;
        p.fields = {field("I1", 1, TypeInt),       field("U4", 4, TypeUInt),     field("I8", 8, TypeInt),
                    field("F", 8, TypeFloat),      field("D", 4, TypeDate),      field("T", 4, TypeTime),
                    field("TS", 8, TypeTimestamp), field("B", 2, TypeBool),      field("Z", 8, TypeZString),
                    field("W", 2, TypeUnicode | VaryingFlag), field("M", 4, TypeBytes | VaryingFlag)};
        // UTC keeps the result independent of the time zone of the machine running the test.
        const QDateTime stamp(QDate(2024, 3, 15), QTime(13, 45, 30, 250), Qt::UTC);
        const QByteArray memo(300, 'm');
        p.records.push_back({0, {FieldValue::of(qint64(-5)), FieldValue::of(quint64(4000000000u)),
                                 FieldValue::of(qint64(-1234567890123)), FieldValue::of(-0.125),
                                 FieldValue::of(QDate(1, 1, 1)), FieldValue::of(QTime(23, 59, 59, 999)),
                                 FieldValue::of(stamp), FieldValue::of(true), FieldValue::of(QByteArray("abc")),
                                 FieldValue::of(QStringLiteral("Zoë €")), FieldValue::of(memo)}});
        QByteArray bytes;
        QVERIFY(write(p, bytes));
        Packet back;
        QString reason;
        QVERIFY2(read(bytes, back, &reason), qPrintable(reason));
        const QList<FieldValue> &f = back.records[0].fields;
        QCOMPARE(f[0].value.toLongLong(), -5);
        QCOMPARE(f[1].value.toULongLong(), 4000000000ull);
        QCOMPARE(f[2].value.toLongLong(), -1234567890123ll);
        QCOMPARE(f[3].value.toDouble(), -0.125);
        QCOMPARE(f[4].value.toDate(), QDate(1, 1, 1));
        QCOMPARE(f[5].value.toTime(), QTime(23, 59, 59, 999));
        QCOMPARE(f[6].value.toDateTime(), stamp);
        QCOMPARE(f[7].value.toBool(), true);
        QCOMPARE(f[8].value.toByteArray(), QByteArray("abc"));
        QCOMPARE(f[9].value.toString(), QStringLiteral("Zoë €"));
        QCOMPARE(f[10].value.toByteArray(), memo);
    }

    void dayNumbersCountFromFirstOfJanuaryOne()
    {
        // Day 1, not day 0, is the first day. 0x0B1FA1 is 728993 and is checked in both
        // directions.
        QCOMPARE(dateToDays(QDate(1, 1, 1)), 1);
        QCOMPARE(dateToDays(QDate(1996, 11, 30)), 0x0B1FA1); // as stored in reservat.cds
        QCOMPARE(daysToDate(0x0B1FA1), QDate(1996, 11, 30));
    }

    void damagedInputRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        Packet p;
        p.fields = {field("Name", 1, TypeZString | VaryingFlag), field("N", 4, TypeInt)};
        p.records = {{0, {FieldValue::of(QByteArray("alpha")), FieldValue::of(1)}},
                     {0, {FieldValue::of(QByteArray("beta")), FieldValue::of(2)}}};
        QByteArray good;
        write(p, good);
        // Bytes 22 and 23 hold the header size, low byte first. The casts to quint8 keep a byte of
        // 0x80 or more from turning negative where char is signed.
        const int headerSize = quint8(good[22]) | (quint8(good[23]) << 8);

        QTest::newRow("zero-length") << QByteArray() << "empty";
        QTest::newRow("text file") << QByteArray("Date,Message\n1/2/2024,Shift\n") << "not a data packet";
        QTest::newRow("signature only") << good.left(4) << "cut short";
        // The fixed header takes 24 bytes, so 30 bytes end inside the first field's definition,
        // just after its name.
        QTest::newRow("cut in the field definitions") << good.left(30) << "cut short";
        QTest::newRow("cut inside a record") << good.left(good.size() - 2) << "record 2 of 2";
        // The header is complete and still announces two records, but none follow.
        QTest::newRow("no records at all") << good.left(headerSize) << "fewer records";
        QTest::newRow("bytes after the last record") << good + "xy" << "unexpected bytes";
        QByteArray wrongSize = good;
        wrongSize[22] = char(wrongSize[22] + 1);
        QTest::newRow("header size disagrees") << wrongSize << "damaged";
        QByteArray badType = good;
        // The first definition starts at byte 24 with one length byte, the four letters of Name
        // and a two-byte size, so the type begins at byte 31.
        badType[24 + 1 + 4 + 2] = char(TypeEmbedded); // type of the first field
        QTest::newRow("unreadable field type") << badType << "cannot read";
    }
    void damagedInputRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        Packet p;
        // This field is a marker: a reader that cleared or partly filled its output before failing
        // would lose it.
        p.fields.append(field("kept", 4, TypeInt));
        QString why;
        QVERIFY(!read(bytes, p, &why));
        QVERIFY2(why.contains(reason), qPrintable(why));
        QCOMPARE(p.fields.size(), 1); // the packet passed in is untouched
    }

    // No prefix of a real file reads as a packet, and none crashes the reader.
    void everyTruncationRefused()
    {
        NEED_FIXTURES();
        const QByteArray whole = readAll(fixture("vendors.cds"));
        // The full length is left out, as the whole file is valid.
        for (qsizetype n = 0; n < whole.size(); ++n) {
            Packet p;
            QString why;
            QVERIFY2(!read(whole.left(n), p, &why), qPrintable(QString::number(n)));
        }
    }
};

TK_TEST_CLASS(DataPacketTests)
#include "tst_datapacket.moc"
