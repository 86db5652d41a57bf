#pragma once
// The wallet margins window: where the wallet cards sit on the sheet of the
// current printer, in printer pixels, for its orientation, and the offset
// between cards. The values live in memory (printing takes them from
// there), in the per-user settings store ("&Save", "&Restore") and in the
// schedule file ("Save to &Ini").
#include "events/CalendarDocument.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace Tarnwick {
using namespace Core;

inline constexpr const char *FailedToInitializePrinterMessage = "Failed to initialize printer";

// What the window reads of the current printer.
struct WalletPrinterInfo {
    bool valid = true; // the printer gave its settings
    QString name;
    bool landscape = false;
    int dpiX = 600, dpiY = 600;
};

// A margin box's number: a whole number, else 0 ("12a" is 0).
int MarginBoxValue(const QString &text);

class TOffsetsForm : public QDialog {
    Q_OBJECT
public:
    // `printer` tells what the window shows of the current printer.
    TOffsetsForm(CalendarDocument &doc, std::function<WalletPrinterInfo()> printer, QWidget *parent = nullptr);

    QLabel *lblPrnName, *lblPrnOrient, *lPixelsX, *lPixelsY;
    QLineEdit *edTop, *edLeft, *edOffset;
    QSpinBox *udTop, *udLeft, *udOffset;
    QPushButton *bClear, *bRestore, *bSave, *bSaveIni, *bOk;

    void bClearClick();
    void bRestoreClick();
    void bSaveClick();
    void bSaveIniClick();

protected:
    void showEvent(QShowEvent *e) override;
    void done(int result) override;

private:
    void fillBoxes();
    void takeBoxes();
    bool landscape() const;
    void editSettings(const std::function<void(Settings &)> &change);
    CalendarDocument &m_doc;
    std::function<WalletPrinterInfo()> m_printer;
    bool m_landscape = false;
};

} // namespace Tarnwick
