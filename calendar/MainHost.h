#pragma once
// What only the main window knows, for the windows beside it (the messages
// window, the event file commands, the annual window, printing). Everything
// else they read from the calendar document and follow through its signals.
class QWidget;

namespace Tarnwick {

class MainWindowHost {
public:
    virtual ~MainWindowHost() = default;
    // The parent of their prompts.
    virtual QWidget *hostWidget() = 0;
    virtual bool hostMaximized() const = 0;
    // The shared opacity value, 0..255 (F7/F8 in every window).
    virtual int hostTransparency() const = 0;
    virtual void setHostTransparency(int value) = 0;
    // The month grid's height on screen (a maximized window scales printed events by it).
    virtual int gridHeight() const = 0;
    virtual void focusGrid() = 0;
    virtual void repaintGrid() = 0;
};

} // namespace Tarnwick
