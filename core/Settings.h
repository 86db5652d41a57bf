#pragma once
// Every setting of the schedule file: one field per key, named after the key,
// filled from one table of section, key, type, default and load mode. Also
// the Save Settings writer and the schedule step of applying settings.
#include "core/Colors.h"
#include "core/FormatSettings.h"
#include "core/ProfileFile.h"
#include "core/Schedule.h"
#include "core/Startup.h"

#include <QList>
#include <QString>

#include <limits>
#include <span>
#include <variant>

namespace Core {

// The maker's web address: default of WalTitle1 and the organizer footer.
QString MakerWebAddress();

struct Settings {
    // [Shift Schedule]
    int NumberOfPlatoons;
    int DaysInRotation;
    QString ShiftRotation;
    QString StartDate; // text in the writer's short date format; empty = 30 December 1975

    // [Config], calendar behaviour and window
    QString DateFormat;
    int Epoch;
    bool MsgFormOnOpen;
    bool ShowYear;
    bool FullMonthName;
    bool Autoscale;
    bool StartMaximized;
    bool CenterDate;
    bool CenterDateMax;
    bool ShowGrid;
    bool ShowGridMax;
    bool ShowDOW;
    bool ShowDOWMax;
    bool HiliteCurrent;
    bool ShowLeading;
    bool ShowMsgs;
    bool ShowHints;
    bool StayOnTop;
    bool AllIniFileSettings;
    int FormWidth;
    int FormHeight;
    bool ReversePageUpPageDown;
    bool ReverseUpDown;
    bool LongDOWNames;
    bool DisplayModal;
    bool ShowRecCount;
    bool LegacyImage;
    bool WeekStartsOnMonday; // the editor's
    bool ExtendedColors;     // the editor's

    // [Config], printing
    int TtlPortFrac;
    int TtlLandFrac;
    int TitleHeight;
    int Gutter;
    int Skoshi;
    QString Title;
    QString WalTitle1;
    QString WalTitle2;
    QString WalTitle3;
    QString WalTitle4;
    QString WalTitle5;
    QString WalTitle6;
    int BusPortFrac;
    int BusLandFrac;
    int WalPortTop;
    int WalPortLeft;
    int WalLandTop;
    int WalLandLeft;
    int BCOffset;
    QString Ellipsis;
    QString Asterisk;
    int POffsetL;
    int POffsetT;
    int LOffsetL;
    int LOffsetT;
    bool ScalePrnFont;
    bool PrnPltLegend;
    bool PrnFoldedCal;
    bool PrnWrapEvents; // long events go on over the lines below, on paper and on screen
    bool StraightThru;
    bool PrnWalletGrid;
    bool DateAndPlt;
    QString WalletStr;
    int Percent;
    int PercentS;
    bool PrintTwoSided;
    bool SemiAnnual;

    // [Images]
    QString Monthly;
    QString Annual;
    QString Organizer;
    QString Wallet;
    bool ScaleMonthly;
    bool ScaleAnnual;
    bool ScaleOrganizer;
    bool ScaleWallet;

    // [Fonts]: name, size in points, style text, colour text (kept as texts,
    // converted with TextToFontStyle / TextToFontColor when a font is made).
    QString TtlFontName;  int TtlFontSize;  QString TtlFontStyle;  QString TtlFontColor;
    QString HdrFontName;  int HdrFontSize;  QString HdrFontStyle;  QString HdrFontColor;
    QString MaxHFontName; int MaxHFontSize; QString MaxHFontStyle; QString MaxHFontColor;
    QString CalFontName;  int CalFontSize;  QString CalFontStyle;  QString CalFontColor;
    QString MaxCFontName; int MaxCFontSize; QString MaxCFontStyle; QString MaxCFontColor;
    QString MsgFontName;  int MsgFontSize;  QString MsgFontStyle;  QString MsgFontColor;
    QString MaxMFontName; int MaxMFontSize; QString MaxMFontStyle; QString MaxMFontColor;
    QString DOWFontName;  int DOWFontSize;  QString DOWFontStyle;  QString DOWFontColor;
    QString MaxDFontName; int MaxDFontSize; QString MaxDFontStyle; QString MaxDFontColor;
    QString WalFontName;  int WalFontSize;  QString WalFontStyle;  QString WalFontColor;

    // [Colors], converted once when loaded. Keys 1Plt..6Inv start with a
    // digit, so their fields carry a leading underscore.
    ColorValue APlt, AInv, BPlt, BInv, CPlt, CInv, DPlt, DInv, EPlt, EInv, FPlt, FInv;
    ColorValue _1Plt, _1Inv, _2Plt, _2Inv, _3Plt, _3Inv, _4Plt, _4Inv, _5Plt, _5Inv, _6Plt, _6Inv;
    ColorValue KPlt, KInv, LPlt, LInv, RPlt, RInv, GPlt, GInv, YPlt, YInv, PPlt, PInv;
    ColorValue XPlt, XInv;
    ColorValue BkGr;
    ColorValue LdTr;
    ColorValue GridColor;
    ColorValue FrameColor;
    ColorValue PrnGridColor;
    ColorValue PrnFrameColor;

    // [Vista]
    bool GlassFrame;
    bool AlphaBlend;
    int DefaultTransparency; // 200..255 after reading
    int Transparency;        // 200..255 after reading
    int MinTransparency;     // 0..255 after reading

    // Derived when loading, not keys of their own.
    int FitPercent = 90;           // Percent when present, else 90
    int CapPercent = 96;           // Percent when present, else 96
    bool SavedCenterDate = true;   // the normal CenterDate kept while Autoscale is on
    bool LegacyImageState = false; // LegacyImage or the /G switch

    Settings(); // every key at its default
    friend bool operator==(const Settings &, const Settings &) = default;
};

enum class SettingType {
    Integer,   // int field
    Boolean,   // bool field
    Text,      // QString field
    ColorText, // QString field holding a colour name (fonts keep colour texts)
    StyleText, // QString field holding a font style text
    Color,     // ColorValue field, read with TextToFontColor
};

enum class LoadMode {
    Always,     // read by both load modes
    AllOnly,    // read only when all settings are loaded
};

enum class ReadRule {
    None,
    Transparency,    // low 8 bits; below 200 becomes 248
    MinTransparency, // below 0 or above 255 becomes 50
};

using SettingField = std::variant<int Settings::*, bool Settings::*, QString Settings::*, ColorValue Settings::*>;

// The sections of the schedule file.
inline constexpr char SecSchedule[] = "Shift Schedule";
inline constexpr char SecConfig[] = "Config";
inline constexpr char SecImages[] = "Images";
inline constexpr char SecFonts[] = "Fonts";
inline constexpr char SecColors[] = "Colors";
inline constexpr char SecVista[] = "Vista";

// The file key of a setting: Settings fields carry their keys' names, so a key
// spelt here that has no field does not compile.
#define TK_SETTING_KEY(field) (static_cast<void>(&::Core::Settings::field), QStringLiteral(#field))

// The values a number read from the file is clamped to: what the windows
// and pages can draw and their arithmetic can hold without overflow.
struct IntRange {
    int min = std::numeric_limits<int>::min();
    int max = std::numeric_limits<int>::max();
    constexpr int clamp(int v) const { return v < min ? min : v > max ? max : v; }
};

struct SettingKey {
    const char *section;
    const char *key;        // as written to the file
    SettingType type;
    const char *defaultText; // the default as the file would spell it
    LoadMode mode;
    SettingField field;
    ReadRule rule = ReadRule::None;
    const char *addedAs = nullptr; // the spelling a writer adds the key with, when not `key`
    IntRange range = {};           // integers, after the read rule
    int maxLength = -1;            // texts: characters kept, -1 for all
};

// The one table of the schedule file's keys, in file order by section.
std::span<const SettingKey> SettingsTable();
// The entry of a key (any case), or nullptr.
const SettingKey *FindSettingKey(const QString &section, const QString &key);
// The entry of a field (every field has one).
const SettingKey &SettingKeyOf(const SettingField &field);

// Reads the keys into `s`: every key in all-settings mode; in subset mode the
// AllOnly keys keep their current values. Then the derived fields are set.
void LoadSettings(const ProfileFile &file, Settings &s, bool allSettings, bool legacyImageSwitch = false);
// The same from a path. A missing file loads every default. A file that
// cannot be read gives false with a message and leaves `s` as it was.
bool LoadSettings(const QString &path, Settings &s, bool allSettings, QString *error = nullptr,
                  bool legacyImageSwitch = false);

// The schedule step of applying settings: the four Shift Schedule values
// become the live schedule. False when StartDate does not parse; the caller
// then shows UnrecognizedStartDateMessage() and ends the program.
bool ApplySettingsSchedule(const Settings &s, ShiftSchedule &schedule, const CapturedFormatSettings &fs);
bool ApplySettingsSchedule(const Settings &s, ShiftSchedule &schedule); // with FormatSettings()

// The platoon colours of the loaded settings.
PlatoonColorTable PlatoonColorTableOf(const Settings &s);
PlatoonColors PlatoonColorsOf(const Settings &s, QChar letter);
// The field of a letter's platoon or inverse colour; nullptr for letters without colours.
ColorValue *PlatoonColorField(Settings &s, QChar letter, bool inverse);
ColorValue Settings::*PlatoonColorMember(QChar letter, bool inverse);

// The ten fonts, in the order Save Settings writes them.
enum class FontId { Ttl, Hdr, MaxH, Cal, MaxC, Msg, MaxM, DOW, MaxD, Wal };
inline constexpr FontId AllFontIds[] = {FontId::Ttl, FontId::Hdr, FontId::MaxH, FontId::Cal, FontId::MaxC,
                                         FontId::Msg, FontId::MaxM, FontId::DOW, FontId::MaxD, FontId::Wal};
struct FontSettingRef {
    QString *name;
    int *size;
    QString *style;
    QString *color;
};
FontSettingRef FontSetting(Settings &s, FontId id);
QString FontPrefix(FontId id); // "Ttl", "Hdr", "MaxH" ...
// A font from a name, a style text and a size in points.
QFont MakeSettingsFont(const QString &name, const QString &styleText, int pointSize);

// How a key of a writer's list is written.
enum class WriteRule {
    Always,
    NonEmpty,     // a text only when not empty: emptied, the file keeps its line
    OnlyTrue,     // a flag only when on: switched off, the file keeps its value
    ExistingFile, // a file name only when it names an existing file
};

// One key of a writer's list: the field names the table entry, which gives
// the section, the key and how its value is spelt.
struct SettingWrite {
    SettingField field;
    WriteRule rule = WriteRule::Always;
};

// A key as a writer puts it into the file.
struct SettingText {
    QString section;
    QString key;
    QString value;
    friend bool operator==(const SettingText &, const SettingText &) = default;
};

// The keys of `keys` that their rules let through, with their values from
// `s` spelt as the file holds them (numbers in decimal, flags 1 or 0, colours
// as ColorToStoredText), in list order.
QList<SettingText> SettingTexts(const Settings &s, std::span<const SettingWrite> keys);
// Writes texts into `file`, each replacing its key's line in place or added
// to its section, in order.
void WriteSettingTexts(ProfileFile &file, const QList<SettingText> &texts);
// The two in one.
void WriteSettings(ProfileFile &file, const Settings &s, std::span<const SettingWrite> keys);

// The wallet margins window's Save to Ini: the five margins.
void WriteWalletMargins(ProfileFile &file, const Settings &s);
// The print images window's Save: each image that names an existing file,
// with its scale flag; the others keep their lines.
void WriteImageSettings(ProfileFile &file, const Settings &s);
// The five wallet margins of the settings as store values (the rest 0).
UserStoreValues WalletMarginsOf(const Settings &s);

// What Save Settings needs to know of the main window.
struct SaveWindowFacts {
    bool maximized = false;
    bool startMaximizedAnswer = false; // answer to "Startup with Tarnwick Maximized?" (asked only when maximized)
    int width = 0;                     // current size, stored when not maximized
    int height = 0;
    bool alphaBlendOn = false;         // the window's blending: the Vista keys are written only then
    int transparency = -1;             // the window's current value; -1 keeps Settings::Transparency
};

// Save Settings: updates `s` from the window facts (StartMaximized, or
// FormWidth/FormHeight; Transparency) and writes exactly its keys, in order,
// into `file`. Returns the wallet margins, for the caller to put the ones
// that are not 0 into the per-user store (SaveWalletMargins, NonZero). The
// caller then saves `file`.
UserStoreValues SaveSettings(ProfileFile &file, Settings &s, const SaveWindowFacts &facts);
// The same on the file at `path` as it is now, saved atomically. False with a
// message when the file cannot be read (then `s` is left as it was) or written.
bool SaveSettingsToFile(const QString &path, Settings &s, const SaveWindowFacts &facts,
                        UserStoreValues *storeValues, QString *error = nullptr);

} // namespace Core
