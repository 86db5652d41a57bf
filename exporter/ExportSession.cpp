/*
 * Holds the steps of an export that need no window, from stored preferences to written files.
 * LoadMorvaneStore and ParseMorvaneCommandLine gather the choices, and ComputeMorvaneLocations
 * combines them into a schedule file and an output folder. ReadExportSchedule then fills an
 * ExportSchedule, whose letter set decides through PlatoonsToExport which platoons RunExport
 * writes. Data passes through parameters and plain structs, with no state kept here between calls,
 * so a caller must run the steps in that order.
 */
#include "exporter/ExportSession.h"

#include "core/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

using namespace Core;

namespace Morvane {

namespace {

// Values are read as numbers in text form: "0" is false, " 1 " and "2" are true. A missing value
// or a word such as "yes" gives `def`.
bool storedBool(const QSettings &store, const char *key, bool def)
{
    const QVariant v = store.value(QLatin1String(key));
    if (!v.isValid())
        return def;
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? n != 0 : def;
}

QString boolText(bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); }

// Only splits the path, without a trailing delimiter; the file need not exist.
QString folderOf(const QString &file)
{
    return QFileInfo(file).absolutePath();
}

} // namespace

MorvaneStoreValues LoadMorvaneStore(const QSettings &store)
{
    // Starts from the defaults in the struct, which are also what each storedBool call falls back
    // to. A blank DefIniFile keeps the default name.
    MorvaneStoreValues v;
    const QString def = store.value(QStringLiteral("DefIniFile")).toString();
    if (!def.trimmed().isEmpty())
        v.DefIniFile = def.trimmed();
    v.iCalendar = storedBool(store, "iCalendar", v.iCalendar);
    v.PltPrefix = storedBool(store, "PltPrefix", v.PltPrefix);
    v.StandardICal = storedBool(store, "StandardICal", v.StandardICal);
    return v;
}

void SaveMorvaneSettings(QSettings &store, const QString &inputPath, const QString &outputPath, bool iCalendar,
                         bool pltPrefix, bool standardICal)
{
    // An empty path leaves the stored one untouched instead of erasing it.
    if (!inputPath.isEmpty())
        store.setValue(QStringLiteral("InputPath"), inputPath);
    if (!outputPath.isEmpty())
        store.setValue(QStringLiteral("OutputPath"), outputPath);
    store.setValue(QStringLiteral("iCalendar"), boolText(iCalendar));
    store.setValue(QStringLiteral("PltPrefix"), boolText(pltPrefix));
    store.setValue(QStringLiteral("StandardICal"), boolText(standardICal));
    // Writes the values out now rather than at some later moment chosen by QSettings.
    store.sync();
}

MorvaneCommandLine ParseMorvaneCommandLine(const QStringList &arguments, const QString &currentDir)
{
    MorvaneCommandLine c;
    const QString base = currentDir.isEmpty() ? QDir::currentPath() : currentDir;
    for (const QString &arg : arguments) {
        // A value is joined to its letter, as in "/Iduty.ini"; an argument without a leading "/"
        // or "-" is skipped, not taken as the value of the one before.
        if (arg.size() < 2 || (arg[0] != QLatin1Char('/') && arg[0] != QLatin1Char('-')))
            continue;
        // Only this one character is looked at, so "/opt/exports" would be read as /O with the
        // value "pt/exports". A caller with other kinds of arguments must filter them first.
        const char16_t letter = arg[1].toUpper().unicode();
        const QString value = arg.mid(2);
        if (letter == u'I') {
            const QString file = ExpandCommandLinePath(value, base, QStringLiteral(".ini"));
            if (!file.isEmpty() && QFileInfo(file).isFile()) {
                c.ScheduleFile = file;
                c.ScheduleFolder = folderOf(file);
            } else {
                // With "/Ia.ini /Imissing.ini" no schedule file remains, and
                // ComputeMorvaneLocations falls back to DefIniFile rather than to a.ini.
                c.ScheduleFile.clear();
                c.ScheduleFolder.clear();
            }
        } else if (letter == u'O') {
            QString full;
            if (!value.isEmpty()) {
                full = CommandLineFilePath(value, base);
                // The final delimiter decides which folder is meant, so it survives the clean-up.
                if (value.endsWith(QLatin1Char('/')) && !full.endsWith(QLatin1Char('/')))
                    full += QLatin1Char('/');
            }
            // The whole path must be an existing folder, but only the part up to its last
            // delimiter is kept. For an existing /srv/out, "/O/srv/out/" gives "/srv/out/", while
            // "/O/srv/out" gives "/srv/".
            if (!full.isEmpty() && QFileInfo(full).isDir())
                c.OutputFolder = full.left(full.lastIndexOf(QLatin1Char('/')) + 1);
            else
                c.OutputFolder.clear();
        }
    }
    return c;
}

QString StandardDesktopFolder()
{
    // Qt may name a folder that does not exist, so ComputeMorvaneLocations tests it before use.
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

MorvaneLocations ComputeMorvaneLocations(const MorvaneCommandLine &commandLine, const QString &defIniFile,
                                         const DataFolderCandidates &candidates, const QString &desktopFolder)
{
    MorvaneLocations loc;
    loc.DataFolder = FindDataFolder(candidates).Folder;
    // cleanPath drops a trailing delimiter, while an accepted /O folder ends in one. Code that
    // joins a file name to OutputFolder must therefore use WithTrailingDelimiter.
    loc.OutputFolder = !desktopFolder.isEmpty() && QFileInfo(desktopFolder).isDir() ? QDir::cleanPath(desktopFolder)
                                                                                   : loc.DataFolder;
    if (!commandLine.ScheduleFile.isEmpty()) {
        loc.ScheduleFile = commandLine.ScheduleFile;
        loc.ScheduleFolder = commandLine.ScheduleFolder;
    } else {
        loc.ScheduleFolder = loc.DataFolder;
        loc.ScheduleFile = ResolveDataFileName(loc.DataFolder, WithExtension(defIniFile, QStringLiteral(".ini")));
    }
    if (!commandLine.OutputFolder.isEmpty())
        loc.OutputFolder = commandLine.OutputFolder;
    return loc;
}

PlatoonLetterSet ExporterLetterSet(const QString &rotation, PlatoonLetterSet current)
{
    // The test for an empty rotation also guards the access to its first character.
    return rotation.isEmpty() ? current : LetterSetOfCode(rotation[0], current);
}

ScheduleRead ReadExportSchedule(const QString &path, ExportSchedule &schedule, const CapturedFormatSettings &fs,
                                QString *error)
{
    // The file is read into `s` and applied to a copy, so an unreadable file leaves the caller's
    // schedule whole. With BadStartDate the copy has already replaced it.
    Settings s;
    QString why;
    if (!LoadSettings(path, s, true, &why)) {
        if (error)
            *error = why;
        return ScheduleRead::Unreadable;
    }
    ExportSchedule next = schedule;
    next.Epoch = s.Epoch;
    next.ShowHints = s.ShowHints;
    next.Title = s.Title;
    const bool startOk = ApplySettingsSchedule(s, next.Schedule, fs);
    // The set of the schedule held so far is passed on, so an empty rotation keeps that one
    // instead of going back to a default.
    next.LetterSet = ExporterLetterSet(s.ShiftRotation, schedule.LetterSet);
    // The letter set is held twice and both must agree: PlatoonsToExport reads the outer one,
    // while the writers are given only the inner Schedule. It is set after ApplySettingsSchedule
    // so that the call cannot undo it.
    next.Schedule.LetterSet = next.LetterSet;
    schedule = next;
    return startOk ? ScheduleRead::Loaded : ScheduleRead::BadStartDate;
}

QString PreviewBaseName(const QString &rotation, bool pltPrefix)
{
    if (rotation.isEmpty())
        return QString();
    const QChar first = rotation[0];
    QString code;
    const char16_t c = first.unicode();
    // Letters and digits preview as the first of their set, so a rotation starting with 'C' shows
    // "A-Platoon". A colour shows its own name.
    if (c >= u'1' && c <= u'6')
        code = QStringLiteral("1");
    else if (c >= u'A' && c <= u'F')
        code = QStringLiteral("A");
    else
        code = ColorPlatoonName(first);
    if (code.isEmpty())
        return QString();
    return pltPrefix ? code + QStringLiteral("-Platoon") : QStringLiteral("Platoon-") + code;
}

QString WithTrailingDelimiter(const QString &folder)
{
    // An empty folder stays empty, since adding a delimiter would turn it into the root folder.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

QString PreviewPath(const QString &outputFolder, const QString &base, bool iCalendar)
{
    const QString folder = WithTrailingDelimiter(outputFolder);
    if (base.isEmpty())
        return folder;
    return folder + base + (iCalendar ? QStringLiteral(".ics") : QStringLiteral(".csv"));
}

QList<PlatoonJob> PlatoonsToExport(const ExportSchedule &schedule)
{
    QList<PlatoonJob> jobs;
    switch (schedule.LetterSet) {
    case PlatoonLetterSet::LetterPlatoons:
    case PlatoonLetterSet::NumberPlatoons: {
        const char *codes = schedule.LetterSet == PlatoonLetterSet::LetterPlatoons ? "ABCDEF" : "123456";
        // Six codes and six status lines: a larger count stops at the sixth.
        const int count = qBound(0, schedule.Schedule.NumberOfPlatoons, 6);
        // A count of 8 gives six jobs, and 0 or a negative count gives none.
        for (int k = 0; k < count; ++k) {
            const QChar code = QLatin1Char(codes[k]);
            jobs.append({code, k + 1, QString(code)});
        }
        break;
    }
    case PlatoonLetterSet::ColorPlatoons: {
        const char codes[] = "KLRGYP";
        // The label is the colour's place in this fixed list, not in the rotation: with only K and
        // G present, the labels are 1 and 4. The files are written in list order too.
        for (int k = 0; k < 6; ++k) {
            const QChar code = QLatin1Char(codes[k]);
            if (schedule.Schedule.ShiftRotation.contains(code, Qt::CaseSensitive))
                jobs.append({code, k + 1, ColorPlatoonName(code)});
        }
        break;
    }
    }
    return jobs;
}

QString PlatoonCaption(const PlatoonJob &job, bool pltPrefix)
{
    return pltPrefix ? job.name + QStringLiteral(" Platoon") : QStringLiteral("Platoon ") + job.name;
}

QString StartDateMustPrecedeMessage() { return QStringLiteral("Start Date must precede End Date"); }

ExportOutcome RunExport(const ExportSchedule &schedule, const ExportRequest &request, const ExportCallbacks &callbacks)
{
    ExportOutcome outcome;
    // Checked before anything is written. Equal dates pass and make a range of one day.
    if (request.Last < request.First) {
        outcome.result = ExportOutcome::Result::BadRange;
        outcome.message = StartDateMustPrecedeMessage();
        return outcome;
    }
    // With no platoons the loop does not run, and the outcome is Done with an empty file list.
    const QList<PlatoonJob> jobs = PlatoonsToExport(schedule);
    // Both ends count, so the value is at least 1 and can be divided by below.
    const double days = static_cast<double>(request.Last) - request.First + 1;
    for (int i = 0; i < jobs.size(); ++i) {
        const PlatoonJob &job = jobs[i];
        const QString path = WithTrailingDelimiter(request.OutputFolder)
            + ExportFileName(job.code, request.PltPrefix, request.iCalendar);
        WriteProgress progress;
        if (callbacks.progress) {
            progress = [&](StDate day) {
                ExportProgress p;
                p.platoon = job;
                p.index = i;
                p.count = static_cast<int>(jobs.size());
                p.year = StDateToDMY(day).year;
                // Finished platoons plus the share of the current one. With 4 platoons and 10
                // days, the second platoon (i = 1) on its sixth day gives (1 + 5/10) / 4 = 0.375.
                p.fraction = (i + (day - request.First) / days) / jobs.size();
                return callbacks.progress(p);
            };
        }
        // CSV is decided first, so Standard has no effect on it. Only the standard iCalendar
        // writer is given the title.
        const WriteResult r = !request.iCalendar
            ? WriteCsvFile(schedule.Schedule, job.code, request.PltPrefix, path, request.First, request.Last, progress)
            : request.Standard ? WriteStandardICalFile(schedule.Schedule, job.code, request.PltPrefix, schedule.Title,
                                                       path, request.First, request.Last, progress)
                               : WriteICalFile(schedule.Schedule, job.code, request.PltPrefix, path, request.First,
                                               request.Last, progress);
        // Files finished earlier stay listed in `outcome.files`; the path that failed is not
        // added.
        if (r.status == WriteResult::Status::Failed) {
            outcome.result = ExportOutcome::Result::Failed;
            outcome.message = r.error;
            return outcome;
        }
        // `message` stays empty here; the status line alone tells the user, and callers must
        // supply their own text.
        if (r.status == WriteResult::Status::Cancelled) {
            outcome.result = ExportOutcome::Result::Cancelled;
            if (callbacks.statusLine)
                callbacks.statusLine(job.label, PlatoonCaption(job, request.PltPrefix) + QStringLiteral(" - Cancelled!"));
            return outcome;
        }
        outcome.files << path;
        if (callbacks.statusLine)
            callbacks.statusLine(job.label, PlatoonCaption(job, request.PltPrefix) + QStringLiteral(" - Done!"));
    }
    return outcome;
}

} // namespace Morvane
