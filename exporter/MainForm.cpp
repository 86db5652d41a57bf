/*
 * Drives the exporter's main window: it keeps the chosen schedule, output folder and format in
 * members, shows them, and starts exports and publishes with them. The constructor builds the
 * controls, loads the stored choices and reads the schedule; after that the click handlers change
 * the members and refresh the preview. Both kinds of run work on the window's thread and report
 * through callbacks, which fill the status labels and feed a RunProgress. Events are handled
 * during a run, so m_exporting keeps a second run from starting and m_cancelRequested carries the
 * wish to stop into the callbacks.
 */
#include "exporter/MainForm.h"

#include "core/Clock.h"
#include "core/Settings.h"
#include "gui/AboutBox.h"
#include "gui/Dialogs.h"
#include "gui/ElidedLabel.h"
#include "gui/Help.h"
#include "gui/Icons.h"
#include "gui/MenuActions.h"
#include "exporter/Keyring.h"
#include "exporter/Publish.h"
#include "exporter/PublishForm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

using namespace Core;

namespace Morvane {

namespace {

// Milliseconds a run may take before its progress window appears. With 0 the first update already
// creates it.
int g_progressDelay = 500;
// When set, requestShutdown calls this instead of closing the window and ending the program.
std::function<void()> g_quitter;

const char *const kTitle = "Morvane";

// Tool tips follow the schedule's ShowHints; the gate swallows them when off.
class HintGate : public QObject {
public:
    using QObject::QObject;
    // Off until a schedule has been read and its ShowHints copied here.
    bool enabled = false;

protected:
    // Installed on the application, so it sees the events of all widgets. Returning true swallows
    // the tool tip event; everything else passes on unchanged.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip && !enabled)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

// The gate belongs to the application object and dies with it. The QPointer then turns null, so a
// later application object in the same process gets a gate of its own instead of a dangling
// pointer.
HintGate *hintGate()
{
    static QPointer<HintGate> gate;
    if (!gate) {
        gate = new HintGate(qApp);
        qApp->installEventFilter(gate);
    }
    return gate;
}

// Builds a box of radio buttons and hands their button group back through `group`. The position in
// `items` becomes both the button's id and the end of its object name: for "rgFormat", iCal is id
// 0 and rgFormat0, CSV is id 1 and rgFormat1. The click handlers compare against these ids, so the
// order of the items must not change without them.
QGroupBox *radioGroup(QWidget *parent, const char *name, const QString &title, const QStringList &items,
                      QButtonGroup *&group)
{
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(QLatin1String(name));
    // The items side by side; a box may add rows below them.
    auto *rows = new QVBoxLayout(box);
    auto *row = new QHBoxLayout;
    rows->addLayout(row);
    group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], box);
        b->setObjectName(QLatin1String(name) + QString::number(i));
        group->addButton(b, i);
        row->addWidget(b);
    }
    row->addStretch();
    return box;
}

QPixmap aboutPicture()
{
    QPixmap pm(64, 64);
    // A new pixmap has undefined content, so the corners outside the rounded square need this fill
    // to be transparent.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(178, 34, 34));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(4, 4, 56, 56, 10, 10);
    p.setBrush(Qt::white);
    // A calendar page: header band and a grid of days.
    p.drawRect(14, 18, 36, 30);
    p.setBrush(QColor(178, 34, 34));
    // Twelve cells of 6 by 6 pixels, 8 apart. The last column starts at 17 + 3 * 8 = 41 and ends
    // at 47, inside the page that ends at 50; the last row runs from 38 to 44, inside the page
    // that ends at 48.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            p.drawRect(17 + c * 8, 22 + r * 8, 6, 6);
    return pm;
}

// The progress window of a long run, shown only once the run has taken
// longer than the delay; update() is false once the user cancelled.
class RunProgress {
public:
    // Keeps only the recipe for the dialog. The clock starts here, so the object should be created
    // right before the run it measures.
    explicit RunProgress(std::function<std::unique_ptr<QProgressDialog>()> make) : m_make(std::move(make))
    {
        m_clock.start();
    }

    bool update(const QString &label, double fraction, bool cancelRequested)
    {
        if (!m_dialog) {
            // Without a dialog only the caller's own request can cancel.
            if (m_clock.elapsed() < g_progressDelay)
                return !cancelRequested;
            m_dialog = m_make();
        }
        m_dialog->setLabelText(label);
        // The fraction is scaled to the range of 0 to 1000 set in makeProgressDialog, so 0.256
        // becomes 256. For a modal dialog setValue also handles pending events, which is why
        // wasCanceled is asked after it and not before.
        m_dialog->setValue(static_cast<int>(fraction * 1000));
        return !m_dialog->wasCanceled() && !cancelRequested;
    }

    // For a caller that handles events itself after update() and has to look again. False as long
    // as there is no dialog.
    bool cancelled() const { return m_dialog && m_dialog->wasCanceled(); }
    void close() { m_dialog.reset(); }

private:
    std::function<std::unique_ptr<QProgressDialog>()> m_make;
    QElapsedTimer m_clock;
    // Null until the delay has passed, and again after close().
    std::unique_ptr<QProgressDialog> m_dialog;
};

} // namespace

// ---------------------------------------------------------------- MainForm

void MainForm::Testing::setProgressDelay(int milliseconds) { g_progressDelay = milliseconds; }
void MainForm::Testing::setQuitter(std::function<void()> quitter) { g_quitter = std::move(quitter); }

// The order of the steps matters: the controls must exist before anything is shown in them, the
// stored values feed the search for folders and files, and the preview needs the rotation from the
// schedule.
MainForm::MainForm(const QStringList &arguments, const QString &currentDir, QWidget *parent)
    : QMainWindow(parent)
{
    // 1. Controls, with the file name, preview and status lines empty.
    buildWindow();

    // 2. Stored preferences.
    const QSettings store(QString::fromLatin1(MorvaneStoreOrganization), QString::fromLatin1(MorvaneStoreApplication));
    const MorvaneStoreValues stored = LoadMorvaneStore(store);
    m_iCalendar = stored.iCalendar;
    m_pltPrefix = stored.PltPrefix;
    m_standard = stored.StandardICal;

    // 3.-6. Data folder, output folder, schedule file, /O.
    const MorvaneLocations loc =
        ComputeMorvaneLocations(ParseMorvaneCommandLine(arguments, currentDir), stored.DefIniFile,
                                StandardDataFolderCandidates(), StandardDesktopFolder());
    m_dataFolder = loc.DataFolder;
    m_outputFolder = loc.OutputFolder;
    m_scheduleFile = loc.ScheduleFile;
    m_scheduleFolder = loc.ScheduleFolder;

    // 7. Show the stored choices; the preview waits for the schedule.
    m_format->button(m_iCalendar ? 0 : 1)->setChecked(true);
    // Checking a button from code does not send idClicked, so the click handlers stay quiet here
    // and the preview is set explicitly further down.
    m_prePost->button(m_pltPrefix ? 0 : 1)->setChecked(true);
    m_standardBox->setChecked(m_standard);
    m_standardBox->setEnabled(m_iCalendar);

    // 8.-10.
    m_lblFileName->setText(m_scheduleFile);
    // May show a message and, for a start date it cannot recognize, ask for the shutdown. The
    // constructor still finishes, and the program ends once the event loop runs.
    readSchedule();
    m_previewBase = PreviewBaseName(m_schedule.Schedule.ShiftRotation, m_pltPrefix);
    m_lblOutputName->setText(PreviewPath(m_outputFolder, m_previewBase, m_iCalendar));

    // 11. Today to the end of this year.
    const QDate today = StDateToQDate(TodayStDate());
    m_start->setDate(today);
    m_end->setDate(QDate(today.year(), 12, 31));
}

// Creates and connects the controls but gives them no values; that is left to the constructor. The
// grid holds the paths in rows 0 and 1, status lines on the left and choices on the right from row
// 2, the dates in row 4 and the buttons in row 5.
void MainForm::buildWindow()
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QString::fromLatin1(kTitle));
    setWindowIcon(Gui::Icons::programIcon(QStringLiteral("morvane")));
    resize(491, 320);

    auto *central = new QWidget(this);
    setCentralWidget(central);
    auto *grid = new QGridLayout(central);

    auto *lblFName = new QLabel(QStringLiteral("Ini File:"), central);
    lblFName->setObjectName(QStringLiteral("lblFName"));
    // The paths give way in the middle: their ends, the file name and its
    // extension (which the format choice changes), stay in sight.
    m_lblFileName = new Gui::ElidedLabel(central);
    m_lblFileName->setObjectName(QStringLiteral("lblFileName"));
    auto *lblOutput = new QLabel(QStringLiteral("Output File:"), central);
    lblOutput->setObjectName(QStringLiteral("lblOutput"));
    m_lblOutputName = new Gui::ElidedLabel(central);
    m_lblOutputName->setObjectName(QStringLiteral("lblOutputName"));
    // The Ignored policy keeps a long path from widening the window: the labels take the width
    // they are given, but no less than 200 pixels.
    for (QLabel *l : {m_lblFileName, m_lblOutputName}) {
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l->setMinimumWidth(200);
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    grid->setColumnStretch(1, 1);
    grid->addWidget(lblFName, 0, 0);
    grid->addWidget(m_lblFileName, 0, 1, 1, 2);
    grid->addWidget(lblOutput, 1, 0);
    grid->addWidget(m_lblOutputName, 1, 1, 1, 2);

    auto *statusBox = new QVBoxLayout;
    // Creates lbl1 to lbl6. The names and the numbers passed to showStatusLine count from 1, while
    // the list counts from 0. The minimum height keeps a row's place while its text is empty.
    for (int k = 1; k <= 6; ++k) {
        auto *l = new QLabel(central);
        l->setObjectName(QStringLiteral("lbl%1").arg(k));
        l->setMinimumHeight(l->fontMetrics().height());
        statusBox->addWidget(l);
        m_status << l;
    }
    statusBox->addStretch();
    grid->addLayout(statusBox, 2, 0, 2, 2);

    auto *choices = new QVBoxLayout;
    // radioGroup fills m_format and, below, m_prePost through its last parameter, so both calls
    // must come before the groups are connected.
    QGroupBox *format = radioGroup(central, "rgFormat", QStringLiteral("Format"),
                                   {QStringLiteral("iCal"), QStringLiteral("CSV")}, m_format);
    QGroupBox *prePost = radioGroup(central, "rgPrePost", QStringLiteral("Pre / Post"),
                                    {QStringLiteral("Pre"), QStringLiteral("Post")}, m_prePost);
    format->setToolTip(QStringLiteral("iCalendar files or comma-separated files"));
    prePost->setToolTip(QStringLiteral("A-Platoon or Platoon-A"));
    // Belongs to the iCal choice, so it sits in the Format box under it.
    m_standardBox = new QCheckBox(QStringLiteral("Standard iCalendar (for calendar apps)"), format);
    m_standardBox->setObjectName(QStringLiteral("cbStandard"));
    m_standardBox->setToolTip(
        QStringLiteral("Events that phones and calendar apps update instead of duplicating; "
                       "off writes the plain file for tools that expect it"));
    // Relies on radioGroup giving its box a QVBoxLayout as the outer layout; the check box becomes
    // the row below the buttons.
    static_cast<QVBoxLayout *>(format->layout())->addWidget(m_standardBox);
    // clicked comes from the user only, unlike toggled, so the setChecked in the constructor does
    // not reach the handler.
    connect(m_standardBox, &QCheckBox::clicked, this, &MainForm::cbStandardClick);
    choices->addWidget(format);
    choices->addWidget(prePost);
    grid->addLayout(choices, 2, 2);
    connect(m_format, &QButtonGroup::idClicked, this, &MainForm::rgFormatClick);
    connect(m_prePost, &QButtonGroup::idClicked, this, &MainForm::rgPrePostClick);

    auto *dates = new QHBoxLayout;
    const QString pattern = FormatSettings().shortDateFormat;
    // Creates both date fields in one pass by writing through pointers to the members. Their range
    // is limited to the supported day numbers, so readRange gets no date outside it.
    for (auto [edit, name, tip] : {std::tuple{&m_start, "dtStartDate", "First day of the export"},
                                   std::tuple{&m_end, "dtEndDate", "Last day of the export"}}) {
        *edit = new QDateEdit(central);
        (*edit)->setObjectName(QLatin1String(name));
        (*edit)->setCalendarPopup(true);
        (*edit)->setDateRange(StDateToQDate(MinStDate), StDateToQDate(MaxStDate));
        // Without a pattern in the format settings the field keeps Qt's own date format.
        if (!pattern.isEmpty())
            (*edit)->setDisplayFormat(pattern);
        (*edit)->setToolTip(QLatin1String(tip));
        dates->addWidget(*edit);
    }
    grid->addLayout(dates, 4, 0, 1, 3);

    auto *buttons = new QHBoxLayout;
    m_export = new QPushButton(QStringLiteral("ex&Port"), central);
    m_export->setObjectName(QStringLiteral("bExport"));
    m_export->setToolTip(QStringLiteral("Write one file per platoon"));
    auto *exitButton = new QPushButton(QStringLiteral("e&Xit"), central);
    exitButton->setObjectName(QStringLiteral("bExit"));
    buttons->addStretch();
    buttons->addWidget(m_export);
    buttons->addWidget(exitButton);
    grid->addLayout(buttons, 5, 0, 1, 3);
    connect(m_export, &QPushButton::clicked, this, &MainForm::bExportClick);
    connect(exitButton, &QPushButton::clicked, this, &MainForm::bExitClick);

    using Gui::addMenuAction;
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("MFile"));
    addMenuAction(file, "MFileIni", QStringLiteral("&Ini File"), this, &MainForm::MFileIniClick,
                  {QKeySequence(Qt::CTRL | Qt::Key_O)});
    addMenuAction(file, "MFileOutTo", QStringLiteral("&Output To"), this, &MainForm::MFileOutToClick);
    addMenuAction(file, "MFilePublish", QStringLiteral("&Publish..."), this, &MainForm::MFilePublishClick);
    file->addSeparator();
    // No print command here, so no Ctrl+P.
    addMenuAction(file, "MFileExit", QStringLiteral("e&Xit"), this, &MainForm::bExitClick,
                  {QKeySequence(Qt::CTRL | Qt::Key_Q)});
    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("MEdit"));
    addMenuAction(edit, "MEditSaveSettings", QStringLiteral("Sa&ve Settings"), this, &MainForm::MEditSaveSettingsClick);
    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("MHelp"));
    // F1 and the Help key work whichever control has the focus.
    QAction *contents = addMenuAction(help, "MHelpContents", QStringLiteral("&Contents"), this,
                                      &MainForm::MHelpContentsClick, {QKeySequence(Qt::Key_F1), QKeySequence(Qt::Key_Help)});
    contents->setShortcutContext(Qt::WindowShortcut);
    addAction(contents);
    addMenuAction(help, "MHelpAbout", QStringLiteral("&About"), this, &MainForm::MHelpAboutClick);

    clearStatusLines();
}

void MainForm::showStatusLine(int k, const QString &text)
{
    // A number without a label is passed over, so a run may report more lines than the window has
    // room for.
    if (QLabel *l = statusLabel(k))
        l->setText(text);
}

// With six labels, 1 to 6 map to indexes 0 to 5; 0 and 7 give null.
QLabel *MainForm::statusLabel(int k) const { return k >= 1 && k <= m_status.size() ? m_status[k - 1] : nullptr; }

void MainForm::clearStatusLines()
{
    for (QLabel *l : m_status)
        l->clear();
}

// Ends the program, or calls the replacement set through Testing, in which case the window stays
// open and no quit is scheduled.
void MainForm::requestShutdown()
{
    m_shutdown = true;
    if (g_quitter) {
        g_quitter();
        return;
    }
    close();
    // Quitting has no effect before the event loop has started, and the constructor can lead here
    // that early. The zero timer puts the call off until the loop runs.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

// Reads m_scheduleFile into m_schedule. An unreadable file is reported and the window stays in
// use; an unrecognized start date ends the program, and the hint gate is then left as it was.
void MainForm::readSchedule()
{
    QString error;
    switch (ReadExportSchedule(m_scheduleFile, m_schedule, FormatSettings(), &error)) {
    case ScheduleRead::Loaded:
        break;
    case ScheduleRead::Unreadable:
        Gui::Dialogs::information(this, QString::fromLatin1(kTitle), error);
        break;
    case ScheduleRead::BadStartDate:
        Gui::Dialogs::information(this, QString::fromLatin1(kTitle), UnrecognizedStartDateMessage());
        requestShutdown();
        return;
    }
    hintGate()->enabled = m_schedule.ShowHints;
}

void MainForm::updatePreview()
{
    const QString base = PreviewBaseName(m_schedule.Schedule.ShiftRotation, m_pltPrefix);
    // A rotation without a preview name keeps the last one, which may also be a name the user
    // picked in MFileOutToClick.
    if (!base.isEmpty())
        m_previewBase = base;
    m_lblOutputName->setText(PreviewPath(m_outputFolder, m_previewBase, m_iCalendar));
}

void MainForm::rgFormatClick(int item)
{
    // Id 0 is the iCal button. m_standard is left alone, so the choice is still there when the
    // user goes to CSV and comes back.
    m_iCalendar = item == 0;
    // CSV files are the same either way.
    m_standardBox->setEnabled(m_iCalendar);
    updatePreview();
    // The lines tell of a run made with the former choice, so they go as soon as a choice changes.
    clearStatusLines();
}

void MainForm::cbStandardClick(bool checked)
{
    m_standard = checked;
    clearStatusLines();
}

void MainForm::rgPrePostClick(int item)
{
    m_pltPrefix = item == 0;
    updatePreview();
    clearStatusLines();
}

// Turns the two date fields into day numbers and shows the message itself when they are in the
// wrong order, so callers just return on false. Equal dates pass and mean a single day. The
// parameters are written in both cases.
bool MainForm::readRange(StDate &first, StDate &last)
{
    const QDate s = m_start->date();
    const QDate e = m_end->date();
    first = DMYToStDate(s.day(), s.month(), s.year(), m_schedule.Epoch);
    last = DMYToStDate(e.day(), e.month(), e.year(), m_schedule.Epoch);
    if (last < first) {
        Gui::Dialogs::information(this, QString::fromLatin1(kTitle), StartDateMustPrecedeMessage());
        return false;
    }
    return true;
}

std::unique_ptr<QProgressDialog> MainForm::makeProgressDialog()
{
    auto dialog = std::make_unique<QProgressDialog>(this);
    dialog->setObjectName(QStringLiteral("ExportProgress"));
    dialog->setWindowTitle(QString::fromLatin1(kTitle));
    dialog->setWindowModality(Qt::WindowModal);
    // With automatic close and reset on, the dialog would hide and reset itself on reaching 1000.
    // It stays until RunProgress::close destroys it.
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    // RunProgress has already waited out the delay, so the dialog must not add a wait of its own.
    dialog->setMinimumDuration(0);
    dialog->setRange(0, 1000);
    dialog->show();
    return dialog;
}

// Builds the request from the members, which the click handlers keep in step with the controls;
// only the dates are read from their fields. The run happens inside this call, with the button
// disabled until it returns.
void MainForm::bExportClick()
{
    // The callback below handles events, so this handler can be called again while a run is still
    // on the stack.
    if (m_exporting)
        return;
    ExportRequest request;
    request.OutputFolder = m_outputFolder;
    request.iCalendar = m_iCalendar;
    request.PltPrefix = m_pltPrefix;
    request.Standard = m_standard;
    // Comes before m_exporting is set and the button disabled, so leaving here needs nothing
    // undone.
    if (!readRange(request.First, request.Last))
        return;
    clearStatusLines();

    m_exporting = true;
    // Closing the window during an earlier run leaves this true; without the reset the new run
    // would stop at its first progress report.
    m_cancelRequested = false;
    // Disabling the button moves the focus on to eXit; it comes back after,
    // so that Space or Enter exports again instead of ending the program.
    const bool hadFocus = focusWidget() == m_export;
    m_export->setEnabled(false);
    RunProgress progress([this] { return makeProgressDialog(); });
    ExportCallbacks callbacks;
    callbacks.statusLine = [this](int label, const QString &text) { showStatusLine(label, text); };
    // The answer of update() is not used, because a click on Cancel or a closing window may arrive
    // only in processEvents. Both signs are therefore read afterwards, so the run stops at this
    // report and not at the next one.
    callbacks.progress = [&](const ExportProgress &p) {
        progress.update(QStringLiteral("Writing %1, %2").arg(PlatoonCaption(p.platoon, m_pltPrefix)).arg(p.year),
                        p.fraction, m_cancelRequested);
        QCoreApplication::processEvents();
        return !progress.cancelled() && !m_cancelRequested;
    };
    const ExportOutcome outcome = RunExport(m_schedule, request, callbacks);
    // The progress window goes before any message box opens.
    progress.close();
    m_export->setEnabled(true);
    if (hadFocus)
        m_export->setFocus(Qt::OtherFocusReason);
    m_exporting = false;
    // A cancelled run ends without a box, since the user asked for it.
    if (outcome.result == ExportOutcome::Result::Failed)
        Gui::Dialogs::information(this, QString::fromLatin1(kTitle), outcome.message);
}

// Prepares the publish dialog with the address and user of the last publish and the password kept
// for them. Nothing is sent here: the work starts in publish() once the dialog is accepted.
void MainForm::MFilePublishClick()
{
    if (m_exporting)
        return;
    const QSettings store(QString::fromLatin1(MorvaneStoreOrganization), QString::fromLatin1(MorvaneStoreApplication));
    const QString url = store.value(QStringLiteral("PublishURL")).toString();
    const QString user = store.value(QStringLiteral("PublishUser")).toString();
    // Asking the keyring also tells whether there is one.
    QString password;
    const KeyringResult known =
        ReadKeyringPassword(KeyringEntry(user, PlatoonCollectionUrl(url, QString())), password);
    // NotFound counts as usable, because a keyring did answer. publish() uses this to decide
    // whether deleting a password is worth trying.
    const bool keyringUsable = known == KeyringResult::Ok || known == KeyringResult::NotFound;
    auto *form = new PublishForm(url, user, password, known, publishSummary(), this);
    form->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so this runs after the handler has ended. keyringUsable is captured
    // by value for that reason, and the form is still alive while accepted is being delivered.
    connect(form, &QDialog::accepted, this, [this, form, keyringUsable] {
        publish(form->url(), form->user(), form->password(), form->rememberPassword(), keyringUsable);
    });
    form->open();
}

// Describes what the dates and the schedule currently select, for display in the dialog. One and
// the same day at both ends reads "on 2025-03-01" instead of "from 2025-03-01 to 2025-03-01". The
// order of the dates is not checked here; publish() does that through readRange.
QString MainForm::publishSummary() const
{
    const QDate s = m_start->date();
    const QDate e = m_end->date();
    QStringList platoons;
    for (const PlatoonJob &job : PlatoonsToExport(m_schedule))
        platoons << PlatoonCaption(job, m_pltPrefix);
    const QString range = s == e ? QStringLiteral("on %1").arg(s.toString(Qt::ISODate))
                                 : QStringLiteral("from %1 to %2").arg(s.toString(Qt::ISODate), e.toString(Qt::ISODate));
    if (platoons.isEmpty())
        return QStringLiteral("This schedule has no platoon to publish.");
    return QStringLiteral("Publishes the duty days %1 of %2.").arg(range, platoons.join(QStringLiteral(", ")));
}

// Works in stages: check the address and the range, store address and user, bring the keyring in
// line with the tick box, then run. The checks come first, so a refused address or range leaves
// the settings and the keyring as they were.
void MainForm::publish(const QString &url, const QString &user, const QString &password, bool remember,
                       bool keyringUsable)
{
    const QString refused = CheckPublishUrl(url);
    if (!refused.isEmpty()) {
        Gui::Dialogs::information(this, QString::fromLatin1(kTitle), refused);
        return;
    }
    PublishRequest request;
    request.Url = url;
    request.User = user;
    request.Password = password;
    request.PltPrefix = m_pltPrefix;
    request.ScheduleKey = ScheduleKeyOf(m_scheduleFile);
    if (!readRange(request.First, request.Last))
        return;
    // The address and the user name are no secrets; the password goes only to the keyring.
    QSettings store(QString::fromLatin1(MorvaneStoreOrganization), QString::fromLatin1(MorvaneStoreApplication));
    store.setValue(QStringLiteral("PublishURL"), url);
    store.setValue(QStringLiteral("PublishUser"), user);
    // Built from what the dialog returned, which may differ from the address and user looked up
    // before it opened. RunHeadless reaches the same entry for the same address and user.
    const QString entry = KeyringEntry(user, PlatoonCollectionUrl(url, QString()));
    if (remember && !user.isEmpty()) {
        QString error;
        // A failure here is reported but does not stop the publish, since the request already
        // holds the password.
        const KeyringResult written = WriteKeyringPassword(entry, password, &error);
        if (written != KeyringResult::Ok)
            Gui::Dialogs::information(this, QString::fromLatin1(kTitle),
                                      QStringLiteral("The password could not be stored in the keyring (%1); it is "
                                                     "used for this publish only.")
                                          .arg(KeyringProblemText(written, error)));
    } else if (!remember && keyringUsable && !user.isEmpty()) {
        // The box unticked: the keyring keeps no password for this address any more.
        QString error;
        const KeyringResult removed = DeleteKeyringPassword(entry, &error);
        // NotFound is as good as Ok here: either way the keyring holds no password for the entry.
        // The branch is skipped when the earlier lookup found no usable keyring, which spares the
        // user a second message about it.
        if (removed != KeyringResult::Ok && removed != KeyringResult::NotFound)
            Gui::Dialogs::information(this, QString::fromLatin1(kTitle),
                                      QStringLiteral("The stored password could not be taken out of the keyring "
                                                     "(%1).")
                                          .arg(KeyringProblemText(removed, error)));
    }
    clearStatusLines();

    // The same flag as for an export, so neither kind of run can start during the other, and
    // closing the window cancels both in the same way.
    m_exporting = true;
    m_cancelRequested = false;
    m_export->setEnabled(false);
    RunProgress progress([this] { return makeProgressDialog(); });
    PublishCallbacks callbacks;
    callbacks.statusLine = [this](int label, const QString &text) { showStatusLine(label, text); };
    // Unlike the export's callback this one passes on the answer of update() directly and handles
    // no events itself; once the dialog is up, its setValue does that. Until the server's calendar
    // has been listed there is no total, so the text names the platoon only; afterwards it reads,
    // for example, "3 of 12".
    callbacks.progress = [&](const PublishProgress &p) {
        const QString caption = PlatoonCaption(p.platoon, m_pltPrefix);
        return progress.update(p.sync.listed ? QStringLiteral("Publishing %1: %2 of %3")
                                                   .arg(caption)
                                                   .arg(p.sync.done)
                                                   .arg(p.sync.total)
                                             : QStringLiteral("Publishing %1: reading the calendar").arg(caption),
                               p.fraction, m_cancelRequested);
    };
    const PublishOutcome outcome = RunPublish(m_schedule, request, callbacks);
    progress.close();
    m_export->setEnabled(true);
    m_exporting = false;
    // Cancelling is not a failure and brings no box by itself. Replaced days are shown even after
    // a successful or cancelled run, because the user should learn that changes made on the server
    // were overwritten.
    const bool failed =
        outcome.result != PublishOutcome::Result::Done && outcome.result != PublishOutcome::Result::Cancelled;
    if (failed || !outcome.replaced.isEmpty()) {
        QStringList lines;
        // Shows at most ten entries of each list so that the box stays readable: 13 items become
        // ten lines and "... and 3 more".
        auto add = [&lines](const QStringList &items) {
            const qsizetype shown = qMin<qsizetype>(items.size(), 10);
            lines += items.mid(0, shown);
            if (items.size() > shown)
                lines << QStringLiteral("... and %1 more").arg(items.size() - shown);
        };
        if (failed) {
            lines << outcome.message;
            add(outcome.problems);
        }
        if (!outcome.replaced.isEmpty()) {
            lines << QStringLiteral("Days someone had changed or removed on the server, put back as published:");
            add(outcome.replaced);
        }
        Gui::Dialogs::information(this, QString::fromLatin1(kTitle), lines.join(QLatin1Char('\n')));
    }
}

void MainForm::bExitClick() { close(); }

void MainForm::closeEvent(QCloseEvent *event)
{
    // Closing during an export stops it; the file being written is dropped.
    if (m_exporting)
        m_cancelRequested = true;
    // The window closes without waiting. A run still on the stack sees the flag at its next
    // progress report and then returns normally.
    QMainWindow::closeEvent(event);
}

void MainForm::MFileIniClick()
{
    Gui::Dialogs::FileDialogSetup setup;
    setup.title = QStringLiteral("Open Ini File");
    setup.start = WithTrailingDelimiter(m_scheduleFolder) + QFileInfo(m_scheduleFile).fileName();
    setup.filter = QStringLiteral("Ini files (*.ini);;All files (*.*)");
    setup.selectedFilter = 0;
    // A name typed without an extension means the .ini file of that name.
    setup.defaultSuffix = QStringLiteral("ini");
    const QString chosen = Gui::Dialogs::chooseFile(this, setup);
    if (!chosen.isEmpty()) {
        const QFileInfo info(chosen);
        // A file with another extension is passed over and the schedule in use stays; upper and
        // lower case make no difference.
        if (info.suffix().compare(QLatin1String("ini"), Qt::CaseInsensitive) == 0) {
            // The members are switched before the read, so the old values are needed to go back if
            // the new file turns out to be unreadable.
            const QString previousFile = m_scheduleFile;
            const QString previousFolder = m_scheduleFolder;
            m_scheduleFile = info.absoluteFilePath();
            m_scheduleFolder = info.absolutePath();
            QString error;
            const ScheduleRead r = ReadExportSchedule(m_scheduleFile, m_schedule, FormatSettings(), &error);
            if (r == ScheduleRead::Unreadable) {
                // The schedule in use stays, and so does its name.
                m_scheduleFile = previousFile;
                m_scheduleFolder = previousFolder;
                Gui::Dialogs::information(this, QString::fromLatin1(kTitle), error);
            } else if (r == ScheduleRead::BadStartDate) {
                m_lblFileName->setText(m_scheduleFile);
                Gui::Dialogs::information(this, QString::fromLatin1(kTitle), UnrecognizedStartDateMessage());
                requestShutdown();
                return;
            }
            // Also passed after an unreadable file, where it sets the value of the schedule still
            // in use.
            hintGate()->enabled = m_schedule.ShowHints;
        }
    }
    m_lblFileName->setText(m_scheduleFile);
}

// Takes the folder and a base name for the preview from the chosen path. Only the folder reaches
// an export: bExportClick passes no file name. The extension picked in the dialog does not change
// the format either, which stays with the radio buttons.
void MainForm::MFileOutToClick()
{
    QString base = PreviewBaseName(m_schedule.Schedule.ShiftRotation, m_pltPrefix);
    if (base.isEmpty())
        base = m_previewBase;
    const QString proposed = WithTrailingDelimiter(m_outputFolder) + base + QStringLiteral(".ics");
    const QString chosen = Gui::Dialogs::saveFileName(
        this, QStringLiteral("Output To"), proposed,
        QStringLiteral("iCalendar files (*.ics);;Comma-separated files (*.csv);;All files (*)"), false);
    if (chosen.isEmpty())
        return;
    const QFileInfo info(chosen);
    const QString path = info.absoluteFilePath();
    // Keeps the slash at the end: "/srv/out/plan.ics" gives "/srv/out/".
    m_outputFolder = path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last extension goes, so "plan.v2.ics" becomes "plan.v2". A name whose only dot
    // comes first, such as ".plan", is kept whole instead of becoming empty.
    m_previewBase = dot > 0 ? name.left(dot) : name;
    m_lblOutputName->setText(PreviewPath(m_outputFolder, m_previewBase, m_iCalendar));
}

void MainForm::MEditSaveSettingsClick()
{
    QSettings store(QString::fromLatin1(MorvaneStoreOrganization), QString::fromLatin1(MorvaneStoreApplication));
    SaveMorvaneSettings(store, m_scheduleFolder, m_outputFolder, m_iCalendar, m_pltPrefix, m_standard);
    // Writing a value reports no error by itself, so the state of the store is asked once
    // everything has been saved.
    if (store.status() != QSettings::NoError)
        Gui::Dialogs::information(this, QString::fromLatin1(kTitle),
                             QStringLiteral("The settings could not be stored in %1.").arg(store.fileName()));
}

void MainForm::MHelpContentsClick()
{
    Gui::Help::showContents(this, QString::fromLatin1(kTitle), QStringLiteral("morvane"));
}

void MainForm::MHelpAboutClick()
{
    // Modal without a nested event loop: the box deletes itself when closed.
    Gui::AboutContent c;
    c.title = QStringLiteral("About Tarnwick");
    c.picture = aboutPicture();
    c.product = QStringLiteral("Tarnwick®");
    c.productPointDelta = 4;
    c.comments = QStringLiteral(" Export to iCalendar");
    c.version = QStringLiteral("Version 2.0.1");
    c.okCaption = QStringLiteral("&Ok");
    c.arrangement = Gui::AboutContent::Arrangement::Beside;
    c.webLine = Gui::AboutContent::WebLine::Comments;
    auto *box = new Gui::AboutBox(c, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->setToolTip(QStringLiteral("Tarnwick to iCalendar"));
    box->open();
}

} // namespace Morvane
