#pragma once
// Tarnwick's picture and the lines of its about box.
#include "gui/AboutBox.h"

#include <QPixmap>

namespace Tarnwick {

// The program picture: a small calendar page in platoon colours.
QPixmap ProgramPicture(int size);

// alphaBlend/transparency/minTransparency: the main window's blending, which
// the box takes over.
Gui::AboutContent TarnwickAbout(bool alphaBlend, int transparency, int minTransparency);

} // namespace Tarnwick
