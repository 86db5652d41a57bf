#include "events/FileCommands.h"

#include "events/EventFile.h"
#include "events/Msgs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace Tarnwick {

namespace {

const QString Title = QString::fromLatin1(EventMessageTitle);

QString cdsStartName(StDate today) { return QStringLiteral("TK") + StDateToYMDString(today); }

QString inFolder(const QString &folder, const QString &name)
{
    return folder.isEmpty() ? name : QDir(folder).filePath(name);
}

} // namespace

QString ToDialogFilter(const QString &pipeFilter)
{
    const QStringList parts = pipeFilter.split(u'|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        const qsizetype paren = description.indexOf(u'(');
        if (paren > 0)
            description = description.left(paren).trimmed();
        QStringList patterns;
        for (const QString &p : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
            const QString pattern = p.trimmed();
            if (pattern == QLatin1String("*.*")) {
                patterns << QStringLiteral("*");
                continue;
            }
            for (const QString &variant : {pattern.toLower(), pattern.toUpper()})
                if (!patterns.contains(variant))
                    patterns << variant;
        }
        out << description + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return out.join(QStringLiteral(";;"));
}

Dialogs::FileDialogSetup NewDialog(const DataLocations &loc)
{
    return {QStringLiteral("Create New Event/Message (.cds) File"), loc.EventFolder,
            ToDialogFilter(QStringLiteral("CDS files (*.cds)|*.CDS|All Files (*.*)|*.*")), 0, QStringLiteral("cds"),
            false};
}

Dialogs::FileDialogSetup OpenDialog(const DataLocations &loc)
{
    return {QStringLiteral("Open Event/Message (.cds) file"), loc.EventFile,
            ToDialogFilter(QStringLiteral("CDS files (*.cds)|*.cds|Ini files (*.ini)| *.ini|All files (*.*)|*.*")), 0,
            QStringLiteral("cds"), false};
}

Dialogs::FileDialogSetup IniDialog(const DataLocations &loc, bool allIniFileSettings)
{
    return {allIniFileSettings ? QStringLiteral("Open Shift Schedule (.ini) File")
                               : QStringLiteral("Open subset of Shift Schedule (.ini) File"),
            inFolder(loc.ScheduleFolder, QFileInfo(loc.ScheduleFile).fileName()),
            ToDialogFilter(QStringLiteral("CDS files (*.cds)| *.cds|Ini files (*.ini)|*.ini|All files (*.*)|*.*")), 1,
            QStringLiteral("ini"), false};
}

Dialogs::FileDialogSetup MergeDialog(const DataLocations &loc)
{
    return {QStringLiteral("Merge Event/Message (.cds) File"), loc.EventFolder,
            ToDialogFilter(QStringLiteral("CDS files (*.cds)|*.CDS")), 0, QStringLiteral("cds"), false};
}

Dialogs::FileDialogSetup SaveAsDialog(const DataLocations &loc, StDate today)
{
    return {QStringLiteral("Save Event/Message (.cds) File As..."), inFolder(loc.EventFolder, cdsStartName(today)),
            ToDialogFilter(QStringLiteral("CDS files (*.cds)| *.cds")), 0, QStringLiteral("cds"), true};
}

Dialogs::FileDialogSetup SaveSelectedDialog(const DataLocations &loc, StDate today)
{
    return {QStringLiteral("Save CDS File As..."), inFolder(loc.EventFolder, cdsStartName(today)),
            ToDialogFilter(QStringLiteral("CDS files (*.cds)| *.cds")), 0, QStringLiteral("cds"), true};
}

QString ChosenName(const QString &name) { return QDir::cleanPath(QFileInfo(name).absoluteFilePath()); }

QString FolderOf(const QString &path) { return QFileInfo(path).absolutePath(); }

bool HasExtension(const QString &name, const QString &extension)
{
    return name.endsWith(extension, Qt::CaseInsensitive) && QFileInfo(name).fileName().size() >= extension.size();
}

bool SameFile(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty())
        return ca == cb;
    return ChosenName(a) == ChosenName(b);
}

// ---------------------------------------------------------------- the commands

TEventFileCommands::TEventFileCommands(TMainLink *main, TMsgForm *msgs, QObject *parent)
    : QObject(parent), m_main(main), m_msgs(msgs)
{
}

void TEventFileCommands::message(const QString &text) { Dialogs::information(m_main->mainWidget(), Title, text); }

bool TEventFileCommands::ask(const QString &text, bool defaultYes)
{
    return Dialogs::confirm(m_main->mainWidget(), Title, text, defaultYes);
}

void TEventFileCommands::leaveStore()
{
    m_msgs->finishEditing();
    m_msgs->closeRepeatWindow();
}

bool TEventFileCommands::switchTo(const QString &path, SwitchMode mode)
{
    EventStore &store = m_main->eventStore();
    QString error;
    // Read the new file before letting go of the one in use.
    std::vector<EventRecord> probe;
    if (mode == SwitchMode::Open && !EventFile::read(path, probe, &error)) {
        message(error);
        return false;
    }
    probe.clear();
    leaveStore();
    EventStore::SuspendedUpdates quiet(store);
    const QString previous = store.fileName();
    if (!store.close(&error)) {
        message(error);
        return false;
    }
    if (mode == SwitchMode::Open) {
        if (!store.openFile(path, &error)) {
            message(error);
            // Back to the file just written, so something stays in use.
            if (previous.isEmpty() || !store.openFile(previous)) {
                store.setFileName(previous);
                store.createEmpty();
            }
            m_main->locations().EventFile = store.fileName();
            return false;
        }
    } else {
        store.setFileName(path);
        store.createEmpty();
    }
    return true;
}

void TEventFileCommands::finishSwitch()
{
    m_msgs->UpdateTkList();
    m_msgs->setCaption();
}

void TEventFileCommands::MFileNewClick()
{
    QString name = Dialogs::chooseFile(m_main->mainWidget(), NewDialog(m_main->locations()));
    if (name.isEmpty())
        return;
    name = ChosenName(name);
    DataLocations &loc = m_main->locations();
    EventStore &store = m_main->eventStore();
    const StDate today = TodayStDate();
    loc.EventFolder = FolderOf(name);
    if (QFileInfo::exists(name)) {
        const QString shortName = QFileInfo(name).fileName();
        if (EventFile::isReadOnly(name)) {
            message(QStringLiteral("File: ") + shortName + QStringLiteral(" is Read-Only"));
            return;
        }
        if (!ask(shortName + QStringLiteral(" exists! Overwrite?"), false))
            return;
        leaveStore();
        EventStore::SuspendedUpdates quiet(store);
        QString error;
        // The events in memory go to the backup; without it nothing is overwritten.
        if (!store.saveToFile(BackupFileName(name, today), &error)) {
            message(error);
            return;
        }
        // The new file holds only its creation marker; the store takes it up
        // without writing the file it leaves (its unsaved changes are in the backup).
        if (!EventFile::write(name, {CreationMarker(name, today)}, EvtRptName, &error)
            || !store.openFile(name, &error)) {
            message(error);
            return;
        }
        loc.EventFile = name;
        quiet.resume();
        finishSwitch();
    } else {
        if (!switchTo(name, SwitchMode::Create)) {
            m_main->repaintMonthGrid();
            return;
        }
        loc.EventFile = name;
        store.insertRecord(CreationMarker(name, today));
        finishSwitch();
    }
    m_main->repaintMonthGrid();
    m_main->focusMonthGrid();
}

bool TEventFileCommands::openEventFile(const QString &name)
{
    DataLocations &loc = m_main->locations();
    EventStore &store = m_main->eventStore();
    if (QFileInfo::exists(name)) {
        if (switchTo(name, SwitchMode::Open)) {
            loc.EventFile = name;
            loc.EventFolder = FolderOf(name);
            finishSwitch();
        }
        return true;
    }
    if (!ask(QStringLiteral("File does not exist! Create new file?"), true))
        return false;
    const QString previous = store.fileName();
    if (!switchTo(name, SwitchMode::Create))
        return true;
    store.insertRecord(CreationMarker(name, TodayStDate()));
    QString error;
    if (!store.saveToFile(name, &error)) {
        // The new file could not be made: the file in use stays in use.
        message(error);
        if (previous.isEmpty() || !store.openFile(previous)) {
            store.setFileName(previous);
            store.createEmpty();
        }
        finishSwitch();
        return true;
    }
    loc.EventFile = name;
    loc.EventFolder = FolderOf(name);
    finishSwitch();
    return true;
}

bool TEventFileCommands::loadSchedule(const QString &name)
{
    // A file that cannot be read does not become the schedule file, which
    // Save Settings would otherwise write over.
    if (!m_main->loadSettings(name, m_main->settings().AllIniFileSettings))
        return false;
    DataLocations &loc = m_main->locations();
    loc.ScheduleFile = name;
    loc.ScheduleFolder = FolderOf(name);
    // An all-settings load may have changed the mode the values take effect in.
    m_main->applySettings(m_main->settings().AllIniFileSettings);
    return true;
}

void TEventFileCommands::afterOpen()
{
    if (m_msgs->isVisible()) {
        m_msgs->gotoDate(m_main->currentDate());
        m_msgs->dbgEvents->setFocus();
    }
    m_main->repaintMonthGrid();
    m_main->focusMonthGrid();
}

void TEventFileCommands::MFileOpenClick()
{
    QString name = Dialogs::chooseFile(m_main->mainWidget(), OpenDialog(m_main->locations()));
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
    QString name = Dialogs::chooseFile(m_main->mainWidget(),
                                       IniDialog(m_main->locations(), m_main->settings().AllIniFileSettings));
    if (!name.isEmpty()) {
        name = ChosenName(name);
        if (HasExtension(name, QStringLiteral(".ini"))) {
            if (loadSchedule(name))
                m_main->layoutHeader();
        } else if (HasExtension(name, QStringLiteral(".cds"))) {
            if (!openEventFile(name))
                return;
        }
    }
    m_main->repaintMonthGrid();
    m_main->focusMonthGrid();
}

void TEventFileCommands::MFileMergeClick()
{
    DataLocations &loc = m_main->locations();
    EventStore &store = m_main->eventStore();
    if (EventFile::isReadOnly(loc.EventFile) || store.fileName().isEmpty()) {
        message(QStringLiteral("Cannot merge into a read-only file!"));
        return;
    }
    QString name = Dialogs::chooseFile(m_main->mainWidget(), MergeDialog(loc));
    if (name.isEmpty())
        return;
    name = ChosenName(name);
    if (!HasExtension(name, QStringLiteral(".cds"))) {
        message(QStringLiteral("Only Event/Message (.cds) files"));
        return;
    }
    loc.EventFolder = FolderOf(store.fileName());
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
            QApplication::restoreOverrideCursor();
            message(error);
        } else {
            MergeEvents(store, records, name, TodayStDate(), notes.extras);
            // Merged events are written at once; the store then reloads its file.
            if (!store.close(&error))
                message(error);
            else if (!store.open(&error))
                message(error);
            m_msgs->UpdateTkList();
            m_msgs->ShowMsgForm();
            m_msgs->setCaption();
            QApplication::restoreOverrideCursor();
        }
    }
    quiet.resume();
    m_msgs->gotoDate(TodayStDate());
    m_main->repaintMonthGrid();
}

void TEventFileCommands::MFileSaveClick()
{
    EventStore &store = m_main->eventStore();
    if (store.fileName().isEmpty()) {
        // The event file could not be read at start; nothing may overwrite it.
        message(QStringLiteral("No event file is in use: use Save As..."));
        return;
    }
    if (EventFile::isReadOnly(store.fileName())) {
        message(QStringLiteral("File is Read-Only!"));
        return;
    }
    QString error;
    m_msgs->finishEditing(); // what is typed in the table is saved too
    bool ok;
    {
        EventStore::SuspendedUpdates quiet(store);
        ok = store.close(&error) && store.open(&error);
    }
    if (!ok) {
        message(error);
        return;
    }
    message(QStringLiteral("File: \"") + JustName(store.fileName()) + QStringLiteral("\"  saved!"));
}

void TEventFileCommands::MFileSaveAsClick()
{
    DataLocations &loc = m_main->locations();
    EventStore &store = m_main->eventStore();
    const StDate today = TodayStDate();
    QString name = Dialogs::chooseFile(m_main->mainWidget(), SaveAsDialog(loc, today));
    if (!name.isEmpty()) {
        name = ChosenName(name);
        loc.EventFolder = FolderOf(name);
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
            if (!QFile::copy(name, copy)) {
                message(QStringLiteral("Unable to write ") + copy);
                return;
            }
        }
        leaveStore();
        EventStore::SuspendedUpdates quiet(store);
        const QString previous = store.fileName();
        ok = store.saveToFile(name, &error);
        if (ok && !store.close(&error)) {
            // The previous file could not take its changes: it stays in use.
            ok = false;
        }
        if (ok) {
            ok = store.openFile(name, &error);
            if (!ok && !store.openFile(previous)) {
                store.setFileName(previous);
                store.createEmpty();
            }
        }
        if (ok) {
            loc.EventFile = name;
            store.insertRecord(CreationMarker(name, today));
        }
        quiet.resume();
        m_msgs->UpdateTkList();
        if (!ok)
            message(error);
    }
    m_msgs->setCaption();
    m_main->focusMonthGrid();
}

} // namespace Tarnwick
