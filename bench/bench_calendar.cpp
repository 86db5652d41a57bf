// A month change in the maximized month view: the key press, the event list
// refresh, the header and label layout and a full paint of a 1920 x 1080
// window with three events on every day.
#include "calendar/Main.h"
#include "calendar/MonthWidgets.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTemporaryDir>

#include <memory>

#include <benchmark/benchmark.h>

namespace {
QList<TKListRec> threeEventsADay(StDate current)
{
    // The month list's range: the 22nd of the previous month to the 14th of the next.
    const DMY c = StDateToDMY(current);
    const StDate first = IncDateTrunc(DMYToStDate(22, c.month, c.year, 0), -1, 0);
    const StDate last = IncDateTrunc(DMYToStDate(14, c.month, c.year, 0), 1, 0);
    static const QString msgs[] = {QStringLiteral("Overtime shift"), QStringLiteral("Training at the tower"),
                                   QStringLiteral("Engine 9 check")};
    QList<TKListRec> list;
    for (StDate d = first; d <= last; ++d)
        for (int i = 0; i < 3; ++i)
            list << TKListRec{StDateToYMDString(d), msgs[i], QString::number(i + 1), false};
    return list;
}

// The window on August 2020, maximized on the 1920 x 1080 screen, events
// drawn under the day numbers.
std::unique_ptr<TMainForm> maximizedForm(const QTemporaryDir &dir)
{
    StartupOptions o;
    o.CmdScheduleFile = dir.filePath(QStringLiteral("Bench.ini"));
    o.CmdDateText = QStringLiteral("8/12/2020");
    auto form = std::make_unique<TMainForm>(o, QStringLiteral("/bench/Tarnwick"));
    form->S.CenterDateMax = false;
    form->setWindowState(Qt::WindowMaximized);
    form->show();
    form->setGeometry(0, 0, 1920, 1080);
    QCoreApplication::processEvents();
    return form;
}
} // namespace

static void BM_MonthChangeMaximized(benchmark::State &state)
{
    QTemporaryDir dir;
    auto owner = maximizedForm(dir);
    TMainForm &form = *owner;
    form.updateTkList = threeEventsADay;
    QImage image(form.dgCal->size(), QImage::Format_ARGB32_Premultiplied);
    int direction = 1;
    int step = 0;
    for (auto _ : state) {
        // Forth and back through the years keeps the calendar in range.
        if (++step % 24 == 0)
            direction = -direction;
        QKeyEvent key(QEvent::KeyPress, direction > 0 ? Qt::Key_PageDown : Qt::Key_PageUp, Qt::NoModifier);
        QApplication::sendEvent(form.dgCal, &key);
        form.LayoutDayLabels();
        QPainter painter(&image);
        form.dgCal->paintCells(painter, image.rect());
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["events"] = form.eventList().size();
    state.counters["grid_w"] = image.width();
    state.counters["grid_h"] = image.height();
}
BENCHMARK(BM_MonthChangeMaximized)->Unit(benchmark::kMillisecond)->Iterations(1000);

// The paint alone, for comparison: the month stays, the grid is redrawn.
static void BM_PaintMaximized(benchmark::State &state)
{
    QTemporaryDir dir;
    auto owner = maximizedForm(dir);
    TMainForm &form = *owner;
    form.setEventList(threeEventsADay(form.CurrentDate));
    QImage image(form.dgCal->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        form.dgCal->paintCells(painter, image.rect());
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PaintMaximized)->Unit(benchmark::kMillisecond)->Iterations(1000);

int main(int argc, char **argv)
{
    // Offscreen, with throw-away data folders: the window searches for its
    // data folder and must not create one in the user's home.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // A 1920 x 1080 offscreen screen, so that maximized means full HD.
        const QString config = home.filePath(QStringLiteral("screen.json"));
        QFile f(config);
        if (f.open(QIODevice::WriteOnly))
            f.write(R"({"screens":[{"name":"bench","x":0,"y":0,"width":1920,"height":1080,)"
                    R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
        f.close();
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
