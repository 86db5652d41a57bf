// A member's own duty from first entry to phone, with the built programs on
// a virtual X display and a fresh home: the calendar opens on 3 February 2027
// over a 24/48 rotation of three platoons made here; Settings > My Duty... is
// filled in by keys (name, platoon B, a 14-day work period from 1 February, a
// trade worked for a colleague and a vacation day) and kept with Enter; the
// plan file holds what was typed; a screenshot of the month shows the frame
// on every day at the station and the corner square on the day of leave, and
// nothing on the other days; the month printed with --my-duty carries the
// same marks; Reports > Hours... saves as CSV, and tarnwick --hours writes,
// the two work periods of February with their threshold; --export-ics
// --my-duty gives the working days, the trade among them, without the day
// of leave. Every expected day is worked out
// below from the rotation, never read from the programs.
#include "Desktop.h"
#include "ProgramHome.h"
#include "Screenshot.h"
#include "TestSupport.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTest>

#include <libical/ical.h>

using namespace Desktop;
using ProgramHome::freshHome;
using ProgramHome::freshRoot;

namespace {

// 24/48 from 1 January 2027: A, B, C a day each, in their usual colours.
const QByteArray Schedule = "[Shift Schedule]\nNumberOfPlatoons=3\nDaysInRotation=3\nShiftRotation=ABC\n"
                            "StartDate=1/1/2027\n[Colors]\nAPlt=Red\nBPlt=Blue\nCPlt=Lime\n";
const QDate RotationStart(2027, 1, 1);
QChar platoonOn(const QDate &day) { return QLatin1Char("ABC"[((RotationStart.daysTo(day) % 3) + 3) % 3]); }

// The calendar opens on 3 February (an A day, none of the member's marks):
// its cell is the highlighted one the others are located from.
const QDate Shown(2027, 2, 3);
// The member is on B: 1, 4, 7, ... 28 February. The trade is worked on an A
// day, the vacation taken on a B day.
const QDate TradeWorked(2027, 2, 9), Vacation(2027, 2, 16);

// 14-day periods from 1 February, 24-hour shifts:
// 1-14 Feb: B shifts 1, 4, 7, 10, 13 = 5, scheduled 120. On duty 120 + the
//   trade worked 24 = 144. 7(k): 120 (the trade counts for the colleague).
//   Threshold 212 x 14 / 28 = 106, over 14.
// 15-28 Feb: B shifts 16, 19, 22, 25, 28 = 5, scheduled 120. Leave 16th:
//   on duty 96, 7(k) 96; threshold 106, over 0.
const QByteArray ExpectedHours = "period_start,period_end,days,scheduled_hours,on_duty_hours,flsa_hours,threshold_hours,"
                                 "over_hours\n"
                                 "2027-02-01,2027-02-14,14,120,144,120,106,14\n"
                                 "2027-02-15,2027-02-28,14,120,96,96,106,0\n";

// A rendered PDF page as pdftoppm writes it without -png: binary PPM.
struct Page {
    int width = 0, height = 0;
    QByteArray rgb;
    quint32 at(int x, int y) const
    {
        const auto *p = reinterpret_cast<const uchar *>(rgb.constData()) + 3 * (qint64(y) * width + x);
        return quint32(p[0]) << 16 | quint32(p[1]) << 8 | p[2];
    }
};

std::optional<Page> readPpm(const QByteArray &data)
{
    // "P6", width, height and 255, each after blanks, then one blank and the rows.
    qsizetype at = 0;
    QList<QByteArray> head;
    while (head.size() < 4 && at < data.size() && at < 64) {
        while (at < data.size() && QByteArrayView(" \t\r\n").contains(data[at]))
            ++at;
        const qsizetype from = at;
        while (at < data.size() && !QByteArrayView(" \t\r\n").contains(data[at]))
            ++at;
        head << data.mid(from, at - from);
    }
    if (head.size() < 4 || head[0] != "P6" || head[3] != "255" || at >= data.size())
        return std::nullopt;
    Page page;
    page.width = head[1].toInt();
    page.height = head[2].toInt();
    const qsizetype start = at + 1;
    if (page.width <= 0 || page.height <= 0 || page.width > 8000 || page.height > 8000
        || data.size() - start < qint64(page.width) * page.height * 3)
        return std::nullopt;
    page.rgb = data.mid(start, qint64(page.width) * page.height * 3);
    return page;
}

// Where pdftotext -bbox puts each word "1" .. "31" of a page, in points.
QMap<int, QRectF> dayNumberBoxes(const QString &html)
{
    QMap<int, QRectF> out;
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">(\\d{1,2})</word>"));
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const int day = m.captured(5).toInt();
        if (day >= 1 && day <= 31 && !out.contains(day))
            out.insert(day, QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                   QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())));
    }
    return out;
}

// The mark a cell shows, from the dark pixels in its lower left and upper
// right quarters (`side`: the shorter side of the cell's inside): a frame
// at least two pixels wide puts half of two of its sides in each, alike; a
// day-off square of a third of the cell at the least, less its letter, goes
// in the upper right alone.
QString markIn(int lowerLeft, int upperRight, int side)
{
    if (lowerLeft == 0 && upperRight == 0)
        return QStringLiteral("none");
    if (lowerLeft >= side && upperRight >= side && std::abs(upperRight - lowerLeft) * 4 < lowerLeft)
        return QStringLiteral("frame");
    if (lowerLeft == 0 && upperRight >= side * side / 18)
        return QStringLiteral("corner");
    return QStringLiteral("unclear");
}

// pdftoppm's pixels a point.
constexpr int PaperScale = 2;

// A month page as printed: its pixels, where its day numbers are (in
// points) and its text.
struct PrintedMonth {
    Page page;
    QMap<int, QRectF> numbers;
    QString text;

    // Grid lines and the marks are the only dark ink inside the grid of
    // this schedule's pages: the day numbers are red, blue and green.
    bool isDark(int x, int y) const
    {
        const quint32 c = page.at(x, y);
        return std::max({c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF}) < 96;
    }
    int dark(const QRect &r) const
    {
        int n = 0;
        const QRect in = r.intersected(QRect(0, 0, page.width, page.height));
        for (int y = in.top(); y <= in.bottom(); ++y)
            for (int x = in.left(); x <= in.right(); ++x)
                n += isDark(x, y);
        return n;
    }
    // The inside of each day's cell, between its grid lines: the lines are
    // the runs of pixels dark over nine tenths of the distance between the
    // middles of the outer day numbers (a frame covers one cell of it);
    // a day's cell is between the lines around the middle of its number.
    QMap<QDate, QRect> cells(int month, int year, QString *error) const
    {
        QMap<QDate, QRect> out;
        const QDate first(year, month, 1), last = first.addDays(first.daysInMonth() - 1);
        QRectF spanF;
        for (auto it = numbers.cbegin(); it != numbers.cend(); ++it)
            if (it.key() <= last.day())
                spanF |= QRectF(it.value().center(), QSizeF(0.01, 0.01));
        const QRect span(int(spanF.left() * PaperScale), int(spanF.top() * PaperScale), int(spanF.width() * PaperScale),
                         int(spanF.height() * PaperScale));
        QList<int> columns, rows; // the inner side of each line: first pixel past it
        QList<int> columnEnds, rowEnds; // and the last before it
        for (int x = 1; x < page.width; ++x) {
            const auto line = [&](int at) {
                return dark(QRect(at, span.top(), 1, span.height())) * 10 >= span.height() * 9;
            };
            if (line(x - 1) && !line(x))
                columns << x;
            if (!line(x - 1) && line(x))
                columnEnds << x - 1;
        }
        for (int y = 1; y < page.height; ++y) {
            const auto line = [&](int at) {
                return dark(QRect(span.left(), at, span.width(), 1)) * 10 >= span.width() * 9;
            };
            if (line(y - 1) && !line(y))
                rows << y;
            if (!line(y - 1) && line(y))
                rowEnds << y - 1;
        }
        for (QDate day = first; day <= last; day = day.addDays(1)) {
            if (!numbers.contains(day.day())) {
                *error = QStringLiteral("no day number %1 on the page").arg(day.day());
                return {};
            }
            const QPoint c = (numbers[day.day()].center() * PaperScale).toPoint();
            int left = -1, right = -1, top = -1, bottom = -1;
            for (int x : columns)
                if (x <= c.x())
                    left = x;
            for (int x : columnEnds)
                if (x >= c.x() && right < 0)
                    right = x;
            for (int y : rows)
                if (y <= c.y())
                    top = y;
            for (int y : rowEnds)
                if (y >= c.y() && bottom < 0)
                    bottom = y;
            if (left < 0 || right < 0 || top < 0 || bottom < 0) {
                *error = QStringLiteral("no grid lines around day %1 (columns %2, rows %3)")
                             .arg(day.day())
                             .arg(columns.size())
                             .arg(rows.size());
                return {};
            }
            out.insert(day, QRect(QPoint(left, top), QPoint(right, bottom)));
        }
        return out;
    }
};

} // namespace

class MyDutyJourneyProgramTests : public QObject {
    Q_OBJECT

    QString xvfb, xdotool, xwd, pdftoppm, pdftotext;

    struct Run {
        int code = -1;
        QByteArray out, err;
    };
    Run tarnwick(const QProcessEnvironment &env, const QStringList &args)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TK_TARNWICK), args);
        Run r;
        if (!p.waitForFinished(StartTimeoutMs)) {
            stop(p);
            r.err = "did not end";
            return r;
        }
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        return r;
    }
    Run tool(const QString &path, const QStringList &args)
    {
        QProcess p;
        p.start(path, args);
        Run r;
        if (!p.waitForFinished(StartTimeoutMs)) {
            stop(p);
            return r;
        }
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        return r;
    }

private slots:
    void initTestCase()
    {
        xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        xwd = QStandardPaths::findExecutable(QStringLiteral("xwd"));
        pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
        pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (xvfb.isEmpty() || xdotool.isEmpty() || xwd.isEmpty() || pdftoppm.isEmpty() || pdftotext.isEmpty())
            QSKIP("the member's journey runs on a virtual X display: install the xvfb, xdotool, x11-apps and "
                  "poppler-utils packages (scripts/common.sh lists them)");
    }

    void memberKeepsTheirOwnDuty()
    {
        const QString root = freshRoot("my-duty-journey");
        const QString data = root + QStringLiteral("/home/.local/share/Bramholt/Tarnwick6");
        QVERIFY(QDir().mkpath(data));
        QVERIFY(TestSupport::writeFile(data + QStringLiteral("/Tarnwick.ini"), Schedule));

        // The member's days of February, from the rotation: at the station on
        // their own shifts but the vacation, and on the trade; the vacation
        // a day off of their own.
        QSet<QDate> atStation, dayOff;
        for (QDate day(2027, 2, 1); day.month() == 2; day = day.addDays(1))
            if (platoonOn(day) == QLatin1Char('B') && day != Vacation)
                atStation.insert(day);
        atStation.insert(TradeWorked);
        dayOff.insert(Vacation);
        QCOMPARE(atStation.size(), 10);
        QVERIFY(platoonOn(TradeWorked) != QLatin1Char('B') && platoonOn(Vacation) == QLatin1Char('B'));
        QVERIFY(!atStation.contains(Shown) && !dayOff.contains(Shown));
        const auto expectedMark = [&](const QDate &day) {
            return atStation.contains(day) ? QStringLiteral("frame")
                : dayOff.contains(day)     ? QStringLiteral("corner")
                                           : QStringLiteral("none");
        };

        // 1. The calendar on 3 February.
        ProgramOnDisplay session;
        QString error;
        QVERIFY2(session.open(xvfb, root, freshHome(root), &error), qPrintable(error));
        QProcess &program = session.program();
        QVERIFY2(session.start(QStringLiteral(TK_TARNWICK), {Shown.toString(QStringLiteral("M/d/yyyy"))}, &error),
                 qPrintable(error));
        Xdo xdo(xdotool, session.env(), program);
        const QString calendar = xdo.waitForWindow(QStringLiteral("Tarnwick"), {}, StartTimeoutMs);
        QVERIFY2(!calendar.isEmpty(), qPrintable(QStringLiteral("no calendar window; ") + ended(program, session.said())));

        // 2. Settings > My Duty... by its keys.
        QVERIFY2(xdo.focus(calendar) && xdo.keys({QStringLiteral("alt+s"), QStringLiteral("u")}),
                 qPrintable(xdo.lastError()));
        const QString dialog = xdo.waitForWindow(QStringLiteral("My Duty"), {}, StepTimeoutMs);
        QVERIFY2(!dialog.isEmpty(), qPrintable(QStringLiteral("Alt+S, U opened no My Duty; windows: ")
                                               + xdo.describeWindows()));
        QVERIFY2(xdo.focus(dialog), qPrintable(xdo.lastError()));
        const auto keys = [&](const QStringList &k) { return xdo.keys(k); };
        const auto typed = [&](const QString &text) { return xdo.keys({QStringLiteral("ctrl+a")}) && xdo.type(text); };
        // The name has the focus; then the platoon by its letter, the shift
        // length, the period's days and its start, each field typed over.
        QVERIFY2(typed(QStringLiteral("Robin Vale"))
                     && keys({QStringLiteral("Tab"), QStringLiteral("b"), QStringLiteral("Tab")})
                     && typed(QStringLiteral("24")) && keys({QStringLiteral("Tab")}) && typed(QStringLiteral("14"))
                     && keys({QStringLiteral("Tab")}) && typed(QStringLiteral("2/1/2027")),
                 qPrintable(xdo.lastError()));
        // Alt+H: the table of changes. Insert gives a row on the calendar's
        // date with its editor open; the date typed over, Tab to the kind,
        // chosen from the list by Home and Down.
        QVERIFY2(keys({QStringLiteral("alt+h"), QStringLiteral("Insert")}) && xdo.type(QStringLiteral("2/9/2027"))
                     && keys({QStringLiteral("Tab"), QStringLiteral("Home"), QStringLiteral("Tab")})
                     && xdo.type(QStringLiteral("Colleague 1")) && keys({QStringLiteral("Return")}),
                 qPrintable(xdo.lastError()));
        QVERIFY2(keys({QStringLiteral("Insert")}) && xdo.type(QStringLiteral("2/16/2027"))
                     && keys({QStringLiteral("Tab"), QStringLiteral("Home"), QStringLiteral("Down"), QStringLiteral("Down"),
                              QStringLiteral("Return")}),
                 qPrintable(xdo.lastError()));
        // Enter in a field is OK.
        QVERIFY2(keys({QStringLiteral("alt+n"), QStringLiteral("Return")}), qPrintable(xdo.lastError()));
        if (!xdo.waitUntilGone(QStringLiteral("My Duty"), StepTimeoutMs))
            QFAIL(qPrintable(QStringLiteral("My Duty stayed open; windows: ") + xdo.describeWindows()));

        // 3. The plan on disk, as typed.
        const QString planPath = data + QStringLiteral("/member.json");
        QJsonObject plan;
        const QDeadlineTimer written(StepTimeoutMs);
        do {
            plan = QJsonDocument::fromJson(TestSupport::readFile(planPath)).object();
            if (!plan.isEmpty())
                break;
            QTest::qWait(100);
        } while (!written.hasExpired());
        QVERIFY2(!plan.isEmpty(), TestSupport::readFile(planPath).constData());
        QCOMPARE(plan.value(QStringLiteral("version")).toInt(), 1);
        QCOMPARE(plan.value(QStringLiteral("name")).toString(), QStringLiteral("Robin Vale"));
        QCOMPARE(plan.value(QStringLiteral("platoon")).toString(), QStringLiteral("B"));
        QCOMPARE(plan.value(QStringLiteral("shiftHours")).toDouble(), 24.0);
        QCOMPARE(plan.value(QStringLiteral("workPeriod")).toObject().value(QStringLiteral("days")).toInt(), 14);
        QCOMPARE(plan.value(QStringLiteral("workPeriod")).toObject().value(QStringLiteral("start")).toString(),
                 QStringLiteral("2027-02-01"));
        QVERIFY(!plan.contains(QStringLiteral("kelly")));
        const QJsonArray changes = plan.value(QStringLiteral("changes")).toArray();
        QCOMPARE(changes.size(), 2);
        const QJsonObject trade = changes[0].toObject(), leave = changes[1].toObject();
        QCOMPARE(trade.value(QStringLiteral("date")).toString(), QStringLiteral("2027-02-09"));
        QCOMPARE(trade.value(QStringLiteral("kind")).toString(), QStringLiteral("trade-worked"));
        QCOMPARE(trade.value(QStringLiteral("with")).toString(), QStringLiteral("Colleague 1"));
        QVERIFY(!trade.contains(QStringLiteral("hours")) || trade.value(QStringLiteral("hours")).toDouble() == 24.0);
        QCOMPARE(leave.value(QStringLiteral("date")).toString(), QStringLiteral("2027-02-16"));
        QCOMPARE(leave.value(QStringLiteral("kind")).toString(), QStringLiteral("leave"));
        QCOMPARE(leave.value(QStringLiteral("leave")).toString(), QStringLiteral("vacation"));

        // 4. The month on the screen. The highlighted cell (filled with A's
        // red) locates the others; inside each cell, the frame shows in its
        // lower left quarter, the corner square in its upper right one, both
        // in black, which nothing else in a cell of this schedule is.
        std::optional<Screenshot> shot;
        QRect shownCell;
        const auto marksOn = [&](const QRect &inner) {
            const int w = inner.width() / 2, h = inner.height() / 2;
            const int lowerLeft = shot->count(QRect(inner.left(), inner.top() + h, w, inner.height() - h), 0x000000);
            const int upperRight = shot->count(QRect(inner.left() + w, inner.top(), inner.width() - w, h), 0x000000);
            return std::pair{lowerLeft, upperRight};
        };
        const auto cellOf = [&](const QDate &day) {
            const QPoint offset = cellOffset(Shown, day);
            const QSize pitch = shownCell.size() + QSize(2, 2);
            return shownCell.translated(offset.x() * pitch.width(), offset.y() * pitch.height());
        };
        // The marks follow the plan as soon as it is kept: wait for the trade's frame.
        const QDeadlineTimer marked(StepTimeoutMs);
        do {
            shot = screenshot(xwd, session.env(), calendar, &error);
            QVERIFY2(shot, qPrintable(error));
            shownCell = shot->filled(0xFF0000, 20);
            if (!shownCell.isEmpty() && marksOn(cellOf(TradeWorked)).first > 0)
                break;
            QTest::qWait(100);
        } while (!marked.hasExpired() && program.state() == QProcess::Running);
        QVERIFY2(!shownCell.isEmpty(), qPrintable(QStringLiteral("no highlighted day; ") + ended(program, session.said())));
        const int side = std::min(shownCell.width(), shownCell.height());
        for (QDate day(2027, 2, 1); day.month() == 2; day = day.addDays(1)) {
            const auto [lowerLeft, upperRight] = marksOn(cellOf(day));
            QVERIFY2(markIn(lowerLeft, upperRight, side) == expectedMark(day),
                     qPrintable(day.toString(Qt::ISODate)
                                + QStringLiteral(" on the screen: %1 black pixels lower left, %2 upper right, %3 expected")
                                      .arg(lowerLeft)
                                      .arg(upperRight)
                                      .arg(expectedMark(day))));
        }

        // 5. Reports > Hours...: February typed over the range offered, the
        // table saved as CSV under a name typed into the save dialog.
        QVERIFY2(xdo.focus(calendar) && xdo.keys({QStringLiteral("alt+r"), QStringLiteral("h")}),
                 qPrintable(xdo.lastError()));
        const QString hoursWindow = xdo.waitForWindow(QStringLiteral("Hours"), {}, StepTimeoutMs);
        QVERIFY2(!hoursWindow.isEmpty(), qPrintable(QStringLiteral("Alt+R, H opened no Hours window; windows: ")
                                                    + xdo.describeWindows()));
        QVERIFY2(xdo.focus(hoursWindow) && keys({QStringLiteral("alt+f")}) && typed(QStringLiteral("2/1/2027"))
                     && keys({QStringLiteral("alt+t")}) && typed(QStringLiteral("2/28/2027"))
                     && keys({QStringLiteral("Tab"), QStringLiteral("alt+s")}),
                 qPrintable(xdo.lastError()));
        const QString saveDialog = xdo.waitForWindow(QStringLiteral("Save Hours as CSV"), {}, StepTimeoutMs);
        QVERIFY2(!saveDialog.isEmpty(), qPrintable(QStringLiteral("Save as CSV opened no dialog; windows: ")
                                                   + xdo.describeWindows()));
        const QString windowCsv = root + QStringLiteral("/window-hours.csv");
        QVERIFY2(xdo.focus(saveDialog) && typed(windowCsv) && keys({QStringLiteral("Return")}), qPrintable(xdo.lastError()));
        QVERIFY2(xdo.waitUntilGone(QStringLiteral("Save Hours as CSV"), StepTimeoutMs), "the save dialog stayed open");
        // The save is confirmed in a box of the window's title: OK.
        const QString savedBox = xdo.waitForWindow(QStringLiteral("Hours"), {hoursWindow}, StepTimeoutMs);
        QVERIFY2(!savedBox.isEmpty(), qPrintable(QStringLiteral("no word of the save; windows: ") + xdo.describeWindows()));
        QCOMPARE(TestSupport::readFile(windowCsv), ExpectedHours);
        QVERIFY2(xdo.focus(savedBox) && keys({QStringLiteral("Return")}), qPrintable(xdo.lastError()));
        QVERIFY2(xdo.focus(hoursWindow) && keys({QStringLiteral("alt+c")}), qPrintable(xdo.lastError()));
        QVERIFY2(xdo.waitUntilGone(QStringLiteral("Hours"), StepTimeoutMs),
                 qPrintable(QStringLiteral("the Hours window stayed open; windows: ") + xdo.describeWindows()));

        QVERIFY2(xdo.focus(calendar) && xdo.keys({QStringLiteral("ctrl+q")}), qPrintable(xdo.lastError()));
        QVERIFY2(program.waitForFinished(StepTimeoutMs),
                 qPrintable(QStringLiteral("Ctrl+Q did not end the calendar; windows: ") + xdo.describeWindows()));
        QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
                 qPrintable(ended(program, session.said())));

        // 6. The month on paper, from the same data folder, with the marks
        // and without them (the plan is there, the option is not given).
        const QProcessEnvironment home = freshHome(root);
        const auto printed = [&](const QString &name, const QStringList &more) -> std::optional<PrintedMonth> {
            const QString pdf = root + u'/' + name + QStringLiteral(".pdf");
            const Run print = tarnwick(home, QStringList{QStringLiteral("--print"), QStringLiteral("monthly"),
                                                         QStringLiteral("--pdf"), pdf, QStringLiteral("--from"),
                                                         QStringLiteral("2027-02"), QStringLiteral("--to"),
                                                         QStringLiteral("2027-02"), QStringLiteral("--paper"),
                                                         QStringLiteral("letter")}
                                                 + more);
            if (print.code != 0) {
                qWarning("the print job failed: %s", print.err.constData());
                return std::nullopt;
            }
            const Run ppm = tool(pdftoppm, {QStringLiteral("-r"), QString::number(72 * PaperScale),
                                            QStringLiteral("-singlefile"), pdf, root + u'/' + name});
            const Run words = tool(pdftotext, {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
            const Run text = tool(pdftotext, {pdf, QStringLiteral("-")});
            if (ppm.code != 0 || words.code != 0 || text.code != 0)
                return std::nullopt;
            if (qEnvironmentVariableIsSet("TK_DUMP"))
                QFile::copy(root + u'/' + name + QStringLiteral(".ppm"),
                            qEnvironmentVariable("TK_DUMP") + name + QStringLiteral(".ppm"));
            const std::optional<Page> page = readPpm(TestSupport::readFile(root + u'/' + name + QStringLiteral(".ppm")));
            if (!page)
                return std::nullopt;
            return PrintedMonth{*page, dayNumberBoxes(QString::fromUtf8(words.out)), QString::fromUtf8(text.out)};
        };
        const std::optional<PrintedMonth> plain = printed(QStringLiteral("plain"), {});
        const std::optional<PrintedMonth> duty = printed(QStringLiteral("duty"), {QStringLiteral("--my-duty")});
        QVERIFY(plain && duty);
        QVERIFY2(duty->text.contains(QStringLiteral("My duty:")), qPrintable(duty->text));
        QVERIFY2(!plain->text.contains(QStringLiteral("My duty")), qPrintable(plain->text));
        for (const PrintedMonth *month : {&*plain, &*duty}) {
            const bool marks = month == &*duty;
            const QMap<QDate, QRect> cells = month->cells(2, 2027, &error);
            QVERIFY2(!cells.isEmpty(), qPrintable(error));
            for (QDate day(2027, 2, 1); day.month() == 2; day = day.addDays(1)) {
                const QRect in = cells.value(day);
                const int w = in.width() / 2, h = in.height() / 2, side = std::min(in.width(), in.height());
                const int lowerLeft = month->dark(QRect(in.left(), in.top() + h, w, in.height() - h));
                const int upperRight = month->dark(QRect(in.left() + w, in.top(), in.width() - w, h));
                const QString expected = marks ? expectedMark(day) : QStringLiteral("none");
                QVERIFY2(markIn(lowerLeft, upperRight, side) == expected,
                         qPrintable(day.toString(Qt::ISODate)
                                    + QStringLiteral(" on paper%1: %2 dark pixels lower left, %3 upper right, %4 expected")
                                          .arg(marks ? QString() : QStringLiteral(" without --my-duty"))
                                          .arg(lowerLeft)
                                          .arg(upperRight)
                                          .arg(expected)));
            }
        }

        // 7. The same hours from the command line, and the trade balance.
        const QString csv = root + QStringLiteral("/hours.csv");
        const Run hours = tarnwick(home, {QStringLiteral("--hours"), QStringLiteral("--from"), QStringLiteral("2027-02-01"),
                                          QStringLiteral("--to"), QStringLiteral("2027-02-28"), QStringLiteral("--csv"), csv});
        QVERIFY2(hours.code == 0, hours.err.constData());
        QCOMPARE(TestSupport::readFile(csv), ExpectedHours);
        // The member worked the colleague's shift; nobody worked one of theirs.
        QVERIFY2(hours.err.split('\n').contains(
                     "Colleague 1: worked for them 1 shift (24 h), by them 0 shifts (0 h); Colleague 1 owes you 24 h"),
                 hours.err.constData());

        // 8. Their own duty for a phone: the working days of February.
        const QString icsPath = root + QStringLiteral("/duty.ics");
        const Run exported = tarnwick(home, {QStringLiteral("--export-ics"), icsPath, QStringLiteral("--my-duty"),
                                             QStringLiteral("--from"), QStringLiteral("2027-02-01"), QStringLiteral("--to"),
                                             QStringLiteral("2027-02-28")});
        QVERIFY2(exported.code == 0, exported.err.constData());
        if (qEnvironmentVariableIsSet("TK_DUMP"))
            for (const QString &file : {planPath, icsPath, csv})
                QFile::copy(file, qEnvironmentVariable("TK_DUMP") + QFileInfo(file).fileName());
        QMap<QDate, QString> expected;
        for (const QDate &day : atStation)
            expected.insert(day, day == TradeWorked ? QStringLiteral("Trade for Colleague 1") : QStringLiteral("Shift B"));
        QMap<QDate, QString> found;
        QSet<QString> uids;
        const QByteArray ics = TestSupport::readFile(icsPath);
        icalcomponent *cal = icalparser_parse_string(ics.constData());
        QVERIFY2(cal && icalcomponent_isa(cal) == ICAL_VCALENDAR_COMPONENT, ics.constData());
        for (icalcomponent *ev = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); ev;
             ev = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
            const icaltimetype start = icalcomponent_get_dtstart(ev), end = icalcomponent_get_dtend(ev);
            const char *summary = icalcomponent_get_summary(ev);
            const char *uid = icalcomponent_get_uid(ev);
            const QDate day(start.year, start.month, start.day);
            // One all-day event a day, under a UID of its own.
            if (uid)
                uids.insert(QString::fromUtf8(uid));
            if (!start.is_date || !end.is_date || QDate(end.year, end.month, end.day) != day.addDays(1)
                || found.contains(day))
                found.insert(day, QStringLiteral("<not one all-day event>"));
            else
                found.insert(day, summary ? QString::fromUtf8(summary) : QString());
        }
        icalcomponent_free(cal);
        QCOMPARE(found, expected);
        QCOMPARE(uids.size(), found.size());
        QVERIFY(!found.contains(Vacation));
    }
};

TK_TEST_CLASS(MyDutyJourneyProgramTests)
#include "tst_my_duty_journey_program.moc"
