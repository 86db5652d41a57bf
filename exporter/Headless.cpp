/*
 * Runs an export or a publish from the command line and turns its outcome into an exit status.
 * RunHeadless sorts the arguments into flags, option values and the window's own switches, refuses
 * combinations that do not belong together, and lays the given values over the stored settings to
 * build a request. It then settles and reads the schedule file, and either runs the export itself
 * or passes the range and the naming choice on to runPublish, which adds the address, the platoons
 * and the password. Status lines go to `out`, problems to `err`.
 */
#include "exporter/Headless.h"

#include "core/Clock.h"
#include "exporter/ExportSession.h"
#include "exporter/Keyring.h"
#include "exporter/Publish.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSettings>
#include <QTextStream>

#include <optional>

using namespace Core;

namespace Morvane {

namespace {

constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// Membership in this list decides whether RunHeadless takes a value for an option; a name that is
// neither here nor one of the flags tested before it is refused as unknown. A new option with a
// value therefore has to be added here before its value can be read.
const QStringList kValueOptions = {QStringLiteral("--ini"),     QStringLiteral("--out"),      QStringLiteral("--from"),
                                   QStringLiteral("--to"),      QStringLiteral("--format"),   QStringLiteral("--scheme"),
                                   QStringLiteral("--publish"), QStringLiteral("--platoons"), QStringLiteral("--user")};

// YYYY-MM-DD within the supported years, else nothing.
std::optional<StDate> parseIsoDate(const QString &text)
{
    // Tests the shape only: 2025-02-30 matches, and it is left to the day conversion below to
    // answer BadDate for it. Being static, the pattern is compiled once.
    static const QRegularExpression shape(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // The captures run year, month, day while the conversion takes day, month, year, hence 3, 2,
    // 1.
    const StDate d = DMYToStDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt(), 0);
    if (d == BadDate)
        return std::nullopt;
    return d;
}

// For errors in the command line itself: the problem, then the whole usage text. It hands back the
// exit status so that a caller can write and leave in one return statement.
int usageError(QTextStream &err, const QString &problem)
{
    err << "morvane: " << problem << "\n" << HeadlessUsage();
    err.flush();
    return ExitUsage;
}

// For runs that were asked for correctly but could not be carried out. The message stands alone,
// without the usage text, and the status is 1 instead of 2.
int failure(QTextStream &err, const QString &message)
{
    err << message << "\n";
    err.flush();
    return ExitFailed;
}

} // namespace

// Looks for whole arguments at any position. --publish is tested in its joined form as well,
// because RunHeadless accepts both "--publish URL" and "--publish=URL". Options such as --ini do
// not count by themselves.
bool IsHeadlessCommand(const QStringList &arguments)
{
    for (const QString &a : arguments) {
        if (a == QLatin1String("--export") || a == QLatin1String("--help") || a == QLatin1String("--publish")
            || a.startsWith(QLatin1String("--publish=")))
            return true;
    }
    return false;
}

QString HeadlessUsage()
{
    // The defaults and exit statuses promised here are carried out in RunHeadless and runPublish,
    // so a change of behaviour there needs the same change in this text.
    return QStringLiteral(
        "Usage: morvane --export [--ini FILE] [--out DIR] [--from YYYY-MM-DD] [--to YYYY-MM-DD]\n"
        "                        [--format ics|csv] [--scheme pre|post] [--standard|--plain]\n"
        "       morvane --publish URL [--ini FILE] [--from YYYY-MM-DD] [--to YYYY-MM-DD]\n"
        "                         [--platoons A,B,...] [--scheme pre|post] [--user NAME] [--password-stdin]\n"
        "       morvane --help\n"
        "\n"
        "Writes one calendar file per platoon of a schedule without opening a window.\n"
        "  --ini FILE       schedule file (default: /I, else the schedule file in the data folder)\n"
        "  --out DIR        output folder (default: /O, else the desktop, else the data folder)\n"
        "  --from DATE      first day (default: today)\n"
        "  --to DATE        last day (default: 31 December of this year)\n"
        "  --format ics|csv file format (default: the stored choice)\n"
        "  --scheme pre|post names such as A-Platoon.ics (pre) or Platoon-A.ics (post)\n"
        "                   (default: the stored choice)\n"
        "  --standard       standard iCalendar for calendar apps: stable event UIDs,\n"
        "                   UTC stamps, a product identifier (implies --format ics)\n"
        "  --plain          the plain iCalendar file for tools that expect it\n"
        "                   (implies --format ics; default: the stored choice)\n"
        "\n"
        "--publish keeps one calendar per platoon on a CalDAV server in step with the\n"
        "rotation: {platoon} in URL stands for the platoon's title (A-Plt, Green).\n"
        "  --platoons LIST  only these platoons (codes or colour names, default: all)\n"
        "  --user NAME      user name on the server\n"
        "  --password-stdin read the password from the first line of standard input\n"
        "                   (default: the desktop keyring)\n"
        "Each finished platoon is reported on standard output. Exit status: 0 done,\n"
        "1 the export or publish failed, 2 the command line was wrong.\n");
}

namespace {

// The options that belong to --publish alone, kept as typed until runPublish has checked them and
// moved them into the PublishRequest.
struct PublishCommand {
    QString url;
    QString user;
    QString platoons;
    // Only records that the password is to be read; the password itself does not appear among the
    // arguments.
    bool passwordStdin = false;
};

// The platoons named on the command line, by code or name in any case.
bool choosePlatoons(const ExportSchedule &schedule, const QString &list, QList<QChar> &codes, QString &error)
{
    // The names are collected before the matching starts, so that the error for an unknown platoon
    // can list the ones that do exist. When false is returned, `codes` may already hold earlier
    // matches, and the caller gives up the run.
    const QList<PlatoonJob> jobs = PlatoonsToExport(schedule);
    QStringList known;
    for (const PlatoonJob &job : jobs)
        known << job.name;
    // Empty parts are dropped and blanks trimmed, so "A,, green " asks for two platoons, "A" and
    // "green".
    for (const QString &part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString wanted = part.trimmed();
        bool found = false;
        for (const PlatoonJob &job : jobs) {
            // Code and name are both tried, and the loop goes on after a match, so each job that
            // fits the wanted text is taken.
            if (wanted.compare(QString(job.code), Qt::CaseInsensitive) == 0
                || wanted.compare(job.name, Qt::CaseInsensitive) == 0) {
                codes << job.code;
                found = true;
            }
        }
        if (!found) {
            error = QStringLiteral("this schedule has no platoon \"%1\" (its platoons: %2)")
                        .arg(wanted, known.join(QStringLiteral(", ")));
            return false;
        }
    }
    return true;
}

// Completes the request and runs the publish. `request` comes by value with the range, the naming
// choice and the schedule key already set. The address and the platoons are checked before any
// password is read, so a mistyped command neither consumes standard input nor asks the keyring.
int runPublish(const PublishCommand &command, const ExportSchedule &schedule, PublishRequest request,
               QIODevice *input, QTextStream &out, QTextStream &err)
{
    request.Url = command.url;
    const QString refused = CheckPublishUrl(request.Url);
    if (!refused.isEmpty()) {
        // The reason alone: the usage text would bury it.
        err << "morvane: " << refused << "\n";
        err.flush();
        return ExitUsage;
    }
    QString why;
    // Without --platoons the request's list stays empty, which stands for all platoons.
    if (!command.platoons.isEmpty() && !choosePlatoons(schedule, command.platoons, request.Platoons, why))
        return usageError(err, why);
    request.User = command.user;
    if (command.passwordStdin) {
        // Only the first line is read, and its line ending, \n or \r\n, is removed before the test
        // for emptiness. A missing `input` counts as an empty line and ends in the same failure.
        const QByteArray line = input ? input->readLine() : QByteArray();
        request.Password = QString::fromUtf8(line).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
        if (request.Password.isEmpty())
            return failure(err, QStringLiteral("--password-stdin: standard input holds no password."));
    } else if (!request.User.isEmpty()) {
        // The entry is built the same way as in MainForm::publish, with an empty platoon title in
        // the address. Both must stay alike, or a password remembered from the window would not be
        // found here. Without a user name the keyring is not asked at all.
        const QString entry = KeyringEntry(request.User, QUrl(PlatoonCollectionUrl(request.Url, QString())));
        QString error;
        const KeyringResult read = ReadKeyringPassword(entry, request.Password, &error);
        // Only Ok goes on to the publish. NotFound gets its own text because KeyringProblemText
        // has none for it.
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
    // The label number matters to the window only. Flushing after each line lets a script that
    // reads the output follow the run while it is going on.
    callbacks.statusLine = [&](int, const QString &text) {
        out << text << "\n";
        out.flush();
    };
    const PublishOutcome outcome = RunPublish(schedule, request, callbacks);
    // Days put back on the server are listed whatever the result, since a run that failed later
    // may already have replaced some.
    for (const QString &r : outcome.replaced)
        out << "  " << r << "\n";
    out.flush();
    if (outcome.result == PublishOutcome::Result::Done)
        return 0;
    err << outcome.message << "\n";
    for (const QString &p : outcome.problems)
        err << "  " << p << "\n";
    err.flush();
    // A bad range or a refused request counts as a wrong command line and gives 2; the other
    // unsuccessful results give 1.
    return outcome.result == PublishOutcome::Result::BadRange || outcome.result == PublishOutcome::Result::Refused
        ? ExitUsage
        : ExitFailed;
}

} // namespace

// Order matters here: the arguments are parsed completely and checked for clashes before the
// settings are loaded, and the schedule is read only after the request is settled. With neither
// --export nor --publish among the arguments it exports.
int RunHeadless(const QStringList &arguments, const QString &currentDir, QTextStream &out, QTextStream &err,
                QIODevice *input)
{
    PublishCommand publish;
    bool exportAsked = false;
    // Option name to value. A repeated option overwrites the earlier one, so the last one given
    // counts.
    QMap<QString, QString> values;
    // The window's own switches (/I, /O) and anything else that is neither a
    // long option nor its value: a value such as "/opt/exports" is a path, not /O.
    QStringList windowArguments;
    bool help = false;
    std::optional<bool> standard; // --standard or --plain, the last one given
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (!a.startsWith(QLatin1String("--"))) {
            windowArguments << a;
            continue;
        }
        if (a == QLatin1String("--help")) {
            help = true;
            continue;
        }
        if (a == QLatin1String("--export")) {
            exportAsked = true;
            continue;
        }
        if (a == QLatin1String("--password-stdin")) {
            publish.passwordStdin = true;
            continue;
        }
        if (a == QLatin1String("--standard") || a == QLatin1String("--plain")) {
            // Three states are needed: unset keeps the stored choice, true is --standard, false is
            // --plain.
            standard = a == QLatin1String("--standard");
            continue;
        }
        QString name = a;
        QString value;
        bool hasValue = false;
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        if (eq > 0) {
            name = a.left(eq);
            value = a.mid(eq + 1);
            hasValue = true;
        }
        if (!kValueOptions.contains(name))
            return usageError(err, QStringLiteral("unknown option %1").arg(name));
        if (!hasValue) {
            if (i + 1 >= arguments.size())
                return usageError(err, QStringLiteral("%1 needs a value").arg(name));
            // The next argument is taken whatever it looks like, and the index moves past it. That
            // keeps a value such as "/opt/exports" out of windowArguments.
            value = arguments[++i];
        }
        values[name] = value;
    }
    // Acted on after the loop, so an unknown option or a missing value is reported even when
    // --help is present.
    if (help) {
        out << HeadlessUsage();
        out.flush();
        return 0;
    }
    // The presence of the key decides, not its content: "--publish=" with nothing behind it is
    // still a publish and goes to the address check.
    const bool publishing = values.contains(QStringLiteral("--publish"));
    if (publishing) {
        if (exportAsked)
            return usageError(err, QStringLiteral("--export and --publish are separate commands"));
        for (const char *opt : {"--out", "--format"}) {
            if (values.contains(QLatin1String(opt)))
                return usageError(err, QStringLiteral("%1 belongs to --export").arg(QLatin1String(opt)));
        }
        publish.url = values.value(QStringLiteral("--publish"));
        publish.user = values.value(QStringLiteral("--user"));
        publish.platoons = values.value(QStringLiteral("--platoons"));
    } else {
        // The counterpart of the test above: options that would have no effect on an export are
        // refused instead of being passed over.
        for (const char *opt : {"--platoons", "--user"}) {
            if (values.contains(QLatin1String(opt)))
                return usageError(err, QStringLiteral("%1 belongs to --publish").arg(QLatin1String(opt)));
        }
        if (publish.passwordStdin)
            return usageError(err, QStringLiteral("--password-stdin belongs to --publish"));
    }

    const QSettings store(QString::fromLatin1(MorvaneStoreOrganization), QString::fromLatin1(MorvaneStoreApplication));
    const MorvaneStoreValues stored = LoadMorvaneStore(store);

    ExportRequest request;
    // The stored choices come first and the options below overwrite them, so whatever is not named
    // on the command line behaves as it was last saved from the window.
    request.iCalendar = stored.iCalendar;
    request.PltPrefix = stored.PltPrefix;
    request.Standard = stored.StandardICal;
    if (values.contains(QStringLiteral("--format"))) {
        const QString f = values.value(QStringLiteral("--format")).toLower();
        if (f != QLatin1String("ics") && f != QLatin1String("csv"))
            return usageError(err, QStringLiteral("--format must be ics or csv"));
        request.iCalendar = f == QLatin1String("ics");
        // `standard` is tested for being set, not for its value, so --plain clashes with --format
        // csv just as --standard does.
        if (standard && !request.iCalendar)
            return usageError(err, QStringLiteral("--standard and --plain apply to iCalendar files, not to --format csv"));
    }
    // Runs after --format has been handled. With CSV as the stored choice and --plain given, the
    // request ends as iCalendar with Standard off.
    if (standard) {
        // Asking for a kind of iCalendar file and getting CSV files would be a surprise.
        request.iCalendar = true;
        request.Standard = *standard;
    }
    if (values.contains(QStringLiteral("--scheme"))) {
        const QString s = values.value(QStringLiteral("--scheme")).toLower();
        if (s != QLatin1String("pre") && s != QLatin1String("post"))
            return usageError(err, QStringLiteral("--scheme must be pre or post"));
        request.PltPrefix = s == QLatin1String("pre");
    }

    const StDate today = TodayStDate();
    // Both ends get a default before the options are looked at, so each can be given alone. Their
    // order is not compared here; a range that runs backwards is left to the run to report.
    request.First = today;
    request.Last = DMYToStDate(31, 12, StDateToDMY(today).year, 0);
    for (const char *opt : {"--from", "--to"}) {
        const QString key = QLatin1String(opt);
        if (!values.contains(key))
            continue;
        const std::optional<StDate> d = parseIsoDate(values.value(key));
        if (!d)
            return usageError(err, QStringLiteral("%1 takes a date as YYYY-MM-DD between 1600-01-01 and 3999-12-31, not \"%2\"")
                                       .arg(key, values.value(key)));
        (key == QLatin1String("--from") ? request.First : request.Last) = *d;
    }

    const QString base = currentDir.isEmpty() ? QDir::currentPath() : currentDir;
    // Only the arguments set aside in the loop are parsed as window switches. The locations found
    // this way are defaults that --ini and --out replace below.
    const MorvaneLocations loc = ComputeMorvaneLocations(ParseMorvaneCommandLine(windowArguments, base), stored.DefIniFile,
                                                         StandardDataFolderCandidates(), StandardDesktopFolder());
    QString scheduleFile = loc.ScheduleFile;
    if (values.contains(QStringLiteral("--ini"))) {
        scheduleFile = CommandLineFilePath(values.value(QStringLiteral("--ini")), base);
        // A schedule named on purpose must be there: exporting the built-in
        // schedule instead would hand out wrong duty days without a word.
        if (const QString what = NonFileKind(scheduleFile); !what.isEmpty())
            return failure(err, QStringLiteral("Schedule file is %1, not a file: %2").arg(what, scheduleFile));
        // Tested after NonFileKind, so that a folder, for instance, is reported as what it is and
        // only the rest as not found.
        if (!QFileInfo(scheduleFile).isFile())
            return failure(err, QStringLiteral("Schedule file not found: %1").arg(scheduleFile));
    }
    request.OutputFolder = loc.OutputFolder;
    if (values.contains(QStringLiteral("--out")))
        request.OutputFolder = CommandLineFilePath(values.value(QStringLiteral("--out")), base);

    ExportSchedule schedule;
    QString error;
    // The two failing cases leave with status 1, so the code below can rely on a loaded schedule.
    switch (ReadExportSchedule(scheduleFile, schedule, FormatSettings(), &error)) {
    case ScheduleRead::Loaded:
        break;
    case ScheduleRead::Unreadable:
        return failure(err, error);
    case ScheduleRead::BadStartDate:
        return failure(err, UnrecognizedStartDateMessage());
    }

    if (publishing) {
        PublishRequest pub;
        pub.PltPrefix = request.PltPrefix;
        pub.First = request.First;
        pub.Last = request.Last;
        // Taken from the path after --ini has been applied. The window derives its key from its
        // own schedule file with the same function.
        pub.ScheduleKey = ScheduleKeyOf(scheduleFile);
        return runPublish(publish, schedule, pub, input, out, err);
    }

    ExportCallbacks callbacks;
    callbacks.statusLine = [&](int, const QString &text) {
        out << text << "\n";
        out.flush();
    };
    const ExportOutcome outcome = RunExport(schedule, request, callbacks);
    // Everything but Done leaves the switch and ends with status 1. The fallback text below serves
    // a result that brings no message of its own.
    switch (outcome.result) {
    case ExportOutcome::Result::Done:
        return 0;
    case ExportOutcome::Result::BadRange:
    case ExportOutcome::Result::Failed:
    case ExportOutcome::Result::Cancelled:
        break;
    }
    return failure(err, outcome.message.isEmpty() ? QStringLiteral("Export cancelled") : outcome.message);
}

} // namespace Morvane
