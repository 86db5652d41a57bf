#include "printing/PrintCommandLine.h"

#include "core/CommandLineOptions.h"
#include "core/DayNumbers.h"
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
#include <QLocale>
#include <QPageLayout>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextStream>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <fcntl.h>
#include <qplatformdefs.h>
#include <unistd.h>

using namespace Core;

namespace Tarnwick {

namespace {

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
    static const QRegularExpression shape(QStringLiteral("^(\\d{4})-(\\d{2})(?:-(\\d{2}))?$"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int year = m.captured(1).toInt();
    const int month = m.captured(2).toInt();
    const int day = m.captured(3).isEmpty() ? 1 : m.captured(3).toInt();
    if (year < FirstPrintYear || year > LastPrintYear || DMYToStDate(day, month, year, 0) == BadDate)
        return std::nullopt;
    return YearMonth{year, month, m.captured(3).isEmpty() ? 0 : day};
}

} // namespace

QString BackSideFileName(const QString &path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    if (suffix.isEmpty() || info.fileName() == QLatin1Char('.') + suffix)
        return path + QStringLiteral("-back");
    return path.left(path.size() - suffix.size() - 1) + QStringLiteral("-back.") + suffix;
}

namespace {

// What is wrong with a path the PDF cannot be written to, in words.
QString outputProblem(const QString &path, const QString &systemReason)
{
    const QFileInfo info(path);
    const QString name = QDir::toNativeSeparators(path);
    const QString folder = QDir::toNativeSeparators(info.absolutePath());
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

constexpr std::array<std::string_view, 1> PrintJob{"--print"};

// Any argument that is not a "--" option is the window's (/X, /D, /I, ...).
const CommandLineJobs &printJobs()
{
    static const CommandLineJobs jobs{.program = TarnwickOptionTable(), .jobs = PrintJob};
    return jobs;
}

int usageError(QTextStream &err, const QString &problem) { return CommandLineUsageError(printJobs(), err, problem); }
int failure(QTextStream &err, const QString &message) { return CommandLineFailure(printJobs(), err, message); }

} // namespace

bool IsPrintCommand(const QStringList &arguments)
{
    return NamesJob(printJobs(), arguments) || arguments.contains(QLatin1String("--help"));
}

namespace {

// What a --print command line asks for.
struct PrintCommand {
    int format = PrintMonthly;
    bool folded = false;
    QString pdfPath;
    QString paper; // "letter", "a4", or empty: the paper File > Print starts on
    bool landscape = false;
    bool myDuty = false;
    YearMonth from, to;
    std::optional<QString> title;
    QString ini, events;   // named with --ini and --events (or /I and /D), else empty
    StartupOptions window; // the calendar's own /X style switches
};

// The command line read into `command`: -1 when it is right, else the exit status.
int parsePrintCommand(const QStringList &arguments, const QString &currentDir, PrintCommand &command,
                      QTextStream &out, QTextStream &err)
{
    const JobCommandLine line = ParseJobCommandLine(printJobs(), arguments);
    if (line.help)
        return CommandLineJobHelp(printJobs(), out);
    if (!line.problem.isEmpty())
        return usageError(err, line.problem);
    command.window = ParseCommandLine(line.windowArguments, currentDir);
    command.landscape = line.has(u"--landscape");
    command.myDuty = line.has(u"--my-duty");

    const QString format = line.value(QStringLiteral("--print")).toLower();
    if (format == QLatin1String("monthly"))
        command.format = PrintMonthly;
    else if (format == QLatin1String("annual"))
        command.format = PrintAnnual;
    else if (format == QLatin1String("organizer"))
        command.format = PrintOrganizer;
    else if (format == QLatin1String("wallet"))
        command.format = PrintWallet;
    else if (format == QLatin1String("folded"))
        command.format = PrintMonthly; // the foldable form of the monthly calendar
    else
        return usageError(err, QStringLiteral("--print needs monthly, annual, organizer, wallet or folded"));
    command.folded = format == QLatin1String("folded");

    const QString pdf = line.value(QStringLiteral("--pdf"));
    if (pdf.isEmpty())
        return usageError(err, QStringLiteral("--pdf FILE is needed"));
    command.pdfPath = CommandLineFilePath(pdf, currentDir);

    const QString paper = line.value(QStringLiteral("--paper")).toLower();
    if (line.has(u"--paper") && paper != QLatin1String("letter") && paper != QLatin1String("a4"))
        return usageError(err, QStringLiteral("--paper must be letter or a4"));
    command.paper = paper;

    const DMY now = StDateToDMY(TodayStDate());
    command.from = YearMonth{now.year, now.month};
    if (line.has(u"--from")) {
        const auto m = parseMonth(line.value(QStringLiteral("--from")));
        if (!m)
            return usageError(err, QStringLiteral("--from must be a month YYYY-MM or a date YYYY-MM-DD in %1..%2")
                                       .arg(FirstPrintYear).arg(LastPrintYear));
        command.from = *m;
    }
    command.to = command.from;
    if (line.has(u"--to")) {
        const auto m = parseMonth(line.value(QStringLiteral("--to")));
        if (!m)
            return usageError(err, QStringLiteral("--to must be a month YYYY-MM or a date YYYY-MM-DD in %1..%2")
                                       .arg(FirstPrintYear).arg(LastPrintYear));
        command.to = *m;
    }
    if (line.has(u"--title"))
        command.title = line.value(QStringLiteral("--title"));
    const auto named = [&](const char *option, const QString &switchFile) {
        const QString value = line.value(QLatin1String(option));
        return value.isEmpty() ? switchFile : CommandLineFilePath(value, currentDir);
    };
    command.ini = named("--ini", command.window.CmdScheduleFile);
    command.events = named("--events", command.window.CmdEventFile);
    return -1;
}

// The files the job reads, into `doc`: the window's data folder and files;
// a file named with --ini, --events, /I or /D must be there. -1 when they
// are read, else the exit status.
int readPrintFiles(const PrintCommand &command, DataLocations &files, CalendarDocument &doc, QTextStream &err)
{
    // Schedule file: a missing default is all defaults.
    QString &ini = files.ScheduleFile;
    if (const QString &given = command.ini; !given.isEmpty()) {
        ini = given;
        if (!QFileInfo(ini).isFile())
            return failure(err, inputProblem(QStringLiteral("schedule file"), ini));
    }
    // Event file: only read, never written or created.
    QString &events = files.EventFile;
    if (const QString &given = command.events; !given.isEmpty()) {
        events = given;
        if (!QFileInfo(events).isFile())
            return failure(err, inputProblem(QStringLiteral("event file"), events));
    }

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
    // The marks asked for come from the member's plan: one that cannot be
    // used fails the job rather than print pages without them.
    if (command.myDuty) {
        if (const DocResult plan = doc.readMemberPlan(); !plan.ok)
            return failure(err, plan.error);
        if (doc.memberDuty().isEmpty())
            err << "tarnwick: --my-duty: there is no duty plan (" << QDir::toNativeSeparators(doc.memberPlanPath())
                << "), so the pages carry no marks\n";
    }
    return -1;
}

PrintWindowFacts printWindow(CalendarDocument &doc, const PrintCommand &command, const PrintScreen &screen,
                             QTextStream &err)
{
    const bool landscape = command.landscape;
    const Settings &s = doc.settings();
    PrintWindowFacts window;
    // The window the calendar would open: maximized on the desktop's screen
    // when StartMaximized is set and there is one, else the normal window of
    // the saved size. Its grid scales the printed numbers.
    window.maximized = s.StartMaximized && screen.desktop;
    window.landscape = landscape;
    window.screenPixelsPerInch = screen.pixelsPerInch;
    window.screenGridHeight = PrintGridHeightOfWindow(window.maximized ? screen.availableHeight : s.FormHeight);
    if (s.StartMaximized && !screen.desktop)
        err << "tarnwick: Start Maximized is set but there is no screen: printed sizes follow the saved window ("
            << s.FormWidth << " x " << s.FormHeight << " pixels)\n";
    if (s.Autoscale)
        doc.fitAutoscaledLook(s.FormHeight, screen.height);
    return window;
}

void setPrintJob(CalendarDocument &doc, const PrintCommand &command, const PrintWindowFacts &window)
{
    const int printFormat = command.format;
    const bool folded = command.folded;
    const YearMonth from = command.from, to = command.to;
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
    // Scripts get the marks they ask for, whatever the window's switch.
    job.PrnMyDuty = command.myDuty;
    if (command.title)
        job.Title = *command.title;
    doc.setPrintJob(job);
}

// The pages into the PDF file (and the second side beside it); the notes
// told while drawing go out by `flushTold`.
int writePdfs(PrintContext &ctx, const PrintCommand &command, const Settings &s, const DataLocations &files,
              const QPageSize &printerPaper, const std::function<void()> &flushTold, QTextStream &out,
              QTextStream &err)
{
    const bool landscape = command.landscape;
    const QString &pdfPath = command.pdfPath;
    const QString &ini = files.ScheduleFile;
    const QString &events = files.EventFile;
    // Without --paper, the paper File > Print starts on.
    const QPageSize pageSize = command.paper == QLatin1String("a4")       ? QPageSize(QPageSize::A4)
                               : command.paper == QLatin1String("letter") ? QPageSize(QPageSize::Letter)
                                                                          : DefaultPaper(printerPaper, QLocale());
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
                return CommandLineRefused(printJobs(), err, sameFileProblem(output, kind, input));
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

int runPrint(const PrintCommand &command, const QString &programPath, const DataFolderCandidates &candidates,
             const PrintScreen &screen, QTextStream &out, QTextStream &err)
{
    DataLocations files = ComputeDataLocations(programPath, command.window, candidates);
    // Left to the end of a process that ends without freeing (the command line).
    const auto keptDoc = ProcessEnd::makeKept<CalendarDocument>(command.window);
    CalendarDocument &doc = *keptDoc;
    if (const int status = readPrintFiles(command, files, doc, err); status >= 0)
        return status;
    const PrintWindowFacts window = printWindow(doc, command, screen, err);
    setPrintJob(doc, command, window);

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

    if (command.format == PrintOrganizer) {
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

    return writePdfs(ctx, command, doc.settings(), files, screen.printerPaper, flushTold, out, err);
}

} // namespace

int RunPrintCommand(const QStringList &arguments, const QString &currentDir, const QString &programPath,
                    const DataFolderCandidates &candidates, const PrintScreen &screen, QTextStream &out,
                    QTextStream &err)
{
    PrintCommand command;
    if (const int status = parsePrintCommand(arguments, currentDir, command, out, err); status >= 0)
        return status;
    return runPrint(command, programPath, candidates, screen, out, err);
}

} // namespace Tarnwick
