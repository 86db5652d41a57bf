#pragma once
// Colours and font styles as the schedule file stores them (readable texts
// such as Red, $1E90FF or Bold Italic), the values they turn into, and the
// colour pair of every platoon letter.
#include <QChar>
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <span>

namespace Core {

// 32-bit colour: red in the low byte, then green, then blue. The top byte
// tells the form: 0 plain, 2 from a "$RRGGBB" text (drawn like plain), 0xFF a
// system colour (index 0..24 in the low bits, resolved when drawn).
using ColorValue = std::uint32_t;

inline constexpr ColorValue ColorNone = 0x1FFFFFFF;
inline constexpr ColorValue SystemColorBase = 0xFF000000;
inline constexpr int SystemColorCount = 25;
inline constexpr ColorValue ColorBlack = 0x000000;
inline constexpr ColorValue ColorGray = 0x808080;
inline constexpr ColorValue ColorSilver = 0xC0C0C0;
inline constexpr ColorValue ColorWhite = 0xFFFFFF;
inline constexpr ColorValue ColorSystemWindow = SystemColorBase + 5; // unknown names read as this

// Bold and italic flags; the platform font may add underline and strike-out,
// which no text produces.
using FontStyleSet = unsigned;
inline constexpr FontStyleSet FontStyleBold = 1;
inline constexpr FontStyleSet FontStyleItalic = 2;
inline constexpr FontStyleSet FontStyleUnderline = 4;
inline constexpr FontStyleSet FontStyleStrikeOut = 8;

// The schedule editor's table has no Gold; it passes withGold = false.
ColorValue TextToFontColor(const QString &text, bool withGold = true);
QString FontColorToText(ColorValue value); // "Unknown" for values without a name
// The text a colour is stored under: its name, or "$RRGGBB" for a colour that
// has none (e.g. from an extended palette), which reads back as the same
// colour instead of the window colour that "Unknown" gives.
QString ColorToStoredText(ColorValue value);
FontStyleSet TextToFontStyle(const QString &text);
QString FontStyleToText(FontStyleSet bits); // "NORMAL" unless exactly bold and/or italic

// The value as a drawable colour. System colours take the nearest role of the
// palette; None is transparent.
QColor ColorValueToQColor(ColorValue value, const QPalette &palette);
QColor ColorValueToQColor(ColorValue value); // with QGuiApplication::palette()
// A plain colour value (top byte 0) from a chosen colour, e.g. a font dialog's.
ColorValue QColorToColorValue(const QColor &color);
// The palette role a system colour index (0..24) is drawn with.
struct SystemColorRole {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};
SystemColorRole SystemColorRoleOf(int index);

// Style flags of a font, and a font's bold/italic set from flags.
FontStyleSet FontStyleOf(const QFont &font);
void ApplyFontStyle(QFont &font, FontStyleSet style);

// The pair of a platoon letter: its colour and the colour drawn on top of it.
struct PlatoonColors {
    ColorValue Plt = ColorSilver;
    ColorValue Inv = ColorWhite;
    friend bool operator==(const PlatoonColors &, const PlatoonColors &) = default;
};

// The 19 letters that have a colour pair, with their keys in the Colors
// section and their default colour names.
struct PlatoonColorKey {
    char letter;          // 'A'..'F', '1'..'6', 'K','L','R','G','Y','P', 'X'
    const char *pltKey;   // e.g. "APlt"
    const char *invKey;   // e.g. "AInv"
    const char *pltDefault; // colour name, e.g. "Red"
    const char *invDefault;
};
// The one table of them; Settings' keys and the editor's defaults read it.
inline constexpr PlatoonColorKey PlatoonColorKeyTable[19] = {
    {'A', "APlt", "AInv", "Red", "White"},     {'B', "BPlt", "BInv", "Blue", "White"},
    {'C', "CPlt", "CInv", "Lime", "Black"},    {'D', "DPlt", "DInv", "Aqua", "Black"},
    {'E', "EPlt", "EInv", "Fuchsia", "Black"}, {'F', "FPlt", "FInv", "Teal", "White"},
    {'1', "1Plt", "1Inv", "Red", "White"},     {'2', "2Plt", "2Inv", "Blue", "White"},
    {'3', "3Plt", "3Inv", "Lime", "Black"},    {'4', "4Plt", "4Inv", "Aqua", "Black"},
    {'5', "5Plt", "5Inv", "Fuchsia", "Black"}, {'6', "6Plt", "6Inv", "Teal", "White"},
    {'K', "KPlt", "KInv", "Black", "White"},   {'L', "LPlt", "LInv", "Blue", "White"},
    {'R', "RPlt", "RInv", "Red", "White"},     {'G', "GPlt", "GInv", "Lime", "Black"},
    {'Y', "YPlt", "YInv", "Yellow", "Black"},  {'P', "PPlt", "PInv", "Purple", "White"},
    {'X', "XPlt", "XInv", "Fuchsia", "Black"},
};
std::span<const PlatoonColorKey> PlatoonColorKeys();
// The colour names a font colour can take, as written to the file, each once, in table order.
QStringList NamedColorTexts();

// Index of a letter in PlatoonColorKeys(), or -1 (lower case, 'Z' and others).
int PlatoonColorIndex(QChar letter);

// The colours of every platoon letter plus the day background and the
// leading/trailing colour, as loaded from a schedule file.
struct PlatoonColorTable {
    PlatoonColors pairs[19];
    ColorValue BkGr = ColorWhite;
    ColorValue LdTr = ColorSilver;
    PlatoonColorTable(); // every pair at its default
};

// The pair of a letter; ('LdTr', 'BkGr') for 'Z' and every letter without
// colours, lower case included, so such days look like days before the start.
PlatoonColors PlatoonColorsOf(const PlatoonColorTable &table, QChar letter);

} // namespace Core
