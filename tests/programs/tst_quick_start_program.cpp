// The README's quick start as a newcomer follows it, with the built programs
// on one virtual X display and a fresh home: the calendar is started first
// and shows its built-in example; the editor takes a preset from Presets by
// keys, asks for the day (today, proposed), the platoon on duty then and the
// crew's name, saves with Ctrl+S into the data folder's Tarnwick.ini the save
// dialog proposes, and ends with Ctrl+Q. The open calendar follows without a
// restart: a screenshot of its month shows every day in the colour of the
// platoon the rotation puts on it, worked out here from the answer. Then an
// event is typed the README's way (double-click, type over the "-", Ctrl+S in
// the messages window) and read back from the event file, Center Date is
// turned off and the window enlarged and kept with Save Settings, and the
// month printed to PDF on the same files carries its name, the crew's name
// and the event.
#include "Desktop.h"
#include "Screenshot.h"
#include "ProgramHome.h"
#include "TestSupport.h"
#include "core/DayNumbers.h"
#include "events/EventFile.h"

#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QHash>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTest>
#include <QVector>

#include <optional>

using namespace Desktop;
using ProgramHome::freshHome;
using ProgramHome::freshRoot;

namespace {

// The Kelly rotation as crews write it; the combo box's first entry for C is
// C's first day in it (the second day of the rotation).
constexpr const char KellyRotation[] = "ACABABCBC";
constexpr int KellyFirstC = 1;

} // namespace

class QuickStartProgramTests : public QObject {
    Q_OBJECT

    QString xvfb, xdotool, xwd, pdftotext;

private slots:
    void initTestCase()
    {
        xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        xwd = QStandardPaths::findExecutable(QStringLiteral("xwd"));
        pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (xvfb.isEmpty() || xdotool.isEmpty() || xwd.isEmpty() || pdftotext.isEmpty())
            QSKIP("the quick start runs on a virtual X display: install the xvfb, xdotool, x11-apps and "
                  "poppler-utils packages (scripts/common.sh lists them)");
    }

    void newcomerFollowsTheQuickStart()
    {
        const QString root = freshRoot("quick-start");
        const QString data = root + QStringLiteral("/home/.local/share/Bramholt/Tarnwick6");
        // The programs run in UTC (freshHome), and so does "today" here.
        const QDate today = QDateTime::currentDateTimeUtc().date();

        // 0. The calendar first, on nothing: its built-in example.
        ProgramOnDisplay session;
        QString error;
        QVERIFY2(session.open(xvfb, root, freshHome(root), &error), qPrintable(error));
        QProcess &tarnwick = session.program();
        QVERIFY2(session.start(QStringLiteral(TK_TARNWICK), {}, &error), qPrintable(error));
        Xdo xdo(xdotool, session.env(), tarnwick);
        const QString calendar = xdo.waitForWindow(QStringLiteral("Tarnwick"), {}, StartTimeoutMs);
        QVERIFY2(!calendar.isEmpty(), qPrintable(QStringLiteral("no calendar window; ") + ended(tarnwick, session.said())));

        // 1. Vendal on the same display: Presets > Kelly by its keys.
        QProcess vendal;
        struct Stopper {
            QProcess &p;
            ~Stopper() { stop(p); }
        } stopVendal{vendal};
        vendal.setProcessEnvironment(session.env());
        vendal.setStandardOutputFile(QProcess::nullDevice());
        vendal.setStandardErrorFile(root + QStringLiteral("/vendal.log"));
        vendal.start(QStringLiteral(TK_VENDAL), {});
        QVERIFY2(vendal.waitForStarted(ToolTimeoutMs), qPrintable(vendal.errorString()));
        const auto vendalSaid = [&] { return QString::fromLocal8Bit(TestSupport::readFile(root + QStringLiteral("/vendal.log"))); };
        Xdo keys(xdotool, session.env(), vendal);
        const QString editor = keys.waitForWindow(QStringLiteral("Vendal: Tarnwick.ini"), {}, StartTimeoutMs);
        QVERIFY2(!editor.isEmpty(), qPrintable(QStringLiteral("no editor window; windows: ") + keys.describeWindows()
                                               + QStringLiteral("; ") + ended(vendal, vendalSaid())));
        QVERIFY2(keys.focus(editor) && keys.keys({QStringLiteral("alt+p"), QStringLiteral("k")}),
                 qPrintable(keys.lastError()));
        // The day: today, proposed.
        const QString dayQuestion = keys.waitForWindow(QStringLiteral("Platoon on duty"), {}, StepTimeoutMs);
        QVERIFY2(!dayQuestion.isEmpty(), qPrintable(QStringLiteral("the preset asked nothing; windows: ")
                                                    + keys.describeWindows()));
        QVERIFY2(keys.focus(dayQuestion) && keys.keys({QStringLiteral("Return")}), qPrintable(keys.lastError()));
        // The platoon then: C, by its letter in the list.
        const QString platoonQuestion =
            keys.waitForWindow(QStringLiteral("Platoon on duty"), {dayQuestion}, StepTimeoutMs);
        QVERIFY2(!platoonQuestion.isEmpty(), qPrintable(QStringLiteral("no question for the platoon; windows: ")
                                                        + keys.describeWindows()));
        QVERIFY2(keys.focus(platoonQuestion) && keys.keys({QStringLiteral("c"), QStringLiteral("Return")}),
                 qPrintable(keys.lastError()));
        QVERIFY2(keys.waitUntilGone(QStringLiteral("Platoon on duty"), StepTimeoutMs), "the preset's question stayed open");
        // The crew's name.
        const QString nameQuestion = keys.waitForWindow(QStringLiteral("Calendar title"), {}, StepTimeoutMs);
        QVERIFY2(!nameQuestion.isEmpty(), "the preset did not ask for the crew's name");
        QVERIFY2(keys.focus(nameQuestion) && keys.type(QStringLiteral("Harbor Station"))
                     && keys.keys({QStringLiteral("Return")}),
                 qPrintable(keys.lastError()));
        QVERIFY2(keys.waitUntilGone(QStringLiteral("Calendar title"), StepTimeoutMs), "the name question stayed open");
        // Ctrl+S; the dialog proposes the data folder's Tarnwick.ini.
        QVERIFY2(keys.focus(editor) && keys.keys({QStringLiteral("ctrl+s")}), qPrintable(keys.lastError()));
        const QString saveDialog = keys.waitForWindow(QStringLiteral("Save INI File"), {}, StepTimeoutMs);
        QVERIFY2(!saveDialog.isEmpty(), qPrintable(QStringLiteral("Ctrl+S opened no save dialog; windows: ")
                                                   + keys.describeWindows()));
        QVERIFY2(keys.focus(saveDialog) && keys.keys({QStringLiteral("Return")}), qPrintable(keys.lastError()));
        QVERIFY2(keys.waitUntilGone(QStringLiteral("Save INI File"), StepTimeoutMs), "the save dialog stayed open");
        QVERIFY2(keys.focus(editor) && keys.keys({QStringLiteral("ctrl+q")}), qPrintable(keys.lastError()));
        QVERIFY2(vendal.waitForFinished(StepTimeoutMs),
                 qPrintable(QStringLiteral("Ctrl+Q did not end the editor; windows: ") + keys.describeWindows()));
        QVERIFY2(vendal.exitStatus() == QProcess::NormalExit && vendal.exitCode() == 0,
                 qPrintable(ended(vendal, vendalSaid())));

        const QString iniPath = data + QStringLiteral("/Tarnwick.ini");
        const QByteArray ini = TestSupport::readFile(iniPath);
        QCOMPARE(iniValue(ini, "ShiftRotation"), QByteArray(KellyRotation));
        QCOMPARE(iniValue(ini, "Title"), QByteArray("Harbor Station"));
        const QDate start = QDate::fromString(QString::fromLatin1(iniValue(ini, "StartDate")), QStringLiteral("M/d/yyyy"));
        QVERIFY2(start.isValid(), ini.constData());
        QCOMPARE(int(start.daysTo(today) % 9), KellyFirstC);
        // The platoon on duty on `day`, from the answer alone: today is C's first day.
        const auto platoonOn = [&](const QDate &day) {
            const int k = int(((KellyFirstC + today.daysTo(day)) % 9 + 9) % 9);
            return QLatin1Char(KellyRotation[k]);
        };
        QHash<QChar, quint32> colour;
        for (const char p : {'A', 'B', 'C'}) {
            const QByteArray name = iniValue(ini, (QByteArray(1, p) + "Plt").constData());
            const std::optional<quint32> rgb = rgbOfName(name);
            QVERIFY2(rgb, qPrintable(QStringLiteral("platoon %1 has the colour \"%2\"").arg(p).arg(QString::fromUtf8(name))));
            colour.insert(QLatin1Char(p), *rgb);
        }
        QCOMPARE(QSet<quint32>(colour.cbegin(), colour.cend()).size(), 3);

        // 2. The open calendar follows: today's cell is filled with C's colour.
        std::optional<Screenshot> shot;
        QRect todayCell;
        const QDeadlineTimer followed(StepTimeoutMs);
        do {
            shot = screenshot(xwd, session.env(), calendar, &error);
            QVERIFY2(shot, qPrintable(error));
            todayCell = shot->filled(colour.value(QLatin1Char('C')), 20);
            if (!todayCell.isEmpty())
                break;
            QTest::qWait(100);
        } while (!followed.hasExpired() && tarnwick.state() == QProcess::Running);
        QVERIFY2(!todayCell.isEmpty(),
                 qPrintable(QStringLiteral("the calendar did not take the saved schedule; windows: ")
                            + xdo.describeWindows() + QStringLiteral("; it said: ") + session.said()));
        // Every day of the month: its number in its platoon's colour, none
        // of another's. Cells are the filled rectangle plus a line each side.
        const QSize pitch = todayCell.size() + QSize(2, 2);
        for (QDate day(today.year(), today.month(), 1); day.month() == today.month(); day = day.addDays(1)) {
            const QPoint offset = cellOffset(today, day);
            const QRect cell = todayCell.translated(offset.x() * pitch.width(), offset.y() * pitch.height());
            for (const QChar p : {QLatin1Char('A'), QLatin1Char('B'), QLatin1Char('C')}) {
                const int n = shot->count(cell, colour.value(p));
                const bool expected = p == platoonOn(day);
                QVERIFY2(expected ? n >= 20 : n == 0,
                         qPrintable(QStringLiteral("%1: %2 pixels of %3's colour, %4 is on duty")
                                        .arg(day.toString(Qt::ISODate))
                                        .arg(n)
                                        .arg(p)
                                        .arg(platoonOn(day))));
            }
        }

        // 3. An event: double-click today, type over the "-", Ctrl+S there.
        const QPoint centre = todayCell.center();
        QVERIFY2(xdo.focus(calendar), qPrintable(xdo.lastError()));
        QVERIFY2(xdo.run({QStringLiteral("mousemove"), QStringLiteral("--window"), calendar,
                          QString::number(centre.x()), QString::number(centre.y()), QStringLiteral("click"),
                          QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
                          QStringLiteral("80"), QStringLiteral("1")}),
                 qPrintable(xdo.lastError()));
        const QString messages = xdo.waitForWindowStartingWith(QStringLiteral("tarnwick - 2 records"), {}, StepTimeoutMs);
        QVERIFY2(!messages.isEmpty(), qPrintable(QStringLiteral("the double-click opened no new record; windows: ")
                                                 + xdo.describeWindows() + QStringLiteral("; ")
                                                 + ended(tarnwick, session.said())));
        QVERIFY2(xdo.focus(messages) && xdo.type(QStringLiteral("Hose drill"))
                     && xdo.keys({QStringLiteral("Return"), QStringLiteral("ctrl+s")}),
                 qPrintable(xdo.lastError()));
        const QString eventPath = data + QStringLiteral("/tarnwick.cds");
        std::vector<Tarnwick::EventRecord> records;
        const QDeadlineTimer saved(StepTimeoutMs);
        do {
            records.clear();
            if (Tarnwick::EventFile::read(eventPath, records, &error) && records.size() == 2)
                break;
            QTest::qWait(100);
        } while (!saved.hasExpired());
        QVERIFY2(records.size() == 2, qPrintable(QStringLiteral("Ctrl+S did not save the event (%1 records: %2); windows: ")
                                                     .arg(records.size())
                                                     .arg(error)
                                                 + xdo.describeWindows()));
        // Both on today: the event (priority 1) sorts before the new file's
        // creation marker (priority "~"), which the typing left alone.
        QCOMPARE(Core::StDateToQDate(records[0].date), today);
        QCOMPARE(records[0].msg, QStringLiteral("Hose drill"));
        QCOMPARE(records[0].pri, QStringLiteral("1"));
        QCOMPARE(Core::StDateToQDate(records[1].date), today);
        QCOMPARE(records[1].msg, QStringLiteral("Created: tarnwick.cds"));
        QCOMPARE(records[1].pri, QStringLiteral("~"));
        // The save is confirmed in a box of the program's title: OK.
        const QString box = QStringLiteral("Tarnwick - the Firefighter Calendar");
        const QString confirmed = xdo.waitForWindow(box, {}, StepTimeoutMs);
        QVERIFY2(!confirmed.isEmpty(), qPrintable(QStringLiteral("no word of the save; windows: ") + xdo.describeWindows()));
        QVERIFY2(xdo.focus(confirmed) && xdo.keys({QStringLiteral("Return")}), qPrintable(xdo.lastError()));
        QVERIFY2(xdo.waitUntilGone(box, StepTimeoutMs), "the box of the save stayed open");
        // Close; its caption names the file and counts the records.
        QVERIFY2(xdo.focus(messages) && xdo.keys({QStringLiteral("alt+c")}), qPrintable(xdo.lastError()));
        const QDeadlineTimer closed(StepTimeoutMs);
        while (xdo.describeWindows().contains(QStringLiteral("tarnwick - ")) && !closed.hasExpired())
            QTest::qWait(100);
        QVERIFY2(!xdo.describeWindows().contains(QStringLiteral("tarnwick - ")),
                 qPrintable(QStringLiteral("the messages window stayed open; windows: ") + xdo.describeWindows()));

        // 4. Center Date off, the window enlarged, Save Settings.
        QVERIFY2(xdo.focus(calendar) && xdo.keys({QStringLiteral("alt+s"), QStringLiteral("d")}),
                 qPrintable(xdo.lastError()));
        QVERIFY2(xdo.run({QStringLiteral("windowsize"), QStringLiteral("--sync"), calendar, QStringLiteral("800"),
                          QStringLiteral("640")}),
                 qPrintable(xdo.lastError()));
        QVERIFY2(xdo.focus(calendar) && xdo.keys({QStringLiteral("alt+s"), QStringLiteral("v")}),
                 qPrintable(xdo.lastError()));
        const QDeadlineTimer kept(StepTimeoutMs);
        while (iniValue(TestSupport::readFile(iniPath), "CenterDate") != "0" && !kept.hasExpired())
            QTest::qWait(100);
        const QByteArray settings = TestSupport::readFile(iniPath);
        QVERIFY2(iniValue(settings, "CenterDate") == "0", settings.constData());
        QCOMPARE(iniValue(settings, "ShiftRotation"), QByteArray(KellyRotation));
        QVERIFY2(xdo.focus(calendar) && xdo.keys({QStringLiteral("ctrl+q")}), qPrintable(xdo.lastError()));
        QVERIFY2(tarnwick.waitForFinished(StepTimeoutMs),
                 qPrintable(QStringLiteral("Ctrl+Q did not end the calendar; windows: ") + xdo.describeWindows()));
        QVERIFY2(tarnwick.exitStatus() == QProcess::NormalExit && tarnwick.exitCode() == 0,
                 qPrintable(ended(tarnwick, session.said())));

        // 5. The month on paper, from the same files.
        const QString pdf = root + QStringLiteral("/month.pdf");
        QProcess print;
        print.setProcessEnvironment(freshHome(root));
        const QString month = today.toString(QStringLiteral("yyyy-MM"));
        print.start(QStringLiteral(TK_TARNWICK), {QStringLiteral("--print"), QStringLiteral("monthly"),
                                                  QStringLiteral("--pdf"), pdf, QStringLiteral("--from"), month,
                                                  QStringLiteral("--to"), month});
        QVERIFY2(print.waitForFinished(StartTimeoutMs), "the print job did not end");
        QVERIFY2(print.exitStatus() == QProcess::NormalExit && print.exitCode() == 0,
                 qPrintable(QString::fromLocal8Bit(print.readAllStandardError())));
        QProcess text;
        text.start(pdftotext, {pdf, QStringLiteral("-")});
        QVERIFY2(text.waitForFinished(ToolTimeoutMs) && text.exitCode() == 0, "pdftotext failed");
        const QString page = QString::fromUtf8(text.readAllStandardOutput()).simplified();
        static const char *const monthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                                 "July",    "August",   "September", "October", "November", "December"};
        const QString monthTitle = QStringLiteral("%1 %2").arg(QLatin1String(monthNames[today.month() - 1])).arg(today.year());
        for (const QString &expected : {monthTitle, QStringLiteral("Harbor Station"), QStringLiteral("Hose drill")})
            QVERIFY2(page.contains(expected), qPrintable(expected + QStringLiteral(" is not on the page: ") + page));
    }
};

TK_TEST_CLASS(QuickStartProgramTests)
#include "tst_quick_start_program.moc"
