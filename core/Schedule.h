#pragma once
// The shift schedule and the duty lookup every view, printout and export uses.
#include "core/DayNumbers.h"
#include "core/FormatSettings.h"

#include <QChar>
#include <QString>

namespace Core {

enum class PlatoonLetterSet { LetterPlatoons, NumberPlatoons, ColorPlatoons };

inline constexpr char DefaultShiftRotation[] = "ACABABABCBCACACABABCBCBC";
inline constexpr StDate DefaultStartDate = 137329; // 30 December 1975

struct ShiftSchedule {
    int NumberOfPlatoons = 3;
    int DaysInRotation = 24;
    QString ShiftRotation = QString::fromLatin1(DefaultShiftRotation);
    QString StartDateText;          // as read from the file
    StDate StartDate = DefaultStartDate;
    PlatoonLetterSet LetterSet = PlatoonLetterSet::LetterPlatoons;

    // The number of rotation characters the lookup cycles through. A schedule
    // outside the data model never reads past the rotation text: a length of
    // 0 or less, or one beyond the text, cycles through the whole text.
    int effectiveRotationLength() const;

    // 'Z' before StartDate (and for BadDate); 'X' on every later day when the
    // rotation is empty; otherwise the rotation character as stored.
    QChar PlatoonOnDuty(StDate day) const;
    QChar PlatoonOnDutyDMY(int day, int month, int year, int epoch) const;
};

// The letter set a platoon code belongs to (either case); `current` for a
// code outside the three sets.
PlatoonLetterSet LetterSetOfCode(QChar code, PlatoonLetterSet current);

// The letter set of a rotation: the first of its first three characters that
// is not 'X' decides; anything else leaves `current` unchanged.
PlatoonLetterSet ClassifyRotation(const QString &rotation, PlatoonLetterSet current);

// Makes the four values of the "Shift Schedule" section the live schedule.
// Returns false when StartDate does not parse; the caller then shows
// UnrecognizedStartDateMessage() and ends the program.
bool ApplyShiftSchedule(ShiftSchedule &schedule, int numberOfPlatoons, int daysInRotation,
                        const QString &shiftRotation, const QString &startDateText,
                        const CapturedFormatSettings &fs, int epoch);

// "Unable to recognize StartDate in .Ini file!" + line break + "Shutting Down..."
QString UnrecognizedStartDateMessage();

} // namespace Core
