/*
 * Turns the command line and the standard data folders into the paths the calendar starts with,
 * and moves saved integers between a QSettings store and a UserStoreValues. ParseCommandLine fills
 * a StartupOptions without testing whether its files exist. ComputeDataLocations then searches for
 * the data folder, derives default file names from the program's name, and lets the command-line
 * files replace them last. Loading and saving both go through kStoreTable, which ties key text to
 * a field, so the two directions cannot spell a key differently.
 */
#include "core/Startup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <span>
#include <sys/stat.h>

namespace Core {

namespace {

const QString kDataSubFolder = QStringLiteral("Bramholt/Tarnwick6");

// Index where the file-name part of path starts.
qsizetype nameStart(const QString &path)
{
    // Without a slash lastIndexOf gives -1, so the sum is 0 and the whole path counts as the name.
    return path.lastIndexOf(QLatin1Char('/')) + 1;
}

// Index of the dot that starts the extension of the file name (the last one,
// or the first one with `first`), or -1. A dot that opens the name marks a
// hidden file, not an extension.
qsizetype extensionDot(const QString &path, bool first)
{
    const qsizetype start = nameStart(path);
    // The forward search begins one past the name's start, so it steps over a leading dot. The
    // backward search covers the whole path and may land in a folder name: in "/a.b/week" it finds
    // 2 while the name starts at 5, and the test below turns that into -1.
    const qsizetype dot = first ? path.indexOf(QLatin1Char('.'), start + 1)
                                : path.lastIndexOf(QLatin1Char('.'));
    return dot > start ? dot : -1;
}

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    // For "/week.cds" the slash is at 0, where left(0) would give an empty string instead of the
    // root.
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString underBase(const QString &base)
{
    // An empty base must stay empty; joined with the slash it would become a folder directly under
    // the root.
    return base.isEmpty() ? QString() : QDir::cleanPath(base + QLatin1Char('/') + kDataSubFolder);
}

bool isFolder(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool createFolder(const QString &path)
{
    // isFolder looks again after mkpath, so success means that the folder can be seen on disk.
    return !path.isEmpty() && QDir().mkpath(path) && isFolder(path);
}

using StoreField = int UserStoreValues::*;

// Pairs a key's text with a pointer to the member that holds its value, so one loop can read or
// write any field.
struct StoreKey {
    const char *key;
    StoreField field;
};

// The one table of the store's keys: a key spelt here that has no field of
// the same name does not compile.
#define TK_STORE_KEY(name) StoreKey{#name, &UserStoreValues::name}
constexpr StoreKey kStoreTable[] = {
    TK_STORE_KEY(WalPortTop),          TK_STORE_KEY(WalPortLeft),        TK_STORE_KEY(WalLandTop),
    TK_STORE_KEY(WalLandLeft),         TK_STORE_KEY(BCOffset),           TK_STORE_KEY(PrnFormWidth),
    TK_STORE_KEY(PrnFormHeight),       TK_STORE_KEY(MsgFormWidth),       TK_STORE_KEY(MsgFormHeight),
    TK_STORE_KEY(MsgFormColWidthDate), TK_STORE_KEY(MsgFormColWidthMsg), TK_STORE_KEY(MsgFormColWidthPri),
    TK_STORE_KEY(RptFormWidth),        TK_STORE_KEY(RptFormHeight),      TK_STORE_KEY(ShowMyDuty),
    TK_STORE_KEY(PrnMyDuty),
};
#undef TK_STORE_KEY

// Finds the key by comparing member pointers. A field named in one of the lists below must also
// have a row in kStoreTable, or the search runs into Q_UNREACHABLE, which is undefined behaviour.
QString storeKey(StoreField field)
{
    for (const StoreKey &k : kStoreTable)
        if (k.field == field)
            return QString::fromLatin1(k.key);
    Q_UNREACHABLE(); // every field has a key
    return QString();
}

using U = UserStoreValues;
// BCOffset stands in all three margin lists, so saving either orientation writes it too.
constexpr StoreField kAllMargins[] = {&U::WalPortTop, &U::WalPortLeft, &U::WalLandTop, &U::WalLandLeft, &U::BCOffset};
constexpr StoreField kPortraitMargins[] = {&U::WalPortTop, &U::WalPortLeft, &U::BCOffset};
constexpr StoreField kLandscapeMargins[] = {&U::WalLandTop, &U::WalLandLeft, &U::BCOffset};
constexpr StoreField kPrintOptionsSize[] = {&U::PrnFormWidth, &U::PrnFormHeight};
constexpr StoreField kMessagesSize[] = {&U::MsgFormWidth, &U::MsgFormHeight, &U::MsgFormColWidthDate,
                                        &U::MsgFormColWidthMsg, &U::MsgFormColWidthPri};
constexpr StoreField kRepeatingSize[] = {&U::RptFormWidth, &U::RptFormHeight};
constexpr StoreField kDutySwitches[] = {&U::ShowMyDuty, &U::PrnMyDuty};

// The returned span points into constant arrays of static storage, so it stays valid after the
// call. Repeating leaves the switch and shares the final return, which gives every path a result.
std::span<const StoreField> windowFields(StoredWindow window)
{
    switch (window) {
    case StoredWindow::PrintOptions:
        return kPrintOptionsSize;
    case StoredWindow::Messages:
        return kMessagesSize;
    case StoredWindow::Repeating:
        break;
    }
    return kRepeatingSize;
}

} // namespace

QString WithExtension(const QString &path, const QString &extension)
{
    const qsizetype dot = extensionDot(path, false);
    // Only the last extension goes: "/d/my.week.ini" with ".cds" gives "/d/my.week.cds", whereas
    // JustName cuts the same name to "my".
    return (dot < 0 ? path : path.left(dot)) + extension;
}

QString JustName(const QString &path)
{
    const qsizetype start = nameStart(path);
    const qsizetype dot = extensionDot(path, true);
    return dot < 0 ? path.mid(start) : path.mid(start, dot - start);
}

QString CommandLineFilePath(const QString &value, const QString &currentDir)
{
    // Without this test an empty value would resolve to the current folder itself.
    if (value.isEmpty())
        return QString();
    // Joined by hand: QDir takes ":/x" for an absolute resource path.
    if (value.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(value);
    const QString base = currentDir.isEmpty() ? QDir::currentPath() : currentDir;
    return QDir::cleanPath(base + QLatin1Char('/') + value);
}

QString NonFileKind(const QString &path)
{
    struct stat st;
    // The order matters: st is filled only when stat succeeds, so S_ISREG may be evaluated only
    // after that check. A path that cannot be examined gives the same empty answer as a regular
    // file.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode))
        return QString();
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("a pipe");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("a socket");
    // Folders, pipes, sockets and regular files are ruled out by now, which leaves block and
    // character devices.
    return QStringLiteral("a device");
}

bool IsSameFile(const QString &a, const QString &b)
{
    struct stat sa, sb;
    // Inode numbers are unique only within one device, so both numbers must agree. If either stat
    // fails the answer is false, even for two equal paths.
    return !a.isEmpty() && !b.isEmpty() && ::stat(QFile::encodeName(a).constData(), &sa) == 0
           && ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

QString ExpandCommandLinePath(const QString &value, const QString &currentDir, const QString &extension)
{
    if (value.isEmpty())
        return QString();
    // The path is cleaned before the extension is set, so a trailing slash is gone by then:
    // "shifts/" under "/home/ann" with ".cds" gives "/home/ann/shifts.cds".
    return WithExtension(CommandLineFilePath(value, currentDir), extension);
}

StartupOptions ParseCommandLine(const QStringList &arguments, const QString &currentDir)
{
    StartupOptions o;
    for (const QString &arg : arguments) {
        if (!arg.startsWith(QLatin1Char('/')) && !arg.startsWith(QLatin1Char('-'))) {
            // Each further plain argument overwrites the one before, so the last one stands.
            o.CmdDateText = arg;
            continue;
        }
        // A lone "/" or "-" has no letter, and at(1) below needs a second character.
        if (arg.size() < 2)
            continue;
        const char16_t c = arg.at(1).unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            continue; // "--help" and the like are not switches of this program, nor dates
        const QString value = arg.mid(2);
        // Folds lower case to upper by subtracting the distance between the alphabets, 32: 'r'
        // (114) becomes 'R' (82). The range test above guarantees an ASCII letter here.
        switch (c >= u'a' ? c - (u'a' - u'A') : c) {
        case u'D':
        case u'F':
            // Both letters write the same pair of fields, so the later of /D and /F wins. With no
            // value the path is empty, and folderOf then empties the folder too.
            o.CmdEventFile = ExpandCommandLinePath(value, currentDir, QStringLiteral(".cds"));
            o.CmdEventFolder = folderOf(o.CmdEventFile);
            break;
        case u'I':
            o.CmdScheduleFile = ExpandCommandLinePath(value, currentDir, QStringLiteral(".ini"));
            o.CmdScheduleFolder = folderOf(o.CmdScheduleFile);
            break;
        // This switch and the ones below ignore any text after their letter.
        case u'G':
            o.LegacyImageSwitch = true;
            break;
        case u'R':
            o.ResetWindowSizes = true;
            break;
        case u'V':
            o.DefaultTransparencyOnShow = true;
            break;
        case u'X':
            o.BrandMark = false;
            break;
        default:
            break;
        }
    }
    return o;
}

DataFolderCandidates StandardDataFolderCandidates()
{
    DataFolderCandidates c;
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    c.PerUser = underBase(home);
    // The system data folders follow the user's own one in this list.
    const QStringList all = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString &dir : all) {
        // Both sides are cleaned before comparing, so a different spelling of the user's own
        // folder, such as a trailing slash, is not mistaken for a system one.
        if (!dir.isEmpty() && QDir::cleanPath(dir) != QDir::cleanPath(home)) {
            c.AllUsers = underBase(dir);
            break;
        }
    }
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    c.Documents = docs.isEmpty() ? QString() : QDir::cleanPath(docs);
    return c;
}

DataFolderResult FindDataFolder(const DataFolderCandidates &candidates)
{
    const QString perUser = candidates.PerUser.isEmpty() ? QString() : QDir::cleanPath(candidates.PerUser);
    const QString allUsers = candidates.AllUsers.isEmpty() ? QString() : QDir::cleanPath(candidates.AllUsers);
    // Both folders are tested for existence before either is created. Creating the per-user folder
    // first would hide an all-users folder that already holds the data.
    if (isFolder(perUser))
        return {perUser, DataFolderSource::PerUser};
    if (isFolder(allUsers))
        return {allUsers, DataFolderSource::AllUsers};
    if (createFolder(perUser))
        return {perUser, DataFolderSource::PerUser};
    if (createFolder(allUsers))
        return {allUsers, DataFolderSource::AllUsers};
    // Documents is returned without a check that it exists, so a caller may get a folder that is
    // not there.
    if (!candidates.Documents.isEmpty())
        return {QDir::cleanPath(candidates.Documents), DataFolderSource::Documents};
    return {};
}

QString ResolveDataFileName(const QString &folder, const QString &canonicalName)
{
    const QString name = canonicalName.mid(nameStart(canonicalName));
    if (folder.isEmpty() || name.isEmpty())
        return QString();
    const QDir dir(folder);
    QStringList matches;
    // Hidden entries are included because a name may begin with a dot. QDir's own sorting is off
    // since the matches are sorted below. A folder that does not exist lists nothing and leads to
    // the canonical path.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            matches << entry;
    }
    if (matches.isEmpty())
        return QDir::cleanPath(dir.filePath(name));
    // QString's operator< compares character values without regard to locale, so "Week.cds" comes
    // before "week.cds" on every system.
    std::sort(matches.begin(), matches.end());
    return QDir::cleanPath(dir.filePath(matches.first()));
}

void ApplyCommandLineFiles(DataLocations &locations, const StartupOptions &options)
{
    // File and folder change together, so the dialogs open beside the file in use. DataFolder and
    // DataFolderFrom keep the result of the search.
    if (!options.CmdEventFile.isEmpty() && QFileInfo(options.CmdEventFile).isFile()) {
        locations.EventFolder = options.CmdEventFolder;
        locations.EventFile = options.CmdEventFile;
    }
    if (!options.CmdScheduleFile.isEmpty() && QFileInfo(options.CmdScheduleFile).isFile()) {
        locations.ScheduleFolder = options.CmdScheduleFolder;
        locations.ScheduleFile = options.CmdScheduleFile;
    }
}

DataLocations ComputeDataLocations(const QString &programPath, const StartupOptions &options,
                                   const DataFolderCandidates &candidates)
{
    DataLocations loc;
    // A program at "/opt/cal/cal.v2" gives the base name "cal", hence "cal.cds" and "cal.ini", and
    // the help file "/opt/cal/cal.chm".
    loc.ProgramBaseName = JustName(programPath);
    loc.HelpFile = WithExtension(programPath, QStringLiteral(".chm"));
    const DataFolderResult found = FindDataFolder(candidates);
    loc.DataFolderFrom = found.Source;
    loc.DataFolder = found.Folder;
    loc.EventFolder = found.Folder;
    loc.ScheduleFolder = found.Folder;
    if (found.ok()) {
        loc.EventFile = ResolveDataFileName(found.Folder, loc.ProgramBaseName + QStringLiteral(".cds"));
        loc.ScheduleFile = ResolveDataFileName(found.Folder, loc.ProgramBaseName + QStringLiteral(".ini"));
    }
    // Runs last so that its files win over the defaults, and also when no data folder was found,
    // where it can still supply a file.
    ApplyCommandLineFiles(loc, options);
    return loc;
}

UserStore::UserStore()
    : QSettings(QString::fromLatin1(UserStoreOrganization), QString::fromLatin1(UserStoreApplication))
{
}

UserStoreValues LoadUserStoreValues(const QSettings &store)
{
    UserStoreValues v;
    for (const StoreKey &k : kStoreTable) {
        bool ok = false;
        // An absent key yields an invalid QVariant, for which toInt sets ok to false. The field
        // then keeps its initial value, which is 1 for the duty switches, so the returned 0 must
        // not be stored unchecked.
        const int value = store.value(QLatin1String(k.key)).toInt(&ok);
        if (ok)
            v.*k.field = value;
    }
    return v;
}

UserStoreValues LoadUserStoreValues()
{
    const UserStore store;
    return LoadUserStoreValues(store);
}

void SaveWalletMargins(QSettings &store, const UserStoreValues &values, WalletMargins which)
{
    using Fields = std::span<const StoreField>;
    // The arrays differ in length and so in type; wrapping each in a span gives the conditional
    // one common type.
    const Fields fields = which == WalletMargins::Portrait ? Fields(kPortraitMargins)
        : which == WalletMargins::Landscape               ? Fields(kLandscapeMargins)
                                                          : Fields(kAllMargins);
    for (const StoreField field : fields)
        if (which != WalletMargins::NonZero || values.*field != 0)
            store.setValue(storeKey(field), values.*field);
}

void SaveWindowSize(QSettings &store, StoredWindow window, const UserStoreValues &values, bool reset)
{
    // A reset stores zeros instead of removing the keys; these fields default to 0, so both would
    // load alike.
    for (const StoreField field : windowFields(window))
        store.setValue(storeKey(field), reset ? 0 : values.*field);
}

void SaveDutySwitches(QSettings &store, const UserStoreValues &values)
{
    // Zeros have to be written here: a missing key loads as 1, so a switch turned off would come
    // back on.
    for (const StoreField field : kDutySwitches)
        store.setValue(storeKey(field), values.*field);
}

} // namespace Core
