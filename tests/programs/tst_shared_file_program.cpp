// One event file, two calendars and the command line, as users share it: a
// calendar is open on the file while `tarnwick --import-ics` adds eighteen
// events and a second calendar adds one and saves; the first then adds one
// and is left through File > Exit. Its end write keeps all of them and says
// that another program had changed the file. Driven on a virtual X display.
#include "Desktop.h"
#include "ProgramHome.h"
#include "TestSupport.h"
#include "events/EventFile.h"

#include <QDate>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace Desktop;
using namespace Tarnwick;
using ProgramHome::freshHome;
using ProgramHome::freshRoot;

namespace {

// The messages as "M/D message", in file order.
QStringList onDisk(const QString &path)
{
    std::vector<EventRecord> records;
    QString error;
    if (!EventFile::read(path, records, &error))
        return {error};
    QStringList out;
    for (const EventRecord &r : records) {
        const QDate d = Core::StDateToQDate(r.date);
        out << QStringLiteral("%1/%2 %3").arg(d.month()).arg(d.day()).arg(r.msg);
    }
    return out;
}

// The events a user types into a messages window whose editor is on a row:
// Insert adds an empty record and opens its date; Tab moves to the message,
// then to the priority; Return posts it.
QString insertRecord(Xdo &xdo, const QString &date, const QString &message)
{
    if (!xdo.keys({QStringLiteral("F2"), QStringLiteral("Insert")}) || !xdo.type(date)
        || !xdo.keys({QStringLiteral("Tab")}) || !xdo.type(message) || !xdo.keys({QStringLiteral("Tab")})
        || !xdo.type(QStringLiteral("1")) || !xdo.keys({QStringLiteral("Return")}))
        return xdo.lastError();
    return QString();
}

QString caption(int records) { return QStringLiteral("events - %1 records (edit)").arg(records); }

} // namespace

class SharedFileProgramTests : public QObject {
    Q_OBJECT

    QString m_xvfb;
    QString m_xdotool;

private slots:
    void initTestCase()
    {
        m_xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (m_xvfb.isEmpty() || m_xdotool.isEmpty())
            QSKIP("the calendars are driven on a virtual X display: install the xvfb and xdotool packages "
                  "(scripts/common.sh lists them)");
    }

    void twoCalendarsAndAnImportKeepEveryEvent()
    {
        const QString root = freshRoot("shared-file");
        const QString file = root + QStringLiteral("/events.cds");
        const QStringList start = {QStringLiteral("1/2 Created: events.cds"), QStringLiteral("3/3 Drill"),
                                   QStringLiteral("3/15 Crew meeting"), QStringLiteral("3/28 Hose test")};
        {
            auto at = [](int m, int d) { return Core::QDateToStDate(QDate(2025, m, d)); };
            QString error;
            QVERIFY2(EventFile::write(file,
                                      {{at(1, 2), QStringLiteral("Created: events.cds"), QStringLiteral("~"), false},
                                       {at(3, 3), QStringLiteral("Drill"), QStringLiteral("1"), std::nullopt},
                                       {at(3, 15), QStringLiteral("Crew meeting"), QStringLiteral("1"), std::nullopt},
                                       {at(3, 28), QStringLiteral("Hose test"), QStringLiteral("1"), std::nullopt}},
                                      EvtRptName, &error),
                     qPrintable(error));
        }
        QCOMPARE(onDisk(file), start);
        // Eighteen days of pump checks from 1 April.
        const QString ics = root + QStringLiteral("/pumps.ics");
        QVERIFY(TestSupport::writeFile(ics, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
                                            "BEGIN:VEVENT\r\nUID:pump@test\r\nDTSTAMP:20250101T000000Z\r\n"
                                            "DTSTART;VALUE=DATE:20250401\r\nSUMMARY:Pump check\r\n"
                                            "RRULE:FREQ=DAILY;COUNT=18\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"));
        const QStringList onCalendar = {QStringLiteral("/D") + file, QStringLiteral("3/15/2025")};

        ProgramOnDisplay session;
        QString error;
        QVERIFY2(session.open(m_xvfb, root, freshHome(root), &error), qPrintable(error));
        QProcess &first = session.program();
        first.setWorkingDirectory(root);
        QVERIFY2(session.start(QStringLiteral(TK_TARNWICK), onCalendar, &error), qPrintable(error));
        Xdo xdo(m_xdotool, session.env(), first);
        const QString firstWindow = xdo.waitForWindow(QStringLiteral("Tarnwick"), {}, StartTimeoutMs);
        QVERIFY2(!firstWindow.isEmpty(), qPrintable(QStringLiteral("no calendar window; ")
                                                    + ended(first, session.said())));
        QVERIFY2(xdo.focus(firstWindow) && xdo.keys({QStringLiteral("alt+e"), QStringLiteral("m")}),
                 qPrintable(xdo.lastError()));
        const QString firstMessages = xdo.waitForWindow(caption(4), {}, StepTimeoutMs);
        QVERIFY2(!firstMessages.isEmpty(), qPrintable(QStringLiteral("no messages window; windows: ")
                                                      + xdo.describeWindows()));
        // It adds one and keeps it unsaved: the other programs' saves are
        // not read over it, they come in when it writes.
        QVERIFY2(xdo.focus(firstMessages), qPrintable(xdo.lastError()));
        QString step = insertRecord(xdo, QStringLiteral("3/21/2025"), QStringLiteral("Ladder test"));
        QVERIFY2(step.isEmpty(), qPrintable(step));
        QVERIFY2(!xdo.waitForWindow(caption(5), {}, StepTimeoutMs).isEmpty(),
                 qPrintable(QStringLiteral("the first calendar took no record; windows: ") + xdo.describeWindows()));

        // The import, while the first calendar has the file open.
        {
            QProcess import;
            import.setProcessEnvironment(freshHome(root));
            import.start(QStringLiteral(TK_TARNWICK),
                         {QStringLiteral("--import-ics"), ics, QStringLiteral("--events"), file,
                          QStringLiteral("--from"), QStringLiteral("2025-01-01"), QStringLiteral("--to"),
                          QStringLiteral("2025-12-31")});
            QVERIFY(import.waitForFinished(StepTimeoutMs));
            QVERIFY2(import.exitStatus() == QProcess::NormalExit && import.exitCode() == 0,
                     qPrintable(ended(import, QString::fromLocal8Bit(import.readAllStandardError()))));
            QCOMPARE(onDisk(file).size(), 22);
        }

        // The second calendar opens the file with the import in it, adds an
        // event and saves.
        QProcess second;
        second.setProcessEnvironment(session.env());
        second.setWorkingDirectory(root);
        second.setStandardOutputFile(QProcess::nullDevice());
        second.setStandardErrorFile(root + QStringLiteral("/second.log"));
        second.start(QStringLiteral(TK_TARNWICK), onCalendar);
        QVERIFY(second.waitForStarted(ToolTimeoutMs));
        auto secondSaid = [&] {
            return ended(second, QString::fromLocal8Bit(TestSupport::readFile(root + QStringLiteral("/second.log"))));
        };
        Xdo xdo2(m_xdotool, session.env(), second);
        const QString secondWindow = xdo2.waitForWindow(QStringLiteral("Tarnwick"), {firstWindow}, StartTimeoutMs);
        QVERIFY2(!secondWindow.isEmpty(), qPrintable(QStringLiteral("no second calendar window; ") + secondSaid()));
        QVERIFY2(xdo2.focus(secondWindow) && xdo2.keys({QStringLiteral("alt+e"), QStringLiteral("m")}),
                 qPrintable(xdo2.lastError()));
        const QString secondMessages = xdo2.waitForWindow(caption(22), {}, StepTimeoutMs);
        QVERIFY2(!secondMessages.isEmpty(), qPrintable(QStringLiteral("no second messages window; windows: ")
                                                       + xdo2.describeWindows()));
        QVERIFY2(xdo2.focus(secondMessages), qPrintable(xdo2.lastError()));
        step = insertRecord(xdo2, QStringLiteral("3/20/2025"), QStringLiteral("Hydrant check"));
        QVERIFY2(step.isEmpty(), qPrintable(step));
        QVERIFY2(!xdo2.waitForWindow(caption(23), {}, StepTimeoutMs).isEmpty(),
                 qPrintable(QStringLiteral("the second calendar took no record; windows: ") + xdo2.describeWindows()));
        QVERIFY2(xdo2.focus(secondWindow) && xdo2.keys({QStringLiteral("alt+f"), QStringLiteral("s")}),
                 qPrintable(xdo2.lastError()));
        QStringList answered;
        const QString savedBox = xdo2.waitForWindowStartingWith(QStringLiteral("Tarnwick - "), answered, StepTimeoutMs);
        QVERIFY2(!savedBox.isEmpty(), qPrintable(QStringLiteral("no saved message; windows: ") + xdo2.describeWindows()));
        answered << savedBox;
        QVERIFY2(xdo2.focus(savedBox) && xdo2.keys({QStringLiteral("Return")}), qPrintable(xdo2.lastError()));
        QCOMPARE(onDisk(file).size(), 23);

        // The first calendar, which read the file before both and holds an
        // unsaved event since, ends.
        QVERIFY2(xdo.focus(firstWindow) && xdo.keys({QStringLiteral("alt+f"), QStringLiteral("x")}),
                 qPrintable(xdo.lastError()));
        // It says that another program had changed the file.
        const QString takenBox = xdo.waitForWindowStartingWith(QStringLiteral("Tarnwick - "), answered, StepTimeoutMs);
        QVERIFY2(!takenBox.isEmpty(), qPrintable(QStringLiteral("no message of what came in; windows: ")
                                                 + xdo.describeWindows() + QStringLiteral("; ")
                                                 + ended(first, session.said())));
        QVERIFY2(xdo.focus(takenBox) && xdo.keys({QStringLiteral("Return")}), qPrintable(xdo.lastError()));
        QVERIFY2(first.waitForFinished(StepTimeoutMs),
                 qPrintable(QStringLiteral("the first calendar did not end; windows: ") + xdo.describeWindows()));
        QVERIFY2(first.exitStatus() == QProcess::NormalExit && first.exitCode() == 0,
                 qPrintable(ended(first, session.said())));

        QStringList expected = start;
        expected.insert(3, QStringLiteral("3/20 Hydrant check"));
        expected.insert(4, QStringLiteral("3/21 Ladder test"));
        for (int d = 1; d <= 18; ++d)
            expected << QStringLiteral("4/%1 Pump check").arg(d);
        QCOMPARE(onDisk(file), expected);

        // The second calendar has nothing unsaved: its end writes nothing.
        const QByteArray written = TestSupport::readFile(file);
        QVERIFY2(xdo2.focus(secondWindow) && xdo2.keys({QStringLiteral("alt+f"), QStringLiteral("x")}),
                 qPrintable(xdo2.lastError()));
        QVERIFY2(second.waitForFinished(StepTimeoutMs), qPrintable(secondSaid()));
        QVERIFY2(second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0, qPrintable(secondSaid()));
        QCOMPARE(TestSupport::readFile(file), written);
        QCOMPARE(QDir(root).entryList({QStringLiteral("events*")}, QDir::Files | QDir::Hidden),
                 QStringList({QStringLiteral("events.cds")}));
    }
};

TK_TEST_CLASS(SharedFileProgramTests)
#include "tst_shared_file_program.moc"
