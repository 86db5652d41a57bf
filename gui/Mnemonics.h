#pragma once
// Access keys whose underline would spoil a one-letter caption: a "T" drawn
// with its underline reads as an I-beam. The button keeps its access key.
class QAbstractButton;

namespace Gui::Mnemonics {

// Alt+letter still presses `button`; its caption is drawn without the underline.
void hideUnderline(QAbstractButton *button);

} // namespace Gui::Mnemonics
