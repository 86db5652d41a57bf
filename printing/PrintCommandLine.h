#pragma once
// Printing without a window or a display, for scripts and tests: tarnwick
// --print, with the options of its table in core/CommandLineOptions.
// It draws the same pages as the print command, at 600 dpi, into a PDF file,
// with no questions, for the window the calendar would open: the saved normal
// window, or with Start Maximized set the maximized one on the desktop's screen
// (without a screen the saved one, with a note). The schedule and event files
// are only read.
#include <QPageSize>
#include <QString>
#include <QStringList>

class QTextStream;

namespace Core {
struct DataFolderCandidates;
}

namespace Tarnwick {

// True when the arguments (without the program path) ask for --print or --help.
bool IsPrintCommand(const QStringList &arguments);
// Where the second side of a two-sided job goes: "-back" before the file's
// extension ("cards.pdf" -> "cards-back.pdf").
QString BackSideFileName(const QString &path);

// The screen the calendar's window would open on, as the program's start
// found it: a maximized window fills `availableHeight` of a desktop screen.
// With it, the default printer's paper, which a job without --paper takes
// as File > Print does (invalid without a printer: the locale's paper then).
struct PrintScreen {
    bool desktop = false; // a screen of a desktop, not a virtual one without a display
    int height = 0;       // 0 without a screen
    int availableHeight = 0;
    int pixelsPerInch = 96;
    QPageSize printerPaper;
};

// Exit codes: 0 written, 1 the job failed (its message on `err`), 2 the command
// line was wrong (an output that is one of the files read included). The default files are
// the window's, found as the window finds them from `programPath` and
// `candidates` (Core::ComputeDataLocations).
int RunPrintCommand(const QStringList &arguments, const QString &currentDir, const QString &programPath,
                    const Core::DataFolderCandidates &candidates, const PrintScreen &screen, QTextStream &out,
                    QTextStream &err);

} // namespace Tarnwick
