// The per-format answers a print job starts from, as the print command asks
// them and the command line takes them from the settings.
#include "PrintDocFixture.h"
#include "TestSupport.h"
#include "printing/PrintSetup.h"

#include <QTest>

using namespace Core;

using namespace Tarnwick;

// Runs AnswerFormatQuestions on a context built from a fixture document and checks the centring
// and grid flags it leaves there, plus the exact questions it put to a callback. The data function
// supplies one row per combination of format, window state, settings and reply, and the test body
// runs once for each row. A separate case covers a job without a format.
class PrintSetupTests : public QObject {
    Q_OBJECT
private slots:
    void formatAnswers_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<bool>("settingsOn"); // CenterDate(Max) and ShowGrid(Max)
        QTest::addColumn<int>("answer");      // -1: nothing can be asked (command line), 0 no, 1 yes
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<bool>("center");
        QTest::addColumn<bool>("grid");
        const QStringList both = {"Center Dates for printing?", "Show Grid in printout?"};
        QTest::newRow("monthly follows the settings") << int(PrintMonthly) << false << false << 1 << QStringList() << false << false;
        // A reply of no would clear both flags if a question were put, so true results show that
        // settings already on skip the questions.
        QTest::newRow("annual, settings on") << int(PrintAnnual) << false << true << 0 << QStringList() << true << true;
        QTest::newRow("annual, asked, yes") << int(PrintAnnual) << false << false << 1 << both << true << true;
        QTest::newRow("annual, asked, no") << int(PrintAnnual) << false << false << 0 << both << false << false;
        // The maximized wording has a lower-case "dates", and the list comparison is
        // case-sensitive.
        QTest::newRow("annual maximized") << int(PrintAnnual) << true << false << 1
                                          << QStringList{"Center dates for printing?", "Show Grid in printout?"} << true << true;
        QTest::newRow("annual, command line") << int(PrintAnnual) << false << false << -1 << QStringList() << false << false;
        QTest::newRow("organizer, asked, yes") << int(PrintOrganizer) << false << false << 1
                                               << QStringList{"Center Dates for printing?"} << true << true;
        // The grid comes out on although its setting is off and nobody was asked; only centring
        // follows the setting here.
        QTest::newRow("organizer, command line") << int(PrintOrganizer) << false << false << -1 << QStringList() << false << true;
        // Wallet cards are always centred; their grid is PrnWalletGrid (off here).
        QTest::newRow("wallet") << int(PrintWallet) << false << true << 1 << QStringList() << true << false;
    }
    void formatAnswers()
    {
        QFETCH(int, format);
        QFETCH(bool, maximized);
        QFETCH(bool, settingsOn);
        QFETCH(int, answer);
        PrintDocFixture fx;
        {
            // Edits stay in this local copy until setSettings, which has to run before the context
            // is made.
            Settings s = fx.doc.settings();
            (maximized ? s.CenterDateMax : s.CenterDate) = settingsOn;
            (maximized ? s.ShowGridMax : s.ShowGrid) = settingsOn;
            (maximized ? s.ShowGrid : s.ShowGridMax) = !settingsOn; // the other window state's setting is not used
            s.PrnWalletGrid = false;
            fx.doc.setSettings(s);
        }
        fx.job()->PrintFormat = format;
        PrintWindowFacts window;
        window.maximized = maximized;
        PrintContext ctx = MakePrintContext(fx.doc, window);
        QStringList asked;
        const auto ask = [&asked, answer](const QString &question) {
            asked << question;
            return answer == 1;
        };
        // A negative answer passes an empty std::function. The call must return true even when the
        // reply is no, since declining an option does not stop the job.
        QVERIFY(AnswerFormatQuestions(ctx, answer < 0 ? std::function<bool(const QString &)>() : ask));
        QTEST(asked, "asked");
        QTEST(ctx.centerForPrint, "center");
        QTEST(ctx.gridForPrint, "grid");
    }

    void noFormatIsNoJob()
    {
        PrintDocFixture fx;
        // The callback below agrees to everything, so the false result can only come from the
        // format.
        fx.job()->PrintFormat = -1;
        PrintContext ctx = MakePrintContext(fx.doc, {});
        QVERIFY(!AnswerFormatQuestions(ctx, [](const QString &) { return true; }));
    }
};

TK_TEST_CLASS(PrintSetupTests)
#include "tst_printsetup.moc"
