#include "gui/Icons.h"

namespace Icons {

QIcon programIcon(const QString &program)
{
    static constexpr int sizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
    QIcon icon;
    for (int size : sizes)
        icon.addFile(QStringLiteral(":/icons/%1x%1/%2.png").arg(size).arg(program), QSize(size, size));
    return icon;
}

} // namespace Icons
