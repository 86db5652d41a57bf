#include "events/CalendarDocument.h"

#include "events/FileWatch.h"
#include "core/MonthGrid.h"
#include "core/ProfileFile.h"
#include "events/EventAccess.h"
#include "events/EventFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <utility>

using namespace Core;

namespace Tarnwick {

CalendarDocument::CalendarDocument(const StartupOptions &options, QObject *parent)
    : QObject(parent), Options(options), m_events(new EventStore(EventStore::Kind::Events, this)),
      m_scheduleWatch(new FileWatch(this)), m_eventWatch(new FileWatch(this))
{
    m_events->setObjectName(QStringLiteral("cdsEvents"));
    // The schedule file is found whatever the case of its name, when it is
    // made while the calendar runs as well.
    m_scheduleWatch->setNameAnyCase(true);
    connect(m_scheduleWatch, &FileWatch::changed, this, &CalendarDocument::checkScheduleFile);
    connect(m_eventWatch, &FileWatch::changed, this, &CalendarDocument::checkEventFile);
    m_memberWatch = new FileWatch(this);
    connect(m_memberWatch, &FileWatch::changed, this, &CalendarDocument::checkMemberPlanFile);
    // Another event file taken up (Open, New, a failed read): the watch follows it.
    connect(this, &CalendarDocument::eventsChanged, this, &CalendarDocument::followFiles);
}

// Nothing is written here: close() is the program's explicit end.
CalendarDocument::~CalendarDocument() = default;

std::unique_ptr<CalendarDocument> CalendarDocument::located(const StartupOptions &options, const QString &programPath,
                                                            const DataFolderCandidates &candidates)
{
    auto doc = std::make_unique<CalendarDocument>(options);
    doc->locate(programPath, candidates);
    return doc;
}

int CalendarDocument::CurMonth() const { return StDateToDMY(CurrentDate).month; }
int CalendarDocument::CurYear() const { return StDateToDMY(CurrentDate).year; }

void CalendarDocument::locate(const QString &programPath, const DataFolderCandidates &candidates)
{
    Loc = ComputeDataLocations(programPath, Options, candidates);
    Store = LoadUserStoreValues();
}

DocResult CalendarDocument::loadSettings(const QString &path, bool allSettings)
{
    DocResult r;
    ProfileFile file;
    r.ok = file.load(path);
    if (!r.ok) {
        r.error = file.errorString();
        return r;
    }
    ::LoadSettings(file, S, allSettings, Options.LegacyImageSwitch);
    if (path == Loc.ScheduleFile)
        m_scheduleSeen = file.toBytes();
    return r;
}

DocResult CalendarDocument::takeScheduleFile(const QString &path)
{
    const QString before = Loc.ScheduleFile;
    Loc.ScheduleFile = path; // what is read now is what the watch compares with
    DocResult r = loadSettings(path, S.AllIniFileSettings);
    if (!r.ok) {
        Loc.ScheduleFile = before;
        return r;
    }
    Loc.ScheduleFolder = QFileInfo(path).absolutePath();
    m_scheduleDeclined.clear();
    m_scheduleFailed.clear();
    if (m_open)
        followFiles();
    // An all-settings read may have changed the mode its values take effect in.
    emit settingsLoaded(S.AllIniFileSettings);
    return r;
}

bool CalendarDocument::applySchedule()
{
    if (!ApplySettingsSchedule(S, Schedule))
        return false;
    // The plan is checked against the schedule it is read with: a plan
    // refused by the old one may fit the new one, and the other way round.
    if (m_open)
        (void)readMemberPlanNow(false);
    return true;
}

DocResult CalendarDocument::open(StDate today)
{
    DocResult r;
    r.ok = StartEventStore(*m_events, Loc.EventFile, today, &r.error);
    m_openError = r.ok ? QString() : r.error;
    // Opened, but read-only for a reason the file's own mark does not show.
    if (r.ok)
        m_openError = EventFile::readOnlyFolderReason(Loc.EventFile);
    m_open = true;
    // The schedule is applied by now: the plan is checked against it.
    (void)readMemberPlanNow(true);
    emit eventsChanged(); // the watches start (followFiles)
    return r;
}

DocResult CalendarDocument::readEvents(const QString &path)
{
    DocResult r;
    std::vector<EventRecord> records;
    r.ok = EventFile::read(path, records, &r.error);
    if (!r.ok)
        return r;
    m_events->insertRecords(records); // sorted as the store keeps them
    emit eventsChanged();
    return r;
}

DocResult CalendarDocument::close()
{
    DocResult r;
    if (!m_open)
        return r;
    r.ok = CloseEventStore(*m_events, &r.error);
    m_open = false;
    return r;
}

DocResult CalendarDocument::tryClose()
{
    DocResult r;
    if (!m_open)
        return r;
    r.ok = m_events->close(&r.error);
    if (r.ok)
        m_open = false;
    return r;
}

DocResult CalendarDocument::closeInto(const QString &path)
{
    DocResult r;
    if (!m_open)
        return r;
    if (SameFile(path, m_events->fileName()))
        return tryClose();
    if (EventFile::isReadOnly(path)) {
        r.ok = false;
        r.error = EventFile::readOnlyMessage(path);
        return r;
    }
    r.ok = m_events->saveToFile(path, &r.error);
    if (!r.ok)
        return r;
    // Written elsewhere: the event file keeps what it holds.
    m_events->setFileName(QString());
    (void)m_events->close();
    m_open = false;
    return r;
}

void CalendarDocument::setCurrentDate(StDate day, DateMove with)
{
    if (with.setReturn)
        ReturnDate = day;
    if (with.printMonths)
        setPrintMonths(day);
    if (with.datesDue)
        DatesDue = true;
    const StDate before = CurrentDate;
    CurrentDate = day;
    if (before != CurrentDate)
        emit dateChanged(CurrentDate);
}

void CalendarDocument::setSettings(const Settings &settings)
{
    S = settings;
    emit settingsChanged();
}

void CalendarDocument::fitAutoscaledLook(int outerHeight, int screenHeight)
{
    Look.AutoHSize = AutoscaledSize(outerHeight, screenHeight, S.MaxHFontSize);
    Look.AutoDSize = AutoscaledSize(outerHeight, screenHeight, S.MaxDFontSize);
    Look.AutoCSize = AutoscaledSize(outerHeight, screenHeight, S.MaxCFontSize);
    Look.AutoMSize = AutoscaledSize(outerHeight, screenHeight, S.MaxMFontSize);
}

void CalendarDocument::setPrintJob(const PrintJobSettings &job)
{
    PrintJob = job;
}

void CalendarDocument::setPrnFormSize(int width, int height)
{
    Store.PrnFormWidth = width;
    Store.PrnFormHeight = height;
    PrnFormResized = true;
}

void CalendarDocument::setMsgFormSize(int width, int height, int colDate, int colMsg, int colPri)
{
    Store.MsgFormWidth = width;
    Store.MsgFormHeight = height;
    Store.MsgFormColWidthDate = colDate;
    Store.MsgFormColWidthMsg = colMsg;
    Store.MsgFormColWidthPri = colPri;
    MsgFormResized = true;
}

void CalendarDocument::setRptFormSize(int width, int height)
{
    Store.RptFormWidth = width;
    Store.RptFormHeight = height;
    RptFormResized = true;
}

void CalendarDocument::setDutySwitches(bool onScreen, bool onPaper)
{
    UserStoreValues store = Store;
    store.ShowMyDuty = onScreen ? 1 : 0;
    store.PrnMyDuty = onPaper ? 1 : 0;
    if (PrintJob.PrnMyDuty != onPaper) {
        PrintJobSettings job = PrintJob;
        job.PrnMyDuty = onPaper;
        setPrintJob(job);
    }
    if (store == Store)
        return;
    Store = store;
    UserStore values;
    SaveDutySwitches(values, Store);
    values.sync();
    emit memberPlanChanged();
}

void CalendarDocument::setPrintMonthsToCurrent() { setPrintMonths(CurrentDate); }

void CalendarDocument::setPrintMonths(StDate day)
{
    const DMY d = StDateToDMY(day);
    PrintJobSettings job = PrintJob;
    job.FromMonth = job.ToMonth = d.month;
    job.FromYear = job.ToYear = d.year;
    setPrintJob(job);
}

void CalendarDocument::takePrintFlagsFromSettings(bool maximized)
{
    PrintJobSettings job = PrintJob;
    job.PrnYear = S.ShowYear;
    job.PrnDOW = maximized ? S.ShowDOWMax : S.ShowDOW;
    job.PrnPltLegend = S.PrnPltLegend;
    job.PrnFoldedCal = S.PrnFoldedCal;
    job.StraightThru = S.StraightThru;
    job.SemiAnnual = S.SemiAnnual;
    job.PrnMyDuty = Store.PrnMyDuty != 0;
    job.Title = S.Title;
    job.WalTitle1 = S.WalTitle1;
    job.WalTitle2 = S.WalTitle2;
    job.WalTitle3 = S.WalTitle3;
    job.WalTitle4 = S.WalTitle4;
    job.WalTitle5 = S.WalTitle5;
    job.WalTitle6 = S.WalTitle6;
    setPrintJob(job);
}

Settings CalendarDocument::withPrintOptions(Settings s) const
{
    s.Title = PrintJob.Title;
    s.WalTitle1 = PrintJob.WalTitle1;
    s.WalTitle2 = PrintJob.WalTitle2;
    s.WalTitle3 = PrintJob.WalTitle3;
    s.WalTitle4 = PrintJob.WalTitle4;
    s.WalTitle5 = PrintJob.WalTitle5;
    s.WalTitle6 = PrintJob.WalTitle6;
    s.SemiAnnual = PrintJob.SemiAnnual;
    s.StraightThru = PrintJob.StraightThru;
    return s;
}

void CalendarDocument::putPrintOptionsIntoSettings() { setSettings(withPrintOptions(S)); }

// ---- the schedule file's settings and files changed by another program ----------

QByteArray CalendarDocument::savedValuesOf(const Settings &settings) const
{
    // What Save Settings would write, written into an empty file: the print
    // options it puts in first, the window size as kept, the blending keys
    // as the window has them.
    Settings s = withPrintOptions(settings);
    SaveWindowFacts facts;
    facts.width = s.FormWidth;
    facts.height = s.FormHeight;
    facts.alphaBlendOn = s.AlphaBlend;
    ProfileFile file;
    file.loadFromBytes(QByteArray());
    (void)::SaveSettings(file, s, facts);
    return file.toBytes();
}

void CalendarDocument::notifySettingsApplied()
{
    m_savedValues = savedValuesOf(S);
}

bool CalendarDocument::hasUnsavedSettings() const { return savedValuesOf(S) != m_savedValues; }

DocResult CalendarDocument::saveSettings(const SaveWindowFacts &facts, UserStoreValues *margins)
{
    putPrintOptionsIntoSettings();
    Settings s = S;
    DocResult r;
    ProfileFile file;
    // Read as it is now: keys another program wrote since stay as they are.
    if (!file.load(Loc.ScheduleFile)) {
        r.ok = false;
        r.error = file.errorString();
        return r;
    }
    const UserStoreValues store = ::SaveSettings(file, s, facts);
    if (margins)
        *margins = store;
    r.ok = file.save();
    if (!r.ok)
        r.error = file.errorString();
    else
        m_scheduleSeen = file.toBytes(); // its own write, never taken as another program's
    setSettings(s);
    if (r.ok)
        m_savedValues = savedValuesOf(S);
    return r;
}

DocResult CalendarDocument::writeScheduleKeys(const std::function<void(ProfileFile &)> &edit)
{
    DocResult r;
    ProfileFile file;
    if (!file.load(Loc.ScheduleFile)) {
        r.ok = false;
        r.error = file.errorString();
        return r;
    }
    edit(file);
    r.ok = file.save();
    if (r.ok)
        m_scheduleSeen = file.toBytes();
    else
        r.error = file.errorString();
    return r;
}

void CalendarDocument::followFiles()
{
    if (!m_open)
        return;
    m_scheduleWatch->setPath(Loc.ScheduleFile);
    const QString eventFile = m_events->fileName();
    if (QFileInfo(eventFile).absoluteFilePath() != m_eventWatch->path())
        m_eventFailed.clear();
    m_eventWatch->setPath(eventFile);
    m_memberWatch->setPath(memberPlanPath());
}

void CalendarDocument::checkScheduleFile()
{
    // A change that comes while the question about an earlier one is open
    // is looked at once it is answered.
    if (m_checkingSchedule) {
        m_scheduleRecheck = true;
        return;
    }
    m_checkingSchedule = true;
    checkScheduleFileNow();
    m_checkingSchedule = false;
    if (std::exchange(m_scheduleRecheck, false))
        QTimer::singleShot(0, this, &CalendarDocument::checkScheduleFile);
}

void CalendarDocument::checkScheduleFileNow()
{
    if (!Loc.ScheduleFile.isEmpty() && !QFileInfo::exists(Loc.ScheduleFile)) {
        // None was there at the start, and another program made it under
        // another case of the name ("Tarnwick.ini"): that file is this one's now.
        const QString made = m_scheduleWatch->fileNow();
        if (made != Loc.ScheduleFile && QFileInfo::exists(made)) {
            Loc.ScheduleFile = made;
            m_scheduleWatch->setPath(made);
        }
    }
    const QString path = Loc.ScheduleFile;
    if (path.isEmpty() || !QFileInfo::exists(path))
        return; // removed: the settings in use stay, a new file is looked at when it comes
    const QString name = QFileInfo(path).fileName();
    ProfileFile file;
    if (!file.load(path)) {
        const QByteArray key = file.errorString().toUtf8();
        if (key != m_scheduleFailed) {
            m_scheduleFailed = key;
            emit notice(QStringLiteral("The schedule file \"%1\" was changed by another program and cannot be read "
                                       "now, so the settings in use stay: %2")
                            .arg(name, file.errorString()));
        }
        return;
    }
    const QByteArray bytes = file.toBytes();
    if (bytes == m_scheduleSeen || bytes == m_scheduleDeclined || bytes == m_scheduleFailed)
        return; // its own write, a question answered, a version found wanting
    // A file being written in place is empty or without its schedule for a
    // moment: the version in use stays until a whole one is there.
    ProfileFile seen;
    seen.loadFromBytes(m_scheduleSeen);
    if (bytes.trimmed().isEmpty()
        || (seen.hasSection(QLatin1String(SecSchedule)) && !file.hasSection(QLatin1String(SecSchedule)))) {
        m_scheduleFailed = bytes;
        return;
    }
    Settings taken = S;
    ::LoadSettings(file, taken, S.AllIniFileSettings, Options.LegacyImageSwitch);
    ShiftSchedule check;
    if (!ApplySettingsSchedule(taken, check)) {
        m_scheduleFailed = bytes;
        emit notice(QStringLiteral("The schedule file \"%1\" was changed by another program, but its start date "
                                   "\"%2\" is not understood. The schedule in use stays.")
                        .arg(name, taken.StartDate));
        return;
    }
    if (hasUnsavedSettings()
        && !(m_askTakeSchedule && m_askTakeSchedule(path))) {
        // Kept: Save Settings writes this program's keys into that file one by one.
        m_scheduleDeclined = bytes;
        return;
    }
    S = taken;
    m_scheduleSeen = bytes;
    m_scheduleDeclined.clear();
    m_scheduleFailed.clear();
    emit settingsLoaded(S.AllIniFileSettings);
}

void CalendarDocument::checkEventFile()
{
    const QString path = m_events->fileName();
    if (!m_open || path.isEmpty() || !QFileInfo::exists(path))
        return; // removed: the next write makes it again with what is here
    if (!m_events->fileChangedOnDisk())
        return; // as this program read or wrote it
    // Unsaved edits: the next write takes the other program's changes in
    // and says what came in.
    if (m_events->isModified())
        return;
    // An edit being typed: looked at again until it is posted (the store
    // is changed then) or given up (the file is read then).
    if (m_editInProgress && m_editInProgress()) {
        if (!m_eventRecheckDue) {
            m_eventRecheckDue = true;
            QTimer::singleShot(4 * FileWatch::SettleMs, this, [this] {
                m_eventRecheckDue = false;
                checkEventFile();
            });
        }
        return;
    }
    // A version that could not be read is said once (by its bytes, or why
    // they could not be had).
    QByteArray bytes;
    QString readError;
    const QByteArray version = EventFile::readBytes(path, bytes, &readError)
        ? QByteArray("bytes:") + bytes
        : QByteArray("error:") + readError.toUtf8();
    if (version == m_eventFailed)
        return;
    const StDate shown = m_shownEventDate ? m_shownEventDate() : BadDate;
    const StDate at = shown != BadDate ? shown : CurrentDate;
    QString error;
    if (!m_events->openFile(path, &error)) {
        m_eventFailed = version;
        emit notice(QStringLiteral("The event file \"%1\" was changed by another program and cannot be read now, "
                                   "so the events shown stay: %2")
                        .arg(QDir::toNativeSeparators(path), error));
        return;
    }
    m_eventFailed.clear();
    m_events->placeNear(at);
    emit eventsChanged();
}

bool CalendarDocument::changeEvents(const std::function<bool(EventStore &)> &change)
{
    if (!change(*m_events))
        return false;
    emit eventsChanged();
    return true;
}

QList<TKListRec> CalendarDocument::monthEvents(StDate day) const
{
    if (!m_open)
        return {};
    return UpdateTkList(*m_events, day);
}

} // namespace Tarnwick

namespace Tarnwick {

namespace {

// member.json as it is on disk now, for comparing with what this program
// read or wrote (at most one byte over what a plan file may hold).
struct PlanFileBytes {
    bool exists = false;
    bool ok = true;
    QByteArray bytes;
    QString error;
    // Says a version apart from another: its bytes, or why they could not be had.
    QByteArray key() const
    {
        if (!exists)
            return QByteArrayLiteral("missing");
        return ok ? QByteArray("bytes:") + bytes : QByteArray("error:") + error.toUtf8();
    }
};

PlanFileBytes planFileBytes(const QString &path)
{
    PlanFileBytes now;
    const QFileInfo info(path);
    if (path.isEmpty() || (!info.exists() && !info.isSymLink()))
        return now;
    now.exists = true;
    if (!info.isFile()) {
        // A folder or a pipe: never opened (a pipe would block the open).
        now.ok = false;
        now.error = QStringLiteral("it is not a file");
        return now;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        now.ok = false;
        now.error = f.errorString();
        return now;
    }
    now.bytes = f.read(MaxMemberFileBytes + 1);
    if (f.error() != QFileDevice::NoError) {
        now.ok = false;
        now.error = f.errorString();
    }
    return now;
}

} // namespace

// The member's plan lives beside the event file, in the data folder.
QString CalendarDocument::memberPlanPath() const
{
    if (Loc.DataFolder.isEmpty())
        return {};
    return QDir(Loc.DataFolder).filePath(QString::fromLatin1(MemberPlanFileName));
}

void CalendarDocument::takeMemberPlan(const MemberPlan &plan)
{
    m_memberPlan = plan;
    m_memberDuty = MemberDuty(m_memberPlan, Schedule);
    emit memberPlanChanged();
}

DocResult CalendarDocument::readMemberPlanNow(bool atOpen)
{
    DocResult r;
    const QString path = memberPlanPath();
    const PlanFileBytes now = planFileBytes(path);
    MemberPlanRead read;
    if (!now.exists)
        read.ok = true; // no plan made yet
    else if (!now.ok)
        read.error = now.error;
    else
        read = ReadMemberPlanFile(path, Schedule);
    m_memberSeen = now.bytes;
    m_memberSeenExists = now.exists;
    if (read.ok) {
        m_memberPlanError.clear();
        m_memberFailed.clear();
        m_memberBlocked = false;
        takeMemberPlan(read.plan);
        return r;
    }
    // The calendar goes on without the plan; the file stays as it is for
    // the member to correct.
    r.ok = false;
    r.error = QStringLiteral("The duty plan \"%1\" cannot be used, so the calendar shows no plan of yours and does "
                             "not write over the file until it is corrected: %2")
                  .arg(QDir::toNativeSeparators(path), read.error);
    m_memberPlanError = r.error;
    if (!read.plan.isEmpty()) {
        // It was read whole and only its checks refused it (the schedule
        // lost its platoon, say): My Duty shows it for mending and may write
        // the mended plan, but nothing of it is drawn or counted.
        m_memberBlocked = false;
        m_memberPlan = read.plan;
        m_memberDuty = MemberDuty();
        emit memberPlanChanged();
    } else {
        m_memberBlocked = true;
        takeMemberPlan(MemberPlan{});
    }
    const QByteArray key = now.key() + QByteArrayLiteral("\n") + read.error.toUtf8();
    if (key != m_memberFailed) {
        m_memberFailed = key;
        if (atOpen) {
            // The window listens from the end of the start on.
            QTimer::singleShot(0, this, [this, text = r.error] { emit notice(text); });
        } else {
            emit notice(r.error);
        }
    }
    return r;
}

DocResult CalendarDocument::readMemberPlan() { return readMemberPlanNow(false); }

void CalendarDocument::checkMemberPlanFile()
{
    const QString path = memberPlanPath();
    if (!m_open || path.isEmpty())
        return;
    const PlanFileBytes now = planFileBytes(path);
    // The file that could not be read was changed, or removed: perhaps corrected.
    if (m_memberBlocked) {
        if (now.key() != (m_memberSeenExists ? QByteArray("bytes:") + m_memberSeen : QByteArrayLiteral("missing")))
            (void)readMemberPlanNow(false);
        return;
    }
    if (!now.exists)
        return; // removed: the plan in use stays, the next write makes the file again
    if (m_memberSeenExists && now.ok && now.bytes == m_memberSeen)
        return; // as this program read or wrote it
    // A file being written in place is empty for a moment: the plan in use
    // stays until a whole one is there.
    if (now.ok && now.bytes.trimmed().isEmpty())
        return;
    MemberPlanRead read;
    if (!now.ok)
        read.error = now.error;
    else
        read = ReadMemberPlanFile(path, Schedule);
    if (!read.ok) {
        // Said once for each version and reason.
        const QByteArray key = now.key() + QByteArrayLiteral("\n") + read.error.toUtf8();
        m_memberPlanError = QStringLiteral("The duty plan \"%1\" was changed by another program and cannot be read "
                                           "now, so the plan in use stays: %2")
                                .arg(QDir::toNativeSeparators(path), read.error);
        if (key != m_memberFailed) {
            m_memberFailed = key;
            emit notice(m_memberPlanError);
        }
        return;
    }
    m_memberSeen = now.bytes;
    m_memberSeenExists = true;
    m_memberFailed.clear();
    m_memberPlanError.clear();
    takeMemberPlan(read.plan);
}

DocResult CalendarDocument::setMemberPlan(const MemberPlan &plan)
{
    DocResult r;
    r.ok = false;
    const QString path = memberPlanPath();
    const QString shown = QDir::toNativeSeparators(path);
    if (path.isEmpty()) {
        r.error = QStringLiteral("There is no data folder to keep the duty plan in.");
        return r;
    }
    if (m_memberBlocked) {
        r.error = QStringLiteral("The duty plan \"%1\" could not be used, so it is not written over. Correct the file "
                                 "(or move it away) and it is read again.")
                      .arg(shown);
        return r;
    }
    if (const QStringList problems = CheckMemberPlan(plan, Schedule); !problems.isEmpty()) {
        r.error = problems.join(QLatin1Char('\n'));
        return r;
    }
    // Another program's version is never written over unseen.
    const PlanFileBytes now = planFileBytes(path);
    if (now.exists && !now.ok) {
        r.error = QStringLiteral("The duty plan \"%1\" cannot be read now, so it is not written over: %2")
                      .arg(shown, now.error);
        return r;
    }
    if (now.exists && (!m_memberSeenExists || now.bytes != m_memberSeen)) {
        const DocResult reread = readMemberPlanNow(false);
        r.error = QStringLiteral("Another program changed the duty plan \"%1\" since it was read here, so it is not "
                                 "written over: it has been read again; make the change again.")
                      .arg(shown);
        if (!reread.ok)
            r.error += QLatin1Char('\n') + reread.error;
        return r;
    }
    const QString error = WriteMemberPlanFile(path, plan);
    if (!error.isEmpty()) {
        r.error = error;
        return r;
    }
    // Its own write: the watch does not take it for another program's change.
    m_memberSeen = SerializeMemberPlan(plan);
    m_memberSeenExists = true;
    m_memberFailed.clear();
    m_memberPlanError.clear();
    if (m_open)
        m_memberWatch->setPath(path);
    takeMemberPlan(plan);
    r.ok = true;
    return r;
}

} // namespace Tarnwick
