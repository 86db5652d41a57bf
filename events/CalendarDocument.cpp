#include "events/CalendarDocument.h"

#include "events/EventAccess.h"
#include "events/EventFile.h"

#include <QFileInfo>

using namespace Core;

namespace Tarnwick {

CalendarDocument::CalendarDocument(const StartupOptions &options, QObject *parent)
    : QObject(parent), Options(options), m_events(new EventStore(EventStore::Kind::Events, this))
{
    m_events->setObjectName(QStringLiteral("cdsEvents"));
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
    r.ok = ::LoadSettings(path, S, allSettings, &r.error, Options.LegacyImageSwitch);
    return r;
}

DocResult CalendarDocument::takeScheduleFile(const QString &path)
{
    DocResult r = loadSettings(path, S.AllIniFileSettings);
    if (!r.ok)
        return r;
    Loc.ScheduleFile = path;
    Loc.ScheduleFolder = QFileInfo(path).absolutePath();
    // An all-settings read may have changed the mode its values take effect in.
    emit settingsLoaded(S.AllIniFileSettings);
    return r;
}

bool CalendarDocument::applySchedule() { return ApplySettingsSchedule(S, Schedule); }

DocResult CalendarDocument::open(StDate today)
{
    DocResult r;
    r.ok = StartEventStore(*m_events, Loc.EventFile, today, &r.error);
    m_openError = r.ok ? QString() : r.error;
    // Opened, but read-only for a reason the file's own mark does not show.
    if (r.ok)
        m_openError = EventFile::readOnlyFolderReason(Loc.EventFile);
    m_open = true;
    emit eventsChanged();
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
    job.Title = S.Title;
    job.WalTitle1 = S.WalTitle1;
    job.WalTitle2 = S.WalTitle2;
    job.WalTitle3 = S.WalTitle3;
    job.WalTitle4 = S.WalTitle4;
    job.WalTitle5 = S.WalTitle5;
    job.WalTitle6 = S.WalTitle6;
    setPrintJob(job);
}

void CalendarDocument::putPrintOptionsIntoSettings()
{
    Settings s = S;
    s.Title = PrintJob.Title;
    s.WalTitle1 = PrintJob.WalTitle1;
    s.WalTitle2 = PrintJob.WalTitle2;
    s.WalTitle3 = PrintJob.WalTitle3;
    s.WalTitle4 = PrintJob.WalTitle4;
    s.WalTitle5 = PrintJob.WalTitle5;
    s.WalTitle6 = PrintJob.WalTitle6;
    s.SemiAnnual = PrintJob.SemiAnnual;
    s.StraightThru = PrintJob.StraightThru;
    setSettings(s);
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
