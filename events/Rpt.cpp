/*
 * Runs the dialog that copies one event onto further dates. A prepare() call must come before
 * apply(): it copies the source event, notes the store's file name and fills the boxes. Changing
 * the tab or the repeat choice goes through setUpControls() for labels and visibility, and the
 * handlers then refill what depends on the source event or the typed start date. apply() checks
 * the boxes, turns them into a Rule, the Rule into dates and the dates into one insert. Closing
 * ends in finish(), which reports once per prepare().
 */
#include "events/Rpt.h"
#include "events/CalendarDocument.h"

#include "core/FormatSettings.h"
#include "events/FileCommands.h"
#include "gui/Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QRadioButton>
#include <QTabBar>
#include <QVBoxLayout>

using namespace Core;

namespace Tarnwick {

using namespace Repeat;

namespace {

// The size until prepareOn() gets a remembered one; the layout's minimum can still make the window
// larger.
constexpr QSize DesignSize(315, 284);

QString title() { return QString::fromLatin1(EventMessageTitle); }

} // namespace

// Widgets are built first and signals connected last. Adding the first tab already makes it
// current, and a connected tabChanged() would then use label and box pointers that are not set
// yet.
TRptForm::TRptForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RptForm"));
    setWindowTitle(QStringLiteral("Repeat Event"));

    auto *pMessage = new QWidget(this);
    pMessage->setObjectName(QStringLiteral("pMessage"));
    lblRecDate = new QLabel(pMessage);
    lblRecDate->setObjectName(QStringLiteral("lblRecDate"));
    lblRecMsg = new QLabel(pMessage);
    lblRecMsg->setObjectName(QStringLiteral("lblRecMsg"));
    auto *top = new QHBoxLayout(pMessage);
    top->addWidget(lblRecDate);
    top->addWidget(lblRecMsg, 1);

    tcInterval = new QTabBar(this);
    tcInterval->setObjectName(QStringLiteral("tcInterval"));
    for (const char *t : {"&Daily", "&Weekly", "&Monthly", "&Yearly"})
        tcInterval->addTab(QString::fromLatin1(t));
    // Four tabs always fit: the window widens for a larger font instead of
    // hiding "Yearly" behind scroll arrows.
    tcInterval->setUsesScrollButtons(false);

    // The field comes in by reference, so one call both creates the label and stores it in its
    // member; the edit helper below does the same for the boxes.
    auto make = [this](QLabel *&label, const char *name, const QString &text) {
        label = new QLabel(text, this);
        label->setObjectName(QString::fromLatin1(name));
    };
    make(Label1, "Label1", QStringLiteral("Duration:"));
    make(Label2, "Label2", QStringLiteral("From:"));
    make(Label3, "Label3", QStringLiteral("To:"));
    make(lblEvery, "lblEvery", QString());
    make(lblDayWk, "lblDayWk", QString());
    make(lblDate, "lblDate", QString());
    auto edit = [this](QLineEdit *&box, const char *name, const QString &hint) {
        box = new QLineEdit(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setToolTip(hint);
    };
    edit(eFromDate, "eFromDate", QStringLiteral("Start date"));
    edit(eToDate, "eToDate", QStringLiteral("End date"));
    edit(eInterval, "eInterval", QStringLiteral("Set interval"));
    eFromDate->installEventFilter(this);
    eToDate->installEventFilter(this);

    rgInterval = new QGroupBox(QStringLiteral("Repeat using"), this);
    rgInterval->setObjectName(QStringLiteral("rgInterval"));
    rbDayNumber = new QRadioButton(QStringLiteral("Day Number"), rgInterval);
    rbDayOfWeek = new QRadioButton(QStringLiteral("Day of Week"), rgInterval);
    rbDayNumber->setChecked(true);
    auto *rg = new QVBoxLayout(rgInterval);
    rg->addWidget(rbDayNumber);
    rg->addWidget(rbDayOfWeek);

    cbCardinal = new QComboBox(this);
    cbCardinal->setObjectName(QStringLiteral("cbCardinal"));
    cbCardinal->setEditable(true);
    // Entries 0 to 4 line up with (day - 1) / 7, which is used directly as the list index: day 31
    // gives 4, "5th".
    cbCardinal->addItems({"1st", "2nd", "3rd", "4th", "5th", "Last"});
    cbRelDOW = new QComboBox(this);
    cbRelDOW->setObjectName(QStringLiteral("cbRelDOW"));
    cbRelDOW->setEditable(true);
    cbRelDOW->setToolTip(QStringLiteral("Repeat by day number of day of week"));
    // Sunday must stay first, since the weekday number, 0 for Sunday, is used as the list index.
    cbRelDOW->addItems({"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"});
    cbLastDOW = new QCheckBox(QStringLiteral("Last occurrence in the month"), this);
    cbLastDOW->setObjectName(QStringLiteral("cbLastDOW"));
    bApply = new QPushButton(QStringLiteral("&Apply"), this);
    bApply->setObjectName(QStringLiteral("bApply"));
    bApply->setToolTip(QStringLiteral("Create events/messages"));
    // Return in a box must not run Apply with half-typed dates: no default button.
    bApply->setAutoDefault(false);
    bApply->setDefault(false);

    auto *grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0, 1, 4);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(eFromDate, 1, 1);
    grid->addWidget(Label3, 1, 2);
    grid->addWidget(eToDate, 1, 3);
    grid->addWidget(lblEvery, 2, 0, 1, 2);
    grid->addWidget(eInterval, 2, 2);
    grid->addWidget(lblDayWk, 2, 3);
    grid->addWidget(rgInterval, 3, 0, 2, 2);
    grid->addWidget(lblDate, 3, 2);
    grid->addWidget(cbCardinal, 3, 3);
    grid->addWidget(cbRelDOW, 4, 3);
    grid->addWidget(cbLastDOW, 5, 0, 1, 4);
    grid->addWidget(bApply, 6, 3);

    auto *outer = new QVBoxLayout(this);
    outer->addWidget(pMessage);
    outer->addWidget(tcInterval);
    outer->addLayout(grid);
    outer->addStretch();
    resize(DesignSize);

    connect(tcInterval, &QTabBar::currentChanged, this, &TRptForm::tabChanged);
    // The two radio buttons share a parent and exclude each other, so one toggled signal covers
    // both directions; connecting the second as well would run usingChanged() twice per change.
    connect(rbDayNumber, &QRadioButton::toggled, this, [this] { usingChanged(); });
    connect(bApply, &QPushButton::clicked, this, [this] { apply(); });
    // The "Day: Nth" label follows the start date as it is typed: the tabs
    // take no focus, so leaving the box may come too late.
    connect(eFromDate, &QLineEdit::textEdited, this, [this](const QString &text) {
        // Half-typed text that is no date leaves the remembered day as it was. textEdited comes
        // from typing, not from setText(), so filling the box in prepareOn() does not run this.
        const StDate start = IntlTextToStDate(text, m_epoch);
        if (start == BadDate)
            return;
        remember(start);
        if (m_tabIndex > int(Tab::Weekly) && !byWeekday())
            showSuffix();
    });
    fitDateBoxes();
    setUpControls();
}

// Called at construction and again on each font change, because the width is measured in the
// boxes' current font. It sets a minimum, so the layout may still give them more.
void TRptForm::fitDateBoxes()
{
    // The widest date there is, with the box's frame, margins and cursor.
    const QString widest = StDateToText(DMYToStDate(28, 12, 2026, 0));
    for (QLineEdit *box : {eFromDate, eToDate})
        box->setMinimumWidth(box->fontMetrics().horizontalAdvance(widest) + 9);
}

void TRptForm::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitDateBoxes();
}

bool TRptForm::byWeekday() const { return rbDayOfWeek->isChecked(); }

// Keeps the day number for the "Day:" label and the ordinal list. BadDate leaves the former day in
// place, so m_day stays usable as a day whatever was typed.
void TRptForm::remember(StDate d)
{
    if (d == BadDate)
        return;
    m_day = StDateToDMY(d).day;
}

void TRptForm::showSuffix() { lblDate->setText(QStringLiteral("Day: %1%2").arg(m_day).arg(DaySuffix(m_day))); }

// The record is looked up before a member is touched, so a false return leaves the window as it
// was. m_store is cleared so that events() and apply() work through the document.
bool TRptForm::prepare(CalendarDocument *document, EventBookmark source, int epoch, QSize rememberedSize)
{
    const EventRecord *record = document ? document->events().record(source) : nullptr;
    if (!record)
        return false;
    m_doc = document;
    m_store = nullptr;
    m_sourceBookmark = source;
    prepareOn(*record, epoch, rememberedSize);
    return true;
}

// The store stays the caller's: the window keeps the pointer for apply() and does not delete it,
// so it must live as long as the window may use it.
void TRptForm::prepare(EventStore *store, const EventRecord &source, int epoch, QSize rememberedSize)
{
    m_doc = nullptr;
    m_store = store;
    m_sourceBookmark = 0;
    prepareOn(source, epoch, rememberedSize);
}

// The document comes first when there is one. Before the first prepare() this is null, which
// apply() answers with false.
const EventStore *TRptForm::events() const { return m_doc ? &m_doc->events() : m_store; }

void TRptForm::prepareOn(const EventRecord &source, int epoch, QSize rememberedSize)
{
    m_preparing = true;
    // Compared again in apply(), which refuses when another file has come into use meanwhile.
    m_storeFile = events() ? events()->fileName() : QString();
    m_source = source;
    m_open = true;
    m_epoch = epoch;
    // The default QSize is invalid, with negative sides, so a caller without a remembered size
    // keeps the present one.
    if (rememberedSize.width() > 0 && rememberedSize.height() > 0)
        resize(rememberedSize);
    m_datesEdited = false;
    // A date outside the calendar's range is not turned into text: the source label and both date
    // boxes are then meant to stay empty, and apply() refuses the event.
    const bool dated = source.date >= MinStDate && source.date <= MaxStDate;
    m_sourceDateText = dated ? StDateToText(source.date) : QString();
    lblRecDate->setText(m_sourceDateText);
    lblRecMsg->setText(source.msg);
    setUpControls();
    const StDate from = IntlTextToStDate(m_sourceDateText, epoch);
    eFromDate->setText(from == BadDate ? QString() : StDateToText(from));
    const StDate end = dated ? DefaultEndDate(tab(), source.date) : BadDate;
    eToDate->setText(end == BadDate ? QString() : StDateToText(end));
    remember(end);
    eInterval->setText(QStringLiteral("1"));
    // Integer division counts whole weeks before the day: day 15 gives 14 / 7 = 2, "3rd".
    cbCardinal->setCurrentIndex((m_day - 1) / 7);
    cbRelDOW->setCurrentIndex(dated ? DayOfWeekOf(source.date) : 0);
    cbLastDOW->setChecked(false);
    m_preparing = false;
}

// Goes through the tab bar, so tabChanged() follows when the index really changes; choosing the
// current tab again leaves the boxes alone.
void TRptForm::setTab(Tab t) { tcInterval->setCurrentIndex(int(t)); }

// Sets labels and visibility from the tab and the repeat choice: the interval on Daily and Weekly,
// the choice itself on Monthly and Yearly, the lists when the weekday is chosen there. It resets
// lblDate, so showSuffix() has to come after it.
void TRptForm::setUpControls()
{
    const bool periodic = m_tabIndex <= int(Tab::Weekly);
    if (periodic) {
        lblEvery->setText(QStringLiteral("Repeat: Every"));
        lblDayWk->setText(m_tabIndex == int(Tab::Daily) ? QStringLiteral("Day(s)") : QStringLiteral("Week(s)"));
        lblDate->setText(QString());
    } else {
        lblEvery->setText(QString());
        lblDayWk->setText(QString());
        lblDate->setText(byWeekday() ? QString() : QStringLiteral("Date:"));
    }
    eInterval->setVisible(periodic);
    rgInterval->setVisible(!periodic);
    const bool lists = !periodic && byWeekday();
    cbCardinal->setVisible(lists);
    cbRelDOW->setVisible(lists);
    cbLastDOW->setVisible(lists);
}

void TRptForm::tabChanged(int index)
{
    // Stored first, because setUpControls() and tab() read it.
    m_tabIndex = index;
    setUpControls();
    if (m_preparing)
        return;
    // The end date starts again from the source record, whatever the start box holds.
    const StDate source = m_source.date;
    const bool dated = source >= MinStDate && source <= MaxStDate;
    const StDate end = dated ? DefaultEndDate(tab(), source) : BadDate;
    eToDate->setText(end == BadDate ? QString() : StDateToText(end));
    if (index <= int(Tab::Weekly)) {
        eInterval->setText(QStringLiteral("1"));
    } else if (!byWeekday()) {
        showSuffix();
    } else {
        cbCardinal->setCurrentIndex((m_day - 1) / 7);
        cbRelDOW->setCurrentIndex(dated ? DayOfWeekOf(source) : 0);
    }
}

// On Daily and Weekly the choice has no effect on the boxes, so nothing is refilled there.
void TRptForm::usingChanged()
{
    setUpControls();
    if (m_tabIndex <= int(Tab::Weekly))
        return;
    if (!byWeekday()) {
        showSuffix();
        return;
    }
    lblDate->setText(QString());
    cbCardinal->setCurrentIndex((m_day - 1) / 7);
    // The weekday follows the typed start date here, whereas tabChanged() takes it from the source
    // event. An unreadable start leaves the list as it is.
    const StDate start = IntlTextToStDate(eFromDate->text(), m_epoch);
    if (start != BadDate)
        cbRelDOW->setCurrentIndex(DayOfWeekOf(start));
}

// Leaving either box counts as editing, even with the text unchanged; the flag goes to RuleFor(),
// where it matters for the last-weekday rule.
void TRptForm::dateBoxLeft(QLineEdit *box)
{
    remember(IntlTextToStDate(box->text(), m_epoch));
    m_datesEdited = true;
}

bool TRptForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && (watched == eFromDate || watched == eToDate))
        dateBoxLeft(static_cast<QLineEdit *>(watched));
    // The event is watched, not consumed, so the box still handles its own loss of focus.
    return QDialog::eventFilter(watched, event);
}

// Stops at the first check that fails, with the window still open and nothing inserted. Once the
// checks pass the window closes and the result is true, even when no date was left to insert.
bool TRptForm::apply()
{
    auto refuse = [this](const QString &why) {
        Gui::Dialogs::information(this, title(), why);
        return false;
    };
    const EventStore *store = events();
    if (!store)
        return false;
    // The source record belongs to the file that was in use when the window
    // opened; its copies must not land in another one.
    if (store->fileName() != m_storeFile)
        return refuse(QStringLiteral("Another event file is in use since this window was opened. "
                                     "Choose the event again in the messages window."));
    if (m_source.date < MinStDate || m_source.date > MaxStDate)
        return refuse(QStringLiteral("This event has no date from 1600 to 3999, so it cannot be repeated."));
    const StDate start = IntlTextToStDate(eFromDate->text(), m_epoch);
    if (start == BadDate)
        return refuse(QStringLiteral("\"%1\" in From: is not a date.").arg(eFromDate->text()));
    const StDate end = IntlTextToStDate(eToDate->text(), m_epoch);
    if (end == BadDate)
        return refuse(QStringLiteral("\"%1\" in To: is not a date.").arg(eToDate->text()));
    qint64 interval = 1;
    // Monthly and Yearly leave the interval at 1 without reading the hidden box, so text left
    // there cannot refuse a repeat.
    if (m_tabIndex <= int(Tab::Weekly)) {
        const std::optional<qint64> n = IntervalOf(eInterval->text());
        if (!n)
            return refuse(QStringLiteral("The interval must be 1 or more."));
        interval = *n;
    }
    remember(start);
    const Rule rule = RuleFor(tab(), byWeekday(), cbLastDOW->isChecked(), interval, start, m_datesEdited);
    // Override cursors stack, so each one set needs its restore; no return may come between here
    // and restoreOverrideCursor().
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::vector<StDate> dates = DatesToInsert(*store, rule, start, end, m_source.msg);
    // True when at least one event went in. The same message text is used for finding duplicates
    // and for inserting, so the two agree.
    const auto insert = [&](EventStore &events) { return Insert(events, dates, m_source.msg, m_source.pri) > 0; };
    if (m_doc)
        m_doc->changeEvents(insert);
    else
        insert(*m_store);
    QApplication::restoreOverrideCursor();
    accept();
    return true;
}

// Hiding the dialog already reaches finish() through hideEvent(). The call here covers a dialog
// that was not showing, such as after apply() without show().
void TRptForm::done(int result)
{
    QDialog::done(result);
    finish();
}

void TRptForm::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    finish();
}

// Once per opening, however the window goes away.
void TRptForm::finish()
{
    if (!m_open)
        return;
    // Cleared before the signal, so a slot that hides or closes the window again does not cause a
    // second one.
    m_open = false;
    emit repeatClosed(m_source.date);
}

// Sizes set before the window shows are left out by isVisible(), and spontaneous() picks the
// events that come from the window system.
void TRptForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (isVisible() && event->spontaneous())
        emit resizedByUser(size());
}

} // namespace Tarnwick
