// The calendar's Settings > Save Settings as a user reaches it, in the built
// program on a virtual X display: the schedule file afterwards holds exactly
// the bytes worked out here by hand (its keys replaced in place or added to
// their sections, every other line kept), and the per-user store gets the
// wallet margins that are not 0.
#include "Desktop.h"
#include "ProgramHome.h"
#include "SavedSettingsText.h"
#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

using namespace Desktop;
using ProgramHome::freshHome;
using ProgramHome::freshRoot;

// Runs the calendar as a separate process and judges it only by the two files it leaves behind.
// The one test seeds a schedule file, opens a display session in a fresh home, starts the program
// on that file, sends the menu keys, waits for the file to change, closes the program by its menu
// and compares bytes. The order matters: the display must be open before the program starts, and
// both files are compared after the process has ended.
class SettingsProgramTests : public QObject {
    Q_OBJECT

private slots:
    void saveSettingsWritesTheScheduleFileAndTheStore()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xvfb.isEmpty() || xdotool.isEmpty())
            QSKIP("the calendar is driven on a virtual X display: install the xvfb and xdotool packages "
                  "(scripts/common.sh lists them)");
        const QString root = freshRoot("settings-tarnwick");
        const QString ini = root + QStringLiteral("/crew.ini");
        // The values mix keys that the save also knows, such as ShowGrid=0 and WalPortTop=12, with
        // a comment and an Unknown key that must come through untouched. WalPortTop is the one
        // wallet margin set here, which decides what the per-user store may hold at the end.
        const QByteArray original =
            "; crew B schedule\r\n"
            "[Shift Schedule]\r\nNumberOfPlatoons=3\r\nDaysInRotation=24\r\nShiftRotation=ACABABABCBCACACABABCBCBC\r\n"
            "StartDate=12/30/1975\r\n"
            "[Config]\r\nFormWidth=420\r\nFormHeight=390\r\nShowGrid=0\r\nTitle=Station 9\r\nWalPortTop=12\r\n"
            "Unknown=keep me\r\n"
            "[Colors]\r\nAPlt=Maroon\r\n"
            "[Vista]\r\nAlphaBlend=0\r\nTransparency=230\r\n";
        QVERIFY(TestSupport::writeFile(ini, original));

        ProgramOnDisplay session;
        QString error;
        QVERIFY2(session.open(xvfb, root, freshHome(root), &error), qPrintable(error));
        QProcess &tarnwick = session.program();
        // The switch and the path form a single argument, "/I" directly followed by the file name.
        QVERIFY2(session.start(QStringLiteral(TK_TARNWICK), {QStringLiteral("/I") + ini}, &error), qPrintable(error));
        Xdo xdo(xdotool, session.env(), tarnwick);
        const QString window = xdo.waitForWindow(QStringLiteral("Tarnwick: crew"), {}, StartTimeoutMs);
        QVERIFY2(!window.isEmpty(),
                 qPrintable(QStringLiteral("no calendar window; it said: ") + session.said()));
        QVERIFY2(xdo.focus(window), qPrintable(xdo.lastError()));
        QVERIFY2(xdo.keys({QStringLiteral("alt+s"), QStringLiteral("v")}), qPrintable(xdo.lastError()));
        // The save happens in another process that sends no signal when it is done, so the test
        // looks every 100 ms for changed bytes. If the deadline passes, the loop simply ends and
        // the comparison further down reports the unchanged file.
        const QDeadlineTimer deadline(StepTimeoutMs);
        while (TestSupport::readFile(ini) == original && !deadline.hasExpired())
            QThread::msleep(100);
        QVERIFY2(xdo.focus(window), qPrintable(xdo.lastError()));
        QVERIFY2(xdo.keys({QStringLiteral("alt+f"), QStringLiteral("x")}), qPrintable(xdo.lastError()));
        QVERIFY2(tarnwick.waitForFinished(StepTimeoutMs),
                 qPrintable(QStringLiteral("the calendar did not end; windows: ") + xdo.describeWindows()));
        QVERIFY2(tarnwick.exitStatus() == QProcess::NormalExit && tarnwick.exitCode() == 0,
                 qPrintable(QStringLiteral("exit status %1; it said: %2").arg(tarnwick.exitCode()).arg(session.said())));

        QCOMPARE(TestSupport::readFile(ini),
                 QByteArray("; crew B schedule\r\n"
                            "[Shift Schedule]\r\nNumberOfPlatoons=3\r\nDaysInRotation=24\r\n"
                            "ShiftRotation=ACABABABCBCACACABABCBCBC\r\nStartDate=12/30/1975\r\n"
                            "[Config]\r\nFormWidth=420\r\nFormHeight=390\r\nShowGrid=0\r\nTitle=Station 9\r\n"
                            "WalPortTop=12\r\nUnknown=keep me\r\n")
                     + SavedSettingsText::defaultConfigKeys("\r\n")
                     + "[Colors]\r\nAPlt=Maroon\r\n[Vista]\r\nAlphaBlend=0\r\nTransparency=230\r\n"
                     + SavedSettingsText::addedImagesAndFonts("\r\n"));
        // Read after the process has ended, like the schedule file above. The exact text also
        // proves that no margin of 0 was stored.
        QCOMPARE(TestSupport::readFile(root + QStringLiteral("/home/.config/Bramholt/Tarnwick.conf")),
                 QByteArray("[General]\nWalPortTop=12\n"));
    }
};

TK_TEST_CLASS(SettingsProgramTests)
#include "tst_settings_program.moc"
