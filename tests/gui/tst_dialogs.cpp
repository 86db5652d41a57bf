#include "TestSupport.h"
#include "gui/Dialogs.h"
#include "gui/Help.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

class DialogHookTests : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Dialogs::Testing::clear(); }

    void queuedAnswersComeBackInOrder()
    {
        Dialogs::Testing::queueAnswer(Dialogs::Answer::No);
        Dialogs::Testing::queueAnswer(Dialogs::Answer::Cancel);
        QVERIFY(!Dialogs::confirm(nullptr, "Confirm", "Overwrite?", true));
        QCOMPARE(Dialogs::confirmCancel(nullptr, "App", "Save changes?"), Dialogs::Answer::Cancel);
        QCOMPARE(Dialogs::Testing::shown().size(), 2);
        QCOMPARE(Dialogs::Testing::shown().at(1).text, QStringLiteral("Save changes?"));
    }

    // Unattended, an unanswered prompt takes its preselected button instead of hanging.
    void unansweredPromptsTakeTheirDefault()
    {
        QVERIFY(!Dialogs::confirm(nullptr, "Confirm", "Overwrite?", false));
        QVERIFY(Dialogs::confirm(nullptr, "Confirm", "Continue?", true));
        QVERIFY(Dialogs::openFileName(nullptr, "Open", QString(), "*.cds").isEmpty());
        bool ok = true;
        Dialogs::inputText(nullptr, "User Date", "Enter Date: ", "x", &ok);
        QVERIFY(!ok);
        Dialogs::Testing::queueText("3/5/2021");
        QCOMPARE(Dialogs::inputText(nullptr, "User Date", "Enter Date: ", "x", &ok), QStringLiteral("3/5/2021"));
        QVERIFY(ok);
    }

    // Whatever the platform, a prompt is a real modal box unless a test switched
    // unattended mode on.
    void realBoxUnlessUnattended()
    {
        Dialogs::Testing::setUnattended(false);
        QString seen;
        QTimer::singleShot(0, this, [&seen] {
            if (QWidget *box = QApplication::activeModalWidget()) {
                seen = box->windowTitle();
                QTest::keyClick(box, Qt::Key_Escape);
            }
        });
        Dialogs::information(nullptr, QStringLiteral("Crew"), QStringLiteral("Shown for real"));
        Dialogs::Testing::setUnattended(true);
        QCOMPARE(seen, QStringLiteral("Crew"));
    }

    void helpPrefersCompiledHelpBesideTheProgram()
    {
        const QString dir = TestSupport::scratchDir() + "/bin";
        QDir().mkpath(dir);
        QVERIFY(Help::helpFileFor("tarnwick", dir).isEmpty());
        QFile html(dir + "/tarnwick.html");
        QVERIFY(html.open(QIODevice::WriteOnly));
        html.close();
        QCOMPARE(Help::helpFileFor("tarnwick", dir), dir + "/tarnwick.html");
        QFile chm(dir + "/tarnwick.chm");
        QVERIFY(chm.open(QIODevice::WriteOnly));
        chm.close();
        QCOMPARE(Help::helpFileFor("tarnwick", dir), dir + "/tarnwick.chm");
    }
};

TK_TEST_CLASS(DialogHookTests)
#include "tst_dialogs.moc"
