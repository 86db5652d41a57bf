#pragma once
// A push button placed where a print window's design puts it, with its
// resource name and hint; Enter in a box does not press it.
#include <QPushButton>
#include <QRect>

namespace Tarnwick {

inline QPushButton *FormButton(QWidget *parent, const char *name, const QString &text, const QRect &at,
                               const QString &hint)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(at);
    b->setToolTip(hint);
    b->setAutoDefault(false);
    return b;
}

} // namespace Tarnwick
