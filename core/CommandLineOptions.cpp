/*
 * Holds the option tables of three programs and derives from them the help text, the man page
 * sections and the parsing of command lines that run a job. The tables nest: a program has usages,
 * a usage has options and, when it runs a job, that job's name. Help, man page and parser read the
 * same constant tables, so an option entered there reaches all of them. AnswerCommandLine settles
 * --help, --version and unknown options; ParseJobCommandLine sorts a job's arguments into values
 * and checks them against the job, and the functions at the end print the outcome and give the
 * exit status.
 */
#include "core/CommandLineOptions.h"

#include <QTextStream>

#include <algorithm>
#include <array>
#include <optional>

#ifndef TK_SUITE_VERSION
#error "TK_SUITE_VERSION must name the suite's version"
#endif

namespace Core {

namespace {

using Option = CommandLineOption;
using Usage = CommandLineUsage;
using Kind = OptionKind;

// ---------------------------------------------------------------- tarnwick

constexpr std::array TarnwickWindowOptions{
    Option{"/D", "events", "Use this event file (/F does the same); the extension becomes .cds.", Kind::Value},
    Option{"/I", "schedule", "Use this schedule file; the extension becomes .ini.", Kind::Value},
    Option{"/G", "", "Handle print images the legacy way, as the LegacyImage setting does.", Kind::Switch},
    Option{"/R", "", "Forget the saved sizes of the print options, messages and repeat windows.", Kind::Switch},
    Option{"/V", "", "Start with the default transparency (the DefaultTransparency setting).", Kind::Switch},
    Option{"/X", "", "Leave the brand mark off printed calendars (the --print job takes it too).", Kind::Switch},
    Option{"date", "", "Open the calendar on this date, in the locale's short date format.", Kind::Argument},
};

// --print is an ordinary option with a value and at the same time names the job of its usage, so
// it is listed with the rest and found by the same lookup. Help and man page show the entries in
// array order.
constexpr std::array TarnwickPrintOptions{
    Option{"--print", "FORMAT",
           "What to print. monthly: one page per month from --from to --to; annual: twelve months (six with Semi-Annual set) "
           "on one page from --from; organizer: one page per day from --from to --to (days; a month alone is all "
           "of it), widened to whole sheets, a blank back after an odd month end; wallet: ten pocket cards of six "
           "months from --from, the backs (the next six months) going to FILE with -back before its extension; "
           "folded: the twelve-month foldable booklet from --from, the first side to FILE, the second to FILE "
           "with -back before its extension.", Kind::Value},
    Option{"--pdf", "FILE", "The PDF file to write (replaced when it exists).", Kind::Value},
    Option{"--ini", "SCHEDULE", "Schedule file, only read (default: the one /I names, else the data folder's).", Kind::Value},
    Option{"--events", "EVENTFILE", "Event file, only read (default: the one /D names, else the data folder's).", Kind::Value},
    Option{"--from", "YYYY-MM[-DD]", "First month, or first day of an organizer (default: this month).", Kind::Value},
    Option{"--to", "YYYY-MM[-DD]",
           "Last month of a monthly printout, last day of an organizer (default: the first month).", Kind::Value},
    Option{"--paper", "letter|a4",
           "The paper (default: the default printer's, else Letter in the US and Canada and A4 in most other places, "
           "as File > Print starts on).",
           Kind::Value},
    Option{"--landscape", "", "Landscape pages (default: portrait).", Kind::Switch},
    Option{"--title", "TEXT", "Page title (default: the schedule file's Title; an empty text prints none).", Kind::Value},
    Option{"--my-duty", "",
           "Mark the member's own days (Settings > My Duty) on monthly and annual pages, with a legend "
           "under the months (default: not marked).",
           Kind::Switch},
};

// --zone stands in this array alone. A parser given import and export together therefore answers
// "--export-ics x.ics --zone Z" with "--zone belongs to --import-ics".
constexpr std::array TarnwickImportOptions{
    Option{"--import-ics", "FILE", "The iCalendar file to read; - reads standard input.", Kind::Value},
    Option{"--events", "EVENTFILE", "Event file to add to (default: the one /D names, else the data folder's).", Kind::Value},
    Option{"--from", "YYYY-MM-DD", "First day repeating events are expanded from (default: 1 January of this year).", Kind::Value},
    Option{"--to", "YYYY-MM-DD", "Last day repeating events are expanded to (default: 31 December of next year).", Kind::Value},
    Option{"--zone", "ZONE",
           "Time zone whose clock timed events are shown on, such as Europe/Berlin (default: this computer's); "
           "floating times stay as written.", Kind::Value},
};

// Names such as --from and --to are entered once per job because their help texts and defaults
// differ. Their kind must agree everywhere: the parser takes it from the first of its jobs that
// has the name.
constexpr std::array TarnwickExportOptions{
    Option{"--export-ics", "FILE", "The iCalendar file to write (replaced when it exists).", Kind::Value},
    Option{"--events", "EVENTFILE", "Event file, only read (default: the one /D names, else the data folder's).", Kind::Value},
    Option{"--from", "YYYY-MM-DD", "First day (default: 1 January of this year).", Kind::Value},
    Option{"--to", "YYYY-MM-DD", "Last day (default: 31 December of this year).", Kind::Value},
};

// A second set of options for the job --export-ics. The parser accepts the options of both sets
// for that job, so it lets --events and --my-duty through together; the split into two sets shows
// in the help and the man page.
constexpr std::array TarnwickMyDutyOptions{
    Option{"--export-ics", "FILE", "The iCalendar file to write (replaced when it exists).", Kind::Value},
    Option{"--my-duty", "",
           "Write the member's own working days instead of the events: own shifts not traded off, on leave or a "
           "Kelly day, trades worked, overtime and holdovers with their hours.", Kind::Switch},
    Option{"--member", "FILE", "The member's plan, only read (default: member.json in the data folder).", Kind::Value},
    Option{"--ini", "SCHEDULE", "Schedule file, only read (default: the one /I names, else the data folder's).",
           Kind::Value},
    Option{"--from", "YYYY-MM-DD", "First day (default: 1 January of this year).", Kind::Value},
    Option{"--to", "YYYY-MM-DD", "Last day (default: 31 December of this year).", Kind::Value},
};

// Unlike --print, --hours is a Switch: the word after it is not taken as its value but read as an
// argument of its own.
constexpr std::array TarnwickHoursOptions{
    Option{"--hours", "", "Write the member's hours per work period as CSV.", Kind::Switch},
    Option{"--from", "YYYY-MM-DD", "First day; the work period it falls in is written whole.", Kind::Value},
    Option{"--to", "YYYY-MM-DD", "Last day; the work period it falls in is written whole.", Kind::Value},
    Option{"--member", "FILE", "The member's plan, only read (default: member.json in the data folder).", Kind::Value},
    Option{"--ini", "SCHEDULE", "Schedule file, only read (default: the one /I names, else the data folder's).",
           Kind::Value},
    Option{"--csv", "FILE", "The CSV file to write (replaced when it exists; default: standard output).", Kind::Value},
};

// Shared by the three programs. The usage that holds these has no job, so ParseJobCommandLine
// would report --version as unknown; AnswerCommandLine is what answers it.
constexpr std::array HelpOptions{
    Option{"--help", "", "Show these options and end.", Kind::Switch},
    Option{"--version", "", "Show the program's version and end.", Kind::Switch},
};

// The last text of each Usage is its job, spelled exactly like the option that starts it, because
// isJob and optionOfJob compare the two as they stand. An empty job marks the window and help
// usages, which job parsing and job help pass over. Usages are printed in this order.
constexpr std::array TarnwickUsages{
    Usage{"[/D<events>] [/I<schedule>] [/G] [/R] [/V] [/X] [date]",
          "Opens the calendar window. A switch starts with / or -, its letter may be in either case, and its "
          "value follows the letter without a space.",
          TarnwickWindowOptions, ""},
    Usage{"--print monthly|annual|organizer|wallet|folded --pdf FILE [--ini SCHEDULE] [--events EVENTFILE] "
          "[--from YYYY-MM[-DD]] [--to YYYY-MM[-DD]] [--paper letter|a4] [--landscape] [--title TEXT] [--my-duty] [/X]",
          "--print writes printed calendars to a PDF file without opening a window or needing a display. It "
          "takes the print settings of the schedule file. Events print only with Center Date off, at the size "
          "they have in the window saved with Settings > Save Settings: enlarge the window, Save Settings, "
          "print. With Start Maximized set the maximized window on the screen is used; without a screen the "
          "saved window size is, and a note says so.",
          TarnwickPrintOptions, "--print"},
    Usage{"--import-ics FILE|- [--events EVENTFILE] [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--zone ZONE]",
          "--import-ics adds the events of an iCalendar file to the event file, repeats expanded from --from to "
          "--to; events already there are not added again. The event file is backed up beside it "
          "(tkbakYYYYMMDD.cds) before it is written.",
          TarnwickImportOptions, "--import-ics"},
    Usage{"--export-ics FILE [--events EVENTFILE] [--from YYYY-MM-DD] [--to YYYY-MM-DD]",
          "--export-ics writes the events from --from to --to to an iCalendar file, one all-day event each; the "
          "event file is only read.",
          TarnwickExportOptions, "--export-ics"},
    Usage{"--export-ics FILE --my-duty [--member FILE] [--ini SCHEDULE] [--from YYYY-MM-DD] [--to YYYY-MM-DD]",
          "--export-ics with --my-duty writes the member's own working days from --from to --to as standard "
          "iCalendar, one all-day event each, with UIDs that stay the same from one export to the next, so that "
          "a phone calendar subscribed to the file updates them; the plan and the schedule file are only read.",
          TarnwickMyDutyOptions, "--export-ics"},
    Usage{"--hours --from YYYY-MM-DD --to YYYY-MM-DD [--member FILE] [--ini SCHEDULE] [--csv FILE]",
          "--hours writes the member's hours as CSV, one row per work period that overlaps --from..--to (whole "
          "periods), with the columns period_start, period_end, days, scheduled_hours, on_duty_hours, flsa_hours, "
          "threshold_hours and over_hours; the trade balance per colleague goes to standard error. The plan and "
          "the schedule file are only read.",
          TarnwickHoursOptions, "--hours"},
    Usage{"--help | --version", "", HelpOptions, ""},
};

// ------------------------------------------------------------------ vendal

constexpr std::array VendalWindowOptions{
    Option{"schedule.ini", "",
           "Edit this schedule file instead of Tarnwick.ini in the data folder; a leading /I is allowed and the "
           "extension becomes .ini. A file whose name starts with -- is given as ./--name.", Kind::Argument},
};

// No usage here has a job, so --help and --version are the only words starting with "--" that are
// known. That is why a schedule file with such a name has to be written as ./--name.
constexpr std::array VendalUsages{
    Usage{"[schedule.ini]", "Opens the schedule editor.", VendalWindowOptions, ""},
    Usage{"--help | --version", "", HelpOptions, ""},
};

// ----------------------------------------------------------------- morvane

constexpr std::array MorvaneWindowOptions{
    Option{"/I", "schedule", "Use this schedule file; the extension becomes .ini.", Kind::Value},
    Option{"/O", "folder", "Write the files into this existing folder.", Kind::Value},
};

// --export is the job and a Switch; where the files go is a separate option, --out.
constexpr std::array MorvaneExportOptions{
    Option{"--export", "", "Write the files without a window.", Kind::Switch},
    Option{"--ini", "FILE", "Schedule file (default: /I, else the schedule file in the data folder).", Kind::Value},
    Option{"--out", "DIR", "Output folder (default: /O, else the desktop, else the data folder).", Kind::Value},
    Option{"--from", "YYYY-MM-DD", "First day (default: today).", Kind::Value},
    Option{"--to", "YYYY-MM-DD", "Last day (default: 31 December of this year).", Kind::Value},
    Option{"--format", "ics|csv", "File format (default: the stored choice).", Kind::Value},
    Option{"--scheme", "pre|post",
           "File names such as A-Platoon.ics (pre) or Platoon-A.ics (post) (default: the stored choice).", Kind::Value},
    Option{"--standard", "",
           "Standard iCalendar for calendar apps, which update it instead of duplicating: stable event UIDs, UTC "
           "stamps, a product identifier (implies --format ics).", Kind::Switch},
    Option{"--plain", "",
           "The plain iCalendar file for tools that expect it (implies --format ics; default: the stored choice).", Kind::Switch},
};

// --ini, --from, --to and --scheme are also options of --export, while --platoons, --user and
// --password-stdin are found only here: "--export --user x" ends in "--user belongs to --publish".
// The password itself is never an option's value; the switch only chooses where it is read from.
constexpr std::array MorvanePublishOptions{
    Option{"--publish", "URL",
           "The calendar address; {platoon} in it stands for the platoon's title (A-Plt, Green), one calendar "
           "each. Only https:// addresses, plain http:// only for this computer.", Kind::Value},
    Option{"--ini", "FILE", "Schedule file (default: /I, else the schedule file in the data folder).", Kind::Value},
    Option{"--from", "YYYY-MM-DD", "First day (default: today).", Kind::Value},
    Option{"--to", "YYYY-MM-DD", "Last day (default: 31 December of this year).", Kind::Value},
    Option{"--platoons", "LIST", "Only these platoons, by code or colour name, separated by commas (default: all).", Kind::Value},
    Option{"--scheme", "pre|post", "Calendar names as the files are named (default: the stored choice).", Kind::Value},
    Option{"--user", "NAME", "User name on the server.", Kind::Value},
    Option{"--password-stdin", "",
           "Read the password from the first line of standard input (default: the desktop keyring).", Kind::Switch},
};

// The synopsis texts are written by hand and not built from the option arrays, so a new option has
// to be added in both places to show up in both.
constexpr std::array MorvaneUsages{
    Usage{"[/I<schedule>] [/O<folder>]",
          "Opens the exporter's window, which writes one file per platoon with an all-day event for every day "
          "the platoon is on duty.",
          MorvaneWindowOptions, ""},
    Usage{"--export [--ini FILE] [--out DIR] [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--format ics|csv] "
          "[--scheme pre|post] [--standard|--plain]",
          "--export writes one calendar file per platoon of a schedule without opening a window, for scripts "
          "and schedulers.",
          MorvaneExportOptions, "--export"},
    Usage{"--publish URL [--ini FILE] [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--platoons A,B,...] "
          "[--scheme pre|post] [--user NAME] [--password-stdin]",
          "--publish keeps one calendar per platoon on a CalDAV server in step with the rotation: each publish "
          "adds, changes and removes only the program's own days in the range.",
          MorvanePublishOptions, "--publish"},
    Usage{"--help | --version", "", HelpOptions, ""},
};

// The empty text is the notes paragraph, which help and man page leave out when it is empty. The
// exit status text has to agree with the codes returned below, such as the 2 of AnswerCommandLine
// for an unknown option.
constexpr ProgramCommandLine Tarnwick{"tarnwick", TarnwickUsages, "",
                                      "0 done, 1 the job failed (the reason on standard error), 2 the command "
                                      "line was wrong."};
constexpr ProgramCommandLine Vendal{"vendal", VendalUsages, "",
                                    "0 after the window is closed, 2 the command line was wrong."};
// The final true sets valueAfterEquals: "--out=DIR" is then read like "--out DIR". Where it is
// off, the whole word with its "=" is looked up as an option name and is not found.
constexpr ProgramCommandLine Morvane{"morvane", MorvaneUsages,
                                     "Each finished platoon of --export and --publish is reported on standard "
                                     "output.",
                                     "0 done, 1 the export or publish failed (the reason on standard error), 2 "
                                     "the command line was wrong.",
                                     true};

// The longest line wrapped() makes out of several words; a single word longer than this is not
// broken.
constexpr int HelpWidth = 79;
constexpr int HelpOptionColumn = 24; // where the help texts of the options start

// The length is handed over because a string_view need not end in a zero byte.
QString text(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// "/D<events>", "--pdf FILE", "date".
QString optionLabel(const CommandLineOption &o)
{
    // Switches and plain window arguments have no value name, so the name is the whole label.
    if (o.valueName.empty())
        return text(o.name);
    // The value of a slash option follows its letter without a space; the angle brackets show
    // where it begins.
    if (o.name.starts_with('/'))
        return text(o.name) + QLatin1Char('<') + text(o.valueName) + QLatin1Char('>');
    return text(o.name) + QLatin1Char(' ') + text(o.valueName);
}

// `words` wrapped to HelpWidth; the first line starts after `first`, the next
// ones after `indent` spaces.
QString wrapped(const QString &words, const QString &first, int indent)
{
    // `first` counts towards the width of the first line. The first word is put straight behind it
    // without a space, so `first` must bring its own gap, as "Exit status: " does.
    QString out = first;
    int column = int(first.size());
    bool lineEmpty = true;
    for (const QString &word : words.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The 1 is the space before the word. At column 70 a word of 8 letters still fits (70 + 1
        // + 8 = 79), one of 9 starts a new line. The test is skipped on an empty line, otherwise a
        // word wider than the line would leave a blank line before it.
        if (!lineEmpty && column + 1 + word.size() > HelpWidth) {
            out += QLatin1Char('\n') + QString(indent, QLatin1Char(' '));
            column = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            out += QLatin1Char(' ');
            ++column;
        }
        out += word;
        column += int(word.size());
        lineEmpty = false;
    }
    // With no words at all the result is `first` and a line break.
    return out + QLatin1Char('\n');
}

// man(7) text: a leading dot or quote would start a request, a backslash an
// escape, and "-" is a hyphen unless written "\-".
QString roff(const QString &plain)
{
    // The text is copied character by character instead of being replaced in passes, so the
    // backslashes added here are not escaped a second time.
    QString out;
    for (const QChar c : plain) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\e");
        else if (c == QLatin1Char('-'))
            out += QLatin1String("\\-");
        else
            out += c;
    }
    // "\&" prints nothing but takes the first position, so the dot or quote no longer opens the
    // line. Only the start of the text is checked, so the texts must not contain line breaks of
    // their own.
    if (out.startsWith(QLatin1Char('.')) || out.startsWith(QLatin1Char('\'')))
        out.prepend(QLatin1String("\\&"));
    return out;
}

// A roff argument in double quotes (a value name may hold spaces or "|").
QString quoted(const QString &plain) { return QLatin1Char('"') + roff(plain) + QLatin1Char('"'); }

} // namespace

const ProgramCommandLine &TarnwickOptionTable() { return Tarnwick; }
const ProgramCommandLine &VendalOptionTable() { return Vendal; }
const ProgramCommandLine &MorvaneOptionTable() { return Morvane; }

// QStringLiteral needs a string literal, so the build must define the macro with its quotes.
QString SuiteVersion() { return QStringLiteral(TK_SUITE_VERSION); }

namespace {

// The help text of the usages `shown` accepts.
template <typename Shown> QString helpText(const ProgramCommandLine &program, Shown shown)
{
    // Works in two passes over the usages: first every synopsis, then every description with its
    // options. Both passes must apply the same filter, or a synopsis would appear without its
    // options.
    const QString name = text(program.program);
    QString out;
    bool first = true;
    for (const CommandLineUsage &usage : program.usages) {
        if (!shown(usage))
            continue;
        // The seven spaces are as wide as "Usage: ", which lines up the program names. For
        // tarnwick the lead is 7 + 8 + 1 = 16 characters, and wrapped synopsis lines are indented
        // by 20.
        const QString lead = (first ? QStringLiteral("Usage: ") : QStringLiteral("       ")) + name + QLatin1Char(' ');
        out += wrapped(text(usage.synopsis), lead, int(lead.size()) + 4);
        // Set only after a usage was shown, so "Usage: " stands on the first one printed even when
        // the filter skipped those before it.
        first = false;
    }
    for (const CommandLineUsage &usage : program.usages) {
        if (!shown(usage))
            continue;
        out += QLatin1Char('\n');
        if (!usage.description.empty())
            out += wrapped(text(usage.description), QString(), 0);
        for (const CommandLineOption &o : usage.options) {
            QString label = QStringLiteral("  ") + optionLabel(o);
            // A label needs at least two spaces before its help text. One of 22 characters is
            // padded to 24 and stays on the line; from 23 on it gets a line of its own, and the
            // cleared label then pads to a blank column.
            if (label.size() + 1 >= HelpOptionColumn) {
                out += label + QLatin1Char('\n');
                label.clear();
            }
            // Padding the label to the column gives the first help line the same start as the
            // wrapped ones.
            label = label.leftJustified(HelpOptionColumn, QLatin1Char(' '));
            out += wrapped(text(o.help), label, HelpOptionColumn);
        }
    }
    // Notes and exit status belong to the whole program and are printed whichever usages were
    // chosen.
    if (!program.notes.empty())
        out += QLatin1Char('\n') + wrapped(text(program.notes), QString(), 0);
    out += QLatin1Char('\n') + wrapped(text(program.exitStatus), QStringLiteral("Exit status: "), 0);
    return out;
}

bool isJob(std::span<const std::string_view> jobs, std::string_view job)
{
    // The test for empty keeps window and help usages, whose job is empty, from ever counting as a
    // job.
    return !job.empty() && std::find(jobs.begin(), jobs.end(), job) != jobs.end();
}

} // namespace

QString CommandLineHelp(const ProgramCommandLine &program)
{
    return helpText(program, [](const CommandLineUsage &) { return true; });
}

// Shows only the usages of the given jobs, so the window and --help usages are left out. A job
// with two usages, such as --export-ics, shows both.
QString CommandLineHelp(const ProgramCommandLine &program, std::span<const std::string_view> jobs)
{
    return helpText(program, [jobs](const CommandLineUsage &usage) { return isJob(jobs, usage.job); });
}

// Writes two sections and the exit status in one string, with SYNOPSIS first; FillManPage relies
// on that order and on the exact ".SH OPTIONS" line to cut it in two.
QString CommandLineManSections(const ProgramCommandLine &program)
{
    const QString name = text(program.program);
    // Synopsis lines are neither justified nor hyphenated.
    QString out = QStringLiteral(".SH SYNOPSIS\n.nh\n.ad l\n");
    // The break goes between usages only; without it roff would run the synopses together into one
    // paragraph.
    for (std::size_t k = 0; k < program.usages.size(); ++k) {
        if (k > 0)
            out += QStringLiteral(".br\n");
        out += QStringLiteral(".B ") + name + QLatin1Char('\n') + roff(text(program.usages[k].synopsis)) + QLatin1Char('\n');
    }
    // Adjusting and hyphenation are turned on again before the next heading, so these two requests
    // stay with the synopsis half when the text is cut at the heading.
    out += QStringLiteral(".ad\n.hy\n.SH OPTIONS\n");
    for (const CommandLineUsage &usage : program.usages) {
        if (!usage.description.empty())
            out += QStringLiteral(".PP\n") + roff(text(usage.description)) + QLatin1Char('\n');
        for (const CommandLineOption &o : usage.options) {
            out += QStringLiteral(".TP\n");
            const QString optionName = text(o.name);
            // Names like "date" or "schedule.ini" stand for something the user fills in and are
            // set in italics; real option names are set in bold.
            const bool plainArgument = !o.name.starts_with('/') && !o.name.starts_with('-');
            // .BI sets its arguments in bold and italics by turns and joins them without a space.
            // "/D" and "<events>" are meant to touch; for "--pdf FILE" the space has to be part of
            // the first quoted argument.
            if (plainArgument)
                out += QStringLiteral(".I ") + quoted(optionName);
            else if (o.valueName.empty())
                out += QStringLiteral(".B ") + quoted(optionName);
            else if (o.name.starts_with('/'))
                out += QStringLiteral(".BI ") + quoted(optionName) + QLatin1Char(' ')
                       + quoted(QLatin1Char('<') + text(o.valueName) + QLatin1Char('>'));
            else
                out += QStringLiteral(".BI ") + quoted(optionName + QLatin1Char(' ')) + QLatin1Char(' ')
                       + quoted(text(o.valueName));
            out += QLatin1Char('\n') + roff(text(o.help)) + QLatin1Char('\n');
        }
    }
    if (!program.notes.empty())
        out += QStringLiteral(".PP\n") + roff(text(program.notes)) + QLatin1Char('\n');
    out += QStringLiteral(".SH EXIT STATUS\n") + roff(text(program.exitStatus)) + QLatin1Char('\n');
    return out;
}

// Fills a template whose lines @SYNOPSIS@ and @OPTIONS@ are replaced by the generated sections.
// These two must stand alone on their line, with no spaces around them, or they are copied as they
// are; @VERSION@ is replaced anywhere in a line.
QString FillManPage(const QString &templateText, const ProgramCommandLine &program)
{
    const QString sections = CommandLineManSections(program);
    // CommandLineManSections writes this heading for every program, so the search finds it. The
    // part from here on also holds the exit status section.
    const qsizetype options = sections.indexOf(QLatin1String(".SH OPTIONS\n"));
    QString out;
    QString filled = templateText;
    // Done on the template before the sections go in, so the generated text is not searched for
    // the mark.
    filled.replace(QLatin1String("@VERSION@"), SuiteVersion());
    for (const QString &line : filled.split(QLatin1Char('\n'))) {
        if (line == QLatin1String("@SYNOPSIS@"))
            out += sections.left(options);
        else if (line == QLatin1String("@OPTIONS@"))
            out += sections.mid(options);
        else
            out += line + QLatin1Char('\n');
    }
    // A template ending in a line break splits into one more, empty line, which adds a second
    // break: "a\n" becomes "a\n\n" and is cut back to "a\n".
    if (out.endsWith(QLatin1String("\n\n")))
        out.chop(1);
    return out;
}

// Looks through all usages, whatever their job; whether an option fits the job is left to
// ParseJobCommandLine. Options starting with "/" and plain arguments never match.
bool IsKnownLongOption(const ProgramCommandLine &program, QStringView name)
{
    // "--out=DIR" is cut to "--out" before the lookup, but only for programs that allow this form.
    const qsizetype equals = name.indexOf(QLatin1Char('='));
    if (program.valueAfterEquals && equals > 0)
        name = name.left(equals);
    for (const CommandLineUsage &usage : program.usages) {
        for (const CommandLineOption &o : usage.options) {
            if (o.name.starts_with("--") && name == text(o.name))
                return true;
        }
    }
    return false;
}

// Returns the exit status when the command line is answered, or -1 when the program is to go on.
// --help comes before --version, and both before the check for unknown options, so "--help
// --bogus" still shows the help.
int AnswerCommandLine(const ProgramCommandLine &program, const QStringList &arguments, QTextStream &out,
                      QTextStream &err)
{
    // The word counts wherever it stands, even in the place of an option's value.
    if (arguments.contains(QLatin1String("--help"))) {
        out << CommandLineHelp(program);
        out.flush();
        return 0;
    }
    if (arguments.contains(QLatin1String("--version"))) {
        out << text(program.program) << ' ' << SuiteVersion() << '\n';
        out.flush();
        return 0;
    }
    for (const QString &a : arguments) {
        // Values are checked like options here, since nothing has paired them yet: a file name
        // starting with "--" is refused, "./--name" passes. Arguments with a single dash or a
        // slash are not looked at.
        if (a.startsWith(QLatin1String("--")) && !IsKnownLongOption(program, a)) {
            err << text(program.program) << ": unknown option " << a << "\n"
                << "Try '" << text(program.program) << " --help' for the options.\n";
            err.flush();
            return 2;
        }
    }
    // Negative, so that it cannot be taken for an exit status.
    return -1;
}

namespace {

// Skips names that do not start with "--". The pointer leads into the constant tables and stays
// valid.
const CommandLineOption *optionOf(const CommandLineUsage &usage, QStringView name)
{
    for (const CommandLineOption &o : usage.options) {
        if (o.name.starts_with("--") && name == text(o.name))
            return &o;
    }
    return nullptr;
}

// The option `name` of `job` (one of the program's), in any of the job's
// usages (--export-ics writes the events or, with --my-duty, the member's
// days), or null.
const CommandLineOption *optionOfJob(const ProgramCommandLine &program, QStringView job, QStringView name)
{
    // Goes on to the next usage of the same job when one lacks the option: for --export-ics,
    // --my-duty is found only in the second.
    for (const CommandLineUsage &usage : program.usages) {
        if (!usage.job.empty() && job == text(usage.job)) {
            if (const CommandLineOption *o = optionOf(usage, name))
                return o;
        }
    }
    return nullptr;
}

// "--a and --b" / "--a or --b" of the jobs.
QString jobList(std::span<const std::string_view> jobs, const char *conjunction)
{
    QStringList names;
    for (std::string_view job : jobs)
        names << text(job);
    // Needs at least one job, as there must be a last name to take. Three jobs give "--a, --b or
    // --c", a single one just its name.
    const QString last = names.takeLast();
    return names.isEmpty() ? last
                           : names.join(QStringLiteral(", ")) + QLatin1Char(' ') + QLatin1String(conjunction)
                                 + QLatin1Char(' ') + last;
}

} // namespace

// Tells whether the arguments ask for one of these jobs, without parsing them: the name counts at
// any position.
bool NamesJob(const CommandLineJobs &jobs, const QStringList &arguments)
{
    for (const QString &a : arguments) {
        QStringView name(a);
        // With values after "=" allowed, "--publish=URL" names the job --publish.
        if (const qsizetype equals = a.indexOf(QLatin1Char('=')); jobs.program.valueAfterEquals && equals > 0)
            name = name.left(equals);
        for (std::string_view job : jobs.jobs) {
            if (name == text(job))
                return true;
        }
    }
    return false;
}

// Reads the arguments once from left to right, then checks the job and which options belong to it.
// The first problem ends the work and is returned in `problem`; nothing is printed here.
JobCommandLine ParseJobCommandLine(const CommandLineJobs &jobs, const QStringList &arguments)
{
    JobCommandLine line;
    // Help wins over every mistake on the line, and the rest of the result is left unfilled.
    if (arguments.contains(QLatin1String("--help"))) {
        line.help = true;
        return line;
    }
    // The option of one of these jobs called `name`, with the job it belongs to.
    const auto find = [&](QStringView name, QString *job) -> const CommandLineOption * {
        // Jobs are searched in the order given, so an option that several share is credited to the
        // first.
        for (std::string_view j : jobs.jobs) {
            if (const CommandLineOption *o = optionOfJob(jobs.program, text(j), name)) {
                if (job)
                    *job = text(j);
                return o;
            }
        }
        return nullptr;
    };
    const auto wrong = [&line](const QString &problem) {
        // Returns a copy that still holds what was read so far; `problem` is what marks it as
        // unusable.
        line.problem = problem;
        return line;
    };
    // Collects each job once, so repeating the same job is not taken for two commands.
    QStringList jobsGiven;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        // Values of options never get here, because the step that takes a value also moves `i`
        // past it. Without a takesWindowArgument check every such argument is accepted.
        if (!a.startsWith(QLatin1String("--"))) {
            if (jobs.takesWindowArgument && !jobs.takesWindowArgument(a))
                return wrong(QStringLiteral("unknown argument %1").arg(a));
            line.windowArguments << a;
            continue;
        }
        QString name = a;
        // Kept apart from an empty text: "--out=" has an attached value that is empty, "--out" has
        // none and takes the next argument.
        std::optional<QString> attached; // "--out=DIR"
        if (const qsizetype equals = a.indexOf(QLatin1Char('=')); jobs.program.valueAfterEquals && equals > 0) {
            name = a.left(equals);
            attached = a.mid(equals + 1);
        }
        // Only options of these jobs count, so one that belongs to another job of the program is
        // unknown here.
        const CommandLineOption *option = find(name, nullptr);
        if (!option)
            return wrong(QStringLiteral("unknown option %1").arg(name));
        line.given << name;
        if (isJob(jobs.jobs, option->name) && !jobsGiven.contains(name))
            jobsGiven << name;
        // "--standard=yes" is refused, and so is "--standard=", since an empty attached value is
        // still one.
        if (option->kind == OptionKind::Switch) {
            if (attached)
                return wrong(QStringLiteral("%1 takes no value").arg(name));
            continue;
        }
        QString value;
        if (attached) {
            value = *attached;
        } else {
            // The next argument must exist and, unless empty values are allowed, hold something;
            // with them allowed, --title "" is accepted.
            if (i + 1 >= arguments.size() || (!jobs.emptyValues && arguments[i + 1].isEmpty()))
                return wrong(QStringLiteral("%1 needs a value").arg(name));
            // "--pdf --events ev.cds" forgot the PDF's name; a file whose name
            // starts with "--" is given as "./--name".
            if (arguments[i + 1].startsWith(QLatin1String("--")))
                return wrong(QStringLiteral("%1 needs a value, not the option %2").arg(name, arguments[i + 1]));
            // Moves on to the value, so the loop does not read it again as an argument. A lone "-"
            // passes the test above and arrives here as a value.
            value = arguments[++i];
        }
        // Catches the attached form, "--out=" with nothing behind it; a separate value was checked
        // above.
        if (!jobs.emptyValues && value.isEmpty())
            return wrong(QStringLiteral("%1 needs a value").arg(name));
        // For the kind Value the last one given wins: "--from 2024-01 --from 2024-03" keeps only
        // 2024-03. For another kind that takes a value the list grows in the order given.
        QStringList &values = line.values[name];
        if (option->kind == OptionKind::Value)
            values.clear();
        values << value;
    }
    // Jobs are compared only after the loop, so a mistake in a single argument is reported before
    // a clash of jobs.
    if (jobsGiven.size() > 1)
        return wrong(QStringLiteral("%1 and %2 are separate commands").arg(jobsGiven[0], jobsGiven[1]));
    if (jobsGiven.isEmpty() && jobs.jobRequired)
        return wrong(QStringLiteral("give either %1").arg(jobList(jobs.jobs, "or")));
    // When no job is required and none was given, the first in the list is taken, so the list must
    // not be empty.
    line.job = jobsGiven.isEmpty() ? text(*jobs.jobs.begin()) : jobsGiven.first();
    // Each option given must be one of the chosen job's.
    for (const QString &name : std::as_const(line.given)) {
        // This has to wait until the whole line is read, because the job may come after its
        // options, as in "--zone Z --export-ics x.ics". The call to find supplies the owner's name
        // for the message; the loop above already ended on names it does not know.
        QString owner;
        if (!optionOfJob(jobs.program, line.job, name) && find(name, &owner))
            return wrong(QStringLiteral("%1 belongs to %2").arg(name, owner));
    }
    return line;
}

namespace {

QString programPrefix(const CommandLineJobs &jobs) { return text(jobs.program.program) + QStringLiteral(": "); }

} // namespace

// For a command line that could not be understood: the problem, then the help of these jobs only,
// both to `err`.
int CommandLineUsageError(const CommandLineJobs &jobs, QTextStream &err, const QString &problem)
{
    err << programPrefix(jobs) << problem << "\n" << CommandLineHelp(jobs.program, jobs.jobs);
    err.flush();
    return ExitWrongCommandLine;
}

// Gives the same exit status as CommandLineUsageError, but the problem alone, without the help
// text after it.
int CommandLineRefused(const CommandLineJobs &jobs, QTextStream &err, const QString &problem)
{
    err << programPrefix(jobs) << problem << "\n";
    err.flush();
    return ExitWrongCommandLine;
}

// For a job that was understood but failed, with its own exit status so that scripts can tell the
// two apart. The program's name goes in front only when the jobs ask for it.
int CommandLineFailure(const CommandLineJobs &jobs, QTextStream &err, const QString &message)
{
    if (jobs.failurePrefix)
        err << programPrefix(jobs);
    // Line breaks become spaces where a failure must stay on one line. The replacement works on a
    // copy, as `message` is constant.
    err << (jobs.oneLineFailures ? QString(message).replace(QLatin1Char('\n'), QLatin1Char(' ')) : message) << "\n";
    err.flush();
    return ExitFailed;
}

// The same help as after a usage error, but to `out` and with the status of success, because it
// was asked for.
int CommandLineJobHelp(const CommandLineJobs &jobs, QTextStream &out)
{
    out << CommandLineHelp(jobs.program, jobs.jobs);
    out.flush();
    return ExitDone;
}

} // namespace Core
