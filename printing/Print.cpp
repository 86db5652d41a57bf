/*
 * Shows the print options and carries them between the window's controls and the document's print
 * job. The controls are built at fixed places, some sharing a spot, and the current tab decides
 * which are shown. The job is loaded on creation and again at each showing. A tab change is
 * written to the job at once, while what the user types or ticks waits until the window closes.
 * Accepting and cancelling both pass through one check that stores the job and can keep the window
 * open.
 */
#include "printing/Print.h"

#include "core/FormatSettings.h"
#include "gui/Dialogs.h"
#include "gui/FontFit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>

using namespace Core;

namespace Tarnwick {

namespace {

constexpr int FirstYear = 1700; // the calendar's range; other years print nothing sensible
constexpr int LastYear = 2999;

// The position in this list plus one is the month number stored in the job, so the order must not
// change.
QStringList englishMonths()
{
    return {QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
            QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
            QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
            QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
}

// A hidden control keeps its text or check mark, and storeState reads it whatever the tab.
void showIf(QWidget *w, bool shown)
{
    w->setVisible(shown);
    w->setEnabled(shown);
}

} // namespace

TPrintForm::TPrintForm(CalendarDocument &doc, const MainWindowHost &host, QWidget *parent)
    : QDialog(parent), m_doc(doc), m_host(host)
{
    setObjectName(QStringLiteral("PrintForm"));
    setWindowTitle(QStringLiteral("Print Options"));
    resize(426, 293);

    // Captions take the height of the box beside them, their text centred on
    // the box's; `width` is the room up to the next control.
    const auto label = [this](const char *name, const QString &text, int x, int y, int width) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(x, y - 1, width, 24);
        return l;
    };
    const auto edit = [this](const char *name, const QRect &r, const QString &hint) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setGeometry(r);
        e->setToolTip(hint);
        return e;
    };
    // Left column to x 238, right column from 240 to the window's edge.
    const auto check = [this](const char *name, const QString &text, int x, int y, const QString &hint) {
        auto *c = new QCheckBox(text, this);
        c->setObjectName(QLatin1String(name));
        c->setGeometry(x, y - 2, x < 240 ? 222 : 176, 24);
        c->setToolTip(hint);
        return c;
    };

    TabCtrl = new QTabBar(this);
    TabCtrl->setObjectName(QStringLiteral("TabCtrl"));
    // The tab index is stored directly as PrintFormat and compared with PrintMonthly and the
    // others, so this order has to match those values.
    for (const char *tab : {"&Monthly", "&Annual", "Or&ganizer", "&Wallet"})
        TabCtrl->addTab(QString::fromLatin1(tab));
    TabCtrl->setGeometry(8, 6, 410, 28);

    lblFrom = label("lblFrom", QStringLiteral("From:"), 16, 44, 42);
    lblTo = label("lblTo", QStringLiteral("To:"), 16, 76, 42);
    lblFromYear = label("lblFromYear", QStringLiteral("Year"), 196, 44, 32);
    lblToYear = label("lblToYear", QStringLiteral("Year"), 196, 76, 32);
    cbFromMonth = new QComboBox(this);
    cbFromMonth->setObjectName(QStringLiteral("cbFromMonth"));
    cbFromMonth->addItems(englishMonths());
    cbFromMonth->setGeometry(60, 44, 126, 24);
    cbFromMonth->setToolTip(QStringLiteral("\"Start\" month"));
    cbToMonth = new QComboBox(this);
    cbToMonth->setObjectName(QStringLiteral("cbToMonth"));
    cbToMonth->addItems(englishMonths());
    cbToMonth->setGeometry(60, 76, 126, 24);
    cbToMonth->setToolTip(QStringLiteral("\"End\" month"));
    EditFromYear = edit("EditFromYear", QRect(230, 44, 60, 24), QStringLiteral("\"Start\" date year"));
    EditToYear = edit("EditToYear", QRect(230, 76, 60, 24), QStringLiteral("\"End\" date year"));
    EditFromYear->setMaxLength(4);
    EditToYear->setMaxLength(4);
    // The date edits lie on the same spot as the month boxes; applyTabLayout shows one set or the
    // other.
    EditFromDate = edit("EditFromDate", QRect(60, 44, 126, 24), QStringLiteral("Start date"));
    EditToDate = edit("EditToDate", QRect(60, 76, 126, 24), QStringLiteral("\"End\" date"));

    lblTitle = label("lblTitle", QStringLiteral("&Title"), 16, 112, 42);
    EditTitle = edit("EditTitle", QRect(60, 112, 356, 24),
                     QStringLiteral("Title for Annual & Monthly calendars (calendar expands to fill if blank)"));
    EditTitle->setPlaceholderText(QStringLiteral("Title for printed calendars"));
    lblTitle->setBuddy(EditTitle);

    lblWallet = label("lblWallet", QStringLiteral("Title"), 240, 84, 176);
    for (int i = 0; i < 6; ++i) {
        // The bytes made by toLatin1 live until the call returns, which is long enough because
        // edit copies the name.
        Edit[i] = edit(QStringLiteral("Edit%1").arg(i + 1).toLatin1().constData(), QRect(240, 108 + i * 26, 176, 24),
                       QString());
    }
    Edit[0]->setToolTip(QStringLiteral("Wallet calendar titles"));
    Edit[0]->setPlaceholderText(QStringLiteral("Business Card titles"));

    cbPrnYear = check("cbPrnYear", QStringLiteral("Print Year after Month Name"), 16, 150,
                      QStringLiteral("e.g. \"November 2009\""));
    cbPrnDOW = check("cbPrnDOW", QStringLiteral("Print Day-of-Week abbreviations"), 16, 176,
                     QStringLiteral("e.g. \"S M T W T F S\""));
    cbPrnPlt = check("cbPrnPlt", QStringLiteral("Print &Platoon Color Legend"), 16, 202,
                     QStringLiteral("Print platoon colors in corner of calendar"));
    cbPrnFolded = check("cbPrnFolded", QStringLiteral("Print &Foldable Calendar"), 240, 150,
                        QStringLiteral("Print 12-month foldable calendar"));
    cbStraightThru = check("cbStraightThru", QStringLiteral("Straight Paper Path"), 240, 176,
                           QStringLiteral("Printer does not reverse paper"));
    cbPrnWrap = check("cbPrnWrap", QStringLiteral("Wrap &long events"), 240, 202,
                      QStringLiteral("Long events go on over the lines below; cut only when the day is full"));
    cbPrnMyDuty = check("cbPrnMyDuty", QStringLiteral("My &duty"), 16, 228,
                        QStringLiteral("Mark my own days (Settings > My Duty) on the printed months, with a legend"));
    cbSemiAnnual = check("cbSemiAnnual", QStringLiteral("&Semi-Annual"), 240, 150,
                         QStringLiteral("Print a six-month calendar"));

    bImages = new QPushButton(QStringLiteral("&Images"), this);
    bImages->setObjectName(QStringLiteral("bImages"));
    bImages->setGeometry(16, 252, 96, 30);
    bImages->setToolTip(QStringLiteral("Place images on printed calendars"));
    bReturn = new QPushButton(QStringLiteral("&Ok"), this);
    bReturn->setObjectName(QStringLiteral("bReturn"));
    bReturn->setGeometry(320, 252, 96, 30);
    bReturn->setToolTip(QStringLiteral("Confirm choices and close dialog"));
    bReturn->setDefault(true);

    m_fit = new Gui::FontFit(this);
    m_fit->apply();

    connect(TabCtrl, &QTabBar::currentChanged, this, &TPrintForm::TabCtrlChange);
    // clicked comes from the user and not from setChecked, so loading the box from the job does
    // not run the handler.
    connect(cbPrnFolded, &QCheckBox::clicked, this, &TPrintForm::cbPrnFoldedClick);
    connect(bReturn, &QPushButton::clicked, this, &QDialog::accept);
    connect(bImages, &QPushButton::clicked, this, &TPrintForm::bImagesClick);
    FormCreate();
}

// The check mark comes from the settings, not from the job, and is cleared when the box is hidden.
void TPrintForm::setStraightThru(bool shown)
{
    showIf(cbStraightThru, shown);
    cbStraightThru->setChecked(shown && m_doc.settings().StraightThru);
}

// Works on a copy and hands it back whole. The change must not store the job itself, or this copy
// would overwrite what it stored.
void TPrintForm::editJob(const std::function<void(PrintJobSettings &)> &change)
{
    PrintJobSettings job = m_doc.printJob();
    change(job);
    m_doc.setPrintJob(job);
}

// Fills the date controls but writes only the organizer dates to the job; months and years go
// there when storeState runs. With 15 February 2024 shown, the organizer gets 1 to 29 February.
void TPrintForm::setDatesToShownMonth()
{
    const DMY d = StDateToDMY(m_doc.currentDate());
    cbFromMonth->setCurrentIndex(d.month - 1);
    cbToMonth->setCurrentIndex(d.month - 1);
    EditFromYear->setText(QString::number(d.year));
    EditToYear->setText(QString::number(d.year));
    editJob([&d](PrintJobSettings &job) {
        job.OrganizerFrom = DMYToStDate(1, d.month, d.year, 0);
        job.OrganizerTo = DMYToStDate(DaysInMonth(d.month, d.year, 0), d.month, d.year, 0);
    });
    const PrintJobSettings &job = m_doc.printJob();
    EditFromDate->setText(StDateToText(job.OrganizerFrom));
    EditToDate->setText(StDateToText(job.OrganizerTo));
}

void TPrintForm::FormCreate()
{
    setDatesToShownMonth();
    const PrintJobSettings &job = m_doc.printJob();
    {
        // Blocked so that TabCtrlChange does not write this tab into the job or announce it; the
        // layout is applied by hand below.
        const QSignalBlocker block(TabCtrl);
        TabCtrl->setCurrentIndex(PrintMonthly);
    }
    applyTabLayout(PrintMonthly);
    cbPrnYear->setChecked(job.PrnYear);
    cbPrnDOW->setChecked(job.PrnDOW);
    cbPrnPlt->setChecked(job.PrnPltLegend);
    cbPrnMyDuty->setChecked(job.PrnMyDuty);
    cbPrnFolded->setChecked(job.PrnFoldedCal);
    cbSemiAnnual->setChecked(job.SemiAnnual);
    showIf(cbStraightThru, job.StraightThru);
    cbStraightThru->setChecked(job.StraightThru);
    const QString *titles[] = {&job.WalTitle1, &job.WalTitle2, &job.WalTitle3,
                               &job.WalTitle4, &job.WalTitle5, &job.WalTitle6};
    for (int i = 0; i < 6; ++i)
        Edit[i]->setText(*titles[i]);
}

// Only shows and hides; no value in the job changes. Annual and Wallet take a start month but no
// end, and the Organizer takes full dates in place of month and year.
void TPrintForm::applyTabLayout(int tab)
{
    const bool monthly = tab == PrintMonthly, annual = tab == PrintAnnual, organizer = tab == PrintOrganizer,
               wallet = tab == PrintWallet;
    // The casts give the braced list one element type, without which the loop could not deduce it.
    for (QWidget *w : {static_cast<QWidget *>(cbFromMonth), static_cast<QWidget *>(EditFromYear),
                       static_cast<QWidget *>(lblFromYear)})
        showIf(w, !organizer);
    for (QWidget *w : {static_cast<QWidget *>(cbToMonth), static_cast<QWidget *>(EditToYear),
                       static_cast<QWidget *>(lblToYear)})
        showIf(w, monthly);
    showIf(lblTo, monthly || organizer);
    showIf(EditFromDate, organizer);
    showIf(EditToDate, organizer);
    showIf(EditTitle, monthly || annual);
    showIf(lblTitle, monthly || annual);
    showIf(cbSemiAnnual, annual);
    showIf(cbPrnFolded, monthly);
    showIf(cbPrnWrap, monthly);
    showIf(cbPrnMyDuty, monthly || annual);
    // On the Monthly tab the box is left alone, because it depends on more than the tab; both
    // callers settle it afterwards.
    if (!monthly)
        showIf(cbStraightThru, false);
    for (int i = 0; i < 5; ++i)
        showIf(Edit[i], wallet);
    showIf(lblWallet, wallet);
    // The sixth title stays hidden on each tab, yet it is loaded and stored with the others, so
    // its value in the job survives.
    showIf(Edit[5], false);
    for (QWidget *w : {static_cast<QWidget *>(cbPrnYear), static_cast<QWidget *>(cbPrnDOW),
                       static_cast<QWidget *>(cbPrnPlt), static_cast<QWidget *>(lblFrom)})
        showIf(w, true);
    bImages->setText(wallet ? QStringLiteral("O&ffsets") : QStringLiteral("&Images"));
}

// Goes to the first date control the tab shows. It has to run after the layout, since a disabled
// control does not take the focus.
void TPrintForm::focusForTab(int tab)
{
    if (tab == PrintOrganizer)
        EditFromDate->setFocus();
    else
        cbFromMonth->setFocus();
}

void TPrintForm::showEvent(QShowEvent *e)
{
    FormShow();
    QDialog::showEvent(e);
    // Set last: until the first showing is done, resizeEvent must not store sizes that come from
    // building or restoring the window.
    m_shown = true;
}

void TPrintForm::FormShow()
{
    const Settings &s = m_doc.settings();
    {
        const int w = m_doc.store().PrnFormWidth, h = m_doc.store().PrnFormHeight;
        // A stored 0 means no size is known for that side, so the present one is kept: 500 and 0
        // changes the width alone.
        if (w != 0 || h != 0)
            resize(w != 0 ? w : width(), h != 0 ? h : height());
    }
    if (s.AlphaBlend) {
        m_opacity = m_host.hostTransparency();
        // Opacity is held as 0 to 255 and Qt takes 0 to 1, so 204 becomes 0.8.
        setWindowOpacity(m_opacity / 255.0);
    }
    // A one-time request: the dates jump to the month on screen and the flag is cleared, so the
    // next showing does not replace them again. It comes before the job is read below, because it
    // changes the organizer dates.
    if (m_doc.datesDue()) {
        setDatesToShownMonth();
        m_doc.setDatesDue(false);
    }
    const PrintJobSettings &job = m_doc.printJob();
    cbPrnYear->setChecked(job.PrnYear);
    cbPrnDOW->setChecked(job.PrnDOW);
    cbPrnMyDuty->setChecked(job.PrnMyDuty);
    // Also taken once. These boxes then follow the settings instead of the job, and later showings
    // leave them alone until the mark is set again.
    if (m_doc.printDisplayMark()) {
        cbPrnPlt->setChecked(s.PrnPltLegend);
        cbPrnFolded->setChecked(s.PrnFoldedCal);
        showIf(cbStraightThru, s.StraightThru);
        cbStraightThru->setChecked(s.StraightThru);
        m_doc.setPrintDisplayMark(false);
    }
    cbSemiAnnual->setChecked(job.SemiAnnual);
    cbPrnWrap->setChecked(s.PrnWrapEvents);
    // A date kept as invalid leaves what was typed in its edit.
    if (job.OrganizerFrom != BadDate)
        EditFromDate->setText(StDateToText(job.OrganizerFrom));
    if (job.OrganizerTo != BadDate)
        EditToDate->setText(StDateToText(job.OrganizerTo));
    EditTitle->setText(job.Title);
    const QString *titles[] = {&job.WalTitle1, &job.WalTitle2, &job.WalTitle3,
                               &job.WalTitle4, &job.WalTitle5, &job.WalTitle6};
    for (int i = 0; i < 6; ++i)
        Edit[i]->setText(*titles[i]);
    {
        const QSignalBlocker block(TabCtrl);
        TabCtrl->setCurrentIndex(job.PrintFormat);
    }
    bImages->setText(job.PrintFormat == PrintWallet ? QStringLiteral("O&ffsets") : QStringLiteral("&Images"));
    // Titles typed at another font, or a size kept from a smaller one, may
    // need more room than the drawing had.
    m_fit->apply();
    focusForTab(job.PrintFormat);
}

bool TPrintForm::event(QEvent *e)
{
    // Each time the window becomes active, the focus returns to the tab's first field; the event
    // still goes on to QDialog.
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(e);
}

void TPrintForm::FormActivate() { focusForTab(TabCtrl->currentIndex()); }

void TPrintForm::TabCtrlChange(int index)
{
    // Stored before the signal, so a receiver that reads the job finds the new tab there.
    editJob([index](PrintJobSettings &job) { job.PrintFormat = index; });
    emit tabChanged(index);
    applyTabLayout(index);
    if (index == PrintMonthly)
        setStraightThru(cbPrnFolded->isChecked());
    if (index == PrintWallet) {
        const PrintJobSettings &job = m_doc.printJob();
        const QString *titles[] = {&job.WalTitle1, &job.WalTitle2, &job.WalTitle3, &job.WalTitle4, &job.WalTitle5};
        for (int i = 0; i < 5; ++i)
            Edit[i]->setText(*titles[i]);
    }
    focusForTab(index);
}

void TPrintForm::cbPrnFoldedClick(bool checked)
{
    if (checked) {
        setStraightThru(true);
    } else {
        // Hidden, its check mark left as it is.
        showIf(cbStraightThru, false);
    }
}

void TPrintForm::bImagesClick()
{
    // The same button serves images and, on the Wallet tab, offsets; the index tells the receiver
    // which is wanted.
    emit imagesRequested(TabCtrl->currentIndex());
}

void TPrintForm::stepOpacity(int delta)
{
    if (!m_doc.settings().AlphaBlend)
        return;
    // The value stops at both ends: with a minimum of 100, F7 at 100 changes nothing. It starts
    // from what FormShow took from the host.
    m_opacity = qBound(m_doc.settings().MinTransparency, m_opacity + delta, 255);
    setWindowOpacity(m_opacity / 255.0);
}

void TPrintForm::keyPressEvent(QKeyEvent *e)
{
    const int tab = TabCtrl->currentIndex();
    if (e->key() == Qt::Key_F7) {
        stepOpacity(-1);
    } else if (e->key() == Qt::Key_F8) {
        stepOpacity(+1);
    } else if (e->key() == Qt::Key_T && e->modifiers() == Qt::AltModifier &&
               (tab == PrintMonthly || tab == PrintAnnual)) {
        // Alt+T is handled only on the tabs that show the title; elsewhere the key goes to
        // QDialog.
        EditTitle->setFocus();
    } else {
        QDialog::keyPressEvent(e); // Esc closes
        return;
    }
    e->accept();
}

void TPrintForm::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    if (!m_shown)
        return;
    m_doc.setPrnFormSize(width(), height());
}

void TPrintForm::done(int result)
{
    // QDialog ends accept and reject alike through done, so Esc and the window's close button
    // store the choices too, and a failed check keeps the window open in each case.
    if (!storeState())
        return;
    QDialog::done(result);
}

bool TPrintForm::storeState()
{
    // Works on a copy, so a bad year leaves the job in the document untouched.
    PrintJobSettings job = m_doc.printJob();
    const Settings &s = m_doc.settings();
    // Years first: a year that is not a number keeps the window open.
    int years[2];
    QLineEdit *yearEdits[2] = {EditFromYear, EditToYear};
    for (int i = 0; i < 2; ++i) {
        bool ok = false;
        const QString text = yearEdits[i]->text().trimmed();
        years[i] = text.toInt(&ok);
        if (!ok) {
            Gui::Dialogs::information(this, windowTitle(), QStringLiteral("'%1' is not a valid integer value").arg(text));
            yearEdits[i]->setFocus();
            return false;
        }
        // Both ends count: 1700 and 2999 pass, 1699 does not.
        if (years[i] < FirstYear || years[i] > LastYear) {
            Gui::Dialogs::information(this, windowTitle(),
                                 QStringLiteral("%1 is not a year from %2 to %3").arg(years[i]).arg(FirstYear).arg(LastYear));
            yearEdits[i]->setFocus();
            return false;
        }
    }
    job.PrintFormat = TabCtrl->currentIndex();
    // The list counts from 0 and the job from 1, so March, at index 2, is stored as 3.
    job.FromMonth = cbFromMonth->currentIndex() + 1;
    job.FromYear = years[0];
    job.ToMonth = cbToMonth->currentIndex() + 1;
    job.ToYear = years[1];
    job.PrnYear = cbPrnYear->isChecked();
    job.PrnDOW = cbPrnDOW->isChecked();
    job.PrnPltLegend = cbPrnPlt->isChecked();
    job.PrnMyDuty = cbPrnMyDuty->isChecked();
    job.PrnFoldedCal = cbPrnFolded->isChecked();
    job.StraightThru = cbStraightThru->isChecked();
    job.SemiAnnual = cbSemiAnnual->isChecked();
    job.Title = EditTitle->text();
    QString *titles[] = {&job.WalTitle1, &job.WalTitle2, &job.WalTitle3,
                         &job.WalTitle4, &job.WalTitle5, &job.WalTitle6};
    for (int i = 0; i < 6; ++i)
        *titles[i] = Edit[i]->text();
    // A BadDate from either text is stored as it is; PrintOrganizerPages then returns without
    // printing.
    job.OrganizerFrom = IntlTextToStDate(EditFromDate->text(), s.Epoch);
    job.OrganizerTo = IntlTextToStDate(EditToDate->text(), s.Epoch);
    // Stored before the question about the dates, so declining it keeps the window open while the
    // job already holds these values.
    m_doc.setPrintJob(job);
    // Personal: kept in the per-user store as soon as it is changed.
    m_doc.setDutySwitches(m_doc.showMyDuty(), job.PrnMyDuty);
    // A setting, not a job option: the screen's cells follow it too.
    if (cbPrnWrap->isChecked() != s.PrnWrapEvents) {
        // The setting is changed through a copy, and only when the box differs, so an unchanged
        // choice does not cause a settings update.
        Settings changed = s;
        changed.PrnWrapEvents = cbPrnWrap->isChecked();
        m_doc.setSettings(changed);
    }
    // Tests the dates as typed, before any widening: 6 to 5 March is asked about here, though
    // printing would turn it into 5 to 6 March. Confirming lets the window close with the dates as
    // they are.
    if (job.OrganizerFrom == BadDate || job.OrganizerTo == BadDate || job.OrganizerTo < job.OrganizerFrom) {
        if (!Gui::Dialogs::confirm(this, windowTitle(), QString::fromLatin1(ErrorInDatesQuestion), false)) {
            EditToDate->setFocus();
            return false;
        }
    }
    return true;
}

} // namespace Tarnwick
