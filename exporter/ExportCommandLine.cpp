/*
 * Turns a script's argument list into one export or one publish run and an exit status.
 * RunHeadless first has parseExportCommand fill an ExportCommand, which ends the run early for
 * help or a wrong line, and then hands it to runExport. There the stored preferences fill in what
 * the line left out, the file locations are worked out and the schedule is read. After that the
 * path splits: a publish goes through runPublish, which finds the password and calls RunPublish,
 * while an export calls RunExport. Status lines go to `out`, and failures to `err`.
 */
#include "exporter/ExportCommandLine.h"

#include "core/Clock.h"
#include "core/CommandLineOptions.h"
#include "exporter/ExportSession.h"
#include "exporter/Keyring.h"
#include "exporter/Publish.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTextStream>

#include <array>
#include <optional>

using namespace Core;

namespace Morvane {

namespace {

constexpr std::array<std::string_view, 2> ExportJobs{"--export", "--publish"};

// The window's switches (/I, /O) and anything else that is neither a long
// option nor its value: a value such as "/opt/exports" is a path, not /O.
// Failures are the export's own messages, as the window shows them.
const CommandLineJobs &exportJobs()
{
    // Built on the first call and shared by parsing, help and error texts, so all of them work
    // from the same option table.
    static const CommandLineJobs jobs{.program = MorvaneOptionTable(), .jobs = ExportJobs, .failurePrefix = false};
    return jobs;
}

// YYYY-MM-DD within the supported years, else nothing.
std::optional<StDate> parseIsoDate(const QString &text)
{
    // The shape is checked before the numbers, so "2025-3-7" is refused for its missing zeros. A
    // well-shaped date is still refused when DMYToStDate answers BadDate for it.
    static const QRegularExpression shape(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const StDate d = DMYToStDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt(), 0);
    if (d == BadDate)
        return std::nullopt;
    return d;
}

int usageError(QTextStream &err, const QString &problem) { return CommandLineUsageError(exportJobs(), err, problem); }
int failure(QTextStream &err, const QString &message) { return CommandLineFailure(exportJobs(), err, message); }

} // namespace

bool IsHeadlessCommand(const QStringList &arguments)
{
    // --help counts wherever it stands in the list, even with no job named, so that asking for
    // help needs no window.
    return NamesJob(exportJobs(), arguments) || arguments.contains(QLatin1String("--help"));
}

namespace {

struct PublishCommand {
    QString url;
    QString user;
    QString platoons;
    bool passwordStdin = false;
};

// The platoons named on the command line, by code or name in any case.
bool choosePlatoons(const ExportSchedule &schedule, const QString &list, QList<QChar> &codes, QString &error)
{
    // Only platoons that an export of this schedule would write can be chosen. With a colour
    // schedule, a colour missing from the rotation is therefore reported as unknown.
    const QList<PlatoonJob> jobs = PlatoonsToExport(schedule);
    QStringList known;
    for (const PlatoonJob &job : jobs)
        known << job.name;
    // Empty parts are dropped, so "A,,B" names two platoons. A part holding only spaces is kept,
    // trims to nothing and is refused as unknown.
    for (const QString &part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString wanted = part.trimmed();
        bool found = false;
        for (const PlatoonJob &job : jobs) {
            // For letters and digits the code and the name are the same text, and the single
            // condition still adds the code once. For colours either form works: "k" and "black"
            // both add 'K'.
            if (wanted.compare(QString(job.code), Qt::CaseInsensitive) == 0
                || wanted.compare(job.name, Qt::CaseInsensitive) == 0) {
                codes << job.code;
                found = true;
            }
        }
        // The first unknown name ends the search. The codes found before it stay in `codes`, so
        // the caller must not go on with the list after false.
        if (!found) {
            error = QStringLiteral("this schedule has no platoon \"%1\" (its platoons: %2)")
                        .arg(wanted, known.join(QStringLiteral(", ")));
            return false;
        }
    }
    return true;
}

// `request` arrives with the range, the name scheme and the schedule key already set by runExport;
// the address, platoons, user and password are added here.
int runPublish(const PublishCommand &command, const ExportSchedule &schedule, PublishRequest request,
               QIODevice *input, QTextStream &out, QTextStream &err)
{
    request.Url = command.url;
    // The address is checked before anything else, so a refused one costs no read of standard
    // input and no question to the keyring.
    const QString refused = CheckPublishUrl(request.Url);
    if (!refused.isEmpty()) {
        // The reason alone: the usage text would bury it.
        return CommandLineRefused(exportJobs(), err, refused);
    }
    QString why;
    // Without --platoons the list in the request stays as it came, and choosePlatoons is not
    // called.
    if (!command.platoons.isEmpty() && !choosePlatoons(schedule, command.platoons, request.Platoons, why))
        return usageError(err, why);
    request.User = command.user;
    // --password-stdin wins over the keyring, even when a user is given. With neither that option
    // nor a user, no password is looked up at all.
    if (command.passwordStdin) {
        const QByteArray line = input ? input->readLine() : QByteArray();
        // readLine keeps the line end, which would otherwise become part of the password. Spaces
        // are left alone, since they may belong to it. A null `input` gives an empty line and so
        // ends in the failure below.
        request.Password = QString::fromUtf8(line).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
        if (request.Password.isEmpty())
            return failure(err, QStringLiteral("--password-stdin: standard input holds no password."));
    } else if (!request.User.isEmpty()) {
        const QString entry = KeyringEntry(request.User, QUrl(PlatoonCollectionUrl(request.Url, QString())));
        QString error;
        const KeyringResult read = ReadKeyringPassword(entry, request.Password, &error);
        switch (read) {
        case KeyringResult::Ok:
            break;
        case KeyringResult::NotFound:
            return failure(err, QStringLiteral("The keyring holds no password for %1. Give it with "
                                               "--password-stdin, or publish once from Morvane's window with "
                                               "\"Remember the password in the keyring\" on.")
                                    .arg(entry));
        case KeyringResult::NoKeyring:
        case KeyringResult::Locked:
        case KeyringResult::Failed:
            return failure(err, KeyringProblemText(read, error) +
                                    QStringLiteral(". Give the password with --password-stdin."));
        }
    }

    PublishCallbacks callbacks;
    callbacks.statusLine = [&](int, const QString &text) {
        // Flushed line by line, so that a script reading a pipe sees each step when it happens and
        // not at the end.
        out << text << "\n";
        out.flush();
    };
    const PublishOutcome outcome = RunPublish(schedule, request, callbacks);
    // Printed before the result is looked at, so what was replaced is reported even when the
    // publish then fails.
    for (const QString &r : outcome.replaced)
        out << "  " << r << "\n";
    out.flush();
    if (outcome.result == PublishOutcome::Result::Done)
        return 0;
    err << outcome.message << "\n";
    for (const QString &p : outcome.problems)
        err << "  " << p << "\n";
    err.flush();
    // A bad range or a refusal is answered as a wrong command line, because repeating the same
    // line would not help; other unfinished results count as a failed run.
    return outcome.result == PublishOutcome::Result::BadRange || outcome.result == PublishOutcome::Result::Refused
        ? ExitWrongCommandLine
        : ExitFailed;
}

// What an --export or --publish command line asks for; the stored choices
// fill in what it leaves out.
struct ExportCommand {
    bool publishing = false;
    PublishCommand publish;
    // Empty means that the option was not given, which differs from false: runExport then takes
    // the stored preference.
    std::optional<bool> iCalendar, pltPrefix, standard;
    StDate first = BadDate, last = BadDate;
    std::optional<QString> ini, out; // as given
    QStringList windowArguments;     // /I, /O
};

// The command line read into `command`: -1 when it is right, else the exit status.
int parseExportCommand(const QStringList &arguments, ExportCommand &command, QTextStream &out, QTextStream &err)
{
    const JobCommandLine line = ParseJobCommandLine(exportJobs(), arguments);
    // Help comes before the problem check, so a line that has --help and also a mistake still
    // prints the help.
    if (line.help)
        return CommandLineJobHelp(exportJobs(), out);
    if (!line.problem.isEmpty())
        return usageError(err, line.problem);
    command.windowArguments = line.windowArguments;
    command.publishing = line.job == QLatin1String("--publish");
    command.publish.url = line.value(QStringLiteral("--publish"));
    command.publish.user = line.value(QStringLiteral("--user"));
    command.publish.platoons = line.value(QStringLiteral("--platoons"));
    command.publish.passwordStdin = line.has(u"--password-stdin");
    // Stays empty when neither switch is given. Otherwise --standard stores true and --plain
    // stores false, which overrides a stored preference for standard files.
    if (const QString kind = line.lastOf({u"--standard", u"--plain"}); !kind.isEmpty())
        command.standard = kind == QLatin1String("--standard");

    if (line.has(u"--format")) {
        const QString f = line.value(QStringLiteral("--format")).toLower();
        if (f != QLatin1String("ics") && f != QLatin1String("csv"))
            return usageError(err, QStringLiteral("--format must be ics or csv"));
        command.iCalendar = f == QLatin1String("ics");
        // Asks whether one of the two switches was given, not which one, so --plain with --format
        // csv is refused too.
        if (command.standard && !*command.iCalendar)
            return usageError(err, QStringLiteral("--standard and --plain apply to iCalendar files, not to --format csv"));
    }
    // Asking for a kind of iCalendar file and getting CSV files would be a surprise.
    if (command.standard)
        command.iCalendar = true;
    if (line.has(u"--scheme")) {
        const QString s = line.value(QStringLiteral("--scheme")).toLower();
        if (s != QLatin1String("pre") && s != QLatin1String("post"))
            return usageError(err, QStringLiteral("--scheme must be pre or post"));
        // "pre" gives names such as "A-Platoon", "post" such as "Platoon-A".
        command.pltPrefix = s == QLatin1String("pre");
    }

    // Without --from and --to the range runs from today to the end of this year: on 2025-03-10
    // that is 2025-03-10 to 2025-12-31. Each option replaces only its own end. The order of the
    // two dates is not compared here; RunExport refuses a last day before the first.
    const StDate today = TodayStDate();
    command.first = today;
    command.last = DMYToStDate(31, 12, StDateToDMY(today).year, 0);
    for (const char *opt : {"--from", "--to"}) {
        const QString key = QLatin1String(opt);
        if (!line.has(key))
            continue;
        const std::optional<StDate> d = parseIsoDate(line.value(key));
        if (!d)
            return usageError(err, QStringLiteral("%1 takes a date as YYYY-MM-DD between 1600-01-01 and 3999-12-31, not \"%2\"")
                                       .arg(key, line.value(key)));
        (key == QLatin1String("--from") ? command.first : command.last) = *d;
    }
    if (line.has(u"--ini"))
        command.ini = line.value(QStringLiteral("--ini"));
    if (line.has(u"--out"))
        command.out = line.value(QStringLiteral("--out"));
    // No exit status is negative here, so RunHeadless can tell "go on" from the 0 that help may
    // return.
    return -1;
}

int runExport(const ExportCommand &command, const QString &currentDir, QTextStream &out, QTextStream &err,
              QIODevice *input)
{
    const QSettings store(QString::fromLatin1(MorvaneStoreOrganization), QString::fromLatin1(MorvaneStoreApplication));
    const MorvaneStoreValues stored = LoadMorvaneStore(store);

    ExportRequest request;
    request.iCalendar = command.iCalendar.value_or(stored.iCalendar);
    request.PltPrefix = command.pltPrefix.value_or(stored.PltPrefix);
    request.Standard = command.standard.value_or(stored.StandardICal);
    request.First = command.first;
    request.Last = command.last;

    // Relative paths in /I, /O, --ini and --out all start from this one folder.
    const QString base = currentDir.isEmpty() ? QDir::currentPath() : currentDir;
    // The window's switches are resolved first, by the same functions the window uses. --ini and
    // --out are applied afterwards and so win over /I and /O.
    const MorvaneLocations loc = ComputeMorvaneLocations(ParseMorvaneCommandLine(command.windowArguments, base), stored.DefIniFile,
                                                         StandardDataFolderCandidates(), StandardDesktopFolder());
    QString scheduleFile = loc.ScheduleFile;
    if (command.ini) {
        // NonFileKind is asked before the existence test, so that a path leading to something
        // other than a file is described as such and not as "not found".
        scheduleFile = CommandLineFilePath(*command.ini, base);
        // A schedule named on purpose must be there: exporting the built-in
        // schedule instead would hand out wrong duty days without a word.
        if (const QString what = NonFileKind(scheduleFile); !what.isEmpty())
            return failure(err, QStringLiteral("Schedule file is %1, not a file: %2").arg(what, scheduleFile));
        if (!QFileInfo(scheduleFile).isFile())
            return failure(err, QStringLiteral("Schedule file not found: %1").arg(scheduleFile));
    }
    // May or may not end in a delimiter; RunExport adds one where it is needed.
    request.OutputFolder = loc.OutputFolder;
    if (command.out)
        request.OutputFolder = CommandLineFilePath(*command.out, base);

    ExportSchedule schedule;
    QString error;
    // Anything but Loaded ends the run before a file is written or a server is contacted.
    switch (ReadExportSchedule(scheduleFile, schedule, FormatSettings(), &error)) {
    case ScheduleRead::Loaded:
        break;
    case ScheduleRead::Unreadable:
        return failure(err, error);
    case ScheduleRead::BadStartDate:
        return failure(err, UnrecognizedStartDateMessage());
    }

    if (command.publishing) {
        // Only the name scheme, the range and the schedule key are carried over. The output folder
        // and the file format have no part in a publish.
        PublishRequest pub;
        pub.PltPrefix = request.PltPrefix;
        pub.First = request.First;
        pub.Last = request.Last;
        pub.ScheduleKey = ScheduleKeyOf(scheduleFile);
        return runPublish(command.publish, schedule, pub, input, out, err);
    }

    ExportCallbacks callbacks;
    // No progress callback is set, so the only output during the run is one line for each finished
    // platoon.
    callbacks.statusLine = [&](int, const QString &text) {
        out << text << "\n";
        out.flush();
    };
    const ExportOutcome outcome = RunExport(schedule, request, callbacks);
    switch (outcome.result) {
    case ExportOutcome::Result::Done:
        return 0;
    case ExportOutcome::Result::BadRange:
    case ExportOutcome::Result::Failed:
    case ExportOutcome::Result::Cancelled:
        break;
    }
    // RunExport leaves the message empty when it was cancelled, so the text for that case is
    // supplied here.
    return failure(err, outcome.message.isEmpty() ? QStringLiteral("Export cancelled") : outcome.message);
}

} // namespace

int RunHeadless(const QStringList &arguments, const QString &currentDir, QTextStream &out, QTextStream &err,
                QIODevice *input)
{
    ExportCommand command;
    // Any status from 0 up is final, including a 0 after help; only -1 leads on to the run.
    if (const int status = parseExportCommand(arguments, command, out, err); status >= 0)
        return status;
    return runExport(command, currentDir, out, err, input);
}

} // namespace Morvane
