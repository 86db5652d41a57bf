// Events on the highlighted day read against the highlight: every platoon
// colour a preset gives a schedule, and every default pair of the schedule
// file, through the one day-cell painter. The contrast ratio is worked out
// here from the sRGB relative luminance.
#include "TestSupport.h"
#include "core/Colors.h"
#include "core/MonthGrid.h"
#include "editor/Presets.h"

#include <QTest>

#include <cmath>

using namespace Core;

using namespace Vendal;

namespace {

// Turns an sRGB channel of 0 to 255 into linear light of 0 to 1. Channels up to 10 take the
// straight part of the curve (10 / 255 is 0.039), the rest the power: 128 gives about 0.216.
double linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double relativeLuminance(const QColor &c)
{
    return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}
// Runs from 1 for equal colours to 21 for black and white (1.05 / 0.05), in either order of the
// arguments. The 0.05 also keeps black from dividing by zero.
double contrastRatio(const QColor &a, const QColor &b)
{
    const double x = relativeLuminance(a), y = relativeLuminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

} // namespace

class HighlightContrastTests : public QObject {
    Q_OBJECT

private slots:
    void eventTextReadsOnTheHighlight_data()
    {
        QTest::addColumn<QColor>("highlight");
        QTest::addColumn<QColor>("inverse");
        for (const RotationPreset &preset : RotationPresets) {
            const QString rotation = QString::fromLatin1(preset.rotation);
            const EditorColors colors = ColorsForRotation(BuiltInEditorColors(), rotation);
            // Positions count from 1, so position 1 is platoon A. Going no further than the
            // preset's own count leaves out letters its rotation doesn't use, which keep their old
            // colours.
            for (int position = 1; position <= preset.platoons; ++position) {
                const PlatoonColors &pair = colors.at(PlatoonLetterSet::LetterPlatoons, position);
                const QByteArray name = QByteArray(preset.objectName) + " platoon "
                                        + QByteArray(1, char('A' + position - 1));
                QTest::newRow(name.constData()) << ColorValueToQColor(pair.Plt) << ColorValueToQColor(pair.Inv);
            }
        }
        const PlatoonColorTable defaults;
        for (const PlatoonColorKey &key : PlatoonColorKeys()) {
            const PlatoonColors pair = PlatoonColorsOf(defaults, QLatin1Char(key.letter));
            const QByteArray name = QByteArray("default ") + key.pltDefault + " / " + key.invDefault + " ("
                                    + QByteArray(1, key.letter) + ")";
            QTest::newRow(name.constData()) << ColorValueToQColor(pair.Plt) << ColorValueToQColor(pair.Inv);
        }
    }
    void eventTextReadsOnTheHighlight()
    {
        QFETCH(QColor, highlight);
        QFETCH(QColor, inverse);
        // Day, month, year: 12 August 2020. The same date serves as the current day and as the
        // cell's date, which is what makes the cell a highlighted one.
        const StDate today = DMYToStDate(12, 8, 2020, 0);
        DayCellInputs in;
        in.current = today;
        in.startDate = DMYToStDate(1, 1, 2000, 0);
        in.epoch = 0;
        in.platoonOnDuty = [](StDate) { return QLatin1Char('A'); };
        // The row's pair is returned for whichever platoon is asked for, so the result doesn't
        // hang on the rotation.
        in.platoonColors = [&](QChar) { return std::pair{highlight, inverse}; };
        // Fixed widths stand in for font metrics, so the plan is the same on every machine.
        // "Drill" measures 5 * 6 = 30, well within the cell's 120.
        in.dayWidth = [](const QString &s) { return 10 * int(s.size()); };
        in.dayHeight = 14;
        in.msgWidth = [](const QString &s) { return 6 * int(s.size()); };
        in.msgHeight = 10;
        // The highlight's own colour is the hardest case: drawn unchanged, the event would have a
        // ratio of 1 to 1 and vanish.
        for (const QColor &eventFont : {QColor(Qt::black), QColor(Qt::white), highlight}) {
            in.msgColor = eventFont;
            const QPoint cell = CellOfDate(today, today);
            const DayCellPlan p = PlanDayCell(cell.x(), cell.y(), QRect(0, 0, 120, 80), in, ScreenDayCellRules(2),
                                              [](const DMY &) { return QStringList{QStringLiteral("Drill")}; });
            // Checked first, because the ratio below means something only if the text really lies
            // on the highlight.
            QCOMPARE(p.background, highlight);
            QCOMPARE(p.events.size(), 1);
            const QColor text = p.events[0].color;
            const double ratio = contrastRatio(text, highlight);
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3 to 1")
                                                  .arg(text.name(), highlight.name())
                                                  .arg(ratio, 0, 'f', 2)));
            // The highlight's own text colour wherever it reads.
            if (contrastRatio(inverse, highlight) >= 4.5)
                QCOMPARE(text, inverse);
        }
    }
};

TK_TEST_CLASS(HighlightContrastTests)
#include "tst_highlightcontrast.moc"
