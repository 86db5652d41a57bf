/*
 * Filters a widget's events until its first paint, then queues the report and the quit on the
 * event loop.
 */
#include "gui/FirstPaint.h"
#include "gui/FirstPaintReport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace Gui {
namespace {
class FirstPaintQuitter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            // Queued: runs after the paint has been done and flushed.
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    reportFirstPaintWhenAsked();
                    QCoreApplication::quit();
                },
                Qt::QueuedConnection);
            // Later paints would otherwise queue another report and quit.
            watched->removeEventFilter(this);
        }
        // The widget must still receive the event, or it would not paint.
        return false;
    }
};
} // namespace

void quitAfterFirstPaintWhenAsked(QWidget *widget)
{
    if (qEnvironmentVariableIsEmpty("TK_QUIT_AFTER_FIRST_PAINT"))
        return;
    // The widget is the filter's parent and deletes it.
    widget->installEventFilter(new FirstPaintQuitter(widget));
}
} // namespace Gui
