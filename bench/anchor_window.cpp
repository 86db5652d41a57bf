// The start-up anchor: a bare Qt window with a menu bar and one line of text,
// ended after its first paint when TK_QUIT_AFTER_FIRST_PAINT is set, as the
// three programs are.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

#include "gui/FirstPaintReport.h"

namespace {
class QuitAfterPaint : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    Gui::reportFirstPaintWhenAsked();
                    QCoreApplication::quit();
                },
                Qt::QueuedConnection);
            watched->removeEventFilter(this);
        }
        return false;
    }
};
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("E&xit"), &app,
                                                                 &QCoreApplication::quit);
    auto *text = new QLabel(QStringLiteral("August 2020"), &window);
    window.setCentralWidget(text);
    QuitAfterPaint quitter;
    if (!qEnvironmentVariableIsEmpty("TK_QUIT_AFTER_FIRST_PAINT"))
        text->installEventFilter(&quitter);
    window.resize(1000, 760);
    window.show();
    return app.exec();
}
