// The member's plan held by the calendar document: member.json in the data
// folder read at open against the schedule in use, written safely by
// setMemberPlan, never written over when it could not be read or when
// another program changed it unseen, read again when another program
// changes it, checked again when the schedule changes.
#include "TestSupport.h"
#include "events/CalendarDocument.h"
#include "events/FileWatch.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>

using namespace Core;
using namespace Tarnwick;

namespace {
StDate D(int d, int m, int y) { return DMYToStDate(d, m, y, 0); }

QString folder(const QString &name)
{
    const QString dir = TestSupport::scratchDir() + QStringLiteral("/memberplan/") + name;
    QFile::setPermissions(dir + QStringLiteral("/member.json"), QFile::ReadOwner | QFile::WriteOwner);
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir;
}

void settle() { QTest::qWait(4 * FileWatch::SettleMs); }

// 24/48 from 1 January 2025: A, B, C a day each, so B is on duty on the
// 2nd, 5th, 8th, ... of January.
QByteArray schedule(const char *rotation, int platoons = 3)
{
    return QByteArray("[Shift Schedule]\nNumberOfPlatoons=") + QByteArray::number(platoons)
        + "\nDaysInRotation=" + QByteArray::number(qstrlen(rotation)) + "\nShiftRotation=" + rotation
        + "\nStartDate=1/1/2025\n";
}

// A plan on platoon B: a trade off on 5 January (a B day), a trade worked
// on 6 January (a C day) for the same colleague.
QByteArray planJson(const char *platoon = "B", const char *name = "Member")
{
    return QByteArray(R"({ "version": 1, "name": ")") + name + R"(", "platoon": ")" + platoon
        + R"(", "shiftHours": 24,
  "workPeriod": { "days": 21, "start": "2025-01-01" },
  "changes": [
    { "date": "2025-01-05", "kind": "trade-off", "with": "Colleague 1" },
    { "date": "2025-01-06", "kind": "trade-worked", "with": "Colleague 1", "hours": 24 } ] }
)";
}

MemberPlan planOn(QChar platoon, const QString &name)
{
    MemberPlan p;
    p.name = name;
    p.platoon = platoon;
    p.shiftTenths = 240;
    p.periodDays = 14;
    p.periodStart = D(1, 1, 2025);
    DutyChange c;
    c.date = D(8, 1, 2025); // a B day
    c.kind = ChangeKind::Leave;
    c.leave = LeaveKind::Vacation;
    p.changes = {c};
    return p;
}

bool replaceByRename(const QString &path, const QByteArray &bytes)
{
    const QString temporary = path + QStringLiteral(".new");
    return TestSupport::writeFile(temporary, bytes)
        && std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) == 0;
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The document as the program has it: the schedule read and applied, then
// open; the data folder holds the plan (when given).
struct PlanDocument {
    std::unique_ptr<CalendarDocument> doc;
    QString dir, ini, member;
    std::unique_ptr<QSignalSpy> changed, notices;

    explicit PlanDocument(const QString &folderPath, const QByteArray &iniBytes, const QByteArray *plan = nullptr)
        : dir(folderPath)
    {
        ini = dir + QStringLiteral("/Tarnwick.ini");
        member = dir + QStringLiteral("/member.json");
        TestSupport::writeFile(ini, iniBytes);
        if (plan)
            TestSupport::writeFile(member, *plan);
        doc = std::make_unique<CalendarDocument>(StartupOptions{});
        DataLocations loc;
        loc.DataFolder = dir;
        loc.ScheduleFile = ini;
        loc.ScheduleFolder = dir;
        loc.EventFile = dir + QStringLiteral("/Crew.cds");
        loc.EventFolder = dir;
        doc->setLocations(loc);
        CalendarDocument *d = doc.get();
        QObject::connect(d, &CalendarDocument::settingsLoaded, d, [d] {
            d->applySchedule();
            d->notifySettingsApplied();
        });
        changed = std::make_unique<QSignalSpy>(d, &CalendarDocument::memberPlanChanged);
        notices = std::make_unique<QSignalSpy>(d, &CalendarDocument::notice);
        (void)doc->loadSettings(ini, true);
        doc->applySchedule();
        doc->notifySettingsApplied();
        (void)doc->open(D(3, 1, 2025));
    }
    const MemberDay day(int d) const { return doc->memberDuty().day(D(d, 1, 2025)); }
};
} // namespace

class MemberPlanDocumentTests : public QObject {
    Q_OBJECT
private slots:
    // No plan yet: nothing to show and nothing wrong; the first plan set is
    // written to member.json and read back as it was set.
    void missingFileIsAnEmptyPlanThenWritten()
    {
        PlanDocument p(folder(QStringLiteral("missing")), schedule("ABC"));
        QCOMPARE(p.doc->memberPlanPath(), p.member);
        QVERIFY(p.doc->memberPlan().isEmpty());
        QVERIFY(p.doc->memberDuty().isEmpty());
        QVERIFY(p.doc->memberPlanError().isEmpty());
        QVERIFY(!p.day(2).scheduled);
        settle();
        QCOMPARE(p.notices->size(), 0);

        const int before = int(p.changed->size());
        const DocResult set = p.doc->setMemberPlan(planOn(u'B', QStringLiteral("Member")));
        QVERIFY2(set.ok, qPrintable(set.error));
        QCOMPARE(p.changed->size(), before + 1);
        QVERIFY(p.day(2).scheduled);
        QVERIFY(p.day(8).leave);
        QVERIFY(!p.day(3).scheduled);
        const MemberPlanRead back = ReadMemberPlanFile(p.member, p.doc->schedule());
        QVERIFY2(back.ok, qPrintable(back.error));
        QCOMPARE(back.plan.name, QStringLiteral("Member"));
        QCOMPARE(back.plan.periodDays, 14);
        QCOMPARE(back.plan.changes.size(), 1);
        // Its own write is not taken for another program's.
        settle();
        QCOMPARE(p.changed->size(), before + 1);
        QCOMPARE(p.notices->size(), 0);
        // A plan that does not check changes nothing.
        const QByteArray written = bytesOf(p.member);
        MemberPlan bad = planOn(u'B', QStringLiteral("Other"));
        bad.periodDays = 30;
        const DocResult refused = p.doc->setMemberPlan(bad);
        QVERIFY(!refused.ok);
        QVERIFY(!refused.error.isEmpty());
        QCOMPARE(bytesOf(p.member), written);
        QCOMPARE(p.doc->memberPlan().name, QStringLiteral("Member"));
    }

    // A file that cannot be used: nothing of it drawn or counted, the
    // calendar usable, the window told once why. A file that cannot be read
    // is never written over; one read whole that only its checks refuse is
    // kept for My Duty to show and mend, and the mended plan is written.
    void unusableFileIsKeptAndSaid_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("said"); // part of the reason given
        QTest::addColumn<bool>("mendable");
        QTest::newRow("broken JSON") << QByteArray("{ \"version\": 1, \"platoon\": \"B\", ") << QString() << false;
        QTest::newRow("platoon not in the schedule") << planJson("Q") << QStringLiteral("Q") << true;
        QByteArray period = planJson();
        period.replace("\"days\": 21", "\"days\": 30");
        QTest::newRow("work period of 30 days") << period << QStringLiteral("30") << true;
        QByteArray negative = planJson();
        negative.replace("\"hours\": 24", "\"hours\": -5");
        QTest::newRow("negative hours") << negative << QString() << false;
        QByteArray huge = planJson();
        huge.insert(huge.lastIndexOf('}'), ", \"pad\": \"" + QByteArray(MaxMemberFileBytes, 'x') + "\"");
        QTest::newRow("huge file") << huge << QString() << false;
        QTest::newRow("not JSON at all") << QByteArray("\x00\xff\xfe garbage", 12) << QString() << false;
    }
    void unusableFileIsKeptAndSaid()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, said);
        QFETCH(bool, mendable);
        PlanDocument p(folder(QStringLiteral("unusable")), schedule("ABC"), &bytes);
        QVERIFY(p.doc->isOpen());
        QCOMPARE(p.doc->memberPlan().isEmpty(), !mendable);
        QVERIFY(p.doc->memberDuty().isEmpty());
        QVERIFY(!p.day(2).scheduled);
        const QString error = p.doc->memberPlanError();
        QVERIFY(!error.isEmpty());
        QCOMPARE(p.doc->memberPlanBlocked(), !mendable);
        QVERIFY2(error.contains(QStringLiteral("member.json")), qPrintable(error));
        if (!said.isEmpty())
            QVERIFY2(error.contains(said), qPrintable(error));
        // Told once, when the window listens (after the start).
        QTRY_COMPARE(p.notices->size(), 1);
        QCOMPARE(p.notices->at(0).at(0).toString(), error);
        // The calendar goes on: events can be added.
        QVERIFY(p.doc->changeEvents([](EventStore &events) {
            events.insertRecord(D(10, 1, 2025), QStringLiteral("Drill"), QStringLiteral("1"));
            return true;
        }));
        if (mendable) {
            MemberPlan mended = p.doc->memberPlan();
            mended.platoon = QLatin1Char('B');
            mended.periodDays = 21;
            const DocResult set = p.doc->setMemberPlan(mended);
            QVERIFY2(set.ok, qPrintable(set.error));
            QVERIFY(p.day(2).scheduled);
            QVERIFY(ReadMemberPlanFile(p.member, p.doc->schedule()).ok);
            return;
        }
        // Never written over, however good the new plan.
        const DocResult set = p.doc->setMemberPlan(planOn(u'B', QStringLiteral("Member")));
        QVERIFY(!set.ok);
        QVERIFY2(set.error.contains(QStringLiteral("not written over")), qPrintable(set.error));
        QCOMPARE(bytesOf(p.member), bytes);
        QVERIFY(p.doc->memberPlan().isEmpty());
        // Read again (the schedule applied again) it says nothing new.
        p.doc->applySchedule();
        settle();
        QCOMPARE(p.notices->size(), 1);
        // Corrected by the member: read, and written from then on.
        QVERIFY(replaceByRename(p.member, planJson()));
        QTRY_VERIFY(!p.doc->memberPlan().isEmpty());
        QVERIFY(p.doc->memberPlanError().isEmpty());
        QVERIFY(!p.doc->memberPlanBlocked());
        QVERIFY(p.day(5).tradedOff);
        QVERIFY2(p.doc->setMemberPlan(planOn(u'B', QStringLiteral("Member"))).ok, "corrected file not written");
    }

    // The member moves the file that could not be read away: from then on
    // there is no plan, and the next one set is written.
    void unusableFileRemovedFreesTheName()
    {
        const QByteArray broken = "{ \"version\": 1,";
        PlanDocument p(folder(QStringLiteral("removed")), schedule("ABC"), &broken);
        QVERIFY(!p.doc->memberPlanError().isEmpty());
        QVERIFY(!p.doc->setMemberPlan(planOn(u'B', QStringLiteral("Member"))).ok);
        QVERIFY(QFile::rename(p.member, p.member + QStringLiteral(".broken")));
        QTRY_VERIFY(p.doc->memberPlanError().isEmpty());
        QVERIFY(p.doc->memberPlan().isEmpty());
        const DocResult set = p.doc->setMemberPlan(planOn(u'B', QStringLiteral("Member")));
        QVERIFY2(set.ok, qPrintable(set.error));
        QCOMPARE(ReadMemberPlanFile(p.member, p.doc->schedule()).plan.name, QStringLiteral("Member"));
        QCOMPARE(bytesOf(p.member + QStringLiteral(".broken")), broken);
    }

    // A read-only plan is read and shown, never written.
    void readOnlyFileIsNeverWritten()
    {
        const QByteArray plan = planJson();
        PlanDocument p(folder(QStringLiteral("readonly")), schedule("ABC"), &plan);
        QVERIFY2(p.doc->memberPlanError().isEmpty(), qPrintable(p.doc->memberPlanError()));
        QCOMPARE(p.doc->memberPlan().name, QStringLiteral("Member"));
        QVERIFY(QFile::setPermissions(p.member, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const int before = int(p.changed->size());
        const DocResult set = p.doc->setMemberPlan(planOn(u'B', QStringLiteral("Renamed")));
        QVERIFY(!set.ok);
        QVERIFY(!set.error.isEmpty());
        QCOMPARE(bytesOf(p.member), plan);
        QCOMPARE(p.doc->memberPlan().name, QStringLiteral("Member"));
        QCOMPARE(p.changed->size(), before);
    }

    // Another program's change is read again once it has settled; one that
    // cannot be read leaves the plan in use (said once); a version this
    // program has not seen is never written over.
    void changedByAnotherProgram()
    {
        const QByteArray plan = planJson();
        PlanDocument p(folder(QStringLiteral("changed")), schedule("ABC"), &plan);
        QCOMPARE(p.doc->memberPlan().name, QStringLiteral("Member"));
        QVERIFY(replaceByRename(p.member, planJson("B", "Phone")));
        QTRY_COMPARE(p.doc->memberPlan().name, QStringLiteral("Phone"));
        QVERIFY(p.day(6).tradeWorked);

        // Broken by the other program: the plan in use stays, said once.
        QVERIFY(replaceByRename(p.member, "{ broken"));
        QTRY_COMPARE(p.notices->size(), 1);
        QCOMPARE(p.doc->memberPlan().name, QStringLiteral("Phone"));
        QVERIFY(replaceByRename(p.member, "{ broken"));
        settle();
        QCOMPARE(p.notices->size(), 1);
        QVERIFY(replaceByRename(p.member, planJson("B", "Fixed")));
        QTRY_COMPARE(p.doc->memberPlan().name, QStringLiteral("Fixed"));

        // Written by another program just before this one writes (the watch
        // has not looked yet): refused, that version read, nothing lost.
        const QByteArray theirs = planJson("B", "Theirs");
        QVERIFY(TestSupport::writeFile(p.member, theirs));
        const DocResult set = p.doc->setMemberPlan(planOn(u'B', QStringLiteral("Mine")));
        QVERIFY(!set.ok);
        QVERIFY2(set.error.contains(QStringLiteral("Another program changed")), qPrintable(set.error));
        QCOMPARE(bytesOf(p.member), theirs);
        QCOMPARE(p.doc->memberPlan().name, QStringLiteral("Theirs"));
        // Made again on the version now seen, it is written.
        const DocResult again = p.doc->setMemberPlan(planOn(u'B', QStringLiteral("Mine")));
        QVERIFY2(again.ok, qPrintable(again.error));
        QVERIFY(ReadMemberPlanFile(p.member, p.doc->schedule()).plan.name == QStringLiteral("Mine"));
    }

    // The schedule changes under the plan: the member's days follow it, and
    // a schedule without the plan's platoon leaves an empty plan (the file
    // kept); a schedule with it again brings the plan back.
    void scheduleChangeRemakesTheDuty()
    {
        const QByteArray plan = planJson();
        PlanDocument p(folder(QStringLiteral("schedule")), schedule("ABC"), &plan);
        QVERIFY(p.day(2).scheduled);
        QVERIFY(!p.day(3).scheduled);
        const int before = int(p.changed->size());
        // BBCABC: B on the 1st, 2nd, 5th, 7th, 8th, ...; the trade off on
        // the 5th and the trade worked on the 6th (a C day) still fit.
        QVERIFY(replaceByRename(p.ini, schedule("BBCABC")));
        QTRY_VERIFY(p.changed->size() > before);
        QCOMPARE(p.doc->schedule().PlatoonOnDuty(D(1, 1, 2025)), QChar(u'B'));
        QVERIFY2(p.doc->memberPlanError().isEmpty(), qPrintable(p.doc->memberPlanError()));
        QVERIFY(p.day(1).scheduled);
        QVERIFY(!p.day(3).scheduled);
        QVERIFY(p.day(5).tradedOff);

        QVERIFY(replaceByRename(p.ini, schedule("AC", 2)));
        QTRY_VERIFY(p.doc->memberDuty().isEmpty());
        QCOMPARE(p.doc->memberPlan().platoon, QChar(u'B')); // kept for My Duty to mend
        QVERIFY2(p.doc->memberPlanError().contains(QStringLiteral("B")), qPrintable(p.doc->memberPlanError()));
        QCOMPARE(bytesOf(p.member), plan);

        QVERIFY(replaceByRename(p.ini, schedule("ABC")));
        QTRY_VERIFY(!p.doc->memberDuty().isEmpty());
        QVERIFY(p.doc->memberPlanError().isEmpty());
        QVERIFY(p.day(5).tradedOff);
        QVERIFY(p.day(2).scheduled);
    }
};

TK_TEST_CLASS(MemberPlanDocumentTests)
#include "tst_memberplandoc.moc"
