// The messages window offscreen, on a stand-in main window.
#include "MsgsTestProgram.h"
#include "events/FileCommands.h"
#include "events/Rpt.h"
#include "gui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <QToolButton>

using namespace Core;

using namespace MsgsTest;

namespace {

// The five records stand in date order, and 15 March holds two of them, "Training" with priority 1
// ahead of "SHIFT swap" with priority 2. The tests rely on these positions as row numbers 0 to 4,
// so adding or moving a record shifts the expected rows and counts throughout the class. The
// arguments of D are day, month, year. "Meeting" has an empty priority, and "SHIFT swap" alone
// carries a value in its last field.
std::vector<EventRecord> sampleEvents()
{
    return {
        {D(14, 3, 2024), QStringLiteral("Shift change"), QStringLiteral("1"), std::nullopt},
        {D(15, 3, 2024), QStringLiteral("Training"), QStringLiteral("1"), std::nullopt},
        {D(15, 3, 2024), QStringLiteral("SHIFT swap"), QStringLiteral("2"), true},
        {D(20, 3, 2024), QStringLiteral("Meeting"), QString(), std::nullopt},
        {D(1, 5, 2024), QStringLiteral("Vacation"), QStringLiteral("1"), std::nullopt},
    };
}

// Replaces the grid's selection with the given rows. It works through the selection model, which
// leaves the current index where it was, so a test can have selected rows and a current record
// that is not among them. The order of the numbers in the list does not matter to the resulting
// selection.
QString selectRows(TMsgForm &form, const QList<int> &rows)
{
    form.dbgEvents->clearSelection();
    // Select without a clearing flag adds to what is selected, so the rows pile up over the loop;
    // that is why the old selection has to be cleared first.
    for (int r : rows)
        form.dbgEvents->selectionModel()->select(form.model->index(r, 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
    return QString();
}

// Uses isVisibleTo on the navigator rather than isVisible, so a button counts as shown when it
// would appear with its parent, even while the window itself is hidden.
int visibleNavButtons(const TMsgForm &form)
{
    int n = 0;
    for (QToolButton *b : form.navButtons)
        n += b->isVisibleTo(form.dbNav) ? 1 : 0;
    return n;
}

} // namespace

// Qt Test calls init before and cleanup after each test function, and again for each row of a data
// function. A typical test builds link and form with start, drives the form by direct calls or
// simulated keys and clicks, then checks the store (cdsEvents), the grid, the caption, the
// recorded dialogs or the file on disk. Dialog answers are queued before the action that asks for
// them; with nothing queued the preselected answer applies. After endProgram no test uses form
// again without opening a new window first.
class MsgsTests : public QObject {
    Q_OBJECT

    std::unique_ptr<TestProgram> link;
    // Declared after link, so it is destroyed first should the object go away without cleanup: the
    // window works on the document and the widget that link owns.
    std::unique_ptr<TMsgForm> form;
    QString dir;

    // Sets up the event file, then the window. With create false no file is written, so the window
    // meets a missing one. Read-only is applied after the file has been made and before the window
    // opens, because the window decides at opening whether it may edit.
    void start(const std::vector<EventRecord> &records, bool readOnly = false, bool create = true)
    {
        link = makeLink(dir, QStringLiteral("Events.cds"), records, create);
        if (readOnly)
            makeReadOnly(link->loc().EventFile);
        form = openWindow(*link);
    }

private slots:
    void init() { dir = beginTest(); }
    void cleanup()
    {
        // The hook may capture the finished test's locals.
        EventFile::Testing::setBeforeCommitHook({});
        // The window goes before the link, since it was built on pointers into it; the other way
        // round it would be left holding dangling ones. endTest comes last, when neither object is
        // using the test's directory any more.
        form.reset();
        link.reset();
        endTest();
    }

    // The rules the rows pin down: only a count of 1 takes the singular, so 0 gives "0 records";
    // read-only drops the count even when recCount is set; and multi wins over read-only, so a
    // read-only file in Multi mode shows its count and "(multi)".
    void caption_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("multi");
        QTest::addColumn<bool>("recCount");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("caption");
        QTest::newRow("one record") << false << false << true << 1 << "Ev - 1 record (edit)";
        QTest::newRow("no records") << false << false << true << 0 << "Ev - 0 records (edit)";
        QTest::newRow("many records") << false << false << true << 12 << "Ev - 12 records (edit)";
        QTest::newRow("without count") << false << false << false << 12 << "Ev (edit)";
        QTest::newRow("read-only") << true << false << true << 3 << "Ev - (Read-Only)";
        QTest::newRow("multi, one") << false << true << true << 1 << "Ev - 1 record (multi)";
        QTest::newRow("multi, read-only file") << true << true << true << 2 << "Ev - 2 records (multi)";
        QTest::newRow("multi, without count") << false << true << false << 2 << "Ev (multi)";
    }
    void caption()
    {
        QFETCH(bool, readOnly);
        QFETCH(bool, multi);
        QFETCH(bool, recCount);
        QFETCH(int, count);
        QFETCH(QString, caption);
        QCOMPARE(MsgCaptionText(QStringLiteral("Ev"), readOnly, multi, recCount, count), caption);
    }

    // Start-up on a missing file creates it at once with the creation marker
    // and feeds the month grid; the caption counts the records.
    void startCreatesMissingFile()
    {
        // No records and no file: the single record expected below is the creation marker alone,
        // dated 15 March 2024, which is today in these tests.
        start({}, false, false);
        QVERIFY(form->startError().isEmpty());
        const auto onDisk = readEvents(link->loc().EventFile);
        QCOMPARE(onDisk.size(), size_t(1));
        QCOMPARE(onDisk[0], CreationMarker(link->loc().EventFile, D(15, 3, 2024)));
        QCOMPARE(form->windowTitle(), QStringLiteral("Events - 1 record (edit)"));
        // The marker is in the month list too, like an ordinary event, with its text built from
        // the file's name.
        QCOMPARE(link->EventList.size(), 1);
        QCOMPARE(link->EventList[0].Msg, QStringLiteral("Created: Events.cds"));
    }

    // Program end: an unchanged file is not written again, a changed one is.
    void endWritesOnlyChanges()
    {
        start(sampleEvents());
        int writes = 0;
        // Set only after start, so the writing of the sample file is not counted. Returning true
        // lets the write go ahead; returning false makes it fail, as the next test uses.
        EventFile::Testing::setBeforeCommitHook([&writes] { ++writes; return true; });
        endProgram(form, *link);
        QCOMPARE(writes, 0);

        // The same link gets a second window, and the hook and its counter stay in place. One
        // added record must therefore raise the count from 0 to exactly 1, and the file from 5
        // records to 6.
        form = openWindow(*link);
        form->dgCalDblClick(D(2, 4, 2024));
        endProgram(form, *link);
        QCOMPARE(writes, 1);
        QCOMPARE(readEvents(link->loc().EventFile).size(), sampleEvents().size() + 1);
    }

    // Changes that cannot reach the event file at the end go to a numbered copy.
    void endWriteFailureKeepsChanges()
    {
        start(sampleEvents());
        form->dgCalDblClick(D(2, 4, 2024));
        // Taken after the double click, so an equal result at the end shows that the failed write
        // left no partial change in the event file.
        const QByteArray before = fileBytes(link->loc().EventFile);
        int calls = 0;
        // The counter is raised before it is compared: the first call gives 1 > 1, false, and the
        // event file's write fails; the second gives 2 > 1, true, and the numbered copy gets
        // through.
        EventFile::Testing::setBeforeCommitHook([&calls] { return ++calls > 1; }); // the first write fails
        endProgram(form, *link);
        QCOMPARE(fileBytes(link->loc().EventFile), before);
        const QString rescue = QDir(dir).filePath(QStringLiteral("Events-01.cds"));
        QCOMPARE(readEvents(rescue).size(), sampleEvents().size() + 1);
        QVERIFY(shownTexts().last().endsWith(QStringLiteral("The events were saved to ") + rescue));
    }

    // Text still in the cell editor when the program ends reaches the file,
    // as it does when the window is closed.
    void endKeepsTextInEditor()
    {
        start(sampleEvents());
        form->ShowMsgForm();
        form->FormActivate();
        form->cdsEvents->first();
        QTest::keyClick(form->dbgEvents, Qt::Key_F2);
        // indexWidget returns the editor opened on that cell, or null when there is none, so the
        // check that follows also proves that F2 opened one.
        auto *editor = qobject_cast<QLineEdit *>(form->dbgEvents->indexWidget(form->dbgEvents->currentIndex()));
        QVERIFY(editor);
        // setText fills the editor without Return or a change of focus, so at this moment the text
        // exists nowhere but in the editor. Ending the program has to commit it before the file is
        // written.
        editor->setText(QStringLiteral("Typed before the end"));
        endProgram(form, *link);
        const auto onDisk = readEvents(link->loc().EventFile);
        QCOMPARE(onDisk.size(), sampleEvents().size());
        QCOMPARE(onDisk[0].msg, QStringLiteral("Typed before the end"));
    }

    // A garbage event file at start is refused with a message and never written over.
    void unreadableFileAtStart()
    {
        // start is not used here: the garbage must be on disk after the link has fixed the path
        // and before the window opens and reads the file.
        link = makeLink(dir, QStringLiteral("Events.cds"), {}, false);
        QFile f(link->loc().EventFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not an event file at all");
        // Closing flushes the bytes to disk; the window opened next would otherwise possibly read
        // an empty file.
        f.close();
        form = openWindow(*link);
        QVERIFY(!form->startError().isEmpty());
        QVERIFY(shownTexts().contains(form->startError()));
        QVERIFY(form->readOnly());
        QCOMPARE(form->windowTitle(), QStringLiteral("Events - (Read-Only)"));
        // An attempt to add a record and then to end the program: both could lead to a write, and
        // the final comparison shows that neither did.
        form->dgCalDblClick(D(2, 4, 2024));
        endProgram(form, *link);
        QCOMPARE(fileBytes(link->loc().EventFile), QByteArray("not an event file at all"));
    }

    // A double click on an empty day adds "-" with priority "1" once; the
    // second one only selects it.
    void doubleClickCreatesOnce()
    {
        start(sampleEvents());
        form->dgCalDblClick(D(2, 4, 2024));
        QVERIFY(form->isVisible());
        // Five samples plus the new one. 2 April falls between 20 March and 1 May, so the record
        // is inserted in the middle and the grid's row has to follow the store's, which is checked
        // last.
        QCOMPARE(form->cdsEvents->recordCount(), 6);
        QCOMPARE(form->cdsEvents->current()->msg, QStringLiteral("-"));
        QCOMPARE(form->cdsEvents->current()->pri, QStringLiteral("1"));
        QVERIFY(!form->cdsEvents->current()->rpt.has_value());
        QCOMPARE(form->dbgEvents->currentIndex().row(), form->cdsEvents->currentRow());

        form->dgCalDblClick(D(2, 4, 2024));
        QCOMPARE(form->cdsEvents->recordCount(), 6);
        QCOMPARE(form->cdsEvents->fieldAsDate(), D(2, 4, 2024));

        // A day with events is only selected.
        form->dgCalDblClick(D(15, 3, 2024));
        // Of the two events on 15 March the first in order is chosen, "Training" with priority 1,
        // and no record is added.
        QCOMPARE(form->cdsEvents->recordCount(), 6);
        QCOMPARE(form->cdsEvents->current()->msg, QStringLiteral("Training"));
    }

    // A new file's creation marker is on today, and it is no event to type
    // over: a double click on today makes a "-" for the user's text; the
    // next one selects that "-", and the marker stays as it is.
    void doubleClickPassesOverTheCreationMarker()
    {
        start({}, false, false);
        QCOMPARE(form->cdsEvents->recordCount(), 1);
        form->dgCalDblClick(D(15, 3, 2024));
        // The day was not empty, as the marker is on it, yet a record is added: 1 becomes 2. The
        // second double click finds the "-" and the count stays 2.
        QCOMPARE(form->cdsEvents->recordCount(), 2);
        QCOMPARE(form->cdsEvents->current()->msg, QStringLiteral("-"));
        QCOMPARE(form->cdsEvents->current()->pri, QStringLiteral("1"));
        form->dgCalDblClick(D(15, 3, 2024));
        QCOMPARE(form->cdsEvents->recordCount(), 2);
        QCOMPARE(form->cdsEvents->current()->msg, QStringLiteral("-"));
        const std::vector<EventRecord> &records = form->cdsEvents->records();
        // Compares whole records, so a changed text, date or priority in the marker would fail
        // here as well as its removal.
        QVERIFY(std::find(records.begin(), records.end(), CreationMarker(link->loc().EventFile, D(15, 3, 2024)))
                != records.end());
    }

    // Read-only event file: browse only.
    void readOnlyBrowsing()
    {
        start(sampleEvents(), true);
        form->ShowMsgForm();
        form->FormActivate();
        QCOMPARE(form->windowTitle(), QStringLiteral("Events - (Read-Only)"));
        // Four buttons remain on a read-only file; writableActivation expects nine on a writable
        // one.
        QCOMPARE(visibleNavButtons(*form), 4);
        QVERIFY(!form->popDelete->isVisible());
        QVERIFY(!form->popRepeat->isVisible());

        QTest::keyClick(form->dbgEvents, Qt::Key_F2);
        QVERIFY(!form->dbgEvents->editorOpen());
        // Column 1 holds the message. Checking the model's flags as well as the key press matters,
        // because a view opens an editor by itself on any item that is flagged editable.
        QVERIFY(!(form->model->flags(form->model->index(0, 1)) & Qt::ItemIsEditable));

        // Right-click in Edit mode asks nothing.
        form->gridMouseUp(Qt::RightButton, QPoint());
        QVERIFY(Gui::Dialogs::Testing::shown().isEmpty());
        QVERIFY(!form->Multi);

        form->dgCalDblClick(D(2, 4, 2024));
        // 2 April has no event and none can be added here, so the double click only moves the
        // cursor: past 20 March to 1 May.
        QCOMPARE(form->cdsEvents->recordCount(), 5);
        QCOMPARE(form->cdsEvents->fieldAsDate(), D(1, 5, 2024)); // the nearest later record
        form->popNewRecordClick();
        QVERIFY(shownTexts().contains(QStringLiteral("Data file is Read-Only!")));
        QCOMPARE(form->cdsEvents->recordCount(), 5);

        // Multi still works there, and Copy of selected rows.
        form->bMultiClick();
        QVERIFY(form->Multi);
        // Multi mode replaces "(Read-Only)" in the caption and brings the count back, the same
        // rule as in the "multi, read-only file" row of caption.
        QCOMPARE(form->windowTitle(), QStringLiteral("Events - 5 records (multi)"));
        selectRows(*form, {0});
        form->popCopyClick();
        // One line per record: the date with month first and no leading zeros, then the message,
        // then a line feed. Copying also ends Multi mode.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("3/14/2024 - Shift change\n"));
        QVERIFY(!form->Multi);
        QVERIFY(!form->dbgEvents->editorOpen());
    }

    void writableActivation()
    {
        start(sampleEvents());
        form->ShowMsgForm();
        form->FormActivate();
        QCOMPARE(visibleNavButtons(*form), 9);
        QVERIFY(form->popDelete->isVisible());
        QCOMPARE(form->windowTitle(), QStringLiteral("Events - 5 records (edit)"));
    }

    // A search that finds nothing is dropped after its message, so those rows expect all 5
    // records. For 3/16/2024 the cursor then rests on the next later event, 20 March. The
    // unreadable date falls back to the current date, 15 March, and finds its 2 events. "shift"
    // matches "Shift change" and "SHIFT swap", and the cursor is on the earlier one.
    void filters_data()
    {
        QTest::addColumn<int>("mode"); // 1 date, 2 text
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QDate>("currentDate");
        QTest::newRow("date with two events") << 1 << "3/15/2024" << 2 << QStringList() << QDate(2024, 3, 15);
        QTest::newRow("date without events") << 1 << "3/16/2024" << 5 << QStringList{"No matching records!"}
                                             << QDate(2024, 3, 20);
        QTest::newRow("date not understood") << 1 << "31/31/2024" << 2
                                             << QStringList{"Unable to process date\nUsing current date"}
                                             << QDate(2024, 3, 15);
        QTest::newRow("text in any case") << 2 << "shift" << 2 << QStringList() << QDate(2024, 3, 14);
        QTest::newRow("text nowhere") << 2 << "holiday" << 5 << QStringList{"No matching records!"}
                                      << QDate(2024, 3, 15);
    }
    void filters()
    {
        QFETCH(int, mode);
        QFETCH(QString, answer);
        QFETCH(int, count);
        QFETCH(QStringList, messages);
        QFETCH(QDate, currentDate);
        start(sampleEvents());
        // The caption check below needs the count in the title, so the setting is switched on
        // explicitly before the search.
        link->changeSettings([](Settings &s) { s.ShowRecCount = true; });
        // Must be queued before the menu command, because the input dialog takes its answer while
        // the command is running.
        Gui::Dialogs::Testing::queueText(answer);
        if (mode == 1)
            form->MEditFindDateClick();
        else
            form->MEditFindTextClick();
        QVERIFY(form->isVisible());
        QStringList texts = shownTexts();
        // The prompt of the input dialog is recorded along with the messages. It is taken out so
        // that only what the search itself reported is compared.
        texts.removeAll(mode == 1 ? QStringLiteral("Enter Date (M/d/yyyy): ") : QStringLiteral("Enter search string: "));
        QCOMPARE(texts, messages);
        QCOMPARE(form->cdsEvents->recordCount(), count);
        // The store and the grid's model are counted separately: the filter has to reach both, or
        // the grid would show rows the store has hidden.
        QCOMPARE(form->model->rowCount(), count);
        QCOMPARE(form->windowTitle(), QStringLiteral("Events - %1 records (edit)").arg(count));
        QCOMPARE(StDateToQDate(form->cdsEvents->fieldAsDate()), currentDate);

        // Esc in the grid hides without the close steps: the search comes back.
        QTest::keyClick(form->dbgEvents, Qt::Key_Escape);
        QVERIFY(!form->isVisible());
        form->MEditMsgsClick();
        QCOMPARE(form->cdsEvents->recordCount(), count);
        // Closing ends the search and hands the month list to the grid.
        const int updates = link->EventListUpdates;
        // The number of list updates was noted after the window came back, so exactly one more
        // belongs to this close. Esc above must not end the search, while this must reset both
        // filterMode and the store's filter.
        form->bCloseClick();
        QCOMPARE(form->filterMode, TMsgForm::FilterMode::None);
        QVERIFY(!form->cdsEvents->isFiltered());
        QCOMPARE(link->EventListUpdates, updates + 1);
        QVERIFY(link->GridRepaints > 0);
    }

    // Cancel or an empty answer ends the searches.
    void searchCancelled()
    {
        start(sampleEvents());
        // The second argument says whether the dialog was accepted: false is Cancel, and true with
        // an empty text is OK on an empty field. Both must leave the window hidden and no filter
        // set.
        Gui::Dialogs::Testing::queueText(QString(), false);
        form->MEditFindDateClick();
        Gui::Dialogs::Testing::queueText(QString(), true);
        form->MEditFindTextClick();
        QVERIFY(!form->isVisible());
        QCOMPARE(form->filterMode, TMsgForm::FilterMode::None);
    }

    void editRecordCommand()
    {
        start(sampleEvents());
        link->doc.setCurrentDate(D(16, 3, 2024));
        form->popEditRecordClick();
        QCOMPARE(shownTexts(), QStringList{"No matching record"});
        // 16 March has no event, so after the message the cursor goes to the nearest later one, 20
        // March.
        QCOMPARE(form->cdsEvents->fieldAsDate(), D(20, 3, 2024));
        // Clears the recorded message, so that the emptiness check below speaks for the second
        // command alone.
        Gui::Dialogs::Testing::clear();
        link->doc.setCurrentDate(D(15, 3, 2024));
        form->popEditRecordClick();
        QVERIFY(shownTexts().isEmpty());
        QCOMPARE(form->cdsEvents->current()->msg, QStringLiteral("Training"));
    }

    void newRecordCommand()
    {
        start(sampleEvents());
        form->popNewRecordClick();
        QCOMPARE(form->cdsEvents->recordCount(), 6);
        // The new record takes the current date, 15 March, although two events are already there.
        // Unlike a double click on a day, this command does not fall back to selecting an existing
        // one.
        QCOMPARE(form->cdsEvents->fieldAsDate(), D(15, 3, 2024));
        QCOMPARE(form->cdsEvents->current()->msg, QStringLiteral("-"));
        QVERIFY(form->dbgEvents->editorOpen());
        // Typing replaces the message; closing posts it and rebuilds the list.
        auto *editor = qobject_cast<QLineEdit *>(form->dbgEvents->indexWidget(form->dbgEvents->currentIndex()));
        QVERIFY(editor);
        // No Return is sent, so the close button has to commit the editor's text and post the
        // record before it rebuilds the month list.
        editor->setText(QStringLiteral("Station drill"));
        form->bCloseClick();
        QVERIFY(!form->isVisible());
        QVERIFY(!form->dbgEvents->editorOpen());
        // Looks for the pair of date and text anywhere in the list, so the test does not depend on
        // the order of the three entries for 15 March. Dates are held there as yyyyMMdd.
        bool found = false;
        for (const TKListRec &r : link->EventList)
            found |= r.Date == QStringLiteral("20240315") && r.Msg == QStringLiteral("Station drill");
        QVERIFY(found);
    }

    // Typed values reach the store; a date that is not a date is refused.
    void typedValues()
    {
        start(sampleEvents());
        form->ShowMsgForm();
        form->FormActivate();
        // The index stands for row 0, not for a record. It can be used twice because the refused
        // date in between changes nothing and moves no row.
        const QModelIndex date = form->model->index(0, TEventTableModel::ColDate);
        QVERIFY(form->model->setData(form->model->index(0, TEventTableModel::ColMsg), QStringLiteral("Renamed"), Qt::EditRole));
        QCOMPARE(form->cdsEvents->records()[0].msg, QStringLiteral("Renamed"));
        QVERIFY(!form->model->setData(date, QStringLiteral("13/45/2024"), Qt::EditRole));
        QCOMPARE(shownTexts(), QStringList{"'13/45/2024' is not a valid date"});
        // A new date moves the record into its place.
        QVERIFY(form->model->setData(date, QStringLiteral("6/1/2024"), Qt::EditRole));
        // 6/1/2024 is read month first as 1 June, later than the last sample on 1 May, so the
        // record moves from first to last. Read day first it would be 6 January and stay in front.
        QCOMPARE(form->cdsEvents->records().back().msg, QStringLiteral("Renamed"));
        // A message longer than the field is cut to 40 characters.
        QVERIFY(form->model->setData(form->model->index(0, TEventTableModel::ColMsg), QString(50, u'x'), Qt::EditRole));
        // Row 0 is now "Training", since the renamed record has left it. Of the 50 characters
        // given, 40 are kept, and setData still reports success.
        QCOMPARE(form->cdsEvents->records()[0].msg.size(), 40);
    }

    // Tab takes a typed message to the record and moves on to its priority;
    // a new priority puts the record in its place.
    void tabMovesToTheNextCell()
    {
        start(sampleEvents());
        form->ShowMsgForm();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->bMultiClick();
        form->bMultiClick(); // Edit mode, editing waits for F2
        // findKey stops at the first record of that date, so the cursor is on row 1, "Training".
        form->cdsEvents->findKey(D(15, 3, 2024));
        QTest::keyClick(form->dbgEvents, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(form->dbgEvents->indexWidget(form->dbgEvents->currentIndex()));
        QVERIFY(editor);
        QCOMPARE(form->dbgEvents->currentIndex().column(), int(TEventTableModel::ColMsg));
        editor->setText(QStringLiteral("Hose test"));
        QTest::keyClick(editor, Qt::Key_Tab);
        QCOMPARE(form->cdsEvents->records()[1].msg, QStringLiteral("Hose test"));
        QCOMPARE(form->dbgEvents->currentIndex().row(), 1);
        QCOMPARE(form->dbgEvents->currentIndex().column(), int(TEventTableModel::ColPri));
        QVERIFY(form->dbgEvents->editorOpen());
        // Fetched again, because Tab closed the message's editor and opened another one on the
        // priority cell; the earlier pointer must not be used any more.
        editor = qobject_cast<QLineEdit *>(form->dbgEvents->indexWidget(form->dbgEvents->currentIndex()));
        QVERIFY(editor);
        editor->setText(QStringLiteral("3"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor is closed through the event loop, so the check has to wait for it instead of
        // looking once.
        QTRY_VERIFY(!form->dbgEvents->editorOpen());
        // 15 March: "SHIFT swap" (2) now comes before "Hose test" (3).
        QCOMPARE(form->cdsEvents->records()[1].msg, QStringLiteral("SHIFT swap"));
        QCOMPARE(form->cdsEvents->records()[2].msg, QStringLiteral("Hose test"));
        QCOMPARE(form->cdsEvents->records()[2].pri, QStringLiteral("3"));
    }

    void rightClickPromptAndMenuRules()
    {
        start(sampleEvents());
        form->ShowMsgForm();
        // The queued No serves the first right-click only. The second finds nothing queued and
        // gets the preselected answer, which switches the mode.
        Gui::Dialogs::Testing::queueAnswer(Gui::Dialogs::Answer::No);
        form->gridMouseUp(Qt::RightButton, QPoint());
        QCOMPARE(shownTexts(), QStringList{"Switch to Multi-Record mode?"});
        QVERIFY(!form->Multi);
        form->gridMouseUp(Qt::RightButton, QPoint()); // preselected Yes
        QVERIFY(form->Multi);
        // The button names the mode it would switch to, so it reads Edit while Multi is on and
        // Multi otherwise.
        QCOMPARE(form->bMulti->text(), QStringLiteral("&Edit"));
        Gui::Dialogs::Testing::clear();
        // In Multi mode a right-click no longer asks about the mode; with nothing selected it asks
        // for a selection instead of offering the row menu.
        form->gridMouseUp(Qt::RightButton, QPoint());
        QCOMPARE(shownTexts(), QStringList{"Select one or more records"});
        selectRows(*form, {1});
        // selectRows goes past the mouse, so the mouse release is sent by hand; the menu items are
        // looked at after it.
        form->gridMouseUp(Qt::LeftButton, QPoint());
        QVERIFY(form->popRepeat->isVisible());
        QVERIFY(form->popRepeat->isEnabled());
        selectRows(*form, {1, 2});
        form->gridMouseUp(Qt::LeftButton, QPoint());
        // Repeat works from a single source record, so it disappears with two rows selected, while
        // Delete stays.
        QVERIFY(!form->popRepeat->isVisible());
        QVERIFY(form->popDelete->isVisible());
        // A navigator button leaves Multi mode.
        form->navButtons[TMsgForm::nbNext]->click();
        QVERIFY(!form->Multi);
        QCOMPARE(form->bMulti->text(), QStringLiteral("&Multi"));
    }

    void copySelected()
    {
        start(sampleEvents());
        form->ShowMsgForm();
        form->bMultiClick();
        // The rows are given as 3, 0 but the text comes out as 14 March, then 20 March: the copy
        // follows the table's order, not the order of selection.
        selectRows(*form, {3, 0});
        form->popCopyClick();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("3/14/2024 - Shift change\n3/20/2024 - Meeting\n"));
        QVERIFY(!form->Multi);
    }

    void saveSelected()
    {
        start(sampleEvents());
        form->ShowMsgForm();
        form->bMultiClick();
        // Rows 2 and 4 are "SHIFT swap" and "Vacation". One has a value in its last field and the
        // other has none, which makes a difference in the saved file below.
        selectRows(*form, {2, 4});
        const QString target = QDir(dir).filePath(QStringLiteral("part.cds"));
        Gui::Dialogs::Testing::queueFileName(target);
        form->popSaveClick();
        const Gui::Dialogs::FileDialogSetup &d = Gui::Dialogs::Testing::lastFileDialog();
        QCOMPARE(d.title, QStringLiteral("Save CDS File As..."));
        // The suggested name is "TK" followed by today's date as yyyyMMdd. It has no extension;
        // that comes from the default suffix.
        QCOMPARE(d.start, QDir(dir).filePath(QStringLiteral("TK20240315")));
        QCOMPARE(d.defaultSuffix, QStringLiteral("cds"));
        const auto saved = readEvents(target);
        // The two selected records and a creation marker in front of them. The marker is made for
        // the target file, so it carries that file's name and not the one of the event file.
        QCOMPARE(saved.size(), size_t(3));
        QCOMPARE(saved[0], CreationMarker(target, D(15, 3, 2024)));
        // The extra parentheses keep the preprocessor from treating the commas inside the braces
        // as separators between macro arguments.
        QCOMPARE(saved[1], (EventRecord{D(15, 3, 2024), QStringLiteral("SHIFT swap"), QStringLiteral("2"), true}));
        // "Vacation" has no value in its last field in the samples, yet it reads back as false
        // once it has been saved beside a record that has one.
        QCOMPARE(saved[2], (EventRecord{D(1, 5, 2024), QStringLiteral("Vacation"), QStringLiteral("1"), false}));
        QVERIFY(fileBytes(target).contains("cdsEvtrpt"));
        QVERIFY(!form->Multi);
        QCOMPARE(form->cdsEvents->fieldAsDate(), D(15, 3, 2024));
        // Saving a selection only reads the store. If it marked the store as modified, the event
        // file would be written again at the program's end without need.
        QVERIFY(!form->cdsEvents->isModified());

        // An existing file: No keeps it and Multi mode stays on.
        form->bMultiClick();
        selectRows(*form, {0});
        const QByteArray before = fileBytes(target);
        Gui::Dialogs::Testing::queueFileName(target);
        form->popSaveClick(); // overwrite prompt preselects No
        // Nothing was queued for the question, so the preselected No applied. The target keeps its
        // bytes, and the selection survives for another try.
        QCOMPARE(shownTexts().last(), QStringLiteral("part.cds exists! Overwrite?"));
        QCOMPARE(fileBytes(target), before);
        QVERIFY(form->Multi);
        // Yes replaces it.
        Gui::Dialogs::Testing::queueFileName(target);
        Gui::Dialogs::Testing::queueAnswer(Gui::Dialogs::Answer::Yes);
        form->popSaveClick();
        // The marker and row 0. The rows did not have to be selected again, because the refused
        // overwrite left Multi mode and the selection as they were; the three old records are
        // gone, not added to.
        QCOMPARE(readEvents(target).size(), size_t(2));
    }

    // Selected records never replace the event file in use.
    void saveSelectedOverFileInUse()
    {
        start(sampleEvents());
        form->ShowMsgForm();
        form->bMultiClick();
        selectRows(*form, {0});
        const QByteArray before = fileBytes(link->loc().EventFile);
        Gui::Dialogs::Testing::queueFileName(link->loc().EventFile);
        // A Yes is ready in case the overwrite question is asked. The exact list of texts below
        // shows that it is not: the refusal comes first and cannot be answered away.
        Gui::Dialogs::Testing::queueAnswer(Gui::Dialogs::Answer::Yes);
        form->popSaveClick();
        QCOMPARE(shownTexts(), QStringList{"Cannot overwrite the event file in use: Events.cds"});
        QCOMPARE(fileBytes(link->loc().EventFile), before);
        QVERIFY(form->Multi);
    }

    void deleteSelected()
    {
        start(sampleEvents());
        form->ShowMsgForm();
        form->bMultiClick();
        selectRows(*form, {0, 3});
        // Answering No must leave all 5 records; the same two rows are then selected once more for
        // the real deletion.
        Gui::Dialogs::Testing::queueAnswer(Gui::Dialogs::Answer::No);
        form->popDeleteClick();
        QCOMPARE(form->cdsEvents->recordCount(), 5);
        form->bMultiClick();
        selectRows(*form, {0, 3});
        // Nothing is queued this time, and the preselected answer deletes. Rows 0 and 3 must both
        // be taken from the positions before the deletion: removing row 0 first would move
        // "Meeting" to row 2.
        form->popDeleteClick();
        QCOMPARE(shownTexts().last(), QStringLiteral("Delete selected record(s)?"));
        QCOMPARE(form->cdsEvents->recordCount(), 3);
        for (const EventRecord &r : form->cdsEvents->records())
            QVERIFY(r.msg != QStringLiteral("Shift change") && r.msg != QStringLiteral("Meeting"));
        QVERIFY(!form->Multi);
        QCOMPARE(form->windowTitle(), QStringLiteral("Events - 3 records (edit)"));
        QCOMPARE(link->EventList.size(), 2); // 15 March twice; 1 May is past 14 April
    }

    // The row menu's repeat: the window copies the selected record; while it
    // is open the grid waits; closing it leaves Multi mode, rebuilds the
    // month's list and makes the source date current.
    void repeatSelected()
    {
        start(sampleEvents());
        form->ShowMsgForm();
        form->bMultiClick();
        selectRows(*form, {0}); // 14 March 2024, "Shift change"
        QVERIFY(form->popRepeat->isEnabled());
        form->popRepeatClick();
        TRptForm *rpt = form->rptForm();
        QVERIFY(rpt && rpt->isVisible());
        QVERIFY(form->cdsEvents->controlsDisabled());
        // The fields and the button are found by object name, so renaming them in the repeat
        // window makes findChild return null here.
        rpt->findChild<QLineEdit *>(QStringLiteral("eToDate"))->setText(QStringLiteral("3/20/2024"));
        // Counting every 3 days from 14 March gives 17 and 20 March; the end date itself is
        // included. That makes 5 + 2 = 7 records.
        rpt->findChild<QLineEdit *>(QStringLiteral("eInterval"))->setText(QStringLiteral("3"));
        QTest::mouseClick(rpt->findChild<QPushButton *>(QStringLiteral("bApply")), Qt::LeftButton);
        QVERIFY(!rpt->isVisible());
        QVERIFY(!form->cdsEvents->controlsDisabled());
        QVERIFY(!form->Multi);
        QCOMPARE(form->cdsEvents->recordCount(), 7); // 17 and 20 March added
        QCOMPARE(form->cdsEvents->current()->date, D(14, 3, 2024));
        int shiftChanges = 0;
        for (const TKListRec &r : link->EventList)
            shiftChanges += r.Msg == QStringLiteral("Shift change") ? 1 : 0;
        // The source and its two copies. The comparison is exact, so "SHIFT swap" is not counted.
        QCOMPARE(shiftChanges, 3);
        QVERIFY(form->windowTitle().contains(QStringLiteral("7 records")));
    }

    // Opened a second time while it is open (it is not modal), the repeat
    // window still resumes the grid once it closes: afterwards the grid
    // shows every record of the store and the caption counts them.
    void repeatOpenedTwice_data()
    {
        QTest::addColumn<bool>("apply"); // or closed by its frame
        QTest::newRow("then Apply") << true;
        QTest::newRow("then closed") << false;
    }
    void repeatOpenedTwice()
    {
        QFETCH(bool, apply);
        start(sampleEvents());
        link->changeSettings([](Settings &s) { s.ShowRecCount = true; });
        form->ShowMsgForm();
        form->bMultiClick();
        selectRows(*form, {0});
        form->popRepeatClick();
        // Two clicks leave Multi mode and enter it again with the first repeat window still open,
        // so a second source can be selected and the window opened on it.
        form->bMultiClick();
        form->bMultiClick();
        selectRows(*form, {3}); // 20 March, "Meeting"
        form->popRepeatClick();
        TRptForm *rpt = form->rptForm();
        QVERIFY(rpt->isVisible());
        // The label proves that the second opening replaced the source record, and that Apply will
        // repeat "Meeting" and not "Shift change".
        QCOMPARE(rpt->findChild<QLabel *>(QStringLiteral("lblRecMsg"))->text(), QStringLiteral("Meeting"));
        if (apply) {
            rpt->findChild<QLineEdit *>(QStringLiteral("eToDate"))->setText(QStringLiteral("4/20/2024"));
            // From 20 March in steps of 10 days: 30 March, 9 April and 19 April. The next would be
            // 29 April, past the end date of 20 April, so 3 records are added to the 5.
            rpt->findChild<QLineEdit *>(QStringLiteral("eInterval"))->setText(QStringLiteral("10"));
            QTest::mouseClick(rpt->findChild<QPushButton *>(QStringLiteral("bApply")), Qt::LeftButton);
        } else {
            rpt->close();
        }
        QVERIFY(!rpt->isVisible());
        // Two openings are followed by one closing, so whatever the openings suspended has to be
        // released in full here. One hold left over would keep the grid from following the store.
        QVERIFY(!form->cdsEvents->controlsDisabled());
        const int records = apply ? 8 : 5; // 30 March, 9 and 19 April added
        QCOMPARE(form->cdsEvents->recordCount(), records);
        QCOMPARE(form->model->rowCount(), records);
        // The view's own model is counted besides form->model, so a view that had been cut off
        // from the store would be noticed.
        QCOMPARE(form->dbgEvents->model()->rowCount(), records);
        QCOMPARE(form->windowTitle(), QStringLiteral("Events - %1 records (edit)").arg(records));
        QCOMPARE(form->cdsEvents->current()->msg, QStringLiteral("Meeting"));
        QCOMPARE(form->dbgEvents->currentIndex().row(), form->cdsEvents->currentRow());
        // A later change shows at once.
        form->dgCalDblClick(D(2, 6, 2024));
        // 2 June is empty, so a record is added, and the grid must show it straight away. This is
        // what fails if the store's controls are still disabled.
        QCOMPARE(form->model->rowCount(), records + 1);
    }

    // The program can end with the repeat window open; nothing is repeated.
    void endWithRepeatWindowOpen()
    {
        start(sampleEvents());
        form->ShowMsgForm();
        form->bMultiClick();
        selectRows(*form, {0});
        form->popRepeatClick();
        QVERIFY(form->rptForm()->isVisible());
        endProgram(form, *link);
        // Asked through the document, as the window is not used after endProgram. The suspension
        // made by the open repeat window has to be gone, or the store would stay cut off from its
        // next window.
        QVERIFY(!link->doc.events().controlsDisabled());
        QCOMPARE(readEvents(link->loc().EventFile).size(), sampleEvents().size());
    }

    // A record inserted while a search filters the table stays in view and
    // current until it is posted: what is typed goes into it, no record the
    // search shows changes, and the caption counts the rows shown.
    void insertUnderSearch_data()
    {
        QTest::addColumn<int>("how");    // 0 Insert key, 1 navigator Insert, 2 New Record, 3 double click on a day
        QTest::addColumn<int>("search"); // 1 Find Date, 2 Find Text
        QTest::addColumn<QString>("answer");
        const char *hows[] = {"Insert key", "navigator Insert", "New Record", "double click on a day"};
        // Builds eight rows, each way to insert under both searches. Both answers find exactly two
        // samples: "shift" finds rows 0 and 2, and 3/15/2024 finds rows 1 and 2.
        for (int how = 0; how < 4; ++how) {
            QTest::addRow("%s, Find Text", hows[how]) << how << 2 << "shift";
            QTest::addRow("%s, Find Date", hows[how]) << how << 1 << "3/15/2024";
        }
    }
    void insertUnderSearch()
    {
        QFETCH(int, how);
        QFETCH(int, search);
        QFETCH(QString, answer);
        start(sampleEvents());
        link->changeSettings([](Settings &s) { s.ShowRecCount = true; });
        // New Record takes its date from here, and the expected record at the end is built with
        // the same day.
        link->doc.setCurrentDate(D(15, 3, 2024));
        Gui::Dialogs::Testing::queueText(answer);
        if (search == 1)
            form->MEditFindDateClick();
        else
            form->MEditFindTextClick();
        QCOMPARE(form->model->rowCount(), 2);
        form->FormActivate();
        QString typed;
        switch (how) {
        case 0:
            // F2 comes first to turn editing on; the Insert key then leaves the new record's
            // editor open for the typing below.
            QTest::keyClick(form->dbgEvents, Qt::Key_F2);
            QTest::keyClick(form->dbgEvents, Qt::Key_Insert);
            // What is typed depends on the cell the editor opens on: the date for the Insert key
            // and the navigator, the message for New Record and a double click.
            typed = QStringLiteral("4/2/2024");
            break;
        case 1:
            form->navButtons[TMsgForm::nbInsert]->click();
            typed = QStringLiteral("4/2/2024");
            break;
        case 2:
            form->popNewRecordClick();
            typed = QStringLiteral("Typed here");
            break;
        case 3:
            form->dgCalDblClick(D(2, 4, 2024));
            QTest::keyClick(form->dbgEvents, Qt::Key_F2);
            typed = QStringLiteral("Typed here");
            break;
        }
        // Three rows: the two the search found and the new one, current.
        QCOMPARE(form->model->rowCount(), 3);
        QCOMPARE(form->cdsEvents->recordCount(), 3);
        QCOMPARE(form->windowTitle(), QStringLiteral("Events - 3 records (edit)"));
        QCOMPARE(form->dbgEvents->currentIndex().row(), form->cdsEvents->currentRow());
        // The bookmark names the record and not the row, so it still finds it after a typed date
        // has moved it to another place.
        const EventBookmark inserted = form->cdsEvents->currentBookmark();
        QVERIFY(!sampleEvents().empty());
        // If the cursor had stayed on a row that the search found, the typing below would
        // overwrite a real event. The new record must therefore differ from all the samples.
        for (const EventRecord &r : sampleEvents())
            QVERIFY(*form->cdsEvents->current() != r);

        QVERIFY(form->dbgEvents->editorOpen());
        auto *editor = qobject_cast<QLineEdit *>(form->dbgEvents->indexWidget(form->dbgEvents->currentIndex()));
        QVERIFY(editor);
        // Selecting everything makes the typed keys replace what the cell holds, such as the "-"
        // of a new record, instead of adding to it.
        editor->selectAll();
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!form->dbgEvents->editorOpen());

        const EventRecord *made = form->cdsEvents->record(inserted);
        QVERIFY(made);
        if (how <= 1)
            QCOMPARE(made->date, D(2, 4, 2024));
        else
            QCOMPARE(made->msg, typed);
        // Return stores the cell's value but does not end the insertion. "Typed here" on 2 April
        // fits neither search, and still the row stays, so there are 3 rows.
        QCOMPARE(form->cdsEvents->currentBookmark(), inserted);
        QCOMPARE(form->model->rowCount(), 3);
        QCOMPARE(form->windowTitle(), QStringLiteral("Events - 3 records (edit)"));

        // Every record that was there is there unchanged, and one more.
        endProgram(form, *link);
        const auto onDisk = readEvents(link->loc().EventFile);
        QCOMPARE(onDisk.size(), sampleEvents().size() + 1);
        for (const EventRecord &r : sampleEvents())
            QVERIFY2(std::find(onDisk.begin(), onDisk.end(), r) != onDisk.end(), qPrintable(r.msg));
        // The Insert key and the navigator leave message and priority empty and set just the typed
        // date. The other two ways give priority "1" and the typed message, dated 15 March for New
        // Record and 2 April for the double click.
        const EventRecord expected = how <= 1 ? EventRecord{D(2, 4, 2024), {}, {}, std::nullopt}
                                              : EventRecord{D(how == 2 ? 15 : 2, how == 2 ? 3 : 4, 2024), typed,
                                                            QStringLiteral("1"), std::nullopt};
        QVERIFY(std::find(onDisk.begin(), onDisk.end(), expected) != onDisk.end());
    }

    // Posting the record (moving on to another) lets the search decide again.
    void insertUnderSearchPostedThenHidden()
    {
        start(sampleEvents());
        link->changeSettings([](Settings &s) { s.ShowRecCount = true; });
        Gui::Dialogs::Testing::queueText(QStringLiteral("shift"));
        form->MEditFindTextClick();
        form->FormActivate();
        form->popNewRecordClick();
        // The new "-" record does not contain "shift" and is shown only because it is not posted
        // yet: two found rows plus this one.
        QCOMPARE(form->model->rowCount(), 3);
        form->navButtons[TMsgForm::nbFirst]->click();
        // The filter is applied again after the move, possibly by way of the event loop, so the
        // row count is waited for.
        QTRY_COMPARE(form->model->rowCount(), 2);
        QCOMPARE(form->windowTitle(), QStringLiteral("Events - 2 records (edit)"));
        QCOMPARE(form->cdsEvents->current()->msg, QStringLiteral("Shift change"));
        // records() holds the whole store, including what the search hides, while recordCount and
        // the model follow the filter: 6 here against 2 rows shown.
        QCOMPARE(form->cdsEvents->records().size(), size_t(6)); // the "-" record is kept
    }

    // The caption counts the records as they are inserted and deleted while
    // the window is open.
    void captionFollowsTheRecordCount_data()
    {
        QTest::addColumn<int>("change"); // 0 Insert key, 1 navigator Insert, 2 Insert then Cancel,
                                         // 3 New Record, 4 navigator Delete
        QTest::addColumn<QString>("caption");
        QTest::newRow("Insert key") << 0 << QStringLiteral("Events - 6 records (edit)");
        QTest::newRow("navigator Insert") << 1 << QStringLiteral("Events - 6 records (edit)");
        QTest::newRow("Insert, then Cancel") << 2 << QStringLiteral("Events - 5 records (edit)");
        QTest::newRow("New Record") << 3 << QStringLiteral("Events - 6 records (edit)");
        QTest::newRow("navigator Delete") << 4 << QStringLiteral("Events - 4 records (edit)");
    }
    void captionFollowsTheRecordCount()
    {
        QFETCH(int, change);
        QFETCH(QString, caption);
        start(sampleEvents());
        form->ShowMsgForm();
        form->FormActivate();
        QCOMPARE(form->windowTitle(), QStringLiteral("Events - 5 records (edit)"));
        switch (change) {
        case 0:
            QTest::keyClick(form->dbgEvents, Qt::Key_Insert);
            break;
        case 1:
            form->navButtons[TMsgForm::nbInsert]->click();
            break;
        case 2:
            form->navButtons[TMsgForm::nbInsert]->click();
            // Checked between the two clicks, so that the final 5 is known to come down from 6 and
            // not to be a caption that never changed.
            QCOMPARE(form->windowTitle(), QStringLiteral("Events - 6 records (edit)"));
            form->navButtons[TMsgForm::nbCancel]->click();
            break;
        case 3:
            form->popNewRecordClick();
            break;
        case 4:
            form->navButtons[TMsgForm::nbDelete]->click();
            break;
        }
        QCOMPARE(form->windowTitle(), caption);
    }

    void navigatorInsertAndCancel()
    {
        start(sampleEvents());
        form->ShowMsgForm();
        form->FormActivate();
        form->navButtons[TMsgForm::nbInsert]->click();
        QCOMPARE(form->cdsEvents->recordCount(), 6);
        form->navButtons[TMsgForm::nbCancel]->click();
        QCOMPARE(form->cdsEvents->recordCount(), 5);
        // Navigator Delete with several rows selected deletes the current one and says so.
        form->bMultiClick();
        form->cdsEvents->first();
        // The selection is set without moving the cursor, so the current record, row 0, lies
        // outside the selected rows 1 and 2. One record fewer afterwards shows that the selection
        // was not deleted.
        selectRows(*form, {1, 2});
        form->navButtons[TMsgForm::nbDelete]->click();
        QCOMPARE(form->cdsEvents->recordCount(), 4);
        QCOMPARE(shownTexts().last(), QStringLiteral("Right-click and select \"Delete selected records\""));
        QVERIFY(!form->Multi);

        // A typed message is kept when Next moves on, and the cursor does move.
        form->navButtons[TMsgForm::nbFirst]->click();
        QTest::keyClick(form->dbgEvents, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(form->dbgEvents->indexWidget(form->dbgEvents->currentIndex()));
        QVERIFY(editor);
        editor->setText(QStringLiteral("Typed"));
        // The text is still uncommitted when Next is clicked. It must go into row 0 before the
        // cursor moves; committed after the move, it would land in row 1.
        form->navButtons[TMsgForm::nbNext]->click();
        QCOMPARE(form->cdsEvents->records()[0].msg, QStringLiteral("Typed"));
        QCOMPARE(form->cdsEvents->currentRow(), 1);
        QCOMPARE(form->dbgEvents->currentIndex().row(), 1);
        QVERIFY(!form->dbgEvents->editorOpen());
    }

    // A record inserted and left without a value goes away when the cursor
    // leaves it or the window closes; one that was filled in stays.
    void untouchedInsertCancelledOnLeaving_data()
    {
        QTest::addColumn<int>("leaveBy"); // 0 Close, 1 navigator Next, 2 navigator Post
        QTest::addColumn<bool>("typeDate");
        QTest::addColumn<int>("count");
        QTest::newRow("closed untouched") << 0 << false << 5;
        QTest::newRow("moved away untouched") << 1 << false << 5;
        // An explicit Post keeps even an empty record, so this count is 6, while closing or moving
        // on drops it and gives 5.
        QTest::newRow("posted untouched") << 2 << false << 6;
        QTest::newRow("closed with a date") << 0 << true << 6;
        QTest::newRow("moved away with a date") << 1 << true << 6;
    }
    void untouchedInsertCancelledOnLeaving()
    {
        QFETCH(int, leaveBy);
        QFETCH(bool, typeDate);
        QFETCH(int, count);
        // Closing posts the date, which moves the record: the grid follows it
        // and must not be asked to close an editor it gave up.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("closeEditor")));
        // The warning check is set before the window exists, so it covers all that follows; a
        // single matching warning fails the test.
        start(sampleEvents());
        form->ShowMsgForm();
        form->FormActivate();
        QTest::keyClick(form->dbgEvents, Qt::Key_Insert);
        QCOMPARE(form->cdsEvents->recordCount(), 6);
        if (typeDate) {
            auto *editor = qobject_cast<QLineEdit *>(form->dbgEvents->indexWidget(form->dbgEvents->currentIndex()));
            QVERIFY(editor);
            // Left uncommitted on purpose of the case: Close or Next must commit the date first
            // and only then judge whether the record was touched. Judged the other way round, it
            // would be cancelled along with the date.
            editor->setText(QStringLiteral("4/2/2024"));
        }
        if (leaveBy == 0)
            form->bCloseClick();
        else
            form->navButtons[leaveBy == 1 ? TMsgForm::nbNext : TMsgForm::nbPost]->click();
        QCOMPARE(form->cdsEvents->recordCount(), count);
        if (typeDate) {
            // The count alone could be right with an empty record, so the date itself is looked
            // up.
            QVERIFY(form->cdsEvents->findKey(D(2, 4, 2024)));
        }
        endProgram(form, *link);
        // The file has to agree with the store: a cancelled record must not be written, and the
        // empty one that was posted must be.
        QCOMPARE(readEvents(link->loc().EventFile).size(), size_t(count));
    }

    void opacityKeys()
    {
        start(sampleEvents());
        // A lower limit of 250 and a start at 251 leave little room, so a few key presses are
        // enough to run into both ends of the range.
        link->changeSettings([](Settings &s) {
            s.AlphaBlend = true;
            s.MinTransparency = 250;
        });
        link->Transparency = 251;
        form->ShowMsgForm();
        QCOMPARE(form->transparency(), 251);
        QTest::keyClick(form.get(), Qt::Key_F7);
        QTest::keyClick(form.get(), Qt::Key_F7);
        // Two presses of F7 from 251 stop at the lower limit of 250 instead of going below it.
        QCOMPARE(form->transparency(), 250);
        for (int i = 0; i < 8; ++i)
            QTest::keyClick(form.get(), Qt::Key_F8);
        // Eight presses of F8 from 250 stop at 255, fully opaque; a larger value would not fit the
        // range of an opacity byte.
        QCOMPARE(form->transparency(), 255);
        link->changeSettings([](Settings &s) { s.AlphaBlend = false; });
        // With blending switched off the key is ignored, although 255 leaves room to go down.
        QTest::keyClick(form.get(), Qt::Key_F7);
        QCOMPARE(form->transparency(), 255);
    }

    void rememberedSizes()
    {
        // Built by hand instead of with start, because the remembered sizes must be in the
        // document before the window is opened.
        link = makeLink(dir, QStringLiteral("Events.cds"), sampleEvents());
        UserStoreValues sizes;
        sizes.MsgFormWidth = 420;
        sizes.MsgFormHeight = 300;
        sizes.MsgFormColWidthDate = 80;
        sizes.MsgFormColWidthMsg = 250;
        sizes.MsgFormColWidthPri = 30;
        link->doc.setStore(sizes);
        form = openWindow(*link);
        QCOMPARE(form->size(), QSize(420, 300));
        QCOMPARE(form->dbgEvents->columnWidth(0), 80);
        QCOMPARE(form->dbgEvents->columnWidth(1), 250);
        QCOMPARE(form->dbgEvents->columnWidth(2), 30);
        QVERIFY(form->dbgEvents->isColumnHidden(3));
        QVERIFY(!link->doc.msgFormResized()); // taking the remembered size is no resize
        form->show();
        form->resize(500, 320);
        // The resize is noticed through an event, so the flag is waited for. The sizes are read
        // from the store after that, when they have been recorded.
        QTRY_VERIFY(link->doc.msgFormResized());
        const UserStoreValues &kept = link->doc.store();
        // Width and height are the new ones, while the three column widths are those taken from
        // the store: resizing the window must not overwrite them with others.
        QCOMPARE((std::array<int, 5>{kept.MsgFormWidth, kept.MsgFormHeight, kept.MsgFormColWidthDate,
                                     kept.MsgFormColWidthMsg, kept.MsgFormColWidthPri}),
                 (std::array<int, 5>{500, 320, 80, 250, 30}));
    }

    // The table and its buttons are made when the window is first needed,
    // with the remembered column widths and on the store's current record.
    void controlsMadeWhenFirstNeeded()
    {
        link = makeLink(dir, QStringLiteral("Events.cds"), sampleEvents());
        link->openEvents();
        UserStoreValues sizes;
        sizes.MsgFormWidth = 420;
        sizes.MsgFormColWidthMsg = 250;
        link->doc.setStore(sizes);
        // Constructed directly, with the events already opened, so that the window can be looked
        // at before anything has asked for its controls.
        form = std::make_unique<TMsgForm>(&link->doc, link.get(), &link->widget);
        QVERIFY(!form->dbgEvents);
        QVERIFY(form->findChildren<QTableView *>().isEmpty());
        // The caption has to be right even without a table, so its count must come from the store
        // and not from the grid.
        QCOMPARE(form->windowTitle(), QStringLiteral("Events - 5 records (edit)"));
        form->dgCalDblClick(D(2, 4, 2024));
        QVERIFY(form->dbgEvents);
        QVERIFY(form->isVisible());
        // The remembered width was set long before the column existed and has to be applied when
        // the table is made.
        QCOMPARE(form->dbgEvents->columnWidth(1), 250);
        QCOMPARE(form->dbgEvents->currentIndex().row(), form->cdsEvents->currentRow());
        QCOMPARE(form->cdsEvents->current()->msg, QStringLiteral("-"));
    }

    // F2 and a double click open the cell editor; Esc closes it first, then
    // hides the window; Ctrl+Delete asks and deletes.
    void gridKeys()
    {
        start(sampleEvents());
        form->ShowMsgForm();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->bMultiClick();
        form->bMultiClick(); // Edit mode, editing waits for F2
        QVERIFY(!form->dbgEvents->editorOpen());
        QTest::keyClick(form->dbgEvents, Qt::Key_F2);
        QVERIFY(form->dbgEvents->editorOpen());
        // The key goes to the widget with the focus, which is the editor. Sent to the grid it
        // would test the other meaning of Esc, hiding the window.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!form->dbgEvents->editorOpen());
        QVERIFY(form->isVisible());
        // Editing is off after Esc: typing does not open the editor again.
        QTest::keyClick(form->dbgEvents, Qt::Key_X);
        QVERIFY(!form->dbgEvents->editorOpen());

        // Esc on a record just inserted takes it away again.
        QTest::keyClick(form->dbgEvents, Qt::Key_F2);
        // F2 just before has turned editing on again after the Esc above, so Insert opens an
        // editor on the new row.
        QTest::keyClick(form->dbgEvents, Qt::Key_Insert);
        QCOMPARE(form->cdsEvents->recordCount(), 6);
        QVERIFY(form->dbgEvents->editorOpen());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // One Esc has to close the editor and cancel the insertion, bringing 6 back to 5, without
        // also hiding the window.
        QTRY_COMPARE(form->cdsEvents->recordCount(), 5);
        QVERIFY(form->isVisible());

        const QRect cell = form->dbgEvents->visualRect(form->model->index(2, TEventTableModel::ColMsg));
        // visualRect is given in the viewport's coordinates, so the click goes to the viewport;
        // sent to the table itself it would be off by the size of the headers.
        QTest::mouseDClick(form->dbgEvents->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(form->dbgEvents->editorOpen());
        QCOMPARE(form->dbgEvents->currentIndex().row(), 2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!form->dbgEvents->editorOpen());

        QTest::keyClick(form->dbgEvents, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(shownTexts().last(), QStringLiteral("Delete record?"));
        // No answer is queued, so the preselected one applies and the current record is deleted,
        // leaving 4.
        QCOMPARE(form->cdsEvents->recordCount(), 4);

        QTest::keyClick(form->dbgEvents, Qt::Key_Escape);
        QVERIFY(!form->isVisible());
    }

    // A value posted with Return leaves the grid out of editing, whether the
    // record stays in its row or moves: Esc then hides the window, and the
    // view is never asked to close an editor it no longer holds.
    void escAfterPostedEdit_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");  // of the edited record, found afterwards
        QTest::addColumn<int>("rowAfter");
        // The edited record is "Training" in row 1. A new message keeps it there. Priority 3 puts
        // it behind "SHIFT swap" with 2, in row 2. The date 2 April puts it behind "Meeting" on 20
        // March and ahead of "Vacation" on 1 May, in row 3.
        QTest::newRow("message, stays") << int(TEventTableModel::ColMsg) << QStringLiteral("Drill") << QStringLiteral("Drill") << 1;
        QTest::newRow("priority, moves") << int(TEventTableModel::ColPri) << QStringLiteral("3") << QStringLiteral("Training") << 2;
        QTest::newRow("date, moves") << int(TEventTableModel::ColDate) << QStringLiteral("4/2/2024") << QStringLiteral("Training") << 3;
    }

    void escAfterPostedEdit()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(int, rowAfter);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("closeEditor")));
        start(sampleEvents());
        form->ShowMsgForm();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->bMultiClick();
        form->bMultiClick(); // Edit mode, editing waits for F2
        // Sets row and column together, so that F2 opens the editor on the cell under test and not
        // on the message.
        form->dbgEvents->setCurrentIndex(form->model->index(1, column)); // Training, 15 March
        QTest::keyClick(form->dbgEvents, Qt::Key_F2);
        QVERIFY(form->dbgEvents->editorOpen());
        QWidget *editor = QApplication::focusWidget();
        QVERIFY(qobject_cast<QLineEdit *>(editor));
        // Ctrl+A selects the old value, so the typed keys replace it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!form->dbgEvents->editorOpen());
        QCOMPARE(form->cdsEvents->records()[rowAfter].msg, message);
        // The grid's current row has to follow a record that moved; otherwise the next edit would
        // go to whichever record took its old row.
        QCOMPARE(form->dbgEvents->currentIndex().row(), rowAfter);
        // The focus must be back on the grid, or the Esc sent next would not reach the handler
        // that hides the window.
        QCOMPARE(QApplication::focusWidget(), form->dbgEvents);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!form->isVisible());
    }

    void readOnlyGridKeys()
    {
        start(sampleEvents(), true);
        form->ShowMsgForm();
        // Each of these would change or start to change a record on a writable file. Here they
        // must do nothing at all, without even a question or a message, as the last check shows.
        QTest::keyClick(form->dbgEvents, Qt::Key_Delete, Qt::ControlModifier);
        QTest::keyClick(form->dbgEvents, Qt::Key_Insert);
        const QRect cell = form->dbgEvents->visualRect(form->model->index(1, TEventTableModel::ColMsg));
        QTest::mouseDClick(form->dbgEvents->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(!form->dbgEvents->editorOpen());
        QCOMPARE(form->cdsEvents->recordCount(), 5);
        QVERIFY(Gui::Dialogs::Testing::shown().isEmpty());
    }

    void designSize()
    {
        start(sampleEvents());
        // No sizes were remembered, so these are the window's own defaults, and they must be
        // applied without a stored value of zero getting in the way.
        QCOMPARE(form->size(), QSize(339, 399));
        // At least 69, and wide enough to show a whole date in this font.
        QVERIFY(form->dbgEvents->columnWidth(0) >= 69);
        // The date column depends on the font, so it is checked against the measured text and not
        // a fixed number. The sample has two digits for both month and day, the longest form a
        // date takes here.
        QVERIFY(form->dbgEvents->columnWidth(0)
                > form->dbgEvents->fontMetrics().horizontalAdvance(QStringLiteral("12/28/2026")));
        QCOMPARE(form->dbgEvents->columnWidth(1), 210);
        QCOMPARE(form->dbgEvents->columnWidth(2), 24);
        QCOMPARE(form->dbgEvents->toolTip(), QStringLiteral("Press [F2] to edit"));
    }
};

TK_TEST_CLASS(MsgsTests)
#include "tst_msgs.moc"
