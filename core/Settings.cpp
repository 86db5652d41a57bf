/*
 * Moves the settings of the schedule file between its text and the fields of Settings, driven by
 * one table, kTable, whose rows tie a section and key to a field, a type, a default and limits.
 * Loading walks the table, reads each row through readKey() and then sets the fields derived from
 * others. Saving goes the other way: short lists of fields say what to write, tableEntry() finds
 * the row of each, valueText() spells the value or holds it back, and forEachText() hands it on.
 * SaveSettings() first brings the settings up to date with the window, then runs these lists in a
 * fixed order. The remaining functions look up table rows, hand the loaded schedule on, or give
 * access to colours and fonts by letter or id.
 */
#include "core/Settings.h"

#include <QFileInfo>

namespace Core {

namespace {

constexpr char kMakerWebAddress[] = "www.bramholt.example";
constexpr char kMakerName[] = "Bramholt Revevuziriv";

// Each row takes its section from one of these pointers, so the rows of one section share one
// address. forEachText() compares that address to build the section text once for a run of keys.
constexpr const char *SS = SecSchedule;
constexpr const char *CF = SecConfig;
constexpr const char *IM = SecImages;
constexpr const char *FN = SecFonts;
constexpr const char *CL = SecColors;
constexpr const char *VI = SecVista;

using T = SettingType;
using M = LoadMode;

// The ranges numbers are clamped to on reading. Pixels are printer pixels
// (600 dpi and more) or screen pixels; sums and products of two such values
// stay far inside 32 bits.
constexpr IntRange kFontPoints{1, 500};       // a 500-point character is 7 inches tall
constexpr IntRange kWindowPixels{100, 16384}; // beyond two 8K screens side by side
constexpr IntRange kPageOffset{-10000, 10000}; // more than a page at 600 dpi, either way
constexpr IntRange kPercent{1, 100};           // a text at most fills its box
constexpr IntRange kFraction{0, 100};          // 0: no band
// The wallet margins window's own limits.
constexpr IntRange kWalletMargin{-1200, 1200};
constexpr IntRange kCardOffset{-600, 600};
// A printed title is one line across a page; a font name or an ellipsis is short.
constexpr int kMaxTitleLength = 255;
constexpr int kMaxFontNameLength = 255;
constexpr int kMaxMarkLength = 16;

// The key text and the field come from the same word, so they cannot drift apart and a misspelt
// name does not compile. The values are positional and must follow the member order of SettingKey.
#define TK_KEY(sec, name, type, def, mode) SettingKey{sec, #name, T::type, def, M::mode, &Settings::name}
// A range built in place needs parentheses of its own, as in (IntRange{0, 99}): the preprocessor
// does not group by braces and would split the argument at the comma.
#define TK_INT(sec, name, def, mode, range)                                                   \
    SettingKey{sec, #name, T::Integer, def, M::mode, &Settings::name, ReadRule::None, nullptr, range}
#define TK_TEXT(sec, name, def, mode, length)                                                 \
    SettingKey{sec, #name, T::Text, def, M::mode, &Settings::name, ReadRule::None, nullptr, {}, length}
// Expands to two rows joined by a comma: TK_FONT(Hdr, "24") gives HdrFontName and HdrFontSize.
// Style and colour have their own macro because the title font spells its colour row out by hand
// to give it an addedAs text.
#define TK_FONT(prefix, size)                                                                  \
    TK_TEXT(FN, prefix##FontName, "Segoe UI", AllOnly, kMaxFontNameLength),                    \
        TK_INT(FN, prefix##FontSize, size, AllOnly, kFontPoints)
#define TK_FONT_LOOK(prefix, style, color)                                                     \
    TK_KEY(FN, prefix##FontStyle, StyleText, style, AllOnly),                                  \
        TK_KEY(FN, prefix##FontColor, ColorText, color, AllOnly)
// Gives the two rows of one platoon. TK_PAIR(6, _1) takes both key texts and defaults from
// PlatoonColorKeyTable[6] and binds them to _1Plt and _1Inv, so index and field must be kept in
// step by hand, in the same order as kPlatoonFields.
#define TK_PAIR(index, field)                                                                           \
    SettingKey{CL, PlatoonColorKeyTable[index].pltKey, T::Color, PlatoonColorKeyTable[index].pltDefault, M::Always, \
               &Settings::field##Plt},                                                                  \
        SettingKey{CL, PlatoonColorKeyTable[index].invKey, T::Color, PlatoonColorKeyTable[index].invDefault,   \
                   M::Always, &Settings::field##Inv}

// Where a setting has two defaults, the first (the newer platform's) is used.
const SettingKey kTable[] = {
    TK_INT(SS, NumberOfPlatoons, "3", Always, (IntRange{0, 99})),
    TK_INT(SS, DaysInRotation, "24", Always, (IntRange{0, 100000000})), // below 1: the whole rotation
    TK_KEY(SS, ShiftRotation, Text, DefaultShiftRotation, Always),
    TK_KEY(SS, StartDate, Text, "", Always),

    TK_KEY(CF, DateFormat, Text, "mm/dd/yyyy", Always),
    TK_INT(CF, Epoch, "1975", Always, (IntRange{1600, 3999})),
    TK_KEY(CF, MsgFormOnOpen, Boolean, "0", Always),
    TK_KEY(CF, ShowYear, Boolean, "1", AllOnly),
    TK_KEY(CF, FullMonthName, Boolean, "1", AllOnly),
    TK_KEY(CF, Autoscale, Boolean, "0", AllOnly),
    TK_KEY(CF, StartMaximized, Boolean, "0", AllOnly),
    TK_KEY(CF, CenterDate, Boolean, "1", AllOnly),
    TK_KEY(CF, CenterDateMax, Boolean, "0", AllOnly),
    TK_KEY(CF, ShowGrid, Boolean, "1", AllOnly),
    TK_KEY(CF, ShowGridMax, Boolean, "1", AllOnly),
    TK_KEY(CF, ShowDOW, Boolean, "1", AllOnly),
    TK_KEY(CF, ShowDOWMax, Boolean, "1", AllOnly),
    TK_KEY(CF, HiliteCurrent, Boolean, "1", AllOnly),
    TK_KEY(CF, ShowLeading, Boolean, "1", AllOnly),
    TK_KEY(CF, ShowMsgs, Boolean, "1", AllOnly),
    TK_KEY(CF, ShowHints, Boolean, "0", AllOnly),
    TK_KEY(CF, StayOnTop, Boolean, "0", AllOnly),
    TK_KEY(CF, AllIniFileSettings, Boolean, "1", AllOnly),
    TK_INT(CF, FormWidth, "350", Always, kWindowPixels),
    TK_INT(CF, FormHeight, "350", Always, kWindowPixels),
    TK_KEY(CF, ReversePageUpPageDown, Boolean, "0", Always),
    TK_KEY(CF, ReverseUpDown, Boolean, "0", Always),
    TK_KEY(CF, LongDOWNames, Boolean, "1", Always),
    TK_KEY(CF, DisplayModal, Boolean, "0", Always),
    TK_KEY(CF, ShowRecCount, Boolean, "1", Always),
    TK_KEY(CF, LegacyImage, Boolean, "0", Always),
    TK_KEY(CF, WeekStartsOnMonday, Boolean, "0", Always),
    TK_KEY(CF, ExtendedColors, Boolean, "0", Always),

    TK_INT(CF, TtlPortFrac, "10", Always, kFraction),
    TK_INT(CF, TtlLandFrac, "10", Always, kFraction),
    TK_INT(CF, TitleHeight, "0", Always, (IntRange{0, 20000})), // 0: by the fraction
    TK_INT(CF, Gutter, "20", Always, (IntRange{0, 2000})),
    TK_INT(CF, Skoshi, "2", Always, (IntRange{0, 100})),
    TK_TEXT(CF, Title, kMakerName, Always, kMaxTitleLength),
    TK_TEXT(CF, WalTitle1, kMakerWebAddress, Always, kMaxTitleLength),
    TK_TEXT(CF, WalTitle2, kMakerName, Always, kMaxTitleLength),
    TK_TEXT(CF, WalTitle3, "", Always, kMaxTitleLength),
    TK_TEXT(CF, WalTitle4, "", Always, kMaxTitleLength),
    TK_TEXT(CF, WalTitle5, "", Always, kMaxTitleLength),
    TK_TEXT(CF, WalTitle6, "", Always, kMaxTitleLength),
    TK_INT(CF, BusPortFrac, "8", Always, kFraction),
    TK_INT(CF, BusLandFrac, "6", Always, kFraction),
    TK_INT(CF, WalPortTop, "0", Always, kWalletMargin),
    TK_INT(CF, WalPortLeft, "0", Always, kWalletMargin),
    TK_INT(CF, WalLandTop, "0", Always, kWalletMargin),
    TK_INT(CF, WalLandLeft, "0", Always, kWalletMargin),
    TK_INT(CF, BCOffset, "0", Always, kCardOffset),
    TK_TEXT(CF, Ellipsis, "...", Always, kMaxMarkLength),
    TK_TEXT(CF, Asterisk, "*", Always, kMaxMarkLength),
    TK_INT(CF, POffsetL, "0", AllOnly, kPageOffset),
    TK_INT(CF, POffsetT, "0", AllOnly, kPageOffset),
    TK_INT(CF, LOffsetL, "0", AllOnly, kPageOffset),
    TK_INT(CF, LOffsetT, "0", AllOnly, kPageOffset),
    TK_KEY(CF, ScalePrnFont, Boolean, "1", Always),
    TK_KEY(CF, PrnPltLegend, Boolean, "1", Always),
    TK_KEY(CF, PrnFoldedCal, Boolean, "0", Always),
    TK_KEY(CF, PrnWrapEvents, Boolean, "1", Always),
    TK_KEY(CF, StraightThru, Boolean, "0", Always),
    TK_KEY(CF, PrnWalletGrid, Boolean, "0", Always),
    TK_KEY(CF, DateAndPlt, Boolean, "0", Always),
    TK_TEXT(CF, WalletStr, "Tarnwick", Always, kMaxTitleLength),
    TK_INT(CF, Percent, "90", Always, kPercent), // also FitPercent and CapPercent, see LoadSettings
    TK_INT(CF, PercentS, "92", Always, kPercent),
    TK_KEY(CF, PrintTwoSided, Boolean, "1", Always),
    TK_KEY(CF, SemiAnnual, Boolean, "0", Always),

    TK_KEY(IM, Monthly, Text, "", Always),
    TK_KEY(IM, Annual, Text, "", Always),
    TK_KEY(IM, Organizer, Text, "", Always),
    TK_KEY(IM, Wallet, Text, "", Always),
    TK_KEY(IM, ScaleMonthly, Boolean, "1", Always),
    TK_KEY(IM, ScaleAnnual, Boolean, "1", Always),
    TK_KEY(IM, ScaleOrganizer, Boolean, "1", Always),
    TK_KEY(IM, ScaleWallet, Boolean, "1", Always),

    // The title colour's key has always been added spelt "TTlFontColor".
    TK_FONT(Ttl, "48"),  TK_KEY(FN, TtlFontStyle, StyleText, "Normal", AllOnly),
    SettingKey{FN, "TtlFontColor", T::ColorText, "Gray", M::AllOnly, &Settings::TtlFontColor, ReadRule::None,
               "TTlFontColor"},
    TK_FONT(Hdr, "24"),  TK_FONT_LOOK(Hdr, "Bold", "Black"),
    TK_FONT(MaxH, "48"), TK_FONT_LOOK(MaxH, "Normal", "Black"),
    TK_FONT(Cal, "24"),  TK_FONT_LOOK(Cal, "Bold", "Gray"),
    TK_FONT(MaxC, "32"), TK_FONT_LOOK(MaxC, "Normal", "Gray"),
    TK_FONT(Msg, "10"),  TK_FONT_LOOK(Msg, "Normal", "Black"),
    TK_FONT(MaxM, "12"), TK_FONT_LOOK(MaxM, "Normal", "Black"),
    TK_FONT(DOW, "9"),   TK_FONT_LOOK(DOW, "Normal", "Black"),
    TK_FONT(MaxD, "14"), TK_FONT_LOOK(MaxD, "Normal", "Black"),
    TK_FONT(Wal, "8"),   TK_FONT_LOOK(Wal, "Bold", "Gray"),

    TK_PAIR(0, A),  TK_PAIR(1, B),  TK_PAIR(2, C),  TK_PAIR(3, D),  TK_PAIR(4, E),  TK_PAIR(5, F),
    TK_PAIR(6, _1), TK_PAIR(7, _2), TK_PAIR(8, _3), TK_PAIR(9, _4), TK_PAIR(10, _5), TK_PAIR(11, _6),
    TK_PAIR(12, K), TK_PAIR(13, L), TK_PAIR(14, R), TK_PAIR(15, G), TK_PAIR(16, Y), TK_PAIR(17, P),
    TK_PAIR(18, X),
    TK_KEY(CL, BkGr, Color, "White", Always),
    TK_KEY(CL, LdTr, Color, "Silver", Always),
    TK_KEY(CL, GridColor, Color, "Silver", Always),
    TK_KEY(CL, FrameColor, Color, "Silver", Always),
    TK_KEY(CL, PrnGridColor, Color, "Black", Always),
    TK_KEY(CL, PrnFrameColor, Color, "Black", Always),

    TK_KEY(VI, GlassFrame, Boolean, "1", Always),
    TK_KEY(VI, AlphaBlend, Boolean, "1", Always),
    SettingKey{VI, "DefaultTransparency", T::Integer, "248", M::Always, &Settings::DefaultTransparency,
               ReadRule::Transparency, nullptr, {0, 255}},
    SettingKey{VI, "Transparency", T::Integer, "248", M::Always, &Settings::Transparency, ReadRule::Transparency,
               nullptr, {0, 255}},
    SettingKey{VI, "MinTransparency", T::Integer, "50", M::Always, &Settings::MinTransparency,
               ReadRule::MinTransparency, nullptr, {0, 255}},
};

#undef TK_KEY
#undef TK_INT
#undef TK_TEXT
#undef TK_FONT
#undef TK_FONT_LOOK
#undef TK_PAIR

// Replaces values a key does not accept before readKey() clamps to the range. The order matters: a
// MinTransparency of 300 becomes 50 here, where the clamp to 0..255 alone would have made it 255.
int applyRule(ReadRule rule, int v)
{
    switch (rule) {
    case ReadRule::Transparency: {
        // Only the low byte counts: 456 gives 200 and stays, 300 gives 44 and so becomes 248, and
        // -1 gives 255.
        const int low = v & 0xFF;
        return low < 200 ? 248 : low;
    }
    case ReadRule::MinTransparency:
        return (v < 0 || v > 255) ? 50 : v;
    case ReadRule::None:
        break;
    }
    return v;
}

// Serves integer and boolean rows, whose defaults are texts such as "24" or "1". A default that is
// not a number counts as 0, or false for a flag.
int defaultInt(const SettingKey &k)
{
    return ParseProfileInt(QString::fromLatin1(k.defaultText)).value_or(0);
}

// Reads one key from `file` into `s`; with no file, sets the default.
void readKey(const SettingKey &k, const ProfileFile *file, Settings &s)
{
    const QString section = QString::fromLatin1(k.section);
    const QString key = QString::fromLatin1(k.key);
    const QString defText = QString::fromUtf8(k.defaultText);
    // The type picks which member pointer is taken out of the variant. A row whose type does not
    // fit its field still compiles, but std::get then throws std::bad_variant_access, already
    // while a Settings is being constructed.
    switch (k.type) {
    case T::Integer: {
        // The default takes the same way through rule and clamp as a value from the file, so a
        // default outside the row's range would not survive either.
        const int def = defaultInt(k);
        s.*std::get<int Settings::*>(k.field) =
            k.range.clamp(applyRule(k.rule, file ? file->readInt(section, key, def) : def));
        break;
    }
    case T::Boolean: {
        const bool def = defaultInt(k) != 0;
        s.*std::get<bool Settings::*>(k.field) = file ? file->readBool(section, key, def) : def;
        break;
    }
    case T::Text:
    case T::ColorText:
    case T::StyleText: {
        QString text = file ? file->readString(section, key, defText) : defText;
        // A negative maxLength, the default of SettingKey, leaves the text whole, as for
        // ShiftRotation and the image paths. Lengths count UTF-16 units, not visible characters.
        if (k.maxLength >= 0 && text.size() > k.maxLength) {
            qsizetype keep = k.maxLength;
            // With a limit of 16, a surrogate pair in units 15 and 16 would be cut in two; keep
            // then drops to 15 and the whole pair goes.
            if (keep > 0 && text.at(keep - 1).isHighSurrogate())
                --keep; // never half a character
            text.truncate(keep);
        }
        s.*std::get<QString Settings::*>(k.field) = text;
        break;
    }
    case T::Color:
        s.*std::get<ColorValue Settings::*>(k.field) =
            TextToFontColor(file ? file->readString(section, key, defText) : defText);
        break;
    }
}

// Member pointers rather than values, so one array serves reading from a const Settings, writing
// through PlatoonColorField() and handing out the bare member.
struct PlatoonFields {
    ColorValue Settings::*plt;
    ColorValue Settings::*inv;
};

// In the order of PlatoonColorKeys().
constexpr PlatoonFields kPlatoonFields[19] = {
    {&Settings::APlt, &Settings::AInv},   {&Settings::BPlt, &Settings::BInv},
    {&Settings::CPlt, &Settings::CInv},   {&Settings::DPlt, &Settings::DInv},
    {&Settings::EPlt, &Settings::EInv},   {&Settings::FPlt, &Settings::FInv},
    {&Settings::_1Plt, &Settings::_1Inv}, {&Settings::_2Plt, &Settings::_2Inv},
    {&Settings::_3Plt, &Settings::_3Inv}, {&Settings::_4Plt, &Settings::_4Inv},
    {&Settings::_5Plt, &Settings::_5Inv}, {&Settings::_6Plt, &Settings::_6Inv},
    {&Settings::KPlt, &Settings::KInv},   {&Settings::LPlt, &Settings::LInv},
    {&Settings::RPlt, &Settings::RInv},   {&Settings::GPlt, &Settings::GInv},
    {&Settings::YPlt, &Settings::YInv},   {&Settings::PPlt, &Settings::PInv},
    {&Settings::XPlt, &Settings::XInv},
};

using W = WriteRule;

// Save Settings' keys, in the order it writes them. The window size is
// written only when the window is not maximized, the Vista keys only while
// the window blends.
constexpr SettingWrite kSaveLead[] = {{&Settings::Autoscale}};
constexpr SettingWrite kSaveWindowSize[] = {{&Settings::FormWidth}, {&Settings::FormHeight}};
// The rules differ on purpose of the lists: an emptied Title has no rule and is written as an
// empty value, while an emptied wallet title leaves the file's line alone. StraightThru is written
// as 1 or not at all.
constexpr SettingWrite kSaveConfig[] = {
    {&Settings::StartMaximized}, {&Settings::CenterDate},    {&Settings::CenterDateMax},
    {&Settings::ShowGrid},       {&Settings::ShowGridMax},   {&Settings::ShowDOW},
    {&Settings::ShowDOWMax},     {&Settings::HiliteCurrent}, {&Settings::ShowLeading},
    {&Settings::ShowMsgs},       {&Settings::ShowHints},     {&Settings::StayOnTop},
    {&Settings::ShowYear},       {&Settings::SemiAnnual},    {&Settings::Title},
    {&Settings::WalTitle1, W::NonEmpty}, {&Settings::WalTitle2, W::NonEmpty}, {&Settings::WalTitle3, W::NonEmpty},
    {&Settings::WalTitle4, W::NonEmpty}, {&Settings::WalTitle5, W::NonEmpty}, {&Settings::WalTitle6, W::NonEmpty},
    {&Settings::StraightThru, W::OnlyTrue}, {&Settings::PrnWrapEvents},
};
// The scale flags here carry no rule and are written even when their image is held back. The
// images window ties the two together through kImagePairs instead.
constexpr SettingWrite kSaveImages[] = {
    {&Settings::Monthly, W::ExistingFile}, {&Settings::Annual, W::ExistingFile},
    {&Settings::Organizer, W::ExistingFile}, {&Settings::ScaleMonthly},
    {&Settings::ScaleAnnual},               {&Settings::ScaleOrganizer},
};
// Writes name, style, colour, size, whereas the table holds name, size, style, colour. This is the
// step back that the search in tableEntry() allows for.
#define TK_SAVE_FONT(prefix)                                                                                   \
    SettingWrite{&Settings::prefix##FontName}, SettingWrite{&Settings::prefix##FontStyle},                     \
        SettingWrite{&Settings::prefix##FontColor}, SettingWrite{&Settings::prefix##FontSize}
constexpr SettingWrite kSaveFonts[] = {
    TK_SAVE_FONT(Ttl),  TK_SAVE_FONT(Hdr), TK_SAVE_FONT(MaxH), TK_SAVE_FONT(Cal),  TK_SAVE_FONT(MaxC),
    TK_SAVE_FONT(Msg),  TK_SAVE_FONT(MaxM), TK_SAVE_FONT(DOW), TK_SAVE_FONT(MaxD), TK_SAVE_FONT(Wal),
};
#undef TK_SAVE_FONT
// Transparency is the only one of the three transparency keys saved; DefaultTransparency and
// MinTransparency are read but not in this list.
constexpr SettingWrite kSaveVista[] = {{&Settings::GlassFrame}, {&Settings::AlphaBlend}, {&Settings::Transparency}};

// The wallet margins, in the order the margins window writes them, with
// their per-user store values.
struct MarginField {
    int Settings::*setting;
    int UserStoreValues::*store;
};
// Serves both WriteWalletMargins(), which uses the setting side, and WalletMarginsOf(), which
// copies from one side to the other. A new margin needs only a row here, once both structures have
// its field.
constexpr MarginField kMarginFields[] = {
    {&Settings::WalPortTop, &UserStoreValues::WalPortTop},   {&Settings::WalPortLeft, &UserStoreValues::WalPortLeft},
    {&Settings::WalLandTop, &UserStoreValues::WalLandTop},   {&Settings::WalLandLeft, &UserStoreValues::WalLandLeft},
    {&Settings::BCOffset, &UserStoreValues::BCOffset},
};

// Each image with its scale flag, for the images window.
constexpr SettingWrite kImagePairs[][2] = {
    {{&Settings::Monthly, W::ExistingFile}, {&Settings::ScaleMonthly}},
    {{&Settings::Annual, W::ExistingFile}, {&Settings::ScaleAnnual}},
    {{&Settings::Organizer, W::ExistingFile}, {&Settings::ScaleOrganizer}},
};

// The entry of a field. Writers list their keys near table order (a font's
// four keys in another order), so the search starts a few entries before
// the one found last (`hint`) and wraps around.
const SettingKey &tableEntry(const SettingField &field, size_t &hint)
{
    const size_t n = std::size(kTable);
    // For a font whose name is row i, finding the colour at i + 3 leaves the hint at i + 4. The
    // search for the size then starts at i and meets it at i + 1, on the second step rather than
    // after nearly a full round.
    const size_t start = hint > 4 ? hint - 4 : 0;
    for (size_t step = 0; step < n; ++step) {
        const size_t i = (start + step) % n;
        // Comparing two variants checks the kind of member pointer first, so an int field cannot
        // match a bool one.
        if (kTable[i].field == field) {
            hint = i + 1;
            return kTable[i];
        }
    }
    // Reaching this is undefined behaviour in a release build, so a field needs its table row
    // before a writer's list may name it. The derived fields, such as FitPercent, have no row and
    // must not be passed in.
    Q_UNREACHABLE(); // every field has a key, see Settings()
    return kTable[0];
}

// The value text of a listed key, or nothing when its rule holds it back.
std::optional<QString> valueText(const SettingKey &k, WriteRule rule, const Settings &s)
{
    // The rules apply per type: OnlyTrue matters for flags, NonEmpty and ExistingFile for texts.
    // Integers and colours are given out whatever the rule.
    switch (k.type) {
    case T::Integer:
        return QString::number(s.*std::get<int Settings::*>(k.field));
    case T::Boolean: {
        const bool on = s.*std::get<bool Settings::*>(k.field);
        if (rule == W::OnlyTrue && !on)
            return std::nullopt;
        return on ? QStringLiteral("1") : QStringLiteral("0");
    }
    case T::Text:
    case T::ColorText:
    case T::StyleText: {
        const QString &text = s.*std::get<QString Settings::*>(k.field);
        if ((rule == W::NonEmpty || rule == W::ExistingFile) && text.isEmpty())
            return std::nullopt;
        // isFile() is false for a folder as well as for a missing path, and a relative path is
        // tried from the current directory.
        if (rule == W::ExistingFile && !QFileInfo(text).isFile())
            return std::nullopt;
        return text;
    }
    case T::Color:
        return ColorToStoredText(s.*std::get<ColorValue Settings::*>(k.field));
    }
    return std::nullopt;
}

} // namespace

QString MakerWebAddress()
{
    return QString::fromLatin1(kMakerWebAddress);
}

// The fields for keys have no initial values in the class; this loop is what gives them one. A new
// field therefore needs either a table row or an initializer of its own, or it stays indeterminate
// and comparing two Settings reads it.
Settings::Settings()
{
    for (const SettingKey &k : kTable)
        readKey(k, nullptr, *this);
    SavedCenterDate = CenterDate;
}

// The span refers to the static table itself, so rows found through it can be kept by address.
std::span<const SettingKey> SettingsTable()
{
    return kTable;
}

// Searches from the first row each time, as there is no earlier find to start from. The field must
// have a row, as tableEntry() has no failure result.
const SettingKey &SettingKeyOf(const SettingField &field)
{
    size_t hint = 0;
    return tableEntry(field, hint);
}

// Section and key must both match. As case is ignored, the addedAs spelling "TTlFontColor" finds
// the row keyed "TtlFontColor" too.
const SettingKey *FindSettingKey(const QString &section, const QString &key)
{
    for (const SettingKey &k : kTable)
        if (section.compare(QLatin1String(k.section), Qt::CaseInsensitive) == 0
            && key.compare(QLatin1String(k.key), Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

void LoadSettings(const ProfileFile &file, Settings &s, bool allSettings, bool legacyImageSwitch)
{
    for (const SettingKey &k : kTable) {
        // Skipping the row, rather than reading its default, is what lets a subset load keep the
        // current fonts, offsets and view flags.
        if (k.mode == LoadMode::AllOnly && !allSettings)
            continue;
        readKey(k, &file, s);
    }
    // One key feeds two print values; absent (or not a number) they differ.
    const auto percent = file.value(QLatin1String(SecConfig), QStringLiteral("Percent"));
    // Works on the raw text because readKey() has already replaced an absent value by the default
    // 90, which could no longer be told from a stored 90. Without the key the results are 90 and
    // 96; with 95 both are 95; with 150 both are clamped to 100.
    const auto parsed = percent ? ParseProfileInt(*percent) : std::nullopt;
    const IntRange range = SettingKeyOf(&Settings::Percent).range;
    s.FitPercent = range.clamp(parsed.value_or(90));
    s.CapPercent = range.clamp(parsed.value_or(96));
    // Has to come after the loop. CenterDate is an AllOnly key, so a subset load copies the value
    // it already had.
    s.SavedCenterDate = s.CenterDate;
    // Worked out anew on every load, so a caller that wants the switch to last must pass it each
    // time. LegacyImage itself keeps what the file says.
    s.LegacyImageState = s.LegacyImage || legacyImageSwitch;
}

bool LoadSettings(const QString &path, Settings &s, bool allSettings, QString *error, bool legacyImageSwitch)
{
    ProfileFile file;
    // The file is read in full before any field changes, so a failure cannot leave the settings
    // half loaded.
    if (!file.load(path)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    LoadSettings(file, s, allSettings, legacyImageSwitch);
    return true;
}

// Call it after loading: the values are passed on as they stand in the settings, StartDate still
// as text, and Epoch goes along for reading that date. The result is that of ApplyShiftSchedule().
bool ApplySettingsSchedule(const Settings &s, ShiftSchedule &schedule, const CapturedFormatSettings &fs)
{
    return ApplyShiftSchedule(schedule, s.NumberOfPlatoons, s.DaysInRotation, s.ShiftRotation, s.StartDate, fs,
                              s.Epoch);
}

bool ApplySettingsSchedule(const Settings &s, ShiftSchedule &schedule)
{
    return ApplySettingsSchedule(s, schedule, FormatSettings());
}

// Gives a copy, so later colour changes in the settings need a new table. Position i in the pairs
// is the position in kPlatoonFields, the same index that PlatoonColorIndex() yields for a letter.
PlatoonColorTable PlatoonColorTableOf(const Settings &s)
{
    PlatoonColorTable t;
    for (int i = 0; i < 19; ++i)
        t.pairs[i] = {s.*kPlatoonFields[i].plt, s.*kPlatoonFields[i].inv};
    t.BkGr = s.BkGr;
    t.LdTr = s.LdTr;
    return t;
}

// A letter without a platoon colour gets LdTr in the platoon place and BkGr in the inverse place,
// so callers always have a pair to draw with.
PlatoonColors PlatoonColorsOf(const Settings &s, QChar letter)
{
    const int i = PlatoonColorIndex(letter);
    if (i < 0)
        return {s.LdTr, s.BkGr};
    return {s.*kPlatoonFields[i].plt, s.*kPlatoonFields[i].inv};
}

ColorValue Settings::*PlatoonColorMember(QChar letter, bool inverse)
{
    const int i = PlatoonColorIndex(letter);
    if (i < 0)
        return nullptr;
    return inverse ? kPlatoonFields[i].inv : kPlatoonFields[i].plt;
}

// The result points into `s`: writing through it changes the setting directly, and it must not
// outlive `s`. Callers have to check for null, which a letter without colours gives.
ColorValue *PlatoonColorField(Settings &s, QChar letter, bool inverse)
{
    const auto member = PlatoonColorMember(letter, inverse);
    return member ? &(s.*member) : nullptr;
}

// Indexed by the enum value without a range check, so the names must keep the order of FontId.
// FontId::Cal is 3 and gives "Cal", the start of keys such as CalFontName.
QString FontPrefix(FontId id)
{
    static const char *const names[] = {"Ttl", "Hdr", "MaxH", "Cal", "MaxC", "Msg", "MaxM", "DOW", "MaxD", "Wal"};
    return QString::fromLatin1(names[int(id)]);
}

// The four pointers lead into `s`, so edits through them take effect at once and they are valid
// only as long as `s` is.
FontSettingRef FontSetting(Settings &s, FontId id)
{
    switch (id) {
    case FontId::Ttl: return {&s.TtlFontName, &s.TtlFontSize, &s.TtlFontStyle, &s.TtlFontColor};
    case FontId::Hdr: return {&s.HdrFontName, &s.HdrFontSize, &s.HdrFontStyle, &s.HdrFontColor};
    case FontId::MaxH: return {&s.MaxHFontName, &s.MaxHFontSize, &s.MaxHFontStyle, &s.MaxHFontColor};
    case FontId::Cal: return {&s.CalFontName, &s.CalFontSize, &s.CalFontStyle, &s.CalFontColor};
    case FontId::MaxC: return {&s.MaxCFontName, &s.MaxCFontSize, &s.MaxCFontStyle, &s.MaxCFontColor};
    case FontId::Msg: return {&s.MsgFontName, &s.MsgFontSize, &s.MsgFontStyle, &s.MsgFontColor};
    case FontId::MaxM: return {&s.MaxMFontName, &s.MaxMFontSize, &s.MaxMFontStyle, &s.MaxMFontColor};
    case FontId::DOW: return {&s.DOWFontName, &s.DOWFontSize, &s.DOWFontStyle, &s.DOWFontColor};
    case FontId::MaxD: return {&s.MaxDFontName, &s.MaxDFontSize, &s.MaxDFontStyle, &s.MaxDFontColor};
    // Leaves the switch for the return below it, so every path returns a value while the switch
    // still names each FontId.
    case FontId::Wal: break;
    }
    return {&s.WalFontName, &s.WalFontSize, &s.WalFontStyle, &s.WalFontColor};
}

QFont MakeSettingsFont(const QString &name, const QString &styleText, int pointSize)
{
    QFont font(name);
    // Qt accepts only sizes above 0; for others the font keeps its default size. Sizes loaded
    // through the table are at least 1, so this concerns sizes from elsewhere.
    if (pointSize > 0)
        font.setPointSize(pointSize);
    ApplyFontStyle(font, TextToFontStyle(styleText));
    return font;
}

namespace {

// Calls `put(section, key, value)` for each key of `keys` its rule lets
// through, in list order.
template <typename Put>
void forEachText(const Settings &s, std::span<const SettingWrite> keys, Put put)
{
    // The hint lives for the whole list, so each search starts near the previous find. Lists in
    // roughly table order stay cheap.
    size_t hint = 0;
    const char *lastSection = nullptr;
    QString section; // shared by the keys of one section
    for (const SettingWrite &w : keys) {
        const SettingKey &k = tableEntry(w.field, hint);
        const auto value = valueText(k, w.rule, s);
        if (!value)
            continue;
        // Comparing addresses is enough here: the same text at another address would only build an
        // equal string again.
        if (k.section != lastSection) {
            lastSection = k.section;
            section = QString::fromLatin1(k.section);
        }
        // The title colour goes out as "TTlFontColor" because its row has an addedAs; other rows
        // use their key.
        put(section, QString::fromLatin1(k.addedAs ? k.addedAs : k.key), *value);
    }
}

} // namespace

QList<SettingText> SettingTexts(const Settings &s, std::span<const SettingWrite> keys)
{
    QList<SettingText> texts;
    // Room for the whole list; the result is shorter when rules hold keys back.
    texts.reserve(qsizetype(keys.size()));
    forEachText(s, keys, [&](const QString &section, const QString &key, const QString &value) {
        texts.append({section, key, value});
    });
    return texts;
}

void WriteSettingTexts(ProfileFile &file, const QList<SettingText> &texts)
{
    for (const SettingText &t : texts)
        file.writeString(t.section, t.key, t.value);
}

// Gives the file the same keys and values as SettingTexts() followed by WriteSettingTexts(),
// without the list in between.
void WriteSettings(ProfileFile &file, const Settings &s, std::span<const SettingWrite> keys)
{
    forEachText(s, keys, [&](const QString &section, const QString &key, const QString &value) {
        file.writeString(section, key, value);
    });
}

void WriteWalletMargins(ProfileFile &file, const Settings &s)
{
    for (const MarginField &m : kMarginFields) {
        // A list of one with the default rule, so a margin of 0 is written to the file as well.
        const SettingWrite margin[] = {{m.setting}};
        WriteSettings(file, s, margin);
    }
}

void WriteImageSettings(ProfileFile &file, const Settings &s)
{
    for (const auto &pair : kImagePairs)
        if (!SettingTexts(s, {pair, 1}).isEmpty()) // its image is written, so is its flag
            WriteSettings(file, s, pair);
}

UserStoreValues WalletMarginsOf(const Settings &s)
{
    UserStoreValues v;
    for (const MarginField &m : kMarginFields)
        v.*m.store = s.*m.setting;
    return v;
}

// Each window fact goes into `s` before the list that writes it. The wallet margins are not
// written to the file here, only returned.
UserStoreValues SaveSettings(ProfileFile &file, Settings &s, const SaveWindowFacts &facts)
{
    WriteSettings(file, s, kSaveLead);
    if (facts.maximized) {
        // FormWidth and FormHeight are left alone, so the size of the maximized window does not
        // replace the normal one. When not maximized, StartMaximized keeps its value and is still
        // written with kSaveConfig.
        s.StartMaximized = facts.startMaximizedAnswer;
    } else {
        // The size is stored as given; the limits of kWindowPixels apply when it is read back.
        s.FormWidth = facts.width;
        s.FormHeight = facts.height;
        WriteSettings(file, s, kSaveWindowSize);
    }
    WriteSettings(file, s, kSaveConfig);
    WriteSettings(file, s, kSaveImages);
    WriteSettings(file, s, kSaveFonts);
    if (facts.alphaBlendOn) {
        // With -1 the value in the settings is written unchanged, while 0 counts as a real value
        // and replaces it.
        if (facts.transparency >= 0)
            s.Transparency = facts.transparency;
        WriteSettings(file, s, kSaveVista);
    }
    return WalletMarginsOf(s);
}

bool SaveSettingsToFile(const QString &path, Settings &s, const SaveWindowFacts &facts,
                        UserStoreValues *storeValues, QString *error)
{
    ProfileFile file;
    if (!file.load(path)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // From here on `s` and the store values carry the new state, even when the save below fails
    // and the function returns false.
    const UserStoreValues store = SaveSettings(file, s, facts);
    if (storeValues)
        *storeValues = store;
    if (!file.save()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace Core
