// The messages window's table model checked by Qt's model tester while the
// window adds, edits, deletes, searches and takes up another file: every
// signal it sends must agree with what it then reports, and its rows are the
// view's rows.
#include "MsgsTestProgram.h"
#include "events/FileCommands.h"
#include "gui/Dialogs.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace Core;
using namespace MsgsTest;

namespace {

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

} // namespace

class EventTableModelTests : public QObject {
    Q_OBJECT

    std::unique_ptr<TestProgram> link;
    std::unique_ptr<TMsgForm> form;
    QString dir;

    // The rows the model reports are the records the window's view shows, in its order.
    void rowsAreTheViewsRows()
    {
        const TEventTableModel &model = *form->model;
        QCOMPARE(model.rowCount(), form->cdsEvents->rowCount());
        for (int row = 0; row < model.rowCount(); ++row) {
            const EventRecord &r = form->cdsEvents->rowRecord(row);
            QCOMPARE(model.index(row, TEventTableModel::ColMsg).data().toString(), r.msg);
            QCOMPARE(model.index(row, TEventTableModel::ColPri).data().toString(), r.pri);
            QCOMPARE(model.index(row, TEventTableModel::ColDate).data().toString(),
                     r.date == BadDate ? QString() : StDateToText(r.date));
        }
    }

    void typeInto(int row, int column, const QString &text)
    {
        form->dbgEvents->setCurrentIndex(form->model->index(row, column));
        QTest::keyClick(form->dbgEvents, Qt::Key_F2);
        QWidget *editor = QApplication::focusWidget();
        QVERIFY(qobject_cast<QLineEdit *>(editor));
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!form->dbgEvents->editorOpen());
    }

private slots:
    void init() { dir = beginTest(); }
    void cleanup()
    {
        form.reset();
        link.reset();
        endTest();
    }

    void staysConsistentThroughEveryChange()
    {
        link = makeLink(dir, QStringLiteral("Events.cds"), sampleEvents());
        form = openWindow(*link);
        TEventFileCommands cmd(&link->doc, link.get(), form.get());
        QAbstractItemModelTester tester(form->model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        form->ShowMsgForm();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->bMultiClick();
        form->bMultiClick(); // Edit mode, editing waits for F2
        rowsAreTheViewsRows();

        // Add: a new record on a day without events.
        form->dgCalDblClick(D(2, 4, 2024));
        QCOMPARE(form->model->rowCount(), 6);
        rowsAreTheViewsRows();

        // Edit in place (the row stays), then an edit that moves the record.
        typeInto(1, TEventTableModel::ColMsg, QStringLiteral("Hydrant check"));
        QCOMPARE(form->model->index(1, TEventTableModel::ColMsg).data().toString(), QStringLiteral("Hydrant check"));
        rowsAreTheViewsRows();
        typeInto(1, TEventTableModel::ColDate, QStringLiteral("4/20/2024"));
        QCOMPARE(form->model->index(4, TEventTableModel::ColMsg).data().toString(), QStringLiteral("Hydrant check"));
        rowsAreTheViewsRows();

        // Delete the current record.
        form->dbgEvents->setCurrentIndex(form->model->index(0, TEventTableModel::ColMsg));
        Gui::Dialogs::Testing::queueAnswer(Gui::Dialogs::Answer::Yes);
        QTest::keyClick(form->dbgEvents, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(form->model->rowCount(), 5);
        rowsAreTheViewsRows();

        // Search: only the matching rows, a record inserted under the search
        // stays in view until posted; the close shows every row again.
        Gui::Dialogs::Testing::queueText(QStringLiteral("shift"));
        form->MEditFindTextClick();
        QCOMPARE(form->model->rowCount(), 1);
        rowsAreTheViewsRows();
        form->popNewRecordClick();
        QCOMPARE(form->model->rowCount(), 2);
        rowsAreTheViewsRows();
        form->bCloseClick();
        QCOMPARE(form->model->rowCount(), 6);
        rowsAreTheViewsRows();

        // Reset: another event file taken up.
        const QString other = QDir(dir).filePath(QStringLiteral("Other.cds"));
        QVERIFY(writeEvents(other, {{D(1, 4, 2024), QStringLiteral("Other crew"), QStringLiteral("1"), {}}}));
        Gui::Dialogs::Testing::queueFileName(other);
        cmd.MFileOpenClick();
        QCOMPARE(form->model->rowCount(), 1);
        rowsAreTheViewsRows();
    }
};

TK_TEST_CLASS(EventTableModelTests)
#include "tst_eventtablemodel.moc"
