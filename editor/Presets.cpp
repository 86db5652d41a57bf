#include "editor/Presets.h"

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
        PlatoonColors &pair = out.at(PlatoonLetterSet::LetterPlatoons, i + 1);
        const QChar code = PlatoonCode(PlatoonLetterSet::LetterPlatoons, i + 1);
        if ((pair.Plt == ColorGray || defaultLetters.contains(code)) && rotation.contains(code))
            pair = DutyPairs[i];
    }
    return out;
}

} // namespace Vendal
