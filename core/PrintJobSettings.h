#pragma once
// The print options of the next print job, as the print options window
// leaves them; the calendar document holds them between jobs.
#include "core/DayNumbers.h"

#include <QString>

namespace Tarnwick {
using namespace Core;

// The print format chosen by the print options window's tab.
enum PrintFormatId { PrintMonthly = 0, PrintAnnual = 1, PrintOrganizer = 2, PrintWallet = 3 };

struct PrintJobSettings {
    int PrintFormat = PrintMonthly;
    int FromMonth = 1, FromYear = 2000; // first month of Monthly, Annual and Wallet
    int ToMonth = 1, ToYear = 2000;     // last month of Monthly
    StDate OrganizerFrom = BadDate, OrganizerTo = BadDate;
    bool PrnYear = true;
    bool PrnDOW = true;
    bool PrnPltLegend = false;
    bool PrnFoldedCal = false;
    bool StraightThru = false;
    bool SemiAnnual = false;
    // The member's own days marked on the printed months (the print options'
    // "My duty"); nothing shows without a plan.
    bool PrnMyDuty = false;
    QString Title;
    QString WalTitle1, WalTitle2, WalTitle3, WalTitle4, WalTitle5, WalTitle6;
    friend bool operator==(const PrintJobSettings &, const PrintJobSettings &) = default;
};

// The month grid's height printed sizes scale with, from the height of the
// window (its own, or the one saved with Save Settings): the window less the
// seventh its header takes. File > Print and `tarnwick --print` both take it
// from there, so one window prints one page either way; the grid widget
// itself is also shorter by the menu bar, which only a window has.
inline int PrintGridHeightOfWindow(int windowHeight) { return windowHeight - windowHeight / 7; }

} // namespace Tarnwick
