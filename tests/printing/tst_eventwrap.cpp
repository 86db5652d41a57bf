// Long events on paper: wrapped between words over the lines a day cell has,
// cut only on its last line, on the recording canvas at exact boundaries and
// in a page the built program writes, read back with poppler's tools.
#include "PrintFixture.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "events/EventFile.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

using namespace Core;

using namespace Tarnwick;

namespace {

using namespace PrintTests;




} // namespace

class EventWrapTests : public QObject {
    Q_OBJECT

private slots:
    // The fixture's plain measure: event characters 51 wide, lines 83 apart
    // from the day number's 250; a line fits whole when its width and Skoshi
    // (2) are at most the cell's width, and every line starts with two blanks.
    // A cell 665 wide holds 13 characters (663 + 2), 664 only 12; a cell 417
    // high has lines at 250 and 333 (333 + 83 < 417), 416 only the first.
    void wrapsAtExactBoundaries_data()
    {
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<int>("colW");
        QTest::addColumn<int>("rowH");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("lines");
        const QString twoLines = QStringLiteral("ABCDEFGHIJK LMNOPQRSTUV");
        QTest::newRow("fills two lines exactly") << true << 665 << 417 << QStringList{twoLines}
                                                 << QStringList{"  ABCDEFGHIJK", "  LMNOPQRSTUV"};
        QTest::newRow("a pixel less high: cut on the one line")
            << true << 665 << 416 << QStringList{twoLines} << QStringList{"  ABCDEFGH..."};
        QTest::newRow("a pixel narrower: the longer word broken, the rest cut")
            << true << 664 << 417 << QStringList{twoLines} << QStringList{"  ABCDEFGHIJ", "  K LMNOP..."};
        QTest::newRow("exactly one line wide stays whole")
            << true << 665 << 417 << QStringList{"ABCDEFGHIJK"} << QStringList{"  ABCDEFGHIJK"};
        QTest::newRow("a pixel too wide goes on") << true << 664 << 417 << QStringList{"ABCDEFGHIJK"}
                                                  << QStringList{"  ABCDEFGHIJ", "  K"};
        QTest::newRow("broken at the blank before the word that does not fit")
            << true << 665 << 500 << QStringList{"Pump operator training"}
            << QStringList{"  Pump", "  operator", "  training"};
        QTest::newRow("the last line that fits gets the ellipsis")
            << true << 665 << 417 << QStringList{"Pump operator training"} << QStringList{"  Pump", "  operator..."};
        QTest::newRow("more events than lines: the asterisk")
            << true << 665 << 417 << QStringList{"Pump operator training", "Drill"}
            << QStringList{"  Pump", "  operator...", "*"};
        QTest::newRow("the next event below a wrapped one")
            << true << 665 << 500 << QStringList{"Station inspection", "Drill"}
            << QStringList{"  Station", "  inspection", "  Drill"};
        QTest::newRow("a run of blanks breaks like one")
            << true << 665 << 417 << QStringList{"Hose      testing"} << QStringList{"  Hose", "  testing"};
        // 300 wide: five characters a line, the two blanks and three letters.
        QTest::newRow("a narrow cell: a few letters a line, the last cut")
            << true << 300 << 500 << QStringList{"ABCDEFGHIJ"} << QStringList{"  ABC", "  DEF", "  ..."};
        QTest::newRow("wrapping off: one line an event")
            << false << 665 << 500 << QStringList{"Station inspection", "Drill"}
            << QStringList{"  Station ...", "  Drill"};
    }
    void wrapsAtExactBoundaries()
    {
        QFETCH(bool, wrap);
        QFETCH(int, colW);
        QFETCH(int, rowH);
        QFETCH(QStringList, events);
        QFETCH(QStringList, lines);
        PrintFixture fx;
        fx.S.PrnWrapEvents = wrap;
        const StDate first = DMYToStDate(1, 8, 2020, 0); // a Saturday: 12 August in column 3, row 2
        fx.messages[first + 11] = events;
        RecordingCanvas canvas;
        DrawDayCells(canvas, fx.ctx, 0, 7 * colW, 0, 6 * rowH, first, true, false);
        const QRect cell(3 * colW, 2 * rowH, colW, rowH);
        QStringList drawn;
        int line = 0;
        for (const CanvasOp &t : canvas.texts()) {
            if (t.font.height != CharHeightAt600(fx.S.MsgFontSize) || !cell.contains(t.pos))
                continue;
            drawn << t.text;
            if (t.text != fx.S.Asterisk) {
                QCOMPARE(t.pos, QPoint(cell.left(), cell.top() + 250 + 83 * line));
                QVERIFY(t.rect.right() < cell.right());
                ++line;
            }
        }
        QCOMPARE(drawn, lines);
    }

    // A Letter page of August from a 1000 x 800 window: each long event
    // prints in whole words over the lines below it; with the option off the
    // same page cuts them to a dozen letters.
    void printedPageHoldsWholeWords()
    {
        for (const char *tool : {"pdftoppm", "pdftotext"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
                     "poppler-utils is missing: run ./test.sh, which installs it");
        const QString dir = TestSupport::scratchDir() + QStringLiteral("/eventwrap");
        QDir(dir).removeRecursively();
        QVERIFY(QDir().mkpath(dir));
        const QByteArray schedule = "[Shift Schedule]\r\nNumberOfPlatoons=3\r\nDaysInRotation=3\r\n"
                                    "ShiftRotation=ABC\r\nStartDate=1/1/2020\r\n"
                                    "[Config]\r\nCenterDate=0\r\nShowMsgs=1\r\nFormWidth=1000\r\nFormHeight=800\r\n";
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/wrap.ini"), schedule));
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/cut.ini"), schedule + "PrnWrapEvents=0\r\n"));
        const QStringList messages{QStringLiteral("Station inspection"), QStringLiteral("Pump operator training"),
                                   QStringLiteral("Hydrant flushing north district")};
        std::vector<EventRecord> records;
        for (int i = 0; i < messages.size(); ++i) {
            EventRecord r;
            r.date = DMYToStDate(11 + 2 * i, 8, 2020, 0);
            r.msg = messages[i];
            r.pri = QStringLiteral("1");
            records.push_back(r);
        }
        const QString cds = dir + QStringLiteral("/crew.cds");
        QString error;
        QVERIFY2(EventFile::write(cds, records, EvtRptName, &error), qPrintable(error));

        const auto print = [&](const QString &ini) {
            const QString pdf = dir + QLatin1Char('/') + ini + QStringLiteral(".pdf");
            const Run r = runTool(QStringLiteral(TK_TARNWICK),
                                  {QStringLiteral("--print"), QStringLiteral("monthly"), QStringLiteral("--pdf"), pdf,
                                   QStringLiteral("--ini"), ini + QStringLiteral(".ini"), QStringLiteral("--events"),
                                   cds, QStringLiteral("--from"), QStringLiteral("2020-08"), QStringLiteral("--title"),
                                   QString()},
                                  dir);
            [&] { QVERIFY2(r.code == 0, qPrintable(r.err)); }();
            // Ligatures ("fl" in "flushing") come back as one character.
            return runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, dir)
                .out.normalized(QString::NormalizationForm_KC);
        };
        const QString wrapped = print(QStringLiteral("wrap"));
        const QString cut = print(QStringLiteral("cut"));
        QVERIFY(!QTest::currentTestFailed());
        // Every word of every event, whole, and nothing cut.
        for (const QString &message : messages)
            for (const QString &word : message.split(QLatin1Char(' ')))
                QVERIFY2(wrapped.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(word))),
                         qPrintable(word + QStringLiteral(" in:\n") + wrapped));
        QVERIFY2(!wrapped.contains(QStringLiteral("...")), qPrintable(wrapped));
        // The same page with the option off: each event on one line, cut.
        QCOMPARE(cut.count(QStringLiteral("...")), messages.size());
        QVERIFY2(!cut.contains(QRegularExpression(QStringLiteral("\\binspection\\b"))), qPrintable(cut));

        const Run png = runTool(QStringLiteral("pdftoppm"),
                                {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"),
                                 QStringLiteral("-singlefile"), dir + QStringLiteral("/wrap.pdf"),
                                 dir + QStringLiteral("/wrap")},
                                dir);
        QCOMPARE(png.code, 0);
        QVERIFY(!QImage(dir + QStringLiteral("/wrap.png")).isNull());
    }
};

TK_TEST_CLASS(EventWrapTests)
#include "tst_eventwrap.moc"
