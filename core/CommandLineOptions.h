#pragma once
// The option tables of the three programs' command lines: every way to start
// a program, its options with their value names and help texts. The --help
// text and the manual pages are both made from them, so neither can miss an
// option the other has. Read before any application object exists: nothing
// here needs a display.
#include <QString>
#include <QStringList>

#include <span>
#include <string_view>

class QTextStream;

namespace Core {

// One option. A name starting with "/" is one of the Windows-style switches
// whose value follows the letter directly ("/D<events>"); one starting with
// "--" takes its value as the next argument ("--pdf FILE"); any other name is
// a plain argument ("date").
struct CommandLineOption {
    std::string_view name;
    std::string_view valueName; // empty for a switch without a value
    std::string_view help;      // plain text, one paragraph
};

// One way to start the program: its synopsis line, what it does, its options.
struct CommandLineUsage {
    std::string_view synopsis;    // after the program's name
    std::string_view description; // plain text; empty for none
    std::span<const CommandLineOption> options;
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

} // namespace Core
