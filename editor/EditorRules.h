#pragma once
// The editor's rules for the six platoon positions: which code each position
// stands for in each letter set, the captions, which rows are shown, the
// colour pairs the editor keeps, and the start-date retreat. No widgets here.
#include "core/Colors.h"
#include "core/Schedule.h"

#include <QChar>
#include <QDate>
#include <QList>
#include <QString>

namespace Vendal {
using namespace Core;

inline constexpr int PlatoonPositions = 6;

// The code of position 1..6 in a letter set: A..F, 1..6 or K L R G Y P.
QChar PlatoonCode(PlatoonLetterSet set, int position);

// Index 0..17 of an exact (case-sensitive) platoon code: A..F, then 1..6, then
// K L R G Y P; -1 for every other character ('Z', 'X', lower case...).
int PlatoonCodeIndex(QChar code);

// The letter set named by the first character of `text` (upper-cased); any
// other first character, or an empty text, keeps `current`.
PlatoonLetterSet DetectLetterSet(const QString &text, PlatoonLetterSet current);

// Button caption ("&A Platoon", "Platoon &1", "Black"...) and the text of both
// samples ("A", "1", "Blk"...) of a position.
QString PlatoonButtonCaption(PlatoonLetterSet set, int position);
QString PlatoonSampleText(PlatoonLetterSet set, int position);

// Whether the row of a position is shown: by platoon count for letters and
// digits (rows 1 and 2 always), by occurrence in the rotation for colours.
bool PlatoonRowVisible(PlatoonLetterSet set, int numberOfPlatoons, const QString &rotation, int position);

// The text colour of an inverse sample after a colour was picked: in the
// simple palette black on the light colours and white on the dark ones; in
// the extended palette always white.
ColorValue ContrastTextColor(ColorValue chosen, bool extendedPalette);

// The colour picker's palettes. The simple one holds the sixteen basic
// colours in their fixed order (black, maroon, green ... aqua, white); the
// extended one adds the named light colours and a spread of tints.
QList<ColorValue> SimplePaletteColors();
QList<ColorValue> ExtendedPaletteColors();

// The eighteen colour pairs the editor keeps, plus background and lead/trail.
struct EditorColors {
    PlatoonColors pairs[18];
    ColorValue BkGr = ColorWhite;
    ColorValue LdTr = ColorSilver;

    // The pair of an exact code, or nullptr for a character without colours.
    PlatoonColors *of(QChar code);
    const PlatoonColors *of(QChar code) const;
    PlatoonColors &at(PlatoonLetterSet set, int position);
    const PlatoonColors &at(PlatoonLetterSet set, int position) const;

    // A picked platoon colour belongs to the position, so all three sets take
    // it (A, 1 and K for position 1); inverse colours stay as they are.
    void setPositionColor(int position, ColorValue color);

    friend bool operator==(const EditorColors &, const EditorColors &) = default;
};

// The colours of the built-in schedule (File New, no file at start): letters
// and digits gray on white; colour platoons in their own colours.
EditorColors BuiltInEditorColors();
// The colours a schedule file gives for keys it does not hold.
EditorColors FileDefaultEditorColors();

// Whether the rotation text has exactly `daysInRotation` characters.
bool RotationMatchesDays(int daysInRotation, const QString &rotation);

// Moving the start date back by whole rotations until it is on or before a
// chosen date; the platoon of every day from the old start on stays the same.
enum class RetreatStatus {
    Done,        // start date is on or before the retreat date (maybe unchanged)
    Mismatch,    // rotation length and days in rotation differ: nothing moved
    NoRotation,  // fewer than one day in rotation: there is no whole rotation to step by
};
struct RetreatResult {
    RetreatStatus status = RetreatStatus::Done;
    QDate startDate;
};
RetreatResult RetreatStartDate(const QDate &startDate, int daysInRotation, const QString &rotation,
                               const QDate &retreatDate);

} // namespace Vendal
