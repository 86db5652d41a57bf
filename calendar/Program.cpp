#include "calendar/Program.h"

#include "annual/Year.h"
#include "calendar/Main.h"
#include "calendar/CalGrid.h"
#include "events/EventGrid.h"
#include "events/FileCommands.h"
#include "events/IcsWindow.h"
#include "events/Msgs.h"
#include "gui/Dialogs.h"
#include "printing/Hours.h"
#include "printing/PrintMenu.h"
#include "printing/PrintSetup.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>

using namespace Core;

namespace Tarnwick {

namespace {

template <typename F>
void wire(QAction *action, QObject *context, F handler)
{
    // The context object bounds the connection's life: Qt drops it when the context is destroyed,
    // so a handler that captured that object's pointer is not called afterwards.
    action->setEnabled(true);
    QObject::connect(action, &QAction::triggered, context, handler);
}

} // namespace

// Members are initialised in the order the header declares them, not in the order of this list.
// m_doc must stay declared ahead of m_main, which is given its pointer here.
TarnwickProgram::TarnwickProgram(const StartupOptions &options, const QString &programPath,
                                 const DataFolderCandidates &candidates)
    : m_doc(CalendarDocument::located(options, programPath, candidates)), m_main(std::make_unique<TMainForm>(m_doc.get()))
{
}

// The windows go before the document they show.
TarnwickProgram::~TarnwickProgram()
{
    m_doc->setAskTakeChangedSchedule({});
    m_doc->setEditInProgress({});
    m_main.reset();
}

bool TarnwickProgram::started() const { return m_main->started(); }

void TarnwickProgram::open(StDate today)
{
    // A file that cannot be read is the messages window's first message.
    (void)m_doc->open(today);
    createMessages();
    attachPrinting();
    createAnnual();
    watchFiles();
}

void TarnwickProgram::watchFiles()
{
    // The document watches its files; the windows ask and tell.
    TMainForm *main = m_main.get();
    const QString title = QString::fromLatin1(ProgramTitle);
    QObject::connect(m_doc.get(), &CalendarDocument::notice, main,
                     [main, title](const QString &text) { Gui::Dialogs::information(main, title, text); });
    m_doc->setAskTakeChangedSchedule([main, title](const QString &path) {
        return Gui::Dialogs::confirm(main, title,
                                     QStringLiteral("Another program changed the schedule file \"%1\". Use its "
                                                    "settings? Settings changed here and not saved are lost then; "
                                                    "No keeps them.")
                                         .arg(QFileInfo(path).fileName()),
                                     false);
    });
    TMsgForm *msgs = m_msgs;
    m_doc->setEditInProgress([msgs] { return msgs->dbgEvents && msgs->dbgEvents->editorOpen(); });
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
    // Ctrl+S in the messages window, where the events are typed, saves as
    // File > Save does (what its cell editor holds first).
    form->addAction(main.MFileSave);
    main.setMessages(form);
    AttachIcsCommands(*m_doc, main, main.MFileImportIcs, main.MFileExportIcs);
    AttachMyDutyExport(*m_doc, main, main.MReportsExportMyDuty);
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
    TMainForm &form = *m_main;
    m_print = AttachPrintCommands(*m_doc, form, form,
                                  {form.MFile, form.MFilePrintOpt, form.MFilePrintSetup, form.MFilePageSetup,
                                   form.MFilePrint});
    // The report prints through the same commands; made once, shown beside the month.
    THoursForm *hours = new THoursForm(*m_doc, *m_print, &form);
    m_hours = hours;
    wire(form.MReportsHours, hours, [hours] { hours->MReportsHoursClick(); });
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
    const QString title = QString::fromLatin1(EventMessageTitle);
    const QString file = m_doc->events().fileName();
    auto tellTakenIn = [&] {
        if (const DiskChanges taken = m_doc->takeDiskChanges(); taken.any())
            Gui::Dialogs::information(nullptr, title, taken.text(file));
    };
    // A write that fails (a full disk, a size limit, a folder gone read-only)
    // is tried again or goes to another file as the user says; only when
    // the user gives up are the events left to the numbered copy, if even
    // that can be written. Unattended (tests), prompts nobody answers take
    // Retry, so a failure that lasts gives up after a few.
    constexpr int UnattendedRetries = 3;
    int unanswered = 0;
    for (;;) {
        const DocResult tried = m_doc->tryClose();
        if (tried.ok) {
            tellTakenIn();
            return true;
        }
        const Gui::Dialogs::Answer answer =
            Gui::Dialogs::Testing::isUnattended() && ++unanswered > UnattendedRetries
            ? Gui::Dialogs::Answer::Cancel
            : Gui::Dialogs::confirmCancel(
                  nullptr, title,
                  tried.error + QStringLiteral("\n\nRetry to write it again, Save As to write the events to another "
                                               "file, or Quit without them."),
                  Gui::Dialogs::Answer::Yes,
                  {QStringLiteral("&Retry"), QStringLiteral("Save &As..."), QStringLiteral("&Quit")});
        if (answer == Gui::Dialogs::Answer::Yes)
            continue;
        if (answer == Gui::Dialogs::Answer::No) {
            QString name = Gui::Dialogs::chooseFile(nullptr, SaveAsDialog(m_doc->locations(), TodayStDate()));
            if (name.isEmpty())
                continue;
            name = ChosenName(name);
            if (QFileInfo::exists(name) && !SameFile(name, file)
                && !Gui::Dialogs::confirm(nullptr, title,
                                          QFileInfo(name).fileName() + QStringLiteral(" exists! Overwrite?"), false))
                continue;
            const DocResult saved = m_doc->closeInto(name);
            if (!saved.ok) {
                Gui::Dialogs::information(nullptr, title, saved.error);
                continue;
            }
            tellTakenIn();
            if (!SameFile(name, file))
                Gui::Dialogs::information(nullptr, title,
                                          QStringLiteral("The events were saved to ") + QDir::toNativeSeparators(name));
            return true;
        }
        // Given up: the numbered copy beside the file, else the changes are lost.
        const DocResult closed = m_doc->close();
        if (!closed.ok)
            Gui::Dialogs::information(nullptr, title, closed.error);
        return closed.ok;
    }
}

} // namespace Tarnwick
