#pragma once
// Tarnwick's program state, free of widgets: settings, schedule, data
// locations, the per-user store values, the event store, the current and
// return dates and the print options. Windows hold a pointer to it and follow
// its signals; printing, the annual window and repeating events work on it.
// The program assembly (TarnwickProgram) opens it and closes it; the close
// writes the event file.
#include "core/Schedule.h"
#include "core/Settings.h"
#include "core/Startup.h"
#include "events/EventRecord.h"
#include "events/EventStore.h"
#include "core/PrintJobSettings.h"
#include "core/MemberPlan.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>

namespace Core {
class ProfileFile;
}

namespace Tarnwick {
using namespace Core;

class FileWatch;

// The outcome of an operation that may fail: the caller shows the error.
struct DocResult {
    bool ok = true;
    QString error;
};

class CalendarDocument : public QObject {
    Q_OBJECT
public:
    explicit CalendarDocument(const StartupOptions &options, QObject *parent = nullptr);
    ~CalendarDocument() override;
    // The document of a run: made on the command line's options and located
    // from the program's path (see locate()).
    static std::unique_ptr<CalendarDocument> located(const StartupOptions &options, const QString &programPath,
                                                     const DataFolderCandidates &candidates);

    // What the window measured of its look last, for the printouts: the
    // autoscaled font sizes and the header's shares.
    struct ScreenLook {
        double MonthNameShare = 0.75;
        double DayNameShare = 0.25;
        int AutoHSize = 0, AutoDSize = 0, AutoCSize = 0, AutoMSize = 0; // header, day-of-week, day numbers, events
    };


    // ---- the state, read ---------------------------------------------------------
    // Windows read the state here and change it through the setters below,
    // each of which tells the windows through its signal.
    const Settings &settings() const { return S; }
    const ShiftSchedule &schedule() const { return Schedule; }
    const StartupOptions &options() const { return Options; }
    const DataLocations &locations() const { return Loc; }
    const UserStoreValues &store() const { return Store; }
    StDate currentDate() const { return CurrentDate; }
    StDate returnDate() const { return ReturnDate; }
    const PrintJobSettings &printJob() const { return PrintJob; }
    bool datesDue() const { return DatesDue; }
    bool printDisplayMark() const { return PrintDisplayMark; }
    const ScreenLook &look() const { return Look; }
    bool prnFormResized() const { return PrnFormResized; }
    bool msgFormResized() const { return MsgFormResized; }
    bool rptFormResized() const { return RptFormResized; }

    // ---- the state, changed ---------------------------------------------------------
    // New settings (a menu toggle, a font, a schedule file read): settingsChanged.
    void setSettings(const Settings &settings);
    void setReturnDate(StDate day) { ReturnDate = day; }
    // The print options of the next job.
    void setPrintJob(const PrintJobSettings &job);
    void setDatesDue(bool due) { DatesDue = due; }
    void setPrintDisplayMark(bool mark) { PrintDisplayMark = mark; }
    void setLocations(const DataLocations &locations) { Loc = locations; }
    // The per-user store values as read at start (no window counts as resized).
    void setStore(const UserStoreValues &store) { Store = store; }
    void setLook(const ScreenLook &look) { Look = look; }
    // The autoscaled look's font sizes for a window of this outer height on a
    // screen this high (the maximized sizes in that proportion); the header's
    // shares are left as they are. The window and the print command line
    // both size their autoscaled fonts here.
    void fitAutoscaledLook(int outerHeight, int screenHeight);
    // /V: the print images window takes the default transparency at its first showing only.
    void setDefaultTransparencyOnShow(bool on) { Options.DefaultTransparencyOnShow = on; }
    // A sub-window's size, kept by Save Settings.
    void setPrnFormSize(int width, int height);
    void setMsgFormSize(int width, int height, int colDate, int colMsg, int colPri);
    void setRptFormSize(int width, int height);
    // The member's duty marks on screen and on paper: personal switches,
    // written to the per-user store at once (not by Save Settings, which
    // writes the crew's schedule file); the print options take the paper
    // one. A change is announced by memberPlanChanged, which the views that
    // show the plan follow.
    void setDutySwitches(bool onScreen, bool onPaper);
    bool showMyDuty() const { return Store.ShowMyDuty != 0; }

    // The events, for reading: every change goes through the operations
    // below (changeEvents and the file operations), which announce it.
    const EventStore &events() const { return *m_events; }

    int CurMonth() const;
    int CurYear() const;

    // ---- start and end --------------------------------------------------------
    // Help file, data folder and files (command-line files in their place) and
    // the per-user store values.
    void locate(const QString &programPath, const DataFolderCandidates &candidates);
    // Reads the schedule file into S (all settings or the subset); a file that
    // cannot be read leaves S as it was.
    [[nodiscard]] DocResult loadSettings(const QString &path, bool allSettings);
    // Another schedule file becomes the one in use (Save Settings writes it):
    // read in the mode AllIniFileSettings says, then settingsLoaded with the
    // mode after reading, which the main window applies. A file that cannot
    // be read changes nothing.
    [[nodiscard]] DocResult takeScheduleFile(const QString &path);
    // The schedule step of applying settings; false when StartDate does not parse.
    bool applySchedule();
    // Opens the event file, or creates it at once with its creation marker.
    // A file that cannot be read leaves the store empty without a file name.
    [[nodiscard]] DocResult open(StDate today);
    bool isOpen() const { return m_open; }
    // Takes the events of a file for printing only: its name is not kept and
    // nothing is ever written back (the store stays closed).
    DocResult readEvents(const QString &path);
    // Writes the event file when it holds changes and lets go of the events;
    // changes that cannot be written go to a numbered copy (the error says where).
    [[nodiscard]] DocResult close();
    // The program end's first steps: writes the event file when it holds
    // changes and lets go of the events; a write that fails keeps them (and
    // the document open) for another try or for writeEventsTo().
    [[nodiscard]] DocResult tryClose();
    // The events, unwritten at the end, go to another file (the event file
    // itself: another try); then the document lets go of them.
    [[nodiscard]] DocResult closeInto(const QString &path);
    // Why the event file could not be opened, or why it is opened read-only
    // though not marked so (its folder takes no new file); empty otherwise.
    QString openError() const { return m_openError; }

    // ---- dates and print options ------------------------------------------------
    // What changes with the current date when a command moves it.
    struct DateMove {
        bool setReturn = false;   // the return date (Esc, Ctrl+Home) follows
        bool printMonths = false; // the print options' months become the new month
        bool datesDue = false;    // the print options window reloads its months
    };
    // Sets the current date and tells the windows when it moved; what moves
    // with it changes first, so that dateChanged finds the document whole.
    void setCurrentDate(StDate day, DateMove with);
    void setCurrentDate(StDate day) { setCurrentDate(day, DateMove{}); }
    void setPrintMonthsToCurrent();
    // The print flags that follow the settings whenever a schedule file is loaded.
    void takePrintFlagsFromSettings(bool maximized);
    // The print options Save Settings keeps go into S.
    void putPrintOptionsIntoSettings();

    // ---- events ----------------------------------------------------------------------
    // The month's event list for the month of `day` (22nd of the month before
    // to the 14th after), sorted for drawing; every record, whatever a window's view filters.
    QList<TKListRec> monthEvents(StDate day) const;
    QList<TKListRec> monthEvents() const { return monthEvents(CurrentDate); }

    // ---- the schedule file's settings --------------------------------------------
    // Settings > Save Settings: this program's keys written one by one into
    // the schedule file as it is now (every other key and line keeps what
    // another program wrote), S updated with what was written.
    [[nodiscard]] DocResult saveSettings(const SaveWindowFacts &facts, UserStoreValues *margins);
    // Some of this program's keys written into the schedule file as it is now
    // (the print images' and wallet margins' Save buttons): like Save
    // Settings, its own write, never taken as another program's change.
    [[nodiscard]] DocResult writeScheduleKeys(const std::function<void(ProfileFile &)> &edit);
    // Settings changed here since the schedule file was read or saved: a
    // value that Save Settings would write differs.
    bool hasUnsavedSettings() const;

    // ---- files changed by another program -----------------------------------------
    // From open() on, the schedule file and the event file are watched. A
    // schedule file changed by another program is taken in the mode File >
    // Ini File uses when no settings here are unsaved, else when the
    // question says so; an event file changed by another program is read
    // again when no edits here are unsaved, else the next write takes its
    // changes in. The program's own writes are never read again, and a file
    // that cannot be read leaves the one in use (notice() says why, once).
    // Asked when the schedule file changed while settings here are unsaved:
    // true takes the file's settings, false keeps these (no answer: kept).
    void setAskTakeChangedSchedule(std::function<bool(const QString &path)> ask)
    {
        m_askTakeSchedule = std::move(ask);
    }
    // An edit in progress that the event store does not hold yet (the
    // messages window's cell editor): the file is not read again under it.
    void setEditInProgress(std::function<bool()> editing) { m_editInProgress = std::move(editing); }
    // The date of the record the messages window is on: a file read again
    // places the first record of that date (or the nearest later one).
    void setShownEventDate(std::function<StDate()> date) { m_shownEventDate = std::move(date); }
    // Look at the files now, as the watch does once a change has settled.
    void checkScheduleFile();
    void checkEventFile();
    FileWatch *scheduleWatch() const { return m_scheduleWatch; }
    FileWatch *eventWatch() const { return m_eventWatch; }

    // ---- notifications ------------------------------------------------------------
    // Settings were applied after a schedule file was read: they count as saved.
    void notifySettingsApplied();

    // The one way the windows change the events: `change` edits the store and
    // says whether it changed what the windows show; then eventsChanged, once,
    // and the month's list is rebuilt.
    bool changeEvents(const std::function<bool(EventStore &)> &change);
    // Asked when a write of the event file meets a record changed both here
    // and by another program (true keeps this one).
    void setAskChangedOnBothSides(ChangedOnBothSides ask) { m_events->setChangedOnBothSides(std::move(ask)); }
    // What writes took in from the event file since the last call, then forgotten.
    DiskChanges takeDiskChanges() { return m_events->takeDiskChanges(); }

    // ---- the member's own duty ------------------------------------------------------
    // The plan read from member.json in the data folder at open() (a missing
    // file: an empty plan; a file that cannot be read: an empty plan and
    // memberPlanError() says why, the file is never written over; a file
    // read whole that its checks refuse: that plan, for My Duty to mend,
    // with memberPlanError() and an empty memberDuty()).
    const MemberPlan &memberPlan() const { return m_memberPlan; }
    // The plan over the schedule in use (made again when either changes).
    const MemberDuty &memberDuty() const { return m_memberDuty; }
    QString memberPlanPath() const;
    QString memberPlanError() const { return m_memberPlanError; }
    // The file in place could not be read or does not fit the schedule:
    // setMemberPlan refuses until it is corrected (the watch reads it then)
    // or moved away, or readMemberPlan() takes it.
    bool memberPlanBlocked() const { return m_memberBlocked; }
    // A new plan, checked against the schedule and written safely; on
    // success memberPlanChanged. A plan that does not check or cannot be
    // written changes nothing (the error says why). Refused as well while
    // the file could not be read (it is never written over), and when
    // another program changed the file since this one read or wrote it: that
    // version is read again first, and the change is to be made again on it.
    [[nodiscard]] DocResult setMemberPlan(const MemberPlan &plan);
    // Reads member.json again against the schedule in use, as open() does
    // (a missing file: an empty plan); then memberPlanChanged. A file that
    // cannot be read or does not check gives an empty plan and the error.
    DocResult readMemberPlan();
    // Look at member.json now, as the watch does once a change has settled:
    // another program's version is read again; one that cannot be read
    // leaves the plan in use (notice() says why, once).
    void checkMemberPlanFile();
    FileWatch *memberPlanWatch() const { return m_memberWatch; }

signals:
    void memberPlanChanged();
    void dateChanged(StDate day);
    void settingsChanged();
    // A schedule file was read; the main window makes it take effect in the given mode.
    void settingsLoaded(bool allSettings);
    void eventsChanged();
    // Something the user should know that needs no answer (a file changed
    // by another program could not be read); the window shows it.
    void notice(const QString &text);

private:
    // The state: read through the accessors above, changed through the setters.
    Settings S;
    ShiftSchedule Schedule;
    StartupOptions Options;
    DataLocations Loc;
    UserStoreValues Store;
    StDate CurrentDate = BadDate;
    StDate ReturnDate = BadDate;
    PrintJobSettings PrintJob;
    // The print options window reloads its month range (DatesDue) or its
    // display check boxes (PrintDisplayMark) the next time it opens.
    bool DatesDue = false;
    bool PrintDisplayMark = false;
    // Sub-windows whose size Save Settings keeps.
    bool PrnFormResized = false, MsgFormResized = false, RptFormResized = false;
    ScreenLook Look;

    void setPrintMonths(StDate day);

    MemberPlan m_memberPlan;
    MemberDuty m_memberDuty;
    QString m_memberPlanError;
    // member.json as this program last read or wrote it (m_memberSeenExists
    // false: there was none); a version that could not be taken (said once);
    // whether the file in place could not be read, so that it is not written over.
    QByteArray m_memberSeen, m_memberFailed;
    bool m_memberSeenExists = false;
    bool m_memberBlocked = false;
    FileWatch *m_memberWatch = nullptr;
    void takeMemberPlan(const MemberPlan &plan);
    // Reads the plan file; `atOpen`: the window hears of a failure once it is there.
    DocResult readMemberPlanNow(bool atOpen);

    EventStore *m_events;
    bool m_open = false;
    QString m_openError;

    // The schedule file as this program last read or wrote it, as the
    // profile reader gives it back; a version whose question was answered
    // No; a version that could not be taken (said once).
    QByteArray m_scheduleSeen, m_scheduleDeclined, m_scheduleFailed;
    // The values Save Settings writes, as of the last read or save.
    QByteArray m_savedValues;
    QByteArray savedValuesOf(const Settings &s) const;
    // s with the print options of the job in memory, as Save Settings writes them.
    Settings withPrintOptions(Settings s) const;
    void noteScheduleRead(const QString &path);
    // An event file version that could not be read again (said once).
    QByteArray m_eventFailed;
    FileWatch *m_scheduleWatch;
    FileWatch *m_eventWatch;
    std::function<bool(const QString &)> m_askTakeSchedule;
    std::function<bool()> m_editInProgress;
    std::function<StDate()> m_shownEventDate;
    void followFiles();
    void checkScheduleFileNow();
    bool m_checkingSchedule = false, m_scheduleRecheck = false;
    bool m_eventRecheckDue = false;
};

} // namespace Tarnwick
