#pragma once
// Tarnwick's main window: the month view with its header, the day grid, the
// main menu and the commands that move the calendar or change its look.
// Later parts (messages window, printing, annual window) enable and connect
// the menu items kept here as named members and use the hooks below.
#include "calendar/MonthGrid.h"
#include "calendar/MonthPaint.h"
#include "calendar/Navigation.h"
#include "core/Schedule.h"
#include "core/Settings.h"
#include "core/Startup.h"
#include "events/EventRecord.h"

#include <QHash>
#include <QList>
#include <QMainWindow>

#include <array>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QTimer;
class QToolButton;
class TCalGrid;
class TMonthHeader;
class TUpDown;

inline constexpr const char *ProgramTitle = "Tarnwick - the Firefighter Calendar";

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // Runs the creation steps of the start: settings store, data folder and
    // files, schedule file loaded and applied, current date, month laid out.
    // `candidates` defaults to the standard data folders.
    TMainForm(const StartupOptions &options, const QString &programPath, QWidget *parent = nullptr);
    TMainForm(const StartupOptions &options, const QString &programPath, const DataFolderCandidates &candidates,
              QWidget *parent = nullptr);
    ~TMainForm() override;

    // False when the schedule file's StartDate did not parse: the message was
    // shown and the program must end.
    bool started() const { return m_started; }

    // ---- state read by the other windows --------------------------------
    Settings S;
    ShiftSchedule Schedule;
    StartupOptions Options;
    DataLocations Loc;
    UserStoreValues Store;
    StDate CurrentDate = BadDate;
    StDate ReturnDate = BadDate;
    // Print month range and the marks the print-options window reads.
    int FromMonth = 1, FromYear = 2000, ToMonth = 1, ToYear = 2000;
    bool DatesDue = false;
    bool PrintDisplayMark = false;
    bool PrnYear = true;
    bool PrnDOW = true;
    bool MonthChangedByClick = false;
    double MonthNameShare = 0.75;
    double DayNameShare = 0.25;
    // Autoscaled font sizes: header, day-of-week, day numbers, events.
    int AutoHSize = 0, AutoDSize = 0, AutoCSize = 0, AutoMSize = 0;
    // Size marks of the sub-windows for Save Settings (set by those windows).
    bool PrnFormResized = false, MsgFormResized = false, RptFormResized = false;

    int CurMonth() const;
    int CurYear() const;
    WindowLook look() const;

    // ---- menu -----------------------------------------------------------
    QMenu *MFile, *MEdit, *MSettings, *MHelp;
    QAction *MFileNew, *MFileOpen, *MFileIni, *MFileMerge, *MFileSave, *MFileSaveAs, *MFilePrintOpt,
        *MFilePrintSetup, *MFilePageSetup, *MFilePrint, *MFileExit;
    QAction *MEditMsgs, *MEditFindDate, *MEditFindText, *MEditSetDate;
    QAction *MSettingsTitleFont, *MSettingsHeaderFont, *MSettingsCalendarFont, *MSettingsMessageFont,
        *MSettingsDOWFont, *MSettingsWalletFont, *MSettingsAutoscale, *MSettingsStartMaximized,
        *MSettingsCenterDate, *MSettingsShowGrid, *MSettingsShowDOW, *MSettingsHighlightCurrent,
        *MSettingsLeadingTrailing, *MSettingsShowMessages, *MSettingsShowHints, *MSettingsStayOnTop,
        *MSettingsSaveSettings;
    QAction *MHelpContents, *MHelpAbout;

    // ---- controls -------------------------------------------------------
    TMonthHeader *pMonthName;
    QToolButton *bToday, *bAnnual;
    TUpDown *udMon, *udYear;
    std::array<QLabel *, 7> lbl;
    TCalGrid *dgCal;
    QTimer *TKT;

    // ---- hooks for the other windows ------------------------------------
    // The month's event list that the grid draws.
    void setEventList(const QList<TKListRec> &list);
    const QList<TKListRec> &eventList() const { return m_events; }
    // Rebuilds the month's event list when the month may have changed
    // (the messages window's UpdateTkList).
    std::function<QList<TKListRec>(StDate currentDate)> updateTkList;
    // The annual window; bAnnual and F2/F3/F9/F10 stay idle until it is set.
    void setAnnualHandler(std::function<void()> handler);

    // ---- operations -----------------------------------------------------
    // Loads the schedule file and applies it; false on a bad StartDate (the
    // message has been shown).
    bool LoadAndApplySettings(const QString &path, bool allSettings);
    bool ApplySettings(bool allSettings);
    void LayoutMonthHeader();
    void LayoutDayLabels();
    void Refresh(); // event list, header, grid
    void SaveSettings();
    void SetDate();
    // The inputs and fonts the grid is painted with in the current look.
    DayCellInputs cellInputs() const;
    MonthPaintFonts cellFonts() const;
    // A screen font whose full character cell is `points` points high.
    QFont screenFont(const QString &name, const QString &styleText, int points) const;
    // The window's transparency value (255 opaque).
    int transparency() const { return m_transparency; }
    void setTransparency(int value);

signals:
    // A day cell was double-clicked (not right after a click changed the month).
    void dayDoubleClicked(StDate day);
    void currentDateChanged(StDate day);

protected:
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void init(const DataFolderCandidates &candidates);
    void createControls();
    void createMenus();
    void createShortcuts();
    void doResize();
    void syncSettingsMenu();
    void setCaption();
    void computeAutoscaled();
    void redraw();

    enum class MoveFollowUp { Redraw, RefreshIfMonthChanged, Refresh, RefreshAndLabels };
    void moveTo(StDate target, bool setReturn, bool returnUnlessToday, bool printMonths, bool datesDue,
                MoveFollowUp followUp);
    void setPrintMonthsToCurrent();

    void gridKey(int key, Qt::KeyboardModifiers modifiers);
    void gridWheel(int steps);
    void gridClick(int col, int row);
    void gridDoubleClick(int col, int row);
    void gridSwipe(int dx, int dy);
    void gridStroke(StrokeGesture gesture);
    void stepMonth(int direction);
    void stepYear(int direction);
    void todayClick();
    void annualClick();
    void timerTick();

    void toggleScalePrnFont();
    void toggleAllIniFileSettings();
    void transparencyStep(int delta);
    void showHelp();
    void showAbout();

    enum class FontAffects { None, Header, Grid, Labels };
    void fontCommand(FontId normal, FontId maximized, bool withApply, FontAffects affects);
    void afterFontChange(FontAffects affects);
    void toggleAutoscale();
    void toggleCenterDate();
    void toggleShowGrid();
    void toggleShowDOW();
    void toggleStayOnTop();

    bool m_started = true;
    bool m_constructing = true;
    bool m_defaultTransparencyPending = false;
    int m_transparency = 255;
    QList<TKListRec> m_events;
    std::function<void()> m_annual;
    MonthLayout m_layout;
    mutable QHash<QString, int> m_pixelSizeCache;
};
