#include "calendar/Main.h"

#include "calendar/About.h"
#include "calendar/FontDialog.h"
#include "calendar/MonthWidgets.h"
#include "calendar/Navigation.h"
#include "core/Clock.h"
#include "gui/Dialogs.h"
#include "gui/Help.h"
#include "gui/Icons.h"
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

namespace Tarnwick {

namespace {
QColor colorOf(const QString &text) { return ColorValueToQColor(TextToFontColor(text)); }
QColor colorOf(ColorValue value) { return ColorValueToQColor(value); }
} // namespace

TMainForm::TMainForm(CalendarDocument *document, QWidget *parent)
    : QMainWindow(parent), m_doc(document), S(document->S), Schedule(document->Schedule),
      Options(document->Options), Loc(document->Loc), Store(document->Store), CurrentDate(document->CurrentDate),
      ReturnDate(document->ReturnDate), DatesDue(document->DatesDue), PrintDisplayMark(document->PrintDisplayMark),
      Look(document->Look)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowIcon(Icons::programIcon(QStringLiteral("tarnwick")));
    setMinimumSize(198, 204);
    createControls();
    createMenus();
    createShortcuts();
    m_defaultTransparencyPending = Options.DefaultTransparencyOnShow;
    // Events added, removed or read from another file: the grid's list follows.
    connect(m_doc, &CalendarDocument::eventsChanged, this, [this] { setEventList(m_doc->monthEvents()); });

    init();
    m_constructing = false;
}

TMainForm::~TMainForm() = default;

void TMainForm::init()
{
    if (!LoadAndApplySettings(Loc.ScheduleFile, true)) {
        m_started = false;
        return;
    }
    setPrintMonthsToCurrent();
    DatesDue = true;
    PrintDisplayMark = true;
    Look.MonthNameShare = 0.75;
    Look.DayNameShare = 0.25;
    move(screen() ? screen()->availableGeometry().topLeft() : QPoint(0, 0));
    doResize();
}

int TMainForm::CurMonth() const { return m_doc->CurMonth(); }
int TMainForm::CurYear() const { return m_doc->CurYear(); }

WindowLook TMainForm::look() const
{
    if (isMaximized())
        return WindowLook::Maximized;
    return S.Autoscale ? WindowLook::Autoscaled : WindowLook::Normal;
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
    bToday->setText(QStringLiteral("&T"));
    Mnemonics::hideUnderline(bToday);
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
        lbl[k]->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    dgCal = new TCalGrid(central);
    dgCal->paintCells = [this](QPainter &p, const QRect &area) {
        PaintMonth(p, area, cellInputs(p.device()), cellFonts(),
                   [this](const QString &ymdKey) { return m_messagesByDay.value(ymdKey); });
    };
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
    TKT->setInterval(60000);
    connect(TKT, &QTimer::timeout, this, &TMainForm::timerTick);
    TKT->start();

    // Tool tips of the whole program follow Show Hints.
    qApp->installEventFilter(this);
}

void TMainForm::createMenus()
{
    auto item = [this](QMenu *menu, const char *name, const QString &caption, const QString &hint) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setStatusTip(hint);
        a->setToolTip(hint);
        return a;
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
    MFileImportIcs = item(MFile, "MFileImportIcs", QStringLiteral("Impor&t iCalendar..."), QStringLiteral("Add the events of an iCalendar (.ics) file"));
    MFileExportIcs = item(MFile, "MFileExportIcs", QStringLiteral("&Export iCalendar..."), QStringLiteral("Write events to an iCalendar (.ics) file"));
    MFile->addSeparator();
    MFilePrintOpt = item(MFile, "MFilePrintOpt", QStringLiteral("P&rint Options..."), QStringLiteral("Select type of calendar and set options"));
    MFilePrintSetup = item(MFile, "MFilePrintSetup", QStringLiteral("P&rinter Setup..."), QStringLiteral("Select printer; modify settings"));
    MFilePageSetup = item(MFile, "MFilePageSetup", QStringLiteral("Page Set&up..."), QStringLiteral("Modify page orientation and margins"));
    MFilePrint = item(MFile, "MFilePrint", QStringLiteral("&Print..."), QStringLiteral("Print calendar using current settings"));
    MFileExit = item(MFile, "MFileExit", QStringLiteral("e&Xit"), QStringLiteral("Close program"));
    for (QAction *a : {MFileNew, MFileOpen, MFileIni, MFileMerge, MFileSave, MFileSaveAs, MFileImportIcs, MFileExportIcs, MFilePrintOpt,
                       MFilePrintSetup, MFilePageSetup, MFilePrint})
        later(a);
    connect(MFileExit, &QAction::triggered, this, &QWidget::close);
    // The desktop's usual keys, shown in the menu.
    MFileSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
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
    MSettingsDOWFont = item(MSettings, "MSettingsDOWFont", QStringLiteral("DOW Font"), QStringLiteral("Day-of-week labels"));
    MSettingsWalletFont = item(MSettings, "MSettingsWalletFont", QStringLiteral("Wallet Font"), QStringLiteral("Printed pocket calendars"));
    MSettingsAutoscale = item(MSettings, "MSettingsAutoscale", QStringLiteral("&Autoscale Fonts"), QStringLiteral("Scale to maximized proportions"));
    MSettings->addSeparator();
    MSettingsStartMaximized = item(MSettings, "MSettingsStartMaximized", QStringLiteral("Start Ma&ximized"), QStringLiteral("Open in full-screen mode"));
    MSettingsCenterDate = item(MSettings, "MSettingsCenterDate", QStringLiteral("Center &Date"), QStringLiteral("Center day numbers in grid"));
    MSettingsShowGrid = item(MSettings, "MSettingsShowGrid", QStringLiteral("Show &Grid"), QStringLiteral("Show lines"));
    MSettingsShowDOW = item(MSettings, "MSettingsShowDOW", QStringLiteral("Show &DOW"), QString());
    MSettingsHighlightCurrent = item(MSettings, "MSettingsHighlightCurrent", QStringLiteral("&Highlight Current"), QString());
    MSettingsLeadingTrailing = item(MSettings, "MSettingsLeadingTrailing", QStringLiteral("&Leading/Trailing"), QString());
    MSettingsShowMessages = item(MSettings, "MSettingsShowMessages", QStringLiteral("&Show Messages"), QString());
    MSettingsShowHints = item(MSettings, "MSettingsShowHints", QStringLiteral("Show H&ints"), QString());
    MSettingsStayOnTop = item(MSettings, "MSettingsStayOnTop", QStringLiteral("Stay on &Top"), QString());
    MSettingsSaveSettings = item(MSettings, "MSettingsSaveSettings", QStringLiteral("Sa&ve Settings"), QString());
    for (QAction *a : {MSettingsAutoscale, MSettingsStartMaximized, MSettingsCenterDate, MSettingsShowGrid,
                       MSettingsShowDOW, MSettingsHighlightCurrent, MSettingsLeadingTrailing, MSettingsShowMessages,
                       MSettingsShowHints, MSettingsStayOnTop})
        a->setCheckable(true);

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
    connect(MSettingsStartMaximized, &QAction::triggered, this, [this] {
        S.StartMaximized = !S.StartMaximized;
        syncSettingsMenu();
    });
    connect(MSettingsCenterDate, &QAction::triggered, this, &TMainForm::toggleCenterDate);
    connect(MSettingsShowGrid, &QAction::triggered, this, &TMainForm::toggleShowGrid);
    connect(MSettingsShowDOW, &QAction::triggered, this, &TMainForm::toggleShowDOW);
    auto simpleSwitch = [this](QAction *a, bool Settings::*field) {
        connect(a, &QAction::triggered, this, [this, field] {
            S.*field = !(S.*field);
            syncSettingsMenu();
            redraw();
        });
    };
    simpleSwitch(MSettingsHighlightCurrent, &Settings::HiliteCurrent);
    simpleSwitch(MSettingsLeadingTrailing, &Settings::ShowLeading);
    simpleSwitch(MSettingsShowMessages, &Settings::ShowMsgs);
    simpleSwitch(MSettingsShowHints, &Settings::ShowHints);
    connect(MSettingsStayOnTop, &QAction::triggered, this, &TMainForm::toggleStayOnTop);
    connect(MSettingsSaveSettings, &QAction::triggered, this, &TMainForm::SaveSettings);

    MHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    MHelp->setObjectName(QStringLiteral("MHelp"));
    MHelpContents = item(MHelp, "MHelpContents", QStringLiteral("&Contents"), QStringLiteral("Open help file"));
    MHelpAbout = item(MHelp, "MHelpAbout", QStringLiteral("&About"), QStringLiteral("Blatant commercial information"));
    connect(MHelpContents, &QAction::triggered, this, &TMainForm::showHelp);
    connect(MHelpAbout, &QAction::triggered, this, &TMainForm::showAbout);
}

void TMainForm::createShortcuts()
{
    auto key = [this](const QKeySequence &seq, const char *name, auto slot) {
        auto *s = new QShortcut(seq, this);
        s->setObjectName(QLatin1String(name));
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    key(QKeySequence(Qt::Key_F1), "scHelp", [this] { showHelp(); });
    key(QKeySequence(Qt::Key_Help), "scHelpKey", [this] { showHelp(); });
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
    const DocResult loaded = m_doc->loadSettings(path, allSettings);
    if (!loaded.ok && !loaded.error.isEmpty())
        Dialogs::information(this, QString::fromLatin1(ProgramTitle), loaded.error);
    return ApplySettings(allSettings);
}

bool TMainForm::ApplySettings(bool allSettings)
{
    // 1. Window effects. The glass frame is kept and saved; this platform draws none.
    setTransparency(S.Transparency);
    // 2. Schedule.
    if (!m_doc->applySchedule()) {
        Dialogs::information(this, QString::fromLatin1(ProgramTitle), UnrecognizedStartDateMessage());
        m_started = false;
        if (!m_constructing)
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(1); });
        return false;
    }
    // 3. Window size and state.
    const bool wasMaximized = isMaximized();
    if (!wasMaximized)
        resize(S.FormWidth, S.FormHeight);
    if (allSettings) {
        if (S.StartMaximized)
            setWindowState(windowState() | Qt::WindowMaximized);
        else if (wasMaximized)
            setWindowState(windowState() & ~Qt::WindowMaximized);
        if (wasMaximized && !S.StartMaximized)
            resize(S.FormWidth, S.FormHeight);
    }
    // 4. Menu ticks, hints, stay on top.
    syncSettingsMenu();
    // Applied in every state: a window that starts maximized must still be on
    // top once restored, as its tick says.
    if (S.StayOnTop != bool(windowFlags() & Qt::WindowStaysOnTopHint)) {
        const bool visible = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, S.StayOnTop);
        if (visible)
            show();
    }
    // 5. Current date.
    if (allSettings) {
        const StDate fromCommandLine =
            Options.CmdDateText.isEmpty() ? BadDate : IntlTextToStDate(Options.CmdDateText, S.Epoch);
        CurrentDate = ClampNav(fromCommandLine != BadDate ? fromCommandLine : TodayStDate());
        ReturnDate = CurrentDate;
    } else {
        CurrentDate = ClampNav(ReturnDate);
    }
    // 6. Caption.
    setCaption();
    // 7. Print flags.
    m_doc->takePrintFlagsFromSettings(isMaximized());
    // 8. Redraw.
    if (S.Autoscale)
        computeAutoscaled();
    m_pixelSizeCache.clear();
    redraw();
    m_doc->notifySettingsApplied();
    m_doc->notifyDateChanged();
    return true;
}

void TMainForm::setCaption()
{
    const QString name = JustName(Loc.ScheduleFile);
    if (name.compare(Loc.ProgramBaseName, Qt::CaseInsensitive) == 0)
        setWindowTitle(QStringLiteral("Tarnwick"));
    else
        setWindowTitle(QStringLiteral("Tarnwick: ") + name);
}

void TMainForm::setTransparency(int value)
{
    m_transparency = qBound(0, value, 255);
    S.Transparency = m_transparency;
    const qreal opacity = S.AlphaBlend ? m_transparency / 255.0 : 1.0;
    if (!qFuzzyCompare(opacity, windowOpacity()))
        setWindowOpacity(opacity);
}

void TMainForm::syncSettingsMenu()
{
    const bool max = isMaximized();
    MSettingsCenterDate->setChecked(max ? S.CenterDateMax : S.CenterDate);
    MSettingsShowGrid->setChecked(max ? S.ShowGridMax : S.ShowGrid);
    MSettingsShowDOW->setChecked(max ? S.ShowDOWMax : S.ShowDOW);
    MSettingsAutoscale->setChecked(S.Autoscale);
    for (QAction *a : {MSettingsTitleFont, MSettingsHeaderFont, MSettingsCalendarFont, MSettingsMessageFont,
                       MSettingsDOWFont, MSettingsWalletFont})
        a->setEnabled(!S.Autoscale);
    MSettingsStartMaximized->setChecked(S.StartMaximized);
    MSettingsHighlightCurrent->setChecked(S.HiliteCurrent);
    MSettingsLeadingTrailing->setChecked(S.ShowLeading);
    MSettingsShowMessages->setChecked(S.ShowMsgs);
    MSettingsShowHints->setChecked(S.ShowHints);
    MSettingsStayOnTop->setChecked(S.StayOnTop);
}

// ----------------------------------------------------------------- layout

QFont TMainForm::screenFont(const QString &name, const QString &styleText, int points) const
{
    QFont font(name);
    ApplyFontStyle(font, TextToFontStyle(styleText));
    const int dpi = logicalDpiY() > 0 ? logicalDpiY() : 96;
    const int target = qMax(1, PointsToPixels(points, dpi));
    const QString key = font.key() + QLatin1Char('|') + QString::number(target);
    auto it = m_pixelSizeCache.constFind(key);
    int px;
    if (it != m_pixelSizeCache.constEnd()) {
        px = *it;
    } else {
        // Faces of one name and style keep their proportions: the ratio found
        // for one size starts the search for the next.
        const QString face = name + QLatin1Char('|') + styleText;
        std::shared_ptr<FaceLineHeights> &heights = m_faceHeights[face];
        if (!heights)
            heights = std::make_shared<FaceLineHeights>(font);
        px = PixelSizeForCellHeight(target, std::ref(*heights), m_heightPerPixel.value(face));
        m_pixelSizeCache.insert(key, px);
        m_heightPerPixel.insert(face, double((*heights)(px)) / px);
    }
    font.setPixelSize(px);
    return font;
}

void TMainForm::computeAutoscaled()
{
    const int screenHeight = screen() ? screen()->geometry().height() : 0;
    const int outer = frameGeometry().height();
    Look.AutoHSize = AutoscaledSize(outer, screenHeight, S.MaxHFontSize);
    Look.AutoDSize = AutoscaledSize(outer, screenHeight, S.MaxDFontSize);
    Look.AutoCSize = AutoscaledSize(outer, screenHeight, S.MaxCFontSize);
    Look.AutoMSize = AutoscaledSize(outer, screenHeight, S.MaxMFontSize);
}

void TMainForm::resizeEvent(QResizeEvent *e)
{
    QMainWindow::resizeEvent(e);
    syncSettingsMenu();
    doResize();
}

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
    if (m_defaultTransparencyPending) {
        m_defaultTransparencyPending = false;
        setTransparency(S.DefaultTransparency);
    }
    dgCal->setFocus();
}

void TMainForm::doResize()
{
    QWidget *client = centralWidget();
    m_layout = ComputeMonthLayout(client->width(), client->height());
    pMonthName->setGeometry(0, 0, client->width(), m_layout.headerHeight);
    dgCal->setGeometry(0, m_layout.headerHeight, client->width(), client->height() - m_layout.headerHeight);
    bToday->setGeometry(m_layout.bToday);
    bAnnual->setGeometry(m_layout.bAnnual);
    udMon->setGeometry(m_layout.udMon);
    udYear->setGeometry(m_layout.udYear);
    if (look() == WindowLook::Autoscaled)
        computeAutoscaled();
    dgCal->setCellSize(m_layout.colWidth, m_layout.rowHeight);
    LayoutMonthHeader();
    LayoutDayLabels();
    redraw();
}

void TMainForm::LayoutMonthHeader()
{
    const int m = CurMonth(), y = CurYear();
    const CapturedFormatSettings &fs = FormatSettings();
    QFont font;
    QString colorText, name;
    switch (look()) {
    case WindowLook::Maximized:
        font = screenFont(S.MaxHFontName, S.MaxHFontStyle, S.MaxHFontSize);
        colorText = S.MaxHFontColor;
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
    if (m_layout.headerHeight > 0)
        Look.MonthNameShare = double(QFontMetrics(font).height()) / m_layout.headerHeight;
}

void TMainForm::LayoutDayLabels()
{
    const bool show = isMaximized() ? S.ShowDOWMax : S.ShowDOW;
    MSettingsShowDOW->setChecked(show);
    if (!show) {
        for (QLabel *l : lbl)
            l->hide();
        pMonthName->update();
        return;
    }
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
    if (m_layout.headerHeight > 0)
        Look.DayNameShare = double(fm.height()) / m_layout.headerHeight;
    pMonthName->update();
}

DayCellInputs TMainForm::cellInputs(const QPaintDevice *device) const
{
    DayCellInputs in;
    in.current = CurrentDate;
    in.startDate = Schedule.StartDate;
    in.epoch = S.Epoch;
    const ShiftSchedule *schedule = &Schedule;
    in.platoonOnDuty = [schedule](StDate d) { return schedule->PlatoonOnDuty(d); };
    const PlatoonColorTable table = PlatoonColorTableOf(S);
    in.platoonColors = [table](QChar c) {
        const PlatoonColors pc = PlatoonColorsOf(table, c);
        return std::pair{colorOf(pc.Plt), colorOf(pc.Inv)};
    };
    in.bkGr = colorOf(S.BkGr);
    in.ldTr = colorOf(S.LdTr);
    in.gridColor = colorOf(S.GridColor);
    const bool max = isMaximized();
    in.msgColor = colorOf(look() == WindowLook::Normal ? S.MsgFontColor : S.MaxMFontColor);
    in.hiliteCurrent = S.HiliteCurrent;
    in.showLeading = S.ShowLeading;
    in.showGrid = max ? S.ShowGridMax : S.ShowGrid;
    in.centerDate = max ? S.CenterDateMax : S.CenterDate;
    in.showMsgs = S.ShowMsgs;
    in.skoshi = S.Skoshi;
    in.colWidth = m_layout.colWidth;
    in.rowHeight = m_layout.rowHeight;
    in.asterisk = S.Asterisk;
    in.ellipsis = S.Ellipsis;
    SetMeasuresFromFonts(in, cellFonts(), device ? device : dgCal);
    return in;
}

MonthPaintFonts TMainForm::cellFonts() const
{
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

void TMainForm::redraw() { dgCal->update(); }

void TMainForm::setEventList(const QList<TKListRec> &list)
{
    m_events = list;
    m_messagesByDay.clear();
    for (const TKListRec &r : m_events)
        m_messagesByDay[r.Date] << r.Msg;
    redraw();
}

void TMainForm::setAnnualHandler(std::function<void()> handler)
{
    m_annual = std::move(handler);
    bAnnual->setEnabled(bool(m_annual));
}

void TMainForm::Refresh()
{
    if (m_doc->isOpen())
        setEventList(m_doc->monthEvents());
    LayoutMonthHeader();
    redraw();
}

// ------------------------------------------------------------- navigation

void TMainForm::setPrintMonthsToCurrent() { m_doc->setPrintMonthsToCurrent(); }

void TMainForm::moveTo(StDate target, bool setReturn, bool returnUnlessToday, bool printMonths, bool datesDue,
                       MoveFollowUp followUp)
{
    const StDate before = CurrentDate;
    CurrentDate = ClampNav(target);
    const bool monthChanged = !SameMonth(before, CurrentDate);
    if (setReturn && !(returnUnlessToday && CurrentDate == TodayStDate()))
        ReturnDate = CurrentDate;
    if (printMonths)
        setPrintMonthsToCurrent();
    if (datesDue)
        DatesDue = true;
    switch (followUp) {
    case MoveFollowUp::Redraw:
        redraw();
        break;
    case MoveFollowUp::RefreshIfMonthChanged:
        if (monthChanged)
            Refresh();
        else
            redraw();
        break;
    case MoveFollowUp::Refresh:
        Refresh();
        break;
    case MoveFollowUp::RefreshAndLabels:
        Refresh();
        LayoutDayLabels();
        break;
    }
    m_doc->dateMoved(before);
}

void TMainForm::stepMonth(int direction)
{
    if (S.ReverseUpDown)
        direction = -direction;
    moveTo(StepMonths(CurrentDate, direction), true, false, true, true, MoveFollowUp::Refresh);
}

void TMainForm::stepYear(int direction)
{
    if (S.ReverseUpDown)
        direction = -direction;
    moveTo(StepYears(CurrentDate, direction), true, false, true, true, MoveFollowUp::Refresh);
}

void TMainForm::todayClick()
{
    moveTo(TodayStDate(), true, false, true, true, MoveFollowUp::RefreshAndLabels);
    dgCal->setFocus();
}

void TMainForm::annualClick()
{
    if (m_annual)
        m_annual();
    dgCal->setFocus();
}

void TMainForm::gridKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_F5 && (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == Qt::AltModifier)
        toggleScalePrnFont();
    const auto target =
        KeyTarget(key, modifiers, S.ReversePageUpPageDown, CurrentDate, TodayStDate(), ReturnDate);
    if (!target) {
        redraw();
        return;
    }
    const bool monthChanged = !SameMonth(CurrentDate, ClampNav(*target));
    moveTo(*target, true, true, monthChanged, monthChanged, MoveFollowUp::RefreshIfMonthChanged);
}

void TMainForm::gridWheel(int steps)
{
    // Away from the user (up) goes back a month per notch.
    moveTo(StepMonths(CurrentDate, -steps), false, false, false, true, MoveFollowUp::Refresh);
}

void TMainForm::gridClick(int col, int row)
{
    const DMY d = CellDate(col, row, CurrentDate);
    const StDate target = DMYToStDate(d.day, d.month, d.year, 0);
    const bool monthChanged = !SameMonth(CurrentDate, ClampNav(target));
    MonthChangedByClick = monthChanged;
    moveTo(target, true, false, monthChanged, monthChanged, MoveFollowUp::RefreshIfMonthChanged);
}

void TMainForm::gridDoubleClick(int col, int row)
{
    if (MonthChangedByClick) {
        MonthChangedByClick = false;
        return;
    }
    const DMY d = CellDate(col, row, CurrentDate);
    emit dayDoubleClicked(DMYToStDate(d.day, d.month, d.year, 0));
}

void TMainForm::gridSwipe(int dx, int dy)
{
    // Left or down: next month; right or up: previous month. A swipe the
    // platform gave no direction moves nothing.
    if (dx == 0 && dy == 0)
        return;
    const int direction = (dx < 0 || dy > 0) ? +1 : -1;
    moveTo(StepMonths(CurrentDate, direction), true, true, false, false, MoveFollowUp::RefreshAndLabels);
}

void TMainForm::gridStroke(StrokeGesture gesture)
{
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
        return moveTo(StepYears(CurrentDate, -1), true, true, false, false, MoveFollowUp::RefreshAndLabels);
    case StrokeGesture::ChevronRight:
        return moveTo(StepYears(CurrentDate, +1), true, true, false, false, MoveFollowUp::RefreshAndLabels);
    case StrokeGesture::Circle:
        return moveTo(TodayStDate(), true, true, false, true, MoveFollowUp::RefreshAndLabels);
    }
}

void TMainForm::timerTick()
{
    const StDate today = TodayStDate();
    if (!RolloverDue(CurrentDate, today))
        return;
    CurrentDate = today;
    ReturnDate = today;
    Refresh();
    m_doc->notifyDateChanged();
}

void TMainForm::SetDate()
{
    const StDate before = CurrentDate;
    bool ok = false;
    const QString text = Dialogs::inputText(
        this, QStringLiteral("User Date"),
        QStringLiteral("Enter Date (") + FormatSettings().shortDateFormat + QStringLiteral("): "), QString(), &ok);
    if (ok) {
        const StDate d = SetDateTarget(IntlTextToStDate(text, S.Epoch), TodayStDate());
        CurrentDate = d;
        ReturnDate = d;
        if (!SameMonth(before, CurrentDate)) {
            setPrintMonthsToCurrent();
            DatesDue = true;
            Refresh();
        }
        m_doc->dateMoved(before);
    }
    redraw();
    dgCal->setFocus();
}

// --------------------------------------------------------- window-level keys

void TMainForm::toggleScalePrnFont()
{
    S.ScalePrnFont = !S.ScalePrnFont;
    Dialogs::information(this, QString::fromLatin1(ProgramTitle),
                         S.ScalePrnFont ? QStringLiteral("Font scaling for printing is now ON")
                                        : QStringLiteral("Font scaling for printing is now OFF"));
}

void TMainForm::toggleAllIniFileSettings()
{
    S.AllIniFileSettings = !S.AllIniFileSettings;
    Dialogs::information(this, QString::fromLatin1(ProgramTitle),
                         S.AllIniFileSettings ? QStringLiteral("Apply all .ini file settings")
                                              : QStringLiteral("Apply subset of .ini file settings"));
}

void TMainForm::transparencyStep(int delta)
{
    if (!S.AlphaBlend)
        return;
    if (delta < 0 && m_transparency > S.MinTransparency)
        setTransparency(m_transparency - 1);
    else if (delta > 0 && m_transparency < 255)
        setTransparency(m_transparency + 1);
}

void TMainForm::showHelp()
{
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (!program.isEmpty() && program != QLatin1String("tarnwick") && Help::openContents(program))
        return;
    Help::showContents(this, QString::fromLatin1(ProgramTitle), QStringLiteral("tarnwick"));
}

void TMainForm::showAbout()
{
    Gui::AboutBox box(TarnwickAbout(S.AlphaBlend, m_transparency, S.MinTransparency), this);
    box.exec();
}

bool TMainForm::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::ToolTip && !S.ShowHints)
        return true;
    return QMainWindow::eventFilter(watched, e);
}

// ------------------------------------------------------- display settings

void TMainForm::fontCommand(FontId normal, FontId maximized, bool withApply, FontAffects affects)
{
    const FontSettingRef ref = FontSetting(S, isMaximized() ? maximized : normal);
    const FontChoice backup{*ref.name, *ref.size, TextToFontStyle(*ref.style), *ref.color};
    const QString backupStyleText = *ref.style;
    auto store = [&](const FontChoice &c) {
        *ref.name = c.name;
        *ref.size = c.size;
        *ref.style = FontStyleToText(c.style);
        *ref.color = c.colorText;
    };
    TFontDialog dialog(backup, withApply, this);
    connect(&dialog, &TFontDialog::applied, this, [&](const FontChoice &c) {
        store(c);
        afterFontChange(affects);
    });
    const int result = dialog.run();
    // The backup goes back first, so Cancel undoes every Apply.
    *ref.name = backup.name;
    *ref.size = backup.size;
    *ref.style = backupStyleText;
    *ref.color = backup.colorText;
    if (result == QDialog::Accepted)
        store(dialog.choice());
    afterFontChange(affects);
}

void TMainForm::afterFontChange(FontAffects affects)
{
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
    S.Autoscale = !S.Autoscale;
    if (S.Autoscale) {
        S.SavedCenterDate = S.CenterDate;
        S.CenterDate = S.CenterDateMax;
        computeAutoscaled();
    } else {
        S.CenterDate = S.SavedCenterDate;
    }
    syncSettingsMenu();
    LayoutMonthHeader();
    LayoutDayLabels();
    redraw();
}

void TMainForm::toggleCenterDate()
{
    if (isMaximized())
        S.CenterDateMax = !S.CenterDateMax;
    else
        S.CenterDate = !S.CenterDate;
    S.SavedCenterDate = S.CenterDate;
    PrintDisplayMark = true;
    syncSettingsMenu();
    redraw();
}

void TMainForm::toggleShowGrid()
{
    if (isMaximized())
        S.ShowGridMax = !S.ShowGridMax;
    else
        S.ShowGrid = !S.ShowGrid;
    syncSettingsMenu();
    doResize();
}

void TMainForm::toggleShowDOW()
{
    bool &value = isMaximized() ? S.ShowDOWMax : S.ShowDOW;
    value = !value;
    m_doc->PrintJob.PrnDOW = value;
    PrintDisplayMark = true;
    syncSettingsMenu();
    LayoutDayLabels();
}

void TMainForm::toggleStayOnTop()
{
    if (isMaximized()) {
        syncSettingsMenu(); // the tick stays as it was
        return;
    }
    S.StayOnTop = !S.StayOnTop;
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, S.StayOnTop);
    if (visible)
        show();
    syncSettingsMenu();
}

void TMainForm::SaveSettings()
{
    m_doc->putPrintOptionsIntoSettings();
    SaveWindowFacts facts;
    facts.maximized = isMaximized();
    if (facts.maximized)
        facts.startMaximizedAnswer = Dialogs::confirm(this, QString::fromLatin1(ProgramTitle),
                                                      QStringLiteral("Startup with Tarnwick Maximized?"), true);
    facts.width = width();
    facts.height = height();
    facts.alphaBlendOn = S.AlphaBlend;
    facts.transparency = m_transparency;
    UserStoreValues margins;
    QString error;
    if (!SaveSettingsToFile(Loc.ScheduleFile, S, facts, &margins, &error)) {
        Dialogs::information(this, QString::fromLatin1(ProgramTitle), error);
        syncSettingsMenu();
        return;
    }
    UserStore store;
    SaveWalletMargins(store, margins, WalletMargins::NonZero);
    // Sub-window sizes: each window that reported a size, or all of them as 0 with /R.
    const bool reset = Options.ResetWindowSizes;
    if (reset || m_doc->PrnFormResized)
        SaveWindowSize(store, StoredWindow::PrintOptions, Store, reset);
    if (reset || m_doc->MsgFormResized)
        SaveWindowSize(store, StoredWindow::Messages, Store, reset);
    if (reset || m_doc->RptFormResized)
        SaveWindowSize(store, StoredWindow::Repeating, Store, reset);
    store.sync();
    syncSettingsMenu();
}

} // namespace Tarnwick
