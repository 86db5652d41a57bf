// The print command against a real print queue: a private print server
// (cupsd on a socket in a temporary folder, its own configuration and spool)
// with a queue on the cups-pdf driver that is kept stopped, so that every job the program
// sends stays listed and nothing is printed. Skipped, with the reason, where
// the server cannot be run.
#include "PrintDocFixture.h"
#include "TestSupport.h"
#include "gui/Dialogs.h"
#include "printing/PrintCommands.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QThread>

#include <cups/cups.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include <unistd.h>

using namespace Core;

using namespace Tarnwick;

namespace {

constexpr const char *Queue = "tkqueue";

struct Job {
    int id = 0;
    QString title;
    int state = 0;
};

// Runs the dialog as a user would: shown modally, `steps` done in it, then accepted.
bool runAccepted(QDialog &dialog, std::function<void()> steps = {})
{
    QTimer::singleShot(0, &dialog, [&dialog, steps] {
        if (steps)
            steps();
        dialog.accept();
    });
    return dialog.exec() == QDialog::Accepted;
}

// The paper list of a page setup (or printer properties) window.
QComboBox *paperList(QWidget *window)
{
    return window ? window->findChild<QComboBox *>(QStringLiteral("pageSizeCombo")) : nullptr;
}

// The paper the window's list shows.
int pickedPaper(QWidget *window)
{
    QComboBox *list = paperList(window);
    return list ? int(list->currentData().value<QPageSize>().id()) : -1;
}

// Chooses the first paper of that size in the window's list, as a user would.
void pickPaper(QWidget *window, QPageSize::PageSizeId id)
{
    QComboBox *list = paperList(window);
    if (!list)
        return;
    for (int i = 0; i < list->count(); ++i) {
        if (list->itemData(i).value<QPageSize>().id() == id) {
            list->setCurrentIndex(i);
            return;
        }
    }
}

// Opens the print dialog's printer properties, chooses the paper there and
// closes them with OK.
void choosePaperInProperties(QPrintDialog &dialog, QPageSize::PageSizeId id)
{
    auto *button = dialog.findChild<QPushButton *>(QStringLiteral("properties"));
    if (!button)
        return;
    QTimer::singleShot(0, &dialog, [id] {
        auto *properties = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!properties)
            return;
        pickPaper(properties, id);
        properties->accept();
    });
    button->click();
}

} // namespace

class PrintQueueTests : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess m_server;
    QString m_socket;
    QString m_skip;

    bool run(const QString &program, const QStringList &args, QString *output = nullptr)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        if (!p.waitForFinished(30000))
            return false;
        if (output)
            *output = QString::fromLocal8Bit(p.readAll());
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // Every job the queue holds, completed or not.
    QList<Job> jobs()
    {
        QList<Job> out;
        cups_job_t *list = nullptr;
        const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &list, Queue, 0, CUPS_WHICHJOBS_ALL);
        for (int i = 0; i < n; ++i)
            out.append(Job{list[i].id, QString::fromUtf8(list[i].title), static_cast<int>(list[i].state)});
        cupsFreeJobs(n, list);
        return out;
    }

    // The job's attributes as the server holds them, "name=value" (values of a
    // set joined by ',').
    QMap<QString, QString> jobAttributes(int id)
    {
        QMap<QString, QString> out;
        ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        const QByteArray uri = "ipp://localhost/jobs/" + QByteArray::number(id);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
        ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
        for (ipp_attribute_t *a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
            if (ippGetGroupTag(a) != IPP_TAG_JOB || !ippGetName(a))
                continue;
            char value[1024];
            ippAttributeString(a, value, sizeof value);
            out.insert(QString::fromUtf8(ippGetName(a)), QString::fromUtf8(value));
        }
        ippDelete(response);
        return out;
    }

    // A calendar document printing a year of monthly pages.
    struct Fixture : PrintDocFixture {
        Fixture()
        {
            doc.setCurrentDate(DMYToStDate(15, 1, 2025, 0));
            PrintJobSettings j;
            j.PrintFormat = PrintMonthly;
            j.FromMonth = 1;
            j.FromYear = 2025;
            j.ToMonth = 12;
            j.ToYear = 2025;
            doc.setPrintJob(j);
        }
    };

private slots:
    void initTestCase()
    {
        const QString cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin")});
        const QString lpadmin =
            QStandardPaths::findExecutable(QStringLiteral("lpadmin"), {QStringLiteral("/usr/sbin")});
        const QString ppd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");
        if (cupsd.isEmpty() || lpadmin.isEmpty() || !QFile::exists(ppd)) {
            m_skip = QStringLiteral("cups and printer-driver-cups-pdf are not installed (./test.sh installs them)");
            return;
        }
        // Socket paths are short: the folder goes in /tmp, not the scratch tree.
        m_dir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/tkq-XXXXXX"));
        const QString d = m_dir->path();
        for (const char *sub : {"spool", "cache", "state", "tmp", "log", "ppd"})
            QDir().mkpath(d + QLatin1Char('/') + QLatin1String(sub));
        m_socket = d + QStringLiteral("/cups.sock");
        TestSupport::writeFile(d + QStringLiteral("/cupsd.conf"),
                               QStringLiteral("Listen %1\nLogLevel warn\nBrowsing Off\nDefaultAuthType None\n"
                                              "WebInterface No\n"
                                              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                              "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                              "  </Limit>\n</Policy>\n")
                                   .arg(m_socket)
                                   .toUtf8());
        TestSupport::writeFile(d + QStringLiteral("/cups-files.conf"),
                               QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\n"
                                              "StateDir %1/state\nTempDir %1/tmp\nErrorLog %1/log/error_log\n"
                                              "AccessLog %1/log/access_log\nPageLog %1/log/page_log\n"
                                              "ServerBin /usr/lib/cups\nDataDir /usr/share/cups\nFileDevice Yes\n")
                                   .arg(d)
                                   .toUtf8());
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), d + QStringLiteral("/cupsd.conf"),
                               QStringLiteral("-s"), d + QStringLiteral("/cups-files.conf")});
        if (!m_server.waitForStarted(10000)) {
            m_skip = QStringLiteral("cupsd could not be started: %1").arg(m_server.errorString());
            return;
        }
        // Everything in this process talks to the private server.
        qputenv("CUPS_SERVER", QFile::encodeName(m_socket));
        cupsSetServer(QFile::encodeName(m_socket).constData());
        QString out;
        bool up = false;
        for (int i = 0; i < 100 && !up; ++i) {
            if (m_server.state() != QProcess::Running)
                break;
            QThread::msleep(100);
            up = QFile::exists(m_socket) && run(QStringLiteral("lpstat"), {QStringLiteral("-h"), m_socket,
                                                                             QStringLiteral("-r")});
        }
        if (!up) {
            m_skip = QStringLiteral("the private cupsd did not come up: %1 %2")
                         .arg(QString::fromLocal8Bit(m_server.readAll()),
                              QString::fromLocal8Bit(TestSupport::readFile(d + QStringLiteral("/log/error_log"))));
            return;
        }
        // A cups-pdf queue that accepts jobs but is stopped: they stay listed.
        // Its driver is given both sides, as most office printers have; A4
        // is its default, and it lists US Letter under two names.
        QByteArray driver = TestSupport::readFile(ppd);
        driver += "*OpenUI *Duplex/2-Sided Printing: PickOne\n*OrderDependency: 10 AnySetup *Duplex\n"
                  "*DefaultDuplex: None\n*Duplex None/Off: \"<</Duplex false>>setpagedevice\"\n"
                  "*Duplex DuplexNoTumble/Long Edge: \"<</Duplex true/Tumble false>>setpagedevice\"\n"
                  "*Duplex DuplexTumble/Short Edge: \"<</Duplex true/Tumble true>>setpagedevice\"\n"
                  "*CloseUI: *Duplex\n";
        const QString queuePpd = d + QStringLiteral("/ppd/queue.ppd");
        // The cups-pdf backend runs for a server started by root only; the
        // queue never prints, so elsewhere a file device stands in for it.
        const QString device = geteuid() == 0 ? QStringLiteral("cups-pdf:/") : QStringLiteral("file:///dev/null");
        TestSupport::writeFile(queuePpd, driver);
        if (!run(lpadmin, {QStringLiteral("-h"), m_socket, QStringLiteral("-p"), QString::fromLatin1(Queue),
                           QStringLiteral("-v"), device, QStringLiteral("-P"), queuePpd,
                           QStringLiteral("-E"), QStringLiteral("-o"), QStringLiteral("media=iso_a4_210x297mm")},
                 &out) ||
            !run(lpadmin, {QStringLiteral("-h"), m_socket, QStringLiteral("-d"), QString::fromLatin1(Queue)}, &out) ||
            !run(QStringLiteral("cupsdisable"), {QStringLiteral("-h"), m_socket, QString::fromLatin1(Queue)},
                 &out)) {
            m_skip = QStringLiteral("the test queue could not be set up: %1").arg(out);
            return;
        }
    }

    void cleanupTestCase()
    {
        if (m_server.state() == QProcess::Running) {
            m_server.terminate();
            if (!m_server.waitForFinished(10000))
                m_server.kill();
            m_server.waitForFinished(5000);
        }
    }

    void init()
    {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        cupsCancelJob2(CUPS_HTTP_DEFAULT, Queue, CUPS_JOBID_ALL, 1); // and purge them
        Gui::Dialogs::Testing::clear();
    }

    // Cancel in the progress dialog at the third month: no job reaches the
    // queue, and the user is told.
    void cancelledJobSendsNothing()
    {
        Fixture fx;
        QWidget window;
        // Watched between pages, where the job lets events through.
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, &window, [&window] {
            auto *progress = window.findChild<QProgressDialog *>();
            if (progress && progress->value() == 3 && !progress->wasCanceled())
                progress->cancel();
        });
        fx.host.onHideMessages = [&watch] { watch.start(); }; // the job starts
        fx.S()->ShowMsgs = true;
        fx.S()->CenterDate = false;
        TPrintCommands commands(fx.doc, fx.host, &window);
        commands.printer().setPrinterName(QString::fromLatin1(Queue));
        QCOMPARE(commands.printer().printerName(), QString::fromLatin1(Queue));
        QCOMPARE(commands.printer().outputFormat(), QPrinter::NativeFormat);
        Tarnwick::Testing::queuePrintDialogAnswer(true);
        commands.MFilePrintClick();
        QCOMPARE(jobs().size(), 0);
        QCOMPARE(Gui::Dialogs::Testing::shown().size(), 1);
        QCOMPARE(Gui::Dialogs::Testing::shown().front().text, QString::fromLatin1(PrintCancelledMessage));
    }

    // The same job not cancelled reaches the queue once, with its title; the
    // paper chosen lasts through the print dialog and the job, and the next
    // job's dialog starts on one copy.
    void completedJobReachesQueueAndPaperLasts()
    {
        Fixture fx;
        fx.job()->ToMonth = 2;
        QWidget window;
        TPrintCommands commands(fx.doc, fx.host, &window);
        QPrinter &p = commands.printer();
        p.setPrinterName(QString::fromLatin1(Queue));
        p.setPageSize(QPageSize(QPageSize::Letter));
        int copiesSeen = -1;
        // The dialog is accepted as it opens, as a user pressing Print would.
        Tarnwick::Testing::setPrintDialogHook([&copiesSeen](QPrintDialog &dialog) {
            copiesSeen = dialog.printer()->copyCount();
            dialog.accept();
            return true;
        });
        p.setCopyCount(3);
        commands.MFilePrintClick();
        Tarnwick::Testing::setPrintDialogHook({});
        const QList<Job> sent = jobs();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.front().title, QStringLiteral("Tarnwick - Monthly"));
        QCOMPARE(jobAttributes(sent.front().id).value(QStringLiteral("media")), QStringLiteral("na_letter_8.5x11in"));
        QCOMPARE(copiesSeen, 1);
        QCOMPARE(p.pageLayout().pageSize().id(), QPageSize::Letter);
        QCOMPARE(p.outputFileName(), QString());
        QVERIFY(Gui::Dialogs::Testing::shown().isEmpty());
    }

    // Every option of the job as the queue holds it, against each setting
    // the printer can have: paper by its standard name, both sides by the
    // edge they turn on (long for portrait, short for landscape when the
    // printer chooses), copies, collation and orientation.
    void jobOptionsReachQueue_data()
    {
        QTest::addColumn<int>("paper");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<int>("duplex");
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("collate");
        QTest::addColumn<QString>("media");
        QTest::addColumn<QString>("sides");
        QTest::addColumn<QString>("collated"); // empty: not sent
        QTest::addColumn<QString>("orientation");
        QTest::newRow("A4, one copy") << int(QPageSize::A4) << false << int(QPrinter::DuplexNone) << 1 << true
                                      << "iso_a4_210x297mm"
                                      << "one-sided" << QString() << "portrait";
        QTest::newRow("Letter, landscape, long edge, collated")
            << int(QPageSize::Letter) << true << int(QPrinter::DuplexLongSide) << 3 << true << "na_letter_8.5x11in"
            << "two-sided-long-edge"
            << "true"
            << "landscape";
        QTest::newRow("Legal, short edge, not collated")
            << int(QPageSize::Legal) << false << int(QPrinter::DuplexShortSide) << 2 << false << "na_legal_8.5x14in"
            << "two-sided-short-edge"
            << "false"
            << "portrait";
        QTest::newRow("A5, both sides, portrait") << int(QPageSize::A5) << false << int(QPrinter::DuplexAuto) << 4
                                                  << false << "iso_a5_148x210mm"
                                                  << "two-sided-long-edge"
                                                  << "false"
                                                  << "portrait";
        QTest::newRow("A4, both sides, landscape") << int(QPageSize::A4) << true << int(QPrinter::DuplexAuto) << 2
                                                   << true << "iso_a4_210x297mm"
                                                   << "two-sided-short-edge"
                                                   << "true"
                                                   << "landscape";
    }

    void jobOptionsReachQueue()
    {
        QFETCH(int, paper);
        QFETCH(bool, landscape);
        QFETCH(int, duplex);
        QFETCH(int, copies);
        QFETCH(bool, collate);
        Fixture fx;
        fx.job()->ToMonth = 1;
        QWidget window;
        TPrintCommands commands(fx.doc, fx.host, &window);
        QPrinter &p = commands.printer();
        p.setPageSize(QPageSize(QPageSize::PageSizeId(paper)));
        p.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        p.setDuplex(QPrinter::DuplexMode(duplex));
        QCOMPARE(int(p.duplex()), duplex); // the test queue prints both sides
        p.setCollateCopies(collate);
        Tarnwick::Testing::queuePrintDialogAnswer(true, 0, 0, copies);
        commands.MFilePrintClick();
        const QList<Job> sent = jobs();
        QCOMPARE(sent.size(), 1);
        const QMap<QString, QString> job = jobAttributes(sent.front().id);
        QTEST(job.value(QStringLiteral("media")), "media");
        QTEST(job.value(QStringLiteral("sides")), "sides");
        QCOMPARE(job.value(QStringLiteral("copies"), QStringLiteral("1")), QString::number(copies));
        QTEST(job.value(QStringLiteral("Collate")), "collated");
        QTEST(job.value(QStringLiteral("orientation-requested")), "orientation");
    }

    // The paper chosen in any of the printer dialogs stays on the printer
    // until the user changes it: the next page setup shows it and every
    // later job is printed on it, although the queue's default is A4 and it
    // lists US Letter twice.
    void paperChosenLasts_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("printer setup") << "printer setup";
        QTest::newRow("print dialog") << "print dialog";
        QTest::newRow("page setup") << "page setup";
    }

    void paperChosenLasts()
    {
        QFETCH(QString, where);
        Fixture fx;
        fx.job()->ToMonth = 1;
        QWidget window;
        TPrintCommands commands(fx.doc, fx.host, &window);
        QPrinter &p = commands.printer();
        QCOMPARE(p.printerName(), QString::fromLatin1(Queue)); // the server's default queue
        QCOMPARE(p.pageLayout().pageSize().id(), QPageSize::A4);
        bool chooseInPrint = where == QLatin1String("print dialog");
        Tarnwick::Testing::setPrintDialogHook([&chooseInPrint](QPrintDialog &dialog) {
            return runAccepted(dialog, [&dialog, &chooseInPrint] {
                if (chooseInPrint)
                    choosePaperInProperties(dialog, QPageSize::Letter);
                chooseInPrint = false;
            });
        });
        QList<int> shown; // the paper each page setup opened on
        bool chooseInPageSetup = where == QLatin1String("page setup");
        int pageSetups = 0; // the program's page setups begun
        Tarnwick::Testing::setPageSetupHook([&shown, &chooseInPageSetup, &pageSetups](QPageSetupDialog &dialog) {
            ++pageSetups;
            return runAccepted(dialog, [&dialog, &shown, &chooseInPageSetup] {
                shown.append(pickedPaper(&dialog));
                if (chooseInPageSetup)
                    pickPaper(&dialog, QPageSize::Letter);
                chooseInPageSetup = false;
            });
        });
        if (where == QLatin1String("printer setup")) {
            Tarnwick::Testing::setPrintDialogHook([](QPrintDialog &dialog) {
                return runAccepted(dialog, [&dialog] { choosePaperInProperties(dialog, QPageSize::Letter); });
            });
            commands.MFilePrintSetupClick();
            Tarnwick::Testing::setPrintDialogHook([](QPrintDialog &dialog) { return runAccepted(dialog); });
            commands.MFilePageSetupClick();
        } else if (where == QLatin1String("page setup")) {
            commands.MFilePageSetupClick();
        }
        commands.MFilePrintClick();
        commands.MFilePrintClick();
        commands.MFilePageSetupClick();
        // The preview's own page setup button.
        bool previewPageSetup = false, foreignDialog = false;
        Tarnwick::Testing::setPreviewHook([&](QWidget *preview) {
            for (QAction *action : preview->findChildren<QAction *>()) {
                if (action->text() != QLatin1String("Page setup"))
                    continue;
                previewPageSetup = true;
                // A page setup that is not the program's is closed, not waited for.
                const int before = pageSetups;
                QTimer::singleShot(0, preview, [&pageSetups, &foreignDialog, before] {
                    auto *open = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                    if (pageSetups == before && open) {
                        foreignDialog = true;
                        open->reject();
                    }
                });
                action->trigger();
            }
        });
        commands.MFilePrintPreviewClick();
        QVERIFY(previewPageSetup);
        QVERIFY(!foreignDialog);
        commands.MFilePrintClick();
        Tarnwick::Testing::setPrintDialogHook({});
        Tarnwick::Testing::setPageSetupHook({});
        Tarnwick::Testing::setPreviewHook({});

        const QList<Job> sent = jobs();
        QCOMPARE(sent.size(), 3);
        for (const Job &job : sent)
            QCOMPARE(jobAttributes(job.id).value(QStringLiteral("media")), QStringLiteral("na_letter_8.5x11in"));
        QCOMPARE(shown.size(), where == QLatin1String("print dialog") ? 2 : 3);
        // The first page setup of the "page setup" row opened before Letter was chosen.
        if (where == QLatin1String("page setup"))
            QCOMPARE(shown.takeFirst(), int(QPageSize::A4));
        for (int id : shown)
            QCOMPARE(id, int(QPageSize::Letter));
        QCOMPARE(p.pageLayout().pageSize().id(), QPageSize::Letter);
        QVERIFY(Gui::Dialogs::Testing::shown().isEmpty());
    }
};

TK_TEST_CLASS(PrintQueueTests)
#include "queue_cancel.moc"
