/*
 * Checks how an argument list is turned into one job with its values, and what is reported when it
 * can't be. A small made-up program with the jobs --write and --send is declared as constant
 * tables, and the tests pass it to the parser, the job detector and the message writers with
 * different settings for each. Problem texts and exit statuses are compared literally, so
 * rewording a message means changing the expectations here too. The last test leaves the sample
 * and walks the option tables of the real programs.
 */
#include "TestSupport.h"
#include "core/CommandLineOptions.h"

#include <QTest>
#include <QTextStream>

#include <array>

using namespace Core;

namespace {

// A program of two jobs that share --from, each with one option of its own.
using Kind = OptionKind;
constexpr std::array SendOptions{
    CommandLineOption{"--send", "URL", "Where to.", Kind::Value},
    CommandLineOption{"--from", "DAY", "First day.", Kind::Value},
    CommandLineOption{"--user", "NAME", "Who.", Kind::Value},
};
// The job's own switch comes first, the same order the last test requires of the real tables.
constexpr std::array WriteOptions{
    CommandLineOption{"--write", "", "Write the files.", Kind::Switch},
    CommandLineOption{"--from", "DAY", "First day.", Kind::Value},
    CommandLineOption{"--tag", "TEXT", "A tag; give it again for more.", Kind::Repeatable},
    CommandLineOption{"--quiet", "", "Say nothing.", Kind::Switch},
};
// A second way of the same job, with an option of its own.
constexpr std::array ArchiveOptions{
    CommandLineOption{"--write", "", "Write the files.", Kind::Switch},
    CommandLineOption{"--archive", "DIR", "Into this archive.", Kind::Value},
};
// Two usages carry the job --write, so its options are those of both tables together: --archive is
// accepted beside --from although neither usage shows the pair.
constexpr std::array Usages{
    CommandLineUsage{"--write [--from DAY] [--tag TEXT]...", "Writes.", WriteOptions, "--write"},
    CommandLineUsage{"--write --archive DIR", "Archives.", ArchiveOptions, "--write"},
    CommandLineUsage{"--send URL [--from DAY] [--user NAME]", "Sends.", SendOptions, "--send"},
};
constexpr ProgramCommandLine Sample{"sample", Usages, "", "0 done, 2 wrong.", true};
// The order matters. The first job is the default when none is named, the "give either" message
// lists them in this order, and reports() takes the first alone.
constexpr std::array<std::string_view, 2> SampleJobs{"--write", "--send"};

// Decides which arguments that are not options may pass through to the window: "/Ifile" does,
// while "stray" is reported as an unknown argument.
bool onlyFileSwitches(const QString &a) { return a.startsWith(QLatin1Char('/')); }

} // namespace

class JobCommandLineTests : public QObject {
    Q_OBJECT
private slots:
    // What each command line is read as, or what is wrong with it.
    void reading_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("jobRequired");
        // Empty when the line is expected to be read. Otherwise the job, values and window columns
        // are fillers that reading() never compares.
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("job");
        QTest::addColumn<QString>("values"); // "--from=a;--tag=x,y" of the options given
        QTest::addColumn<QStringList>("window");
        QTest::newRow("default job") << QStringList{"--from", "d1", "/Ifile"} << false << "" << "--write"
                                     << "--from=d1" << QStringList{"/Ifile"};
        QTest::newRow("job required") << QStringList{"--from", "d1"} << true << "give either --write or --send"
                                      << "" << "" << QStringList{};
        // Both spellings of a value, as the next argument and after "=", feed the same option, so
        // d2 replaces d1.
        QTest::newRow("last value counts") << QStringList{"--send", "u", "--from", "d1", "--from=d2"} << false << ""
                                           << "--send" << "--from=d2;--send=u" << QStringList{};
        // The switch --write sets the job but does not appear among the values, unlike --send,
        // which carries a value of its own.
        QTest::newRow("repeatable keeps all") << QStringList{"--write", "--tag", "x", "--tag=y"} << false << ""
                                              << "--write" << "--tag=x,y" << QStringList{};
        QTest::newRow("empty value") << QStringList{"--write", "--tag", ""} << false << "" << "--write" << "--tag="
                                     << QStringList{};
        QTest::newRow("unknown") << QStringList{"--write", "--verbose"} << false << "unknown option --verbose" << ""
                                 << "" << QStringList{};
        // The name ends at "=", so the message leaves out the value.
        QTest::newRow("unknown with value") << QStringList{"--write", "--colour=red"} << false
                                            << "unknown option --colour" << "" << "" << QStringList{};
        QTest::newRow("value missing") << QStringList{"--write", "--from"} << false << "--from needs a value" << ""
                                       << "" << QStringList{};
        // An argument that looks like an option is not swallowed as the value, which would
        // otherwise make --from the URL and leave d1 stray. After "=" there is no such doubt, so
        // the next row accepts --x.
        QTest::newRow("forgotten value") << QStringList{"--send", "--from", "d1"} << false
                                         << "--send needs a value, not the option --from" << "" << "" << QStringList{};
        QTest::newRow("option-like value after =") << QStringList{"--send=--x"} << false << "" << "--send"
                                                   << "--send=--x" << QStringList{};
        QTest::newRow("switch with a value") << QStringList{"--write", "--quiet=yes"} << false
                                             << "--quiet takes no value" << "" << "" << QStringList{};
        QTest::newRow("two jobs") << QStringList{"--write", "--send", "u"} << false
                                  << "--write and --send are separate commands" << "" << "" << QStringList{};
        QTest::newRow("the other job's option") << QStringList{"--write", "--user", "me"} << false
                                                << "--user belongs to --send" << "" << "" << QStringList{};
        // No job is named here, so the default --write applies and the option is still refused as
        // belonging to the other job.
        QTest::newRow("the other job's option, default job") << QStringList{"--user", "me"} << false
                                                             << "--user belongs to --send" << "" << ""
                                                             << QStringList{};
        QTest::newRow("an option of the job's second way") << QStringList{"--write", "--archive", "a", "--from", "d1"}
                                                           << false << "" << "--write" << "--archive=a;--from=d1"
                                                           << QStringList{};
        QTest::newRow("the second way's option, other job") << QStringList{"--send", "u", "--archive", "a"} << false
                                                            << "--archive belongs to --write" << "" << ""
                                                            << QStringList{};
        QTest::newRow("not a window switch") << QStringList{"--write", "stray"} << false << "unknown argument stray"
                                             << "" << "" << QStringList{};
        // The unknown --verbose comes first, yet no problem is reported once --help is present.
        QTest::newRow("help wins") << QStringList{"--verbose", "--help"} << false << "" << "" << "" << QStringList{};
    }
    void reading()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, jobRequired);
        QFETCH(QString, problem);
        QFETCH(QString, job);
        QFETCH(QString, values);
        QFETCH(QStringList, window);
        const CommandLineJobs jobs{
            .program = Sample, .jobs = SampleJobs, .takesWindowArgument = onlyFileSwitches, .jobRequired = jobRequired};
        const JobCommandLine line = ParseJobCommandLine(jobs, args);
        QCOMPARE(line.problem, problem);
        // Derived from the arguments instead of a column, so a new row with --help needs no extra
        // field.
        QCOMPARE(line.help, args.contains(QLatin1String("--help")));
        if (!problem.isEmpty() || line.help)
            return;
        QCOMPARE(line.job, job);
        QStringList shown;
        for (auto it = line.values.cbegin(); it != line.values.cend(); ++it)
            shown << it.key() + QLatin1Char('=') + it.value().join(QLatin1Char(','));
        // Sorting frees the expected text from the order in which the container yields its keys:
        // --from=d2 stands before --send=u although --send was given first.
        shown.sort();
        QCOMPARE(shown.join(QLatin1Char(';')), values);
        QCOMPARE(line.windowArguments, window);
    }

    // Which command lines run a job rather than the window.
    void namesJob()
    {
        const CommandLineJobs jobs{.program = Sample, .jobs = SampleJobs};
        // A job counts at any position and also in its "=" form. The two refusals below show that
        // the whole name must match: --writer merely begins with --write, and the dashes are part
        // of the name.
        QVERIFY(NamesJob(jobs, {QStringLiteral("/Ix"), QStringLiteral("--send=u")}));
        QVERIFY(NamesJob(jobs, {QStringLiteral("--from"), QStringLiteral("d"), QStringLiteral("--write")}));
        QVERIFY(!NamesJob(jobs, {QStringLiteral("--from"), QStringLiteral("d"), QStringLiteral("--writer")}));
        QVERIFY(!NamesJob(jobs, {QStringLiteral("write"), QStringLiteral("-send")}));
    }

    // Jobs that take no empty value say so, also after "=".
    void emptyValueRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("next argument") << QStringList{"--write", "--tag", ""};
        QTest::newRow("after =") << QStringList{"--write", "--tag="};
    }
    void emptyValueRefused()
    {
        QFETCH(QStringList, args);
        // With emptyValues left at its default, reading() accepts the same empty --tag.
        const CommandLineJobs jobs{.program = Sample, .jobs = SampleJobs, .emptyValues = false};
        QCOMPARE(ParseJobCommandLine(jobs, args).problem, QStringLiteral("--tag needs a value"));
    }

    // A wrong command line: the problem, then the jobs' usages alone; a
    // failure: the message, on one line where the jobs ask for it.
    void reports()
    {
        // Cutting the job list to --write keeps the --send usage out of the printed help, which
        // the check for its absence relies on.
        const CommandLineJobs jobs{
            .program = Sample, .jobs = std::span(SampleJobs).first(1), .oneLineFailures = true};
        QString text;
        // The stream appends to text, so text is cleared between calls to see each message alone.
        QTextStream err(&text);
        QCOMPARE(CommandLineUsageError(jobs, err, QStringLiteral("--from needs a value")), 2);
        QVERIFY2(text.startsWith(QStringLiteral("sample: --from needs a value\nUsage: sample --write ")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("--tag TEXT")) && !text.contains(QStringLiteral("--send")), qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("Exit status: 0 done, 2 wrong.\n")), qPrintable(text));
        text.clear();
        QCOMPARE(CommandLineFailure(jobs, err, QStringLiteral("cannot read\nthe file")), 1);
        QCOMPARE(text, QStringLiteral("sample: cannot read the file\n"));
        text.clear();
        // Shares status 2 with a usage error but prints no usage after the message.
        QCOMPARE(CommandLineRefused(jobs, err, QStringLiteral("not that address")), 2);
        QCOMPARE(text, QStringLiteral("sample: not that address\n"));
    }

    // Every option of the programs' tables is read as its help shows it: a
    // value name for an option that takes a value, none for a switch.
    void tablesAgreeWithTheirHelp()
    {
        for (const ProgramCommandLine *program : {&TarnwickOptionTable(), &VendalOptionTable(), &MorvaneOptionTable()}) {
            for (const CommandLineUsage &usage : program->usages) {
                // The option that names the job must lead its usage's table; usages without a job
                // are exempt.
                if (!usage.job.empty())
                    QVERIFY2(usage.options.front().name == usage.job, usage.job.data());
                for (const CommandLineOption &o : usage.options) {
                    const bool takesValue = o.kind == Kind::Value || o.kind == Kind::Repeatable;
                    // A name without a leading dash or slash is a positional argument. The two
                    // must agree in both directions, and such arguments are exempt from the value
                    // name check.
                    const bool plain = !o.name.starts_with('-') && !o.name.starts_with('/');
                    QVERIFY2(plain == (o.kind == Kind::Argument), o.name.data());
                    if (!plain)
                        QVERIFY2(takesValue == !o.valueName.empty(), o.name.data());
                }
            }
        }
    }
};

// Registration happens during static initialisation, before main walks the registry. The class
// name given here is also what selects this class alone through the TK_TEST_CLASS environment
// variable.
TK_TEST_CLASS(JobCommandLineTests)
#include "tst_jobcommandline.moc"
