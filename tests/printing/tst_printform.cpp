// The print options window and the print commands, driven as a user would,
// with prompts answered through the dialog test hooks.
#include "PrintDocFixture.h"
#include "TestSupport.h"
#include "gui/Dialogs.h"
#include "printing/PrintCommands.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QDialogButtonBox>
#include <QAction>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSet>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QWindow>
#include "printing/Img.h"
#include <QRadioButton>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Core;

using namespace Tarnwick;

namespace {

// A document showing 15 November 2024 whose print options window reloads
// its dates and check boxes at the next opening.
struct FormFixture : PrintDocFixture {
    // The mark set by setDatesDue(true) is used up by the first opening of the window: the form
    // then fills its lists and dates from 15 November 2024. Tests that open the form a second time
    // get the values stored at the last close instead.
    FormFixture()
    {
        doc.setCurrentDate(DMYToStDate(15, 11, 2024, 0));
        doc.setDatesDue(true);
        doc.setPrintDisplayMark(true);
    }
};

// Texts of the prompts recorded by the dialog hooks, in the order they appeared. Tests that
// compare the whole list call Testing::clear() just before the command, so that it holds that
// command's messages and no earlier ones.
QStringList shownTexts()
{
    QStringList out;
    for (const Gui::Dialogs::Shown &s : Gui::Dialogs::Testing::shown())
        out << s.text;
    return out;
}

// Output of one of poppler's tools on a PDF ("" when it could not run).
QString poppler(const QString &tool, const QStringList &args)
{
    QProcess p;
    p.start(tool, args);
    // waitForFinished() returns false both when the tool could not be started and when it runs
    // longer than a minute. The caller sees the same empty string either way.
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Tells three cases apart: 0 when there is no file, -1 when the file is there but pdfinfo gave no
// page count, otherwise the count. Rows that expect nothing printed therefore compare with 0, and
// an unreadable file does not pass for a missing one.
int pdfPages(const QString &pdf)
{
    if (!QFileInfo::exists(pdf))
        return 0;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(poppler(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The words of a PDF's pages, one string per page.
QStringList pdfPageTexts(const QString &pdf)
{
    if (!QFileInfo::exists(pdf))
        return {};
    // pdftotext writes to standard output for the file name "-" and ends every page with a form
    // feed. Two pages come as "A\fB\f", which splits into "A", "B" and an empty tail.
    QStringList pages = poppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                            .split(QLatin1Char('\f'));
    // Drops just the one empty piece behind the last form feed. A blank page stays in the list as
    // an empty string: "A\f\f" splits into three pieces and leaves "A" and "", so page numbers
    // still match positions.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    // Runs of blanks and line ends from the -layout output become single spaces, so that searches
    // do not depend on how the page is laid out.
    for (QString &page : pages)
        page = page.simplified();
    return pages;
}

// Which of the names occur in the text, in the order given.
QStringList namesIn(const QString &text, const QStringList &names)
{
    QStringList found;
    // The word boundaries keep a name from being found inside a longer word, such as "May" in
    // "Mayor". A name is reported once however often it occurs, and in the order of the names, not
    // of the text. They enter the pattern unescaped, which is fine for the plain words of the two
    // lists below.
    for (const QString &name : names)
        if (text.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(name))))
            found << name;
    return found;
}

// The order of this list is the order of the expected strings in pageRange(): a page that shows
// October before March is still reported as "March October".
const QStringList MonthNames = {"January", "February", "March", "April", "May", "June", "July",
                                "August", "September", "October", "November", "December"};
const QStringList DayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// The job of a format as the options window leaves it.
void setJob(FormFixture &fx, const QString &format)
{
    // The range covers the twelve months of 2025 for the month formats and 1 to 31 March 2025 for
    // the organizer. The fields are set whatever the format is, so that page counts in the data
    // rows can be worked out from these lines alone.
    fx.job()->FromMonth = 1;
    fx.job()->FromYear = 2025;
    fx.job()->ToMonth = 12;
    fx.job()->ToYear = 2025;
    fx.job()->PrnYear = false;
    fx.job()->PrnDOW = false;
    fx.job()->OrganizerFrom = DMYToStDate(1, 3, 2025, 0);
    fx.job()->OrganizerTo = DMYToStDate(31, 3, 2025, 0);
    fx.S()->ShowMsgs = false;
    // The folded calendar is no print format of its own: it is PrintMonthly with this flag on. The
    // flag is written for the other formats too, so it is off for them. A name that matches none
    // of the branches below ends up as the wallet format.
    fx.job()->PrnFoldedCal = format == QLatin1String("folded");
    if (format == QLatin1String("monthly") || format == QLatin1String("folded"))
        fx.job()->PrintFormat = PrintMonthly;
    else if (format == QLatin1String("annual"))
        fx.job()->PrintFormat = PrintAnnual;
    else if (format == QLatin1String("organizer"))
        fx.job()->PrintFormat = PrintOrganizer;
    else
        fx.job()->PrintFormat = PrintWallet;
}

} // namespace

// Qt Test runs the private slots as tests; a slot named X_data() fills the rows that X() fetches.
// A failing QCOMPARE or QVERIFY returns from the slot at once, so clean-up that later tests rely
// on has to come before the checks. Q_OBJECT in a .cpp file is the reason for the .moc include at
// the end.
class PrintFormTests : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and before each of its data rows, so messages
    // recorded in one row cannot turn up in the list of the next.
    void init() { Gui::Dialogs::Testing::clear(); }

    void visibilityByTab_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("imagesCaption");
        // Names common to the four tabs; each row adds those of its own tab. Edit6 and
        // cbStraightThru are in no row, so visibilityByTab() expects them hidden on each tab; the
        // second appears once the folded box is ticked, which foldedShowsPaperPath() covers.
        const QStringList always = {"cbPrnYear", "cbPrnDOW", "cbPrnPlt", "lblFrom", "bReturn", "bImages"};
        QTest::newRow("Monthly") << 0
                                 << always + QStringList{"cbFromMonth", "EditFromYear", "lblFromYear", "cbToMonth",
                                                         "EditToYear", "lblToYear", "lblTo", "EditTitle", "lblTitle",
                                                         "cbPrnFolded", "cbPrnWrap", "cbPrnMyDuty"}
                                 << "&Images";
        QTest::newRow("Annual") << 1
                                << always + QStringList{"cbFromMonth", "EditFromYear", "lblFromYear", "EditTitle",
                                                        "lblTitle", "cbSemiAnnual", "cbPrnMyDuty"}
                                << "&Images";
        QTest::newRow("Organizer") << 2 << always + QStringList{"lblTo", "EditFromDate", "EditToDate"} << "&Images";
        QTest::newRow("Wallet") << 3
                                << always + QStringList{"cbFromMonth", "EditFromYear", "lblFromYear", "Edit1", "Edit2",
                                                        "Edit3", "Edit4", "Edit5", "lblWallet"}
                                << "O&ffsets";
    }
    void visibilityByTab()
    {
        QFETCH(int, tab);
        QFETCH(QStringList, shown);
        FormFixture fx;
        TPrintForm form(fx.doc, fx.host);
        form.show();
        form.TabCtrl->setCurrentIndex(tab);
        const QStringList all = {"lblFrom", "lblTo", "lblFromYear", "lblToYear", "cbFromMonth", "cbToMonth",
                                 "EditFromYear", "EditToYear", "EditFromDate", "EditToDate", "lblTitle", "EditTitle",
                                 "lblWallet", "Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "cbPrnYear",
                                 "cbPrnDOW", "cbPrnPlt", "cbPrnFolded", "cbStraightThru", "cbSemiAnnual",
                                 "cbPrnWrap", "cbPrnMyDuty"};
        // The full list is walked, not just the names of the row, so that a control left over from
        // another tab fails as surely as a missing one. The lookup goes by object name, so
        // renaming a widget breaks it here with that name in the message.
        for (const QString &name : all) {
            auto *w = form.findChild<QWidget *>(name);
            QVERIFY2(w, qPrintable(name));
            const bool expected = shown.contains(name);
            // isHidden() tells whether this widget itself was hidden; isVisible() would also
            // depend on its parents being on the screen.
            QVERIFY2(!w->isHidden() == expected, qPrintable(name));
            // Hiding is not enough: a control that does not belong to the tab must be disabled as
            // well. For the visible ones the enabled state is left open.
            if (!expected)
                QVERIFY2(!w->isEnabled(), qPrintable(name + " hidden but enabled"));
        }
        QTEST(form.bImages->text(), "imagesCaption");
        // The tab index is the print format's number, 0 for Monthly to 3 for Wallet, and the job
        // takes it on the change of tab, without Ok. Reordering the tabs would therefore change
        // which format is printed.
        QCOMPARE(fx.doc.printJob().PrintFormat, tab);
        form.close();
    }

    void captionsAndHints()
    {
        FormFixture fx;
        TPrintForm form(fx.doc, fx.host);
        QCOMPARE(form.windowTitle(), QStringLiteral("Print Options"));
        QStringList tabs;
        for (int i = 0; i < form.TabCtrl->count(); ++i)
            tabs << form.TabCtrl->tabText(i);
        QCOMPARE(tabs, (QStringList{"&Monthly", "&Annual", "Or&ganizer", "&Wallet"}));
        QCOMPARE(form.cbFromMonth->count(), 12);
        // List indexes start at 0 while the job's months start at 1, so index 8 is the ninth
        // month.
        QCOMPARE(form.cbFromMonth->itemText(8), QStringLiteral("September"));
        QCOMPARE(form.EditTitle->placeholderText(), QStringLiteral("Title for printed calendars"));
        QCOMPARE(form.Edit[0]->placeholderText(), QStringLiteral("Business Card titles"));
        QCOMPARE(form.cbPrnYear->toolTip(), QStringLiteral("e.g. \"November 2009\""));
        QCOMPARE(form.EditFromYear->maxLength(), 4);
        // As the default button, Ok is what the Enter key presses in this window.
        QVERIFY(form.bReturn->isDefault());
        QCOMPARE(form.bReturn->text(), QStringLiteral("&Ok"));
    }

    // Every change of tab reloads the page-setup margins: Annual, Wallet, Annual.
    void tabChangeResetsMargins()
    {
        FormFixture fx;
        TPrintForm form(fx.doc, fx.host);
        int resets = 0;
        // Connected before show(), so that a signal sent by the opening itself would be counted
        // too. The expected 3 are thus the three changes below and nothing else, and the return to
        // Annual counts like the first visit.
        connect(&form, &TPrintForm::tabChanged, this, [&resets] { ++resets; });
        form.show();
        form.TabCtrl->setCurrentIndex(1);
        form.TabCtrl->setCurrentIndex(3);
        form.TabCtrl->setCurrentIndex(1);
        QCOMPARE(resets, 3);
        form.close();
    }

    // "Wrap long events" is the setting itself, not an option of one job:
    // what it is set to at Ok is what the screen and every later print use.
    void wrapCheckBoxIsTheSetting()
    {
        FormFixture fx;
        QVERIFY(fx.doc.settings().PrnWrapEvents); // on by default
        TPrintForm form(fx.doc, fx.host);
        form.show();
        // Access keys work in the active window only, and QApplication::focusWidget() is null
        // while none of the program's windows is active.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(form.cbPrnWrap->text(), QStringLiteral("Wrap &long events"));
        QVERIFY(form.cbPrnWrap->isChecked());
        // Its access key is the only one of its letter on the tab.
        QStringList keys;
        for (int i = 0; i < form.TabCtrl->count(); ++i)
            keys << form.TabCtrl->tabText(i);
        // Only visible controls are gathered, since those on other tabs may use the same letter.
        // Labels count as well, because a label's access key moves the focus to its buddy.
        for (QAbstractButton *b : form.findChildren<QAbstractButton *>())
            if (b->isVisible())
                keys << b->text();
        for (QLabel *l : form.findChildren<QLabel *>())
            if (l->isVisible())
                keys << l->text();
        QStringList letters;
        for (const QString &caption : keys) {
            // indexOf() gives -1 for a caption without an access key, and the second condition
            // skips an ampersand that ends the text. "Wrap &long events" yields "l" and
            // "Or&ganizer" yields "g"; lower case makes "&L" and "&l" clash as they do on the
            // keyboard.
            const qsizetype amp = caption.indexOf(QLatin1Char('&'));
            if (amp >= 0 && amp + 1 < caption.size())
                letters << caption.mid(amp + 1, 1).toLower();
        }
        // With two controls on the same letter Qt treats the key as ambiguous and moves the focus
        // instead of pressing the button, so the key press below would no longer switch the box.
        QCOMPARE(letters.count(QStringLiteral("l")), 1);
        QVERIFY(QApplication::focusWidget());
        // The key goes to whichever widget has the focus, not to the check box, so that it has to
        // find its way there as an access key.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::AltModifier);
        // Qt answers a button's access key with an animated click whose release, and with it the
        // change of the mark, comes a moment later. The check is therefore repeated while events
        // are processed.
        QTRY_VERIFY(!form.cbPrnWrap->isChecked());
        QVERIFY(fx.doc.settings().PrnWrapEvents); // until Ok
        int changes = 0;
        // Connected after the box was switched, so the count starts at Ok. One signal is expected
        // for the change of the setting, and the second opening and closing must add none.
        connect(&fx.doc, &CalendarDocument::settingsChanged, this, [&changes] { ++changes; });
        QTest::mouseClick(form.bReturn, Qt::LeftButton);
        QVERIFY(!fx.doc.settings().PrnWrapEvents);
        QCOMPARE(changes, 1);
        form.show();
        QVERIFY(!form.cbPrnWrap->isChecked());
        form.close();
        QCOMPARE(changes, 1); // closed unchanged: nothing to tell
    }

    // "My duty" is personal: the job takes it at Ok and the per-user store
    // keeps it at once, never the crew's schedule file.
    void myDutyCheckBoxIsPersonal()
    {
        FormFixture fx;
        // Fills the job's print flags from the document's values, as a session does when it
        // starts. The later document below goes through the same call after it was given the
        // stored values.
        fx.doc.takePrintFlagsFromSettings(false);
        QVERIFY(fx.doc.printJob().PrnMyDuty); // on until turned off
        TPrintForm form(fx.doc, fx.host);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(form.cbPrnMyDuty->text(), QStringLiteral("My &duty"));
        QVERIFY(form.cbPrnMyDuty->isChecked());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
        QTRY_VERIFY(!form.cbPrnMyDuty->isChecked());
        QVERIFY(fx.doc.printJob().PrnMyDuty); // until Ok
        QTest::mouseClick(form.bReturn, Qt::LeftButton);
        QVERIFY(!fx.doc.printJob().PrnMyDuty);
        // Checked in two places: read afresh from the user store, which shows that the value was
        // written at Ok, and in the copy the document holds, which has to agree with it.
        QCOMPARE(LoadUserStoreValues().PrnMyDuty, 0);
        QCOMPARE(fx.doc.store().PrnMyDuty, 0);
        QCOMPARE(fx.doc.store().ShowMyDuty, 1); // the screen's switch is its own
        form.show();
        QVERIFY(!form.cbPrnMyDuty->isChecked());
        form.close();
        // A later session's job starts from the store.
        CalendarDocument later{StartupOptions{}};
        later.setStore(LoadUserStoreValues());
        later.takePrintFlagsFromSettings(false);
        QVERIFY(!later.printJob().PrnMyDuty);
        // The user store outlives the documents of this test, as the later session above relies
        // on. Both keys are removed so that a 0 left there cannot switch the option off for a test
        // that loads the store afterwards.
        UserStore store;
        store.remove(QStringLiteral("PrnMyDuty"));
        store.remove(QStringLiteral("ShowMyDuty"));
    }

    void foldedShowsPaperPath()
    {
        FormFixture fx;
        // The paper path box takes its mark from this setting. It is switched on here so that a
        // mark lost while the box is hidden would show.
        fx.S()->StraightThru = true;
        TPrintForm form(fx.doc, fx.host);
        form.show();
        QVERIFY(!form.cbPrnFolded->isChecked());
        QTest::mouseClick(form.cbPrnFolded, Qt::LeftButton);
        QVERIFY(!form.cbStraightThru->isHidden());
        QVERIFY(form.cbStraightThru->isChecked());
        QTest::mouseClick(form.cbPrnFolded, Qt::LeftButton);
        QVERIFY(form.cbStraightThru->isHidden());
        QVERIFY(form.cbStraightThru->isChecked()); // its mark stays
        form.close();
    }

    // Dates due: the shown month fills both lists and the organizer range;
    // afterwards the values stored at the last close come back.
    void datesDueAndStoredValues()
    {
        FormFixture fx;
        TPrintForm form(fx.doc, fx.host);
        form.show();
        // 15 November 2024 gives index 10 in the zero-based list, the year 2024, and the whole
        // month from 11/1 to 11/30 as organizer range; the dates read month/day/year.
        QCOMPARE(form.cbFromMonth->currentIndex(), 10);
        QCOMPARE(form.EditToYear->text(), QStringLiteral("2024"));
        QCOMPARE(form.EditFromDate->text(), QStringLiteral("11/1/2024"));
        QCOMPARE(form.EditToDate->text(), QStringLiteral("11/30/2024"));
        // The first show() uses up the mark. If it stayed set, the next opening would overwrite
        // what the user had entered.
        QVERIFY(!fx.doc.datesDue());
        // Index 1 is February, so the job below must hold month 2. With the year 2025 the range
        // runs from November 2024 to February 2025, across the turn of the year.
        form.cbToMonth->setCurrentIndex(1);
        form.EditToYear->setText(QStringLiteral("2025"));
        form.EditTitle->setText(QStringLiteral("Ladder 9"));
        form.bReturn->click();
        QVERIFY(form.isHidden());
        QCOMPARE(fx.doc.printJob().FromMonth, 11);
        QCOMPARE(fx.doc.printJob().FromYear, 2024);
        QCOMPARE(fx.doc.printJob().ToMonth, 2);
        QCOMPARE(fx.doc.printJob().ToYear, 2025);
        QCOMPARE(fx.doc.printJob().Title, QStringLiteral("Ladder 9"));
        fx.doc.setCurrentDate(DMYToStDate(1, 6, 2030, 0)); // the main window moved without setting the mark
        // The title, February and 2025 must come from the job, although the document now shows
        // June 2030. Filling the form from the shown month on each opening would lose them.
        form.show();
        QCOMPARE(form.cbToMonth->currentIndex(), 1);
        QCOMPARE(form.EditToYear->text(), QStringLiteral("2025"));
        QCOMPARE(form.EditTitle->text(), QStringLiteral("Ladder 9"));
        form.close();
    }

    void closeChecks_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("fromDate");
        QTest::addColumn<QString>("toDate");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("closed");
        // The organizer dates are checked on closing whatever tab is in front, even on Monthly and
        // Wallet, where their fields are hidden. 11/30 to 11/1 is reversed, and 11/31/2024 does
        // not exist because November has 30 days.
        QTest::newRow("reversed on Monthly, No") << 0 << "11/30/2024" << "11/1/2024" << false << true << false;
        QTest::newRow("reversed on Monthly, Yes") << 0 << "11/30/2024" << "11/1/2024" << true << true << true;
        QTest::newRow("not a date on Wallet, No") << 3 << "11/31/2024" << "12/1/2024" << false << true << false;
        QTest::newRow("good range") << 2 << "11/1/2024" << "11/3/2024" << false << false << true;
    }
    void closeChecks()
    {
        QFETCH(int, tab);
        QFETCH(QString, fromDate);
        QFETCH(QString, toDate);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(bool, closed);
        FormFixture fx;
        TPrintForm form(fx.doc, fx.host);
        form.show();
        form.TabCtrl->setCurrentIndex(tab);
        form.EditFromDate->setText(fromDate);
        form.EditToDate->setText(toDate);
        // An answer is queued for the good range too, where no question comes. It stays unused
        // there, and the clear() further down comes before the next step.
        Gui::Dialogs::Testing::queueAnswer(answer ? Gui::Dialogs::Answer::Yes : Gui::Dialogs::Answer::No);
        // Escape leaves the window without the Ok button, and the dates are checked on that way
        // out as well.
        QTest::keyClick(&form, Qt::Key_Escape);
        QCOMPARE(shownTexts().contains(QStringLiteral("Error in dates! Close anyway?")), asked);
        QCOMPARE(form.isHidden(), closed);
        Gui::Dialogs::Testing::clear();
        // A refused close must leave a window that still works: with 1 to 31 December entered, Ok
        // closes it without help from the hooks.
        if (!closed) {
            form.EditToDate->setText(QStringLiteral("12/31/2024"));
            form.EditFromDate->setText(QStringLiteral("12/1/2024"));
            form.bReturn->click();
            QVERIFY(form.isHidden());
        }
    }

    void yearNotANumber()
    {
        FormFixture fx;
        TPrintForm form(fx.doc, fx.host);
        form.show();
        form.EditFromYear->setText(QStringLiteral("20x5"));
        form.bReturn->click();
        // The comparison is with the whole list, so there must be one message, quoting the text as
        // it was typed, and no second one about other fields.
        QCOMPARE(shownTexts(), QStringList{QStringLiteral("'20x5' is not a valid integer value")});
        QVERIFY(!form.isHidden());
        // 2000 is the year the job held before the window opened. A failing year field must stop
        // Ok before anything is stored, not after part of the form was taken over.
        QCOMPARE(fx.doc.printJob().FromYear, 2000); // nothing stored
        form.EditFromYear->setText(QStringLiteral("2025"));
        form.bReturn->click();
        QVERIFY(form.isHidden());
        QCOMPARE(fx.doc.printJob().FromYear, 2025);
    }

    // The Annual format asks nothing when the centre and grid settings are
    // on, and two questions, before the print dialog, when both are off.
    void annualQuestions_data()
    {
        QTest::addColumn<bool>("settingsOn");
        QTest::addColumn<QStringList>("asked");
        QTest::newRow("on") << true << QStringList();
        QTest::newRow("off") << false
                             << QStringList{"Center Dates for printing?", "Show Grid in printout?"};
    }
    void annualQuestions()
    {
        QFETCH(bool, settingsOn);
        QFETCH(QStringList, asked);
        FormFixture fx;
        // CenterDate and ShowGrid are the two settings asked about. The expected list also fixes
        // the order: the centre question first, then the grid.
        fx.S()->CenterDate = settingsOn;
        fx.S()->ShowGrid = settingsOn;
        fx.job()->PrintFormat = PrintAnnual;
        // Declared before the commands object, which is handed its address: locals are destroyed
        // in reverse order, so the window outlives the commands that refer to it.
        QWidget window;
        TPrintCommands commands(fx.doc, fx.host, &window);
        Gui::Dialogs::Testing::clear();
        // Cancelling ends the job before a page is made. The questions are still recorded, because
        // they come before the print dialog.
        Tarnwick::Testing::queuePrintDialogAnswer(false); // cancel the print dialog
        commands.MFilePrintClick();
        QCOMPARE(shownTexts(), asked);
    }

    void noFormatSaysSo_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("message");
        // -1 stands for no format chosen, a value that is none of the four tab indexes. The
        // command has to stop with this message instead of going on with some default.
        QTest::newRow("no format") << -1 << "Select print format in\nPrint Options";
    }
    void noFormatSaysSo()
    {
        QFETCH(int, format);
        QFETCH(QString, message);
        FormFixture fx;
        fx.job()->PrintFormat = format;
        QWidget window;
        TPrintCommands commands(fx.doc, fx.host, &window);
        Gui::Dialogs::Testing::clear();
        commands.MFilePrintClick();
        QCOMPARE(shownTexts(), QStringList{message});
    }

    // Organizer dates that print nothing, as the options window leaves them
    // when closed with "Close anyway": Print and Print Preview say so at
    // once and open no dialog. A range still reversed once widened (20 June
    // .. 10 June) is replaced by the whole month of its last day.
    void organizerDatesThatPrintNothing_data()
    {
        QTest::addColumn<bool>("preview");
        QTest::addColumn<QDate>("from"); // null: not a date
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QDate>("fromAfter");
        QTest::addColumn<QDate>("toAfter");
        const QString invalid = QStringLiteral("The Organizer's From or To date is not a valid date: there is nothing "
                                               "to print.\nPlease reset from/to dates in Print Options");
        const QString reset = QStringLiteral("Please reset from/to dates");
        // Gives eight rows, the same four date cases for each command. Where a date is invalid the
        // job keeps both dates as they were. The reversed range, 20 to 10 June, is rewritten to 1
        // to 30 June, so a second attempt has something to print.
        for (bool preview : {false, true}) {
            const char *command = preview ? "Print Preview" : "Print";
            QTest::addRow("%s, reversed", command) << preview << QDate(2025, 6, 20) << QDate(2025, 6, 10) << reset
                                                   << QDate(2025, 6, 1) << QDate(2025, 6, 30);
            QTest::addRow("%s, From not a date", command) << preview << QDate() << QDate(2025, 6, 10) << invalid
                                                          << QDate() << QDate(2025, 6, 10);
            QTest::addRow("%s, To not a date", command) << preview << QDate(2025, 6, 20) << QDate() << invalid
                                                        << QDate(2025, 6, 20) << QDate();
            QTest::addRow("%s, neither a date", command) << preview << QDate() << QDate() << invalid << QDate()
                                                         << QDate();
        }
    }
    void organizerDatesThatPrintNothing()
    {
        QFETCH(bool, preview);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, message);
        QFETCH(QDate, fromAfter);
        QFETCH(QDate, toAfter);
        // A null QDate in a row stands for a field that held no date and becomes BadDate in the
        // job. The same conversion serves the values put in and the values expected afterwards.
        const auto day = [](QDate d) { return d.isValid() ? DMYToStDate(d.day(), d.month(), d.year(), 0) : BadDate; };
        FormFixture fx;
        fx.job()->PrintFormat = PrintOrganizer;
        fx.S()->CenterDate = false; // a question would be asked before the dialog
        QWidget window;
        TPrintCommands commands(fx.doc, fx.host, &window);
        fx.job()->OrganizerFrom = day(from);
        fx.job()->OrganizerTo = day(to);
        const QString pdf = TestSupport::scratchFile(QStringLiteral("menu-org"), QStringLiteral("org.pdf"));
        // A file left by an earlier row would make the check that nothing was written fail for no
        // reason.
        QFile::remove(pdf);
        commands.printer().setOutputFormat(QPrinter::PdfFormat);
        commands.printer().setOutputFileName(pdf);
        Gui::Dialogs::Testing::clear();
        int dialogs = 0;
        // The hook counts and also accepts, as the counter is above 0 once raised. Should a dialog
        // open by mistake, the job would go on and the PDF would appear too, so the fault shows in
        // two checks.
        Tarnwick::Testing::setPrintDialogHook([&dialogs](QPrintDialog &) { return ++dialogs > 0; });
        Tarnwick::Testing::setPreviewHook([&dialogs](QWidget *) { ++dialogs; });
        if (preview)
            commands.MFilePrintPreviewClick();
        else
            commands.MFilePrintClick();
        // The hooks are global and hold references to the local counter. They are taken out before
        // the checks, because a failing check returns at once and a later test would then call a
        // hook whose counter is gone.
        Tarnwick::Testing::setPrintDialogHook({});
        Tarnwick::Testing::setPreviewHook({});
        QCOMPARE(shownTexts(), QStringList{message});
        QCOMPARE(dialogs, 0);
        QVERIFY(!QFileInfo::exists(pdf));
        QCOMPARE(fx.doc.printJob().OrganizerFrom, day(fromAfter));
        QCOMPARE(fx.doc.printJob().OrganizerTo, day(toAfter));
    }

    // Wallet from the menu into a PDF printer: OK at the prompt writes the
    // backs beside the fronts ("-back"), Cancel leaves them unprinted.
    void walletOtherSideFromMenu_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    void walletOtherSideFromMenu()
    {
        QFETCH(bool, ok);
        FormFixture fx;
        fx.job()->PrintFormat = PrintWallet;
        fx.job()->FromMonth = 3;
        fx.job()->FromYear = 2025;
        QWidget window;
        TPrintCommands commands(fx.doc, fx.host, &window);
        const QString pdf = TestSupport::scratchFile(QStringLiteral("menu-wallet"), QStringLiteral("cards.pdf"));
        // The name of the backs is made from that of the fronts: cards.pdf gives cards-back.pdf in
        // the same folder.
        const QString back = QFileInfo(pdf).absolutePath() + QStringLiteral("/cards-back.pdf");
        QFile::remove(pdf);
        QFile::remove(back);
        commands.printer().setOutputFormat(QPrinter::PdfFormat);
        commands.printer().setOutputFileName(pdf);
        Gui::Dialogs::Testing::clear();
        // Two separate queues: this one answers the print dialog, the next line answers the prompt
        // that comes between the fronts and the backs.
        Tarnwick::Testing::queuePrintDialogAnswer(true);
        Gui::Dialogs::Testing::queueAnswer(ok ? Gui::Dialogs::Answer::Ok : Gui::Dialogs::Answer::Cancel);
        commands.MFilePrintClick();
        QCOMPARE(shownTexts(), QStringList{QStringLiteral("Click \"Ok\" to print other side")});
        // Holds in both rows, since the fronts are finished before the prompt. Cancel there gives
        // up the backs and does not undo the pages already written.
        QVERIFY(QFileInfo(pdf).size() > 0);
        QCOMPARE(QFileInfo::exists(back), ok);
        // The printer is pointed at the "-back" file for the second side and must be set back
        // afterwards. Otherwise the next job of the session would start on cards-back.pdf.
        QCOMPARE(commands.printer().outputFileName(), pdf);
    }

    // Printed to a PDF file, the file is saved as every file of the program
    // is: a link stays a link and its target (in another folder) gets the new
    // pages, the file keeps its permissions, and no temporary file is left.
    void printToPdfFileKeepsLinkAndPermissions_data()
    {
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("plain file") << false;
        QTest::newRow("link into another folder") << true;
    }
    void printToPdfFileKeepsLinkAndPermissions()
    {
        QFETCH(bool, throughLink);
        FormFixture fx;
        fx.job()->PrintFormat = PrintMonthly;
        fx.job()->FromMonth = 11;
        fx.job()->FromYear = 2024;
        fx.job()->ToMonth = 2;
        fx.job()->ToYear = 2025;
        QWidget window;
        TPrintCommands commands(fx.doc, fx.host, &window);
        // Each row has its own folder, such as menu-safe-plain-file for "plain file". It is
        // emptied first because symlink() fails when the name already exists from an earlier run.
        const QString base = TestSupport::scratchDir() + QStringLiteral("/menu-safe-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        QDir(base).removeRecursively();
        QVERIFY(QDir().mkpath(base + QStringLiteral("/synced")) && QDir().mkpath(base + QStringLiteral("/work")));
        // The target and the link lie in different folders, so a program that writes a temporary
        // file and renames it has to work in the target's folder. Renaming over the chosen name
        // would replace the link by a plain file.
        const QString target = base + QStringLiteral("/synced/cal.pdf");
        const QString chosen = throughLink ? base + QStringLiteral("/work/cal.pdf") : target;
        QVERIFY(TestSupport::writeFile(target, "old pages"));
        // Set by hand so that the expected mode does not depend on the umask of whoever runs the
        // tests.
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0644), 0);
        if (throughLink)
            QCOMPARE(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(chosen).constData()), 0);
        commands.printer().setOutputFormat(QPrinter::PdfFormat);
        commands.printer().setOutputFileName(chosen);
        Gui::Dialogs::Testing::clear();
        Tarnwick::Testing::queuePrintDialogAnswer(true);
        commands.MFilePrintClick();
        QCOMPARE(shownTexts(), QStringList());

        struct stat st;
        // lstat() describes the chosen name itself, so a link shows as a link; stat() below
        // follows names to the file that holds the pages.
        QCOMPARE(::lstat(QFile::encodeName(chosen).constData(), &st), 0);
        QCOMPARE(S_ISLNK(st.st_mode), throughLink);
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
        QVERIFY(S_ISREG(st.st_mode));
        // The mask keeps the permission bits with set-user-ID, set-group-ID and sticky, and drops
        // the file type that st_mode also carries.
        QCOMPARE(st.st_mode & 07777, mode_t(0644));
        QVERIFY(TestSupport::readFile(target).startsWith("%PDF-"));
        // November 2024 to February 2025 makes four monthly pages, so the old contents were
        // replaced by the complete job.
        QCOMPARE(pdfPages(target), 4);
        // Hidden files are listed as well, since a temporary file may have a name that starts with
        // a dot.
        QCOMPARE(QDir(base + QStringLiteral("/synced")).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("cal.pdf")});
        // QDir::System adds links whose target is missing, so a broken link would not go
        // unnoticed. For the plain file nothing may appear in this folder.
        QCOMPARE(QDir(base + QStringLiteral("/work")).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 throughLink ? QStringList{QStringLiteral("cal.pdf")} : QStringList());
        // The printer must end with the name the user chose, not with the link's target or a
        // temporary name, because the next print dialog starts from it.
        QCOMPARE(commands.printer().outputFileName(), chosen);
    }

    // A read-only PDF file is not printed over (by root either).
    void printToReadOnlyPdfFileRefused()
    {
        FormFixture fx;
        QWidget window;
        TPrintCommands commands(fx.doc, fx.host, &window);
        const QString pdf = TestSupport::scratchFile(QStringLiteral("menu-readonly"), QStringLiteral("kept.pdf"));
        QVERIFY(TestSupport::writeFile(pdf, "kept pages"));
        // Root may write to a file whatever its mode says, so a failing open cannot be relied on
        // and the mode itself has to be looked at. The mode is set back to 0644 at the end so that
        // the next run can write the file again.
        QCOMPARE(::chmod(QFile::encodeName(pdf).constData(), 0444), 0);
        commands.printer().setOutputFormat(QPrinter::PdfFormat);
        commands.printer().setOutputFileName(pdf);
        Gui::Dialogs::Testing::clear();
        Tarnwick::Testing::queuePrintDialogAnswer(true);
        commands.MFilePrintClick();
        QCOMPARE(shownTexts(), QStringList{QStringLiteral("Cannot write %1: the file is read-only; nothing was printed.").arg(pdf)});
        // Both the old contents and the folder listing are checked: the refusal must come without
        // touching the file and without leaving a half-made one beside it.
        QCOMPARE(TestSupport::readFile(pdf), QByteArray("kept pages"));
        QCOMPARE(QDir(QFileInfo(pdf).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kept.pdf")});
        ::chmod(QFile::encodeName(pdf).constData(), 0644);
    }

    // The menu's print path into a PDF printer, and the preview, from the same pages.
    void printAndPreviewPages()
    {
        FormFixture fx;
        fx.job()->PrintFormat = PrintMonthly;
        fx.job()->FromMonth = 11;
        fx.job()->FromYear = 2024;
        fx.job()->ToMonth = 2;
        fx.job()->ToYear = 2025;
        QWidget window;
        TPrintCommands commands(fx.doc, fx.host, &window);
        const QString pdf = TestSupport::scratchFile(QStringLiteral("menu"), QStringLiteral("menu.pdf"));
        commands.printer().setOutputFormat(QPrinter::PdfFormat);
        commands.printer().setOutputFileName(pdf);
        Tarnwick::Testing::queuePrintDialogAnswer(true);
        commands.MFilePrintClick();
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY(info.waitForFinished(60000));
        const QString out = QString::fromUtf8(info.readAllStandardOutput());
        // The line end in the pattern makes sure the number is 4 and not the start of 40. November
        // 2024 to February 2025 are four pages; the preview below must count the same.
        QVERIFY2(out.contains(QRegularExpression(QStringLiteral("Pages:\\s+4\\n"))), qPrintable(out));
        QVERIFY(out.contains(QStringLiteral("Tarnwick - Monthly")));

        int pages = -1;
        Tarnwick::Testing::setPreviewHook([&pages](QWidget *dialog) {
            auto *view = dialog->findChild<QPrintPreviewWidget *>();
            if (!view)
                return;
            // The preview widget makes its pages on request; updatePreview() runs the job into it
            // so that pageCount() is current. Without a preview widget the count stays at -1 and
            // the test fails.
            view->updatePreview();
            pages = view->pageCount();
        });
        commands.MFilePrintPreviewClick();
        Tarnwick::Testing::setPreviewHook({});
        QCOMPARE(pages, 4);
    }

    // The preview appears with every page counted and only its first pages
    // drawn; once it has been painted, the rest are drawn too.
    void previewDrawsFirstPagesFirst()
    {
        FormFixture fx;
        fx.job()->PrintFormat = PrintMonthly;
        fx.job()->FromMonth = 1;
        fx.job()->FromYear = 2025;
        fx.job()->ToMonth = 12;
        fx.job()->ToYear = 2025;
        QWidget window;
        TPrintCommands commands(fx.doc, fx.host, &window);
        // Dark pixels of the page the preview shows: its ink.
        auto ink = [](QPrintPreviewWidget *view, int page) {
            // Counts the pixels whose grey value is below 96 on a scale from 0 to 255. The shot is
            // of the whole widget, so the page's frame adds a share that is the same for empty and
            // drawn pages.
            view->setCurrentPage(page);
            const QImage shot = view->grab().toImage();
            int dark = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    dark += qGray(shot.pixel(x, y)) < 96;
            return dark;
        };
        // lastInkAtOnce is the reference for both the wait and the final check: with 2000 dark
        // pixels at once, more than 3000 are needed later. The wait gives up after five seconds
        // without failing, and the check after the command decides. firstInk serves the failure
        // message only.
        int counted = -1, firstInk = -1, lastInkAtOnce = -1, lastInkLater = -1;
        Tarnwick::Testing::setPreviewHook([&](QWidget *dialog) {
            auto *view = dialog->findChild<QPrintPreviewWidget *>();
            if (!view)
                return;
            // One page at a time, in a window of fixed size, so that shots taken before and after
            // the drawing can be compared pixel count with pixel count.
            view->setViewMode(QPrintPreviewWidget::SinglePageView);
            dialog->resize(500, 700);
            dialog->show();
            // Read before any event loop has run for the shown window: the number of pages has to
            // be known although most of them are not drawn yet.
            counted = view->pageCount();
            firstInk = ink(view, 1);
            lastInkAtOnce = ink(view, 12);
            // A page drawn has far more ink than the frame of one not drawn yet.
            (void)QTest::qWaitFor([&] { return (lastInkLater = ink(view, 12)) > lastInkAtOnce * 3 / 2; }, 5000);
            dialog->hide();
        });
        commands.MFilePrintPreviewClick();
        Tarnwick::Testing::setPreviewHook({});
        QCOMPARE(counted, 12);
        // The last page gains its month once the window is up: far more ink
        // than the empty page the preview showed at first.
        QVERIFY2(lastInkLater > lastInkAtOnce * 3 / 2,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(firstInk).arg(lastInkAtOnce).arg(lastInkLater)));
    }

    // The preview shows both sides of a two-sided job one after the other,
    // without asking to turn the paper: wallet 1 + 1 pages, booklet 3 + 3.
    void previewShowsBothSides_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("folded");
        QTest::addColumn<int>("pages");
        // No answer is queued for either row, because the preview must not ask about turning the
        // paper. The recorded list has to be empty at the end.
        QTest::newRow("wallet") << int(PrintWallet) << false << 2;
        QTest::newRow("foldable") << int(PrintMonthly) << true << 6;
    }
    void previewShowsBothSides()
    {
        QFETCH(int, format);
        QFETCH(bool, folded);
        QFETCH(int, pages);
        FormFixture fx;
        fx.job()->PrintFormat = format;
        fx.job()->PrnFoldedCal = folded;
        fx.job()->FromMonth = 1;
        fx.job()->FromYear = 2025;
        QWidget window;
        TPrintCommands commands(fx.doc, fx.host, &window);
        Gui::Dialogs::Testing::clear();
        int shown = -1;
        Tarnwick::Testing::setPreviewHook([&shown](QWidget *dialog) {
            auto *view = dialog->findChild<QPrintPreviewWidget *>();
            if (!view)
                return;
            view->updatePreview();
            shown = view->pageCount();
        });
        commands.MFilePrintPreviewClick();
        Tarnwick::Testing::setPreviewHook({});
        QCOMPARE(shown, pages);
        QVERIFY(shownTexts().isEmpty());
    }


    // The print dialog's page range, for every format; two-sided jobs count
    // their pages per side (front / back). Month, weekday and day names
    // tell which pages came out.
    void pageRange_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("front"); // names on each printed page, "|" between pages
        QTest::addColumn<QStringList>("back");
        // For one-sided formats the second list is empty, which stands for no "-back" file at all.
        // The row 11-40 below asks for more than the job has and gets its last two pages, 11 and
        // 12.
        QTest::newRow("monthly 2-3") << "monthly" << 2 << 3 << QStringList{"February", "March"} << QStringList();
        QTest::newRow("monthly 12-12") << "monthly" << 12 << 12 << QStringList{"December"} << QStringList();
        QTest::newRow("monthly 11-40") << "monthly" << 11 << 40 << QStringList{"November", "December"}
                                       << QStringList();
        QTest::newRow("annual 1-1") << "annual" << 1 << 1 << QStringList{MonthNames.join(QLatin1Char(' '))}
                                    << QStringList();
        // 1..31 March and 1 April with a blank back after the 31st: page 5
        // is Wednesday 5 March, pages 31-33 the 31st, its blank back and 1 April,
        // each with the month and its neighbours.
        QTest::newRow("organizer 5-5") << "organizer" << 5 << 5 << QStringList{"February March April Wednesday"}
                                       << QStringList();
        QTest::newRow("organizer 31-33") << "organizer" << 31 << 33
                                         << QStringList{"February March April Monday", "", "March April May Tuesday"}
                                         << QStringList();
        // Foldable, January 2025, first side (1, 10), (3, 8), (5, 6); second (7, 4), (9, 2), (11, 0).
        QTest::newRow("folded 2-2") << "folded" << 2 << 2 << QStringList{"April September"}
                                    << QStringList{"March October"};
        // The pairs above count months from 0: page 3 is (5, 6), June and July, in front and (11,
        // 0), December and January, on the back. The names come out in calendar order, hence
        // "January December".
        QTest::newRow("folded 3-3") << "folded" << 3 << 3 << QStringList{"June July"}
                                    << QStringList{"January December"};
        QTest::newRow("wallet 1-1") << "wallet" << 1 << 1
                                    << QStringList{"January February March April May June"}
                                    << QStringList{"July August September October November December"};
        // A wallet card has one page per side, so page 2 lies beyond the job. Neither file may be
        // written, which pdfPages() reports as 0 for both.
        QTest::newRow("wallet 2-2") << "wallet" << 2 << 2 << QStringList() << QStringList();
    }
    void pageRange()
    {
        QFETCH(QString, format);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, front);
        QFETCH(QStringList, back);
        FormFixture fx;
        setJob(fx, format);
        QWidget window;
        TPrintCommands commands(fx.doc, fx.host, &window);
        const QString pdf = TestSupport::scratchFile(QStringLiteral("range"), QStringLiteral("range.pdf"));
        const QString backPdf = QFileInfo(pdf).absolutePath() + QStringLiteral("/range-back.pdf");
        QFile::remove(pdf);
        QFile::remove(backPdf);
        commands.printer().setOutputFormat(QPrinter::PdfFormat);
        commands.printer().setOutputFileName(pdf);
        Gui::Dialogs::Testing::clear();
        Tarnwick::Testing::queuePrintDialogAnswer(true, from, to);
        Gui::Dialogs::Testing::queueAnswer(Gui::Dialogs::Answer::Ok); // the paper prompt of two-sided jobs
        commands.MFilePrintClick();
        // Reduces a page's text to the month names it contains, followed by the weekday names,
        // both in list order. A blank page gives an empty string and keeps its place in the list.
        const auto names = [](const QStringList &pages) {
            QStringList out;
            for (const QString &page : pages)
                out << (namesIn(page, MonthNames) + namesIn(page, DayNames)).join(QLatin1Char(' '));
            return out;
        };
        // Counts are compared before the names, so that a missing file or a wrong number of pages
        // is reported as such and not as a difference in the text.
        QCOMPARE(pdfPages(pdf), int(front.size()));
        QCOMPARE(pdfPages(backPdf), int(back.size()));
        QCOMPARE(names(pdfPageTexts(pdf)), front);
        QCOMPARE(names(pdfPageTexts(backPdf)), back);
        // No spool file is left beside the output.
        QCOMPARE(QDir(QFileInfo(pdf).absolutePath()).entryList({QStringLiteral("*.printing-*")}, QDir::Files),
                 QStringList());
    }

    // The dialog is given each job's page count (per side); every job starts
    // on all pages and one copy, whatever the last job chose.
    void dialogPagesPerJob_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("pages");
        QTest::newRow("monthly") << "monthly" << 12;
        QTest::newRow("annual") << "annual" << 1;
        // The test sets the last day to 30 March, so the organizer has 30 day pages. Wallet and
        // folded count one side, 1 and 3, not both.
        QTest::newRow("organizer") << "organizer" << 30;
        QTest::newRow("wallet") << "wallet" << 1;
        QTest::newRow("folded") << "folded" << 3;
    }
    void dialogPagesPerJob()
    {
        QFETCH(QString, format);
        QFETCH(int, pages);
        FormFixture fx;
        setJob(fx, format);
        fx.job()->OrganizerTo = DMYToStDate(30, 3, 2025, 0); // whole sheets: not widened by the first job
        QWidget window;
        TPrintCommands commands(fx.doc, fx.host, &window);
        commands.printer().setOutputFormat(QPrinter::PdfFormat);
        commands.printer().setOutputFileName(
            TestSupport::scratchFile(QStringLiteral("dialog"), QStringLiteral("dialog.pdf")));
        // The job before: page 1 only, two copies.
        Tarnwick::Testing::queuePrintDialogAnswer(true, 1, 1, 2);
        Gui::Dialogs::Testing::queueAnswer(Gui::Dialogs::Answer::Cancel);
        commands.MFilePrintClick();
        // Start values that differ from the expected ones, so a hook that was never called shows
        // up as a failure.
        int minPage = -1, maxPage = -1, copies = -1;
        QPrinter::PrintRange range = QPrinter::Selection;
        // Looks at the dialog as the second job opens it, then cancels so that nothing more is
        // printed. The page range and the copy count are read from the printer, where the job
        // before left page 1 and two copies.
        Tarnwick::Testing::setPrintDialogHook([&](QPrintDialog &dialog) {
            minPage = dialog.minPage();
            maxPage = dialog.maxPage();
            copies = dialog.printer()->copyCount();
            range = dialog.printer()->printRange();
            return false;
        });
        commands.MFilePrintClick();
        Tarnwick::Testing::setPrintDialogHook({});
        QCOMPARE(minPage, 1);
        QCOMPARE(maxPage, pages);
        QCOMPARE(copies, 1);
        QCOMPARE(range, QPrinter::AllPages);
    }

    // Printer Setup chooses a printer and its settings; its button does not
    // say it prints.
    void printerSetupButton()
    {
        FormFixture fx;
        QWidget window;
        TPrintCommands commands(fx.doc, fx.host, &window);
        QString title, button;
        // Title and button text are copied inside the hook, while the dialog exists. The button is
        // found through its standard role Ok, so the test does not depend on the caption it wants
        // to check.
        Tarnwick::Testing::setPrintDialogHook([&](QPrintDialog &dialog) {
            title = dialog.windowTitle();
            if (auto *box = dialog.findChild<QDialogButtonBox *>())
                button = box->button(QDialogButtonBox::Ok)->text();
            return true;
        });
        commands.MFilePrintSetupClick();
        Tarnwick::Testing::setPrintDialogHook({});
        QCOMPARE(title, QStringLiteral("Printer Setup"));
        QCOMPARE(button, QStringLiteral("&Use Printer"));
    }

    // The preview's print button prints through the print command: the two
    // sides as two documents with the paper prompt between them, and the
    // screen's "Second side" mark on neither.
    void previewPrintButton_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("pages");
        QTest::newRow("wallet") << "wallet" << 1;
        QTest::newRow("folded") << "folded" << 3;
    }
    void previewPrintButton()
    {
        QFETCH(QString, format);
        QFETCH(int, pages);
        FormFixture fx;
        setJob(fx, format);
        QWidget window;
        TPrintCommands commands(fx.doc, fx.host, &window);
        const QString pdf = TestSupport::scratchFile(QStringLiteral("preview-print"), QStringLiteral("sides.pdf"));
        const QString backPdf = QFileInfo(pdf).absolutePath() + QStringLiteral("/sides-back.pdf");
        QFile::remove(pdf);
        QFile::remove(backPdf);
        commands.printer().setOutputFormat(QPrinter::PdfFormat);
        commands.printer().setOutputFileName(pdf);
        Gui::Dialogs::Testing::clear();
        bool pressed = false;
        // Finds the preview's own action by its text and triggers it as a click would. The return
        // matters: a second action with the same text would start a second job, for which no
        // answers are queued.
        Tarnwick::Testing::setPreviewHook([&pressed](QWidget *dialog) {
            for (QAction *action : dialog->findChildren<QAction *>()) {
                if (action->text() == QLatin1String("Print")) {
                    action->trigger();
                    pressed = true;
                    return;
                }
            }
        });
        // Both answers are queued before the preview opens, because the print command runs inside
        // the hook, while MFilePrintPreviewClick() has not returned yet.
        Tarnwick::Testing::queuePrintDialogAnswer(true);
        Gui::Dialogs::Testing::queueAnswer(Gui::Dialogs::Answer::Ok);
        commands.MFilePrintPreviewClick();
        Tarnwick::Testing::setPreviewHook({});
        QVERIFY(pressed);
        // One prompt for two sides. The page checks below then require the same number in each
        // file, 1 for the wallet and 3 for the booklet, so the preview's run of both sides in one
        // document was not reused.
        QCOMPARE(shownTexts().size(), 1); // the paper prompt
        QCOMPARE(pdfPages(pdf), pages);
        QCOMPARE(pdfPages(backPdf), pages);
        for (const QString &file : {pdf, backPdf})
            QVERIFY(!pdfPageTexts(file).join(QLatin1Char(' ')).contains(QStringLiteral("Second side")));
    }


    // With Print Options open (modal), the images window it opens takes
    // clicks: "2X" chosen with the mouse through the window system, as a
    // user's click arrives, and kept when the windows close.
    void imagesWindowUsableFromOptions_data()
    {
        QTest::addColumn<bool>("displayModal");
        QTest::newRow("modeless") << false;
        QTest::newRow("modal") << true;
    }
    void imagesWindowUsableFromOptions()
    {
        QFETCH(bool, displayModal);
        FormFixture fx;
        fx.S()->DisplayModal = displayModal;
        // Starts at true because choosing "2X" sets it to false; the final check can then tell a
        // click that was kept from one that had no effect.
        fx.S()->ScaleMonthly = true;
        fx.job()->PrintFormat = PrintMonthly;
        QWidget window;
        window.show();
        TPrintCommands commands(fx.doc, fx.host, &window);
        // blocked starts as true, so a click that never took place is not taken for one that
        // worked; clicked tells the two apart in the report.
        bool clicked = false, blocked = true;
        // MFilePrintOptClick() does not return while the options window is open, so the steps are
        // queued first and run in its event loop. The inner timer is set before the Images button
        // is pressed for the same reason: the images window may run a loop of its own.
        QTimer::singleShot(0, [&] {
            TPrintForm *options = commands.printForm();
            QTimer::singleShot(0, options, [&, options] {
                TImgForm *img = commands.imgForm();
                if (img->isVisible() && QTest::qWaitForWindowExposed(img)) {
                    QWindow *w = img->windowHandle();
                    const QPoint at = img->rb2X->mapTo(img, img->rb2X->rect().center());
                    // The click is given to the QWindow, in coordinates of the images window. Sent
                    // to the radio button itself it would skip the point where Qt drops input for
                    // a window blocked by a modal one, which is the case tested here.
                    QTest::mouseClick(w, Qt::LeftButton, {}, at);
                    blocked = !img->rb2X->isChecked();
                    clicked = true;
                }
                // The windows close from the inside out: the images window first, then the options
                // window from another timer, so that a loop run by the former can end before the
                // latter goes.
                img->close();
                QTimer::singleShot(0, options, [options] { options->close(); });
            });
            QTest::mouseClick(options->bImages, Qt::LeftButton);
        });
        commands.MFilePrintOptClick();
        QVERIFY(clicked);
        QVERIFY2(!blocked, "the images window ignored the click");
        QCOMPARE(fx.doc.settings().ScaleMonthly, false);
    }

    // A year of pages runs under a progress dialog that appears after half
    // a second; its Cancel stops the job before the next page.
    void progressAndCancel()
    {
        FormFixture fx;
        fx.S()->CenterDate = false;
        fx.S()->ShowMsgs = true;
        fx.job()->PrintFormat = PrintMonthly;
        fx.job()->FromMonth = 1;
        fx.job()->FromYear = 2025;
        fx.job()->ToMonth = 12;
        fx.job()->ToYear = 2025;
        QWidget window;
        // Cancel pressed while the third page is done; the pages done are
        // watched between pages, where the job lets events through.
        int lastDone = 0, total = 0;
        int minimumDuration = -1;
        QString cancelText;
        QTimer watch;
        // An interval of 0 fires whenever events are processed, so the watcher sees the progress
        // value between two pages.
        watch.setInterval(0);
        connect(&watch, &QTimer::timeout, this, [&] {
            auto *progress = window.findChild<QProgressDialog *>();
            if (!progress)
                return;
            // The highest value is kept because cancelling resets the progress dialog and its
            // value drops back below 3.
            lastDone = qMax(lastDone, progress->value());
            total = progress->maximum();
            // wasCanceled() keeps the watcher from cancelling twice. The duration and the caption
            // are read here, while the dialog is still in use.
            if (progress->value() == 3 && !progress->wasCanceled()) {
                minimumDuration = progress->minimumDuration();
                if (auto *button = progress->findChild<QPushButton *>())
                    cancelText = button->text();
                progress->cancel();
            }
        });
        // The watcher starts with the job and not earlier. The same call is counted by the host,
        // and the check further down expects exactly one.
        fx.host.onHideMessages = [&watch] { watch.start(); }; // the job starts
        TPrintCommands commands(fx.doc, fx.host, &window);
        commands.printer().setOutputFormat(QPrinter::PdfFormat);
        const QString pdf = TestSupport::scratchFile(QStringLiteral("cancel"), QStringLiteral("c.pdf"));
        QVERIFY(TestSupport::writeFile(pdf, "earlier job"));
        commands.printer().setOutputFileName(pdf);
        Gui::Dialogs::Testing::clear();
        Tarnwick::Testing::queuePrintDialogAnswer(true);
        commands.MFilePrintClick();
        // QProgressDialog waits four seconds by default, so 500 shows that the half second was set
        // on purpose for this job.
        QCOMPARE(minimumDuration, 500);
        QCOMPARE(cancelText, QStringLiteral("Cancel"));
        watch.stop();
        QCOMPARE(total, 12);
        QCOMPARE(lastDone, 3); // no page after the third
        QCOMPARE(fx.host.hidden, 1);
        // Nothing of the cancelled job was written; the earlier file stays.
        QCOMPARE(TestSupport::readFile(pdf), QByteArray("earlier job"));
        // The folder may hold the earlier file and nothing else, so the pages already made for the
        // cancelled job must not lie beside it under another name.
        QCOMPARE(QDir(QFileInfo(pdf).absolutePath()).entryList(QDir::Files), QStringList{QStringLiteral("c.pdf")});
        QCOMPARE(shownTexts(), QStringList{QString::fromLatin1(PrintCancelledMessage)});
    }

    // A job the printer refuses is reported, not taken for printed.
    void printerThatCannotStart()
    {
        FormFixture fx;
        fx.job()->PrintFormat = PrintMonthly;
        fx.job()->FromMonth = 1;
        fx.job()->ToMonth = 1;
        fx.job()->FromYear = 2025;
        fx.job()->ToYear = 2025;
        QWidget window;
        TPrintCommands commands(fx.doc, fx.host, &window);
        commands.printer().setOutputFormat(QPrinter::PdfFormat);
        // The folders in this path do not exist, so the output file cannot be created. The
        // expected message carries the system's own text for that error between the path and the
        // remark that nothing was printed.
        const QString pdf = TestSupport::scratchDir() + QStringLiteral("/no/such/folder/x.pdf");
        commands.printer().setOutputFileName(pdf);
        Gui::Dialogs::Testing::clear();
        Tarnwick::Testing::queuePrintDialogAnswer(true);
        commands.MFilePrintClick();
        QCOMPARE(shownTexts(),
                 QStringList{QStringLiteral("Cannot write %1: No such file or directory; nothing was printed.").arg(pdf)});
    }

    // Page Setup starts on the margins in use (thousandths of an inch);
    // accepted, its margins are used from then on; cancelled, they stay.
    void pageSetupMargins_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<PageMargins>("after");
        // The four values are left, top, right and bottom in thousandths of an inch: 1.0, 0.75,
        // 0.5 and 0.25 inch become 1000, 750, 500 and 250. The cancelled row keeps the 500 set by
        // the reset.
        QTest::newRow("accepted") << true << PageMargins{1000, 750, 500, 250};
        QTest::newRow("cancelled") << false << PageMargins{500, 500, 500, 500};
    }
    void pageSetupMargins()
    {
        QFETCH(bool, accept);
        FormFixture fx;
        QWidget window;
        TPrintCommands commands(fx.doc, fx.host, &window);
        commands.printer().setOutputFormat(QPrinter::PdfFormat);
        // Gives the dialog a known start of 500 on each side, whatever the printer had before.
        commands.ResetPageSetupDlgMargins();
        QMarginsF shown;
        Tarnwick::Testing::setPageSetupHook([&](QPageSetupDialog &dialog) {
            QPageLayout layout = dialog.printer()->pageLayout();
            // Read before the hook changes them, so these are the margins the command handed to
            // the dialog: 500 thousandths must arrive as 0.5 inch.
            shown = layout.margins(QPageLayout::Inch);
            dialog.printer()->setPageMargins(QMarginsF(1.0, 0.75, 0.5, 0.25), QPageLayout::Inch);
            // The printer has been changed in both rows by now. On a cancel the command must not
            // take these margins over, although they are already set on the dialog's printer.
            return accept;
        });
        commands.MFilePageSetupClick();
        Tarnwick::Testing::setPageSetupHook({});
        QCOMPARE(shown, QMarginsF(0.5, 0.5, 0.5, 0.5));
        QTEST(commands.pageSetupMargins(), "after");
    }

    void marginsFromPrinterAtStart()
    {
        FormFixture fx;
        QWidget window;
        TPrintCommands commands(fx.doc, fx.host, &window);
        // A PDF printer has no minimum margins: half of one inch each.
        commands.printer().setOutputFormat(QPrinter::PdfFormat);
        // The output format has to be set first, since the margins are worked out from the printer
        // as it is at this call.
        commands.ResetPageSetupDlgMargins();
        QCOMPARE(commands.pageSetupMargins(), (PageMargins{500, 500, 500, 500}));
    }
};

TK_TEST_CLASS(PrintFormTests)
#include "tst_printform.moc"
