#pragma once
// The events side of Tarnwick's main window: the messages window created
// after the main window, the Edit and File menu commands that use it, the
// grid's record menu and the day-cell double click.
class QAction;
class TMainForm;
class TMsgForm;

// Creates the messages window, which opens the event file (or creates it
// with its creation marker) and builds the month's event list; then enables
// and connects the main window's event commands. The window is a child of
// main; deleting it closes the store, writing the event file when changed.
TMsgForm *CreateMsgForm(TMainForm &main);
