/*
 * Runs the events window: a table over the calendar document's event store, with an edit mode for
 * changing single cells and a Multi mode for copying, saving, deleting or repeating whole rows.
 * The view's current record and the table's current cell follow each other, with m_syncing
 * stopping one move from setting off the next. Changes to the events pass through the document's
 * changeEvents. A typed value or a freshly inserted record is settled by postEdit, leaveRecord or
 * cancelEdit before the cursor moves on. The main window's commands set a filter mode and then
 * show the window, and showSteps turns that mode into a filter as it appears.
 */
#include "events/Msgs.h"
#include "events/Rpt.h"

#include "core/FormatSettings.h"
#include "events/EventFile.h"
#include "events/FileCommands.h"
#include "gui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QStyleOption>
#include <QVBoxLayout>

#include <algorithm>

using namespace Core;

namespace Tarnwick {

namespace {

const QString Title = QString::fromLatin1(EventMessageTitle);

// Our own prompts take the activation away and give it back; that return is
// not the user bringing the window to the front.
class PromptGuard {
public:
    // A count rather than a flag, so that one prompt opened while another is still up does not end
    // the guard early. changeEvent takes any value above 0 as a prompt being open.
    explicit PromptGuard(int &count) : m_count(count) { ++m_count; }
    ~PromptGuard() { --m_count; }

private:
    // A reference to the window's own counter, so a guard has to be a local that ends before the
    // window does.
    int &m_count;
};

} // namespace

// Read-only replaces both the mode and the count, except in Multi mode, which still works on such
// a file. For the name "events" with one record, counting on, the results are "events - 1 record
// (edit)" and "events - 1 record (multi)"; read-only outside Multi gives "events - (Read-Only)";
// with counting off it is "events (edit)".
QString MsgCaptionText(const QString &name, bool readOnly, bool multi, bool recCount, int count)
{
    const QString mode = multi ? QStringLiteral("multi") : QStringLiteral("edit");
    if (readOnly && !multi)
        return name + QStringLiteral(" - (Read-Only)");
    if (recCount)
        return name + QStringLiteral(" - ") + QString::number(count)
            + (count == 1 ? QStringLiteral(" record (") : QStringLiteral(" records (")) + mode + u')';
    return name + QStringLiteral(" (") + mode + u')';
}

// Raises a to z alone and keeps the length, so "Café" becomes "CAFé". Text search folds both sides
// with this, which makes it blind to case for plain letters while "é" and "É" stay different.
QString FoldAsciiUpper(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return out;
}

// Gives one line per record, the last one ended by a newline too. A record without a valid date
// keeps its line, which then starts with " - " straight away.
QString CopiedRecordsText(const std::vector<EventRecord> &records)
{
    QString text;
    for (const EventRecord &r : records)
        text += (r.date == BadDate ? QString() : StDateToText(r.date)) + QStringLiteral(" - ") + r.msg + u'\n';
    return text;
}

// ---------------------------------------------------------------- the window

TMsgForm::TMsgForm(CalendarDocument *document, MainWindowHost *host, QWidget *parent)
    : QWidget(parent, Qt::Window), m_doc(document), m_host(host)
{
    setObjectName(QStringLiteral("MsgForm"));
    // Closing the main window ends the program, whether this window is open or not.
    setAttribute(Qt::WA_QuitOnClose, false);
    // A view with its own cursor and filter on the document's store; the events themselves stay
    // with the document.
    cdsEvents = new EventView(&m_doc->events(), this);
    cdsEvents->setObjectName(QStringLiteral("cdsEvents"));
    // Holds no events of the calendar: popSaveClick fills it with the chosen records and writes
    // them to another file through it.
    cdsTemp = new EventStore(EventStore::Kind::Scratch, this);
    cdsTemp->setObjectName(QStringLiteral("cdsTemp"));
    model = new TEventTableModel(m_doc, cdsEvents, this);
    // A file read again because another program changed it puts this
    // window on the day it was on.
    m_doc->setShownEventDate([this] {
        const EventRecord *r = cdsEvents->current();
        return r ? r->date : BadDate;
    });
    // The model asks this each time, so a change of mode or of the file's read-only state counts
    // at once without the model being told.
    model->editable = [this] { return m_editing && !Multi && !readOnly(); };
    model->badDate = [this](const QString &text) {
        say(QStringLiteral("'") + text + QStringLiteral("' is not a valid date"));
    };
    // The table and the buttons are made when the window is first needed:
    // most runs of the program never open it.
    resize(339, 399);
    const UserStoreValues &sizes = m_doc->store();
    if (sizes.RptFormWidth > 0 && sizes.RptFormHeight > 0)
        m_rptSize = QSize(sizes.RptFormWidth, sizes.RptFormHeight);
    // One stored size is enough to use the stored layout; a part that is zero or negative falls
    // back to its default. A width of 500 with a height of 0 gives 500 by 399.
    if (sizes.MsgFormWidth != 0 || sizes.MsgFormHeight != 0) {
        resize(sizes.MsgFormWidth > 0 ? sizes.MsgFormWidth : 339, sizes.MsgFormHeight > 0 ? sizes.MsgFormHeight : 399);
        // The order is that of the model's columns: ensureControls reads this list by column
        // number.
        m_columnWidths = {sizes.MsgFormColWidthDate, sizes.MsgFormColWidthMsg, sizes.MsgFormColWidthPri};
    }
    const Settings &S = m_doc->settings();
    model->epoch = S.Epoch;
    setOpacityValue(m_host->hostTransparency());

    // The program opened the event file before making this window.
    m_startError = m_doc->openError();
    if (!m_startError.isEmpty()) {
        // The host is the parent because this window has not been shown yet.
        PromptGuard guard(m_ownPrompts);
        Gui::Dialogs::information(m_host->hostWidget(), Title, m_startError);
    }
    setCaption();
    // With no table yet this just stores the mode and sets the caption; ensureControls applies the
    // mode to the widgets later.
    setMulti(false);
    UpdateTkList();
    // Cleared last: until then resizeEvent stores no sizes and setMulti leaves the focus alone
    // when it enters edit mode.
    m_constructing = false;
}

// Nothing is written here: the program closes the store after finishEditing().
// The repeat window goes first, while this window can still take its closing.
TMsgForm::~TMsgForm()
{
    // The function given to the document captures this window, so it has to be taken back before
    // the window is gone.
    m_doc->setShownEventDate({});
    if (m_rptForm) {
        // The connections are cut before the delete, so that nothing the repeat window sends while
        // it goes reaches repeatClosed or the size handler.
        disconnect(m_rptForm, nullptr, this, nullptr);
        delete m_rptForm;
    }
}

// Posts an open cell editor and drops an inserted record left blank. It has to run before the
// store is closed, or text still in the editor would miss the file.
void TMsgForm::finishEditing() { leaveRecord(); }

void TMsgForm::say(const QString &text)
{
    PromptGuard guard(m_ownPrompts);
    Gui::Dialogs::information(this, Title, text);
}

bool TMsgForm::ask(const QString &text, bool defaultYes)
{
    PromptGuard guard(m_ownPrompts);
    return Gui::Dialogs::confirm(this, Title, text, defaultYes);
}

// Makes the table, buttons and menu on the first call and returns at once on later ones. Code that
// touches those widgets calls this first or tests dbgEvents for null.
void TMsgForm::ensureControls()
{
    if (dbgEvents)
        return;
    createControls();
    // Column widths read from the user store replace the defaults set by createControls; zero or
    // less means none was stored.
    for (int column : {int(TEventTableModel::ColDate), int(TEventTableModel::ColMsg), int(TEventTableModel::ColPri)})
        if (m_columnWidths[size_t(column)] > 0) {
            // A message width kept by Save Settings is the user's: it stays as set.
            if (column == TEventTableModel::ColMsg)
                dbgEvents->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Interactive);
            dbgEvents->setColumnWidth(column, column == TEventTableModel::ColPri ? priWidth(m_columnWidths[size_t(column)])
                                                                                 : m_columnWidths[size_t(column)]);
        }
    const bool constructing = m_constructing;
    m_constructing = true; // the look of the mode, without moving the focus
    // While there was no table setMulti could only keep the flag. Called again with that same
    // flag, it now sets the selection mode, edit triggers and button text to match.
    setMulti(Multi);
    m_constructing = constructing;
    syncCurrentFromStore();
}

// At least `width`, and wide enough for the header's "Pri" in its font.
int TMsgForm::priWidth(int width) const
{
    // Works from the style's header margin on both sides plus 2 pixels. With a title 20 pixels
    // wide and a margin of 4 the least width is 20 + 8 + 2 = 30, so 24 becomes 30 and 50 stays 50.
    const QHeaderView *header = dbgEvents->horizontalHeader();
    QStyleOptionHeader opt;
    opt.initFrom(header);
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, &opt, header);
    const QString title = model->headerData(int(TEventTableModel::ColPri), Qt::Horizontal, Qt::DisplayRole).toString();
    return std::max(width, header->fontMetrics().horizontalAdvance(title) + 2 * margin + 2);
}

// Must run once for each window, which ensureControls sees to: a second run would add another
// table and connect the signals again. The widgets have this window as parent or ancestor and are
// deleted with it.
void TMsgForm::createControls()
{

    dbgEvents = new TEventGrid(this);
    dbgEvents->setObjectName(QStringLiteral("dbgEvents"));
    dbgEvents->setToolTip(QStringLiteral("Press [F2] to edit"));
    dbgEvents->setModel(model);
    dbgEvents->horizontalHeader()->setMinimumSectionSize(8);
    // 69 pixels, or wider when this font and date format need it: a date cut
    // to "12/14/2..." hides its year.
    const int widestDate = dbgEvents->fontMetrics().horizontalAdvance(StDateToText(DMYToStDate(28, 12, 2026, 0))) + 12;
    // The sample date has two digits in both day and month, and 12 pixels are added for the cell's
    // edges. A text 70 pixels wide gives 82, while one of 50 gives 62 and so the minimum of 69.
    dbgEvents->setColumnWidth(TEventTableModel::ColDate, std::max(69, widestDate));
    dbgEvents->setColumnWidth(TEventTableModel::ColMsg, 210);
    dbgEvents->setColumnWidth(TEventTableModel::ColPri, priWidth(24));
    // The model still has this column; it is hidden here, not left out, so the column numbers stay
    // the same.
    dbgEvents->setColumnHidden(TEventTableModel::ColRpt, true);
    // This sets the mode of every column, so it has to come before the stretch of the message
    // column, which it would otherwise undo.
    dbgEvents->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The message takes the width the other columns leave, so that no empty
    // strip is left beside them at any window size (until the user sets it).
    dbgEvents->horizontalHeader()->setSectionResizeMode(TEventTableModel::ColMsg, QHeaderView::Stretch);
    dbgEvents->verticalHeader()->setDefaultSectionSize(dbgEvents->fontMetrics().height() + 4);
    dbgEvents->setTabKeyNavigation(true);
    dbgEvents->setShowGrid(true);
    // Editing starts switched off; applyEditing sets other triggers when the mode and the file
    // allow it.
    dbgEvents->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Two filters are needed: keys arrive at the table itself, while mouse events arrive at its
    // viewport.
    dbgEvents->installEventFilter(this);
    dbgEvents->viewport()->installEventFilter(this);

    // The view follows the store's current record and moves it.
    connect(cdsEvents, &EventView::currentChanged, this, &TMsgForm::syncCurrentFromStore);
    // A model reset makes the table lose its current cell, so it is set again from the view's
    // current record.
    connect(model, &QAbstractItemModel::modelReset, this, &TMsgForm::syncCurrentFromStore);
    // Moving on from a record inserted under a search posts it: the search
    // decides again whether it shows (after the move has finished).
    connect(cdsEvents, &EventView::currentChanged, this, [this] {
        // Nothing to do without a pinned record, or while the cursor is still on it.
        if (!cdsEvents->pinned() || cdsEvents->currentBookmark() == cdsEvents->pinned())
            return;
        QMetaObject::invokeMethod(this, [this] {
            // Tested again because the call is queued: by the time it runs the record may have
            // been unpinned, or the cursor may be back on it.
            if (cdsEvents->pinned() && cdsEvents->currentBookmark() != cdsEvents->pinned())
                unpin();
        }, Qt::QueuedConnection);
    });
    // The caption's record count follows inserts and deletes at once, not
    // only when the window is next shown.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        if (isVisible())
            setCaption();
    });
    // Esc in the cell editor: the value stays as it was, editing is off until
    // F2 or a double click, and a record inserted without a value goes again.
    connect(dbgEvents->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
                // This is the hint the delegate gives when Esc drops the edit; closing with Enter
                // or Tab carries another one and passes by.
                if (hint != QAbstractItemDelegate::RevertModelCache)
                    return;
                applyEditing(false, false);
                // Queued, so that the editor has finished closing before the row it stood in is
                // deleted.
                if (m_pendingInsert)
                    QMetaObject::invokeMethod(this, [this] { cancelEdit(); }, Qt::QueuedConnection);
            });
    connect(dbgEvents->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                // m_syncing means the move came from the view, which is already there. The row
                // test covers a table that still shows rows the view no longer has.
                if (m_syncing || !current.isValid() || current.row() >= cdsEvents->rowCount())
                    return;
                m_syncing = true;
                cdsEvents->gotoBookmark(cdsEvents->rowBookmark(current.row()));
                m_syncing = false;
            });

    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("pBottom"));
    dbNav = new QWidget(bottom);
    dbNav->setObjectName(QStringLiteral("dbNav"));
    auto *navLayout = new QHBoxLayout(dbNav);
    navLayout->setContentsMargins(0, 0, 0, 0);
    navLayout->setSpacing(0);
    struct NavDef {
        const char *name;
        QStyle::StandardPixmap icon;
        const char *text;
        const char *hint;
    };
    // The order has to match the NavButton values: the position becomes the button's number in
    // navClick and its place in navButtons, and applyReadOnlyLook hides the run from Insert to
    // Cancel.
    const NavDef defs[9] = {
        {"nbFirst", QStyle::SP_MediaSkipBackward, "", "First record"},
        {"nbPrior", QStyle::SP_ArrowLeft, "", "Prior record"},
        {"nbNext", QStyle::SP_ArrowRight, "", "Next record"},
        {"nbLast", QStyle::SP_MediaSkipForward, "", "Last record"},
        {"nbInsert", QStyle::SP_CustomBase, "+", "Insert record"},
        {"nbDelete", QStyle::SP_CustomBase, "-", "Delete record"},
        {"nbEdit", QStyle::SP_CustomBase, "^", "Edit record"},
        {"nbPost", QStyle::SP_DialogApplyButton, "", "Post edit"},
        {"nbCancel", QStyle::SP_DialogCancelButton, "", "Cancel edit"},
    };
    for (int i = 0; i < 9; ++i) {
        auto *b = new QToolButton(dbNav);
        b->setObjectName(QLatin1String(defs[i].name));
        // SP_CustomBase stands here for "no standard icon", and the button shows its text instead.
        if (defs[i].icon != QStyle::SP_CustomBase)
            b->setIcon(style()->standardIcon(defs[i].icon));
        else
            b->setText(QLatin1String(defs[i].text));
        b->setToolTip(QLatin1String(defs[i].hint));
        // A click leaves the focus where it is, so an open cell editor is still there when
        // navClick decides whether to post or cancel it.
        b->setFocusPolicy(Qt::NoFocus);
        navLayout->addWidget(b);
        navButtons[i] = b;
        connect(b, &QToolButton::clicked, this, [this, i] { navClick(NavButton(i)); });
    }

    bMulti = new QPushButton(QStringLiteral("&Multi"), bottom);
    bMulti->setObjectName(QStringLiteral("bMulti"));
    bMulti->setToolTip(QStringLiteral("Select \"Multi\" or \"Edit\" mode"));
    bClose = new QPushButton(QStringLiteral("&Close"), bottom);
    bClose->setObjectName(QStringLiteral("bClose"));
    bClose->setToolTip(QStringLiteral("Close dialog and apply events"));
    connect(bMulti, &QPushButton::clicked, this, &TMsgForm::bMultiClick);
    connect(bClose, &QPushButton::clicked, this, &TMsgForm::bCloseClick);

    auto *bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(4, 4, 4, 4);
    bottomLayout->addWidget(dbNav);
    bottomLayout->addStretch(1);
    bottomLayout->addWidget(bMulti);
    bottomLayout->addWidget(bClose);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(dbgEvents, 1);
    layout->addWidget(bottom);

    popRecs = new QMenu(this);
    popRecs->setObjectName(QStringLiteral("popRecs"));
    // Names each action as well as captioning it. Which of them are visible is decided later, in
    // gridMouseUp and applyReadOnlyLook.
    auto item = [this](const char *name, const QString &caption) {
        QAction *a = popRecs->addAction(caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    popCopy = item("popCopy", QStringLiteral("&Copy selected records"));
    popSave = item("popSave", QStringLiteral("&Save selected records"));
    popDelete = item("popDelete", QStringLiteral("&Delete selected records"));
    popRepeat = item("popRepeat", QStringLiteral("Set &Repeating Event"));
    connect(popCopy, &QAction::triggered, this, &TMsgForm::popCopyClick);
    connect(popSave, &QAction::triggered, this, &TMsgForm::popSaveClick);
    connect(popDelete, &QAction::triggered, this, &TMsgForm::popDeleteClick);
    connect(popRepeat, &QAction::triggered, this, &TMsgForm::popRepeatClick);
}

// ---------------------------------------------------------------- state

bool TMsgForm::readOnly() const
{
    // No file name counts as read-only, so nothing is edited into a store that has no file to go
    // to.
    const QString file = cdsEvents->fileName();
    return file.isEmpty() || EventFile::isReadOnly(file);
}

QString TMsgForm::MsgFormCaption(bool RecCount) const
{
    // A store left without a file (the event file could not be read) is still
    // named after that file.
    const QString file = cdsEvents->fileName().isEmpty() ? m_doc->locations().EventFile : cdsEvents->fileName();
    return MsgCaptionText(JustName(file), readOnly(), Multi, RecCount, cdsEvents->recordCount());
}

void TMsgForm::setCaption() { setWindowTitle(MsgFormCaption(m_doc->settings().ShowRecCount)); }

void TMsgForm::UpdateTkList()
{
    // The filter goes first, so the view shows all events again. The callback alters nothing and
    // returns true, which has the document treat the events as changed.
    cdsEvents->setFiltered(false);
    // The events as the window leaves them are the month's: applied once.
    m_doc->changeEvents([](EventStore &) { return true; });
}

// Returns the new record's bookmark after moving the cursor to it. Under a filter the record may
// be current without having a row, which is why the callers that insert for the user also pin it.
EventBookmark TMsgForm::insertRecord(const EventRecord &record)
{
    EventBookmark id = 0;
    m_doc->changeEvents([&](EventStore &events) {
        id = events.insertRecord(record);
        return true;
    });
    cdsEvents->gotoBookmark(id);
    return id;
}

// Deletes through the document and then places the cursor. When none of the records was there to
// delete, the callback returns false and the cursor stays where it was.
void TMsgForm::deleteRecords(const QList<EventBookmark> &ids)
{
    // Read before the delete, since the current record may itself be among those going; the store
    // uses it to choose where the cursor lands.
    const EventBookmark around = cdsEvents->currentBookmark();
    EventBookmark placed = 0;
    if (!m_doc->changeEvents([&](EventStore &events) {
            const bool gone = events.deleteRecords(ids, around) > 0;
            placed = events.lastPlaced();
            return gone;
        }))
        return;
    // The record that took the current one's place, or the next one shown.
    if (cdsEvents->gotoBookmark(placed) && cdsEvents->currentRow() < 0)
        cdsEvents->next();
}

// Goes to an event on that day, or to the nearest one when the day has none.
void TMsgForm::gotoDate(StDate day)
{
    if (!cdsEvents->findKey(day))
        cdsEvents->findNearest(day);
}

// Moves the table's current cell to the view's current record, keeping the column. It does nothing
// when the move began in the table, when there is no table yet, or when the current record has no
// row.
void TMsgForm::syncCurrentFromStore()
{
    if (m_syncing || !dbgEvents)
        return;
    const int row = cdsEvents->currentRow();
    if (row < 0)
        return;
    m_syncing = true;
    QModelIndex at = dbgEvents->currentIndex();
    // Without a current cell to take the column from, the message column is used.
    const int column = at.isValid() ? at.column() : int(TEventTableModel::ColMsg);
    const QModelIndex target = model->index(row, column);
    // In Multi mode the current cell moves without touching the selection; otherwise the rows the
    // user has gathered would be lost with each move of the cursor.
    if (Multi)
        dbgEvents->selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
    else
        dbgEvents->setCurrentIndex(target);
    dbgEvents->scrollTo(target);
    m_syncing = false;
}

// Puts the table's current cell in the given column of the current record's row and gives the
// table the focus. With no such row it uses the table's own row, or the first; an empty table just
// gets the focus.
void TMsgForm::focusColumn(int column)
{
    if (!dbgEvents)
        return;
    int row = cdsEvents->currentRow();
    if (row < 0)
        row = dbgEvents->currentIndex().isValid() ? dbgEvents->currentIndex().row() : 0;
    if (row < model->rowCount()) {
        // The view is already on this record, or has none shown; the guard keeps this change of
        // cell from moving its cursor.
        m_syncing = true;
        dbgEvents->selectionModel()->setCurrentIndex(
            model->index(row, column), Multi ? QItemSelectionModel::NoUpdate : QItemSelectionModel::ClearAndSelect);
        m_syncing = false;
    }
    dbgEvents->setFocus();
}

// `on` is a request: editing stays off in Multi mode and for a read-only file whatever the caller
// asks. With showEditor the current cell's editor opens too, but not in a hidden window or when
// one is already open.
void TMsgForm::applyEditing(bool on, bool showEditor)
{
    m_editing = on && !readOnly() && !Multi;
    if (!dbgEvents)
        return;
    dbgEvents->setEditTriggers(m_editing ? (QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                            | QAbstractItemView::AnyKeyPressed)
                                         : QAbstractItemView::NoEditTriggers);
    if (m_editing && showEditor && dbgEvents->currentIndex().isValid() && isVisible() && !dbgEvents->editorOpen())
        dbgEvents->edit(dbgEvents->currentIndex());
}

// Hides what would change the file: the buttons from Insert to Cancel and two menu entries. The
// four that move the cursor stay. FormActivate calls this, so a changed read-only state shows when
// the user returns to the window.
void TMsgForm::applyReadOnlyLook()
{
    ensureControls();
    const bool ro = readOnly();
    for (int i = nbInsert; i <= nbCancel; ++i)
        navButtons[i]->setVisible(!ro);
    popDelete->setVisible(!ro);
    popRepeat->setVisible(!ro);
}

// Switches between choosing whole rows and editing single cells. Both ways clear the selection,
// because rows picked in one mode mean nothing in the other, so a caller that needs the selected
// rows must read them before leaving Multi.
void TMsgForm::setMulti(bool on)
{
    if (!dbgEvents) {
        Multi = on;
        setCaption();
        return;
    }
    // Posted while Multi is still off, since the model's editable test turns false as soon as it
    // is on.
    if (on && dbgEvents->editorOpen())
        postEdit();
    Multi = on;
    // The button names the mode a click leads to, not the one in force.
    bMulti->setText(on ? QStringLiteral("&Edit") : QStringLiteral("&Multi"));
    if (on) {
        applyEditing(false, false);
        dbgEvents->clearSelection(); // rows are chosen afresh in this mode
        dbgEvents->setSelectionBehavior(QAbstractItemView::SelectRows);
        dbgEvents->setSelectionMode(QAbstractItemView::ExtendedSelection);
        setCaption();
        focusColumn(TEventTableModel::ColDate);
    } else {
        dbgEvents->clearSelection();
        dbgEvents->setSelectionBehavior(QAbstractItemView::SelectItems);
        dbgEvents->setSelectionMode(QAbstractItemView::SingleSelection);
        if (!m_constructing)
            focusColumn(TEventTableModel::ColMsg);
        setCaption();
    }
}

// Gives the bookmarks of fully selected rows in table order. The selection model promises no
// order, so rows reported as 5, 2, 3 are sorted to 2, 3, 5; this is also the order in which they
// are copied and saved.
QList<EventBookmark> TMsgForm::selectedBookmarks() const
{
    if (!dbgEvents)
        return {};
    QList<int> rows;
    for (const QModelIndex &i : dbgEvents->selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    QList<EventBookmark> out;
    // Skips rows the table still has but the view does not.
    for (int r : rows)
        if (r < cdsEvents->rowCount())
            out << cdsEvents->rowBookmark(r);
    return out;
}

// Keeps the value within 0 to 255 and turns it into an opacity: 255 gives 1.0 and 51 gives 0.2.
// With AlphaBlend off the window stays opaque, yet the value is kept.
void TMsgForm::setOpacityValue(int value)
{
    m_transparency = qBound(0, value, 255);
    const qreal opacity = m_doc->settings().AlphaBlend ? m_transparency / 255.0 : 1.0;
    if (!qFuzzyCompare(opacity, windowOpacity()))
        setWindowOpacity(opacity);
}

// ---------------------------------------------------------------- showing and closing

void TMsgForm::ShowMsgForm()
{
    // Shows the window or brings it to the front. One already visible is raised without a new show
    // event, so showSteps does not run; a command that has set a new search hides the window
    // first.
    ensureControls();
    // Hidden here, so that the show() below is a fresh one and goes through showSteps again.
    if (m_host->hostMaximized() && m_doc->settings().DisplayModal)
        hide();
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    show();
    raise();
    activateWindow();
}

void TMsgForm::showEvent(QShowEvent *e)
{
    ensureControls();
    QWidget::showEvent(e);
    // A spontaneous event comes from the window system, as when a minimized window is restored;
    // the search is not run again for that.
    if (!e->spontaneous())
        showSteps();
}

// Applies the filter mode set by the command that opened the window and puts the cursor on the
// first match. A search that finds nothing says so, takes the filter off and goes to the nearest
// date instead.
void TMsgForm::showSteps()
{
    setOpacityValue(m_host->hostTransparency());
    cdsEvents->setPinned(0); // a new search decides afresh what shows
    switch (filterMode) {
    case FilterMode::None:
        cdsEvents->setFiltered(false);
        break;
    case FilterMode::Date: {
        // The filter compares dates where the text can be read as one, and falls back on comparing
        // the date's text where it cannot. Records without a valid date never match.
        const StDate searched = IntlTextToStDate(dateFilterText, m_doc->settings().Epoch);
        // The filter holds its own copy, because it stays in use after this function returns and
        // dateFilterText may change meanwhile.
        const QString text = dateFilterText;
        cdsEvents->setFilter([text, searched](const EventRecord &r) {
            if (r.date == BadDate)
                return false;
            return searched != BadDate ? r.date == searched : StDateToText(r.date) == text;
        });
        cdsEvents->setFiltered(true);
        if (cdsEvents->recordCount() == 0) {
            say(QStringLiteral("No matching records!"));
            cdsEvents->setFiltered(false);
            cdsEvents->findNearest(searched != BadDate ? searched : TodayStDate());
        } else {
            cdsEvents->first();
        }
        break;
    }
    case FilterMode::Message: {
        // The search text is folded once, each message as it is tested. A search for "drill" so
        // finds "Engine DRILL".
        const QString wanted = FoldAsciiUpper(msgFilterText);
        cdsEvents->setFilter([wanted](const EventRecord &r) { return FoldAsciiUpper(r.msg).contains(wanted); });
        cdsEvents->setFiltered(true);
        if (cdsEvents->recordCount() == 0) {
            say(QStringLiteral("No matching records!"));
            cdsEvents->setFiltered(false);
            cdsEvents->findNearest(TodayStDate());
        } else {
            cdsEvents->first();
        }
        break;
    }
    }
    setCaption();
    dbgEvents->setFocus();
}

void TMsgForm::closeEvent(QCloseEvent *e)
{
    closeSteps();
    QWidget::closeEvent(e);
}

// The order matters: Multi is left, then the open edit is posted and a blank record dropped, and
// after that UpdateTkList hands the events to the month. The filter mode is reset so that the next
// plain opening shows all records.
void TMsgForm::closeSteps()
{
    setMulti(false);
    setCaption();
    if (!readOnly()) {
        leaveRecord();
        applyEditing(false, false);
    }
    filterMode = FilterMode::None;
    UpdateTkList();
    m_host->focusGrid();
}

void TMsgForm::bCloseClick()
{
    // close() runs closeSteps before it returns, so the grid is repainted with the events as they
    // were left.
    close();
    m_host->repaintGrid();
}

void TMsgForm::bMultiClick() { setMulti(!Multi); }

void TMsgForm::FormActivate()
{
    ensureControls();
    // New Record opens its editor before the window is activated: the
    // activation leaves the keys with it. Given to the grid, they would go
    // to its type-to-find, which moves to another record and edits that.
    if (!Multi && !readOnly() && dbgEvents->editorOpen()) {
        QWidget *editor = dbgEvents->indexWidget(dbgEvents->currentIndex());
        if (editor && editor->isVisible()) {
            // Only the look is brought up to date on this path; setMulti and focusColumn would
            // pull the focus from the editor to the table.
            applyReadOnlyLook();
            editor->setFocus();
            return;
        }
    }
    // Each return by the user starts in edit mode on the message column, whatever mode the window
    // was left in.
    setMulti(false);
    applyReadOnlyLook();
    if (readOnly())
        applyEditing(false, false);
    else
        applyEditing(true, true);
    focusColumn(TEventTableModel::ColMsg);
}

// Tells the user bringing the window forward from a prompt giving the activation back;
// FormActivate runs for the first alone. Without the difference, answering a question asked in
// Multi mode would throw away the selected rows.
void TMsgForm::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    if (e->type() != QEvent::ActivationChange)
        return;
    // The reason is noted when the activation is lost, because the prompt may be gone by the time
    // it returns.
    if (!isActiveWindow()) {
        // Coming back from a prompt or a dialog is not the user bringing the window forward.
        m_lostToPrompt = m_ownPrompts > 0 || QApplication::activeModalWidget() != nullptr;
        return;
    }
    // The count is looked at as well, for an activation that returns while the guard of the prompt
    // still stands.
    const bool fromPrompt = m_lostToPrompt || m_ownPrompts > 0;
    m_lostToPrompt = false;
    if (!fromPrompt)
        FormActivate();
}

void TMsgForm::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // Sizes are stored for a visible window with a table; the resizes of the constructor and of a
    // hidden window are not the user's.
    if (m_constructing || !isVisible() || !dbgEvents)
        return;
    m_doc->setMsgFormSize(width(), height(), dbgEvents->columnWidth(TEventTableModel::ColDate),
                           dbgEvents->columnWidth(TEventTableModel::ColMsg),
                           dbgEvents->columnWidth(TEventTableModel::ColPri));
}

// ---------------------------------------------------------------- keys and mouse

void TMsgForm::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_F7:
        // One step for each key press, down to the MinTransparency setting and no further: with a
        // minimum of 100, a value of 101 goes to 100 and then stays. F8 climbs the same way to
        // 255.
        if (m_doc->settings().AlphaBlend && m_transparency > m_doc->settings().MinTransparency)
            setOpacityValue(m_transparency - 1);
        return;
    case Qt::Key_F8:
        if (m_doc->settings().AlphaBlend && m_transparency < 255)
            setOpacityValue(m_transparency + 1);
        return;
    default:
        QWidget::keyPressEvent(e);
    }
}

// Sees the table's keys and its viewport's mouse events before they do. Returning true keeps an
// event from the table.
bool TMsgForm::eventFilter(QObject *watched, QEvent *e)
{
    if (!dbgEvents)
        return QWidget::eventFilter(watched, e);
    if (watched == dbgEvents && e->type() == QEvent::KeyPress) {
        if (gridKey(static_cast<QKeyEvent *>(e)))
            return true;
    } else if (watched == dbgEvents->viewport()) {
        if (e->type() == QEvent::MouseButtonDblClick) {
            // Passed on, so the table handles the double click in its own way and no editor is
            // opened by this window.
            if (Multi || readOnly())
                return false;
            QWidget::eventFilter(watched, e);
            const auto *me = static_cast<QMouseEvent *>(e);
            const QModelIndex at = dbgEvents->indexAt(me->position().toPoint());
            // The cell under the pointer is made current first, as beginEdit opens its editor on
            // the current cell.
            if (at.isValid())
                dbgEvents->setCurrentIndex(at);
            beginEdit();
            return true;
        }
        if (e->type() == QEvent::MouseButtonRelease) {
            const auto *me = static_cast<QMouseEvent *>(e);
            const Qt::MouseButton button = me->button();
            // Button and position are copied out, since the event no longer exists when the queued
            // call runs.
            const QPoint global = me->globalPosition().toPoint();
            // After the view has taken the click (and its selection).
            QMetaObject::invokeMethod(this, [this, button, global] { gridMouseUp(button, global); },
                                      Qt::QueuedConnection);
        }
    }
    return QWidget::eventFilter(watched, e);
}

// Handles the table's keys; true means the key is used up, false lets the table have it.
bool TMsgForm::gridKey(QKeyEvent *e)
{
    const bool editorOpen = dbgEvents->editorOpen();
    switch (e->key()) {
    case Qt::Key_Escape:
        if (editorOpen)
            return false; // the editor takes it and closes
        // The editor of a blank inserted record is already closed here, so Esc takes the record
        // away and leaves the window open.
        if (m_pendingInsert) {
            cancelEdit();
            return true;
        }
        hide();
        return true;
    case Qt::Key_F2:
        beginEdit();
        return true;
    case Qt::Key_Insert:
        // Insert works while editing is on; otherwise the key is used up without effect.
        if (m_editing && !readOnly() && !Multi)
            insertBlank();
        return true;
    case Qt::Key_Delete:
        // Deleting takes Ctrl+Delete; Delete alone goes on to the table. In Multi mode with rows
        // selected it covers all of them, else just the current record.
        if (e->modifiers() & Qt::ControlModifier) {
            if (!readOnly())
                deleteWithConfirm(Multi && !selectedBookmarks().isEmpty());
            return true;
        }
        return false;
    case Qt::Key_F7:
    case Qt::Key_F8:
        keyPressEvent(e);
        return true;
    default:
        return false;
    }
}

// Turns editing on and opens the editor on the current cell, or on the first usable one in the
// message column if none is current. Does nothing in Multi mode or on a read-only file.
void TMsgForm::beginEdit()
{
    ensureControls();
    if (Multi || readOnly())
        return;
    applyEditing(true, false);
    if (!dbgEvents->currentIndex().isValid() && model->rowCount() > 0)
        focusColumn(TEventTableModel::ColMsg);
    if (dbgEvents->currentIndex().isValid())
        dbgEvents->edit(dbgEvents->currentIndex());
}

// Runs after each mouse button release in the table. In Multi mode it fits the menu to the
// selection and, on a right click, opens it; in edit mode a right click offers to change to Multi.
void TMsgForm::gridMouseUp(Qt::MouseButton button, const QPoint &globalPos)
{
    ensureControls();
    const bool ro = readOnly();
    if (Multi) {
        const int selected = int(selectedBookmarks().size());
        if (ro) {
            popDelete->setVisible(false);
            popRepeat->setVisible(false);
            if (selected > 0) {
                popCopy->setVisible(true);
                popSave->setVisible(true);
            }
        } else {
            popCopy->setVisible(true);
            popDelete->setVisible(true);
            popSave->setVisible(true);
            // Repeating works from one source record, so the entry is there for exactly one
            // selected row; popRepeatClick tests the same again.
            popRepeat->setVisible(selected == 1);
        }
        if (button == Qt::RightButton) {
            if (selected == 0) {
                say(QStringLiteral("Select one or more records"));
            } else {
                Gui::Dialogs::popupMenu(popRecs, globalPos);
            }
        }
        return;
    }
    if (button == Qt::RightButton && !ro) {
        const bool yes = ask(QStringLiteral("Switch to Multi-Record mode?"), true);
        if (yes)
            setMulti(true);
    }
}

// ---------------------------------------------------------------- navigator

void TMsgForm::navClick(NavButton button)
{
    ensureControls();
    // Counted before setMulti(false) clears the selection; Delete uses the number further down.
    const int selectedBefore = Multi ? int(selectedBookmarks().size()) : 0;
    // Every navigator button leaves Multi mode; a typed value is kept before
    // the cursor moves (Cancel alone drops it).
    if (Multi)
        setMulti(false);
    // This first switch settles the open edit, the second does what the button is for. The order
    // keeps a typed value in the record it was typed into.
    switch (button) {
    case nbFirst:
    case nbPrior:
    case nbNext:
    case nbLast:
    case nbInsert:
        leaveRecord(); // moving on drops a blank inserted record
        break;
    case nbCancel:
        break;
    default:
        postEdit();
    }
    switch (button) {
    case nbFirst:
        cdsEvents->first();
        break;
    case nbPrior:
        cdsEvents->prior();
        break;
    case nbNext:
        cdsEvents->next();
        break;
    case nbLast:
        cdsEvents->last();
        break;
    case nbInsert:
        if (!readOnly())
            insertBlank();
        break;
    case nbDelete:
        if (!readOnly()) {
            deleteWithConfirm(false);
            // With three rows selected the question was about the current record alone, so the
            // user is told how to delete them together.
            if (selectedBefore > 1) {
                say(QStringLiteral("Right-click and select \"Delete selected records\""));
            }
        }
        break;
    case nbEdit:
        if (!readOnly()) {
            m_editing = true; // the record is put in edit state; the editor waits for F2
            dbgEvents->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                       | QAbstractItemView::AnyKeyPressed);
        }
        break;
    case nbPost:
        postEdit();
        break;
    case nbCancel:
        cancelEdit();
        break;
    }
    // Editing then waits for F2 or a double click, except after Insert and Edit.
    if (button != nbInsert && button != nbEdit)
        applyEditing(false, false);
}

// Adds an empty record and opens its date cell. The inner block ends the suspension before
// editCell, so the table has the new row when the editor needs it.
void TMsgForm::insertBlank()
{
    {
        EventStore::SuspendedUpdates quiet(events());
        // Remembered until it is posted or cancelled; leaveRecord and cancelEdit delete the record
        // if it is still blank then.
        m_pendingInsert = insertRecord(EventRecord{});
        // A blank record would not match a search, so it is pinned to stay in view while it is
        // filled in.
        cdsEvents->setPinned(m_pendingInsert);
    }
    editCell(TEventTableModel::ColDate);
}

void TMsgForm::editCell(int column)
{
    ensureControls();
    // Editing is allowed first but the editor held back, because it has to open after focusColumn
    // has moved to the wanted column.
    applyEditing(true, false);
    focusColumn(column);
    if (dbgEvents->currentIndex().isValid() && !dbgEvents->editorOpen())
        dbgEvents->edit(dbgEvents->currentIndex());
}

// Writes the open editor's text to the store and gives up the special state of an inserted record,
// which from here on is kept even if blank. Code that wants a blank one dropped calls leaveRecord
// instead.
void TMsgForm::postEdit()
{
    if (dbgEvents)
        dbgEvents->postEditor();
    m_pendingInsert = 0;
    unpin();
}

// The record inserted last is posted: from now on the filter decides
// whether it shows.
void TMsgForm::unpin()
{
    if (!cdsEvents->pinned())
        return;
    // Kept so that the row can be looked up once the pin is off; a negative row then means the
    // filter hides the record the cursor is on.
    const EventBookmark current = cdsEvents->currentBookmark();
    cdsEvents->setPinned(0);
    if (current && cdsEvents->rowOf(current) < 0)
        cdsEvents->next(); // the filter hides it now: the next record shown
    setCaption();
}

void TMsgForm::leaveRecord()
{
    // Read before postEdit, which sets m_pendingInsert to 0.
    const EventBookmark inserted = m_pendingInsert;
    postEdit();
    if (!inserted)
        return;
    const EventRecord *r = cdsEvents->record(inserted);
    // The comparison is with a default record, and it comes after the posting, so a value typed
    // into any compared field keeps the record. It may also be gone already, hence the null test.
    if (r && *r == EventRecord{}) {
        deleteRecords({inserted});
        setCaption();
    }
}

void TMsgForm::cancelEdit()
{
    if (dbgEvents)
        dbgEvents->cancelEditor();
    // A blank record that was never filled in goes away again.
    if (m_pendingInsert) {
        const EventRecord *r = cdsEvents->record(m_pendingInsert);
        // Esc drops the text in the editor, not what was posted before: a record that already has
        // a date, say, stays.
        if (r && *r == EventRecord{})
            deleteRecords({m_pendingInsert});
        m_pendingInsert = 0;
    }
    unpin();
}

// Asks, then deletes either the selected rows or the current record, and clears m_pendingInsert if
// the inserted record was among them, so that no later step looks for it.
void TMsgForm::deleteWithConfirm(bool selectedRows)
{
    const QList<EventBookmark> ids =
        selectedRows ? selectedBookmarks() : QList<EventBookmark>{cdsEvents->currentBookmark()};
    // A bookmark of 0 means there is no current record, as in an empty table; then no question is
    // asked.
    if (ids.isEmpty() || ids.constFirst() == 0)
        return;
    const bool yes = ask(selectedRows ? QStringLiteral("Delete all selected records?") : QStringLiteral("Delete record?"),
                         true);
    if (!yes)
        return;
    {
        EventStore::SuspendedUpdates quiet(events());
        deleteRecords(ids);
    }
    if (ids.contains(m_pendingInsert))
        m_pendingInsert = 0;
    setCaption();
}

// ---------------------------------------------------------------- row menu

void TMsgForm::popCopyClick()
{
    // Without a selection the clipboard keeps what it had. Either way the window returns to edit
    // mode.
    const QList<EventBookmark> ids = selectedBookmarks();
    if (!ids.isEmpty()) {
        std::vector<EventRecord> records;
        // A record no longer in the store is left out rather than copied as an empty line.
        for (EventBookmark id : ids)
            if (const EventRecord *r = cdsEvents->record(id))
                records.push_back(*r);
        QGuiApplication::clipboard()->setText(CopiedRecordsText(records));
    }
    setMulti(false);
    applyEditing(true, true);
}

// Writes the selected records to a new event file through cdsTemp; the calendar's own events are
// not changed. Giving up at the file dialog, declining to overwrite or failing to write leaves
// Multi mode and the selection in place for another try.
void TMsgForm::popSaveClick()
{
    const QList<EventBookmark> ids = selectedBookmarks();
    if (ids.isEmpty())
        return;
    // Taken once, so the dialog and the creation marker agree even if midnight passes while the
    // dialog is open.
    const StDate today = TodayStDate();
    QString path;
    {
        PromptGuard guard(m_ownPrompts);
        path = Gui::Dialogs::chooseFile(m_host->hostWidget(), SaveSelectedDialog(m_doc->locations(), today));
    }
    if (path.isEmpty())
        return;
    path = ChosenName(path);
    // A few selected records written over the event file in use would take
    // the place of all its events on disk.
    if (SameFile(path, cdsEvents->fileName())) {
        say(QStringLiteral("Cannot overwrite the event file in use: ") + QFileInfo(path).fileName());
        return;
    }
    if (QFileInfo::exists(path)) {
        // The default answer is No, so a quick Enter does not replace an existing file.
        if (!ask(QFileInfo(path).fileName() + QStringLiteral(" exists! Overwrite?"), false))
            return;
    }
    EventStore::SuspendedUpdates quiet(events());
    cdsTemp->setFileName(path);
    // Emptied before filling, as cdsTemp is the same store each time and may hold the records of
    // an earlier save.
    cdsTemp->createEmpty();
    cdsTemp->setExtraFields(cdsEvents->extraFields()); // the selected records keep them too
    cdsTemp->insertRecord(CreationMarker(path, today));
    for (EventBookmark id : ids) {
        if (const EventRecord *r = cdsEvents->record(id)) {
            EventRecord copy = *r;
            copy.rpt = r->repeat();
            cdsTemp->insertRecord(copy);
        }
    }
    QString error;
    // Closing is what writes the file, so this is where a failure shows.
    const bool ok = cdsTemp->close(&error);
    if (!ok) {
        // The file was not written; nothing may stay behind to be written later.
        cdsTemp->createEmpty();
        cdsTemp->setFileName(QString());
        cdsTemp->close();
    }
    // Updates resume before the message below, so the table is not frozen while the user reads it.
    quiet.resume();
    if (!ok) {
        say(error);
        return;
    }
    setMulti(false);
    applyEditing(true, true);
    cdsEvents->setFiltered(false); // the events are as they were: all rows again
    gotoDate(m_doc->currentDate());
}

void TMsgForm::popDeleteClick()
{
    // The bookmarks are read before setMulti(false) further down clears the selection.
    const QList<EventBookmark> ids = selectedBookmarks();
    const bool yes = ask(QStringLiteral("Delete selected record(s)?"), true);
    if (yes && !readOnly()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        {
            // The table follows once, when the block ends, and not after each record. The wait
            // cursor stays up until that is done.
            EventStore::SuspendedUpdates quiet(events());
            deleteRecords(ids);
        }
        QApplication::restoreOverrideCursor();
    }
    setMulti(false);
    applyEditing(true, true);
    // With the filter off first, gotoDate looks through all events and not just those of the last
    // search.
    cdsEvents->setFiltered(false); // the change itself was announced
    setCaption();
    gotoDate(m_doc->currentDate());
    focusColumn(TEventTableModel::ColMsg);
}

void TMsgForm::popRepeatClick()
{
    const QList<EventBookmark> ids = selectedBookmarks();
    // Needs exactly one source record and a file that can be written.
    if (ids.size() != 1 || readOnly())
        return;
    cdsEvents->gotoBookmark(ids.front());
    if (!cdsEvents->current())
        return;
    // Made on first use and kept, so the signals are connected once; prepare gives it the new
    // source record each time.
    if (!m_rptForm) {
        m_rptForm = new TRptForm(this);
        m_rptForm->setWindowFlag(Qt::Window);
        connect(m_rptForm, &TRptForm::repeatClosed, this, &TMsgForm::repeatClosed);
        connect(m_rptForm, &TRptForm::resizedByUser, this, [this](QSize size) {
            // Kept here for the next opening in this run and passed to the document with the other
            // window sizes.
            m_rptSize = size;
            m_doc->setRptFormSize(size.width(), size.height());
        });
    }
    // The grid stays as it is until the repeat window closes; opening it
    // again while it is open keeps the one suspension it already holds.
    if (!m_rptSuspension)
        m_rptSuspension = std::make_unique<EventStore::SuspendedUpdates>(events());
    m_rptForm->prepare(m_doc, ids.front(), m_doc->settings().Epoch, m_rptSize);
    m_rptForm->setToolTipDuration(m_doc->settings().ShowHints ? -1 : 0);
    m_rptForm->show();
    m_rptForm->raise();
    m_rptForm->activateWindow();
}

// Runs when the repeat window closes. The filter goes while updates are still held; the suspension
// then ends, so that focusColumn and gotoDate work on a table that has the new records.
void TMsgForm::repeatClosed(StDate sourceDate)
{
    // The grid shows the new records once display updates resume.
    setMulti(false);
    applyEditing(true, true);
    cdsEvents->setFiltered(false); // the change itself was announced
    m_host->repaintGrid();
    m_rptSuspension.reset();
    setCaption();
    focusColumn(TEventTableModel::ColMsg);
    gotoDate(sourceDate);
}

void TMsgForm::closeRepeatWindow()
{
    if (m_rptForm && m_rptForm->isVisible())
        m_rptForm->close();
}

// ---------------------------------------------------------------- main window commands

void TMsgForm::MEditMsgsClick()
{
    EventStore::SuspendedUpdates quiet(events());
    ShowMsgForm();
    filterMode = FilterMode::None;
    // The cursor goes to the day selected in the month, or to the nearest event when that day has
    // none.
    gotoDate(m_doc->currentDate());
}

void TMsgForm::MEditFindDateClick()
{
    bool ok = false;
    const QString answer = Gui::Dialogs::inputText(
        m_host->hostWidget(), QStringLiteral("User Date"),
        QStringLiteral("Enter Date (") + FormatSettings().shortDateFormat + QStringLiteral("): "),
        StDateToText(TodayStDate()), &ok);
    if (!ok || answer.isEmpty())
        return;
    StDate d = IntlTextToStDate(answer, m_doc->settings().Epoch);
    if (d == BadDate) {
        Gui::Dialogs::information(m_host->hostWidget(), Title, QStringLiteral("Unable to process date\nUsing current date"));
        d = TodayStDate();
    }
    // The date is turned back into text in the program's own format, so what showSteps parses does
    // not depend on how the user typed it.
    dateFilterText = StDateToText(d);
    filterMode = FilterMode::Date;
    // A visible window would merely be raised by ShowMsgForm; hidden first, it is shown anew and
    // the search runs.
    if (isVisible())
        hide();
    ShowMsgForm();
}

void TMsgForm::MEditFindTextClick()
{
    bool ok = false;
    const QString answer = Gui::Dialogs::inputText(m_host->hostWidget(), QStringLiteral("Search String"),
                                              QStringLiteral("Enter search string: "), QString(), &ok);
    if (!ok || answer.isEmpty())
        return;
    // Kept as typed; showSteps folds the case when it builds the filter.
    msgFilterText = answer;
    filterMode = FilterMode::Message;
    if (isVisible())
        hide();
    ShowMsgForm();
}

void TMsgForm::popNewRecordClick()
{
    ShowMsgForm();
    if (readOnly()) {
        say(QStringLiteral("Data file is Read-Only!"));
        return;
    }
    // The record gets its date and priority here, so the editor opens on the message, the part
    // left to type.
    insertShown(m_doc->currentDate());
    editCell(TEventTableModel::ColMsg);
}

void TMsgForm::popEditRecordClick()
{
    EventStore::SuspendedUpdates quiet(events());
    ShowMsgForm();
    const StDate day = m_doc->currentDate();
    if (!cdsEvents->findKey(day)) {
        say(QStringLiteral("No matching record"));
        cdsEvents->findNearest(day);
    }
}

// Opens the window on the day's first ordinary event or, when there is none, on a new one. A
// read-only file gets no new record: there any event of the day will do, the marker included, or
// else the nearest.
void TMsgForm::dgCalDblClick(StDate day)
{
    {
        EventStore::SuspendedUpdates quiet(events());
        ShowMsgForm();
        // The day's first event, else a new one; a new file's creation
        // marker is on today, and it is not one to type over.
        bool found = cdsEvents->findKey(day);
        if (found && !readOnly()) {
            const EventBookmark first = cdsEvents->currentBookmark();
            // Steps over marker records while still on this day. With the marker and then "Drill"
            // on the day it stops at "Drill"; with the marker alone it runs past the day and found
            // becomes false.
            while (cdsEvents->hasCurrent() && !cdsEvents->atEnd() && cdsEvents->current()->date == day
                   && IsMarkerRecord(*cdsEvents->current()))
                cdsEvents->next();
            found = cdsEvents->hasCurrent() && !cdsEvents->atEnd() && cdsEvents->current()->date == day
                    && !IsMarkerRecord(*cdsEvents->current());
            if (!found)
                cdsEvents->gotoBookmark(first);
        }
        if (!found) {
            if (readOnly())
                cdsEvents->findNearest(day);
            else
                insertShown(day);
        }
    }
    setCaption();
}

// Inserts "-" with priority "1" on day as the current record. While a
// search filters the table the record stays in view until it is posted,
// so what is typed next goes into it and not into a record the search shows.
void TMsgForm::insertShown(StDate day)
{
    // Whatever was being edited is settled before the new record becomes current. This also leaves
    // m_pendingInsert at 0, so Esc does not delete the record made here, unlike a blank one from
    // the Insert button.
    leaveRecord();
    {
        EventStore::SuspendedUpdates quiet(events());
        const EventBookmark id = insertRecord(EventRecord{day, QStringLiteral("-"), QLatin1String(NewEventPriority)});
        cdsEvents->setPinned(id);
    }
    setCaption();
}

} // namespace Tarnwick
