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

    // The answers the preset's question offers: one per rotation day, by
    // platoon; a platoon on duty on several days of the rotation is told
    // apart by the days that follow.
    void dutyPhasesOfferEveryRotationDay_data()
    {
        QTest::addColumn<QString>("rotation");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QList<int>>("offsets");
        QTest::newRow("24/48") << "ABC" << QStringList{"A", "B", "C"} << QList<int>{0, 1, 2};
        QTest::newRow("48/96") << "AABBCC"
                               << QStringList{"A, then A B B C C", "A, then B B C C A", "B, then B C C A A",
                                              "B, then C C A A B", "C, then C A A B B", "C, then A A B B C"}
                               << QList<int>{0, 1, 2, 3, 4, 5};
        QTest::newRow("Kelly") << "ACABABCBC"
                               << QStringList{"A, then C A B A B C B C", "A, then B A B C B C A C",
                                              "A, then B C B C A C A B", "B, then A B C B C A C A",
                                              "B, then C B C A C A B A", "B, then C A C A B A B C",
                                              "C, then A B A B C B C A", "C, then B C A C A B A B",
                                              "C, then A C A B A B C B"}
                               << QList<int>{0, 2, 4, 3, 5, 7, 1, 6, 8};
    }
    void dutyPhasesOfferEveryRotationDay()
    {
        QFETCH(QString, rotation);
        QFETCH(QStringList, labels);
        QFETCH(QList<int>, offsets);
        QStringList gotLabels;
        QList<int> gotOffsets;
        for (const DutyPhase &p : DutyPhases(rotation)) {
            gotLabels << p.label;
            gotOffsets << p.offset;
        }
        QCOMPARE(gotLabels, labels);
        QCOMPARE(gotOffsets, offsets);
    }

    // The start date puts the chosen day on the chosen rotation day and lies
    // on or before 1 January 1900, less than a rotation before it.
    void startDateForPhase_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("rotation");
        QTest::addColumn<QDate>("start");
        QTest::newRow("on 1900-01-01 exactly") << QDate(2025, 6, 18) << 2 << "ABC" << QDate(1900, 1, 1);
        QTest::newRow("Kelly, third day") << QDate(2025, 2, 14) << 2 << "ACABABCBC" << QDate(1899, 12, 28);
        QTest::newRow("a day before 1900 stays near") << QDate(1850, 3, 10) << 1 << "ABC" << QDate(1850, 3, 9);
    }
    void startDateForPhase()
    {
        QFETCH(QDate, day);
        QFETCH(int, offset);
        QFETCH(QString, rotation);
        QFETCH(QDate, start);
        QCOMPARE(StartDateForPhase(day, offset, rotation), start);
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
