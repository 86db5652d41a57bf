// One repaint of the annual view at 1920 x 1080 (one frame is 16 ms),
// twelve months of 42 cells with the duty lookup for every day; anchor:
// filling the same image and drawing the 504 day texts in one font alone.
#include "annual/YearPaint.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace Core;

static void BM_AnnualRepaint1920x1080(benchmark::State &state)
{
    Settings s;
    ShiftSchedule schedule;
    QImage img(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    const Annual::YearGrid grid = Annual::YearGridFor(img.width(), img.height());
    StDate start = DMYToStDate(1, 1, 2024, 0);
    for (auto _ : state) {
        QPainter p(&img);
        Annual::PaintYear(p, grid, start, {&s, &schedule, false});
        start = IncDateTrunc(start, 1, 0); // a different year of months each time
    }
}
BENCHMARK(BM_AnnualRepaint1920x1080)->Unit(benchmark::kMillisecond);

static void BM_AnchorTextsOnly1920x1080(benchmark::State &state)
{
    QImage img(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(40);
    f.setBold(true);
    for (auto _ : state) {
        QPainter p(&img);
        p.fillRect(img.rect(), Qt::white);
        p.setFont(f);
        for (int i = 0; i < 12 * 42; ++i)
            p.drawText(QPoint(4 + (i % 28) * 68, 40 + (i / 28) * 58), QString::number(i % 31 + 1));
    }
}
BENCHMARK(BM_AnchorTextsOnly1920x1080)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
