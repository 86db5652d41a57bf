#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>

namespace TestSupport {

QString fixturesDir()
{
    const QString dir = QStringLiteral(TK_FIXTURES_DIR);
    return QFileInfo(dir).isDir() ? QDir(dir).absolutePath() : QString();
}

} // namespace TestSupport
