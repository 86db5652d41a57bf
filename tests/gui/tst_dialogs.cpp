#include "TestSupport.h"
#include "gui/Dialogs.h"
#include "gui/Help.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QMessageBox>
#include <QCursor>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>

class DialogHookTests : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Gui::Dialogs::Testing::clear(); }

    void queuedAnswersComeBackInOrder()
    {
        Gui::Dialogs::Testing::queueAnswer(Gui::Dialogs::Answer::No);
        Gui::Dialogs::Testing::queueAnswer(Gui::Dialogs::Answer::Cancel);
        QVERIFY(!Gui::Dialogs::confirm(nullptr, "Confirm", "Overwrite?", true));
        QCOMPARE(Gui::Dialogs::confirmCancel(nullptr, "App", "Save changes?"), Gui::Dialogs::Answer::Cancel);
        QCOMPARE(Gui::Dialogs::Testing::shown().size(), 2);
        QCOMPARE(Gui::Dialogs::Testing::shown().at(1).text, QStringLiteral("Save changes?"));
    }

    // Unattended, an unanswered prompt takes its preselected button instead of hanging.
    void unansweredPromptsTakeTheirDefault()
    {
        QVERIFY(!Gui::Dialogs::confirm(nullptr, "Confirm", "Overwrite?", false));
        QVERIFY(Gui::Dialogs::confirm(nullptr, "Confirm", "Continue?", true));
        QVERIFY(Gui::Dialogs::openFileName(nullptr, "Open", QString(), "*.cds").isEmpty());
        bool ok = true;
        Gui::Dialogs::inputText(nullptr, "User Date", "Enter Date: ", "x", &ok);
        QVERIFY(!ok);
        Gui::Dialogs::Testing::queueText("3/5/2021");
        QCOMPARE(Gui::Dialogs::inputText(nullptr, "User Date", "Enter Date: ", "x", &ok), QStringLiteral("3/5/2021"));
        QVERIFY(ok);
    }

    // The real unsaved-changes box, keys to what has the focus in it:
    // Escape is Cancel, never Discard; Return takes the preselected Save.
    void saveDiscardCancelKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("answer");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Gui::Dialogs::Answer::Cancel);
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Gui::Dialogs::Answer::Yes);
    }
    void saveDiscardCancelKeys()
    {
        QFETCH(int, key);
        QFETCH(int, answer);
        const bool wasUnattended = Gui::Dialogs::Testing::isUnattended();
        Gui::Dialogs::Testing::setUnattended(false);
        QStringList buttons;
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            for (QAbstractButton *b : box->buttons())
                buttons << b->text().remove(QLatin1Char('&'));
            QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : box;
            QTest::keyClick(target, Qt::Key(key));
        });
        const auto got = Gui::Dialogs::saveDiscardCancel(nullptr, "Vendal", "Save changes?");
        Gui::Dialogs::Testing::setUnattended(wasUnattended);
        buttons.sort();
        QCOMPARE(buttons, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Discard"), QStringLiteral("Save")}));
        QCOMPARE(int(got), answer);
    }

    // A box with a short text is still as wide as its title, in a title-bar
    // font a quarter larger than the box's and bold, with room for the title
    // bar's buttons: the title is not cut in the middle.
    void messageBoxFitsItsTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("calendar") << QStringLiteral("Tarnwick - the Firefighter Calendar")
                                  << QStringLiteral("Data file is Read-Only!");
        QTest::newRow("one word") << QStringLiteral("Tarnwick - the Firefighter Calendar") << QStringLiteral("Ok");
        QTest::newRow("long text") << QStringLiteral("Vendal")
                                   << QStringLiteral("\"Shift Rotation\" does not match number of \"Days in Rotation\"");
    }
    void messageBoxFitsItsTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, text);
        const auto box = Gui::Dialogs::Testing::informationBox(nullptr, title, text);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QFont bold = box->font();
        bold.setBold(true);
        bold.setPointSizeF(bold.pointSizeF() * 1.25);
        const int needed = QFontMetrics(bold).horizontalAdvance(title) + 100;
        QVERIFY2(box->width() >= needed, qPrintable(QStringLiteral("%1 < %2").arg(box->width()).arg(needed)));
        QCOMPARE(box->windowTitle(), title);
        QCOMPARE(box->text(), text);
    }

    // An input box with a short prompt is as wide as its title too.
    void inputBoxFitsItsTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("prompt");
        QTest::newRow("export") << QStringLiteral("Export iCalendar") << QStringLiteral("From:");
        QTest::newRow("search") << QStringLiteral("Search String") << QStringLiteral("Enter search string: ");
        QTest::newRow("long title") << QStringLiteral("Tarnwick - the Firefighter Calendar") << QStringLiteral("To:");
    }
    void inputBoxFitsItsTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, prompt);
        const auto box = Gui::Dialogs::Testing::inputBox(nullptr, title, prompt, QStringLiteral("1/1/2027"));
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QFont bold = box->font();
        bold.setBold(true);
        bold.setPointSizeF(bold.pointSizeF() * 1.25);
        const int needed = QFontMetrics(bold).horizontalAdvance(title) + 100;
        QVERIFY2(box->width() >= needed, qPrintable(QStringLiteral("%1 < %2").arg(box->width()).arg(needed)));
        QCOMPARE(box->windowTitle(), title);
        QCOMPARE(box->labelText(), prompt);
        QCOMPARE(box->textValue(), QStringLiteral("1/1/2027"));
    }

    // On a real desktop the page goes to xdg-open, whose exit status tells
    // whether anything opened it: a desktop without a browser gets the
    // message naming the page, one with a browser gets none.
    void helpThroughXdgOpen_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("message");
        QTest::newRow("opened") << 0 << false;
        QTest::newRow("no program for help pages") << 3 << true;
        QTest::newRow("opening failed") << 4 << true;
    }
    void helpThroughXdgOpen()
    {
        QFETCH(int, exitCode);
        QFETCH(bool, message);
        const QString bin = TestSupport::scratchDir() + "/fake-desktop";
        QDir().mkpath(bin);
        const QString asked = bin + "/asked";
        QFile::remove(asked);
        QVERIFY(TestSupport::writeFile(bin + "/xdg-open",
                                       QStringLiteral("#!/bin/sh\necho \"$1\" > '%1'\nexit %2\n")
                                           .arg(asked)
                                           .arg(exitCode)
                                           .toUtf8()));
        QFile::setPermissions(bin + "/xdg-open", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.toLocal8Bit() + ":" + path);
        // The test programs sit beside the programs and their help pages.
        const QString page = Gui::Help::helpFileFor("tarnwick");
        QVERIFY(!page.isEmpty());
        Gui::Help::showContents(nullptr, "Title", "tarnwick");
        // Busy at once, while xdg-open has not answered yet.
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
        QTRY_COMPARE(Gui::Help::Testing::pendingOpeners(), 0);
        QVERIFY(!QGuiApplication::overrideCursor());
        qputenv("PATH", path);
        QCOMPARE(TestSupport::readFile(asked).trimmed(), page.toLocal8Bit());
        QCOMPARE(Gui::Dialogs::Testing::shown().size(), message ? 1 : 0);
        if (message)
            QVERIFY(Gui::Dialogs::Testing::shown().at(0).text.contains("\n" + page + "\n"));
    }

    // Whatever the platform, a prompt is a real modal box unless a test switched
    // unattended mode on.
    void realBoxUnlessUnattended()
    {
        Gui::Dialogs::Testing::setUnattended(false);
        QString seen;
        QTimer::singleShot(0, this, [&seen] {
            if (QWidget *box = QApplication::activeModalWidget()) {
                seen = box->windowTitle();
                QTest::keyClick(box, Qt::Key_Escape);
            }
        });
        Gui::Dialogs::information(nullptr, QStringLiteral("Crew"), QStringLiteral("Shown for real"));
        Gui::Dialogs::Testing::setUnattended(true);
        QCOMPARE(seen, QStringLiteral("Crew"));
    }

    void helpPrefersCompiledHelpBesideTheProgram()
    {
        const QString dir = TestSupport::scratchDir() + "/bin";
        QDir().mkpath(dir);
        QVERIFY(Gui::Help::helpFileFor("tarnwick", dir).isEmpty());
        QFile html(dir + "/tarnwick.html");
        QVERIFY(html.open(QIODevice::WriteOnly));
        html.close();
        QCOMPARE(Gui::Help::helpFileFor("tarnwick", dir), dir + "/tarnwick.html");
        QFile chm(dir + "/tarnwick.chm");
        QVERIFY(chm.open(QIODevice::WriteOnly));
        chm.close();
        QCOMPARE(Gui::Help::helpFileFor("tarnwick", dir), dir + "/tarnwick.chm");
    }

    // An installed program (prefix/bin) finds its page in prefix/share/tarnwick/help;
    // a page beside the program (the build folder) comes first.
    void helpFoundInTheInstalledDataFolder()
    {
        const QString prefix = TestSupport::scratchDir() + "/usr";
        QDir().mkpath(prefix + "/bin");
        QDir().mkpath(prefix + "/share/tarnwick/help");
        QVERIFY(Gui::Help::helpFileFor("vendal", prefix + "/bin").isEmpty());
        QVERIFY(TestSupport::writeFile(prefix + "/share/tarnwick/help/vendal.html", "<html></html>"));
        QCOMPARE(Gui::Help::helpFileFor("vendal", prefix + "/bin"), prefix + "/share/tarnwick/help/vendal.html");
        QVERIFY(TestSupport::writeFile(prefix + "/bin/vendal.html", "<html></html>"));
        QCOMPARE(Gui::Help::helpFileFor("vendal", prefix + "/bin"), prefix + "/bin/vendal.html");
    }

    // Without a program that opens help pages, the user is told where the page
    // is; without a page, where it belongs. Both in one message box, never silence.
    void helpThatCannotOpenSaysWhereItIs()
    {
        const QString prefix = TestSupport::scratchDir() + "/opt";
        QString message = Gui::Help::notOpenedMessage("morvane", QString(), prefix + "/bin");
        QVERIFY(message.startsWith("Unable to open Help file\n"));
        QVERIFY2(message.contains("morvane.html"), qPrintable(message));
        QVERIFY2(message.contains(prefix + "/bin\n"), qPrintable(message));
        QVERIFY2(message.contains(prefix + "/share/tarnwick/help"), qPrintable(message));

        message = Gui::Help::notOpenedMessage("morvane", prefix + "/share/tarnwick/help/morvane.html", prefix + "/bin");
        QVERIFY2(message.contains("\n" + prefix + "/share/tarnwick/help/morvane.html\n"), qPrintable(message));
        QVERIFY(message.contains("web browser"));

        // The test program has no help page beside it: the message names the folders.
        Gui::Help::Testing::setOpener([](const QUrl &) { return false; });
        Gui::Help::showContents(nullptr, "Title", "tarnwick");
        Gui::Help::Testing::setOpener(nullptr);
        QCOMPARE(Gui::Dialogs::Testing::shown().size(), 1);
        QCOMPARE(Gui::Dialogs::Testing::shown().at(0).title, QStringLiteral("Title"));
        QVERIFY(Gui::Dialogs::Testing::shown().at(0).text.contains(QCoreApplication::applicationDirPath()));
    }
};

TK_TEST_CLASS(DialogHookTests)
#include "tst_dialogs.moc"
