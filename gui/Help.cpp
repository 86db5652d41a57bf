#include "gui/Help.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace Help {
namespace {
std::function<bool(const QUrl &)> g_opener;
}

QString helpFileFor(const QString &programName, const QString &programDir)
{
    const QDir dir(programDir.isEmpty() ? QCoreApplication::applicationDirPath() : programDir);
    for (const QString &ext : {QStringLiteral(".chm"), QStringLiteral(".html")}) {
        const QString path = dir.filePath(programName + ext);
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

bool openContents(const QString &programName)
{
    const QString file = helpFileFor(programName);
    if (file.isEmpty())
        return false;
    const QUrl url = QUrl::fromLocalFile(file);
    return g_opener ? g_opener(url) : QDesktopServices::openUrl(url);
}

namespace Testing {
void setOpener(std::function<bool(const QUrl &)> opener) { g_opener = std::move(opener); }
} // namespace Testing

} // namespace Help
