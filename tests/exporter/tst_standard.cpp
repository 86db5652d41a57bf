/*
 * Builds small shift schedules, exports them as iCalendar files and checks the bytes both
 * literally and through libical. Most tests go through exportOne, which writes one platoon's file
 * into a folder of the running test and hands back its bytes; these are then compared directly or
 * turned into a LibicalReading. init empties that folder and fixes the clock before a test or data
 * row, and cleanup releases the clock, so the expected stamps hold only between the two. Others
 * call the export session, the event writer or the text helpers directly, and the last one runs
 * the built program as a separate process.
 */
#include "TestSupport.h"
#include "core/Clock.h"
#include "exporter/CalDavSync.h"
#include "exporter/ExportSession.h"
#include "exporter/StandardICal.h"
#include "exporter/Writers.h"

#include <libical/ical.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <map>
#include <memory>

using namespace Core;

using namespace Morvane;

namespace {

// Takes day, month, year in that order: day(4, 3, 2025) is 4 March 2025, the day whose UID ends in
// 20250304.
StDate day(int d, int m, int y) { return DMYToStDate(d, m, y, 0); }

// The first letter of the rotation falls on the start date, and the cycle length is the length of
// the string, so the two cannot disagree. "ABC" from 1 March 2025 puts A on 1 and 4 March, B on 2
// March and C on 3 March.
ExportSchedule makeSchedule(const QString &rotation, StDate start, int platoons, const QString &title)
{
    ExportSchedule s;
    s.Schedule.NumberOfPlatoons = platoons;
    s.Schedule.DaysInRotation = static_cast<int>(rotation.size());
    s.Schedule.ShiftRotation = rotation;
    s.Schedule.StartDate = start;
    s.LetterSet = ExporterLetterSet(rotation, PlatoonLetterSet::LetterPlatoons);
    // The letter set is held twice, beside the schedule and inside it. Both must carry the same
    // value, because exportOne passes on only the inner schedule while RunExport gets the whole
    // object.
    s.Schedule.LetterSet = s.LetterSet;
    s.Title = title;
    return s;
}

struct ComponentDeleter {
    // Freeing the calendar frees its events and properties too, so pointers taken from it must not
    // be used after the Component is gone.
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentDeleter>;

// What libical makes of a file: the problems it reports while parsing, the
// problems its restriction check adds, and the events.
struct LibicalReading {
    // The counts start at -1 so that input libical could not read as one calendar never passes for
    // a file with 0 errors.
    int parseErrors = -1;
    int restrictionProblems = -1;
    QStringList problems; // the texts of both kinds
    // Runs parallel to starts: event i has uids[i] and starts[i]. An event without a UID still
    // adds an empty string, which keeps the two lists in step.
    QStringList uids;     // in file order
    QStringList starts;   // DTSTART of each event, YYYYMMDD
    // Can be shorter than uids, because an event without DTSTAMP adds nothing here and clears
    // stampsUtc instead.
    QStringList stamps;   // DTSTAMP of each event as written
    bool stampsUtc = true;
};

// libical records a problem as an X-LIC-ERROR property inside the component where it arose, so the
// whole tree has to be walked. The texts of a component come before those of its children.
QStringList errorTexts(icalcomponent *c)
{
    QStringList texts;
    for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_XLICERROR_PROPERTY))
        texts << QString::fromUtf8(icalproperty_get_xlicerror(p));
    // The position of this walk is kept by libical inside c. The recursive call walks sub and so
    // moves only sub's own position, which lets the loop carry on correctly.
    for (icalcomponent *sub = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); sub;
         sub = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
        texts << errorTexts(sub);
    return texts;
}

// Names of the properties written with nothing after the colon (lines unfolded first).
QStringList emptyProperties(const QByteArray &bytes)
{
    QStringList empty;
    // A fold is CR LF plus one space. Without joining first, a long line broken just after a colon
    // would look like a property with no value.
    const QString text = QString::fromUtf8(bytes).replace(QLatin1String("\r\n "), QString());
    for (const QString &line : text.split(QLatin1String("\r\n"), Qt::SkipEmptyParts)) {
        // The name ends at the first semicolon if there are parameters, otherwise at the final
        // colon: both "LOCATION:" and "LOCATION;LANGUAGE=en:" give LOCATION.
        if (line.endsWith(QLatin1Char(':')))
            empty << line.left(line.indexOf(QLatin1Char(';')) >= 0 ? line.indexOf(QLatin1Char(';')) : line.size() - 1);
    }
    return empty;
}

// Copies all it needs into strings and numbers, since the parsed tree is freed on return. Check
// problems first: on unreadable input the lists are empty and stampsUtc still has its starting
// value of true.
LibicalReading readWithLibical(const QByteArray &bytes)
{
    LibicalReading r;
    Component cal(icalparser_parse_string(bytes.constData()));
    // libical wraps several top-level components in a root component of another kind, so the kind
    // is checked as well as null.
    if (!cal || icalcomponent_isa(cal.get()) != ICAL_VCALENDAR_COMPONENT) {
        r.problems << QStringLiteral("not one VCALENDAR");
        return r;
    }
    // Must be counted before the restriction check, which adds its findings to the same tree as
    // further error properties. The difference taken afterwards is what that check alone found: 2
    // before and 5 after means 3.
    r.parseErrors = icalcomponent_count_errors(cal.get());
    icalrestriction_check(cal.get());
    r.restrictionProblems = icalcomponent_count_errors(cal.get()) - r.parseErrors;
    r.problems = errorTexts(cal.get());
    for (icalcomponent *ev = icalcomponent_get_first_component(cal.get(), ICAL_VEVENT_COMPONENT); ev;
         ev = icalcomponent_get_next_component(cal.get(), ICAL_VEVENT_COMPONENT)) {
        // For an event without a UID libical returns null, which becomes an empty QString rather
        // than a skipped entry.
        r.uids << QString::fromUtf8(icalcomponent_get_uid(ev));
        const icaltimetype start = icalcomponent_get_dtstart(ev);
        r.starts << QString::asprintf("%04d%02d%02d", start.year, start.month, start.day);
        icalproperty *stamp = icalcomponent_get_first_property(ev, ICAL_DTSTAMP_PROPERTY);
        if (!stamp) {
            r.stampsUtc = false;
            continue;
        }
        r.stamps << QString::fromUtf8(icalproperty_get_value_as_string(stamp));
        // Once one stamp is not in UTC the flag stays false for the rest of the file.
        r.stampsUtc = r.stampsUtc && icaltime_is_utc(icalproperty_get_dtstamp(stamp));
    }
    return r;
}

// Every physical line ends in CR LF and holds at most 75 octets.
QString lineShapeProblem(const QByteArray &bytes)
{
    // With this settled, the search for LF in the loop below always finds one, because the last
    // byte of the file is an LF.
    if (!bytes.endsWith("\r\n"))
        return QStringLiteral("no CR LF at the end");
    qsizetype at = 0;
    int number = 1;
    while (at < bytes.size()) {
        const qsizetype lf = bytes.indexOf('\n', at);
        // The test for lf < 1 comes first so that a file beginning with LF does not lead to
        // reading the byte before the start.
        if (lf < 1 || bytes[lf - 1] != '\r')
            return QStringLiteral("line %1 does not end in CR LF").arg(number);
        // The CR LF itself is not counted. For a line that starts at 0 and has its LF at 76, 76 -
        // 1 - 0 gives 75 octets, the longest allowed.
        if (lf - 1 - at > 75)
            return QStringLiteral("line %1 has %2 octets").arg(number).arg(lf - 1 - at);
        at = lf + 1;
        ++number;
    }
    return QString();
}

// day -> UID of every event of a file.
std::map<QString, QString> uidsByDay(const QByteArray &bytes)
{
    // Keyed by the start day, so two events on one day would leave a single entry, the later one.
    // The size of the map is therefore a number of distinct days.
    const LibicalReading r = readWithLibical(bytes);
    std::map<QString, QString> m;
    for (qsizetype i = 0; i < r.uids.size(); ++i)
        m[r.starts[i]] = r.uids[i];
    return m;
}

} // namespace

// Standard iCalendar files: what calendar apps and libical need, checked by libical itself.
class StandardICalTests : public QObject {
    Q_OBJECT
    QString dir;

    // Each call with the default name writes to the same path, so callers work with the returned
    // bytes and not with the file of an earlier call.
    QByteArray exportOne(const ExportSchedule &s, QChar code, bool pre, StDate first, StDate last,
                         const QString &name = QStringLiteral("x.ics"))
    {
        const QString path = dir + QLatin1Char('/') + name;
        const WriteResult r = WriteStandardICalFile(s.Schedule, code, pre, s.Title, path, first, last);
        // The error is returned in place of the file, so a failed write shows its reason in the
        // comparison that follows instead of an empty result.
        if (!r.ok())
            return QByteArray("write failed: ") + r.error.toUtf8();
        return TestSupport::readFile(path);
    }

private slots:
    void init()
    {
        // Qt Test runs init before each data row too, so rows of one function share the folder
        // name but each starts with it empty.
        dir = TestSupport::scratchDir() + QStringLiteral("/standard-") + QString::fromLatin1(QTest::currentTestFunction());
        QDir(dir).removeRecursively();
        QVERIFY(QDir().mkpath(dir));
        // Two hours ahead of UTC, early in the morning: the stamp falls on the day before.
        Clock::setFixed(QDateTime(QDate(2025, 6, 15), QTime(1, 4, 5, 678), Qt::OffsetFromUTC, 7200));
    }
    // Runs after a failed test as well, so a clock changed halfway, as in uidsAreStable, does not
    // leak into the next test.
    void cleanup() { Clock::reset(); }

    // Every byte of short files of both letter sets.
    void goldenFiles_data()
    {
        QTest::addColumn<QString>("rotation");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QChar>("code");
        QTest::addColumn<bool>("pre");
        QTest::addColumn<QByteArray>("expected");
        // The version is joined in by the preprocessor, so a new suite version changes the
        // expected bytes along with the written ones.
        const QByteArray prodid = "PRODID:-//Bramholt//Tarnwick " TK_SUITE_VERSION "//EN\r\n";

        // sha256("Station 9") begins fe6a4a8bd2e1000e8b9307c423107510.
        QTest::newRow("letters, Pre") << "ABC" << "Station 9" << QChar('A') << true
            << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + prodid + "CALSCALE:GREGORIAN\r\nX-WR-CALNAME:A-Plt\r\n"
               "REFRESH-INTERVAL;VALUE=DURATION:P1D\r\nX-PUBLISHED-TTL:P1D\r\n"
               "BEGIN:VEVENT\r\nUID:tarnwick-fe6a4a8bd2e1000e8b9307c423107510-A-20250301\r\n"
               "DTSTAMP:20250614T230405Z\r\nDTSTART;VALUE=DATE:20250301\r\nDTEND;VALUE=DATE:20250302\r\n"
               "SEQUENCE:0\r\nSTATUS:CONFIRMED\r\nSUMMARY:A-Plt\r\nTRANSP:OPAQUE\r\nEND:VEVENT\r\n"
               "BEGIN:VEVENT\r\nUID:tarnwick-fe6a4a8bd2e1000e8b9307c423107510-A-20250304\r\n"
               "DTSTAMP:20250614T230405Z\r\nDTSTART;VALUE=DATE:20250304\r\nDTEND;VALUE=DATE:20250305\r\n"
               "SEQUENCE:0\r\nSTATUS:CONFIRMED\r\nSUMMARY:A-Plt\r\nTRANSP:OPAQUE\r\nEND:VEVENT\r\n"
               "END:VCALENDAR\r\n";
        // sha256("Engine 12, Blue Watch") begins 581641fab899812e279b302ef96b5218.
        QTest::newRow("colours, Post") << "GRG" << "Engine 12, Blue Watch" << QChar('G') << false
            << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + prodid + "CALSCALE:GREGORIAN\r\nX-WR-CALNAME:Green\r\n"
               "REFRESH-INTERVAL;VALUE=DURATION:P1D\r\nX-PUBLISHED-TTL:P1D\r\n"
               "BEGIN:VEVENT\r\nUID:tarnwick-581641fab899812e279b302ef96b5218-G-20250301\r\n"
               "DTSTAMP:20250614T230405Z\r\nDTSTART;VALUE=DATE:20250301\r\nDTEND;VALUE=DATE:20250302\r\n"
               "SEQUENCE:0\r\nSTATUS:CONFIRMED\r\nSUMMARY:Green\r\nTRANSP:OPAQUE\r\nEND:VEVENT\r\n"
               "BEGIN:VEVENT\r\nUID:tarnwick-581641fab899812e279b302ef96b5218-G-20250303\r\n"
               "DTSTAMP:20250614T230405Z\r\nDTSTART;VALUE=DATE:20250303\r\nDTEND;VALUE=DATE:20250304\r\n"
               "SEQUENCE:0\r\nSTATUS:CONFIRMED\r\nSUMMARY:Green\r\nTRANSP:OPAQUE\r\nEND:VEVENT\r\n"
               "BEGIN:VEVENT\r\nUID:tarnwick-581641fab899812e279b302ef96b5218-G-20250304\r\n"
               "DTSTAMP:20250614T230405Z\r\nDTSTART;VALUE=DATE:20250304\r\nDTEND;VALUE=DATE:20250305\r\n"
               "SEQUENCE:0\r\nSTATUS:CONFIRMED\r\nSUMMARY:Green\r\nTRANSP:OPAQUE\r\nEND:VEVENT\r\n"
               "END:VCALENDAR\r\n";
    }
    // The range is 1 to 4 March 2025 and the rotation starts on its first day. "ABC" gives A two
    // events, on the 1st and 4th; "GRG" gives G three, on the 1st, 3rd and 4th. DTEND of an
    // all-day event is exclusive, so it names the day after.
    void goldenFiles()
    {
        QFETCH(QString, rotation);
        QFETCH(QString, title);
        QFETCH(QChar, code);
        QFETCH(bool, pre);
        QFETCH(QByteArray, expected);
        const ExportSchedule s = makeSchedule(rotation, day(1, 3, 2025), 3, title);
        QCOMPARE(exportOne(s, code, pre, day(1, 3, 2025), day(4, 3, 2025)), expected);
    }

    // Whole exports as a user makes them: libical parses every file without an
    // error and its restriction check finds nothing; lines are folded and end
    // in CR LF; no property is empty; every event has a UTC stamp and a UID of its own.
    void libicalAcceptsEveryFile_data()
    {
        QTest::addColumn<QString>("rotation");
        QTest::addColumn<int>("platoons");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("pre");
        QTest::addColumn<StDate>("first");
        QTest::addColumn<StDate>("last");
        const QString rotation24 = QString::fromLatin1(DefaultShiftRotation);
        QTest::newRow("a year, three letter platoons") << rotation24 << 3 << "Station 9" << true << day(1, 1, 2025)
                                                       << day(31, 12, 2025);
        // Each number stands for two days in a row within a cycle of twelve, and the range is a
        // leap year, so 29 February is among its days.
        QTest::newRow("six number platoons, Post") << "112233445566" << 6 << "Engine 12, Blue Watch" << false
                                                   << day(1, 1, 2024) << day(31, 12, 2024);
        QTest::newRow("colours") << "RGYRGY" << 3 << "Rescue; North \\ South" << true << day(1, 2, 2025)
                                 << day(31, 3, 2025);
        QTest::newRow("empty title") << "ABCD" << 4 << "" << true << day(1, 1, 2025) << day(28, 2, 2025);
        QTest::newRow("first and last supported days") << "AB" << 2 << "Station 9" << true << day(1, 1, 1600)
                                                       << day(10, 1, 1600);
        // An event ends on the day after its start, so a duty on the last day of this range needs
        // an end date beyond the range.
        QTest::newRow("end after 3999") << "AB" << 2 << "Station 9" << true << day(20, 12, 3999) << MaxStDate;
    }
    // Goes through RunExport rather than exportOne, so the choice of platoons and the writing of
    // one file for each are tested together.
    void libicalAcceptsEveryFile()
    {
        QFETCH(QString, rotation);
        QFETCH(int, platoons);
        QFETCH(QString, title);
        QFETCH(bool, pre);
        QFETCH(StDate, first);
        QFETCH(StDate, last);
        // The rotation starts on the first exported day, so even the row for the year 1600 needs
        // no day before its start date.
        const ExportSchedule s = makeSchedule(rotation, first, platoons, title);
        ExportRequest request;
        request.OutputFolder = dir;
        request.PltPrefix = pre;
        request.Standard = true;
        request.First = first;
        request.Last = last;
        const ExportOutcome outcome = RunExport(s, request);
        QCOMPARE(outcome.result, ExportOutcome::Result::Done);
        const QList<PlatoonJob> jobs = PlatoonsToExport(s);
        // Must hold before the loop, which pairs outcome.files[i] with jobs[i] by position.
        QCOMPARE(outcome.files.size(), jobs.size());
        for (qsizetype i = 0; i < jobs.size(); ++i) {
            const QString &file = outcome.files[i];
            const QChar code = jobs[i].code;
            const QByteArray bytes = TestSupport::readFile(file);
            const LibicalReading r = readWithLibical(bytes);
            QVERIFY2(r.problems.isEmpty(), qPrintable(file + QLatin1String(": ") + r.problems.join(QLatin1String("; "))));
            QCOMPARE(r.parseErrors, 0);
            QCOMPARE(r.restrictionProblems, 0);
            const QStringList empty = emptyProperties(bytes);
            QVERIFY2(empty.isEmpty(), qPrintable(empty.join(QLatin1Char(' '))));
            const QString shape = lineShapeProblem(bytes);
            QVERIFY2(shape.isEmpty(), qPrintable(shape));
            QVERIFY(r.stampsUtc);
            // Comparing sets asks two things at once: all stamps are equal to the fixed clock in
            // UTC, and there is at least one event, since a file without events would give an
            // empty set.
            QCOMPARE(QSet<QString>(r.stamps.begin(), r.stamps.end()), QSet<QString>{QStringLiteral("20250614T230405Z")});
            QCOMPARE(QSet<QString>(r.uids.begin(), r.uids.end()).size(), r.uids.size());
            // The size check above would let a single missing UID through, because one empty
            // string still counts as one distinct value.
            QVERIFY(!r.uids.contains(QString()));
            // One event for every duty day of the file's platoon.
            QStringList days;
            for (StDate d = first; d <= last; ++d) {
                if (s.Schedule.PlatoonOnDuty(d) == code)
                    days << StDateToICalDate(d);
            }
            // The lists are compared in order, so this also requires the events to be written by
            // ascending date, with no day missing or doubled.
            QCOMPARE(r.starts, days);
        }
    }

    // The same checks find the faults of the plain file, and of a standard
    // file that lost its UIDs: the check above can fail.
    void libicalFindsTheFaultsItLooksFor()
    {
        // "AB" over 1 to 10 January puts A on the 1st, 3rd, 5th, 7th and 9th. The five events
        // account for the five DESCRIPTION and LOCATION pairs below and for the five empty UIDs at
        // the end.
        const ExportSchedule s = makeSchedule(QStringLiteral("AB"), day(1, 1, 2025), 2, QStringLiteral("Station 9"));
        const QString plain = dir + QStringLiteral("/plain.ics");
        QVERIFY(WriteICalFile(s.Schedule, QLatin1Char('A'), true, plain, day(1, 1, 2025), day(10, 1, 2025)).ok());
        const QByteArray plainBytes = TestSupport::readFile(plain);
        const LibicalReading p = readWithLibical(plainBytes);
        const QString plainProblems = p.problems.join(QLatin1Char('\n'));
        QVERIFY(p.parseErrors > 0);
        QVERIFY(p.restrictionProblems > 0);
        QVERIFY2(plainProblems.contains(QLatin1String("PRODID")), qPrintable(plainProblems));
        QVERIFY2(plainProblems.contains(QLatin1String("No value for DESCRIPTION")), qPrintable(plainProblems));
        QVERIFY(!p.stampsUtc);
        // X-WR-CALDESC stands once, for the calendar; the rest repeats for each event. The order
        // is that of the file.
        QCOMPARE(emptyProperties(plainBytes),
                 (QStringList{"X-WR-CALDESC", "DESCRIPTION", "LOCATION", "DESCRIPTION", "LOCATION", "DESCRIPTION",
                              "LOCATION", "DESCRIPTION", "LOCATION", "DESCRIPTION", "LOCATION"}));

        // Without a METHOD the restriction check still looks at the calendar's own properties...
        const QString standard = QString::fromLatin1(exportOne(s, QLatin1Char('A'), true, day(1, 1, 2025), day(10, 1, 2025)));
        QString noProdid = standard;
        // Stops at the CR, so it takes exactly one physical line. That is the whole property only
        // because the line is short enough not to be folded.
        noProdid.remove(QRegularExpression(QStringLiteral("PRODID:[^\r]*\r\n")));
        const LibicalReading np = readWithLibical(noProdid.toLatin1());
        QCOMPARE(np.restrictionProblems, 1);
        QVERIFY2(np.problems.first().contains(QLatin1String("PRODID")), qPrintable(np.problems.first()));
        // ...but not at the events, so missing UIDs are caught by reading them.
        QString noUids = standard;
        // A UID line here has 56 octets: 4 for "UID:", 9 for "tarnwick-", 32 hex digits and 11 for
        // the platoon and day. It is never folded, so removing one line leaves no continuation
        // behind.
        noUids.remove(QRegularExpression(QStringLiteral("UID:[^\r]*\r\n")));
        const LibicalReading nu = readWithLibical(noUids.toLatin1());
        QCOMPARE(nu.uids, QStringList(5, QString()));
    }

    // UIDs never change with the clock, and days shared by two ranges keep
    // theirs: importing again or widening the range updates, never duplicates.
    void uidsAreStable()
    {
        // The rotation starts decades before the exported range, so the days depend on counting on
        // through many whole cycles.
        const ExportSchedule s = makeSchedule(QString::fromLatin1(DefaultShiftRotation), day(30, 12, 1975), 3,
                                              QStringLiteral("Station 9"));
        const QByteArray first = exportOne(s, QLatin1Char('B'), true, day(1, 1, 2025), day(30, 6, 2025));
        Clock::setFixed(QDateTime(QDate(2031, 2, 3), QTime(4, 5, 6), Qt::UTC));
        const QByteArray again = exportOne(s, QLatin1Char('B'), true, day(1, 1, 2025), day(30, 6, 2025));
        // Shows that the new clock did reach the file. Without it, equal UIDs would prove nothing
        // about their independence from the time.
        QVERIFY(first != again);
        QCOMPARE(readWithLibical(again).uids, readWithLibical(first).uids);
        QCOMPARE(readWithLibical(again).stamps.first(), QStringLiteral("20310203T040506Z"));

        // Overlap: April to June in both.
        const std::map<QString, QString> a = uidsByDay(first);
        const std::map<QString, QString> b =
            uidsByDay(exportOne(s, QLatin1Char('B'), true, day(1, 4, 2025), day(31, 12, 2025)));
        int shared = 0;
        for (const auto &[date, uid] : b) {
            const auto match = a.find(date);
            // Days from July on are only in the second file and have nothing to be compared with.
            if (match == a.end())
                continue;
            ++shared;
            QCOMPARE(uid, match->second);
        }
        // B is on duty 8 days in every 24; April to June 2025 hold 31 of them.
        QCOMPARE(shared, 31);
        // January to June are 181 days, or seven cycles and 13 days: 7 x 8 = 56, and 5 more in the
        // rest.
        QCOMPARE(a.size(), size_t(61));
        // The naming scheme changes titles, not identities.
        QCOMPARE(uidsByDay(exportOne(s, QLatin1Char('B'), false, day(1, 1, 2025), day(30, 6, 2025))), a);
    }

    // The UID is made of the title, the platoon and the day, and of nothing else.
    void uidParts_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QChar>("code");
        QTest::addColumn<StDate>("date");
        QTest::addColumn<QString>("uid");
        QTest::newRow("A") << "Station 9" << QChar('A') << day(4, 3, 2025)
                           << "tarnwick-fe6a4a8bd2e1000e8b9307c423107510-A-20250304";
        QTest::newRow("another day") << "Station 9" << QChar('A') << day(5, 3, 2025)
                                     << "tarnwick-fe6a4a8bd2e1000e8b9307c423107510-A-20250305";
        QTest::newRow("another platoon") << "Station 9" << QChar('2') << day(4, 3, 2025)
                                         << "tarnwick-fe6a4a8bd2e1000e8b9307c423107510-2-20250304";
        // The title is hashed as it stands, without trimming, so editing even a space in it gives
        // every day a new UID.
        QTest::newRow("a trailing space is another title") << "Station 9 " << QChar('A') << day(4, 3, 2025)
                                                           << "tarnwick-ef0126d1f4b3c76fdb0e19ed97a9dc5d-A-20250304";
        QTest::newRow("the default title") << "Bramholt Revevuziriv" << QChar('K') << day(1, 1, 1600)
                                           << "tarnwick-c50e106d16719d607c6026c8d021e9c0-K-16000101";
        QTest::newRow("empty title") << "" << QChar('Y') << day(31, 12, 3999)
                                     << "tarnwick-e3b0c44298fc1c149afbf4c8996fb924-Y-39991231";
        // A code that is not ASCII is spelled as u and four hex digits, here u00c4, which keeps
        // the UID plain ASCII.
        QTest::newRow("a code outside the sets") << "" << QChar(0x00C4) << day(31, 12, 3999)
                                                 << "tarnwick-e3b0c44298fc1c149afbf4c8996fb924-u00c4-39991231";
        // An invalid date gives an empty UID, not one with a made-up day.
        QTest::newRow("no date") << "Station 9" << QChar('A') << BadDate << "";
    }
    void uidParts()
    {
        QFETCH(QString, title);
        QFETCH(QChar, code);
        QFETCH(StDate, date);
        QFETCH(QString, uid);
        QCOMPARE(DutyDayUid(title, code, date), uid);
    }

    // The event a calendar server gets for one day is the event of the file,
    // and its calendar passes libical's checks on its own.
    void singleEventMatchesTheFile()
    {
        const ExportSchedule s = makeSchedule(QStringLiteral("ABC"), day(1, 3, 2025), 3, QStringLiteral("Station 9"));
        const QByteArray file = exportOne(s, QLatin1Char('A'), true, day(1, 3, 2025), day(4, 3, 2025));
        // Clock::now() is still the time fixed in init, so this writer's DTSTAMP equals the one in
        // the file. With a running clock the search for the event in the file could fail on the
        // stamp alone.
        const DutyEventWriter writer(s.Title, QLatin1Char('A'), true, Clock::now());
        const QByteArray event = writer.event(day(4, 3, 2025));
        QVERIFY(event.startsWith("BEGIN:VEVENT\r\nUID:tarnwick-fe6a4a8bd2e1000e8b9307c423107510-A-20250304\r\n"));
        QVERIFY(file.contains(event));
        QCOMPARE(writer.uid(day(4, 3, 2025)), QStringLiteral("tarnwick-fe6a4a8bd2e1000e8b9307c423107510-A-20250304"));

        const QByteArray resource = writer.singleEventCalendar(day(4, 3, 2025));
        // Unlike a whole file, the calendar for a single event has no REFRESH-INTERVAL and no
        // X-PUBLISHED-TTL line. The rest of the header is the same.
        QCOMPARE(resource, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bramholt//Tarnwick " TK_SUITE_VERSION
                           "//EN\r\nCALSCALE:GREGORIAN\r\nX-WR-CALNAME:A-Plt\r\n" + event + "END:VCALENDAR\r\n");
        const LibicalReading r = readWithLibical(resource);
        QVERIFY2(r.problems.isEmpty(), qPrintable(r.problems.join(QLatin1String("; "))));
        QCOMPARE(r.uids, QStringList{writer.uid(day(4, 3, 2025))});
    }

    void folding_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("folded");
        const QByteArray x75(75, 'x');
        QTest::newRow("short") << QByteArray("SUMMARY:A-Plt") << QByteArray("SUMMARY:A-Plt\r\n");
        QTest::newRow("exactly 75 octets") << x75 << x75 + "\r\n";
        // The line break is inserted after octet 75, and the space that opens the next physical
        // line is not part of the text.
        QTest::newRow("76 octets") << x75 + "y" << x75 + "\r\n y\r\n";
        // The space counts towards the limit of 75, so a continuation line holds 74 octets of
        // text: 159 octets split into 75, 74 and 10.
        QTest::newRow("three physical lines") << QByteArray(75 + 74 + 10, 'z')
                                              << QByteArray(75, 'z') + "\r\n " + QByteArray(74, 'z') + "\r\n "
                                                     + QByteArray(10, 'z') + "\r\n";
        // U+00E9 is two octets: at octets 75 and 76 it moves to the next line whole.
        QTest::newRow("UTF-8 character not split") << QByteArray(74, 'a') + "\xC3\xA9" + "b"
                                                   << QByteArray(74, 'a') + "\r\n \xC3\xA9" + "b\r\n";
        // U+20AC is three octets, at octets 74..76.
        QTest::newRow("three-octet character") << QByteArray(73, 'a') + "\xE2\x82\xAC"
                                               << QByteArray(73, 'a') + "\r\n \xE2\x82\xAC\r\n";
    }
    void folding()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, folded);
        std::string out;
        // The function appends to out and adds the closing CR LF itself. The view carries its
        // length, so the line needs no terminating zero.
        AppendFoldedLine(out, std::string_view(line.constData(), static_cast<size_t>(line.size())));
        QCOMPARE(QByteArray(out.data(), static_cast<qsizetype>(out.size())), folded);
    }

    void escaping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << "A-Plt" << "A-Plt";
        // The backslashes are doubled for C++ only: the expected text has one backslash before the
        // comma and one before the semicolon.
        QTest::newRow("comma and semicolon") << "Engine 12, Blue; Watch" << "Engine 12\\, Blue\\; Watch";
        QTest::newRow("backslash") << "North \\ South" << "North \\\\ South";
        // CR LF counts as one break, and so does a lone LF or a lone CR. The result holds a
        // backslash and the letter n, no real line break that would end the property early.
        QTest::newRow("line breaks") << "one\r\ntwo\nthree\rfour" << "one\\ntwo\\nthree\\nfour";
    }
    void escaping()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(EscapeText(text), escaped);
    }

    // A server's copy of a published day against what this program writes
    // now: what servers and earlier versions change on their own (the
    // product identifier, the stamps, the folding, the line ends, the order
    // of properties) is no edit; a change to the event itself is.
    void serverCopyComparedWithOurs_data()
    {
        QTest::addColumn<QByteArray>("serverCopy");
        QTest::addColumn<bool>("same");
        // The time is passed in, not taken from the clock, and gives the DTSTAMP 20250615T010405Z
        // that a replacement further down searches for. Title, platoon and day must match those in
        // the test function, or no row could compare as the same.
        const DutyEventWriter writer(QStringLiteral("Station 7"), QLatin1Char('A'), true,
                                     QDateTime(QDate(2025, 6, 15), QTime(1, 4, 5), Qt::UTC));
        const QByteArray ours = writer.singleEventCalendar(day(4, 1, 2025));
        // Makes sure that the text the next two rows replace is really there. A replacement that
        // finds nothing would leave the copy unchanged, and the row would pass without testing
        // anything.
        QVERIFY(ours.contains("PRODID:-//Bramholt//Tarnwick " TK_SUITE_VERSION "//EN\r\n"));
        QTest::newRow("as written") << ours << true;
        // Each variant begins again from our own bytes, so a row differs in one respect only.
        QByteArray other = ours;
        other.replace("PRODID:-//Bramholt//Tarnwick " TK_SUITE_VERSION "//EN", "PRODID:-//Bramholt//Tarnwick//EN");
        QTest::newRow("earlier product identifier") << other << true;
        other = ours;
        other.replace("PRODID:-//Bramholt//Tarnwick " TK_SUITE_VERSION "//EN", "PRODID:-//Some Server//EN");
        QTest::newRow("server's product identifier") << other << true;
        other = ours;
        other.replace("DTSTAMP:20250615T010405Z", "DTSTAMP:20260101T000000Z\r\nCREATED:20250615T010406Z\r\n"
                                                  "LAST-MODIFIED:20250615T010406Z");
        QTest::newRow("server's stamps") << other << true;
        // Every line folded after 20 octets, as some servers store them.
        QByteArray refolded;
        // The text ends in LF, so the split yields an empty last piece; the inner loop does not
        // run for it and adds no blank line.
        for (const QByteArray &line : ours.split('\n')) {
            const QByteArray bare = line.endsWith('\r') ? line.chopped(1) : line;
            // The first piece of a line has no prefix and the later ones begin with a space, so a
            // line of 45 octets becomes pieces of 20, 20 and 5.
            for (qsizetype at = 0; at < bare.size(); at += 20)
                refolded += (at ? " " : "") + bare.mid(at, 20) + "\r\n";
        }
        QVERIFY(refolded.contains("\r\n "));
        QTest::newRow("folded elsewhere") << refolded << true;
        other = ours;
        other.replace("\r\n", "\n");
        QTest::newRow("LF line ends") << other << true;
        other = ours;
        other.replace("SEQUENCE:0\r\nSTATUS:CONFIRMED\r\n", "STATUS:CONFIRMED\r\nSEQUENCE:0\r\n");
        QTest::newRow("properties in another order") << other << true;
        other = ours;
        other.replace("SUMMARY:A-Plt", "SUMMARY:A-Plt (swapped with Bo)");
        QTest::newRow("summary edited") << other << false;
        other = ours;
        // Only the start changes. The UID still names 4 January, so this row shows that a matching
        // UID is not enough to call the event unedited.
        other.replace("DTSTART;VALUE=DATE:20250104", "DTSTART;VALUE=DATE:20250103");
        QTest::newRow("day moved") << other << false;
        other = ours;
        // An extra property counts as an edit here, while the CREATED and LAST-MODIFIED lines
        // added in an earlier row do not.
        other.replace("TRANSP:OPAQUE\r\n", "TRANSP:OPAQUE\r\nDESCRIPTION:Bring the keys\r\n");
        QTest::newRow("description added") << other << false;
    }
    void serverCopyComparedWithOurs()
    {
        QFETCH(QByteArray, serverCopy);
        QFETCH(bool, same);
        const DutyEventWriter writer(QStringLiteral("Station 7"), QLatin1Char('A'), true,
                                     QDateTime(QDate(2025, 6, 15), QTime(1, 4, 5), Qt::UTC));
        // The server's copy comes first and our own calendar second.
        QCOMPARE(SameCalendarContent(serverCopy, writer.singleEventCalendar(day(4, 1, 2025))), same);
    }

    // The program itself: --standard writes files libical accepts, and two
    // runs as different users in different time zones give the same UIDs.
    void programWritesStandardFiles()
    {
        // The program is looked for beside the test binary; where it was not built the test is
        // skipped, not failed.
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/morvane");
        if (!QFile::exists(program))
            QSKIP("the morvane program is not built beside the tests");
        // 1/1/2025 reads the same whether day or month comes first. The program finds the file by
        // the bare name s.ini because its working directory is set to this folder.
        QVERIFY(TestSupport::writeFile(dir + QStringLiteral("/s.ini"),
                  "[Shift Schedule]\nNumberOfPlatoons=3\nDaysInRotation=3\nShiftRotation=ABC\nStartDate=1/1/2025\n"
                  "[Config]\nTitle=Station 9\n"));
        QList<QStringList> uidRuns;
        // Auckland is 13 hours ahead of UTC in January, so a duty day converted through UTC from
        // local midnight would land on the day before and change the UIDs.
        for (const auto &[user, zone] : {std::pair{"alice", "UTC"}, std::pair{"bob", "Pacific/Auckland"}}) {
            const QString home = dir + QLatin1Char('/') + QLatin1String(user);
            QVERIFY(QDir().mkpath(home + QStringLiteral("/out")));
            QProcess p;
            // Starts from the full environment and replaces only what tells the two users apart:
            // home, settings folder, name and time zone.
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("HOME"), home);
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
            env.insert(QStringLiteral("USER"), QLatin1String(user));
            env.insert(QStringLiteral("TZ"), QLatin1String(zone));
            p.setProcessEnvironment(env);
            p.setWorkingDirectory(dir);
            // --standard picks iCalendar files over the CSV stored in this user's choices.
            QVERIFY(QDir().mkpath(home + QStringLiteral("/.config/Bramholt")));
            QVERIFY(TestSupport::writeFile(home + QStringLiteral("/.config/Bramholt/Morvane.conf"),
                                           "[General]\niCalendar=0\n"));
            p.start(program, {"--export", "--standard", "--ini", "s.ini", "--out", home + QStringLiteral("/out"),
                              "--from", "2025-01-01", "--to", "2025-03-31"});
            // Also false if the program could not be started, or if it is still running after 30
            // seconds.
            QVERIFY(p.waitForFinished(30000));
            QCOMPARE(p.exitCode(), 0);
            QCOMPARE(QDir(home + QStringLiteral("/out")).entryList(QDir::Files),
                     (QStringList{"A-Platoon.ics", "B-Platoon.ics", "C-Platoon.ics"}));
            const LibicalReading r = readWithLibical(TestSupport::readFile(home + QStringLiteral("/out/B-Platoon.ics")));
            QVERIFY2(r.problems.isEmpty(), qPrintable(r.problems.join(QLatin1String("; "))));
            // The fixed clock of the tests has no hold on a separate process, so the stamps are
            // checked for UTC but not for a value.
            QVERIFY(r.stampsUtc);
            // January to March 2025 are 90 days, and B has every third one from 2 January on: 90 /
            // 3 = 30.
            QCOMPARE(r.uids.size(), 30);
            QCOMPARE(r.uids.first(), QStringLiteral("tarnwick-fe6a4a8bd2e1000e8b9307c423107510-B-20250102"));
            uidRuns << r.uids;
        }
        // Compares the order as well as the values, since both lists are in file order.
        QCOMPARE(uidRuns[1], uidRuns[0]);
    }
};

// Q_OBJECT in a .cpp file needs the code that moc generates from it, and that include has to come
// after the class it refers to.
TK_TEST_CLASS(StandardICalTests)
#include "tst_standard.moc"
