/*
 * Runs the commands that create, open, merge and save event files, and builds the file dialogs and
 * questions they use. A command picks a path, ends edits in progress, suspends the store's display
 * updates and changes the store inside the document's changeEvents(). Opening a file, and creating
 * one under an unused name, share switchStore(), which falls back to the previous file when the
 * new one cannot be opened. The filter and the caption of the messages window are set once the
 * store has settled.
 */
#include "events/FileCommands.h"

#include "core/FormatSettings.h"
#include "events/EventFile.h"
#include "events/Msgs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Core;

namespace Tarnwick {

namespace {

const QString Title = QString::fromLatin1(EventMessageTitle);

QString cdsStartName(StDate today) { return QStringLiteral("TK") + StDateToYMDString(today); }

QString inFolder(const QString &folder, const QString &name)
{
    return folder.isEmpty() ? name : QDir(folder).filePath(name);
}

} // namespace

// Turns pairs of description and patterns into Qt's filter syntax. "CDS files (*.cds)|*.CDS|All
// Files (*.*)|*.*" becomes "CDS files (*.cds *.CDS);;All Files (*)".
QString ToDialogFilter(const QString &pipeFilter)
{
    const QStringList parts = pipeFilter.split(u'|');
    QStringList out;
    // Parts are taken two at a time; a last description without patterns is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        // The patterns quoted in the description are cut off, since the real ones are appended
        // below. A parenthesis at position 0 stays, because cutting there would leave no
        // description.
        const qsizetype paren = description.indexOf(u'(');
        if (paren > 0)
            description = description.left(paren).trimmed();
        QStringList patterns;
        for (const QString &p : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
            const QString pattern = p.trimmed();
            // Matched as a plain wildcard, *.* leaves out names without a dot; * covers them.
            if (pattern == QLatin1String("*.*")) {
                patterns << QStringLiteral("*");
                continue;
            }
            // Both spellings are listed because matching can be case-sensitive. The contains()
            // test drops the second one when a pattern has no letters.
            for (const QString &variant : {pattern.toLower(), pattern.toUpper()})
                if (!patterns.contains(variant))
                    patterns << variant;
        }
        out << description + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return out.join(QStringLiteral(";;"));
}

Gui::Dialogs::FileDialogSetup NewDialog(const DataLocations &loc)
{
    return {QStringLiteral("Create New Event/Message (.cds) File"), loc.EventFolder,
            ToDialogFilter(QStringLiteral("CDS files (*.cds)|*.CDS|All Files (*.*)|*.*")), 0, QStringLiteral("cds"),
            false};
}

Gui::Dialogs::FileDialogSetup OpenDialog(const DataLocations &loc)
{
    return {QStringLiteral("Open Event/Message (.cds) file"), loc.EventFile,
            ToDialogFilter(QStringLiteral("CDS files (*.cds)|*.cds|Ini files (*.ini)| *.ini|All files (*.*)|*.*")), 0,
            QStringLiteral("cds"), false};
}

// Of ScheduleFile just the file name is used, placed in ScheduleFolder, so a folder inside
// ScheduleFile has no effect. With ScheduleFolder empty the bare name is left.
Gui::Dialogs::FileDialogSetup IniDialog(const DataLocations &loc, bool allIniFileSettings)
{
    return {allIniFileSettings ? QStringLiteral("Open Shift Schedule (.ini) File")
                               : QStringLiteral("Open subset of Shift Schedule (.ini) File"),
            inFolder(loc.ScheduleFolder, QFileInfo(loc.ScheduleFile).fileName()),
            ToDialogFilter(QStringLiteral("CDS files (*.cds)| *.cds|Ini files (*.ini)|*.ini|All files (*.*)|*.*")), 1,
            QStringLiteral("ini"), false};
}

Gui::Dialogs::FileDialogSetup MergeDialog(const DataLocations &loc)
{
    return {QStringLiteral("Merge Event/Message (.cds) File"), loc.EventFolder,
            ToDialogFilter(QStringLiteral("CDS files (*.cds)|*.CDS")), 0, QStringLiteral("cds"), false};
}

Gui::Dialogs::FileDialogSetup SaveAsDialog(const DataLocations &loc, StDate today)
{
    return {QStringLiteral("Save Event/Message (.cds) File As..."), inFolder(loc.EventFolder, cdsStartName(today)),
            ToDialogFilter(QStringLiteral("CDS files (*.cds)| *.cds")), 0, QStringLiteral("cds"), true};
}

Gui::Dialogs::FileDialogSetup SaveSelectedDialog(const DataLocations &loc, StDate today)
{
    return {QStringLiteral("Save CDS File As..."), inFolder(loc.EventFolder, cdsStartName(today)),
            ToDialogFilter(QStringLiteral("CDS files (*.cds)| *.cds")), 0, QStringLiteral("cds"), true};
}

QString BothChangedQuestion(const EventRecord &ours, const EventRecord &theirs)
{
    const auto shownRecord = [](const EventRecord &r) {
        return (r.date == BadDate ? QString() : StDateToText(r.date) + QStringLiteral(" ")) + u'"' + r.msg
            + QStringLiteral("\" (priority ") + r.pri + u')';
    };
    // Both texts go into one arg() call, which fills the places in a single pass. With two chained
    // calls, a message containing "%2" would itself be filled in.
    return QStringLiteral("Another program changed an event that was changed here too.\nHere: %1\nThere: %2\n"
                          "Keep the one made here? No keeps the other program's.")
        .arg(shownRecord(ours), shownRecord(theirs));
}

// Gives an absolute path with "." and ".." folded away. Symbolic links are not resolved and the
// file need not exist, so names for new files work too.
QString ChosenName(const QString &name) { return QDir::cleanPath(QFileInfo(name).absoluteFilePath()); }

QString FolderOf(const QString &path) { return QFileInfo(path).absolutePath(); }

// Case is ignored, and a file called just ".cds" counts as having that extension.
bool HasExtension(const QString &name, const QString &extension)
{
    return name.endsWith(extension, Qt::CaseInsensitive) && QFileInfo(name).fileName().size() >= extension.size();
}

// ---------------------------------------------------------------- the commands

TEventFileCommands::TEventFileCommands(CalendarDocument *document, MainWindowHost *host, TMsgForm *msgs,
                                       QObject *parent)
    : QObject(parent), m_doc(document), m_host(host), m_msgs(msgs)
{
    // Every write of the event file may meet a record that another program
    // changed too; the user picks the version that stays.
    m_doc->setAskChangedOnBothSides([this](const EventRecord &ours, const EventRecord &theirs) {
        // Yes, which is also the default, returns true and stands for the record made here.
        return ask(BothChangedQuestion(ours, theirs), true);
    });
}

// The callback set in the constructor captures this, so it has to be taken back before the object
// goes; a later write of the document would otherwise call into a destroyed object.
TEventFileCommands::~TEventFileCommands() { m_doc->setAskChangedOnBothSides({}); }

void TEventFileCommands::useEventFile(const QString &file)
{
    // The whole set of locations is copied, changed in one field and set again, so the other paths
    // keep their values.
    DataLocations loc = m_doc->locations();
    loc.EventFile = file;
    m_doc->setLocations(loc);
}

void TEventFileCommands::useEventFolder(const QString &folder)
{
    DataLocations loc = m_doc->locations();
    loc.EventFolder = folder;
    m_doc->setLocations(loc);
}

void TEventFileCommands::message(const QString &text) { Gui::Dialogs::information(m_host->hostWidget(), Title, text); }

QString TEventFileCommands::diskChangesText(const QString &file)
{
    const DiskChanges changes = m_doc->takeDiskChanges();
    return changes.any() ? changes.text(file) : QString();
}

void TEventFileCommands::tellDiskChanges(const QString &file)
{
    if (const QString text = diskChangesText(file); !text.isEmpty())
        message(text);
}

bool TEventFileCommands::ask(const QString &text, bool defaultYes)
{
    return Gui::Dialogs::confirm(m_host->hostWidget(), Title, text, defaultYes);
}

// Has to run before the store is closed or replaced, so that an edit in progress ends while the
// file it belongs to is still in use.
void TEventFileCommands::leaveStore()
{
    m_msgs->finishEditing();
    m_msgs->closeRepeatWindow();
}

// Returns whether the store now holds the requested file. Failures are shown to the user here or
// in switchStore(), so callers need no message of their own. Display updates stay suspended until
// the return, which puts a caller's finishSwitch() after them.
bool TEventFileCommands::switchTo(const QString &path, SwitchMode mode)
{
    QString error;
    // Read the new file before letting go of the one in use.
    std::vector<EventRecord> probe;
    if (mode == SwitchMode::Open && !EventFile::read(path, probe, &error)) {
        message(error);
        return false;
    }
    // The trial read was for finding errors early; the store reads the file again itself in
    // openFile().
    probe.clear();
    leaveStore();
    EventStore::SuspendedUpdates quiet(m_doc->events());
    bool ok = false;
    m_doc->changeEvents([&](EventStore &store) {
        // Kept apart from ok, because a switch can fail after the old file was closed, and the
        // document must still learn that the store changed.
        bool changed = false;
        ok = switchStore(store, path, mode, changed);
        return changed;
    });
    return ok;
}

bool TEventFileCommands::switchStore(EventStore &store, const QString &path, SwitchMode mode, bool &changed)
{
    QString error;
    const QString previous = store.fileName();
    // When the old file cannot be closed, changed stays false and the switch ends here with that
    // file still in use.
    if (!store.close(&error)) {
        message(error);
        return false;
    }
    // From here on the old file is closed, so a change is reported even if the new file fails to
    // open.
    changed = true;
    tellDiskChanges(previous);
    if (mode == SwitchMode::Open) {
        if (!store.openFile(path, &error)) {
            message(error);
            // Back to the file just written, so something stays in use.
            if (previous.isEmpty() || !store.openFile(previous)) {
                // Reached when there is no previous file or it cannot be reopened either: the
                // store goes on empty under the old name.
                store.setFileName(previous);
                store.createEmpty();
            }
            // The fallback decided which file is in use, so the location is taken from the store
            // and not from path.
            useEventFile(store.fileName());
            return false;
        }
    } else {
        store.setFileName(path);
        store.createEmpty();
        // The marker goes into the store; openEventFile() follows this with writeOwnFile() to put
        // the new file on disk.
        store.insertRecord(CreationMarker(path, TodayStDate()));
    }
    return true;
}

// The change itself was announced by the document: the messages window
// shows all rows of the file now in use.
void TEventFileCommands::finishSwitch()
{
    m_msgs->cdsEvents->setFiltered(false);
    m_msgs->setCaption();
}

// An existing file is backed up and overwritten directly, while an unused name goes through
// switchTo(). The two differ for the file being left: switchTo() closes it first, the overwrite
// does not.
void TEventFileCommands::MFileNewClick()
{
    QString name = Gui::Dialogs::chooseFile(m_host->hostWidget(), NewDialog(m_doc->locations()));
    if (name.isEmpty())
        return;
    name = ChosenName(name);
    const EventStore &store = m_doc->events();
    const StDate today = TodayStDate();
    // The folder is remembered as soon as a name is chosen, even if the user then declines to
    // overwrite.
    useEventFolder(FolderOf(name));
    if (QFileInfo::exists(name)) {
        const QString shortName = QFileInfo(name).fileName();
        if (EventFile::isReadOnly(name)) {
            message(QStringLiteral("File: ") + shortName + QStringLiteral(" is Read-Only"));
            return;
        }
        if (!ask(shortName + QStringLiteral(" exists! Overwrite?"), false))
            return;
        // Comes before SaveBackup() so that what is being typed is part of the backup.
        leaveStore();
        EventStore::SuspendedUpdates quiet(store);
        QString error;
        // The events in memory go to the backup; without it nothing is overwritten.
        if (!SaveBackup(store, name, today, &error)) {
            message(error);
            return;
        }
        // The new file holds only its creation marker; the store takes it up
        // without writing the file it leaves (its unsaved changes are in the backup).
        if (!EventFile::write(name, {CreationMarker(name, today)}, EvtRptName, &error)
            || !m_doc->changeEvents([&](EventStore &events) { return events.openFile(name, &error); })) {
            message(error);
            return;
        }
        useEventFile(name);
        // Resumed by hand, because the guard would otherwise last until the end of the block,
        // beyond finishSwitch().
        quiet.resume();
        finishSwitch();
    } else {
        if (!switchTo(name, SwitchMode::Create)) {
            // A failed switch may have closed and reopened the previous file, so the grid is
            // painted again here too.
            m_host->repaintGrid();
            return;
        }
        useEventFile(name);
        finishSwitch();
    }
    m_host->repaintGrid();
    m_host->focusGrid();
}

// Returns false just when the user declines to create a missing file. A failure that was already
// shown still returns true, so the menu handlers go on to refresh the windows.
bool TEventFileCommands::openEventFile(const QString &name)
{
    const EventStore &store = m_doc->events();
    if (QFileInfo::exists(name)) {
        if (switchTo(name, SwitchMode::Open)) {
            useEventFile(name);
            useEventFolder(FolderOf(name));
            finishSwitch();
            // Read-only though not marked so: the caption shows it, this says why.
            if (const QString why = EventFile::readOnlyFolderReason(name); !why.isEmpty())
                message(why);
        }
        return true;
    }
    if (!ask(QStringLiteral("File does not exist! Create new file?"), true))
        return false;
    leaveStore();
    bool switched = false, made = false;
    QString error;
    {
        // The inner block ends the suspension before the messages and finishSwitch() below.
        EventStore::SuspendedUpdates quiet(store);
        m_doc->changeEvents([&](EventStore &events) {
            const QString previous = events.fileName();
            bool changed = false;
            switched = switchStore(events, name, SwitchMode::Create, changed);
            // The result tells the document whether the old file was closed, not whether the
            // switch worked; switched carries that.
            if (!switched)
                return changed;
            // Its own file: one that another program made meanwhile is taken in.
            made = events.writeOwnFile(&error);
            if (!made && (previous.isEmpty() || !events.openFile(previous))) {
                // The new file could not be made: the file in use stays in use.
                events.setFileName(previous);
                events.createEmpty();
            }
            return true;
        });
    }
    // switchStore() has already shown the error.
    if (!switched)
        return true;
    // The store is back on its previous file or empty under that name. The locations are left
    // alone, so they do not point to a file that could not be made.
    if (!made) {
        message(error);
        finishSwitch();
        return true;
    }
    useEventFile(name);
    useEventFolder(FolderOf(name));
    finishSwitch();
    return true;
}

bool TEventFileCommands::loadSchedule(const QString &name)
{
    // A file that cannot be read does not become the schedule file, which
    // Save Settings would otherwise write over.
    // The main window makes the settings read take effect.
    const DocResult taken = m_doc->takeScheduleFile(name);
    // A failure without an error text is passed on silently through the return value.
    if (!taken.ok && !taken.error.isEmpty())
        message(taken.error);
    return taken.ok;
}

void TEventFileCommands::afterOpen()
{
    if (m_msgs->isVisible()) {
        m_msgs->gotoDate(m_doc->currentDate());
        m_msgs->dbgEvents->setFocus();
    }
    m_host->repaintGrid();
    m_host->focusGrid();
}

// Chooses by extension between event file and schedule; other names are ignored. A cancelled
// dialog also reaches afterOpen(), while declining to create a file returns at once.
void TEventFileCommands::MFileOpenClick()
{
    QString name = Gui::Dialogs::chooseFile(m_host->hostWidget(), OpenDialog(m_doc->locations()));
    if (!name.isEmpty()) {
        name = ChosenName(name);
        if (HasExtension(name, QStringLiteral(".cds"))) {
            if (!openEventFile(name))
                return;
        } else if (HasExtension(name, QStringLiteral(".ini"))) {
            loadSchedule(name);
        }
    }
    afterOpen();
}

void TEventFileCommands::MFileIniClick()
{
    QString name = Gui::Dialogs::chooseFile(m_host->hostWidget(),
                                       IniDialog(m_doc->locations(), m_doc->settings().AllIniFileSettings));
    if (!name.isEmpty()) {
        name = ChosenName(name);
        if (HasExtension(name, QStringLiteral(".ini"))) {
            loadSchedule(name);
        } else if (HasExtension(name, QStringLiteral(".cds"))) {
            if (!openEventFile(name))
                return;
        }
    }
    // Unlike MFileOpenClick(), this ends without moving the messages window to the current date.
    m_host->repaintGrid();
    m_host->focusGrid();
}

void TEventFileCommands::MFileMergeClick()
{
    const DataLocations &loc = m_doc->locations();
    const EventStore &store = m_doc->events();
    // A store without a file name is refused like a read-only file, since a merge ends by writing
    // the file.
    if (EventFile::isReadOnly(loc.EventFile) || store.fileName().isEmpty()) {
        message(QStringLiteral("Cannot merge into a read-only file!"));
        return;
    }
    QString name = Gui::Dialogs::chooseFile(m_host->hostWidget(), MergeDialog(loc));
    if (name.isEmpty())
        return;
    name = ChosenName(name);
    if (!HasExtension(name, QStringLiteral(".cds"))) {
        message(QStringLiteral("Only Event/Message (.cds) files"));
        return;
    }
    // The remembered folder becomes that of the file merged into, not the one the source was
    // picked from.
    useEventFolder(FolderOf(store.fileName()));
    if (SameFile(name, store.fileName())) {
        message(QStringLiteral("Cannot merge file with itself"));
        return;
    }
    const QString source = QFileInfo(name).fileName();
    const QString target = QFileInfo(store.fileName()).fileName();
    const bool sourceReadOnly = EventFile::isReadOnly(name);
    const QString question = (sourceReadOnly ? QStringLiteral("Merge Read-Only file ") : QStringLiteral("Merge "))
        + source + QStringLiteral(" into ") + target + u'?';
    std::vector<EventRecord> records;
    EventFile::ReadNotes notes;
    QString error;
    // Read ahead of the question because the warning about lost fields needs notes.extras. A file
    // that cannot be read is reported after the user says Yes.
    const bool readable = EventFile::read(name, records, &error, &notes);
    // Said before the question, so that No keeps everything as it is.
    if (const QString lost = readable ? MergeLosesFields(store, notes.extras) : QString(); !lost.isEmpty())
        message(source + QStringLiteral(" has fields that ") + target + QStringLiteral(" holds with another type: ")
                + lost + QStringLiteral(". Their values are not merged."));
    EventStore::SuspendedUpdates quiet(store);
    if (ask(question, true)) {
        leaveStore();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_msgs->hide();
        if (!readable) {
            // Each setOverrideCursor() needs its own restoreOverrideCursor(), so both branches
            // call it. Here it comes before the message, which then shows the normal cursor.
            QApplication::restoreOverrideCursor();
            message(error);
        } else {
            m_doc->changeEvents([&](EventStore &events) {
                // The records are merged in memory first; closing the store then writes them, and
                // opening it reads the result back. The open is skipped if the close fails.
                MergeEvents(events, records, name, TodayStDate(), notes.extras);
                // Merged events are written at once; the store then reloads its file.
                const QString file = events.fileName();
                if (!events.close(&error))
                    message(error);
                else {
                    tellDiskChanges(file);
                    if (!events.open(&error))
                        message(error);
                }
                return true;
            });
            m_msgs->cdsEvents->setFiltered(false);
            m_msgs->ShowMsgForm();
            m_msgs->setCaption();
            QApplication::restoreOverrideCursor();
        }
    }
    // Runs after No as well: updates must be on again before the messages window is moved to
    // today.
    quiet.resume();
    m_msgs->gotoDate(TodayStDate());
    m_host->repaintGrid();
}

void TEventFileCommands::MFileSaveClick()
{
    const EventStore &store = m_doc->events();
    if (store.fileName().isEmpty()) {
        // The event file could not be read at start; nothing may overwrite it.
        message(QStringLiteral("No event file is in use: use Save As..."));
        return;
    }
    if (EventFile::isReadOnly(store.fileName())) {
        const QString why = EventFile::readOnlyFolderReason(store.fileName());
        message(QStringLiteral("File is Read-Only!") + (why.isEmpty() ? QString() : QStringLiteral("\n") + why));
        return;
    }
    QString error;
    m_msgs->finishEditing(); // what is typed in the table is saved too
    bool ok;
    {
        EventStore::SuspendedUpdates quiet(store);
        // Read again as written: what another program wrote meanwhile shows too.
        m_doc->changeEvents([&](EventStore &events) {
            // Comparing revisions reports a change when one took place, even if the close or the
            // open failed partway.
            const quint64 before = events.revision();
            // Closing writes the file and opening reads it again. The && keeps a failed close from
            // being followed by a read that would replace the events not yet written.
            ok = events.close(&error) && events.open(&error);
            return events.revision() != before;
        });
    }
    if (!ok) {
        message(error);
        return;
    }
    // Joined to the success text, so the user gets one message box instead of two.
    const QString taken = diskChangesText(store.fileName());
    message(QStringLiteral("File: \"") + JustName(store.fileName()) + QStringLiteral("\"  saved!")
            + (taken.isEmpty() ? QString() : QStringLiteral("\n") + taken));
}

void TEventFileCommands::MFileSaveAsClick()
{
    const EventStore &store = m_doc->events();
    const StDate today = TodayStDate();
    QString name = Gui::Dialogs::chooseFile(m_host->hostWidget(), SaveAsDialog(m_doc->locations(), today));
    if (!name.isEmpty()) {
        name = ChosenName(name);
        useEventFolder(FolderOf(name));
        QString error;
        bool ok = true;
        if (QFileInfo::exists(name)) {
            if (!ask(QFileInfo(name).fileName() + QStringLiteral(" exists! Overwrite?"), false)) {
                message(QStringLiteral("File NOT overwritten"));
                return;
            }
            // A read-only file is not written; no numbered copy is left behind for it.
            if (EventFile::isReadOnly(name)) {
                message(EventFile::readOnlyMessage(name));
                return;
            }
            // What the overwritten file held is kept under the numbered copy.
            const QString copy = NumberedCopyName(name, [](const QString &p) { return QFileInfo::exists(p); });
            // QFile::copy() does not overwrite an existing target but returns false, so an earlier
            // copy cannot be lost. Without a copy the command stops before the file is touched.
            if (!QFile::copy(name, copy)) {
                message(QStringLiteral("Unable to write ") + copy);
                return;
            }
        }
        leaveStore();
        EventStore::SuspendedUpdates quiet(store);
        // Taken before the change, because the store names the new file once openFile() succeeds,
        // and both the fallback and the final message need the old name.
        const QString previous = store.fileName();
        m_doc->changeEvents([&](EventStore &events) {
            const quint64 before = events.revision();
            // Onto the file in use, what another program wrote to it is taken in first.
            const bool sameFile = SameFile(name, previous);
            // The new file is written while the previous one is still in use, so a failed write
            // leaves the store on it. Closing the previous file and opening the new one follow
            // only on success.
            ok = sameFile ? events.writeOwnFile(&error) : events.saveToFile(name, &error);
            if (ok && !events.close(&error)) {
                // The previous file could not take its changes: it stays in use.
                ok = false;
            }
            if (ok) {
                ok = events.openFile(name, &error);
                // Called without the error argument, so the message below still tells why the new
                // file did not open.
                if (!ok && !events.openFile(previous)) {
                    events.setFileName(previous);
                    events.createEmpty();
                }
            }
            if (ok) {
                useEventFile(name);
                // Inserted after the new file is opened, so the marker lands among its events and
                // not in the previous file.
                events.insertRecord(CreationMarker(name, today));
            }
            return events.revision() != before;
        });
        // Updates are on again before the filter is cleared and a message box can appear.
        quiet.resume();
        m_msgs->cdsEvents->setFiltered(false);
        // On success the changes found on disk are told under the previous name, as closing that
        // file is what met them.
        if (!ok)
            message(error);
        else
            tellDiskChanges(previous);
    }
    // Reached after a cancelled dialog and after a failed save too, so the caption matches
    // whichever file is in use.
    m_msgs->setCaption();
    m_host->focusGrid();
}

} // namespace Tarnwick
