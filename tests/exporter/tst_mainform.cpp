/*
 * Drives the main window as a user would, with clicks, keys and menu commands, and checks its
 * labels, the stored settings and the files it writes. Each test builds a MainForm from window
 * switches such as /I and /O plus the test folder, then finds the controls by object name through
 * the small helpers at the top. File dialogs, messages, quitting and the opening of help pages go
 * through testing hooks, so nothing blocks and the test process survives an exit. These hooks, the
 * clock and the settings store are shared by the whole process: init() sets them before each test
 * and row, and cleanup() releases the clock, the quitter and the help opener. File names queued
 * for dialogs must be in place before the command that asks for them.
 */
#include "AccessKeys.h"
#include "TestSupport.h"
#include "core/Clock.h"
#include "exporter/MainForm.h"
#include "exporter/PublishForm.h"
#include "gui/AboutBox.h"
#include "gui/Dialogs.h"
#include "gui/ElidedLabel.h"
#include "gui/Help.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QImage>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

using namespace Core;

using namespace Morvane;

namespace {

// The label must exist: findChild() gives null for an unknown name, and the pointer is used at
// once.
QString text(const MainForm &w, const char *label) { return w.findChild<QLabel *>(QLatin1String(label))->text(); }

// Radio buttons are named after their group plus an index from 0, so "rgFormat" with 1 finds
// "rgFormat1", the CSV choice. Index 0 is iCal in that group and Pre in "rgPrePost".
QRadioButton *item(const MainForm &w, const char *group, int index)
{
    return w.findChild<QGroupBox *>(QLatin1String(group))->findChild<QRadioButton *>(QLatin1String(group) + QString::number(index));
}

// Gives lbl1 to lbl6 in order, with an empty string for an unused line. The list therefore has six
// entries whatever was exported, and a cleared window equals QStringList(6, QString()).
QStringList statusLines(const MainForm &w)
{
    QStringList lines;
    for (int k = 1; k <= 6; ++k)
        lines << text(w, QStringLiteral("lbl%1").arg(k).toLatin1().constData());
    return lines;
}

// The click is delivered before this returns, so callers read status lines and files straight
// afterwards. During a long export, only events handled within the export itself can step in.
void click(const MainForm &w, const char *button)
{
    QTest::mouseClick(w.findChild<QPushButton *>(QLatin1String(button)), Qt::LeftButton);
}

// Sets the start before the end and does not check their order, because one test needs a reversed
// range.
void setRange(const MainForm &w, const QDate &from, const QDate &to)
{
    w.findChild<QDateEdit *>(QStringLiteral("dtStartDate"))->setDate(from);
    w.findChild<QDateEdit *>(QStringLiteral("dtEndDate"))->setDate(to);
}

} // namespace

// The window, offscreen. "@" in paths stands for the test folder.
class MainFormTests : public QObject {
    Q_OBJECT
    QString dir;
    QString desktop;
    // Set by the quitter that init() installs, so a test can see that the program would have
    // ended.
    bool quitCalled = false;

    // Copies the argument first, since QString::replace() changes the string it is called on.
    QString at(const QString &p) const { return QString(p).replace(QLatin1Char('@'), dir); }

private slots:
    // Runs before each test and each data row, in a folder named after the test function and
    // emptied first.
    void init()
    {
        dir = TestSupport::scratchDir() + QStringLiteral("/window-") + QString::fromLatin1(QTest::currentTestFunction());
        QDir(dir).removeRecursively();
        QVERIFY(QDir().mkpath(dir + QStringLiteral("/out")));
        desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        // A test machine may have no desktop folder, yet the window offers it as the default place
        // for output.
        QVERIFY(QDir().mkpath(desktop));
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/letters.ini"),
                  "[Shift Schedule]\nNumberOfPlatoons=3\nDaysInRotation=3\nShiftRotation=ABC\nStartDate=1/1/2025\n"));
        // The same rotation as letters.ini but with colour letters, so R works on 1 January, G on
        // the 2nd and Y on the 3rd.
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/colours.ini"),
                  "[Shift Schedule]\nNumberOfPlatoons=3\nDaysInRotation=3\nShiftRotation=RGY\nStartDate=1/1/2025\n"));
        // No month has the number 13, so this is no date whichever part is read as the month.
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/bad.ini"), "[Shift Schedule]\nStartDate=13/13/2025\n"));
        QSettings(QString::fromLatin1(MorvaneStoreOrganization), QString::fromLatin1(MorvaneStoreApplication)).clear();
        Clock::setFixed(QDateTime(QDate(2025, 3, 1), QTime(10, 0)));
        // Empties the record of messages, which lets a test count exactly those it caused itself.
        Gui::Dialogs::Testing::clear();
        quitCalled = false;
        // Takes the place of ending the application: without it, the tests with a bad start date
        // would stop the whole test run.
        MainForm::Testing::setQuitter([this] { quitCalled = true; });
        // Restores the usual delay, because the cancel test lowers it to 0 and the setting
        // outlives that test.
        MainForm::Testing::setProgressDelay(500);
    }
    // The quitter captures this object, and one help opener captures a list local to its test.
    // Dropping both here, even after a failure, keeps later code from calling into objects that
    // are gone.
    void cleanup()
    {
        Clock::reset();
        MainForm::Testing::setQuitter({});
        Gui::Help::Testing::setOpener({});
    }

    // No stored settings: iCal and Pre, tarnwick.ini in the data folder,
    // output on the desktop, today to 31 December.
    void startsWithDefaults()
    {
        MainForm w({}, dir);
        QVERIFY(!w.shutdownRequested());
        QCOMPARE(w.windowTitle(), QStringLiteral("Morvane"));
        QVERIFY(item(w, "rgFormat", 0)->isChecked());
        QVERIFY(item(w, "rgPrePost", 0)->isChecked());
        QCOMPARE(item(w, "rgFormat", 1)->text(), QStringLiteral("CSV"));
        QCOMPARE(w.scheduleFile(), w.dataFolder() + QStringLiteral("/tarnwick.ini"));
        QVERIFY(w.dataFolder().endsWith(QStringLiteral("Bramholt/Tarnwick6")));
        QCOMPARE(text(w, "lblFileName"), w.scheduleFile());
        QCOMPARE(text(w, "lblOutputName"), desktop + QStringLiteral("/A-Platoon.ics"));
        QCOMPARE(w.findChild<QDateEdit *>(QStringLiteral("dtStartDate"))->date(), QDate(2025, 3, 1));
        // The end of the year that the fixed clock shows, 1 March 2025, and not of the real
        // current year.
        QCOMPARE(w.findChild<QDateEdit *>(QStringLiteral("dtEndDate"))->date(), QDate(2025, 12, 31));
        QCOMPARE(statusLines(w), QStringList(6, QString()));
        QCOMPARE(w.findChild<QPushButton *>(QStringLiteral("bExport"))->text(), QStringLiteral("ex&Port"));
        // The pickers take the whole range of the day numbers.
        QCOMPARE(w.findChild<QDateEdit *>(QStringLiteral("dtStartDate"))->minimumDate(), QDate(1600, 1, 1));
        QCOMPARE(w.findChild<QDateEdit *>(QStringLiteral("dtEndDate"))->maximumDate(), QDate(3999, 12, 31));
    }

    void startsWithStoredChoices()
    {
        {
            QSettings store(QString::fromLatin1(MorvaneStoreOrganization), QString::fromLatin1(MorvaneStoreApplication));
            // Choices are stored as the strings "0" and "1". A "0" selects the second button of
            // each group: CSV for the format, Post for the platoon names.
            store.setValue(QStringLiteral("iCalendar"), QStringLiteral("0"));
            store.setValue(QStringLiteral("PltPrefix"), QStringLiteral("0"));
        }
        // /I names the schedule without folder or extension; it is completed to letters.ini in the
        // folder given as the second argument.
        MainForm w({QStringLiteral("/Iletters"), QStringLiteral("/O@/out/").replace(QLatin1Char('@'), dir)}, dir);
        QVERIFY(item(w, "rgFormat", 1)->isChecked());
        QVERIFY(item(w, "rgPrePost", 1)->isChecked());
        QCOMPARE(w.scheduleFile(), at("@/letters.ini"));
        QCOMPARE(text(w, "lblOutputName"), at("@/out/Platoon-A.csv"));
    }

    // The main path: a schedule from /I, CSV and Post picked, files and status lines.
    void exportsCsvPost()
    {
        MainForm w({QStringLiteral("/Iletters"), at("/O@/out/")}, dir);
        w.show();
        QTest::mouseClick(item(w, "rgFormat", 1), Qt::LeftButton);
        QCOMPARE(text(w, "lblOutputName"), at("@/out/A-Platoon.csv"));
        QTest::mouseClick(item(w, "rgPrePost", 1), Qt::LeftButton);
        QCOMPARE(text(w, "lblOutputName"), at("@/out/Platoon-A.csv"));
        setRange(w, QDate(2025, 1, 1), QDate(2025, 1, 4));
        click(w, "bExport");
        // The extra parentheses keep the commas inside the braces from being read as further
        // arguments of the macro.
        QCOMPARE(statusLines(w), (QStringList{"Platoon A - Done!", "Platoon B - Done!", "Platoon C - Done!", "", "", ""}));
        QCOMPARE(QDir(at("@/out")).entryList(QDir::Files),
                 (QStringList{"Platoon-A.csv", "Platoon-B.csv", "Platoon-C.csv"}));
        // The rotation ABC repeats after three days, so A works on 1 and 4 January. Each all-day
        // event ends at midnight of the next day, which is why 01/04 runs to 01/05.
        QCOMPARE(TestSupport::readFile(at("@/out/Platoon-A.csv")),
                 QByteArray("Subject,Start Date,Start Time,End Date,End Time,All Day Event,Private\r\n"
                            "Plt-A,01/01/2025,00:00:00,01/02/2025,00:00:00,True,False\r\n"
                            "Plt-A,01/04/2025,00:00:00,01/05/2025,00:00:00,True,False\r\n"));
        // A click in a radio group clears the status lines.
        QTest::mouseClick(item(w, "rgPrePost", 0), Qt::LeftButton);
        QCOMPARE(statusLines(w), QStringList(6, QString()));
        QCOMPARE(text(w, "lblOutputName"), at("@/out/A-Platoon.csv"));
    }

    // The standard option: off at first, only for iCal, remembered by Save
    // Settings, and the export follows it.
    void standardOption()
    {
        MainForm w({QStringLiteral("/Iletters"), at("/O@/out/")}, dir);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *box = w.findChild<QCheckBox *>(QStringLiteral("cbStandard"));
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Standard iCalendar (for calendar apps)"));
        QCOMPARE(box->parentWidget(), w.findChild<QGroupBox *>(QStringLiteral("rgFormat")));
        QVERIFY(!box->isChecked());
        QVERIFY(box->isEnabled());
        setRange(w, QDate(2025, 1, 1), QDate(2025, 1, 4));
        click(w, "bExport");
        // The first export is the plain form without a PRODID line, which gives the later standard
        // export something to differ from.
        QVERIFY(!TestSupport::readFile(at("@/out/A-Platoon.ics")).contains("PRODID"));

        // Keyboard: Space on the focused box turns it on.
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
        QVERIFY(box->isChecked());
        // Ticking the box also clears the lines of the first export, so the "Done!" read below can
        // only come from the second.
        QCOMPARE(statusLines(w), QStringList(6, QString()));
        click(w, "bExport");
        QCOMPARE(statusLines(w).first(), QStringLiteral("A Platoon - Done!"));
        // In the four days set above, A works on 1 and 4 January, so the UID looked for below,
        // ending in A-20250104, belongs to its second event.
        const QByteArray standard = TestSupport::readFile(at("@/out/A-Platoon.ics"));
        QVERIFY(standard.contains("\r\nPRODID:"));
        // The default title of a schedule file without one.
        QVERIFY(standard.contains("\r\nUID:tarnwick-c50e106d16719d607c6026c8d021e9c0-A-20250104\r\n"));

        // CSV files are the same either way: the box steps aside.
        QTest::mouseClick(item(w, "rgFormat", 1), Qt::LeftButton);
        QVERIFY(!box->isEnabled());
        QTest::mouseClick(item(w, "rgFormat", 0), Qt::LeftButton);
        QVERIFY(box->isEnabled());
        // Switching to CSV and back only disabled the box; the tick itself has to survive.
        QVERIFY(box->isChecked());

        w.MEditSaveSettingsClick();
        QCOMPARE(QSettings(QString::fromLatin1(MorvaneStoreOrganization), QString::fromLatin1(MorvaneStoreApplication))
                     .value(QStringLiteral("StandardICal"))
                     .toString(),
                 QStringLiteral("1"));
        // A second window built from the same store shows that the choice was really saved and is
        // read back at start-up, in the box and in standardICal() alike.
        MainForm second({QStringLiteral("/Iletters"), at("/O@/out/")}, dir);
        QVERIFY(second.findChild<QCheckBox *>(QStringLiteral("cbStandard"))->isChecked());
        QVERIFY(second.standardICal());
    }

    // Stored with CSV chosen: the box shows the stored choice but is disabled.
    void standardOptionStoredWithCsv()
    {
        {
            QSettings store(QString::fromLatin1(MorvaneStoreOrganization), QString::fromLatin1(MorvaneStoreApplication));
            store.setValue(QStringLiteral("iCalendar"), QStringLiteral("0"));
            store.setValue(QStringLiteral("StandardICal"), QStringLiteral("1"));
        }
        MainForm w({QStringLiteral("/Iletters"), at("/O@/out/")}, dir);
        auto *box = w.findChild<QCheckBox *>(QStringLiteral("cbStandard"));
        QVERIFY(box->isChecked());
        QVERIFY(!box->isEnabled());
        setRange(w, QDate(2025, 1, 1), QDate(2025, 1, 1));
        click(w, "bExport");
        // The stored tick has no effect while CSV is chosen: the export writes CSV files and does
        // not switch to iCalendar.
        QCOMPARE(QDir(at("@/out")).entryList(QDir::Files),
                 (QStringList{"A-Platoon.csv", "B-Platoon.csv", "C-Platoon.csv"}));
    }

    void colourScheduleUsesItsLabels()
    {
        MainForm w({QStringLiteral("/Icolours"), at("/O@/out/")}, dir);
        QCOMPARE(text(w, "lblOutputName"), at("@/out/Red-Platoon.ics"));
        setRange(w, QDate(2025, 1, 1), QDate(2025, 1, 1));
        click(w, "bExport");
        QCOMPARE(statusLines(w),
                 (QStringList{"", "", "Red Platoon - Done!", "Green Platoon - Done!", "Yellow Platoon - Done!", ""}));
        QCOMPARE(QDir(at("@/out")).entryList(QDir::Files),
                 (QStringList{"Green-Plt.ics", "Red-Plt.ics", "Yellow-Plt.ics"}));
    }

    void reversedRangeWritesNothing()
    {
        MainForm w({QStringLiteral("/Iletters"), at("/O@/out/")}, dir);
        // Reversed by a single day, the narrowest case that the check has to catch.
        setRange(w, QDate(2025, 5, 2), QDate(2025, 5, 1));
        click(w, "bExport");
        QCOMPARE(Gui::Dialogs::Testing::shown().size(), 1);
        QCOMPARE(Gui::Dialogs::Testing::shown().first().text, QStringLiteral("Start Date must precede End Date"));
        QVERIFY(QDir(at("@/out")).isEmpty());
    }

    void unwritableFileStopsTheExport()
    {
        MainForm w({QStringLiteral("/Iletters"), at("/O@/out/")}, dir);
        // A folder with the name of B's file makes that file impossible to open for writing.
        // Unlike file permissions, this also works when the tests run as root.
        QVERIFY(QDir().mkpath(at("@/out/B-Platoon.ics")));
        setRange(w, QDate(2025, 1, 1), QDate(2025, 1, 1));
        click(w, "bExport");
        // A was finished before the failure and stays reported. C was never tried, so its line
        // remains empty just like B's.
        QCOMPARE(statusLines(w), (QStringList{"A Platoon - Done!", "", "", "", "", ""}));
        QCOMPARE(Gui::Dialogs::Testing::shown().size(), 1);
        QVERIFY(Gui::Dialogs::Testing::shown().first().text.contains(at("@/out/B-Platoon.ics")));
    }

    // A long export shows its progress and can be cancelled; nothing half-written stays.
    void longExportCanBeCancelled()
    {
        // With no delay the progress dialog appears as soon as the export starts, where the 500
        // set in init() could let a fast machine finish unseen.
        MainForm::Testing::setProgressDelay(0);
        MainForm w({QStringLiteral("/Iletters"), at("/O@/out/")}, dir);
        w.show();
        // The widest range the pickers allow: 2400 years, or 876582 days, enough for the export to
        // be still running when the timer fires.
        setRange(w, QDate(1600, 1, 1), QDate(3999, 12, 31));
        QString seenLabel;
        // Queued before the click, because click() does not return until the export is over. The
        // timer fires when the export first lets events through. If no dialog is found, seenLabel
        // stays empty and the check after the click fails.
        QTimer::singleShot(0, &w, [&] {
            auto *progress = w.findChild<QProgressDialog *>(QStringLiteral("ExportProgress"));
            if (progress) {
                seenLabel = progress->labelText();
                progress->cancel();
            }
        });
        click(w, "bExport");
        QVERIFY2(seenLabel.startsWith(QLatin1String("Writing A Platoon, ")), qPrintable(seenLabel));
        QCOMPARE(statusLines(w), (QStringList{"A Platoon - Cancelled!", "", "", "", "", ""}));
        // The file begun for A is removed on cancelling, and B and C are never started.
        QVERIFY(QDir(at("@/out")).isEmpty());
        // The window has to be usable again afterwards: the dialog is gone, not merely hidden, and
        // the export button is enabled.
        QVERIFY(!w.findChild<QProgressDialog *>(QStringLiteral("ExportProgress")));
        QVERIFY(w.findChild<QPushButton *>(QStringLiteral("bExport"))->isEnabled());
    }

    void iniFileCommand()
    {
        MainForm w({QStringLiteral("/Iletters"), at("/O@/out/")}, dir);
        // Not an .ini file: ignored without a message.
        Gui::Dialogs::Testing::queueFileName(at("@/letters.txt"));
        // The command takes the queued name as the user's answer, so no real dialog opens. The
        // setup it would have shown is recorded and checked below.
        w.MFileIniClick();
        QCOMPARE(w.scheduleFile(), at("@/letters.ini"));
        QVERIFY(Gui::Dialogs::Testing::shown().isEmpty());
        const Gui::Dialogs::FileDialogSetup &dialog = Gui::Dialogs::Testing::lastFileDialog();
        QCOMPARE(dialog.title, QStringLiteral("Open Ini File"));
        QCOMPARE(dialog.start, at("@/letters.ini"));
        QCOMPARE(dialog.filter, QStringLiteral("Ini files (*.ini);;All files (*.*)"));
        QCOMPARE(dialog.selectedFilter, 0);
        QCOMPARE(dialog.defaultSuffix, QStringLiteral("ini"));
        QVERIFY(!dialog.save);
        // Any letter case of the extension; the preview is not recomputed.
        QFile::copy(at("@/colours.ini"), at("@/Colours.INI"));
        Gui::Dialogs::Testing::queueFileName(at("@/Colours.INI"));
        w.MFileIniClick();
        QCOMPARE(w.scheduleFile(), at("@/Colours.INI"));
        QCOMPARE(text(w, "lblFileName"), at("@/Colours.INI"));
        // The new schedule has taken effect although the output label still shows the name worked
        // out for the letter platoons.
        QCOMPARE(w.schedule().LetterSet, PlatoonLetterSet::ColorPlatoons);
        QCOMPARE(text(w, "lblOutputName"), at("@/out/A-Platoon.ics"));
        // A bad start date ends the program after its message.
        Gui::Dialogs::Testing::queueFileName(at("@/bad.ini"));
        w.MFileIniClick();
        QVERIFY(quitCalled);
        QCOMPARE(Gui::Dialogs::Testing::shown().last().text,
                 QStringLiteral("Unable to recognize StartDate in .Ini file!\nShutting Down..."));
    }

    void badStartDateAtStartUp()
    {
        // The bad date is met inside the constructor, which still completes. The caller learns
        // from shutdownRequested() that the window should not be used.
        MainForm w({QStringLiteral("/Ibad")}, dir);
        QVERIFY(w.shutdownRequested());
        QVERIFY(quitCalled);
        QCOMPARE(Gui::Dialogs::Testing::shown().size(), 1);
    }

    void outputToAndSaveSettings()
    {
        MainForm w({QStringLiteral("/Iletters")}, dir);
        w.show();
        QVERIFY(QDir().mkpath(at("@/elsewhere")));
        Gui::Dialogs::Testing::queueFileName(at("@/elsewhere/my file.txt"));
        w.MFileOutToClick();
        // Only the folder part of the chosen name becomes the output folder, and it ends with a
        // slash.
        QCOMPARE(w.outputFolder(), at("@/elsewhere/"));
        // The label keeps the chosen base name but takes the extension of the format: "my
        // file.txt" becomes "my file.ics". Changing the format below returns it to the platoon
        // name.
        QCOMPARE(text(w, "lblOutputName"), at("@/elsewhere/my file.ics"));
        QTest::mouseClick(item(w, "rgFormat", 1), Qt::LeftButton);
        QCOMPARE(text(w, "lblOutputName"), at("@/elsewhere/A-Platoon.csv"));

        w.MEditSaveSettingsClick();
        const QSettings store(QString::fromLatin1(MorvaneStoreOrganization), QString::fromLatin1(MorvaneStoreApplication));
        // The folder of the schedule file is stored without a closing slash, the output folder
        // with one. iCalendar is "0" after the click on CSV, and PltPrefix is "1" because Pre was
        // left as it was.
        QCOMPARE(store.value(QStringLiteral("InputPath")).toString(), dir);
        QCOMPARE(store.value(QStringLiteral("OutputPath")).toString(), at("@/elsewhere/"));
        QCOMPARE(store.value(QStringLiteral("iCalendar")).toString(), QStringLiteral("0"));
        QCOMPARE(store.value(QStringLiteral("PltPrefix")).toString(), QStringLiteral("1"));
    }

    void helpKeyOpensThePage()
    {
        QList<QUrl> opened;
        Gui::Help::Testing::setOpener([&](const QUrl &url) {
            opened << url;
            return true;
        });
        MainForm w({QStringLiteral("/Iletters")}, dir);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // A date field holds the focus, so the test also shows that F1 gets past an input control
        // to the help.
        w.findChild<QDateEdit *>(QStringLiteral("dtEndDate"))->setFocus();
        QTest::keyClick(&w, Qt::Key_F1);
        QCOMPARE(opened.size(), 1);
        QVERIFY(opened.first().toLocalFile().endsWith(QLatin1String("/morvane.html")));
        // No program opens the page: a message says where it is.
        Gui::Dialogs::Testing::clear();
        // Returning false stands for a system that has no program for the page. This opener does
        // not add to the list, so opened.first() is still the page from the first key press.
        Gui::Help::Testing::setOpener([](const QUrl &) { return false; });
        QTest::keyClick(&w, Qt::Key_F1);
        QCOMPARE(Gui::Dialogs::Testing::shown().size(), 1);
        QVERIFY2(Gui::Dialogs::Testing::shown().front().text.contains(opened.first().toLocalFile()),
                 qPrintable(Gui::Dialogs::Testing::shown().front().text));
    }

    // After exPort the focus is back on exPort: Space exports again and never
    // lands on eXit, which would end the program.
    void exportKeepsTheFocus()
    {
        MainForm w({QStringLiteral("/Iletters"), at("/O@/out/")}, dir);
        w.show();
        // Waits for an active window, not just a visible one, since QApplication::focusWidget() is
        // null while no window of the program is active.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        setRange(w, QDate(2025, 1, 1), QDate(2025, 1, 4));
        auto *exportButton = w.findChild<QPushButton *>(QStringLiteral("bExport"));
        QTest::mouseClick(exportButton, Qt::LeftButton);
        QCOMPARE(statusLines(w).first(), QStringLiteral("A Platoon - Done!"));
        QCOMPARE(QApplication::focusWidget(), exportButton);
        // Removing the file makes its return proof that the space bar started a second export.
        QFile::remove(at("@/out/A-Platoon.ics"));
        // The key goes to whatever holds the focus, not to exportButton directly; otherwise a
        // focus that had moved to eXit would go unnoticed.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_VERIFY(QFileInfo::exists(at("@/out/A-Platoon.ics")));
        QVERIFY(w.isVisible());
        QCOMPARE(QApplication::focusWidget(), exportButton);
    }

    // Paths too long for the window give way in the middle, so the file name
    // and the extension that iCal/CSV changes stay in sight.
    void longPathsKeepTheirEnds()
    {
        // Four nested folders of 33 characters each, slash included, add 132 characters to the
        // path, more than the label can show.
        const QString deep = at("@/out/") + QStringLiteral("a folder with a rather long name/").repeated(4);
        QVERIFY(QDir().mkpath(deep));
        // The schedule is copied down there as well, so that both labels have a path to shorten.
        QVERIFY(QFile::copy(at("@/letters.ini"), deep + QStringLiteral("letters.ini")));
        MainForm w({QLatin1String("/I") + deep + QStringLiteral("letters"), QLatin1String("/O") + deep}, dir);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *output = w.findChild<Gui::ElidedLabel *>(QStringLiteral("lblOutputName"));
        auto *schedule = w.findChild<Gui::ElidedLabel *>(QStringLiteral("lblFileName"));
        QVERIFY(output && schedule);
        // text() keeps the full path; only shownText(), used in the check below, is cut to fit.
        QCOMPARE(output->text(), deep + QStringLiteral("A-Platoon.ics"));
        // Expects the shown text to keep both ends, to contain an ellipsis and to fit the label's
        // width. A failing QVERIFY in here leaves only the lambda, so the lines after the call
        // still run, but the test is marked as failed.
        auto check = [](Gui::ElidedLabel *label, const QString &end) {
            const QString shown = label->shownText();
            QVERIFY2(shown.endsWith(end), qPrintable(shown));
            QVERIFY2(shown.startsWith(label->text().left(4)), qPrintable(shown));
            QVERIFY(shown.contains(QChar(0x2026)));
            QVERIFY(label->fontMetrics().horizontalAdvance(shown) <= label->contentsRect().width());
        };
        check(output, QStringLiteral("/A-Platoon.ics"));
        check(schedule, QStringLiteral("/letters.ini"));
        // The shortened text has to be worked out again when the format changes, not only when the
        // window is first laid out.
        QTest::mouseClick(item(w, "rgFormat", 1), Qt::LeftButton);
        check(output, QStringLiteral("/A-Platoon.csv"));
        QCOMPARE(output->text(), deep + QStringLiteral("A-Platoon.csv"));
    }

    void windowIcon()
    {
        MainForm w({}, dir);
        // The window shows the icon drawn for the desktop entry, sharp at every size.
        for (int size : {16, 32, 48, 256}) {
            // Both places marked %1 take the size, so 16 gives the folder 16x16. The images are
            // brought to one pixel format because QImage comparison also depends on it.
            const QImage drawn = QImage(QStringLiteral(TK_SOURCE_DIR "/packaging/icons/%1x%1/morvane.png").arg(size)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QCOMPARE(w.windowIcon().pixmap(size).toImage().convertToFormat(drawn.format()), drawn);
        }
    }

    void aboutBox()
    {
        MainForm w({}, dir);
        w.MHelpAboutClick();
        // The command returns with the box still open, so the test can look for it as a child of
        // the window.
        auto *box = w.findChild<Gui::AboutBox *>(QStringLiteral("AboutBox"));
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QStringLiteral("About Tarnwick"));
        QCOMPARE(box->findChild<QLabel *>(QStringLiteral("Version"))->text(), QStringLiteral("Version 2.0.1"));
        QTest::mouseDClick(box->findChild<QLabel *>(QStringLiteral("ProgramIcon")), Qt::LeftButton);
        QVERIFY(box->findChild<QLabel *>(QStringLiteral("Comments"))->text().startsWith(QLatin1String("www.")));
        QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("OKButton")), Qt::LeftButton);
        // Closing also has to delete the box, which may happen only when events are next handled,
        // hence the wait.
        QTRY_VERIFY(!w.findChild<Gui::AboutBox *>(QStringLiteral("AboutBox")));
    }

    // Ctrl+O, Ctrl+Q and F1, shown in the menus, reach File > Ini File,
    // Exit and Help > Contents from whatever has the focus.
    void menuKeysWhateverHasTheFocus_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<QString>("item");
        // Three controls with three keys each give nine rows. The date field matters most, because
        // an edit field handles many keys itself.
        for (const char *focus : {"bExport", "dtStartDate", "bExit"}) {
            QTest::addRow("Ctrl+O on %s", focus) << focus << QKeySequence(Qt::CTRL | Qt::Key_O) << "MFileIni";
            QTest::addRow("Ctrl+Q on %s", focus) << focus << QKeySequence(Qt::CTRL | Qt::Key_Q) << "MFileExit";
            QTest::addRow("F1 on %s", focus) << focus << QKeySequence(Qt::Key_F1) << "MHelpContents";
        }
    }
    void menuKeysWhateverHasTheFocus()
    {
        QFETCH(QString, focus);
        QFETCH(QKeySequence, key);
        // Hides the helper function item() within this test; here it is the object name of the
        // menu action.
        QFETCH(QString, item);
        MainForm w({QStringLiteral("/Iletters")}, dir);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto *action = w.findChild<QAction *>(item);
        QVERIFY(action);
        QCOMPARE(action->shortcut(), key);
        // Only whether the key reaches the item counts here, not what it does.
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        // The spy must come after the disconnect, which removes every receiver of the signal and
        // would take the spy with it. With the window's own handlers gone, Ctrl+Q cannot end the
        // program and Ctrl+O opens no dialog.
        QSignalSpy triggered(action, &QAction::triggered);
        auto *control = w.findChild<QWidget *>(focus);
        QVERIFY(control);
        control->setFocus();
        // Focus may arrive a little after setFocus(), and a key sent too early would test the
        // wrong control.
        QTRY_COMPARE(QApplication::focusWidget(), control);
        QTest::keySequence(QApplication::focusWidget(), key);
        // Exactly one: 0 would mean that the control swallowed the key, 2 that it was handled
        // twice.
        QCOMPARE(triggered.count(), 1);
        // Nothing to print here, so Ctrl+P is no menu's key.
        for (QAction *a : w.findChildren<QAction *>())
            QVERIFY2(!a->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_P)), qPrintable(a->objectName()));
    }

    // The window, its menus, the publish dialog and the about box: no two
    // access keys of one share a letter.
    void accessKeysDoNotClash_data()
    {
        QTest::addColumn<QString>("window");
        for (const char *name : {"main window", "publish dialog", "publish dialog without keyring", "about box"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void accessKeysDoNotClash()
    {
        QFETCH(QString, window);
        MainForm w({QStringLiteral("/Iletters")}, dir);
        w.show();
        // Holds the publish dialog only. It is declared after w and so destroyed first, which
        // takes the dialog off its parent's list of children before the window deletes what is
        // left there.
        std::unique_ptr<QWidget> owned;
        QWidget *checked = &w;
        // Matches both publish rows. The ending "keyring" then tells them apart: "publish dialog
        // without keyring" gets NoKeyring, plain "publish dialog" gets NotFound.
        if (window.startsWith(QLatin1String("publish dialog"))) {
            owned = std::make_unique<PublishForm>(QStringLiteral("https://dav.example.org/{platoon}/"),
                                                  QStringLiteral("alice"), QString(),
                                                  window.endsWith(QLatin1String("keyring")) ? KeyringResult::NoKeyring
                                                                                            : KeyringResult::NotFound,
                                                  QStringLiteral("1/1/2027 to 12/31/2027: A Platoon"), &w);
            checked = owned.get();
        } else if (window == QLatin1String("about box")) {
            w.findChild<QAction *>(QStringLiteral("MHelpAbout"))->trigger();
            // Searched by type alone. If the menu action opened no box, this is null and the check
            // below stops the test before the pointer is used.
            checked = w.findChild<Gui::AboutBox *>();
        }
        QVERIFY(checked);
        checked->show();
        QCoreApplication::processEvents();
        // Collected while the window is still open and judged only after it has closed, so a clash
        // does not skip the close.
        const QStringList clashes = AccessKeys::windowClashes(checked);
        checked->close();
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QLatin1Char('\n'))));
    }
};

TK_TEST_CLASS(MainFormTests)
#include "tst_mainform.moc"
