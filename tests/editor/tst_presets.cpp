// The rotation presets: each preset's duty days against the pattern crews
// know it by, and the colours a preset gives a new schedule. The Presets menu
// is driven in the window's tests.
#include "TestSupport.h"
#include "core/Schedule.h"
#include "editor/Presets.h"
#include "editor/PreviewMath.h"

#include <QTest>

using namespace Core;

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
        QTest::addColumn<QString>("defaultLetters"); // the file held no colour for these
        const QList<ColorValue> gray{Gray, Gray, Gray, Gray}, white{White, White, White, White};
        QTest::newRow("three gray platoons") << "ABC" << gray << white << QList<ColorValue>{Red, Blue, Green, Gray}
                                             << white << QString();
        QTest::newRow("four gray platoons") << "ABCD" << gray << white << QList<ColorValue>{Red, Blue, Green, Purple}
                                            << white << QString();
        QTest::newRow("a chosen colour stays")
            << "ABABCDCD" << QList<ColorValue>{Gray, Teal, Gray, Yellow} << QList<ColorValue>{White, Black, White, Black}
            << QList<ColorValue>{Red, Teal, Green, Yellow} << QList<ColorValue>{White, Black, White, Black} << QString();
        QTest::newRow("a schedule file's own colours stay")
            << "ABC" << QList<ColorValue>{0x0000FF, 0xFF0000, 0x00FF00, 0xFFFF00}
            << QList<ColorValue>{White, White, Black, Black} << QList<ColorValue>{0x0000FF, 0xFF0000, 0x00FF00, 0xFFFF00}
            << QList<ColorValue>{White, White, Black, Black} << QString();
        QTest::newRow("gray with another inverse")
            << "CCBBCCAACCAABBAABB" << QList<ColorValue>{Gray, Gray, Gray, Gray}
            << QList<ColorValue>{Black, White, White, White} << QList<ColorValue>{Red, Blue, Green, Gray} << white << QString();
        // A three-platoon file without D's keys reads D as Aqua on white,
        // which nobody chose; a D the file names stays even in that colour.
        QTest::newRow("a file's default for an absent key")
            << "ABCD" << QList<ColorValue>{0x0000FF, 0xFF0000, 0x00FF00, 0xFFFF00} << QList<ColorValue>{White, White, Black, Black}
            << QList<ColorValue>{0x0000FF, 0xFF0000, 0x00FF00, Purple} << QList<ColorValue>{White, White, Black, White}
            << QStringLiteral("DEF");
        QTest::newRow("a file's default not in the rotation")
            << "ABC" << QList<ColorValue>{0x0000FF, 0xFF0000, 0x00FF00, 0xFFFF00} << QList<ColorValue>{White, White, Black, Black}
            << QList<ColorValue>{0x0000FF, 0xFF0000, 0x00FF00, 0xFFFF00} << QList<ColorValue>{White, White, Black, Black}
            << QStringLiteral("DEF");
    }
    void grayPlatoonsTakeDutyColours()
    {
        QFETCH(QString, rotation);
        QFETCH(QList<ColorValue>, plt);
        QFETCH(QList<ColorValue>, inv);
        QFETCH(QList<ColorValue>, expectedPlt);
        QFETCH(QList<ColorValue>, expectedInv);
        QFETCH(QString, defaultLetters);
        EditorColors before = BuiltInEditorColors();
        for (int i = 0; i < 4; ++i)
            before.at(PlatoonLetterSet::LetterPlatoons, i + 1) = {plt[i], inv[i]};
        const EditorColors after = ColorsForRotation(before, rotation, defaultLetters);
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

#include "tst_presets.moc"
