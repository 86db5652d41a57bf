#pragma once
// Everything the exporter does apart from drawing its window: its stored
// preferences, its command line, where its files are, the schedule it holds,
// the output-name preview and the export run itself. The window and the
// headless export both go through these functions, so they behave alike.
#include "core/FormatSettings.h"
#include "core/Schedule.h"
#include "core/Startup.h"
#include "exporter/Writers.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QSettings;

namespace Morvane {
using namespace Core;

// ---- Per-user settings store ("Bramholt", "Morvane"); values are texts, booleans "0"/"1".
inline constexpr const char *MorvaneStoreOrganization = "Bramholt";
inline constexpr const char *MorvaneStoreApplication = "Morvane";

struct MorvaneStoreValues {
    QString DefIniFile = QStringLiteral("tarnwick.ini");
    bool iCalendar = true;
    bool PltPrefix = true;
    bool StandardICal = false; // "Standard iCalendar (for calendar apps)"
};

// DefIniFile, iCalendar, PltPrefix and StandardICal; absent or unreadable values take their defaults.
MorvaneStoreValues LoadMorvaneStore(const QSettings &store);
// Save Settings: InputPath and OutputPath when not empty, then iCalendar,
// PltPrefix and StandardICal.
void SaveMorvaneSettings(QSettings &store, const QString &inputPath, const QString &outputPath, bool iCalendar,
                         bool pltPrefix, bool standardICal);

// ---- Command line: /I schedule file, /O output folder; "/" or "-", letter in any case.
struct MorvaneCommandLine {
    QString ScheduleFile;   // accepted /I: an existing file, extension ".ini"
    QString ScheduleFolder; // its folder
    QString OutputFolder;   // accepted /O: ends in a path delimiter
};

// Looks at the disk: a file or folder that does not exist makes its option
// forget any earlier one of the same letter. Values are taken from currentDir.
MorvaneCommandLine ParseMorvaneCommandLine(const QStringList &arguments, const QString &currentDir);

// ---- Where the files are at start-up.
struct MorvaneLocations {
    QString DataFolder;
    QString ScheduleFile;
    QString ScheduleFolder;
    QString OutputFolder;
};

// The data folder search, the output folder (desktop if it exists, else the
// data folder), the schedule file (the /I file, else DefIniFile with ".ini" in
// the data folder, found without regard to case) and /O in place of the output folder.
MorvaneLocations ComputeMorvaneLocations(const MorvaneCommandLine &commandLine, const QString &defIniFile,
                                         const DataFolderCandidates &candidates, const QString &desktopFolder);
QString StandardDesktopFolder();

// ---- The schedule the exporter holds.
struct ExportSchedule {
    ShiftSchedule Schedule;
    PlatoonLetterSet LetterSet = PlatoonLetterSet::LetterPlatoons;
    int Epoch = 1975;
    bool ShowHints = false;
    QString Title; // the `Title` setting: the standard files' UIDs are made from it
};

// The exporter's letter set rule: only the rotation's first character, upper-cased.
PlatoonLetterSet ExporterLetterSet(const QString &rotation, PlatoonLetterSet current);

enum class ScheduleRead { Loaded, Unreadable, BadStartDate };

// Reads the schedule keys, Epoch, ShowHints and Title (a missing file gives every
// default). Unreadable: `schedule` is left as it was and `error` says why.
// BadStartDate: the caller shows UnrecognizedStartDateMessage() and ends.
ScheduleRead ReadExportSchedule(const QString &path, ExportSchedule &schedule, const CapturedFormatSettings &fs,
                                QString *error = nullptr);

// ---- Output-name preview.
// "A-Platoon", "Platoon-1", "Black-Platoon" ... by the rotation's first
// character as written; empty when that character names no platoon.
QString PreviewBaseName(const QString &rotation, bool pltPrefix);
// folder + delimiter + base + ".ics"/".csv"; just the folder with its delimiter when base is empty.
QString PreviewPath(const QString &outputFolder, const QString &base, bool iCalendar);
QString WithTrailingDelimiter(const QString &folder);

// ---- The export run.
struct PlatoonJob {
    QChar code;   // 'A', '3', 'K'
    int label;    // status line 1..6
    QString name; // "A", "3", "Black"
};

// The platoons written for the schedule's letter set: codes 1..NumberOfPlatoons
// (at most six) of letters or digits; colours only when they occur in the rotation.
QList<PlatoonJob> PlatoonsToExport(const ExportSchedule &schedule);
// "A Platoon" (Pre) or "Platoon A" (Post).
QString PlatoonCaption(const PlatoonJob &job, bool pltPrefix);

QString StartDateMustPrecedeMessage(); // "Start Date must precede End Date"

struct ExportRequest {
    QString OutputFolder;
    bool iCalendar = true;
    bool PltPrefix = true;
    bool Standard = false; // iCalendar files for calendar apps (CSV files are the same either way)
    StDate First = BadDate;
    StDate Last = BadDate;
};

struct ExportProgress {
    PlatoonJob platoon;
    int index = 0; // 0-based among the platoons written
    int count = 0;
    int year = 0;  // year being written
    double fraction = 0; // of the whole export, 0..1
};

struct ExportCallbacks {
    std::function<void(int label, const QString &text)> statusLine; // "A Platoon - Done!"
    std::function<bool(const ExportProgress &)> progress;          // false cancels
};

struct ExportOutcome {
    enum class Result { Done, BadRange, Failed, Cancelled };
    Result result = Result::Done;
    QString message;      // BadRange and Failed: the text for the user
    QStringList files;    // full paths written, in order
};

// Checks the range, then writes one file per platoon in order, reporting each
// finished platoon. A file that cannot be written stops the run there with its
// message; a cancel stops it with "... - Cancelled!" in that platoon's status line.
ExportOutcome RunExport(const ExportSchedule &schedule, const ExportRequest &request,
                        const ExportCallbacks &callbacks = {});

} // namespace Morvane
