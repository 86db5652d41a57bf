/*
 * Stateless helpers that turn a rotation string, one letter per day, into platoon colours, phase
 * choices and a start date. An offset from DutyPhases is an index into that string, so
 * StartDateForPhase must get the same rotation.
 */
#include "editor/Presets.h"

#include <QStringList>

#include <algorithm>
#include <iterator>

using namespace Core;

namespace Vendal {

namespace {
// Red, blue, green and purple in the named colours the schedule file writes,
// so a saved schedule reads back as the same colours everywhere.
constexpr PlatoonColors DutyPairs[] = {
    {0x0000FF, ColorWhite}, // A red
    {0xFF0000, ColorWhite}, // B blue
    {0x008000, ColorWhite}, // C green
    {0x800080, ColorWhite}, // D purple
};
} // namespace

EditorColors ColorsForRotation(const EditorColors &colors, const QString &rotation, const QString &defaultLetters)
{
    EditorColors out = colors;
    for (int i = 0; i < int(std::size(DutyPairs)); ++i) {
        // A reference into the copy, so assigning to it changes the result and not the caller's
        // colours.
        PlatoonColors &pair = out.at(PlatoonLetterSet::LetterPlatoons, i + 1);
        const QChar code = PlatoonCode(PlatoonLetterSet::LetterPlatoons, i + 1);
        if ((pair.Plt == ColorGray || defaultLetters.contains(code)) && rotation.contains(code))
            pair = DutyPairs[i];
    }
    return out;
}

QList<DutyPhase> DutyPhases(const QString &rotation)
{
    QList<DutyPhase> phases;
    const int days = int(rotation.size());
    for (int k = 0; k < days; ++k) {
        const QChar platoon = rotation.at(k);
        QString label(platoon);
        if (rotation.count(platoon) > 1) {
            QStringList after;
            // Starts at 1 to skip day k itself and wraps past the end: AABBCC at k = 1 gives "A,
            // then B B C C A".
            for (int i = 1; i < days; ++i)
                after << QString(rotation.at((k + i) % days));
            label += QStringLiteral(", then ") + after.join(QLatin1Char(' '));
        }
        phases.append({k, label});
    }
    // Stability keeps each platoon's entries in day order: ACABABCBC lists A at 0, 2, 4, then B at
    // 3, 5, 7.
    std::stable_sort(phases.begin(), phases.end(), [&rotation](const DutyPhase &a, const DutyPhase &b) {
        return rotation.at(a.offset) < rotation.at(b.offset);
    });
    return phases;
}

QDate StartDateForPhase(const QDate &day, int offset, const QString &rotation)
{
    const int days = int(rotation.size());
    // Day 0 lies offset days earlier: offset 2 on the 10th gives the 8th.
    const QDate start = day.addDays(-offset);
    return RetreatStartDate(start, days, rotation, QDate(1900, 1, 1)).startDate;
}

} // namespace Vendal
