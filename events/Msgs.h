#pragma once
// The messages window: the table of every event of the program's store, with
// in-place editing and a row mode for copying, saving and deleting several
// records. The store belongs to the document, which makes every change; the
// window's cursor, search and rows are its own view of it (cdsEvents).
#include "core/Settings.h"
#include "core/Startup.h"
#include "events/CalendarDocument.h"
#include "events/EventGrid.h"
#include "events/EventStore.h"
#include "events/EventTableModel.h"
#include "events/EventView.h"
#include "events/MainHost.h"

#include <QList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QPushButton;
class QToolButton;

namespace Tarnwick {
using namespace Core;

class TRptForm;

// Caption of the messages window. name is JustName of the event file.
QString MsgCaptionText(const QString &name, bool readOnly, bool multi, bool recCount, int count);
// a..z folded to A..Z, every other character kept (the message filter's rule).
QString FoldAsciiUpper(const QString &text);
// The lines "Copy selected records" puts on the clipboard.
QString CopiedRecordsText(const std::vector<EventRecord> &records);

class TMsgForm : public QWidget {
    Q_OBJECT
public:
    enum class FilterMode { None, Date, Message };

    // Creates the window hidden on the document's store (opened before), in
    // the size Save Settings kept; shows why the event file could not be
    // opened at start, when it could not.
    TMsgForm(CalendarDocument *document, MainWindowHost *host, QWidget *parent = nullptr);
    ~TMsgForm() override;

    // Why the event file could not be opened or created at start; empty when it was.
    QString startError() const { return m_startError; }

    // Before the program's end closes the store: what is still in the cell
    // editor goes to the store, a record inserted and never filled in goes.
    void finishEditing();

    // Makes the table, the navigator, the buttons and the record menu; the
    // window does so itself when it is first shown or used. Until then the
    // members below are null.
    void ensureControls();

    EventView *cdsEvents = nullptr; // the window's cursor, search and rows over the document's events
    EventStore *cdsTemp = nullptr;
    TEventTableModel *model = nullptr;
    TEventGrid *dbgEvents = nullptr;
    QWidget *dbNav = nullptr;
    // First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel.
    enum NavButton { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel };
    std::array<QToolButton *, 9> navButtons{};
    QPushButton *bMulti = nullptr, *bClose = nullptr;
    QMenu *popRecs = nullptr;
    QAction *popCopy = nullptr, *popSave = nullptr, *popDelete = nullptr, *popRepeat = nullptr;

    // ---- state ----------------------------------------------------------
    bool Multi = false;
    FilterMode filterMode = FilterMode::None;
    QString dateFilterText;
    QString msgFilterText;

    // The store's file is read-only (tested afresh); a store without a file
    // (the event file could not be read at start) counts as read-only too,
    // as nothing typed there could be kept.
    bool readOnly() const;
    QString MsgFormCaption(bool RecCount) const;
    void setCaption();

    // The events were applied: the window shows all records again and the
    // document tells the month grid, which rebuilds its list.
    void UpdateTkList();

    // Makes current the first record of day, or the nearest later one.
    void gotoDate(StDate day);

    // ---- handlers ---------------------------------------------------------
    void ShowMsgForm(); // hidden first when the main window is maximized and DisplayModal is on
    void FormActivate();
    void bMultiClick();
    void bCloseClick();
    void popCopyClick();
    void popSaveClick();
    void popDeleteClick();
    // Opens the repeat window for the one selected record.
    void popRepeatClick();
    // The repeat window, made when first used; null before.
    TRptForm *rptForm() const { return m_rptForm; }
    // Closes an open repeat window (as its frame would): before another
    // event file takes the store, so no event of one file lands in another.
    void closeRepeatWindow();
    void navClick(NavButton button);
    // A mouse button released over the grid (Multi-mode menu, right-click prompt).
    void gridMouseUp(Qt::MouseButton button, const QPoint &globalPos);
    void beginEdit(); // F2 and double click
    void setMulti(bool on);

    // ---- commands of the main window that show this window ----------------
    void MEditMsgsClick();
    void MEditFindDateClick();
    void MEditFindTextClick();
    void popNewRecordClick();
    void popEditRecordClick();
    void dgCalDblClick(StDate day);

    // Rows selected in Multi mode, as store bookmarks in store order.
    QList<EventBookmark> selectedBookmarks() const;

    int transparency() const { return m_transparency; }

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    int priWidth(int width) const;
    void createControls();
    void say(const QString &text); // a message box of this window
    bool ask(const QString &text, bool defaultYes);
    void editCell(int column);      // editing on, the column current, its editor open
    void applyEditing(bool on, bool showEditor);
    void applyReadOnlyLook();
    void focusColumn(int column);
    void syncCurrentFromStore();
    void showSteps();
    void closeSteps();
    void setOpacityValue(int value);
    bool gridKey(QKeyEvent *e);
    void insertBlank();
    void postEdit();
    void cancelEdit();
    // Leaving the current record: a typed value is kept, a record inserted
    // and never filled in goes away again.
    void leaveRecord();
    void deleteWithConfirm(bool selectedRows);
    void insertShown(StDate day);
    void unpin();
    // Inserts through the document and makes the record current.
    EventBookmark insertRecord(const EventRecord &record);
    // Deletes through the document; the record after the current one
    // becomes current when the current one goes.
    void deleteRecords(const QList<EventBookmark> &ids);
    const EventStore &events() const { return m_doc->events(); }

    void repeatClosed(StDate sourceDate);

    CalendarDocument *m_doc;
    MainWindowHost *m_host;
    TRptForm *m_rptForm = nullptr;
    // Held from opening the repeat window to its closing, however often it is opened meanwhile.
    std::unique_ptr<EventStore::SuspendedUpdates> m_rptSuspension;
    QSize m_rptSize;
    QString m_startError;
    bool m_constructing = true;
    bool m_editing = false;
    bool m_syncing = false;
    int m_ownPrompts = 0; // our own prompts open: their activation changes do not count
    bool m_lostToPrompt = false; // the activation went to a prompt, not another window
    int m_transparency = 255;
    EventBookmark m_pendingInsert = 0; // a blank record inserted, not yet posted
    std::array<int, 3> m_columnWidths{}; // remembered Date, Message, Pri widths (0: the design width)
};

} // namespace Tarnwick
