/*
 * Maps a letter set and a position 1..6 to codes, captions, row visibility and colour pairs, and
 * also holds the palettes, the default colours and the start-date arithmetic. The functions keep
 * no state between calls; the colours live in the EditorColors object the caller owns. Its
 * eighteen pairs form three blocks of six: letters, digits, colour codes. PlatoonCodeIndex finds a
 * pair from a character and setOffset finds it from a set and position, so both must agree on that
 * layout, as must the loops that fill the defaults.
 */
#include "editor/EditorRules.h"

using namespace Core;

namespace Vendal {

namespace {
// The order inside each string is the position order. ColorCodes also runs in step with
// colorNames, colorShort and ColorPlatoonPairs, so reordering one means reordering all four.
constexpr char16_t Letters[] = u"ABCDEF";
constexpr char16_t Digits[] = u"123456";
constexpr char16_t ColorCodes[] = u"KLRGYP";

int setOffset(PlatoonLetterSet set)
{
    switch (set) {
    case PlatoonLetterSet::LetterPlatoons:
        return 0;
    case PlatoonLetterSet::NumberPlatoons:
        return 6;
    case PlatoonLetterSet::ColorPlatoons:
        return 12;
    }
    return 0;
}

bool validPosition(int position)
{
    return position >= 1 && position <= PlatoonPositions;
}
} // namespace

QChar PlatoonCode(PlatoonLetterSet set, int position)
{
    // Rejecting the position here keeps `position - 1` within 0..5 for the lookups below.
    if (!validPosition(position))
        return QChar();
    switch (set) {
    case PlatoonLetterSet::LetterPlatoons:
        return QChar(Letters[position - 1]);
    case PlatoonLetterSet::NumberPlatoons:
        return QChar(Digits[position - 1]);
    case PlatoonLetterSet::ColorPlatoons:
        return QChar(ColorCodes[position - 1]);
    }
    return QChar();
}

// 'C' gives 2, '4' gives 9 and 'G' gives 15. No character occurs in two of the strings, so the
// order of the three tests does not matter.
int PlatoonCodeIndex(QChar code)
{
    const char16_t c = code.unicode();
    for (int i = 0; i < PlatoonPositions; ++i) {
        if (c == Letters[i])
            return i;
        if (c == Digits[i])
            return 6 + i;
        if (c == ColorCodes[i])
            return 12 + i;
    }
    return -1;
}

PlatoonLetterSet DetectLetterSet(const QString &text, PlatoonLetterSet current)
{
    // The core's rule looked at the first character alone: an 'X' or any
    // character outside the three sets keeps the set.
    return ClassifyRotation(text.left(1), current);
}

QString PlatoonButtonCaption(PlatoonLetterSet set, int position)
{
    static const char *const colorNames[] = {"Black", "Blue", "Red", "Green", "Yellow", "Purple"};
    if (!validPosition(position))
        return QString();
    switch (set) {
    case PlatoonLetterSet::LetterPlatoons:
        // The sixth letter has no access key of its own.
        return position == 6 ? QStringLiteral("F Platoon")
                             : QStringLiteral("&%1 Platoon").arg(QChar(Letters[position - 1]));
    case PlatoonLetterSet::NumberPlatoons:
        return QStringLiteral("Platoon &%1").arg(position);
    case PlatoonLetterSet::ColorPlatoons:
        return QString::fromLatin1(colorNames[position - 1]);
    }
    return QString();
}

QString PlatoonSampleText(PlatoonLetterSet set, int position)
{
    static const char *const colorShort[] = {"Blk", "Blu", "Red", "Grn", "Yel", "Pur"};
    if (!validPosition(position))
        return QString();
    if (set == PlatoonLetterSet::ColorPlatoons)
        return QString::fromLatin1(colorShort[position - 1]);
    return QString(PlatoonCode(set, position));
}

bool PlatoonRowVisible(PlatoonLetterSet set, int numberOfPlatoons, const QString &rotation, int position)
{
    if (!validPosition(position))
        return false;
    // The platoon count plays no part for colours. Upper-casing lets a rotation still being typed
    // count: "kkll" shows rows 1 and 2.
    if (set == PlatoonLetterSet::ColorPlatoons)
        return rotation.toUpper().contains(PlatoonCode(set, position));
    // A count of 4 shows rows 1 to 4; a count of 0 or below still leaves rows 1 and 2.
    return position <= 2 || numberOfPlatoons >= position;
}

ColorValue ContrastTextColor(ColorValue chosen, bool extendedPalette)
{
    if (extendedPalette)
        return ColorWhite;
    // The values carry red in the low byte, so 0x00FFFF is yellow and 0xFFFF00 is aqua, the
    // reverse of web notation.
    switch (chosen) {
    case 0x008080: // olive
    case 0x00FF00: // lime
    case 0x00FFFF: // yellow
    case 0x808000: // teal
    case 0x808080: // gray
    case 0xC0C0C0: // silver
    case 0xFF00FF: // fuchsia
    case 0xFFFF00: // aqua
    case 0xFFFFFF: // white
        return ColorBlack;
    default:
        return ColorWhite;
    }
}

QList<ColorValue> SimplePaletteColors()
{
    return {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
            0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
}

QList<ColorValue> ExtendedPaletteColors()
{
    QList<ColorValue> colors = SimplePaletteColors();
    colors << 0xC0DCC0 << 0xF0CAA6 << 0xF0FBFF << 0xA4A0A0; // money green, sky blue, cream, medium gray
    // Six hues in four strengths each, red in the low byte as everywhere.
    const int levels[4] = {0x40, 0x80, 0xC0, 0xFF};
    for (int level : levels) {
        const ColorValue l = ColorValue(level);
        // The shifts bind tighter than `|`, so each term fills its own byte. Level 0x80 has half
        // 0x40, and its orange is 0x004080: red 0x80, green 0x40, no blue.
        const ColorValue half = l / 2;
        colors << (l | half << 8)              // orange
               << (l << 8 | half << 16)        // spring green
               << (l << 16 | half)             // violet
               << (half | l << 8 | l << 16)    // sky
               << (l | half << 8 | l << 16)    // pink
               << (l | l << 8 | half << 16);   // khaki
    }
    return colors;
}

// The pointer leads into this object's own array, so it must not outlive the object.
PlatoonColors *EditorColors::of(QChar code)
{
    const int i = PlatoonCodeIndex(code);
    return i < 0 ? nullptr : &pairs[i];
}

const PlatoonColors *EditorColors::of(QChar code) const
{
    const int i = PlatoonCodeIndex(code);
    return i < 0 ? nullptr : &pairs[i];
}

// A position out of range is clamped rather than refused: 0 gives the first pair of the set and 9
// the sixth. Position 2 of the colour set is 12 + 2 - 1 = 13, the pair of 'L'.
PlatoonColors &EditorColors::at(PlatoonLetterSet set, int position)
{
    return pairs[setOffset(set) + qBound(1, position, PlatoonPositions) - 1];
}

const PlatoonColors &EditorColors::at(PlatoonLetterSet set, int position) const
{
    return pairs[setOffset(set) + qBound(1, position, PlatoonPositions) - 1];
}

void EditorColors::setPositionColor(int position, ColorValue color)
{
    // Without this test at() would clamp, and position 7 would recolour position 6.
    if (!validPosition(position))
        return;
    for (PlatoonLetterSet set : {PlatoonLetterSet::LetterPlatoons, PlatoonLetterSet::NumberPlatoons,
                                 PlatoonLetterSet::ColorPlatoons})
        at(set, position).Plt = color;
}

namespace {
const PlatoonColors ColorPlatoonPairs[6] = {
    {0x000000, ColorWhite}, // black
    {0xFF0000, ColorWhite}, // blue
    {0x0000FF, ColorWhite}, // red
    {0x00FF00, ColorBlack}, // lime
    {0x00FFFF, ColorBlack}, // yellow
    {0x800080, ColorWhite}, // purple
};
const PlatoonColors LetterPairs[6] = {
    {0x0000FF, ColorWhite}, // red
    {0xFF0000, ColorWhite}, // blue
    {0x00FF00, ColorBlack}, // lime
    {0xFFFF00, ColorBlack}, // aqua
    {0xFF00FF, ColorBlack}, // fuchsia
    {0x808000, ColorWhite}, // teal
};
} // namespace

EditorColors BuiltInEditorColors()
{
    EditorColors c;
    // Indexes 0..11 cover the letters and the digits; the background and lead/trail colours keep
    // the struct's initial values.
    for (int i = 0; i < 12; ++i)
        c.pairs[i] = {ColorGray, ColorWhite};
    for (int i = 0; i < 6; ++i)
        c.pairs[12 + i] = ColorPlatoonPairs[i];
    return c;
}

EditorColors FileDefaultEditorColors()
{
    EditorColors c;
    for (int i = 0; i < 6; ++i) {
        c.pairs[i] = LetterPairs[i];
        // Digits take the letters' pairs, so A and 1 start out alike.
        c.pairs[6 + i] = LetterPairs[i];
        c.pairs[12 + i] = ColorPlatoonPairs[i];
    }
    return c;
}

bool RotationMatchesDays(int daysInRotation, const QString &rotation)
{
    return rotation.size() == daysInRotation;
}

RetreatResult RetreatStartDate(const QDate &startDate, int daysInRotation, const QString &rotation,
                               const QDate &retreatDate)
{
    if (!RotationMatchesDays(daysInRotation, rotation))
        return {RetreatStatus::Mismatch, startDate};
    // An invalid date also ends here with the start date unchanged. Past this line the gap is at
    // least one day.
    if (!retreatDate.isValid() || !startDate.isValid() || retreatDate >= startDate)
        return {RetreatStatus::Done, startDate};
    // An empty rotation with 0 days passes the length test, so this check is what prevents a
    // division by zero below.
    if (daysInRotation < 1)
        return {RetreatStatus::NoRotation, startDate};
    // As many whole rotations as it takes to reach the retreat date, in one
    // step rather than a loop, so a retreat over centuries costs nothing.
    const qint64 gap = retreatDate.daysTo(startDate);
    // Adding one less than the divisor rounds up. A gap of 10 days in a 4-day rotation gives 13 /
    // 4 = 3 steps, so the start moves back 12 days, two before the retreat date; a gap of 8 gives
    // 2 steps and lands exactly on it.
    const qint64 steps = (gap + daysInRotation - 1) / daysInRotation;
    return {RetreatStatus::Done, startDate.addDays(-steps * daysInRotation)};
}

} // namespace Vendal
