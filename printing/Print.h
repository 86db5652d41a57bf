#pragma once
// The print options window: the format by tab, the month range, organizer
// dates, titles and the check boxes of a print job. It edits the calendar
// document's print options and reads its settings and shown month.
#include "events/CalendarDocument.h"
#include "events/MainHost.h"

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;

namespace Gui {
class FontFit;
}

namespace Tarnwick {
using namespace Core;

inline constexpr const char *ErrorInDatesQuestion = "Error in dates! Close anyway?";

class TPrintForm : public QDialog {
    Q_OBJECT
public:
    TPrintForm(CalendarDocument &doc, const MainWindowHost &host, QWidget *parent = nullptr);

    QTabBar *TabCtrl;
    QLabel *lblFrom, *lblTo, *lblFromYear, *lblToYear, *lblTitle, *lblWallet;
    QComboBox *cbFromMonth, *cbToMonth;
    QLineEdit *EditFromYear, *EditToYear, *EditFromDate, *EditToDate, *EditTitle;
    std::array<QLineEdit *, 6> Edit; // Edit1..Edit6
    QCheckBox *cbPrnYear, *cbPrnDOW, *cbPrnPlt, *cbPrnFolded, *cbStraightThru, *cbSemiAnnual, *cbPrnWrap;
    QCheckBox *cbPrnMyDuty; // the member's own days on the printed months
    QPushButton *bImages, *bReturn;

    // Applies the layout of a tab (what is shown, the Images caption).
    void applyTabLayout(int tab);
    // FormClose's checks and storing; false keeps the window open.
    bool storeState();

signals:
    // Every change of tab (the page-setup margins are read again).
    void tabChanged(int tab);
    // The images button: the print images window on the Monthly, Annual and
    // Organizer tabs, the wallet margins window on the Wallet tab.
    void imagesRequested(int tab);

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

    // The document's print options changed here.
    void editJob(const std::function<void(PrintJobSettings &)> &change);

    CalendarDocument &m_doc;
    const MainWindowHost &m_host;
    bool m_shown = false;
    Gui::FontFit *m_fit = nullptr; // the drawing below, grown with the font
    int m_opacity = 255;
};

} // namespace Tarnwick
