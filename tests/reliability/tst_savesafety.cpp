// Every save either replaces its file whole or leaves the old one whole: a
// child process saving in a loop is killed at random moments, and a child
// whose file size limit is too small for the new file must fail with the
// file's name and the system's reason and change nothing on disk.
#include "SaveCases.h"
#include "TestSupport.h"
#include "core/SafeSave.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <qplatformdefs.h>
#include <sys/stat.h>
#include <functional>
#include <map>

using namespace Core;

using namespace Morvane;
using namespace Vendal;

namespace {

using Snapshot = std::map<QString, QByteArray>; // file name -> contents

Snapshot snapshot(const QString &folder)
{
    Snapshot s;
    const QDir d(folder);
    for (const QString &name : d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        s[name] = TestSupport::readFile(d.filePath(name));
    return s;
}

qsizetype firstDifference(const QByteArray &a, const QByteArray &b)
{
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return i;
}

QString names(const Snapshot &s)
{
    QStringList n;
    for (const auto &[name, bytes] : s)
        n << name;
    return n.join(QStringLiteral(", "));
}

// A save case: where its file lives, how to make version v in-process in a
// folder, and the file(s) the child saves.
struct Case {
    QString kind;           // the child's KIND
    QString target;         // file name in the folder, or empty for the folder itself (export)
    std::function<void(const QString &folder)> seed; // files present before version 0
};

Case caseOf(const QString &kind)
{
    if (kind == QLatin1String("events"))
        return {kind, QStringLiteral("tarnwick.cds"), [](const QString &) {}};
    if (kind == QLatin1String("schedule") || kind == QLatin1String("editor"))
        return {kind, QStringLiteral("Tarnwick.ini"), [](const QString &folder) {
                    QVERIFY(TestSupport::writeFile(folder + QStringLiteral("/Tarnwick.ini"), SaveCases::scheduleSeed()));
                }};
    return {kind, QString(), [](const QString &) {}};
}

QString pathIn(const Case &c, const QString &folder)
{
    return c.target.isEmpty() ? folder : folder + u'/' + c.target;
}

// Every save runs in the child, the same program that is killed, so all
// versions come from one build of the writers.
bool saveInChild(const Case &c, const QString &folder, int version, QString *error)
{
    QProcess child;
    child.start(QStringLiteral(TK_SAVE_CHILD), {QStringLiteral("save"), c.kind, pathIn(c, folder), QString::number(version)});
    if (!child.waitForFinished(120000)) {
        *error = QStringLiteral("the save did not finish: ") + child.errorString();
        return false;
    }
    *error = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
    const bool ok = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    if (!ok) // a crash shows what the child said last (a sanitizer's report)
        *error += u'\n' + QString::fromLocal8Bit(child.readAllStandardError().right(2000));
    return ok;
}

QString freshFolder(const QString &name)
{
    const QString folder = TestSupport::scratchDir() + QStringLiteral("/savesafety/") + name;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

// The folder's files after a save of `version` over the seed; empty with
// `error` set when that save fails.
Snapshot versionOf(const Case &c, int version, QString *error)
{
    const QString folder = freshFolder(c.kind + QStringLiteral("-version-") + QString::number(version));
    c.seed(folder);
    if (!saveInChild(c, folder, version, error))
        return {};
    return snapshot(folder);
}

} // namespace

class SaveSafetyTests : public QObject {
    Q_OBJECT

    static void kinds()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("event file") << "events";
        QTest::newRow("schedule file, Save Settings") << "schedule";
        QTest::newRow("schedule file, editor's Save") << "editor";
        QTest::newRow("export") << "export";
    }

private slots:
    void killedSaveLeavesOldOrNewFile_data() { kinds(); }
    void killedSaveLeavesOldOrNewFile()
    {
        QFETCH(QString, kind);
        constexpr int Kills = 20;
        const Case c = caseOf(kind);
        QString error;
        const Snapshot v0 = versionOf(c, 0, &error);
        QVERIFY2(!v0.empty(), qPrintable(error));
        const Snapshot v1 = versionOf(c, 1, &error);
        QVERIFY2(!v1.empty(), qPrintable(error));
        QVERIFY(v0 != v1);

        const QString folder = freshFolder(kind + QStringLiteral("-killed"));
        c.seed(folder);
        QVERIFY2(saveInChild(c, folder, 0, &error), qPrintable(error));

        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        int oldWhole = 0, newWhole = 0, leftovers = 0;
        for (int kill = 0; kill < Kills; ++kill) {
            QProcess child;
            child.start(QStringLiteral(TK_SAVE_CHILD), {QStringLiteral("loop"), kind, pathIn(c, folder)});
            QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
            // Two saves give the length of one; the kill lands anywhere in the next.
            QElapsedTimer timer;
            qint64 firstAt = -1, period = -1;
            for (int saves = 0; saves < 2;) {
                QVERIFY2(child.waitForReadyRead(60000), "the child stopped saving");
                while (child.canReadLine()) {
                    const QByteArray line = child.readLine();
                    QVERIFY2(line.startsWith("saved"), line.constData());
                    if (++saves == 1) {
                        timer.start();
                        firstAt = 0;
                    } else if (saves == 2) {
                        period = timer.elapsed() - firstAt;
                        break;
                    }
                }
            }
            QThread::usleep(random.bounded(quint32(qMax<qint64>(1, period) * 1000)));
            ::kill(pid_t(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished(10000));
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);

            Snapshot after = snapshot(folder);
            // Each file of the save is one whole version; anything else is a
            // temporary file the killed save left behind.
            bool allOld = true, allNew = true;
            for (const auto &[name, bytes0] : v0) {
                QVERIFY2(after.count(name), qPrintable(name + QStringLiteral(" is gone after kill %1 (seed %2)").arg(kill).arg(seed)));
                const QByteArray &now = after[name];
                QVERIFY2(now == bytes0 || now == v1.at(name),
                         qPrintable(QStringLiteral("%1 is neither version after kill %2 (seed %3): %4 bytes, "
                                                   "differs from the old at byte %5 and from the new at byte %6")
                                        .arg(name).arg(kill).arg(seed).arg(now.size())
                                        .arg(firstDifference(now, bytes0)).arg(firstDifference(now, v1.at(name)))));
                allOld = allOld && now == bytes0;
                allNew = allNew && now == v1.at(name);
                after.erase(name);
            }
            oldWhole += allOld;
            newWhole += allNew;
            leftovers += after.empty() ? 0 : 1;

            // The next save succeeds and leaves exactly its own files.
            QVERIFY2(saveInChild(c, folder, 0, &error), qPrintable(error));
            const Snapshot saved = snapshot(folder);
            QVERIFY2(saved == v0, qPrintable(QStringLiteral("after kill %1 the folder holds: %2").arg(kill).arg(names(saved))));
        }
        qInfo("%s: %d kills survived (%d old, %d new, %d mixed files of one export, %d with a temporary file left until "
              "the next save), seed %u",
              qPrintable(kind), Kills, oldWhole, newWhole, Kills - oldWhole - newWhole, leftovers, seed);
    }

    // A killed save's temporary file, planted: the next save removes it and
    // nothing else (other files' leftovers, other shapes, folders stay).
    void nextSaveRemovesLeftover_data() { kinds(); }
    void nextSaveRemovesLeftover()
    {
        QFETCH(QString, kind);
        const Case c = caseOf(kind);
        const QString folder = freshFolder(kind + QStringLiteral("-leftover"));
        c.seed(folder);
        const QString file = c.target.isEmpty() ? QStringLiteral("A-Platoon.csv") : c.target;
        const QString temp = SafeSave::tempPrefix(file); // "<file>.saving-"
        const QString leftover = temp + QStringLiteral("a1B2c3");
        const QStringList kept{file + QStringLiteral(".bak"), temp + QStringLiteral("a1B2c"),
                               temp + QStringLiteral("a1B2c3d"), SafeSave::tempPrefix(QStringLiteral("Other.ini")) + QStringLiteral("a1B2c3"),
                               SafeSave::tempPrefix(file.toUpper()) + QStringLiteral("a1B2c3")};
        for (const QString &name : kept + QStringList{leftover})
            QVERIFY(TestSupport::writeFile(folder + u'/' + name, "partial"));
        QVERIFY(QDir(folder).mkdir(temp + QStringLiteral("zzzzzz")));
        QString error;
        QVERIFY2(saveInChild(c, folder, 0, &error), qPrintable(error));
        QVERIFY(!QFile::exists(folder + u'/' + leftover));
        for (const QString &name : kept)
            QVERIFY2(QFile::exists(folder + u'/' + name), qPrintable(name));
        QVERIFY(QFileInfo(folder + u'/' + temp + QStringLiteral("zzzzzz")).isDir());

        // Saving the same contents again (a schedule file is then left as it
        // is) still removes a leftover.
        QVERIFY(TestSupport::writeFile(folder + u'/' + leftover, "partial"));
        QVERIFY2(saveInChild(c, folder, 0, &error), qPrintable(error));
        QVERIFY(!QFile::exists(folder + u'/' + leftover));
    }

    // Two saves of one file at once (two programs on a shared file): the
    // one that finishes first clears leftovers, but not the other's
    // temporary file, which is locked while it is written; that save then
    // finishes too, and nothing is left behind.
    void saveInProgressKeepsItsTemporaryFile()
    {
        const QString folder = freshFolder(QStringLiteral("two-saves"));
        const QString path = folder + QStringLiteral("/shared.cds");
        QVERIFY(TestSupport::writeFile(path, "old"));
        SafeSave slow(path);
        QVERIFY(slow.open());
        QVERIFY(slow.write("slow", 4));
        SafeSave fast(path);
        QVERIFY(fast.open());
        QVERIFY(fast.write("fast", 4));
        QVERIFY2(fast.commit(), qPrintable(fast.errorString()));
        QCOMPARE(TestSupport::readFile(path), QByteArray("fast"));
        QVERIFY2(slow.commit(), qPrintable(slow.errorString()));
        QCOMPARE(TestSupport::readFile(path), QByteArray("slow"));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("shared.cds")});
    }

    void fullDiskReportsAndKeepsOldFile_data() { kinds(); }
    void fullDiskReportsAndKeepsOldFile()
    {
        QFETCH(QString, kind);
        const Case c = caseOf(kind);
        const QString folder = freshFolder(kind + QStringLiteral("-full"));
        c.seed(folder);
        QString error;
        QVERIFY2(saveInChild(c, folder, 0, &error), qPrintable(error));
        const Snapshot before = snapshot(folder);

        // 64 KiB: far less than any of these files, so a write fails part-way.
        QProcess child;
        child.start(QStringLiteral(TK_SAVE_CHILD), {QStringLiteral("limit"), QStringLiteral("65536"), kind, pathIn(c, folder)});
        QVERIFY(child.waitForFinished(120000));
        const QString message = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0, qPrintable(QStringLiteral("the save claimed success: ") + message));
        const QString name = c.target.isEmpty() ? QStringLiteral("A-Platoon.csv") : c.target;
        QVERIFY2(message.contains(name), qPrintable(message));
        // The system's reason, not a library's "Unknown error" for a write that stopped part-way.
        QVERIFY2(message.contains(QStringLiteral("File too large")), qPrintable(message));
        const Snapshot after = snapshot(folder);
        QVERIFY2(after == before, qPrintable(QStringLiteral("the folder now holds: ") + names(after)));
    }

    // A pipe (or, for root, a device) where the file should be is refused and
    // stays what it is: a rename would put a plain file in its place.
    void pipeIsNotReplaced_data()
    {
        QTest::addColumn<bool>("eventFile");
        QTest::newRow("a save") << false;
        QTest::newRow("an event file") << true;
    }
    void pipeIsNotReplaced()
    {
        QFETCH(bool, eventFile);
        const QString folder = freshFolder(QStringLiteral("pipe-%1").arg(eventFile));
        const QString path = folder + QStringLiteral("/target");
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0644) == 0);
        QString error;
        if (eventFile) {
            QVERIFY(!SaveCases::saveEvents(path, 0, &error));
        } else {
            SafeSave save(path);
            QVERIFY(!save.open());
            error = save.errorString();
        }
        QVERIFY2(error.contains(QStringLiteral("device or pipe")), qPrintable(error));
        QT_STATBUF st;
        QVERIFY(QT_STAT(QFile::encodeName(path).constData(), &st) == 0);
        QVERIFY(S_ISFIFO(st.st_mode));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("target")});
    }

    // A folder that cannot be synced after the rename fails the save, and the
    // message says the new file is in place rather than that nothing changed.
    void folderSyncFailureSaysTheFileIsInPlace()
    {
        const QString folder = freshFolder(QStringLiteral("folder-sync"));
        const QString path = folder + QStringLiteral("/tarnwick.cds");
        QString error;
        QVERIFY2(SaveCases::saveEvents(path, 0, &error), qPrintable(error));
        QString synced;
        SafeSave::setFolderSyncHook([&synced](const QString &dir) {
            synced = dir;
            return EIO;
        });
        const bool saved = SaveCases::saveEvents(path, 1, &error);
        SafeSave::setFolderSyncHook({});
        QVERIFY(!saved);
        QCOMPARE(synced, folder);
        QVERIFY2(error.startsWith(QStringLiteral("Cannot be sure the event file")), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("the new file is in place")), qPrintable(error));
        QVERIFY2(!error.contains(QStringLiteral("not changed")), qPrintable(error));
        QVERIFY2(SaveCases::saveEvents(folder + QStringLiteral("/expected.cds"), 1, &error), qPrintable(error));
        QCOMPARE(TestSupport::readFile(path), TestSupport::readFile(folder + QStringLiteral("/expected.cds")));
    }
};

TK_TEST_CLASS(SaveSafetyTests)
#include "tst_savesafety.moc"
