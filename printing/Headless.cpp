#include "printing/Headless.h"

#include "core/DayNumbers.h"
#include "core/Settings.h"
#include "core/Startup.h"
#include "events/EventFile.h"
#include "events/EventStore.h"
#include "printing/PainterCanvas.h"
#include "printing/Printouts.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QTextStream>

#include <optional>

namespace Tarnwick {

namespace {

constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;
constexpr int PdfResolution = 600;
// Months the calendar can show; later ones would run the annual page past 3999.
constexpr int FirstPrintYear = 1700;
constexpr int LastPrintYear = 2999;

struct YearMonth {
    int year = 0, month = 0;
};

// YYYY-MM or YYYY-MM-DD (a real date); the day only has to be valid.
std::optional<YearMonth> parseMonth(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^(\\d{4})-(\\d{2})(?:-(\\d{2}))?$"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int year = m.captured(1).toInt();
    const int month = m.captured(2).toInt();
    const int day = m.captured(3).isEmpty() ? 1 : m.captured(3).toInt();
    if (year < FirstPrintYear || year > LastPrintYear || DMYToStDate(day, month, year, 0) == BadDate)
        return std::nullopt;
    return YearMonth{year, month};
}

int usageError(QTextStream &err, const QString &problem)
{
    err << "tarnwick: " << problem << "\n" << PrintUsage();
    err.flush();
    return ExitUsage;
}

int failure(QTextStream &err, const QString &message)
{
    err << "tarnwick: " << message << "\n";
    err.flush();
    return ExitFailed;
}

QString defaultFile(const QStringList &folders, const QString &name)
{
    for (const QString &folder : folders) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return ResolveDataFileName(folder, name);
    }
    return {};
}

} // namespace

bool IsPrintCommand(const QStringList &arguments)
{
    for (const QString &a : arguments) {
        if (a == QLatin1String("--print") || a == QLatin1String("--help"))
            return true;
    }
    return false;
}

QString PrintUsage()
{
    return QStringLiteral(
        "Usage: tarnwick [/D<events>] [/I<schedule>] [/G] [/R] [/V] [/X] [date]\n"
        "       tarnwick --print monthly|annual --pdf FILE [--ini SCHEDULE] [--events EVENTFILE]\n"
        "                [--from YYYY-MM[-DD]] [--to YYYY-MM[-DD]] [--paper letter|a4]\n"
        "                [--landscape] [--title TEXT]\n"
        "       tarnwick --help\n"
        "\n"
        "--print writes printed calendars to a PDF file without opening a window:\n"
        "  monthly          one page per month from --from to --to\n"
        "  annual           twelve months (six with Semi-Annual set) on one page from --from\n"
        "  --pdf FILE       the PDF file to write (replaced when it exists)\n"
        "  --ini SCHEDULE   schedule file (default: the one in the data folder)\n"
        "  --events FILE    event file, only read (default: the one in the data folder)\n"
        "  --from MONTH     first month (default: this month)\n"
        "  --to MONTH       last month of a monthly printout (default: the first month)\n"
        "  --paper          letter (default) or a4\n"
        "  --landscape      landscape pages (default: portrait)\n"
        "  --title TEXT     page title (default: the schedule file's Title; \"\" for none)\n"
        "  /X               no brand mark\n"
        "Exit status: 0 written, 1 the job failed, 2 the command line was wrong.\n");
}

int RunPrintCommand(const QStringList &arguments, const QString &currentDir, const QStringList &dataFolders,
                    QTextStream &out, QTextStream &err)
{
    if (arguments.contains(QLatin1String("--help"))) {
        out << PrintUsage();
        out.flush();
        return 0;
    }
    static const QStringList valueOptions = {QStringLiteral("--print"), QStringLiteral("--pdf"),
                                             QStringLiteral("--ini"),   QStringLiteral("--events"),
                                             QStringLiteral("--from"),  QStringLiteral("--to"),
                                             QStringLiteral("--paper"), QStringLiteral("--title")};
    QHash<QString, QString> values;
    bool landscape = false;
    QStringList switches; // the calendar's own /X style switches
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (valueOptions.contains(a)) {
            if (i + 1 >= arguments.size())
                return usageError(err, QStringLiteral("%1 needs a value").arg(a));
            values.insert(a, arguments[++i]);
        } else if (a == QLatin1String("--landscape")) {
            landscape = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            return usageError(err, QStringLiteral("unknown option %1").arg(a));
        } else {
            switches << a;
        }
    }
    const StartupOptions options = ParseCommandLine(switches, currentDir);

    const QString format = values.value(QStringLiteral("--print")).toLower();
    int printFormat;
    if (format == QLatin1String("monthly"))
        printFormat = PrintMonthly;
    else if (format == QLatin1String("annual"))
        printFormat = PrintAnnual;
    else if (format == QLatin1String("organizer") || format == QLatin1String("wallet") ||
             format == QLatin1String("folded"))
        return failure(err, QStringLiteral("the %1 format is not available yet").arg(format));
    else
        return usageError(err, QStringLiteral("--print needs monthly or annual"));

    const QString pdf = values.value(QStringLiteral("--pdf"));
    if (pdf.isEmpty())
        return usageError(err, QStringLiteral("--pdf FILE is needed"));
    const QString pdfPath = QDir(currentDir).absoluteFilePath(pdf);

    const QString paper = values.value(QStringLiteral("--paper"), QStringLiteral("letter")).toLower();
    if (paper != QLatin1String("letter") && paper != QLatin1String("a4"))
        return usageError(err, QStringLiteral("--paper must be letter or a4"));

    const StDate today = TodayStDate();
    const DMY now = StDateToDMY(today);
    YearMonth from{now.year, now.month};
    if (values.contains(QStringLiteral("--from"))) {
        const auto m = parseMonth(values.value(QStringLiteral("--from")));
        if (!m)
            return usageError(err, QStringLiteral("--from must be a month YYYY-MM or a date YYYY-MM-DD in %1..%2")
                                       .arg(FirstPrintYear).arg(LastPrintYear));
        from = *m;
    }
    YearMonth to = from;
    if (values.contains(QStringLiteral("--to"))) {
        const auto m = parseMonth(values.value(QStringLiteral("--to")));
        if (!m)
            return usageError(err, QStringLiteral("--to must be a month YYYY-MM or a date YYYY-MM-DD in %1..%2")
                                       .arg(FirstPrintYear).arg(LastPrintYear));
        to = *m;
    }

    // Schedule file: given, else the data folder's; a missing default is all defaults.
    QString ini = values.value(QStringLiteral("--ini"));
    const bool iniGiven = !ini.isEmpty();
    if (iniGiven)
        ini = QDir(currentDir).absoluteFilePath(ini);
    else if (!options.CmdScheduleFile.isEmpty() && QFileInfo::exists(options.CmdScheduleFile))
        ini = options.CmdScheduleFile;
    else
        ini = defaultFile(dataFolders, QStringLiteral("Tarnwick.ini"));
    if (iniGiven && !QFileInfo(ini).isFile())
        return failure(err, QStringLiteral("the schedule file %1 does not exist").arg(QDir::toNativeSeparators(ini)));
    Settings s;
    if (!ini.isEmpty() && QFileInfo(ini).isFile()) {
        QString error;
        if (!LoadSettings(ini, s, true, &error, options.LegacyImageSwitch))
            return failure(err, error);
    }
    ShiftSchedule schedule;
    if (!ApplySettingsSchedule(s, schedule))
        return failure(err, UnrecognizedStartDateMessage().replace(QLatin1Char('\n'), QLatin1Char(' ')));

    // Event file: only read, never written or created.
    QString events = values.value(QStringLiteral("--events"));
    const bool eventsGiven = !events.isEmpty();
    if (eventsGiven)
        events = QDir(currentDir).absoluteFilePath(events);
    else if (!options.CmdEventFile.isEmpty() && QFileInfo::exists(options.CmdEventFile))
        events = options.CmdEventFile;
    else
        events = defaultFile(dataFolders, QStringLiteral("Tarnwick.cds"));
    if (eventsGiven && !QFileInfo(events).isFile())
        return failure(err, QStringLiteral("the event file %1 does not exist").arg(QDir::toNativeSeparators(events)));
    EventStore store;
    if (!events.isEmpty() && QFileInfo(events).isFile()) {
        std::vector<EventRecord> records;
        QString error;
        if (!EventFile::read(events, records, &error))
            return failure(err, error);
        store.insertRecords(records); // sorted as the store keeps them; no file name, never written
    }

    PrintContext ctx;
    ctx.S = &s;
    ctx.schedule = &schedule;
    ctx.fs = &FormatSettings();
    ctx.job.PrintFormat = printFormat;
    ctx.job.FromMonth = from.month;
    ctx.job.FromYear = from.year;
    ctx.job.ToMonth = to.month;
    ctx.job.ToYear = to.year;
    ctx.job.PrnYear = s.ShowYear;
    ctx.job.PrnDOW = s.ShowDOW;
    ctx.job.PrnPltLegend = s.PrnPltLegend;
    ctx.job.SemiAnnual = s.SemiAnnual;
    ctx.job.Title = values.contains(QStringLiteral("--title")) ? values.value(QStringLiteral("--title")) : s.Title;
    ctx.landscape = landscape;
    ctx.maximized = false;
    ctx.brandMark = options.BrandMark;
    // The per-format questions are answered as the settings say.
    ctx.centerForPrint = s.CenterDate;
    ctx.gridForPrint = s.ShowGrid;
    // The normal window of the saved size: its grid scales the printed numbers.
    const QScreen *screen = QGuiApplication::primaryScreen();
    ctx.screenPixelsPerInch = screen ? qRound(screen->logicalDotsPerInchY()) : 96;
    ctx.screenGridHeight = s.FormHeight - s.FormHeight / 7;
    if (s.Autoscale) {
        const int screenHeight = screen ? screen->geometry().height() : 0;
        const auto scaled = [&](int size) {
            return screenHeight > 0 ? static_cast<int>(static_cast<double>(s.FormHeight) / screenHeight * size) : size;
        };
        ctx.autoHSize = scaled(s.MaxHFontSize);
        ctx.autoDSize = scaled(s.MaxDFontSize);
        ctx.autoCSize = scaled(s.MaxCFontSize);
        ctx.autoMSize = scaled(s.MaxMFontSize);
    }
    ctx.messagesOf = [&store](StDate day) {
        QStringList list;
        const auto [first, last] = store.dateRange(day, day);
        for (int i = first; i < last; ++i)
            list << store.records()[i].msg;
        return list;
    };

    // The PDF: written beside its place and renamed only when complete.
    QSaveFile file(pdfPath);
    if (!file.open(QIODevice::WriteOnly))
        return failure(err, QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(pdfPath), file.errorString()));
    QPdfWriter writer(&file);
    writer.setResolution(PdfResolution);
    writer.setCreator(QStringLiteral("Tarnwick"));
    writer.setPageLayout(QPageLayout(QPageSize(paper == QLatin1String("a4") ? QPageSize::A4 : QPageSize::Letter),
                                     landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
    const QSize page(writer.width(), writer.height());
    // A PDF has no unprintable border; the margins are the halved one-inch
    // defaults a page-setup dialog starts from.
    const PageMargins margins = ResetPageSetupMargins(DesignPageMargins, PrinterPageDefaults{}, s.Skoshi);
    const PrinterGeometry geometry = MakePrinterGeometry(PdfResolution, PdfResolution, page.width(), page.height(),
                                                         page.width(), page.height(), margins, landscape);
    const PrintRect rect = ComputePrintRect(geometry, s);

    PainterCanvas canvas(&writer, [&writer](const QString &title) { writer.setTitle(title); });
    canvas.beginDocument(DocumentTitle(printFormat));
    if (!canvas.isActive()) {
        file.cancelWriting();
        return failure(err, QStringLiteral("cannot write %1").arg(QDir::toNativeSeparators(pdfPath)));
    }
    const int pages = PageCount(ctx);
    for (int p = 0; p < pages; ++p) {
        if (p > 0)
            canvas.newPage();
        DrawPage(canvas, ctx, rect, p);
    }
    canvas.endDocument();
    if (!file.commit())
        return failure(err, QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(pdfPath), file.errorString()));
    out << QStringLiteral("%1: %2 page(s)\n").arg(QDir::toNativeSeparators(pdfPath)).arg(pages);
    out.flush();
    return 0;
}

} // namespace Tarnwick
