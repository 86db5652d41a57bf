#include "events/IcsCommandLine.h"

#include "core/Clock.h"
#include "core/CommandLineOptions.h"
#include "core/DayNumbers.h"
#include "core/ProcessEnd.h"
#include "core/Startup.h"
#include "events/EventAccess.h"
#include "events/EventFile.h"
#include "events/HoursCommandLine.h"
#include "events/IcsExport.h"
#include "events/IcsImport.h"
#include "events/MyDutyExport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimeZone>

#include <array>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

using namespace Core;

namespace Tarnwick {

namespace {

// The window's file switches: "/D" or "-D" (also "/F") and "/I", a letter of
// either case, the file right after it.
bool IsFileSwitch(const QString &arg)
{
    if (arg.size() < 2 || (arg[0] != QLatin1Char('/') && arg[0] != QLatin1Char('-')))
        return false;
    const QChar letter = arg[1].toUpper();
    return letter == QLatin1Char('D') || letter == QLatin1Char('F') || letter == QLatin1Char('I');
}

constexpr std::array<std::string_view, 2> IcsJobs{"--import-ics", "--export-ics"};

const CommandLineJobs &icsJobs()
{
    static const CommandLineJobs jobs{.program = TarnwickOptionTable(),
                                      .jobs = IcsJobs,
                                      .takesWindowArgument = IsFileSwitch,
                                      .emptyValues = false,
                                      .jobRequired = true,
                                      .oneLineFailures = true};
    return jobs;
}

int usageError(QTextStream &err, const QString &problem) { return CommandLineUsageError(icsJobs(), err, problem); }
int failure(QTextStream &err, const QString &message) { return CommandLineFailure(icsJobs(), err, message); }

// How long standard input may stay silent: a pipe nobody writes to would
// otherwise keep the import waiting for ever.
constexpr int StandardInputIdleMs = 10000;

// The iCalendar file to import: "-" or the program's own standard input is
// read from there, with a time limit; anything else must be a regular file
// (a pipe without a writer would block the open itself).
bool ReadIcsInput(const QString &value, const QString &path, Ics::Calendar &calendar, QString *error)
{
    const bool standardInput = value == QLatin1String("-") || IsSameFile(path, QStringLiteral("/dev/stdin"));
    if (!standardInput) {
        if (const QString what = NonFileKind(path); !what.isEmpty()) {
            *error = QStringLiteral("cannot read %1: it is %2, not a file (give - to read standard input)")
                         .arg(QDir::toNativeSeparators(path), what);
            return false;
        }
        return Ics::ReadFile(path, calendar, error);
    }
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&p, 1, StandardInputIdleMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            *error = QStringLiteral("nothing came on standard input for %1 seconds").arg(StandardInputIdleMs / 1000);
            return false;
        }
        const ssize_t n = ready < 0 ? -1 : ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = QStringLiteral("cannot read standard input: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
        if (bytes.size() > Ics::MaxFileBytes) {
            *error = QStringLiteral("standard input is too large to import (more than %1 MB).").arg(Ics::MaxFileBytes >> 20);
            return false;
        }
    }
    QString why;
    if (!Ics::Parse(bytes, calendar, &why)) {
        *error = QStringLiteral("standard input: ") + why;
        return false;
    }
    return true;
}

// YYYY-MM-DD within the years an import or export may cover.
StDate parseDay(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        return BadDate;
    const int year = m.captured(1).toInt();
    if (year < Ics::FirstYear || year > Ics::LastYear)
        return BadDate;
    return DMYToStDate(m.captured(3).toInt(), m.captured(2).toInt(), year, 0);
}

} // namespace

bool IsIcsCommand(const QStringList &arguments) { return NamesJob(icsJobs(), arguments); }

namespace {

// What an --import-ics or --export-ics command line asks for.
struct IcsCommand {
    bool importing = false;
    QString icsValue; // as given: "-" is standard input
    QString ics;      // its path
    QString events;   // named with --events or /D, else empty
    StDate from = BadDate, to = BadDate;
    QTimeZone zone = QTimeZone::systemTimeZone();
    StartupOptions window; // the window's /D and /I
    bool myDuty = false;   // the member's working days instead of the events
    QString ini, member;   // with myDuty: named with --ini and --member, else empty
};

// The command line read into `command`: -1 when it is right, else the exit status.
int parseIcsCommand(const QStringList &arguments, const QString &currentDir, IcsCommand &command, QTextStream &out,
                    QTextStream &err)
{
    const JobCommandLine line = ParseJobCommandLine(icsJobs(), arguments);
    if (line.help)
        return CommandLineJobHelp(icsJobs(), out);
    if (!line.problem.isEmpty())
        return usageError(err, line.problem);
    command.importing = line.job == QLatin1String("--import-ics");
    command.myDuty = line.has(u"--my-duty");
    if (command.myDuty && line.has(u"--events"))
        return usageError(err, QStringLiteral("--events is not read with --my-duty (the plan and the schedule are)"));
    for (const char *option : {"--member", "--ini"}) {
        if (!command.myDuty && line.has(QString::fromLatin1(option)))
            return usageError(err, QStringLiteral("%1 goes with --my-duty").arg(QLatin1String(option)));
    }
    command.icsValue = line.value(line.job);
    command.ics = CommandLineFilePath(command.icsValue, currentDir);

    const StDate today = TodayStDate();
    auto [from, to] = command.importing ? Ics::DefaultImportRange(today) : Ics::DefaultExportRange(today);
    for (const auto &[option, target] : {std::pair{QStringLiteral("--from"), &from}, std::pair{QStringLiteral("--to"), &to}}) {
        if (!line.has(option))
            continue;
        *target = parseDay(line.value(option));
        if (*target == BadDate)
            return usageError(err, QStringLiteral("%1 must be a date YYYY-MM-DD in %2..%3")
                                       .arg(option).arg(Ics::FirstYear).arg(Ics::LastYear));
    }
    if (from > to)
        return usageError(err, QStringLiteral("--from must not be after --to"));
    command.from = from;
    command.to = to;

    if (line.has(u"--zone")) {
        command.zone = QTimeZone(line.value(QStringLiteral("--zone")).toUtf8());
        if (!command.zone.isValid())
            return CommandLineRefused(icsJobs(), err, QStringLiteral("unknown time zone %1 (give a name such as Europe/Berlin or UTC)")
                                                          .arg(line.value(QStringLiteral("--zone"))));
    }
    command.window = ParseCommandLine(line.windowArguments, currentDir);
    command.events = CommandLineFilePath(line.value(QStringLiteral("--events")), currentDir);
    if (command.events.isEmpty())
        command.events = command.window.CmdEventFile;
    command.ini = CommandLineFilePath(line.value(QStringLiteral("--ini")), currentDir);
    command.member = CommandLineFilePath(line.value(QStringLiteral("--member")), currentDir);
    return -1;
}

// --export-ics --my-duty: the plan over the schedule, both only read.
int runMyDuty(const IcsCommand &command, const QString &programPath, const DataFolderCandidates &candidates,
              QTextStream &out, QTextStream &err)
{
    MemberJobFiles files;
    QString error;
    if (!ReadMemberJobFiles(command.ini, command.member, command.window, programPath, candidates, files, &error))
        return failure(err, error);
    const QString shownIcs = QDir::toNativeSeparators(command.ics);
    const MemberDuty duty(files.plan, files.schedule);
    int written = 0, days = 0;
    bool refused = false;
    if (!MyDuty::ExportDuty(duty, command.from, command.to, command.ics,
                            {{QStringLiteral("plan"), files.member}, {QStringLiteral("schedule file"), files.ini}},
                            Clock::now(), &written, &days, &error, &refused))
        return refused ? CommandLineRefused(icsJobs(), err, error) : failure(err, error);
    // A day with a shift and overtime is one working day of two events.
    out << QStringLiteral("%1: %2 event(s) on %3 working day(s) written\n").arg(shownIcs).arg(written).arg(days);
    out.flush();
    return 0;
}

int runIcs(const IcsCommand &command, const QString &programPath, const DataFolderCandidates &candidates,
           QTextStream &out, QTextStream &err)
{
    const bool importing = command.importing;
    const QString &icsValue = command.icsValue;
    const QString &ics = command.ics;
    const StDate today = TodayStDate();
    const StDate from = command.from, to = command.to;
    const QTimeZone &zone = command.zone;

    // The window's event file, found as the window finds it, unless one is named.
    QString events = command.events;
    if (events.isEmpty()) {
        events = ComputeDataLocations(programPath, command.window, candidates).EventFile;
        if (events.isEmpty())
            return failure(err, QStringLiteral("no data folder holds an event file; give --events"));
    }
    const QString shownEvents = QDir::toNativeSeparators(events);
    const QString shownIcs = QDir::toNativeSeparators(ics);

    if (const QString what = NonFileKind(events); !what.isEmpty())
        return failure(err, QStringLiteral("the event file %1 is %2, not a file").arg(shownEvents, what));
    if (!importing && IsSameFile(ics, events)) {
        return CommandLineRefused(icsJobs(), err,
                                  QStringLiteral("%1 is the event file %2, which is only read: choose another file for "
                                                 "the export")
                                      .arg(shownIcs, shownEvents));
    }

    // Left to the end of a process that ends without freeing (the command line).
    const auto keptStore = ProcessEnd::makeKept<EventStore>();
    EventStore &store = *keptStore;
    const bool eventsExist = QFileInfo(events).isFile();
    if (eventsExist) {
        QString error;
        if (!store.openFile(events, &error))
            return failure(err, error);
    } else if (!importing) {
        return failure(err, QStringLiteral("the event file %1 does not exist").arg(shownEvents));
    }

    if (!importing) {
        int written = 0;
        QString error;
        if (!Ics::ExportFile(EventsInRange(store, from, to), ics, QStringLiteral("Tarnwick"), Clock::now(), &written,
                             &error))
            return failure(err, error);
        out << QStringLiteral("%1: %2 event(s) written\n").arg(shownIcs).arg(written);
        out.flush();
        return 0;
    }

    if (eventsExist && EventFile::isReadOnly(events))
        return failure(err, EventFile::readOnlyMessage(events));
    const auto keptCalendar = ProcessEnd::makeKept<Ics::Calendar>();
    Ics::Calendar &calendar = *keptCalendar;
    QString error;
    if (!ReadIcsInput(icsValue, ics, calendar, &error))
        return failure(err, error);
    Ics::ImportOptions options;
    options.from = from;
    options.to = to;
    options.priority = QLatin1String(NewEventPriority);
    options.userZone = zone;
    const Ics::ImportResult result = Ics::Collect(calendar, store, options);
    if (!result.ok)
        return failure(err, QFileInfo(ics).fileName() + QStringLiteral(": ") + result.error);
    if (!result.records.empty()) {
        if (eventsExist) {
            // The file as it was, beside it, before it is replaced.
            if (!SaveBackup(store, events, today, &error))
                return failure(err, error);
        } else {
            // A new event file starts with its creation marker, as at start-up.
            store.setFileName(events);
            store.insertRecord(CreationMarker(events, today));
        }
        Ics::Apply(store, result);
        // What another program wrote to the file since it was read is kept.
        if (!store.writeOwnFile(&error))
            return failure(err, error);
    }
    out << QStringLiteral("%1: %2\n").arg(shownEvents, Ics::SummaryText(result));
    if (const DiskChanges &taken = store.lastDiskChanges(); taken.any())
        out << taken.text(events) << u'\n';
    out.flush();
    return 0;
}

} // namespace

int RunIcsCommand(const QStringList &arguments, const QString &currentDir, const QString &programPath,
                  const DataFolderCandidates &candidates, QTextStream &out, QTextStream &err)
{
    IcsCommand command;
    if (const int status = parseIcsCommand(arguments, currentDir, command, out, err); status >= 0)
        return status;
    if (command.myDuty)
        return runMyDuty(command, programPath, candidates, out, err);
    return runIcs(command, programPath, candidates, out, err);
}

} // namespace Tarnwick
