#pragma once
// The File menu's event file commands (New, Open, Ini File, Merge, Save,
// Save As) and the plain rules they follow: dialog set-ups, backup and
// numbered copy names, which names count as event or schedule files.
#include "core/DayNumbers.h"
#include "core/Startup.h"
#include "events/CalendarDocument.h"
#include "events/EventAccess.h"
#include "events/MainHost.h"
#include "gui/Dialogs.h"

#include <QObject>
#include <QString>
#include <functional>

namespace Tarnwick {
using namespace Core;

class TMsgForm;

// "CDS files (*.cds)|*.CDS|All Files (*.*)|*.*" as a file dialog filter: each
// description keeps its text, its patterns are those of the pair in both
// cases (names on this system are case-sensitive), "*.*" means every file.
QString ToDialogFilter(const QString &pipeFilter);

// The dialogs of the commands, set up from the data locations.
Gui::Dialogs::FileDialogSetup NewDialog(const DataLocations &loc);
Gui::Dialogs::FileDialogSetup OpenDialog(const DataLocations &loc);
Gui::Dialogs::FileDialogSetup IniDialog(const DataLocations &loc, bool allIniFileSettings);
Gui::Dialogs::FileDialogSetup MergeDialog(const DataLocations &loc);
Gui::Dialogs::FileDialogSetup SaveAsDialog(const DataLocations &loc, StDate today);
// The messages window's "Save selected records" dialog.
Gui::Dialogs::FileDialogSetup SaveSelectedDialog(const DataLocations &loc, StDate today);

// A dialog's answer made absolute and clean.
QString ChosenName(const QString &name);
// The question for a record changed both here and by another program.
QString BothChangedQuestion(const EventRecord &ours, const EventRecord &theirs);
QString FolderOf(const QString &path);
// name ends in extension (".cds", ".ini"), case ignored: "x.CDS" yes, "x.cds.bak" no.
bool HasExtension(const QString &name, const QString &extension);

class TEventFileCommands : public QObject {
    Q_OBJECT
public:
    TEventFileCommands(CalendarDocument *document, MainWindowHost *host, TMsgForm *msgs, QObject *parent = nullptr);
    ~TEventFileCommands() override;

    void MFileNewClick();
    void MFileOpenClick();
    void MFileIniClick();
    void MFileMergeClick();
    void MFileSaveClick();
    void MFileSaveAsClick();

private:
    enum class SwitchMode { Open, Create };
    // Closes the store (writing its file when changed) and puts it on path,
    // as one change through the document (a new file gets its creation
    // marker). A file that cannot be read, or a close that cannot write,
    // leaves the file in use in use; false then, with the message shown.
    bool switchTo(const QString &path, SwitchMode mode);
    // The steps of switchTo inside the document's change; changed says
    // whether the store changed at all.
    bool switchStore(EventStore &store, const QString &path, SwitchMode mode, bool &changed);
    void finishSwitch();
    // Before the store is written or another file takes it: the table's
    // editing ends and the repeat window closes.
    void leaveStore();
    // Open step 2: an event file chosen in Open or Ini File. False when the
    // command must end at once (creation declined).
    bool openEventFile(const QString &path);
    // False when the file could not be read (the message is shown): the
    // schedule in use stays in use.
    bool loadSchedule(const QString &path);
    void useEventFile(const QString &file);
    void useEventFolder(const QString &folder);
    void afterOpen();
    void message(const QString &text);
    // What the last write took in from the file on disk that another
    // program had changed; empty when nothing.
    QString diskChangesText(const QString &file);
    void tellDiskChanges(const QString &file);
    bool ask(const QString &text, bool defaultYes);

    CalendarDocument *m_doc;
    MainWindowHost *m_host;
    TMsgForm *m_msgs;
};

} // namespace Tarnwick
