// One print path, one result: File > Print in the running program (to a PDF
// file, through the print dialog's test hook) and the built program's
// --print give the same paper and the same texts on the same settings. The
// paper a job without one takes, from the printer or the locale.
#include "TestSupport.h"
#include "calendar/Main.h"
#include "calendar/Program.h"
#include "core/Clock.h"
#include "events/EventFile.h"
#include "gui/Dialogs.h"
#include "printing/PrintCommands.h"
#include "printing/PrintSetup.h"

#include <QAction>
#include <QDir>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace Core;

using namespace Tarnwick;

namespace {

// Prints one schedule and event file twice, once through a TarnwickProgram window inside the test
// process and once through the executable as a child process, then compares the two PDFs as
// pdfinfo and pdftotext see them. runTool() starts the outside programs and pageSizeOf() builds on
// it. Dialog answers and the fixed clock outlive a single test, so init() clears the former and
// cleanup() resets the latter. A separate, purely computed test feeds DefaultPaper() a printer
// paper and a locale.
QString runTool(const QString &program, const QStringList &args, const QString &dir, QString *err = nullptr,
                int *code = nullptr)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child must not reach the display the test itself may be using, so the variables that
    // point Qt at one are dropped from its copy of the environment; the test's own environment
    // stays as it is.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir);
    p.start(program, args);
    // After two minutes, or when the program could not be started, the result is an empty string,
    // and err and code keep what the caller put in them.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    // A crash has no meaningful exit code, so it is reported as -2, distinct from a normal 0 and
    // from the -1 a caller may preset.
    if (code)
        *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Takes the two numbers, in points, from pdfinfo's line: "Page size: 595 x 842 pts (A4)" gives
// "595 x 842". An empty string means that no such line was found, so check for that before
// comparing two sizes.
QString pageSizeOf(const QString &pdf, const QString &dir)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+ x [0-9.]+)"))
                                          .match(runTool(QStringLiteral("pdfinfo"), {pdf}, dir));
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

class OnePrintPathTests : public QObject {
    Q_OBJECT

private slots:
    void init() { Gui::Dialogs::Testing::clear(); }
    void cleanup() { Clock::reset(); }

    void defaultPaper_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<int>("printerPaper"); // -1: no printer
        QTest::addColumn<int>("paper");
        // Zero is itself a page size id, so a missing printer needs a negative number. The rows
        // without a printer test the locale alone; the last two set a locale against the printer's
        // paper, and the printer wins.
        const int none = -1;
        QTest::newRow("United States") << QLocale(QLocale::English, QLocale::UnitedStates) << none
                                       << int(QPageSize::Letter);
        QTest::newRow("Canada, English") << QLocale(QLocale::English, QLocale::Canada) << none
                                         << int(QPageSize::Letter);
        QTest::newRow("Canada, French") << QLocale(QLocale::French, QLocale::Canada) << none
                                        << int(QPageSize::Letter);
        QTest::newRow("Mexico") << QLocale(QLocale::Spanish, QLocale::Mexico) << none << int(QPageSize::Letter);
        QTest::newRow("United Kingdom") << QLocale(QLocale::English, QLocale::UnitedKingdom) << none
                                        << int(QPageSize::A4);
        QTest::newRow("Germany") << QLocale(QLocale::German, QLocale::Germany) << none << int(QPageSize::A4);
        QTest::newRow("Australia") << QLocale(QLocale::English, QLocale::Australia) << none << int(QPageSize::A4);
        QTest::newRow("C locale") << QLocale::c() << none << int(QPageSize::A4);
        QTest::newRow("the printer's A4 in the United States")
            << QLocale(QLocale::English, QLocale::UnitedStates) << int(QPageSize::A4) << int(QPageSize::A4);
        QTest::newRow("the printer's Legal in Germany")
            << QLocale(QLocale::German, QLocale::Germany) << int(QPageSize::Legal) << int(QPageSize::Legal);
    }
    void defaultPaper()
    {
        QFETCH(QLocale, locale);
        QFETCH(int, printerPaper);
        QFETCH(int, paper);
        const QPageSize printer = printerPaper < 0 ? QPageSize() : QPageSize(QPageSize::PageSizeId(printerPaper));
        QCOMPARE(int(DefaultPaper(printer, locale).id()), paper);
    }

    // A 1000 x 800 window with long events on A4: the window's page and the
    // command line's are the same size and hold the same texts, word for word.
    void windowAndCommandLinePrintTheSame_data()
    {
        QTest::addColumn<QString>("paper"); // "" for the default
        QTest::newRow("default paper") << QString();
        QTest::newRow("A4") << QStringLiteral("a4");
    }
    void windowAndCommandLinePrintTheSame()
    {
        QFETCH(QString, paper);
        const QString dir = TestSupport::scratchDir() + QStringLiteral("/onepath-") +
                            (paper.isEmpty() ? QStringLiteral("default") : paper);
        // Each row has its own folder, emptied first: a window.pdf left by an earlier run would
        // otherwise pass the check that printing wrote a file.
        QDir(dir).removeRecursively();
        QVERIFY(QDir().mkpath(dir));
        const QString ini = dir + QStringLiteral("/Tarnwick.ini");
        QVERIFY(TestSupport::writeFile(ini, "[Shift Schedule]\r\nNumberOfPlatoons=3\r\nDaysInRotation=3\r\n"
                                            "ShiftRotation=ABC\r\nStartDate=1/1/2020\r\n"
                                            "[Config]\r\nCenterDate=0\r\nShowMsgs=1\r\nFormWidth=1000\r\n"
                                            "FormHeight=800\r\nTitle=Engine 4\r\n"));
        std::vector<EventRecord> records;
        const QStringList messages{QStringLiteral("Vacation ends"), QStringLiteral("Station inspection"),
                                   QStringLiteral("Pump operator training"), QStringLiteral("Hose testing"),
                                   QStringLiteral("Hydrant flushing north district")};
        for (int i = 0; i < messages.size(); ++i) {
            EventRecord r;
            // Gives 3, 7, 11, 15 and 19 August 2020, inside the month both sides print.
            r.date = DMYToStDate(3 + 4 * i, 8, 2020, 0);
            r.msg = messages[i];
            r.pri = QStringLiteral("1");
            records.push_back(r);
        }
        const QString cds = dir + QStringLiteral("/Crew.cds");
        QString error;
        QVERIFY2(EventFile::write(cds, records, EvtRptName, &error), qPrintable(error));

        // The window: started on the schedule and event file, File > Print
        // into a PDF file, the paper chosen in the dialog's place when asked.
        Clock::setFixed(QDateTime(QDate(2020, 8, 12), QTime(9, 0)));
        StartupOptions o;
        o.CmdScheduleFile = ini;
        o.CmdEventFile = cds;
        TarnwickProgram program(o, QStringLiteral("/opt/tk/Tarnwick"), StandardDataFolderCandidates());
        QVERIFY(program.started());
        // Both sides have to show the same month: here it comes from the clock fixed on 12 August
        // 2020, on the command line from --from 2020-08.
        program.open(TodayStDate());
        program.main().show();
        QVERIFY(QTest::qWaitForWindowExposed(&program.main()));
        QCOMPARE(program.main().size(), QSize(1000, 800));
        QVERIFY(program.printCommands());
        QPrinter &printer = program.printCommands()->printer();
        const QString windowPdf = dir + QStringLiteral("/window.pdf");
        // Format, file name, paper and the queued dialog answer have to be in place before the
        // action is triggered, because the job runs inside trigger() and the file is looked for
        // right after it.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(windowPdf);
        if (!paper.isEmpty())
            printer.setPageSize(QPageSize(QPageSize::A4));
        Tarnwick::Testing::queuePrintDialogAnswer(true);
        program.main().MFilePrint->trigger();
        QVERIFY2(QFileInfo::exists(windowPdf), "File > Print wrote nothing");

        // The command line on the same files.
        const QString linePdf = dir + QStringLiteral("/line.pdf");
        QStringList args{QStringLiteral("--print"), QStringLiteral("monthly"), QStringLiteral("--pdf"), linePdf,
                         QStringLiteral("--ini"),   ini,                      QStringLiteral("--events"), cds,
                         QStringLiteral("--from"),  QStringLiteral("2020-08")};
        if (!paper.isEmpty())
            args << QStringLiteral("--paper") << paper;
        // Starts at -1 because a timed-out run leaves it untouched, which then fails the check for
        // 0.
        int code = -1;
        runTool(QStringLiteral(TK_TARNWICK), args, dir, &error, &code);
        QVERIFY2(code == 0, qPrintable(error));

        const QString windowSize = pageSizeOf(windowPdf, dir);
        QVERIFY(!windowSize.isEmpty());
        QCOMPARE(windowSize, pageSizeOf(linePdf, dir));
        // Equal sizes could both be wrong, so the absolute size is checked too: A4 is 595 x 842
        // points. On default paper this needs a machine without a default printer, whose own paper
        // would otherwise decide.
        if (!paper.isEmpty())
            QCOMPARE(windowSize, QStringLiteral("595 x 842"));
        else if (QPrinterInfo::defaultPrinter().isNull())
            QCOMPARE(windowSize, QStringLiteral("612 x 792")); // en_US: Letter

        // Compatibility normalization turns ligatures such as the single character for "fi" into
        // plain letters, so the searches and the comparison don't depend on which form the
        // extraction gives.
        const auto texts = [&](const QString &pdf) {
            return runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, dir)
                .normalized(QString::NormalizationForm_KC);
        };
        const QString fromWindow = texts(windowPdf), fromLine = texts(linePdf);
        // Two empty extractions would compare equal, so the text is first shown to hold the month
        // and an event.
        QVERIFY2(fromWindow.contains(QStringLiteral("August 2020")), qPrintable(fromWindow));
        QVERIFY2(fromWindow.contains(QStringLiteral("Vacation ends")), qPrintable(fromWindow));
        QCOMPARE(fromWindow, fromLine);
    }
};

TK_TEST_CLASS(OnePrintPathTests)
#include "tst_onepath.moc"
