#include "calendar/Program.h"

#include "annual/Year.h"
#include "calendar/IcsWindow.h"
#include "calendar/Main.h"
#include "calendar/MonthWidgets.h"
#include "events/FileCommands.h"
#include "events/Msgs.h"
#include "gui/Dialogs.h"
#include "printing/PrintHost.h"
#include "printing/PrintMenu.h"
#include "printing/PrintSetup.h"

#include <QAction>

using namespace Core;

namespace Tarnwick {

namespace {

template <typename F>
void wire(QAction *action, QObject *context, F handler)
{
    action->setEnabled(true);
    QObject::connect(action, &QAction::triggered, context, handler);
}

// What the print commands ask of the main window.
class MainPrintHost : public PrintHost {
public:
    MainPrintHost(TMainForm &form, TMsgForm &messages) : m_form(form), m_messages(messages) {}
    bool isMaximized() const override { return m_form.isMaximized(); }
    int gridHeight() const override { return PrintGridHeightOfWindow(m_form.height()); }
    int screenPixelsPerInch() const override { return m_form.logicalDpiY() > 0 ? m_form.logicalDpiY() : 96; }
    int transparency() const override { return m_form.transparency(); }
    void hideMessages() override
    {
        if (m_messages.isVisible())
            m_messages.hide();
    }
    void postEdits() override { m_messages.finishEditing(); }

private:
    TMainForm &m_form;
    TMsgForm &m_messages;
};

} // namespace

TarnwickProgram::TarnwickProgram(const StartupOptions &options, const QString &programPath,
                                 const DataFolderCandidates &candidates)
    : m_doc(CalendarDocument::located(options, programPath, candidates)), m_main(std::make_unique<TMainForm>(m_doc.get()))
{
}

// The windows go before the document they show.
TarnwickProgram::~TarnwickProgram() { m_main.reset(); }

bool TarnwickProgram::started() const { return m_main->started(); }

void TarnwickProgram::open(StDate today)
{
    // A file that cannot be read is the messages window's first message.
    (void)m_doc->open(today);
    createMessages();
    attachPrinting();
    createAnnual();
}

void TarnwickProgram::createMessages()
{
    TMainForm &main = *m_main;
    auto *form = new TMsgForm(m_doc.get(), &main, &main);
    m_msgs = form;
    auto *commands = new TEventFileCommands(m_doc.get(), &main, form, form);

    wire(main.MEditMsgs, form, [form] { form->MEditMsgsClick(); });
    wire(main.MEditFindDate, form, [form] { form->MEditFindDateClick(); });
    wire(main.MEditFindText, form, [form] { form->MEditFindTextClick(); });
    wire(main.MFileNew, commands, [commands] { commands->MFileNewClick(); });
    wire(main.MFileOpen, commands, [commands] { commands->MFileOpenClick(); });
    wire(main.MFileIni, commands, [commands] { commands->MFileIniClick(); });
    wire(main.MFileMerge, commands, [commands] { commands->MFileMergeClick(); });
    wire(main.MFileSave, commands, [commands] { commands->MFileSaveClick(); });
    wire(main.MFileSaveAs, commands, [commands] { commands->MFileSaveAsClick(); });
    AttachIcsCommands(main, [form] { form->finishEditing(); });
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
}

void TarnwickProgram::attachPrinting()
{
    m_printHost = std::make_unique<MainPrintHost>(*m_main, *m_msgs);
    TMainForm &form = *m_main;
    m_print = AttachPrintCommands(*m_doc, *m_printHost, form,
                                  {form.MFile, form.MFilePrintOpt, form.MFilePrintSetup, form.MFilePageSetup,
                                   form.MFilePrint});
}

void TarnwickProgram::createAnnual()
{
    // Made once, shown modally by bAnnual and F2/F3/F9/F10.
    Annual::TYearForm *year = new Annual::TYearForm(m_doc.get(), m_main.get(), m_main.get());
    m_annual = year;
    m_main->setAnnualHandler([year] { year->run(); });
}

bool TarnwickProgram::end()
{
    if (m_msgs)
        m_msgs->finishEditing();
    const DocResult closed = m_doc->close();
    if (!closed.ok)
        Gui::Dialogs::information(nullptr, QString::fromLatin1(EventMessageTitle), closed.error);
    return closed.ok;
}

} // namespace Tarnwick
