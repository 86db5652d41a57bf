// Rules whose faults once went unseen because the earlier tests took their
// expected values from the code or began at the expected state: every
// expected value here is a literal or computed independently (std::chrono).
#include "TestSupport.h"
#include "core/ProfileFile.h"
#include "core/Schedule.h"
#include "core/Settings.h"
#include "events/DataPacket.h"
#include "exporter/ExportSession.h"
#include "exporter/Writers.h"

#include <QDir>
#include <QTest>

#include <chrono>
#include <cstdio>

using namespace Core;

using namespace Morvane;
using namespace Tarnwick;

namespace {

using namespace std::chrono;

// Day numbers from 1 January 1600, by the standard library's calendar.
int daysFrom1600(int d, int m, int y)
{
    // Subtracting two sys_days gives a span in whole days, so 1 January 1600 itself is day 0 and 1
    // January 2024 is day 154863. The leap-year rules come from std::chrono, independent of the
    // date code under test.
    return int((sys_days(year_month_day(year(y), month(unsigned(m)), day(unsigned(d)))) -
                sys_days(year_month_day(year(1600), January, day(1))))
                   .count());
}
// Inverse of daysFrom1600. The sum is made on sys_days, so month ends and leap days are carried by
// the library: day 36583 is 28 February 1700 and day 36584 is 1 March 1700.
year_month_day ymdOf(int dayNumber)
{
    return year_month_day(sys_days(year_month_day(year(1600), January, day(1))) + days(dayNumber));
}
QByteArray mdy(const year_month_day &d)
{
    // Ten characters and the terminator fit for a four-digit year, for example 02/20/1700. The
    // zero padding matters because the result is compared byte for byte with the exported file.
    char text[16];
    std::snprintf(text, sizeof text, "%02u/%02u/%04d", unsigned(d.month()), unsigned(d.day()), int(d.year()));
    return text;
}
QByteArray ymd8(const year_month_day &d)
{
    // Year first with no separators, the form the calendar file's DATE values take: 3 March 1700
    // becomes 17000303.
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02u%02u", int(d.year()), unsigned(d.month()), unsigned(d.day()));
    return text;
}

// The stated default of every key but WalTitle1 (the maker's address, ours
// to choose): integers and booleans in decimal, colours as 0xBBGGRR.
struct DefaultRow {
    // The expected value is text whatever the setting's type, so one test column can serve
    // integers, booleans, strings and colours alike. settingDefaults turns the real value into the
    // same text before comparing.
    QString section, key, expected;
};
// Feeds two tests: settingDefaults checks each row against the program, and
// settingDefaultsCoverEveryKey checks that the program has no key without a row. A new setting
// therefore needs a row here, with its value written out and not taken from the Settings class.
QList<DefaultRow> statedDefaults()
{
    QList<DefaultRow> rows;
    // The key is a QByteArray so that the font and colour loops below can build it from a prefix
    // and a suffix.
    auto row = [&rows](const char *sec, const QByteArray &key, const QString &v) {
        rows.append({QString::fromLatin1(sec), QString::fromLatin1(key), v});
    };
    const char *ss = "Shift Schedule", *cf = "Config", *im = "Images", *fn = "Fonts", *cl = "Colors",
               *vi = "Vista";
    row(ss, "NumberOfPlatoons", "3");
    row(ss, "DaysInRotation", "24");
    // The string has 24 letters, matching DaysInRotation above, with A, B and C eight times each.
    // Changing one of the two values means changing the other.
    row(ss, "ShiftRotation", "ACABABABCBCACACABABCBCBC");
    row(ss, "StartDate", "");
    row(cf, "DateFormat", "mm/dd/yyyy");
    row(cf, "Epoch", "1975");
    for (const char *k : {"MsgFormOnOpen", "Autoscale", "StartMaximized", "CenterDateMax", "ShowHints",
                          "StayOnTop", "ReversePageUpPageDown", "ReverseUpDown", "DisplayModal", "LegacyImage",
                          "WeekStartsOnMonday", "ExtendedColors", "PrnFoldedCal", "StraightThru",
                          "PrnWalletGrid", "DateAndPlt", "SemiAnnual"})
        row(cf, k, "0");
    for (const char *k : {"ShowYear", "FullMonthName", "CenterDate", "ShowGrid", "ShowGridMax", "ShowDOW",
                          "ShowDOWMax", "HiliteCurrent", "ShowLeading", "ShowMsgs", "AllIniFileSettings",
                          "LongDOWNames", "ShowRecCount", "ScalePrnFont", "PrnPltLegend", "PrintTwoSided",
                          "PrnWrapEvents"})
        row(cf, k, "1");
    row(cf, "FormWidth", "350");
    row(cf, "FormHeight", "350");
    row(cf, "TtlPortFrac", "10");
    row(cf, "TtlLandFrac", "10");
    row(cf, "TitleHeight", "0");
    row(cf, "Gutter", "20");
    row(cf, "Skoshi", "2");
    row(cf, "Title", "Bramholt Revevuziriv");
    row(cf, "WalTitle2", "Bramholt Revevuziriv");
    for (const char *k : {"WalTitle3", "WalTitle4", "WalTitle5", "WalTitle6"})
        row(cf, k, "");
    row(cf, "BusPortFrac", "8");
    row(cf, "BusLandFrac", "6");
    for (const char *k : {"WalPortTop", "WalPortLeft", "WalLandTop", "WalLandLeft", "BCOffset", "POffsetL",
                          "POffsetT", "LOffsetL", "LOffsetT"})
        row(cf, k, "0");
    row(cf, "Ellipsis", "...");
    row(cf, "Asterisk", "*");
    row(cf, "WalletStr", "Tarnwick");
    row(cf, "Percent", "90");
    row(cf, "PercentS", "92");
    for (const char *k : {"Monthly", "Annual", "Organizer", "Wallet"})
        row(im, k, "");
    for (const char *k : {"ScaleMonthly", "ScaleAnnual", "ScaleOrganizer", "ScaleWallet"})
        row(im, k, "1");
    struct Font {
        const char *prefix, *size, *style, *color;
    };
    // Ten prefixes with four keys each give 40 rows, such as TtlFontName, TtlFontSize,
    // TtlFontStyle and TtlFontColor. Size is compared as text like the rest.
    for (const Font &f : {Font{"Ttl", "48", "Normal", "Gray"}, Font{"Hdr", "24", "Bold", "Black"},
                          Font{"MaxH", "48", "Normal", "Black"}, Font{"Cal", "24", "Bold", "Gray"},
                          Font{"MaxC", "32", "Normal", "Gray"}, Font{"Msg", "10", "Normal", "Black"},
                          Font{"MaxM", "12", "Normal", "Black"}, Font{"DOW", "9", "Normal", "Black"},
                          Font{"MaxD", "14", "Normal", "Black"}, Font{"Wal", "8", "Bold", "Gray"}}) {
        const QByteArray p = f.prefix;
        row(fn, p + "FontName", "Segoe UI");
        row(fn, p + "FontSize", f.size);
        row(fn, p + "FontStyle", f.style);
        row(fn, p + "FontColor", f.color);
    }
    // Blue is the high byte and red the low one, so red is 0x0000ff and yellow, green plus red, is
    // 0x00ffff. Write six lower-case digits, since the comparison is on text and settingDefaults
    // formats colours that way.
    const QString red = "0x0000ff", white = "0xffffff", blue = "0xff0000", lime = "0x00ff00", black = "0x000000",
                  aqua = "0xffff00", fuchsia = "0xff00ff", teal = "0x808000", yellow = "0x00ffff",
                  purple = "0x800080", silver = "0xc0c0c0";
    struct Pair {
        const char *letter;
        QString plt, inv;
    };
    // Nineteen letters or digits give 38 rows, a Plt and an Inv colour for each. Digits 1 to 6
    // repeat the pairs of A to F.
    for (const Pair &p : {Pair{"A", red, white}, Pair{"B", blue, white}, Pair{"C", lime, black},
                          Pair{"D", aqua, black}, Pair{"E", fuchsia, black}, Pair{"F", teal, white},
                          Pair{"1", red, white}, Pair{"2", blue, white}, Pair{"3", lime, black},
                          Pair{"4", aqua, black}, Pair{"5", fuchsia, black}, Pair{"6", teal, white},
                          Pair{"K", black, white}, Pair{"L", blue, white}, Pair{"R", red, white},
                          Pair{"G", lime, black}, Pair{"Y", yellow, black}, Pair{"P", purple, white},
                          Pair{"X", fuchsia, black}}) {
        row(cl, QByteArray(p.letter) + "Plt", p.plt);
        row(cl, QByteArray(p.letter) + "Inv", p.inv);
    }
    row(cl, "BkGr", white);
    row(cl, "LdTr", silver);
    row(cl, "GridColor", silver);
    row(cl, "FrameColor", silver);
    row(cl, "PrnGridColor", black);
    row(cl, "PrnFrameColor", black);
    row(vi, "GlassFrame", "1");
    row(vi, "AlphaBlend", "1");
    row(vi, "DefaultTransparency", "248");
    row(vi, "Transparency", "248");
    row(vi, "MinTransparency", "50");
    return rows;
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to fill its rows. The tests share the scratch folder and the format settings but no other
// state, so they do not depend on each other's order.
class BoundaryTests : public QObject {
    Q_OBJECT
    QString dir;
    // A fixed locale keeps date reading the same whatever the regional settings of the machine
    // running the tests.
    CapturedFormatSettings us = CapturedFormatSettings::fromLocale(QLocale(QStringLiteral("en_US")));

private slots:
    // Qt Test calls this once before the tests, and a failure here stops them all, so the tests
    // that write files can rely on dir existing.
    void initTestCase()
    {
        dir = TestSupport::scratchDir() + QStringLiteral("/boundaries");
        QVERIFY(QDir().mkpath(dir));
    }

    // ---- Letter sets: every start state differs from the expected set.
    void rotationLetterSet_data()
    {
        QTest::addColumn<QString>("rotation");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("expected");
        // The enum values travel through the test columns as int and are cast back to
        // PlatoonLetterSet in the test.
        const int L = int(PlatoonLetterSet::LetterPlatoons), N = int(PlatoonLetterSet::NumberPlatoons),
                  C = int(PlatoonLetterSet::ColorPlatoons);
        // The six strings start with Y, K, L, R, G and P in turn, so each colour letter is once
        // the letter that decides.
        for (const char *c : {"YKL", "KLR", "LRG", "RGY", "GYP", "PYK"})
            QTest::addRow("colour rotation %s", c) << QString::fromLatin1(c) << L << C;
        QTest::newRow("lower-case colour") << "ykl" << N << C;
        // If a lower-case x ended the search or counted as a letter of its own, the result could
        // not be the number set. Each of the next rows puts a different kind of character after
        // the x.
        QTest::newRow("lower-case x skipped before a digit") << "xx1" << L << N;
        QTest::newRow("lower-case x skipped before a letter") << "xxb" << N << L;
        QTest::newRow("lower-case x skipped before a colour") << "xY" << L << C;
        QTest::newRow("mixed-case x skipped") << "xX6" << C << N;
        // The one row whose start and expected sets are equal. Compare it with "xx1" above: after
        // two x the digit switches the set, after three it no longer does, so a digit in fourth
        // place must not be reached.
        QTest::newRow("three x keep the set") << "xxx1" << C << C;
        QTest::newRow("digits") << "1212" << C << N;
    }
    void rotationLetterSet()
    {
        QFETCH(QString, rotation);
        QFETCH(int, from);
        QFETCH(int, expected);
        // The rule is checked twice, directly here and then through ApplyShiftSchedule, which must
        // take the starting set from the schedule it is given and store the new one there.
        QCOMPARE(int(ClassifyRotation(rotation, PlatoonLetterSet(from))), expected);
        ShiftSchedule s;
        s.LetterSet = PlatoonLetterSet(from);
        // The day count passed is the rotation's own length, 3 for "YKL" and 4 for "1212", so the
        // schedule is accepted and a failure points at the letter set.
        QVERIFY(ApplyShiftSchedule(s, 3, int(rotation.size()), rotation, QString(), us, 1975));
        QCOMPARE(int(s.LetterSet), expected);
    }

    // The exporter reads a colour rotation after a letter schedule: it must
    // write the colour files, each with its duty days, and no A/B/C files.
    void exportOfColourRotation_data()
    {
        QTest::addColumn<QString>("rotation");
        QTest::addColumn<QStringList>("files");
        // The names are in alphabetical order, not rotation order, because the folder listing they
        // are compared with is sorted by name.
        QTest::newRow("YKL") << "YKL" << QStringList{"Black-Plt.csv", "Blue-Plt.csv", "Yellow-Plt.csv"};
        QTest::newRow("PGR") << "PGR" << QStringList{"Green-Plt.csv", "Purple-Plt.csv", "Red-Plt.csv"};
    }
    void exportOfColourRotation()
    {
        QFETCH(QString, rotation);
        QFETCH(QStringList, files);
        const QString ini = dir + QStringLiteral("/colour.ini");
        // With three days for three letters, each platoon is on duty one day in three. The start
        // date reads the same whether day or month comes first.
        QVERIFY(TestSupport::writeFile(ini, "[Shift Schedule]\nNumberOfPlatoons=3\nDaysInRotation=3\nShiftRotation=" +
                                                rotation.toLatin1() + "\nStartDate=1/1/2024\n"));
        ExportSchedule schedule; // starts as a letter schedule
        QCOMPARE(ReadExportSchedule(ini, schedule, us), ScheduleRead::Loaded);
        const QString out = dir + QStringLiteral("/colour-out-") + rotation;
        // Files left by an earlier run would show up in the listing below and fail the comparison,
        // so the folder starts out empty.
        QDir(out).removeRecursively();
        QVERIFY(QDir().mkpath(out));
        ExportRequest req;
        req.OutputFolder = out;
        req.iCalendar = false;
        req.PltPrefix = true;
        req.First = daysFrom1600(1, 1, 2024);
        // Both ends are included. Nine days are three full turns of the rotation, so the count per
        // platoon is three whichever letter falls on the first day.
        req.Last = daysFrom1600(9, 1, 2024); // nine days: three duty days each
        const ExportOutcome outcome = RunExport(schedule, req);
        QCOMPARE(int(outcome.result), int(ExportOutcome::Result::Done));
        QDir d(out);
        // Comparing the whole listing catches a file too many as well as one missing.
        QCOMPARE(d.entryList(QDir::Files, QDir::Name), files);
        for (const QString &f : files) {
            const QByteArray text = TestSupport::readFile(out + u'/' + f);
            // One header line and three duty days, each ending in CRLF, make four.
            QCOMPARE(text.count("\r\n"), 1 + 3);
        }
    }

    // ---- Export dates across century years, leap or not.
    void exportAcrossCenturies_data()
    {
        QTest::addColumn<int>("year");
        // 2000 and 2400 have a 29 February and the other five years do not, so a calendar that
        // knows only the divide-by-four rule fails on those five.
        for (int y : {1700, 1800, 1900, 2000, 2100, 2400, 3900})
            QTest::addRow("%d", y) << y;
    }
    void exportAcrossCenturies()
    {
        QFETCH(int, year);
        // Platoon A on the even day numbers, B on the odd ones.
        ShiftSchedule s;
        s.ShiftRotation = QStringLiteral("AB");
        s.DaysInRotation = 2;
        // Day 0 takes the first letter, so day n has letter n % 2 of "AB". The loop below relies
        // on this to tell the platoons apart without calling the schedule code.
        s.StartDate = 0;
        // The range spans the end of February and includes both ends: 12 days in 1700, numbers
        // 36575 to 36586, and 13 in a leap year.
        const int first = daysFrom1600(20, 2, year), last = daysFrom1600(3, 3, year);
        const QString csv = dir + QStringLiteral("/century.csv"), ics = dir + QStringLiteral("/century.ics");
        // The flag after the platoon letter decides the title's order: true gives "A-Plt" here,
        // false gives "Plt-B" in the calendar file below.
        QVERIFY(WriteCsvFile(s, QLatin1Char('A'), true, csv, first, last).ok());
        QVERIFY(WriteICalFile(s, QLatin1Char('B'), false, ics, first, last).ok());

        QByteArray csvExpected = "Subject,Start Date,Start Time,End Date,End Time,All Day Event,Private\r\n";
        QByteArray icsDates;
        // An all-day event ends on the following day, hence n + 1. Day 36583 in 1700 is odd and so
        // B's: it starts on 17000228 and ends on 17000301, whereas in 2000 the event of 28
        // February ends on 20000229.
        for (int n = first; n <= last; ++n) {
            if (n % 2 == 0)
                csvExpected += "A-Plt," + mdy(ymdOf(n)) + ",00:00:00," + mdy(ymdOf(n + 1)) + ",00:00:00,True,False\r\n";
            else
                icsDates += "DTSTART;VALUE=DATE:" + ymd8(ymdOf(n)) + "\r\nDTEND;VALUE=DATE:" + ymd8(ymdOf(n + 1)) + "\r\n";
        }
        QCOMPARE(TestSupport::readFile(csv), csvExpected);
        QByteArray icsGot;
        // Splitting at the line feed leaves the carriage return on each piece, so adding the line
        // feed back restores the exact CRLF ending that icsDates has.
        for (const QByteArray &line : TestSupport::readFile(ics).split('\n'))
            if (line.startsWith("DTSTART") || line.startsWith("DTEND"))
                icsGot += line + '\n';
        QCOMPARE(icsGot, icsDates);
        QVERIFY(TestSupport::readFile(ics).contains("SUMMARY:Plt-B\r\n"));
        // The two date converters are also checked on their own, so a failure can be told apart
        // from one in the file writers.
        QCOMPARE(StDateToMDYString(first), QString::fromLatin1(mdy(ymdOf(first))));
        QCOMPARE(StDateToICalDate(last), QString::fromLatin1(ymd8(ymdOf(last))));
    }

    // ---- Settings defaults against the stated table (first of two defaults).
    void settingDefaults_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        for (const DefaultRow &r : statedDefaults())
            QTest::addRow("%s/%s", qPrintable(r.section), qPrintable(r.key)) << r.section << r.key << r.expected;
    }
    void settingDefaults()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const SettingKey *k = FindSettingKey(section, key);
        // The key must be found before its field is read: QVERIFY2 returns from the test on a null
        // pointer.
        QVERIFY2(k, qPrintable(key));
        Settings fromEmptyFile;
        ProfileFile empty;
        empty.loadFromBytes(QByteArray());
        LoadSettings(empty, fromEmptyFile, true);
        // A default can come from a freshly made Settings or from loading a file that lacks the
        // key, and both must give the stated value.
        for (const Settings &s : {Settings(), fromEmptyFile}) {
            QString got;
            // The field is a variant of member pointers, one kind per value type, and s.*(*f)
            // reads that member from s. Colours are padded to six hex digits, so 255 becomes
            // 0x0000ff. A setting of a further type needs its own branch, or got stays empty.
            if (auto f = std::get_if<int Settings::*>(&k->field))
                got = QString::number(s.*(*f));
            else if (auto f = std::get_if<bool Settings::*>(&k->field))
                got = QString::number(int(s.*(*f)));
            else if (auto f = std::get_if<QString Settings::*>(&k->field))
                got = s.*(*f);
            else if (auto f = std::get_if<ColorValue Settings::*>(&k->field))
                got = QStringLiteral("0x%1").arg(s.*(*f), 6, 16, QLatin1Char('0'));
            QCOMPARE(got, expected);
        }
    }
    // Every key of the file has a stated default above.
    void settingDefaultsCoverEveryKey()
    {
        QSet<QString> stated;
        for (const DefaultRow &r : statedDefaults())
            stated.insert(r.section + u'/' + r.key.toLower());
        // Keys are matched without regard to case, sections exactly. WalTitle1 is the one key let
        // through without a stated default.
        for (const SettingKey &k : SettingsTable()) {
            const QString id = QString::fromLatin1(k.section) + u'/' + QString::fromLatin1(k.key).toLower();
            QVERIFY2(stated.contains(id) || id == QLatin1String("Config/waltitle1"), qPrintable(id));
        }
    }

    // ---- New lines (and the blank line before a new section) take the line
    // ending most lines of the file have, the first line's on a tie.
    void newLineEndingInMixedFile_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        // One CRLF against two LF, so LF wins although the first line has CRLF. Section B does not
        // exist yet, so its header is added after a blank line.
        QTest::newRow("CRLF first, mostly LF") << QByteArray("[A]\r\nk=1\nj=2\n")
                                               << QByteArray("[A]\r\nk=1\nj=2\nnew=v\n\n[B]\nb=w\n");
        QTest::newRow("LF first, mostly CRLF") << QByteArray("[A]\nk=1\r\nj=2\r\n")
                                               << QByteArray("[A]\nk=1\r\nj=2\r\nnew=v\r\n\r\n[B]\r\nb=w\r\n");
        // The unfinished last line is not counted, which leaves one ending of each kind, and the
        // first line's CRLF decides. That line must also get an ending before the new key, or the
        // two would run together.
        QTest::newRow("tie, CRLF first; last line without ending")
            << QByteArray("[A]\r\nk=1\nj=2") << QByteArray("[A]\r\nk=1\nj=2\r\nnew=v\r\n\r\n[B]\r\nb=w\r\n");
        QTest::newRow("tie, LF first") << QByteArray("[A]\nk=1\r\n") << QByteArray("[A]\nk=1\r\nnew=v\n\n[B]\nb=w\n");
        // Three LF against two CRLF, yet b=w keeps its CRLF: the majority counts for added lines,
        // not for a replaced value.
        QTest::newRow("replaced lines keep their own endings")
            << QByteArray("[A]\r\nnew=old\nj=2\n[B]\nb=x\r\n") << QByteArray("[A]\r\nnew=v\nj=2\n[B]\nb=w\r\n");
    }
    void newLineEndingInMixedFile()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        ProfileFile f;
        f.loadFromBytes(before);
        // Depending on the row, this adds a key to an existing section or replaces one, and the
        // next call creates section B or replaces a value in it.
        f.writeString(QStringLiteral("A"), QStringLiteral("new"), QStringLiteral("v"));
        f.writeString(QStringLiteral("B"), QStringLiteral("b"), QStringLiteral("w"));
        QCOMPARE(f.toBytes(), after);
    }

    // ---- The general writer's length prefixes: the largest value that fits, and one more.
    void lengthPrefixBoundary_data()
    {
        QTest::addColumn<int>("prefix");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("fits");
        QTest::newRow("1 byte, 255") << 1 << 255 << true;
        QTest::newRow("1 byte, 256") << 1 << 256 << false;
        QTest::newRow("1 byte, 0") << 1 << 0 << true;
        QTest::newRow("2 bytes, 65535") << 2 << 65535 << true;
        QTest::newRow("2 bytes, 65536") << 2 << 65536 << false;
        // The length 256 is stored as the bytes 00 01. Its two bytes differ, so a swapped byte
        // order shows, which 65535 with its two equal bytes could not reveal.
        QTest::newRow("2 bytes, 256") << 2 << 256 << true;
    }
    void lengthPrefixBoundary()
    {
        QFETCH(int, prefix);
        QFETCH(int, length);
        QFETCH(bool, fits);
        DataPacket::Packet p;
        DataPacket::FieldDescriptor f;
        f.name = "memo";
        // For a varying field the size is the width of the length prefix in bytes, not the length
        // of the value.
        f.size = quint16(prefix);
        f.type = DataPacket::TypeZString | DataPacket::VaryingFlag;
        p.fields << f;
        const QByteArray value(length, 'm');
        // One record with one field puts the value at the very end of the packet, which the
        // endsWith check below needs.
        p.records.push_back({0, {DataPacket::FieldValue::of(value)}});
        QByteArray bytes;
        QString reason;
        QCOMPARE(DataPacket::write(p, bytes, &reason), fits);
        if (!fits) {
            // A refused value must be reported with its field's name. There is no packet to
            // examine after that, so the row ends here.
            QVERIFY2(reason.contains(QLatin1String("memo")), qPrintable(reason));
            return;
        }
        // The prefix holds the length, little-endian, right before the value.
        QByteArray expectedPrefix;
        // Takes the lowest byte first: for 256 in two bytes, i = 0 gives 0x00 and i = 1 gives
        // 0x01.
        for (int i = 0; i < prefix; ++i)
            expectedPrefix += char((length >> (8 * i)) & 0xFF);
        QVERIFY(bytes.endsWith(expectedPrefix + value));
        DataPacket::Packet back;
        QVERIFY2(DataPacket::read(bytes, back, &reason), qPrintable(reason));
        // The count is checked before records[0] is used, so an empty result fails the test
        // instead of reading past the end.
        QCOMPARE(back.records.size(), size_t(1));
        QCOMPARE(back.records[0].fields[0].value.toByteArray(), value);
    }
};

TK_TEST_CLASS(BoundaryTests)
#include "tst_boundaries.moc"
