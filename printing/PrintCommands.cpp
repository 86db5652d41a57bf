#include "printing/PrintCommands.h"

#include "core/SafeSave.h"
#include "core/Startup.h"
#include "events/EventFile.h"
#include "gui/Dialogs.h"
#include "printing/PrintCommandLine.h"
#include "printing/Organizer.h"
#include "printing/PageRange.h"
#include "printing/PainterCanvas.h"
#include "printing/PrintQueue.h"
#include "printing/PrintSetup.h"
#include "printing/Printouts.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGraphicsView>
#include <QPushButton>
#include <QTemporaryFile>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QTabBar>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>

using namespace Core;

namespace Tarnwick {

namespace {

// Answers are taken from the front, one per dialog that would have opened, so they must be queued
// in the order of the commands. Printer setup uses one up as well.
std::deque<Testing::PrintDialogAnswer> &printAnswers()
{
    static std::deque<Testing::PrintDialogAnswer> answers;
    return answers;
}

// An empty function means that no hook is set. Callers test for that first, because calling an
// empty std::function throws.
std::function<bool(QPrintDialog &)> &printDialogHook()
{
    static std::function<bool(QPrintDialog &)> hook;
    return hook;
}

std::function<void(QWidget *)> &previewHook()
{
    static std::function<void(QWidget *)> hook;
    return hook;
}

std::function<bool(QPageSetupDialog &)> &pageSetupHook()
{
    static std::function<bool(QPageSetupDialog &)> hook;
    return hook;
}

bool unattended() { return Gui::Dialogs::Testing::isUnattended(); }

// The queue's own entry for a sheet: under its usual name ("Letter" rather
// than a second name the queue gives the same size), which is the entry the
// page setup dialog lists it by.
QPageSize queuePaper(const QPrinter &printer, const QPageSize &paper)
{
    const QList<QPageSize> sizes = QPrinterInfo(printer).supportedPageSizes();
    if (paper.id() != QPageSize::Custom) {
        const QString key = QPageSize(paper.id()).key();
        for (const QPageSize &s : sizes) {
            if (s.id() == paper.id() && s.key() == key)
                return s;
        }
    }
    for (const QPageSize &s : sizes) {
        if (s.isEquivalentTo(paper))
            return s;
    }
    return paper;
}

// The page setup dialog opens on the queue's default paper whatever the
// printer holds: put its list on the printer's paper before the user sees it.
void showPrinterPaper(QPageSetupDialog &dialog, const QPageSize &paper)
{
    auto *combo = dialog.findChild<QComboBox *>(QStringLiteral("pageSizeCombo"));
    if (!combo || !paper.isValid())
        return;
    int equivalent = -1;
    for (int i = 0; i < combo->count(); ++i) {
        const QVariant data = combo->itemData(i);
        if (!data.canConvert<QPageSize>())
            continue;
        const QPageSize item = data.value<QPageSize>();
        if (item == paper) {
            combo->setCurrentIndex(i);
            return;
        }
        if (equivalent < 0 && item.isEquivalentTo(paper))
            equivalent = i;
    }
    if (equivalent >= 0)
        combo->setCurrentIndex(equivalent);
}

// Whether the user opened the dialog's printer properties, the only place
// in it where the paper is chosen.
bool watchProperties(QPrintDialog &dialog, bool *opened)
{
    auto *button = dialog.findChild<QPushButton *>(QStringLiteral("properties"));
    if (!button)
        return false;
    QObject::connect(button, &QPushButton::clicked, &dialog, [opened] { *opened = true; });
    return true;
}

// Message texts separate their lines with a carriage return, which becomes a line feed for the
// message box: "in\rPrint" is shown on two lines. A "\r\n" pair would give two line breaks.
QString boxText(const QString &text)
{
    return QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// The preview shows both sides of a two-sided job in one run of pages: the
// second document continues the first, and each of its pages is marked.
class BothSidesCanvas : public PrintCanvas {
public:
    explicit BothSidesCanvas(PainterCanvas &inner) : m_in(inner) {}
    void beginDocument(const QString &title) override
    {
        // Only the first document really begins on the inner canvas. A later one just turns the
        // page, so its title is dropped and both sides stay in one run.
        if (m_documents++ == 0) {
            m_in.beginDocument(title);
            return;
        }
        m_second = true;
        m_in.newPage();
        mark();
    }
    void newPage() override
    {
        m_in.newPage();
        if (m_second)
            mark();
    }
    // Swallowed so that the inner document stays open for the second side. finish() has to be
    // called once after the whole job to end it.
    void endDocument() override {}
    void finish() { m_in.endDocument(); }
    int fontPixelsPerInch() const override { return m_in.fontPixelsPerInch(); }
    QSize textExtent(const QString &text) override { return m_in.textExtent(text); }
    void textOut(int x, int y, const QString &text, bool opaque) override
    {
        // Font changes reach the inner canvas through fontChanged(), but the background is held
        // here, so it is copied over before text or a rectangle is drawn.
        m_in.setBackground(background());
        m_in.textOut(x, y, text, opaque);
    }
    void setPen(const QColor &color, int width = 1) override { m_in.setPen(color, width); }
    void moveTo(int x, int y) override { m_in.moveTo(x, y); }
    void lineTo(int x, int y) override { m_in.lineTo(x, y); }
    void rectangle(const QRect &rect) override
    {
        m_in.setBackground(background());
        m_in.rectangle(rect);
    }
    void stretchImage(const QRect &target, const QImage &image) override { m_in.stretchImage(target, image); }
    void drawImage(const QPoint &topLeft, const QImage &image) override { m_in.drawImage(topLeft, image); }

protected:
    void fontChanged() override { m_in.setFont(font()); }

private:
    void mark()
    {
        CanvasFont f;
        f.color = QColor(128, 128, 128);
        // Ten points in pixels: at 600 pixels per inch, 6000 / 72 gives 83. Multiplying first
        // matters, since 10 / 72 alone would be 0 in integers.
        f.height = 10 * m_in.fontPixelsPerInch() / 72;
        m_in.setFont(f);
        m_in.textOut(0, 0, QStringLiteral("Second side"), false);
        // The label font was set on the inner canvas directly, so font() still returns the one the
        // layout chose. Without this the layout's next text would come out in the small grey font.
        m_in.setFont(font());
    }
    PainterCanvas &m_in;
    int m_documents = 0;
    bool m_second = false;
};

// The preview's first pass: every page of the job is begun, so the preview
// counts them all at once, but only the first few are drawn (the others are
// skipped by the layouts, as pages outside a print range are). The pass that
// draws them all follows once the preview is on the screen.
class FirstPagesCanvas : public PrintCanvas {
public:
    // drawn: pages drawn, counted over the whole run; 0 draws every page.
    FirstPagesCanvas(PrintCanvas &inner, int drawn) : m_in(inner), m_drawn(drawn) {}
    void beginDocument(const QString &title) override
    {
        ++m_page;
        m_in.beginDocument(title);
    }
    void newPage() override
    {
        ++m_page;
        m_in.newPage();
    }
    void endDocument() override { m_in.endDocument(); }
    bool pageWanted() const override { return m_drawn == 0 || m_page <= m_drawn; }
    int fontPixelsPerInch() const override { return m_in.fontPixelsPerInch(); }
    QSize textExtent(const QString &text) override { return m_in.textExtent(text); }
    void textOut(int x, int y, const QString &text, bool opaque) override
    {
        if (!pageWanted())
            return;
        m_in.setBackground(background());
        m_in.textOut(x, y, text, opaque);
    }
    void setPen(const QColor &color, int width = 1) override { m_in.setPen(color, width); }
    void moveTo(int x, int y) override
    {
        if (pageWanted())
            m_in.moveTo(x, y);
    }
    void lineTo(int x, int y) override
    {
        if (pageWanted())
            m_in.lineTo(x, y);
    }
    void rectangle(const QRect &rect) override
    {
        if (!pageWanted())
            return;
        m_in.setBackground(background());
        m_in.rectangle(rect);
    }
    void stretchImage(const QRect &target, const QImage &image) override
    {
        if (pageWanted())
            m_in.stretchImage(target, image);
    }
    void drawImage(const QPoint &topLeft, const QImage &image) override
    {
        if (pageWanted())
            m_in.drawImage(topLeft, image);
    }

protected:
    void fontChanged() override { m_in.setFont(font()); }

private:
    PrintCanvas &m_in;
    int m_drawn;
    int m_page = 0;
};

// Pages the preview draws before it first appears: what its window shows.
constexpr int PreviewFirstPages = 2;

// Runs a function once, after the first paint of the watched widget.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget *watched, std::function<void()> then) : QObject(watched), m_then(std::move(then))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_then) {
            watched->removeEventFilter(this);
            // Queued: the painted page reaches the screen first.
            QMetaObject::invokeMethod(this, std::exchange(m_then, {}), Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void()> m_then;
};

// Every document of a job is written to a file of its own first, and passed
// on only when it ended without being cancelled: to the print queue, or to
// the PDF file the printer is set to through the safe save every file of the
// program goes through (a link stays a link, the file keeps its permissions,
// the new pages are synced before the rename). So a cancelled job sends
// nothing and leaves an earlier PDF as it was.
class SpoolingCanvas : public PainterCanvas {
public:
    SpoolingCanvas(QPrinter &printer, QPoint origin, std::function<void(const QString &)> failed)
        : PainterCanvas(&printer, [&printer](const QString &t) { printer.setDocName(t); }, origin),
          m_printer(printer), m_failed(std::move(failed))
    {
    }
    // Removes the spool file of a document that was begun but never reached endDocument().
    ~SpoolingCanvas() override { discard(); }
    void cancel() { m_cancelled = true; }
    bool cancelled() const { return m_cancelled; }

    void beginDocument(const QString &title) override
    {
        m_title = title;
        m_target = m_printer.outputFileName();
        m_toQueue = m_target.isEmpty();
        if (m_toQueue && m_printer.outputFormat() != QPrinter::NativeFormat) {
            PainterCanvas::beginDocument(title); // a PDF printer without a file: as it is
            return;
        }
        if (!m_toQueue) {
            // A device or pipe is written in place: a rename would put a
            // plain file where it was.
            const QString kind = NonFileKind(m_target);
            if (kind.isEmpty() || kind == QLatin1String("a folder")) {
                QString reason;
                m_save = std::make_unique<SafeSave>(m_target);
                if (!kind.isEmpty())
                    reason = QStringLiteral("it is a folder, not a file");
                else if (EventFile::isReadOnly(m_target)) // the rule of every file the program writes
                    reason = QStringLiteral("the file is read-only");
                else if (!m_save->open())
                    reason = m_save->errorString();
                if (!reason.isEmpty()) {
                    m_save.reset();
                    if (m_failed)
                        m_failed(QStringLiteral("Cannot write %1: %2; nothing was printed.")
                                     .arg(QDir::toNativeSeparators(m_target), reason));
                    return; // nothing is drawn, nothing replaced
                }
                m_printer.setOutputFileName(m_save->tempFileName());
            }
            PainterCanvas::beginDocument(title);
            return;
        }
        QTemporaryFile spool(QDir::tempPath() + QStringLiteral("/tarnwick-job-XXXXXX"));
        spool.setAutoRemove(false);
        if (spool.open()) {
            m_spool = spool.fileName();
            spool.close();
            m_printer.setOutputFileName(m_spool);
        }
        PainterCanvas::beginDocument(title);
    }
    void endDocument() override
    {
        const bool wasActive = isActive();
        PainterCanvas::endDocument();
        if (m_save) {
            // The engine has written and closed the temporary file.
            m_printer.setOutputFileName(m_target);
            const std::unique_ptr<SafeSave> save = std::move(m_save);
            if (m_cancelled || !wasActive)
                save->cancel();
            else if (!save->commit() && m_failed)
                m_failed(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(m_target), save->errorString()));
            return;
        }
        if (m_spool.isEmpty())
            return;
        m_printer.setOutputFileName(m_target);
        if (m_cancelled || !wasActive) {
            discard();
            return;
        }
        const QString error = SubmitToPrintQueue(m_printer, m_spool, m_title);
        discard();
        if (!error.isEmpty() && m_failed)
            m_failed(QStringLiteral("The job could not be passed on to the printer: %1").arg(error));
    }

private:
    void discard()
    {
        if (!m_spool.isEmpty())
            QFile::remove(m_spool);
        m_spool.clear();
    }
    QPrinter &m_printer;
    std::function<void(const QString &)> m_failed;
    std::unique_ptr<SafeSave> m_save; // a PDF file's save
    QString m_title, m_target, m_spool;
    bool m_toQueue = false;
    bool m_cancelled = false;
};

} // namespace

namespace Testing {
void queuePrintDialogAnswer(bool print, int fromPage, int toPage, int copies)
{
    printAnswers().push_back({print, fromPage, toPage, copies});
}
void setPrintDialogHook(std::function<bool(QPrintDialog &)> hook) { printDialogHook() = std::move(hook); }
void setPreviewHook(std::function<void(QWidget *)> hook) { previewHook() = std::move(hook); }
void setPageSetupHook(std::function<bool(QPageSetupDialog &)> hook) { pageSetupHook() = std::move(hook); }
} // namespace Testing

TPrintCommands::TPrintCommands(CalendarDocument &doc, MainWindowHost &host, QWidget *window)
    : QObject(window), m_doc(doc), m_host(host), m_window(window)
{
}

void TPrintCommands::restorePaper()
{
    QPrinter &p = printer();
    if (!m_paper.isValid())
        return;
    const QPageSize paper = queuePaper(p, m_paper);
    const QPageSize now = p.pageLayout().pageSize();
    if (now != paper)
        p.setPageSize(paper);
}

QPrinter &TPrintCommands::printer()
{
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // The command line's resolution and paper: one page either way.
        m_printer->setResolution(PrintDotsPerInch);
        const QPrinterInfo info(*m_printer);
        const QPageSize paper = DefaultPaper(info.isNull() ? QPageSize() : info.defaultPageSize(), QLocale());
        if (!m_printer->pageLayout().pageSize().isEquivalentTo(paper))
            m_printer->setPageSize(paper);
        // Page-setup margins and printer geometry are read once, at the start
        // of the first print command.
        ResetPageSetupDlgMargins();
        if (m_printer->isValid())
            ReadPrinterGeometry(*m_printer);
    }
    return *m_printer;
}

TPrintForm *TPrintCommands::printForm()
{
    if (!m_form) {
        m_form = new TPrintForm(m_doc, m_host, m_window);
        connect(m_form, &TPrintForm::tabChanged, this, [this] { ResetPageSetupDlgMargins(); });
        connect(m_form, &TPrintForm::imagesRequested, this, [this](int tab) {
            // The wallet format has a window of its own for this button; the other tabs share the
            // image window. The casts give both branches one type.
            QDialog *w = tab == PrintWallet ? static_cast<QDialog *>(offsetsForm()) : static_cast<QDialog *>(imgForm());
            if (m_doc.settings().DisplayModal)
                w->exec();
            else
                w->show();
        });
    }
    return m_form;
}

TImgForm *TPrintCommands::imgForm()
{
    // Made once, then only shown and hidden.
    if (!m_img) {
        // Children of the print options window, from which they are opened:
        // while it runs modally, windows of the main window take no input.
        m_img = new TImgForm(m_doc, printForm());
    }
    return m_img;
}

TOffsetsForm *TPrintCommands::offsetsForm()
{
    // The window gets a function and not a copy of the values, so it can ask again after another
    // printer or orientation was chosen.
    if (!m_offsets)
        m_offsets = new TOffsetsForm(m_doc, [this] { return printerInfo(); }, printForm());
    return m_offsets;
}

WalletPrinterInfo TPrintCommands::printerInfo()
{
    const QPrinter &p = printer();
    WalletPrinterInfo info;
    info.valid = p.isValid();
    // Without a printer name, as when printing to a PDF file, the output file name stands in for
    // it.
    info.name = p.printerName().isEmpty() ? p.outputFileName() : p.printerName();
    info.landscape = p.pageLayout().orientation() == QPageLayout::Landscape;
    info.dpiX = p.logicalDpiX();
    info.dpiY = p.logicalDpiY();
    return info;
}

TPrintCommands::~TPrintCommands() = default;

void TPrintCommands::ResetPageSetupDlgMargins()
{
    if (!m_printer) {
        printer(); // making the printer reads the margins, once
        return;
    }
    const QPrinter &p = *m_printer;
    PrinterPageDefaults defaults;
    // Failure is recorded in the result and not reported here: ResetPageSetupMargins() gets it
    // together with the margins in force, and its error flag alone decides whether the message
    // appears.
    if (!p.isValid()) {
        defaults.result = LoadDefaultsResult::Failed;
    } else {
        QPageLayout layout = p.pageLayout();
        if (!layout.isValid()) {
            defaults.result = LoadDefaultsResult::Error;
        } else {
            layout.setUnits(QPageLayout::Inch);
            const QMarginsF min = layout.minimumMargins();
            // Cuts off the fraction: a minimum of 0.1675 inch becomes 167.
            const auto thousandths = [](qreal inches) { return static_cast<int>(inches * 1000); };
            defaults.margins = DesignPageMargins;
            defaults.minimums = {thousandths(min.left()), thousandths(min.top()), thousandths(min.right()),
                                 thousandths(min.bottom())};
        }
    }
    bool error = false;
    m_margins = ResetPageSetupMargins(m_margins, defaults, m_doc.settings().Skoshi, &error);
    if (error)
        Gui::Dialogs::information(m_window, QStringLiteral("Tarnwick"), QString::fromLatin1(FailedToReadMarginsMessage));
}

bool TPrintCommands::ReadPrinterGeometry(QPrinter &printer)
{
    const QPageLayout layout = printer.pageLayout();
    const int dpiX = printer.logicalDpiX(), dpiY = printer.logicalDpiY();
    // A resolution of zero or less would give a page without size, so it is handled like a missing
    // printer. The check stands before any assignment, which leaves m_geometry whole on failure.
    if (!printer.isValid() || !layout.isValid() || dpiX <= 0 || dpiY <= 0) {
        Gui::Dialogs::information(m_window, QStringLiteral("Tarnwick"), QString::fromLatin1(NoPrinterMessage));
        return false;
    }
    const QSizeF paper = printer.paperRect(QPrinter::DevicePixel).size();
    QPageLayout points = layout;
    points.setUnits(QPageLayout::Point);
    const QMarginsF min = points.minimumMargins();
    const int physW = static_cast<int>(paper.width()), physH = static_cast<int>(paper.height());
    // Minimum margins are in points, 72 to the inch. For example, 8.5 inch paper at 600 dpi is
    // 5100 pixels wide; margins of 18 points on each side take 36 * 600 / 72 = 300, leaving 4800.
    const int printableW = physW - static_cast<int>((min.left() + min.right()) * dpiX / 72);
    const int printableH = physH - static_cast<int>((min.top() + min.bottom()) * dpiY / 72);
    m_geometry = MakePrinterGeometry(dpiX, dpiY, physW, physH, printableW, printableH, m_margins,
                                     layout.orientation() == QPageLayout::Landscape);
    return true;
}

void TPrintCommands::MFilePrintOptClick() { printForm()->exec(); }

bool TPrintCommands::runPrintDialog(int pages, QWidget *parent)
{
    QPrinter &p = printer();
    // Each job starts on all its pages and one copy; paper, orientation and
    // margins stay as last chosen.
    p.setPrintRange(QPrinter::AllPages);
    p.setFromTo(0, 0);
    p.setCopyCount(1);
    if (!printAnswers().empty()) {
        const Testing::PrintDialogAnswer answer = printAnswers().front();
        printAnswers().pop_front();
        if (answer.fromPage > 0) {
            p.setPrintRange(QPrinter::PageRange);
            p.setFromTo(answer.fromPage, answer.toPage);
        }
        if (answer.copies > 0)
            p.setCopyCount(answer.copies);
        return answer.print;
    }
    if (unattended() && !printDialogHook())
        return false;
    restorePaper();
    QPrintDialog dialog(&p, parent);
    dialog.setMinMax(1, qMax(1, pages));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    bool properties = false;
    const bool watched = watchProperties(dialog, &properties);
    const bool accepted = printDialogHook() ? printDialogHook()(dialog) : dialog.exec() == QDialog::Accepted;
    keepDialogPaper(accepted, watched && !properties);
    return accepted;
}

void TPrintCommands::keepDialogPaper(bool accepted, bool untouched)
{
    // A dialog whose properties were left closed chose no paper, whatever
    // it put on the printer.
    if (!accepted || untouched)
        restorePaper();
    else
        rememberPaper();
}

void TPrintCommands::MFilePrintSetupClick()
{
    if (!printAnswers().empty()) {
        printAnswers().pop_front();
        return;
    }
    if (unattended() && !printDialogHook())
        return;
    restorePaper();
    QPrintDialog dialog(&printer(), m_window);
    dialog.setWindowTitle(QStringLiteral("Printer Setup"));
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    // It chooses the printer and its settings; it prints nothing.
    if (auto *buttons = dialog.findChild<QDialogButtonBox *>()) {
        if (QPushButton *ok = buttons->button(QDialogButtonBox::Ok))
            ok->setText(QString::fromLatin1(PrinterSetupButtonText));
    }
    bool properties = false;
    const bool watched = watchProperties(dialog, &properties);
    const bool accepted = printDialogHook() ? printDialogHook()(dialog) : dialog.exec() == QDialog::Accepted;
    keepDialogPaper(accepted, watched && !properties);
}

void TPrintCommands::MFilePageSetupClick() { runPageSetup(m_window); }

bool TPrintCommands::runPageSetup(QWidget *parent)
{
    // The dialog works on the printer's layout; the margins go in and come
    // back in thousandths of an inch.
    QPrinter &p = printer();
    restorePaper();
    QPageLayout layout = p.pageLayout();
    layout.setUnits(QPageLayout::Inch);
    layout.setMargins(QMarginsF(m_margins.left / 1000.0, m_margins.top / 1000.0, m_margins.right / 1000.0,
                                m_margins.bottom / 1000.0));
    p.setPageLayout(layout);
    if (unattended() && !pageSetupHook())
        return false;
    QPageSetupDialog dialog(&p, parent);
    showPrinterPaper(dialog, p.pageLayout().pageSize());
    const bool accepted = pageSetupHook() ? pageSetupHook()(dialog) : dialog.exec() == QDialog::Accepted;
    if (!accepted) {
        restorePaper();
        return false;
    }
    rememberPaper();
    QPageLayout chosen = p.pageLayout();
    chosen.setUnits(QPageLayout::Inch);
    const QMarginsF m = chosen.margins();
    const auto thousandths = [](qreal inches) { return static_cast<int>(inches * 1000 + 0.5); };
    m_margins = {thousandths(m.left()), thousandths(m.top()), thousandths(m.right()), thousandths(m.bottom())};
    return true;
}

PrintContext TPrintCommands::makeContext(const QPrinter &printer) const
{
    PrintWindowFacts window;
    window.maximized = m_host.hostMaximized();
    window.screenPixelsPerInch = m_host.screenPixelsPerInch();
    window.screenGridHeight = m_host.gridHeight();
    window.landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
    return MakePrintContext(m_doc, window);
}

bool TPrintCommands::askJobQuestions(PrintContext &ctx)
{
    const QString title = QStringLiteral("Tarnwick");
    if (ctx.job.PrintFormat == PrintOrganizer) {
        // Dates that print nothing are said before any question or dialog.
        const QString problem = OrganizerRangeProblem(ctx.job);
        if (!problem.isEmpty()) {
            PrintJobSettings job = m_doc.printJob();
            job.OrganizerFrom = ctx.job.OrganizerFrom;
            job.OrganizerTo = ctx.job.OrganizerTo;
            m_doc.setPrintJob(job);
            Gui::Dialogs::information(m_window, title, boxText(problem));
            return false;
        }
    }
    const bool chosen = AnswerFormatQuestions(
        ctx, [this, &title](const QString &question) { return Gui::Dialogs::confirm(m_window, title, question, true); });
    if (!chosen)
        Gui::Dialogs::information(m_window, title, boxText(QString::fromLatin1(SelectFormatMessage)));
    return chosen;
}

void TPrintCommands::setPrompts(PrintContext &ctx, QPrinter &printer, bool toPrinter)
{
    ctx.notify = [this](const QString &text) {
        Gui::Dialogs::information(m_window, QStringLiteral("Tarnwick"), boxText(text));
    };
    if (!toPrinter)
        return; // the preview shows both sides without asking
    // Holds the printer by reference, so the context must not be used after the printer is gone.
    // The changed file name takes effect when SpoolingCanvas begins the next document.
    ctx.askOkCancel = [this, &printer](const QString &text) {
        if (!Gui::Dialogs::okCancel(m_window, QStringLiteral("Tarnwick"), boxText(text)))
            return false;
        // Printed to a file, the second side must not replace the first.
        if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
            printer.setOutputFileName(BackSideFileName(printer.outputFileName()));
        return true;
    };
}

bool TPrintCommands::printJob(PrintContext &ctx, PrintCanvas &first, PrintCanvas &second, const PrintProgress &progress)
{
    const bool done = PrintFormatPages(ctx, m_geometry, first, second, progress);
    if (ctx.job.PrintFormat == PrintOrganizer) {
        // The widened (or reset) range is what the options window shows next.
        PrintJobSettings job = m_doc.printJob();
        // Only the two dates are copied into freshly read options, so other fields the job changed
        // in its own copy do not reach the document. This happens for stopped jobs and previews
        // too.
        job.OrganizerFrom = ctx.job.OrganizerFrom;
        job.OrganizerTo = ctx.job.OrganizerTo;
        m_doc.setPrintJob(job);
    }
    return done;
}

void TPrintCommands::MFilePrintClick()
{
    m_host.postEdits();
    PrintContext ctx = makeContext(printer());
    if (!askJobQuestions(ctx))
        return;
    printJobWithDialog(ctx);
}

void TPrintCommands::printJobWithDialog(PrintContext ctx)
{
    const bool twoSided = TwoSidedJob(ctx.job);
    const int pagesPerSide = PagesPerSide(ctx);
    if (!runPrintDialog(pagesPerSide, m_window))
        return;
    m_host.hideMessages();
    QPrinter &p = printer();
    printOnPrinter(twoSided ? 1 : pagesPerSide, m_window, [&](PrintCanvas &pages, const PrintProgress &progress) {
        ctx.landscape = m_geometry.landscape;
        setPrompts(ctx, p, true);
        printJob(ctx, pages, pages, progress);
    });
}

void TPrintCommands::printOnPrinter(int progressSteps, QWidget *parent,
                                    const std::function<void(PrintCanvas &, const PrintProgress &)> &draw)
{
    QPrinter &p = printer();
    ReadPrinterGeometry(p);
    p.setFullPage(true);
    const QString outputFile = p.outputFileName();
    SpoolingCanvas canvas(p, QPoint(m_geometry.OffsetX, m_geometry.OffsetY), [parent](const QString &message) {
        Gui::Dialogs::information(parent, QStringLiteral("Tarnwick"), message);
    });
    const bool ranged = p.printRange() == QPrinter::PageRange;
    PageRangeCanvas pages(canvas, ranged ? p.fromPage() : 0, ranged ? p.toPage() : 0);
    std::unique_ptr<QProgressDialog> progress;
    if (progressSteps > 1) {
        progress = std::make_unique<QProgressDialog>(QStringLiteral("Printing..."), QStringLiteral("Cancel"), 0,
                                                     progressSteps, parent);
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(500);
    }
    draw(pages, [&](int done, int) {
        if (!progress)
            return true;
        progress->setValue(done);
        QCoreApplication::processEvents();
        if (progress->wasCanceled()) {
            canvas.cancel(); // what was drawn is thrown away, not sent
            return false;
        }
        return true;
    });
    if (canvas.beginFailed())
        Gui::Dialogs::information(parent, QStringLiteral("Tarnwick"),
                             QStringLiteral("The printer could not start the job; nothing was printed."));
    else if (canvas.cancelled())
        Gui::Dialogs::information(parent, QStringLiteral("Tarnwick"), QString::fromLatin1(PrintCancelledMessage));
    if (p.outputFileName() != outputFile)
        p.setOutputFileName(outputFile);
}

void TPrintCommands::printPages(int pages, QWidget *parent, const DrawPages &draw)
{
    if (!parent)
        parent = m_window;
    if (!runPrintDialog(pages, parent))
        return;
    printOnPrinter(1, parent, [&](PrintCanvas &canvas, const PrintProgress &) { draw(canvas, m_geometry); });
}

void TPrintCommands::previewPages(int pages, QWidget *parent, const DrawPages &draw)
{
    if (!parent)
        parent = m_window;
    runPreview(
        parent, [this, draw](PrintCanvas &canvas) { draw(canvas, m_geometry); },
        [this, pages, parent, draw] {
            // The preview's own print button: the pages again, through the print dialog.
            printPages(pages, parent, draw);
        });
}

void TPrintCommands::MFilePrintPreviewClick()
{
    m_host.postEdits();
    QPrinter &p = printer();
    restorePaper();
    PrintContext ctx = makeContext(p);
    if (!askJobQuestions(ctx))
        return;
    runPreview(
        m_window,
        [this, ctx](PrintCanvas &canvas) {
            PrintContext job = ctx; // every repaint starts from the same options
            job.landscape = m_geometry.landscape;
            job.titleImageOverhang = 0;
            setPrompts(job, printer(), false);
            printJob(job, canvas, canvas, {});
        },
        [this, ctx] { printJobWithDialog(ctx); });
}

void TPrintCommands::runPreview(QWidget *parent, const std::function<void(PrintCanvas &)> &paint,
                                const std::function<void()> &print)
{
    QPrinter &p = printer();
    restorePaper();
    p.setFullPage(true);
    QPrintPreviewDialog preview(&p, parent);
    preview.setWindowTitle(QStringLiteral("Print Preview"));
    // The window appears with its first pages drawn and every page counted;
    // once it is painted, the pass that draws all pages follows.
    auto drawAll = std::make_shared<bool>(false);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this, paint, drawAll](QPrinter *printer) {
        if (!ReadPrinterGeometry(*printer))
            return;
        PainterCanvas canvas(printer, [printer](const QString &t) { printer->setDocName(t); },
                             QPoint(m_geometry.OffsetX, m_geometry.OffsetY));
        BothSidesCanvas sides(canvas);
        FirstPagesCanvas shown(sides, *drawAll ? 0 : PreviewFirstPages);
        paint(shown);
        sides.finish();
    });
    if (auto *pages = preview.findChild<QPrintPreviewWidget *>()) {
        if (auto *view = pages->findChild<QGraphicsView *>()) {
            new AfterFirstPaint(view->viewport(), [drawAll, pages = QPointer<QPrintPreviewWidget>(pages)] {
                *drawAll = true;
                if (pages)
                    pages->updatePreview();
            });
        }
    }
    // The preview's print button runs the print command itself: two-sided
    // jobs as two documents with the paper prompt between them, and nothing
    // drawn only for the screen reaches paper.
    bool printRequested = false;
    const QString printText = QCoreApplication::translate("QPrintPreviewDialog", "Print");
    for (QAction *action : preview.findChildren<QAction *>()) {
        if (action->text() != printText)
            continue;
        disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, &preview, [&preview, &printRequested] {
            printRequested = true;
            preview.accept();
        });
    }
    // Its page setup is the File menu's, which opens on the printer's paper;
    // the orientation buttons then follow what was chosen there.
    const QString pageSetupText = QCoreApplication::translate("QPrintPreviewDialog", "Page setup");
    for (QAction *action : preview.findChildren<QAction *>()) {
        if (action->text() != pageSetupText)
            continue;
        disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, &preview, [this, &preview, &p] {
            if (!runPageSetup(&preview))
                return;
            const bool landscape = p.pageLayout().orientation() == QPageLayout::Landscape;
            const QString orientation =
                QCoreApplication::translate("QPrintPreviewDialog", landscape ? "Landscape" : "Portrait");
            for (QAction *button : preview.findChildren<QAction *>()) {
                if (button->text() == orientation)
                    button->trigger();
            }
            if (auto *pages = preview.findChild<QPrintPreviewWidget *>())
                pages->updatePreview();
        });
    }
    if (previewHook())
        previewHook()(&preview);
    else if (!unattended())
        preview.exec();
    if (printRequested && print)
        print();
}

} // namespace Tarnwick
