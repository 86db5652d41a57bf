// The schedule editor writes only through its save dialog, so it is driven as
// a user drives it: on a virtual X display of its own, with keys sent by
// xdotool through File > Save As... (or Save), a path typed into the dialog and
// File > Exit. The file it leaves is compared byte for byte with texts worked
// out by hand from the file rules: which keys the editor writes, in which
// order, dates in the user's short date format (M/d/yyyy for US English),
// colours by name, and every line it does not own kept as it was.
#include "Desktop.h"
#include "ProgramHome.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace Desktop;

namespace {

const QString SaveDialogTitle = QStringLiteral("Save INI File");

// The editor's source file for every case: CRLF line ends and a
// Windows-1252 byte (0xE9) in a calendar key, as files from Windows come.
// Start date 5 March 2024 written with leading zeros; colours in odd case,
// Grey for Gray and Gold, which the editor does not know.
const QByteArray SourceFile = "; Written by hand\r\n"
                              "[Shift Schedule]\r\n"
                              "NumberOfPlatoons=4\r\n"
                              "DaysInRotation=8\r\n"
                              "ShiftRotation=AABBCCDD\r\n"
                              "StartDate=03/05/2024\r\n"
                              "\r\n"
                              "[Config]\r\n"
                              "ShowDOW=0\r\n"
                              "DateFormat=MM/dd/yyyy\r\n"
                              "Title=Caf\xE9 Rota\r\n"
                              "\r\n"
                              "[Colors]\r\n"
                              "APlt=red\r\n"
                              "AInv=White\r\n"
                              "BPlt=Gold\r\n"
                              "BInv=White\r\n"
                              "CPlt=Grey\r\n"
                              "CInv=Black\r\n"
                              "DPlt=Aqua\r\n"
                              "DInv=Black\r\n"
                              "EPlt=Olive\r\n"
                              "BkGr=Cream\r\n";

struct Save {
    enum class Command { Save, SaveAs };
    Command command = Command::SaveAs;
    QString typedPath;       // typed into the dialog; empty keeps the proposed name
    bool replaces = false;   // the dialog asks before replacing an existing file
    QString presetKey;       // chosen from the Presets menu before saving, when set
    bool firstStart = false; // started without a file name, on no schedule file
};

} // namespace

using ProgramHome::freshHome;
using ProgramHome::freshRoot;

class EditorProgramTests : public QObject {
    Q_OBJECT

    QString m_xvfb;
    QString m_xdotool;

    // Starts the editor on root/in.ini on a display of its own, saves as
    // `save` says, leaves through File > Exit and waits for the program to end.
    void saveThroughDialog(const QString &root, const Save &save)
    {
        ProgramOnDisplay session;
        QString error;
        QVERIFY2(session.open(m_xvfb, root, freshHome(root), &error), qPrintable(error));
        QProcess &vendal = session.program();
        vendal.setWorkingDirectory(root);
        QVERIFY2(session.start(QStringLiteral(TK_VENDAL),
                               save.firstStart ? QStringList() : QStringList{QStringLiteral("in.ini")}, &error),
                 qPrintable(error));
        Xdo xdo(m_xdotool, session.env(), vendal);

        const QString title = save.firstStart ? QStringLiteral("Vendal: Tarnwick.ini") : QStringLiteral("Vendal: in.ini");
        const QString window = xdo.waitForWindow(title, {}, StartTimeoutMs);
        QVERIFY2(!window.isEmpty(), qPrintable(QStringLiteral("no editor window; it said: ") + session.said()));
        if (!save.presetKey.isEmpty()) {
            QVERIFY2(xdo.focus(window), qPrintable(xdo.lastError()));
            QVERIFY2(xdo.keys({QStringLiteral("alt+p"), save.presetKey}), qPrintable(xdo.lastError()));
            // The preset asks for a day (today proposed) and the platoon on
            // duty then (the first one proposed): Return takes both.
            QStringList answered;
            for (int question = 0; question < 2; ++question) {
                const QString asked = xdo.waitForWindow(QStringLiteral("Platoon on duty"), answered, StepTimeoutMs);
                QVERIFY2(!asked.isEmpty(), qPrintable(QStringLiteral("the preset asked nothing; windows: ")
                                                      + xdo.describeWindows()));
                QVERIFY2(xdo.focus(asked), qPrintable(xdo.lastError()));
                QVERIFY2(xdo.keys({QStringLiteral("Return")}), qPrintable(xdo.lastError()));
                answered << asked;
            }
            QVERIFY2(xdo.waitUntilGone(QStringLiteral("Platoon on duty"), StepTimeoutMs),
                     "the preset's question stayed open");
            // Then the crew's name for the printed titles.
            const QString title = xdo.waitForWindow(QStringLiteral("Calendar title"), {}, StepTimeoutMs);
            QVERIFY2(!title.isEmpty(), "the preset did not ask for the crew's name");
            QVERIFY2(xdo.focus(title), qPrintable(xdo.lastError()));
            QVERIFY2(xdo.type(QStringLiteral("North Station")), qPrintable(xdo.lastError()));
            QVERIFY2(xdo.keys({QStringLiteral("Return")}), qPrintable(xdo.lastError()));
            QVERIFY2(xdo.waitUntilGone(QStringLiteral("Calendar title"), StepTimeoutMs), "the name question stayed open");
        }

        // File, then the item's access key; the open menu takes the keys
        // that follow even before the X server knows about it.
        QVERIFY2(xdo.focus(window), qPrintable(xdo.lastError()));
        QVERIFY2(xdo.keys({QStringLiteral("alt+f"),
                           save.command == Save::Command::SaveAs ? QStringLiteral("a") : QStringLiteral("s")}),
                 qPrintable(xdo.lastError()));
        const QString dialog = xdo.waitForWindow(SaveDialogTitle, {}, StepTimeoutMs);
        QVERIFY2(!dialog.isEmpty(), qPrintable(QStringLiteral("no save dialog; the editor said: ") + session.said()));
        QVERIFY2(xdo.focus(dialog), qPrintable(xdo.lastError()));
        if (!save.typedPath.isEmpty()) {
            // Select the proposal (if any) so the typed path replaces it.
            QVERIFY2(xdo.keys({QStringLiteral("ctrl+a")}), qPrintable(xdo.lastError()));
            QVERIFY2(xdo.type(save.typedPath), qPrintable(xdo.lastError()));
        }
        QVERIFY2(xdo.keys({QStringLiteral("Return")}), qPrintable(xdo.lastError()));
        if (save.replaces) {
            // The question carries the dialog's title; No is preselected.
            const QString question = xdo.waitForWindow(SaveDialogTitle, {dialog}, StepTimeoutMs);
            QVERIFY2(!question.isEmpty(), "the dialog did not ask before replacing the file");
            QVERIFY2(xdo.focus(question), qPrintable(xdo.lastError()));
            QVERIFY2(xdo.keys({QStringLiteral("alt+y")}), qPrintable(xdo.lastError()));
        }
        QVERIFY2(xdo.waitUntilGone(SaveDialogTitle, StepTimeoutMs), "the save dialog stayed open");

        // A failed save shows a message box, which keeps the program from
        // ending: the wait below fails then, naming the windows on screen.
        QVERIFY2(xdo.focus(window), qPrintable(xdo.lastError()));
        QVERIFY2(xdo.keys({QStringLiteral("alt+f"), QStringLiteral("x")}), qPrintable(xdo.lastError()));
        QVERIFY2(vendal.waitForFinished(StepTimeoutMs),
                 qPrintable(QStringLiteral("the editor did not end after File > Exit; windows: ")
                            + xdo.describeWindows()));
        QVERIFY2(vendal.exitStatus() == QProcess::NormalExit && vendal.exitCode() == 0,
                 qPrintable(QStringLiteral("the editor ended with status %1; it said: %2")
                                .arg(vendal.exitStatus() == QProcess::NormalExit ? vendal.exitCode() : -1)
                                .arg(session.said())));
    }

private slots:
    void initTestCase()
    {
        m_xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (m_xvfb.isEmpty() || m_xdotool.isEmpty())
            QSKIP("the editor is driven on a virtual X display: install the xvfb and xdotool packages "
                  "(scripts/common.sh lists them)");
    }

    // Save As... to a file that does not exist yet: it holds only the
    // editor's keys, in the order it writes them, with the values it read.
    // 4 letter platoons write the pairs A to D and no E; the colours were
    // not changed, so no BkGr or LdTr. The new file's lines end in LF and
    // each new section follows a blank line, as the profile writer lays out
    // what it adds.
    void saveAsCreatesFileWithTheEditorsKeysOnly()
    {
        const QString root = freshRoot("vendal-new");
        QVERIFY(TestSupport::writeFile(root + QStringLiteral("/in.ini"), SourceFile));
        saveThroughDialog(root, {Save::Command::SaveAs, root + QStringLiteral("/saved.ini"), false, {}, false});
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(TestSupport::readFile(root + QStringLiteral("/saved.ini")),
                 QByteArray("[Shift Schedule]\n"
                            "NumberOfPlatoons=4\n"
                            "DaysInRotation=8\n"
                            "ShiftRotation=AABBCCDD\n"
                            "StartDate=3/5/2024\n"
                            "\n"
                            "[Config]\n"
                            "DateFormat=M/d/yyyy\n"
                            "\n"
                            "[Colors]\n"
                            "APlt=Red\n"
                            "AInv=White\n"
                            "BPlt=Window\n"
                            "BInv=White\n"
                            "CPlt=Gray\n"
                            "CInv=Black\n"
                            "DPlt=Aqua\n"
                            "DInv=Black\n"));
        QCOMPARE(TestSupport::readFile(root + QStringLiteral("/in.ini")), SourceFile);
    }

    // A new user's first start: no schedule file anywhere, Presets > 24/48
    // with A on duty today and the crew's name typed, File > Save keeping
    // the proposed name. The
    // schedule file appears in the data folder the calendar reads, with the
    // three platoons in red, blue and green, A on today and a start date
    // on or before 1 January 1900 so that no earlier day lacks a platoon.
    void firstStartPresetSavesAColouredSchedule()
    {
        const QString root = freshRoot("vendal-first");
        saveThroughDialog(root, {Save::Command::Save, QString(), false, QStringLiteral("2"), true});
        if (QTest::currentTestFailed())
            return;

        const QByteArray saved = TestSupport::readFile(root + QStringLiteral("/home/.local/share/Bramholt/Tarnwick6/Tarnwick.ini"));
        const qsizetype at = saved.indexOf("StartDate=");
        QVERIFY(at > 0);
        const QByteArray startText = saved.mid(at + 10, saved.indexOf('\n', at) - at - 10);
        const QDate start = QDate::fromString(QString::fromLatin1(startText), QStringLiteral("M/d/yyyy"));
        QVERIFY2(start.isValid(), startText.constData());
        // The program runs in UTC; A is on duty on days 0, 3, 6 ... from the start.
        const QDate today = QDateTime::currentDateTimeUtc().date();
        QCOMPARE(start.daysTo(today) % 3, 0);
        QVERIFY(start <= QDate(1900, 1, 1) && start.addDays(3) > QDate(1900, 1, 1));
        QCOMPARE(saved, QByteArray("[Shift Schedule]\n"
                                   "NumberOfPlatoons=3\n"
                                   "DaysInRotation=3\n"
                                   "ShiftRotation=ABC\n"
                                   "StartDate=") + startText + QByteArray("\n"
                                                                    "\n"
                                                                    "[Config]\n"
                                                                    "DateFormat=M/d/yyyy\n"
                                                                    "Title=North Station\n"
                                                                    "WalTitle1=North Station\n"
                                                                    "WalTitle2=\n"
                                                                    "\n"
                                                                    "[Colors]\n"
                                                                    "APlt=Red\n"
                                                                    "AInv=White\n"
                                                                    "BPlt=Blue\n"
                                                                    "BInv=White\n"
                                                                    "CPlt=Green\n"
                                                                    "CInv=White\n"));
    }

    // Save As... onto another schedule file, confirming the replacement: its
    // own lines stay byte for byte (CRLF, comment, a lower-case section name,
    // blanks around a key, a Windows-1252 byte, the calendar's keys and
    // sections, BkGr and LdTr), the editor's keys take the edited file's
    // values where they stand, and the ones it lacked join the end of their
    // section, before the blank line.
    void saveAsIntoOtherFileKeepsItsOtherLines()
    {
        const QString root = freshRoot("vendal-other");
        QVERIFY(TestSupport::writeFile(root + QStringLiteral("/in.ini"), SourceFile));
        const QString target = root + QStringLiteral("/target.ini");
        QVERIFY(TestSupport::writeFile(target, "; North station\r\n"
                                               "[shift schedule]\r\n"
                                               "NumberOfPlatoons=3\r\n"
                                               "DaysInRotation=24\r\n"
                                               "ShiftRotation=ACABABABCBCACACABABCBCBC\r\n"
                                               "StartDate=12/30/1975\r\n"
                                               "\r\n"
                                               "[Config]\r\n"
                                               "ShowDOW=0\r\n"
                                               "DateFormat=d/M/yyyy\r\n"
                                               "  Title = North  Station \r\n"
                                               "WalTitle2=Caf\xE9 du Port\r\n"
                                               "FormWidth=$1F4\r\n"
                                               "\r\n"
                                               "[Fonts]\r\n"
                                               "HdrFontName=DejaVu Sans\r\n"
                                               "\r\n"
                                               "[Colors]\r\n"
                                               "BkGr=Navy\r\n"
                                               "APlt=Maroon\r\n"
                                               "EPlt=Olive\r\n"
                                               "DPlt=Teal\r\n"
                                               "LdTr=silver\r\n"
                                               "GridColor=Black\r\n"
                                               "\r\n"
                                               "[Vista]\r\n"
                                               "Transparency=220\r\n"));
        saveThroughDialog(root, {Save::Command::SaveAs, target, true, {}, false});
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(TestSupport::readFile(target), QByteArray("; North station\r\n"
                                                           "[shift schedule]\r\n"
                                                           "NumberOfPlatoons=4\r\n"
                                                           "DaysInRotation=8\r\n"
                                                           "ShiftRotation=AABBCCDD\r\n"
                                                           "StartDate=3/5/2024\r\n"
                                                           "\r\n"
                                                           "[Config]\r\n"
                                                           "ShowDOW=0\r\n"
                                                           "DateFormat=M/d/yyyy\r\n"
                                                           "  Title = North  Station \r\n"
                                                           "WalTitle2=Caf\xE9 du Port\r\n"
                                                           "FormWidth=$1F4\r\n"
                                                           "\r\n"
                                                           "[Fonts]\r\n"
                                                           "HdrFontName=DejaVu Sans\r\n"
                                                           "\r\n"
                                                           "[Colors]\r\n"
                                                           "BkGr=Navy\r\n"
                                                           "APlt=Red\r\n"
                                                           "EPlt=Olive\r\n"
                                                           "DPlt=Aqua\r\n"
                                                           "LdTr=silver\r\n"
                                                           "GridColor=Black\r\n"
                                                           "AInv=White\r\n"
                                                           "BPlt=Window\r\n"
                                                           "BInv=White\r\n"
                                                           "CPlt=Gray\r\n"
                                                           "CInv=Black\r\n"
                                                           "DInv=Black\r\n"
                                                           "\r\n"
                                                           "[Vista]\r\n"
                                                           "Transparency=220\r\n"));
        QCOMPARE(TestSupport::readFile(root + QStringLiteral("/in.ini")), SourceFile);
    }

    // Save onto the file being edited, keeping the proposed name: only the
    // values that read differently from how the editor writes them change
    // (start date, date format, colour names); EPlt (a fifth platoon) and
    // BkGr are not the editor's to write here and stay.
    void saveRewritesOwnFileInPlace()
    {
        const QString root = freshRoot("vendal-own");
        QVERIFY(TestSupport::writeFile(root + QStringLiteral("/in.ini"), SourceFile));
        saveThroughDialog(root, {Save::Command::Save, QString(), true, {}, false});
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(TestSupport::readFile(root + QStringLiteral("/in.ini")), QByteArray("; Written by hand\r\n"
                                                                                     "[Shift Schedule]\r\n"
                                                                                     "NumberOfPlatoons=4\r\n"
                                                                                     "DaysInRotation=8\r\n"
                                                                                     "ShiftRotation=AABBCCDD\r\n"
                                                                                     "StartDate=3/5/2024\r\n"
                                                                                     "\r\n"
                                                                                     "[Config]\r\n"
                                                                                     "ShowDOW=0\r\n"
                                                                                     "DateFormat=M/d/yyyy\r\n"
                                                                                     "Title=Caf\xE9 Rota\r\n"
                                                                                     "\r\n"
                                                                                     "[Colors]\r\n"
                                                                                     "APlt=Red\r\n"
                                                                                     "AInv=White\r\n"
                                                                                     "BPlt=Window\r\n"
                                                                                     "BInv=White\r\n"
                                                                                     "CPlt=Gray\r\n"
                                                                                     "CInv=Black\r\n"
                                                                                     "DPlt=Aqua\r\n"
                                                                                     "DInv=Black\r\n"
                                                                                     "EPlt=Olive\r\n"
                                                                                     "BkGr=Cream\r\n"));
    }
};

TK_TEST_CLASS(EditorProgramTests)
#include "tst_editor_program.moc"
