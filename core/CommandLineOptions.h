#pragma once
// The option tables of the three programs' command lines: every way to start
// a program, its options with their value names and help texts. The --help
// text and the manual pages are both made from them, so neither can miss an
// option the other has. Read before any application object exists: nothing
// here needs a display.
#include <QHash>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <span>
#include <string_view>

class QTextStream;

namespace Core {

enum class OptionKind : unsigned char {
    Switch,     // on when given ("--landscape", "/G")
    Value,      // takes a value; given twice, the last one counts
    Repeatable, // takes a value; every one given is kept, in order
    Argument,   // a plain argument ("date")
};

// One option. A name starting with "/" is one of the Windows-style switches
// whose value follows the letter directly ("/D<events>"); one starting with
// "--" takes its value as the next argument ("--pdf FILE"); any other name is
// a plain argument ("date").
struct CommandLineOption {
    std::string_view name;
    std::string_view valueName; // empty for a switch without a value
    std::string_view help;      // plain text, one paragraph
    OptionKind kind;
};

// One way to start the program: its synopsis line, what it does, its options.
// A job without a window is chosen by its first option, `job`.
struct CommandLineUsage {
    std::string_view synopsis;    // after the program's name
    std::string_view description; // plain text; empty for none
    std::span<const CommandLineOption> options;
    std::string_view job;         // "--print"; empty for the window and --help
};

struct ProgramCommandLine {
    std::string_view program; // "tarnwick"
    std::span<const CommandLineUsage> usages;
    std::string_view notes;      // closing paragraph of the help text; empty for none
    std::string_view exitStatus; // what the exit statuses mean
    bool valueAfterEquals = false; // "--out=DIR" is taken as "--out DIR"
};

const ProgramCommandLine &TarnwickOptionTable();
const ProgramCommandLine &VendalOptionTable();
const ProgramCommandLine &MorvaneOptionTable();

// The suite's version, as --version prints it after the program's name.
QString SuiteVersion();

// The --help text: the synopses, then each usage's description and options.
QString CommandLineHelp(const ProgramCommandLine &program);
// The same for the usages of some jobs alone ({"--export", "--publish"}).
QString CommandLineHelp(const ProgramCommandLine &program, std::span<const std::string_view> jobs);

// The manual page's SYNOPSIS, OPTIONS and EXIT STATUS sections in man(7) markup.
QString CommandLineManSections(const ProgramCommandLine &program);

// A manual page template with the lines "@SYNOPSIS@" and "@OPTIONS@" (the
// latter followed by EXIT STATUS) filled in from the table, and "@VERSION@"
// replaced by the suite's version.
QString FillManPage(const QString &templateText, const ProgramCommandLine &program);

// Whether `name` is one of the program's "--" options ("--out=DIR" counts as
// "--out" where the program takes values after "=").
bool IsKnownLongOption(const ProgramCommandLine &program, QStringView name);

// What every program answers before it looks for a display: --help and
// --version print to `out` and end with 0; an argument starting with "--"
// that no usage of the program knows is named on `err` and ends with 2.
// -1: none of these, the program goes on.
int AnswerCommandLine(const ProgramCommandLine &program, const QStringList &arguments, QTextStream &out,
                      QTextStream &err);

// ------------------------------------------------ the jobs' command lines

// Exit statuses of every job run from the command line.
constexpr int ExitDone = 0;
constexpr int ExitFailed = 1;
constexpr int ExitWrongCommandLine = 2;

// How a job's runner reads its command line and reports on it: the program's
// table, the jobs the runner does (the first is the one done when none is
// given) and what the job makes of the window's arguments.
struct CommandLineJobs {
    const ProgramCommandLine &program;
    std::span<const std::string_view> jobs;
    // Which arguments that do not start with "--" the jobs take (the window's
    // switches they share); null: all of them. Another one is wrong.
    bool (*takesWindowArgument)(const QString &argument) = nullptr;
    bool emptyValues = true;     // "--title ''" is a value; else "needs a value"
    bool jobRequired = false;    // a command line without a job option is wrong
    bool failurePrefix = true;   // failures start with "program: "
    bool oneLineFailures = false; // line breaks of a failure become spaces
};

// What a job's command line says, after ParseJobCommandLine.
struct JobCommandLine {
    QString job;                     // the job option given, or the default job
    QHash<QString, QStringList> values; // "--pdf" -> its values, in order
    QStringList given;               // the "--" options given, in order, each time
    QStringList windowArguments;     // the other arguments, in order
    bool help = false;               // --help was given
    QString problem;                 // what is wrong; empty when nothing is

    bool has(QStringView option) const { return given.contains(option); }
    // Which of `options` was given last; empty for none.
    QString lastOf(std::initializer_list<QStringView> options) const
    {
        for (qsizetype i = given.size() - 1; i >= 0; --i) {
            for (QStringView o : options) {
                if (given[i] == o)
                    return given[i];
            }
        }
        return QString();
    }
    // The value of an option (the last one given), else `fallback`.
    QString value(const QString &option, const QString &fallback = QString()) const
    {
        const auto found = values.constFind(option);
        return found == values.cend() || found->isEmpty() ? fallback : found->last();
    }
};

// Whether the arguments name one of the jobs ("--print", "--publish=URL"):
// the program runs that job, not its window.
bool NamesJob(const CommandLineJobs &jobs, const QStringList &arguments);

// Reads the arguments against the table: a "--" option of the jobs (with its
// value as the next argument, or after "=" where the program allows it), the
// window's arguments, --help. Wrong: an unknown option, a missing value, a
// value that starts with "--" (a forgotten value; a file of that name is
// given as "./--name"), two jobs, an option of another job.
JobCommandLine ParseJobCommandLine(const CommandLineJobs &jobs, const QStringList &arguments);

// The one way a job's runner ends on an error. Usage: the problem, then the
// jobs' part of --help on `err`, 2. Refused: the problem alone, 2 (the usage
// text would bury it). Failed: the message, 1.
int CommandLineUsageError(const CommandLineJobs &jobs, QTextStream &err, const QString &problem);
int CommandLineRefused(const CommandLineJobs &jobs, QTextStream &err, const QString &problem);
int CommandLineFailure(const CommandLineJobs &jobs, QTextStream &err, const QString &message);
// --help of a runner: the jobs' part of the help on `out`, 0.
int CommandLineJobHelp(const CommandLineJobs &jobs, QTextStream &out);

} // namespace Core
