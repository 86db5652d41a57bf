#pragma once
// What the editor reads from a schedule file and the keys it writes back. The
// editor writes only the schedule, the date format and the platoon colours,
// key by key in place, so every other line of the file keeps its bytes.
#include "core/Colors.h"
#include "core/FormatSettings.h"
#include "core/Schedule.h"
#include "core/Settings.h"
#include "editor/EditorRules.h"
#include "editor/PreviewMath.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace Core {
class ProfileFile;
}

namespace Vendal {
using namespace Core;

inline constexpr const char *EditorDefaultFileName = "Tarnwick.ini";

struct EditorFonts {
    QString HdrFontName = QStringLiteral("Arial");
    QString HdrFontStyle = QStringLiteral("BOLD");
    QString HdrFontColor = QStringLiteral("Black");
    QString CalFontName = QStringLiteral("Arial");
    QString CalFontStyle = QStringLiteral("BOLD");
    friend bool operator==(const EditorFonts &, const EditorFonts &) = default;
};

// The schedule, options, fonts and colours the editor works on.
struct EditorDocument {
    int NumberOfPlatoons = 3;
    int DaysInRotation = 3;
    QString ShiftRotation = QStringLiteral("ABC");
    QDate StartDate;
    PlatoonLetterSet LetterSet = PlatoonLetterSet::LetterPlatoons;
    PreviewOptions Options;
    bool ExtendedColors = false;
    EditorFonts Fonts;
    EditorColors Colors = BuiltInEditorColors();
    // The printed calendars' title (`Title`), to propose the crew's name.
    QString Title = Settings().Title;
    // The letter platoons (A to F) whose colour the file did not hold, so
    // they show the file's default colour, which nobody chose.
    QString DefaultColorLetters;
};

// The first day of the month of `today`.
QDate FirstOfMonth(const QDate &today);

// The built-in schedule: 3 platoons, "ABC", starting on the first of this
// month, letters and digits in gray. Options, fonts and the colour mode of
// `current` are kept (File New); pass a default document at start-up.
EditorDocument BuiltInDocument(const QDate &today, const EditorDocument &current = EditorDocument());

// A colour name as the editor reads it: the core's names, except that Gold is
// not one of them here (it reads like any unknown name).
ColorValue EditorTextToColor(const QString &text);

// The start date as written to and read from the file, in the captured short
// date format. An invalid QDate when the text does not parse.
QString EditorDateText(const QDate &date, const CapturedFormatSettings &fs);
QDate EditorTextToDate(const QString &text, const CapturedFormatSettings &fs);

struct EditorReadResult {
    // StartDate was empty, not a date, or outside 1 January 1700 .. 31
    // December 3000, and became the first of the current month.
    bool startDateReset = false;
};

// Every key the editor uses, with its own defaults. The letter set is detected
// from the rotation's first character and otherwise kept from `doc`.
EditorReadResult ReadEditorDocument(const ProfileFile &file, EditorDocument &doc,
                                    const CapturedFormatSettings &fs, const QDate &today);

// The values Save writes: the two number fields as typed (they must hold whole
// numbers), the rotation field's text, the held start date, the letter set
// and the colours.
struct EditorSaveValues {
    QString NumberOfPlatoonsText;
    QString DaysInRotationText;
    QString ShiftRotation;
    QDate StartDate;
    PlatoonLetterSet LetterSet = PlatoonLetterSet::LetterPlatoons;
    EditorColors Colors;
    bool ColorsChanged = false; // BkGr and LdTr are written only then
    // The crew's or station's name, when the user gave one: it becomes the
    // printed calendars' title (`Title`) and the wallet cards' first line
    // (`WalTitle1`), and the maker's name leaves the second (`WalTitle2`).
    QString CrewName;
};

// The keys of a save, in the order they are written: Shift Schedule, the
// Config date format, the crew's name as titles when one was given, the
// platoon colours of the set in use, then BkGr and LdTr when the colours
// changed. Empty when a number field does not hold a
// whole number (nothing may be written then).
using EditorKey = SettingText;
QList<EditorKey> EditorSaveKeys(const EditorSaveValues &values, const CapturedFormatSettings &fs, bool *ok);

// Writes those keys into the file at `path` (created when missing) through an
// atomic replace. False with `error` set when a field is not a number or the
// file cannot be read or written; the file is then left as it was.
bool SaveEditorFile(const QString &path, const EditorSaveValues &values, const CapturedFormatSettings &fs,
                    QString *error = nullptr);

// The editor's command line: every argument names the schedule file, the last
// one winning. A leading "/I", "-I" (either case) is dropped; the extension
// becomes ".ini" and the path is made absolute against `currentDir`.
// Empty when there is no argument.
QString EditorCommandLineFile(const QStringList &arguments, const QString &currentDir);

// The editor's data folder: "Bramholt/Tarnwick6" in the per-user data
// folder, created with its parents when missing. Empty when it cannot be made.
QString EditorDataFolder();

// The schedule file the editor starts on: the command-line file when one was
// given (whether or not it exists), else the default "Tarnwick.ini" in the
// data folder, matched without regard to case.
QString EditorStartFile(const QStringList &arguments, const QString &currentDir, const QString &dataFolder);

} // namespace Vendal
