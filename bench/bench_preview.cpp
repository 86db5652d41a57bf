// Print Preview of ten years of monthly pages (120), timed from the command
// to the first painted page of its window (offscreen), and to all pages
// drawn; beside it, the same 120 pages printed to a PDF file by the same
// command path. Goal: the first painted page in under 0.2 s.
#include "events/CalendarDocument.h"
#include "events/MainHost.h"
#include "gui/Dialogs.h"
#include "printing/PrintCommands.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>

#include <memory>

using namespace Core;
using namespace Tarnwick;

namespace {

// Two benchmarks drive one shared set of document, stub host and print commands, so neither needs
// the real main window. The preview run gets hold of the dialog through a test hook, spins the
// event loop there, and hands its times back through local variables. The PDF run switches the
// shared printer to a file, a setting that stays for whatever uses the fixture next.
struct Host : MainWindowHost {
    QWidget widget;
    QWidget *hostWidget() override { return &widget; }
    bool hostMaximized() const override { return false; }
    int hostTransparency() const override { return 255; }
    void setHostTransparency(int) override {}
    int gridHeight() const override { return 600; }
    int screenPixelsPerInch() const override { return 96; }
    void focusGrid() override {}
    void repaintGrid() override {}
    void hideMessages() override {}
    void postEdits() override {}
};

// A crew's ten years: an event on most days.
struct Fixture {
    CalendarDocument doc{StartupOptions{}};
    Host host;
    QWidget window;
    std::unique_ptr<TPrintCommands> commands;
    QTemporaryDir dir;
    Fixture()
    {
        (void)doc.changeEvents([&](EventStore &events) {
            events.createEmpty();
            return true;
        });
        std::vector<EventRecord> records;
        // The days run from 1 January 2016 for 3653 days, which is ten years with the leap days of
        // 2016, 2020 and 2024. Skipping d = 3, 10, 17 and so on leaves six events in seven days.
        const StDate first = DMYToStDate(1, 1, 2016, 0);
        for (int d = 0; d < 3653; ++d)
            if (d % 7 != 3)
                records.push_back({first + d, QStringLiteral("Drill %1").arg(d), QStringLiteral("1"), std::nullopt});
        (void)doc.changeEvents([&](EventStore &events) {
            events.insertRecords(records);
            return true;
        });
        doc.setCurrentDate(DMYToStDate(15, 6, 2020, 0));
        // The job is edited as a local and takes effect with setPrintJob. January 2016 to December
        // 2025 gives 10 x 12 = 120 monthly pages.
        PrintJobSettings job = doc.printJob();
        job.PrintFormat = PrintMonthly;
        job.FromMonth = 1;
        job.FromYear = 2016;
        job.ToMonth = 12;
        job.ToYear = 2025;
        doc.setPrintJob(job);
        commands = std::make_unique<TPrintCommands>(doc, host, &window);
    }
};

Fixture &fixture()
{
    // Built on the first call, which has to come after main creates the QApplication because the
    // fixture holds widgets.
    static Fixture f;
    return f;
}

// Calls back once the watched widget's paint is done.
class PaintWatch : public QObject {
public:
    std::function<void()> painted;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // A filter sees the event before the widget does, so the callback is queued to run after
        // the paint has returned. The exchange empties painted, so later paints do not report
        // again.
        if (event->type() == QEvent::Paint && painted)
            QMetaObject::invokeMethod(this, std::exchange(painted, {}), Qt::QueuedConnection);
        return false;
    }
};

void PreviewFirstPaint120Months(benchmark::State &state)
{
    Fixture &f = fixture();
    double allDrawnMs = 0;
    int pages = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        // -1 means not reached yet; the wait loops and the failure check rely on it.
        double firstMs = -1, allMs = -1;
        Tarnwick::Testing::setPreviewHook([&](QWidget *dialog) {
            auto *view = dialog->findChild<QPrintPreviewWidget *>();
            auto *graphics = view ? view->findChild<QGraphicsView *>() : nullptr;
            if (!graphics)
                return;
            // The pages are all drawn by the pass that follows the first paint.
            int passes = 0, passesAtFirstPaint = -1;
            // If one pass came before the first paint, passesAtFirstPaint is 1 and the second pass
            // sets allMs; further passes leave it alone.
            QObject::connect(view, &QPrintPreviewWidget::previewChanged, dialog, [&] {
                ++passes;
                if (passesAtFirstPaint >= 0 && passes > passesAtFirstPaint && allMs < 0)
                    allMs = double(t.nsecsElapsed()) / 1e6;
            });
            PaintWatch watch;
            watch.painted = [&] {
                firstMs = double(t.nsecsElapsed()) / 1e6;
                passesAtFirstPaint = passes;
            };
            // A scroll area paints its contents on the viewport, so the filter goes there and not
            // on the view itself.
            graphics->viewport()->installEventFilter(&watch);
            dialog->resize(800, 1000);
            dialog->show();
            while (firstMs < 0)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            graphics->viewport()->removeEventFilter(&watch);
            QElapsedTimer wait;
            wait.start();
            // Gives up after 20 seconds, in which case all_drawn_ms is reported as -1.
            while (allMs < 0 && wait.elapsed() < 20000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            pages = view->pageCount();
            dialog->hide();
        });
        t.start();
        f.commands->MFilePrintPreviewClick();
        // The hook refers to this iteration's locals, so it is cleared before they go out of
        // scope.
        Tarnwick::Testing::setPreviewHook({});
        if (firstMs < 0) {
            state.SkipWithError("the preview did not appear");
            return;
        }
        // Manual time is in seconds, so 150 ms is passed as 0.15. The wait for the remaining pages
        // is not counted.
        state.SetIterationTime(firstMs / 1e3);
        allDrawnMs = allMs;
    }
    state.counters["pages"] = pages;
    state.counters["all_drawn_ms"] = allDrawnMs;
}
BENCHMARK(PreviewFirstPaint120Months)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void PdfOf120Months(benchmark::State &state)
{
    Fixture &f = fixture();
    QPrinter &printer = f.commands->printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(f.dir.filePath(QStringLiteral("months.pdf")));
    for (auto _ : state) {
        // One answer is queued for each print command.
        Tarnwick::Testing::queuePrintDialogAnswer(true);
        f.commands->MFilePrintClick();
    }
}
BENCHMARK(PdfOf120Months)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // No display is needed: the windows are drawn offscreen.
    std::vector<char *> args(argv, argv + argc);
    char platform[] = "-platform", offscreen[] = "offscreen";
    args.push_back(platform);
    args.push_back(offscreen);
    // QApplication keeps a reference to this count, so it must live as long as app. The added
    // platform arguments stay out of argv, which the benchmark library parses itself.
    int qtArgc = int(args.size());
    QApplication app(qtArgc, args.data());
    Gui::Dialogs::Testing::setUnattended(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
