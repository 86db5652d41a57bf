// A schedule file saved by another program while the calendar runs, in the
// built program on a virtual X display: the schedule file is replaced by a
// rename, as the editor saves it, and the open window takes it (its size
// follows the file's) without a question, since nothing was changed in it;
// its Save Settings afterwards keeps the other program's rotation.
#include "Desktop.h"
#include "ProgramHome.h"
#include "TestSupport.h"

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
QByteArray scheduleText(const char *rotation, int days, int width, int height)
{
    return QByteArray("[Shift Schedule]\nNumberOfPlatoons=3\nDaysInRotation=") + QByteArray::number(days)
        + "\nShiftRotation=" + rotation + "\nStartDate=1/1/2025\n[Config]\nFormWidth=" + QByteArray::number(width)
        + "\nFormHeight=" + QByteArray::number(height) + "\n";
}

// The window's size as the display has it; empty when it cannot be had.
QSize windowSize(Xdo &xdo, const QString &window)
{
    QByteArray out;
    if (!xdo.run({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}, &out))
        return {};
    const QString text = QString::fromLatin1(out);
    const auto value = [&](const char *key) {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("%1=(\\d+)").arg(QLatin1String(key))).match(text);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    return QSize(value("WIDTH"), value("HEIGHT"));
}
} // namespace

class WatchProgramTests : public QObject {
    Q_OBJECT

private slots:
    void scheduleSavedElsewhereIsTaken()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xvfb.isEmpty() || xdotool.isEmpty())
            QSKIP("the calendar is driven on a virtual X display: install the xvfb and xdotool packages "
                  "(scripts/common.sh lists them)");
        const QString root = freshRoot("watch-tarnwick");
        const QString ini = root + QStringLiteral("/crew.ini");
        QVERIFY(TestSupport::writeFile(ini, scheduleText("ACABABABCBCACACABABCBCBC", 24, 420, 390)));

        ProgramOnDisplay session;
        QString error;
        QVERIFY2(session.open(xvfb, root, freshHome(root), &error), qPrintable(error));
        QProcess &tarnwick = session.program();
        QVERIFY2(session.start(QStringLiteral(TK_TARNWICK), {QStringLiteral("/I") + ini}, &error), qPrintable(error));
        Xdo xdo(xdotool, session.env(), tarnwick);
        const QString window = xdo.waitForWindow(QStringLiteral("Tarnwick: crew"), {}, StartTimeoutMs);
        QVERIFY2(!window.isEmpty(), qPrintable(QStringLiteral("no calendar window; it said: ") + session.said()));
        QCOMPARE(windowSize(xdo, window), QSize(420, 390));

        // Saved by another program: a temporary file renamed over it.
        const QByteArray theirs = scheduleText("ABC", 3, 520, 450);
        const QString temporary = ini + QStringLiteral(".tmp");
        QVERIFY(TestSupport::writeFile(temporary, theirs));
        QCOMPARE(std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(ini).constData()), 0);
        const QDeadlineTimer deadline(StepTimeoutMs);
        while (windowSize(xdo, window) != QSize(520, 450) && !deadline.hasExpired()
               && tarnwick.state() == QProcess::Running)
            QTest::qWait(100);
        QVERIFY2(windowSize(xdo, window) == QSize(520, 450),
                 qPrintable(QStringLiteral("the window did not take the new file; windows: ")
                            + xdo.describeWindows() + QStringLiteral("; it said: ") + session.said()));

        // Nothing was asked, and Save Settings writes its keys into that file.
        QVERIFY2(xdo.focus(window), qPrintable(xdo.lastError()));
        QVERIFY2(xdo.keys({QStringLiteral("alt+s"), QStringLiteral("v")}), qPrintable(xdo.lastError()));
        const QDeadlineTimer saved(StepTimeoutMs);
        while (TestSupport::readFile(ini) == theirs && !saved.hasExpired())
            QTest::qWait(100);
        const QByteArray written = TestSupport::readFile(ini);
        QVERIFY2(written.startsWith("[Shift Schedule]\nNumberOfPlatoons=3\nDaysInRotation=3\nShiftRotation=ABC\n"
                                    "StartDate=1/1/2025\n[Config]\nFormWidth=520\nFormHeight=450\n"),
                 written.constData());
        QVERIFY2(written.contains("CenterDate="), written.constData());
        QVERIFY2(xdo.focus(window), qPrintable(xdo.lastError()));
        QVERIFY2(xdo.keys({QStringLiteral("alt+f"), QStringLiteral("x")}), qPrintable(xdo.lastError()));
        QVERIFY2(tarnwick.waitForFinished(StepTimeoutMs),
                 qPrintable(QStringLiteral("the calendar did not end; windows: ") + xdo.describeWindows()));
        QVERIFY2(tarnwick.exitStatus() == QProcess::NormalExit && tarnwick.exitCode() == 0,
                 qPrintable(QStringLiteral("exit status %1; it said: %2").arg(tarnwick.exitCode()).arg(session.said())));
    }
};

TK_TEST_CLASS(WatchProgramTests)
#include "tst_watch_program.moc"
