#include "gui/Help.h"

#include "gui/Dialogs.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

// Where an installed program finds its help pages, relative to its own folder
// (the build sets it from the install layout).
#ifndef TK_HELP_FROM_BIN
#define TK_HELP_FROM_BIN "../share/tarnwick/help"
#endif

namespace Help {
namespace {
std::function<bool(const QUrl &)> g_opener;

QString programFolder(const QString &programDir)
{
    return programDir.isEmpty() ? QCoreApplication::applicationDirPath() : programDir;
}
} // namespace

QString installedHelpDir(const QString &programDir)
{
    return QDir::cleanPath(QDir(programFolder(programDir)).filePath(QStringLiteral(TK_HELP_FROM_BIN)));
}

QString helpFileFor(const QString &programName, const QString &programDir)
{
    const QDir dir(programFolder(programDir));
    const QString candidates[] = {
        dir.filePath(programName + QStringLiteral(".chm")),
        dir.filePath(programName + QStringLiteral(".html")),
        QDir(installedHelpDir(programDir)).filePath(programName + QStringLiteral(".html")),
    };
    for (const QString &path : candidates) {
        if (QFileInfo(path).isFile())
            return QDir::cleanPath(path);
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

QString notOpenedMessage(const QString &programName, const QString &file, const QString &programDir)
{
    const QString lead = QStringLiteral("Unable to open Help file");
    if (!file.isEmpty())
        return lead
            + QStringLiteral("\n\nNo program on this computer opens help pages. The help is the page\n%1\n"
                             "Open it in a web browser.")
                  .arg(QDir::toNativeSeparators(file));
    return lead
        + QStringLiteral("\n\nThe help page %1.html is missing. It belongs beside the program in\n%2\n"
                         "or in\n%3")
              .arg(programName, QDir::toNativeSeparators(QDir::cleanPath(programFolder(programDir))),
                   QDir::toNativeSeparators(installedHelpDir(programDir)));
}

void showContents(QWidget *parent, const QString &title, const QString &programName)
{
    if (openContents(programName))
        return;
    Dialogs::information(parent, title, notOpenedMessage(programName, helpFileFor(programName)));
}

namespace Testing {
void setOpener(std::function<bool(const QUrl &)> opener) { g_opener = std::move(opener); }
} // namespace Testing

} // namespace Help
