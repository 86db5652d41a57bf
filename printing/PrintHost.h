#pragma once
// What only the main window knows, for the print commands and their windows;
// everything else they take from the calendar document.

namespace Tarnwick {

class PrintHost {
public:
    virtual ~PrintHost() = default;
    virtual bool isMaximized() const = 0;
    // The month grid's height printed sizes scale with: PrintGridHeightOfWindow
    // of the main window's height, as `tarnwick --print` takes it.
    virtual int gridHeight() const = 0;
    virtual int screenPixelsPerInch() const = 0;
    // The main window's opacity (0..255); the print options window starts from it.
    virtual int transparency() const = 0;
    // The messages window goes out of the way before a job is printed.
    virtual void hideMessages() = 0;
    // Text still in a cell editor of the messages window goes to the store,
    // so that a printout or preview shows what was typed.
    virtual void postEdits() = 0;
};

} // namespace Tarnwick
