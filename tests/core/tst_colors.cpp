/*
 * Pins how colours and font styles pass between settings text, numbers and Qt's own types. Most
 * tests come in pairs: a _data function fills a table and the function of the same name runs once
 * per row, fetching the columns by name. Ordinary colour numbers keep red in the lowest byte, then
 * green, then blue, while the top byte sets apart dollar-form colours (2) and system colours (0xFF
 * plus an index). The remaining tests check that written names read back and that colours resolve
 * through a palette.
 */
#include "TestSupport.h"
#include "core/Colors.h"

#include <QSet>
#include <QTest>

using namespace Core;

class ColorsTests : public QObject {
    Q_OBJECT

private slots:
    // Lookup ignores case but does not trim blanks. An unknown name is no error: it yields
    // 0xFF000005, the same number as the system colour Window.
    void textToFontColor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("value");
        QTest::newRow("red") << "red" << 0x0000FFu;
        QTest::newRow("Red") << "Red" << 0x0000FFu;
        QTest::newRow("RED") << "RED" << 0x0000FFu;
        QTest::newRow("leading blank is unknown") << " Red" << 0xFF000005u;
        QTest::newRow("trailing blank is unknown") << "Red " << 0xFF000005u;
        QTest::newRow("empty is unknown") << "" << 0xFF000005u;
        QTest::newRow("unknown name") << "Chartreuse" << 0xFF000005u;
        QTest::newRow("blue has blue in the high byte") << "Blue" << 0xFF0000u;
        QTest::newRow("Grey") << "Grey" << 0x808080u;
        QTest::newRow("Gold is yellow") << "Gold" << 0x00FFFFu;
        QTest::newRow("None") << "none" << 0x1FFFFFFFu;
        QTest::newRow("MoneyGreen") << "MONEYGREEN" << 0xC0DCC0u;
        QTest::newRow("SkyBlue") << "SkyBlue" << 0xF0CAA6u;
        QTest::newRow("Cream") << "Cream" << 0xF0FBFFu;
        QTest::newRow("MedGray") << "medgray" << 0xA4A0A0u;
        QTest::newRow("first system colour") << "Scrollbar" << 0xFF000000u;
        QTest::newRow("system colour any case") << "btnface" << 0xFF00000Fu;
        QTest::newRow("system colour with digit") << "3DDkShadow" << 0xFF000015u;
        QTest::newRow("last system colour") << "InfoBk" << 0xFF000018u;
        // The text runs red, green, blue and the number the other way round: FF 80 00 becomes 00
        // 80 FF in the low bytes, under a top byte of 2.
        QTest::newRow("dollar form") << "$FF8000" << 0x020080FFu;
        QTest::newRow("dollar lower-case digits") << "$1e90ff" << 0x02FF901Eu;
        QTest::newRow("dollar black") << "$000000" << 0x02000000u;
        // A malformed dollar text falls back to gray, unlike an unknown name, which falls back to
        // Window.
        QTest::newRow("dollar too short") << "$FF80" << 0x808080u;
        QTest::newRow("dollar too long") << "$FF800000" << 0x808080u;
        QTest::newRow("dollar alone") << "$" << 0x808080u;
        QTest::newRow("dollar not hex") << "$GG0000" << 0x808080u;
        // This row and the next have six characters after the dollar, so a length check alone
        // would let them through; a number parser that takes a sign or a 0x prefix would too.
        QTest::newRow("dollar with sign") << "$+F0000" << 0x808080u;
        QTest::newRow("dollar with 0x") << "$0x0000" << 0x808080u;
    }
    void textToFontColor()
    {
        QFETCH(QString, text);
        QFETCH(uint, value);
        QCOMPARE(uint(TextToFontColor(text)), value);
    }

    void fontColorToText_data()
    {
        QTest::addColumn<uint>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("gray") << 0x808080u << "Gray";
        // Gold and Yellow both read as 0x00FFFF, so writing has to settle on one of them.
        QTest::newRow("yellow, not gold") << 0x00FFFFu << "Yellow";
        QTest::newRow("red") << 0x0000FFu << "Red";
        QTest::newRow("none") << 0x1FFFFFFFu << "None";
        QTest::newRow("window") << 0xFF000005u << "Window";
        QTest::newRow("3DLight") << 0xFF000016u << "3DLight";
        QTest::newRow("dollar colour has no name") << 0x020080FFu << "Unknown";
        // The low three bytes equal red, but the top byte of 2 stops the match: names belong to
        // whole numbers.
        QTest::newRow("dollar of a named colour") << 0x020000FFu << "Unknown";
        QTest::newRow("plain colour without a name") << 0x123456u << "Unknown";
        QTest::newRow("beyond the system colours") << 0xFF000019u << "Unknown";
    }
    void fontColorToText()
    {
        QFETCH(uint, value);
        QFETCH(QString, text);
        QCOMPARE(FontColorToText(value), text);
    }

    // Colours without a name are stored as "$RRGGBB" so that they read back.
    void storedText_data()
    {
        QTest::addColumn<uint>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("named") << 0x0000FFu << "Red";
        QTest::newRow("dollar colour") << 0x020080FFu << "$FF8000";
        // Blue 56, green 34 and red 12 in the number come out in the order red, green, blue.
        QTest::newRow("plain colour") << 0x563412u << "$123456";
        // The low byte here is an index past the named system colours, not an amount of red, so a
        // dollar text could not stand for it.
        QTest::newRow("unknown system index stays Unknown") << 0xFF000019u << "Unknown";
    }
    void storedText()
    {
        QFETCH(uint, value);
        QFETCH(QString, text);
        QCOMPARE(ColorToStoredText(value), text);
        // Only the low three bytes can be compared, because reading a dollar text sets the top
        // byte: 0x563412 is written as "$123456" and reads back as 0x02563412.
        if (text.startsWith(QLatin1Char('$')))
            QCOMPARE(TextToFontColor(text) & 0xFFFFFFu, value & 0xFFFFFFu);
    }

    // Every name that is written reads back as the value it was written for.
    void everyWrittenNameReadsBack()
    {
        QList<ColorValue> values = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000,
                                    0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF,
                                    0xFFFF00, 0xFFFFFF, 0xC0DCC0, 0xF0CAA6, 0xF0FBFF, 0xA4A0A0, ColorNone};
        for (int i = 0; i < SystemColorCount; ++i)
            values << SystemColorBase + ColorValue(i);
        QSet<QString> names;
        for (const ColorValue v : values) {
            const QString name = FontColorToText(v);
            // Needed besides the read-back below: "Unknown" itself reads as Window, so the Window
            // value would pass that check even if it had lost its name.
            QVERIFY2(name != QLatin1String("Unknown"), qPrintable(QString::number(v, 16)));
            QCOMPARE(TextToFontColor(name), v);
            names.insert(name);
        }
        // The set drops duplicates, so equal sizes mean that no name serves two values.
        QCOMPARE(names.size(), values.size());
        QCOMPARE(TextToFontColor(FontColorToText(0x020080FF)), ColorSystemWindow); // "Unknown" reads as Window
    }

    void editorTableHasNoGold()
    {
        // Passing false selects a table without Gold, which then falls back to Window like any
        // unknown name, while Yellow keeps its value.
        QCOMPARE(TextToFontColor(QStringLiteral("Gold"), false), ColorSystemWindow);
        QCOMPARE(TextToFontColor(QStringLiteral("Yellow"), false), ColorValue(0x00FFFF));
        QCOMPARE(TextToFontColor(QStringLiteral("None"), false), ColorNone);
    }

    // Style numbers are bit sets: 1 is bold and 2 is italic, so 3 is both. The text must match a
    // known form apart from case; a stray blank or a comma makes the whole text count as normal
    // instead of keeping the part that was understood.
    void fontStyles_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("style");
        QTest::addColumn<QString>("written");
        QTest::newRow("normal") << "Normal" << 0u << "NORMAL";
        QTest::newRow("bold") << "bold" << 1u << "BOLD";
        QTest::newRow("italic") << "ITALIC" << 2u << "ITALIC";
        QTest::newRow("bold italic") << "Bold Italic" << 3u << "BOLD ITALIC";
        // Either word order is read, but only one is written, so this text changes on a round trip
        // while its style does not.
        QTest::newRow("italic bold") << "italic bold" << 3u << "BOLD ITALIC";
        QTest::newRow("leading blank") << " Bold" << 0u << "NORMAL";
        QTest::newRow("two blanks") << "Bold  Italic" << 0u << "NORMAL";
        QTest::newRow("comma") << "Bold,Italic" << 0u << "NORMAL";
        QTest::newRow("underline is no text") << "Underline" << 0u << "NORMAL";
        QTest::newRow("empty") << "" << 0u << "NORMAL";
    }
    void fontStyles()
    {
        QFETCH(QString, text);
        QFETCH(uint, style);
        QFETCH(QString, written);
        QCOMPARE(TextToFontStyle(text), style);
        QCOMPARE(FontStyleToText(TextToFontStyle(text)), written);
    }

    // Any bit besides bold and italic turns the whole result into NORMAL. 5 is bold (1) plus
    // underline (4), and the bold is lost too; 10 is italic (2) plus strike-out (8).
    void styleBitsToText_data()
    {
        QTest::addColumn<uint>("bits");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0u << "NORMAL";
        QTest::newRow("bold") << 1u << "BOLD";
        QTest::newRow("italic") << 2u << "ITALIC";
        QTest::newRow("both") << 3u << "BOLD ITALIC";
        QTest::newRow("bold underline") << 5u << "NORMAL";
        QTest::newRow("italic strike-out") << 10u << "NORMAL";
        QTest::newRow("everything") << 15u << "NORMAL";
        QTest::newRow("underline only") << 4u << "NORMAL";
    }
    void styleBitsToText()
    {
        QFETCH(uint, bits);
        QFETCH(QString, text);
        QCOMPARE(FontStyleToText(bits), text);
    }

    void fontChosenBoldAndUnderlinedIsNormal()
    {
        QFont font;
        font.setBold(true);
        font.setUnderline(true);
        QCOMPARE(FontStyleToText(FontStyleOf(font)), QStringLiteral("NORMAL"));
        QFont made;
        // The reverse direction starts from a default font and must set both bits of style 3
        // without touching underline.
        ApplyFontStyle(made, TextToFontStyle(QStringLiteral("italic bold")));
        QVERIFY(made.bold() && made.italic() && !made.underline());
    }

    void platoonColors_data()
    {
        QTest::addColumn<QChar>("letter");
        QTest::addColumn<uint>("plt");
        QTest::addColumn<uint>("inv");
        const uint ldTr = 0x0000AA, bkGr = 0x00BB00; // the table's own, not the defaults
        QTest::newRow("A") << QChar('A') << 0x0000FFu << 0xFFFFFFu;
        QTest::newRow("C") << QChar('C') << 0x00FF00u << 0x000000u;
        QTest::newRow("6") << QChar('6') << 0x808000u << 0xFFFFFFu;
        QTest::newRow("Y") << QChar('Y') << 0x00FFFFu << 0x000000u;
        QTest::newRow("P") << QChar('P') << 0x800080u << 0xFFFFFFu;
        QTest::newRow("X") << QChar('X') << 0xFF00FFu << 0x000000u;
        // From here on the letters have no colours of their own, so the pair comes from the
        // table's LdTr and BkGr. Lower-case a is among them: unlike colour names, letters are
        // matched by case.
        QTest::newRow("Z") << QChar('Z') << ldTr << bkGr;
        QTest::newRow("lower-case a") << QChar('a') << ldTr << bkGr;
        QTest::newRow("7") << QChar('7') << ldTr << bkGr;
        QTest::newRow("H") << QChar('H') << ldTr << bkGr;
    }
    void platoonColors()
    {
        QFETCH(QChar, letter);
        QFETCH(uint, plt);
        QFETCH(uint, inv);
        PlatoonColorTable table;
        // These two must equal ldTr and bkGr in platoonColors_data, or the fallback rows fail.
        table.LdTr = 0x0000AA;
        table.BkGr = 0x00BB00;
        const PlatoonColors got = PlatoonColorsOf(table, letter);
        QCOMPARE(uint(got.Plt), plt);
        QCOMPARE(uint(got.Inv), inv);
    }

    void drawnColours()
    {
        QPalette pal;
        // Each role gets a different colour in the Active group, so a lookup that picks the wrong
        // role shows up as a wrong result.
        pal.setColor(QPalette::Active, QPalette::Base, QColor(1, 2, 3));
        pal.setColor(QPalette::Active, QPalette::Highlight, QColor(4, 5, 6));
        pal.setColor(QPalette::Active, QPalette::ToolTipBase, QColor(7, 8, 9));
        QCOMPARE(ColorValueToQColor(TextToFontColor(QStringLiteral("Window")), pal), QColor(1, 2, 3));
        QCOMPARE(ColorValueToQColor(TextToFontColor(QStringLiteral("Highlight")), pal), QColor(4, 5, 6));
        QCOMPARE(ColorValueToQColor(TextToFontColor(QStringLiteral("InfoBk")), pal), QColor(7, 8, 9));
        QCOMPARE(ColorValueToQColor(TextToFontColor(QStringLiteral("$FF8000")), pal), QColor(255, 128, 0));
        QCOMPARE(ColorValueToQColor(TextToFontColor(QStringLiteral("Blue")), pal), QColor(0, 0, 255));
        QCOMPARE(ColorValueToQColor(ColorNone, pal).alpha(), 0);
        // Converting from Qt leaves the top byte at 0, not the 2 of "$FF8000". That is what lets
        // pure red find its name in the next check.
        QCOMPARE(QColorToColorValue(QColor(255, 128, 0)), ColorValue(0x0080FF));
        QCOMPARE(FontColorToText(QColorToColorValue(QColor(Qt::red))), QStringLiteral("Red"));
    }
};

TK_TEST_CLASS(ColorsTests)
#include "tst_colors.moc"
