#include "editor/EditorFile.h"

#include "core/ProfileFile.h"
#include "core/Startup.h"

namespace {
const QString SecSchedule = QStringLiteral("Shift Schedule");
const QString SecConfig = QStringLiteral("Config");
const QString SecFonts = QStringLiteral("Fonts");
const QString SecColors = QStringLiteral("Colors");

// Two-digit years typed in the short date format resolve around this pivot,
// the same default the calendar uses.
constexpr int DateEpoch = 1975;

const char *const PlatoonKeyLetters[3] = {"ABCDEF", "123456", "KLRGYP"};
const char *const LetterPltDefaults[6] = {"Red", "Blue", "Lime", "Aqua", "Fuchsia", "Teal"};
const char *const LetterInvDefaults[6] = {"White", "White", "Black", "Black", "Black", "White"};
const char *const ColorPltDefaults[6] = {"Black", "Blue", "Red", "Lime", "Yellow", "Purple"};
const char *const ColorInvDefaults[6] = {"White", "White", "White", "Black", "Black", "White"};

QString key(char code, const char *suffix)
{
    return QString(QLatin1Char(code)) + QLatin1String(suffix);
}

ColorValue readColor(const ProfileFile &file, const QString &k, const char *def)
{
    return EditorTextToColor(file.readString(SecColors, k, QLatin1String(def)));
}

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

EditorReadResult ReadEditorDocument(const ProfileFile &file, EditorDocument &doc, const CapturedFormatSettings &fs,
                                    const QDate &today)
{
    EditorReadResult result;
    doc.NumberOfPlatoons = file.readInt(SecSchedule, QStringLiteral("NumberOfPlatoons"), 3);
    doc.DaysInRotation = file.readInt(SecSchedule, QStringLiteral("DaysInRotation"), 24);
    doc.ShiftRotation = file.readString(SecSchedule, QStringLiteral("ShiftRotation"),
                                        QString::fromLatin1(DefaultShiftRotation));
    const QString startText = file.readString(SecSchedule, QStringLiteral("StartDate"), QString());

    PreviewOptions &o = doc.Options;
    o.HiliteCurrent = file.readBool(SecConfig, QStringLiteral("HiliteCurrent"), true);
    o.ShowYear = file.readBool(SecConfig, QStringLiteral("ShowYear"), true);
    o.ShowLeading = file.readBool(SecConfig, QStringLiteral("ShowLeading"), true);
    o.FullMonthName = file.readBool(SecConfig, QStringLiteral("FullMonthName"), true);
    o.ReverseUpDown = file.readBool(SecConfig, QStringLiteral("ReverseUpDown"), false);
    o.ReversePageUpPageDown = file.readBool(SecConfig, QStringLiteral("ReversePageUpPageDown"), false);
    o.WeekStartsOnMonday = file.readBool(SecConfig, QStringLiteral("WeekStartsOnMonday"), false);
    doc.ExtendedColors = file.readBool(SecConfig, QStringLiteral("ExtendedColors"), false);

    EditorFonts &f = doc.Fonts;
    f.HdrFontName = file.readString(SecFonts, QStringLiteral("HdrFontName"), QStringLiteral("Arial"));
    f.HdrFontStyle = file.readString(SecFonts, QStringLiteral("HdrFontStyle"), QStringLiteral("BOLD"));
    f.HdrFontColor = file.readString(SecFonts, QStringLiteral("HdrFontColor"), QStringLiteral("Black"));
    f.CalFontName = file.readString(SecFonts, QStringLiteral("CalFontName"), QStringLiteral("Arial"));
    f.CalFontStyle = file.readString(SecFonts, QStringLiteral("CalFontStyle"), QStringLiteral("BOLD"));

    for (int set = 0; set < 3; ++set) {
        const bool colorSet = set == 2;
        for (int i = 0; i < PlatoonPositions; ++i) {
            const char code = PlatoonKeyLetters[set][i];
            PlatoonColors &pair = doc.Colors.pairs[set * 6 + i];
            pair.Plt = readColor(file, key(code, "Plt"), colorSet ? ColorPltDefaults[i] : LetterPltDefaults[i]);
            pair.Inv = readColor(file, key(code, "Inv"), colorSet ? ColorInvDefaults[i] : LetterInvDefaults[i]);
        }
    }
    doc.Colors.BkGr = readColor(file, QStringLiteral("BkGr"), "White");
    doc.Colors.LdTr = readColor(file, QStringLiteral("LdTr"), "Silver");

    doc.LetterSet = DetectLetterSet(doc.ShiftRotation, doc.LetterSet);

    // A start date that is missing, unreadable or outside the preview's range
    // cannot anchor the rotation; the first of this month is a visible,
    // harmless replacement the user is told about.
    const QDate start = startText.isEmpty() ? QDate() : EditorTextToDate(startText, fs);
    if (!start.isValid() || start < PreviewMinDate() || start > PreviewMaxDate()) {
        doc.StartDate = FirstOfMonth(today);
        result.startDateReset = true;
    } else {
        doc.StartDate = start;
    }
    return result;
}

QList<EditorKey> EditorSaveKeys(const EditorSaveValues &v, const CapturedFormatSettings &fs, bool *ok)
{
    const auto platoons = wholeNumber(v.NumberOfPlatoonsText);
    const auto days = wholeNumber(v.DaysInRotationText);
    if (ok)
        *ok = platoons && days && v.StartDate.isValid();
    if (!platoons || !days || !v.StartDate.isValid())
        return {};

    QList<EditorKey> keys;
    keys << EditorKey{SecSchedule, QStringLiteral("NumberOfPlatoons"), QString::number(*platoons)}
         << EditorKey{SecSchedule, QStringLiteral("DaysInRotation"), QString::number(*days)}
         << EditorKey{SecSchedule, QStringLiteral("ShiftRotation"), v.ShiftRotation}
         << EditorKey{SecSchedule, QStringLiteral("StartDate"), EditorDateText(v.StartDate, fs)}
         << EditorKey{SecConfig, QStringLiteral("DateFormat"), fs.shortDateFormat};

    const int set = v.LetterSet == PlatoonLetterSet::LetterPlatoons   ? 0
        : v.LetterSet == PlatoonLetterSet::NumberPlatoons ? 1
                                                          : 2;
    // Letters and digits write the pairs of the platoons in use; the colour
    // platoons always write all six.
    const int count = set == 2 ? PlatoonPositions : qBound(2, *platoons, PlatoonPositions);
    for (int i = 0; i < count; ++i) {
        const char code = PlatoonKeyLetters[set][i];
        const PlatoonColors &pair = v.Colors.pairs[set * 6 + i];
        keys << EditorKey{SecColors, key(code, "Plt"), ColorToStoredText(pair.Plt)}
             << EditorKey{SecColors, key(code, "Inv"), ColorToStoredText(pair.Inv)};
    }
    if (v.ColorsChanged) {
        keys << EditorKey{SecColors, QStringLiteral("BkGr"), ColorToStoredText(v.Colors.BkGr)}
             << EditorKey{SecColors, QStringLiteral("LdTr"), ColorToStoredText(v.Colors.LdTr)};
    }
    return keys;
}

bool SaveEditorFile(const QString &path, const EditorSaveValues &values, const CapturedFormatSettings &fs,
                    QString *error)
{
    bool ok = false;
    const QList<EditorKey> keys = EditorSaveKeys(values, fs, &ok);
    if (!ok) {
        if (error)
            *error = QStringLiteral("A number field does not hold a whole number.");
        return false;
    }
    return ProfileFile::update(
        path,
        [&keys](ProfileFile &file) {
            for (const EditorKey &k : keys)
                file.writeString(k.section, k.key, k.value);
        },
        error);
}

QString EditorCommandLineFile(const QStringList &arguments, const QString &currentDir)
{
    QString file;
    for (QString arg : arguments) {
        // "/I" and "-I" name the file that follows; any other argument is the
        // file itself (an absolute path here begins with "/").
        if (arg.size() >= 2 && (arg[0] == QLatin1Char('/') || arg[0] == QLatin1Char('-'))
            && arg[1].toUpper() == QLatin1Char('I'))
            arg = arg.mid(2);
        if (arg.isEmpty())
            continue;
        file = ExpandCommandLinePath(arg, currentDir, QStringLiteral(".ini"));
    }
    return file;
}

QString EditorDataFolder()
{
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
