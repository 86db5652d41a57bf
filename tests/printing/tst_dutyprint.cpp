// The member's own days on printed months: a plan made here over the ABC
// rotation, its marks on the recording canvas and on a PDF page read back
// with poppler, the legend line under the month, and a job without the plan
// or without the option drawing exactly what it drew before.
#include "PrintDocFixture.h"
#include "PrintFixture.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "core/DutyMarks.h"
#include "core/MemberPlan.h"
#include "printing/PainterCanvas.h"
#include "printing/PrintSetup.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPdfWriter>
#include <QSet>
#include <QStandardPaths>
#include <QTest>

#include <tuple>

using namespace Core;
using namespace Tarnwick;

namespace {

// Platoon B of the fixture's one-day ABC rotation (A on 1 January 2020) is
// on duty on 3 February 2027 (2,590 days later, 2590 mod 3 = 1) and every
// third day after: the 3rd, 6th, 9th, ... 27th. Kelly days every 7th shift
// from the 9th (the next is 2 March); a trade worked on the 5th (an A day),
// a trade off on the 12th, vacation on the 18th, overtime on the 20th (an A
// day) and a holdover after the shift of the 21st.
const QByteArray PlanJson = R"({ "version": 1, "name": "Member", "platoon": "B", "shiftHours": 24,
  "workPeriod": { "days": 28, "start": "2027-01-01" },
  "kelly": { "everyNthShift": 7, "first": "2027-02-09" },
  "changes": [
    { "date": "2027-02-05", "kind": "trade-worked", "with": "Colleague 1", "hours": 24 },
    { "date": "2027-02-12", "kind": "trade-off", "with": "Colleague 1" },
    { "date": "2027-02-18", "kind": "leave", "leave": "vacation" },
    { "date": "2027-02-20", "kind": "overtime", "hours": 12, "note": "Brush fire" },
    { "date": "2027-02-21", "kind": "holdover", "hours": 2.5 } ] })";

// Worked out by hand from the above.
const QSet<int> WorkedDays{3, 5, 6, 15, 20, 21, 24, 27};
const QHash<int, QString> DaysOff{{9, QStringLiteral("K")}, {12, QStringLiteral("T")}, {18, QStringLiteral("L")}};

// The page: Letter at 600 dpi, half-inch margins, no title. The legend takes
// a fortieth of the 6,000 pixels (150) and a quarter of that above it (37),
// so the month block ends at 6,113; its header takes a seventh (830), the
// cells 642 x 830.
const PrintRect Page{300, 4800, 300, 6300, 300};
constexpr int CellTop = 1130, ColW = 642, RowH = 830, MonthsBottom = 6113;
// February 2027 begins on a Monday: day d is in column d % 7, row d / 7.
QRect cellOf(int day) { return QRect(300 + (day % 7) * ColW, CellTop + (day / 7) * RowH, ColW, RowH); }
int dayAt(const QPoint &p)
{
    for (int day = 1; day <= 28; ++day)
        if (cellOf(day).contains(p))
            return day;
    return 0;
}

struct DutyPrint {
    PrintFixture fx;
    MemberDuty duty;
    explicit DutyPrint(bool withPlan = true, bool option = true)
    {
        fx.S.ShowMsgs = false;
        fx.ctx.job.PrintFormat = PrintMonthly;
        fx.ctx.job.FromMonth = fx.ctx.job.ToMonth = 2;
        fx.ctx.job.FromYear = fx.ctx.job.ToYear = 2027;
        fx.ctx.job.Title.clear();
        fx.ctx.job.PrnMyDuty = option;
        fx.ctx.brandMark = false;
        if (withPlan) {
            const MemberPlanRead read = ParseMemberPlan(PlanJson, fx.schedule);
            [&] { QVERIFY2(read.ok, qPrintable(read.error)); }();
            duty = MemberDuty(read.plan, fx.schedule);
        }
        fx.refresh();
        if (option)
            fx.ctx.dutyMarkOf = DutyMarksOf(duty);
    }
};

QList<CanvasOp> record(DutyPrint &p)
{
    RecordingCanvas canvas;
    PrintDocument(canvas, p.fx.ctx, Page);
    return canvas.ops();
}

bool sameOps(const QList<CanvasOp> &a, const QList<CanvasOp> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const CanvasOp &x = a[i], &y = b[i];
        if (x.kind != y.kind || x.page != y.page || x.text != y.text || x.pos != y.pos || x.rect != y.rect ||
            !(x.font == y.font) || x.opaque != y.opaque || x.pen != y.pen || x.penWidth != y.penWidth || x.fill != y.fill)
            return false;
    }
    return true;
}

int colorDistance(QRgb a, const QColor &b)
{
    return qAbs(qRed(a) - b.red()) + qAbs(qGreen(a) - b.green()) + qAbs(qBlue(a) - b.blue());
}
int pixelsNear(const QImage &image, const QRect &rect, const QColor &color)
{
    int n = 0;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += colorDistance(image.pixel(x, y), color) < 150;
    return n;
}

} // namespace

class DutyPrintTests : public QObject {
    Q_OBJECT
private slots:
    void marksOnTheRecordedPage()
    {
        DutyPrint p;
        QVERIFY(!QTest::currentTestFailed());
        const QList<CanvasOp> ops = record(p);
        QHash<int, int> strips; // day -> black strips of its frame
        QHash<int, QRect> squares;
        for (const CanvasOp &op : ops) {
            if (op.kind != CanvasOp::Rectangle || op.fill != QColor(Qt::black) || op.rect.top() >= MonthsBottom)
                continue;
            const int day = dayAt(op.rect.center());
            QVERIFY2(day > 0, qPrintable(QStringLiteral("a mark outside the days at %1,%2").arg(op.rect.x()).arg(op.rect.y())));
            const QRect cell = cellOf(day);
            QVERIFY2(cell.contains(op.rect), qPrintable(QStringLiteral("day %1").arg(day)));
            if (op.rect.width() > 100 && op.rect.height() > 100 && qAbs(op.rect.width() - op.rect.height()) <= 1)
                squares.insert(day, op.rect);
            else
                ++strips[day];
        }
        QCOMPARE(QSet<int>(strips.keyBegin(), strips.keyEnd()), WorkedDays);
        for (auto it = strips.cbegin(); it != strips.cend(); ++it)
            QCOMPARE(it.value(), 4);
        QCOMPARE(QSet<int>(squares.keyBegin(), squares.keyEnd()), QSet<int>(DaysOff.keyBegin(), DaysOff.keyEnd()));
        for (auto it = squares.cbegin(); it != squares.cend(); ++it) {
            const QRect cell = cellOf(it.key());
            // In the top right corner, inside the grid line.
            QVERIFY(qAbs(it.value().right() - cell.right()) <= 3);
            QVERIFY(qAbs(it.value().top() - cell.top()) <= 3);
            // The letter in white on it.
            bool letter = false;
            for (const CanvasOp &op : ops)
                letter = letter || (op.kind == CanvasOp::Text && op.text == DaysOff.value(it.key()) &&
                                    op.font.color == QColor(Qt::white) && it.value().contains(op.rect.center()));
            QVERIFY2(letter, qPrintable(QStringLiteral("letter of day %1").arg(it.key())));
        }
        // The legend under the month, in its strip.
        QStringList legend;
        for (const CanvasOp &op : ops)
            if (op.kind == CanvasOp::Text && op.pos.y() >= MonthsBottom && op.pos.y() < Page.Bottom)
                legend << op.text;
        // Each sample's letter comes before its meaning; the frame has none.
        QCOMPARE(legend, (QStringList{QStringLiteral("My duty:"), QStringLiteral("on duty"), QStringLiteral("K"),
                                      QStringLiteral("Kelly day"), QStringLiteral("L"), QStringLiteral("leave"),
                                      QStringLiteral("T"), QStringLiteral("traded off")}));
    }

    // Without a plan, or with the option off, the page is the page of a
    // calendar that never had the feature, call by call.
    void nothingChangesWithoutThePlanOrTheOption()
    {
        DutyPrint before(false, false);
        const QList<CanvasOp> plain = record(before);
        DutyPrint noPlan(false, true);
        QVERIFY(!noPlan.fx.ctx.dutyMarkOf);
        QVERIFY(sameOps(record(noPlan), plain));
        DutyPrint optionOff(true, false);
        QVERIFY(sameOps(record(optionOff), plain));
        DutyPrint on(true, true);
        QVERIFY(!sameOps(record(on), plain));
    }

    // The job takes the option and the document's plan.
    void printContextFollowsTheDocument()
    {
        PrintDocFixture fx;
        const QString ini = TestSupport::scratchFile(QStringLiteral("dutyprint"), QStringLiteral("abc.ini"));
        QVERIFY(TestSupport::writeFile(ini, "[Shift Schedule]\r\nNumberOfPlatoons=3\r\nDaysInRotation=3\r\n"
                                            "ShiftRotation=ABC\r\nStartDate=1/1/2020\r\n"));
        QVERIFY(fx.doc.loadSettings(ini, true).ok);
        fx.job()->PrnMyDuty = true;
        QVERIFY(!MakePrintContext(fx.doc, {}).dutyMarkOf); // no plan yet
        MemberPlan plan; // the least plan: a platoon of the schedule and a work period
        plan.name = QStringLiteral("Member");
        plan.platoon = QLatin1Char('A');
        plan.periodStart = DMYToStDate(1, 1, 2027, 0);
        DataLocations loc = fx.doc.locations(); // the plan is kept in a data folder
        loc.DataFolder = QFileInfo(ini).absolutePath();
        QFile::remove(loc.DataFolder + QStringLiteral("/member.json"));
        fx.doc.setLocations(loc);
        const DocResult set = fx.doc.setMemberPlan(plan);
        QVERIFY2(set.ok, qPrintable(set.error));
        QVERIFY(MakePrintContext(fx.doc, {}).dutyMarkOf);
        // Pages with room for the legend: monthly and annual; not the
        // booklet, day pages or cards.
        for (const auto &[format, folded, marked] : {std::tuple{PrintAnnual, false, true},
                                                    std::tuple{PrintMonthly, true, false},
                                                    std::tuple{PrintOrganizer, false, false},
                                                    std::tuple{PrintWallet, false, false},
                                                    std::tuple{PrintMonthly, false, true}}) {
            fx.job()->PrintFormat = format;
            fx.job()->PrnFoldedCal = folded;
            QCOMPARE(bool(MakePrintContext(fx.doc, {}).dutyMarkOf), marked);
        }
        fx.job()->PrnMyDuty = false;
        QVERIFY(!MakePrintContext(fx.doc, {}).dutyMarkOf);
    }

    // The page as a PDF, read back at 120 dpi (a fifth of the device pixels):
    // frames on worked days, dark corners on days off with a light letter in
    // them, and plain cells elsewhere.
    void marksOnThePdfPage()
    {
        for (const char *tool : {"pdftoppm", "pdftotext"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
                     "poppler-utils is missing: run ./test.sh, which installs it");
        const QString dir = TestSupport::scratchDir() + QStringLiteral("/dutyprint");
        QDir(dir).removeRecursively();
        QVERIFY(QDir().mkpath(dir));
        const auto write = [&](DutyPrint &p, const QString &name) {
            const QString pdf = dir + QLatin1Char('/') + name + QStringLiteral(".pdf");
            {
                QPdfWriter writer(pdf);
                writer.setResolution(600);
                writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF()));
                PainterCanvas canvas(&writer, nullptr);
                PrintDocument(canvas, p.fx.ctx, Page);
            }
            const PrintTests::Run png = PrintTests::runTool(
                QStringLiteral("pdftoppm"),
                {QStringLiteral("-r"), QStringLiteral("120"), QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf,
                 dir + QLatin1Char('/') + name},
                dir);
            [&] { QCOMPARE(png.code, 0); }();
            if (qEnvironmentVariableIsSet("TK_DUMP"))
                QFile::copy(dir + QLatin1Char('/') + name + QStringLiteral(".png"),
                            qEnvironmentVariable("TK_DUMP") + name + QStringLiteral(".png"));
            const QString text =
                PrintTests::runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, dir).out;
            return std::pair{QImage(dir + QLatin1Char('/') + name + QStringLiteral(".png")), text};
        };
        DutyPrint on, off(true, false);
        const auto [marked, markedText] = write(on, QStringLiteral("marked"));
        const auto [plain, plainText] = write(off, QStringLiteral("plain"));
        QVERIFY(!marked.isNull() && !plain.isNull());
        QCOMPARE(marked.size(), QSize(1020, 1320));
        const QColor black(Qt::black), white(Qt::white);
        const auto scaled = [](const QRect &r) { return QRect(r.x() / 5, r.y() / 5, r.width() / 5, r.height() / 5); };
        for (int day = 1; day <= 28; ++day) {
            const QRect c = scaled(cellOf(day));
            const QString where = QStringLiteral("day %1").arg(day);
            // A strip two pixels wide just inside the grid line (the frame is
            // 20 device pixels, four here), in the lower half, below the day number.
            const QRect leftEdge(c.left() + 2, c.bottom() - 40, 2, 20);
            const QRect corner(c.right() - 8, c.top() + 1, 7, 7);
            const bool worked = WorkedDays.contains(day), dayOff = DaysOff.contains(day);
            QVERIFY2((pixelsNear(marked, leftEdge, black) == 40) == worked, qPrintable(where + " frame"));
            QVERIFY2(pixelsNear(plain, leftEdge, white) == 40, qPrintable(where));
            QVERIFY2((pixelsNear(marked, corner, black) >= 40) == dayOff, qPrintable(where + " corner"));
            if (dayOff) {
                // The square is a third of the 640-pixel inside of the cell: 42 pixels here.
                const QRect square(c.right() - 40, c.top() + 2, 38, 38);
                QVERIFY2(pixelsNear(marked, square, black) >= 700, qPrintable(where + " square"));
                QVERIFY2(pixelsNear(marked, square, white) >= 30, qPrintable(where + " letter"));
            }
        }
        QVERIFY2(markedText.contains(QStringLiteral("My duty:")) && markedText.contains(QStringLiteral("Kelly day")),
                 qPrintable(markedText));
        QVERIFY2(!plainText.contains(QStringLiteral("My duty")), qPrintable(plainText));
    }

    // The built program takes --my-duty and names it in its help; with no
    // plan in its data folder the pages are the pages without it, with one
    // they are marked, with a broken one the job fails.
    void commandLineOption()
    {
        const QString dir = TestSupport::scratchDir() + QStringLiteral("/dutycommand");
        QDir(dir).removeRecursively();
        QVERIFY(QDir().mkpath(dir));
        const PrintTests::Run help = PrintTests::runTool(QStringLiteral(TK_TARNWICK), {QStringLiteral("--help")}, dir);
        QCOMPARE(help.code, 0);
        QVERIFY2(help.out.contains(QStringLiteral("--my-duty")), qPrintable(help.out));
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/abc.ini"),
                                       "[Shift Schedule]\r\nNumberOfPlatoons=3\r\nDaysInRotation=3\r\n"
                                       "ShiftRotation=ABC\r\nStartDate=1/1/2020\r\n"));
        const auto print = [&](const QString &name, const QStringList &more) {
            const QString pdf = dir + QLatin1Char('/') + name + QStringLiteral(".pdf");
            const PrintTests::Run r = PrintTests::runTool(
                QStringLiteral(TK_TARNWICK),
                QStringList{QStringLiteral("--print"), QStringLiteral("monthly"), QStringLiteral("--pdf"), pdf,
                            QStringLiteral("--ini"), QStringLiteral("abc.ini"), QStringLiteral("--from"),
                            QStringLiteral("2027-02"), QStringLiteral("--paper"), QStringLiteral("letter")} + more,
                dir);
            [&] { QVERIFY2(r.code == 0, qPrintable(r.err)); }();
            const PrintTests::Run png = PrintTests::runTool(
                QStringLiteral("pdftoppm"),
                {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf,
                 dir + QLatin1Char('/') + name},
                dir);
            [&] { QCOMPARE(png.code, 0); }();
            return QImage(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
        };
        const QImage without = print(QStringLiteral("without"), {});
        const QImage with = print(QStringLiteral("with"), {QStringLiteral("--my-duty")});
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(!without.isNull());
        QCOMPARE(with, without);

        // A plan in the data folder: marked only when asked for.
        const QString data = dir + QStringLiteral("/XDG_DATA_HOME/Bramholt/Tarnwick6");
        QVERIFY(QDir().mkpath(data));
        QVERIFY(TestSupport::writeFile(data + QStringLiteral("/member.json"),
                                       "{ \"version\": 1, \"platoon\": \"A\", \"shiftHours\": 24,\n"
                                       "  \"workPeriod\": { \"days\": 28, \"start\": \"2027-01-01\" },\n"
                                       "  \"changes\": [ { \"date\": \"2027-02-08\", \"kind\": \"leave\", "
                                       "\"leave\": \"vacation\" } ] }\n"));
        QCOMPARE(print(QStringLiteral("planned"), {}), without);
        const QImage marked = print(QStringLiteral("marked"), {QStringLiteral("--my-duty")});
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(marked != without);

        // A plan that cannot be read fails the job: no pages without the marks asked for.
        QVERIFY(TestSupport::writeFile(data + QStringLiteral("/member.json"), "{ \"version\": 1, "));
        const QString pdf = dir + QStringLiteral("/broken.pdf");
        const PrintTests::Run broken = PrintTests::runTool(
            QStringLiteral(TK_TARNWICK),
            {QStringLiteral("--print"), QStringLiteral("monthly"), QStringLiteral("--pdf"), pdf, QStringLiteral("--ini"),
             QStringLiteral("abc.ini"), QStringLiteral("--from"), QStringLiteral("2027-02"), QStringLiteral("--my-duty")},
            dir);
        QCOMPARE(broken.code, 1);
        QVERIFY2(broken.err.contains(QStringLiteral("member.json")), qPrintable(broken.err));
        QVERIFY(!QFileInfo::exists(pdf));
    }
};

TK_TEST_CLASS(DutyPrintTests)
#include "tst_dutyprint.moc"
