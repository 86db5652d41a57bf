/*
 * Runs the editor's main window: the schedule fields, a month preview, a colour pane that widens
 * the window, and the file commands. One EditorDocument, m_doc, holds the state; edits and presets
 * change it, and the refresh methods repaint captions, samples and preview from it. Not every
 * keystroke reaches the document: takeFields moves the fields into it as a whole when Apply
 * Rotation, the colour button or a preset asks. m_dirty, m_colorsChanged and m_crewName collect
 * what a save must know, and clearFlags resets them after loading, File New and saving.
 */
#include "editor/MainForm.h"

#include "core/Clock.h"
#include "core/ProfileFile.h"
#include "gui/AboutBox.h"
#include "editor/ColorPicker.h"
#include "editor/Presets.h"
#include "editor/PreviewWidgets.h"
#include "gui/Dialogs.h"
#include "gui/FontFit.h"
#include "gui/Help.h"
#include "gui/Icons.h"
#include "gui/MenuActions.h"
#include "gui/Mnemonics.h"

#include <algorithm>
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QCloseEvent>
#include <QShortcut>
#include <QStatusBar>

using namespace Core;

namespace Vendal {

namespace {
// A small month sheet in platoon colours, drawn rather than shipped as a file.
QPixmap aboutPicture()
{
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(0, 0, 63, 63);
    p.fillRect(1, 1, 62, 14, QColor(0, 0, 128));
    const QColor colours[3] = {Qt::red, Qt::blue, QColor(0, 255, 0)};
    // Twenty squares, five to a row. Square 7, for example, lands in column 2 of row 1, at (28,
    // 30), and takes colour 7 % 3 = 1, blue.
    for (int i = 0; i < 20; ++i)
        p.fillRect(4 + (i % 5) * 12, 19 + (i / 5) * 11, 9, 8, colours[i % 3]);
    return pixmap;
}

const QString AppTitle = QStringLiteral("Vendal");
const QString IniFilter = QStringLiteral("Ini Files (*.ini)");
// Sizes for the usual font. fitWindow treats WindowHeight as a floor and scales the width and the
// preview's bottom edge.
constexpr int WindowHeight = 435;
constexpr int MinWidth = 256;
constexpr int MinHeight = 423;
constexpr int PreviewBottom = 392; // the preview's last row and a margin, in the drawing

QDate today()
{
    return Clock::now().date();
}

// A whole number as the fields hold it; surrounding blanks are allowed.
bool parseWhole(const QString &text, int *value)
{
    bool ok = false;
    // Also fails when the number does not fit an int; *value then keeps what the caller put there.
    const int n = text.trimmed().toInt(&ok);
    if (ok)
        *value = n;
    return ok;
}

QString invalidIntegerMessage(const QString &text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

QString invalidDateMessage(const QString &text)
{
    return QStringLiteral("'%1' is not a valid date").arg(text);
}
} // namespace

// The order matters: the widgets must exist before a file is read, because readFile fills fields
// and can show messages, and the menus before placeWindow, because the window's height is taken
// from the menu bar. m_fs is captured once here, so dates are read and written in one format for
// the window's whole life.
MainForm::MainForm(const QString &scheduleFile, const QString &dataFolder, QWidget *parent)
    : QMainWindow(parent)
    , m_fs(FormatSettings())
    , m_file(scheduleFile)
    , m_dataFolder(dataFolder)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setWindowIcon(Gui::Icons::programIcon(QStringLiteral("vendal")));
    buildWindow();
    buildMenus();
    placeWindow();

    // A file with a usable start date leaves the view on today; a replaced start date or the
    // built-in schedule moves it to the month of the start date.
    m_view = today();
    bool loaded = false;
    if (!m_file.isEmpty() && QFileInfo(m_file).isFile())
        loaded = readFile(m_file);
    // Reached both when there is no file and when reading it failed. m_file keeps its name in
    // either case, so the save dialog starts from it.
    if (!loaded) {
        m_doc = BuiltInDocument(today());
        m_view = m_doc.StartDate;
        cpColor->setExtended(m_doc.ExtendedColors);
    }
    // Qt shows the modified mark where "[*]" stands, so each title needs that placeholder for
    // setDirty to be visible.
    setWindowTitle(QStringLiteral("Vendal: ") + QFileInfo(m_file).fileName() + QStringLiteral("[*]"));
    // Without a schedule file the calendar shows nothing of the crew's duty
    // yet, and nothing else would tell a new user what to do first.
    firstStartHint->setVisible(!QFileInfo(m_file).isFile());
    fillFields();
    RefreshColorSamples();
    SetPlatoonCaptions();
    SetPlatoonVisibility();
    dgCal->sizeCells();
    // Comes after the fields are filled, so the window starts with nothing to save.
    clearFlags();
    setPane(false);
    RefreshPreview();
    dgCal->setFocus();
}

MainForm::~MainForm() = default;

// Lays everything out at fixed positions for the usual font and leaves the scaling to FontFit at
// the end. The positions depend on each other through dx, the extra width of the label column.
void MainForm::buildWindow()
{
    auto *central = new QWidget(this);
    setCentralWidget(central);

    // The label column is as wide as its longest caption in the window's
    // font (130 at the usual size); everything right of it moves along.
    const QStringList captions = {QStringLiteral("Number of Platoons: "), QStringLiteral("Days in Rotation: "),
                                  QStringLiteral("Start Date: "), QStringLiteral("Shift Rotation: ")};
    int labelWidth = 130;
    for (const QString &c : captions)
        labelWidth = std::max(labelWidth, central->fontMetrics().horizontalAdvance(c) + 4);
    // Zero at the usual size. If the widest caption needs 154, dx is 24: the edits start at 164
    // instead of 140 and the column becomes 277 wide.
    const int dx = labelWidth - 130;
    m_narrowWidth = NarrowWidth + dx;
    m_wideWidth = WideWidth + dx;
    const int columnWidth = 253 + dx;
    auto label = [central, labelWidth](const char *name, const QString &text, int y) {
        auto *l = new QLabel(text, central);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(8, y, labelWidth, 22);
        return l;
    };
    auto edit = [central](const char *name, const QRect &geometry) {
        auto *e = new QLineEdit(central);
        e->setObjectName(QLatin1String(name));
        e->setGeometry(geometry);
        return e;
    };
    label("Label1", captions[0], 6);
    eNumPlt = edit("eNumPlt", QRect(140 + dx, 6, 40, 22));
    label("Label2", captions[1], 32);
    eRotDays = edit("eRotDays", QRect(140 + dx, 32, 40, 22));
    label("Label4", captions[2], 58);
    eStartDate = edit("eStartDate", QRect(140 + dx, 58, 121, 22));
    label("Label3", captions[3], 84);
    eRotation = edit("eRotation", QRect(8, 106, columnWidth, 22));
    // The filter is how the form learns that the rotation field loses the focus; see eventFilter.
    eRotation->installEventFilter(this);

    bApply = new QPushButton(QStringLiteral("&Apply &Rotation"), central);
    bApply->setObjectName(QStringLiteral("bApply"));
    bApply->setGeometry(8, 134, 124 + dx / 2, 26);
    // A button takes only the first access key of its caption; the second
    // one, Alt+R, is added here so it applies instead of typing an "r".
    auto *applyKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_R), bApply);
    connect(applyKey, &QShortcut::activated, this, [this] {
        bApply->setFocus(Qt::ShortcutFocusReason);
        bApply->animateClick();
    });
    bColors = new QPushButton(QStringLiteral("&Set Colors"), central);
    bColors->setObjectName(QStringLiteral("bColors"));
    // Takes the half of dx that bApply did not, so an odd dx loses no pixel: with dx 25 bApply is
    // 136 wide, this one 137, and it ends at 286, the right edge of the column.
    bColors->setGeometry(137 + dx / 2, 134, 124 + dx - dx / 2, 26);

    pHeader = new HeaderPanel(central);
    pHeader->setObjectName(QStringLiteral("pHeader"));
    pHeader->setGeometry(8, 166, columnWidth, 26);
    bToday = new QPushButton(QStringLiteral("&T"), pHeader);
    Gui::Mnemonics::hideUnderline(bToday);
    bToday->setObjectName(QStringLiteral("bToday"));
    bToday->setGeometry(0, 0, 26, 26);
    bToday->setToolTip(QStringLiteral("Today"));
    // Clicking Today leaves the keyboard where it was, for instance in the preview.
    bToday->setFocusPolicy(Qt::NoFocus);
    udMon = new UpDownControl(QStringLiteral("udMonUp"), QStringLiteral("udMonDown"), pHeader);
    udMon->setObjectName(QStringLiteral("udMon"));
    udMon->setGeometry(columnWidth - 18, 0, 18, 26);

    dgCal = new PreviewGrid(central);
    dgCal->setObjectName(QStringLiteral("dgCal"));
    dgCal->setGeometry(8, 196, columnWidth, 192);

    // The colour pane, right of the fields; the window widens to show it.
    colorPane = new QWidget(central);
    colorPane->setObjectName(QStringLiteral("colorPane"));
    colorPane->setGeometry(m_narrowWidth, 0, WideWidth - NarrowWidth, 400);
    bRetreat = new QPushButton(QStringLiteral("Retreat Start Date"), colorPane);
    bRetreat->setObjectName(QStringLiteral("bRetreat"));
    bRetreat->setGeometry(4, 6, 188, 26);
    eRetreatDate = new QLineEdit(colorPane);
    eRetreatDate->setObjectName(QStringLiteral("eRetreatDate"));
    eRetreatDate->setGeometry(4, 36, 188, 22);

    auto sample = [this](const char *name, const QRect &geometry) {
        auto *s = new QLabel(colorPane);
        s->setObjectName(QLatin1String(name));
        s->setGeometry(geometry);
        s->setAlignment(Qt::AlignCenter);
        // Without this the label would not paint the Window colour that setSample puts into its
        // palette.
        s->setAutoFillBackground(true);
        s->setFrameShape(QFrame::Box);
        QFont f = s->font();
        f.setBold(true);
        s->setFont(f);
        return s;
    };
    auto colourButton = [this](const char *name, const QString &caption, int y, int tag) {
        auto *b = new QPushButton(caption, colorPane);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(4, y, 112, 26);
        // The tag says what is being coloured: 0 the background, 1 to 6 a platoon position, 7
        // lead/trail. cpColorClosed decodes the same numbers.
        connect(b, &QPushButton::clicked, this, [this, tag] { colorButtonClick(tag); });
        return b;
    };
    bBkGr = colourButton("bBkGr", QStringLiteral("Background"), 68, 0);
    pBkGr = sample("pBkGr", QRect(122, 68, 34, 26));
    pBkGr->setText(QStringLiteral("Bk"));
    bLdTr = colourButton("bLdTr", QStringLiteral("Lead/Trail"), 98, 7);
    pLdTr = sample("pLdTr", QRect(122, 98, 34, 26));
    pLdTr->setText(QStringLiteral("L-T"));
    // Named by position, not by code: bAPlt is the first row even when its caption speaks of
    // platoon 1 or Black.
    static const char *const buttons[6] = {"bAPlt", "bBPlt", "bCPlt", "bDPlt", "bEPlt", "bFPlt"};
    static const char *const plt[6] = {"pAPlt", "pBPlt", "pCPlt", "pDPlt", "pEPlt", "pFPlt"};
    static const char *const inv[6] = {"pAInv", "pBInv", "pCInv", "pDInv", "pEInv", "pFInv"};
    for (int i = 0; i < PlatoonPositions; ++i) {
        const int y = 134 + i * 30;
        // Created without a caption, since the text depends on the letter set; SetPlatoonCaptions
        // supplies it.
        platoonButtons[i] = colourButton(buttons[i], QString(), y, i + 1);
        platoonSamples[i] = sample(plt[i], QRect(122, y, 34, 26));
        inverseSamples[i] = sample(inv[i], QRect(158, y, 34, 26));
    }
    // One picker serves all the colour buttons. It sits below the last row, which ends at 134 + 5
    // * 30 + 26 = 310, and is shown only while a colour is being chosen.
    cpColor = new ColorPicker(colorPane);
    cpColor->setObjectName(QStringLiteral("cpColor"));
    cpColor->setGeometry(4, 316, 188, 24);
    cpColor->hide();

    // textEdited fires for the user's typing but not for setText, so filling the fields from code
    // neither marks the schedule as changed nor runs these handlers.
    connect(eNumPlt, &QLineEdit::textEdited, this, &MainForm::eNumPltEdited);
    connect(eRotDays, &QLineEdit::textEdited, this, &MainForm::eRotDaysEdited);
    connect(eRotation, &QLineEdit::textEdited, this, &MainForm::eRotationEdited);
    connect(eStartDate, &QLineEdit::textEdited, this, [this] { setDirty(true); });
    connect(bApply, &QPushButton::clicked, this, &MainForm::bApplyClick);
    connect(bColors, &QPushButton::clicked, this, &MainForm::bColorsClick);
    connect(bRetreat, &QPushButton::clicked, this, &MainForm::bRetreatClick);
    connect(bToday, &QPushButton::clicked, this, [this] { setViewDate(today()); });
    connect(udMon, &UpDownControl::stepped, this, [this](int direction) {
        setViewDate(ApplyViewStep(m_view, UpDownStep(direction > 0, m_doc.Options.ReverseUpDown), today()));
    });
    connect(dgCal, &PreviewGrid::keyPressed, this, &MainForm::dgCalKey);
    connect(cpColor, &ColorPicker::paletteClosed, this, &MainForm::cpColorClosed);

    // The status bar shows the Presets' tips, and the first start's hint.
    statusBar()->setSizeGripEnabled(false);
    firstStartHint = new QLabel(QStringLiteral("Pick a rotation in Presets, then File > Save."));
    firstStartHint->setObjectName(QStringLiteral("firstStartHint"));
    firstStartHint->setToolTip(QStringLiteral("No schedule is saved yet. Choose your rotation from Presets (or type "
                                              "one and press Apply Rotation), check the colours, then File > Save."));
    statusBar()->addWidget(firstStartHint);

    // The drawing above is for the usual font; a larger one stretches it.
    m_designNarrow = m_narrowWidth;
    m_designWide = m_wideWidth;
    m_fit = new Gui::FontFit(central, false);
    connect(m_fit, &Gui::FontFit::fitted, this, &MainForm::fitWindow);
}

// Sizes the window from the design widths and the current font. It runs whenever FontFit reports a
// new fit and ends by sizing the preview's cells again.
void MainForm::fitWindow()
{
    m_narrowWidth = m_fit->x(m_designNarrow);
    m_wideWidth = m_fit->x(m_designWide);
    // The first start's hint is read whole: a few pixels of the status bar's
    // frame each side of it.
    if (!firstStartHint->isHidden()) {
        const int hint = Gui::FontFit::textNeed(firstStartHint).width() + 11;
        // Both widths grow together so that the colour pane keeps its own width: with a narrow
        // width of 270 and a hint of 300, each gains 30. The wide width goes first because it
        // needs the old narrow one.
        m_wideWidth += std::max(0, hint - m_narrowWidth);
        m_narrowWidth = std::max(m_narrowWidth, hint);
    }
    colorPane->move(m_narrowWidth, colorPane->y());
    // The preview's last row ends at 388 in the drawing; the menu and status
    // bars take what their font needs.
    const int height = std::max(WindowHeight, menuBar()->sizeHint().height() + m_fit->y(PreviewBottom) +
                                                  statusBar()->sizeHint().height());
    // The minimum keeps its distance from the full height: 435 - 423 = 12, so a height of 460
    // gives a minimum of 448.
    setMinimumSize(m_fit->x(MinWidth), MinHeight + height - WindowHeight);
    // The height cannot exceed what the content needs, nor the width that of the open colour pane.
    setMaximumSize(m_wideWidth, height);
    resize(m_paneShown ? m_wideWidth : m_narrowWidth, height);
    dgCal->sizeCells();
}

bool MainForm::firstStartHintShown() const
{
    // Asks relative to the window, so the answer is right even before the window itself is on
    // screen.
    return firstStartHint->isVisibleTo(this);
}

void MainForm::buildMenus()
{
    using Gui::addMenuAction;
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("MFile"));
    addMenuAction(file, "MFileNew", QStringLiteral("&New"), this, &MainForm::MFileNewClick);
    addMenuAction(file, "MFileOpen", QStringLiteral("&Ini File..."), this, &MainForm::MFileOpenClick,
                  {QKeySequence(Qt::CTRL | Qt::Key_O)});
    addMenuAction(file, "MFileSave", QStringLiteral("&Save"), this, &MainForm::MFileSaveClick,
                  {QKeySequence(Qt::CTRL | Qt::Key_S)});
    addMenuAction(file, "MFileSaveAs", QStringLiteral("Save &As..."), this, &MainForm::MFileSaveAsClick);
    file->addSeparator();
    addMenuAction(file, "MFileExit", QStringLiteral("E&xit"), this, &MainForm::MFileExitClick,
                  {QKeySequence(Qt::CTRL | Qt::Key_Q)});
    // Every other letter of "Presets" is a button's key, so Help gives up P.
    QMenu *presets = menuBar()->addMenu(QStringLiteral("&Presets"));
    presets->setObjectName(QStringLiteral("MPresets"));
    // The tips are longer than the narrow window's status bar.
    presets->setToolTipsVisible(true);
    for (const RotationPreset &preset : RotationPresets) {
        // The lambda keeps a reference to the table's entry, so RotationPresets has to outlive the
        // menu.
        Gui::setActionHint(addMenuAction(presets, preset.objectName, QLatin1String(preset.caption), this,
                                         [this, &preset] { presetClick(preset); }),
                           QLatin1String(preset.statusTip));
    }
    // Alt+H belongs to "&Hide Colors" while the colour pane is shown.
    QMenu *help = menuBar()->addMenu(QStringLiteral("He&lp"));
    help->setObjectName(QStringLiteral("MHelp"));
    addMenuAction(help, "MHelpContents", QStringLiteral("&Contents"), this, &MainForm::MHelpContentsClick,
                  {QKeySequence(Qt::Key_F1), QKeySequence(Qt::Key_Help)});
    addMenuAction(help, "MHelpAbout", QStringLiteral("&About..."), this, &MainForm::MHelpAboutClick);
}

void MainForm::placeWindow()
{
    // Has to come first: the position below uses m_wideWidth, which fitting the font may have
    // changed.
    m_fit->apply();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // The part of the wide width beyond WideWidth is subtracted, so a stretched window starts
        // as much further left as it has grown.
        move(area.x() + area.width() - 484 - (m_wideWidth - WideWidth), area.y() + 10);
    }
}

void MainForm::message(const QString &text)
{
    Gui::Dialogs::information(this, AppTitle, text);
}

// Loads `path` into m_doc and shows the result in the date fields and preview. If the file cannot
// be loaded, the user is told and m_doc stays untouched. The remaining fields, the samples and the
// flags are left to the caller.
bool MainForm::readFile(const QString &path)
{
    ProfileFile file;
    if (!file.load(path)) {
        message(file.errorString());
        return false;
    }
    const EditorReadResult r = ReadEditorDocument(file, m_doc, m_fs, today());
    cpColor->setExtended(m_doc.ExtendedColors);
    // Codes are matched case-sensitively, hence toUpper: "abc" counts as A. A rotation that is
    // empty or starts with no platoon code leaves captions and rows as they are at this point.
    if (PlatoonCodeIndex(m_doc.ShiftRotation.isEmpty() ? QChar() : m_doc.ShiftRotation.front().toUpper()) >= 0) {
        SetPlatoonCaptions();
        SetPlatoonVisibility();
    }
    if (r.startDateReset) {
        m_view = m_doc.StartDate;
        message(QStringLiteral("Start date set to first of month"));
    }
    eStartDate->setText(EditorDateText(m_doc.StartDate, m_fs));
    eRetreatDate->setText(eStartDate->text());
    RefreshPreview();
    return true;
}

// The document is the source here and the fields are overwritten; takeFields is the opposite
// direction.
void MainForm::fillFields()
{
    eNumPlt->setText(QString::number(m_doc.NumberOfPlatoons));
    eRotDays->setText(QString::number(m_doc.DaysInRotation));
    eRotation->setText(m_doc.ShiftRotation);
    m_rotationTyping = false;
    eStartDate->setText(EditorDateText(m_doc.StartDate, m_fs));
    // The retreat date begins equal to the start date, so the user edits a date already in the
    // right format.
    eRetreatDate->setText(eStartDate->text());
}

void MainForm::clearFlags()
{
    setDirty(false);
    m_colorsChanged = false;
    // A crew name belongs to one save; kept longer, it would be written as the title of the next
    // file too.
    m_crewName.clear();
}

void MainForm::setSample(QLabel *sample, ColorValue background, ColorValue text)
{
    QPalette p = sample->palette();
    p.setColor(QPalette::Window, ColorValueToQColor(background));
    p.setColor(QPalette::WindowText, ColorValueToQColor(text));
    sample->setPalette(p);
}

// Repaints the samples from the document, using the pairs of the current letter set, so a change
// of set needs this as well as new captions.
void MainForm::RefreshColorSamples()
{
    const EditorColors &c = m_doc.Colors;
    setSample(pBkGr, c.BkGr, ColorBlack);
    // Lead/trail is a text colour, so its sample is shown on the calendar's background.
    setSample(pLdTr, c.BkGr, c.LdTr);
    for (int i = 0; i < PlatoonPositions; ++i) {
        const PlatoonColors &pair = c.at(m_doc.LetterSet, i + 1);
        setSample(platoonSamples[i], c.BkGr, pair.Plt);
        // The inverse sample swaps roles: the platoon's colour becomes the background and Inv the
        // text.
        setSample(inverseSamples[i], pair.Plt, pair.Inv);
    }
}

void MainForm::SetPlatoonCaptions()
{
    for (int i = 0; i < PlatoonPositions; ++i) {
        platoonButtons[i]->setText(PlatoonButtonCaption(m_doc.LetterSet, i + 1));
        platoonSamples[i]->setText(PlatoonSampleText(m_doc.LetterSet, i + 1));
        inverseSamples[i]->setText(PlatoonSampleText(m_doc.LetterSet, i + 1));
    }
    // The first row's caption may have gained or lost Alt+A, which decides the caption of Apply
    // Rotation.
    updateApplyCaption();
}

void MainForm::updateApplyCaption()
{
    // While "&A Platoon" is on screen, Alt+A is its key and Apply Rotation
    // keeps Alt+R alone, so that no access key belongs to two controls.
    const bool aTaken =
        m_paneShown && QKeySequence::mnemonic(platoonButtons[0]->text()) == QKeySequence(Qt::ALT | Qt::Key_A);
    bApply->setText(aTaken ? QStringLiteral("Apply &Rotation") : QStringLiteral("&Apply &Rotation"));
}

// Reads the platoon count, letter set and rotation from the document, so those must be up to date
// before the call.
void MainForm::SetPlatoonVisibility()
{
    for (int i = 0; i < PlatoonPositions; ++i) {
        const bool shown = PlatoonRowVisible(m_doc.LetterSet, m_doc.NumberOfPlatoons, m_doc.ShiftRotation, i + 1);
        platoonButtons[i]->setVisible(shown);
        platoonSamples[i]->setVisible(shown);
        inverseSamples[i]->setVisible(shown);
    }
}

void MainForm::DetectLetterSet(const QString &text)
{
    // The qualified name is needed: inside the class, plain DetectLetterSet finds this member and
    // not the free function from EditorRules.h.
    m_doc.LetterSet = Vendal::DetectLetterSet(text, m_doc.LetterSet);
}

// Hands the header and the grid fresh values from m_doc and m_view. Changes to the document do not
// show in the preview until this is called.
void MainForm::RefreshPreview()
{
    pHeader->setCaption(PreviewHeaderText(m_view, m_doc.Options.FullMonthName, m_doc.Options.ShowYear, m_fs));
    pHeader->setCaptionFont(PreviewFont(m_doc.Fonts.HdrFontName, m_doc.Fonts.HdrFontStyle),
                            ColorValueToQColor(EditorTextToColor(m_doc.Fonts.HdrFontColor)));
    pHeader->setBackground(ColorValueToQColor(m_doc.Colors.BkGr));
    dgCal->setCellFont(PreviewFont(m_doc.Fonts.CalFontName, m_doc.Fonts.CalFontStyle));
    // The arrows' hints follow the direction they move in.
    const QString next = QStringLiteral("Next month"), previous = QStringLiteral("Previous month");
    if (m_doc.Options.ReverseUpDown)
        udMon->setHints(previous, next);
    else
        udMon->setHints(next, previous);
    PreviewState s;
    s.ViewDate = m_view;
    s.Rotation = m_doc.ShiftRotation;
    s.DaysInRotation = m_doc.DaysInRotation;
    s.StartDate = m_doc.StartDate;
    s.Colors = m_doc.Colors;
    s.Options = m_doc.Options;
    dgCal->setState(s);
}

void MainForm::setViewDate(const QDate &date)
{
    // Clamping here covers the Today button, the arrows, the keys and the presets, so the view
    // stays inside the preview's range whichever of them moved it.
    m_view = ClampViewDate(date);
    RefreshPreview();
}

// ---- fields

bool MainForm::editedNumber(const QString &text, int *value)
{
    // Marked even if the text is refused, because the field no longer shows what was loaded or
    // saved.
    setDirty(true);
    if (parseWhole(text, value))
        return true;
    // An emptied field is a number being retyped; anything else is refused.
    if (!text.trimmed().isEmpty() && text.trimmed() != QLatin1String("-"))
        message(invalidIntegerMessage(text));
    return false;
}

void MainForm::eNumPltEdited(const QString &text)
{
    int n = 0;
    if (!editedNumber(text, &n))
        return;
    // Reached only with a whole number; while the field is empty or holds just "-", the document
    // keeps the last valid count.
    m_doc.NumberOfPlatoons = n;
    SetPlatoonCaptions();
    SetPlatoonVisibility();
    RefreshColorSamples();
}

void MainForm::eRotDaysEdited(const QString &text)
{
    int n = 0;
    if (editedNumber(text, &n))
        m_doc.DaysInRotation = n;
}

void MainForm::eRotationEdited(const QString &text)
{
    setDirty(true);
    // Lets saveTo know that eRotationExit has not yet tidied this text.
    m_rotationTyping = true;
    if (!text.isEmpty()) {
        DetectLetterSet(text);
        // Letter and digit rows depend on the platoon count alone. Colour rows depend on the
        // rotation itself, which is still incomplete here, so they wait for Apply Rotation.
        if (m_doc.LetterSet != PlatoonLetterSet::ColorPlatoons) {
            SetPlatoonCaptions();
            SetPlatoonVisibility();
        }
    }
    m_doc.ShiftRotation = text;
}

// Finishes an edit of the rotation: an empty field falls back to "ABC", and letter and colour
// codes become upper case because codes are case-sensitive ("krg" becomes "KRG"). It works on the
// field and the letter set; the text enters the document through takeFields.
void MainForm::eRotationExit()
{
    m_rotationTyping = false;
    if (eRotation->text().isEmpty()) {
        eRotation->setText(QStringLiteral("ABC"));
        m_doc.LetterSet = PlatoonLetterSet::LetterPlatoons;
        return;
    }
    DetectLetterSet(eRotation->text());
    if (m_doc.LetterSet != PlatoonLetterSet::NumberPlatoons)
        eRotation->setText(eRotation->text().toUpper());
    if (m_doc.LetterSet != PlatoonLetterSet::ColorPlatoons) {
        SetPlatoonCaptions();
        SetPlatoonVisibility();
    }
}

bool MainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == eRotation && event->type() == QEvent::FocusOut) {
        // Leaving the field, not the window: a message box or another
        // program taking the focus is no exit.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            eRotationExit();
    }
    return QMainWindow::eventFilter(watched, event);
}

bool MainForm::fieldNumber(QLineEdit *field, int *value)
{
    if (parseWhole(field->text(), value))
        return true;
    message(invalidIntegerMessage(field->text()));
    return false;
}

// Parses all the values before storing the first, so a bad number or date leaves the document
// unchanged, with a message already shown. It does not detect the letter set; that happens while
// typing, on leaving the field, or in presetClick.
bool MainForm::takeFields(bool upperCaseRotation)
{
    int platoons = 0, days = 0;
    if (!fieldNumber(eNumPlt, &platoons) || !fieldNumber(eRotDays, &days))
        return false;
    const QDate start = EditorTextToDate(eStartDate->text(), m_fs);
    if (!start.isValid()) {
        message(invalidDateMessage(eStartDate->text()));
        return false;
    }
    m_doc.NumberOfPlatoons = platoons;
    m_doc.DaysInRotation = days;
    m_doc.ShiftRotation = upperCaseRotation ? eRotation->text().toUpper() : eRotation->text();
    m_doc.StartDate = start;
    return true;
}

// ---- buttons

void MainForm::bApplyClick()
{
    int days = 0;
    if (!fieldNumber(eRotDays, &days))
        return;
    // Checked against the field before anything is stored: "ABC" with 4 days is refused and the
    // preview keeps the last applied schedule.
    if (!RotationMatchesDays(days, eRotation->text())) {
        message(QStringLiteral("\"Shift Rotation\" does not match number of \"Days in Rotation\""));
        return;
    }
    if (!takeFields(true))
        return;
    RefreshColorSamples();
    SetPlatoonCaptions();
    SetPlatoonVisibility();
    RefreshPreview();
}

void MainForm::setPane(bool shown)
{
    // Set before updateApplyCaption and the resize, since the caption depends on the pane being
    // shown and fitWindow later chooses the width by it.
    m_paneShown = shown;
    colorPane->setVisible(shown);
    bColors->setText(shown ? QStringLiteral("&Hide Colors") : QStringLiteral("&Set Colors"));
    updateApplyCaption();
    resize(shown ? m_wideWidth : m_narrowWidth, height());
}

void MainForm::bColorsClick()
{
    // An unreadable field stops both opening and closing, so the pane changes only together with a
    // valid schedule.
    if (!takeFields(false))
        return;
    if (m_paneShown) {
        // The palette is closed before its picker and the pane disappear, so that it does not stay
        // open on its own.
        cpColor->closePalette();
        cpColor->hide();
        setPane(false);
        return;
    }
    setPane(true);
    RefreshColorSamples();
    SetPlatoonCaptions();
    SetPlatoonVisibility();
}

void MainForm::bRetreatClick()
{
    setDirty(true);
    // Uses the document's values. Without matching lengths a step back by whole rotations would
    // shift the platoons, so nothing is moved.
    if (!RotationMatchesDays(m_doc.DaysInRotation, m_doc.ShiftRotation)) {
        message(QStringLiteral("\"Days in Rotation\" does not match \"Shift Rotation\""));
        return;
    }
    const QDate retreatTo = EditorTextToDate(eRetreatDate->text(), m_fs);
    if (!retreatTo.isValid()) {
        message(invalidDateMessage(eRetreatDate->text()));
        return;
    }
    const RetreatResult r = RetreatStartDate(m_doc.StartDate, m_doc.DaysInRotation, m_doc.ShiftRotation, retreatTo);
    if (r.status == RetreatStatus::NoRotation) {
        message(QStringLiteral("\"Days in Rotation\" must be at least 1"));
        return;
    }
    m_doc.StartDate = r.startDate;
    eStartDate->setText(EditorDateText(m_doc.StartDate, m_fs));
}

// Asks for a known day and the platoon on duty then, works out the start date from them, and puts
// the result through the fields and takeFields, as Apply Rotation does. The order of the questions
// matters: up to the second one nothing has been changed, so returning early needs no undo.
void MainForm::presetClick(const RotationPreset &preset)
{
    // A preset's letters say nothing of where the crew is in the rotation:
    // the platoon on duty on one known day fixes it. Cancelling either
    // question leaves everything as it was.
    const QString rotation = QLatin1String(preset.rotation);
    bool ok = false;
    const QString dayText = Gui::Dialogs::inputText(this, QStringLiteral("Platoon on duty"),
                                                    QStringLiteral("A day whose platoon on duty you know:"),
                                                    EditorDateText(today(), m_fs), &ok);
    if (!ok)
        return;
    const QDate day = EditorTextToDate(dayText.trimmed(), m_fs);
    // A date can parse and still be outside the preview, where the chosen day could not be shown
    // at the end.
    if (!day.isValid() || day < PreviewMinDate() || day > PreviewMaxDate()) {
        message(invalidDateMessage(dayText));
        return;
    }
    const QList<DutyPhase> phases = DutyPhases(rotation);
    QStringList labels;
    for (const DutyPhase &phase : phases)
        labels << phase.label;
    const int chosen = Gui::Dialogs::chooseItem(
        this, QStringLiteral("Platoon on duty"),
        QStringLiteral("Which platoon is (or was) on duty on %1?").arg(EditorDateText(day, m_fs)), labels);
    // A negative answer is a cancel; testing it here also keeps phases.at() below from a negative
    // index.
    if (chosen < 0)
        return;
    eStartDate->setText(EditorDateText(StartDateForPhase(day, phases.at(chosen).offset, rotation), m_fs));
    eRetreatDate->setText(eStartDate->text());
    // Until the calendars carry the crew's own name they print the maker's.
    // An empty answer or Cancel keeps the title as it is.
    const QString proposed = m_crewName.isEmpty() ? m_doc.Title : m_crewName;
    // The field opens empty while the title is still the default, so that the maker's name is not
    // offered as the crew's. Cancel here skips the name but not the preset.
    const QString name = Gui::Dialogs::inputText(
        this, QStringLiteral("Calendar title"),
        QStringLiteral("Your crew's or station's name, printed as the calendars' title:"),
        proposed == Settings().Title ? QString() : proposed, &ok);
    if (ok && !name.trimmed().isEmpty() && name.trimmed() != m_doc.Title)
        m_crewName = name.trimmed();
    setDirty(true);
    eNumPlt->setText(QString::number(preset.platoons));
    eRotDays->setText(QString::number(preset.days));
    eRotation->setText(QLatin1String(preset.rotation));
    m_rotationTyping = false;
    if (!takeFields(true))
        return;
    // The fields were filled by setText, which runs no edit handler, so the letter set must be
    // detected here, before the colours, captions and rows that depend on it.
    DetectLetterSet(m_doc.ShiftRotation);
    // DefaultColorLetters tells which colours nobody chose, so it must be passed in before the
    // loop below removes the rotation's letters from it.
    m_doc.Colors = ColorsForRotation(m_doc.Colors, m_doc.ShiftRotation, m_doc.DefaultColorLetters);
    // The platoons the preset coloured now have a colour that was chosen.
    for (const QChar code : m_doc.ShiftRotation)
        m_doc.DefaultColorLetters.remove(code);
    firstStartHint->hide();
    RefreshColorSamples();
    SetPlatoonCaptions();
    SetPlatoonVisibility();
    setViewDate(day); // the month of the answer, to check it at a glance
}

// ---- colours

void MainForm::colorButtonClick(int tag)
{
    setDirty(true);
    // The picker reports only that it closed, so the tag must be set before the palette opens for
    // cpColorClosed to know which colour was edited.
    cpColor->setTag(tag);
    ColorValue color = 0;
    if (tag == 0) {
        color = m_doc.Colors.BkGr;
        // Background and lead/trail are saved only when this flag is set. Platoon colours need no
        // flag, because a save writes those of the set in use anyway.
        m_colorsChanged = true;
    } else if (tag == 7) {
        color = m_doc.Colors.LdTr;
        m_colorsChanged = true;
    } else {
        color = m_doc.Colors.at(m_doc.LetterSet, tag).Plt;
    }
    cpColor->setSelectedColor(color);
    cpColor->show();
    cpColor->showPalette();
}

// Runs for a pick and for a dismissal alike. After a dismissal the selected colour is still the
// one colorButtonClick put in, so no separate case is needed.
void MainForm::cpColorClosed()
{
    const ColorValue color = cpColor->selectedColor();
    const int tag = cpColor->tag();
    EditorColors &c = m_doc.Colors;
    if (tag == 0) {
        c.BkGr = color;
        setSample(pBkGr, color, ColorBlack);
        setSample(pLdTr, color, c.LdTr);
        // The platoon samples and the lead/trail sample stand on the background colour and have to
        // follow it. The inverse samples do not, as their background is the platoon's colour.
        for (int i = 0; i < PlatoonPositions; ++i)
            setSample(platoonSamples[i], color, c.at(m_doc.LetterSet, i + 1).Plt);
    } else if (tag >= 1 && tag <= PlatoonPositions) {
        // Stores the colour for the position in all three letter sets, so it remains when the
        // rotation changes from letters to digits.
        c.setPositionColor(tag, color);
        setSample(platoonSamples[tag - 1], c.BkGr, color);
        setSample(inverseSamples[tag - 1], color, ContrastTextColor(color, cpColor->isExtended()));
    } else if (tag == 7) {
        c.LdTr = color;
        setSample(pLdTr, c.BkGr, color);
    }
    cpColor->hide();
    RefreshPreview();
}

// ---- preview keys

void MainForm::dgCalKey(int key, Qt::KeyboardModifiers modifiers)
{
    const ViewStep step = PreviewKeyStep(key, modifiers, m_doc.Options.ReversePageUpPageDown);
    if (step.kind == ViewStep::Help) {
        MHelpContentsClick();
        return;
    }
    if (step.kind != ViewStep::None)
        setViewDate(ApplyViewStep(m_view, step, today()));
}

// ---- menus

void MainForm::MFileNewClick()
{
    // Passing the current document keeps options, fonts and the colour mode.
    m_doc = BuiltInDocument(today(), m_doc);
    m_view = m_doc.StartDate;
    // With no file name, the next save dialog starts in the data folder.
    m_file.clear();
    setWindowTitle(QStringLiteral("Vendal utility for Tarnwick\u00AE[*]"));
    fillFields();
    RefreshColorSamples();
    SetPlatoonCaptions();
    SetPlatoonVisibility();
    clearFlags();
    RefreshPreview();
}

QString MainForm::fileDialogStart(bool withName) const
{
    if (m_file.isEmpty())
        return m_dataFolder;
    return withName ? m_file : QFileInfo(m_file).absolutePath();
}

void MainForm::MFileOpenClick()
{
    const QString chosen = Gui::Dialogs::openFileName(this, QStringLiteral("Open INI File"), fileDialogStart(true), IniFilter);
    if (chosen.isEmpty())
        return;
    const QString previousFile = m_file;
    // Set before reading, and put back below if the file cannot be loaded.
    m_file = chosen;
    if (!readFile(chosen)) {
        m_file = previousFile; // the file in use stays in use
        return;
    }
    fillFields();
    firstStartHint->hide();
    // A file whose rotation and day count disagree is still opened; the message asks the user to
    // look, and the fields show both values as read.
    if (m_doc.DaysInRotation != eRotation->text().size())
        message(QStringLiteral("Shift Rotation does not match number of Days in Rotation"));
    RefreshColorSamples();
    SetPlatoonCaptions();
    SetPlatoonVisibility();
    setWindowTitle(QStringLiteral("Vendal: editing ") + QFileInfo(chosen).fileName() + QStringLiteral("[*]"));
    // Comes after filling the fields and showing the samples, so a freshly opened file closes
    // without a question.
    clearFlags();
    RefreshPreview();
}

// Both save commands and the question on closing come here; they differ in where the dialog
// starts. Returns true only when the file was written, which closeEvent relies on to decide
// whether the window may close.
bool MainForm::saveTo(const QString &start)
{
    // A menu command does not take the focus from the rotation field, so a
    // rotation still being typed would be written in lower case, which the
    // calendar shows without platoons. Saving finishes the typing first.
    if (m_rotationTyping)
        eRotationExit();
    QString chosen = Gui::Dialogs::saveFileName(this, QStringLiteral("Save INI File"), start, IniFilter);
    if (chosen.isEmpty())
        return false;
    // "crew" becomes "crew.ini", while a name with any extension is kept as it is.
    if (QFileInfo(chosen).suffix().isEmpty()) {
        chosen += QStringLiteral(".ini");
        // The dialog asked about the name as typed; with its extension it may
        // name another file that already exists.
        if (QFileInfo::exists(chosen)
            && !Gui::Dialogs::confirm(this, QStringLiteral("Save INI File"),
                                 QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                     .arg(QFileInfo(chosen).fileName()),
                                 false))
            return false;
    }
    EditorSaveValues v;
    // The numbers go as typed, and SaveEditorFile refuses text that is not a whole number, so this
    // path needs no check of its own.
    v.NumberOfPlatoonsText = eNumPlt->text();
    v.DaysInRotationText = eRotDays->text();
    v.ShiftRotation = eRotation->text();
    v.StartDate = m_doc.StartDate;
    v.LetterSet = m_doc.LetterSet;
    v.Colors = m_doc.Colors;
    v.ColorsChanged = m_colorsChanged;
    v.CrewName = m_crewName;
    QString why;
    if (!SaveEditorFile(chosen, v, m_fs, &why)) {
        message(QStringLiteral("Failed to save .ini file") + (why.isEmpty() ? QString() : QStringLiteral("\n") + why));
        return false;
    }
    firstStartHint->hide();
    // Taken over before clearFlags empties m_crewName, so the next preset proposes the saved name.
    if (!m_crewName.isEmpty())
        m_doc.Title = m_crewName;
    clearFlags();
    return true;
}

void MainForm::MFileSaveClick()
{
    saveTo(fileDialogStart(true));
}

void MainForm::MFileSaveAsClick()
{
    saveTo(fileDialogStart(false));
}

void MainForm::MFileExitClick()
{
    // Goes through closeEvent, so leaving by the menu asks about unsaved changes too.
    close();
}

void MainForm::setDirty(bool dirty)
{
    m_dirty = dirty;
    // The caption's mark tells that the schedule on screen is not the saved one.
    setWindowModified(dirty);
}

void MainForm::closeEvent(QCloseEvent *event)
{
    // However the window is closed (File > Exit, Ctrl+Q, the title bar),
    // unsaved edits are saved, dropped on purpose, or kept with the window
    // open; Escape is Cancel. A save that writes nothing (dialog cancelled,
    // file not writable) keeps the window open too.
    if (m_dirty) {
        switch (Gui::Dialogs::saveDiscardCancel(this, QStringLiteral("Warning"), QStringLiteral("Save changes?"))) {
        case Gui::Dialogs::Answer::Yes:
            if (!saveTo(fileDialogStart(true))) {
                event->ignore();
                return;
            }
            break;
        case Gui::Dialogs::Answer::No:
            break;
        default:
            event->ignore();
            return;
        }
    }
    QMainWindow::closeEvent(event);
}

void MainForm::MHelpContentsClick()
{
    Gui::Help::showContents(this, AppTitle, QStringLiteral("vendal"));
}

void MainForm::MHelpAboutClick()
{
    Gui::AboutContent c;
    c.title = QStringLiteral("About Vendal");
    c.picture = aboutPicture();
    c.product = QStringLiteral("Vendal Setup Utility");
    c.version = QStringLiteral("Version 5.0.1");
    c.okCaption = QStringLiteral("OK");
    c.arrangement = Gui::AboutContent::Arrangement::Beside;
    c.webLine = Gui::AboutContent::WebLine::Version;
    c.centreOnScreen = true;
    // open() returns at once, so the box cannot live on the stack; WA_DeleteOnClose frees it when
    // the user closes it.
    auto *box = new Gui::AboutBox(c, this);
    box->setModal(true);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace Vendal
