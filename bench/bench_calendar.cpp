// A month change in the maximized month view at 1280 x 1000: the key press,
// the month's event list from the store, the header and label layout and a
// full paint of the grid, with at least three events a day, every event with
// a text of its own (5 to 40 letters). Side by side in the same run: the same
// with every day holding the same three texts, the paint alone, and an anchor
// that draws the same cells and texts with plain QPainter calls. The month
// change and the paint again with the member's plan shown over the platoon
// colours (a change on every day of the five years but the Kelly days):
// no more than 1.1 times the time without.
#include "calendar/Main.h"
#include "calendar/CalGrid.h"
#include "core/MemberPlan.h"
#include "core/MonthPaint.h"
#include "events/CalendarDocument.h"
#include "events/EventFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <memory>

#include <benchmark/benchmark.h>

using namespace Core;

using namespace Tarnwick;

namespace {
constexpr int ScreenWidth = 1280, ScreenHeight = 1000;

// Words of 2 to 9 letters joined to a text of `length` letters and blanks.
QString eventText(QRandomGenerator &rng, int length)
{
    static const char *const syllables[] = {"en", "gi", "ne", "ho", "se", "tra", "in", "drill", "ta", "ck",
                                            "ov", "er", "ti", "me", "sta", "tion", "cr", "ew", "lad", "der"};
    QString text;
    while (text.size() < length) {
        if (!text.isEmpty() && rng.bounded(3) == 0)
            text += QLatin1Char(' ');
        text += QLatin1String(syllables[rng.bounded(int(std::size(syllables)))]);
    }
    text.truncate(length);
    text[0] = text[0].toUpper();
    return text.trimmed().isEmpty() ? QStringLiteral("Event") : text;
}

// Three events on every day of 2018 to 2022, each text different.
std::vector<EventRecord> distinctEvents()
{
    QRandomGenerator rng(20240315);
    std::vector<EventRecord> out;
    for (StDate d = DMYToStDate(1, 1, 2018, 0); d <= DMYToStDate(31, 12, 2022, 0); ++d) {
        for (int i = 0; i < 3; ++i)
            out.push_back({d, eventText(rng, 5 + int(rng.bounded(36))), QString::number(i + 1), std::nullopt});
    }
    return out;
}

std::vector<EventRecord> sameThreeEvents()
{
    static const QString msgs[] = {QStringLiteral("Overtime shift"), QStringLiteral("Training at the tower"),
                                   QStringLiteral("Engine 9 check")};
    std::vector<EventRecord> out;
    for (StDate d = DMYToStDate(1, 1, 2018, 0); d <= DMYToStDate(31, 12, 2022, 0); ++d)
        for (int i = 0; i < 3; ++i)
            out.push_back({d, msgs[i], QString::number(i + 1), std::nullopt});
    return out;
}

// A member of the platoon on duty on 1 January 2018: Kelly days every 7th
// shift, and a change on every day from 2018 to 2022: leave or a
// trade off on shift days, overtime or a trade worked on days off, by turns.
MemberPlan benchPlan(const ShiftSchedule &schedule)
{
    MemberPlan plan;
    plan.name = QStringLiteral("Member");
    const StDate first = DMYToStDate(1, 1, 2018, 0);
    plan.platoon = schedule.PlatoonOnDuty(first);
    plan.periodDays = 28;
    plan.periodStart = first;
    plan.hasKelly = true;
    plan.kellyEvery = 7;
    plan.kellyFirst = first;
    const MemberDuty rule(plan, schedule);
    int n = 0;
    for (StDate d = first + 1; d <= DMYToStDate(31, 12, 2022, 0) && plan.changes.size() < 2000; ++d, ++n) {
        if (rule.kellyByRule(d))
            continue;
        DutyChange c;
        c.date = d;
        const bool shift = schedule.PlatoonOnDuty(d) == plan.platoon;
        if (shift) {
            c.kind = n % 2 == 0 ? ChangeKind::Leave : ChangeKind::TradeOff;
            c.with = QStringLiteral("Colleague %1").arg(n % 9);
        } else {
            c.kind = n % 2 == 0 ? ChangeKind::Overtime : ChangeKind::TradeWorked;
            c.hours = 120;
            c.with = c.kind == ChangeKind::TradeWorked ? QStringLiteral("Colleague %1").arg(n % 9) : QString();
        }
        plan.changes << c;
    }
    return plan;
}

// The document and the window on August 2020, maximized, events drawn under
// the day numbers; with the member's plan when asked.
struct Calendar {
    QTemporaryDir dir;
    std::unique_ptr<CalendarDocument> doc;
    std::unique_ptr<TMainForm> form;

    explicit Calendar(const std::vector<EventRecord> &events, bool withPlan = false)
    {
        StartupOptions o;
        o.CmdScheduleFile = dir.filePath(QStringLiteral("Bench.ini"));
        o.CmdDateText = QStringLiteral("8/12/2020");
        doc = std::make_unique<CalendarDocument>(o);
        doc->locate(QStringLiteral("/bench/Tarnwick"), StandardDataFolderCandidates());
        DataLocations loc = doc->locations();
        loc.EventFile = dir.filePath(QStringLiteral("Bench.cds"));
        doc->setLocations(loc);
        QString error;
        EventFile::write(loc.EventFile, events, EvtRptName, &error);
        form = std::make_unique<TMainForm>(doc.get());
        Settings s = doc->settings();
        s.CenterDateMax = false;
        doc->setSettings(s);
        (void)doc->open(TodayStDate());
        if (withPlan)
            (void)doc->setMemberPlan(benchPlan(doc->schedule()));
        form->setWindowState(Qt::WindowMaximized);
        form->show();
        form->setGeometry(0, 0, ScreenWidth, ScreenHeight);
        QCoreApplication::processEvents();
        form->Refresh();
    }
};

void monthChanges(benchmark::State &state, const std::vector<EventRecord> &events, bool withPlan = false)
{
    Calendar cal(events, withPlan);
    TMainForm &form = *cal.form;
    QImage image(form.dgCal->size(), QImage::Format_ARGB32_Premultiplied);
    const StDate start = DMYToStDate(15, 1, 2018, 0);
    const StDate end = DMYToStDate(1, 12, 2022, 0);
    for (auto _ : state) {
        // Page Down held through five years of events: every month brings
        // texts not drawn before, as it does for the user.
        if (cal.doc->currentDate() >= end) {
            state.PauseTiming();
            cal.doc->setCurrentDate(start);
            form.Refresh();
            state.ResumeTiming();
        }
        QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QApplication::sendEvent(form.dgCal, &key);
        form.LayoutDayLabels();
        QPainter painter(&image);
        form.dgCal->paintCells(painter, image.rect());
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["events"] = form.eventList().size();
    if (withPlan) {
        // The plan is shown: changes kept, and the marks of a month.
        const MemberDuty &duty = cal.doc->memberDuty();
        int marked = 0;
        for (StDate d = DMYToStDate(1, 8, 2020, 0); d <= DMYToStDate(31, 8, 2020, 0); ++d) {
            const MemberDay day = duty.day(d);
            marked += day.works() || day.scheduledOff();
        }
        state.counters["plan_changes"] = cal.doc->memberPlan().changes.size();
        state.counters["plan_problems"] = CheckMemberPlan(cal.doc->memberPlan(), cal.doc->schedule()).size();
        state.counters["marked_aug2020"] = marked;
        state.counters["shown"] = bool(form.cellInputs().dutyMarkOf);
    }
    state.counters["grid_w"] = image.width();
    state.counters["grid_h"] = image.height();
}
} // namespace

static void BM_MonthChangeDistinctTexts(benchmark::State &state)
{
    ClearMonthPaintCaches();
    monthChanges(state, distinctEvents());
}
BENCHMARK(BM_MonthChangeDistinctTexts)->Unit(benchmark::kMillisecond)->Iterations(590);

static void BM_MonthChangeSameTexts(benchmark::State &state)
{
    ClearMonthPaintCaches();
    monthChanges(state, sameThreeEvents());
}
BENCHMARK(BM_MonthChangeSameTexts)->Unit(benchmark::kMillisecond)->Iterations(590);

static void BM_MonthChangeDistinctTextsMyDuty(benchmark::State &state)
{
    ClearMonthPaintCaches();
    monthChanges(state, distinctEvents(), true);
}
BENCHMARK(BM_MonthChangeDistinctTextsMyDuty)->Unit(benchmark::kMillisecond)->Iterations(590);

// The paint alone: the month stays, the grid is redrawn.
static void paintOnly(benchmark::State &state, bool withPlan)
{
    Calendar cal(distinctEvents(), withPlan);
    TMainForm &form = *cal.form;
    QImage image(form.dgCal->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        form.dgCal->paintCells(painter, image.rect());
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
static void BM_PaintDistinctTexts(benchmark::State &state) { paintOnly(state, false); }
BENCHMARK(BM_PaintDistinctTexts)->Unit(benchmark::kMillisecond)->Iterations(590);
static void BM_PaintDistinctTextsMyDuty(benchmark::State &state) { paintOnly(state, true); }
BENCHMARK(BM_PaintDistinctTextsMyDuty)->Unit(benchmark::kMillisecond)->Iterations(590);

// Anchor: the same 42 cells with their day numbers and up to three new texts
// each, drawn with plain fillRect, drawRect and drawText and nothing decided.
static void BM_AnchorPlainPaint(benchmark::State &state)
{
    Calendar cal(distinctEvents());
    TMainForm &form = *cal.form;
    QImage image(form.dgCal->size(), QImage::Format_ARGB32_Premultiplied);
    const int cw = form.dgCal->colWidth(), rh = form.dgCal->rowHeight();
    const QFont dayFont = form.cellFonts().day, msgFont = form.cellFonts().msg;
    const std::vector<EventRecord> events = distinctEvents();
    size_t next = 0;
    for (auto _ : state) {
        QPainter painter(&image);
        for (int row = 0; row < 6; ++row)
            for (int col = 0; col < 7; ++col) {
                const QRect cell(col * cw, row * rh, cw, rh);
                painter.fillRect(cell, Qt::white);
                painter.setPen(Qt::gray);
                painter.drawRect(cell.adjusted(0, 0, -1, -1));
                painter.setFont(dayFont);
                painter.drawText(cell.topLeft() + QPoint(4, 30), QString::number(1 + (row * 7 + col) % 31));
                painter.setFont(msgFont);
                for (int i = 0; i < 3; ++i) {
                    painter.drawText(cell.topLeft() + QPoint(2, 50 + 16 * i), events[next].msg);
                    next = (next + 1) % events.size();
                }
            }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_AnchorPlainPaint)->Unit(benchmark::kMillisecond)->Iterations(590);

int main(int argc, char **argv)
{
    // Offscreen, with throw-away data folders: the window searches for its
    // data folder and must not create one in the user's home.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // A 1280 x 1000 offscreen screen, so that maximized means that size.
        const QString config = home.filePath(QStringLiteral("screen.json"));
        QFile f(config);
        if (f.open(QIODevice::WriteOnly))
            f.write(QStringLiteral(R"({"screens":[{"name":"bench","x":0,"y":0,"width":%1,"height":%2,)"
                                   R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})")
                        .arg(ScreenWidth)
                        .arg(ScreenHeight)
                        .toUtf8());
        f.close();
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
