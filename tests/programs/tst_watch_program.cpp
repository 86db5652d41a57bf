// Files saved by another program while the calendar runs, in the built
// program on a virtual X display. The schedule file is replaced by a rename,
// as the editor saves it, and the open window takes it (its size follows the
// file's) without a question, since nothing was changed in it; its Save
// Settings afterwards keeps the other program's rotation. The event file
// saved by another program is read again by a calendar with nothing unsaved:
// its messages window follows, and its end writes nothing.
#include "Desktop.h"
#include "ProgramHome.h"
#include "TestSupport.h"
#include "events/EventFile.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>

using namespace Desktop;
using ProgramHome::freshHome;
using ProgramHome::freshRoot;

namespace {
// Builds the whole text of a schedule file. The form size goes in with the rotation because it can
// be measured from outside the program, so a test can tell which file the window has taken. Both
// callers' day counts equal the number of letters, 24 or 3. The order of the keys matters: the
// check after Save Settings compares the start of the file with this same layout.
QByteArray scheduleText(const char *rotation, int days, int width, int height)
{
    // The first literal is wrapped in a QByteArray because two plain string literals cannot be
    // added with +; the later pieces are then appended to it.
    return QByteArray("[Shift Schedule]\nNumberOfPlatoons=3\nDaysInRotation=") + QByteArray::number(days)
        + "\nShiftRotation=" + rotation + "\nStartDate=1/1/2025\n[Config]\nFormWidth=" + QByteArray::number(width)
        + "\nFormHeight=" + QByteArray::number(height) + "\n";
}

// The window's size as the display has it; empty when it cannot be had.
QSize windowSize(Xdo &xdo, const QString &window)
{
    // The shell form prints one NAME=value pair a line, so WIDTH=420 and HEIGHT=390 become
    // QSize(420, 390).
    QByteArray out;
    if (!xdo.run({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}, &out))
        return {};
    const QString text = QString::fromLatin1(out);
    // Gives -1 for a key that is not in the output, so an incomplete answer cannot equal a size
    // the tests wait for.
    const auto value = [&](const char *key) {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("%1=(\\d+)").arg(QLatin1String(key))).match(text);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    return QSize(value("WIDTH"), value("HEIGHT"));
}
} // namespace

// Drives the built calendar from outside, through key strokes, window titles and sizes, and the
// bytes of its files. Each test makes its own root folder, home and display session, so the two
// tests share no more than the paths of the two tools found at the start.
class WatchProgramTests : public QObject {
    Q_OBJECT

    QString xvfb, xdotool;

private slots:
    // Qt Test runs this once before the tests, and a skip here skips them all, so they can use
    // both paths unchecked.
    void initTestCase()
    {
        xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xvfb.isEmpty() || xdotool.isEmpty())
            QSKIP("the calendar is driven on a virtual X display: install the xvfb and xdotool packages "
                  "(scripts/common.sh lists them)");
    }

    // The two versions of the file differ in rotation and in size: the size shows that the window
    // has taken the new one, the rotation that a later save does not bring the old one back.
    void scheduleSavedElsewhereIsTaken()
    {
        const QString root = freshRoot("watch-tarnwick");
        const QString ini = root + QStringLiteral("/crew.ini");
        QVERIFY(TestSupport::writeFile(ini, scheduleText("ACABABABCBCACACABABCBCBC", 24, 420, 390)));

        // The display is opened first, then the program started, then Xdo made from the session's
        // environment and process. Being declared later, Xdo is also destroyed before the session
        // it was made from.
        ProgramOnDisplay session;
        QString error;
        QVERIFY2(session.open(xvfb, root, freshHome(root), &error), qPrintable(error));
        QProcess &tarnwick = session.program();
        QVERIFY2(session.start(QStringLiteral(TK_TARNWICK), {QStringLiteral("/I") + ini}, &error), qPrintable(error));
        Xdo xdo(xdotool, session.env(), tarnwick);
        const QString window = xdo.waitForWindow(QStringLiteral("Tarnwick: crew"), {}, StartTimeoutMs);
        QVERIFY2(!window.isEmpty(), qPrintable(QStringLiteral("no calendar window; it said: ") + session.said()));
        // The starting size has to be seen first; otherwise 520 by 450 further down would not
        // prove a change.
        QCOMPARE(windowSize(xdo, window), QSize(420, 390));

        // Saved by another program: a temporary file renamed over it.
        const QByteArray theirs = scheduleText("ABC", 3, 520, 450);
        // The temporary file lies beside the target because a rename cannot cross file systems.
        const QString temporary = ini + QStringLiteral(".tmp");
        QVERIFY(TestSupport::writeFile(temporary, theirs));
        // std::rename replaces an existing target on POSIX systems, where QFile::rename would
        // refuse. The path then names a different file, not the old one with new contents.
        QCOMPARE(std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(ini).constData()), 0);
        const QDeadlineTimer deadline(StepTimeoutMs);
        // Ends on the new size, on the time limit or when the program is gone, so a crash does not
        // cost the full wait.
        while (windowSize(xdo, window) != QSize(520, 450) && !deadline.hasExpired()
               && tarnwick.state() == QProcess::Running)
            QTest::qWait(100);
        // Measured again because the loop may have ended for any of its three reasons.
        QVERIFY2(windowSize(xdo, window) == QSize(520, 450),
                 qPrintable(QStringLiteral("the window did not take the new file; windows: ")
                            + xdo.describeWindows() + QStringLiteral("; it said: ") + session.said()));

        // Nothing was asked, and Save Settings writes its keys into that file.
        QVERIFY2(xdo.focus(window), qPrintable(xdo.lastError()));
        QVERIFY2(xdo.keys({QStringLiteral("alt+s"), QStringLiteral("v")}), qPrintable(xdo.lastError()));
        const QDeadlineTimer saved(StepTimeoutMs);
        // The keys are sent before the save is done, so the file is polled until it differs from
        // what the other program wrote.
        while (TestSupport::readFile(ini) == theirs && !saved.hasExpired())
            QTest::qWait(100);
        const QByteArray written = TestSupport::readFile(ini);
        // The old file's 24 days or its 420 by 390 here would mean that the calendar had written
        // back what it read at the start.
        QVERIFY2(written.startsWith("[Shift Schedule]\nNumberOfPlatoons=3\nDaysInRotation=3\nShiftRotation=ABC\n"
                                    "StartDate=1/1/2025\n[Config]\nFormWidth=520\nFormHeight=450\n"),
                 written.constData());
        // This proves that a save took place: the other program's text already passes the check
        // above, but it has no CenterDate key.
        QVERIFY2(written.contains("CenterDate="), written.constData());
        QVERIFY2(xdo.focus(window), qPrintable(xdo.lastError()));
        QVERIFY2(xdo.keys({QStringLiteral("alt+f"), QStringLiteral("x")}), qPrintable(xdo.lastError()));
        QVERIFY2(tarnwick.waitForFinished(StepTimeoutMs),
                 qPrintable(QStringLiteral("the calendar did not end; windows: ") + xdo.describeWindows()));
        // The exit code means something only after a normal exit, so both are checked.
        QVERIFY2(tarnwick.exitStatus() == QProcess::NormalExit && tarnwick.exitCode() == 0,
                 qPrintable(QStringLiteral("exit status %1; it said: %2").arg(tarnwick.exitCode()).arg(session.said())));
    }

    // The messages window shows its record count in its title, so the title going from 2 to 4
    // records shows that the file was read again.
    void eventFileSavedElsewhereIsRead()
    {
        const QString root = freshRoot("watch-events");
        const QString ini = root + QStringLiteral("/crew.ini");
        QVERIFY(TestSupport::writeFile(ini, scheduleText("ABC", 3, 420, 390)));
        const QString file = root + QStringLiteral("/events.cds");
        auto at = [](int m, int d) { return Core::QDateToStDate(QDate(2025, m, d)); };
        // The "Created" record counts too, which is why the first title expected has 2 records and
        // not 1.
        std::vector<Tarnwick::EventRecord> records{
            {at(1, 2), QStringLiteral("Created: events.cds"), QStringLiteral("~"), false},
            {at(3, 3), QStringLiteral("Drill"), QStringLiteral("1"), std::nullopt}};
        QString error;
        QVERIFY2(Tarnwick::EventFile::write(file, records, Tarnwick::EvtRptName, &error), qPrintable(error));

        ProgramOnDisplay session;
        QVERIFY2(session.open(xvfb, root, freshHome(root), &error), qPrintable(error));
        QProcess &tarnwick = session.program();
        QVERIFY2(session.start(QStringLiteral(TK_TARNWICK),
                               {QStringLiteral("/D") + file, QStringLiteral("/I") + ini, QStringLiteral("3/15/2025")},
                               &error),
                 qPrintable(error));
        Xdo xdo(xdotool, session.env(), tarnwick);
        const QString window = xdo.waitForWindow(QStringLiteral("Tarnwick: crew"), {}, StartTimeoutMs);
        QVERIFY2(!window.isEmpty(), qPrintable(QStringLiteral("no calendar window; it said: ") + session.said()));
        QVERIFY2(xdo.focus(window) && xdo.keys({QStringLiteral("alt+e"), QStringLiteral("m")}),
                 qPrintable(xdo.lastError()));
        const auto caption = [](int n) { return QStringLiteral("events - %1 records (edit)").arg(n); };
        QVERIFY2(!xdo.waitForWindow(caption(2), {}, StepTimeoutMs).isEmpty(),
                 qPrintable(QStringLiteral("no messages window; windows: ") + xdo.describeWindows()));

        // Another program adds two events and saves (a temporary file renamed over it).
        records.push_back({at(3, 20), QStringLiteral("Hydrant check"), QStringLiteral("1"), std::nullopt});
        records.push_back({at(3, 21), QStringLiteral("Ladder test"), QStringLiteral("1"), std::nullopt});
        QVERIFY2(Tarnwick::EventFile::write(file, records, Tarnwick::EvtRptName, &error), qPrintable(error));
        // Taken right after the write, as the bytes the file must still hold once the calendar has
        // ended.
        const QByteArray theirs = TestSupport::readFile(file);
        QVERIFY2(!xdo.waitForWindow(caption(4), {}, StepTimeoutMs).isEmpty(),
                 qPrintable(QStringLiteral("the messages window did not follow the file; windows: ")
                            + xdo.describeWindows()));

        // Nothing unsaved: the end neither writes nor says anything.
        QVERIFY2(xdo.focus(window) && xdo.keys({QStringLiteral("alt+f"), QStringLiteral("x")}),
                 qPrintable(xdo.lastError()));
        // A question about unsaved changes would keep the program running past this limit.
        QVERIFY2(tarnwick.waitForFinished(StepTimeoutMs),
                 qPrintable(QStringLiteral("the calendar did not end; windows: ") + xdo.describeWindows()));
        QVERIFY2(tarnwick.exitStatus() == QProcess::NormalExit && tarnwick.exitCode() == 0,
                 qPrintable(QStringLiteral("exit status %1; it said: %2").arg(tarnwick.exitCode()).arg(session.said())));
        // Compares bytes, not records, so a save of the same events in a different form would show
        // as well.
        QCOMPARE(TestSupport::readFile(file), theirs);
    }
};

// The moc output is included below because a class with Q_OBJECT is defined in this .cpp file and
// not in a header.
TK_TEST_CLASS(WatchProgramTests)
#include "tst_watch_program.moc"
