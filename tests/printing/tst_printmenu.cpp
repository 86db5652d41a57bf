// The print commands in the main window: the File menu's items, and the
// print options window working on the calendar document.
#include "../calendar/CalendarFixture.h"
#include "PrintDocFixture.h"
#include "TestSupport.h"
#include "core/Clock.h"
#include "gui/Dialogs.h"
#include "printing/PrintMenu.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace Core;

using namespace Tarnwick;

// Each slot runs against a fresh main form, built by init() from a scratch ini file under a fixed
// clock and destroyed by cleanup(). A slot calls attach() itself to connect the File menu's
// actions and the fake host to the form's document, then checks the menu or drives the options
// window and reads the result back from the document's print job.
class PrintMenuTests : public QObject {
    Q_OBJECT
    std::unique_ptr<TestMainForm> form;
    // Unlike the form, the host is not rebuilt between slots, so whatever state it holds carries
    // over.
    FakePrintHost host;

    // Needs the form from init(), which it dereferences.
    TPrintCommands *attach()
    {
        return AttachPrintCommands(form->doc(), host, *form,
                                   {form->MFile, form->MFilePrintOpt, form->MFilePrintSetup, form->MFilePageSetup,
                                    form->MFilePrint});
    }

private slots:
    void init()
    {
        // Set before the form is built, because optionsFollowTheDocument() expects to start in
        // March 2025.
        Clock::setFixed(QDateTime(QDate(2025, 3, 10), QTime(9, 0)));
        Gui::Dialogs::Testing::clear();
        const QString ini = TestSupport::scratchFile(QStringLiteral("menu"), QStringLiteral("Tarnwick.ini"));
        QVERIFY(TestSupport::writeFile(ini, "[Shift Schedule]\nStartDate=1/1/2020\n[Config]\nTitle=Engine 4\n"));
        StartupOptions o;
        o.CmdScheduleFile = ini;
        form = std::make_unique<TestMainForm>(o, QStringLiteral("/opt/tk/Tarnwick"));
        QVERIFY(form->started());
        form->show();
    }
    void cleanup()
    {
        form.reset();
        Clock::reset();
    }

    void menuItems()
    {
        TPrintCommands *commands = attach();
        QVERIFY(commands);
        for (QAction *a : {form->MFilePrintOpt, form->MFilePrintSetup, form->MFilePageSetup, form->MFilePrint})
            QVERIFY2(a->isEnabled(), qPrintable(a->text()));
        const QList<QAction *> items = form->MFile->actions();
        const qsizetype print = items.indexOf(form->MFilePrint);
        // indexOf() gives -1 for a missing action; both bounds must hold before items[print + 1]
        // is read.
        QVERIFY(print >= 0 && print + 1 < items.size());
        QCOMPARE(items[print + 1]->text(), QStringLiteral("Print Pre&view..."));
        QVERIFY(items[print + 1]->isEnabled());
    }

    // The window edits the document's print options; a month move of the
    // main window is what the next opening shows.
    void optionsFollowTheDocument()
    {
        TPrintCommands *commands = attach();
        TPrintForm *options = commands->printForm();
        options->show();
        // The month boxes count from 0 and the print job from 1: March is index 2 here, and index
        // 5 chosen below is stored as ToMonth 6.
        QCOMPARE(options->cbFromMonth->currentIndex(), 2); // March 2025
        QCOMPARE(options->EditTitle->text(), QStringLiteral("Engine 4"));
        options->EditTitle->setText(QStringLiteral("Ladder 9"));
        options->cbToMonth->setCurrentIndex(5);
        options->bReturn->click();
        QCOMPARE(form->doc().printJob().Title, QStringLiteral("Ladder 9"));
        QCOMPARE(form->doc().printJob().ToMonth, 6);

        QTest::keyClick(form->dgCal, Qt::Key_PageDown); // to April: the dates are due again
        options->show();
        QCOMPARE(options->cbFromMonth->currentIndex(), 3);
        // The June chosen earlier is gone: the move to April resets both ends of the range.
        QCOMPARE(options->cbToMonth->currentIndex(), 3);
        options->bReturn->click();
        QCOMPARE(form->doc().printJob().FromMonth, 4);
    }
};

TK_TEST_CLASS(PrintMenuTests)
#include "tst_printmenu.moc"
