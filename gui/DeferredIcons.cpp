/*
 * A proxy style that puts off reading images. Asked for a standard icon without an option, it
 * returns a QIcon whose engine holds only a function; the first paint, size or name query runs
 * that function, which gets the real icon from the base style, and the engine keeps the result.
 * Group-box frames are painted from a single pixmap, read when the first frame is drawn and reused
 * afterwards.
 */
#include "gui/DeferredIcons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <qdrawutil.h>
#include <QGroupBox>
#include <QImageReader>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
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
        // The size arrives in device pixels, while QIcon::pixmap wants the logical size and the
        // ratio. 32 by 32 at scale 2 is asked for as 16 by 16 at ratio 2.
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
    // Even this question makes the icon, since only the real one can tell whether it is null.
    bool isNull() override { return icon().isNull(); }
    QString iconName() override { return icon().name(); }
    QString key() const override { return QStringLiteral("DeferredIconEngine"); }
    QIconEngine *clone() const override
    {
        auto *copy = new DeferredIconEngine(m_make);
        // An icon already made is handed on, so the copy doesn't run the function again; one not
        // yet made is made separately by each engine.
        copy->m_icon = m_icon;
        copy->m_made = m_made;
        return copy;
    }

private:
    const QIcon &icon()
    {
        // A flag of its own rather than a null test: an empty result counts as made and isn't
        // asked for again.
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
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element == PE_FrameGroupBox && drawGroupBoxFrame(option, painter, widget))
            return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const override
    {
        // An option is only good during this call; such icons are made now.
        if (option)
            return QProxyStyle::standardIcon(icon, option, widget);
        // Either may be gone by the time the icon is drawn.
        QPointer<QWidget> owner(const_cast<QWidget *>(widget));
        // A null owner alone could mean that no widget was given or that it has since been
        // destroyed. Only the second case yields an empty icon.
        const bool hadWidget = widget != nullptr;
        QPointer<DeferredIconStyle> self(const_cast<DeferredIconStyle *>(this));
        return QIcon(new DeferredIconEngine([self, icon, owner, hadWidget]() -> QIcon {
            if (!self || (hadWidget && !owner))
                return {};
            // The qualified call goes past the override above. A plain call would return another
            // deferred icon, and resolving that one would never end.
            return self->QProxyStyle::standardIcon(icon, nullptr, owner.data());
        }));
    }

private:
    // The default style draws group-box frames from an image it reads by name
    // without saying its format, which asks every image plug-in. The same
    // frame is drawn here from the same image, read as PNG.
    bool drawGroupBoxFrame(const QStyleOption *option, QPainter *painter, const QWidget *widget) const
    {
        if (!m_frameRead) {
            // Set before the read, so a failed read or another base style isn't tried again;
            // m_frame then stays null and the base style draws the frames.
            m_frameRead = true;
            if (baseStyle()->name() == QLatin1String("fusion")) {
                QImageReader reader(QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png"),
                                    "png");
                reader.setAutoDetectImageFormat(false);
                m_frame = QPixmap::fromImage(reader.read());
            }
        }
        if (m_frame.isNull() || !option)
            return false;
        constexpr int topMarginBelowTitle = 3;
        int topMargin = topMarginBelowTitle;
        const auto *box = qobject_cast<const QGroupBox *>(widget);
        // Leaves room for the title or check box above the frame. With an indicator of 14 and a
        // font height of 17 the margin is 3 + 17 = 20; a plain untitled box keeps 3. A widget that
        // isn't a QGroupBox is treated as titled.
        if (!box || box->isCheckable() || !box->title().isEmpty())
            topMargin += qMax(baseStyle()->pixelMetric(PM_ExclusiveIndicatorHeight), option->fontMetrics.height());
        // The corners of 6 by 6 pixels keep their size, and the parts between them fill the rest.
        qDrawBorderPixmap(painter, option->rect.adjusted(0, topMargin, 0, 0), QMargins(6, 6, 6, 6), m_frame);
        return true;
    }

    mutable bool m_frameRead = false;
    mutable QPixmap m_frame;
};

} // namespace

QStyle *makeDeferredIconStyle() { return new DeferredIconStyle; }

void deferStyleIcons(QApplication &)
{
    // The application takes ownership of the style.
    QApplication::setStyle(makeDeferredIconStyle());
}

} // namespace Gui
