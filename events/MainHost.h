#pragma once
// What only the main window knows, for the windows beside it (the messages
// window, the event file and iCalendar commands, the annual window, the print
// commands and their windows). Everything else they read from the calendar
// document and follow through its signals.
class QWidget;

namespace Tarnwick {

// Title of the message boxes and prompts of the events windows and commands.
inline constexpr const char *EventMessageTitle = "Tarnwick - the Firefighter Calendar";

class MainWindowHost {
public:
    virtual ~MainWindowHost() = default;
    // The parent of their prompts.
    virtual QWidget *hostWidget() = 0;
    virtual bool hostMaximized() const = 0;
    // The shared opacity value, 0..255 (F7/F8 in every window); the print
    // options window starts from it.
    virtual int hostTransparency() const = 0;
    virtual void setHostTransparency(int value) = 0;
    // The month grid's height printed sizes scale with: that of a window of
    // the main window's height, as `tarnwick --print` takes it.
    virtual int gridHeight() const = 0;
    virtual int screenPixelsPerInch() const = 0;
    virtual void focusGrid() = 0;
    virtual void repaintGrid() = 0;
    // The messages window goes out of the way before a job is printed.
    virtual void hideMessages() = 0;
    // Text still in a cell editor of the messages window goes to the store,
    // so that a printout, preview or export shows what was typed.
    virtual void postEdits() = 0;
};

} // namespace Tarnwick
