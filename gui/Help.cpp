#include "gui/Help.h"

#include "gui/Dialogs.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include <memory>

// Where an installed program finds its help pages, relative to its own folder
// (the build sets it from the install layout).
#ifndef TK_HELP_FROM_BIN
#define TK_HELP_FROM_BIN "../share/tarnwick/help"
#endif

namespace Gui::Help {
namespace {
std::function<bool(const QUrl &)> g_opener;
int g_pendingOpeners = 0;

// How long xdg-open may take to report that nothing opens the page; later
// it is a browser it ran that has ended.
constexpr int OpenerVerdictMs = 10000;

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
    const QString file = helpFileFor(programName);
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (file.isEmpty() || g_opener || xdgOpen.isEmpty()) {
        if (!openContents(programName))
            Dialogs::information(parent, title, notOpenedMessage(programName, file));
        return;
    }
    // The platform's opener only says that xdg-open started; xdg-open's own
    // exit status says whether anything could open the page (none: no browser).
    QPointer<QWidget> owner(parent);
    auto *process = new QProcess(qApp);
    auto *clock = new QElapsedTimer;
    clock->start();
    ++g_pendingOpeners;
    // A busy cursor until the verdict: a desktop without a browser may take
    // seconds to say so. A browser that keeps xdg-open waiting ends it at the
    // verdict's time limit.
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    auto busy = std::make_shared<bool>(true);
    auto endBusy = [busy] {
        if (*busy) {
            *busy = false;
            QGuiApplication::restoreOverrideCursor();
        }
    };
    QTimer::singleShot(OpenerVerdictMs, process, endBusy);
    auto finish = [=](bool failed) {
        endBusy();
        if (failed && clock->elapsed() < OpenerVerdictMs)
            Dialogs::information(owner, title, notOpenedMessage(programName, file));
        delete clock;
        --g_pendingOpeners;
        process->deleteLater();
    };
    QObject::connect(process, &QProcess::finished, process, [=](int code, QProcess::ExitStatus status) {
        finish(status != QProcess::NormalExit || code != 0);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [=](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(true);
    });
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(xdgOpen, {file});
}

namespace Testing {
void setOpener(std::function<bool(const QUrl &)> opener) { g_opener = std::move(opener); }
int pendingOpeners() { return g_pendingOpeners; }
} // namespace Testing

} // namespace Gui::Help
