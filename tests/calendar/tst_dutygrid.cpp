// The member's own days on the month grid of the whole program: marked on
// the hand-worked days of a plan made here with their legend in a strip
// under the grid, repainted when the plan changes,
// switched off and on again with Alt+S, Y (Settings > Show My Duty), which is
// kept in the per-user store; without a plan the grid is pixel for pixel the
// grid of before.
#include "LayoutCheck.h"
#include "ProgramFixture.h"
#include "TestSupport.h"
#include "core/Clock.h"
#include "core/DutyMarks.h"
#include "core/MemberPlan.h"
#include "core/MonthPaint.h"
#include "core/Startup.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QTest>

using namespace Core;
using namespace Tarnwick;

namespace {
QString folder(const QString &name)
{
    const QString dir = TestSupport::scratchDir() + QLatin1Char('/') + name;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir;
}

// A one-day rotation of three platoons; the member's platoon is the one on
// duty on 3 February 2027, so its days are the 3rd, 6th, ... 27th. Kelly
// days every 7th shift from the 9th (the next is 2 March), a trade off on the
// 12th, vacation on the 18th; a trade worked on the 5th and overtime on the
// 20th (days of another platoon).
QByteArray planFor(QChar platoon)
{
    return R"({ "version": 1, "name": "Member", "platoon": ")" + QString(platoon).toLatin1() + R"(", "shiftHours": 24,
  "workPeriod": { "days": 28, "start": "2027-01-01" },
  "kelly": { "everyNthShift": 7, "first": "2027-02-09" },
  "changes": [
    { "date": "2027-02-05", "kind": "trade-worked", "with": "Colleague 1", "hours": 24 },
    { "date": "2027-02-12", "kind": "trade-off", "with": "Colleague 1" },
    { "date": "2027-02-18", "kind": "leave", "leave": "vacation" },
    { "date": "2027-02-20", "kind": "overtime", "hours": 12 } ] })";
}
// Worked out by hand from the above.
const QList<int> WorkedDays{3, 5, 6, 15, 20, 21, 24, 27};
const QList<int> DaysOff{9, 12, 18};

int countColor(const QImage &image, const QRect &r, const QColor &color)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += image.pixelColor(x, y) == color;
    return n;
}

const QByteArray Schedule = "[Shift Schedule]\nNumberOfPlatoons=3\nDaysInRotation=3\nShiftRotation=ABC\n"
                            "StartDate=1/1/2020\n[Config]\nCenterDate=0\nShowMsgs=1\nHiliteCurrent=0\n"
                            "[Colors]\nBkGr=White\nAPlt=Red\nBPlt=Blue\nCPlt=Lime\n";
} // namespace

class DutyGridTests : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        UserStore store;
        store.remove(QStringLiteral("ShowMyDuty"));
        store.remove(QStringLiteral("PrnMyDuty"));
        store.sync();
    }

    void marksFollowThePlanAndShowMyDuty()
    {
        auto program = CalendarTest::startProgram(folder(QStringLiteral("dutygrid")), QStringLiteral("2/1/2027"), Schedule);
        TMainForm &main = program->main();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        CalendarDocument &doc = main.doc();
        QVERIFY(doc.showMyDuty());
        QVERIFY(main.MSettingsShowMyDuty->isCheckable() && main.MSettingsShowMyDuty->isChecked());
        const QImage plain = main.dgCal->grab().toImage();

        const MemberPlanRead read = ParseMemberPlan(planFor(doc.schedule().PlatoonOnDuty(DMYToStDate(3, 2, 2027, 0))),
                                                    doc.schedule());
        QVERIFY2(read.ok, qPrintable(read.error));
        QVERIFY(doc.setMemberPlan(read.plan).ok);
        QTRY_VERIFY(main.dgCal->grab().toImage() != plain);
        // The legend under the grid, at the bottom of the window, shows the
        // marks in black on the white of the month.
        QVERIFY(main.lgDuty->isVisible());
        const int strip = main.lgDuty->height();
        QVERIFY(strip > 0);
        QVERIFY(main.dgCal->height() < plain.height());
        QCOMPARE(main.lgDuty->geometry().top(), main.dgCal->geometry().bottom() + 1);
        QCOMPARE(main.lgDuty->geometry().bottom(), main.centralWidget()->height() - 1);
        QCOMPARE(main.lgDuty->width(), main.dgCal->width());
        const QImage legend = main.lgDuty->grab().toImage();
        QVERIFY(countColor(legend, legend.rect(), Qt::black) > 4 * strip);
        QVERIFY(countColor(legend, legend.rect(), Qt::white) > legend.width() * strip / 2);
        const QImage markedShort = main.dgCal->grab().toImage();

        // The window taller by the strip: the grid has the size it had, and
        // only the member's days differ from the plain grid.
        const QSize usual = main.size();
        main.resize(usual.width(), usual.height() + strip);
        QTRY_COMPARE(main.dgCal->size(), plain.size());
        QTRY_VERIFY(main.dgCal->grab().toImage() != markedShort);
        const QImage marked = main.dgCal->grab().toImage();

        // February 2027 begins on a Monday: day d is in column d % 7, row d / 7.
        const int cw = main.dgCal->colWidth(), rh = main.dgCal->rowHeight();
        const auto cellOf = [&](int day) { return QRect((day % 7) * cw, (day / 7) * rh, cw, rh); };
        QImage rest = marked, restPlain = plain;
        for (int day = 1; day <= 28; ++day) {
            const QRect c = cellOf(day);
            const QString where = QStringLiteral("%1 February").arg(day);
            const bool framed = WorkedDays.contains(day), cornered = DaysOff.contains(day);
            QVERIFY2((marked.pixelColor(c.left() + 2, c.bottom() - 3) == QColor(Qt::black)) == framed, qPrintable(where));
            QVERIFY2((marked.pixelColor(c.right() - 3, c.top() + 3) == QColor(Qt::black)) == cornered, qPrintable(where));
            if (framed || cornered) {
                QPainter(&rest).fillRect(c, Qt::magenta);
                QPainter(&restPlain).fillRect(c, Qt::magenta);
            }
        }
        QCOMPARE(rest, restPlain);
        main.resize(usual);
        QTRY_COMPARE(main.dgCal->grab().toImage(), markedShort);

        // Over a marked day the tool tip says what the day holds and what the marks mean.
        const QString hint = main.dgCal->cellHint(QPoint(2, 1)); // the 9th
        QVERIFY2(hint.startsWith(QStringLiteral("Off: Kelly day")), qPrintable(hint));
        QVERIFY(hint.endsWith(DutyLegendText()));
        QVERIFY(main.dgCal->cellHint(QPoint(0, 5)).isEmpty()); // 7 March: not this month

        // Alt+S, Y: off, the grid as without the plan, kept for this user.
        const auto showMyDuty = [&] {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
            QTRY_VERIFY(main.MSettings->isVisible());
            QTest::keyClick(main.MSettings, Qt::Key_Y);
            QTRY_VERIFY(!main.MSettings->isVisible());
        };
        showMyDuty();
        QVERIFY(!main.MSettingsShowMyDuty->isChecked());
        QTRY_COMPARE(main.dgCal->grab().toImage(), plain);
        QVERIFY(!main.lgDuty->isVisible());
        QCOMPARE(UserStore().value(QStringLiteral("ShowMyDuty")).toInt(), 0);
        QCOMPARE(LoadUserStoreValues().ShowMyDuty, 0);
        QVERIFY(main.dgCal->cellHint(QPoint(2, 1)).isEmpty());
        // The schedule file, shared by the crew, is not where it is kept.
        QVERIFY(!TestSupport::readFile(doc.locations().ScheduleFile).contains("MyDuty"));
        showMyDuty();
        QVERIFY(main.MSettingsShowMyDuty->isChecked());
        QTRY_COMPARE(main.dgCal->grab().toImage(), markedShort);
        QVERIFY(main.lgDuty->isVisible());
        QCOMPARE(UserStore().value(QStringLiteral("ShowMyDuty")).toInt(), 1);

        // The plan taken away: the grid of before.
        QVERIFY(doc.setMemberPlan(MemberPlan()).ok);
        QTRY_COMPARE(main.dgCal->grab().toImage(), plain);
        QVERIFY(!main.lgDuty->isVisible());
    }

    // The strip keeps to the room it has at every font size: under the grid,
    // clear of it, its line whole, the rows at least its height; in the
    // smallest window it gives way and the grid is the grid of no plan.
    void legendKeepsToItsRoom_data() { LayoutCheck::addFontSizes(); }
    void legendKeepsToItsRoom()
    {
        QFETCH(qreal, points);
        const auto size = LayoutCheck::fontAt(points);
        auto program = CalendarTest::startProgram(
            folder(QStringLiteral("dutyroom") + QString::fromLatin1(QTest::currentDataTag())), QStringLiteral("2/1/2027"),
            Schedule);
        TMainForm &main = program->main();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        CalendarDocument &doc = main.doc();
        main.resize(main.minimumSize());
        QTRY_COMPARE(main.size(), main.minimumSize());
        const QImage smallest = main.dgCal->grab().toImage();
        main.resize(700, 600);
        QTRY_COMPARE(main.size(), QSize(700, 600));
        const QImage large = main.dgCal->grab().toImage();

        const MemberPlanRead read = ParseMemberPlan(planFor(doc.schedule().PlatoonOnDuty(DMYToStDate(3, 2, 2027, 0))),
                                                    doc.schedule());
        QVERIFY2(read.ok, qPrintable(read.error));
        QVERIFY(doc.setMemberPlan(read.plan).ok);
        QTRY_VERIFY(main.lgDuty->isVisible());
        const QRect strip = main.lgDuty->geometry();
        QCOMPARE(strip.bottom(), main.centralWidget()->height() - 1);
        QCOMPARE(strip.top(), main.dgCal->geometry().bottom() + 1);
        QVERIFY(main.dgCal->rowHeight() >= strip.height());
        // Its line as the strip's own font sets it, and taller than that font's line.
        QVERIFY(DutyLegendStripWidth(main.lgDuty->font(), false) <= strip.width());
        QVERIFY(strip.height() > QFontMetrics(main.lgDuty->font()).height());
        QVERIFY(main.dgCal->grab().toImage() != large);

        main.resize(main.minimumSize());
        QTRY_VERIFY(!main.lgDuty->isVisible());
        // Marks but no strip: the grid has the size it has without a plan.
        QTRY_COMPARE(main.dgCal->size(), smallest.size());
        doc.setDutySwitches(false, doc.printJob().PrnMyDuty);
        QTRY_COMPARE(main.dgCal->grab().toImage(), smallest);
    }

    // Turned off in an earlier session, it starts off.
    void theSwitchIsKeptBetweenSessions()
    {
        {
            UserStore store;
            store.setValue(QStringLiteral("ShowMyDuty"), 0);
            store.sync();
        }
        auto program = CalendarTest::startProgram(folder(QStringLiteral("dutykept")), QStringLiteral("2/1/2027"), Schedule);
        TMainForm &main = program->main();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QVERIFY(!main.doc().showMyDuty());
        QVERIFY(!main.MSettingsShowMyDuty->isChecked());
    }
};

TK_TEST_CLASS(DutyGridTests)
#include "tst_dutygrid.moc"
