#pragma once
// The print options window: the format by tab, the month range, organizer
// dates, titles and the check boxes of a print job. It edits the print
// options it is given and reads the settings and the shown month.
#include "core/Settings.h"
#include "core/DayNumbers.h"
#include "printing/PrintJob.h"

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;

namespace Tarnwick {

// What the window works on; owned elsewhere (the calendar's state).
struct PrintOptionsLink {
    PrintJobSettings *job = nullptr;
    Settings *S = nullptr;
    bool *datesDue = nullptr;         // reload the month range when shown
    bool *printDisplayMark = nullptr; // reload legend, foldable and paper path when shown
    int *formWidth = nullptr;         // PrnFormWidth / PrnFormHeight of the settings store
    int *formHeight = nullptr;
    bool *formResized = nullptr;
    std::function<StDate()> shownDate;             // a day of the month the main window shows
    std::function<void()> resetPageSetupMargins;   // every change of tab
    std::function<int()> transparency;             // the main window's
    // The images button: the print images window on the Monthly, Annual and
    // Organizer tabs, the wallet margins window on the Wallet tab.
    std::function<void(int tab)> openImages;
};

inline constexpr const char *ErrorInDatesQuestion = "Error in dates! Close anyway?";

class TPrintForm : public QDialog {
    Q_OBJECT
public:
    explicit TPrintForm(const PrintOptionsLink &link, QWidget *parent = nullptr);

    QTabBar *TabCtrl;
    QLabel *lblFrom, *lblTo, *lblFromYear, *lblToYear, *lblTitle, *lblWallet;
    QComboBox *cbFromMonth, *cbToMonth;
    QLineEdit *EditFromYear, *EditToYear, *EditFromDate, *EditToDate, *EditTitle;
    std::array<QLineEdit *, 6> Edit; // Edit1..Edit6
    QCheckBox *cbPrnYear, *cbPrnDOW, *cbPrnPlt, *cbPrnFolded, *cbStraightThru, *cbSemiAnnual;
    QPushButton *bImages, *bReturn;

    // Applies the layout of a tab (what is shown, the Images caption).
    void applyTabLayout(int tab);
    // FormClose's checks and storing; false keeps the window open.
    bool storeState();

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool event(QEvent *e) override;
    void done(int result) override;

private:
    void FormCreate();
    void FormShow();
    void FormActivate();
    void TabCtrlChange(int index);
    void cbPrnFoldedClick(bool checked);
    void bImagesClick();
    void setStraightThru(bool shown);
    void setDatesToShownMonth();
    void focusForTab(int tab);
    void stepOpacity(int delta);

    PrintOptionsLink m_link;
    bool m_shown = false;
    int m_opacity = 255;
};

} // namespace Tarnwick
