// Runs every registered QTest class of one test program.
// Before the application exists it pins what a test must not take from the
// machine: display (offscreen), locale (US English), time zone (UTC) and the
// per-user folders (a fresh temporary home with XDG folders inside it).
#include "TestSupport.h"
#include "gui/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {
std::map<std::string, TestSupport::Factory> &registry()
{
    static std::map<std::string, TestSupport::Factory> r;
    return r;
}
QString g_scratch;
} // namespace

namespace TestSupport {
bool registerTestClass(const char *name, Factory make)
{
    registry()[name] = std::move(make);
    return true;
}
QString scratchDir() { return g_scratch; }
} // namespace TestSupport

int main(int argc, char **argv)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tk-test-XXXXXX"));
    if (!home.isValid())
        return 3;
    g_scratch = home.path();
    const QByteArray root = home.path().toLocal8Bit();
    auto setDir = [&](const char *var, const char *sub) {
        const QByteArray path = root + sub;
        QDir().mkpath(QString::fromLocal8Bit(path));
        qputenv(var, path);
    };
    setDir("HOME", "/home");
    setDir("XDG_CONFIG_HOME", "/home/.config");
    setDir("XDG_DATA_HOME", "/home/.local/share");
    setDir("XDG_CACHE_HOME", "/home/.cache");
    setDir("XDG_DATA_DIRS", "/usr-share");
    setDir("XDG_CONFIG_DIRS", "/etc-xdg");
    setDir("XDG_RUNTIME_DIR", "/runtime");
    QFile::setPermissions(QString::fromLocal8Bit(root + "/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(QString::fromLocal8Bit(root + "/home/Documents"));
    qputenv("XDG_DOCUMENTS_DIR", root + "/home/Documents");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LC_ALL", "en_US.UTF-8");
    qputenv("TZ", "UTC");

    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // A prompt no test answered takes its preselected button instead of waiting.
    Gui::Dialogs::Testing::setUnattended(true);

    // TK_TEST_CLASS=Name runs one class; further arguments go to QTest.
    const QString only = qEnvironmentVariable("TK_TEST_CLASS");
    int failed = 0;
    for (auto &[name, make] : registry()) {
        if (!only.isEmpty() && only != QString::fromStdString(name))
            continue;
        std::unique_ptr<QObject> test(make());
        failed += QTest::qExec(test.get(), argc, argv) != 0 ? 1 : 0;
    }
    return failed == 0 ? 0 : 1;
}
