/*
 * Works out what the month preview shows and how input moves it, holding no state of its own. A
 * key or an arrow first becomes a ViewStep, and ApplyViewStep turns that into a new view date
 * within the preview's range. For drawing, PreviewCellInputs packs the dates, colours and two
 * lookups for the shared day-cell painter, while PreviewCellRules sets the page layout. The duty
 * lookup runs through PreviewDuty to the calendar's ShiftSchedule.
 */
#include "editor/PreviewMath.h"

#include "core/Schedule.h"

using namespace Core;

namespace Vendal {

QDate PreviewMinDate()
{
    return QDate(1700, 1, 1);
}

QDate PreviewMaxDate()
{
    return QDate(3000, 12, 31);
}

QDate ClampViewDate(const QDate &date)
{
    // An invalid date passes through unchanged, so the result still needs its own validity test.
    if (!date.isValid())
        return date;
    if (date < PreviewMinDate())
        return PreviewMinDate();
    if (date > PreviewMaxDate())
        return PreviewMaxDate();
    return date;
}

QDate AddMonthsYears(const QDate &date, int months, int years)
{
    if (!date.isValid())
        return date;
    int day = date.day();
    int month = date.month();
    int year = date.year();
    // This applies even when the target month has a 29th: 29 February 2024 plus one month gives 28
    // March.
    if (month == 2 && day == 29)
        day = 28;
    // Whole years carried out of the months, with a floor division so that
    // steps back cross into the year before.
    const int zeroBased = month - 1 + months;
    // Integer division rounds toward zero, so negative values need their own branch. January minus
    // one month has zeroBased -1, which gives carry -1 and month 12 of the year before.
    const int carry = zeroBased >= 0 ? zeroBased / 12 : -((-zeroBased + 11) / 12);
    month = zeroBased - carry * 12 + 1;
    year += carry + years;
    const int last = QDate(year, month, 1).daysInMonth();
    // 31 January 2025 plus one month has last = 28 and becomes 28 February.
    return QDate(year, month, qMin(day, last));
}

QChar PreviewDuty(const QString &rotation, int daysInRotation, const QDate &startDate, const QDate &day)
{
    // An unset start date also gives 'Z', so no day counts as on duty until one is entered.
    if (!day.isValid() || !startDate.isValid() || day < startDate)
        return QLatin1Char('Z');
    // The calendar's own lookup, so the preview shows what crews will see.
    ShiftSchedule schedule;
    schedule.ShiftRotation = rotation;
    schedule.DaysInRotation = daysInRotation;
    schedule.StartDate = QDateToStDate(startDate);
    return schedule.PlatoonOnDuty(QDateToStDate(day));
}

DayCellInputs PreviewCellInputs(const QDate &viewDate, const QString &rotation, int daysInRotation,
                                const QDate &startDate, const EditorColors &colors, const PreviewOptions &options)
{
    DayCellInputs in;
    in.current = QDateToStDate(viewDate);
    in.startDate = QDateToStDate(startDate); // BadDate, before every view, when not set
    in.epoch = 0;
    // Both lambdas capture copies, so they stay usable after this call's arguments are gone.
    in.platoonOnDuty = [rotation, daysInRotation, startDate](StDate day) {
        return PreviewDuty(rotation, daysInRotation, startDate, StDateToQDate(day));
    };
    in.platoonColors = [colors](QChar duty) {
        if (const PlatoonColors *pair = colors.of(duty))
            return std::pair{ColorValueToQColor(pair->Plt), ColorValueToQColor(pair->Inv)};
        return std::pair{ColorValueToQColor(colors.LdTr), ColorValueToQColor(colors.BkGr)};
    };
    in.bkGr = ColorValueToQColor(colors.BkGr);
    in.ldTr = ColorValueToQColor(colors.LdTr);
    in.hiliteCurrent = options.HiliteCurrent;
    in.showLeading = options.ShowLeading;
    in.showGrid = false; // the lines between cells are the widget's
    in.centerDate = true;
    in.showMsgs = false;
    return in;
}

DayCellRules PreviewCellRules(const PreviewOptions &options)
{
    DayCellRules rules;
    rules.weekStart = options.WeekStartsOnMonday ? WeekStart::Monday : WeekStart::Sunday;
    rules.leading = LeadingRule::AtLeastOneLeadingDay;
    return rules;
}

QString PreviewHeaderText(const QDate &viewDate, bool fullMonthName, bool showYear, const CapturedFormatSettings &fs)
{
    const QStringList &names = fullMonthName ? fs.longMonthNames : fs.shortMonthNames;
    // An invalid date has month 0, which yields an empty name instead of an index of -1.
    const int m = viewDate.month();
    QString text = m >= 1 && m <= names.size() ? names[m - 1] : QString();
    if (showYear)
        text += QStringLiteral(" %1").arg(viewDate.year(), 4, 10, QLatin1Char('0'));
    return text;
}

QSize PreviewCellSize(const QSize &gridSize)
{
    // A grid of 252 x 192 gives cells of 35 x 31. Pixels left over by the division stay unused at
    // the right and bottom.
    return QSize(gridSize.width() / PreviewColumns - 1, gridSize.height() / PreviewRows - 1);
}

ViewStep PreviewKeyStep(int key, Qt::KeyboardModifiers modifiers, bool reversePageUpPageDown)
{
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        int sign = key == Qt::Key_PageUp ? -1 : 1;
        if (reversePageUpPageDown)
            sign = -sign;
        const bool shift = modifiers.testFlag(Qt::ShiftModifier);
        const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
        const bool alt = modifiers.testFlag(Qt::AltModifier);
        // Shift with Ctrl means ten years and must be tested first. Exactly one modifier means one
        // year; no modifier, or Alt with just one of the others, falls through to one month.
        if (shift && ctrl)
            return {ViewStep::Shift, 0, 10 * sign};
        if (int(shift) + int(ctrl) + int(alt) == 1)
            return {ViewStep::Shift, 0, sign};
        return {ViewStep::Shift, sign, 0};
    }
    case Qt::Key_Home:
    case Qt::Key_T:
        return {ViewStep::Today, 0, 0};
    case Qt::Key_F5:
        if (modifiers.testFlag(Qt::AltModifier))
            return {ViewStep::Today, 0, 0};
        return {};
    case Qt::Key_F1:
    case Qt::Key_Help:
        return {ViewStep::Help, 0, 0};
    default:
        return {};
    }
}

ViewStep UpDownStep(bool upArrow, bool reverseUpDown)
{
    // The inequality acts as an exclusive or: the up arrow steps forward a month unless reversed,
    // and the down arrow does the opposite.
    const int sign = upArrow != reverseUpDown ? 1 : -1;
    return {ViewStep::Shift, sign, 0};
}

QDate ApplyViewStep(const QDate &viewDate, const ViewStep &step, const QDate &today)
{
    switch (step.kind) {
    case ViewStep::Shift:
        return ClampViewDate(AddMonthsYears(viewDate, step.months, step.years));
    case ViewStep::Today:
        return ClampViewDate(today);
    default:
        // None and Help leave the date as it is, so showing help is up to the caller.
        return viewDate;
    }
}

} // namespace Vendal
