#include "gui/Mnemonics.h"

#include <QAbstractButton>
#include <QProxyStyle>

namespace Gui::Mnemonics {
namespace {
// The application's style in all but the underline of access keys.
class NoUnderlineStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_UnderlineShortcut)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};
} // namespace

void hideUnderline(QAbstractButton *button)
{
    auto *style = new NoUnderlineStyle;
    style->setParent(button); // a widget does not own its style
    button->setStyle(style);
}

} // namespace Gui::Mnemonics
