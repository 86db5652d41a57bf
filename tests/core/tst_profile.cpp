#include "TestSupport.h"
#include "core/ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <string_view>

using namespace Core;

namespace {

// A schedule file as saved on Windows: CRLF, Windows-1252 text (é is 0xE9,
// the euro sign 0x80), comments, mixed-case keys, an unknown key, blank lines.
const QByteArray kWindowsFile =
    "; Schedule for B shift \xE9quipe\r\n"
    "[Shift Schedule]\r\n"
    "numberofplatoons = 3\r\n"
    "ShiftRotation=ABCABC\r\n"
    "StartDate=12/30/1975\r\n"
    "\r\n"
    "[config]\r\n"
    "  SHOWGRID =0  \r\n"
    "Title=Caf\xE9 \x80 crew\r\n"
    "SomethingUnknown=keep me\r\n"
    "; trailing comment\r\n"
    "\r\n"
    "[Colors]\r\n"
    "APlt=Red\r\n";

// Puts a fixture into the scratch folder and returns its path. A fixture that can't be written in
// full ends the whole run through qFatal, since the checks after it would mean nothing.
QString writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = TestSupport::scratchDir() + QLatin1Char('/') + name;
    QFile f(path);
    // Must come before open: an earlier run may have left this file without write permission, as
    // the locked and read-only tests do when a check fails before their end. For a file that does
    // not exist yet the call fails, and the result is ignored.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write fixture %s", qPrintable(path));
    return path;
}

// UTF-16 bytes built unit by unit, without a codec: the reader's own decoder
// is what is under test. `units` holds UTF-16 code units (surrogates spelt out).
QByteArray utf16Bytes(std::u16string_view units, bool littleEndian, bool bom = true)
{
    QByteArray out;
    if (bom)
        out += littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (const char16_t u : units) {
        const char lo = char(u & 0xFF);
        const char hi = char(u >> 8);
        out += littleEndian ? lo : hi;
        out += littleEndian ? hi : lo;
    }
    return out;
}

} // namespace

class ProfileFileTests : public QObject {
    Q_OBJECT

private slots:
    void windowsFileReadsThroughCaseAndWhitespace()
    {
        ProfileFile f;
        f.loadFromBytes(kWindowsFile);
        // The encoding is detected from the bytes: 0xE9 followed by "q" is not a valid UTF-8
        // sequence, so the text can't be UTF-8.
        QCOMPARE(f.encoding(), ProfileFile::Encoding::Windows1252);
        QVERIFY(f.usesCrLf());
        QCOMPARE(f.readInt(QStringLiteral("SHIFT SCHEDULE"), QStringLiteral("NumberOfPlatoons"), 0), 3);
        // The default is the opposite of the stored value, so a key that was not found would show
        // up as true.
        QCOMPARE(f.readBool(QStringLiteral("Config"), QStringLiteral("ShowGrid"), true), false);
        QCOMPARE(f.readString(QStringLiteral("Config"), QStringLiteral("title"), QString()),
                 QStringLiteral("Caf\u00E9 \u20AC crew"));
        QVERIFY(!f.hasKey(QStringLiteral("Config"), QStringLiteral("trailing comment")));
        // Sections are listed in file order and in the file's own spelling, though lookups ignore
        // case.
        QCOMPARE(f.sections(), QStringList({QStringLiteral("Shift Schedule"), QStringLiteral("config"),
                                            QStringLiteral("Colors")}));
    }

    // Writing in place, appending to a section and appending a section: every
    // other byte stays, new lines take the file's CRLF and its encoding.
    void windowsFileWrittenInPlaceByteForByte()
    {
        const QString path = writeFile(QStringLiteral("windows.ini"), kWindowsFile);
        ProfileFile f;
        QVERIFY(f.load(path));
        // This line is rebuilt: the key keeps the file's spelling, but the blanks around it go, so
        // "  SHOWGRID =0  " becomes "SHOWGRID=1". Lines that are not written, such as
        // "numberofplatoons = 3", keep their blanks.
        f.writeString(QStringLiteral("CONFIG"), QStringLiteral("showgrid"), QStringLiteral("1"));
        // A new key goes after the last line of its section that is not blank, here the trailing
        // comment, so the blank line still separates it from [Colors].
        f.writeString(QStringLiteral("Config"), QStringLiteral("WalTitle2"), QStringLiteral("R\u00E9serve \u20AC"));
        // Writes the value the file already has, so the line must come out untouched.
        f.writeString(QStringLiteral("Shift Schedule"), QStringLiteral("StartDate"), QStringLiteral("12/30/1975"));
        f.writeString(QStringLiteral("Fonts"), QStringLiteral("TTlFontColor"), QStringLiteral("Gray"));
        QVERIFY2(f.save(), qPrintable(f.errorString()));

        // A \x escape takes in every hex digit that follows. The text after each one here starts
        // with another kind of character; one followed by a digit or a letter from a to f would
        // need the string split at that point.
        const QByteArray expected =
            "; Schedule for B shift \xE9quipe\r\n"
            "[Shift Schedule]\r\n"
            "numberofplatoons = 3\r\n"
            "ShiftRotation=ABCABC\r\n"
            "StartDate=12/30/1975\r\n"
            "\r\n"
            "[config]\r\n"
            "SHOWGRID=1\r\n"
            "Title=Caf\xE9 \x80 crew\r\n"
            "SomethingUnknown=keep me\r\n"
            "; trailing comment\r\n"
            "WalTitle2=R\xE9serve \x80\r\n"
            "\r\n"
            "[Colors]\r\n"
            "APlt=Red\r\n"
            "\r\n"
            "[Fonts]\r\n"
            "TTlFontColor=Gray\r\n";
        QCOMPARE(TestSupport::readFile(path), expected);

        ProfileFile again;
        QVERIFY(again.load(path));
        QCOMPARE(again.readString(QStringLiteral("Fonts"), QStringLiteral("TtlFontColor"), QString()),
                 QStringLiteral("Gray"));
        QCOMPARE(again.readString(QStringLiteral("Config"), QStringLiteral("WalTitle2"), QString()),
                 QStringLiteral("R\u00E9serve \u20AC"));
    }

    void unchangedValueLeavesFileAlone()
    {
        const QString path = writeFile(QStringLiteral("same.ini"), kWindowsFile);
        ProfileFile f;
        QVERIFY(f.load(path));
        // The file has "  SHOWGRID =0  ". The comparison is with the trimmed value, so writing "0"
        // changes nothing and even the odd blanks survive.
        f.writeString(QStringLiteral("Config"), QStringLiteral("ShowGrid"), QStringLiteral("0"));
        QVERIFY(!f.isModified());
        QCOMPARE(f.toBytes(), kWindowsFile);
    }

    void firstOfDuplicatesWins()
    {
        ProfileFile f;
        // Two kinds of duplicate: "Key" and "key" within [A], and a second section [a] at the end
        // that differs only in case.
        f.loadFromBytes("[A]\nKey=first\nkey=second\n[B]\nKey=other\n[a]\nKey=third\nOnlyLater=x\n");
        QCOMPARE(f.readString(QStringLiteral("a"), QStringLiteral("KEY"), QString()), QStringLiteral("first"));
        // A repeated section is not searched: the first one answers.
        QVERIFY(!f.hasKey(QStringLiteral("A"), QStringLiteral("OnlyLater")));
        // Writing picks the same line as reading does, the first match, and leaves the later
        // duplicates alone. Otherwise a written value could not be read back.
        f.writeString(QStringLiteral("A"), QStringLiteral("Key"), QStringLiteral("new"));
        QCOMPARE(f.toBytes(), QByteArray("[A]\nKey=new\nkey=second\n[B]\nKey=other\n[a]\nKey=third\nOnlyLater=x\n"));
    }

    void appendPlacement_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("end of section, before the blank line")
            << QByteArray("[S]\nA=1\n\n[T]\nB=2\n") << QByteArray("[S]\nA=1\nNew=v\n\n[T]\nB=2\n");
        QTest::newRow("empty section") << QByteArray("[S]\n[T]\n") << QByteArray("[S]\nNew=v\n[T]\n");
        // The unfinished last line must get an ending first, or the new key would run on as
        // "A=1New=v".
        QTest::newRow("last line without line ending")
            << QByteArray("[S]\nA=1") << QByteArray("[S]\nA=1\nNew=v\n");
        QTest::newRow("new section after a blank line")
            << QByteArray("[T]\nB=2\n") << QByteArray("[T]\nB=2\n\n[S]\nNew=v\n");
        // With nothing above it, a new section gets no blank line in front.
        QTest::newRow("new section in an empty file") << QByteArray() << QByteArray("[S]\nNew=v\n");
        // The "New" line at the top belongs to no section, so it is neither found nor overwritten
        // when S is written.
        QTest::newRow("lines before any section stay first")
            << QByteArray("; header\nNew=not a key of S\n") << QByteArray("; header\nNew=not a key of S\n\n[S]\nNew=v\n");
        // The byte-order mark must not count as part of the first line. If it did, "[S]" would not
        // be recognised and a second [S] would be added at the end.
        QTest::newRow("utf-8 bom kept") << QByteArray("\xEF\xBB\xBF[S]\r\n") << QByteArray("\xEF\xBB\xBF[S]\r\nNew=v\r\n");
    }
    void appendPlacement()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        ProfileFile f;
        f.loadFromBytes(before);
        // One call serves all rows: depending on the row it adds a key to an existing section or
        // creates the section as well.
        f.writeString(QStringLiteral("S"), QStringLiteral("New"), QStringLiteral("v"));
        QCOMPARE(f.toBytes(), after);
        ProfileFile again;
        again.loadFromBytes(after);
        QCOMPARE(again.readString(QStringLiteral("s"), QStringLiteral("new"), QString()), QStringLiteral("v"));
    }

    // A file edited with tools of both kinds: new lines take the ending most
    // lines have, the first line's when there are as many of each.
    void newLinesTakeTheCommonEnding_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        // Two CRLF against one LF, so the majority overrules the first line.
        QTest::newRow("mostly CRLF, first line LF")
            << QByteArray("[S]\nA=1\r\nB=2\r\n") << QByteArray("[S]\nA=1\r\nB=2\r\nNew=v\r\n");
        QTest::newRow("mostly LF, first line CRLF")
            << QByteArray("[S]\r\nA=1\nB=2\n") << QByteArray("[S]\r\nA=1\nB=2\nNew=v\n");
        // One of each, so the first line decides: CRLF.
        QTest::newRow("as many of each: the first line's")
            << QByteArray("[S]\r\nA=1\n") << QByteArray("[S]\r\nA=1\nNew=v\r\n");
        // The blank line put before the new section takes the common ending too, not just the
        // header and the key.
        QTest::newRow("new section")
            << QByteArray("[T]\nB=2\r\nC=3\r\n") << QByteArray("[T]\nB=2\r\nC=3\r\n\r\n[S]\r\nNew=v\r\n");
        // The last line has no ending and counts for neither side: CRLF leads two to one. Both the
        // completed line "C=3" and the new line get CRLF.
        QTest::newRow("last line without an ending")
            << QByteArray("[S]\r\nA=1\r\nB=2\nC=3") << QByteArray("[S]\r\nA=1\r\nB=2\nC=3\r\nNew=v\r\n");
    }
    void newLinesTakeTheCommonEnding()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        ProfileFile f;
        f.loadFromBytes(before);
        f.writeString(QStringLiteral("S"), QStringLiteral("New"), QStringLiteral("v"));
        QCOMPARE(f.toBytes(), after);
    }

    // Text that is not wholly a number, or does not fit, gives the caller's default. 777 is used
    // for that because no valid row yields it.
    void integers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("decimal") << "24" << 24;
        QTest::newRow("negative") << "-5" << -5;
        QTest::newRow("dollar hex") << "$1F" << 31;
        QTest::newRow("0x hex") << "0x1f" << 31;
        QTest::newRow("0X hex") << "0X1F" << 31;
        // Hex is read as a 32-bit pattern, so the top bit makes the result negative: 0xFFFFFFFF is
        // -1. Decimal gets no such wrap, and 2147483648 below counts as overflow.
        QTest::newRow("32-bit hex pattern") << "$FFFFFFFF" << -1;
        QTest::newRow("largest int") << "2147483647" << 2147483647;
        // The LL suffix spells out a 64-bit literal, because 2147483648 without its sign does not
        // fit an int; the cast then narrows the negated value.
        QTest::newRow("smallest int") << "-2147483648" << int(-2147483648LL);
        QTest::newRow("overflow") << "2147483648" << 777;
        QTest::newRow("hex too long") << "$100000000" << 777;
        QTest::newRow("empty") << "" << 777;
        QTest::newRow("word") << "abc" << 777;
        QTest::newRow("trailing garbage") << "12abc" << 777;
        QTest::newRow("prefix alone") << "$" << 777;
        QTest::newRow("0x alone") << "0x" << 777;
        QTest::newRow("hex digits without prefix") << "1F" << 777;
        QTest::newRow("inner blank") << "1 2" << 777;
    }
    void integers()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        ProfileFile f;
        // Blanks around the equals sign and at the end of the line check that the value is trimmed
        // before parsing. In the "empty" row only blanks are left after the sign.
        f.loadFromBytes("[S]\nK = " + text.toUtf8() + "  \n");
        QCOMPARE(f.readInt(QStringLiteral("S"), QStringLiteral("K"), 777), expected);
    }

    // A boolean is read as a number, and anything but zero is true. Words are not understood:
    // "true" with a default of false stays false.
    void booleans_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("def");
        QTest::addColumn<bool>("expected");
        QTest::newRow("1") << "1" << false << true;
        QTest::newRow("0") << "0" << true << false;
        QTest::newRow("2 is true") << "2" << false << true;
        QTest::newRow("-1 is true") << "-1" << false << true;
        QTest::newRow("hex zero") << "$0" << true << false;
        QTest::newRow("word keeps default true") << "yes" << true << true;
        QTest::newRow("word keeps default false") << "true" << false << false;
        QTest::newRow("empty keeps default") << "" << true << true;
    }
    void booleans()
    {
        QFETCH(QString, text);
        QFETCH(bool, def);
        QFETCH(bool, expected);
        ProfileFile f;
        f.loadFromBytes("[S]\nK=" + text.toUtf8() + "\n");
        QCOMPARE(f.readBool(QStringLiteral("S"), QStringLiteral("K"), def), expected);
        // A missing key gives the default, just as an unreadable value does.
        QCOMPARE(f.readBool(QStringLiteral("S"), QStringLiteral("Absent"), def), def);
    }

    void writingKeepsKeySpellingAndOneLine()
    {
        ProfileFile f;
        f.loadFromBytes("[Config]\nTitle=old\n");
        // Each line break in a value becomes one blank, CRLF counting as one break. Written as it
        // is, the value would spill over and "[Evil]" would start a section of its own.
        f.writeString(QStringLiteral("config"), QStringLiteral("TITLE"), QStringLiteral("two\r\nlines\n[Evil]"));
        QCOMPARE(f.toBytes(), QByteArray("[Config]\nTitle=two lines [Evil]\n"));
        QVERIFY(!f.hasSection(QStringLiteral("Evil")));
    }

    void encodingOfNewText_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("utf-8 stays utf-8")
            << QByteArray("; caf\xC3\xA9\n[S]\n") << QStringLiteral("\u00E9") << QByteArray("; caf\xC3\xA9\n[S]\nK=\xC3\xA9\n");
        // Pure ASCII bytes read the same in both encodings, so the file alone does not decide;
        // UTF-8 is the choice for new text.
        QTest::newRow("ascii file gets utf-8") << QByteArray("[S]\n") << QStringLiteral("\u20AC") << QByteArray("[S]\nK=\xE2\x82\xAC\n");
        // U+0160 is the single byte 0x8A in Windows-1252.
        QTest::newRow("windows-1252 stays windows-1252")
            << QByteArray("; caf\xE9\n[S]\n") << QStringLiteral("\u0160") << QByteArray("; caf\xE9\n[S]\nK=\x8A\n");
        // A character Windows-1252 lacks moves the whole file to UTF-8 instead of losing it.
        QTest::newRow("windows-1252 to utf-8 when needed")
            << QByteArray("; caf\xE9\n[S]\n") << QStringLiteral("\u65E5") << QByteArray("; caf\xC3\xA9\n[S]\nK=\xE6\x97\xA5\n");
        // The value held the file's only byte outside UTF-8: written as it
        // was, the file would read back as UTF-8, where the byte-order mark in
        // mid-file is no text and "[" starts a section that takes K.
        QTest::newRow("windows-1252 to utf-8 when the last such byte goes")
            << QByteArray("[S]\n\xEF\xBB\xBF[\nK=\xD7") << QStringLiteral("1")
            << QByteArray("[S]\n\xC3\xAF\xC2\xBB\xC2\xBF[\nK=1");
    }
    void encodingOfNewText()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        ProfileFile f;
        f.loadFromBytes(before);
        f.writeString(QStringLiteral("S"), QStringLiteral("K"), value);
        QCOMPARE(f.toBytes(), after);
        ProfileFile again;
        again.loadFromBytes(after);
        QCOMPARE(again.readString(QStringLiteral("S"), QStringLiteral("K"), QString()), value);
        // The sections held in memory must match those found on reloading the bytes. This catches
        // output that would be detected as another encoding and so split into different sections.
        QCOMPARE(again.sections(), f.sections());
    }

    void windows1252RoundTripsEveryByte()
    {
        QByteArray all;
        // Leaves out zero and the two line-ending characters, which makes 253 bytes. Among them
        // are the five that Windows-1252 leaves undefined, such as 0x81; these must survive as
        // well.
        for (int b = 1; b < 256; ++b)
            if (b != '\n' && b != '\r')
                all += char(b);
        // Starts as false, so the check below also shows that the encoder reports success.
        bool ok = false;
        QCOMPARE(EncodeWindows1252(DecodeWindows1252(all), &ok), all);
        QVERIFY(ok);
    }

    // Each encoding a schedule file comes in is read as text and written back
    // in it: byte-order mark, line ends and untouched lines as they were. The
    // expected bytes are spelt out by hand.
    void encodingsReadAndWrittenBack_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QByteArray>("after");
        using E = ProfileFile::Encoding;
        // Title holds é, the euro sign and (in the new value) a character
        // outside the basic plane, U+1F692, spelt as its surrogate pair.
        const std::u16string_view crlfBefore =
            u"; r\u00E9serve\r\n[Shift Schedule]\r\nShiftRotation=ABC\r\n\r\n[Config]\r\nTitle=Caf\u00E9 \u20AC\r\n";
        const std::u16string_view crlfAfter =
            u"; r\u00E9serve\r\n[Shift Schedule]\r\nShiftRotation=ABC\r\nDaysInRotation=3\r\n\r\n[Config]\r\n"
            u"Title=Crew \xD83D\xDE92\r\n\r\n[Fonts]\r\nWalFontSize=8\r\n";
        const std::u16string_view lfBefore = u"[Shift Schedule]\nShiftRotation=ABC\n[Config]\nTitle=Caf\u00E9 \u20AC";
        const std::u16string_view lfAfter = u"[Shift Schedule]\nShiftRotation=ABC\nDaysInRotation=3\n[Config]\n"
                                            u"Title=Crew \xD83D\xDE92\n\n[Fonts]\nWalFontSize=8\n";
        QTest::newRow("utf-16 le, crlf")
            << utf16Bytes(crlfBefore, true) << int(E::Utf16LE) << utf16Bytes(crlfAfter, true);
        QTest::newRow("utf-16 be, crlf")
            << utf16Bytes(crlfBefore, false) << int(E::Utf16BE) << utf16Bytes(crlfAfter, false);
        QTest::newRow("utf-16 le, lf, no last line end")
            << utf16Bytes(lfBefore, true) << int(E::Utf16LE) << utf16Bytes(lfAfter, true);
        QTest::newRow("utf-16 be, lf, no last line end")
            << utf16Bytes(lfBefore, false) << int(E::Utf16BE) << utf16Bytes(lfAfter, false);
        // A second mark after the first is a character of the text, kept.
        QTest::newRow("utf-16 le, a mark inside")
            << utf16Bytes(u"\uFEFF; note\r\n[Config]\r\nTitle=x\r\n", true) << int(E::Utf16LE)
            << utf16Bytes(u"\uFEFF; note\r\n[Config]\r\nTitle=Crew \xD83D\xDE92\r\n\r\n[Shift Schedule]\r\n"
                          u"DaysInRotation=3\r\n\r\n[Fonts]\r\nWalFontSize=8\r\n",
                          true);
        QTest::newRow("utf-8 with a mark, crlf")
            << QByteArray("\xEF\xBB\xBF; r\xC3\xA9serve\r\n[Shift Schedule]\r\nShiftRotation=ABC\r\n\r\n[Config]\r\n"
                          "Title=Caf\xC3\xA9 \xE2\x82\xAC\r\n")
            << int(E::Utf8)
            << QByteArray("\xEF\xBB\xBF; r\xC3\xA9serve\r\n[Shift Schedule]\r\nShiftRotation=ABC\r\nDaysInRotation=3\r\n"
                          "\r\n[Config]\r\nTitle=Crew \xF0\x9F\x9A\x92\r\n\r\n[Fonts]\r\nWalFontSize=8\r\n");
        QTest::newRow("utf-8 with a mark, lf")
            << QByteArray("\xEF\xBB\xBF[Shift Schedule]\nShiftRotation=ABC\n[Config]\nTitle=Caf\xC3\xA9 \xE2\x82\xAC")
            << int(E::Utf8)
            << QByteArray("\xEF\xBB\xBF[Shift Schedule]\nShiftRotation=ABC\nDaysInRotation=3\n[Config]\n"
                          "Title=Crew \xF0\x9F\x9A\x92\n\n[Fonts]\nWalFontSize=8\n");
        // The empty file Notepad saves as "Unicode" is its mark alone.
        QTest::newRow("utf-16 le, mark only")
            << QByteArray("\xFF\xFE") << int(E::Utf16LE)
            << utf16Bytes(u"[Config]\nTitle=Crew \xD83D\xDE92\n\n[Shift Schedule]\nDaysInRotation=3\n\n[Fonts]\n"
                          u"WalFontSize=8\n",
                          true);
    }
    void encodingsReadAndWrittenBack()
    {
        QFETCH(QByteArray, before);
        QFETCH(int, encoding);
        QFETCH(QByteArray, after);
        const QString path = writeFile(QStringLiteral("encoded.ini"), before);
        ProfileFile f;
        QVERIFY2(f.load(path), qPrintable(f.errorString()));
        QCOMPARE(int(f.encoding()), encoding);
        QCOMPARE(f.toBytes(), before); // unchanged, byte for byte
        if (f.hasKey(QStringLiteral("Shift Schedule"), QStringLiteral("ShiftRotation"))) {
            QCOMPARE(f.readString(QStringLiteral("shift schedule"), QStringLiteral("shiftrotation"), QString()),
                     QStringLiteral("ABC"));
            QCOMPARE(f.readString(QStringLiteral("Config"), QStringLiteral("Title"), QString()),
                     QStringLiteral("Caf\u00E9 \u20AC"));
        }
        f.writeString(QStringLiteral("Config"), QStringLiteral("Title"), QStringLiteral("Crew \U0001F692"));
        f.writeInt(QStringLiteral("Shift Schedule"), QStringLiteral("DaysInRotation"), 3);
        f.writeInt(QStringLiteral("Fonts"), QStringLiteral("WalFontSize"), 8);
        QVERIFY2(f.save(), qPrintable(f.errorString()));
        QCOMPARE(TestSupport::readFile(path), after);

        ProfileFile again;
        QVERIFY(again.load(path));
        QCOMPARE(int(again.encoding()), encoding);
        QCOMPARE(again.readString(QStringLiteral("Config"), QStringLiteral("Title"), QString()),
                 QStringLiteral("Crew \U0001F692"));
        QCOMPARE(again.readInt(QStringLiteral("Fonts"), QStringLiteral("WalFontSize"), 0), 8);
    }

    // Bytes that are no text in any encoding a schedule file comes in: read
    // as single bytes they would give no keys, so a program would silently
    // use the built-in rotation. They are refused with a message, the
    // previous contents stay, and the file is never written.
    void notTextIsRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray binary(64 * 1024, '\0');
        QRandomGenerator rng(42);
        for (char &c : binary)
            c = char(rng.bounded(256));
        binary[100] = '\0';
        QTest::newRow("random binary") << binary;
        static const char nuls[] = "[\0]\n=\n[]\n\0=\0\n[Config\nShowGrid";
        QTest::newRow("nul bytes and brackets") << QByteArray(nuls, sizeof nuls - 1);
        QTest::newRow("utf-16 le without a mark")
            << utf16Bytes(u"[Shift Schedule]\r\nShiftRotation=ABC\r\n", true, false);
        QTest::newRow("utf-16 be without a mark")
            << utf16Bytes(u"[Shift Schedule]\r\nShiftRotation=ABC\r\n", false, false);
        QTest::newRow("utf-8 mark, then utf-16")
            << QByteArray("\xEF\xBB\xBF") + utf16Bytes(u"[Config]\r\n", true, false);
        QTest::newRow("utf-16 le, odd length") << utf16Bytes(u"[Config]\r\nTitle=x", true) + QByteArray("x");
        QTest::newRow("utf-16 le, lone high surrogate") << utf16Bytes(u"[Config]\r\nTitle=\xD83D!\r\n", true);
        QTest::newRow("utf-16 be, lone low surrogate") << utf16Bytes(u"[Config]\r\nTitle=\xDE92\r\n", false);
        QTest::newRow("utf-16 le, nul character") << utf16Bytes(std::u16string_view(u"[Config]\r\nTitle=\0x\r\n", 20), true);
        QTest::newRow("utf-32 le") << QByteArray("\xFF\xFE\0\0[\0\0\0C\0\0\0]\0\0\0", 16);
    }
    void notTextIsRefused()
    {
        QFETCH(QByteArray, bytes);
        const QString path = writeFile(QStringLiteral("not-text.ini"), bytes);
        ProfileFile f;
        f.loadFromBytes("[Shift Schedule]\nDaysInRotation=12\n");
        QVERIFY(!f.load(path));
        QVERIFY2(f.errorString().contains(QStringLiteral("not a text file")), qPrintable(f.errorString()));
        QVERIFY2(f.errorString().contains(QStringLiteral("not-text.ini")), qPrintable(f.errorString()));
        QCOMPARE(f.readInt(QStringLiteral("Shift Schedule"), QStringLiteral("DaysInRotation"), 24), 12);
        QVERIFY(!f.loadFromBytes(bytes));
        QCOMPARE(f.readInt(QStringLiteral("Shift Schedule"), QStringLiteral("DaysInRotation"), 24), 12);

        QString error;
        QVERIFY(!ProfileFile::update(path, [](ProfileFile &p) {
            p.writeInt(QStringLiteral("Config"), QStringLiteral("Gutter"), 30);
        }, &error));
        QVERIFY(error.contains(QStringLiteral("not a text file")));
        QCOMPARE(TestSupport::readFile(path), bytes);
    }

    void missingFileReadsEmptyAndIsCreatedOnSave()
    {
        const QString path = TestSupport::scratchDir() + QStringLiteral("/new-folder-less.ini");
        QFile::remove(path);
        ProfileFile f;
        // A missing file is no error: load succeeds, existed() tells the difference, and reads
        // give their defaults.
        QVERIFY(f.load(path));
        QVERIFY(!f.existed());
        QCOMPARE(f.readInt(QStringLiteral("Shift Schedule"), QStringLiteral("DaysInRotation"), 24), 24);
        f.writeInt(QStringLiteral("Shift Schedule"), QStringLiteral("DaysInRotation"), 12);
        QVERIFY2(f.save(), qPrintable(f.errorString()));
        // With no lines to copy an ending from, a new file gets LF.
        QCOMPARE(TestSupport::readFile(path), QByteArray("[Shift Schedule]\nDaysInRotation=12\n"));
    }

    // Garbage, binary data and one enormous line: no crash, nothing read
    // that is not there, and a save keeps the bytes.
    void hostileContent_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Bytes with NULs are no text at all (notTextIsRefused); without
        // them, any bytes are Windows-1252 text.
        QByteArray binary(64 * 1024, '\0');
        QRandomGenerator rng(42);
        for (char &c : binary)
            c = char(1 + rng.bounded(255));
        QTest::newRow("random bytes but nul") << binary;
        QTest::newRow("brackets and equals") << QByteArray("[\x01]\n=\n[]\n\x01=\x01\n[Config\nShowGrid");
        QTest::newRow("10 MB line") << (QByteArray(10 * 1024 * 1024, 'x') + "\n[Config]\nGutter=30\n");
        QTest::newRow("only line endings") << QByteArray("\r\n\r\n\n\r\r");
    }
    void hostileContent()
    {
        QFETCH(QByteArray, bytes);
        const QString path = writeFile(QStringLiteral("hostile.ini"), bytes);
        ProfileFile f;
        QVERIFY(f.load(path));
        QCOMPARE(f.toBytes(), bytes);
        QCOMPARE(f.readInt(QStringLiteral("Shift Schedule"), QStringLiteral("DaysInRotation"), 24), 24);
        if (QTest::currentDataTag() == QByteArray("10 MB line"))
            QCOMPARE(f.readInt(QStringLiteral("Config"), QStringLiteral("Gutter"), 20), 30);
        f.writeInt(QStringLiteral("Config"), QStringLiteral("Gutter"), 31);
        QVERIFY(f.save());
        ProfileFile again;
        QVERIFY(again.load(path));
        QCOMPARE(again.readInt(QStringLiteral("Config"), QStringLiteral("Gutter"), 20), 31);
    }

    // A file that cannot be read gives a message and leaves the previous one in use.
    void unreadableFileKeepsPrevious()
    {
        ProfileFile f;
        const QString good = writeFile(QStringLiteral("good.ini"), "[S]\nK=kept\n");
        QVERIFY(f.load(good));
        const QString folder = TestSupport::scratchDir() + QStringLiteral("/folder.ini");
        // A directory with the name of a settings file can't be read as a file whatever rights the
        // test runs with, unlike the locked file further down.
        QDir().mkpath(folder);
        QVERIFY(!f.load(folder));
        QVERIFY(f.errorString().contains(QStringLiteral("folder.ini")));
        QCOMPARE(f.readString(QStringLiteral("S"), QStringLiteral("K"), QString()), QStringLiteral("kept"));
        // The failed load must not take over the new path either: text and path both remain those
        // of the good file.
        QCOMPARE(f.path(), good);

        const QString locked = writeFile(QStringLiteral("locked.ini"), "[S]\nK=x\n");
        QFile::setPermissions(locked, QFileDevice::Permissions());
        // Removing the permissions does not stop a superuser, so the probe tries first whether the
        // file is really unreadable here.
        QFile probe(locked);
        if (probe.open(QIODevice::ReadOnly))
            QSKIP("running with rights that read any file; the folder case above covers the rule");
        QVERIFY(!f.load(locked));
        QVERIFY(!f.errorString().isEmpty());
        QCOMPARE(f.readString(QStringLiteral("S"), QStringLiteral("K"), QString()), QStringLiteral("kept"));
    }

    // Millions of lines would be held one object each: refused, not read.
    void oversizedFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Each row goes over one limit only: this one is about 1 MB but has 1,000,001 lines, the
        // next is a single line one byte over 16 MiB. The 10 MB line of the hostile test stays
        // below both.
        QTest::newRow("too many lines") << QByteArray(1000 * 1000 + 1, '\n');
        QTest::newRow("too large") << QByteArray(16 * 1024 * 1024 + 1, 'x');
    }
    void oversizedFilesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        const QString path = writeFile(QStringLiteral("huge.ini"), bytes);
        ProfileFile f;
        // Gives the object earlier content, to show that a refused load leaves it in place.
        f.loadFromBytes("[S]\nK=kept\n");
        QVERIFY(!f.load(path));
        QVERIFY(f.errorString().contains(QStringLiteral("huge.ini")));
        QCOMPARE(f.readString(QStringLiteral("S"), QStringLiteral("K"), QString()), QStringLiteral("kept"));
        QFile::remove(path);
    }

    void readOnlyFileIsNeverWritten()
    {
        const QByteArray original = "[S]\nK=1\n";
        const QString path = writeFile(QStringLiteral("readonly.ini"), original);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        ProfileFile f;
        QVERIFY(f.load(path));
        f.writeInt(QStringLiteral("S"), QStringLiteral("K"), 2);
        // The edit in memory is allowed; it is the save that refuses, with a message naming the
        // cause and the file unchanged.
        QVERIFY(!f.save());
        QVERIFY(f.errorString().contains(QStringLiteral("read-only")));
        QCOMPARE(TestSupport::readFile(path), original);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }

    void saveLeavesNoTemporaryFilesAndKeepsPermissions()
    {
        // A folder of its own, because the listing below must find s.ini and nothing else.
        const QString dir = TestSupport::scratchDir() + QStringLiteral("/atomic");
        QDir().mkpath(dir);
        const QString path = dir + QStringLiteral("/s.ini");
        QFile::remove(path);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[S]\nK=1\n");
        }
        const auto perms = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        QFile::setPermissions(path, perms);
        ProfileFile f;
        QVERIFY(f.load(path));
        f.writeInt(QStringLiteral("S"), QStringLiteral("K"), 2);
        QVERIFY(f.save());
        // Hidden files are listed too, since a leftover temporary file might have a name starting
        // with a dot.
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList(QStringLiteral("s.ini")));
        // Reading permissions also reports the 0x0700 bits for the current user, which were never
        // set here. The fixture sets 0x6040; its owner reads back 0x6640, and the mask reduces
        // that to 0x6040 again.
        const auto ownerGroupOther = QFileDevice::Permissions(0x7077); // not the "current user" bits
        QCOMPARE(QFile::permissions(path) & ownerGroupOther, QFileDevice::Permissions(perms) & ownerGroupOther);
    }

    void updateKeepsChangesMadeSinceAnEarlierLoad()
    {
        const QString path = writeFile(QStringLiteral("shared.ini"), "[Config]\nShowGrid=1\n");
        ProfileFile early;
        QVERIFY(early.load(path));
        writeFile(QStringLiteral("shared.ini"), "[Config]\nShowGrid=1\nGutter=44\n"); // another program saved
        QString error;
        // update gets the path, not the object loaded earlier, and applies the edit to the file as
        // it is now. That is why Gutter=44, saved in between, survives next to the changed
        // ShowGrid.
        QVERIFY(ProfileFile::update(path, [](ProfileFile &f) {
            f.writeBool(QStringLiteral("Config"), QStringLiteral("ShowGrid"), false);
        }, &error));
        QCOMPARE(TestSupport::readFile(path), QByteArray("[Config]\nShowGrid=0\nGutter=44\n"));

        const QString folder = TestSupport::scratchDir() + QStringLiteral("/notafile.ini");
        QDir().mkpath(folder);
        bool called = false;
        // When the file can't be loaded the callback must not run, as it would be editing content
        // that did not come from the file.
        QVERIFY(!ProfileFile::update(folder, [&](ProfileFile &) { called = true; }, &error));
        QVERIFY(!called);
        QVERIFY(!error.isEmpty());
    }
};

// The moc include that follows is needed because a Q_OBJECT class is defined in a .cpp file; Qt
// Test finds the slots through the code it brings in.
TK_TEST_CLASS(ProfileFileTests)
#include "tst_profile.moc"
