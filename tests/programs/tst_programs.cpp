// The shipped programs, started as processes with a fresh home: what they
// write must hold the dates a user means, checked byte for byte against day
// numbers computed here from the standard library's calendar.
#include "PacketPeek.h"
#include "ProgramHome.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <chrono>

namespace {

struct Ymd {
    int y;
    unsigned m, d;
};

// 1 January 0001 is day 1 of the event file's count.
qint64 fileDays(const Ymd &v)
{
    using namespace std::chrono;
    return sys_days{year{v.y} / month{v.m} / day{v.d}}.time_since_epoch().count() + 719163;
}

qint64 todayFileDays()
{
    using namespace std::chrono;
    // The programs run with TZ=UTC (set for every test program).
    return floor<days>(system_clock::now()).time_since_epoch().count() + 719163;
}

// CLOCK_MONOTONIC, as the benchmark reads it (steady_clock on Linux).
double monotonicMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void addThePrograms()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("tarnwick") << QStringLiteral(TK_TARNWICK);
    QTest::newRow("vendal") << QStringLiteral(TK_VENDAL);
    QTest::newRow("morvane") << QStringLiteral(TK_MORVANE);
}

Ymd fromSysDays(std::chrono::sys_days sd)
{
    const std::chrono::year_month_day ymd{sd};
    return {int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day())};
}

// ASCII text in UTF-16 after its byte-order mark, spelt byte by byte.
QByteArray asciiToUtf16(const QByteArray &ascii, bool littleEndian)
{
    QByteArray out = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (const char c : ascii)
        out += littleEndian ? QByteArray(1, c) + '\0' : '\0' + QByteArray(1, c);
    return out;
}

} // namespace

using ProgramHome::freshHome;
using ProgramHome::freshRoot;

class ProgramTests : public QObject {
    Q_OBJECT

private slots:
    // At its first start the calendar creates its event file holding the
    // creation marker, dated today.
    void tarnwickCreatesEventFileDatedToday()
    {
        const QString root = freshRoot("tarnwick");
        const QString eventFile = root + QStringLiteral("/home/.local/share/Bramholt/Tarnwick6/tarnwick.cds");
        QProcess p;
        p.setProcessEnvironment(freshHome(root));
        const qint64 before = todayFileDays();
        p.start(QStringLiteral(TK_TARNWICK), {});
        QVERIFY2(p.waitForStarted(10000), qPrintable(p.errorString()));
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(eventFile) && waited.elapsed() < 30000 && p.state() == QProcess::Running)
            QTest::qWait(50);
        const bool created = QFile::exists(eventFile);
        p.kill(); // the file is written whole at start, under its own name last
        p.waitForFinished(10000);
        const qint64 after = todayFileDays();
        QVERIFY2(created, qPrintable(QStringLiteral("no event file after %1 ms; stderr: %2")
                                         .arg(waited.elapsed())
                                         .arg(QString::fromLocal8Bit(p.readAllStandardError()))));

        const QByteArray bytes = TestSupport::readFile(eventFile);
        const auto records = PacketPeek::records(bytes);
        QVERIFY2(records, bytes.left(64).toHex(' ').constData());
        QCOMPARE(records->size(), size_t(1));
        const PacketPeek::Rec &marker = records->front();
        QVERIFY(marker.days);
        QVERIFY2(qint64(*marker.days) == before || qint64(*marker.days) == after,
                 qPrintable(QStringLiteral("stored day %1, today is day %2").arg(*marker.days).arg(before)));
        QCOMPARE(marker.msg.value_or(QByteArray()), QByteArray("Created: tarnwick.cds"));
        QCOMPARE(marker.pri.value_or(QByteArray()), QByteArray("~"));
        QCOMPARE(marker.rpt.value_or(0xFFFF), quint16(0));
    }

    // Reading any image without naming its format asks every image-format
    // plug-in of the system, each loaded with its libraries: none of the
    // programs needs one for its first window.
    void programsStartWithoutImagePlugins_data() { addThePrograms(); }
    void programsStartWithoutImagePlugins()
    {
        QFETCH(QString, program);
        QProcessEnvironment env = freshHome(freshRoot(QTest::currentDataTag()));
        env.insert(QStringLiteral("TK_QUIT_AFTER_FIRST_PAINT"), QStringLiteral("1"));
        env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program, {});
        QVERIFY2(p.waitForFinished(60000), "the program did not end after its first paint");
        const QByteArray log = p.readAllStandardError();
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, log.right(2000).constData());
        QVERIFY2(log.contains("file=libQt6Widgets"), "the loader's log is missing");
        for (const QByteArray &line : log.split('\n'))
            QVERIFY2(!line.contains("/imageformats/"), line.constData());
    }

    // The start-up benchmark times each program to its painted window by the
    // moment the program reports, on the clock the benchmark started it by.
    void programsReportTheirFirstPaintOnTheStartClock_data() { addThePrograms(); }
    void programsReportTheirFirstPaintOnTheStartClock()
    {
        QFETCH(QString, program);
        QProcessEnvironment env = freshHome(freshRoot(QTest::currentDataTag()));
        env.insert(QStringLiteral("TK_QUIT_AFTER_FIRST_PAINT"), QStringLiteral("report"));
        QProcess p;
        p.setProcessEnvironment(env);
        const double started = monotonicMs();
        p.start(program, {});
        QVERIFY2(p.waitForFinished(60000), "the program did not end after its first paint");
        const double ended = monotonicMs();
        const QByteArray log = p.readAllStandardError();
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, log.right(2000).constData());
        QList<double> reported;
        for (const QByteArray &line : log.split('\n'))
            if (line.startsWith("first-paint-ms "))
                reported << line.mid(15).toDouble();
        QCOMPARE(reported.size(), 1);
        QVERIFY2(reported[0] > started && reported[0] < ended, log.constData());
    }

    // A schedule file saved by Windows Notepad as "Unicode" (UTF-16 with a
    // byte-order mark) holds the crew's rotation: read as single bytes it
    // held no keys, and the export silently used the built-in rotation. A
    // file that is no text at all ends the export with a message and no files.
    void morvaneExportsFromEveryTextEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("text");
        const QByteArray crlf = "[Shift Schedule]\r\nNumberOfPlatoons=3\r\nDaysInRotation=3\r\n"
                                "ShiftRotation=ABC\r\nStartDate=1/1/2025\r\n";
        QByteArray lf = crlf;
        lf.replace("\r\n", "\n");
        QTest::newRow("utf-16 le, crlf") << asciiToUtf16(crlf, true) << true;
        QTest::newRow("utf-16 be, lf") << asciiToUtf16(lf, false) << true;
        QTest::newRow("utf-8 with a mark") << QByteArray("\xEF\xBB\xBF") + crlf << true;
        QTest::newRow("utf-16 without a mark") << asciiToUtf16(crlf, true).mid(2) << false;
        QTest::newRow("nul bytes") << QByteArray(crlf).replace('\n', '\0') << false;
    }
    void morvaneExportsFromEveryTextEncoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, text);
        const QString root = freshRoot("morvane-encodings");
        QDir(root).removeRecursively();
        QVERIFY(QDir().mkpath(root + QStringLiteral("/out")));
        QVERIFY(TestSupport::writeFile(root + QStringLiteral("/crew.ini"), bytes));
        QProcess p;
        p.setProcessEnvironment(freshHome(root));
        p.setWorkingDirectory(root);
        p.start(QStringLiteral(TK_MORVANE), {"--export", "--ini", "crew.ini", "--out", "out", "--from", "2025-01-01",
                                             "--to", "2025-01-10", "--format", "csv", "--scheme", "pre"});
        QVERIFY(p.waitForFinished(30000));
        const QByteArray err = p.readAllStandardError();
        const QString file = root + QStringLiteral("/out/A-Platoon.csv");
        QCOMPARE(TestSupport::readFile(root + QStringLiteral("/crew.ini")), bytes); // only read
        if (!text) {
            QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() != 0, err.constData());
            QVERIFY2(err.contains("crew.ini\" is not a text file"), err.constData());
            QVERIFY(QDir(root + QStringLiteral("/out")).isEmpty());
            return;
        }
        QVERIFY2(p.exitCode() == 0, err.constData());
        // Platoon A every third day from 1 January 2025 (1, 4, 7, 10), from
        // the standard library's calendar.
        using namespace std::chrono;
        const sys_days start = sys_days{year{2025} / January / 1};
        auto mdy = [](const Ymd &v) {
            return QStringLiteral("%1/%2/%3").arg(v.m, 2, 10, QLatin1Char('0')).arg(v.d, 2, 10, QLatin1Char('0')).arg(v.y);
        };
        QString expected = QStringLiteral("Subject,Start Date,Start Time,End Date,End Time,All Day Event,Private\r\n");
        int days = 0;
        for (sys_days d = start; d <= sys_days{year{2025} / January / 10}; d += std::chrono::days{1}) {
            if ((d - start).count() % 3 != 0)
                continue;
            ++days;
            expected += QStringLiteral("A-Plt,%1,00:00:00,%2,00:00:00,True,False\r\n")
                            .arg(mdy(fromSysDays(d)), mdy(fromSysDays(d + std::chrono::days{1})));
        }
        QCOMPARE(days, 4);
        QCOMPARE(QString::fromLatin1(TestSupport::readFile(file)), expected);
    }

    // The exporter's CSV across the end of February 2100, a century year
    // that is no leap year: duty days alternate from the start date.
    void morvaneWritesDutyDaysAcrossCenturyYear()
    {
        const QString root = freshRoot("morvane");
        QVERIFY(TestSupport::writeFile(root + QStringLiteral("/two.ini"),
                                       "[Shift Schedule]\r\nNumberOfPlatoons=2\r\nDaysInRotation=2\r\n"
                                       "ShiftRotation=AB\r\nStartDate=2/20/2100\r\n"));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/out")));
        QProcess p;
        p.setProcessEnvironment(freshHome(root));
        p.setWorkingDirectory(root);
        p.start(QStringLiteral(TK_MORVANE), {"--export", "--ini", "two.ini", "--out", "out", "--from", "2100-02-26",
                                             "--to", "2100-03-03", "--format", "csv", "--scheme", "pre"});
        QVERIFY(p.waitForFinished(30000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());

        // Expected text, day by day from the standard library's calendar.
        using namespace std::chrono;
        const sys_days start = sys_days{year{2100} / February / 20};
        auto mdy = [](const Ymd &v) {
            return QStringLiteral("%1/%2/%3").arg(v.m, 2, 10, QLatin1Char('0')).arg(v.d, 2, 10, QLatin1Char('0')).arg(v.y);
        };
        for (const char platoon : {'A', 'B'}) {
            QString expected = QStringLiteral("Subject,Start Date,Start Time,End Date,End Time,All Day Event,Private\r\n");
            for (sys_days d = sys_days{year{2100} / February / 26}; d <= sys_days{year{2100} / March / 3}; d += days{1}) {
                const char onDuty = ((d - start).count() % 2) == 0 ? 'A' : 'B';
                if (onDuty != platoon)
                    continue;
                expected += QStringLiteral("%1-Plt,%2,00:00:00,%3,00:00:00,True,False\r\n")
                                .arg(QString(QLatin1Char(platoon)), mdy(fromSysDays(d)), mdy(fromSysDays(d + days{1})));
            }
            const QString file = root + QStringLiteral("/out/%1-Platoon.csv").arg(QLatin1Char(platoon));
            QCOMPARE(QString::fromLatin1(TestSupport::readFile(file)), expected);
        }
        // The independent calendar agrees on the day count too.
        QCOMPARE(fileDays({2100, 3, 1}) - fileDays({2100, 2, 28}), 1);
    }
};

TK_TEST_CLASS(ProgramTests)
#include "tst_programs.moc"
