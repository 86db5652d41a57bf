#include "calendar/MainEvents.h"

#include "calendar/Main.h"
#include "calendar/MonthWidgets.h"
#include "events/FileCommands.h"
#include "events/Msgs.h"
#include "gui/Dialogs.h"

#include <QAction>

namespace {

// The main window as the messages window and the file commands see it.
class TMainFormLink : public TMainLink {
public:
    explicit TMainFormLink(TMainForm &main) : m(main) {}

    QWidget *mainWidget() override { return &m; }
    Settings &settings() override { return m.S; }
    DataLocations &locations() override { return m.Loc; }
    StDate currentDate() const override { return m.CurrentDate; }
    bool mainMaximized() const override { return m.isMaximized(); }
    int mainTransparency() const override { return m.transparency(); }
    void setEventList(const QList<TKListRec> &list) override { m.setEventList(list); }
    void focusMonthGrid() override { m.dgCal->setFocus(); }
    void repaintMonthGrid() override { m.dgCal->update(); }
    void msgFormResized(int width, int height, int colDate, int colMsg, int colPri) override
    {
        m.Store.MsgFormWidth = width;
        m.Store.MsgFormHeight = height;
        m.Store.MsgFormColWidthDate = colDate;
        m.Store.MsgFormColWidthMsg = colMsg;
        m.Store.MsgFormColWidthPri = colPri;
        m.MsgFormResized = true;
    }
    bool loadSettings(const QString &path, bool allSettings) override
    {
        QString error;
        if (::LoadSettings(path, m.S, allSettings, &error, m.Options.LegacyImageSwitch))
            return true;
        if (!error.isEmpty())
            Dialogs::information(&m, QString::fromLatin1(ProgramTitle), error);
        return false;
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

template <typename F>
void wire(QAction *action, QObject *context, F handler)
{
    action->setEnabled(true);
    QObject::connect(action, &QAction::triggered, context, handler);
}

} // namespace

TMsgForm *CreateMsgForm(TMainForm &main)
{
    auto link = std::make_unique<TMainFormLink>(main);
    TMainLink *l = link.get();
    auto *form = new TMsgForm(l, main.Store, &main);
    form->adoptLink(std::move(link));
    auto *commands = new TEventFileCommands(l, form, form);

    // Every later move to another month rebuilds the list from the store.
    main.updateTkList = [form](StDate currentDate) { return form->UpdateTkListFor(currentDate); };

    wire(main.MEditMsgs, form, [form] { form->MEditMsgsClick(); });
    wire(main.MEditFindDate, form, [form] { form->MEditFindDateClick(); });
    wire(main.MEditFindText, form, [form] { form->MEditFindTextClick(); });
    wire(main.MFileNew, commands, [commands] { commands->MFileNewClick(); });
    wire(main.MFileOpen, commands, [commands] { commands->MFileOpenClick(); });
    wire(main.MFileIni, commands, [commands] { commands->MFileIniClick(); });
    wire(main.MFileMerge, commands, [commands] { commands->MFileMergeClick(); });
    wire(main.MFileSave, commands, [commands] { commands->MFileSaveClick(); });
    wire(main.MFileSaveAs, commands, [commands] { commands->MFileSaveAsClick(); });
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
    main.dgCal->setContextMenuPolicy(Qt::ActionsContextMenu);
    return form;
}
