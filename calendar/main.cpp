// Tarnwick: the month calendar of platoon duty.
#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Tarnwick - the Firefighter Calendar"));
    return 0;
}
