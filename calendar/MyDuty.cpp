/*
 * Builds and runs the dialog in which the member edits a duty plan: name, platoon, shift length,
 * work period, Kelly rule and a table of changes. The constructor only makes the controls; showing
 * the window copies the document's plan into them and remembers that plan as the one opened. While
 * the window is up, edits live in the controls and the change model, and the document is not
 * touched. OK reads them back into a plan, has it checked, compares the document's plan with the
 * remembered one and only then stores. The table's delegate and cursor movement depend on the
 * model's column numbers and cell flags.
 */
#include "calendar/MyDuty.h"

#include "core/FormatSettings.h"
#include "gui/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using namespace Core;

namespace Tarnwick {

namespace {

constexpr char Title[] = "My Duty";
// More lines than this in one message are counted, not listed.
constexpr int MaxProblemLines = 15;

// The Kind cell is chosen from the list; a typed letter picks the first kind
// starting with it, as in any list.
class KindDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Only the Kind column gets a combo box; the other columns keep the editor Qt makes for their
    // value. The two methods below tell the cases apart by the editor's type, so another combo box
    // editor here would also be read and written by list index.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.column() != TDutyChangeModel::ColKind)
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto *box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("cbKind"));
        box->addItems(DutyKindLabels());
        box->setFrame(false);
        return box;
    }
    // The Kind cell's edit value is taken as a position in DutyKindLabels(), so the order of those
    // labels must agree with the numbers the model uses.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *box = qobject_cast<QComboBox *>(editor))
            box->setCurrentIndex(index.data(Qt::EditRole).toInt());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    // Writes the chosen position back, not the label's text, the counterpart of what setEditorData
    // reads.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *box = qobject_cast<QComboBox *>(editor))
            model->setData(index, box->currentIndex(), Qt::EditRole);
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }
};

// Tab and Shift+Tab go from cell to cell the row's kind has (a trade's With,
// not an overtime's), past the row's end to the next row; past the table's
// last cell the focus leaves the table.
class ChangeGrid : public TEventGrid {
public:
    using TEventGrid::TEventGrid;

protected:
    // Handles only the two Tab moves from a valid cell; arrows, Home, End and the rest stay with
    // the base class. The walk looks at one cell after another until the model calls one editable,
    // so which cells a kind has is decided by the model's flags and not here.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        const QModelIndex current = currentIndex();
        if ((action != MoveNext && action != MovePrevious) || !current.isValid() || !model())
            return TEventGrid::moveCursor(action, modifiers);
        // Cells are walked in the order seen on screen. The constructor moves the From column
        // beside the note, so stepping through the model's own column numbers would make Tab jump
        // back and forth.
        const QHeaderView *header = horizontalHeader();
        const int columns = model()->columnCount(), rows = model()->rowCount();
        const int step = action == MoveNext ? 1 : -1;
        int row = current.row(), visual = header->visualIndex(current.column());
        // The count limits the walk to as many steps as the table has cells, and an empty table
        // takes none.
        for (int left = rows * columns; left > 0; --left) {
            visual += step;
            // Past the right edge the walk goes on in the first column of the next row: with 6
            // columns, Tab from position 5 of row 0 gives position 6, which becomes position 0 of
            // row 1.
            if (visual >= columns) {
                visual = 0;
                ++row;
            } else if (visual < 0) {
                // Shift+Tab mirrors this: from position 0 of row 1 it reaches the last position of
                // row 0, and from row 0 it leaves the table with row -1.
                visual = columns - 1;
                --row;
            }
            if (row < 0 || row >= rows)
                break;
            const QModelIndex at = model()->index(row, header->logicalIndex(visual));
            if (at.flags() & Qt::ItemIsEditable)
                return at;
        }
        // An invalid index tells the view that there is no further cell, which lets the Tab key
        // move the focus on.
        return {};
    }
};

// A missing date shows as an empty field, which editedPlan() reads back as BadDate.
QString shownDate(StDate day) { return day == BadDate ? QString() : StDateToText(day); }

} // namespace

// Makes and connects the controls without loading a plan; showPlan() does that at each opening, so
// one window can be shown again and again.
TMyDutyForm::TMyDutyForm(CalendarDocument *document, QWidget *parent) : QDialog(parent), m_doc(document)
{
    setObjectName(QStringLiteral("MyDutyForm"));
    setWindowTitle(QString::fromLatin1(Title));
    const QString dateFormat = FormatSettings().shortDateFormat;

    eName = new QLineEdit(this);
    eName->setObjectName(QStringLiteral("eName"));
    eName->setMaxLength(200);
    cbPlatoon = new QComboBox(this);
    cbPlatoon->setObjectName(QStringLiteral("cbPlatoon"));
    seShiftHours = new QDoubleSpinBox(this);
    seShiftHours->setObjectName(QStringLiteral("seShiftHours"));
    // One decimal matches the plan, which keeps the shift length in whole tenths of an hour.
    seShiftHours->setDecimals(1);
    seShiftHours->setRange(0.1, MaxShiftTenths / 10.0);
    seShiftHours->setSingleStep(0.5);
    seShiftHours->setSuffix(QStringLiteral(" h"));
    seShiftHours->setToolTip(QStringLiteral("The hours of one shift day, at most 24: a 48-hour shift is two days of 24"));

    seWorkDays = new QSpinBox(this);
    seWorkDays->setObjectName(QStringLiteral("seWorkDays"));
    seWorkDays->setRange(MinWorkPeriodDays, MaxWorkPeriodDays);
    seWorkDays->setSuffix(QStringLiteral(" days"));
    eWorkStart = new QLineEdit(this);
    eWorkStart->setObjectName(QStringLiteral("eWorkStart"));
    eWorkStart->setPlaceholderText(dateFormat);
    auto *lWorkStart = new QLabel(QStringLiteral("&starting"), this);
    lWorkStart->setBuddy(eWorkStart);
    auto *workRow = new QHBoxLayout;
    workRow->addWidget(seWorkDays);
    workRow->addWidget(lWorkStart);
    workRow->addWidget(eWorkStart, 1);

    cbKelly = new QCheckBox(QStringLiteral("&Kelly day every"), this);
    cbKelly->setObjectName(QStringLiteral("cbKelly"));
    seKellyEvery = new QSpinBox(this);
    seKellyEvery->setObjectName(QStringLiteral("seKellyEvery"));
    seKellyEvery->setRange(2, 365); // what the plan's checks take: a plan read keeps its rule
    seKellyEvery->setSuffix(QStringLiteral(" shifts")); // "every 7 shifts"
    eKellyFirst = new QLineEdit(this);
    eKellyFirst->setObjectName(QStringLiteral("eKellyFirst"));
    eKellyFirst->setPlaceholderText(dateFormat);
    auto *lKellyFirst = new QLabel(QStringLiteral("&first on"), this);
    lKellyFirst->setBuddy(eKellyFirst);
    auto *kellyRow = new QHBoxLayout;
    kellyRow->addWidget(cbKelly);
    kellyRow->addWidget(seKellyEvery);
    kellyRow->addWidget(lKellyFirst);
    kellyRow->addWidget(eKellyFirst, 1);
    // The signal comes only when the box changes state, so load() calls syncKelly() itself as
    // well.
    connect(cbKelly, &QCheckBox::toggled, this, &TMyDutyForm::syncKelly);

    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow); // the name and the dates, not the numbers
    form->addRow(QStringLiteral("&Name:"), eName);
    form->addRow(QStringLiteral("&Platoon:"), cbPlatoon);
    form->addRow(QStringLiteral("Shift &length:"), seShiftHours);
    // A form row whose field is a layout gets no buddy by itself, so the label is made by hand to
    // let its Alt key reach the day count.
    auto *lWork = new QLabel(QStringLiteral("&Work period:"), this);
    lWork->setBuddy(seWorkDays);
    form->addRow(lWork, workRow);
    form->addRow(kellyRow);

    changes = new TDutyChangeModel(this);
    changes->epoch = m_doc->settings().Epoch;
    dgChanges = new ChangeGrid(this);
    dgChanges->setObjectName(QStringLiteral("dgChanges"));
    dgChanges->setModel(changes);
    // The view does not take ownership of its delegate; the grid as parent is what deletes it.
    dgChanges->setItemDelegate(new KindDelegate(dgChanges));
    dgChanges->setToolTip(QStringLiteral("Insert adds a change, Delete removes it; type, [F2] or double-click to edit"));
    dgChanges->setSelectionBehavior(QAbstractItemView::SelectItems);
    dgChanges->setSelectionMode(QAbstractItemView::SingleSelection);
    dgChanges->setTabKeyNavigation(true);
    // Any key typed on a cell starts its editor. Insert, Delete and Enter therefore have to be
    // taken in eventFilter() before the table sees them.
    dgChanges->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                               | QAbstractItemView::AnyKeyPressed);
    dgChanges->verticalHeader()->setDefaultSectionSize(dgChanges->fontMetrics().height() + 8);
    QHeaderView *header = dgChanges->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionResizeMode(TDutyChangeModel::ColNote, QHeaderView::Stretch);
    // Wide enough for this font's dates and kinds, with the editor's frame.
    const QFontMetrics fm = dgChanges->fontMetrics();
    // The sample has a two-digit day and month, so dates with fewer digits fit as well.
    const int dateWidth = fm.horizontalAdvance(StDateToText(DMYToStDate(28, 12, 2026, 0))) + 24;
    int kindWidth = 0;
    for (const QString &k : DutyKindLabels())
        kindWidth = std::max(kindWidth, fm.horizontalAdvance(k));
    dgChanges->setColumnWidth(TDutyChangeModel::ColDate, dateWidth);
    dgChanges->setColumnWidth(TDutyChangeModel::ColKind, kindWidth + 48);
    dgChanges->setColumnWidth(TDutyChangeModel::ColWith, fm.horizontalAdvance(QStringLiteral("Colleague 12")) + 16);
    dgChanges->setColumnWidth(TDutyChangeModel::ColHours, fm.horizontalAdvance(QStringLiteral("Hours")) + 24);
    dgChanges->setColumnWidth(TDutyChangeModel::ColFrom, dateWidth);
    // The note goes last and takes the width the others leave.
    header->moveSection(TDutyChangeModel::ColFrom, TDutyChangeModel::ColNote);
    // Adds up the width at which no column is cut off: row header, frame, scroll bar, a sample
    // note, and in the loop below the set widths of the other columns. The note's own width is
    // left out there because it stretches and says nothing yet about what it needs.
    int tableWidth = dgChanges->verticalHeader()->sizeHint().width() + 2 * dgChanges->frameWidth()
        + dgChanges->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + fm.horizontalAdvance(QStringLiteral("Brush fire, Engine 3"));
    for (int c = 0; c < TDutyChangeModel::ColumnCount; ++c)
        if (c != TDutyChangeModel::ColNote)
            tableWidth += dgChanges->columnWidth(c);
    // The filter sees the table's keys before the table does; eventFilter() relies on that.
    dgChanges->installEventFilter(this);
    // Esc in the editor of a row just inserted: the row goes again. Any
    // other end of that editor keeps it.
    connect(dgChanges->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
                // The mark is taken and cleared at the first closing of an editor, whatever the
                // reason, so a later Esc in the same row only drops the typing and keeps the row.
                const QPersistentModelIndex inserted = m_inserted;
                m_inserted = QPersistentModelIndex();
                if (hint == QAbstractItemDelegate::RevertModelCache && inserted.isValid())
                    QMetaObject::invokeMethod(this, [this, inserted] {
                        // The removal waits for the event loop because the view is still busy
                        // closing the editor when the signal arrives. By then the row may be gone
                        // or another editor open, so both are asked again. The persistent index
                        // follows the row if others shift it and turns invalid if it was removed.
                        if (inserted.isValid() && !dgChanges->editorOpen()) {
                            dgChanges->setCurrentIndex(inserted);
                            deleteRow();
                        }
                    }, Qt::QueuedConnection);
            });
    auto *lChanges = new QLabel(QStringLiteral("C&hanges (trades, leave, overtime, holdovers, Kelly moves):"), this);
    lChanges->setBuddy(dgChanges);

    bInsert = new QPushButton(QStringLiteral("&Insert"), this);
    bInsert->setObjectName(QStringLiteral("bInsert"));
    bInsert->setToolTip(QStringLiteral("Add a change on the calendar's date [Insert]"));
    bDelete = new QPushButton(QStringLiteral("&Delete"), this);
    bDelete->setObjectName(QStringLiteral("bDelete"));
    bDelete->setToolTip(QStringLiteral("Remove the current change [Delete]"));
    bOK = new QPushButton(QStringLiteral("OK"), this);
    bOK->setObjectName(QStringLiteral("bOK"));
    bCancel = new QPushButton(QStringLiteral("Cancel"), this);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    // Enter in a field means OK; the table's buttons never take it.
    for (QPushButton *b : {bInsert, bDelete, bCancel})
        b->setAutoDefault(false);
    bOK->setDefault(true);
    connect(bInsert, &QPushButton::clicked, this, &TMyDutyForm::insertRow);
    connect(bDelete, &QPushButton::clicked, this, &TMyDutyForm::deleteRow);
    connect(bOK, &QPushButton::clicked, this, &TMyDutyForm::accept);
    connect(bCancel, &QPushButton::clicked, this, &TMyDutyForm::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(bInsert);
    buttons->addWidget(bDelete);
    buttons->addStretch(1);
    buttons->addWidget(bOK);
    buttons->addWidget(bCancel);

    auto *layout = new QVBoxLayout(this);
    lPlanError = new QLabel(this);
    lPlanError->setObjectName(QStringLiteral("lPlanError"));
    lPlanError->setWordWrap(true);
    lPlanError->setTextFormat(Qt::PlainText);
    lPlanError->hide();
    layout->addWidget(lPlanError);
    layout->addLayout(form);
    layout->addSpacing(6);
    layout->addWidget(lChanges);
    layout->addWidget(dgChanges, 1);
    layout->addLayout(buttons);

    setTabOrder(eKellyFirst, dgChanges);
    const int margins = layout->contentsMargins().left() + layout->contentsMargins().right();
    const int rowHeight = dgChanges->verticalHeader()->defaultSectionSize();
    const int headerHeight = dgChanges->horizontalHeader()->sizeHint().height() + 2 * dgChanges->frameWidth();
    // At least the header and four rows stay visible however small the window is made.
    dgChanges->setMinimumHeight(headerHeight + 4 * rowHeight);
    QSize size(std::max({640, sizeHint().width(), tableWidth + margins}),
               std::max(480, sizeHint().height() + 6 * rowHeight)); // ten rows or so in view
    // Every column in view at this font's size, the screen permitting.
    if (const QScreen *screen = this->screen())
        size = size.boundedTo(screen->availableSize());
    resize(size);
}

// Fills the controls from the document and opens the window. It returns while the window is still
// up, so the outcome is handled in accept() and not by the caller.
void TMyDutyForm::showPlan()
{
    // Always the plan as the document keeps it: what an earlier Cancel left
    // in the controls is gone.
    const MemberPlan &saved = m_doc->memberPlan();
    load(saved.isEmpty() ? DefaultMemberPlan(m_doc->schedule(), TodayStDate()) : saved);
    // The document's own plan is remembered, even an empty one, and not the default put into the
    // fields. With the default here, accept() would compare it with the document's empty plan and
    // report a change by another program.
    m_opened = saved;
    // A plan file that could not be read is not taken for no plan unsaid.
    const QString error = m_doc->memberPlanError();
    lPlanError->setText(error.isEmpty() ? QString()
                                        : QStringLiteral("Your duty file could not be read: ") + error);
    lPlanError->setVisible(!error.isEmpty());
    eName->setFocus();
    open(); // window-modal, returns at once
    raise();
    activateWindow();
}

// Puts a plan into every control, replacing what was there. The platoon list is rebuilt each time
// because it comes from the document's present schedule.
void TMyDutyForm::load(const MemberPlan &plan)
{
    // Taken anew at each load, as the setting may have changed since the window was made.
    changes->epoch = m_doc->settings().Epoch;
    eName->setText(plan.name);
    cbPlatoon->clear();
    QList<QChar> platoons = SchedulePlatoons(m_doc->schedule());
    // A platoon the schedule no longer has is shown as it is: OK says so.
    const QChar platoon = plan.platoon.toUpper();
    if (!platoon.isNull() && !platoons.contains(platoon))
        platoons.append(platoon);
    for (QChar p : platoons)
        cbPlatoon->addItem(QString(p));
    // With platoons A, B, C and a plan for "d", the letter becomes D, is appended and gets
    // position 3. A plan without a platoon starts on the first one.
    cbPlatoon->setCurrentIndex(platoon.isNull() ? 0 : int(platoons.indexOf(platoon)));
    seShiftHours->setValue(plan.shiftTenths / 10.0);
    seWorkDays->setValue(plan.periodDays);
    eWorkStart->setText(shownDate(plan.periodStart));
    cbKelly->setChecked(plan.hasKelly);
    // Without a rule the box shows 7 as a starting value. It is disabled then, and editedPlan()
    // stores 0 as long as the check box is off.
    seKellyEvery->setValue(plan.hasKelly && plan.kellyEvery > 0 ? plan.kellyEvery : 7);
    eKellyFirst->setText(plan.hasKelly ? shownDate(plan.kellyFirst) : QString());
    syncKelly();
    changes->setChanges(plan.changes);
    if (changes->rowCount() > 0)
        dgChanges->setCurrentIndex(changes->index(0, TDutyChangeModel::ColDate));
}

void TMyDutyForm::syncKelly()
{
    seKellyEvery->setEnabled(cbKelly->isChecked());
    eKellyFirst->setEnabled(cbKelly->isChecked());
}

// Reads the controls into a plan without changing anything. A plan comes back even when fields are
// wrong, with BadDate for an unreadable date; the caller learns of it only by passing a list.
// accept() does, insertRow() passes null because it just needs the fields as they are.
MemberPlan TMyDutyForm::editedPlan(QStringList *problems) const
{
    QStringList found;
    const int epoch = m_doc->settings().Epoch;
    const QString dateFormat = FormatSettings().shortDateFormat;
    // An empty field and an unreadable one both give BadDate but are reported in different words,
    // the second with the text typed and the expected format.
    auto date = [&](QLineEdit *edit, const QString &field) {
        const QString text = edit->text().trimmed();
        const StDate d = text.isEmpty() ? BadDate : IntlTextToStDate(text, epoch);
        if (text.isEmpty())
            found << field + QStringLiteral(": the date is missing");
        else if (d == BadDate)
            found << QStringLiteral("%1: \"%2\" is not a date (%3)").arg(field, text, dateFormat);
        return d;
    };
    // Starting from the opened plan keeps any part of it that has no control here.
    MemberPlan plan = m_opened;
    plan.name = eName->text().trimmed();
    const QString platoon = cbPlatoon->currentText();
    if (platoon.isEmpty())
        found << QStringLiteral("Platoon: the schedule has no platoon to choose");
    plan.platoon = platoon.isEmpty() ? QChar() : platoon.at(0);
    // Rounded, not cut off, since a decimal such as 11.2 has no exact binary form: 11.2 hours
    // become 112 tenths.
    plan.shiftTenths = Tenths(qRound(seShiftHours->value() * 10));
    plan.periodDays = seWorkDays->value();
    plan.periodStart = date(eWorkStart, QStringLiteral("Work period start"));
    plan.hasKelly = cbKelly->isChecked();
    if (plan.hasKelly) {
        plan.kellyEvery = seKellyEvery->value();
        plan.kellyFirst = date(eKellyFirst, QStringLiteral("First Kelly day"));
    } else {
        // With the rule off, whatever still stands in the disabled fields is neither kept nor
        // parsed, so a bad date there does not hold up OK.
        plan.kellyEvery = 0;
        plan.kellyFirst = BadDate;
    }
    plan.changes = changes->changes();
    found << changes->problems();
    if (problems)
        *problems = found;
    return plan;
}

void TMyDutyForm::say(const QString &text) { Gui::Dialogs::information(this, QString::fromLatin1(Title), text); }

// Passes three gates in order: the fields must be readable and the plan valid, the document's plan
// must be the one opened, and the document must manage to store it. Each failure shows a message
// and leaves the window open with the edits in place; only the last line closes it.
void TMyDutyForm::accept()
{
    // This has to come before editedPlan(), which reads the changes from the model and not from an
    // open cell editor.
    dgChanges->postEditor(); // what is being typed counts
    QStringList problems;
    const MemberPlan plan = editedPlan(&problems);
    // The plan's own checks only once every field holds a value: a date that
    // is no date would be reported twice over.
    if (problems.isEmpty())
        for (const QString &line : CheckMemberPlan(plan, m_doc->schedule()))
            problems << changes->withRows(line);
    if (!problems.isEmpty()) {
        // The first row named becomes current, to be mended there.
        for (const QString &line : problems) {
            // Lines about a field name no row and give a negative number; the range check also
            // drops a row the table does not have.
            const int row = TDutyChangeModel::rowNamed(line);
            if (row >= 0 && row < changes->rowCount()) {
                dgChanges->setCurrentIndex(changes->index(row, TDutyChangeModel::ColDate));
                break;
            }
        }
        // With 18 problems the first 15 are listed, followed by "... and 3 more".
        QStringList shown = problems.mid(0, MaxProblemLines);
        if (problems.size() > MaxProblemLines)
            shown << QStringLiteral("... and %1 more").arg(problems.size() - MaxProblemLines);
        say(QStringLiteral("The plan is not kept yet:\n\n") + shown.join(QLatin1Char('\n')));
        return;
    }
    // Another program's plan, read while this window was open, is not
    // written over unsaid: the member is told and the next OK replaces it.
    if (SerializeMemberPlan(m_doc->memberPlan()) != SerializeMemberPlan(m_opened)) {
        // Remembering the newer plan lets the next OK pass this comparison, unless the document's
        // plan changes once more. It also becomes the base from which editedPlan() starts.
        m_opened = m_doc->memberPlan();
        say(QStringLiteral("Another program changed your duty plan while this window was open, so it is not written "
                           "over yet. Press OK again to replace it with what this window shows, or Cancel and open "
                           "My Duty again to see the other version."));
        return;
    }
    const DocResult kept = m_doc->setMemberPlan(plan);
    if (!kept.ok) {
        say(kept.error);
        return;
    }
    QDialog::accept();
}

// Adds a change on the calendar's current date, or today when there is none, with a kind worked
// out from the plan and the schedule, and opens its date for editing.
void TMyDutyForm::insertRow()
{
    // Typing still open in another cell is stored in its own row first, before the new row can
    // shift the others.
    dgChanges->postEditor();
    const StDate day = m_doc->currentDate() == BadDate ? TodayStDate() : m_doc->currentDate();
    // The fields as they stand: a Kelly rule just typed counts.
    const int row = changes->insertChange(day, NewChangeKind(editedPlan(nullptr), m_doc->schedule(), day));
    const QModelIndex at = changes->index(row, TDutyChangeModel::ColDate);
    dgChanges->setFocus();
    dgChanges->setCurrentIndex(at);
    dgChanges->scrollTo(at);
    dgChanges->edit(at);
    // Set last, so that closing an earlier editor cannot clear it. If no editor opened there is no
    // Esc to wait for, and the row simply stays.
    m_inserted = dgChanges->editorOpen() ? QPersistentModelIndex(at) : QPersistentModelIndex();
}

// Removes the current row, from the button, the Delete key or the delayed Esc handling of a new
// row. With no current cell it does nothing more than drop an open editor.
void TMyDutyForm::deleteRow()
{
    // What is being typed is thrown away, since its row is about to go.
    dgChanges->cancelEditor();
    const QModelIndex at = dgChanges->currentIndex();
    if (!at.isValid())
        return;
    const int column = at.column();
    const int row = at.row();
    changes->removeChange(row);
    // The cursor stays at the same place, or moves up when the last row went: deleting row 2 of 3
    // leaves 2 rows, and min(2, 1) selects row 1. Pressing Delete repeatedly thus works through
    // the table.
    if (changes->rowCount() > 0)
        dgChanges->setCurrentIndex(changes->index(std::min(row, changes->rowCount() - 1), column));
    dgChanges->setFocus();
}

// Acts only while no cell editor is open, because these keys belong to the text being edited
// otherwise. Returning true keeps a key from the table, where it could start an editor.
bool TMyDutyForm::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == dgChanges && e->type() == QEvent::KeyPress && !dgChanges->editorOpen()) {
        auto *key = static_cast<QKeyEvent *>(e);
        switch (key->key()) {
        case Qt::Key_Insert:
            insertRow();
            return true;
        case Qt::Key_Delete:
            deleteRow();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // In the table Enter edits the cell, as F2 does; OK is a click or
            // Enter in a field away.
            if (dgChanges->currentIndex().isValid())
                dgChanges->edit(dgChanges->currentIndex());
            // Taken even when no cell is current: passed on, Enter in an empty table would reach
            // the dialog and press its default button, OK.
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, e);
}

} // namespace Tarnwick
