// One event file, written by more than one program: two stores on the same
// file (two windows), a store beside the command-line import, a file changed
// within the same second at the same size. A write never drops what another
// program wrote since the store read the file; what it took in is counted.
#include "TestSupport.h"
#include "core/FormatSettings.h"
#include "core/Startup.h"
#include "events/EventFile.h"
#include "events/EventStore.h"
#include "events/IcsCommandLine.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTextStream>

#include <fcntl.h>
#include <sys/stat.h>

using namespace Core;
using namespace Tarnwick;

namespace {
// The jobs name their event file with --events; the default one lands here.
Core::DataFolderCandidates scratchDataFolder()
{
    return {TestSupport::scratchDir() + QStringLiteral("/data"), QString(), QString()};
}


StDate day(int d) { return QDateToStDate(QDate(2025, 3, d)); }

QString scratch(const QString &name) { return TestSupport::scratchFile(QStringLiteral("sharedfile"), name); }

// The file's records as "day/priority/message", in file order.
QStringList onDisk(const QString &path)
{
    std::vector<EventRecord> records;
    QString error;
    if (!EventFile::read(path, records, &error))
        return {error};
    QStringList out;
    for (const EventRecord &r : records)
        out << QString::number(QDate(StDateToQDate(r.date)).day()) + u'/' + r.pri + u'/' + r.msg;
    return out;
}

// A file of the records given as "day/priority/message", written by hand here.
void lay(const QString &path, const QStringList &records)
{
    std::vector<EventRecord> out;
    for (const QString &r : records) {
        const QStringList p = r.split(u'/');
        out.push_back({day(p[0].toInt()), p[2], p[1], std::nullopt});
    }
    QString error;
    QVERIFY2(EventFile::write(path, out, EvtRptName, &error), qPrintable(error));
}

EventBookmark find(EventStore &s, const QString &msg)
{
    for (int pos = 0; pos < s.recordCount(); ++pos)
        if (s.records()[size_t(pos)].msg == msg)
            return s.bookmarkAt(pos);
    return 0;
}

// Edits as one side makes them: "+12:Text" adds Text on the 12th,
// "-Text" removes it, "Text>Other" changes its message.
void edit(EventStore &s, const QStringList &edits)
{
    for (const QString &e : edits) {
        if (e.startsWith(u'+')) {
            const qsizetype colon = e.indexOf(u':');
            s.insertRecord(day(e.mid(1, colon - 1).toInt()), e.mid(colon + 1), QStringLiteral("1"));
        } else if (e.startsWith(u'-')) {
            QVERIFY2(s.deleteRecord(find(s, e.mid(1))), qPrintable(e));
        } else {
            const QStringList p = e.split(u'>');
            const EventBookmark b = find(s, p[0]);
            QVERIFY2(b, qPrintable(e));
            EventRecord r = *s.record(b);
            r.msg = p[1];
            QVERIFY(s.updateRecord(b, r));
        }
    }
}

// Sets the file's modification time back to `stamp`, as a change within the
// clock's resolution leaves it.
void setModified(const QString &path, const struct timespec &stamp)
{
    const struct timespec times[2] = {stamp, stamp};
    QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

} // namespace

class SharedFileTests : public QObject {
    Q_OBJECT

private slots:
    void init() { SetFormatSettings(CapturedFormatSettings::fromLocale(QLocale(QStringLiteral("en_US")))); }

    // Two windows on one file: A adds and saves, B adds and saves, A adds
    // and ends. Each write keeps what the other wrote.
    void twoStoresKeepEachOthersEvents()
    {
        const QString file = scratch(QStringLiteral("two.cds"));
        lay(file, {"1/~/Created: two.cds", "3/1/Drill"});
        EventStore a, b;
        QVERIFY(a.openFile(file));
        QVERIFY(b.openFile(file));

        a.insertRecord(day(10), QStringLiteral("Hose test"), QStringLiteral("1"));
        QVERIFY(a.close() && a.open()); // Save: written, then read again
        QVERIFY(!a.takeDiskChanges().any());

        b.insertRecord(day(12), QStringLiteral("Ladder drill"), QStringLiteral("1"));
        QString error;
        QVERIFY2(b.close(&error), qPrintable(error));
        QCOMPARE(b.takeDiskChanges().added, 1);
        QVERIFY(b.open());
        QCOMPARE(onDisk(file), (QStringList{"1/~/Created: two.cds", "3/1/Drill", "10/1/Hose test", "12/1/Ladder drill"}));

        // A's look at the file, cheap or sure, sees B's save.
        QVERIFY(a.fileChangedOnDisk(false));
        QVERIFY(a.fileChangedOnDisk(true));
        QVERIFY(!b.fileChangedOnDisk(true));
        a.insertRecord(day(14), QStringLiteral("Pump check"), QStringLiteral("1"));
        QVERIFY(a.close()); // the program end
        QCOMPARE(a.takeDiskChanges().added, 1);
        QCOMPARE(onDisk(file), (QStringList{"1/~/Created: two.cds", "3/1/Drill", "10/1/Hose test", "12/1/Ladder drill",
                                            "14/1/Pump check"}));
    }

    // The three ways of one record: what both sides saw (the file as laid
    // out), what this store made of it, what another program wrote.
    void threeWays_data()
    {
        QTest::addColumn<QStringList>("ours");
        QTest::addColumn<QStringList>("theirs");
        QTest::addColumn<int>("keepOurs"); // the answer to the question: 1 yes, 0 no, -1 not asked
        QTest::addColumn<QStringList>("result");
        QTest::addColumn<QList<int>>("counts"); // added, changed, removed, changed on both sides
        const QStringList none;
        QTest::newRow("both added") << QStringList{"+5:Ours"} << QStringList{"+6:Theirs"} << -1
                                    << QStringList{"3/1/Drill", "4/1/Meeting", "5/1/Ours", "6/1/Theirs"}
                                    << QList<int>{1, 0, 0, 0};
        QTest::newRow("they changed") << QStringList{"+5:Ours"} << QStringList{"Drill>Drill moved"} << -1
                                      << QStringList{"3/1/Drill moved", "4/1/Meeting", "5/1/Ours"}
                                      << QList<int>{0, 1, 0, 0};
        QTest::newRow("they removed") << QStringList{"+5:Ours"} << QStringList{"-Drill"} << -1
                                      << QStringList{"4/1/Meeting", "5/1/Ours"} << QList<int>{0, 0, 1, 0};
        QTest::newRow("we removed, they added") << QStringList{"-Drill"} << QStringList{"+6:Theirs"} << -1
                                                << QStringList{"4/1/Meeting", "6/1/Theirs"} << QList<int>{1, 0, 0, 0};
        QTest::newRow("both added the same") << QStringList{"+5:Same"} << QStringList{"+5:Same"} << -1
                                             << QStringList{"3/1/Drill", "4/1/Meeting", "5/1/Same"}
                                             << QList<int>{0, 0, 0, 0};
        QTest::newRow("both changed alike") << QStringList{"Drill>Team drill"} << QStringList{"Drill>Team drill"} << -1
                                            << QStringList{"3/1/Team drill", "4/1/Meeting"} << QList<int>{0, 0, 0, 0};
        QTest::newRow("both changed, ours kept")
            << QStringList{"Drill>Our drill"} << QStringList{"Drill>Their drill"} << 1
            << QStringList{"3/1/Our drill", "4/1/Meeting"} << QList<int>{0, 0, 0, 1};
        QTest::newRow("both changed, theirs kept")
            << QStringList{"Drill>Our drill"} << QStringList{"Drill>Their drill"} << 0
            << QStringList{"3/1/Their drill", "4/1/Meeting"} << QList<int>{0, 0, 0, 1};
        QTest::newRow("we changed, they removed") << QStringList{"Drill>Our drill"} << QStringList{"-Drill"} << -1
                                                  << QStringList{"3/1/Our drill", "4/1/Meeting"}
                                                  << QList<int>{0, 0, 0, 0};
        QTest::newRow("we removed, they changed") << QStringList{"-Drill"} << QStringList{"Drill>Night drill"} << -1
                                                  << QStringList{"3/1/Night drill", "4/1/Meeting"}
                                                  << QList<int>{0, 1, 0, 0};
        QTest::newRow("they changed one, we another")
            << QStringList{"Meeting>Crew meeting"} << QStringList{"Drill>Night drill"} << -1
            << QStringList{"3/1/Night drill", "4/1/Crew meeting"} << QList<int>{0, 1, 0, 0};
        // Added there with a date and text the store holds: not added again, as Merge does.
        QTest::newRow("they added what we hold") << QStringList{"+5:Ours"} << QStringList{"+3:Drill"} << -1
                                                 << QStringList{"3/1/Drill", "4/1/Meeting", "5/1/Ours"}
                                                 << QList<int>{0, 0, 0, 0};
        // Unchanged here: nothing is written, the file stays as they left it.
        QTest::newRow("unchanged here") << none << QStringList{"+6:Theirs"} << -1
                                        << QStringList{"3/1/Drill", "4/1/Meeting", "6/1/Theirs"}
                                        << QList<int>{0, 0, 0, 0};
    }
    void threeWays()
    {
        QFETCH(QStringList, ours);
        QFETCH(QStringList, theirs);
        QFETCH(int, keepOurs);
        QFETCH(QStringList, result);
        QFETCH(QList<int>, counts);
        const QString file = scratch(QStringLiteral("threeways.cds"));
        lay(file, {"3/1/Drill", "4/1/Meeting"});
        EventStore store, other;
        QVERIFY(store.openFile(file));
        QVERIFY(other.openFile(file));
        QList<std::pair<QString, QString>> asked;
        store.setChangedOnBothSides([&](const EventRecord &o, const EventRecord &t) {
            asked.append({o.msg, t.msg});
            return keepOurs == 1;
        });
        edit(other, theirs);
        QVERIFY(other.close());
        edit(store, ours);
        QString error;
        QVERIFY2(store.close(&error), qPrintable(error));
        QCOMPARE(onDisk(file), result);
        const DiskChanges c = store.takeDiskChanges();
        QCOMPARE((QList<int>{c.added, c.changed, c.removed, c.bothChanged}), counts);
        if (keepOurs < 0)
            QVERIFY(asked.isEmpty());
        else
            QCOMPARE(asked, (QList<std::pair<QString, QString>>{{"Our drill", "Their drill"}}));
    }

    // A change of the same size within the clock's resolution, written in
    // place (same file, same size, same modification time): only the bytes
    // show it, and they are compared.
    void sameSizeChangeInTheSameInstantIsSeen()
    {
        const QString file = scratch(QStringLiteral("instant.cds"));
        lay(file, {"3/1/Drill", "4/1/Meeting"});
        struct stat before {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &before), 0);
        EventStore store;
        QVERIFY(store.openFile(file));

        QByteArray bytes = TestSupport::readFile(file);
        const qsizetype at = bytes.indexOf("Drill");
        QVERIFY(at > 0);
        bytes.replace(at, 5, "Dril2");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite)); // in place: the same inode
            QCOMPARE(f.write(bytes), bytes.size());
        }
        setModified(file, before.st_mtim);
        QVERIFY(!store.fileChangedOnDisk(false)); // the attributes alone do not tell
        QVERIFY(store.fileChangedOnDisk());

        store.insertRecord(day(5), QStringLiteral("Hose test"), QStringLiteral("1"));
        QVERIFY(store.close());
        QCOMPARE(onDisk(file), (QStringList{"3/1/Dril2", "4/1/Meeting", "5/1/Hose test"}));
    }

    // A file that another program changed into something that cannot be
    // read is not written over: nothing of it is lost, the store keeps its
    // changes, and the message says what to do.
    void changedFileThatCannotBeReadIsNotWritten()
    {
        const QString file = scratch(QStringLiteral("damaged.cds"));
        lay(file, {"3/1/Drill"});
        EventStore store;
        QVERIFY(store.openFile(file));
        store.insertRecord(day(5), QStringLiteral("Hose test"), QStringLiteral("1"));
        QVERIFY(TestSupport::writeFile(file, "not an event file"));
        QString error;
        QVERIFY(!store.close(&error));
        QVERIFY2(error.contains(QStringLiteral("cannot be read now")) && error.contains(QStringLiteral("Save As")),
                 qPrintable(error));
        QCOMPARE(TestSupport::readFile(file), QByteArray("not an event file"));
        QVERIFY(store.isActive() && store.isModified());
        QCOMPARE(store.records().size(), size_t(2));
    }

    // A file that another program removed while it was open is written
    // anew with what the store holds.
    void removedFileIsWrittenAnew()
    {
        const QString file = scratch(QStringLiteral("removed.cds"));
        lay(file, {"3/1/Drill"});
        EventStore store;
        QVERIFY(store.openFile(file));
        store.insertRecord(day(5), QStringLiteral("Hose test"), QStringLiteral("1"));
        QVERIFY(QFile::remove(file));
        QString error;
        QVERIFY2(store.close(&error), qPrintable(error));
        QCOMPARE(onDisk(file), (QStringList{"3/1/Drill", "5/1/Hose test"}));
    }

    // The command-line import while a window has the file open: the window's
    // later write keeps the imported events, and says they came in.
    void importWhileOpenIsKept()
    {
        const QString file = scratch(QStringLiteral("import.cds"));
        lay(file, {"1/~/Created: import.cds", "3/1/Drill"});
        const QString ics = scratch(QStringLiteral("pumps.ics"));
        QVERIFY(TestSupport::writeFile(ics, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
                                            "BEGIN:VEVENT\r\nUID:pump@test\r\nDTSTAMP:20250101T000000Z\r\n"
                                            "DTSTART;VALUE=DATE:20250310\r\nSUMMARY:Pump check\r\n"
                                            "RRULE:FREQ=DAILY;COUNT=18\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"));
        EventStore window;
        QVERIFY(window.openFile(file));
        QString out, err;
        QTextStream o(&out), e(&err);
        const int status = RunIcsCommand({QStringLiteral("--import-ics"), ics, QStringLiteral("--events"), file,
                                          QStringLiteral("--from"), QStringLiteral("2025-01-01"),
                                          QStringLiteral("--to"), QStringLiteral("2025-12-31")},
                                         QDir::currentPath(), {}, scratchDataFolder(), o, e);
        QVERIFY2(status == 0, qPrintable(err));
        QCOMPARE(onDisk(file).size(), 20);

        window.insertRecord(day(2), QStringLiteral("Hose test"), QStringLiteral("1"));
        QVERIFY(window.close());
        const QStringList result = onDisk(file);
        QCOMPARE(result.size(), 21);
        QVERIFY(result.contains(QStringLiteral("2/1/Hose test")));
        QCOMPARE(result.filter(QStringLiteral("/Pump check")).size(), 18);
        QCOMPARE(window.takeDiskChanges().added, 18);
    }

    // Another program writes after the file was looked at and before the
    // new one takes its place: the file is looked at again last, and the
    // write is made again with that program's event in it. For the
    // command-line import (its backup is written first) and a window's end.
    void writeThatMeetsAnotherWriteMakesItAgain_data()
    {
        QTest::addColumn<bool>("import");
        QTest::newRow("import") << true;
        QTest::newRow("window's end") << false;
    }
    void writeThatMeetsAnotherWriteMakesItAgain()
    {
        QFETCH(bool, import);
        const QString file = scratch(QStringLiteral("race.cds"));
        lay(file, {"1/~/Created: race.cds", "3/1/Drill"});
        const QString ics = scratch(QStringLiteral("one.ics"));
        QVERIFY(TestSupport::writeFile(ics, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
                                            "BEGIN:VEVENT\r\nUID:one@test\r\nDTSTAMP:20250101T000000Z\r\n"
                                            "DTSTART;VALUE=DATE:20250320\r\nSUMMARY:Pump check\r\n"
                                            "END:VEVENT\r\nEND:VCALENDAR\r\n"));
        // The write of the event file is the second for the import (after its backup), the first for the window.
        const int meetAt = import ? 2 : 1;
        int writes = 0;
        bool inside = false;
        EventFile::Testing::setBeforeCommitHook([&] {
            if (!inside && ++writes == meetAt) {
                inside = true;
                EventStore other;
                other.openFile(file);
                other.insertRecord(day(9), QStringLiteral("Written meanwhile"), QStringLiteral("1"));
                other.close();
                inside = false;
            }
            return true;
        });
        if (import) {
            QString out, err;
            QTextStream o(&out), e(&err);
            const int status = RunIcsCommand({QStringLiteral("--import-ics"), ics, QStringLiteral("--events"), file,
                                              QStringLiteral("--from"), QStringLiteral("2025-01-01"),
                                              QStringLiteral("--to"), QStringLiteral("2025-12-31")},
                                             QDir::currentPath(), {}, scratchDataFolder(), o, e);
            EventFile::Testing::setBeforeCommitHook({});
            QVERIFY2(status == 0, qPrintable(err));
            QVERIFY2(out.contains(QStringLiteral("1 event added")), qPrintable(out));
        } else {
            EventStore window;
            QVERIFY(window.openFile(file));
            window.insertRecord(day(20), QStringLiteral("Pump check"), QStringLiteral("1"));
            const bool closed = window.close();
            EventFile::Testing::setBeforeCommitHook({});
            QVERIFY(closed);
        }
        QCOMPARE(onDisk(file), (QStringList{"1/~/Created: race.cds", "3/1/Drill", "9/1/Written meanwhile",
                                            "20/1/Pump check"}));
    }
};

TK_TEST_CLASS(SharedFileTests)
#include "tst_sharedfile.moc"
