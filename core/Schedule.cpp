/*
 * Turns the stored schedule values into a platoon letter for a given day. ApplyShiftSchedule fills
 * the ShiftSchedule first; PlatoonOnDuty then only reads it, counting days from StartDate and
 * wrapping around the rotation text. The letter set is worked out when the schedule is applied,
 * not at each lookup.
 */
#include "core/Schedule.h"

namespace Core {

int ShiftSchedule::effectiveRotationLength() const
{
    const int length = static_cast<int>(ShiftRotation.size());
    // With 24 characters, a value of 12 repeats the first half, while 0 or 30 gives 24.
    if (DaysInRotation < 1 || DaysInRotation > length)
        return length;
    return DaysInRotation;
}

QChar ShiftSchedule::PlatoonOnDuty(StDate day) const
{
    // This has to come first: a day before StartDate would give a negative index below.
    if (day < StartDate || day == BadDate)
        return QLatin1Char('Z');
    const int length = effectiveRotationLength();
    if (length == 0)
        return QLatin1Char('X');
    // With the defaults, day 137354 is 25 days in, 25 % 24 is 1, and the letter is 'C'.
    return ShiftRotation[(day - StartDate) % length];
}

QChar ShiftSchedule::PlatoonOnDutyDMY(int day, int month, int year, int epoch) const
{
    return PlatoonOnDuty(DMYToStDate(day, month, year, epoch));
}

PlatoonLetterSet LetterSetOfCode(QChar code, PlatoonLetterSet current)
{
    const char16_t c = code.toUpper().unicode();
    if (c >= u'1' && c <= u'6')
        return PlatoonLetterSet::NumberPlatoons;
    if (c >= u'A' && c <= u'F')
        return PlatoonLetterSet::LetterPlatoons;
    if (c == u'G' || c == u'K' || c == u'L' || c == u'P' || c == u'R' || c == u'Y')
        return PlatoonLetterSet::ColorPlatoons;
    return current;
}

PlatoonLetterSet ClassifyRotation(const QString &rotation, PlatoonLetterSet current)
{
    // In "X7A" the 7 decides and keeps `current`; the A is not reached.
    for (qsizetype i = 0; i < 3 && i < rotation.size(); ++i) {
        if (rotation[i].toUpper() != QLatin1Char('X'))
            return LetterSetOfCode(rotation[i], current);
    }
    return current;
}

bool ApplyShiftSchedule(ShiftSchedule &schedule, int numberOfPlatoons, int daysInRotation,
                        const QString &shiftRotation, const QString &startDateText,
                        const CapturedFormatSettings &fs, int epoch)
{
    // The fields are set before the date is judged, so false leaves the new values in place with
    // StartDate at BadDate.
    schedule.NumberOfPlatoons = numberOfPlatoons;
    schedule.DaysInRotation = daysInRotation;
    schedule.ShiftRotation = shiftRotation;
    schedule.StartDateText = startDateText;
    schedule.StartDate = startDateText.isEmpty() ? DMYToStDate(30, 12, 1975, epoch)
                                                 : IntlTextToStDate(startDateText, fs, epoch);
    schedule.LetterSet = ClassifyRotation(shiftRotation, schedule.LetterSet);
    return schedule.StartDate != BadDate;
}

QString UnrecognizedStartDateMessage()
{
    return QStringLiteral("Unable to recognize StartDate in .Ini file!\nShutting Down...");
}

} // namespace Core
