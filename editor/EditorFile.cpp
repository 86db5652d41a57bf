/*
 * Converts between a schedule file and the editor's in-memory document, and works out which file
 * the editor starts on. ReadEditorDocument fills the document from the calendar's settings loader,
 * the editor's own font and colour defaults, and a start-date check. EditorSaveKeys goes the other
 * way, turning field values into a list of keys without touching the disk, and SaveEditorFile
 * hands that list to ProfileFile. Both directions number the colour pairs as set * 6 + position.
 * Reading and saving need the same format settings, because the start date is stored as text in
 * their short date format.
 */
#include "editor/EditorFile.h"

#include "core/ProfileFile.h"
#include "core/Settings.h"
#include "core/Startup.h"

using namespace Core;

namespace Vendal {

namespace {
// With an explicit length: the pointer-only constructor tests the pointer for
// null, which the sanitizer build does not accept in a constant expression.
constexpr QLatin1String FontsSection{SecFonts, qsizetype(sizeof SecFonts - 1)};
constexpr QLatin1String ColorsSection{SecColors, qsizetype(sizeof SecColors - 1)};

// Two-digit years typed in the short date format resolve around this pivot,
// the same default the calendar uses.
constexpr int DateEpoch = 1975;

// Rows are the letter sets and columns the positions, so they also give the slot in
// EditorColors::pairs: 'R' is row 2, column 2, hence pair 2 * 6 + 2 = 14. Reordering a row would
// read and write colours under another platoon's keys.
const char *const PlatoonKeyLetters[3] = {"ABCDEF", "123456", "KLRGYP"};

// The keys and default colours of a platoon letter, from the calendar's table.
const PlatoonColorKey &colorKey(char code)
{
    // The index is used unchecked, so `code` must have an entry in the table; callers take it from
    // PlatoonKeyLetters.
    return PlatoonColorKeys()[PlatoonColorIndex(QLatin1Char(code))];
}

// The default is a colour name too and takes the same path as text from the file, so both are read
// by the editor's rules.
ColorValue readColor(const ProfileFile &file, const QString &k, const char *def)
{
    return EditorTextToColor(file.readString(ColorsSection, k, QLatin1String(def)));
}

// " 12 " gives 12; an empty text, "3.5" or a number too large for int gives nullopt.
std::optional<int> wholeNumber(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}
} // namespace

QDate FirstOfMonth(const QDate &today)
{
    return QDate(today.year(), today.month(), 1);
}

// Starts from a copy of `current` and overwrites just the schedule, letter set and colours, so a
// field added to EditorDocument is carried over by File New unless it is reset here.
EditorDocument BuiltInDocument(const QDate &today, const EditorDocument &current)
{
    EditorDocument doc = current;
    doc.NumberOfPlatoons = 3;
    doc.DaysInRotation = 3;
    doc.ShiftRotation = QStringLiteral("ABC");
    doc.StartDate = FirstOfMonth(today);
    doc.LetterSet = PlatoonLetterSet::LetterPlatoons;
    doc.Colors = BuiltInEditorColors();
    return doc;
}

ColorValue EditorTextToColor(const QString &text)
{
    // Compared in upper case, so "gold" and "Gold" are caught as well before the core's names are
    // consulted.
    if (text.toUpper() == QLatin1String("GOLD"))
        return ColorSystemWindow;
    return TextToFontColor(text);
}

QString EditorDateText(const QDate &date, const CapturedFormatSettings &fs)
{
    return fs.locale.toString(date, fs.shortDateFormat);
}

QDate EditorTextToDate(const QString &text, const CapturedFormatSettings &fs)
{
    return StDateToQDate(IntlTextToStDate(text, fs, DateEpoch));
}

// `doc` is input as well as output: its letter set survives when the rotation's first character
// names none.
EditorReadResult ReadEditorDocument(const ProfileFile &file, EditorDocument &doc, const CapturedFormatSettings &fs,
                                    const QDate &today)
{
    EditorReadResult result;
    // The schedule and the options have the calendar's defaults.
    Settings s;
    LoadSettings(file, s, true);
    doc.NumberOfPlatoons = s.NumberOfPlatoons;
    doc.DaysInRotation = s.DaysInRotation;
    doc.ShiftRotation = s.ShiftRotation;
    // Kept as text until the end, because it has to be parsed with the captured format and then
    // checked against the preview's range.
    const QString startText = s.StartDate;

    PreviewOptions &o = doc.Options;
    o.HiliteCurrent = s.HiliteCurrent;
    o.ShowYear = s.ShowYear;
    o.ShowLeading = s.ShowLeading;
    o.FullMonthName = s.FullMonthName;
    o.ReverseUpDown = s.ReverseUpDown;
    o.ReversePageUpPageDown = s.ReversePageUpPageDown;
    o.WeekStartsOnMonday = s.WeekStartsOnMonday;
    doc.ExtendedColors = s.ExtendedColors;
    doc.Title = s.Title;

    // The fonts have the editor's own defaults, and its colours its own
    // reading of names (EditorTextToColor).
    EditorFonts &f = doc.Fonts;
    f.HdrFontName = file.readString(FontsSection, TK_SETTING_KEY(HdrFontName), QStringLiteral("Arial"));
    f.HdrFontStyle = file.readString(FontsSection, TK_SETTING_KEY(HdrFontStyle), QStringLiteral("BOLD"));
    f.HdrFontColor = file.readString(FontsSection, TK_SETTING_KEY(HdrFontColor), QStringLiteral("Black"));
    f.CalFontName = file.readString(FontsSection, TK_SETTING_KEY(CalFontName), QStringLiteral("Arial"));
    f.CalFontStyle = file.readString(FontsSection, TK_SETTING_KEY(CalFontStyle), QStringLiteral("BOLD"));

    for (int set = 0; set < 3; ++set) {
        for (int i = 0; i < PlatoonPositions; ++i) {
            const char code = PlatoonKeyLetters[set][i];
            // Set 1, position index 3 is code '4' and pair 9; EditorSaveKeys uses the same
            // numbering.
            PlatoonColors &pair = doc.Colors.pairs[set * 6 + i];
            const PlatoonColorKey &k = colorKey(code);
            pair.Plt = readColor(file, QLatin1String(k.pltKey), k.pltDefault);
            pair.Inv = readColor(file, QLatin1String(k.invKey), k.invDefault);
            // Noted for the first set alone, since DefaultColorLetters is about platoons A to F.
            if (set == 0 && !file.hasKey(ColorsSection, QLatin1String(k.pltKey)))
                doc.DefaultColorLetters += QLatin1Char(code);
        }
    }
    doc.Colors.BkGr = readColor(file, TK_SETTING_KEY(BkGr), "White");
    doc.Colors.LdTr = readColor(file, TK_SETTING_KEY(LdTr), "Silver");

    // Must follow the assignment of ShiftRotation above, whose first character decides the set.
    doc.LetterSet = DetectLetterSet(doc.ShiftRotation, doc.LetterSet);

    // A start date that is missing, unreadable or outside the preview's range
    // cannot anchor the rotation; the first of this month is a visible,
    // harmless replacement the user is told about.
    const QDate start = startText.isEmpty() ? QDate() : EditorTextToDate(startText, fs);
    // An empty text arrives here as an invalid date and takes the same branch. Both limits of the
    // range are themselves accepted.
    if (!start.isValid() || start < PreviewMinDate() || start > PreviewMaxDate()) {
        doc.StartDate = FirstOfMonth(today);
        result.startDateReset = true;
    } else {
        doc.StartDate = start;
    }
    return result;
}

// Builds the list in two parallel steps: each value goes into a scratch Settings, and a pointer to
// that member goes into `keys`. A value set without its pointer is not written, which is how
// untouched settings stay out of the file.
QList<EditorKey> EditorSaveKeys(const EditorSaveValues &v, const CapturedFormatSettings &fs, bool *ok)
{
    const auto platoons = wholeNumber(v.NumberOfPlatoonsText);
    const auto days = wholeNumber(v.DaysInRotationText);
    if (ok)
        *ok = platoons && days && v.StartDate.isValid();
    // Tested again apart from `ok`, which may be null; the dereferences below rely on this return.
    if (!platoons || !days || !v.StartDate.isValid())
        return {};

    Settings s;
    s.NumberOfPlatoons = *platoons;
    s.DaysInRotation = *days;
    s.ShiftRotation = v.ShiftRotation;
    s.StartDate = EditorDateText(v.StartDate, fs);
    s.DateFormat = fs.shortDateFormat;
    QList<SettingWrite> keys = {{&Settings::NumberOfPlatoons},
                                {&Settings::DaysInRotation},
                                {&Settings::ShiftRotation},
                                {&Settings::StartDate},
                                {&Settings::DateFormat}};
    // An empty name leaves all three title keys out, so titles already in the file are kept.
    if (!v.CrewName.isEmpty()) {
        s.Title = v.CrewName;
        s.WalTitle1 = v.CrewName;
        s.WalTitle2.clear();
        keys << SettingWrite{&Settings::Title} << SettingWrite{&Settings::WalTitle1}
             << SettingWrite{&Settings::WalTitle2};
    }

    // Turns the letter set into a row of PlatoonKeyLetters, so the two orders have to agree.
    const int set = v.LetterSet == PlatoonLetterSet::LetterPlatoons   ? 0
        : v.LetterSet == PlatoonLetterSet::NumberPlatoons ? 1
                                                          : 2;
    // Letters and digits write the pairs of the platoons in use; the colour
    // platoons always write all six.
    const int count = set == 2 ? PlatoonPositions : qBound(2, *platoons, PlatoonPositions);
    // With letters and 4 platoons this writes A to D; a count of 1 is raised to 2 and 9 is cut to
    // 6.
    for (int i = 0; i < count; ++i) {
        const QChar code = QLatin1Char(PlatoonKeyLetters[set][i]);
        const PlatoonColors &pair = v.Colors.pairs[set * 6 + i];
        *PlatoonColorField(s, code, false) = pair.Plt;
        *PlatoonColorField(s, code, true) = pair.Inv;
        keys << SettingWrite{PlatoonColorMember(code, false)} << SettingWrite{PlatoonColorMember(code, true)};
    }
    if (v.ColorsChanged) {
        s.BkGr = v.Colors.BkGr;
        s.LdTr = v.Colors.LdTr;
        keys << SettingWrite{&Settings::BkGr} << SettingWrite{&Settings::LdTr};
    }
    return SettingTexts(s, keys);
}

bool SaveEditorFile(const QString &path, const EditorSaveValues &values, const CapturedFormatSettings &fs,
                    QString *error)
{
    bool ok = false;
    const QList<EditorKey> keys = EditorSaveKeys(values, fs, &ok);
    // Refused before ProfileFile is involved, so bad field values never reach the file.
    if (!ok) {
        if (error)
            *error = QStringLiteral("A number field does not hold a whole number.");
        return false;
    }
    return ProfileFile::update(
        path,
        [&keys](ProfileFile &file) { WriteSettingTexts(file, keys); },
        error);
}

// Each element counts as a file name, so the caller must leave the program's own name out of
// `arguments`.
QString EditorCommandLineFile(const QStringList &arguments, const QString &currentDir)
{
    QString file;
    for (QString arg : arguments) {
        // "/I" and "-I" name the file that follows; any other argument is the
        // file itself (an absolute path here begins with "/").
        if (arg.size() >= 2 && (arg[0] == QLatin1Char('/') || arg[0] == QLatin1Char('-'))
            && arg[1].toUpper() == QLatin1Char('I'))
            arg = arg.mid(2);
        // A bare "/I" is empty once stripped and is skipped, so "/I plan" as two arguments works
        // like "/Iplan".
        if (arg.isEmpty())
            continue;
        file = ExpandCommandLinePath(arg, currentDir, QStringLiteral(".ini"));
    }
    return file;
}

QString EditorDataFolder()
{
    // Only the per-user candidate is filled in, which keeps the search from settling on another
    // standard folder.
    DataFolderCandidates only;
    only.PerUser = StandardDataFolderCandidates().PerUser;
    return FindDataFolder(only).Folder;
}

QString EditorStartFile(const QStringList &arguments, const QString &currentDir, const QString &dataFolder)
{
    const QString fromCommandLine = EditorCommandLineFile(arguments, currentDir);
    if (!fromCommandLine.isEmpty())
        return fromCommandLine;
    return ResolveDataFileName(dataFolder, QString::fromLatin1(EditorDefaultFileName));
}

} // namespace Vendal
