/*
 * Runs the month window on top of a CalendarDocument. Input from the grid, the arrows and the
 * menus becomes a target date or a settings change for the document, whose signals then bring
 * title, event list and menu ticks up to date. Fonts and switches depend on look() and
 * isMaximized(), asked again at each use. Controls, menus and shortcuts must exist before init()
 * applies the settings, and the handlers for dates and settings are connected after it. Painting
 * reads the document afresh, so redraw() is enough to show a change inside the grid.
 */
#include "calendar/Main.h"

#include "calendar/About.h"
#include "calendar/FontDialog.h"
#include "calendar/MyDuty.h"
#include "calendar/CalGrid.h"
#include "calendar/Navigation.h"
#include "core/Clock.h"
#include "core/DutyMarks.h"
#include "core/PrintJobSettings.h"
#include "events/Msgs.h"
#include "gui/Dialogs.h"
#include "gui/Help.h"
#include "gui/Icons.h"
#include "gui/MenuActions.h"
#include "gui/Mnemonics.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

using namespace Core;

namespace Tarnwick {

namespace {
QColor colorOf(const QString &text) { return ColorValueToQColor(TextToFontColor(text)); }
QColor colorOf(ColorValue value) { return ColorValueToQColor(value); }
} // namespace

TMainForm::TMainForm(CalendarDocument *document, QWidget *parent)
    : QMainWindow(parent), m_doc(document)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowIcon(Gui::Icons::programIcon(QStringLiteral("tarnwick")));
    setMinimumSize(198, 204);
    // These three come before init(), because applying the settings sets ticks on the menu actions
    // and lays out the controls.
    createControls();
    createMenus();
    createShortcuts();
    // Kept for the first showEvent, which puts the default transparency in place of the loaded
    // one.
    m_defaultTransparencyPending = m_doc->options().DefaultTransparencyOnShow;
    // Events added, removed or read from another file: the grid's list follows.
    connect(m_doc, &CalendarDocument::eventsChanged, this, [this] {
        // The new list belongs to the current month, so m_shownDate moves along with it;
        // followDate compares against it to decide whether the list on screen is still the right
        // one.
        m_shownDate = m_doc->currentDate();
        setEventList(m_doc->monthEvents());
    });

    init();
    // While this is set, a schedule that cannot be applied is reported through m_started alone.
    // Afterwards ApplySettings also ends the program.
    m_constructing = false;
    // From here on the window follows the document: the date moved, settings
    // changed (menu ticks and grid), another schedule file read.
    connect(m_doc, &CalendarDocument::dateChanged, this, &TMainForm::followDate);
    connect(m_doc, &CalendarDocument::settingsChanged, this, [this] {
        syncSettingsMenu();
        syncDutyLegendColors();
        redraw();
    });
    connect(m_doc, &CalendarDocument::settingsLoaded, this, &TMainForm::followLoadedSettings);
    // The legend strip comes and goes with the marks: the grid gets its room back.
    connect(m_doc, &CalendarDocument::memberPlanChanged, this, [this] {
        // Besides the tick, the height of the legend strip can change here, and with it the grid's
        // height and its rows; a repaint alone would keep the old cell sizes.
        syncSettingsMenu();
        doResize();
    });
}

TMainForm::~TMainForm() = default;

void TMainForm::init()
{
    // On failure the window stays without its first layout, and m_started tells the outside that
    // the program should not go on.
    if (!LoadAndApplySettings(m_doc->locations().ScheduleFile, true)) {
        m_started = false;
        return;
    }
    m_doc->setPrintMonthsToCurrent();
    m_doc->setDatesDue(true);
    m_doc->setPrintDisplayMark(true);
    // Starting shares of the header for the title and the day names. The layout replaces them with
    // measured ones as soon as the header has a height; with the day names hidden, the 0.25 stays,
    // since LayoutDayLabels returns before measuring.
    changeLook([](CalendarDocument::ScreenLook &look) {
        look.MonthNameShare = 0.75;
        look.DayNameShare = 0.25;
    });
    move(screen() ? screen()->availableGeometry().topLeft() : QPoint(0, 0));
    doResize();
    // dateChanged is not connected yet, so followDate has not recorded the month that the header
    // now shows.
    m_shownDate = m_doc->currentDate(); // the header shows its month now
}

int TMainForm::CurMonth() const { return m_doc->CurMonth(); }
int TMainForm::CurYear() const { return m_doc->CurYear(); }

WindowLook TMainForm::look() const
{
    // Maximized wins over Autoscale: with both on, the fixed maximized font sizes apply and not
    // the autoscaled ones.
    if (isMaximized())
        return WindowLook::Maximized;
    return m_doc->settings().Autoscale ? WindowLook::Autoscaled : WindowLook::Normal;
}

// ---------------------------------------------------------------- controls

void TMainForm::createControls()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(central);

    pMonthName = new TMonthHeader(central);
    pMonthName->setObjectName(QStringLiteral("pMonthName"));
    pMonthName->setAutoFillBackground(true);
    bToday = new QToolButton(pMonthName);
    bToday->setObjectName(QStringLiteral("bToday"));
    // The ampersand makes T the button's mnemonic key. The button itself takes no focus, so a
    // click on it leaves the arrow keys with the grid.
    bToday->setText(QStringLiteral("&T"));
    Gui::Mnemonics::hideUnderline(bToday);
    bToday->setToolTip(tr("Today"));
    bToday->setFocusPolicy(Qt::NoFocus);
    bAnnual = new QToolButton(pMonthName);
    bAnnual->setObjectName(QStringLiteral("bAnnual"));
    bAnnual->setIcon(QIcon(ProgramPicture(20)));
    bAnnual->setToolTip(QStringLiteral("Display annual calendar"));
    bAnnual->setFocusPolicy(Qt::NoFocus);
    bAnnual->setEnabled(false); // until the annual window exists
    udMon = new TUpDown(QStringLiteral("up"), QStringLiteral("down"), pMonthName);
    udMon->setObjectName(QStringLiteral("udMon"));
    udMon->setToolTip(QStringLiteral("Increment/decrement Month"));
    udYear = new TUpDown(QStringLiteral("up"), QStringLiteral("down"), pMonthName);
    udYear->setObjectName(QStringLiteral("udYear"));
    udYear->setToolTip(QStringLiteral("Increment/decrement Year"));
    for (int k = 0; k < 7; ++k) {
        lbl[k] = new QLabel(pMonthName);
        lbl[k]->setObjectName(QStringLiteral("lbl%1").arg(k));
        // Clicks on a day name pass through the label to the header panel beneath it.
        lbl[k]->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    dgCal = new TCalGrid(central);
    // Inputs and fonts are gathered again at each paint, so nothing has to be passed along when a
    // setting or the date changes. The events are the exception: they come from m_messagesByDay,
    // which setEventList fills beforehand.
    dgCal->paintCells = [this](QPainter &p, const QRect &area) {
        PaintMonth(p, area, cellInputs(p.device()), cellFonts(),
                   [this](const QString &ymdKey) { return m_messagesByDay.value(ymdKey); });
    };
    // The member's day and the legend of the marks, over a day of the month.
    dgCal->cellHint = [this](const QPoint &cell) {
        const MemberDuty &duty = m_doc->memberDuty();
        if (!m_doc->showMyDuty() || duty.isEmpty())
            return QString();
        const StDate current = m_doc->currentDate();
        const DMY d = CellDate(cell.x(), cell.y(), current);
        // Cells before the first and after the last day of the month belong to its neighbours and
        // get no hint.
        if (d.month != StDateToDMY(current).month)
            return QString();
        const QString day = DutyDayText(duty.day(DMYToStDate(d.day, d.month, d.year, 0)));
        // A day without a text of its own still shows the legend, so the marks can be looked up
        // anywhere in the month.
        return day.isEmpty() ? DutyLegendText() : day + QLatin1Char('\n') + DutyLegendText();
    };
    lgDuty = new Gui::DutyLegendStrip(central);
    lgDuty->hide();
    dgCal->setFocus();

    connect(bToday, &QToolButton::clicked, this, &TMainForm::todayClick);
    connect(bAnnual, &QToolButton::clicked, this, &TMainForm::annualClick);
    connect(udMon, &TUpDown::stepped, this, &TMainForm::stepMonth);
    connect(udYear, &TUpDown::stepped, this, &TMainForm::stepYear);
    connect(dgCal, &TCalGrid::keyPressed, this, &TMainForm::gridKey);
    connect(dgCal, &TCalGrid::wheelTurned, this, &TMainForm::gridWheel);
    connect(dgCal, &TCalGrid::cellClicked, this, &TMainForm::gridClick);
    connect(dgCal, &TCalGrid::cellDoubleClicked, this, &TMainForm::gridDoubleClick);
    connect(dgCal, &TCalGrid::swiped, this, &TMainForm::gridSwipe);
    connect(dgCal, &TCalGrid::stroked, this, &TMainForm::gridStroke);

    TKT = new QTimer(this);
    TKT->setObjectName(QStringLiteral("TKT"));
    // One tick a minute: a new day is noticed within about a minute of midnight.
    TKT->setInterval(60000);
    connect(TKT, &QTimer::timeout, this, &TMainForm::timerTick);
    TKT->start();

    // Tool tips of the whole program follow Show Hints.
    qApp->installEventFilter(this);
}

void TMainForm::createMenus()
{
    // Creates the item under its object name and attaches the hint in one go; the action comes
    // back so it can be stored in its member.
    auto item = [](QMenu *menu, const char *name, const QString &caption, const QString &hint) {
        return Gui::setActionHint(Gui::addMenuAction(menu, name, caption), hint);
    };
    auto later = [](QAction *a) { a->setEnabled(false); }; // enabled by the part that provides it

    MFile = menuBar()->addMenu(QStringLiteral("&File"));
    MFile->setObjectName(QStringLiteral("MFile"));
    MFileNew = item(MFile, "MFileNew", QStringLiteral("&New"), QStringLiteral("Create a new event/message file"));
    MFileOpen = item(MFile, "MFileOpen", QStringLiteral("&Open..."), QStringLiteral("Open an existing event/message file"));
    MFileIni = item(MFile, "MFileIni", QStringLiteral("&Ini File..."), QStringLiteral("Display another shift schedule"));
    MFileMerge = item(MFile, "MFileMerge", QStringLiteral("&Merge..."), QStringLiteral("Merge events into file currently in use"));
    MFileSave = item(MFile, "MFileSave", QStringLiteral("&Save"), QStringLiteral("Save events/messages to file"));
    MFileSaveAs = item(MFile, "MFileSaveAs", QStringLiteral("Save &As..."), QStringLiteral("Save events to new file"));
    MFile->addSeparator();
    MFileImportIcs = item(MFile, "MFileImportIcs", QStringLiteral("Import i&Calendar..."), QStringLiteral("Add the events of an iCalendar (.ics) file"));
    MFileExportIcs = item(MFile, "MFileExportIcs", QStringLiteral("&Export iCalendar..."), QStringLiteral("Write events to an iCalendar (.ics) file"));
    MFile->addSeparator();
    MFilePrintOpt = item(MFile, "MFilePrintOpt", QStringLiteral("Prin&t Options..."), QStringLiteral("Select type of calendar and set options"));
    MFilePrintSetup = item(MFile, "MFilePrintSetup", QStringLiteral("P&rinter Setup..."), QStringLiteral("Select printer; modify settings"));
    MFilePageSetup = item(MFile, "MFilePageSetup", QStringLiteral("Page Set&up..."), QStringLiteral("Modify page orientation and margins"));
    MFilePrint = item(MFile, "MFilePrint", QStringLiteral("&Print..."), QStringLiteral("Print calendar using current settings"));
    MFileExit = item(MFile, "MFileExit", QStringLiteral("e&Xit"), QStringLiteral("Close program"));
    for (QAction *a : {MFileNew, MFileOpen, MFileIni, MFileMerge, MFileSave, MFileSaveAs, MFileImportIcs, MFileExportIcs, MFilePrintOpt,
                       MFilePrintSetup, MFilePageSetup, MFilePrint})
        later(a);
    connect(MFileExit, &QAction::triggered, this, &QWidget::close);
    // The desktop's usual keys, shown in the menu.
    MFileOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    MFileSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    MFilePrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    MFileExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    MEdit = menuBar()->addMenu(QStringLiteral("&Edit"));
    MEdit->setObjectName(QStringLiteral("MEdit"));
    MEditMsgs = item(MEdit, "MEditMsgs", QStringLiteral("&Messages..."), QStringLiteral("View or edit events/messages"));
    MEdit->addSeparator();
    MEditFindDate = item(MEdit, "MEditFindDate", QStringLiteral("Find &Date"), QStringLiteral("Search events by date"));
    MEditFindText = item(MEdit, "MEditFindText", QStringLiteral("Find &Text"), QStringLiteral("Find \"text\" in events/messages"));
    MEdit->addSeparator();
    MEditSetDate = item(MEdit, "MEditSetDate", QStringLiteral("&Set Date"), QStringLiteral("Go to user-specified date"));
    for (QAction *a : {MEditMsgs, MEditFindDate, MEditFindText})
        later(a);
    connect(MEditSetDate, &QAction::triggered, this, &TMainForm::SetDate);

    MSettings = menuBar()->addMenu(QStringLiteral("&Settings"));
    MSettings->setObjectName(QStringLiteral("MSettings"));
    MSettingsTitleFont = item(MSettings, "MSettingsTitleFont", QStringLiteral("&Title Font"), QStringLiteral("Page title for printed calendars"));
    MSettingsHeaderFont = item(MSettings, "MSettingsHeaderFont", QStringLiteral("&Header Font"), QStringLiteral("Month name"));
    MSettingsCalendarFont = item(MSettings, "MSettingsCalendarFont", QStringLiteral("&Calendar Font"), QStringLiteral("Day numbers"));
    MSettingsMessageFont = item(MSettings, "MSettingsMessageFont", QStringLiteral("&Message Font"), QStringLiteral("Events/messages"));
    MSettingsDOWFont = item(MSettings, "MSettingsDOWFont", QStringLiteral("DOW &Font"), QStringLiteral("Day-of-week labels"));
    MSettingsWalletFont = item(MSettings, "MSettingsWalletFont", QStringLiteral("&Wallet Font"), QStringLiteral("Printed pocket calendars"));
    MSettingsAutoscale = item(MSettings, "MSettingsAutoscale", QStringLiteral("&Autoscale Fonts"), QStringLiteral("Scale to maximized proportions"));
    MSettings->addSeparator();
    MSettingsStartMaximized = item(MSettings, "MSettingsStartMaximized", QStringLiteral("Start Ma&ximized"), QStringLiteral("Open in full-screen mode"));
    MSettingsCenterDate = item(MSettings, "MSettingsCenterDate", QStringLiteral("Center &Date"), QStringLiteral("Center day numbers in grid"));
    MSettingsShowGrid = item(MSettings, "MSettingsShowGrid", QStringLiteral("Show &Grid"), QStringLiteral("Show lines"));
    MSettingsShowDOW = item(MSettings, "MSettingsShowDOW", QStringLiteral("Show D&OW"), QString());
    MSettingsHighlightCurrent = item(MSettings, "MSettingsHighlightCurrent", QStringLiteral("Highlight Curr&ent"), QString());
    MSettingsLeadingTrailing = item(MSettings, "MSettingsLeadingTrailing", QStringLiteral("&Leading/Trailing"), QString());
    MSettingsShowMessages = item(MSettings, "MSettingsShowMessages", QStringLiteral("&Show Messages"), QString());
    MSettingsShowMyDuty = item(MSettings, "MSettingsShowMyDuty", QStringLiteral("Show My Dut&y"),
                               QStringLiteral("Mark my own days (Settings > My Duty) over the platoon colours"));
    MSettingsShowHints = item(MSettings, "MSettingsShowHints", QStringLiteral("Show H&ints"), QString());
    MSettingsStayOnTop = item(MSettings, "MSettingsStayOnTop", QStringLiteral("Stay on To&p"), QString());
    MSettings->addSeparator();
    MSettingsMyDuty = item(MSettings, "MSettingsMyDuty", QStringLiteral("My D&uty..."),
                           QStringLiteral("Your own shifts: trades, leave, Kelly days, overtime"));
    MSettings->addSeparator();
    MSettingsSaveSettings = item(MSettings, "MSettingsSaveSettings", QStringLiteral("Sa&ve Settings"), QString());
    // Qt flips the tick of a checkable item before triggered is sent. The slots therefore flip the
    // stored setting, and syncSettingsMenu sets the ticks from the settings again, so a refused
    // change does not leave a wrong tick behind.
    for (QAction *a : {MSettingsAutoscale, MSettingsStartMaximized, MSettingsCenterDate, MSettingsShowGrid,
                       MSettingsShowDOW, MSettingsHighlightCurrent, MSettingsLeadingTrailing, MSettingsShowMessages,
                       MSettingsShowMyDuty, MSettingsShowHints, MSettingsStayOnTop})
        a->setCheckable(true);

    // The title and wallet fonts appear on paper, not in this window. They have no separate
    // maximized variant, so the same id is passed twice, and FontAffects::None skips the new
    // layout.
    connect(MSettingsTitleFont, &QAction::triggered, this,
            [this] { fontCommand(FontId::Ttl, FontId::Ttl, false, FontAffects::None); });
    connect(MSettingsHeaderFont, &QAction::triggered, this,
            [this] { fontCommand(FontId::Hdr, FontId::MaxH, true, FontAffects::Header); });
    connect(MSettingsCalendarFont, &QAction::triggered, this,
            [this] { fontCommand(FontId::Cal, FontId::MaxC, true, FontAffects::Grid); });
    connect(MSettingsMessageFont, &QAction::triggered, this,
            [this] { fontCommand(FontId::Msg, FontId::MaxM, true, FontAffects::Grid); });
    connect(MSettingsDOWFont, &QAction::triggered, this,
            [this] { fontCommand(FontId::DOW, FontId::MaxD, false, FontAffects::Labels); });
    connect(MSettingsWalletFont, &QAction::triggered, this,
            [this] { fontCommand(FontId::Wal, FontId::Wal, false, FontAffects::None); });
    connect(MSettingsAutoscale, &QAction::triggered, this, &TMainForm::toggleAutoscale);
    connect(MSettingsStartMaximized, &QAction::triggered, this,
            [this] { changeSettings([](Settings &s) { s.StartMaximized = !s.StartMaximized; }); });
    connect(MSettingsCenterDate, &QAction::triggered, this, &TMainForm::toggleCenterDate);
    connect(MSettingsShowGrid, &QAction::triggered, this, &TMainForm::toggleShowGrid);
    connect(MSettingsShowDOW, &QAction::triggered, this, &TMainForm::toggleShowDOW);
    // For switches with one value for both window states. The member pointer names the field to
    // flip; toggleForLook serves those with a second value for the maximized window.
    auto simpleSwitch = [this](QAction *a, bool Settings::*field) {
        connect(a, &QAction::triggered, this,
                [this, field] { changeSettings([field](Settings &s) { s.*field = !(s.*field); }); });
    };
    simpleSwitch(MSettingsHighlightCurrent, &Settings::HiliteCurrent);
    simpleSwitch(MSettingsLeadingTrailing, &Settings::ShowLeading);
    simpleSwitch(MSettingsShowMessages, &Settings::ShowMsgs);
    simpleSwitch(MSettingsShowHints, &Settings::ShowHints);
    // Personal, in the per-user store at once; the grid follows memberPlanChanged.
    connect(MSettingsShowMyDuty, &QAction::triggered, this,
            [this](bool on) { m_doc->setDutySwitches(on, m_doc->printJob().PrnMyDuty); });
    connect(MSettingsStayOnTop, &QAction::triggered, this, &TMainForm::toggleStayOnTop);
    connect(MSettingsSaveSettings, &QAction::triggered, this, &TMainForm::SaveSettings);
    connect(MSettingsMyDuty, &QAction::triggered, this, &TMainForm::showMyDuty);

    // The member's own reports; the report windows enable their items.
    MReports = menuBar()->addMenu(QStringLiteral("&Reports"));
    MReports->setObjectName(QStringLiteral("MReports"));
    MReportsHours = item(MReports, "MReportsHours", QStringLiteral("&Hours..."),
                         QStringLiteral("Hours per work period, overtime threshold and trade balance"));
    later(MReportsHours);
    MReportsExportMyDuty = item(MReports, "MReportsExportMyDuty", QStringLiteral("&Export My Duty..."),
                                QStringLiteral("Write my working days as an iCalendar file for a phone calendar"));
    later(MReportsExportMyDuty);

    MHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    MHelp->setObjectName(QStringLiteral("MHelp"));
    MHelpContents = item(MHelp, "MHelpContents", QStringLiteral("&Contents"), QStringLiteral("Open help file"));
    MHelpAbout = item(MHelp, "MHelpAbout", QStringLiteral("&About"), QStringLiteral("Blatant commercial information"));
    connect(MHelpContents, &QAction::triggered, this, &TMainForm::showHelp);
    // F1 and the Help key, shown in the menu.
    MHelpContents->setShortcuts({QKeySequence(Qt::Key_F1), QKeySequence(Qt::Key_Help)});
    connect(MHelpAbout, &QAction::triggered, this, &TMainForm::showAbout);
}

void TMainForm::createShortcuts()
{
    // WindowShortcut lets the key work wherever the focus is inside this window, and not just on
    // the grid.
    auto key = [this](const QKeySequence &seq, const char *name, auto slot) {
        auto *s = new QShortcut(seq, this);
        s->setObjectName(QLatin1String(name));
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    // Four keys lead to the same command. They work while the toolbar button is disabled too, so
    // annualClick checks for a handler itself.
    for (Qt::Key k : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F9, Qt::Key_F10})
        key(QKeySequence(k), "scAnnual", [this] { annualClick(); });
    key(QKeySequence(Qt::ALT | Qt::Key_F4), "scExit", [this] { close(); });
    key(QKeySequence(Qt::Key_F5), "scScalePrnFont", [this] { toggleScalePrnFont(); });
    key(QKeySequence(Qt::Key_F6), "scAllIni", [this] { toggleAllIniFileSettings(); });
    key(QKeySequence(Qt::Key_F7), "scLessOpaque", [this] { transparencyStep(-1); });
    key(QKeySequence(Qt::Key_F8), "scMoreOpaque", [this] { transparencyStep(+1); });
}

// ------------------------------------------------------- settings and start

bool TMainForm::LoadAndApplySettings(const QString &path, bool allSettings)
{
    // A failed load is reported, but the window still applies whatever settings the document holds
    // then. The result comes from ApplySettings and so tells about the schedule, not about the
    // file.
    const DocResult loaded = m_doc->loadSettings(path, allSettings);
    if (!loaded.ok && !loaded.error.isEmpty())
        Gui::Dialogs::information(this, QString::fromLatin1(ProgramTitle), loaded.error);
    return ApplySettings(allSettings);
}

bool TMainForm::ApplySettings(bool allSettings)
{
    // Brings the window in line with the document's settings. With allSettings false, the window
    // state stays as it is and the date comes from the document's return date; with true, the
    // maximized state is applied too and the date starts over. Returns false when the schedule
    // cannot be applied, and then the remaining steps are skipped.
    const Settings &S = m_doc->settings();
    // 1. Window effects. The glass frame is kept and saved; this platform draws none.
    setTransparency(S.Transparency);
    // 2. Schedule.
    if (!m_doc->applySchedule()) {
        // During construction there may be no event loop to leave, so m_started carries the news.
        // Later the exit is queued with a zero timer and runs after the callers have returned,
        // ending the program with code 1.
        Gui::Dialogs::information(this, QString::fromLatin1(ProgramTitle), UnrecognizedStartDateMessage());
        m_started = false;
        if (!m_constructing)
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(1); });
        return false;
    }
    // 3. Window size and state.
    const bool wasMaximized = isMaximized();
    // A maximized window keeps the size its state gives it; the saved width and height are meant
    // for the normal state.
    if (!wasMaximized)
        resize(S.FormWidth, S.FormHeight);
    // Other bits of the window state are left alone; just the maximized bit is set or cleared.
    if (allSettings) {
        if (S.StartMaximized)
            setWindowState(windowState() | Qt::WindowMaximized);
        else if (wasMaximized)
            setWindowState(windowState() & ~Qt::WindowMaximized);
        // A window leaving the maximized state was passed over by the resize above and gets its
        // saved size here.
        if (wasMaximized && !S.StartMaximized)
            resize(S.FormWidth, S.FormHeight);
    }
    // 4. Menu ticks, hints, stay on top.
    syncSettingsMenu();
    // Applied in every state: a window that starts maximized must still be on
    // top once restored, as its tick says.
    if (S.StayOnTop != bool(windowFlags() & Qt::WindowStaysOnTopHint)) {
        // Changing a window flag hides the window in Qt, so a visible one has to be shown again.
        // One not yet shown stays hidden.
        const bool visible = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, S.StayOnTop);
        if (visible)
            show();
    }
    // 5. Current date, set last, when the settings are in effect.
    StDate day;
    if (allSettings) {
        // An empty or unreadable command-line date gives BadDate, and today takes its place.
        // ClampNav then keeps the day inside the range that can be navigated.
        const QString &dateText = m_doc->options().CmdDateText;
        const StDate fromCommandLine = dateText.isEmpty() ? BadDate : IntlTextToStDate(dateText, S.Epoch);
        day = ClampNav(fromCommandLine != BadDate ? fromCommandLine : TodayStDate());
    } else {
        day = ClampNav(m_doc->returnDate());
    }
    // 6. Caption.
    setCaption();
    // 7. Print flags.
    m_doc->takePrintFlagsFromSettings(isMaximized());
    // 8. Redraw.
    if (S.Autoscale)
        computeAutoscaled();
    // The final sizes are searched again. The measured line heights and the ratios per face stay,
    // so screenFont does not start from nothing.
    m_pixelSizeCache.clear();
    redraw();
    // What is on screen now counts as the schedule file's: later changes
    // are this program's unsaved settings.
    m_doc->notifySettingsApplied();
    // A partial load took its day from the return date and leaves that date untouched; a full load
    // makes the new day the return date as well.
    m_doc->setCurrentDate(day, {.setReturn = allSettings});
    return true;
}

void TMainForm::followLoadedSettings(bool allSettings)
{
    // The current date may have moved to another month: the grid's list follows.
    if (!ApplySettings(allSettings))
        return;
    // ApplySettings repaints the grid but does not rebuild the title, the day names or the event
    // list. These two calls do, in case the load brought other fonts, colours or another month.
    Refresh();
    LayoutDayLabels();
}

void TMainForm::followDate(StDate day)
{
    // Going from 3 to 20 March needs a repaint for the highlighted day. Going to 1 April needs
    // that month's events and title, which Refresh fetches. m_shownDate may keep the 3rd in the
    // first case, since just its month counts.
    if (SameMonth(day, m_shownDate))
        redraw();
    else
        Refresh();
}

// Printed sizes scale with the grid a window of this height has, taken as
// `tarnwick --print` takes it from the saved size, so both print alike.
int TMainForm::gridHeight() const { return PrintGridHeightOfWindow(height()); }

void TMainForm::focusGrid() { dgCal->setFocus(); }

void TMainForm::hideMessages()
{
    // The message window may not exist yet, so the pointer is tested before it is asked.
    if (m_messages && m_messages->isVisible())
        m_messages->hide();
}

// Lets the message window complete an edit under way; without such a window there is nothing to
// complete.
void TMainForm::postEdits()
{
    if (m_messages)
        m_messages->finishEditing();
}

void TMainForm::setCaption()
{
    const DataLocations &loc = m_doc->locations();
    const QString name = JustName(loc.ScheduleFile);
    // A schedule named like the program, apart from upper and lower case, gets the plain title. A
    // schedule named Station4 gives "Tarnwick: Station4".
    if (name.compare(loc.ProgramBaseName, Qt::CaseInsensitive) == 0)
        setWindowTitle(QStringLiteral("Tarnwick"));
    else
        setWindowTitle(QStringLiteral("Tarnwick: ") + name);
}

void TMainForm::setTransparency(int value)
{
    // A value outside 0 to 255 is brought into range, and the settings are corrected to match: 300
    // is stored as 255. With blending on, 204 gives an opacity of 204 / 255 = 0.8. With blending
    // off the window is opaque, while the number is still kept for later.
    m_transparency = qBound(0, value, 255);
    if (m_doc->settings().Transparency != m_transparency)
        changeSettings([this](Settings &s) { s.Transparency = m_transparency; });
    const qreal opacity = m_doc->settings().AlphaBlend ? m_transparency / 255.0 : 1.0;
    if (!qFuzzyCompare(opacity, windowOpacity()))
        setWindowOpacity(opacity);
}

void TMainForm::syncSettingsMenu()
{
    // Sets ticks from the settings and not the other way round: setChecked does not send
    // triggered, so no command runs from here. Centring, grid lines and day names have a second
    // value for the maximized window, which is why resizes and state changes call this too.
    const Settings &S = m_doc->settings();
    const bool max = isMaximized();
    MSettingsCenterDate->setChecked(max ? S.CenterDateMax : S.CenterDate);
    MSettingsShowGrid->setChecked(max ? S.ShowGridMax : S.ShowGrid);
    MSettingsShowDOW->setChecked(max ? S.ShowDOWMax : S.ShowDOW);
    MSettingsAutoscale->setChecked(S.Autoscale);
    // Autoscaling chooses the sizes itself, so the font commands are closed while it is on.
    for (QAction *a : {MSettingsTitleFont, MSettingsHeaderFont, MSettingsCalendarFont, MSettingsMessageFont,
                       MSettingsDOWFont, MSettingsWalletFont})
        a->setEnabled(!S.Autoscale);
    MSettingsStartMaximized->setChecked(S.StartMaximized);
    MSettingsHighlightCurrent->setChecked(S.HiliteCurrent);
    MSettingsLeadingTrailing->setChecked(S.ShowLeading);
    MSettingsShowMessages->setChecked(S.ShowMsgs);
    MSettingsShowMyDuty->setChecked(m_doc->showMyDuty());
    MSettingsShowHints->setChecked(S.ShowHints);
    MSettingsStayOnTop->setChecked(S.StayOnTop);
}

// ----------------------------------------------------------------- layout

QFont TMainForm::screenFont(const QString &name, const QString &styleText, int points) const
{
    // The point size is turned into a target line height in pixels, and the pixel size whose line
    // comes to that height is then searched for. At 96 dpi, 12 points make a target of 16. Title,
    // day names and cells all get their fonts here, so they scale by the same rule.
    QFont font(name);
    ApplyFontStyle(font, TextToFontStyle(styleText));
    // A screen that reports no usable resolution counts as 96 dpi.
    const int dpi = logicalDpiY() > 0 ? logicalDpiY() : 96;
    const int target = qMax(1, PointsToPixels(points, dpi));
    // Built before the pixel size is set, so the key stands for face, style and target height, not
    // for the answer.
    const QString key = font.key() + QLatin1Char('|') + QString::number(target);
    auto it = m_pixelSizeCache.constFind(key);
    int px;
    if (it != m_pixelSizeCache.constEnd()) {
        px = *it;
    } else {
        // Faces of one name and style keep their proportions: the ratio found
        // for one size starts the search for the next.
        const QString face = name + QLatin1Char('|') + styleText;
        // A reference into the map: the object created for a new face stays there, and later sizes
        // of that face use the same measurements.
        std::shared_ptr<FaceLineHeights> &heights = m_faceHeights[face];
        if (!heights)
            heights = std::make_shared<FaceLineHeights>(font);
        // std::ref makes the search work on the stored object; a copy would lose what it measures.
        px = PixelSizeForCellHeight(target, std::ref(*heights), m_heightPerPixel.value(face));
        m_pixelSizeCache.insert(key, px);
        m_heightPerPixel.insert(face, double((*heights)(px)) / px);
    }
    font.setPixelSize(px);
    return font;
}

// doResize and toggleAutoscale call this before they lay out the title and day names, because
// those read their autoscaled sizes from the document's look. Without a screen, 0 is passed for
// its height.
void TMainForm::computeAutoscaled()
{
    m_doc->fitAutoscaledLook(frameGeometry().height(), screen() ? screen()->geometry().height() : 0);
}

void TMainForm::resizeEvent(QResizeEvent *e)
{
    QMainWindow::resizeEvent(e);
    syncSettingsMenu();
    doResize();
}

// A change between normal and maximized switches to other fonts and switches, even where the size
// in pixels stays the same. Hence ticks and layout are renewed here as well as in resizeEvent.
void TMainForm::changeEvent(QEvent *e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) {
        syncSettingsMenu();
        doResize();
    }
}

void TMainForm::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    // Done once. Changing the stay-on-top flag shows the window again, and that must not undo a
    // transparency chosen in the meantime.
    if (m_defaultTransparencyPending) {
        m_defaultTransparencyPending = false;
        setTransparency(m_doc->settings().DefaultTransparency);
    }
    dgCal->setFocus();
}

void TMainForm::doResize()
{
    // Lays out the window from the outside in: the legend strip is taken off the bottom, the
    // header and cell sizes are computed for what is left, and the fonts follow. With a height of
    // 800, a strip of 20 and a header of 60, the grid gets 720.
    QWidget *client = centralWidget();
    const int strip = dutyLegendHeight(client->width(), client->height());
    m_layout = ComputeMonthLayout(client->width(), client->height() - strip, headerLimit());
    pMonthName->setGeometry(0, 0, client->width(), m_layout.headerHeight);
    dgCal->setGeometry(0, m_layout.headerHeight, client->width(), client->height() - strip - m_layout.headerHeight);
    if (lgDuty) {
        lgDuty->setGeometry(0, client->height() - strip, client->width(), strip);
        lgDuty->setVisible(strip > 0);
        syncDutyLegendColors();
    }
    bToday->setGeometry(m_layout.bToday);
    bAnnual->setGeometry(m_layout.bAnnual);
    udMon->setGeometry(m_layout.udMon);
    udYear->setGeometry(m_layout.udYear);
    // Comes before the title and day names are laid out below, since both use the autoscaled
    // sizes.
    if (look() == WindowLook::Autoscaled)
        computeAutoscaled();
    // The grid needs the same cell sizes that PaintMonth receives through cellInputs; otherwise a
    // click would pick another day than the one drawn under it.
    dgCal->setCellSize(m_layout.colWidth, m_layout.rowHeight);
    LayoutMonthHeader();
    LayoutDayLabels();
    redraw();
}

// The legend strip's height: 0 without a plan or with its marks off, and
// where its line does not fit or would leave rows lower than itself.
int TMainForm::dutyLegendHeight(int clientWidth, int clientHeight) const
{
    // No room is set aside unless there are marks to explain.
    if (!lgDuty || !m_doc->showMyDuty() || m_doc->memberDuty().isEmpty())
        return 0;
    const int strip = lgDuty->stripHeight();
    if (!lgDuty->fits(clientWidth))
        return 0;
    // The rows are computed as if the strip were there. A strip of 20 stays with rows of 20 or
    // more; with rows of 18 it is given up and the grid keeps the space.
    return ComputeMonthLayout(clientWidth, clientHeight - strip, headerLimit()).rowHeight >= strip ? strip : 0;
}

void TMainForm::syncDutyLegendColors()
{
    const Settings &S = m_doc->settings();
    // Background and line colour follow the grid, so the strip looks like a part of it.
    if (lgDuty)
        lgDuty->setColors(colorOf(S.BkGr), colorOf(S.GridColor));
}

// The fixed-size title and day names need no more header than this; the
// autoscaled look sizes its fonts from the header, so it takes no limit.
int TMainForm::headerLimit() const
{
    const Settings &S = m_doc->settings();
    const WindowLook shown = look();
    if (shown == WindowLook::Autoscaled)
        return 0;
    const bool maximized = shown == WindowLook::Maximized;
    const QFont title = maximized ? screenFont(S.MaxHFontName, S.MaxHFontStyle, S.MaxHFontSize)
                                  : screenFont(S.HdrFontName, S.HdrFontStyle, S.HdrFontSize);
    const QFont names = maximized ? screenFont(S.MaxDFontName, S.MaxDFontStyle, S.MaxDFontSize)
                                  : screenFont(S.DOWFontName, S.DOWFontStyle, S.DOWFontSize);
    // Hidden day names count as height 0, so no room is kept for them in the header.
    const bool showNames = maximized ? S.ShowDOWMax : S.ShowDOW;
    return MonthHeaderLimit(QFontMetrics(title).height(), showNames ? QFontMetrics(names).height() : 0, S.Skoshi);
}

// Builds the title from the current month and the look of the window. The autoscaled look borrows
// face, style and colour from the maximized settings and takes its size from the document's look.
// Short month names occur in the normal look alone, when FullMonthName is off.
void TMainForm::LayoutMonthHeader()
{
    const int m = CurMonth(), y = CurYear();
    const Settings &S = m_doc->settings();
    const CalendarDocument::ScreenLook &Look = m_doc->look();
    const CapturedFormatSettings &fs = FormatSettings();
    QFont font;
    QString colorText, name;
    switch (look()) {
    case WindowLook::Maximized:
        font = screenFont(S.MaxHFontName, S.MaxHFontStyle, S.MaxHFontSize);
        colorText = S.MaxHFontColor;
        // Months count from 1 and the list from 0.
        name = fs.longMonthNames.value(m - 1);
        break;
    case WindowLook::Autoscaled:
        font = screenFont(S.MaxHFontName, S.MaxHFontStyle, Look.AutoHSize);
        colorText = S.MaxHFontColor;
        name = fs.longMonthNames.value(m - 1);
        break;
    case WindowLook::Normal:
        font = screenFont(S.HdrFontName, S.HdrFontStyle, S.HdrFontSize);
        colorText = S.HdrFontColor;
        name = (S.FullMonthName ? fs.longMonthNames : fs.shortMonthNames).value(m - 1);
        break;
    }
    pMonthName->setCaptionFont(font, colorOf(colorText));
    pMonthName->setBackground(colorOf(S.BkGr));
    pMonthName->setCaption(MonthHeaderText(name, y, S.ShowYear));
    // A header without height would divide by zero. Otherwise the share is the line height over
    // the header height: 45 of 60 gives 0.75.
    if (m_layout.headerHeight > 0) {
        const double share = double(QFontMetrics(font).height()) / m_layout.headerHeight;
        changeLook([share](CalendarDocument::ScreenLook &look) { look.MonthNameShare = share; });
    }
}

// Places the seven day names across the header, or hides them. Visibility goes by the maximized
// state, while font and text go by look(), so an autoscaled window obeys the normal switch but
// shows the maximized face.
void TMainForm::LayoutDayLabels()
{
    const Settings &S = m_doc->settings();
    const CalendarDocument::ScreenLook &Look = m_doc->look();
    const bool show = isMaximized() ? S.ShowDOWMax : S.ShowDOW;
    MSettingsShowDOW->setChecked(show);
    if (!show) {
        for (QLabel *l : lbl)
            l->hide();
        pMonthName->update();
        return;
    }
    // Long names are possible in the maximized look alone; the autoscaled look shows the short
    // ones, and the normal look cuts them to one letter, so "Mon" becomes "M".
    const CapturedFormatSettings &fs = FormatSettings();
    QFont font;
    QString colorText;
    QStringList texts;
    switch (look()) {
    case WindowLook::Maximized:
        font = screenFont(S.MaxDFontName, S.MaxDFontStyle, S.MaxDFontSize);
        colorText = S.MaxDFontColor;
        texts = S.LongDOWNames ? fs.longDayNames : fs.shortDayNames;
        break;
    case WindowLook::Autoscaled:
        font = screenFont(S.MaxDFontName, S.MaxDFontStyle, Look.AutoDSize);
        colorText = S.MaxDFontColor;
        texts = fs.shortDayNames;
        break;
    case WindowLook::Normal:
        font = screenFont(S.DOWFontName, S.DOWFontStyle, S.DOWFontSize);
        colorText = S.DOWFontColor;
        for (const QString &n : fs.shortDayNames)
            texts << n.left(1);
        break;
    }
    const QFontMetrics fm(font);
    QList<int> widths;
    for (const QString &t : texts)
        widths << fm.horizontalAdvance(t);
    // The widths are measured with the chosen font first, because the positions depend on them.
    // The loop below indexes lefts and widths from 0 to 6, so the list of names has to hold seven
    // entries.
    const QList<int> lefts = DayLabelLefts(pMonthName->width(), widths);
    const int top = DayLabelTop(m_layout.headerHeight, fm.height(), S.Skoshi);
    QPalette pal;
    pal.setColor(QPalette::WindowText, colorOf(colorText));
    for (int k = 0; k < 7; ++k) {
        lbl[k]->setFont(font);
        lbl[k]->setPalette(pal);
        lbl[k]->setText(texts.value(k));
        lbl[k]->setGeometry(lefts[k], top, widths[k] + 1, fm.height());
        lbl[k]->show();
    }
    // Tells the document how much of the header the names take, as LayoutMonthHeader does for the
    // title.
    if (m_layout.headerHeight > 0) {
        const double share = double(fm.height()) / m_layout.headerHeight;
        changeLook([share](CalendarDocument::ScreenLook &look) { look.DayNameShare = share; });
    }
    pMonthName->update();
}

DayCellInputs TMainForm::cellInputs(const QPaintDevice *device) const
{
    // Collects what PaintMonth needs to draw the cells, so that the drawing itself does not have
    // to know the window or the settings.
    const Settings &S = m_doc->settings();
    const ShiftSchedule &Schedule = m_doc->schedule();
    DayCellInputs in;
    in.current = m_doc->currentDate();
    in.startDate = Schedule.StartDate;
    in.epoch = S.Epoch;
    // A pointer into the document's schedule: the result is meant for the paint at hand and must
    // not outlive that schedule.
    const ShiftSchedule *schedule = &Schedule;
    in.platoonOnDuty = [schedule](StDate d) { return schedule->PlatoonOnDuty(d); };
    // The table is copied into the function below, which therefore does not depend on the settings
    // later on.
    const PlatoonColorTable table = PlatoonColorTableOf(S);
    in.platoonColors = [table](QChar c) {
        const PlatoonColors pc = PlatoonColorsOf(table, c);
        return std::pair{colorOf(pc.Plt), colorOf(pc.Inv)};
    };
    in.bkGr = colorOf(S.BkGr);
    in.ldTr = colorOf(S.LdTr);
    in.gridColor = colorOf(S.GridColor);
    // Grid lines and centring go by the maximized state, the message colour by the look. An
    // autoscaled window that is not maximized thus combines the normal switches with the maximized
    // colour.
    const bool max = isMaximized();
    in.msgColor = colorOf(look() == WindowLook::Normal ? S.MsgFontColor : S.MaxMFontColor);
    in.hiliteCurrent = S.HiliteCurrent;
    in.showLeading = S.ShowLeading;
    in.showGrid = max ? S.ShowGridMax : S.ShowGrid;
    in.centerDate = max ? S.CenterDateMax : S.CenterDate;
    in.showMsgs = S.ShowMsgs;
    in.wrapEvents = S.PrnWrapEvents; // the screen shows the events as paper does
    in.skoshi = S.Skoshi;
    in.colWidth = m_layout.colWidth;
    in.rowHeight = m_layout.rowHeight;
    in.asterisk = S.Asterisk;
    in.ellipsis = S.Ellipsis;
    // With the marks switched off the function stays unset.
    if (m_doc->showMyDuty())
        in.dutyMarkOf = DutyMarksOf(m_doc->memberDuty());
    // Text is measured on the device being painted, so the measures suit its resolution; the grid
    // stands in when no device is given.
    SetMeasuresFromFonts(in, cellFonts(), device ? device : dgCal);
    return in;
}

MonthPaintFonts TMainForm::cellFonts() const
{
    // Returns the font of the day numbers first and that of the events second. The autoscaled look
    // takes the maximized faces with its own sizes.
    const Settings &S = m_doc->settings();
    const CalendarDocument::ScreenLook &Look = m_doc->look();
    switch (look()) {
    case WindowLook::Maximized:
        return {screenFont(S.MaxCFontName, S.MaxCFontStyle, S.MaxCFontSize),
                screenFont(S.MaxMFontName, S.MaxMFontStyle, S.MaxMFontSize)};
    case WindowLook::Autoscaled:
        return {screenFont(S.MaxCFontName, S.MaxCFontStyle, Look.AutoCSize),
                screenFont(S.MaxMFontName, S.MaxMFontStyle, Look.AutoMSize)};
    case WindowLook::Normal:
        break;
    }
    return {screenFont(S.CalFontName, S.CalFontStyle, S.CalFontSize),
            screenFont(S.MsgFontName, S.MsgFontStyle, S.MsgFontSize)};
}

// Qt gathers several update requests into one paint, so the many callers in a row cost little.
void TMainForm::redraw() { dgCal->update(); }

// Replaces the list and sorts its texts by day, so that painting a cell is one lookup instead of a
// pass over the month. Texts of one day keep their order in the list. The key is r.Date as it
// stands and must match the key PaintMonth asks for.
void TMainForm::setEventList(const QList<TKListRec> &list)
{
    m_events = list;
    m_messagesByDay.clear();
    for (const TKListRec &r : m_events)
        m_messagesByDay[r.Date] << r.Msg;
    redraw();
}

// Enables the button along with the handler; an empty function switches both off again.
void TMainForm::setAnnualHandler(std::function<void()> handler)
{
    m_annual = std::move(handler);
    bAnnual->setEnabled(bool(m_annual));
}

void TMainForm::Refresh()
{
    // Recorded first, so that followDate measures the next move against this month. Without an
    // open document the old event list stays, while the title is still renewed.
    m_shownDate = m_doc->currentDate();
    if (m_doc->isOpen())
        setEventList(m_doc->monthEvents());
    LayoutMonthHeader();
    redraw();
}

// ------------------------------------------------------------- navigation

// The document tells the windows, this one included (followDate), once the date moved.
void TMainForm::moveTo(StDate target, bool setReturn, bool returnUnlessToday, bool printMonths, bool datesDue)
{
    // With returnUnlessToday set, landing on today leaves the return date as it was. If today is 5
    // May, such a move to the 6th stores the 6th, and one to the 5th stores nothing. The
    // comparison uses the clamped day, the one that really becomes current.
    const StDate day = ClampNav(target);
    m_doc->setCurrentDate(day, {.setReturn = setReturn && !(returnUnlessToday && day == TodayStDate()),
                                .printMonths = printMonths,
                                .datesDue = datesDue});
    redraw();
}

void TMainForm::stepMonth(int direction)
{
    // ReverseUpDown swaps the meaning of the two arrows, so +1 turns into -1 before the step is
    // computed.
    if (m_doc->settings().ReverseUpDown)
        direction = -direction;
    // The date may step past the range here; moveTo clamps it.
    moveTo(StepMonths(m_doc->currentDate(), direction), true, false, true, true);
}

void TMainForm::stepYear(int direction)
{
    if (m_doc->settings().ReverseUpDown)
        direction = -direction;
    moveTo(StepYears(m_doc->currentDate(), direction), true, false, true, true);
}

void TMainForm::todayClick()
{
    // Unlike the keys, this button stores today as the return date, since returnUnlessToday is
    // false.
    moveTo(TodayStDate(), true, false, true, true);
    dgCal->setFocus();
}

void TMainForm::annualClick()
{
    // The function keys get here with no handler set, too.
    if (m_annual)
        m_annual();
    dgCal->setFocus();
}

void TMainForm::gridKey(int key, Qt::KeyboardModifiers modifiers)
{
    // The shortcut takes plain F5 before the grid sees it, so this serves Alt+F5. Other modifier
    // bits, such as the keypad's, are masked out, but Shift or Ctrl held as well rules it out.
    if (key == Qt::Key_F5 && (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == Qt::AltModifier)
        toggleScalePrnFont();
    const StDate current = m_doc->currentDate();
    // No value means that the key does not navigate.
    const auto target = KeyTarget(key, modifiers, m_doc->settings().ReversePageUpPageDown, current, TodayStDate(),
                                  m_doc->returnDate());
    if (!target) {
        redraw();
        return;
    }
    // Compared after clamping: a step beyond the end of the range that is held within the same
    // month does not count as a change, and neither the print months nor the dates are then
    // renewed.
    const bool monthChanged = !SameMonth(current, ClampNav(*target));
    moveTo(*target, true, true, monthChanged, monthChanged);
}

// Turning the wheel is browsing: the return date and the print months stay as they are. Two
// notches up from June show April.
void TMainForm::gridWheel(int steps)
{
    // Away from the user (up) goes back a month per notch.
    moveTo(StepMonths(m_doc->currentDate(), -steps), false, false, false, true);
}

// A cell in the grey days before or after the month gives a date in the neighbouring month, and
// the view moves there. gridDoubleClick needs to know that this happened.
void TMainForm::gridClick(int col, int row)
{
    const StDate current = m_doc->currentDate();
    const DMY d = CellDate(col, row, current);
    const StDate target = DMYToStDate(d.day, d.month, d.year, 0);
    const bool monthChanged = !SameMonth(current, ClampNav(target));
    MonthChangedByClick = monthChanged;
    moveTo(target, true, false, monthChanged, monthChanged);
}

void TMainForm::gridDoubleClick(int col, int row)
{
    // The first click of the pair has already brought up another month, so the same cell now holds
    // a different day from the one the user aimed at. The double click is dropped, and the flag is
    // cleared for the next.
    if (MonthChangedByClick) {
        MonthChangedByClick = false;
        return;
    }
    const DMY d = CellDate(col, row, m_doc->currentDate());
    emit dayDoubleClicked(DMYToStDate(d.day, d.month, d.year, 0));
}

void TMainForm::gridSwipe(int dx, int dy)
{
    // Left or down: next month; right or up: previous month. A swipe the
    // platform gave no direction moves nothing.
    if (dx == 0 && dy == 0)
        return;
    // In a diagonal swipe, left or down decides: (-1, -1) and (1, 1) both go forward, and (1, -1)
    // goes back.
    const int direction = (dx < 0 || dy > 0) ? +1 : -1;
    moveTo(StepMonths(m_doc->currentDate(), direction), true, true, false, false);
}

void TMainForm::gridStroke(StrokeGesture gesture)
{
    // Straight strokes take the same path as swipes, so mouse and touch agree on the direction.
    // Chevrons move by a year and the circle returns to today, the one stroke here that also
    // renews the dates.
    const StDate current = m_doc->currentDate();
    switch (gesture) {
    case StrokeGesture::None:
    case StrokeGesture::ChevronDown: // the annual window's; the month view has no use for them
    case StrokeGesture::CheckMark:
        return;
    case StrokeGesture::Left:
        return gridSwipe(-1, 0);
    case StrokeGesture::Right:
        return gridSwipe(1, 0);
    case StrokeGesture::Up:
        return gridSwipe(0, -1);
    case StrokeGesture::Down:
        return gridSwipe(0, 1);
    case StrokeGesture::ChevronLeft:
        return moveTo(StepYears(current, -1), true, true, false, false);
    case StrokeGesture::ChevronRight:
        return moveTo(StepYears(current, +1), true, true, false, false);
    case StrokeGesture::Circle:
        return moveTo(TodayStDate(), true, true, false, true);
    }
}

void TMainForm::timerTick()
{
    // Read once, so that the test and the new date cannot fall on different sides of midnight.
    const StDate today = TodayStDate();
    if (!RolloverDue(m_doc->currentDate(), today))
        return;
    // The new day becomes the return date too; otherwise going back would lead to yesterday.
    m_doc->setCurrentDate(today, {.setReturn = true});
    redraw();
}

void TMainForm::SetDate()
{
    bool ok = false;
    const QString text = Gui::Dialogs::inputText(
        this, QStringLiteral("User Date"),
        QStringLiteral("Enter Date (") + FormatSettings().shortDateFormat + QStringLiteral("): "), QString(), &ok);
    // Cancel leaves the date alone. The text is read in the form that the prompt shows, and
    // SetDateTarget settles the day from the result and today's date.
    if (ok) {
        const StDate d = SetDateTarget(IntlTextToStDate(text, m_doc->settings().Epoch), TodayStDate());
        const bool monthChanged = !SameMonth(m_doc->currentDate(), d);
        m_doc->setCurrentDate(d, {.setReturn = true, .printMonths = monthChanged, .datesDue = monthChanged});
    }
    redraw();
    // The dialog had the keyboard focus, and the arrow keys should work on the grid again.
    dgCal->setFocus();
}

// --------------------------------------------------------- window-level keys

void TMainForm::toggleScalePrnFont()
{
    // The setting is flipped first, and the message then reads it back from the document, so it
    // reports the state now in force.
    changeSettings([](Settings &s) { s.ScalePrnFont = !s.ScalePrnFont; });
    Gui::Dialogs::information(this, QString::fromLatin1(ProgramTitle),
                         m_doc->settings().ScalePrnFont ? QStringLiteral("Font scaling for printing is now ON")
                                                        : QStringLiteral("Font scaling for printing is now OFF"));
}

void TMainForm::toggleAllIniFileSettings()
{
    // As with font scaling, the message below tells the state after the change.
    changeSettings([](Settings &s) { s.AllIniFileSettings = !s.AllIniFileSettings; });
    Gui::Dialogs::information(this, QString::fromLatin1(ProgramTitle),
                         m_doc->settings().AllIniFileSettings ? QStringLiteral("Apply all .ini file settings")
                                                              : QStringLiteral("Apply subset of .ini file settings"));
}

void TMainForm::transparencyStep(int delta)
{
    const Settings &S = m_doc->settings();
    if (!S.AlphaBlend)
        return;
    // One unit per key press, between MinTransparency and 255. At the minimum, a further step down
    // does nothing. A loaded value below the minimum can go up but not further down.
    if (delta < 0 && m_transparency > S.MinTransparency)
        setTransparency(m_transparency - 1);
    else if (delta > 0 && m_transparency < 255)
        setTransparency(m_transparency + 1);
}

void TMainForm::showHelp()
{
    // A program file renamed to station4 is first offered help under that name. If none opens, or
    // the name is the usual one, the help for tarnwick is shown.
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (!program.isEmpty() && program != QLatin1String("tarnwick") && Gui::Help::openContents(program))
        return;
    Gui::Help::showContents(this, QString::fromLatin1(ProgramTitle), QStringLiteral("tarnwick"));
}

void TMainForm::showAbout()
{
    const Settings &S = m_doc->settings();
    Gui::AboutBox box(TarnwickAbout(S.AlphaBlend, m_transparency, S.MinTransparency), this);
    box.exec();
}

void TMainForm::showMyDuty()
{
    // Created at first use and kept. As its parent, this window deletes it.
    if (!m_myDuty)
        m_myDuty = new TMyDutyForm(m_doc, this);
    m_myDuty->showPlan();
}

bool TMainForm::eventFilter(QObject *watched, QEvent *e)
{
    // The filter sits on the application, so it sees the tool tip events of its other windows as
    // well. Returning true stops the event before the widget gets it, and the grid's cellHint is
    // then not asked either.
    if (e->type() == QEvent::ToolTip && !m_doc->settings().ShowHints)
        return true;
    return QMainWindow::eventFilter(watched, e);
}

// ------------------------------------------------------- display settings

void TMainForm::fontCommand(FontId normal, FontId maximized, bool withApply, FontAffects affects)
{
    // The dialog works on a copy of the settings; each Apply and the answer go to the document.
    Settings work = m_doc->settings();
    // ref points into work, so writing through it changes the copy; the document learns of it
    // through setSettings.
    const FontSettingRef ref = FontSetting(work, isMaximized() ? maximized : normal);
    const FontChoice backup{*ref.name, *ref.size, TextToFontStyle(*ref.style), *ref.color};
    // The style text is kept as it was written. Converting it to a style and back might spell it
    // differently, and Cancel should restore it exactly.
    const QString backupStyleText = *ref.style;
    auto store = [&](const FontChoice &c) {
        *ref.name = c.name;
        *ref.size = c.size;
        *ref.style = FontStyleToText(c.style);
        *ref.color = c.colorText;
    };
    TFontDialog dialog(backup, withApply, this);
    // Capturing by reference works because the dialog ends before this function does.
    connect(&dialog, &TFontDialog::applied, this, [&](const FontChoice &c) {
        store(c);
        m_doc->setSettings(work);
        afterFontChange(affects);
    });
    const int result = dialog.run();
    // The backup goes back first, so Cancel undoes every Apply.
    *ref.name = backup.name;
    *ref.size = backup.size;
    *ref.style = backupStyleText;
    *ref.color = backup.colorText;
    // The dialog's final choice counts, which can differ from the last one applied.
    if (result == QDialog::Accepted)
        store(dialog.choice());
    // Needed after Cancel too: an earlier Apply has already changed the document, and this puts
    // the old font back.
    m_doc->setSettings(work);
    afterFontChange(affects);
}

void TMainForm::afterFontChange(FontAffects affects)
{
    // The grid picks up its fonts when painting, but the title and the day names hold the font of
    // their last layout and have to be laid out again.
    switch (affects) {
    case FontAffects::None:
        break;
    case FontAffects::Header:
        LayoutMonthHeader();
        break;
    case FontAffects::Grid:
        redraw();
        break;
    case FontAffects::Labels:
        LayoutDayLabels();
        break;
    }
}

void TMainForm::toggleAutoscale()
{
    // The autoscaled look borrows the centring of the maximized one, and the user's own choice
    // waits in SavedCenterDate. With CenterDate off and CenterDateMax on, switching on saves "off"
    // and centres the dates; switching off brings "off" back.
    changeSettings([](Settings &s) {
        s.Autoscale = !s.Autoscale;
        if (s.Autoscale) {
            s.SavedCenterDate = s.CenterDate;
            s.CenterDate = s.CenterDateMax;
        } else {
            s.CenterDate = s.SavedCenterDate;
        }
    });
    // The sizes have to be computed before the two layouts below read them.
    if (m_doc->settings().Autoscale)
        computeAutoscaled();
    LayoutMonthHeader();
    LayoutDayLabels();
    redraw();
}

bool TMainForm::toggleForLook(bool Settings::*normal, bool Settings::*maximized)
{
    // Flips the switch for the window's present state and leaves its twin alone, so normal and
    // maximized windows remember separate choices. The new value is returned for callers that pass
    // it on.
    bool Settings::*field = isMaximized() ? maximized : normal;
    bool value = false;
    changeSettings([field, &value](Settings &s) { value = s.*field = !(s.*field); });
    return value;
}

void TMainForm::toggleCenterDate()
{
    toggleForLook(&Settings::CenterDate, &Settings::CenterDateMax);
    // In a window that is not maximized, this makes a choice taken during autoscaling last:
    // toggleAutoscale would otherwise bring back the older value when switched off.
    changeSettings([](Settings &s) { s.SavedCenterDate = s.CenterDate; });
    m_doc->setPrintDisplayMark(true);
}

void TMainForm::toggleShowGrid()
{
    // Each state of the window has its own switch for the lines. The full layout follows, which
    // ends in a repaint.
    toggleForLook(&Settings::ShowGrid, &Settings::ShowGridMax);
    doResize();
}

void TMainForm::toggleShowDOW()
{
    const bool value = toggleForLook(&Settings::ShowDOW, &Settings::ShowDOWMax);
    // The choice for the screen is carried over to printing. The job is copied, changed in one
    // field and handed back, so its other values stay.
    PrintJobSettings job = m_doc->printJob();
    job.PrnDOW = value;
    m_doc->setPrintJob(job);
    m_doc->setPrintDisplayMark(true);
    LayoutDayLabels();
}

void TMainForm::toggleStayOnTop()
{
    // Refused while maximized. Qt has already flipped the tick by now, so it is set back from the
    // unchanged setting.
    if (isMaximized()) {
        syncSettingsMenu(); // the tick stays as it was
        return;
    }
    changeSettings([](Settings &s) { s.StayOnTop = !s.StayOnTop; });
    const bool visible = isVisible();
    // As in ApplySettings, changing the flag hides the window, and it is shown again if it was
    // visible.
    setWindowFlag(Qt::WindowStaysOnTopHint, m_doc->settings().StayOnTop);
    if (visible)
        show();
    syncSettingsMenu();
}

void TMainForm::SaveSettings()
{
    const StartupOptions &Options = m_doc->options();
    const UserStoreValues &Store = m_doc->store();
    SaveWindowFacts facts;
    facts.maximized = isMaximized();
    // The question comes up for a maximized window alone; otherwise the answer in facts keeps its
    // initial value.
    if (facts.maximized)
        facts.startMaximizedAnswer = Gui::Dialogs::confirm(this, QString::fromLatin1(ProgramTitle),
                                                      QStringLiteral("Startup with Tarnwick Maximized?"), true);
    facts.width = width();
    facts.height = height();
    facts.alphaBlendOn = m_doc->settings().AlphaBlend;
    facts.transparency = m_transparency;
    UserStoreValues margins;
    // The document writes them, so that its watch knows its own write.
    const DocResult saved = m_doc->saveSettings(facts, &margins);
    // When the file could not be written, the function stops here, and neither margins nor window
    // sizes go to the user store.
    if (!saved.ok) {
        Gui::Dialogs::information(this, QString::fromLatin1(ProgramTitle), saved.error);
        syncSettingsMenu();
        return;
    }
    // The margins come back from saveSettings through the second argument, so they can be written
    // once the file itself is saved.
    UserStore store;
    SaveWalletMargins(store, margins, WalletMargins::NonZero);
    // Sub-window sizes: each window that reported a size, or all of them as 0 with /R.
    const bool reset = Options.ResetWindowSizes;
    // A window that was not resized keeps its stored size, unless the reset option asks for
    // clearing.
    if (reset || m_doc->prnFormResized())
        SaveWindowSize(store, StoredWindow::PrintOptions, Store, reset);
    if (reset || m_doc->msgFormResized())
        SaveWindowSize(store, StoredWindow::Messages, Store, reset);
    if (reset || m_doc->rptFormResized())
        SaveWindowSize(store, StoredWindow::Repeating, Store, reset);
    // Writes the values out now instead of leaving it to a later moment.
    store.sync();
    syncSettingsMenu();
}

} // namespace Tarnwick
