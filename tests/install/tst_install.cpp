// The install tree as a crew's computer gets it: every program with its help
// page, icon, desktop entry, the event-file type and the suite's metainfo.
#include "TestSupport.h"
#include "gui/Help.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTest>

namespace {
// Runs the build's CMake install step once into a scratch prefix, then inspects the resulting tree
// from several sides: files, icons, desktop entries, help pages, manual pages and the event file
// type. Tests with a matching _data function run once per row, with paths built from the program
// names and resolved against the shared prefix. The later checks also run outside tools and the
// installed programs themselves, so the tree is tested in use and not just listed. Apart from the
// event-type check, which changes the environment, the tests only read what the install step left.
const QStringList Programs = {QStringLiteral("tarnwick"), QStringLiteral("vendal"), QStringLiteral("morvane")};

// key=value lines of a desktop entry's main group.
QMap<QString, QString> desktopEntry(const QString &path)
{
    QMap<QString, QString> keys;
    QFile f(path);
    // A file that cannot be opened gives an empty map, so the failure shows up in the caller,
    // where looking up Exec yields an empty string.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Group headers and blank lines have no '=' (eq is -1) and are dropped, as is a line with
        // an empty key (eq is 0). Only the first '=' splits: "Exec=tarnwick /D%f" has eq 4 and
        // becomes Exec and "tarnwick /D%f".
        if (eq > 0 && !line.startsWith(QLatin1Char('#')))
            keys.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return keys;
}
} // namespace

// Qt Test calls initTestCase before the other slots and skips them if it fails, so they can rely
// on prefix being set and filled.
class InstallTreeTests : public QObject {
    Q_OBJECT
    QString prefix;
    // Needs prefix to be set: with an empty one, "bin" would become "/bin" and point into the
    // running system.
    QString at(const QString &relative) const { return prefix + QLatin1Char('/') + relative; }

private slots:
    void initTestCase()
    {
        prefix = TestSupport::scratchDir() + QStringLiteral("/prefix");
        QProcess install;
        // Error output is merged into standard output, so the readAll in the failure message below
        // shows both.
        install.setProcessChannelMode(QProcess::MergedChannels);
        // The two TK_ macros must expand to plain string literals, as QStringLiteral accepts
        // nothing else. The --prefix option replaces the configured install prefix for this run.
        install.start(QStringLiteral(TK_CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(TK_BINARY_DIR), QStringLiteral("--prefix"), prefix});
        // Also false when cmake could not be started at all, not just after the two minutes.
        QVERIFY(install.waitForFinished(120000));
        // An exit code means something only after a normal exit, so a crash has to be ruled out
        // first.
        QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
                 install.readAll().constData());
    }

    void filesInStandardPlaces_data()
    {
        QTest::addColumn<QString>("path");
        // Five rows for each of the three programs and four single ones below make 19. Help pages
        // share one folder whichever program they belong to: vendal's is
        // share/tarnwick/help/vendal.html.
        for (const QString &p : Programs) {
            QTest::addRow("%s program", qPrintable(p)) << QStringLiteral("bin/") + p;
            QTest::addRow("%s help", qPrintable(p)) << QStringLiteral("share/tarnwick/help/%1.html").arg(p);
            QTest::addRow("%s entry", qPrintable(p)) << QStringLiteral("share/applications/%1.desktop").arg(p);
            QTest::addRow("%s svg", qPrintable(p)) << QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(p);
            QTest::addRow("%s manual", qPrintable(p)) << QStringLiteral("share/man/man1/%1.1.gz").arg(p);
        }
        QTest::newRow("metainfo") << QStringLiteral("share/metainfo/example.bramholt.Tarnwick.metainfo.xml");
        QTest::newRow("event file type") << QStringLiteral("share/mime/packages/tarnwick-events.xml");
        QTest::newRow("copyright") << QStringLiteral("share/doc/tarnwick/copyright");
        QTest::newRow("changelog") << QStringLiteral("share/doc/tarnwick/changelog.gz");
    }
    void filesInStandardPlaces()
    {
        QFETCH(QString, path);
        const QFileInfo info(at(path));
        // isFile is false for a missing path and for a folder, so both fail here with the full
        // path in the message.
        QVERIFY2(info.isFile(), qPrintable(info.filePath()));
        QVERIFY(info.size() > 0);
        if (path.startsWith(QLatin1String("bin/")))
            QVERIFY(info.isExecutable());
    }

    // No build or test programs, no stray folders next to the suite's.
    void nothingElseInstalled()
    {
        QDir bin(at(QStringLiteral("bin")));
        // The listing is sorted by name and compared as a whole, so the expected names must be in
        // alphabetical order. Programs has a different order and would not match.
        QCOMPARE(bin.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name),
                 QStringList({QStringLiteral("morvane"), QStringLiteral("tarnwick"), QStringLiteral("vendal")}));
        QCOMPARE(QDir(prefix).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
                 QStringList({QStringLiteral("bin"), QStringLiteral("share")}));
    }

    // Each PNG lies in the folder of its real size, as the icon theme demands.
    void iconsInEverySize_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<int>("size");
        // Eight sizes times three programs give 24 rows, named like "vendal 22".
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            for (const QString &p : Programs)
                QTest::addRow("%s %d", qPrintable(p), size) << p << size;
    }
    void iconsInEverySize()
    {
        QFETCH(QString, program);
        QFETCH(int, size);
        // One arg call fills both places of %1: size 22 and vendal give
        // share/icons/hicolor/22x22/apps/vendal.png.
        const QImage image(at(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(program)));
        // QImage reports no error on loading; a missing or undecodable file just leaves a null
        // image.
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), QSize(size, size));
        QVERIFY(image.hasAlphaChannel());
    }

    // What the menu entry starts is installed, shows an installed icon, and
    // Tarnwick takes the event file it is given.
    void desktopEntriesStartTheInstalledPrograms_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        // There is no space between the switch and %f, the desktop entry code for a single file,
        // so both belong to one argument. The text is compared exactly, and a space added in the
        // entry fails the row.
        QTest::newRow("tarnwick") << QStringLiteral("tarnwick") << QStringLiteral("tarnwick /D%f");
        QTest::newRow("vendal") << QStringLiteral("vendal") << QStringLiteral("vendal /I%f");
        QTest::newRow("morvane") << QStringLiteral("morvane") << QStringLiteral("morvane");
    }
    void desktopEntriesStartTheInstalledPrograms()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        const auto entry = desktopEntry(at(QStringLiteral("share/applications/%1.desktop").arg(program)));
        QCOMPARE(entry.value(QStringLiteral("Exec")), exec);
        // The first word of Exec is the program: "tarnwick /D%f" gives bin/tarnwick, and
        // "morvane", having no space, is taken whole.
        QVERIFY(QFileInfo(at(QStringLiteral("bin/") + exec.section(QLatin1Char(' '), 0, 0))).isExecutable());
        QCOMPARE(entry.value(QStringLiteral("Icon")), program);
        QCOMPARE(entry.value(QStringLiteral("Categories")), QStringLiteral("Office;Calendar;"));
        // A missing key yields an empty string, which equals QString(). Vendal and Morvane must
        // therefore claim no file type, even though Vendal's Exec accepts a file.
        QCOMPARE(entry.value(QStringLiteral("MimeType")),
                 program == QLatin1String("tarnwick") ? QStringLiteral("application/x-tarnwick-events;") : QString());
    }

    // Help > Contents of an installed program finds its page in the data folder,
    // and every picture the page shows is installed with it.
    void installedProgramsFindTheirHelp_data()
    {
        QTest::addColumn<QString>("program");
        for (const QString &p : Programs)
            QTest::newRow(qPrintable(p)) << p;
    }
    void installedProgramsFindTheirHelp()
    {
        QFETCH(QString, program);
        const QString page = at(QStringLiteral("share/tarnwick/help/%1.html").arg(program));
        // The installed bin folder is passed in explicitly; otherwise the search would start from
        // the test program's own surroundings.
        QCOMPARE(Gui::Help::helpFileFor(program, at(QStringLiteral("bin"))), page);
        QFile f(page);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(f.readAll());
        static const QRegularExpression src(QStringLiteral("src=\"([^\"]+)\""));
        for (auto it = src.globalMatch(html); it.hasNext();) {
            // A src value is resolved against the page's folder, as a browser does with a relative
            // one. The picture must then decode, not merely exist. A page without pictures skips
            // the loop.
            const QString picture = QFileInfo(page).dir().filePath(it.next().captured(1));
            QVERIFY2(QImage(picture).width() > 0, qPrintable(picture));
        }
    }

    // The installed manual page, as man shows it, lists every option the
    // installed program's --help lists, and the options of every job.
    void manualPagesListEveryOption_data()
    {
        QTest::addColumn<QString>("program");
        // These are the least that --help must list. The manual page is then checked against
        // everything --help lists, so an option added to a program must be documented even if it
        // is not added here.
        QTest::addColumn<QStringList>("required");
        QTest::newRow("tarnwick") << "tarnwick"
                                  << QStringList{"/D", "/I", "/G", "/R", "/V", "/X", "--print", "--pdf", "--ini",
                                                 "--events", "--from", "--to", "--paper", "--landscape", "--title",
                                                 "--import-ics", "--export-ics", "--my-duty", "--member",
                                                 "--hours", "--csv", "--help", "--version"};
        QTest::newRow("vendal") << "vendal" << QStringList{"--help", "--version"};
        QTest::newRow("morvane") << "morvane"
                                 << QStringList{"/I", "/O", "--export", "--ini", "--out", "--from", "--to", "--format",
                                                "--scheme", "--standard", "--plain", "--publish", "--platoons",
                                                "--user", "--password-stdin", "--help", "--version"};
    }
    void manualPagesListEveryOption()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, required);
        const QString manual = at(QStringLiteral("share/man/man1/%1.1.gz").arg(program));
        // Its markup is sound: groff warns about nothing.
        QProcess groff;
        groff.setProgram(QStringLiteral("sh"));
        // The word after the script becomes $0 and the manual's path $1, which keeps a path with
        // spaces in one piece. With -z groff formats without printing, so only its warnings
        // remain.
        groff.setArguments({QStringLiteral("-c"), QStringLiteral("gzip -dc \"$1\" | groff -man -ww -z"),
                            QStringLiteral("sh"), manual});
        groff.start();
        QVERIFY(groff.waitForFinished(60000));
        QCOMPARE(groff.exitCode(), 0);
        // Warnings need not change the exit code, so the empty error output is the real check.
        QCOMPARE(QString::fromUtf8(groff.readAllStandardError()), QString());

        QProcess man;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A wide page keeps the layout independent of the caller's terminal and makes line breaks
        // rarer.
        env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("200"));
        env.insert(QStringLiteral("MAN_KEEP_FORMATTING"), QString());
        man.setProcessEnvironment(env);
        man.start(QStringLiteral("man"), {QStringLiteral("-l"), QStringLiteral("-Tutf8"), manual});
        QVERIFY(man.waitForFinished(60000));
        QCOMPARE(man.exitCode(), 0);
        // Bold and underlined words come as overstrikes; the text alone is compared.
        QString page = QString::fromUtf8(man.readAllStandardOutput());
        // The \b here is a C++ escape, so the pattern holds a real backspace character and not a
        // word boundary. Bold D arrives as D, backspace, D, and underlined D as underscore,
        // backspace, D; removing the first two characters leaves D in both cases.
        static const QRegularExpression overstrike(QStringLiteral(".\b"));
        page.remove(overstrike);
        // U+2010 is how groff may draw a plain hyphen.
        page.replace(QChar(0x2010), QLatin1Char('-')).replace(QChar(0x2212), QLatin1Char('-'));

        QProcess help;
        QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
        // Without a display or an inherited Qt platform choice, --help has to answer even where no
        // desktop session is running.
        for (const char *var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            bare.remove(QString::fromLatin1(var));
        help.setProcessEnvironment(bare);
        help.start(at(QStringLiteral("bin/") + program), {QStringLiteral("--help")});
        QVERIFY(help.waitForFinished(30000));
        QCOMPARE(help.exitCode(), 0);
        const QString helpText = QString::fromUtf8(help.readAllStandardOutput());
        // The options with an item of their own.
        static const QRegularExpression optionName(QStringLiteral("^  (--[a-z][a-z-]*|/[A-Z])(?![\\w-])"),
                                                   QRegularExpression::MultilineOption);
        // An option counts only if it follows exactly two spaces at the start of a line, so
        // mentions within descriptions are left out. The set drops repeats.
        QSet<QString> listed;
        for (auto it = optionName.globalMatch(helpText); it.hasNext();)
            listed.insert(it.next().captured(1));
        // This also guards the loop over listed further down: if the pattern matched nothing, that
        // loop would have no options to check and would pass.
        for (const QString &option : required)
            QVERIFY2(listed.contains(option), qPrintable(option + QStringLiteral(" missing from --help")));

        // In the OPTIONS section, each at the start of its own item.
        const qsizetype options = page.indexOf(QStringLiteral("\nOPTIONS\n"));
        // The heading is searched with its leading line break, so a match within a sentence does
        // not count; -1 means there is no such section.
        QVERIFY2(options > 0, qPrintable(page));
        const QString optionsSection = page.mid(options);
        for (const QString &option : std::as_const(listed)) {
            // The option must be the first word of an indented line, and the lookahead rejects
            // longer names: "--out" is not satisfied by "--output".
            const QRegularExpression item(QStringLiteral("^ +%1(?![\\w-])").arg(QRegularExpression::escape(option)),
                                          QRegularExpression::MultilineOption);
            QVERIFY2(optionsSection.contains(item), qPrintable(option + QStringLiteral(" missing from:\n") + page));
        }
        QVERIFY(page.contains(QStringLiteral("\nEXIT STATUS\n")));
    }

    // A double-clicked event file is Tarnwick's by its first bytes, whatever
    // its name, and by its name when it cannot be read.
    void eventFilesRecognised()
    {
        const QString mime = at(QStringLiteral("share/mime"));
        const QString updater = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
        QVERIFY2(!updater.isEmpty(), "update-mime-database (shared-mime-info) is needed");
        // Installing into the prefix refreshed its caches already: the type
        // is known and Tarnwick is listed as the program for it.
        QVERIFY(QFileInfo(mime + QStringLiteral("/mime.cache")).isFile());
        // The desktop cache is only expected where the tool that writes it is available.
        if (!QStandardPaths::findExecutable(QStringLiteral("update-desktop-database")).isEmpty())
            QVERIFY(TestSupport::readFile(at(QStringLiteral("share/applications/mimeinfo.cache")))
                        .contains("tarnwick.desktop"));
        // execute returns the exit code, or a negative value if the tool crashed or could not be
        // started, so 0 covers all three.
        QCOMPARE(QProcess::execute(updater, {mime}), 0);
        QVERIFY(QFileInfo(mime + QStringLiteral("/mime.cache")).isFile());
        // Must come before the lookups below, so that they find the type in the prefix. It stays
        // set for the rest of the process, which matters to tests added after this one.
        qputenv("XDG_DATA_DIRS", at(QStringLiteral("share")).toLocal8Bit());

        const QString dir = TestSupport::scratchDir() + QStringLiteral("/mime");
        QDir().mkpath(dir);
        // Twelve leading bytes and 64 zero bytes make a 76-byte file. Both event files below get
        // the same content, so only their names differ.
        const QByteArray packet = QByteArray::fromHex("9619e0bd0100000018000000") + QByteArray(64, '\0');
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/shared-with-me.dat"), packet));
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/crew.cds"), packet));
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/notes.txt"), "A day off\n"));

        const QMimeDatabase db;
        const QString type = QStringLiteral("application/x-tarnwick-events");
        QCOMPARE(db.mimeTypeForFile(dir + QStringLiteral("/shared-with-me.dat")).name(), type);
        QCOMPARE(db.mimeTypeForFile(dir + QStringLiteral("/crew.cds")).name(), type);
        // This file is never created; MatchExtension goes by the name alone and does not open it.
        QCOMPARE(db.mimeTypeForFile(dir + QStringLiteral("/not-yet-there.cds"), QMimeDatabase::MatchExtension).name(),
                 type);
        // The counterexample: plain text under another name must not be taken for an event file.
        QVERIFY(db.mimeTypeForFile(dir + QStringLiteral("/notes.txt")).name() != type);
        QCOMPARE(db.mimeTypeForName(type).comment(), QStringLiteral("Tarnwick event file"));
    }
};

TK_TEST_CLASS(InstallTreeTests)
#include "tst_install.moc"
