#include "gui/DeferredIcons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QWidget>

#include <functional>
#include <utility>

namespace Gui {
namespace {

// An icon that is made by `make` the first time anything about it is asked.
class DeferredIconEngine : public QIconEngine {
public:
    explicit DeferredIconEngine(std::function<QIcon()> make) : m_make(std::move(make)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size / scale, scale, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return icon().isNull(); }
    QString iconName() override { return icon().name(); }
    QString key() const override { return QStringLiteral("DeferredIconEngine"); }
    QIconEngine *clone() const override
    {
        auto *copy = new DeferredIconEngine(m_make);
        copy->m_icon = m_icon;
        copy->m_made = m_made;
        return copy;
    }

private:
    const QIcon &icon()
    {
        if (!m_made) {
            m_icon = m_make();
            m_made = true;
        }
        return m_icon;
    }
    std::function<QIcon()> m_make;
    QIcon m_icon;
    bool m_made = false;
};

class DeferredIconStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const override
    {
        // An option is only good during this call; such icons are made now.
        if (option)
            return QProxyStyle::standardIcon(icon, option, widget);
        // Either may be gone by the time the icon is drawn.
        QPointer<QWidget> owner(const_cast<QWidget *>(widget));
        const bool hadWidget = widget != nullptr;
        QPointer<DeferredIconStyle> self(const_cast<DeferredIconStyle *>(this));
        return QIcon(new DeferredIconEngine([self, icon, owner, hadWidget]() -> QIcon {
            if (!self || (hadWidget && !owner))
                return {};
            return self->QProxyStyle::standardIcon(icon, nullptr, owner.data());
        }));
    }
};

} // namespace

QStyle *makeDeferredIconStyle() { return new DeferredIconStyle; }

void deferStyleIcons(QApplication &)
{
    QApplication::setStyle(makeDeferredIconStyle());
}

} // namespace Gui
