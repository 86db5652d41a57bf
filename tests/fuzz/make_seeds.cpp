// Writes the fuzz targets' seed corpora: files made by our own writers and
// hand-written cases, nothing taken from elsewhere. Run it again when the
// formats change:  build/bin/tk_make_fuzz_seeds tests/fuzz/corpus
#include "events/DataPacket.h"
#include "events/EventFile.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cstdio>

using namespace Core;

using namespace Tarnwick;
using namespace Tarnwick::DataPacket;

namespace {

// Set once by main before any seed function runs, since put builds every path from it.
QString g_root;
int g_written = 0;

// Every seed goes through here, into a folder named after its target under g_root. An older file
// of the same name is replaced, but a seed whose name is no longer used stays in the folder.
void put(const char *target, const QString &name, const QByteArray &bytes)
{
    const QString dir = g_root + u'/' + QLatin1String(target);
    QDir().mkpath(dir);
    QFile f(dir + u'/' + name);
    // A short write counts as a failure like a failed open. Either ends the whole run with status
    // 1, so main's closing count is printed only when no call here has failed.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
        std::exit(1);
    }
    ++g_written;
}

// Counts days from 1 January 1600, which is day 0. The last day of 3999 is then 876581: 2400 years
// are six 400-year cycles of 146097 days, 876582 in all, less one. The "edges" set in eventSeeds
// uses both numbers directly.
StDate day(int y, int m, int d) { return StDate(QDate(1600, 1, 1).daysTo(QDate(y, m, d))); }

FieldDescriptor field(const QByteArray &name, quint16 size, quint16 type, QList<Property> props = {})
{
    FieldDescriptor f;
    f.name = name;
    f.size = size;
    f.type = type;
    f.properties = props;
    return f;
}

// The packets are built by hand, so a refusal by the writer means a mistake in the seed. It prints
// the reason and stops the program before put is reached, and no half-made file enters the corpus.
QByteArray packetBytes(const Packet &p)
{
    QByteArray out;
    QString reason;
    if (!write(p, out, &reason)) {
        std::fprintf(stderr, "seed packet refused: %s\n", qPrintable(reason));
        std::exit(1);
    }
    return out;
}

// Builds event files in two ways: plain record lists through the event writer, and packets put
// together or altered field by field for forms such as change logs, Unicode texts and timestamps.
// The second kind goes through packetBytes.
void eventSeeds()
{
    const std::vector<std::pair<const char *, std::vector<EventRecord>>> sets = {
        {"empty", {}},
        {"one", {{day(2024, 3, 1), "Engine check", "1", {}}}},
        {"markers", {{day(2020, 1, 1), "Created: 1/1/2020", "~", {}}, {day(2021, 5, 5), "Merged: 5/5/2021", "~", {}}}},
        {"repeat-flags", {{day(2024, 1, 1), "Drill", "2", true}, {day(2024, 1, 2), "Drill", "2", false}}},
        {"widths", {{day(2024, 1, 3), QString(40, u'm'), "9", {}}, {day(2024, 1, 4), QString(), QString(), {}}}},
        {"windows-1252", {{day(2024, 2, 29), QStringLiteral("Caf\u00e9 \u20ac5 \u2013 na\u00efve"), "a", {}}}},
        {"edges", {{0, "First day", "1", {}}, {876581, "Last day", "1", {}}, {BadDate, "No date", "1", {}}}},
    };
    for (const auto &[name, records] : sets) {
        QByteArray bytes;
        EventFile::toBytes(records, bytes);
        put("eventfile", QString::fromLatin1(name) + QStringLiteral(".cds"), bytes);
        // An event file is itself a packet, so the same bytes also serve the packet target. The
        // "event-" prefix keeps these names apart from those packetSeeds puts in the same folder.
        put("packet", QStringLiteral("event-") + QString::fromLatin1(name) + QStringLiteral(".cds"), bytes);
    }
    QByteArray scratch;
    EventFile::toBytes({{day(2023, 7, 4), "Scratch store", "1", true}}, scratch, EvtRptScratchName);
    put("eventfile", QStringLiteral("scratch-spelling.cds"), scratch);

    // Saved with a change log: an edit, a deletion and an insertion.
    Packet p = EventFile::toPacket({{day(2024, 3, 1), "Kept", "1", {}},
                                    {day(2024, 3, 2), "Deleted later", "1", {}},
                                    {day(2024, 3, 3), "Before the edit", "2", {}},
                                    {day(2024, 3, 4), "Inserted", "1", {}},
                                    {day(2024, 3, 3), "After the edit", "2", {}}});
    // Indexes count from 0 here, while the change log below counts records from 1. Moving or
    // adding a record means changing both.
    p.records[1].status = StatusDeleted;
    p.records[2].status = StatusOriginal;
    p.records[3].status = StatusInserted;
    p.records[4].status = StatusModified;
    // Date and priority carry no value in the edited record, so a reader has to take them from the
    // original, records[2]. The current row is then 3 March 2024, "After the edit", priority "2".
    p.records[4].fields[0] = FieldValue::unchanged();
    p.records[4].fields[2] = FieldValue::unchanged();
    // Three numbers for each change, matching the statuses set above: 2, 0, 2 for the deleted
    // second record; 4, 0, 4 for the inserted fourth; 5, 3, 8 for the modified fifth, where 3 is
    // the original it replaces.
    p.properties.append(Property::uint32Array("CHANGE_LOG", {2, 0, 2, 4, 0, 4, 5, 3, 8}));
    put("eventfile", QStringLiteral("change-log.cds"), packetBytes(p));
    put("packet", QStringLiteral("change-log.cds"), packetBytes(p));

    // The same four fields in the other forms files come in: Unicode texts,
    // fixed-width texts, a timestamp date and an extra field of our own.
    const QDate date(2024, 6, 1);
    Packet other;
    other.fields = {field("cdsEvtDate", 8, TypeTimestamp),
                    field("cdsEvtMsg", 80, TypeUnicode | VaryingFlag, {Property::uint16("WIDTH", 40)}),
                    field("cdsEvtPri", 1, TypeZString, {Property::uint16("WIDTH", 1)}),
                    field("cdsEvtRpt", 2, TypeBool),
                    field("Crew", 1, TypeZString | VaryingFlag, {Property::uint16("WIDTH", 20)})};
    other.records.push_back({StatusInserted,
                             {FieldValue::of(QDateTime(date, QTime(7, 30), Qt::UTC)), FieldValue::of(QStringLiteral("Wide \u00e9v\u00e9nement")),
                              FieldValue::of(QByteArray("3")), FieldValue::of(true), FieldValue::of(QByteArray("Blue watch"))}});
    // Nulls in the message, repeat and Crew fields make a reader handle missing values beside the
    // full record above.
    other.records.push_back({0,
                             {FieldValue::of(QDateTime(date.addDays(1), QTime(0, 0), Qt::UTC)), FieldValue::null(),
                              FieldValue::of(QByteArray("1")), FieldValue::null(), FieldValue::null()}});
    put("eventfile", QStringLiteral("other-forms.cds"), packetBytes(other));
    // A copy, so the field changes below leave the packet already written as it was.
    Packet fixed = other;
    fixed.fields[0] = field("cdsEvtDate", 4, TypeDate);
    fixed.fields[1] = field("cdsEvtMsg", 40, TypeZString, {Property::uint16("WIDTH", 40)});
    // The values must follow the new field types: a timestamp no longer suits a TypeDate field,
    // nor a QString a TypeZString one. Both records get the same date, and the second keeps its
    // null message.
    for (Record &r : fixed.records) {
        r.fields[0] = FieldValue::of(date);
        if (r.fields[1].state == FieldState::Value)
            r.fields[1] = FieldValue::of(QByteArray("Fixed width"));
    }
    put("eventfile", QStringLiteral("fixed-width.cds"), packetBytes(fixed));
}

void packetSeeds()
{
    Packet p;
    p.fields = {field("i8", 1, TypeInt), field("i16", 2, TypeInt), field("i32", 4, TypeInt), field("i64", 8, TypeInt),
                field("u16", 2, TypeUInt), field("b", 2, TypeBool), field("f", 8, TypeFloat),
                field("d", 4, TypeDate), field("t", 4, TypeTime), field("ts", 8, TypeTimestamp),
                field("z", 10, TypeZString), field("vz", 2, TypeZString | VaryingFlag),
                field("u", 8, TypeUnicode), field("vu", 2, TypeUnicode | VaryingFlag),
                field("memo", 4, TypeBytes | VaryingFlag), field("bcd", 34, TypeBCD)};
    p.properties = {Property::int32("LCID", 1033), Property::text("NAME", "seed")};
    // Values stand in the order of the fields above. Several need the full width of their field:
    // 300 does not fit in one byte, -70000 not in two, and 1 << 40 not in four. The explicit
    // length 10 keeps the NUL inside the memo.
    p.records.push_back({StatusInserted,
                         {FieldValue::of(qint64(-5)), FieldValue::of(qint64(300)), FieldValue::of(qint64(-70000)),
                          FieldValue::of(qint64(1) << 40), FieldValue::of(quint64(65535)), FieldValue::of(true),
                          FieldValue::of(3.25), FieldValue::of(QDate(1999, 12, 31)), FieldValue::of(QTime(23, 59, 59)),
                          FieldValue::of(QDateTime(QDate(2000, 2, 29), QTime(12, 0), Qt::UTC)),
                          FieldValue::of(QByteArray("fixed")), FieldValue::of(QByteArray(300, 'v')),
                          FieldValue::of(QStringLiteral("uni")), FieldValue::of(QStringLiteral("varying \u00fc")),
                          FieldValue::of(QByteArray("memo\0bytes", 10)), FieldValue::of(QByteArray(34, '\0'))}});
    QList<FieldValue> nulls;
    // Despite the list's name only the odd places are null; the even ones are marked unchanged, so
    // both valueless states occur in one record.
    for (int i = 0; i < p.fields.size(); ++i)
        nulls << (i % 2 ? FieldValue::null() : FieldValue::unchanged());
    p.records.push_back({StatusModified, nulls});
    put("packet", QStringLiteral("all-types.cds"), packetBytes(p));
    Packet none;
    put("packet", QStringLiteral("no-fields.cds"), packetBytes(none));
}

// Writes the byte-order mark and then each 16-bit unit in the chosen order. A character beyond
// U+FFFF is two units in a QString and needs no special case: U+1F692 becomes D8 3D DE 92 in
// big-endian order.
QByteArray utf16(const char *utf8, bool littleEndian)
{
    const QString text = QString::fromUtf8(utf8);
    QByteArray out = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (const QChar c : text) {
        const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
        out += littleEndian ? lo : hi;
        out += littleEndian ? hi : lo;
    }
    return out;
}

void profileSeeds()
{
    // The first byte picks the section, key and value a target writes.
    const std::vector<std::pair<const char *, QByteArray>> files = {
        {"schedule-crlf.ini", "[Shift Schedule]\r\nNumberOfPlatoons=3\r\nDaysInRotation=24\r\n"
                              "ShiftRotation=ACABABABCBCACACABABCBCBC\r\nStartDate=12/30/1975\r\n[Config]\r\nEpoch=1975\r\n"},
        {"mixed-endings.ini", "[Config]\r\nShowGrid=1\nTitle=Station 9\r\n; comment\n\n[Colors]\nAPlt=Red"},
        {"windows-1252.ini", "[Config]\r\nTitle=Caf\xe9 \x80 crew\r\n[Fonts]\r\nHdrFontName=Segoe UI\r\n"},
        {"bom-utf8.ini", "\xEF\xBB\xBF[Config]\nTitle=Caf\xc3\xa9\n"},
        {"duplicates.ini", "[A]\nk=1\nK=2\n[a]\nk=3\n  k  =  spaced  \n"},
        {"odd-lines.ini", "no section line\n=novalue\n[unclosed\n[]\nkey only\n[Config]\nx=[y]\n"},
        {"empty.ini", ""},
        // As Windows Notepad saves "Unicode": UTF-16 after a byte-order mark.
        {"utf16le-crlf.ini", utf16("[Shift Schedule]\r\nShiftRotation=ABC\r\n[Config]\r\nTitle=Caf\u00e9 \u20ac\r\n", true)},
        {"utf16be-lf.ini", utf16("[Config]\nTitle=Station \U0001F692\n", false)},
        // Numbers and a title no page can draw.
        {"hostile-numbers.ini", "[Config]\r\nTitleHeight=2147483647\r\nPOffsetL=-2147483648\r\nSkoshi=-2147483647\r\n"
                                "PercentS=100000\r\nPercent=-100000\r\nGutter=2147483647\r\nTitle=" + QByteArray(4096, 'W')
                                + "\r\n[Fonts]\r\nWalFontSize=100000\r\nCalFontSize=-2147483648\r\n"},
    };
    char pick = 0;
    for (const auto &[name, bytes] : files) {
        put("profile", QString::fromLatin1(name), QByteArray(1, pick) + bytes);
        // 43 is 1 + 6 + 36, and the profile target takes its section from pick % 6, its key from
        // pick / 6 and its value from pick / 36. Each step therefore moves all three on by one: 0,
        // 43 and 86 choose entries 0, 1 and 2 of each table. After 215 the byte wraps round to 2.
        pick = char(pick + 43);
    }
}

void textSeeds()
{
    // The last text begins with the UTF-8 bytes of a right-to-left mark. Its literal is split
    // because a hex escape takes in every hex digit that follows, and would swallow the 1.
    const QList<QByteArray> dates = {"12/30/1975", "2/29/2000", "31.12.3999", "1/1/1600", "13/13/2020",
                                     "30/12/1975", "2024-06-01", "2024. 6. 1.", "12/30/75", "", " 1/2/2003 ", "\xe2\x80\x8f" "1/2/2003"};
    int i = 0;
    for (const QByteArray &d : dates) {
        // The datetext target takes the format from this byte modulo 8 and the Epoch from the byte
        // divided by 8. Steps of 7 give the first eight texts eight different formats: text 2 has
        // byte 14, which is format 6 and the second Epoch, 1950.
        put("datetext", QStringLiteral("date-%1").arg(i, 2, 10, QLatin1Char('0')), QByteArray(1, char(i * 7)) + d);
        ++i;
    }

    const QList<QByteArray> lines = {
        QByteArray("/D/home/crew/shifts\0/I../station.ini\0/G\0/R\0/V\0/X\0" "12/30/2020", 56),
        QByteArray("-dshifts.cds\0-Ischedule\0--help", 30),
        QByteArray("/Ischedule.ini\0/O/tmp/out", 25),
        QByteArray("--export\0--ini\0x.ini\0--out\0/tmp\0--from\0" "2024-01-01\0--to\0" "2024-12-31\0--format\0ics", 80),
        QByteArray("/D\0/I\0/F.\0/D/", 13),
        QByteArray("schedule.with.dots"),
    };
    i = 0;
    // No selector byte goes in front, unlike the dates: the cmdline target splits the whole input
    // into arguments.
    for (const QByteArray &l : lines)
        put("cmdline", QStringLiteral("args-%1").arg(i++), l);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    g_root = QString::fromLocal8Bit(argv[1]);
    eventSeeds();
    packetSeeds();
    profileSeeds();
    textSeeds();
    // Counts files, not different contents: an event set stored for both targets counts twice.
    std::printf("%d seed files written to %s\n", g_written, argv[1]);
    return 0;
}
