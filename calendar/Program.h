#pragma once
// The whole of Tarnwick's window program, built in one place for main() and
// for the tests: the calendar document, the main window on it, the messages
// window, the event file, iCalendar and print commands, the annual window.
#include "core/Startup.h"
#include "events/CalendarDocument.h"

#include <memory>

namespace Annual {
class TYearForm;
}

namespace Tarnwick {
using namespace Core;

class TMainForm;
class TMsgForm;
class TPrintCommands;
class THoursForm;

class TarnwickProgram {
public:
    // The document located (help file, data folder and files, the per-user
    // store values) and the main window made on it, its schedule
    // file applied. Until open() the event file is not read.
    TarnwickProgram(const StartupOptions &options, const QString &programPath,
                    const DataFolderCandidates &candidates);
    ~TarnwickProgram();
    TarnwickProgram(const TarnwickProgram &) = delete;
    TarnwickProgram &operator=(const TarnwickProgram &) = delete;

    // False when the schedule file's StartDate was not understood: the
    // message has been shown and the program ends.
    [[nodiscard]] bool started() const;

    // The event file opened (or created), then the windows and commands
    // beside the main window; the messages window shows why the file could
    // not be opened, when it could not.
    void open(StDate today);

    // The program's end: what the messages window still holds in its cell
    // editor goes to the store, then the document closes, writing the event
    // file when it changed. A failure is shown; false then.
    [[nodiscard]] bool end();

    CalendarDocument &document() { return *m_doc; }
    TMainForm &main() { return *m_main; }
    TMsgForm *messages() const { return m_msgs; }
    Annual::TYearForm *annual() const { return m_annual; }
    TPrintCommands *printCommands() const { return m_print; }
    THoursForm *hours() const { return m_hours; }

private:
    void createMessages();
    void createAnnual();
    void attachPrinting();
    void watchFiles();

    // The document outlives the windows on it.
    std::unique_ptr<CalendarDocument> m_doc;
    std::unique_ptr<TMainForm> m_main;
    TMsgForm *m_msgs = nullptr;
    Annual::TYearForm *m_annual = nullptr;
    TPrintCommands *m_print = nullptr;
    THoursForm *m_hours = nullptr;
};

} // namespace Tarnwick
