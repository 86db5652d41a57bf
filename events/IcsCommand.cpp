/*
 * Imports an iCalendar file into an event file, or exports events to one, from the command line,
 * and returns the exit status. RunIcsCommand settles options, dates, time zone and file names
 * first, so a mistake in them ends the job before an event file is opened. An export then reads
 * the store and writes the range asked for. An import parses the whole input, collects what is
 * new, makes a backup of an existing event file, and only then changes the store and writes it.
 */
#include "events/IcsCommand.h"

#include "core/Clock.h"
#include "core/DayNumbers.h"
#include "core/ProcessEnd.h"
#include "core/Startup.h"
#include "events/EventAccess.h"
#include "events/EventFile.h"
#include "events/IcsExport.h"
#include "events/IcsImport.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimeZone>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

using namespace Core;

namespace Tarnwick {

namespace {

// IcsUsage tells the user these numbers, so they and its text must change together.
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// Returns the status so that a caller can report and leave in one statement.
int usageError(QTextStream &err, const QString &problem)
{
    err << "tarnwick: " << problem << "\n" << IcsUsage();
    err.flush();
    return ExitUsage;
}

// The window's file switches: "/D" or "-D" (also "/F") and "/I", a letter of
// either case, the file right after it.
bool IsFileSwitch(const QString &arg)
{
    // Only the first two characters decide, so "/Devents.cds" and a bare "-d" both match.
    // "--events" does not, its second character being a dash, which lets RunIcsCommand ask this
    // before it looks for its own options.
    if (arg.size() < 2 || (arg[0] != QLatin1Char('/') && arg[0] != QLatin1Char('-')))
        return false;
    const QChar letter = arg[1].toUpper();
    return letter == QLatin1Char('D') || letter == QLatin1Char('F') || letter == QLatin1Char('I');
}

// How long standard input may stay silent: a pipe nobody writes to would
// otherwise keep the import waiting for ever.
constexpr int StandardInputIdleMs = 10000;

// The iCalendar file to import: "-" or the program's own standard input is
// read from there, with a time limit; anything else must be a regular file
// (a pipe without a writer would block the open itself).
bool ReadIcsInput(const QString &value, const QString &path, Ics::Calendar &calendar, QString *error)
{
    // The test for "-" uses the value as typed, because path has already been made into a file
    // name. A real file called "-" can still be given as "./-".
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
        // The limit holds for each wait, not for the whole input: a slow sender may take minutes
        // as long as no gap reaches 10000 ms. A writer that closes its end also wakes the poll,
        // and the read then returns 0.
        const int ready = ::poll(&p, 1, StandardInputIdleMs);
        // A signal is no failure; the wait starts again with the full limit.
        if (ready < 0 && errno == EINTR)
            continue;
        // Silence ends the import even when part of the calendar has arrived, so a cut-off input
        // is not parsed as if it were whole.
        if (ready == 0) {
            *error = QStringLiteral("nothing came on standard input for %1 seconds").arg(StandardInputIdleMs / 1000);
            return false;
        }
        // A failed poll is turned into a failed read, so both share the message below, with errno
        // still the one that poll set.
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
        // Tested after each piece, so at most one buffer of 65536 bytes is held beyond the limit.
        // Input of exactly the limit is accepted. The shift by 20 turns bytes into megabytes for
        // the message.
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

// Messages made for a window can have several lines; on the command line each failure is kept to
// one. The replacement works on a copy, as message is const.
int failure(QTextStream &err, const QString &message)
{
    err << "tarnwick: " << QString(message).replace(QLatin1Char('\n'), QLatin1Char(' ')) << "\n";
    err.flush();
    return ExitFailed;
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
    // The pattern and the year test let a day such as 2024-02-31 through, so judging day and month
    // is left to this call. It takes day, month and year, the reverse of the order in the text.
    return DMYToStDate(m.captured(3).toInt(), m.captured(2).toInt(), year, 0);
}

} // namespace

// Looks at the whole list, wherever the option stands. Both options together also count as this
// command, and RunIcsCommand then refuses them with the usage text.
bool IsIcsCommand(const QStringList &arguments)
{
    return arguments.contains(QLatin1String("--import-ics")) || arguments.contains(QLatin1String("--export-ics"));
}

QString IcsUsage()
{
    // The default ranges described here come from DefaultImportRange and DefaultExportRange in
    // RunIcsCommand; a change there needs one in this text.
    return QStringLiteral(
        "       tarnwick --import-ics FILE [--events EVENTFILE] [--from YYYY-MM-DD] [--to YYYY-MM-DD]\n"
        "                             [--zone ZONE]\n"
        "       tarnwick --export-ics FILE [--events EVENTFILE] [--from YYYY-MM-DD] [--to YYYY-MM-DD]\n"
        "\n"
        "--import-ics adds the events of an iCalendar file (- for standard input) to\n"
        "  the event file (default: the window's, or the one /D<events> names),\n"
        "  repeats expanded from --from to --to (default: this year and next); events\n"
        "  already there are not added again. The event file is backed up beside it\n"
        "  (tkbakYYYYMMDD.cds) before it is written.\n"
        "  Timed events are shown on the clock of --zone (a zone name such as\n"
        "  Europe/Berlin; default: this computer's zone); floating times as written.\n"
        "--export-ics writes the events from --from to --to (default: this year) to an\n"
        "  iCalendar file, one all-day event each; the event file is only read.\n"
        "Exit status: 0 done, 1 the job failed, 2 the command line was wrong.\n");
}

int RunIcsCommand(const QStringList &arguments, const QString &currentDir, const QString &programPath,
                  const DataFolderCandidates &candidates, QTextStream &out, QTextStream &err)
{
    static const QStringList valueOptions = {QStringLiteral("--import-ics"), QStringLiteral("--export-ics"),
                                             QStringLiteral("--events"), QStringLiteral("--from"),
                                             QStringLiteral("--to"), QStringLiteral("--zone")};
    QHash<QString, QString> values;
    QStringList switches; // the window's /D and /I
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (IsFileSwitch(a)) {
            switches << a;
            continue;
        }
        if (!valueOptions.contains(a))
            return usageError(err, QStringLiteral("unknown argument %1").arg(a));
        // An empty value is refused because further down an empty path means that the option was
        // not given.
        if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty())
            return usageError(err, QStringLiteral("%1 needs a value").arg(a));
        // A forgotten value would take the next option's name; a file whose
        // name starts with "--" is given as "./--name".
        if (arguments[i + 1].startsWith(QLatin1String("--")))
            return usageError(err, QStringLiteral("%1 needs a value, not the option %2").arg(a, arguments[i + 1]));
        // Stepping over the value keeps it from being read as an argument of its own. In
        // "--import-ics /data/x.ics" the path begins with "/d" and would otherwise pass for a file
        // switch. An option given twice keeps its last value.
        values.insert(a, arguments[++i]);
    }
    const bool importing = values.contains(QStringLiteral("--import-ics"));
    // The two are equal both when neither option was given and when both were, so one comparison
    // catches the two mistakes.
    if (importing == values.contains(QStringLiteral("--export-ics")))
        return usageError(err, QStringLiteral("give either --import-ics or --export-ics"));
    const QString icsValue = values.value(importing ? QStringLiteral("--import-ics") : QStringLiteral("--export-ics"));
    const QString ics = CommandLineFilePath(icsValue, currentDir);

    const StDate today = TodayStDate();
    // The defaults go in first and each option replaces only its own end of the range.
    auto [from, to] = importing ? Ics::DefaultImportRange(today) : Ics::DefaultExportRange(today);
    for (const auto &[option, target] : {std::pair{QStringLiteral("--from"), &from}, std::pair{QStringLiteral("--to"), &to}}) {
        if (!values.contains(option))
            continue;
        *target = parseDay(values.value(option));
        if (*target == BadDate)
            return usageError(err, QStringLiteral("%1 must be a date YYYY-MM-DD in %2..%3")
                                       .arg(option).arg(Ics::FirstYear).arg(Ics::LastYear));
    }
    // Also catches an option that clashes with the default for the other end: an export with only
    // --from, set to a day next year, is refused because the range still ends this year.
    if (from > to)
        return usageError(err, QStringLiteral("--from must not be after --to"));

    QTimeZone zone = QTimeZone::systemTimeZone();
    if (values.contains(QStringLiteral("--zone"))) {
        // Exported events are all-day ones, with no time of day for a zone to act on.
        if (!importing)
            return usageError(err, QStringLiteral("--zone is for --import-ics"));
        zone = QTimeZone(values.value(QStringLiteral("--zone")).toUtf8());
        if (!zone.isValid()) {
            err << "tarnwick: unknown time zone " << values.value(QStringLiteral("--zone"))
                << " (give a name such as Europe/Berlin or UTC)\n";
            err.flush();
            return ExitUsage;
        }
    }

    // The window's event file, found as the window finds it, unless one is named.
    const StartupOptions switchFiles = ParseCommandLine(switches, currentDir);
    // --events comes before the window's switch, and the data folder is searched only when neither
    // names a file.
    QString events = CommandLineFilePath(values.value(QStringLiteral("--events")), currentDir);
    if (events.isEmpty())
        events = switchFiles.CmdEventFile;
    if (events.isEmpty()) {
        events = ComputeDataLocations(programPath, switchFiles, candidates).EventFile;
        if (events.isEmpty())
            return failure(err, QStringLiteral("no data folder holds an event file; give --events"));
    }
    const QString shownEvents = QDir::toNativeSeparators(events);
    const QString shownIcs = QDir::toNativeSeparators(ics);

    if (const QString what = NonFileKind(events); !what.isEmpty())
        return failure(err, QStringLiteral("the event file %1 is %2, not a file").arg(shownEvents, what));
    // Without this test the export would replace the very events it was made from. It has to stand
    // before the export is written, and it counts as a wrong command line, with status 2 but
    // without the usage text.
    if (!importing && IsSameFile(ics, events)) {
        err << "tarnwick: " << QStringLiteral("%1 is the event file %2, which is only read: choose another file for the export")
                                   .arg(shownIcs, shownEvents)
            << "\n";
        err.flush();
        return ExitUsage;
    }

    // Left to the end of a process that ends without freeing (the command line).
    const auto keptStore = ProcessEnd::makeKept<EventStore>();
    EventStore &store = *keptStore;
    // Decides the rest of the job. An export needs the file, while an import into a missing one
    // goes on with an empty store and skips the read-only test and the backup.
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

    // Asked before the input is read, so that nobody waits on standard input for an import that
    // cannot be written.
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
    // Collect is given the store so that events already in it can be left out. The new records
    // stay in result until Apply, so a failure here or in the backup comes before any write to the
    // event file.
    const Ics::ImportResult result = Ics::Collect(calendar, store, options);
    if (!result.ok)
        return failure(err, QFileInfo(ics).fileName() + QStringLiteral(": ") + result.error);
    // With nothing new there is no backup and no write, and a missing event file is not created.
    // Repeating the same import therefore leaves the event file alone.
    if (!result.records.empty()) {
        if (eventsExist) {
            // The file as it was, beside it, before it is replaced.
            if (!SaveBackup(store, events, today, &error))
                return failure(err, error);
        } else {
            // A new event file starts with its creation marker, as at start-up.
            store.setFileName(events);
            // openFile was skipped for this store, so the name set just above is what tells
            // writeOwnFile, which takes no path, where to write.
            store.insertRecord(CreationMarker(events, today));
        }
        // Must come after the backup, which is made from the same store and is meant to show it
        // without the imported records.
        Ics::Apply(store, result);
        // What another program wrote to the file since it was read is kept.
        if (!store.writeOwnFile(&error))
            return failure(err, error);
    }
    out << QStringLiteral("%1: %2\n").arg(shownEvents, Ics::SummaryText(result));
    // Tells the user that the file now also holds changes from another program, which the summary
    // of the import does not mention.
    if (const DiskChanges &taken = store.lastDiskChanges(); taken.any())
        out << taken.text(events) << u'\n';
    out.flush();
    return 0;
}

} // namespace Tarnwick
