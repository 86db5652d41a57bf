#pragma once
// The messages window: the table of every event of the program's store, with
// in-place editing and a row mode for copying, saving and deleting several
// records. The store belongs to the program, not to this window.
#include "core/Settings.h"
#include "core/Startup.h"
#include "events/EventStore.h"

#include <QAbstractTableModel>
#include <QList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

#include <QTableView>

class QAction;
class QMenu;
class QPushButton;
class QToolButton;

namespace Tarnwick {

// What the messages window and the event file commands need of the main
// window. The calendar implements it over TMainForm; tests use a small fake.
class TRptForm;

class TMainLink {
public:
    virtual ~TMainLink() = default;
    virtual QWidget *mainWidget() = 0; // parent of prompts
    virtual Settings &settings() = 0;
    virtual DataLocations &locations() = 0;
    virtual StDate currentDate() const = 0;
    virtual bool mainMaximized() const = 0;
    virtual int mainTransparency() const = 0; // 0..255
    // The program's event store (opened before the window is made) and why
    // its file could not be opened at start (empty when it was).
    virtual EventStore &eventStore() = 0;
    virtual QString eventOpenError() const = 0;
    // The events were applied or another event file is in use: the month
    // grid rebuilds its list from the store.
    virtual void eventsChanged() = 0;
    virtual void focusMonthGrid() = 0;
    virtual void repaintMonthGrid() = 0;
    virtual void msgFormResized(int width, int height, int colDate, int colMsg, int colPri) = 0;
    // The repeat window was resized by the user; Save Settings keeps the size.
    virtual void rptFormResized(int /*width*/, int /*height*/) {}
    // Schedule files: read S in all-settings or subset mode (false, with the
    // message shown, when S cannot be read: nothing changed); make S take effect.
    virtual bool loadSettings(const QString &path, bool allSettings) = 0;
    virtual void applySettings(bool allSettings) = 0;
    // Month-name header and day-of-week labels rebuilt from the settings.
    virtual void layoutHeader() = 0;
};

// Caption of the messages window. name is JustName of the event file.
QString MsgCaptionText(const QString &name, bool readOnly, bool multi, bool recCount, int count);
// a..z folded to A..Z, every other character kept (the message filter's rule).
QString FoldAsciiUpper(const QString &text);
// The lines "Copy selected records" puts on the clipboard.
QString CopiedRecordsText(const std::vector<EventRecord> &records);

// The store as a table: Date, Message, Pri, Rpt. Rows are the records that
// pass the store's filter, in store order.
class TEventTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColDate = 0, ColMsg = 1, ColPri = 2, ColRpt = 3 };
    TEventTableModel(EventStore *store, QObject *parent = nullptr);

    // Editing is allowed only while this says so (writable file, Edit mode).
    std::function<bool()> editable;
    // Called when a typed date is not a date; the edit is refused.
    std::function<void(const QString &text)> badDate;
    int epoch = 1950;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

private:
    void storeChanged();
    EventStore *m_store;
    // A typed value that leaves its record in the same row changes only that
    // row, so the open editor survives and Tab can move on to the next cell.
    bool m_settingData = false;
    bool m_changedMeanwhile = false;
};

// The data grid: a table view whose open cell editor can be posted or cancelled.
class TEventGrid : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;
    bool editorOpen() const { return state() == EditingState; }
    void postEditor();   // the typed value goes to the store, the editor closes
    void cancelEditor(); // the editor closes, the value stays as it was
};

class TMsgForm : public QWidget {
    Q_OBJECT
public:
    enum class FilterMode { None, Date, Message };

    // Creates the window hidden on the program's store; shows why the event
    // file could not be opened at start, when it could not.
    TMsgForm(TMainLink *main, const UserStoreValues &sizes, QWidget *parent = nullptr);
    ~TMsgForm() override;

    // The window keeps the link alive as long as it lives.
    void adoptLink(std::unique_ptr<TMainLink> link) { m_ownedLink = std::move(link); }

    // Why the event file could not be opened or created at start; empty when it was.
    QString startError() const { return m_startError; }

    // Before the program's end closes the store: what is still in the cell
    // editor goes to the store, a record inserted and never filled in goes.
    void finishEditing();

    // Makes the table, the navigator, the buttons and the record menu; the
    // window does so itself when it is first shown or used. Until then the
    // members below are null.
    void ensureControls();

    EventStore *cdsEvents = nullptr;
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
    const QList<TKListRec> &TKList() const { return m_tkList; }

    // The store's file is read-only (tested afresh); a store without a file
    // (the event file could not be read at start) counts as read-only too,
    // as nothing typed there could be kept.
    bool readOnly() const;
    QString MsgFormCaption(bool RecCount) const;
    void setCaption();

    // The events were applied: the window shows all records again, the
    // month's event list is rebuilt and the month grid follows.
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

    void repeatClosed(StDate sourceDate);

    TMainLink *m_main;
    std::unique_ptr<TMainLink> m_ownedLink;
    TRptForm *m_rptForm = nullptr;
    // Held from opening the repeat window to its closing, however often it is opened meanwhile.
    std::unique_ptr<EventStore::SuspendedUpdates> m_rptSuspension;
    QSize m_rptSize;
    QString m_startError;
    QList<TKListRec> m_tkList;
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
