// The editor window driven as a user would: fields, buttons, the colour pane
// and picker, the preview's keys and the file commands.
#include "AccessKeys.h"
#include "TestSupport.h"
#include "core/Clock.h"
#include "gui/AboutBox.h"
#include "editor/ColorPicker.h"
#include "editor/MainForm.h"
#include "editor/PreviewWidgets.h"
#include "gui/Dialogs.h"
#include "gui/Help.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QImage>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Core;

using namespace Vendal;

namespace {
// Runs the real MainForm against files in a scratch folder and compares its fields, its document
// and the saved bytes. A test opens a window with open(), reaches the controls by object name and
// then types, clicks or triggers actions. Answers and file names for dialogs are queued before the
// action that asks for them, and the messages shown are read back with shownTexts(). The clock
// stands at this date in each test, because default start dates, the view date and the header
// caption follow from it. init() sets up this shared state and cleanup() takes it down again.
const QDate Today(2025, 6, 18);

// The log grows until Testing::clear() is called. Tests that compare the whole list clear it just
// before the step they check, or rely on the clear in init().
QStringList shownTexts()
{
    QStringList texts;
    for (const Gui::Dialogs::Shown &s : Gui::Dialogs::Testing::shown())
        texts << s.text;
    return texts;
}

// Types into a field as the user does: select all, then the keys.
void typeInto(QLineEdit *field, const QString &text)
{
    // The selection makes the first key replace the old text. Each key is an edit of its own, so
    // the window also sees the steps in between: typing 24 passes through 2.
    field->setFocus();
    field->selectAll();
    // With no keys to send, the old text would stay. Delete removes the selection in a single
    // edit.
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Delete);
    else
        QTest::keyClicks(field, text);
}

// The letters marked as access keys in a caption ("&Apply &Rotation": A, R).
QString accessKeys(const QString &caption)
{
    QString keys;
    // Stopping one short of the end means there is a character to read after each ampersand, and
    // an empty caption skips the loop.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        // Two ampersands stand for a literal one and mark no key.
        if (caption[i + 1] != QLatin1Char('&'))
            keys += caption[i + 1].toUpper();
        // Steps over the character just handled. Otherwise the second half of "&&" would count as
        // a marker, and "A&&B" would yield B.
        ++i;
    }
    return keys;
}

// Leaving a field as Tab does.
void leave(QWidget *field)
{
    // The event goes straight to the field, so its leave handling runs even when the window is not
    // active, and it is finished when sendEvent returns. The focus itself does not move.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
}
} // namespace

class EditorWindowTests : public QObject {
    Q_OBJECT
    std::unique_ptr<MainForm> w;
    // Set by init(). It is the base of the paths the tests build and is also handed to each
    // MainForm.
    QString folder;

    template <typename T>
    T *child(const char *name)
    {
        T *c = w->findChild<T *>(QLatin1String(name));
        if (!c)
            qWarning("no child %s", name);
        return c;
    }
    QLineEdit *field(const char *name) { return child<QLineEdit>(name); }
    // The caption as the title bar shows it: Qt puts "*" for the "[*]" mark
    // of an unsaved window.
    QString shownTitle() const
    {
        QString title = w->windowTitle();
        return title.replace(QStringLiteral("[*]"), w->isWindowModified() ? QStringLiteral("*") : QString());
    }
    QPushButton *button(const char *name) { return child<QPushButton>(name); }
    void trigger(const char *action) { child<QAction>(action)->trigger(); }

    MainForm *open(const QString &file)
    {
        // An empty file name gives the built-in schedule: 3 platoons, 3 days, ABC, starting on the
        // first of the current month.
        w = std::make_unique<MainForm>(file, folder);
        w->show();
        return w.get();
    }

    QString scheduleFile(const QString &name, const QByteArray &content)
    {
        const QString path = folder + QLatin1Char('/') + name;
        // A read-only test may have left the file without write permission, and then it could not
        // be rewritten. For a file that does not exist yet the call fails and the result is
        // ignored.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        // The bytes are written as given, so a test chooses the line ends itself; saving is
        // expected to keep them.
        TestSupport::writeFile(path, content);
        return path;
    }

    // Picks a colour of the simple palette (index in its order) through the
    // colour button's drop-down.
    void pickColour(const char *buttonName, int swatch)
    {
        // The check macros leave a function with a plain return, so helpers that use them, like
        // this one and choosePreset(), have to return void.
        button(buttonName)->click();
        auto *picker = child<ColorPicker>("cpColor");
        QVERIFY(picker->isVisible());
        // The palette may open only after the click has returned, so this waits while events are
        // processed.
        QTRY_VERIFY(picker->isPaletteOpen());
        // Swatches are numbered from 0 in palette order, and the number is part of the object
        // name.
        auto *s = picker->paletteFrame()->findChild<QToolButton *>(QStringLiteral("cpSwatch%1").arg(swatch));
        QVERIFY(s);
        s->click();
        // Choosing a swatch closes both the palette and the picker within the click, so no waiting
        // is needed.
        QVERIFY(!picker->isPaletteOpen());
        QVERIFY(!picker->isVisible());
    }

    // Alt+P, then the item's access key, as a user chooses a preset; the
    // preset's question is answered with a day (today's date by default)
    // and the platoon on duty then, and the crew's name (none by default).
    void choosePreset(Qt::Key itemKey, const QString &platoon = QStringLiteral("A"),
                      const QString &day = QStringLiteral("6/18/2025"), const QString &crew = QString())
    {
        Gui::Dialogs::Testing::queueText(day);
        Gui::Dialogs::Testing::queueText(platoon);
        Gui::Dialogs::Testing::queueText(crew); // an empty name keeps the title
        auto *menu = child<QMenu>("MPresets");
        QTest::keyClick(w.get(), Qt::Key_P, Qt::AltModifier);
        QTRY_VERIFY(menu->isVisible());
        QTest::keyClick(menu, itemKey);
        QTRY_VERIFY(!menu->isVisible());
    }

    // Whether a cell of the drawn preview shows `colour` (in its digits or,
    // on the highlighted day, as its background).
    bool cellShows(int col, int row, const QColor &colour)
    {
        // Passes as soon as one pixel has exactly this colour. Blended edge pixels of a digit do
        // not match, but its solid strokes do.
        auto *grid = child<PreviewGrid>("dgCal");
        // Grabbing just the cell's rectangle keeps the colours of neighbouring days out of the
        // search.
        const QImage image = grid->grab(grid->cellRect(col, row)).toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == colour)
                    return true;
        return false;
    }

    // Reads a single pixel just inside the top left corner, where the background shows and not the
    // digits. The widget position is used as an image position, which fits a device pixel ratio of
    // 1.
    QColor pixelOfCell(int col, int row)
    {
        auto *grid = child<PreviewGrid>("dgCal");
        const QRect r = grid->cellRect(col, row);
        return grid->grab().toImage().pixelColor(r.topLeft() + QPoint(1, 1));
    }

private slots:
    void init()
    {
        // Has to come before open(), since the window takes its default start date from the clock.
        Clock::setFixed(QDateTime(Today, QTime(23, 30)));
        // Tests that clear the log again do so before they queue answers or file names, and new
        // ones should keep that order.
        Gui::Dialogs::Testing::clear();
        folder = TestSupport::scratchDir() + QStringLiteral("/window-") + QString::fromUtf8(QTest::currentTestFunction());
        QDir().mkpath(folder);
    }
    void cleanup()
    {
        // The window goes first, while the fixed clock it was working with is still in place.
        w.reset();
        Clock::reset();
        // helpAndAbout() installs a callback that refers to a local list. Removing it here works
        // even when that test stops early.
        Gui::Help::Testing::setOpener(nullptr);
    }

    void firstStartWithoutAFile()
    {
        const QString dataFolder = EditorDataFolder();
        QVERIFY(dataFolder.endsWith(QStringLiteral("/Bramholt/Tarnwick6")));
        QVERIFY(QFileInfo(dataFolder).isDir());
        const QString file = EditorStartFile({}, QDir::currentPath(), dataFolder);
        QCOMPARE(file, dataFolder + QStringLiteral("/Tarnwick.ini"));

        open(file);
        QCOMPARE(shownTitle(), QStringLiteral("Vendal: Tarnwick.ini"));
        QCOMPARE(w->currentFile(), file);
        QCOMPARE(field("eNumPlt")->text(), QStringLiteral("3"));
        QCOMPARE(field("eRotDays")->text(), QStringLiteral("3"));
        QCOMPARE(field("eRotation")->text(), QStringLiteral("ABC"));
        QCOMPARE(field("eStartDate")->text(), QStringLiteral("6/1/2025"));
        QCOMPARE(field("eRetreatDate")->text(), QStringLiteral("6/1/2025"));
        QCOMPARE(child<HeaderPanel>("pHeader")->caption(), QStringLiteral("June 2025"));
        QCOMPARE(w->viewDate(), QDate(2025, 6, 1));
        QCOMPARE(w->width(), MainForm::NarrowWidth);
        QVERIFY(!w->colorPaneShown());
        QVERIFY(!w->isDirty());
        QVERIFY(shownTexts().isEmpty());
        QVERIFY(child<PreviewGrid>("dgCal")->hasFocus() || QApplication::focusWidget() == nullptr
                || QApplication::focusWidget() == child<PreviewGrid>("dgCal"));
    }

    // With a large desktop font the labels keep their whole caption: the
    // field column and the window widen, the colour pane moves along; on a
    // dark palette the month header keeps the month's white background.
    void largeFontAndDarkPalette()
    {
        const QFont savedFont = QApplication::font();
        const QPalette savedPalette = QApplication::palette();
        QFont big = savedFont;
        big.setPixelSize(22);
        QApplication::setFont(big);
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(30, 30, 30));
        dark.setColor(QPalette::WindowText, Qt::white);
        QApplication::setPalette(dark);
        open(QString());
        QApplication::setFont(savedFont);
        QApplication::setPalette(savedPalette);
        auto *label = child<QLabel>("Label1");
        QCOMPARE(label->text(), QStringLiteral("Number of Platoons: "));
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
        QVERIFY(field("eNumPlt")->x() >= label->geometry().right());
        QVERIFY(w->width() > MainForm::NarrowWidth);
        QCOMPARE(w->width(), w->narrowWidth());
        button("bColors")->click();
        QCOMPARE(w->width(), w->wideWidth());
        QVERIFY(child<QWidget>("colorPane")->x() >= child<PreviewGrid>("dgCal")->geometry().right());
        const QImage header = child<HeaderPanel>("pHeader")->grab().toImage();
        // Just right of the Today button, which grows with the font.
        const int besideToday = child<QWidget>("bToday")->geometry().right() + 3;
        QCOMPARE(header.pixelColor(besideToday, header.height() / 2), QColor(Qt::white));
    }

    // Ctrl+S saves and Ctrl+Q leaves through File > Exit, from a field that
    // has the focus; the menu shows both keys.
    void saveAndQuitKeys()
    {
        const QString path = scheduleFile(QStringLiteral("keys.ini"),
                                          "[Shift Schedule]\r\nNumberOfPlatoons=3\r\nDaysInRotation=3\r\n"
                                          "ShiftRotation=ABC\r\nStartDate=6/1/2025\r\n");
        open(path);
        w->activateWindow();
        // Shortcuts reach the active window, so the key presses below depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QCOMPARE(child<QAction>("MFileSave")->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
        QCOMPARE(child<QAction>("MFileExit")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
        typeInto(field("eStartDate"), QStringLiteral("6/4/2025"));
        button("bApply")->click();
        QVERIFY(w->isDirty());
        field("eStartDate")->setFocus();
        // Save asks for a file name even when a file is open, so a path has to be queued for each
        // save.
        Gui::Dialogs::Testing::queueFileName(path);
        // The key goes to the line edit that has the focus, which shows that the field does not
        // swallow the shortcut.
        QTest::keyClick(field("eStartDate"), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!w->isDirty());
        QVERIFY(TestSupport::readFile(path).contains("StartDate=6/4/2025"));
        // Edited again: Ctrl+Q asks as File > Exit does; No leaves without saving.
        typeInto(field("eStartDate"), QStringLiteral("6/7/2025"));
        // The question is asked while the key press is still being handled, so the answer must be
        // waiting beforehand.
        Gui::Dialogs::Testing::queueAnswer(Gui::Dialogs::Answer::No);
        QTest::keyClick(field("eStartDate"), Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(shownTexts().value(0), QStringLiteral("Save changes?"));
        QVERIFY(!w->isVisible());
        // The date 6/7/2025 was typed and then given up, so the file still holds the one saved
        // before.
        QVERIFY(TestSupport::readFile(path).contains("StartDate=6/4/2025"));
    }

    // Ctrl+S and Ctrl+Q reach File > Save and Exit in the states a new user
    // meets, sent to whatever has the focus there (the preview grid after
    // the start and after a preset, the colour button after Set Colors),
    // while the grid keeps its own keys.
    void shortcutsWhateverHasTheFocus_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("fresh start") << QString();
        QTest::newRow("after a preset") << QStringLiteral("preset");
        QTest::newRow("after Set Colors") << QStringLiteral("colors");
    }
    void shortcutsWhateverHasTheFocus()
    {
        QFETCH(QString, before);
        const QString path = folder + QStringLiteral("/Tarnwick.ini");
        QFile::remove(path);
        open(path);
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        if (before == QLatin1String("preset")) {
            choosePreset(Qt::Key_2);
            Gui::Dialogs::Testing::clear();
        }
        else if (before == QLatin1String("colors"))
            QTest::mouseClick(button("bColors"), Qt::LeftButton);
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        if (before.isEmpty() || before == QLatin1String("preset"))
            QCOMPARE(focused, static_cast<QWidget *>(child<PreviewGrid>("dgCal")));
        else
            QCOMPARE(button("bColors")->text(), QStringLiteral("&Hide Colors"));

        Gui::Dialogs::Testing::queueFileName(path);
        QTest::keyClick(focused, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(QFileInfo::exists(path));
        QVERIFY(!w->isDirty());
        QVERIFY(TestSupport::readFile(path).contains("[Shift Schedule]"));

        // The grid's own keys still move the preview from there.
        auto *grid = child<PreviewGrid>("dgCal");
        grid->setFocus();
        const QDate shown = w->viewDate();
        QTest::keyClick(grid, Qt::Key_PageDown);
        QCOMPARE(w->viewDate(), shown.addMonths(1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY(!w->isVisible());
        QVERIFY(shownTexts().isEmpty());
    }

    void commandLineFileThatDoesNotExist()
    {
        const QString file = EditorStartFile({QStringLiteral("crew-b")}, folder, QString());
        QCOMPARE(file, folder + QStringLiteral("/crew-b.ini"));
        open(file);
        QCOMPARE(w->currentFile(), file);
        QCOMPARE(shownTitle(), QStringLiteral("Vendal: crew-b.ini"));
        QCOMPARE(w->document().ShiftRotation, QStringLiteral("ABC"));
        // Save proposes that path; choosing it creates the file.
        Gui::Dialogs::Testing::queueFileName(file);
        trigger("MFileSave");
        QVERIFY(QFileInfo(file).isFile());
        QVERIFY(TestSupport::readFile(file).contains("ShiftRotation=ABC"));
    }

    void typingKlAndLeavingMakesColourPlatoons()
    {
        open(QString());
        typeInto(field("eRotation"), QStringLiteral("kl"));
        QVERIFY(w->isDirty());
        // Upper-casing waits until the field is left, so the text does not change under the user's
        // fingers.
        leave(field("eRotation"));
        QCOMPARE(field("eRotation")->text(), QStringLiteral("KL"));
        // The letter set follows the typed text although the rotation has not been applied yet.
        QCOMPARE(w->document().LetterSet, PlatoonLetterSet::ColorPlatoons);
        QCOMPARE(w->document().ShiftRotation, QStringLiteral("kl")); // held as typed until applied
        typeInto(field("eRotDays"), QStringLiteral("2"));
        button("bColors")->click();
        QVERIFY(w->colorPaneShown());
        QCOMPARE(w->width(), MainForm::WideWidth);
        QCOMPARE(button("bColors")->text(), QStringLiteral("&Hide Colors"));
        // The names A to F stand for positions 1 to 6 whichever set is shown, so bAPlt carries the
        // caption Black here.
        const char *rows[6] = {"bAPlt", "bBPlt", "bCPlt", "bDPlt", "bEPlt", "bFPlt"};
        QStringList shown;
        for (const char *r : rows)
            if (button(r)->isVisible())
                shown << button(r)->text();
        // K and L give two rows although the platoon count is still 3, as colours go by the
        // rotation.
        QCOMPARE(shown, (QStringList{"Black", "Blue"}));
        QCOMPARE(child<QLabel>("pAPlt")->text(), QStringLiteral("Blk"));
        QVERIFY(!child<QLabel>("pCInv")->isVisible());
        button("bColors")->click();
        QCOMPARE(w->width(), MainForm::NarrowWidth);
        QCOMPARE(button("bColors")->text(), QStringLiteral("&Set Colors"));
    }

    void emptiedRotationGetsABC()
    {
        open(QString());
        typeInto(field("eRotation"), QStringLiteral("123"));
        // The set changes with the typing; neither leaving the field nor Apply is needed.
        QCOMPARE(w->document().LetterSet, PlatoonLetterSet::NumberPlatoons);
        typeInto(field("eRotation"), QString());
        // The field may stay empty while it is being edited. Putting ABC back at once would get in
        // the way of typing a new rotation.
        QCOMPARE(field("eRotation")->text(), QString());
        leave(field("eRotation"));
        QCOMPARE(field("eRotation")->text(), QStringLiteral("ABC"));
        // The digits typed earlier must not linger: with ABC the set goes back to letters as well.
        QCOMPARE(w->document().LetterSet, PlatoonLetterSet::LetterPlatoons);
    }

    void platoonCountSetsTheRows()
    {
        open(QString());
        button("bColors")->click();
        const char *rows[6] = {"bAPlt", "bBPlt", "bCPlt", "bDPlt", "bEPlt", "bFPlt"};
        // Each pair is the typed count and the rows expected. A count of 1 still shows 2 rows, and
        // 4 comes after 6 to show that rows disappear again.
        const QList<QPair<QString, int>> cases = {{"1", 2}, {"2", 2}, {"6", 6}, {"4", 4}};
        for (const auto &[typed, visible] : cases) {
            typeInto(field("eNumPlt"), typed);
            int count = 0;
            for (const char *r : rows)
                count += button(r)->isVisible();
            QCOMPARE(count, visible);
        }
        QCOMPARE(button("bFPlt")->text(), QStringLiteral("F Platoon"));
        // A number field that is not a number is refused and keeps its value.
        Gui::Dialogs::Testing::clear();
        // One key over the selected text is one edit, so exactly one message is expected.
        typeInto(field("eNumPlt"), QStringLiteral("x"));
        QCOMPARE(shownTexts(), QStringList{QStringLiteral("'x' is not a valid integer value")});
        // The last accepted count was the 4 from the loop above.
        QCOMPARE(w->document().NumberOfPlatoons, 4);
    }

    void applyRotation()
    {
        open(QString());
        typeInto(field("eNumPlt"), QStringLiteral("2"));
        typeInto(field("eRotDays"), QStringLiteral("4"));
        typeInto(field("eRotation"), QStringLiteral("aabb"));
        typeInto(field("eStartDate"), QStringLiteral("6/2/2025"));
        button("bApply")->click();
        QVERIFY(shownTexts().isEmpty());
        // Apply puts the upper-case form into the document, while the next line shows that the
        // field is left as typed.
        QCOMPARE(w->document().ShiftRotation, QStringLiteral("AABB"));
        QCOMPARE(field("eRotation")->text(), QStringLiteral("aabb")); // the field keeps its text
        QCOMPARE(w->document().StartDate, QDate(2025, 6, 2));
        QCOMPARE(w->document().DaysInRotation, 4);

        // The view date 1 June is before the start: highlighted as lead/trail
        // (silver) with background text. 1 June 2025 is row 1, column 0.
        QCOMPARE(pixelOfCell(0, 1), QColor(0xC0, 0xC0, 0xC0));
        // Today (18 June) is "B" (16 days after 2 June): highlighted gray.
        button("bToday")->click();
        QCOMPARE(w->viewDate(), Today);
        // Row 1 begins with Sunday 1 June, so row 3 holds the 15th to the 21st and column 3 is
        // Wednesday the 18th.
        QCOMPARE(pixelOfCell(3, 3), QColor(0x80, 0x80, 0x80));
        // The 19th beside it is an ordinary day and keeps the white background, so the highlight
        // covers just the one cell.
        QCOMPARE(pixelOfCell(4, 3), QColor(Qt::white));
    }

    void applyRotationRefusesAMismatch()
    {
        open(QString());
        const EditorDocument before = w->document();
        // This rotation has 24 characters, against the 21 days typed next.
        typeInto(field("eRotation"), QStringLiteral("ACABABABCBCACACABABCBCBC"));
        typeInto(field("eRotDays"), QStringLiteral("21"));
        typeInto(field("eStartDate"), QStringLiteral("1/1/2024"));
        // Clearing after the typing leaves just the messages of Apply itself in the list.
        Gui::Dialogs::Testing::clear();
        button("bApply")->click();
        QCOMPARE(shownTexts(),
                 QStringList{QStringLiteral("\"Shift Rotation\" does not match number of \"Days in Rotation\"")});
        // The date typed above is a good one, yet it is not taken: a mismatch stops Apply before
        // the start date changes.
        QCOMPARE(w->document().StartDate, before.StartDate);

        // A start date that is no date: refused, nothing applied.
        typeInto(field("eRotDays"), QStringLiteral("24"));
        typeInto(field("eStartDate"), QStringLiteral("31/31/2024"));
        Gui::Dialogs::Testing::clear();
        button("bApply")->click();
        QCOMPARE(shownTexts(), QStringList{QStringLiteral("'31/31/2024' is not a valid date")});
        QCOMPARE(w->document().StartDate, before.StartDate);
        QCOMPARE(w->document().ShiftRotation.size(), 24); // as typed, rotation edits apply at once
    }

    void retreatStartDate()
    {
        open(QString());
        typeInto(field("eStartDate"), QStringLiteral("3/1/2025"));
        button("bApply")->click();
        QVERIFY(w->isDirty());
        trigger("MFileNew"); // clears the flag; start again from a known state
        typeInto(field("eStartDate"), QStringLiteral("3/1/2025"));
        button("bApply")->click();
        button("bColors")->click();
        typeInto(field("eRetreatDate"), QStringLiteral("2/15/2025"));
        button("bRetreat")->click();
        // Steps of 3 days back from 1 March pass 17 February and stop on the 14th, the first date
        // not after the 15th. Field and document change together, with no Apply needed.
        QCOMPARE(field("eStartDate")->text(), QStringLiteral("2/14/2025"));
        QCOMPARE(w->document().StartDate, QDate(2025, 2, 14));
        QVERIFY(w->isDirty());

        // Held values that disagree: message, start date kept.
        typeInto(field("eRotDays"), QStringLiteral("5"));
        Gui::Dialogs::Testing::clear();
        button("bRetreat")->click();
        // The wording differs from the message of Apply Rotation, so the text tells which command
        // refused.
        QCOMPARE(shownTexts(), QStringList{QStringLiteral("\"Days in Rotation\" does not match \"Shift Rotation\"")});
        QCOMPARE(w->document().StartDate, QDate(2025, 2, 14));
    }

    void retreatWithZeroDaysStops()
    {
        open(QString());
        typeInto(field("eRotDays"), QStringLiteral("0"));
        typeInto(field("eRotation"), QStringLiteral("AB"));
        typeInto(field("eRotation"), QString()); // held rotation empty, 0 days: lengths agree
        button("bColors")->click();
        typeInto(field("eRetreatDate"), QStringLiteral("1/1/2020"));
        Gui::Dialogs::Testing::clear();
        button("bRetreat")->click();
        // Lengths of 0 and 0 pass the mismatch check, so the zero itself has to be refused. Steps
        // of 0 days would never arrive at 1/1/2020.
        QCOMPARE(shownTexts(), QStringList{QStringLiteral("\"Days in Rotation\" must be at least 1")});
        QCOMPARE(w->document().StartDate, QDate(2025, 6, 1));
    }

    void oneColourForAllThreeSets()
    {
        open(QString());
        button("bColors")->click();
        pickColour("bAPlt", 9); // red, the tenth colour of the simple palette
        QVERIFY(w->isDirty());
        // A platoon colour makes the schedule dirty without setting colorsChanged(). The
        // lead/trail and background tests below are the ones that expect that flag.
        QVERIFY(!w->colorsChanged());
        const ColorValue red = 0x0000FF;
        QCOMPARE(w->document().Colors.of(QLatin1Char('A'))->Plt, red);
        QCOMPARE(w->document().Colors.of(QLatin1Char('1'))->Plt, red);
        QCOMPARE(w->document().Colors.of(QLatin1Char('K'))->Plt, red);
        QCOMPARE(child<QLabel>("pAPlt")->palette().color(QPalette::WindowText), QColor(Qt::red));
        // The inverse sample uses the platoon's colour as its background and the contrast colour
        // as its text, which is white on red.
        QCOMPARE(child<QLabel>("pAInv")->palette().color(QPalette::Window), QColor(Qt::red));
        QCOMPARE(child<QLabel>("pAInv")->palette().color(QPalette::WindowText), QColor(Qt::white));

        // Switching to digits shows platoon 1 in red.
        typeInto(field("eRotation"), QStringLiteral("123"));
        // Hiding the pane and showing it again must keep the colour and bring up the captions of
        // the digit set.
        button("bColors")->click();
        button("bColors")->click();
        QCOMPARE(button("bAPlt")->text(), QStringLiteral("Platoon &1"));
        QCOMPARE(child<QLabel>("pAPlt")->palette().color(QPalette::WindowText), QColor(Qt::red));

        // Yellow is light: the inverse sample's text turns black.
        pickColour("bBPlt", 11);
        QCOMPARE(child<QLabel>("pBInv")->palette().color(QPalette::WindowText), QColor(Qt::black));
    }

    void extendedPaletteFromTheFile()
    {
        // ExtendedColors=1 is what selects the larger palette and, with it, the white inverse
        // text.
        const QString path = scheduleFile(QStringLiteral("extended.ini"),
                                          "[Shift Schedule]\nStartDate=1/1/2025\n[Config]\nExtendedColors=1\n");
        open(path);
        button("bColors")->click();
        pickColour("bBPlt", 11); // yellow; in the extended palette the text stays white
        QVERIFY(child<ColorPicker>("cpColor")->isExtended());
        // One button per colour: a missing or doubled swatch would shift the indexes that
        // pickColour() uses.
        QCOMPARE(child<ColorPicker>("cpColor")->paletteFrame()->findChildren<QToolButton *>().size(),
                 ExtendedPaletteColors().size());
        QCOMPARE(child<QLabel>("pBInv")->palette().color(QPalette::WindowText), QColor(Qt::white));
        // The first 16 entries are shared with the simple palette, so 20 lies in the extended
        // part.
        pickColour("bCPlt", 20); // beyond the named colours: kept as a "$" text
        Gui::Dialogs::Testing::queueFileName(path);
        trigger("MFileSave");
        const ColorValue picked = ExtendedPaletteColors().at(20);
        QVERIFY(FontColorToText(picked) == QLatin1String("Unknown"));
        // The file was written with plain line feeds, and the saved line is expected to end the
        // same way.
        QVERIFY(TestSupport::readFile(path).contains("CPlt=" + ColorToStoredText(picked).toLatin1() + "\n"));
        // Reading the stored text back must give the same colour, or it would change at the next
        // opening.
        QCOMPARE(ColorValueToQColor(TextToFontColor(ColorToStoredText(picked))), ColorValueToQColor(picked));
    }

    void dismissedPaletteKeepsTheColour()
    {
        open(QString());
        button("bColors")->click();
        button("bLdTr")->click();
        auto *picker = child<ColorPicker>("cpColor");
        QTRY_VERIFY(picker->isPaletteOpen());
        picker->closePalette(); // Escape or a click elsewhere
        QVERIFY(!picker->isVisible());
        QCOMPARE(w->document().Colors.LdTr, ColorSilver);
        // The flag is set although no swatch was chosen and the colour is still silver.
        QVERIFY(w->colorsChanged());
    }

    void backgroundColourIsSavedOnlyWhenChanged()
    {
        const QString path = scheduleFile(QStringLiteral("colours.ini"), "[Colors]\r\nBkGr=Gold\r\n");
        open(path);
        Gui::Dialogs::Testing::queueFileName(path);
        trigger("MFileSave");
        // Saving without a colour change adds no lead/trail line. The Gold line survives as it
        // stands, though Gold is not one of the sixteen simple names.
        QVERIFY(!TestSupport::readFile(path).contains("LdTr"));
        QVERIFY(TestSupport::readFile(path).contains("BkGr=Gold"));

        button("bColors")->click();
        pickColour("bBkGr", 15); // white
        // Platoon samples are drawn on the schedule's background colour, so changing it repaints
        // them too.
        QCOMPARE(child<QLabel>("pAPlt")->palette().color(QPalette::Window), QColor(Qt::white));
        Gui::Dialogs::Testing::queueFileName(path);
        trigger("MFileSave");
        QVERIFY(TestSupport::readFile(path).contains("BkGr=White\r\n"));
        // Once the flag is set, the lead/trail colour is written along with the background, even
        // though nobody changed it.
        QVERIFY(TestSupport::readFile(path).contains("LdTr=Silver\r\n"));
        // A successful save clears both flags; failedSaveKeepsTheFlags() shows the other outcome.
        QVERIFY(!w->colorsChanged());
        QVERIFY(!w->isDirty());
    }

    void saveWritesTheHeldStartDate()
    {
        const QString path = folder + QStringLiteral("/held.ini");
        open(path);
        typeInto(field("eStartDate"), QStringLiteral("1/1/2030")); // typed, not applied
        Gui::Dialogs::Testing::queueFileName(folder + QStringLiteral("/held")); // extension added
        trigger("MFileSave");
        QVERIFY(TestSupport::readFile(path).contains("StartDate=6/1/2025\n"));
        QCOMPARE(shownTitle(), QStringLiteral("Vendal: held.ini"));
    }

    // Saving has to do what leaving the field would have done: upper-case the codes, or put ABC in
    // place of an empty text.
    void rotationStillBeingTypedIsSavedAsLeft_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("letters") << "abab" << QByteArray("ShiftRotation=ABAB\n");
        QTest::newRow("colours") << "klkl" << QByteArray("ShiftRotation=KLKL\n");
        QTest::newRow("digits stay as typed") << "1212" << QByteArray("ShiftRotation=1212\n");
        QTest::newRow("emptied field") << "" << QByteArray("ShiftRotation=ABC\n");
    }
    void rotationStillBeingTypedIsSavedAsLeft()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, written);
        const QString path = folder + QStringLiteral("/typing.ini");
        open(path);
        // Typed, then File > Save straight from the field: the menu does not
        // take the focus, so the field is never left.
        typeInto(field("eRotation"), typed);
        Gui::Dialogs::Testing::queueFileName(path);
        trigger("MFileSave");
        QVERIFY(TestSupport::readFile(path).contains(written));
        QVERIFY(!w->isDirty());
    }

    void lowerCaseRotationFromAFileIsSavedUntouched()
    {
        const QString path = scheduleFile(QStringLiteral("lower.ini"),
                                          "[Shift Schedule]\nDaysInRotation=3\nShiftRotation=abc\nStartDate=1/1/2025\n");
        open(QString());
        // This edit belongs to the schedule that the opened file replaces. If it still counted at
        // the save, abc would be written as ABC, as happens to a typed rotation.
        typeInto(field("eRotation"), QStringLiteral("ab"));
        Gui::Dialogs::Testing::queueFileName(path);
        trigger("MFileOpen");
        Gui::Dialogs::Testing::queueFileName(path);
        trigger("MFileSave");
        QVERIFY(TestSupport::readFile(path).contains("ShiftRotation=abc\n"));
    }

    void nameWithoutExtensionAsksBeforeReplacing()
    {
        const QByteArray before = "[Shift Schedule]\nShiftRotation=ABCD\n";
        const QString path = scheduleFile(QStringLiteral("other.ini"), before);
        open(QString());
        typeInto(field("eNumPlt"), QStringLiteral("2"));
        const QString question = QStringLiteral("other.ini already exists.\nDo you want to replace it?");

        Gui::Dialogs::Testing::clear();
        // The name chosen in the dialog has no extension, and the file that exists is the one with
        // .ini added. The question about replacing it has to come after the extension is put on.
        Gui::Dialogs::Testing::queueFileName(folder + QStringLiteral("/other"));
        Gui::Dialogs::Testing::queueAnswer(Gui::Dialogs::Answer::No);
        trigger("MFileSaveAs");
        // Comparing the whole list shows that the question comes once and that nothing else is
        // reported.
        QCOMPARE(shownTexts(), QStringList{question});
        QCOMPARE(TestSupport::readFile(path), before);
        // Answering No is not a save, so the edit still counts as unsaved.
        QVERIFY(w->isDirty());

        // Same name again, now answered Yes: the question returns, and this time the file is
        // written and the flag cleared.
        Gui::Dialogs::Testing::clear();
        Gui::Dialogs::Testing::queueFileName(folder + QStringLiteral("/other"));
        Gui::Dialogs::Testing::queueAnswer(Gui::Dialogs::Answer::Yes);
        trigger("MFileSaveAs");
        QCOMPARE(shownTexts(), QStringList{question});
        QVERIFY(TestSupport::readFile(path).contains("NumberOfPlatoons=2\n"));
        QVERIFY(!w->isDirty());
    }

    void failedSaveKeepsTheFlags()
    {
        const QString path = scheduleFile(QStringLiteral("locked.ini"), "[Shift Schedule]\nShiftRotation=ABC\n");
        open(path);
        QFile::setPermissions(path, QFile::ReadOwner);
        typeInto(field("eNumPlt"), QStringLiteral("2"));
        Gui::Dialogs::Testing::clear();
        Gui::Dialogs::Testing::queueFileName(path);
        trigger("MFileSave");
        // The reason follows on its own line.
        QCOMPARE(shownTexts(), QStringList{QStringLiteral("Failed to save .ini file\n\"%1\" is read-only; the settings were "
                                                          "not saved.").arg(path)});
        QVERIFY(w->isDirty());
        QCOMPARE(TestSupport::readFile(path), QByteArray("[Shift Schedule]\nShiftRotation=ABC\n"));

        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        typeInto(field("eRotDays"), QStringLiteral("three"));
        Gui::Dialogs::Testing::clear();
        Gui::Dialogs::Testing::queueFileName(path);
        trigger("MFileSave");
        QVERIFY(shownTexts().contains(
            QStringLiteral("Failed to save .ini file\nA number field does not hold a whole number.")));
        QCOMPARE(TestSupport::readFile(path), QByteArray("[Shift Schedule]\nShiftRotation=ABC\n"));
    }

    void openAFile()
    {
        const QString path = scheduleFile(QStringLiteral("Old Crew.ini"),
                                          "[Shift Schedule]\nNumberOfPlatoons=2\nDaysInRotation=5\n"
                                          "ShiftRotation=LKLK\nStartDate=4/10/1650\n");
        open(QString());
        typeInto(field("eNumPlt"), QStringLiteral("5"));
        Gui::Dialogs::Testing::clear();
        Gui::Dialogs::Testing::queueFileName(path);
        trigger("MFileOpen");
        QCOMPARE(shownTexts(), (QStringList{QStringLiteral("Start date set to first of month"),
                                            QStringLiteral("Shift Rotation does not match number of Days in Rotation")}));
        QCOMPARE(shownTitle(), QStringLiteral("Vendal: editing Old Crew.ini"));
        QCOMPARE(w->currentFile(), path);
        QCOMPARE(w->document().StartDate, QDate(2025, 6, 1));
        QCOMPARE(w->viewDate(), QDate(2025, 6, 1));
        QCOMPARE(w->document().DaysInRotation, 5); // kept as read
        QCOMPARE(field("eRotation")->text(), QStringLiteral("LKLK"));
        QCOMPARE(field("eNumPlt")->text(), QStringLiteral("2"));
        QVERIFY(!w->isDirty());
        // Five days over a four-character rotation: the lookup stays inside
        // the text (it repeats the four), so drawing the preview simply works.
        QVERIFY(!child<PreviewGrid>("dgCal")->grab().isNull());
    }

    void unreadableFileLeavesTheOneInUse()
    {
        const QString path = scheduleFile(QStringLiteral("in-use.ini"), "[Shift Schedule]\nStartDate=1/1/2025\n");
        open(QString());
        Gui::Dialogs::Testing::queueFileName(path);
        trigger("MFileOpen");
        const QString unreadable = scheduleFile(QStringLiteral("secret.ini"), "[Shift Schedule]\n");
        QFile::setPermissions(unreadable, QFileDevice::Permissions());
        if (QFile(unreadable).open(QIODevice::ReadOnly))
            QSKIP("running with rights that read any file");
        Gui::Dialogs::Testing::clear();
        Gui::Dialogs::Testing::queueFileName(unreadable);
        trigger("MFileOpen");
        QCOMPARE(shownTexts().size(), 1);
        QCOMPARE(w->currentFile(), path);
        QCOMPARE(shownTitle(), QStringLiteral("Vendal: editing in-use.ini"));
    }

    void fileNewAfterAColourSchedule()
    {
        const QString path = scheduleFile(QStringLiteral("colours.ini"),
                                          "[Shift Schedule]\nDaysInRotation=3\nShiftRotation=KLR\nStartDate=1/1/2025\n"
                                          "[Config]\nShowYear=0\n");
        open(path);
        button("bColors")->click();
        QCOMPARE(button("bAPlt")->text(), QStringLiteral("Black"));
        QCOMPARE(child<HeaderPanel>("pHeader")->caption(), QStringLiteral("June"));
        typeInto(field("eNumPlt"), QStringLiteral("2"));
        trigger("MFileNew");
        QCOMPARE(shownTitle(), QStringLiteral("Vendal utility for Tarnwick\u00AE"));
        QCOMPARE(w->currentFile(), QString());
        QVERIFY(!w->isDirty());
        QCOMPARE(button("bAPlt")->text(), QStringLiteral("&A Platoon"));
        QCOMPARE(button("bBPlt")->text(), QStringLiteral("&B Platoon"));
        QVERIFY(button("bAPlt")->isVisible() && button("bBPlt")->isVisible());
        QCOMPARE(child<HeaderPanel>("pHeader")->caption(), QStringLiteral("June")); // options stay

        // Edits after New are unsaved work too: Exit asks, Discard closes.
        typeInto(field("eNumPlt"), QStringLiteral("4"));
        Gui::Dialogs::Testing::clear();
        Gui::Dialogs::Testing::queueAnswer(Gui::Dialogs::Answer::No);
        trigger("MFileExit");
        QCOMPARE(shownTexts(), QStringList{QStringLiteral("Save changes?")});
        QVERIFY(!w->isVisible());
    }

    void exitAsksAboutUnsavedChanges()
    {
        const QString path = scheduleFile(QStringLiteral("exit.ini"), "[Shift Schedule]\nStartDate=6/1/2025\n");
        open(path);
        typeInto(field("eRotation"), QStringLiteral("ABCD"));
        typeInto(field("eRotDays"), QStringLiteral("4"));
        // Two dialogs follow one another, first the question and then the file name, so both are
        // queued.
        Gui::Dialogs::Testing::queueAnswer(Gui::Dialogs::Answer::Yes);
        Gui::Dialogs::Testing::queueFileName(path);
        trigger("MFileExit");
        // File dialogs leave no entry in this log, which is why the question stands alone.
        QCOMPARE(shownTexts(), QStringList{QStringLiteral("Save changes?")});
        QVERIFY(TestSupport::readFile(path).contains("ShiftRotation=ABCD"));
        QVERIFY(!w->isVisible());
    }

    // Closing is allowed after No. After Yes it depends on a save that succeeded, and neither a
    // cancelled dialog nor a read-only file gives one.
    void exitWithoutASaveKeepsTheEdits_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("cancelDialog");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("closes");
        QTest::newRow("No: closes unsaved") << int(Gui::Dialogs::Answer::No) << false << false << true;
        QTest::newRow("Yes, dialog cancelled: stays open") << int(Gui::Dialogs::Answer::Yes) << true << false << false;
        QTest::newRow("Yes, file read-only: stays open") << int(Gui::Dialogs::Answer::Yes) << false << true << false;
    }
    void exitWithoutASaveKeepsTheEdits()
    {
        QFETCH(int, answer);
        QFETCH(bool, cancelDialog);
        QFETCH(bool, readOnly);
        QFETCH(bool, closes);
        const QByteArray before = "[Shift Schedule]\nStartDate=6/1/2025\n";
        const QString path = scheduleFile(QStringLiteral("exit-kept.ini"), before);
        open(path);
        typeInto(field("eNumPlt"), QStringLiteral("4"));
        if (readOnly)
            QFile::setPermissions(path, QFile::ReadOwner);
        Gui::Dialogs::Testing::clear();
        Gui::Dialogs::Testing::queueAnswer(Gui::Dialogs::Answer(answer));
        // An empty name stands for a dialog that was cancelled.
        Gui::Dialogs::Testing::queueFileName(cancelDialog ? QString() : path);
        trigger("MFileExit");
        QCOMPARE(w->isVisible(), !closes);
        // In none of the three rows is anything saved, so the bytes must be the same as at the
        // start.
        QCOMPARE(TestSupport::readFile(path), before);
        // If the window stays open, the edit and its flag must still be there, so the user can try
        // again.
        if (!closes) {
            QVERIFY(w->isDirty());
            QCOMPARE(w->document().NumberOfPlatoons, 4);
        }
        // Not reached when a check above fails; scheduleFile() restores the permissions in that
        // case.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }

    // Closed by the title bar (a close event, as the window manager sends):
    // an unsaved schedule, marked in the caption, is saved, dropped or kept
    // open as the answer says; nothing asks when nothing changed.
    void closingByTheTitleBarAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("saved");
        QTest::newRow("Save") << int(Gui::Dialogs::Answer::Yes) << true << true;
        QTest::newRow("Discard") << int(Gui::Dialogs::Answer::No) << true << false;
        QTest::newRow("Cancel (Escape)") << int(Gui::Dialogs::Answer::Cancel) << false << false;
    }
    void closingByTheTitleBarAsks()
    {
        QFETCH(int, answer);
        QFETCH(bool, closes);
        QFETCH(bool, saved);
        const QByteArray before = "[Shift Schedule]\nNumberOfPlatoons=3\nDaysInRotation=3\nShiftRotation=ABC\nStartDate=6/1/2025\n";
        const QString path = scheduleFile(QStringLiteral("close.ini"), before);
        open(path);
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QCOMPARE(shownTitle(), QStringLiteral("Vendal: close.ini"));
        choosePreset(Qt::Key_1, QStringLiteral("A, then B A B C D C D"));
        QCOMPARE(shownTitle(), QStringLiteral("Vendal: close.ini*"));
        Gui::Dialogs::Testing::clear();
        Gui::Dialogs::Testing::queueAnswer(Gui::Dialogs::Answer(answer));
        Gui::Dialogs::Testing::queueFileName(path);
        QCloseEvent event;
        QApplication::sendEvent(w.get(), &event);
        QCOMPARE(shownTexts(), QStringList{QStringLiteral("Save changes?")});
        QCOMPARE(event.isAccepted(), closes);
        QCOMPARE(TestSupport::readFile(path).contains("ShiftRotation=ABABCDCD"), saved);
        if (saved)
            QCOMPARE(shownTitle(), QStringLiteral("Vendal: close.ini"));
        if (!closes)
            QVERIFY(w->isDirty());

        // Saved or not, a window with nothing new closes without a word.
        if (closes) {
            open(path);
            Gui::Dialogs::Testing::clear();
            QVERIFY(w->close());
            QVERIFY(shownTexts().isEmpty());
        }
    }

    void previewKeysAndArrows()
    {
        const QString path = scheduleFile(QStringLiteral("keys.ini"), "[Shift Schedule]\nStartDate=1/1/2025\n[Config]\nReverseUpDown=1\n");
        open(path);
        // The start date is 1 January, and the preview opens on the current day.
        QCOMPARE(w->viewDate(), Today);
        auto *grid = child<PreviewGrid>("dgCal");
        // Page Up goes back one month and keeps the day.
        QTest::keyClick(grid, Qt::Key_PageUp);
        QCOMPARE(w->viewDate(), QDate(2025, 5, 18));
        // Shift and Ctrl together make the step ten years, from 2025 to 2035.
        QTest::keyClick(grid, Qt::Key_PageDown, Qt::ShiftModifier | Qt::ControlModifier);
        QCOMPARE(w->viewDate(), QDate(2035, 5, 18));
        QCOMPARE(child<HeaderPanel>("pHeader")->caption(), QStringLiteral("May 2035"));
        QTest::keyClick(grid, Qt::Key_T);
        QCOMPARE(w->viewDate(), Today);
        // Reversed up-down: the up arrow goes back, and says so.
        QCOMPARE(child<QToolButton>("udMonUp")->toolTip(), QStringLiteral("Previous month"));
        // The up button leads from June to May and the down button back again, so both directions
        // are reversed.
        child<QToolButton>("udMonUp")->click();
        QCOMPARE(w->viewDate(), QDate(2025, 5, 18));
        child<QToolButton>("udMonDown")->click();
        QCOMPARE(w->viewDate(), Today);
        w->setViewDate(QDate(1700, 1, 15));
        // A month before 15 January 1700 would fall in 1699. The view stops at 1 January 1700
        // instead of staying on the 15th.
        QTest::keyClick(grid, Qt::Key_PageUp);
        QCOMPARE(w->viewDate(), QDate(1700, 1, 1));
    }

    // Every access key on screen belongs to one control, whatever the colour
    // pane and the letter set show; Apply Rotation keeps both of its keys
    // while "&A Platoon" is not on screen.
    void accessKeysAreDistinct_data()
    {
        QTest::addColumn<QString>("rotation");
        QTest::addColumn<bool>("pane");
        QTest::addColumn<QString>("applyKeys");
        QTest::newRow("letters, pane hidden") << QStringLiteral("ABC") << false << QStringLiteral("AR");
        QTest::newRow("letters, pane shown") << QStringLiteral("ABC") << true << QStringLiteral("R");
        QTest::newRow("digits, pane shown") << QStringLiteral("123") << true << QStringLiteral("AR");
        QTest::newRow("colours, pane shown") << QStringLiteral("KLR") << true << QStringLiteral("AR");
    }
    void accessKeysAreDistinct()
    {
        QFETCH(QString, rotation);
        QFETCH(bool, pane);
        QFETCH(QString, applyKeys);
        open(QString());
        typeInto(field("eRotation"), rotation);
        leave(field("eRotation"));
        typeInto(field("eRotDays"), QString::number(rotation.size()));
        if (pane)
            button("bColors")->click();
        QCOMPARE(w->colorPaneShown(), pane);

        QMap<QChar, QString> owner; // access key -> the caption it is in
        auto add = [&](const QString &caption) {
            for (QChar k : accessKeys(caption)) {
                if (owner.contains(k))
                    QFAIL(qPrintable(QStringLiteral("Alt+%1: \"%2\" and \"%3\"").arg(k).arg(owner[k], caption)));
                owner.insert(k, caption);
            }
        };
        for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
            if (b->isVisibleTo(w.get()))
                add(b->text());
        for (QAction *a : w->menuBar()->actions())
            add(a->text());
        QCOMPARE(accessKeys(button("bApply")->text()), applyKeys);
        QVERIFY(owner.contains(QLatin1Char('T'))); // the Today button's, drawn without its underline
        // The same for labels, shortcuts, and each menu among its own items.
        const QStringList clashes = AccessKeys::windowClashes(w.get());
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QLatin1Char('\n'))));
    }

    // The about box has no two access keys on one letter either.
    void aboutBoxAccessKeys()
    {
        open(QString());
        trigger("MHelpAbout");
        auto *box = w->findChild<Gui::AboutBox *>();
        QVERIFY(box);
        QCoreApplication::processEvents();
        const QStringList clashes = AccessKeys::windowClashes(box);
        box->close();
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QLatin1Char('\n'))));
    }

    // Ctrl+O and F1, shown in the menus, reach File > Ini File and Help >
    // Contents from whatever has the focus.
    void menuKeysWhateverHasTheFocus_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<QString>("item");
        for (const char *focus : {"dgCal", "eStartDate", "bApply"}) {
            QTest::addRow("Ctrl+O on %s", focus) << focus << QKeySequence(Qt::CTRL | Qt::Key_O) << "MFileOpen";
            QTest::addRow("F1 on %s", focus) << focus << QKeySequence(Qt::Key_F1) << "MHelpContents";
        }
    }
    void menuKeysWhateverHasTheFocus()
    {
        QFETCH(QString, focus);
        QFETCH(QKeySequence, key);
        QFETCH(QString, item);
        open(QString());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        auto *action = w->findChild<QAction *>(item);
        QVERIFY(action);
        QVERIFY(action->shortcuts().contains(key));
        // File > Ini File's dialog is answered as cancelled, the help is not opened.
        Gui::Dialogs::Testing::queueFileName(QString());
        QList<QUrl> opened;
        Gui::Help::Testing::setOpener([&opened](const QUrl &url) {
            opened << url;
            return true;
        });
        QSignalSpy triggered(action, &QAction::triggered);
        auto *control = w->findChild<QWidget *>(focus);
        QVERIFY(control);
        control->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), control);
        QTest::keySequence(QApplication::focusWidget(), key);
        if (item == QLatin1String("MHelpContents"))
            QCOMPARE(opened.size(), 1); // the preview grid takes F1 itself and opens the same help
        else
            QCOMPARE(triggered.count(), 1);
    }

    // Alt+R in the rotation field applies the rotation instead of typing an
    // "r"; with the pane shown, Alt+P opens the Presets menu, Alt+L the Help
    // menu, and Alt+A presses "A Platoon".
    void accessKeysReachTheirControls()
    {
        open(QString());
        // The Alt combinations below are shortcuts and reach the window once it is active.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        typeInto(field("eRotDays"), QStringLiteral("6"));
        typeInto(field("eRotation"), QStringLiteral("ABCCBA"));
        QTest::keyClick(field("eRotation"), Qt::Key_R, Qt::AltModifier);
        QTRY_COMPARE(w->document().ShiftRotation, QStringLiteral("ABCCBA"));
        QCOMPARE(w->document().DaysInRotation, 6);
        QCOMPARE(field("eRotation")->text(), QStringLiteral("ABCCBA"));
        QVERIFY(shownTexts().isEmpty());

        button("bColors")->click();
        auto *presets = child<QMenu>("MPresets");
        QTest::keyClick(w.get(), Qt::Key_P, Qt::AltModifier);
        QTRY_VERIFY(presets->isVisible());
        // Closed again, so that the next combination starts from the window and not from an open
        // menu.
        presets->hide();
        auto *help = child<QMenu>("MHelp");
        QTest::keyClick(w.get(), Qt::Key_L, Qt::AltModifier);
        QTRY_VERIFY(help->isVisible());
        help->hide();
        auto *picker = child<ColorPicker>("cpColor");
        // Shows that the picker is closed beforehand, so its appearing must come from Alt+A.
        QVERIFY(!picker->isVisible());
        QTest::keyClick(w.get(), Qt::Key_A, Qt::AltModifier);
        QTRY_VERIFY(picker->isVisible());
        // With the pane shown, Alt+A belongs to the platoon button and must leave the rotation
        // alone.
        QCOMPARE(w->document().ShiftRotation, QStringLiteral("ABCCBA"));
        picker->closePalette();
    }

    // The menu sits between File and Help; each item tells what one platoon
    // works in its status tip.
    void menuBetweenFileAndHelp()
    {
        open(QString());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QStringList titles;
        for (QAction *a : w->menuBar()->actions())
            titles << a->text();
        QCOMPARE(titles, (QStringList{"&File", "&Presets", "He&lp"}));
        auto *item = child<QAction>("MPreset2448");
        QCOMPARE(item->text(), QStringLiteral("&24/48"));
        // One day on in three is a third of the week's 168 hours, which gives the 56.
        QCOMPARE(item->statusTip(), QStringLiteral("24 on, 48 off; 56 hours a week"));
        // Opened from the keyboard, the first item is marked and its tip shows.
        auto *menu = child<QMenu>("MPresets");
        QTest::keyClick(w.get(), Qt::Key_P, Qt::AltModifier);
        QTRY_VERIFY(menu->isVisible());
        // Opening by keyboard may or may not mark the first item; where it does not, one press of
        // Down does.
        if (menu->activeAction() != item)
            QTest::keyClick(menu, Qt::Key_Down);
        QCOMPARE(menu->activeAction(), item);
        QCOMPARE(w->statusBar()->currentMessage(), QStringLiteral("24 on, 48 off; 56 hours a week"));
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!menu->isVisible());
        // Closing the menu must take the tip away again, or it would stay in the status bar.
        QCOMPARE(w->statusBar()->currentMessage(), QString());
    }

    // A new user's first start: the hint says what to do; 24/48 from the
    // menu fills the fields, colours the gray platoons red, blue and green in
    // the preview at once, keeps the start date and marks the schedule
    // changed; File > Save writes it where the calendar reads it, and the
    // hint goes.
    void firstStartPresetAndSave()
    {
        const QString path = folder + QStringLiteral("/Tarnwick.ini");
        QFile::remove(path);
        open(path);
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QVERIFY(w->firstStartHintShown());
        QCOMPARE(child<QLabel>("firstStartHint")->text(),
                 QStringLiteral("Pick a rotation in Presets, then File > Save."));
        QVERIFY(!w->isDirty());

        // C works today, so A worked on 1 June, 17 days (5 rotations and 2
        // days) before; the start date goes back whole rotations to 1900.
        choosePreset(Qt::Key_2, QStringLiteral("C"), QStringLiteral("6/18/2025"), QStringLiteral(" North Station "));
        QCOMPARE(shownTexts(), (QStringList{QStringLiteral("A day whose platoon on duty you know:"),
                                            QStringLiteral("Which platoon is (or was) on duty on 6/18/2025?"),
                                            QStringLiteral("Your crew's or station's name, printed as the calendars' title:")}));
        Gui::Dialogs::Testing::clear();
        QCOMPARE(field("eNumPlt")->text(), QStringLiteral("3"));
        QCOMPARE(field("eRotDays")->text(), QStringLiteral("3"));
        QCOMPARE(field("eRotation")->text(), QStringLiteral("ABC"));
        QVERIFY(!w->firstStartHintShown()); // its first step is done
        QCOMPARE(field("eStartDate")->text(), QStringLiteral("1/1/1900"));
        QVERIFY(w->isDirty());
        QVERIFY(!QFileInfo::exists(path)); // nothing saved yet
        // June 2025 begins on a Sunday, in the second row: 1 June (the
        // highlighted view date) is A, then B, C and A again.
        const QColor red(255, 0, 0), blue(0, 0, 255), green(0, 128, 0);
        QVERIFY(cellShows(0, 1, red));
        QVERIFY(cellShows(1, 1, blue) && !cellShows(1, 1, red) && !cellShows(1, 1, green));
        QVERIFY(cellShows(2, 1, green) && !cellShows(2, 1, blue));
        QVERIFY(cellShows(3, 1, red) && !cellShows(3, 1, green));

        Gui::Dialogs::Testing::queueFileName(path);
        QTest::keyClick(w.get(), Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(child<QMenu>("MFile")->isVisible());
        QTest::keyClick(child<QMenu>("MFile"), Qt::Key_S);
        QTRY_VERIFY(!w->isDirty());
        QCOMPARE(TestSupport::readFile(path), QByteArray("[Shift Schedule]\n"
                                                         "NumberOfPlatoons=3\n"
                                                         "DaysInRotation=3\n"
                                                         "ShiftRotation=ABC\n"
                                                         "StartDate=1/1/1900\n"
                                                         "\n"
                                                         "[Config]\n"
                                                         "DateFormat=M/d/yyyy\n"
                                                         "Title=North Station\n"
                                                         "WalTitle1=North Station\n"
                                                         "WalTitle2=\n"
                                                         "\n"
                                                         "[Colors]\n"
                                                         "APlt=Red\n"
                                                         "AInv=White\n"
                                                         "BPlt=Blue\n"
                                                         "BInv=White\n"
                                                         "CPlt=Green\n"
                                                         "CInv=White\n"));
        QVERIFY(!w->firstStartHintShown());
        QVERIFY(shownTexts().isEmpty());
    }

    // Over a schedule file of the calendar: the preset's keys replace the
    // old ones where they stand, colours the crew chose stay, a fourth
    // platoon joins in the preset's fourth colour (the file had none for it,
    // so not the file's default Aqua), and every other line is kept.
    void presetOverAnExistingFile()
    {
        const QString path = folder + QStringLiteral("/crew.ini");
        QVERIFY(TestSupport::writeFile(path, "[Shift Schedule]\r\n"
                                             "NumberOfPlatoons=3\r\n"
                                             "DaysInRotation=24\r\n"
                                             "ShiftRotation=ACABABABCBCACACABABCBCBC\r\n"
                                             "StartDate=1/3/2024\r\n"
                                             "\r\n"
                                             "[Config]\r\n"
                                             "ShowDOW=0\r\n"
                                             "\r\n"
                                             "[Colors]\r\n"
                                             "APlt=Maroon\r\n"
                                             "AInv=White\r\n"
                                             "BPlt=Gray\r\n"
                                             "BInv=White\r\n"
                                             "CPlt=Navy\r\n"
                                             "CInv=White\r\n"
                                             "GridColor=Black\r\n"));
        open(path);
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QVERIFY(!w->firstStartHintShown());
        choosePreset(Qt::Key_1, QStringLiteral("A, then B A B C D C D")); // 1-1-1-5
        QCOMPARE(field("eRotation")->text(), QStringLiteral("ABABCDCD"));
        QCOMPARE(field("eStartDate")->text(), QStringLiteral("1/1/1900")); // 18 June 2025 less 5728 rotations
        Gui::Dialogs::Testing::queueFileName(path);
        child<QAction>("MFileSave")->trigger();
        QCOMPARE(TestSupport::readFile(path), QByteArray("[Shift Schedule]\r\n"
                                                         "NumberOfPlatoons=4\r\n"
                                                         "DaysInRotation=8\r\n"
                                                         "ShiftRotation=ABABCDCD\r\n"
                                                         "StartDate=1/1/1900\r\n"
                                                         "\r\n"
                                                         "[Config]\r\n"
                                                         "ShowDOW=0\r\n"
                                                         "DateFormat=M/d/yyyy\r\n"
                                                         "\r\n"
                                                         "[Colors]\r\n"
                                                         "APlt=Maroon\r\n"
                                                         "AInv=White\r\n"
                                                         "BPlt=Blue\r\n"
                                                         "BInv=White\r\n"
                                                         "CPlt=Navy\r\n"
                                                         "CInv=White\r\n"
                                                         "GridColor=Black\r\n"
                                                         "DPlt=Purple\r\n"
                                                         "DInv=White\r\n"));
    }

    // The preset asks for a day and the platoon on duty then; a platoon that
    // works several days of the rotation is offered once for each, told apart
    // by the days that follow. The answer fixes the phase: the start date is
    // that day less the chosen rotation day, moved back by whole rotations to
    // 1900. A day that is no date, or a cancelled question, changes nothing.
    void presetAsksWhoIsOnDuty()
    {
        open(QString());
        // Kelly: A on rotation days 1, 3 and 5. 14 February 2025 as its
        // third day: 12 February less 5,078 rotations of 9 days is 28
        // December 1899, and 14 February is again A.
        Gui::Dialogs::Testing::queueText(QStringLiteral("2/14/2025"));
        Gui::Dialogs::Testing::queueText(QStringLiteral("A, then B A B C B C A C"));
        child<QAction>("MPresetKelly")->trigger();
        QCOMPARE(w->document().ShiftRotation, QStringLiteral("ACABABCBC"));
        QCOMPARE(w->document().DaysInRotation, 9);
        QCOMPARE(w->document().StartDate, QDate(1899, 12, 28));
        QCOMPARE(field("eStartDate")->text(), QStringLiteral("12/28/1899"));
        QCOMPARE(w->viewDate(), QDate(2025, 2, 14)); // the preview shows the answer's month
        QCOMPARE(PreviewDuty(w->document().ShiftRotation, 9, w->document().StartDate, QDate(2025, 2, 14)), QChar('A'));
        QCOMPARE(PreviewDuty(w->document().ShiftRotation, 9, w->document().StartDate, QDate(2025, 2, 15)), QChar('B'));
        QCOMPARE(PreviewDuty(w->document().ShiftRotation, 9, w->document().StartDate, QDate(2025, 2, 12)), QChar('A'));

        const EditorDocument before = w->document();
        Gui::Dialogs::Testing::clear();
        Gui::Dialogs::Testing::queueText(QStringLiteral("2/30/2025"));
        child<QAction>("MPreset2472")->trigger();
        QCOMPARE(shownTexts(), (QStringList{QStringLiteral("A day whose platoon on duty you know:"),
                                            QStringLiteral("'2/30/2025' is not a valid date")}));
        Gui::Dialogs::Testing::queueText(QStringLiteral("2/14/2025"));
        Gui::Dialogs::Testing::queueText(QString(), false); // Cancel
        child<QAction>("MPreset2472")->trigger();
        Gui::Dialogs::Testing::queueText(QString(), false);
        child<QAction>("MPreset2472")->trigger();
        QCOMPARE(field("eRotation")->text(), QStringLiteral("ACABABCBC"));
        QCOMPARE(w->document().ShiftRotation, before.ShiftRotation);
        QCOMPARE(w->document().NumberOfPlatoons, 3);
        QCOMPARE(w->document().StartDate, before.StartDate);
    }

    // The Today button's caption is a plain T: its underline would make it an
    // I-beam. Alt+T still moves the preview to today.
    void todayButtonIsAPlainT()
    {
        open(QString());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        auto *today = button("bToday");
        // The ampersand stays in the caption because it is what provides Alt+T; just the drawing
        // differs.
        QCOMPARE(today->text(), QStringLiteral("&T"));
        auto drawn = [today](const QString &caption) {
            // A button of the application's style in the same place.
            QPushButton b(caption, today->parentWidget());
            // Place, size, parent and focus policy match the real button, so a difference between
            // the images can come from the caption alone.
            b.setGeometry(today->geometry());
            b.setFocusPolicy(today->focusPolicy());
            return b.grab().toImage();
        };
        QCOMPARE(today->grab().toImage(), drawn(QStringLiteral("T")));
        // The counter-check: if the style drew no underline at all, the comparison above would
        // prove nothing.
        QVERIFY(today->grab().toImage() != drawn(QStringLiteral("&T")));
        // Moves the view far from Today, so that the key press has something to change.
        w->setViewDate(QDate(2020, 8, 12));
        QTest::keyClick(w.get(), Qt::Key_T, Qt::AltModifier);
        QTRY_COMPARE(w->viewDate(), Today);
    }

    void helpAndAbout()
    {
        open(QString());
        // The window shows the icon drawn for the desktop entry, sharp at every size.
        for (int size : {16, 32, 48, 256}) {
            // Both images are brought to one format, so the comparison is about pixels and not
            // about how they are stored. The placeholder fills in twice, giving 16x16 for the
            // first size.
            const QImage drawn = QImage(QStringLiteral(TK_SOURCE_DIR "/packaging/icons/%1x%1/vendal.png").arg(size)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QCOMPARE(w->windowIcon().pixmap(size).toImage().convertToFormat(drawn.format()), drawn);
        }

        QList<QUrl> opened;
        // Takes the place of the real opener, so no browser starts. Returning true reports
        // success.
        Gui::Help::Testing::setOpener([&opened](const QUrl &url) {
            opened << url;
            return true;
        });
        QTest::keyClick(child<PreviewGrid>("dgCal"), Qt::Key_F1);
        QCOMPARE(opened.size(), 1);
        QVERIFY(opened.front().toLocalFile().endsWith(QStringLiteral("/vendal.html")));

        // Returning false plays the case where the help page cannot be opened. It records nothing,
        // so the list still holds the address from the F1 press.
        Gui::Help::Testing::setOpener([](const QUrl &) { return false; });
        trigger("MHelpContents");
        // The page beside the program is named, so it can be opened by hand.
        QCOMPARE(shownTexts().size(), 1);
        QVERIFY(shownTexts().front().startsWith(QStringLiteral("Unable to open Help file\n")));
        QVERIFY2(shownTexts().front().contains(opened.front().toLocalFile()), qPrintable(shownTexts().front()));

        // The action returns while the box is open, so the test can look inside it and press its
        // button.
        trigger("MHelpAbout");
        Gui::AboutBox *box = w->findChild<Gui::AboutBox *>(QStringLiteral("AboutBox"));
        QVERIFY(box);
        QTRY_VERIFY(box->isVisible());
        QCOMPARE(box->windowTitle(), QStringLiteral("About Vendal"));
        QStringList texts;
        for (QLabel *l : box->findChildren<QLabel *>())
            texts << l->text();
        QVERIFY(texts.contains(QStringLiteral("Vendal Setup Utility")));
        QVERIFY(texts.contains(QStringLiteral("Version 5.0.1")));
        box->findChild<QPushButton *>(QStringLiteral("OKButton"))->click();
        // The box is destroyed after OK and not just hidden. That may happen later in the event
        // loop, hence the wait.
        QTRY_VERIFY(!w->findChild<Gui::AboutBox *>(QStringLiteral("AboutBox")));
    }
};

TK_TEST_CLASS(EditorWindowTests)
#include "tst_window.moc"
