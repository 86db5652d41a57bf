/*
 * Works out a member's hours between two days and writes them as a CSV table, followed by the
 * balance of trades, without opening a window. RunHoursCommand checks the options first, then has
 * ReadMemberJobFiles find and load the schedule and the plan, and only after that computes and
 * writes. A wrong command line ends as a usage error and an unusable file as a failure, in both
 * cases before the CSV is begun. The table goes to a file or to standard output and the balance to
 * the error stream, so redirected output holds the table alone.
 */
#include "events/HoursCommandLine.h"

#include "core/CommandLineOptions.h"
#include "core/DayNumbers.h"
#include "core/SafeSave.h"
#include "core/Settings.h"
#include "core/Startup.h"
#include "events/EventFile.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <array>
#include <cstdio>

using namespace Core;

namespace Tarnwick {

namespace {

// The window's schedule switch ("/I" or "-I", either case, the file right after it).
bool IsScheduleSwitch(const QString &arg)
{
    // Only the first two characters count: "/Iplan.ini" and a bare "-i" match, while "--ini" does
    // not, its second character being a dash. The length test must come first, since arg[1] does
    // not exist in a shorter argument.
    return arg.size() >= 2 && (arg[0] == QLatin1Char('/') || arg[0] == QLatin1Char('-'))
           && arg[1].toUpper() == QLatin1Char('I');
}

constexpr std::array<std::string_view, 1> HoursJob{"--hours"};

const CommandLineJobs &hoursJobs()
{
    // Built on the first call and shared afterwards, so recognising the command and parsing it go
    // by the same table.
    static const CommandLineJobs jobs{.program = TarnwickOptionTable(),
                                      .jobs = HoursJob,
                                      .takesWindowArgument = IsScheduleSwitch,
                                      .emptyValues = false,
                                      .jobRequired = true,
                                      .oneLineFailures = true};
    return jobs;
}

QString shown(const QString &path) { return QDir::toNativeSeparators(path); }

// A file named on the command line that is not there to be read.
QString inputProblem(const QString &kind, const QString &path)
{
    // Callers come here once path has turned out not to be a usable file, so an empty kind is read
    // as "nothing there".
    if (const QString what = NonFileKind(path); !what.isEmpty())
        return QStringLiteral("the %1 %2 is %3, not a file").arg(kind, shown(path), what);
    return QStringLiteral("the %1 %2 does not exist").arg(kind, shown(path));
}

} // namespace

StDate ParseMemberJobDay(const QString &text)
{
    // The pattern fixes the number of digits and the dashes; whether the day exists is left to
    // QDate. 2023-02-30 has the right shape, but fromString makes an invalid date of it.
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!shape.match(text).hasMatch())
        return BadDate;
    return QDateToStDate(QDate::fromString(text, Qt::ISODate)); // BadDate outside 1600..3999
}

// The schedule is settled before the plan because reading the plan needs it. After a false return,
// files may already hold names and a schedule, so only the error text is of use then. The error
// pointer must not be null: fail writes through it untested.
bool ReadMemberJobFiles(const QString &ini, const QString &member, const StartupOptions &window,
                        const QString &programPath, const DataFolderCandidates &candidates, MemberJobFiles &files,
                        QString *error)
{
    const auto fail = [error](const QString &why) {
        *error = why;
        return false;
    };
    // The order of preference is --ini, then the window's /I, then the data folder's schedule
    // file. The data folder is looked for only when a name is still missing, so a job given both
    // files does not depend on one.
    files.ini = ini.isEmpty() ? window.CmdScheduleFile : ini;
    files.member = member;
    if (files.ini.isEmpty() || files.member.isEmpty()) {
        const DataLocations loc = ComputeDataLocations(programPath, window, candidates);
        if (files.ini.isEmpty())
            files.ini = loc.ScheduleFile;
        // Without a data folder the name stays empty and the next test asks for --member. Joining
        // it to an empty folder would instead give a name relative to the working directory.
        if (files.member.isEmpty() && !loc.DataFolder.isEmpty())
            files.member = QDir(loc.DataFolder).filePath(QString::fromLatin1(MemberPlanFileName));
    }
    if (files.member.isEmpty())
        return fail(QStringLiteral("no data folder holds a plan; give --member"));

    // The schedule: one named must be there; the data folder's missing one is all defaults.
    Settings s;
    // Asks the arguments, not files.ini, which by now may hold the data folder's name.
    const bool named = !ini.isEmpty() || !window.CmdScheduleFile.isEmpty();
    if (named && !QFileInfo(files.ini).isFile())
        return fail(inputProblem(QStringLiteral("schedule file"), files.ini));
    // With no file at all, s keeps its defaults. A folder under the schedule's name does exist, so
    // it is reported here and not mistaken for a missing file.
    if (!files.ini.isEmpty() && QFileInfo::exists(files.ini)) {
        if (const QString what = NonFileKind(files.ini); !what.isEmpty())
            return fail(inputProblem(QStringLiteral("schedule file"), files.ini));
        QString why;
        if (!LoadSettings(files.ini, s, true, &why))
            return fail(why);
    }
    // Runs whether or not a file was loaded, since the plan below needs a filled schedule either
    // way. The message's line breaks become blanks to keep the failure on one line.
    if (!ApplySettingsSchedule(s, files.schedule))
        return fail(UnrecognizedStartDateMessage().replace(QLatin1Char('\n'), QLatin1Char(' ')));

    // The plan: without one there is nothing to count.
    if (!QFileInfo(files.member).isFile()) {
        // The hint on making a plan is for the data folder's plan when nothing is there. A plan
        // named with --member, or something other than a file in its place, gets the general
        // message.
        if (member.isEmpty() && NonFileKind(files.member).isEmpty() && !QFileInfo::exists(files.member))
            return fail(QStringLiteral("there is no plan %1: make it with Settings > My Duty... or give --member")
                            .arg(shown(files.member)));
        return fail(inputProblem(QStringLiteral("plan"), files.member));
    }
    const MemberPlanRead read = ReadMemberPlanFile(files.member, files.schedule);
    if (!read.ok)
        return fail(QStringLiteral("the plan %1 cannot be used: %2").arg(shown(files.member), read.error));
    if (read.plan.isEmpty())
        return fail(QStringLiteral("the plan %1 names no platoon").arg(shown(files.member)));
    files.plan = read.plan;
    return true;
}

bool IsHoursCommand(const QStringList &arguments) { return NamesJob(hoursJobs(), arguments); }

int RunHoursCommand(const QStringList &arguments, const QString &currentDir, const QString &programPath,
                    const DataFolderCandidates &candidates, QTextStream &out, QTextStream &err)
{
    const CommandLineJobs &jobs = hoursJobs();
    const JobCommandLine line = ParseJobCommandLine(jobs, arguments);
    if (line.help)
        return CommandLineJobHelp(jobs, out);
    if (!line.problem.isEmpty())
        return CommandLineUsageError(jobs, err, line.problem);
    StDate from = BadDate, to = BadDate;
    // Each option is paired with the address of the date it fills, so both pass the same tests.
    // Neither has a default.
    for (const auto &[option, target] : {std::pair{QStringLiteral("--from"), &from}, std::pair{QStringLiteral("--to"), &to}}) {
        if (!line.has(option))
            return CommandLineUsageError(jobs, err, QStringLiteral("--hours needs %1 YYYY-MM-DD").arg(option));
        *target = ParseMemberJobDay(line.value(option));
        if (*target == BadDate)
            return CommandLineUsageError(jobs, err, QStringLiteral("%1 must be a date YYYY-MM-DD in 1600..3999").arg(option));
    }
    if (from > to)
        return CommandLineUsageError(jobs, err, QStringLiteral("--from must not be after --to"));

    const StartupOptions window = ParseCommandLine(line.windowArguments, currentDir);
    // An option left out has to give an empty path: ReadMemberJobFiles takes that as "use the data
    // folder's file", and the code below takes an empty csv as standard output.
    const QString ini = CommandLineFilePath(line.value(QStringLiteral("--ini")), currentDir);
    const QString member = CommandLineFilePath(line.value(QStringLiteral("--member")), currentDir);
    const QString csv = CommandLineFilePath(line.value(QStringLiteral("--csv")), currentDir);

    MemberJobFiles files;
    QString error;
    if (!ReadMemberJobFiles(ini, member, window, programPath, candidates, files, &error))
        return CommandLineFailure(jobs, err, error);
    if (!csv.isEmpty()) {
        // This has to follow ReadMemberJobFiles, which fills in the names actually read. A --csv
        // that points at the data folder's own plan is thus refused even when --member was not
        // given.
        for (const auto &[kind, input] : {std::pair{QStringLiteral("plan"), files.member},
                                          std::pair{QStringLiteral("schedule file"), files.ini}}) {
            if (IsSameFile(csv, input))
                return CommandLineRefused(jobs, err, QStringLiteral("%1 is the %2 %3, which is only read: choose another "
                                                                    "file for the CSV")
                                                         .arg(shown(csv), kind, shown(input)));
        }
    }

    const MemberDuty duty(files.plan, files.schedule);
    const QByteArray table = HoursCsv(duty.hours(from, to));
    if (csv.isEmpty()) {
        // The table's bytes go straight to stdout, past the text stream, so whatever the stream
        // still holds must leave first to keep the order.
        out.flush();
        // fwrite may only fill a buffer; a full disk can show up as late as the flush, so both
        // results are tested.
        if (std::fwrite(table.constData(), 1, size_t(table.size()), stdout) != size_t(table.size()) || std::fflush(stdout) != 0)
            return CommandLineFailure(jobs, err, QStringLiteral("cannot write the hours to standard output"));
    } else {
        if (const QString what = NonFileKind(csv); !what.isEmpty())
            return CommandLineFailure(jobs, err, QStringLiteral("cannot write %1: it is %2, not a file").arg(shown(csv), what));
        if (EventFile::isReadOnly(csv))
            return CommandLineFailure(jobs, err, QStringLiteral("%1 is read-only: it is not written").arg(shown(csv)));
        // The steps stop at the first that fails, so commit is reached only after the whole table
        // was written.
        SafeSave save(csv);
        if (!save.open() || !save.write(table) || !save.commit())
            return CommandLineFailure(jobs, err, QStringLiteral("cannot write %1: %2").arg(shown(csv), save.errorString()));
    }
    // The trades of the periods in the table, as the window shows them.
    StDate first = from, last = to;
    // The balance goes by whole work periods, which need not begin and end on the days asked for.
    // The message below therefore names first and last, which periodBalance can move, and not from
    // and to.
    const QStringList balance = BalanceLines(duty.periodBalance(from, to, &first, &last));
    if (balance.isEmpty())
        err << QStringLiteral("No trades from %1 to %2.\n").arg(StDateToQDate(first).toString(Qt::ISODate), StDateToQDate(last).toString(Qt::ISODate));
    for (const QString &l : balance)
        err << l << '\n';
    err.flush();
    return ExitDone;
}

} // namespace Tarnwick
