// The platoon positions, captions, row visibility, colour pairs and the
// start-date retreat of the schedule editor.
#include "TestSupport.h"
#include "editor/EditorRules.h"

#include <QSet>
#include <QTest>

using namespace Core;

using namespace Vendal;

// Checks the editor's rule functions directly, without opening a window. Most tests come in pairs:
// a slot ending in _data fills a table, and the slot of the same name runs once per row and
// fetches the columns by name. Enum values travel through those tables as PlatoonLetterSet, which
// is why the type is declared to Qt's meta-type system before the first column uses it. The two
// tests without a table, for palettes and shared colours, also pin down orders and positions that
// the window tests rely on.
Q_DECLARE_METATYPE(PlatoonLetterSet)

class EditorRulesTests : public QObject {
    Q_OBJECT

private slots:
    // Where the first character is a known code, the set in force differs from the expected one,
    // so a function that merely returned its second argument would fail. Where it is not, both are
    // equal: the set must be kept.
    void detectLetterSet_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<PlatoonLetterSet>("current");
        QTest::addColumn<PlatoonLetterSet>("expected");
        const auto L = PlatoonLetterSet::LetterPlatoons;
        const auto N = PlatoonLetterSet::NumberPlatoons;
        const auto C = PlatoonLetterSet::ColorPlatoons;
        QTest::newRow("letters") << "ABC" << N << L;
        QTest::newRow("lower-case letter") << "f" << C << L;
        QTest::newRow("digits") << "1212" << L << N;
        // Platoon positions run from 1 to 6, so 7 selects nothing and the colour set stays.
        QTest::newRow("digit 7 is no platoon") << "7" << C << C;
        QTest::newRow("lower-case colour") << "kl" << L << C;
        QTest::newRow("every colour code") << "GKLPRY" << L << C;
        // X belongs to none of the sets. The A behind it must not be looked at, or the answer
        // would be letters.
        QTest::newRow("only the first character counts") << "XAB" << N << N;
        QTest::newRow("empty keeps the set") << "" << N << N;
    }
    void detectLetterSet()
    {
        QFETCH(QString, text);
        QFETCH(PlatoonLetterSet, current);
        QFETCH(PlatoonLetterSet, expected);
        QCOMPARE(DetectLetterSet(text, current), expected);
    }

    // Positions count from 1. An ampersand marks the access key; F has none in its caption, and
    // the window's File menu uses Alt+F.
    void captions()
    {
        QCOMPARE(PlatoonButtonCaption(PlatoonLetterSet::LetterPlatoons, 1), QStringLiteral("&A Platoon"));
        QCOMPARE(PlatoonButtonCaption(PlatoonLetterSet::LetterPlatoons, 5), QStringLiteral("&E Platoon"));
        QCOMPARE(PlatoonButtonCaption(PlatoonLetterSet::LetterPlatoons, 6), QStringLiteral("F Platoon"));
        QCOMPARE(PlatoonButtonCaption(PlatoonLetterSet::NumberPlatoons, 6), QStringLiteral("Platoon &6"));
        QCOMPARE(PlatoonButtonCaption(PlatoonLetterSet::ColorPlatoons, 4), QStringLiteral("Green"));
        QCOMPARE(PlatoonSampleText(PlatoonLetterSet::ColorPlatoons, 4), QStringLiteral("Grn"));
        QCOMPARE(PlatoonSampleText(PlatoonLetterSet::NumberPlatoons, 3), QStringLiteral("3"));
        QCOMPARE(PlatoonSampleText(PlatoonLetterSet::LetterPlatoons, 6), QStringLiteral("F"));
    }

    // Each expected string has one character per row, position 1 first. Letters and digits go by
    // the platoon count, colours by the codes found in the rotation.
    void rowVisibility_data()
    {
        QTest::addColumn<PlatoonLetterSet>("set");
        QTest::addColumn<int>("platoons");
        QTest::addColumn<QString>("rotation");
        QTest::addColumn<QString>("shown"); // one 0/1 per row
        QTest::newRow("1 platoon still shows two rows") << PlatoonLetterSet::LetterPlatoons << 1 << "A" << "110000";
        QTest::newRow("2 platoons") << PlatoonLetterSet::LetterPlatoons << 2 << "AB" << "110000";
        QTest::newRow("4 digit platoons") << PlatoonLetterSet::NumberPlatoons << 4 << "1234" << "111100";
        QTest::newRow("6 platoons") << PlatoonLetterSet::LetterPlatoons << 6 << "ABCDEF" << "111111";
        QTest::newRow("more than 6") << PlatoonLetterSet::LetterPlatoons << 9 << "A" << "111111";
        QTest::newRow("colours by the rotation") << PlatoonLetterSet::ColorPlatoons << 6 << "KL" << "110000";
        // P, Y and R light rows 3, 5 and 6 whatever their order or case, and the count of 1 plays
        // no part.
        QTest::newRow("colours in lower case") << PlatoonLetterSet::ColorPlatoons << 1 << "pyr" << "001011";
        // G is position 4. X is no colour code, so it adds no row and causes no failure.
        QTest::newRow("colours ignore the count") << PlatoonLetterSet::ColorPlatoons << 2 << "GX" << "000100";
    }
    void rowVisibility()
    {
        QFETCH(PlatoonLetterSet, set);
        QFETCH(int, platoons);
        QFETCH(QString, rotation);
        QFETCH(QString, shown);
        QString actual;
        // Collecting the six answers in one string lets a failure show the whole pattern instead
        // of stopping at the first wrong row.
        for (int p = 1; p <= PlatoonPositions; ++p)
            actual += PlatoonRowVisible(set, platoons, rotation, p) ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(actual, shown);
    }

    // Colour values hold blue in the high byte and red in the low one: 0x0000FF is red, 0x800000
    // navy. Reading them as RGB would swap the two.
    void contrastColor_data()
    {
        QTest::addColumn<uint>("chosen");
        QTest::addColumn<bool>("extended");
        QTest::addColumn<uint>("text");
        QTest::newRow("olive") << 0x008080u << false << 0x000000u;
        QTest::newRow("lime") << 0x00FF00u << false << 0x000000u;
        QTest::newRow("teal") << 0x808000u << false << 0x000000u;
        QTest::newRow("white") << 0xFFFFFFu << false << 0x000000u;
        QTest::newRow("red") << 0x0000FFu << false << 0xFFFFFFu;
        QTest::newRow("navy") << 0x800000u << false << 0xFFFFFFu;
        // With the extended flag set even a light colour such as yellow gets white text; without
        // it, light colours get black.
        QTest::newRow("extended yellow") << 0x00FFFFu << true << 0xFFFFFFu;
    }
    void contrastColor()
    {
        QFETCH(uint, chosen);
        QFETCH(bool, extended);
        QFETCH(uint, text);
        // The table stores plain uint, so the expected value is converted to give both sides of
        // the comparison one type.
        QCOMPARE(ContrastTextColor(chosen, extended), ColorValue(text));
    }

    void palettes()
    {
        QStringList names;
        for (ColorValue c : SimplePaletteColors())
            names << FontColorToText(c);
        // The order matters as much as the names, because swatches are picked by index: counting
        // from 0, Red is 9, Yellow 11 and White 15.
        QCOMPARE(names.join(QLatin1Char(' ')),
                 QStringLiteral("Black Maroon Green Olive Navy Purple Teal Silver Gray Red Lime Yellow Blue Fuchsia Aqua White"));
        const QList<ColorValue> extended = ExtendedPaletteColors();
        QVERIFY(extended.size() > 16);
        // An index below 16 therefore means the same colour in both palettes.
        QCOMPARE(extended.mid(0, 16), SimplePaletteColors());
        QCOMPARE(QSet<ColorValue>(extended.begin(), extended.end()).size(), extended.size()); // no repeats
    }

    void oneColourForAllThreeSets()
    {
        EditorColors c = BuiltInEditorColors();
        // Read before the change, to show below that setting a position's colour leaves its
        // inverse text colour alone.
        const ColorValue inverseBefore = c.at(PlatoonLetterSet::NumberPlatoons, 1).Inv;
        // Position 1 is A, 1 and K at once, so one call has to reach the entries of all three
        // sets.
        c.setPositionColor(1, 0x0000FF);
        QCOMPARE(c.of(QLatin1Char('A'))->Plt, ColorValue(0x0000FF));
        QCOMPARE(c.of(QLatin1Char('1'))->Plt, ColorValue(0x0000FF));
        QCOMPARE(c.of(QLatin1Char('K'))->Plt, ColorValue(0x0000FF));
        QCOMPARE(c.of(QLatin1Char('1'))->Inv, inverseBefore);
        QCOMPARE(c.of(QLatin1Char('B'))->Plt, ColorGray); // other positions untouched
        // The lookup takes capital codes and returns null for a lower-case or unknown one, so a
        // caller has to convert the case first and check the result.
        QVERIFY(!c.of(QLatin1Char('a')));
        QVERIFY(!c.of(QLatin1Char('Z')));
        QVERIFY(!c.of(QLatin1Char('X')));
    }

    void retreat_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("rotation");
        QTest::addColumn<QDate>("retreatTo");
        QTest::addColumn<int>("status");
        QTest::addColumn<QDate>("expected");
        const int done = int(RetreatStatus::Done);
        // Steps of 3 days from 1 March give 26, 23, 20, 17 and 14 February. The 17th is still
        // after the 15th, so the 14th is the first date that fits.
        QTest::newRow("steps to 14 February") << QDate(2025, 3, 1) << 3 << "ABC" << QDate(2025, 2, 15) << done
                                              << QDate(2025, 2, 14);
        QTest::newRow("lands exactly on the date") << QDate(2025, 3, 1) << 3 << "ABC" << QDate(2025, 2, 14)
                                                   << done << QDate(2025, 2, 14);
        QTest::newRow("on the start date: unchanged") << QDate(2025, 3, 1) << 3 << "ABC" << QDate(2025, 3, 1)
                                                      << done << QDate(2025, 3, 1);
        QTest::newRow("after the start date: unchanged") << QDate(2025, 3, 1) << 3 << "ABC"
                                                         << QDate(2026, 1, 1) << done << QDate(2025, 3, 1);
        QTest::newRow("mismatch") << QDate(2025, 3, 1) << 4 << "ABC" << QDate(2025, 2, 15)
                                  << int(RetreatStatus::Mismatch) << QDate(2025, 3, 1);
        // An empty rotation and 0 days agree in length, so a length check alone would let them
        // through, and steps of 0 days would never reach the date.
        QTest::newRow("zero days never loops") << QDate(2025, 3, 1) << 0 << "" << QDate(2025, 2, 15)
                                               << int(RetreatStatus::NoRotation) << QDate(2025, 3, 1);
        // The rotation has 24 letters to match the 24 days. The way back is more than 4,500
        // rotations long, and the invalid expected date makes retreat() skip the exact comparison.
        QTest::newRow("three centuries back") << QDate(2025, 3, 1) << 24 << QString(24, QLatin1Char('A'))
                                              << QDate(1725, 1, 1) << done << QDate(); // checked by its properties
    }
    void retreat()
    {
        QFETCH(QDate, start);
        QFETCH(int, days);
        QFETCH(QString, rotation);
        QFETCH(QDate, retreatTo);
        QFETCH(int, status);
        QFETCH(QDate, expected);
        const RetreatResult r = RetreatStartDate(start, days, rotation, retreatTo);
        QCOMPARE(int(r.status), status);
        if (expected.isValid())
            QCOMPARE(r.startDate, expected);
        // An unchanged start date is left out because the step checks need not hold for it: 1
        // March 2025 plus 3 days is not after 1 January 2026. The status test also keeps the
        // zero-day row away from the modulo.
        if (r.status == RetreatStatus::Done && r.startDate != start) {
            QVERIFY(r.startDate <= retreatTo);
            QVERIFY(r.startDate.addDays(days) > retreatTo); // the first step on or before, not further
            QCOMPARE(r.startDate.daysTo(start) % days, 0);  // whole rotations only
        }
    }
};

// A Q_OBJECT class defined in a .cpp file needs its generated moc code included after it; without
// that include the test does not link.
TK_TEST_CLASS(EditorRulesTests)
#include "tst_rules.moc"
