/*
 * Sets up a print job and starts the layout of its format. MakePrintContext gathers what the
 * layouts read, AnswerFormatQuestions then settles the centre and grid flags in that context, and
 * PrintFormatPages passes it on to the format's own page code. The context points at the
 * document's settings, schedule and events instead of copying them, so the document must outlive
 * the context.
 */
#include "printing/PrintSetup.h"

#include "core/DutyMarks.h"
#include "core/FormatSettings.h"
#include "events/EventAccess.h"
#include "printing/Folded.h"
#include "printing/Organizer.h"
#include "printing/Wallet.h"

#include <algorithm>
#include <iterator>

using namespace Core;

namespace Tarnwick {

QPageSize DefaultPaper(const QPageSize &printerPaper, const QLocale &locale)
{
    if (printerPaper.isValid())
        return printerPaper;
    using T = QLocale::Territory;
    static constexpr T letterTerritories[] = {
        T::UnitedStates, T::Canada,     T::Mexico,    T::Chile,     T::Colombia,  T::CostaRica,
        T::DominicanRepublic, T::ElSalvador, T::Guatemala, T::Nicaragua, T::Panama, T::Philippines,
        T::PuertoRico,   T::Venezuela,  T::Belize,    T::UnitedStatesVirginIslands,
    };
    // Either test is enough for Letter: a metric locale such as Mexico's fails the first and still
    // gets it through the list.
    const bool letter = locale.measurementSystem() == QLocale::ImperialUSSystem ||
                        std::find(std::begin(letterTerritories), std::end(letterTerritories), locale.territory()) !=
                            std::end(letterTerritories);
    return QPageSize(letter ? QPageSize::Letter : QPageSize::A4);
}

PrintContext MakePrintContext(const CalendarDocument &doc, const PrintWindowFacts &window)
{
    PrintContext ctx;
    ctx.S = &doc.settings();
    ctx.schedule = &doc.schedule();
    ctx.fs = &FormatSettings();
    ctx.job = doc.printJob();
    ctx.maximized = window.maximized;
    ctx.brandMark = doc.options().BrandMark;
    ctx.landscape = window.landscape;
    const CalendarDocument::ScreenLook &look = doc.look();
    ctx.autoHSize = look.AutoHSize;
    ctx.autoDSize = look.AutoDSize;
    ctx.autoCSize = look.AutoCSize;
    ctx.autoMSize = look.AutoMSize;
    ctx.screenPixelsPerInch = window.screenPixelsPerInch;
    ctx.screenGridHeight = window.screenGridHeight;
    // The callback keeps a pointer to the store and reads it at every call, so an event stored
    // before its page is drawn is still printed.
    const EventStore *events = &doc.events();
    ctx.messagesOf = [events](StDate day) {
        QStringList list;
        for (const EventRecord &r : EventsOfDay(*events, day))
            list << r.msg;
        return list;
    };
    // Monthly and annual pages, which have the room for the legend under
    // their months; the booklet, day pages and cards print as they did.
    const bool pages = ctx.job.PrintFormat == PrintAnnual || (ctx.job.PrintFormat == PrintMonthly && !ctx.job.PrnFoldedCal);
    // Left empty otherwise. DutyLegendHeight tests this same callback, so without marks no room is
    // taken for a legend either.
    if (ctx.job.PrnMyDuty && pages)
        ctx.dutyMarkOf = DutyMarksOf(doc.memberDuty());
    return ctx;
}

bool AnswerFormatQuestions(PrintContext &ctx, const std::function<bool(const QString &)> &ask)
{
    const Settings &s = *ctx.S;
    const bool max = ctx.maximized;
    const bool center = max ? s.CenterDateMax : s.CenterDate;
    const bool grid = max ? s.ShowGridMax : s.ShowGrid;
    // Without a callback each question counts as answered no. The callers test the setting first,
    // so a question comes up only for something the settings have switched off.
    const auto yes = [&ask](const QString &question) { return ask && ask(question); };
    switch (ctx.job.PrintFormat) {
    case PrintMonthly:
        ctx.centerForPrint = center;
        ctx.gridForPrint = grid;
        return true;
    case PrintAnnual:
        ctx.centerForPrint = center || yes(max ? QStringLiteral("Center dates for printing?")
                                               : QStringLiteral("Center Dates for printing?"));
        ctx.gridForPrint = grid || yes(QStringLiteral("Show Grid in printout?"));
        return true;
    case PrintOrganizer:
        ctx.gridForPrint = true;
        ctx.centerForPrint = center || yes(QStringLiteral("Center Dates for printing?"));
        return true;
    // Nothing is asked for wallet cards: dates are always centred, and the grid follows the
    // wallet's own setting instead of the window's.
    case PrintWallet:
        ctx.centerForPrint = true;
        ctx.gridForPrint = s.PrnWalletGrid;
        return true;
    default:
        return false;
    }
}

bool TwoSidedJob(const PrintJobSettings &job)
{
    return job.PrintFormat == PrintWallet || (job.PrintFormat == PrintMonthly && job.PrnFoldedCal);
}

bool PrintFormatPages(PrintContext &ctx, const PrinterGeometry &geometry, PrintCanvas &first, PrintCanvas &second,
                      const PrintProgress &progress)
{
    switch (ctx.job.PrintFormat) {
    case PrintOrganizer:
        return PrintOrganizerPages(first, ctx, geometry, progress);
    case PrintWallet:
        return PrintWalletSheets(first, second, ctx, geometry);
    case PrintMonthly:
        if (ctx.job.PrnFoldedCal)
            return PrintFoldedCalendar(first, second, ctx, ComputePrintRect(geometry, *ctx.S),
                                       DMYToStDate(1, ctx.job.FromMonth, ctx.job.FromYear, 0));
        // An unfolded monthly job shares PrintDocument with the annual one. It is one-sided, so
        // `second` stays unused.
        [[fallthrough]];
    default:
        return PrintDocument(first, ctx, ComputePrintRect(geometry, *ctx.S), progress);
    }
}

} // namespace Tarnwick
