#include "printing/Headless.h"

#include "core/DayNumbers.h"
#include "core/MonthGrid.h"
#include "core/ProcessEnd.h"
#include "core/SafeSave.h"
#include "core/Settings.h"
#include "core/Startup.h"
#include "events/CalendarDocument.h"
#include "events/EventFile.h"
#include "printing/Organizer.h"
#include "printing/PainterCanvas.h"
#include "printing/PrintSetup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextStream>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <fcntl.h>
#include <qplatformdefs.h>
#include <unistd.h>

using namespace Core;

namespace Tarnwick {

namespace {

constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;
constexpr int PdfResolution = PrintDotsPerInch;
// Months the calendar can show; later ones would run the annual page past 3999.
constexpr int FirstPrintYear = 1700;
constexpr int LastPrintYear = 2999;

struct YearMonth {
    int year = 0, month = 0;
    int day = 0; // 0 when only the month was given
};

// YYYY-MM or YYYY-MM-DD (a real date); the day only has to be valid.
std::optional<YearMonth> parseMonth(const QString &text)
{
    // Anchored at both ends with fixed digit counts, so "2024-5" and "2024-05-1" are refused
    // rather than half read.
    static const QRegularExpression shape(QStringLiteral("^(\\d{4})-(\\d{2})(?:-(\\d{2}))?$"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int year = m.captured(1).toInt();
    const int month = m.captured(2).toInt();
    // A missing day is checked as the 1st, so one date test covers the month as well: "2024-13"
    // fails just as "2024-02-30" does.
    const int day = m.captured(3).isEmpty() ? 1 : m.captured(3).toInt();
    if (year < FirstPrintYear || year > LastPrintYear || DMYToStDate(day, month, year, 0) == BadDate)
        return std::nullopt;
    // The day goes back as 0, not as the 1 used for checking, so the caller can still tell a whole
    // month from its first day.
    return YearMonth{year, month, m.captured(3).isEmpty() ? 0 : day};
}

} // namespace

QString BackSideFileName(const QString &path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    // A name that is nothing but a dot and a suffix has no stem to put "-back" after: ".pdf"
    // becomes ".pdf-back", and "cards" becomes "cards-back".
    if (suffix.isEmpty() || info.fileName() == QLatin1Char('.') + suffix)
        return path + QStringLiteral("-back");
    // Works on the last suffix only and leaves the folder part as it was: "out/a.b.pdf" becomes
    // "out/a.b-back.pdf".
    return path.left(path.size() - suffix.size() - 1) + QStringLiteral("-back.") + suffix;
}

namespace {

// What is wrong with a path the PDF cannot be written to, in words.
QString outputProblem(const QString &path, const QString &systemReason)
{
    const QFileInfo info(path);
    const QString name = QDir::toNativeSeparators(path);
    const QString folder = QDir::toNativeSeparators(info.absolutePath());
    // The tests go from the most definite cause to the least, since a later message assumes the
    // earlier causes are ruled out. The system's own reason is used only when none of them
    // applies.
    if (info.isDir())
        return QStringLiteral("cannot write %1: it is a folder, not a file").arg(name);
    if (!QFileInfo(info.absolutePath()).exists())
        return QStringLiteral("cannot write %1: the folder %2 does not exist").arg(name, folder);
    if (!QFileInfo(info.absolutePath()).isDir())
        return QStringLiteral("cannot write %1: %2 is not a folder").arg(name, folder);
    if (info.exists() && !info.isWritable())
        return QStringLiteral("cannot write %1: the file is read-only").arg(name);
    // The new file is made beside the old one and renamed over it.
    return QStringLiteral("cannot write %1: no new file can be made in its folder %2 (%3)")
        .arg(name, folder, systemReason);
}

// Whether path is this program's standard output (/dev/stdout, or the pipe
// or file it names): the page count must not go into the PDF.
bool IsStandardOutput(const QString &path)
{
    QT_STATBUF target, standard;
    return QT_STAT(QFile::encodeName(path).constData(), &target) == 0 && QT_FSTAT(STDOUT_FILENO, &standard) == 0
           && target.st_dev == standard.st_dev && target.st_ino == standard.st_ino;
}

// One PDF file. A regular (or new) file is written through the safe save
// every file of the program uses (a temporary file of its own name pattern
// beside it, synced and renamed when complete, a link kept and the file's
// permissions too); a device or pipe is written in place, since renaming over
// it would put a plain file where the device was.
struct PdfOutput {
    QString path;
    bool inPlace;
    QFile file;
    std::unique_ptr<SafeSave> save;
    QPdfWriter *writer = nullptr;
    std::unique_ptr<PainterCanvas> canvas;
    QString error;
    bool readOnly = false;
    explicit PdfOutput(const QString &p) : path(p)
    {
        const QFileInfo info(p);
        inPlace = info.exists() && !info.isFile() && !info.isDir();
    }
    ~PdfOutput()
    {
        delete writer;
        cancel();
    }
    bool open()
    {
        if (QFileInfo(path).isDir()) {
            error = QString::fromLocal8Bit(std::strerror(EISDIR));
            return false;
        }
        if (!inPlace) {
            save = std::make_unique<SafeSave>(path);
            if (!save->open()) {
                error = save->errorString();
                return false;
            }
            // Not printed over, also where the system would allow it (root).
            if (EventFile::isReadOnly(path)) {
                readOnly = true;
                error = QStringLiteral("the file is read-only");
                cancel();
                return false;
            }
        }
        if (inPlace && NonFileKind(path) == QLatin1String("a pipe")) {
            // Opened plainly, a pipe that no program reads would keep the job waiting for ever.
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) {
                error = errno == ENXIO ? QStringLiteral("it is a pipe that no program reads")
                                       : QString::fromLocal8Bit(std::strerror(errno));
                return false;
            }
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
                ::close(fd);
                error = file.errorString();
                return false;
            }
            return true;
        }
        file.setFileName(inPlace ? path : save->tempFileName());
        if (!file.open(QIODevice::WriteOnly)) {
            error = file.errorString();
            return false;
        }
        return true;
    }
    // Every write error counts, also the last buffered bytes and the close.
    bool commit()
    {
        bool ok = file.error() == QFileDevice::NoError && file.flush();
        file.close();
        ok = ok && file.error() == QFileDevice::NoError;
        if (!ok) {
            error = file.errorString();
            cancel();
            return false;
        }
        if (save && !save->commit()) {
            error = save->errorString();
            return false;
        }
        return true;
    }
    // Whether the new file took the old one's place (also when only syncing
    // its folder failed afterwards).
    bool replaced() const { return save && save->replaced(); }
    void cancel()
    {
        file.close();
        if (save)
            save->cancel();
    }
    QString writeProblem() const { return QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(path), error); }
};

// A schedule or event file named on the command line that cannot be read.
QString inputProblem(const QString &kind, const QString &path)
{
    if (const QString what = NonFileKind(path); !what.isEmpty())
        return QStringLiteral("the %1 %2 is %3, not a file").arg(kind, QDir::toNativeSeparators(path), what);
    return QStringLiteral("the %1 %2 does not exist").arg(kind, QDir::toNativeSeparators(path));
}

// An output that is one of the files read: writing it would destroy the input.
QString sameFileProblem(const QString &output, const QString &kind, const QString &input)
{
    return QStringLiteral("%1 is the %2 %3, which is only read: choose another file for the PDF")
        .arg(QDir::toNativeSeparators(output), kind, QDir::toNativeSeparators(input));
}

// Returns the exit code so that a caller can report and leave in one statement. The usage text
// follows the problem here, while failure leaves it out, since repeating the syntax does not help
// when a job fails.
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

} // namespace

bool IsPrintCommand(const QStringList &arguments)
{
    // Whole arguments are compared at any position, so "--print=monthly" does not count as a print
    // command.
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
        "       tarnwick --print monthly|annual|organizer|wallet|folded --pdf FILE\n"
        "                [--ini SCHEDULE] [--events EVENTFILE]\n"
        "                [--from YYYY-MM[-DD]] [--to YYYY-MM[-DD]] [--paper letter|a4]\n"
        "                [--landscape] [--title TEXT]\n"
        "       tarnwick --help\n"
        "\n"
        "--print writes printed calendars to a PDF file without opening a window:\n"
        "  monthly          one page per month from --from to --to\n"
        "  annual           twelve months (six with Semi-Annual set) on one page from --from\n"
        "  organizer        one page per day from --from to --to (days; a month alone is all\n"
        "                   of it), widened to whole sheets, a blank back after an odd month end\n"
        "  wallet           ten pocket cards of six months from --from; the backs (the next\n"
        "                   six months) go to FILE with -back before its extension\n"
        "  folded           twelve-month foldable booklet from --from; first side to FILE,\n"
        "                   second side to FILE with -back before its extension\n"
        "  --pdf FILE       the PDF file to write (replaced when it exists)\n"
        "  --ini SCHEDULE   schedule file (default: the one in the data folder)\n"
        "  --events FILE    event file, only read (default: the one in the data folder)\n"
        "  --from MONTH     first month (default: this month)\n"
        "  --to MONTH       last month of a monthly printout, last day of an organizer\n"
        "                   (default: the first month)\n"
        "  --paper          letter or a4 (default: the default printer's paper, else the\n"
        "                   locale's: Letter in the US and Canada, A4 in most places)\n"
        "  --landscape      landscape pages (default: portrait)\n"
        "  --title TEXT     page title (default: the schedule file's Title; \"\" for none)\n"
        "  /X               no brand mark\n"
        "Events print only with Center Date off, at the size they have in the window\n"
        "saved with Settings > Save Settings: enlarge the window, Save Settings, print.\n"
        "With Start Maximized set the maximized window on the screen is used; without a\n"
        "screen the saved window size is, and a note says so.\n"
        "Exit status: 0 written, 1 the job failed, 2 the command line was wrong.\n");
}

int RunPrintCommand(const QStringList &arguments, const QString &currentDir, const QString &programPath,
                    const DataFolderCandidates &candidates, const PrintScreen &screen, QTextStream &out,
                    QTextStream &err)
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
            // "--pdf --events ev.cds" forgot the PDF's name; a file whose name
            // starts with "--" is given as "./--name".
            if (arguments[i + 1].startsWith(QLatin1String("--")))
                return usageError(err, QStringLiteral("%1 needs a value, not the option %2").arg(a, arguments[i + 1]));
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
    else if (format == QLatin1String("organizer"))
        printFormat = PrintOrganizer;
    else if (format == QLatin1String("wallet"))
        printFormat = PrintWallet;
    else if (format == QLatin1String("folded"))
        printFormat = PrintMonthly; // the foldable form of the monthly calendar
    else
        return usageError(err, QStringLiteral("--print needs monthly, annual, organizer, wallet or folded"));
    const bool folded = format == QLatin1String("folded");

    const QString pdf = values.value(QStringLiteral("--pdf"));
    if (pdf.isEmpty())
        return usageError(err, QStringLiteral("--pdf FILE is needed"));
    const QString pdfPath = CommandLineFilePath(pdf, currentDir);

    const QString paper = values.value(QStringLiteral("--paper")).toLower();
    if (values.contains(QStringLiteral("--paper")) && paper != QLatin1String("letter") && paper != QLatin1String("a4"))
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

    // The window's data folder and files; a file named with --ini, --events,
    // /I or /D must be there.
    DataLocations files = ComputeDataLocations(programPath, options, candidates);
    const auto named = [&](const char *option, const QString &switchFile) {
        const QString value = values.value(QLatin1String(option));
        return value.isEmpty() ? switchFile : CommandLineFilePath(value, currentDir);
    };
    // Schedule file: a missing default is all defaults.
    QString &ini = files.ScheduleFile;
    if (const QString given = named("--ini", options.CmdScheduleFile); !given.isEmpty()) {
        ini = given;
        if (!QFileInfo(ini).isFile())
            return failure(err, inputProblem(QStringLiteral("schedule file"), ini));
    }
    // Event file: only read, never written or created.
    QString &events = files.EventFile;
    if (const QString given = named("--events", options.CmdEventFile); !given.isEmpty()) {
        events = given;
        if (!QFileInfo(events).isFile())
            return failure(err, inputProblem(QStringLiteral("event file"), events));
    }

    // Left to the end of a process that ends without freeing (the command line).
    const auto keptDoc = ProcessEnd::makeKept<CalendarDocument>(options);
    CalendarDocument &doc = *keptDoc;
    doc.setLocations(files);
    if (!ini.isEmpty() && QFileInfo(ini).isFile()) {
        const DocResult loaded = doc.loadSettings(ini, true);
        if (!loaded.ok)
            return failure(err, loaded.error);
    }
    if (!doc.applySchedule())
        return failure(err, UnrecognizedStartDateMessage().replace(QLatin1Char('\n'), QLatin1Char(' ')));
    if (!events.isEmpty() && QFileInfo(events).isFile()) {
        const DocResult read = doc.readEvents(events);
        if (!read.ok)
            return failure(err, read.error);
    }
    const Settings &s = doc.settings();

    // The window the calendar would open: maximized on the desktop's screen
    // when StartMaximized is set and there is one, else the normal window of
    // the saved size. Its grid scales the printed numbers.
    PrintWindowFacts window;
    window.maximized = s.StartMaximized && screen.desktop;
    window.landscape = landscape;
    window.screenPixelsPerInch = screen.pixelsPerInch;
    window.screenGridHeight = PrintGridHeightOfWindow(window.maximized ? screen.availableHeight : s.FormHeight);
    if (s.StartMaximized && !screen.desktop)
        err << "tarnwick: Start Maximized is set but there is no screen: printed sizes follow the saved window ("
            << s.FormWidth << " x " << s.FormHeight << " pixels)\n";
    if (s.Autoscale) {
        CalendarDocument::ScreenLook look = doc.look();
        look.AutoHSize = AutoscaledSize(s.FormHeight, screen.height, s.MaxHFontSize);
        look.AutoDSize = AutoscaledSize(s.FormHeight, screen.height, s.MaxDFontSize);
        look.AutoCSize = AutoscaledSize(s.FormHeight, screen.height, s.MaxCFontSize);
        look.AutoMSize = AutoscaledSize(s.FormHeight, screen.height, s.MaxMFontSize);
        doc.setLook(look);
    }

    // The print options as the window takes them from a schedule file, with
    // the command line's format, months and title.
    doc.takePrintFlagsFromSettings(window.maximized);
    PrintJobSettings job = doc.printJob();
    job.PrintFormat = printFormat;
    job.FromMonth = from.month;
    job.FromYear = from.year;
    job.ToMonth = to.month;
    job.ToYear = to.year;
    // The organizer's range in days: a month alone means all of it.
    job.OrganizerFrom = DMYToStDate(from.day > 0 ? from.day : 1, from.month, from.year, 0);
    job.OrganizerTo = DMYToStDate(to.day > 0 ? to.day : DaysInMonth(to.month, to.year, 0), to.month, to.year, 0);
    job.PrnFoldedCal = folded;
    if (values.contains(QStringLiteral("--title")))
        job.Title = values.value(QStringLiteral("--title"));
    doc.setPrintJob(job);

    PrintContext ctx = MakePrintContext(doc, window);
    // The per-format questions are answered as the settings say: no question is asked.
    AnswerFormatQuestions(ctx, {});
    // Messages go to stderr once each; the paper prompt is not asked.
    QStringList told;
    ctx.notify = [&told](const QString &text) {
        if (!told.contains(text))
            told << text;
    };
    const auto flushTold = [&] {
        for (const QString &text : told)
            err << "tarnwick: " << QString(text).replace(QLatin1Char('\r'), QLatin1Char(' ')) << "\n";
        err.flush();
    };

    if (printFormat == PrintOrganizer) {
        const OrganizerRange range = WidenOrganizerRange(ctx.job.OrganizerFrom, ctx.job.OrganizerTo);
        if (range.reset) {
            const auto text = [](StDate d) { return StDateToDMY(d); };
            const DMY f = text(ctx.job.OrganizerFrom), t = text(ctx.job.OrganizerTo);
            return failure(err, QStringLiteral("%1: the organizer range %2-%3-%4 .. %5-%6-%7 runs backwards")
                                    .arg(QString::fromLatin1(ResetOrganizerDatesMessage))
                                    .arg(f.year).arg(f.month, 2, 10, QLatin1Char('0')).arg(f.day, 2, 10, QLatin1Char('0'))
                                    .arg(t.year).arg(t.month, 2, 10, QLatin1Char('0')).arg(t.day, 2, 10, QLatin1Char('0')));
        }
    }

    // Without --paper, the paper File > Print starts on.
    const QPageSize pageSize = paper == QLatin1String("a4")       ? QPageSize(QPageSize::A4)
                               : paper == QLatin1String("letter") ? QPageSize(QPageSize::Letter)
                                                                  : DefaultPaper(screen.printerPaper, QLocale());
    const auto open = [&](PdfOutput &o) {
        if (!o.open())
            return false;
        o.writer = new QPdfWriter(&o.file);
        o.writer->setResolution(PdfResolution);
        o.writer->setCreator(QStringLiteral("Tarnwick"));
        o.writer->setPageLayout(QPageLayout(pageSize, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
        QPdfWriter *w = o.writer;
        o.canvas = std::make_unique<PainterCanvas>(w, [w](const QString &title) { w->setTitle(title); });
        return true;
    };
    const bool twoSided = TwoSidedJob(ctx.job);
    // The inputs stay as they are: no output may be one of them, under any name.
    QStringList outputs{pdfPath};
    if (twoSided)
        outputs << BackSideFileName(pdfPath);
    for (const QString &output : outputs) {
        for (const auto &[kind, input] : {std::pair{QStringLiteral("schedule file"), ini},
                                          std::pair{QStringLiteral("event file"), events}}) {
            if (IsSameFile(output, input)) {
                err << "tarnwick: " << sameFileProblem(output, kind, input) << "\n";
                err.flush();
                return ExitUsage;
            }
        }
    }
    PdfOutput first(pdfPath);
    // The back goes beside the front; a device has no "beside".
    if (twoSided && first.inPlace)
        return failure(err, QStringLiteral("cannot write %1: two-sided printouts need a plain file, their back side "
                                           "goes beside it")
                                .arg(QDir::toNativeSeparators(pdfPath)));
    std::unique_ptr<PdfOutput> second;
    if (!open(first))
        return failure(err, first.readOnly || first.inPlace ? first.writeProblem() : outputProblem(pdfPath, first.error));
    if (twoSided) {
        second = std::make_unique<PdfOutput>(BackSideFileName(pdfPath));
        if (!open(*second)) {
            first.cancel();
            return failure(err, second->readOnly ? second->writeProblem() : outputProblem(second->path, second->error));
        }
    }
    const QSize page(first.writer->width(), first.writer->height());
    // A PDF has no unprintable border; the margins are the halved one-inch
    // defaults a page-setup dialog starts from.
    const PageMargins margins = ResetPageSetupMargins(DesignPageMargins, PrinterPageDefaults{}, s.Skoshi);
    const PrinterGeometry geometry = MakePrinterGeometry(PdfResolution, PdfResolution, page.width(), page.height(),
                                                         page.width(), page.height(), margins, landscape);

    PrintFormatPages(ctx, geometry, *first.canvas, second ? *second->canvas : *first.canvas);
    const bool active = !first.canvas->beginFailed() && !(second && second->canvas->beginFailed());
    flushTold();
    if (!active) {
        first.cancel();
        if (second)
            second->cancel();
        return failure(err, QStringLiteral("cannot write %1").arg(QDir::toNativeSeparators(pdfPath)));
    }
    // The back is committed first: a front without its back is never left behind.
    // A back in place whose folder could not be synced still gets its front.
    QString backProblem;
    if (second && !second->commit()) {
        backProblem = second->writeProblem();
        if (!second->replaced()) {
            first.cancel();
            return failure(err, backProblem);
        }
    }
    if (!first.commit()) {
        if (second && !first.replaced())
            QFile::remove(second->path);
        return failure(err, first.writeProblem());
    }
    if (!backProblem.isEmpty())
        return failure(err, backProblem);
    QTextStream &report = first.inPlace && IsStandardOutput(pdfPath) ? err : out;
    report << QStringLiteral("%1: %2 page(s)\n").arg(QDir::toNativeSeparators(pdfPath)).arg(first.canvas->pages());
    if (second)
        report << QStringLiteral("%1: %2 page(s)\n").arg(QDir::toNativeSeparators(second->path)).arg(second->canvas->pages());
    report.flush();
    return 0;
}

} // namespace Tarnwick
