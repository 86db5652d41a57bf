// The File menu's event file commands on a stand-in main window, and the
// plain rules they are built from.
#include "MsgsTestProgram.h"
#include "events/FileCommands.h"
#include "events/Rpt.h"
#include "gui/Dialogs.h"

#include <QHash>
#include <QLineEdit>
#include <QTest>

using namespace Core;

using namespace MsgsTest;

namespace {

// The two records most tests start from, and the default for start(). The expected counts build on
// them: one insert gives three records, while a file made by New holds its creation marker alone,
// so a record count tells which file is loaded.
std::vector<EventRecord> storeEvents()
{
    return {
        {D(10, 3, 2024), QStringLiteral("Meeting"), QStringLiteral("1"), std::nullopt},
        {D(15, 3, 2024), QStringLiteral("Training"), QStringLiteral("1"), std::nullopt},
    };
}

// The comparison is case-sensitive, so "meeting" and "Meeting" are counted apart, which the merge
// test depends on. Counting instead of searching also makes a record that was written twice show
// up as 2.
int countMsg(const std::vector<EventRecord> &records, const QString &msg)
{
    return int(std::count_if(records.begin(), records.end(), [&](const EventRecord &r) { return r.msg == msg; }));
}

using namespace Tarnwick::DataPacket;

// An event file as the other platform may write it: the four fields, then a
// text "cdsEvtNote" (WIDTH 20) and a whole number crewType ("Crew"), values
// by record. Built from the plain packet by hand.
QByteArray extraFieldBytes(const std::vector<EventRecord> &records, const QList<QByteArray> &notes,
                           const QList<int> &crews, quint16 crewType = TypeInt)
{
    // The packet starts with the four ordinary fields and the values already filled in, so the
    // extra fields can simply be appended. Entry i of notes and crews goes to packet record i, so
    // both lists need at least as many entries as there are records.
    Packet p = EventFile::toPacket(records);
    FieldDescriptor note;
    note.name = "cdsEvtNote";
    // The size given here is 1 although the text may be 20 wide: the width travels separately in
    // the WIDTH property, and unknownFieldsKept reads it back through width().
    note.size = 1;
    note.type = TypeZString | VaryingFlag;
    note.properties.append(Property::uint16("WIDTH", 20));
    FieldDescriptor crew;
    crew.name = "Crew";
    // Crew can be built with either of two types under the same name, so that a test can set two
    // files against each other. As a number it has size 4; as text it is described like the note,
    // with a WIDTH of 8.
    crew.size = crewType == TypeInt ? 4 : 1;
    crew.type = crewType == TypeInt ? quint16(TypeInt) : quint16(TypeZString | VaryingFlag);
    if (crewType != TypeInt)
        crew.properties.append(Property::uint16("WIDTH", 8));
    p.fields << note << crew;
    // A record's values are matched to p.fields by position, so each record gets its note first
    // and its crew second, in the order the descriptors were added.
    for (size_t i = 0; i < p.records.size(); ++i) {
        // An empty note is stored as null and not as a text of length zero, because the tests tell
        // a missing value by FieldState::Null.
        p.records[i].fields << (notes[i].isEmpty() ? FieldValue::null() : FieldValue::of(notes[i]));
        // The value has to suit the type chosen above: crew 1 is stored as the integer 1 in a
        // number field and as the text "1" in a text field.
        p.records[i].fields << (crewType == TypeInt ? FieldValue::of(qint64(crews[i]))
                                                    : FieldValue::of(QByteArray::number(crews[i])));
    }
    QByteArray out;
    write(p, out);
    return out;
}

// The current rows of a file as read by the general reader, by message.
QHash<QString, QList<FieldValue>> rowsByMessage(const QString &file, Packet &packet)
{
    // Rows are keyed by message text, and a later row with the same message replaces the earlier
    // one. The files examined this way therefore need distinct messages, and rows.size() counts
    // messages.
    QHash<QString, QList<FieldValue>> out;
    QString reason;
    // A file that cannot be read gives an empty hash, which the callers notice through their check
    // on the number of rows. The packet is handed back as well, since the callers also examine its
    // field descriptors.
    if (!read(fileBytes(file), packet, &reason))
        return out;
    std::vector<QList<FieldValue>> rows;
    currentRows(packet, rows, &reason);
    // The message column is looked up by name, and the row is stored whole, so callers can reach
    // the other values by field index: 0 is the date, and 4 and 5 are the two extra fields of
    // extraFieldBytes.
    const int msg = packet.fieldIndex("cdsEvtMsg");
    for (const QList<FieldValue> &row : rows)
        out.insert(QString::fromLatin1(row[msg].value.toByteArray()), row);
    return out;
}

// Opening with WriteOnly empties an existing file first, so the bytes replace its content
// entirely. A short write counts as failure, and the file is closed when f goes out of scope,
// before the caller continues.
bool writeBytes(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class FileCommandTests : public QObject {
    Q_OBJECT

    std::unique_ptr<TestProgram> link;
    std::unique_ptr<TMsgForm> form;
    // Holds plain pointers to the document, the link and the window. Being declared last, it is
    // also destroyed first if the members are torn down without cleanup().
    std::unique_ptr<TEventFileCommands> cmd;
    // The folder beginTest() returns for the running test. Events.cds is created here, and path()
    // names the other files beside it.
    QString dir;

    // Builds the objects in the order they depend on each other: the link with its event file, the
    // window on the link, then the commands on both. Tests that need a specially written file do
    // these steps themselves, so that the file can be put in place before the window opens.
    void start(const std::vector<EventRecord> &records = storeEvents())
    {
        link = makeLink(dir, QStringLiteral("Events.cds"), records);
        form = openWindow(*link);
        cmd = std::make_unique<TEventFileCommands>(&link->doc, link.get(), form.get());
    }
    QString path(const QString &name) const { return QDir(dir).filePath(name); }
    // The messages window's view of the events; changes go through the document.
    EventView &store() { return *form->cdsEvents; }
    // Adds a record in memory without writing the file, which is how the tests produce unsaved
    // changes. The bookmark leaves the callback through the captured reference and can be passed
    // to remove().
    EventBookmark insert(StDate date, const QString &msg, const QString &pri = QString())
    {
        EventBookmark id = 0;
        link->doc.changeEvents([&](EventStore &events) {
            id = events.insertRecord(date, msg, pri);
            return true;
        });
        return id;
    }
    // Takes the bookmark insert() returned. The callback passes on what deleteRecord() reports, so
    // a deletion that fails is not presented to the document as a change.
    void remove(EventBookmark id)
    {
        link->doc.changeEvents([id](EventStore &events) { return events.deleteRecord(id); });
    }

private slots:
    void init() { dir = beginTest(); }
    void cleanup()
    {
        // The hook may capture the finished test's locals.
        EventFile::Testing::setBeforeCommitHook({});
        // The commands point at the window and the link, and the window was opened on the link, so
        // they go in the reverse order of their making. The folder is given up last, when nothing
        // is left that could still write into it.
        cmd.reset();
        form.reset();
        link.reset();
        endTest();
    }

    // ---- plain rules ----------------------------------------------------

    void eventFileNames_data()
    {
        // The rule looks at the end of the name and ignores case: "X.CDS" passes, "x.cds.bak" does
        // not because another suffix follows, and a file called plain "cds" does not because the
        // dot is part of the extension.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("cds");
        QTest::newRow("lower") << "/a/x.cds" << true;
        QTest::newRow("upper") << "/a/X.CDS" << true;
        QTest::newRow("backup suffix") << "/a/x.cds.bak" << false;
        QTest::newRow("schedule") << "/a/x.ini" << false;
        QTest::newRow("no extension") << "/a/cds" << false;
    }
    void eventFileNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, cds);
        QCOMPARE(HasExtension(name, QStringLiteral(".cds")), cds);
    }

    // The counter is padded to two digits, so 9 gives "-09" and 10 gives "-10". The base name ends
    // at the first dot, not the last: "team.events.cds" becomes "team-01.cds", without the
    // "events" part.
    void numberedCopies_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("counter");
        QTest::addColumn<QString>("copy");
        QTest::newRow("first") << "/d/X.cds" << 1 << "/d/X-01.cds";
        QTest::newRow("ninth") << "/d/X.cds" << 9 << "/d/X-09.cds";
        QTest::newRow("tenth") << "/d/X.cds" << 10 << "/d/X-10.cds";
        QTest::newRow("eleventh") << "/d/X.cds" << 11 << "/d/X-11.cds";
        QTest::newRow("name to the first dot") << "/d/team.events.cds" << 1 << "/d/team-01.cds";
    }
    void numberedCopies()
    {
        QFETCH(QString, chosen);
        QFETCH(int, counter);
        QFETCH(QString, copy);
        QCOMPARE(NumberedCopyCandidate(chosen, counter), copy);
    }

    void firstFreeNumberedCopy()
    {
        // The check for existing files is passed in as a function, so the search can run on a set
        // of names without touching the disk. With 01 and 02 taken, the first free name is 03.
        QSet<QString> existing{QStringLiteral("/d/X-01.cds"), QStringLiteral("/d/X-02.cds")};
        // Captures the set by reference, so names added further down are seen by the second
        // search.
        auto exists = [&](const QString &p) { return existing.contains(p); };
        QCOMPARE(NumberedCopyName(QStringLiteral("/d/X.cds"), exists), QStringLiteral("/d/X-03.cds"));
        // Fills 03 to 09 so that the next free number is 10, where the number grows to two digits
        // of its own and the padding zero has to disappear.
        for (int i = 3; i <= 9; ++i)
            existing.insert(NumberedCopyCandidate(QStringLiteral("/d/X.cds"), i));
        QCOMPARE(NumberedCopyName(QStringLiteral("/d/X.cds"), exists), QStringLiteral("/d/X-10.cds"));
    }

    void dialogSetups()
    {
        // The folders are all different, and each file lies outside its own folder setting, so an
        // expected start path shows which setting it was taken from.
        DataLocations loc;
        loc.EventFolder = QStringLiteral("/ev");
        loc.EventFile = QStringLiteral("/cur/Events.cds");
        loc.ScheduleFolder = QStringLiteral("/sch");
        loc.ScheduleFile = QStringLiteral("/other/Tarnwick.ini");
        const auto n = NewDialog(loc);
        QCOMPARE(n.title, QStringLiteral("Create New Event/Message (.cds) File"));
        // New starts in the event folder without proposing a name, whereas Open below starts on
        // the event file in use, even though that lies in another folder.
        QCOMPARE(n.start, QStringLiteral("/ev"));
        QCOMPARE(n.filter, QStringLiteral("CDS files (*.cds *.CDS);;All Files (*)"));
        const auto o = OpenDialog(loc);
        QCOMPARE(o.title, QStringLiteral("Open Event/Message (.cds) file"));
        QCOMPARE(o.start, QStringLiteral("/cur/Events.cds"));
        QCOMPARE(o.filter, QStringLiteral("CDS files (*.cds *.CDS);;Ini files (*.ini *.INI);;All files (*)"));
        const auto i = IniDialog(loc, true);
        QCOMPARE(i.title, QStringLiteral("Open Shift Schedule (.ini) File"));
        QCOMPARE(IniDialog(loc, false).title, QStringLiteral("Open subset of Shift Schedule (.ini) File"));
        // The start path joins the schedule folder with just the name of the schedule file: "/sch"
        // and "/other/Tarnwick.ini" give "/sch/Tarnwick.ini".
        QCOMPARE(i.start, QStringLiteral("/sch/Tarnwick.ini"));
        QCOMPARE(i.selectedFilter, 1);
        QCOMPARE(i.defaultSuffix, QStringLiteral("ini"));
        QCOMPARE(MergeDialog(loc).title, QStringLiteral("Merge Event/Message (.cds) File"));
        const auto s = SaveAsDialog(loc, D(15, 3, 2024));
        QCOMPARE(s.title, QStringLiteral("Save Event/Message (.cds) File As..."));
        // The proposed name is "TK" followed by year, month and day, so 15 March 2024 gives
        // TK20240315, with no extension in the start path.
        QCOMPARE(s.start, QStringLiteral("/ev/TK20240315"));
        QVERIFY(s.save);
        // Only the folder of the chosen file goes into the backup name; "new" does not appear in
        // it. Two backups made on one day in one folder therefore share a name.
        QCOMPARE(BackupFileName(QStringLiteral("/ev/new.cds"), D(15, 3, 2024)), QStringLiteral("/ev/tkbak20240315.cds"));
    }

    // ---- New ---------------------------------------------------------------

    void newOverExistingFile()
    {
        start();
        const QString before = link->loc().EventFile;
        // Taken before the insert, so the comparison at the end proves that New did not write the
        // unsaved record into the file it left. Here the record goes to the backup; in
        // newToNewName, where no file is overwritten, it is written to the old file instead.
        const QByteArray onDiskBefore = fileBytes(before);
        insert(D(20, 3, 2024), QStringLiteral("Unsaved"), QStringLiteral("1"));
        // The target lies in a folder of its own, so the test can tell that the event folder
        // setting follows the chosen file and that the backup is placed beside the target and not
        // beside the old file.
        const QString sub = path(QStringLiteral("other"));
        QDir().mkpath(sub);
        const QString target = sub + QStringLiteral("/crew.cds");
        QVERIFY(writeEvents(target, {{D(1, 1, 2024), QStringLiteral("Old"), QString(), std::nullopt}}));

        // Declined: nothing changes.
        Gui::Dialogs::Testing::queueFileName(target);
        // No answer is queued, so the overwrite question takes its preselected answer, which must
        // be the one that leaves the file alone.
        cmd->MFileNewClick();
        QCOMPARE(shownTexts(), QStringList{"crew.cds exists! Overwrite?"});
        QCOMPARE(store().fileName(), before);
        QCOMPARE(readEvents(target).size(), size_t(1));

        Gui::Dialogs::Testing::queueFileName(target);
        Gui::Dialogs::Testing::queueAnswer(Gui::Dialogs::Answer::Yes);
        cmd->MFileNewClick();
        // The old record is gone and the file holds nothing but the marker, dated 15 March 2024,
        // the day the tests take as today. Unlike a new name, an existing file is rewritten at
        // once, without waiting for Save.
        const auto created = readEvents(target);
        QCOMPARE(created.size(), size_t(1));
        QCOMPARE(created[0], CreationMarker(target, D(15, 3, 2024)));
        // The events in memory are in the backup beside the chosen file.
        const auto backup = readEvents(sub + QStringLiteral("/tkbak20240315.cds"));
        // The backup is made from memory and not from disk: the two starting records plus the
        // unsaved one make three.
        QCOMPARE(backup.size(), size_t(3));
        QCOMPARE(countMsg(backup, QStringLiteral("Unsaved")), 1);
        // The file left keeps what it held on disk.
        QCOMPARE(fileBytes(before), onDiskBefore);
        QCOMPARE(link->loc().EventFile, target);
        QCOMPARE(link->loc().EventFolder, sub);
        QCOMPARE(store().fileName(), target);
        QCOMPARE(store().recordCount(), 1);
        QCOMPARE(form->windowTitle(), QStringLiteral("crew - 1 record (edit)"));
        // The main window must have been told to repaint its grid and to take the focus back. How
        // often is left open, so the check asks for more than zero.
        QVERIFY(link->GridRepaints > 0 && link->GridFocus > 0);
    }

    void newOverReadOnlyFile()
    {
        start();
        const QString target = path(QStringLiteral("locked.cds"));
        QVERIFY(writeEvents(target, storeEvents()));
        makeReadOnly(target);
        Gui::Dialogs::Testing::queueFileName(target);
        cmd->MFileNewClick();
        // The list holds this one text, so the command stops before it asks whether to overwrite.
        // The file in use stays in use and the target keeps its two records.
        QCOMPARE(shownTexts(), QStringList{"File: locked.cds is Read-Only"});
        QCOMPARE(store().fileName(), link->loc().EventFile);
        QCOMPARE(readEvents(target).size(), size_t(2));
    }

    // A new name is written by the next Save, holding the marker and what came after.
    void newToNewName()
    {
        start();
        insert(D(20, 3, 2024), QStringLiteral("Unsaved"), QStringLiteral("1"));
        const QString first = link->loc().EventFile;
        const QString target = path(QStringLiteral("fresh.cds"));
        Gui::Dialogs::Testing::queueFileName(target);
        cmd->MFileNewClick();
        // New under a name that does not exist leaves the disk alone: the marker is in memory
        // until a Save.
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(countMsg(readEvents(first), QStringLiteral("Unsaved")), 1); // the switch wrote it
        insert(D(21, 3, 2024), QStringLiteral("Later"), QStringLiteral("1"));
        cmd->MFileSaveClick();
        const auto saved = readEvents(target);
        // The marker and the record added after the switch. The records of the file left behind
        // must not come along.
        QCOMPARE(saved.size(), size_t(2));
        QCOMPARE(countMsg(saved, QStringLiteral("Created: fresh.cds")), 1);
        QCOMPARE(shownTexts().last(), QStringLiteral("File: \"fresh\"  saved!"));
    }

    // ---- Open and Ini File ------------------------------------------------------

    void openMissingFile()
    {
        start();
        const QString target = path(QStringLiteral("missing.cds"));
        Gui::Dialogs::Testing::queueFileName(target);
        // The preselected answer here is Yes, so declining has to be queued explicitly.
        Gui::Dialogs::Testing::queueAnswer(Gui::Dialogs::Answer::No);
        cmd->MFileOpenClick();
        QCOMPARE(shownTexts(), QStringList{"File does not exist! Create new file?"});
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(store().recordCount(), 2);

        Gui::Dialogs::Testing::queueFileName(target);
        cmd->MFileOpenClick(); // Yes preselected
        // Read from disk without a Save in between: Open writes the file it creates at once, where
        // New with an unused name waits.
        const auto created = readEvents(target);
        QCOMPARE(created.size(), size_t(1));
        QCOMPARE(created[0].msg, QStringLiteral("Created: missing.cds"));
        QCOMPARE(link->loc().EventFile, target);
        QCOMPARE(store().fileName(), target);
    }

    void openExistingAndUnreadable()
    {
        start();
        // The extension in capitals must still send the file down the path for event files.
        const QString good = path(QStringLiteral("other.CDS"));
        QVERIFY(writeEvents(good, {{D(16, 3, 2024), QStringLiteral("Other"), QStringLiteral("1"), std::nullopt}}));
        insert(D(20, 3, 2024), QStringLiteral("Unsaved"), QStringLiteral("1"));
        const QString first = link->loc().EventFile;
        Gui::Dialogs::Testing::queueFileName(good);
        cmd->MFileOpenClick();
        QCOMPARE(store().fileName(), good);
        QCOMPARE(store().recordCount(), 1);
        // Opening another file writes the pending change to the one being left, so the record is
        // not lost although Save was never called.
        QCOMPARE(countMsg(readEvents(first), QStringLiteral("Unsaved")), 1);
        // The main window's own list must be rebuilt from the new file as well; it held the old
        // file's events before.
        QCOMPARE(link->EventList.size(), 1);
        QCOMPARE(form->windowTitle(), QStringLiteral("other - 1 record (edit)"));

        const QString bad = path(QStringLiteral("garbage.cds"));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("garbage");
        f.close();
        // Drops the texts collected so far, so the count below covers the failed open alone.
        Gui::Dialogs::Testing::clear();
        Gui::Dialogs::Testing::queueFileName(bad);
        cmd->MFileOpenClick();
        QCOMPARE(shownTexts().size(), 1);
        QVERIFY(shownTexts()[0].contains(QStringLiteral("garbage.cds")));
        // A file that cannot be read must leave the view, the stored location and the records all
        // on the file opened before, so that the three still agree.
        QCOMPARE(store().fileName(), good);
        QCOMPARE(link->loc().EventFile, good);
        QCOMPARE(store().recordCount(), 1);
    }

    // A file command closes the repeat window before another file takes the
    // store: none of the open file's events lands in the next one.
    void repeatWindowClosedByFileCommands_data()
    {
        QTest::addColumn<int>("command"); // 0 Open, 1 New, 2 Save As, 3 Ini File with a .cds name, 4 Merge
        QTest::newRow("Open") << 0;
        QTest::newRow("New") << 1;
        QTest::newRow("Save As") << 2;
        QTest::newRow("Ini File, event file") << 3;
        QTest::newRow("Merge") << 4;
    }
    void repeatWindowClosedByFileCommands()
    {
        QFETCH(int, command);
        start();
        const QString other = path(QStringLiteral("other.cds"));
        QVERIFY(writeEvents(other, {{D(16, 3, 2024), QStringLiteral("Other"), QStringLiteral("1"), std::nullopt}}));
        form->ShowMsgForm();
        form->bMultiClick();
        // Row 0 is the earlier of the two records, and the repeat window opened next works on the
        // selected row.
        form->dbgEvents->selectionModel()->select(form->model->index(0, 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
        form->popRepeatClick(); // 10 March, "Meeting"
        TRptForm *rpt = form->rptForm();
        QVERIFY(rpt->isVisible());
        // The text is month/day/year, so this is 30 April 2024. With an end date filled in, the
        // window has a range to repeat over, which gives the later checks for stray repeats
        // something to catch.
        rpt->findChild<QLineEdit *>(QStringLiteral("eToDate"))->setText(QStringLiteral("4/30/2024"));

        // New and Save As get names that do not exist yet, so no overwrite question comes up. The
        // other commands need a file to read and get other.cds.
        const QString target = command == 1 ? path(QStringLiteral("fresh.cds"))
                             : command == 2 ? path(QStringLiteral("copy.cds"))
                                            : other;
        Gui::Dialogs::Testing::queueFileName(target);
        switch (command) {
        case 0:
            cmd->MFileOpenClick();
            break;
        case 1:
            cmd->MFileNewClick();
            break;
        case 2:
            cmd->MFileSaveAsClick();
            break;
        // Despite its name the command also takes an event file; the check on the file name below
        // shows that it is opened like any other.
        case 3:
            cmd->MFileIniClick();
            break;
        case 4:
            cmd->MFileMergeClick();
            break;
        }
        QVERIFY(!rpt->isVisible());
        // Closing the repeat window has to give the view's controls back, or the messages window
        // would stay frozen after the command.
        QVERIFY(!store().controlsDisabled());
        // Apply reached all the same (the window kept in a test) refuses on another file.
        const int before = store().recordCount();
        // Merge keeps the event file in use, so there is no other file for Apply to refuse. After
        // the remaining commands the view is on the target, and Apply must return false and add
        // nothing.
        if (command != 4) {
            QCOMPARE(store().fileName(), target);
            QVERIFY(!rpt->apply());
            QCOMPARE(store().recordCount(), before);
        }
        // Ending the program writes what is still pending, so a repeat that slipped into the store
        // would be on disk for the checks that follow.
        endProgram(form, *link);
        // Save As copies the open records, so "Meeting" belongs in its target once. In the other
        // cases it must be absent, and for Merge the target is the source file, which must not
        // receive anything.
        QCOMPARE(countMsg(readEvents(target), QStringLiteral("Meeting")), command == 2 ? 1 : 0);
        for (const EventRecord &r : readEvents(target))
            QVERIFY(!r.repeat());
    }

    void openScheduleFiles_data()
    {
        // The first column is the mode before the command, the second says whether the file itself
        // switches that mode off, and the third is the mode the settings are then applied in. The
        // middle row starts with true and ends with false, so the mode has to be looked up again
        // after the file is read.
        QTest::addColumn<bool>("allSettings");
        QTest::addColumn<bool>("loadTurnsAllOff");
        QTest::addColumn<bool>("appliedAs");
        QTest::newRow("all settings") << true << false << true;
        QTest::newRow("all settings, file turns it off") << true << true << false;
        QTest::newRow("subset") << false << false << false;
    }
    void openScheduleFiles()
    {
        QFETCH(bool, allSettings);
        QFETCH(bool, loadTurnsAllOff);
        QFETCH(bool, appliedAs);
        start();
        link->changeSettings([allSettings](Settings &s) { s.AllIniFileSettings = allSettings; });
        const QString ini = path(QStringLiteral("Bshift.INI"));
        // A file read in all-settings mode may switch the mode off; in subset mode it is not read.
        QVERIFY(TestSupport::writeFile(ini, loadTurnsAllOff ? QByteArray("[Config]\nAllIniFileSettings=0\n")
                                                           : QByteArray("[Config]\n")));
        Gui::Dialogs::Testing::queueFileName(ini);
        cmd->MFileIniClick();
        // Applies gains one entry per call, holding the mode used. Comparing the whole list also
        // checks that the settings were applied exactly once.
        QCOMPARE(link->Applies, QList<bool>{appliedAs});
        QCOMPARE(link->loc().ScheduleFile, ini);
        QCOMPARE(link->loc().ScheduleFolder, dir);
        QVERIFY(shownTexts().isEmpty());
        // Open takes schedule files too; other names load nothing.
        Gui::Dialogs::Testing::queueFileName(ini);
        cmd->MFileOpenClick();
        // The second entry comes from Open on the schedule file. The count stays at 2 after
        // notes.txt, whose extension neither kind of file has.
        QCOMPARE(link->Applies.size(), 2);
        Gui::Dialogs::Testing::queueFileName(path(QStringLiteral("notes.txt")));
        cmd->MFileOpenClick();
        QCOMPARE(link->Applies.size(), 2);
        QCOMPARE(store().fileName(), link->loc().EventFile);
    }

    // A schedule file that cannot be read is not taken up: Save Settings
    // must not write over it later.
    void unreadableScheduleFileKeepsTheOneInUse()
    {
        start();
        const QString before = link->loc().ScheduleFile;
        // A folder by the name cannot be read as a settings file.
        const QString bad = path(QStringLiteral("other/huge.ini"));
        QVERIFY(QDir().mkpath(bad));
        Gui::Dialogs::Testing::queueFileName(bad);
        cmd->MFileIniClick();
        // Open accepts schedule files too and must refuse this one in the same way, which is why
        // two texts are expected.
        Gui::Dialogs::Testing::queueFileName(bad);
        cmd->MFileOpenClick();
        // Each command says why, and nothing is taken up.
        QCOMPARE(shownTexts().size(), 2);
        QVERIFY(shownTexts().at(0).contains(QStringLiteral("is a folder")));
        QCOMPARE(link->loc().ScheduleFile, before);
        QCOMPARE(link->loc().ScheduleFolder, dir);
        QVERIFY(link->Applies.isEmpty());
    }

    // ---- Merge ---------------------------------------------------------------------

    // A file of the faulty first build (dates stored 1,721,426 days late,
    // years 6300..8700) is read with the dates meant; the load counts as a
    // change, so Save or the program's end writes them, and other readers see
    // them too. A read-only file is left alone, without a message at the end.
    void repairedDatesWrittenBack_data()
    {
        QTest::addColumn<int>("how"); // 0 Save, 1 program end, 2 read-only file
        QTest::newRow("Save") << 0;
        QTest::newRow("program end") << 1;
        QTest::newRow("read-only file") << 2;
    }
    void repairedDatesWrittenBack()
    {
        QFETCH(int, how);
        // Starts from a correct packet and replaces just the date, field 0, of each record, so the
        // rest of the file is ordinary.
        Packet late = EventFile::toPacket(storeEvents());
        // 10 and 15 March 2024 are days 738,955 and 738,960 from 1 January 0001.
        late.records[0].fields[0] = FieldValue::of(daysToDate(738955 + 1721426));
        late.records[1].fields[0] = FieldValue::of(daysToDate(738960 + 1721426));
        // Checks the test's own data: 738,955 + 1,721,426 is day 2,460,381, which falls in the
        // year 6737 and so within the range of years that is treated as late.
        QCOMPARE(late.records[0].fields[0].value.toDate().year(), 6737);
        QByteArray lateBytes;
        QVERIFY(write(late, lateBytes));
        link = makeLink(dir, QStringLiteral("Events.cds"), {}, false);
        // The bytes, and for the last case the read-only mark, must be in place before the window
        // opens, because the dates are already expected to be right in the view directly
        // afterwards.
        QVERIFY(writeBytes(link->loc().EventFile, lateBytes));
        if (how == 2)
            makeReadOnly(link->loc().EventFile);
        form = openWindow(*link);
        cmd = std::make_unique<TEventFileCommands>(&link->doc, link.get(), form.get());
        QCOMPARE(store().records()[0].date, D(10, 3, 2024));
        if (how == 1)
            endProgram(form, *link);
        else
            cmd->MFileSaveClick();
        Packet back;
        // The general reader gives the field values as stored, so this shows what another program
        // would find in the file.
        const auto rows = rowsByMessage(link->loc().EventFile, back);
        QCOMPARE(rows.size(), 2);
        if (how == 2) {
            QCOMPARE(shownTexts(), QStringList{"File is Read-Only!"});
            QCOMPARE(fileBytes(link->loc().EventFile), lateBytes);
            endProgram(form, *link);
            // The texts are not cleared in between, so the unchanged list proves that the
            // program's end added no second message. The check after it makes sure no numbered
            // copy such as Events-01.cds was left behind.
            QCOMPARE(shownTexts(), QStringList{"File is Read-Only!"});
            QVERIFY(QDir(dir).entryList({QStringLiteral("Events-*")}).isEmpty());
            return;
        }
        QCOMPARE(rows[QStringLiteral("Meeting")][0].value.toDate(), QDate(2024, 3, 10));
        QCOMPARE(rows[QStringLiteral("Training")][0].value.toDate(), QDate(2024, 3, 15));
    }

    // Fields beyond the four, as a file of the other platform may have them,
    // survive a merge into that file and a Save: names, types and values.
    // Written back unchanged, such a file is the same byte for byte.
    void unknownFieldsKept()
    {
        const QByteArray original = extraFieldBytes(storeEvents(), {"Bring ID", ""}, {3, 4});
        link = makeLink(dir, QStringLiteral("Events.cds"), {}, false);
        QVERIFY(writeBytes(link->loc().EventFile, original));
        form = openWindow(*link);
        cmd = std::make_unique<TEventFileCommands>(&link->doc, link.get(), form.get());
        QCOMPARE(store().recordCount(), 2);

        // A change made and taken back still writes the file: the same bytes.
        remove(insert(D(1, 4, 2024), QStringLiteral("x")));
        cmd->MFileSaveClick();
        // Compared as spaced hex, so that a failure prints readable bytes instead of raw binary.
        QCOMPARE(fileBytes(link->loc().EventFile).toHex(' '), original.toHex(' '));

        const QString crew = path(QStringLiteral("crew.cds"));
        QVERIFY(writeEvents(crew, {{D(18, 3, 2024), QStringLiteral("Drill"), QStringLiteral("1"), std::nullopt}}));
        // Removes the text shown by the Save above, which would otherwise stand before the merge
        // question in the list.
        Gui::Dialogs::Testing::clear();
        Gui::Dialogs::Testing::queueFileName(crew);
        cmd->MFileMergeClick();
        QCOMPARE(shownTexts(), QStringList{"Merge crew.cds into Events.cds?"});
        insert(D(20, 3, 2024), QStringLiteral("Typed"), QStringLiteral("1"));
        cmd->MFileSaveClick();

        Packet back;
        const auto rows = rowsByMessage(link->loc().EventFile, back);
        QCOMPARE(back.fields.size(), 6);
        QCOMPARE(back.fields[4].name, QByteArray("cdsEvtNote"));
        QCOMPARE(back.fields[4].type, quint16(TypeZString | VaryingFlag));
        QCOMPARE(back.fields[4].width(), 20);
        QCOMPARE(back.fields[5].name, QByteArray("Crew"));
        QCOMPARE(back.fields[5].type, quint16(TypeInt));
        QCOMPARE(back.fields[5].size, quint16(4));
        QCOMPARE(rows.size(), 5); // two, merge marker, Drill, Typed
        QCOMPARE(rows[QStringLiteral("Meeting")][4].value.toByteArray(), QByteArray("Bring ID"));
        QCOMPARE(rows[QStringLiteral("Meeting")][5].value.toLongLong(), 3);
        QCOMPARE(rows[QStringLiteral("Training")][4].state, FieldState::Null);
        QCOMPARE(rows[QStringLiteral("Training")][5].value.toLongLong(), 4);
        // A record merged from a plain file and one added here have no source for the extra
        // fields. They must be null, so that they are not mistaken for an empty note or a crew of
        // 0.
        for (const QString &made : {QStringLiteral("Drill"), QStringLiteral("Typed")}) {
            QCOMPARE(rows[made][4].state, FieldState::Null);
            QCOMPARE(rows[made][5].state, FieldState::Null);
        }
    }

    // Merged from such a file, the fields join the event file with the merged
    // records' values; a field the event file holds under the same name with
    // another type cannot take them, and the merge says so before asking.
    void unknownFieldsOfMergedFile_data()
    {
        QTest::addColumn<bool>("clash");
        QTest::newRow("fields join") << false;
        QTest::newRow("same name, another type") << true;
    }
    void unknownFieldsOfMergedFile()
    {
        QFETCH(bool, clash);
        link = makeLink(dir, QStringLiteral("Events.cds"), {}, false);
        // In the clash case the event file already has both extra fields, with Crew as text
        // holding "1" and "2", while the merged file below has Crew as a number. The note has the
        // same type in both and must merge normally.
        if (clash)
            QVERIFY(writeBytes(link->loc().EventFile, extraFieldBytes(storeEvents(), {"", ""}, {1, 2}, TypeZString)));
        else
            QVERIFY(writeEvents(link->loc().EventFile, storeEvents()));
        form = openWindow(*link);
        cmd = std::make_unique<TEventFileCommands>(&link->doc, link.get(), form.get());
        const QString crew = path(QStringLiteral("crew.cds"));
        QVERIFY(writeBytes(crew, extraFieldBytes({{D(18, 3, 2024), QStringLiteral("Drill"), QStringLiteral("1"), true},
                                                  {D(19, 3, 2024), QStringLiteral("Hose test"), QString(), std::nullopt}},
                                                 {"Yard", "Pier 4"}, {7, 8})));
        Gui::Dialogs::Testing::queueFileName(crew);
        cmd->MFileMergeClick();
        // The warning comes before the question, so the user knows which values would be left out
        // before agreeing. It names Crew and not the note, whose types match.
        if (clash)
            QCOMPARE(shownTexts(), (QStringList{"crew.cds has fields that Events.cds holds with another type: Crew. "
                                                "Their values are not merged.",
                                                "Merge crew.cds into Events.cds?"}));
        else
            QCOMPARE(shownTexts(), QStringList{"Merge crew.cds into Events.cds?"});
        Packet back;
        const auto rows = rowsByMessage(link->loc().EventFile, back);
        // Two starting records, the merge marker and the two merged records. They are read without
        // a Save, since Merge writes the event file itself.
        QCOMPARE(rows.size(), 5);
        QCOMPARE(back.fields.size(), 6);
        // The extra fields are looked up by name, as the test does not depend on which comes
        // first. Both must come after the four ordinary ones, at index 4 or higher.
        const int note = back.fieldIndex("cdsEvtNote");
        const int crewField = back.fieldIndex("Crew");
        QVERIFY(note >= 4 && crewField >= 4);
        QCOMPARE(rows[QStringLiteral("Drill")][note].value.toByteArray(), QByteArray("Yard"));
        QCOMPARE(rows[QStringLiteral("Hose test")][note].value.toByteArray(), QByteArray("Pier 4"));
        if (clash) {
            // The event file's own type wins: Crew stays text, "Meeting" keeps its "1", and
            // "Drill" gets null instead of its 7 turned into text.
            QCOMPARE(back.fields[crewField].baseType(), quint16(TypeZString));
            QCOMPARE(rows[QStringLiteral("Drill")][crewField].state, FieldState::Null);
            QCOMPARE(rows[QStringLiteral("Meeting")][crewField].value.toByteArray(), QByteArray("1"));
        } else {
            QCOMPARE(back.fields[crewField].type, quint16(TypeInt));
            // Without a clash it is the other way round: "Drill" brings its 7 along, and
            // "Meeting", from a file that had no such field, gets null.
            QCOMPARE(rows[QStringLiteral("Drill")][crewField].value.toLongLong(), 7);
            QCOMPARE(rows[QStringLiteral("Meeting")][crewField].state, FieldState::Null);
        }
    }

    void mergeTwiceAddsOnlyMarkers()
    {
        start();
        const QString source = path(QStringLiteral("crew.cds"));
        // All three kinds of match are here. "Meeting" on 10 March is already present by date and
        // message and is skipped although priority and repeat mark differ; "meeting" differs in
        // case and counts as another event; "Drill" is new.
        QVERIFY(writeEvents(source, {
                                        {D(10, 3, 2024), QStringLiteral("meeting"), QStringLiteral("2"), std::nullopt},
                                        {D(10, 3, 2024), QStringLiteral("Meeting"), QStringLiteral("3"), true},
                                        {D(18, 3, 2024), QStringLiteral("Drill"), QStringLiteral("1"), true},
                                    }));
        Gui::Dialogs::Testing::queueFileName(source);
        cmd->MFileMergeClick();
        QCOMPARE(shownTexts(), QStringList{"Merge crew.cds into Events.cds?"});
        auto onDisk = readEvents(link->loc().EventFile);
        QCOMPARE(onDisk.size(), size_t(5)); // two, marker, "meeting", "Drill"
        QCOMPARE(countMsg(onDisk, QStringLiteral("Meeting")), 1);
        QCOMPARE(countMsg(onDisk, QStringLiteral("meeting")), 1);
        QCOMPARE(countMsg(onDisk, QStringLiteral("Merged: crew.cds")), 1);
        QVERIFY(form->isVisible());
        // Merge has already written the result, so nothing is left for a later Save.
        QVERIFY(!store().isModified());

        Gui::Dialogs::Testing::queueFileName(source);
        cmd->MFileMergeClick();
        onDisk = readEvents(link->loc().EventFile);
        // Every record of the source is now present, so the second run adds its marker alone: five
        // become six.
        QCOMPARE(onDisk.size(), size_t(6));
        QCOMPARE(countMsg(onDisk, QStringLiteral("Merged: crew.cds")), 2);
        QCOMPARE(store().fieldAsDate(), D(15, 3, 2024)); // today's first record
    }

    void mergeRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("targetReadOnly");
        QTest::addColumn<QString>("message");
        // The refusals rest on the state of the event file or on the chosen name. "crew.cds.bak"
        // is never created, so the extension is judged before anything is read.
        QTest::newRow("read-only event file") << "crew.cds" << true << "Cannot merge into a read-only file!";
        QTest::newRow("not an event file") << "crew.cds.bak" << false << "Only Event/Message (.cds) files";
        QTest::newRow("itself") << "Events.cds" << false << "Cannot merge file with itself";
    }
    void mergeRefusals()
    {
        QFETCH(QString, name);
        QFETCH(bool, targetReadOnly);
        QFETCH(QString, message);
        start();
        if (targetReadOnly)
            makeReadOnly(link->loc().EventFile);
        const QByteArray before = fileBytes(link->loc().EventFile);
        QVERIFY(writeEvents(path(QStringLiteral("crew.cds")), {{D(1, 2, 2024), QStringLiteral("x"), {}, {}}}));
        Gui::Dialogs::Testing::queueFileName(path(name));
        cmd->MFileMergeClick();
        // The list holds the refusal alone, so the merge question was not asked.
        QCOMPARE(shownTexts(), QStringList{message});
        QCOMPARE(store().recordCount(), 2);
        QCOMPARE(fileBytes(link->loc().EventFile), before);
    }

    void mergeDeclinedAndReadOnlySource()
    {
        start();
        const QString source = path(QStringLiteral("shared.cds"));
        QVERIFY(writeEvents(source, {{D(1, 2, 2024), QStringLiteral("x"), {}, {}}}));
        makeReadOnly(source);
        Gui::Dialogs::Testing::queueFileName(source);
        Gui::Dialogs::Testing::queueAnswer(Gui::Dialogs::Answer::No);
        cmd->MFileMergeClick();
        // A source that is read-only may still be merged, since it is merely read. The question
        // mentions it, in contrast to a read-only event file, which is refused outright.
        QCOMPARE(shownTexts(), QStringList{"Merge Read-Only file shared.cds into Events.cds?"});
        QCOMPARE(store().recordCount(), 2);
        // Declining must also leave the view's controls enabled, as a command that returns early
        // could otherwise leave the window without response.
        QVERIFY(!store().controlsDisabled());
    }

    // A source that is not an event file is refused after the question; nothing changes.
    void mergeUnreadableSource()
    {
        start();
        const QString source = path(QStringLiteral("broken.cds"));
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Forty equal bytes make a file that exists and has the right name but cannot be read as
        // an event file.
        f.write(QByteArray(40, '\x96'));
        f.close();
        const QByteArray before = fileBytes(link->loc().EventFile);
        Gui::Dialogs::Testing::queueFileName(source);
        cmd->MFileMergeClick();
        // The question comes first and the reason second, naming the source file.
        QCOMPARE(shownTexts().size(), 2);
        QVERIFY(shownTexts()[1].contains(QStringLiteral("broken.cds")));
        QCOMPARE(store().recordCount(), 2);
        QVERIFY(!store().isModified());
        QCOMPARE(fileBytes(link->loc().EventFile), before);
        QVERIFY(!store().controlsDisabled());
    }

    // ---- Save and Save As ---------------------------------------------------------

    void saveRules()
    {
        start();
        int writes = 0;
        // The hook runs before each commit and lets the write proceed by returning true, so the
        // counter tells how many writes really took place.
        EventFile::Testing::setBeforeCommitHook([&writes] { ++writes; return true; });
        cmd->MFileSaveClick();
        // With nothing changed, Save still reports success but does not touch the file.
        QCOMPARE(writes, 0);
        QCOMPARE(shownTexts(), QStringList{"File: \"Events\"  saved!"});
        insert(D(20, 3, 2024), QStringLiteral("New"), QStringLiteral("1"));
        cmd->MFileSaveClick();
        QCOMPARE(writes, 1);
        QCOMPARE(readEvents(link->loc().EventFile).size(), size_t(3));

        insert(D(21, 3, 2024), QStringLiteral("Kept in memory"), QStringLiteral("1"));
        makeReadOnly(link->loc().EventFile);
        Gui::Dialogs::Testing::clear();
        cmd->MFileSaveClick();
        QCOMPARE(shownTexts(), QStringList{"File is Read-Only!"});
        // Two starting records and two inserts are in memory, but the counter has not moved: the
        // read-only file is refused before a write begins. The store stays modified, so the
        // changes can still be saved elsewhere.
        QCOMPARE(writes, 1);
        QCOMPARE(store().recordCount(), 4);
        QVERIFY(store().isModified());
    }

    // A failed write keeps the changes in memory and says why.
    void saveFailure()
    {
        start();
        insert(D(20, 3, 2024), QStringLiteral("New"), QStringLiteral("1"));
        // Returning false makes the commit fail, which stands for a write error late in saving.
        EventFile::Testing::setBeforeCommitHook([] { return false; });
        cmd->MFileSaveClick();
        QCOMPARE(shownTexts().size(), 1);
        QVERIFY(!shownTexts()[0].contains(QStringLiteral("saved!")));
        QCOMPARE(store().recordCount(), 3);
        QVERIFY(store().isModified());
        // A failing check above would leave the test before this line, which is why cleanup()
        // clears the hook as well.
        EventFile::Testing::setBeforeCommitHook({});
    }

    // Every command that writes the event file in use first takes in what
    // another program wrote to it since it was read, and says so.
    void writesOfTheFileInUseKeepAnotherProgramsEvents_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Save") << "save";
        QTest::newRow("Save As onto the file in use") << "save as";
        QTest::newRow("Merge") << "merge";
        QTest::newRow("Open of another file") << "open";
        QTest::newRow("New file") << "new";
    }
    void writesOfTheFileInUseKeepAnotherProgramsEvents()
    {
        QFETCH(QString, command);
        start();
        const QString file = link->loc().EventFile;
        insert(D(20, 3, 2024), QStringLiteral("Unsaved"), QStringLiteral("1"));
        {
            // The second store reads the same file, adds a record and writes it on close(), all
            // before the command runs. From then on the file holds "Theirs" and not "Unsaved",
            // while the document holds the opposite.
            EventStore other; // another program on the same file
            QVERIFY(other.openFile(file));
            other.insertRecord(D(21, 3, 2024), QStringLiteral("Theirs"), QStringLiteral("1"));
            QVERIFY(other.close());
        }
        const QString another = path(QStringLiteral("another.cds"));
        QVERIFY(writeEvents(another, {{D(1, 4, 2024), QStringLiteral("Elsewhere"), QStringLiteral("1"), std::nullopt}}));
        if (command == QLatin1String("save")) {
            cmd->MFileSaveClick();
        } else if (command == QLatin1String("save as")) {
            // Saving onto the file in use still asks whether to overwrite, so Yes has to be queued
            // along with the name.
            Gui::Dialogs::Testing::queueFileName(file);
            Gui::Dialogs::Testing::queueAnswer(Gui::Dialogs::Answer::Yes);
            cmd->MFileSaveAsClick();
        } else if (command == QLatin1String("merge")) {
            Gui::Dialogs::Testing::queueFileName(another);
            cmd->MFileMergeClick();
        } else if (command == QLatin1String("open")) {
            Gui::Dialogs::Testing::queueFileName(another);
            cmd->MFileOpenClick();
        } else {
            Gui::Dialogs::Testing::queueFileName(path(QStringLiteral("fresh.cds")));
            cmd->MFileNewClick();
        }
        // Read from the original file in each case, including Open and New, which have moved on to
        // another file by now: leaving a file writes it and has to combine both sides too. Each
        // record must appear once, neither lost nor doubled.
        const auto onDisk = readEvents(file);
        QCOMPARE(countMsg(onDisk, QStringLiteral("Unsaved")), 1);
        QCOMPARE(countMsg(onDisk, QStringLiteral("Theirs")), 1);
        QCOMPARE(countMsg(onDisk, QStringLiteral("Meeting")), 1);
        const QStringList said = shownTexts().filter(QStringLiteral(
            "Another program changed the event file \"Events.cds\" since it was read here. Its changes are kept: "
            "1 event added."));
        // Exactly one such message is expected. It counts one event, because "Unsaved" was added
        // here and is not the other program's change.
        QCOMPARE(said.size(), 1);
    }

    // A file of the other platform (two fields more) changed by another
    // program while open: the record it changed comes in with its values of
    // those fields, and the others keep theirs.
    void unknownFieldsKeptWhenAnotherProgramChangedTheFile()
    {
        const QByteArray original = extraFieldBytes(storeEvents(), {"Bring ID", ""}, {3, 4});
        link = makeLink(dir, QStringLiteral("Events.cds"), {}, false);
        QVERIFY(writeBytes(link->loc().EventFile, original));
        form = openWindow(*link);
        cmd = std::make_unique<TEventFileCommands>(&link->doc, link.get(), form.get());
        // An edit of our own, so the Save has changes from both sides to combine.
        insert(D(20, 3, 2024), QStringLiteral("Typed"), QStringLiteral("1"));
        // The other program moves Training to the 16th and adds a record.
        QVERIFY(writeBytes(link->loc().EventFile,
                           extraFieldBytes({storeEvents()[0],
                                            {D(16, 3, 2024), QStringLiteral("Training"), QStringLiteral("1"), std::nullopt},
                                            {D(22, 3, 2024), QStringLiteral("Theirs"), QStringLiteral("1"), std::nullopt}},
                                           {"Bring ID", "Room 2", "Pumps"}, {3, 5, 6})));
        cmd->MFileSaveClick();
        // "Training" has another date and other extra values but is reported as one changed
        // record, not as one removed and one added. "Theirs" is the added one. The full text is
        // printed if the check fails.
        QVERIFY2(shownTexts().last().endsWith(QStringLiteral("Its changes are kept: 1 event added, 1 changed.")),
                 qPrintable(shownTexts().last()));

        Packet back;
        const auto rows = rowsByMessage(link->loc().EventFile, back);
        QCOMPARE(back.fields.size(), 6);
        QCOMPARE(rows.size(), 4); // Meeting, Training, Typed, Theirs
        QCOMPARE(rows[QStringLiteral("Meeting")][4].value.toByteArray(), QByteArray("Bring ID"));
        for (const EventRecord &r : readEvents(link->loc().EventFile))
            if (r.msg == QStringLiteral("Training"))
                QCOMPARE(r.date, D(16, 3, 2024));
        // The changed record takes over the other program's values, "Room 2" and 5, in place of
        // the null note and the 4 it was read with.
        QCOMPARE(rows[QStringLiteral("Training")][4].value.toByteArray(), QByteArray("Room 2"));
        QCOMPARE(rows[QStringLiteral("Training")][5].value.toLongLong(), 5);
        QCOMPARE(rows[QStringLiteral("Theirs")][4].value.toByteArray(), QByteArray("Pumps"));
        QCOMPARE(rows[QStringLiteral("Typed")][4].state, FieldState::Null);
    }

    void saveAsOverExistingFile()
    {
        start();
        insert(D(20, 3, 2024), QStringLiteral("Unsaved"), QStringLiteral("1"));
        const QString first = link->loc().EventFile;
        const QString target = path(QStringLiteral("team.events.cds"));
        QVERIFY(writeEvents(target, {{D(1, 1, 2024), QStringLiteral("Overwritten"), {}, {}}}));
        // Takes the first copy name, so the copy of the overwritten file has to go to team-02.cds.
        // The base is "team" because the name is cut at its first dot.
        QVERIFY(writeEvents(path(QStringLiteral("team-01.cds")), {}));

        Gui::Dialogs::Testing::queueFileName(target);
        cmd->MFileSaveAsClick();
        // Without a queued answer the question is declined, and a second text confirms that the
        // file was left as it was.
        QCOMPARE(shownTexts(), (QStringList{"team.events.cds exists! Overwrite?", "File NOT overwritten"}));
        QCOMPARE(readEvents(target).size(), size_t(1));

        Gui::Dialogs::Testing::queueFileName(target);
        Gui::Dialogs::Testing::queueAnswer(Gui::Dialogs::Answer::Yes);
        cmd->MFileSaveAsClick();
        // What the overwritten file held is in the first free numbered copy.
        const auto copy = readEvents(path(QStringLiteral("team-02.cds")));
        QCOMPARE(copy.size(), size_t(1));
        QCOMPARE(copy[0].msg, QStringLiteral("Overwritten"));
        const auto saved = readEvents(target);
        // The two starting records and the unsaved one. The target's old record is replaced, not
        // merged in, and survives only in the numbered copy.
        QCOMPARE(saved.size(), size_t(3));
        QCOMPARE(countMsg(saved, QStringLiteral("Unsaved")), 1);
        // The file being left is brought up to date as well, so the unsaved record ends up in both
        // files.
        QCOMPARE(countMsg(readEvents(first), QStringLiteral("Unsaved")), 1);
        // Only the store holds the new file's creation marker yet.
        QCOMPARE(store().recordCount(), 4);
        QCOMPARE(countMsg(store().records(), QStringLiteral("Created: team.events.cds")), 1);
        QCOMPARE(link->loc().EventFile, target);
        // The title shortens the name at the first dot, like the numbered copies do, and counts
        // the four records in memory, marker included, not the three on disk.
        QCOMPARE(form->windowTitle(), QStringLiteral("team - 4 records (edit)"));
    }

    void saveAsNewFile()
    {
        start();
        const QString target = path(QStringLiteral("copy.cds"));
        Gui::Dialogs::Testing::queueFileName(target);
        cmd->MFileSaveAsClick();
        QVERIFY(shownTexts().isEmpty());
        // The file gets the two records as they were, and the creation marker is added in memory
        // afterwards. That makes three in the store and leaves it modified until the next Save.
        QCOMPARE(readEvents(target).size(), size_t(2));
        QCOMPARE(store().fileName(), target);
        QCOMPARE(store().recordCount(), 3);
        QVERIFY(store().isModified());
        QCOMPARE(link->EventList.size(), 3);
    }

    // Save As over a read-only file writes nothing, not even a numbered copy.
    void saveAsOverReadOnlyFile()
    {
        start();
        const QString first = link->loc().EventFile;
        const QString target = path(QStringLiteral("locked.cds"));
        QVERIFY(writeEvents(target, {{D(1, 1, 2024), QStringLiteral("Kept"), {}, {}}}));
        makeReadOnly(target);
        const QByteArray before = fileBytes(target);
        Gui::Dialogs::Testing::queueFileName(target);
        // Yes is queued so that the command gets past the overwrite question and the read-only
        // state itself has to stop it. The two texts are the question and the reason.
        Gui::Dialogs::Testing::queueAnswer(Gui::Dialogs::Answer::Yes);
        cmd->MFileSaveAsClick();
        QCOMPARE(shownTexts().size(), 2);
        QVERIFY(shownTexts()[1].contains(QStringLiteral("locked.cds")));
        QCOMPARE(fileBytes(target), before);
        // The numbered copy is part of overwriting, so a target that cannot be overwritten must
        // not leave a copy behind either.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("locked-01.cds"))));
        QCOMPARE(store().fileName(), first);
        QCOMPARE(link->loc().EventFile, first);
        QCOMPARE(store().recordCount(), 2);
        QVERIFY(!store().controlsDisabled());
    }

    // A write that fails part way leaves the file in use in use.
    void saveAsFailure()
    {
        start();
        const QString first = link->loc().EventFile;
        EventFile::Testing::setBeforeCommitHook([] { return false; });
        Gui::Dialogs::Testing::queueFileName(path(QStringLiteral("copy.cds")));
        cmd->MFileSaveAsClick();
        EventFile::Testing::setBeforeCommitHook({});
        QCOMPARE(shownTexts().size(), 1);
        // The failed write must not leave a partial file under the new name. The switch to the new
        // file depends on the write, so view and location both stay on the first file, with its
        // two records and no creation marker.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("copy.cds"))));
        QCOMPARE(store().fileName(), first);
        QCOMPARE(link->loc().EventFile, first);
        QCOMPARE(store().recordCount(), 2);
        QVERIFY(!store().controlsDisabled());
    }
};

TK_TEST_CLASS(FileCommandTests)
#include "tst_filecommands.moc"
