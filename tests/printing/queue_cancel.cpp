// The print command against a real print queue: a private print server
// (cupsd on a socket in a temporary folder, its own configuration and spool)
// with a cups-pdf queue that is kept stopped, so that every job the program
// sends stays listed and nothing is printed. Skipped, with the reason, where
// the server cannot be run.
#include "PrintDocFixture.h"
#include "TestSupport.h"
#include "gui/Dialogs.h"
#include "printing/PrintCommands.h"

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPrintDialog>
#include <QProcess>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QThread>

#include <cups/cups.h>

#include <cstdlib>
#include <memory>

using namespace Core;

using namespace Tarnwick;

namespace {

constexpr const char *Queue = "tkqueue";

struct Job {
    QString title;
    int state = 0;
};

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
            out.append(Job{QString::fromUtf8(list[i].title), static_cast<int>(list[i].state)});
        cupsFreeJobs(n, list);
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
                                              "ServerBin /usr/lib/cups\nDataDir /usr/share/cups\n")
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
        if (!run(lpadmin, {QStringLiteral("-h"), m_socket, QStringLiteral("-p"), QString::fromLatin1(Queue),
                           QStringLiteral("-v"), QStringLiteral("cups-pdf:/"), QStringLiteral("-P"), ppd,
                           QStringLiteral("-E"), QStringLiteral("-o"), QStringLiteral("media=iso_a4_210x297mm")},
                 &out) ||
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
        QCOMPARE(copiesSeen, 1);
        QCOMPARE(p.pageLayout().pageSize().id(), QPageSize::Letter);
        QCOMPARE(p.outputFileName(), QString());
        QVERIFY(Gui::Dialogs::Testing::shown().isEmpty());
    }
};

TK_TEST_CLASS(PrintQueueTests)
#include "queue_cancel.moc"
