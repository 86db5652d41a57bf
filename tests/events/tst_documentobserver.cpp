// The calendar document watched from outside, as the month grid watches it:
// every kind of change to the events, made the way the user makes it, is
// announced exactly once, after it is made (the events read through the
// document then hold it); a change that is refused is not announced.
#include "MsgsTestProgram.h"
#include "events/FileCommands.h"
#include "events/IcsWindow.h"
#include "events/Rpt.h"
#include "gui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Core;
using namespace MsgsTest;

namespace {

// "date|message" of every record, in store order.
QStringList texts(const std::vector<EventRecord> &records)
{
    // The date comes out as eight digits without separators, so one entry reads
    // "20240315|Training". The data table spells its expected records the same way, and both must
    // change together.
    QStringList out;
    for (const EventRecord &r : records)
        out << StDateToYMDString(r.date) + u'|' + r.msg;
    return out;
}

// Every signal of the document, by name, and the events as the document
// showed them at each announcement of a change.
class Recorder : public QObject {
public:
    // Recorder has no Q_OBJECT macro: it declares no signals or slots of its own and connects
    // lambdas, with itself as context so that the connections end with it.
    explicit Recorder(CalendarDocument &doc) : m_doc(doc)
    {
        connect(&doc, &CalendarDocument::eventsChanged, this, [this] {
            names << QStringLiteral("eventsChanged");
            // The store is read inside the slot, while the document is still announcing. An
            // announcement made before the change was finished would leave an incomplete list
            // here, and the later comparison with the final records would fail.
            seen << texts(m_doc.events().records());
        });
        connect(&doc, &CalendarDocument::dateChanged, this, [this] { names << QStringLiteral("dateChanged"); });
        connect(&doc, &CalendarDocument::settingsChanged, this,
                [this] { names << QStringLiteral("settingsChanged"); });
        connect(&doc, &CalendarDocument::settingsLoaded, this,
                [this] { names << QStringLiteral("settingsLoaded"); });
        // The signals that no case expects are recorded too, so that a stray settings, member plan
        // or notice signal makes the comparison of names fail.
        connect(&doc, &CalendarDocument::memberPlanChanged, this,
                [this] { names << QStringLiteral("memberPlanChanged"); });
        connect(&doc, &CalendarDocument::notice, this, [this] { names << QStringLiteral("notice"); });
    }
    QStringList names;
    QList<QStringList> seen;

private:
    // Only a reference is held, so the document must outlive the recorder. In the test the
    // recorder is a local variable and the document belongs to a member that is reset later, in
    // cleanup.
    CalendarDocument &m_doc;
};

std::vector<EventRecord> sampleEvents()
{
    // The dates ascend and the test relies on the rows: row 0 is "Shift change", the event
    // repeated, and row 1 is "Training", the event edited or deleted.
    return {
        {D(14, 3, 2024), QStringLiteral("Shift change"), QStringLiteral("1"), std::nullopt},
        {D(15, 3, 2024), QStringLiteral("Training"), QStringLiteral("1"), std::nullopt},
        {D(20, 3, 2024), QStringLiteral("Meeting"), QString(), std::nullopt},
    };
}

// One all-day event on 22 March 2024, with the CRLF line ends that iCalendar prescribes. The date
// lies inside the range typed into the import form, so the event is taken.
const QByteArray kDrill = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
                          "BEGIN:VEVENT\r\nUID:1\r\nDTSTART;VALUE=DATE:20240322\r\nSUMMARY:Hose drill\r\nEND:VEVENT\r\n"
                          "END:VCALENDAR\r\n";

// The last three values are the refused changes. Their table rows leave both expected records
// empty, which selects the branch that wants silence.
enum class Change {
    Add,            // double click on a day without events
    Edit,           // a message typed over in its cell
    Delete,         // Ctrl+Del, answered Yes
    Repeat,         // Set Repeating Event, Apply
    Import,         // File > Import iCalendar
    SwitchFile,     // File > Open of another event file
    ReadAgain,      // another program changed the event file
    DeleteDeclined, // Ctrl+Del, answered No
    BadDate,        // a date typed that is not a date
    OpenUnreadable, // File > Open of a file that is no event file
};

} // namespace

// Test data columns carry values through Qt's meta-type system. The macro specialises a Qt
// template, so it has to stand at global scope, after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Change)

class DocumentObserverTests : public QObject {
    Q_OBJECT

    std::unique_ptr<TestProgram> link;
    // The window works on the document inside link, and the commands work on both. The members are
    // declared in that order and cleanup resets them in reverse, so nothing outlives what it
    // points to.
    std::unique_ptr<TMsgForm> form;
    std::unique_ptr<TEventFileCommands> cmd;
    QString dir;

    // Types text over one cell as a user would. A failed QVERIFY in here returns from this helper
    // only, so the caller has to look at QTest::currentTestFailed() afterwards.
    void typeInto(int row, int column, const QString &text)
    {
        form->ShowMsgForm();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->bMultiClick();
        form->bMultiClick(); // Edit mode, editing waits for F2
        form->dbgEvents->setCurrentIndex(form->model->index(row, column));
        QTest::keyClick(form->dbgEvents, Qt::Key_F2);
        // The view makes its editor when editing starts, so the editor is reached as the widget
        // that has the focus. The cast to QLineEdit makes sure that the keys do not go to the grid
        // itself.
        QWidget *editor = QApplication::focusWidget();
        QVERIFY(qobject_cast<QLineEdit *>(editor));
        // Select all first, so that the typed text replaces the old content instead of being added
        // to it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // Closing the editor may need a turn of the event loop, so this waits and tries again
        // instead of checking once. The caller compares records right after this.
        QTRY_VERIFY(!form->dbgEvents->editorOpen());
    }

private slots:
    void init() { dir = beginTest(); }
    void cleanup()
    {
        // The handler is shared state outside the test object. It is cleared even when a test
        // stopped early, so that the next one does not inherit it.
        Tarnwick::Testing::setImportFormHandler({});
        cmd.reset();
        form.reset();
        link.reset();
        endTest();
    }

    void everyChangeIsAnnouncedOnce_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("shown"); // a record the change makes ("" when refused)
        QTest::addColumn<QString>("gone");  // a record the change takes away ("" when none)
        // A double click on an empty day makes a record with the message "-" on that day, here 2
        // April 2024.
        QTest::newRow("add") << Change::Add << "20240402|-" << "";
        QTest::newRow("edit") << Change::Edit << "20240315|Hydrant check" << "20240315|Training";
        QTest::newRow("delete") << Change::Delete << "" << "20240315|Training";
        // "Shift change" is on 14 March. With an interval of 3 the next date is 17 March, which is
        // also the end date given, so this row shows that the end date itself is included.
        QTest::newRow("repeat") << Change::Repeat << "20240317|Shift change" << "";
        QTest::newRow("import") << Change::Import << "20240322|Hose drill" << "";
        QTest::newRow("another file") << Change::SwitchFile << "20240401|Other crew" << "20240315|Training";
        QTest::newRow("read again") << Change::ReadAgain << "20240316|Written elsewhere" << "";
        QTest::newRow("delete declined") << Change::DeleteDeclined << "" << "";
        QTest::newRow("not a date") << Change::BadDate << "" << "";
        QTest::newRow("unreadable file") << Change::OpenUnreadable << "" << "";
    }
    void everyChangeIsAnnouncedOnce()
    {
        QFETCH(Change, change);
        QFETCH(QString, shown);
        QFETCH(QString, gone);
        // The event file must be on disk before openWindow, which opens the document from it.
        link = makeLink(dir, QStringLiteral("Events.cds"), sampleEvents());
        form = openWindow(*link);
        cmd = std::make_unique<TEventFileCommands>(&link->doc, link.get(), form.get());
        QAction importAction, exportAction;
        AttachIcsCommands(link->doc, *link, &importAction, &exportAction);
        const QStringList before = texts(link->doc.events().records());
        const int trainingRow = 1;

        // The recorder is made after the file was opened and the window built, so the
        // announcements of the start are not counted against the change under test.
        Recorder recorder(link->doc);
        switch (change) {
        case Change::Add:
            form->dgCalDblClick(D(2, 4, 2024));
            break;
        case Change::Edit:
            typeInto(trainingRow, TEventTableModel::ColMsg, QStringLiteral("Hydrant check"));
            break;
        case Change::Delete:
        case Change::DeleteDeclined:
            form->ShowMsgForm();
            form->dbgEvents->setCurrentIndex(form->model->index(trainingRow, TEventTableModel::ColMsg));
            // The answer is queued before the key is pressed, because the question comes up while
            // the key is being handled.
            Gui::Dialogs::Testing::queueAnswer(change == Change::Delete ? Gui::Dialogs::Answer::Yes
                                                                        : Gui::Dialogs::Answer::No);
            QTest::keyClick(form->dbgEvents, Qt::Key_Delete, Qt::ControlModifier);
            break;
        case Change::Repeat: {
            form->ShowMsgForm();
            form->bMultiClick();
            // The whole of row 0 is selected before the repeat command is called, since the event
            // to repeat is taken from the window.
            form->dbgEvents->selectionModel()->select(form->model->index(0, 0),
                                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
            form->popRepeatClick();
            TRptForm *rpt = form->rptForm();
            QVERIFY(rpt && rpt->isVisible());
            // Dates are typed as month/day/year, so this is 17 March 2024.
            rpt->findChild<QLineEdit *>(QStringLiteral("eToDate"))->setText(QStringLiteral("3/17/2024"));
            rpt->findChild<QLineEdit *>(QStringLiteral("eInterval"))->setText(QStringLiteral("3"));
            QTest::mouseClick(rpt->findChild<QPushButton *>(QStringLiteral("bApply")), Qt::LeftButton);
            QVERIFY(!rpt->isVisible());
            break;
        }
        case Change::Import: {
            const QString ics = QDir(dir).filePath(QStringLiteral("drill.ics"));
            QVERIFY(TestSupport::writeFile(ics, kDrill));
            // The handler takes the place of the user in the import form: it fills in the fields,
            // and returning true accepts the form.
            Tarnwick::Testing::setImportFormHandler([](TIcsImportForm &f) {
                f.eFromDate->setText(QStringLiteral("1/1/2024"));
                f.eToDate->setText(QStringLiteral("12/31/2024"));
                f.ePriority->setText(QStringLiteral("2"));
                return true;
            });
            Gui::Dialogs::Testing::queueFileName(ics);
            importAction.trigger();
            break;
        }
        case Change::SwitchFile: {
            const QString other = QDir(dir).filePath(QStringLiteral("Other.cds"));
            QVERIFY(writeEvents(other, {{D(1, 4, 2024), QStringLiteral("Other crew"), QStringLiteral("1"), {}}}));
            Gui::Dialogs::Testing::queueFileName(other);
            cmd->MFileOpenClick();
            break;
        }
        case Change::ReadAgain: {
            // The other program's version keeps all three sample events and adds one, so this case
            // has a record to expect and none that goes away.
            std::vector<EventRecord> theirs = sampleEvents();
            theirs.push_back({D(16, 3, 2024), QStringLiteral("Written elsewhere"), QStringLiteral("1"), {}});
            QVERIFY(writeEvents(link->loc().EventFile, theirs));
            // The file was written behind the document's back. The check is called directly, so
            // the test does not depend on when the program would look for itself.
            link->doc.checkEventFile();
            break;
        }
        case Change::BadDate:
            // Month 13 and day 45 do not exist, so the cell must refuse the text and the record
            // keeps its date.
            typeInto(trainingRow, TEventTableModel::ColDate, QStringLiteral("13/45/2024"));
            break;
        case Change::OpenUnreadable: {
            const QString bad = QDir(dir).filePath(QStringLiteral("Broken.cds"));
            QVERIFY(TestSupport::writeFile(bad, "no events here"));
            Gui::Dialogs::Testing::queueFileName(bad);
            cmd->MFileOpenClick();
            break;
        }
        }

        // Stops here when a check inside typeInto failed; otherwise the comparisons below would
        // report follow-on errors.
        if (QTest::currentTestFailed())
            return;
        const QStringList after = texts(link->doc.events().records());
        if (shown.isEmpty() && gone.isEmpty()) {
            // A refused change must be silent on every recorded signal, not just on eventsChanged,
            // and must leave the records as they were.
            QCOMPARE(recorder.names, QStringList());
            QCOMPARE(after, before);
            return;
        }
        // Comparing the whole list checks two things at once: the change was announced one time,
        // and no other signal came with it.
        QCOMPARE(recorder.names, QStringList{QStringLiteral("eventsChanged")});
        // Announced once the change was whole: what the observer read then is what stays.
        QCOMPARE(recorder.seen.constFirst(), after);
        // Guards against an announcement without a change, which the comparison above would let
        // through.
        QVERIFY(after != before);
        if (!shown.isEmpty())
            QVERIFY2(after.contains(shown), qPrintable(after.join(u", ")));
        if (!gone.isEmpty())
            QVERIFY2(!after.contains(gone), qPrintable(after.join(u", ")));
        // The month grid's list followed the announcement.
        QCOMPARE(link->EventList, link->doc.monthEvents());
    }
};

TK_TEST_CLASS(DocumentObserverTests)
#include "tst_documentobserver.moc"
