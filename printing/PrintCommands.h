#pragma once
// The File menu's print commands: options window, printer setup, page setup,
// print and print preview. The printer, its geometry and the page-setup
// margins live here; pages come from the layouts in Printouts.h.
#include "events/MainHost.h"
#include "printing/Geometry.h"
#include "printing/Img.h"
#include "printing/Offsets.h"
#include "printing/Print.h"
#include "printing/PrintJob.h"
#include "printing/Printouts.h"

#include <QObject>
#include <QPageSize>
#include <QPrinter>

#include <functional>
#include <memory>

class QPageSetupDialog;
class QPrintDialog;
class QWidget;

namespace Tarnwick {
using namespace Core;

inline constexpr const char *SelectFormatMessage = "Select print format in\rPrint Options";
inline constexpr const char *PrintCancelledMessage = "Printing was cancelled; nothing was sent to the printer.";
inline constexpr const char *PrinterSetupButtonText = "&Use Printer";

class TPrintCommands : public QObject {
    Q_OBJECT
public:
    // Print jobs of the document's print options; `window` is the parent of
    // the dialogs and windows.
    TPrintCommands(CalendarDocument &doc, MainWindowHost &host, QWidget *window);
    ~TPrintCommands() override;

    // The windows and the printer are made when first needed: opening the
    // printer system loads its libraries and asks the print server, which
    // would hold up the first painted month.
    TPrintForm *printForm();
    TImgForm *imgForm();
    TOffsetsForm *offsetsForm();
    // What the margins window reads of the current printer.
    WalletPrinterInfo printerInfo();
    // The first call reads the page-setup margins and printer geometry.
    QPrinter &printer();
    const PageMargins &pageSetupMargins() { printer(); return m_margins; }
    const PrinterGeometry &geometry() { printer(); return m_geometry; }

    void MFilePrintOptClick();
    void MFilePrintSetupClick();
    void MFilePageSetupClick();
    void MFilePrintClick();
    void MFilePrintPreviewClick();

    // Printer defaults halved (see ResetPageSetupMargins).
    void ResetPageSetupDlgMargins();
    // Device values of the printer; false (with the message shown) keeps the old ones.
    bool ReadPrinterGeometry(QPrinter &printer);

    // Pages that are none of the print options' formats (a report), on the
    // same printer and paper, through the same print dialog, page range,
    // spooling and PDF save as File > Print and Print Preview: `draw` puts
    // one document on the canvas, in the printer's geometry. `pages` is
    // what the print dialog offers; `parent` holds the dialogs and messages.
    using DrawPages = std::function<void(PrintCanvas &canvas, const PrinterGeometry &geometry)>;
    void printPages(int pages, QWidget *parent, const DrawPages &draw);
    void previewPages(int pages, QWidget *parent, const DrawPages &draw);

    // The per-job flags by format, asking what the settings leave open;
    // false when there is nothing to print (the message has been shown).
    bool askJobQuestions(PrintContext &ctx);
    // A filled print context for the job (questions not asked).
    PrintContext makeContext(const QPrinter &printer) const;

private:
    // The print dialog with the job's pages (per side); every job starts on
    // all pages and one copy.
    bool runPrintDialog(int pages, QWidget *parent);
    // The pages on the printer (or its PDF file) through the spooling
    // canvas and the dialog's page range, the geometry read first; a
    // progress window for more than one step, messages over `parent`.
    void printOnPrinter(int progressSteps, QWidget *parent,
                        const std::function<void(PrintCanvas &, const PrintProgress &)> &draw);
    // The preview window on the printer: `paint` draws the pages of each
    // repaint, `print` runs when its print button was pressed.
    void runPreview(QWidget *parent, const std::function<void(PrintCanvas &)> &paint,
                    const std::function<void()> &print);
    // The page setup dialog over `parent`; true when it was accepted.
    bool runPageSetup(QWidget *parent);
    // The print dialog and the job on the printer, questions already asked.
    void printJobWithDialog(PrintContext ctx);
    // Messages and the paper prompt of a job; the preview asks nothing.
    void setPrompts(PrintContext &ctx, QPrinter &printer, bool toPrinter);
    // The pages of the job's format on `first` (and `second` for the other
    // side); false when stopped or when nothing was printed.
    bool printJob(PrintContext &ctx, PrintCanvas &first, PrintCanvas &second, const PrintProgress &progress);
    // The paper last chosen in a dialog, back on the printer: the printer
    // system's dialogs start on the queue's default paper, and a queue may
    // list one sheet under two names.
    void restorePaper();
    void rememberPaper() { m_paper = printer().pageLayout().pageSize(); }
    // After the print or printer setup dialog: what it chose, or the paper
    // as it was when it was cancelled or its properties were left closed.
    void keepDialogPaper(bool accepted, bool untouched);
    CalendarDocument &m_doc;
    MainWindowHost &m_host;
    QWidget *m_window;
    std::unique_ptr<QPrinter> m_printer;
    QPageSize m_paper; // invalid until a dialog chose one
    PageMargins m_margins = DesignPageMargins;
    PrinterGeometry m_geometry;
    TPrintForm *m_form = nullptr;
    TImgForm *m_img = nullptr;
    TOffsetsForm *m_offsets = nullptr;
};

namespace Testing {
using namespace Core;
// The print dialog's answer: true prints (to whatever the printer is set
// to, e.g. a PDF file), false cancels; a page range and copies as a user
// would choose them (0: all pages, one copy). Without a queued answer or a
// hook, unattended tests (Gui::Dialogs::Testing::setUnattended) have the print
// and printer setup dialogs cancelled, the page setup dialog cancelled and
// the preview not shown.
struct PrintDialogAnswer {
    bool print = false;
    int fromPage = 0, toPage = 0;
    int copies = 0;
};
void queuePrintDialogAnswer(bool print, int fromPage = 0, int toPage = 0, int copies = 0);
// Called with the print dialog (and the printer setup dialog) instead of
// running it; returns whether it was accepted.
void setPrintDialogHook(std::function<bool(QPrintDialog &)> hook);
// Called with the preview dialog instead of showing it.
void setPreviewHook(std::function<void(QWidget *preview)> hook);
// Called with the page setup dialog instead of running it; returns whether it was accepted.
void setPageSetupHook(std::function<bool(QPageSetupDialog &)> hook);
} // namespace Testing

} // namespace Tarnwick
