/*
 * Shows a member's hours per work period and the trade balance in a modeless window, and saves,
 * prints or previews them. Data takes one path: the two date boxes or a change in the document
 * lead to refresh(), which builds m_report, and showReport() fills both tables from it. The bar
 * delegate, the CSV and the print slots read that same m_report, so they agree with the rows on
 * screen. Nothing is built until MReportsHoursClick() has set a first range. The report has to be
 * replaced before the tables are filled, and the bar column fitted after the number columns have
 * their widths.
 */
#include "printing/Hours.h"

#include "core/FormatSettings.h"
#include "core/SafeSave.h"
#include "core/Startup.h"
#include "events/EventFile.h"
#include "gui/Dialogs.h"
#include "printing/PrintCommands.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Core;

namespace Tarnwick {

namespace {

QString title() { return QStringLiteral("Hours"); }

// The last column of the hours table: the period's 7(k) hours as a bar, the
// part over the threshold in its own colour, the threshold a line in the
// text colour, all bars on one scale.
class HoursBarDelegate : public QStyledItemDelegate {
public:
    // Holds a reference to the form's report, not a copy, so a repaint reads whatever refresh()
    // assigned last. The report object must therefore stay in place for as long as the table
    // paints.
    HoursBarDelegate(const HoursReport &report, QObject *parent) : QStyledItemDelegate(parent), m_report(report) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index); // background, selection
        // The table's rows are rebuilt after the report has been replaced, so an index is checked
        // against the report before it is used.
        if (index.row() < 0 || index.row() >= m_report.rows.size())
            return;
        const PeriodHours &row = m_report.rows[index.row()];
        // A sixth of the row's height is left free on each side, at least 2 pixels: a row 30
        // pixels high gets a margin of 5.
        const int pad = std::max(2, option.rect.height() / 6);
        const QRect box = option.rect.adjusted(pad, pad, -pad, -pad);
        if (box.width() <= 2 || box.height() <= 2)
            return;
        const HoursBar bar = MakeHoursBar(row, HoursBarScale(m_report.rows), box.width());
        painter->save();
        // HoursBar holds offsets from the bar's left edge. With hours over, the first colour stops
        // where the second begins, so the two parts meet without overlapping.
        const int withinEnd = bar.isOver() ? bar.overFrom : bar.end;
        painter->fillRect(QRect(box.left(), box.top(), withinEnd, box.height()), QColor::fromRgb(HoursBarRgb));
        if (bar.isOver())
            painter->fillRect(QRect(box.left() + bar.overFrom, box.top(), bar.overTo - bar.overFrom, box.height()),
                              QColor::fromRgb(HoursOverRgb));
        const bool selected = option.state & QStyle::State_Selected;
        // A selected row has the highlight behind it, so the line takes the colour meant for text
        // on that background.
        QPen line(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        line.setWidth(2);
        painter->setPen(line);
        const int x = box.left() + bar.threshold;
        // Drawn over the height of the cell rather than of the padded box, so the line stands out
        // above and below the bar.
        painter->drawLine(x, option.rect.top() + 1, x, option.rect.bottom() - 1);
        painter->restore();
    }

private:
    const HoursReport &m_report;
};

// Builds an empty read-only table whose columns follow their contents and whose last column fills
// the rest. The parent owns it; the hours table changes the rule for its last column afterwards.
QTableWidget *makeTable(const QStringList &titles, QWidget *parent, const char *name)
{
    auto *t = new QTableWidget(0, int(titles.size()), parent);
    t->setObjectName(QLatin1String(name));
    t->setHorizontalHeaderLabels(titles);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->hide();
    t->setWordWrap(false);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// Fills one existing row; the table takes ownership of the items. Columns firstNumber to
// lastNumber, both included, are right-aligned, and passing -1 for both leaves the whole row
// left-aligned.
void fillRow(QTableWidget *t, int row, const QStringList &texts, int firstNumber, int lastNumber)
{
    for (int c = 0; c < texts.size(); ++c) {
        auto *item = new QTableWidgetItem(texts[c]);
        if (c >= firstNumber && c <= lastNumber)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        t->setItem(row, c, item);
    }
}

// A typed date in the short date format, within the calendar's years.
StDate typedDate(const QString &text) { return IntlTextToStDate(text.trimmed(), 0); }

} // namespace

// Builds the widgets and connections but computes no hours: m_range is still unset, so a document
// signal that arrives before the first opening ends at the check in refresh().
THoursForm::THoursForm(CalendarDocument &doc, TPrintCommands &print, QWidget *parent)
    : QDialog(parent), m_doc(doc), m_print(print)
{
    setObjectName(QStringLiteral("HoursForm"));
    setWindowTitle(title());
    setModal(false);
    auto *layout = new QVBoxLayout(this);

    auto *range = new QHBoxLayout;
    eFrom = new QLineEdit(this);
    eFrom->setObjectName(QStringLiteral("eFrom"));
    eTo = new QLineEdit(this);
    eTo->setObjectName(QStringLiteral("eTo"));
    for (QLineEdit *e : {eFrom, eTo}) {
        e->setToolTip(QStringLiteral("A date (%1); the work periods around the range are shown whole")
                          .arg(FormatSettings().shortDateFormat));
        connect(e, &QLineEdit::editingFinished, this, &THoursForm::takeRange);
    }
    auto *lFrom = new QLabel(QStringLiteral("&From:"), this);
    lFrom->setBuddy(eFrom);
    auto *lTo = new QLabel(QStringLiteral("&To:"), this);
    lTo->setBuddy(eTo);
    range->addWidget(lFrom);
    range->addWidget(eFrom);
    range->addSpacing(12);
    range->addWidget(lTo);
    range->addWidget(eTo);
    range->addStretch(1);
    layout->addLayout(range);

    lblProblem = new QLabel(this);
    lblProblem->setObjectName(QStringLiteral("lblProblem"));
    lblProblem->setWordWrap(true);
    lblProblem->hide();
    layout->addWidget(lblProblem);
    lblSubtitle = new QLabel(this);
    lblSubtitle->setObjectName(QStringLiteral("lblSubtitle"));
    lblSubtitle->setWordWrap(true);
    layout->addWidget(lblSubtitle);

    QStringList hoursTitles = HoursColumnTitles();
    hoursTitles << QStringLiteral("Against the threshold");
    tblHours = makeTable(hoursTitles, this, "tblHours");
    // HoursColumnCount is the index of the title appended above, one past the number columns. The
    // view does not own a delegate, so the table is made its parent to have it deleted with the
    // table.
    tblHours->setItemDelegateForColumn(HoursColumnCount, new HoursBarDelegate(m_report, tblHours));
    // The bar takes the room the numbers leave, never less than a readable
    // length (the table scrolls sideways then).
    tblHours->horizontalHeader()->setStretchLastSection(false);
    // With a fixed section neither the user nor the header's own layout changes the bar's width;
    // it is left to fitBarColumn().
    tblHours->horizontalHeader()->setSectionResizeMode(HoursColumnCount, QHeaderView::Fixed);
    // The viewport is watched rather than the table because its width also changes when the
    // vertical scroll bar comes or goes.
    tblHours->viewport()->installEventFilter(this);
    auto *lHours = new QLabel(QStringLiteral("&Hours per work period"), this);
    lHours->setBuddy(tblHours);
    layout->addWidget(lHours);
    layout->addWidget(tblHours, 3);
    // The colour goes into the markup as six hex digits padded with zeros, so a value of 0x1020
    // would read 001020. The key thus uses the same constant as the delegate.
    auto *key = new QLabel(QStringLiteral("Bars: hours for overtime under FLSA 7(k); the line is the threshold; "
                                          "<span style=\"color:#%1\"><b>this colour</b></span>: hours over it.")
                               .arg(HoursOverRgb, 6, 16, QLatin1Char('0')),
                           this);
    key->setObjectName(QStringLiteral("lblKey"));
    key->setWordWrap(true);
    layout->addWidget(key);

    tblBalance = makeTable(BalanceColumnTitles(), this, "tblBalance");
    // A few colleagues in view without scrolling, at any font.
    tblBalance->setMinimumHeight(fontMetrics().height() * 7);
    auto *lBalance = new QLabel(QStringLiteral("Trade &balance"), this);
    lBalance->setBuddy(tblBalance);
    layout->addWidget(lBalance);
    layout->addWidget(tblBalance, 1);

    auto *buttons = new QHBoxLayout;
    const auto button = [this, buttons](const char *name, const QString &text, const QString &hint) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        // Push buttons in a QDialog are auto-default, so Return in a date box would also click one
        // of them. Switched off, Return just ends the edit and takes the range.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    bSaveCsv = button("bSaveCsv", QStringLiteral("Save as C&SV..."), QStringLiteral("Write the hours table to a CSV file"));
    bPrint = button("bPrint", QStringLiteral("&Print..."), QStringLiteral("Print the table, the bars and the balance"));
    bPreview = button("bPreview", QStringLiteral("Print Pre&view..."), QStringLiteral("Show the printed pages"));
    buttons->addStretch(1);
    bClose = button("bClose", QStringLiteral("&Close"), QString());
    layout->addLayout(buttons);
    connect(bSaveCsv, &QPushButton::clicked, this, &THoursForm::bSaveCsvClick);
    connect(bPrint, &QPushButton::clicked, this, &THoursForm::bPrintClick);
    connect(bPreview, &QPushButton::clicked, this, &THoursForm::bPreviewClick);
    connect(bClose, &QPushButton::clicked, this, &QDialog::close);

    // The window follows the plan and the schedule under it.
    connect(&m_doc, &CalendarDocument::memberPlanChanged, this, &THoursForm::refresh);
    connect(&m_doc, &CalendarDocument::settingsLoaded, this, &THoursForm::refresh);
}

// Without a plan a hidden window stays hidden and the message goes to the parent. A window already
// on screen is refreshed instead and shows the message in its own label. The range is set at the
// first opening with a plan; later openings keep what the user typed.
void THoursForm::MReportsHoursClick()
{
    if (!hasPlan() && !isVisible()) {
        Gui::Dialogs::information(parentWidget(), title(), QString::fromLatin1(NoDutyPlanMessage));
        return;
    }
    if (m_range.from == BadDate) {
        // A current date of 14 June 2024 gives 1 January to 31 December 2024. Setting the text
        // from code does not emit editingFinished, so takeRange() does not run here and refresh()
        // has to be called below.
        m_range = DefaultHoursRange(m_doc.currentDate());
        eFrom->setText(StDateToText(m_range.from));
        eTo->setText(StDateToText(m_range.to));
    }
    refresh();
    // Sizing comes after refresh() because it measures the filled columns and counts the rows. It
    // happens once, so a size the user chose is kept at the next opening.
    if (!m_sized) {
        m_sized = true;
        fitToContents();
    }
    show();
    raise();
    activateWindow();
    eFrom->setFocus();
}

// Room for 24 average characters: at 7 pixels a character the bar column is at least 168 pixels
// wide.
int THoursForm::minimumBarWidth() const { return tblHours->fontMetrics().averageCharWidth() * 24; }

// Gives the bar column what the number columns leave. With 620 pixels of numbers, a viewport of
// 900 leaves 280 for the bar; a viewport of 700 leaves 80, so the minimum, say 168, is used and
// the table scrolls.
void THoursForm::fitBarColumn()
{
    int numbers = 0;
    for (int c = 0; c < HoursColumnCount; ++c)
        numbers += tblHours->horizontalHeader()->sectionSize(c);
    tblHours->setColumnWidth(HoursColumnCount, std::max(minimumBarWidth(), tblHours->viewport()->width() - numbers));
}

bool THoursForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == tblHours->viewport() && event->type() == QEvent::Resize)
        fitBarColumn();
    // The event is passed on, so the viewport still handles its own resize after the column has
    // been fitted.
    return QDialog::eventFilter(watched, event);
}

void THoursForm::fitToContents()
{
    // Wide enough for every column and a bar that can be read, high enough
    // for a year of rows, within the screen.
    ensurePolished();
    tblHours->resizeColumnsToContents();
    int width = 0;
    for (int c = 0; c < HoursColumnCount; ++c)
        width += tblHours->horizontalHeader()->sectionSize(c);
    width += minimumBarWidth() + fontMetrics().averageCharWidth() * 6 + tblHours->verticalScrollBar()->sizeHint().width()
             + 4 * tblHours->frameWidth();
    const QMargins m = layout()->contentsMargins();
    width += m.left() + m.right();
    const int rowHeight = tblHours->verticalHeader()->defaultSectionSize();
    // A year of 28-day periods touches about 14 rows, which fits under the limit of 15. Shorter
    // periods give more rows, and those scroll.
    int height = sizeHint().height() + rowHeight * std::min<int>(int(m_report.rows.size()), 15);
    if (const QScreen *screen = this->screen()) {
        const QRect room = screen->availableGeometry();
        // At most nine tenths of the free screen area: 1920 by 1080 allows 1728 by 972.
        width = std::min(width, room.width() * 9 / 10);
        height = std::min(height, room.height() * 9 / 10);
    }
    // The window may grow here but never shrinks below the size it already has.
    resize(std::max(width, this->width()), std::max(height, this->height()));
}

// Both boxes are read together, whichever one was left, because the check compares the two dates.
// m_range changes only when the pair passes.
void THoursForm::takeRange()
{
    const StDate from = typedDate(eFrom->text()), to = typedDate(eTo->text());
    const QString problem = HoursRangeProblem(from, to);
    if (!problem.isEmpty()) {
        // The rows shown stay those of the last range understood.
        lblProblem->setText(problem);
        lblProblem->show();
        return;
    }
    lblProblem->hide();
    // Leaving a box without a change also ends an edit, so an unchanged range stops here and the
    // tables keep their selection and scroll position.
    if (from == m_range.from && to == m_range.to)
        return;
    m_range = {from, to};
    refresh();
}

// Recomputes the report from the document's current plan and the last accepted range. Without a
// plan an empty report takes its place, which clears the tables and disables the output buttons.
void THoursForm::refresh()
{
    if (m_range.from == BadDate)
        return; // not opened yet
    m_report = hasPlan() ? MakeHoursReport(m_doc.memberDuty(), m_range.from, m_range.to) : HoursReport{};
    showReport();
}

void THoursForm::showReport()
{
    const bool plan = hasPlan();
    if (!plan) {
        lblProblem->setText(QString::fromLatin1(NoDutyPlanMessage));
        lblProblem->show();
    } else if (lblProblem->text() == QLatin1String(NoDutyPlanMessage)) {
        lblProblem->hide();
    }
    lblSubtitle->setText(plan ? HoursReportSubtitle(m_report) : QString());
    // Going through zero rows drops the old items, tooltips and selection before the new rows are
    // made.
    tblHours->setRowCount(0);
    tblHours->setRowCount(int(m_report.rows.size()));
    for (int r = 0; r < m_report.rows.size(); ++r) {
        fillRow(tblHours, r, HoursRowTexts(m_report.rows[r]), HoursDays, HoursOver);
        // The item has no text, so the delegate's base paint adds nothing under the bar; the exact
        // figures are in its tooltip.
        auto *barItem = new QTableWidgetItem;
        barItem->setToolTip(QStringLiteral("%1 h for overtime, threshold %2 h")
                                .arg(TenthsText(m_report.rows[r].flsa), TenthsText(m_report.rows[r].threshold)));
        tblHours->setItem(r, HoursColumnCount, barItem);
    }
    tblBalance->setRowCount(0);
    tblBalance->setRowCount(int(m_report.balance.size()));
    for (int r = 0; r < m_report.balance.size(); ++r)
        fillRow(tblBalance, r, BalanceRowTexts(m_report.balance[r]), -1, -1);
    // The same condition as the guards in the three slots, which are public and can be called
    // without the buttons.
    for (QPushButton *b : {bSaveCsv, bPrint, bPreview})
        b->setEnabled(plan && !m_report.rows.isEmpty());
    // Fitting to contents also resizes the bar column, whose items are empty, so the bar has to be
    // fitted afterwards.
    tblHours->resizeColumnsToContents();
    fitBarColumn();
}

// Asks for a name, goes through the reasons to refuse it, and writes last. Each refusal returns
// before SafeSave is opened, so the target is untouched up to that point.
void THoursForm::bSaveCsvClick()
{
    if (!hasPlan() || m_report.rows.isEmpty())
        return;
    Gui::Dialogs::FileDialogSetup setup;
    setup.title = QStringLiteral("Save Hours as CSV");
    const QString folder = m_doc.locations().EventFolder.isEmpty() ? QDir::homePath() : m_doc.locations().EventFolder;
    // The suggested name carries the range that was asked for, which can be narrower than the
    // whole periods in the rows.
    setup.start = QDir(folder).filePath(QStringLiteral("hours-%1-%2.csv")
                                            .arg(StDateToYMDString(m_report.from), StDateToYMDString(m_report.to)));
    setup.filter = QStringLiteral("CSV files (*.csv *.CSV);;All files (*)");
    setup.defaultSuffix = QStringLiteral("csv");
    setup.save = true;
    const QString name = Gui::Dialogs::chooseFile(this, setup);
    if (name.isEmpty())
        return;
    const QString shown = QDir::toNativeSeparators(name);
    const QString kind = NonFileKind(name);
    if (!kind.isEmpty()) {
        Gui::Dialogs::information(this, title(), QStringLiteral("Cannot write %1: it is %2, not a file.").arg(shown, kind));
        return;
    }
    // The calendar's own files are never written over with a table.
    const DataLocations &loc = m_doc.locations();
    for (const QString &own : {loc.ScheduleFile, loc.EventFile, m_doc.memberPlanPath()}) {
        // A path that is not set is skipped. IsSameFile compares the files rather than the strings
        // typed.
        if (!own.isEmpty() && IsSameFile(name, own)) {
            Gui::Dialogs::information(this, title(),
                                      QStringLiteral("%1 is one of the calendar's own files; nothing was written.")
                                          .arg(shown));
            return;
        }
    }
    // Tested before the overwrite question, so the user is not asked to confirm a write that would
    // then be refused.
    if (EventFile::isReadOnly(name)) {
        Gui::Dialogs::information(this, title(),
                                  QStringLiteral("Cannot write %1: the file is read-only; nothing was written.").arg(shown));
        return;
    }
    if (QFileInfo::exists(name)
        && !Gui::Dialogs::confirm(this, title(), QFileInfo(name).fileName() + QStringLiteral(" exists! Overwrite?"), false))
        return;
    SafeSave save(name);
    // The steps stop at the first failure, and commit() is reached only after a complete write.
    // The error text is taken from the same SafeSave object.
    if (!save.open() || !save.write(HoursCsv(m_report.rows)) || !save.commit()) {
        Gui::Dialogs::information(this, title(), QStringLiteral("Cannot write %1: %2").arg(shown, save.errorString()));
        return;
    }
    Gui::Dialogs::information(this, title(),
                              QStringLiteral("%1 work period(s) written to %2").arg(m_report.rows.size()).arg(shown));
}

void THoursForm::bPrintClick()
{
    if (!hasPlan() || m_report.rows.isEmpty())
        return;
    // The pages are drawn from copies captured by value, so a plan or setting that changes
    // meanwhile cannot put them at odds with the page count worked out here.
    const HoursReport report = m_report;
    const Settings settings = m_doc.settings();
    m_print.geometry(); // the printer and its geometry, read once
    m_print.printPages(HoursPageCount(report, m_print.geometry(), settings), this,
                       [report, settings](PrintCanvas &canvas, const PrinterGeometry &g) {
                           PrintHoursPages(report, g, settings, canvas);
                       });
}

void THoursForm::bPreviewClick()
{
    if (!hasPlan() || m_report.rows.isEmpty())
        return;
    // Copies again, for the same reason as in bPrintClick(): the preview's drawing callback does
    // not depend on m_report, which refresh() may replace.
    const HoursReport report = m_report;
    const Settings settings = m_doc.settings();
    m_print.previewPages(HoursPageCount(report, m_print.geometry(), settings), this,
                         [report, settings](PrintCanvas &canvas, const PrinterGeometry &g) {
                             PrintHoursPages(report, g, settings, canvas);
                         });
}

} // namespace Tarnwick
