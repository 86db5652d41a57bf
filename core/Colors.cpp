/*
 * Translates colours and font styles between stored text, numeric values and Qt's own types.
 * Reading a colour tries the "$" form, then the plain names, the system names and the late names;
 * writing searches the same tables by value. System colours stay symbolic as an index and become a
 * real colour only when a palette is supplied for drawing. The tables tied to an index, system
 * names with palette roles and platoon keys with colour pairs, must keep the same order as each
 * other.
 */
#include "core/Colors.h"

#include <QGuiApplication>

namespace Core {

namespace {

// One row serves both directions: reading compares with `upper`, writing returns `written`. The
// two differ for GREY, which is read but written back as Gray.
struct NamedColor {
    const char *upper;   // the name as read (compared after upper-casing)
    ColorValue value;
    const char *written; // the name FontColorToText writes
};

// Order matters: TextToFontColor takes the first match, FontColorToText the
// first entry with the value (so Gray, not Grey, and Yellow, not Gold).
constexpr NamedColor kNamedColors[] = {
    {"BLACK", 0x000000, "Black"},       {"MAROON", 0x000080, "Maroon"},
    {"GREEN", 0x008000, "Green"},       {"OLIVE", 0x008080, "Olive"},
    {"NAVY", 0x800000, "Navy"},         {"PURPLE", 0x800080, "Purple"},
    {"TEAL", 0x808000, "Teal"},         {"GRAY", 0x808080, "Gray"},
    {"GREY", 0x808080, "Gray"},         {"SILVER", 0xC0C0C0, "Silver"},
    {"RED", 0x0000FF, "Red"},           {"LIME", 0x00FF00, "Lime"},
    {"YELLOW", 0x00FFFF, "Yellow"},     {"BLUE", 0xFF0000, "Blue"},
    {"FUCHSIA", 0xFF00FF, "Fuchsia"},   {"AQUA", 0xFFFF00, "Aqua"},
    {"WHITE", 0xFFFFFF, "White"},       {"MONEYGREEN", 0xC0DCC0, "MoneyGreen"},
    {"SKYBLUE", 0xF0CAA6, "SkyBlue"},   {"CREAM", 0xF0FBFF, "Cream"},
    {"MEDGRAY", 0xA4A0A0, "MedGray"},
};

// Tried after the system names when reading. NamedColorTexts does not read this table, so None is
// missing from its list.
constexpr NamedColor kLateColors[] = {
    {"GOLD", 0x00FFFF, "Yellow"},
    {"NONE", ColorNone, "None"},
};

// Index i is the system colour SystemColorBase + i.
constexpr const char *kSystemColorNames[SystemColorCount] = {
    "Scrollbar",       "Background",    "ActiveCaption",  "InactiveCaption",
    "Menu",            "Window",        "WindowFrame",    "MenuText",
    "WindowText",      "CaptionText",   "ActiveBorder",   "InactiveBorder",
    "AppWorkspace",    "Highlight",     "HighlightText",  "BtnFace",
    "BtnShadow",       "GrayText",      "BtnText",        "InactiveCaptionText",
    "BtnHighlight",    "3DDkShadow",    "3DLight",        "InfoText",
    "InfoBk",
};

// The nearest palette role of each system colour. "Window" is the
// background of text fields (white on a light theme), hence Base.
constexpr SystemColorRole kSystemRoles[SystemColorCount] = {
    {QPalette::Active, QPalette::Midlight},        // Scrollbar
    {QPalette::Active, QPalette::Dark},            // Background (desktop)
    {QPalette::Active, QPalette::Highlight},       // ActiveCaption
    {QPalette::Active, QPalette::Mid},             // InactiveCaption
    {QPalette::Active, QPalette::Window},          // Menu
    {QPalette::Active, QPalette::Base},            // Window
    {QPalette::Active, QPalette::Shadow},          // WindowFrame
    {QPalette::Active, QPalette::WindowText},      // MenuText
    {QPalette::Active, QPalette::Text},            // WindowText
    {QPalette::Active, QPalette::HighlightedText}, // CaptionText
    {QPalette::Active, QPalette::Window},          // ActiveBorder
    {QPalette::Active, QPalette::Window},          // InactiveBorder
    {QPalette::Active, QPalette::Dark},            // AppWorkspace
    {QPalette::Active, QPalette::Highlight},       // Highlight
    {QPalette::Active, QPalette::HighlightedText}, // HighlightText
    {QPalette::Active, QPalette::Button},          // BtnFace
    {QPalette::Active, QPalette::Dark},            // BtnShadow
    {QPalette::Disabled, QPalette::Text},          // GrayText
    {QPalette::Active, QPalette::ButtonText},      // BtnText
    {QPalette::Active, QPalette::WindowText},      // InactiveCaptionText
    {QPalette::Active, QPalette::Light},           // BtnHighlight
    {QPalette::Active, QPalette::Shadow},          // 3DDkShadow
    {QPalette::Active, QPalette::Midlight},        // 3DLight
    {QPalette::Active, QPalette::ToolTipText},     // InfoText
    {QPalette::Active, QPalette::ToolTipBase},     // InfoBk
};


// Takes ASCII digits in either case and gives -1 for anything else, including digits of other
// scripts.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

ColorValue TextToFontColor(const QString &text, bool withGold)
{
    if (text.startsWith(QLatin1Char('$'))) {
        // The length is the "$" and six digits. A malformed "$" text gives gray, while an unknown
        // name gives the window colour.
        if (text.size() != 7)
            return ColorGray;
        ColorValue rgb[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i) {
            const int hi = hexDigit(text[1 + 2 * i]);
            const int lo = hexDigit(text[2 + 2 * i]);
            if (hi < 0 || lo < 0)
                return ColorGray;
            rgb[i] = ColorValue(hi * 16 + lo);
        }
        // The text runs red, green, blue but the value keeps red lowest: "$1E90FF" becomes
        // 0x02FF901E. The top byte 2 marks where it came from.
        return 0x02000000u + rgb[2] * 0x10000u + rgb[1] * 0x100u + rgb[0];
    }
    const QString upper = text.toUpper();
    for (const NamedColor &c : kNamedColors)
        if (upper == QLatin1String(c.upper))
            return c.value;
    for (int i = 0; i < SystemColorCount; ++i)
        if (upper == QString::fromLatin1(kSystemColorNames[i]).toUpper())
            return SystemColorBase + ColorValue(i);
    // Without Gold, the row with yellow's value is skipped and "Gold" falls through to the window
    // colour; "None" is still found.
    for (const NamedColor &c : kLateColors)
        if (upper == QLatin1String(c.upper) && (withGold || c.value != 0x00FFFF))
            return c.value;
    return ColorSystemWindow;
}

QString FontColorToText(ColorValue value)
{
    // Compares the whole value, top byte included. "$FF0000" reads as 0x020000FF, which is not
    // Red's 0x0000FF, so it has no name here.
    for (const NamedColor &c : kNamedColors)
        if (c.value == value)
            return QString::fromLatin1(c.written);
    if (value >= SystemColorBase && value < SystemColorBase + SystemColorCount)
        return QString::fromLatin1(kSystemColorNames[value - SystemColorBase]);
    for (const NamedColor &c : kLateColors)
        if (c.value == value)
            return QString::fromLatin1(c.written);
    return QStringLiteral("Unknown");
}

QString ColorToStoredText(ColorValue value)
{
    const QString name = FontColorToText(value);
    const ColorValue form = value >> 24;
    // Only plain values and those read from "$" text can be spelled in hex. Others keep what
    // FontColorToText gave, even "Unknown".
    if (name != QLatin1String("Unknown") || (form != 0 && form != 2))
        return name;
    // The mask lets the caller pass a shifted value with higher bytes still in it, and the padding
    // keeps two digits each: 0x020000FF gives "$FF0000". A plain unnamed value comes back from its
    // text with top byte 2, so it draws the same but does not compare equal.
    const auto hex = [](unsigned byte) { return QString::number(byte & 0xFF, 16).toUpper().rightJustified(2, QLatin1Char('0')); };
    return QLatin1Char('$') + hex(value) + hex(value >> 8) + hex(value >> 16);
}

FontStyleSet TextToFontStyle(const QString &text)
{
    // The match is exact apart from case. Any other text, an extra space included, reads as 0,
    // just like NORMAL.
    const QString upper = text.toUpper();
    if (upper == QLatin1String("NORMAL"))
        return 0;
    if (upper == QLatin1String("BOLD"))
        return FontStyleBold;
    if (upper == QLatin1String("ITALIC"))
        return FontStyleItalic;
    if (upper == QLatin1String("BOLD ITALIC") || upper == QLatin1String("ITALIC BOLD"))
        return FontStyleBold | FontStyleItalic;
    return 0;
}

QString FontStyleToText(FontStyleSet bits)
{
    // Compares the complete set, not single flags: bold with underline is 5, matches no case and
    // is written as NORMAL.
    switch (bits) {
    case FontStyleBold:
        return QStringLiteral("BOLD");
    case FontStyleItalic:
        return QStringLiteral("ITALIC");
    case FontStyleBold | FontStyleItalic:
        return QStringLiteral("BOLD ITALIC");
    default:
        return QStringLiteral("NORMAL");
    }
}

SystemColorRole SystemColorRoleOf(int index)
{
    // An index out of range gets entry 5, the Window role, matching ColorSystemWindow, which is
    // the base plus 5.
    if (index < 0 || index >= SystemColorCount)
        return kSystemRoles[5];
    return kSystemRoles[index];
}

QColor ColorValueToQColor(ColorValue value, const QPalette &palette)
{
    // Must be caught first: the low three bytes of ColorNone are all 0xFF, so the last line would
    // draw it as opaque white.
    if (value == ColorNone)
        return QColor(Qt::transparent);
    if (value >= SystemColorBase && value < SystemColorBase + SystemColorCount) {
        const SystemColorRole r = SystemColorRoleOf(int(value - SystemColorBase));
        return palette.color(r.group, r.role);
    }
    // The top byte is ignored, so 0x02FF901E and 0x00FF901E give the same colour.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

QColor ColorValueToQColor(ColorValue value)
{
    return ColorValueToQColor(value, QGuiApplication::palette());
}

ColorValue QColorToColorValue(const QColor &color)
{
    const QColor rgb = color.toRgb();
    // Alpha is dropped and the top byte stays 0, so a picked colour can equal a named one. Red 30,
    // green 144, blue 255 gives 0x00FF901E.
    return ColorValue(rgb.red()) | ColorValue(rgb.green()) << 8 | ColorValue(rgb.blue()) << 16;
}

FontStyleSet FontStyleOf(const QFont &font)
{
    FontStyleSet s = 0;
    if (font.bold())
        s |= FontStyleBold;
    if (font.italic())
        s |= FontStyleItalic;
    if (font.underline())
        s |= FontStyleUnderline;
    if (font.strikeOut())
        s |= FontStyleStrikeOut;
    return s;
}

void ApplyFontStyle(QFont &font, FontStyleSet style)
{
    // Sets all four attributes both ways, so a flag missing from `style` clears what the font had.
    // Family and size are left alone.
    font.setBold(style & FontStyleBold);
    font.setItalic(style & FontStyleItalic);
    font.setUnderline(style & FontStyleUnderline);
    font.setStrikeOut(style & FontStyleStrikeOut);
}

QStringList NamedColorTexts()
{
    QStringList names;
    for (const NamedColor &c : kNamedColors) {
        const QString name = QLatin1String(c.written);
        // Gray stands in two rows, so 21 rows yield 20 names.
        if (!names.contains(name))
            names << name;
    }
    return names;
}

std::span<const PlatoonColorKey> PlatoonColorKeys()
{
    return PlatoonColorKeyTable;
}

int PlatoonColorIndex(QChar letter)
{
    // The bound repeats the size of PlatoonColorKeyTable and of PlatoonColorTable::pairs, and the
    // index returned is used for both: 'K' is 12 in each. All of them change together when a
    // letter is added.
    for (int i = 0; i < 19; ++i)
        if (letter == QLatin1Char(PlatoonColorKeyTable[i].letter))
            return i;
    return -1;
}

PlatoonColorTable::PlatoonColorTable()
{
    for (int i = 0; i < 19; ++i) {
        // Defaults are kept as names and parsed like file text, so 'A' starts as 0x0000FF with
        // 0xFFFFFF on it. BkGr and LdTr take theirs from the member initialisers.
        pairs[i].Plt = TextToFontColor(QLatin1String(PlatoonColorKeyTable[i].pltDefault));
        pairs[i].Inv = TextToFontColor(QLatin1String(PlatoonColorKeyTable[i].invDefault));
    }
}

PlatoonColors PlatoonColorsOf(const PlatoonColorTable &table, QChar letter)
{
    const int i = PlatoonColorIndex(letter);
    if (i < 0)
        return {table.LdTr, table.BkGr};
    return table.pairs[i];
}

} // namespace Core
