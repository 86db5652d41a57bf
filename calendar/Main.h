#pragma once
// Tarnwick's main window: the month view with its header, the day grid, the
// main menu and the commands that move the calendar or change its look. The
// program's state is the calendar document's; the window shows it, changes
// it through its commands and follows its signals. Later parts (printing,
// the annual window) enable and connect the menu items kept here as named
// members.
#include "calendar/CalGrid.h"
#include "calendar/Navigation.h"
#include "core/MonthGrid.h"
#include "core/MonthPaint.h"
#include "core/Schedule.h"
#include "core/Settings.h"
#include "core/Startup.h"
#include "events/CalendarDocument.h"
#include "events/EventRecord.h"
#include "events/MainHost.h"

#include <QHash>
#include <QList>
#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QTimer;
class QToolButton;

namespace Tarnwick {
using namespace Core;

class TCalGrid;
class TMsgForm;
class TMyDutyForm;

inline constexpr const char *ProgramTitle = "Tarnwick - the Firefighter Calendar";

class TMainForm : public QMainWindow, public MainWindowHost {
    Q_OBJECT
public:
    // Runs the window's creation steps of the start on a document whose data
    // locations and store values are known: schedule file loaded and applied,
    // current date, month laid out.
    explicit TMainForm(CalendarDocument *document, QWidget *parent = nullptr);
    ~TMainForm() override;

    CalendarDocument &doc() const { return *m_doc; }

    // False when the schedule file's StartDate did not parse: the message was
    // shown and the program must end.
    bool started() const { return m_started; }

    // ---- the window's look ----------------------------------------------
    bool MonthChangedByClick = false;

    int CurMonth() const;
    int CurYear() const;
    WindowLook look() const;

    // ---- menu -----------------------------------------------------------
    QMenu *MFile, *MEdit, *MSettings, *MReports, *MHelp;
    QAction *MFileNew, *MFileOpen, *MFileIni, *MFileMerge, *MFileSave, *MFileSaveAs, *MFilePrintOpt,
        *MFilePrintSetup, *MFilePageSetup, *MFilePrint, *MFileExit;
    QAction *MFileImportIcs, *MFileExportIcs;
    QAction *MEditMsgs, *MEditFindDate, *MEditFindText, *MEditSetDate;
    QAction *MSettingsTitleFont, *MSettingsHeaderFont, *MSettingsCalendarFont, *MSettingsMessageFont,
        *MSettingsDOWFont, *MSettingsWalletFont, *MSettingsAutoscale, *MSettingsStartMaximized,
        *MSettingsCenterDate, *MSettingsShowGrid, *MSettingsShowDOW, *MSettingsHighlightCurrent,
        *MSettingsLeadingTrailing, *MSettingsShowMessages, *MSettingsShowMyDuty, *MSettingsShowHints, *MSettingsStayOnTop,
        *MSettingsSaveSettings;
    QAction *MSettingsMyDuty;
    QAction *MReportsHours;
    QAction *MReportsExportMyDuty;
    QAction *MHelpContents, *MHelpAbout;

    // ---- controls -------------------------------------------------------
    TMonthHeader *pMonthName;
    QToolButton *bToday, *bAnnual;
    TUpDown *udMon, *udYear;
    std::array<QLabel *, 7> lbl;
    TCalGrid *dgCal;
    // The legend of the duty marks under the grid, while they are shown and it fits.
    Gui::DutyLegendStrip *lgDuty = nullptr;
    QTimer *TKT;

    // ---- hooks for the other windows ------------------------------------
    // The month's event list that the grid draws (the document's events of
    // the month, rebuilt when the month or the events change).
    void setEventList(const QList<TKListRec> &list);
    const QList<TKListRec> &eventList() const { return m_events; }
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
    // Measured for `device` (the grid when none is given).
    DayCellInputs cellInputs(const QPaintDevice *device = nullptr) const;
    MonthPaintFonts cellFonts() const;
    // A screen font whose full character cell is `points` points high.
    QFont screenFont(const QString &name, const QString &styleText, int points) const;
    // The window's transparency value (255 opaque).
    int transparency() const { return m_transparency; }
    void setTransparency(int value);

    // ---- what the windows beside it ask of the main window --------------
    QWidget *hostWidget() override { return this; }
    bool hostMaximized() const override { return isMaximized(); }
    int hostTransparency() const override { return m_transparency; }
    void setHostTransparency(int value) override { setTransparency(value); }
    int gridHeight() const override;
    int screenPixelsPerInch() const override { return logicalDpiY() > 0 ? logicalDpiY() : 96; }
    void focusGrid() override;
    void repaintGrid() override { redraw(); }
    void hideMessages() override;
    void postEdits() override;
    // The messages window beside it, once made.
    void setMessages(TMsgForm *messages) { m_messages = messages; }
    // Settings > My Duty..., made when first opened; null before.
    TMyDutyForm *myDutyForm() const { return m_myDuty; }

signals:
    // A day cell was double-clicked (not right after a click changed the month).
    void dayDoubleClicked(StDate day);

protected:
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void init();
    void createControls();
    void createMenus();
    void createShortcuts();
    void doResize();
    int dutyLegendHeight(int clientWidth, int clientHeight) const;
    void syncDutyLegendColors();
    int headerLimit() const;
    void syncSettingsMenu();
    void setCaption();
    void computeAutoscaled();
    void redraw();

    void moveTo(StDate target, bool setReturn, bool returnUnlessToday, bool printMonths, bool datesDue);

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
    void showMyDuty();

    enum class FontAffects { None, Header, Grid, Labels };
    void fontCommand(FontId normal, FontId maximized, bool withApply, FontAffects affects);
    void afterFontChange(FontAffects affects);
    void toggleAutoscale();
    // Flips the setting of the window's present look, normal or maximized; its new value.
    bool toggleForLook(bool Settings::*normal, bool Settings::*maximized);
    void toggleCenterDate();
    void toggleShowGrid();
    void toggleShowDOW();
    void toggleStayOnTop();

    // A settings change goes to the document, which tells the windows.
    template <typename Change>
    void changeSettings(Change change)
    {
        Settings s = m_doc->settings();
        change(s);
        m_doc->setSettings(s);
    }
    template <typename Change>
    void changeLook(Change change)
    {
        CalendarDocument::ScreenLook look = m_doc->look();
        change(look);
        m_doc->setLook(look);
    }
    // The current date moved: the month's list and header follow when the month changed.
    void followDate(StDate day);
    // A schedule file was read by a command: it takes effect.
    void followLoadedSettings(bool allSettings);

    CalendarDocument *m_doc;
    bool m_started = true;
    bool m_constructing = true;
    bool m_defaultTransparencyPending = false;
    int m_transparency = 255;
    TMsgForm *m_messages = nullptr;
    TMyDutyForm *m_myDuty = nullptr;
    QList<TKListRec> m_events;
    StDate m_shownDate = BadDate; // the date whose month m_events and the header show
    QHash<QString, QStringList> m_messagesByDay; // m_events by YMD key, for painting
    std::function<void()> m_annual;
    MonthLayout m_layout;
    mutable QHash<QString, int> m_pixelSizeCache;
    mutable QHash<QString, double> m_heightPerPixel; // line height / pixel size by font name and style
    mutable QHash<QString, std::shared_ptr<FaceLineHeights>> m_faceHeights; // by font name and style
};

} // namespace Tarnwick
