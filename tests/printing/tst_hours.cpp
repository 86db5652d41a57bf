// Reports > Hours... as a member uses it: opened from the main window's menu
// by its keys, the range typed into its boxes, the plan changed while it is
// open, Save as CSV, and the printed report on the recording canvas and in
// a PDF file read back by poppler's tools. Every number is worked out by hand
// below from the rotation and the plan, never taken from the code.
#include "../calendar/ProgramFixture.h"
#include "DutyChanges.h"
#include "ProgramRun.h"
#include "LayoutCheck.h"
#include "TestSupport.h"
#include "core/Clock.h"
#include "gui/Dialogs.h"
#include "printing/Hours.h"
#include "printing/PrintCommands.h"
#include "printing/RecordingCanvas.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>

#include <sys/stat.h>

using namespace Core;
using namespace Tarnwick;

namespace {

StDate D(int y, int m, int d) { return QDateToStDate(QDate(y, m, d)); }

// A, B, C a day each from 1 January 2027: in January the member's platoon B
// works the 2nd, 5th, 8th, ... (day ≡ 2 mod 3), then 1, 4, 7, 10, 13
// February. Work periods of 14 days from 4 January: 21 Dec-3 Jan, 4-17 Jan,
// 18-31 Jan, 1-14 Feb, ...
const QByteArray Schedule = "[Shift Schedule]\nNumberOfPlatoons=3\nDaysInRotation=3\nShiftRotation=ABC\n"
                            "StartDate=1/1/2027\n";

using DutyTest::change;

// Kelly every 10th shift from 11 January: 11 January, 10 February (the
// tenth B day after it), and 12 December 2026 backwards.
MemberPlan plan()
{
    MemberPlan p;
    p.name = QStringLiteral("Member");
    p.platoon = QLatin1Char('B');
    p.shiftTenths = 240;
    p.periodDays = 14;
    p.periodStart = D(2027, 1, 4);
    p.hasKelly = true;
    p.kellyEvery = 10;
    p.kellyFirst = D(2027, 1, 11);
    using K = ChangeKind;
    DutyChange vacation = change(D(2027, 1, 8), K::Leave);
    vacation.leave = LeaveKind::Vacation;
    p.changes = {
        change(D(2027, 1, 6), K::TradeWorked, 120, QStringLiteral("Colleague 2")), // a C day
        vacation,
        change(D(2027, 1, 14), K::TradeOff, -1, QStringLiteral("Colleague 1")),
        change(D(2027, 1, 17), K::Holdover, 25),
        change(D(2027, 1, 21), K::Overtime, 240), // a C day
        change(D(2027, 1, 22), K::TradeWorked, -1, QStringLiteral("Colleague 1")), // an A day
        change(D(2027, 1, 25), K::Overtime, 100),
        change(D(2027, 1, 26), K::Holdover, 15),
    };
    return p;
}

// 4-17 January: B days 5, 8, 11, 14, 17, so 5 × 24 = 120 scheduled. On duty:
// 11 Kelly, 8 leave, 14 traded off leave 2 shifts = 48, + 12 worked for
// Colleague 2 + 2.5 holdover = 62.5. For 7(k): 5 - Kelly - leave = 3 shifts
// = 72 (the shift traded off still counts, the trade worked does not), +
// 2.5 = 74.5, under the 106 of 14 days (212 × 14 / 28).
// 18-31 January: B days 20, 23, 26, 29: 96 scheduled. On duty 96 + 24 (for
// Colleague 1) + 24 + 10 overtime + 1.5 holdover = 155.5; 7(k) 96 + 24 + 10
// + 1.5 = 131.5, 25.5 over 106.
// 1-14 February: B days 1, 4, 7, 10, 13: 120 scheduled, 10 the Kelly day:
// 96 on duty and for 7(k).
const QStringList January1[] = {
    {"1/4/2027", "1/17/2027", "14", "120", "62.5", "74.5", "106", "0"},
    {"1/18/2027", "1/31/2027", "14", "96", "155.5", "131.5", "106", "25.5"},
};
const QStringList February1 = {"2/1/2027", "2/14/2027", "14", "120", "96", "96", "106", "0"};
// Over 4-31 January: one shift each way with Colleague 1; 12 hours for Colleague 2.
const QStringList JanuaryBalance[] = {
    {"Colleague 1", "1 shift, 24 h", "1 shift, 24 h", "Even"},
    {"Colleague 2", "1 shift, 12 h", "none", "Colleague 2 owes you 12 h"},
};
const QByteArray JanuaryCsv = "period_start,period_end,days,scheduled_hours,on_duty_hours,flsa_hours,threshold_hours,"
                              "over_hours\n"
                              "2027-01-04,2027-01-17,14,120,62.5,74.5,106,0\n"
                              "2027-01-18,2027-01-31,14,96,155.5,131.5,106,25.5\n";

QString folder(const QString &name)
{
    const QString dir = TestSupport::scratchDir() + QStringLiteral("/hours/") + name;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir;
}

QStringList rowTexts(const QTableWidget *t, int row)
{
    QStringList texts;
    for (int c = 0; c < t->columnCount(); ++c) {
        if (const QTableWidgetItem *item = t->item(row, c); item && !item->text().isEmpty())
            texts << item->text();
    }
    return texts;
}

// Types into the focused box as a user does: all of it selected, the new
// text, Tab to leave it.
void typeInto(QLineEdit *box, const QString &text)
{
    box->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(box));
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Tab);
}

QStringList shownTexts()
{
    QStringList texts;
    for (const Gui::Dialogs::Shown &s : Gui::Dialogs::Testing::shown())
        texts << s.text;
    return texts;
}

} // namespace

class HoursReportTests : public QObject {
    Q_OBJECT
    std::unique_ptr<TarnwickProgram> program;

    // The program on the ABC rotation, the plan set when asked, and
    // Reports > Hours... opened by Alt+R, H from the month grid.
    THoursForm *open(const QString &name, bool withPlan = true)
    {
        program = CalendarTest::startProgram(folder(name), QStringLiteral("1/12/2027"), Schedule);
        TMainForm &main = program->main();
        if (!QTest::qWaitForWindowActive(&main))
            return nullptr;
        // The plan is one the document's checks take.
        if (withPlan && (!CheckMemberPlan(plan(), program->document().schedule()).isEmpty()
                         || !program->document().setMemberPlan(plan()).ok))
            return nullptr;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::AltModifier);
        if (!QTest::qWaitFor([&] { return main.MReports->isVisible(); }))
            return nullptr;
        QTest::keyClick(main.MReports, Qt::Key_H);
        return program->hours();
    }

    void typeRange(THoursForm *w, const QString &from, const QString &to)
    {
        typeInto(w->eFrom, from);
        typeInto(w->eTo, to);
    }

private slots:
    void init()
    {
        Clock::setFixed(QDateTime(QDate(2027, 1, 12), QTime(9, 0)));
        Gui::Dialogs::Testing::clear();
    }
    void cleanup()
    {
        if (program)
            (void)program->end();
        program.reset();
        Clock::reset();
    }

    // Without a plan the item says how to make one, and no window opens.
    void withoutAPlanTheItemSaysHowToMakeOne()
    {
        THoursForm *w = open(QStringLiteral("noplan"), false);
        QVERIFY(w);
        QTRY_VERIFY(!program->main().MReports->isVisible());
        QCOMPARE(shownTexts(), QStringList{QStringLiteral("No duty plan yet: make one with Settings > My Duty...")});
        QVERIFY(!w->isVisible());
    }

    // The year of the current date at first; typed ranges give the periods
    // around them, whole; a range not understood keeps the rows and says why.
    void rowsFollowTheTypedRange()
    {
        THoursForm *w = open(QStringLiteral("range"));
        QVERIFY(w);
        QTRY_VERIFY(w->isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(w));
        QCOMPARE(w->eFrom->text(), QStringLiteral("1/1/2027"));
        QCOMPARE(w->eTo->text(), QStringLiteral("12/31/2027"));
        // 21 December 2026 (the period holding 1 January) to the one holding
        // 31 December 2027: 375 days on, 27 periods of 14 days.
        QCOMPARE(w->tblHours->rowCount(), 27);
        QCOMPARE(rowTexts(w->tblHours, 0).mid(0, 2), (QStringList{"12/21/2026", "1/3/2027"}));
        QCOMPARE(rowTexts(w->tblHours, 1), January1[0]);
        QCOMPARE(rowTexts(w->tblHours, 2), January1[1]);
        QCOMPARE(rowTexts(w->tblHours, 3), February1);
        QCOMPARE(rowTexts(w->tblHours, 26).mid(0, 2), (QStringList{"12/20/2027", "1/2/2028"}));

        typeRange(w, QStringLiteral("1/10/2027"), QStringLiteral("1/20/2027"));
        QCOMPARE(w->tblHours->rowCount(), 2);
        QCOMPARE(rowTexts(w->tblHours, 0), January1[0]);
        QCOMPARE(rowTexts(w->tblHours, 1), January1[1]);
        QCOMPARE(w->tblBalance->rowCount(), 2);
        QCOMPARE(rowTexts(w->tblBalance, 0), JanuaryBalance[0]);
        QCOMPARE(rowTexts(w->tblBalance, 1), JanuaryBalance[1]);
        QVERIFY(!w->lblProblem->isVisibleTo(w));

        typeRange(w, QStringLiteral("2/1/2027"), QStringLiteral("2/14/2027"));
        QCOMPARE(w->tblHours->rowCount(), 1);
        QCOMPARE(rowTexts(w->tblHours, 0), February1);
        QCOMPARE(w->tblBalance->rowCount(), 0);

        typeInto(w->eFrom, QStringLiteral("2/30/2027"));
        QVERIFY(w->lblProblem->isVisibleTo(w));
        QVERIFY2(w->lblProblem->text().contains(QStringLiteral("Give two dates")), qPrintable(w->lblProblem->text()));
        QCOMPARE(w->tblHours->rowCount(), 1);
        QCOMPARE(rowTexts(w->tblHours, 0), February1);
        typeRange(w, QStringLiteral("2/14/2027"), QStringLiteral("2/1/2027")); // backwards
        QVERIFY(w->lblProblem->isVisibleTo(w));
        QCOMPARE(rowTexts(w->tblHours, 0), February1);
    }

    // The bars as painted on the screen: the first period's within its
    // threshold, the second's running past it in the other colour.
    void barsOnTheScreen()
    {
        THoursForm *w = open(QStringLiteral("bars"));
        QVERIFY(w);
        QTRY_VERIFY(w->isVisible());
        typeRange(w, QStringLiteral("1/10/2027"), QStringLiteral("1/20/2027"));
        w->tblHours->clearSelection();
        const QImage shot = w->tblHours->viewport()->grab().toImage();
        const auto count = [&shot](const QRect &cell, QRgb color) {
            int n = 0;
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                for (int x = cell.left(); x <= cell.right(); ++x)
                    n += shot.pixel(x, y) == (color | 0xff000000u);
            return n;
        };
        const QRect first = w->tblHours->visualRect(w->tblHours->model()->index(0, HoursColumnCount));
        const QRect second = w->tblHours->visualRect(w->tblHours->model()->index(1, HoursColumnCount));
        QVERIFY(first.width() > 50 && second.width() > 50);
        QVERIFY(count(first, HoursBarRgb) > 0);
        QCOMPARE(count(first, HoursOverRgb), 0);
        QVERIFY(count(second, HoursBarRgb) > count(first, HoursBarRgb)); // 106 of 131.5 against 74.5
        QVERIFY(count(second, HoursOverRgb) > 0);
    }

    // A change of the plan shows at once; a plan taken away leaves the
    // message and nothing to save or print.
    void followsThePlan()
    {
        THoursForm *w = open(QStringLiteral("follow"));
        QVERIFY(w);
        QTRY_VERIFY(w->isVisible());
        typeRange(w, QStringLiteral("1/10/2027"), QStringLiteral("1/20/2027"));
        MemberPlan more = plan();
        more.changes << change(D(2027, 1, 5), ChangeKind::Overtime, 40); // beside the 5 January shift
        QVERIFY(program->document().setMemberPlan(more).ok);
        // + 4 on duty and for 7(k): 66.5 and 78.5.
        QCOMPARE(rowTexts(w->tblHours, 0),
                 (QStringList{"1/4/2027", "1/17/2027", "14", "120", "66.5", "78.5", "106", "0"}));
        QCOMPARE(rowTexts(w->tblHours, 1), January1[1]);

        QVERIFY(program->document().setMemberPlan(MemberPlan{}).ok);
        QCOMPARE(w->tblHours->rowCount(), 0);
        QVERIFY(w->lblProblem->isVisibleTo(w));
        QCOMPARE(w->lblProblem->text(), QStringLiteral("No duty plan yet: make one with Settings > My Duty..."));
        for (QPushButton *b : {w->bSaveCsv, w->bPrint, w->bPreview})
            QVERIFY2(!b->isEnabled(), qPrintable(b->text()));
    }

    // At each font size the window opens with every caption whole, every
    // column of the table in view and a bar column a person can read.
    void layoutAtEachFontSize_data() { LayoutCheck::addFontSizes(); }
    void layoutAtEachFontSize()
    {
        QFETCH(qreal, points);
        const auto size = LayoutCheck::fontAt(points);
        THoursForm *w = open(QStringLiteral("layout"));
        QVERIFY(w);
        QTRY_VERIFY(w->isVisible());
        QTest::qWait(20);
        const QStringList faults = LayoutCheck::faults(w);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        // Every column in view, unless the window already takes the room a
        // screen leaves it (the test screen is small; at 15 pt the table
        // then scrolls sideways).
        const int viewport = w->tblHours->viewport()->width();
        const int screenShare = w->screen()->availableGeometry().width() * 9 / 10;
        for (int c = 0; c < w->tblHours->columnCount(); ++c) {
            const int right = w->tblHours->columnViewportPosition(c) + w->tblHours->columnWidth(c);
            QVERIFY2(right <= viewport || w->width() >= screenShare,
                     qPrintable(QStringLiteral("column %1 ends at %2 of %3 in a window %4 wide")
                                    .arg(c).arg(right).arg(viewport).arg(w->width())));
        }
        const int bar = w->tblHours->columnWidth(HoursColumnCount);
        QVERIFY2(bar >= 20 * w->tblHours->fontMetrics().averageCharWidth(), qPrintable(QString::number(bar)));
        w->close();
    }

    // Save as CSV writes the table's bytes through the safe save; a
    // read-only file, or one of the calendar's own files, is not written.
    void saveAsCsv_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("written");
        QTest::newRow("new file") << "hours.csv" << true;
        QTest::newRow("read-only file") << "kept.csv" << false;
        QTest::newRow("the schedule file") << "Tarnwick.ini" << false;
    }
    void saveAsCsv()
    {
        QFETCH(QString, target);
        QFETCH(bool, written);
        THoursForm *w = open(QStringLiteral("csv"));
        QVERIFY(w);
        QTRY_VERIFY(w->isVisible());
        typeRange(w, QStringLiteral("1/10/2027"), QStringLiteral("1/20/2027"));
        const QString dir = QFileInfo(program->document().locations().ScheduleFile).absolutePath();
        const QString path = dir + QLatin1Char('/') + target;
        const bool readOnly = target == QLatin1String("kept.csv");
        if (readOnly) {
            QVERIFY(TestSupport::writeFile(path, "kept"));
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
        }
        const QByteArray before = TestSupport::readFile(path);
        const QStringList filesBefore = QDir(dir).entryList(QDir::Files | QDir::Hidden);
        Gui::Dialogs::Testing::clear();
        Gui::Dialogs::Testing::queueFileName(path);
        w->bSaveCsv->setFocus();
        QTest::keyClick(w->bSaveCsv, Qt::Key_Space);
        QVERIFY(!Gui::Dialogs::Testing::shown().isEmpty());
        const QString said = Gui::Dialogs::Testing::shown().last().text;
        if (written) {
            QCOMPARE(TestSupport::readFile(path), JanuaryCsv);
            QCOMPARE(said, QStringLiteral("2 work period(s) written to %1").arg(path));
        } else {
            QCOMPARE(TestSupport::readFile(path), before);
            QVERIFY2(said.contains(readOnly ? QStringLiteral("read-only") : QStringLiteral("the calendar's own files")),
                     qPrintable(said));
            QVERIFY2(said.contains(QStringLiteral("nothing was written")), qPrintable(said));
            QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), filesBefore); // no temporary file left
        }
        if (readOnly)
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }

    // The printed page on the recording canvas: the title, every number of
    // the table, the balance, a bar per period with its threshold line, and
    // the part over the threshold in its own colour, beginning at the line.
    void printedPageOnTheRecordingCanvas()
    {
        THoursForm *w = open(QStringLiteral("record"));
        QVERIFY(w);
        QTRY_VERIFY(w->isVisible());
        typeRange(w, QStringLiteral("1/10/2027"), QStringLiteral("1/20/2027"));
        // Letter at 600 dpi, half-inch margins (300 pixels), no unprintable edge.
        const PrinterGeometry g = MakePrinterGeometry(600, 600, 5100, 6600, 5100, 6600, {500, 500, 500, 500}, false);
        RecordingCanvas canvas(600);
        PrintHoursPages(w->report(), g, program->document().settings(), canvas);
        QCOMPARE(canvas.pageCount(), 1);
        QStringList texts;
        for (const CanvasOp &op : canvas.texts())
            texts << op.text;
        for (const QString &expected :
             {QStringLiteral("Hours per work period"), QStringLiteral("Trade balance"), QStringLiteral("7(k) hours"),
              QStringLiteral("Threshold"), QStringLiteral("Colleague 2 owes you 12 h"), QStringLiteral("Even"),
              QStringLiteral("1 shift, 12 h"), QStringLiteral("none")})
            QVERIFY2(texts.contains(expected), qPrintable(expected));
        for (const QStringList &row : January1) {
            for (const QString &cell : row)
                QVERIFY2(texts.contains(cell), qPrintable(cell));
        }
        QVERIFY(texts.contains(QStringLiteral("155.5")) && texts.contains(QStringLiteral("25.5")));
        // Inside the page's margins.
        for (const CanvasOp &op : canvas.texts())
            QVERIFY2(op.rect.left() >= 300 && op.rect.right() <= 4800 && op.rect.bottom() <= 6300,
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5").arg(op.text).arg(op.rect.x()).arg(op.rect.y()).arg(op.rect.width()).arg(op.rect.height())));

        QList<QRect> within, over;
        QList<int> lines; // the threshold lines: short upright strokes
        QPoint at;
        for (const CanvasOp &op : canvas.ops()) {
            if (op.kind == CanvasOp::Rectangle && op.pen == QColor::fromRgb(HoursBarRgb))
                within << op.rect;
            if (op.kind == CanvasOp::Rectangle && op.pen == QColor::fromRgb(HoursOverRgb))
                over << op.rect;
            if (op.kind == CanvasOp::MoveTo)
                at = op.pos;
            if (op.kind == CanvasOp::LineTo && op.pos.x() == at.x() && op.pos.y() != at.y())
                lines << at.x();
        }
        QCOMPARE(within.size(), 2);
        QCOMPARE(over.size(), 1);
        QCOMPARE(lines.size(), 2);
        // Both thresholds are 106: one line position; the second period's
        // bar fills up to it and goes on past it in the other colour.
        QCOMPARE(lines[0], lines[1]);
        QCOMPARE(over[0].left(), lines[1]);
        QCOMPARE(within[1].right() + 1, lines[1]);
        // 74.5 of 131.5 hours: the first bar is shorter than the second's.
        QVERIFY(within[0].width() < within[1].width() + over[0].width());
        QVERIFY(within[0].right() < lines[0]);
    }

    // The ranges the window takes, up to the calendar's last years.
    void rangeRules_data()
    {
        QTest::addColumn<StDate>("from");
        QTest::addColumn<StDate>("to");
        QTest::addColumn<QString>("problem"); // the start of the message, empty when taken
        QTest::newRow("one day") << D(2027, 1, 1) << D(2027, 1, 1) << QString();
        QTest::newRow("backwards") << D(2027, 1, 2) << D(2027, 1, 1) << "Give two dates";
        QTest::newRow("no first day") << BadDate << D(2027, 1, 1) << "Give two dates";
        QTest::newRow("no last day") << D(2027, 1, 1) << BadDate << "Give two dates";
        QTest::newRow("the last fifty years") << D(3950, 1, 1) << D(3999, 12, 31) << QString();
        QTest::newRow("a hundred years") << D(1900, 1, 1) << D(1999, 12, 31) << QString();
        QTest::newRow("a hundred years and a week") << D(1900, 1, 1) << D(2000, 1, 8) << "Give a range of at most 100";
        QTest::newRow("every year") << D(1600, 1, 1) << D(3999, 12, 31) << "Give a range of at most 100";
    }
    void rangeRules()
    {
        QFETCH(StDate, from);
        QFETCH(StDate, to);
        QFETCH(QString, problem);
        const QString said = HoursRangeProblem(from, to);
        if (problem.isEmpty())
            QCOMPARE(said, QString());
        else
            QVERIFY2(said.startsWith(problem), qPrintable(said));
    }

    // Ten years of weekly periods: 28 December 2026 (the week holding 1
    // January 2027) to the week holding 31 December 2036, 3,656 days on,
    // so 523 rows, over as many pages as they take: each page inside its
    // margins with the table's heading, every period once, the balance last.
    void longReportGoesOverPages()
    {
        ShiftSchedule schedule;
        schedule.ShiftRotation = QStringLiteral("ABC");
        schedule.DaysInRotation = 3;
        schedule.NumberOfPlatoons = 3;
        schedule.StartDate = D(2027, 1, 1);
        MemberPlan weekly = plan();
        weekly.periodDays = 7;
        const HoursReport report = MakeHoursReport(MemberDuty(weekly, schedule), D(2027, 1, 1), D(2036, 12, 31));
        QCOMPARE(report.rows.size(), 523);
        const PrinterGeometry g = MakePrinterGeometry(600, 600, 5100, 6600, 5100, 6600, {500, 500, 500, 500}, false);
        RecordingCanvas canvas(600);
        PrintHoursPages(report, g, Settings(), canvas);
        QVERIFY2(canvas.pageCount() > 5, qPrintable(QString::number(canvas.pageCount())));
        QCOMPARE(HoursPageCount(report, g, Settings()), canvas.pageCount());
        QMap<QString, int> starts;
        for (int page = 0; page < canvas.pageCount(); ++page) {
            const QList<CanvasOp> texts = canvas.texts(page);
            QVERIFY(!texts.isEmpty());
            bool heading = false;
            for (const CanvasOp &op : texts) {
                QVERIFY2(op.rect.top() >= 300 && op.rect.bottom() <= 6300,
                         qPrintable(QStringLiteral("page %1: %2 at %3").arg(page + 1).arg(op.text).arg(op.rect.top())));
                heading = heading || op.text == QLatin1String("Threshold");
                // The first column: the periods' first days.
                if (op.rect.left() < 400 && op.text.count(QLatin1Char('/')) == 2)
                    ++starts[op.text];
            }
            QVERIFY2(heading, qPrintable(QStringLiteral("page %1 has no heading").arg(page + 1)));
        }
        QCOMPARE(starts.size(), 523);
        for (auto it = starts.cbegin(); it != starts.cend(); ++it)
            QVERIFY2(it.value() == 1, qPrintable(it.key()));
        QVERIFY(starts.contains(QStringLiteral("12/28/2026")) && starts.contains(QStringLiteral("12/29/2036")));
        bool balanceLast = false;
        for (const CanvasOp &op : canvas.texts(canvas.pageCount() - 1))
            balanceLast = balanceLast || op.text == QLatin1String("Trade balance");
        QVERIFY(balanceLast);
    }

    // Print... into a PDF printer through the print commands' dialog and
    // file save; Print Preview counts the same page. The PDF is read back:
    // its text, and its picture for the bar over the threshold.
    void printToPdfAndPreview()
    {
        THoursForm *w = open(QStringLiteral("pdf"));
        QVERIFY(w);
        QTRY_VERIFY(w->isVisible());
        typeRange(w, QStringLiteral("1/10/2027"), QStringLiteral("1/20/2027"));
        TPrintCommands *commands = program->printCommands();
        const QString dir = folder(QStringLiteral("pdf-out"));
        const QString pdf = dir + QStringLiteral("/hours.pdf");
        commands->printer().setOutputFormat(QPrinter::PdfFormat);
        commands->printer().setOutputFileName(pdf);
        Tarnwick::Testing::queuePrintDialogAnswer(true);
        Gui::Dialogs::Testing::clear();
        // The button's access key presses it a moment later, as a click does.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);
        QTRY_VERIFY(QFileInfo::exists(pdf));
        QCOMPARE(shownTexts(), QStringList());
        QVERIFY(TestSupport::readFile(pdf).startsWith("%PDF-"));

        const PrintTests::Run text = PrintTests::runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, dir);
        QCOMPARE(text.code, 0);
        for (const char *expected : {"Hours per work period", "1/18/2027", "155.5", "131.5", "25.5", "Trade balance",
                                     "Colleague 2 owes you 12 h"})
            QVERIFY2(text.out.contains(QLatin1String(expected)), expected);

        const PrintTests::Run png = PrintTests::runTool(
            QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"), pdf, dir + QStringLiteral("/page")}, dir);
        QCOMPARE(png.code, 0);
        QImage page(dir + QStringLiteral("/page-1.png"));
        QVERIFY(!page.isNull());
        int overPixels = 0, barPixels = 0;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                const QRgb p = page.pixel(x, y);
                const auto near = [p](QRgb c) {
                    return qAbs(qRed(p) - qRed(c)) + qAbs(qGreen(p) - qGreen(c)) + qAbs(qBlue(p) - qBlue(c)) < 60;
                };
                overPixels += near(HoursOverRgb);
                barPixels += near(HoursBarRgb);
            }
        }
        QVERIFY2(overPixels > 20, qPrintable(QString::number(overPixels)));
        QVERIFY2(barPixels > overPixels, qPrintable(QString::number(barPixels)));

        int pages = -1;
        Tarnwick::Testing::setPreviewHook([&pages](QWidget *dialog) {
            if (auto *view = dialog->findChild<QPrintPreviewWidget *>()) {
                view->updatePreview();
                pages = view->pageCount();
            }
        });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::AltModifier);
        QTRY_COMPARE(pages, 1);
        Tarnwick::Testing::setPreviewHook({});
    }
};

TK_TEST_CLASS(HoursReportTests)
#include "tst_hours.moc"
