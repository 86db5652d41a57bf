#pragma once
// The events side of Tarnwick's main window: the messages window created
// after the main window, the Edit and File menu commands that use it, the
// grid's record menu and the day-cell double click.
class QAction;

namespace Tarnwick {

class TMainForm;
class TMsgForm;
class TYearForm;

// Creates the messages window on the document's event store (opened before,
// by main()), shows why the event file could not be opened when it could
// not, and enables and connects the main window's event commands. The window
// is a child of main.
TMsgForm *CreateMsgForm(TMainForm &main);

// Creates the annual window (a child of main) and lets bAnnual and
// F2/F3/F9/F10 show it modally on the document's month, settings and schedule.
TYearForm *CreateYearForm(TMainForm &main);

// The program's end: what the messages window still holds in its cell editor
// goes to the store, then the document closes, writing the event file when
// it changed. A failure is shown; false then.
bool EndProgram(TMainForm &main, TMsgForm *msgs);

} // namespace Tarnwick
