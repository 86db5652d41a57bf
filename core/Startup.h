#pragma once
// Start-up pieces shared by the three programs, without any window: the
// calendar's command line, the data folder search, the default file names and
// the per-user settings store that keeps window sizes and wallet margins.
#include <QSettings>
#include <QString>
#include <QStringList>

namespace Core {

// Results of the calendar's command line, read before any window exists.
struct StartupOptions {
    QString CmdEventFile;      // /D or /F: full path ending in ".cds"
    QString CmdEventFolder;    // its folder
    QString CmdScheduleFile;   // /I: full path ending in ".ini"
    QString CmdScheduleFolder; // its folder
    QString CmdDateText;       // an argument that is not a switch
    bool LegacyImageSwitch = false;         // /G
    bool ResetWindowSizes = false;          // /R
    bool DefaultTransparencyOnShow = false; // /V
    bool BrandMark = true;                  // /X clears it
};

// Reads the calendar's switches. `arguments` are the arguments AFTER the
// program's own path (QCoreApplication::arguments().mid(1)); relative file
// values are taken from `currentDir`. Pure: it never looks at the disk.
// A switch is "/" or "-" and an ASCII letter (either case); the value follows
// the letter directly ("/D/home/ann/shifts"). Later switches of a kind win;
// unknown letters and GNU long options ("--help") are ignored. A switch with
// no value clears its file.
StartupOptions ParseCommandLine(const QStringList &arguments, const QString &currentDir);

// A command-line value as a plain file path: absolute against currentDir (the
// process's folder when empty) and cleaned. Nothing in it has a meaning of its
// own to the file layer: a leading ":" is a file name, not a resource.
QString CommandLineFilePath(const QString &value, const QString &currentDir);

// What stands at path, for a message about a file that is not one: "a folder",
// "a pipe", "a device", "a socket"; empty for a regular file and for nothing
// at all. A link is followed.
QString NonFileKind(const QString &path);

// Whether both paths name one existing file (same device and inode, so links
// and other names of it count as the same file).
bool IsSameFile(const QString &a, const QString &b);

// A command-line file value made absolute against currentDir, cleaned, with its
// extension replaced by (or, without one, given) `extension` (".cds", ".ini").
// Empty for an empty value. The exporter's and editor's command lines use it too.
QString ExpandCommandLinePath(const QString &value, const QString &currentDir, const QString &extension);

// path with the extension of its file name replaced by `extension` (with its
// dot), or with `extension` appended when the name has none. A leading dot
// (".hidden") is part of the name, not an extension.
QString WithExtension(const QString &path, const QString &extension);

// The file-name part of path, cut at its first "." ("my.week.ini" -> "my").
QString JustName(const QString &path);

// The three places the data folder may live; an empty entry is skipped.
struct DataFolderCandidates {
    QString PerUser;   // per-user data folder + "Bramholt/Tarnwick6"
    QString AllUsers;  // first system data folder + "Bramholt/Tarnwick6"
    QString Documents; // the user's documents folder, taken as it is
};

// Per-user: the generic data location (XDG_DATA_HOME); all-users: the first
// system data folder (XDG_DATA_DIRS); documents: the documents location.
DataFolderCandidates StandardDataFolderCandidates();

enum class DataFolderSource { None, PerUser, AllUsers, Documents };

struct DataFolderResult {
    QString Folder;                                  // empty when nothing could be named
    DataFolderSource Source = DataFolderSource::None;
    bool ok() const { return Source != DataFolderSource::None; }
};

// The search: an existing per-user folder, else an existing all-users folder,
// else the per-user folder created with its parents, else the all-users one,
// else the documents folder (not created). Never throws; None when every
// candidate is empty. The editor, which only uses the per-user folder, passes
// candidates with AllUsers and Documents left empty.
DataFolderResult FindDataFolder(const DataFolderCandidates &candidates);

// The default data file `canonicalName` (a bare file name; any folder part is
// dropped) in folder, matched without regard to case, so the three programs
// meet on one file whatever case each spells it in. Several matches: the first
// name in plain code-point order, the same choice for every program. None: the
// path with the canonical name, for the caller to create when it writes.
QString ResolveDataFileName(const QString &folder, const QString &canonicalName);

// The calendar's files and folders.
struct DataLocations {
    QString ProgramBaseName; // JustName of the program file
    QString DataFolder;
    QString EventFolder;     // event-file dialogs open here
    QString EventFile;
    QString ScheduleFolder;  // schedule-file dialogs open here
    QString ScheduleFile;
    QString HelpFile;        // the program's path with ".chm"
    DataFolderSource DataFolderFrom = DataFolderSource::None; // None: no folder, files empty
};

// Help file, data folder search (creating folders as needed) and the default
// event and schedule files named after the program, then the command-line
// files in their place when those files exist. Reads the disk as it is.
DataLocations ComputeDataLocations(const QString &programPath, const StartupOptions &options,
                                   const DataFolderCandidates &candidates = StandardDataFolderCandidates());

// Only the last step: command-line files replace the defaults when they exist
// (a missing one is ignored without a message).
void ApplyCommandLineFiles(DataLocations &locations, const StartupOptions &options);

// The calendar's values in the per-user settings store, one field per store
// key named after it. All 0 by default but the member's duty switches (on
// until turned off); a value that is absent or not a whole number reads as
// the default.
struct UserStoreValues {
    int WalPortTop = 0, WalPortLeft = 0, WalLandTop = 0, WalLandLeft = 0, BCOffset = 0;
    int PrnFormWidth = 0, PrnFormHeight = 0;
    int MsgFormWidth = 0, MsgFormHeight = 0;
    int MsgFormColWidthDate = 0, MsgFormColWidthMsg = 0, MsgFormColWidthPri = 0;
    int RptFormWidth = 0, RptFormHeight = 0;
    // The member's own days over the platoon colours: on screen (Settings >
    // Show My Duty) and on paper (the print options' "My duty"). Personal,
    // so kept here and not in the crew's schedule file.
    int ShowMyDuty = 1, PrnMyDuty = 1;
    friend bool operator==(const UserStoreValues &, const UserStoreValues &) = default;
};

inline constexpr const char *UserStoreOrganization = "Bramholt";
inline constexpr const char *UserStoreApplication = "Tarnwick";

// The calendar's per-user store.
class UserStore : public QSettings {
public:
    UserStore();
};

enum class StoredWindow { PrintOptions, Messages, Repeating };

UserStoreValues LoadUserStoreValues(const QSettings &store);
UserStoreValues LoadUserStoreValues(); // from UserStore

// Which wallet margins a writer puts into the store.
enum class WalletMargins {
    NonZero,   // Save Settings: the five that are not 0
    Portrait,  // the margins window in portrait: WalPortTop, WalPortLeft, BCOffset
    Landscape, // and in landscape: WalLandTop, WalLandLeft, BCOffset
};
void SaveWalletMargins(QSettings &store, const UserStoreValues &values, WalletMargins which);
// One window's size (and for the messages window its three column widths);
// reset writes 0 for each of them instead (/R).
void SaveWindowSize(QSettings &store, StoredWindow window, const UserStoreValues &values, bool reset);
// The two duty switches, written when one is turned, as the wallet margins
// window writes its margins.
void SaveDutySwitches(QSettings &store, const UserStoreValues &values);

} // namespace Core
