#include "events/IcsCommand.h"

#include "core/Clock.h"
#include "core/DayNumbers.h"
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

using namespace Core;

namespace Tarnwick {

namespace {

constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

int usageError(QTextStream &err, const QString &problem)
{
    err << "tarnwick: " << problem << "\n" << IcsUsage();
    err.flush();
    return ExitUsage;
}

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
    return DMYToStDate(m.captured(3).toInt(), m.captured(2).toInt(), year, 0);
}

} // namespace

bool IsIcsCommand(const QStringList &arguments)
{
    return arguments.contains(QLatin1String("--import-ics")) || arguments.contains(QLatin1String("--export-ics"));
}

QString IcsUsage()
{
    return QStringLiteral(
        "       tarnwick --import-ics FILE [--events EVENTFILE] [--from YYYY-MM-DD] [--to YYYY-MM-DD]\n"
        "                             [--zone ZONE]\n"
        "       tarnwick --export-ics FILE [--events EVENTFILE] [--from YYYY-MM-DD] [--to YYYY-MM-DD]\n"
        "\n"
        "--import-ics adds the events of an iCalendar file to the event file (default:\n"
        "  the one in the data folder), repeats expanded from --from to --to (default:\n"
        "  this year and next); events already there are not added again. The event\n"
        "  file is backed up beside it (tkbakYYYYMMDD.cds) before it is written.\n"
        "  Timed events are shown on the clock of --zone (a zone name such as\n"
        "  Europe/Berlin; default: this computer's zone); floating times as written.\n"
        "--export-ics writes the events from --from to --to (default: this year) to an\n"
        "  iCalendar file, one all-day event each.\n"
        "Exit status: 0 done, 1 the job failed, 2 the command line was wrong.\n");
}

int RunIcsCommand(const QStringList &arguments, const QString &currentDir, const QStringList &dataFolders,
                  QTextStream &out, QTextStream &err)
{
    static const QStringList valueOptions = {QStringLiteral("--import-ics"), QStringLiteral("--export-ics"),
                                             QStringLiteral("--events"), QStringLiteral("--from"),
                                             QStringLiteral("--to"), QStringLiteral("--zone")};
    QHash<QString, QString> values;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (!valueOptions.contains(a))
            return usageError(err, QStringLiteral("unknown argument %1").arg(a));
        if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty())
            return usageError(err, QStringLiteral("%1 needs a value").arg(a));
        values.insert(a, arguments[++i]);
    }
    const bool importing = values.contains(QStringLiteral("--import-ics"));
    if (importing == values.contains(QStringLiteral("--export-ics")))
        return usageError(err, QStringLiteral("give either --import-ics or --export-ics"));
    const QString ics = QDir(currentDir).absoluteFilePath(
        values.value(importing ? QStringLiteral("--import-ics") : QStringLiteral("--export-ics")));

    const StDate today = TodayStDate();
    auto [from, to] = importing ? Ics::DefaultImportRange(today) : Ics::DefaultExportRange(today);
    for (const auto &[option, target] : {std::pair{QStringLiteral("--from"), &from}, std::pair{QStringLiteral("--to"), &to}}) {
        if (!values.contains(option))
            continue;
        *target = parseDay(values.value(option));
        if (*target == BadDate)
            return usageError(err, QStringLiteral("%1 must be a date YYYY-MM-DD in %2..%3")
                                       .arg(option).arg(Ics::FirstYear).arg(Ics::LastYear));
    }
    if (from > to)
        return usageError(err, QStringLiteral("--from must not be after --to"));

    QTimeZone zone = QTimeZone::systemTimeZone();
    if (values.contains(QStringLiteral("--zone"))) {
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

    QString events = values.value(QStringLiteral("--events"));
    if (!events.isEmpty()) {
        events = QDir(currentDir).absoluteFilePath(events);
    } else {
        for (const QString &folder : dataFolders) {
            if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
                events = ResolveDataFileName(folder, QStringLiteral("Tarnwick.cds"));
                break;
            }
        }
        if (events.isEmpty())
            return failure(err, QStringLiteral("no data folder holds an event file; give --events"));
    }
    const QString shownEvents = QDir::toNativeSeparators(events);
    const QString shownIcs = QDir::toNativeSeparators(ics);

    EventStore store;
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
    Ics::Calendar calendar;
    QString error;
    if (!Ics::ReadFile(ics, calendar, &error))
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
            if (!store.saveToFile(BackupFileName(events, today), &error))
                return failure(err, error);
        } else {
            // A new event file starts with its creation marker, as at start-up.
            store.setFileName(events);
            store.insertRecord(CreationMarker(events, today));
        }
        Ics::Apply(store, result);
        if (!store.saveToFile(events, &error))
            return failure(err, error);
    }
    out << QStringLiteral("%1: %2\n").arg(shownEvents, Ics::SummaryText(result));
    out.flush();
    return 0;
}

} // namespace Tarnwick
