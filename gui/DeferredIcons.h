#pragma once
// Start-up without the image plug-ins. The first icon a window asks its style
// for (a menu bar's overflow arrow, made whether it shows or not) reads an
// image file, and reading any image file loads every image-format plug-in the
// system has. The style installed here hands out icons that read their image
// when first drawn or measured, so a window that never shows them never loads
// the plug-ins, and reads the image group-box frames are drawn from as PNG.
class QApplication;
class QStyle;

namespace Gui {
// Before the first window.
void deferStyleIcons(QApplication &app);
// The style deferStyleIcons installs, over the application's current style.
QStyle *makeDeferredIconStyle();
} // namespace Gui
