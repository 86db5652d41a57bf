// The rotation presets: each preset's duty days against the pattern crews
// know it by, the colours a preset gives a new schedule, and the Presets
// menu driven in the window through to the saved file.
#include "TestSupport.h"
#include "core/Clock.h"
#include "core/Schedule.h"
#include "editor/ColorPicker.h"
#include "editor/MainForm.h"
#include "editor/Presets.h"
#include "editor/PreviewMath.h"
#include "editor/PreviewWidgets.h"
#include "gui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>

#include <memory>

using namespace Vendal;

namespace {
const RotationPreset *presetNamed(const QString &objectName)
{
    for (const RotationPreset &p : RotationPresets)
        if (QLatin1String(p.objectName) == objectName)
            return &p;
    return nullptr;
}

// Whether `text` is `pattern` started at some other day of the cycle.
bool isCyclicShiftOf(const QString &text, const QString &pattern)
{
    return text.size() == pattern.size() && (pattern + pattern).contains(text);
}

// Colours as the schedule file names them.
constexpr ColorValue Red = 0x0000FF, Blue = 0xFF0000, Green = 0x008000, Purple = 0x800080, Teal = 0x808000,
                     Yellow = 0x00FFFF, White = 0xFFFFFF, Black = 0x000000, Gray = 0x808080;
} // namespace

class PresetTests : public QObject {
    Q_OBJECT

private slots:
    // Each row: the one-platoon pattern as published (X a day on duty, "." a
    // day off, from the first day of a shift), then every platoon's days
    // over one rotation from the start date, written out by hand from that
    // pattern and the order in which the platoons follow each other.
    void dutyDaysFollowThePublishedPattern_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<int>("platoons");
        QTest::addColumn<QString>("published");
        QTest::addColumn<QStringList>("days"); // "A=X.." per platoon
        QTest::addColumn<int>("hoursAWeek");

        QTest::newRow("24/48") << "MPreset2448" << 3 << "X.."
                               << QStringList{"A=X..", "B=.X.", "C=..X"} << 56;
        QTest::newRow("48/96") << "MPreset4896" << 3 << "XX...."
                               << QStringList{"A=XX....", "B=..XX..", "C=....XX"} << 56;
        // On, off, on, off, on, then four days off.
        QTest::newRow("Kelly") << "MPresetKelly" << 3 << "X.X.X...."
                               << QStringList{"A=X.X.X....", "B=...X.X.X.", "C=.X....X.X"} << 56;
        QTest::newRow("24/72") << "MPreset2472" << 4 << "X..."
                               << QStringList{"A=X...", "B=.X..", "C=..X.", "D=...X"} << 42;
        // On, off, on, then five days off.
        QTest::newRow("1-1-1-5") << "MPreset1115" << 4 << "X.X....."
                                 << QStringList{"A=X.X.....", "B=.X.X....", "C=....X.X.", "D=.....X.X"} << 42;
        // Two on, two off, two on, two off, two on, then eight off.
        QTest::newRow("Kern County") << "MPresetKern" << 3 << "XX..XX..XX........"
                                     << QStringList{"A=......XX..XX..XX..", "B=..XX........XX..XX",
                                                    "C=XX..XX..XX........"}
                                     << 56;
        // Four shifts a day apart, four days off, four more, six days off.
        QTest::newRow("24-day example") << "MPreset24Day" << 3 << "X.X.X.X....X.X.X.X......"
                                        << QStringList{"A=X.X.X.X....X.X.X.X......",
                                                       "B=...X.X.X.X......X.X.X.X.",
                                                       "C=.X......X.X.X.X....X.X.X"}
                                        << 56;
    }
    void dutyDaysFollowThePublishedPattern()
    {
        QFETCH(QString, preset);
        QFETCH(int, platoons);
        QFETCH(QString, published);
        QFETCH(QStringList, days);
        QFETCH(int, hoursAWeek);
        const RotationPreset *p = presetNamed(preset);
        QVERIFY2(p, qPrintable(preset));
        const int length = int(published.size());
        QCOMPARE(p->platoons, platoons);
        QCOMPARE(p->days, length);
        QCOMPARE(int(qstrlen(p->rotation)), length);
        QCOMPARE(days.size(), platoons);
        QVERIFY(QString::fromLatin1(p->statusTip).endsWith(QStringLiteral("; %1 hours a week").arg(hoursAWeek)));

        const QDate start(2025, 3, 1);
        ShiftSchedule schedule;
        schedule.NumberOfPlatoons = p->platoons;
        schedule.DaysInRotation = p->days;
        schedule.ShiftRotation = QLatin1String(p->rotation);
        schedule.StartDate = QDateToStDate(start);
        for (const QString &row : days) {
            const QChar platoon = row.front();
            const QString own = row.mid(2);
            QVERIFY2(isCyclicShiftOf(own, published), qPrintable(row));
            // Two whole rotations, through the editor's lookup and the
            // calendar's day-number lookup.
            for (int i = 0; i < 2 * length; ++i) {
                const QDate day = start.addDays(i);
                const bool onDuty = own.at(i % length) == QLatin1Char('X');
                const QString where = QStringLiteral("platoon %1, day %2").arg(platoon).arg(i + 1);
                QVERIFY2((PreviewDuty(QLatin1String(p->rotation), p->days, start, day) == platoon) == onDuty,
                         qPrintable(where));
                QVERIFY2((schedule.PlatoonOnDuty(QDateToStDate(day)) == platoon) == onDuty, qPrintable(where));
            }
            // Hours a week from the pattern itself: 24 hours a shift.
            QCOMPARE(24 * int(own.count(QLatin1Char('X'))) * 7 / length, hoursAWeek);
        }
    }

    // Every preset offered is one of the rows above, so none goes unchecked.
    void everyPresetIsChecked()
    {
        const QStringList checked{"MPreset2448", "MPreset4896", "MPresetKelly", "MPreset2472",
                                  "MPreset1115", "MPresetKern", "MPreset24Day"};
        for (const RotationPreset &p : RotationPresets)
            QVERIFY2(checked.contains(QLatin1String(p.objectName)), p.objectName);
    }

    // Gray platoons the rotation uses take red, blue, green and purple (white
    // on them when highlighted); chosen colours, unused letters and the
    // digit and colour platoons stay.
    void grayPlatoonsTakeDutyColours_data()
    {
        QTest::addColumn<QString>("rotation");
        QTest::addColumn<QList<ColorValue>>("plt"); // A..D before
        QTest::addColumn<QList<ColorValue>>("inv");
        QTest::addColumn<QList<ColorValue>>("expectedPlt");
        QTest::addColumn<QList<ColorValue>>("expectedInv");
        const QList<ColorValue> gray{Gray, Gray, Gray, Gray}, white{White, White, White, White};
        QTest::newRow("three gray platoons") << "ABC" << gray << white << QList<ColorValue>{Red, Blue, Green, Gray}
                                             << white;
        QTest::newRow("four gray platoons") << "ABCD" << gray << white << QList<ColorValue>{Red, Blue, Green, Purple}
                                            << white;
        QTest::newRow("a chosen colour stays")
            << "ABABCDCD" << QList<ColorValue>{Gray, Teal, Gray, Yellow} << QList<ColorValue>{White, Black, White, Black}
            << QList<ColorValue>{Red, Teal, Green, Yellow} << QList<ColorValue>{White, Black, White, Black};
        QTest::newRow("a schedule file's own colours stay")
            << "ABC" << QList<ColorValue>{0x0000FF, 0xFF0000, 0x00FF00, 0xFFFF00}
            << QList<ColorValue>{White, White, Black, Black} << QList<ColorValue>{0x0000FF, 0xFF0000, 0x00FF00, 0xFFFF00}
            << QList<ColorValue>{White, White, Black, Black};
        QTest::newRow("gray with another inverse")
            << "CCBBCCAACCAABBAABB" << QList<ColorValue>{Gray, Gray, Gray, Gray}
            << QList<ColorValue>{Black, White, White, White} << QList<ColorValue>{Red, Blue, Green, Gray} << white;
    }
    void grayPlatoonsTakeDutyColours()
    {
        QFETCH(QString, rotation);
        QFETCH(QList<ColorValue>, plt);
        QFETCH(QList<ColorValue>, inv);
        QFETCH(QList<ColorValue>, expectedPlt);
        QFETCH(QList<ColorValue>, expectedInv);
        EditorColors before = BuiltInEditorColors();
        for (int i = 0; i < 4; ++i)
            before.at(PlatoonLetterSet::LetterPlatoons, i + 1) = {plt[i], inv[i]};
        const EditorColors after = ColorsForRotation(before, rotation);
        for (int i = 0; i < 4; ++i) {
            const PlatoonColors &pair = after.at(PlatoonLetterSet::LetterPlatoons, i + 1);
            QCOMPARE(pair.Plt, expectedPlt[i]);
            QCOMPARE(pair.Inv, expectedInv[i]);
        }
        for (int position = 1; position <= PlatoonPositions; ++position) {
            QCOMPARE(after.at(PlatoonLetterSet::NumberPlatoons, position),
                     before.at(PlatoonLetterSet::NumberPlatoons, position));
            QCOMPARE(after.at(PlatoonLetterSet::ColorPlatoons, position),
                     before.at(PlatoonLetterSet::ColorPlatoons, position));
        }
        QCOMPARE(after.at(PlatoonLetterSet::LetterPlatoons, 5), before.at(PlatoonLetterSet::LetterPlatoons, 5));
        QCOMPARE(after.BkGr, before.BkGr);
        QCOMPARE(after.LdTr, before.LdTr);
    }
};

TK_TEST_CLASS(PresetTests)

class PresetWindowTests : public QObject {
    Q_OBJECT
    std::unique_ptr<MainForm> w;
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

    void open(const QString &file)
    {
        w = std::make_unique<MainForm>(file, folder);
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
    }

    // Alt+P, then the item's access key, as a user chooses a preset.
    void choose(Qt::Key itemKey)
    {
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
        auto *grid = child<PreviewGrid>("dgCal");
        const QImage image = grid->grab(grid->cellRect(col, row)).toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == colour)
                    return true;
        return false;
    }

private slots:
    void init()
    {
        Clock::setFixed(QDateTime(QDate(2025, 6, 18), QTime(9, 0)));
        Dialogs::Testing::clear();
        folder = TestSupport::scratchDir() + QStringLiteral("/presets-") + QString::fromUtf8(QTest::currentTestFunction());
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
    }
    void cleanup()
    {
        w.reset();
        Clock::reset();
    }

    // The menu sits between File and Help; each item tells what one platoon
    // works in its status tip.
    void menuBetweenFileAndHelp()
    {
        open(QString());
        QStringList titles;
        for (QAction *a : w->menuBar()->actions())
            titles << a->text();
        QCOMPARE(titles, (QStringList{"&File", "&Presets", "He&lp"}));
        auto *item = child<QAction>("MPreset2448");
        QCOMPARE(item->text(), QStringLiteral("&24/48"));
        QCOMPARE(item->statusTip(), QStringLiteral("24 on, 48 off; 56 hours a week"));
        // Opened from the keyboard, the first item is marked and its tip shows.
        auto *menu = child<QMenu>("MPresets");
        QTest::keyClick(w.get(), Qt::Key_P, Qt::AltModifier);
        QTRY_VERIFY(menu->isVisible());
        if (menu->activeAction() != item)
            QTest::keyClick(menu, Qt::Key_Down);
        QCOMPARE(menu->activeAction(), item);
        QCOMPARE(w->statusBar()->currentMessage(), QStringLiteral("24 on, 48 off; 56 hours a week"));
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!menu->isVisible());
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
        open(path);
        QVERIFY(w->firstStartHintShown());
        QCOMPARE(child<QLabel>("firstStartHint")->text(),
                 QStringLiteral("Pick a rotation in Presets, then File > Save."));
        QVERIFY(!w->isDirty());

        choose(Qt::Key_2);
        QCOMPARE(field("eNumPlt")->text(), QStringLiteral("3"));
        QCOMPARE(field("eRotDays")->text(), QStringLiteral("3"));
        QCOMPARE(field("eRotation")->text(), QStringLiteral("ABC"));
        QCOMPARE(field("eStartDate")->text(), QStringLiteral("6/1/2025"));
        QVERIFY(w->isDirty());
        QVERIFY(!QFileInfo::exists(path)); // nothing saved yet
        // June 2025 begins on a Sunday, in the second row: 1 June (the
        // highlighted view date) is A, then B, C and A again.
        const QColor red(255, 0, 0), blue(0, 0, 255), green(0, 128, 0);
        QVERIFY(cellShows(0, 1, red));
        QVERIFY(cellShows(1, 1, blue) && !cellShows(1, 1, red) && !cellShows(1, 1, green));
        QVERIFY(cellShows(2, 1, green) && !cellShows(2, 1, blue));
        QVERIFY(cellShows(3, 1, red) && !cellShows(3, 1, green));

        Dialogs::Testing::queueFileName(path);
        QTest::keyClick(w.get(), Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(child<QMenu>("MFile")->isVisible());
        QTest::keyClick(child<QMenu>("MFile"), Qt::Key_S);
        QTRY_VERIFY(!w->isDirty());
        QCOMPARE(TestSupport::readFile(path), QByteArray("[Shift Schedule]\n"
                                                         "NumberOfPlatoons=3\n"
                                                         "DaysInRotation=3\n"
                                                         "ShiftRotation=ABC\n"
                                                         "StartDate=6/1/2025\n"
                                                         "\n"
                                                         "[Config]\n"
                                                         "DateFormat=M/d/yyyy\n"
                                                         "\n"
                                                         "[Colors]\n"
                                                         "APlt=Red\n"
                                                         "AInv=White\n"
                                                         "BPlt=Blue\n"
                                                         "BInv=White\n"
                                                         "CPlt=Green\n"
                                                         "CInv=White\n"));
        QVERIFY(!w->firstStartHintShown());
        QVERIFY(shownNothing());
    }

    // Over a schedule file of the calendar: the preset's keys replace the
    // old ones where they stand, colours the crew chose stay, a fourth
    // platoon joins, and every other line is kept.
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
        QVERIFY(!w->firstStartHintShown());
        choose(Qt::Key_1); // 1-1-1-5
        QCOMPARE(field("eRotation")->text(), QStringLiteral("ABABCDCD"));
        QCOMPARE(field("eStartDate")->text(), QStringLiteral("1/3/2024"));
        Dialogs::Testing::queueFileName(path);
        child<QAction>("MFileSave")->trigger();
        QCOMPARE(TestSupport::readFile(path), QByteArray("[Shift Schedule]\r\n"
                                                         "NumberOfPlatoons=4\r\n"
                                                         "DaysInRotation=8\r\n"
                                                         "ShiftRotation=ABABCDCD\r\n"
                                                         "StartDate=1/3/2024\r\n"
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
                                                         "DPlt=Aqua\r\n"
                                                         "DInv=Black\r\n"));
    }

    // The start date typed on screen is taken as Apply Rotation takes it;
    // one that is no date stops the preset with the date message, and
    // nothing changes.
    void presetTakesTheStartDateOnScreen()
    {
        open(QString());
        field("eStartDate")->setText(QStringLiteral("2/14/2025"));
        child<QAction>("MPresetKelly")->trigger();
        QCOMPARE(w->document().StartDate, QDate(2025, 2, 14));
        QCOMPARE(w->document().ShiftRotation, QStringLiteral("ACABABCBC"));
        QCOMPARE(w->document().DaysInRotation, 9);

        field("eStartDate")->setText(QStringLiteral("2/30/2025"));
        child<QAction>("MPreset2472")->trigger();
        QCOMPARE(Dialogs::Testing::shown().size(), 1);
        QCOMPARE(Dialogs::Testing::shown().front().text, QStringLiteral("'2/30/2025' is not a valid date"));
        QCOMPARE(field("eRotation")->text(), QStringLiteral("ACABABCBC"));
        QCOMPARE(w->document().ShiftRotation, QStringLiteral("ACABABCBC"));
        QCOMPARE(w->document().NumberOfPlatoons, 3);
        QCOMPARE(w->document().StartDate, QDate(2025, 2, 14));
    }

private:
    static bool shownNothing() { return Dialogs::Testing::shown().isEmpty(); }
};

TK_TEST_CLASS(PresetWindowTests)
#include "tst_presets.moc"
