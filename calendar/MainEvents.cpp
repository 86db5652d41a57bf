/*
 * Ties the messages window, the event file commands and the annual window to the main window and
 * its document. The first two reach the main window through one shared adapter, which turns their
 * requests into calls on the form or into reads and writes of the document's state. Menu actions
 * and double-clicks travel the other way, over connections made while the messages window is set
 * up. At the program's end pending cell edits are finished before the document closes.
 */
#include "calendar/MainEvents.h"

#include "annual/Year.h"

#include "calendar/IcsWindow.h"
#include "calendar/Main.h"
#include "calendar/MonthWidgets.h"
#include "events/FileCommands.h"
#include "events/Msgs.h"
#include "gui/Dialogs.h"

#include <QAction>

namespace Tarnwick {

namespace {

// The main window as the messages window and the file commands see it.
class TMainFormLink : public TMainLink {
public:
    // Keeps only a reference, so the main window has to outlive the link.
    explicit TMainFormLink(TMainForm &main) : m(main) {}

    QWidget *mainWidget() override { return &m; }
    Settings &settings() override { return m.doc().S; }
    DataLocations &locations() override { return m.doc().Loc; }
    StDate currentDate() const override { return m.doc().CurrentDate; }
    bool mainMaximized() const override { return m.isMaximized(); }
    int mainTransparency() const override { return m.transparency(); }
    EventStore &eventStore() override { return m.doc().events(); }
    QString eventOpenError() const override { return m.doc().openError(); }
    // Goes through the document's notification instead of refreshing the grid here, so other
    // listeners of the document hear of the change too.
    void eventsChanged() override { m.doc().notifyEventsChanged(); }
    void focusMonthGrid() override { m.dgCal->setFocus(); }
    // update() only queues a paint, so several requests in one pass of the event loop end in a
    // single repaint.
    void repaintMonthGrid() override { m.dgCal->update(); }
    void rptFormResized(int width, int height) override
    {
        m.doc().Store.RptFormWidth = width;
        m.doc().Store.RptFormHeight = height;
        m.doc().RptFormResized = true;
    }
    // The sizes go into the document's store values first and the flag is set last, so whoever
    // finds the flag set finds the new sizes as well.
    void msgFormResized(int width, int height, int colDate, int colMsg, int colPri) override
    {
        UserStoreValues &store = m.doc().Store;
        store.MsgFormWidth = width;
        store.MsgFormHeight = height;
        store.MsgFormColWidthDate = colDate;
        store.MsgFormColWidthMsg = colMsg;
        store.MsgFormColWidthPri = colPri;
        m.doc().MsgFormResized = true;
    }
    // Reads the file into the document but does not touch the window; applySettings is the
    // separate step for that. A failure with an empty error text returns false without a message
    // box.
    bool loadSettings(const QString &path, bool allSettings) override
    {
        const DocResult loaded = m.doc().loadSettings(path, allSettings);
        if (!loaded.ok && !loaded.error.isEmpty())
            Dialogs::information(&m, QString::fromLatin1(ProgramTitle), loaded.error);
        return loaded.ok;
    }
    void applySettings(bool allSettings) override
    {
        // The current date may have moved to another month: the grid's list follows.
        if (m.ApplySettings(allSettings))
            m.Refresh();
    }
    void layoutHeader() override
    {
        m.LayoutMonthHeader();
        m.LayoutDayLabels();
    }

private:
    TMainForm &m;
};

// The context object bounds the connection: once it is destroyed the handler is no longer called,
// so the raw pointer captured in it cannot dangle. Wiring the same action twice would run its
// handler twice per click.
template <typename F>
void wire(QAction *action, QObject *context, F handler)
{
    action->setEnabled(true);
    QObject::connect(action, &QAction::triggered, context, handler);
}

} // namespace

TYearForm *CreateYearForm(TMainForm &main)
{
    auto *year = new TYearForm(&main);
    // The handler is stored in main itself, so the captured reference cannot outlive the window.
    // The context is filled anew at each call and so carries the date, look and settings of that
    // moment.
    main.setAnnualHandler([&main, year] {
        CalendarDocument &doc = main.doc();
        int opacity = main.transparency();
        YearContext context;
        context.settings = &doc.S;
        context.schedule = &doc.Schedule;
        context.currentDate = doc.CurrentDate;
        context.fromYear = doc.PrintJob.FromYear;
        context.maximized = main.isMaximized();
        // The annual window works on this local copy of the opacity. The pointer stays valid
        // because exec() blocks until the window closes; afterwards a changed value, say 255
        // turned into 235, is handed back to the main window.
        context.opacity = &opacity;
        year->prepare(context);
        year->exec();
        if (opacity != main.transparency())
            main.setTransparency(opacity);
    });
    return year;
}

TMsgForm *CreateMsgForm(TMainForm &main)
{
    auto link = std::make_unique<TMainFormLink>(main);
    // The raw pointer is taken before the unique_ptr is moved from. Handing over ownership leaves
    // the object at its address, so the form and the file commands can both go on using it.
    TMainLink *l = link.get();
    auto *form = new TMsgForm(l, main.doc().Store, &main);
    form->adoptLink(std::move(link));
    auto *commands = new TEventFileCommands(l, form, form);
    // The grid draws the events of the store just opened.
    main.setEventList(main.doc().monthEvents());

    wire(main.MEditMsgs, form, [form] { form->MEditMsgsClick(); });
    wire(main.MEditFindDate, form, [form] { form->MEditFindDateClick(); });
    wire(main.MEditFindText, form, [form] { form->MEditFindTextClick(); });
    wire(main.MFileNew, commands, [commands] { commands->MFileNewClick(); });
    wire(main.MFileOpen, commands, [commands] { commands->MFileOpenClick(); });
    wire(main.MFileIni, commands, [commands] { commands->MFileIniClick(); });
    wire(main.MFileMerge, commands, [commands] { commands->MFileMergeClick(); });
    wire(main.MFileSave, commands, [commands] { commands->MFileSaveClick(); });
    wire(main.MFileSaveAs, commands, [commands] { commands->MFileSaveAsClick(); });
    AttachIcsCommands(main);
    QObject::connect(&main, &TMainForm::dayDoubleClicked, form, &TMsgForm::dgCalDblClick);

    // The grid's record menu.
    auto *popNewRecord = new QAction(QStringLiteral("&New Record"), main.dgCal);
    popNewRecord->setObjectName(QStringLiteral("popNewRecord"));
    auto *popEditRecord = new QAction(QStringLiteral("&Edit Record"), main.dgCal);
    popEditRecord->setObjectName(QStringLiteral("popEditRecord"));
    QObject::connect(popNewRecord, &QAction::triggered, form, [form] { form->popNewRecordClick(); });
    QObject::connect(popEditRecord, &QAction::triggered, form, [form] { form->popEditRecordClick(); });
    main.dgCal->addAction(popNewRecord);
    main.dgCal->addAction(popEditRecord);
    // With this policy Qt builds the context menu from the grid's own actions in the order they
    // were added; under the default policy the two actions would not appear.
    main.dgCal->setContextMenuPolicy(Qt::ActionsContextMenu);
    return form;
}

// msgs may be null, in which case there is no cell edit to finish and the document is simply
// closed.
bool EndProgram(TMainForm &main, TMsgForm *msgs)
{
    if (msgs)
        msgs->finishEditing();
    const DocResult closed = main.doc().close();
    if (!closed.ok)
        Dialogs::information(nullptr, QString::fromLatin1(EventMessageTitle), closed.error);
    return closed.ok;
}

} // namespace Tarnwick
