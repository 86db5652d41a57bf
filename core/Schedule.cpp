#include "core/Schedule.h"

int ShiftSchedule::effectiveRotationLength() const
{
    const int length = static_cast<int>(ShiftRotation.size());
    if (DaysInRotation < 1 || DaysInRotation > length)
        return length;
    return DaysInRotation;
}

QChar ShiftSchedule::PlatoonOnDuty(StDate day) const
{
    if (day < StartDate || day == BadDate)
        return QLatin1Char('Z');
    const int length = effectiveRotationLength();
    if (length == 0)
        return QLatin1Char('X');
    return ShiftRotation[(day - StartDate) % length];
}

QChar ShiftSchedule::PlatoonOnDutyDMY(int day, int month, int year, int epoch) const
{
    return PlatoonOnDuty(DMYToStDate(day, month, year, epoch));
}

PlatoonLetterSet ClassifyRotation(const QString &rotation, PlatoonLetterSet current)
{
    const QString upper = rotation.toUpper();
    for (qsizetype i = 0; i < 3 && i < upper.size(); ++i) {
        const char16_t c = upper[i].unicode();
        if (c == u'X')
            continue;
        if (c >= u'1' && c <= u'6')
            return PlatoonLetterSet::NumberPlatoons;
        if (c >= u'A' && c <= u'F')
            return PlatoonLetterSet::LetterPlatoons;
        if (c == u'G' || c == u'K' || c == u'L' || c == u'P' || c == u'R' || c == u'Y')
            return PlatoonLetterSet::ColorPlatoons;
        return current;
    }
    return current;
}

bool ApplyShiftSchedule(ShiftSchedule &schedule, int numberOfPlatoons, int daysInRotation,
                        const QString &shiftRotation, const QString &startDateText,
                        const CapturedFormatSettings &fs, int epoch)
{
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
