/*
 * Runs the calendar writers against small schedules and compares what lands on disk with texts
 * spelled out here. A test builds a schedule, has WriteICalFile or WriteCsvFile fill a file in the
 * scratch folder of the running test, then reads the bytes back, either whole or reduced to start
 * and end dates. The clock is shared state: it is pinned before a test and released afterwards,
 * which is what makes the DTSTAMP lines predictable. Titles, file names and date texts are checked
 * directly, without a file. The last tests cover failed, refused and cancelled writes, where an
 * earlier file must survive unchanged.
 */
#include "TestSupport.h"
#include "core/Clock.h"
#include "exporter/Writers.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace Core;

using namespace Morvane;

namespace {

// The rotation holds one letter per day, and the start date gets the first letter. "ABC" from 1
// March gives A on the 1st, B on the 2nd, C on the 3rd and A again on the 4th. The rotation length
// is taken from the text here, so a test that wants the two to disagree must overwrite
// DaysInRotation afterwards.
ShiftSchedule makeSchedule(const QString &rotation, StDate start)
{
    ShiftSchedule s;
    // Stays 3 whichever letters a rotation uses; tests with a single letter or with colour codes
    // still expect events.
    s.NumberOfPlatoons = 3;
    s.DaysInRotation = static_cast<int>(rotation.size());
    s.ShiftRotation = rotation;
    s.StartDate = start;
    return s;
}

// Arguments run day, month, year, so day(2, 3, 2025) is 2 March.
StDate day(int d, int m, int y) { return DMYToStDate(d, m, y, 0); }

// "START-END" of every event, in file order, from either format.
QStringList eventSpans(const QByteArray &bytes, bool iCalendar)
{
    // Dates keep the notation of their format: 20250304-20250305 from iCalendar,
    // 03/04/2025-03/05/2025 from CSV. Callers must convert one side before comparing the two.
    QStringList spans;
    const QList<QByteArray> lines = bytes.split('\n');
    QString start;
    for (const QByteArray &raw : lines) {
        // Splitting at LF leaves the CR on the line, so it is cut here. The piece after the final
        // line break is empty and matches none of the branches below.
        const QString line = QString::fromLatin1(raw).chopped(raw.endsWith('\r') ? 1 : 0);
        if (iCalendar) {
            // The offsets 19 and 17 are the lengths of the two prefixes. The start is held until
            // the DTEND line completes the span, so DTSTART has to come first within an event.
            if (line.startsWith(QLatin1String("DTSTART;VALUE=DATE:")))
                start = line.mid(19);
            else if (line.startsWith(QLatin1String("DTEND;VALUE=DATE:")))
                spans << start + QLatin1Char('-') + line.mid(17);
        } else if (!line.isEmpty() && !line.startsWith(QLatin1String("Subject,"))) {
            // A row has seven fields, with the start date in field 1 and the end date in field 3.
            // A row of another width becomes a "bad line" entry, so the comparison fails and shows
            // the text instead of indexing past the list.
            const QStringList f = line.split(QLatin1Char(','));
            spans << (f.size() == 7 ? f[1] + QLatin1Char('-') + f[3] : QStringLiteral("bad line: ") + line);
        }
    }
    return spans;
}

// 20250304 -> 03/04/2025
QString icalToMdy(const QString &ical)
{
    // Characters 4-5 are the month, 6-7 the day and 0-3 the year.
    return ical.mid(4, 2) + QLatin1Char('/') + ical.mid(6, 2) + QLatin1Char('/') + ical.left(4);
}

} // namespace

// Qt Test runs the private slots as tests, and a slot named with the suffix _data supplies the
// rows for the slot of the same name. QVERIFY and QCOMPARE return from the slot on failure, so
// later lines in a test may rely on the earlier checks. The dir member is the folder of the
// current test, set in init.
class WriterTests : public QObject {
    Q_OBJECT
    QString dir;

private slots:
    // Qt Test calls this before each test and again for each data row, so a row never sees files
    // written by the row before it.
    void init()
    {
        dir = TestSupport::scratchDir() + QStringLiteral("/writers-") + QString::fromLatin1(QTest::currentTestFunction());
        QDir(dir).removeRecursively();
        QVERIFY(QDir().mkpath(dir));
        // The 678 milliseconds are deliberate: the expected stamp is 20250615T130405, so the
        // fraction must be dropped.
        Clock::setFixed(QDateTime(QDate(2025, 6, 15), QTime(13, 4, 5, 678)));
    }
    // Also runs after a failed test, so a pinned time cannot leak into the next one.
    void cleanup() { Clock::reset(); }

    // Every byte of a small file: line order, CR LF after each line including
    // the last, no byte-order mark, the stamp from the clock without a zone.
    void icalGoldenBytes()
    {
        // With A on 1 March and a three-day cycle, the range 2 to 4 March holds a single A day,
        // the 4th. DTEND names the day after the duty, hence 20250305.
        const ShiftSchedule s = makeSchedule(QStringLiteral("ABC"), day(1, 3, 2025));
        const QString path = dir + QStringLiteral("/A-Platoon.ics");
        QVERIFY(WriteICalFile(s, QLatin1Char('A'), true, path, day(2, 3, 2025), day(4, 3, 2025)).ok());
        const QByteArray expected =
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nCALSCALE:GREGORIAN\r\nMETHOD:PUBLISH\r\n"
            "X-WR-CALNAME:A-Plt\r\nX-WR-CALDESC:\r\n"
            "BEGIN:VEVENT\r\nDTSTAMP:20250615T130405\r\nDTSTART;VALUE=DATE:20250304\r\n"
            "DTEND;VALUE=DATE:20250305\r\nDESCRIPTION:\r\nLOCATION:\r\nSEQUENCE:0\r\n"
            "STATUS:CONFIRMED\r\nSUMMARY:A-Plt\r\nPRIORITY:1\r\nTRANSP:OPAQUE\r\nEND:VEVENT\r\n"
            "END:VCALENDAR\r\n";
        QCOMPARE(TestSupport::readFile(path), expected);
    }

    void csvGoldenBytes()
    {
        // The cycle restarts on 4 March, so G falls on the 1st, 3rd and 4th while R takes the 2nd.
        // The 3rd and 4th stay separate rows although they touch.
        const ShiftSchedule s = makeSchedule(QStringLiteral("GRG"), day(1, 3, 2025));
        const QString path = dir + QStringLiteral("/Plt-Green.csv");
        QVERIFY(WriteCsvFile(s, QLatin1Char('G'), false, path, day(1, 3, 2025), day(4, 3, 2025)).ok());
        QCOMPARE(TestSupport::readFile(path),
                 QByteArray("Subject,Start Date,Start Time,End Date,End Time,All Day Event,Private\r\n"
                            "Green,03/01/2025,00:00:00,03/02/2025,00:00:00,True,False\r\n"
                            "Green,03/03/2025,00:00:00,03/04/2025,00:00:00,True,False\r\n"
                            "Green,03/04/2025,00:00:00,03/05/2025,00:00:00,True,False\r\n"));
    }

    // With the real clock the stamp still has its fixed shape.
    void stampFromRealClock()
    {
        // Undoes the pinned time from init. The stamp value is then unknown, so only its shape is
        // checked.
        Clock::reset();
        const ShiftSchedule s = makeSchedule(QStringLiteral("A"), day(1, 1, 2025));
        const QString path = dir + QStringLiteral("/a.ics");
        QVERIFY(WriteICalFile(s, QLatin1Char('A'), true, path, day(1, 1, 2025), day(3, 1, 2025)).ok());
        const QString text = QString::fromLatin1(TestSupport::readFile(path));
        // In multiline mode $ matches before the LF only, so the CR has to be spelled out in the
        // pattern.
        static const QRegularExpression stamp(QStringLiteral("^DTSTAMP:\\d{8}T\\d{6}\r$"),
                                              QRegularExpression::MultilineOption);
        QCOMPARE(text.count(stamp), 3);
    }

    // Which duty days become events, and the end date each gets; the same
    // spans must come out of both formats.
    void dutyDays_data()
    {
        // Columns are the rotation, its start date, the first and last day of the export (both
        // included) and the spans expected in iCalendar notation.
        QTest::addColumn<QString>("rotation");
        QTest::addColumn<StDate>("start");
        QTest::addColumn<StDate>("first");
        QTest::addColumn<StDate>("last");
        QTest::addColumn<QStringList>("spans");

        QTest::newRow("leap year February end") << "A" << day(28, 2, 2024) << day(28, 2, 2024) << day(28, 2, 2024)
                                                << QStringList{"20240228-20240229"};
        QTest::newRow("common year February end") << "A" << day(28, 2, 2025) << day(28, 2, 2025) << day(28, 2, 2025)
                                                  << QStringList{"20250228-20250301"};
        QTest::newRow("leap day itself") << "A" << day(29, 2, 2024) << day(29, 2, 2024) << day(29, 2, 2024)
                                         << QStringList{"20240229-20240301"};
        QTest::newRow("last day of range at year end") << "AB" << day(31, 12, 2025) << day(30, 12, 2025)
                                                       << day(31, 12, 2025) << QStringList{"20251231-20260101"};
        QTest::newRow("three consecutive days stay three events")
            << "AAAB" << day(1, 5, 2025) << day(1, 5, 2025) << day(4, 5, 2025)
            << QStringList{"20250501-20250502", "20250502-20250503", "20250503-20250504"};
        // Codes are compared with case: the files are written for 'A', so 'a' in the rotation
        // yields no event.
        QTest::newRow("lower-case rotation matches nothing") << "aab" << day(1, 5, 2025) << day(1, 5, 2025)
                                                             << day(30, 5, 2025) << QStringList{};
        // The last day lies before the first. The write still succeeds and gives a file without
        // events.
        QTest::newRow("empty range") << "A" << day(1, 5, 2025) << day(2, 5, 2025) << day(1, 5, 2025) << QStringList{};
        // The rotation does not run backwards: 8 and 9 May precede the start date and get no
        // event, even though "A" would cover each day.
        QTest::newRow("days before the start date") << "A" << day(10, 5, 2025) << day(8, 5, 2025) << day(10, 5, 2025)
                                                    << QStringList{"20250510-20250511"};
        QTest::newRow("rotation cycles") << "ABC" << day(1, 1, 2025) << day(1, 1, 2025) << day(7, 1, 2025)
                                         << QStringList{"20250101-20250102", "20250104-20250105", "20250107-20250108"};
        // The duty on the last supported day ends on the first day of 4000.
        QTest::newRow("last supported day") << "A" << day(30, 12, 3999) << day(31, 12, 3999) << day(31, 12, 3999)
                                            << QStringList{"39991231-40000101"};
        // Day number 0 is 1 January 1600. QTest checks streamed values against the column type, so
        // the plain 0 works because StDate is an int.
        QTest::newRow("first supported day") << "A" << 0 << 0 << 0 << QStringList{"16000101-16000102"};
        // The range asks for five days past MaxStDate, yet just the event for 31 December 3999 may
        // appear.
        QTest::newRow("range beyond the day numbers is cut") << "A" << day(31, 12, 3999) << MaxStDate
                                                             << MaxStDate + 5 << QStringList{"39991231-40000101"};
    }
    void dutyDays()
    {
        QFETCH(QString, rotation);
        QFETCH(StDate, start);
        QFETCH(StDate, first);
        QFETCH(StDate, last);
        QFETCH(QStringList, spans);
        const ShiftSchedule s = makeSchedule(rotation, start);

        const QString ics = dir + QStringLiteral("/A-Platoon.ics");
        QVERIFY(WriteICalFile(s, QLatin1Char('A'), true, ics, first, last).ok());
        const QByteArray icsBytes = TestSupport::readFile(ics);
        QCOMPARE(eventSpans(icsBytes, true), spans);
        // eventSpans reacts to date lines alone, so an event lacking its dates would go unnoticed
        // without this count.
        QCOMPARE(icsBytes.count("BEGIN:VEVENT"), spans.size());
        QVERIFY(icsBytes.startsWith("BEGIN:VCALENDAR\r\n"));
        QVERIFY(icsBytes.endsWith("END:VEVENT\r\nEND:VCALENDAR\r\n") || spans.isEmpty());
        // Without events the closing line follows straight after the header lines.
        if (spans.isEmpty())
            QVERIFY(icsBytes.endsWith("X-WR-CALDESC:\r\nEND:VCALENDAR\r\n"));

        const QString csv = dir + QStringLiteral("/A-Platoon.csv");
        QVERIFY(WriteCsvFile(s, QLatin1Char('A'), true, csv, first, last).ok());
        QStringList mdySpans;
        // The expected spans are converted to the CSV notation: left(8) is the start date, and
        // mid(9) skips the hyphen to reach the end date.
        for (const QString &span : spans)
            mdySpans << icalToMdy(span.left(8)) + QLatin1Char('-') + icalToMdy(span.mid(9));
        QCOMPARE(eventSpans(TestSupport::readFile(csv), false), mdySpans);
    }

    // Every event day is a day the duty lookup gives to the platoon, also for
    // schedules outside the usual shape (the lookup never reads past the rotation).
    void agreesWithTheDutyLookup_data()
    {
        // No spans are listed, because the expected result is computed with PlatoonOnDuty in the
        // test itself.
        QTest::addColumn<QString>("rotation");
        QTest::addColumn<int>("daysInRotation");
        QTest::newRow("days in rotation shorter than the text") << "ABCAAA" << 3;
        QTest::newRow("days in rotation longer than the text") << "ABC" << 30;
        QTest::newRow("days in rotation 0") << "AAB" << 0;
        QTest::newRow("days in rotation negative") << "ABB" << -4;
        QTest::newRow("empty rotation") << "" << 24;
        QTest::newRow("default rotation") << QString::fromLatin1(DefaultShiftRotation) << 24;
    }
    void agreesWithTheDutyLookup()
    {
        QFETCH(QString, rotation);
        QFETCH(int, daysInRotation);
        ShiftSchedule s = makeSchedule(rotation, day(20, 2, 2024));
        // Replaces the length makeSchedule derived from the text; the mismatch is the point of
        // these rows.
        s.DaysInRotation = daysInRotation;
        // The range begins 19 days before the start date of 20 February 2024 and crosses a leap
        // day and a year end.
        const StDate first = day(1, 2, 2024), last = day(30, 6, 2025);
        QStringList expected;
        for (StDate d = first; d <= last; ++d) {
            if (s.PlatoonOnDuty(d) == QLatin1Char('A'))
                expected << StDateToMDYString(d) + QLatin1Char('-') + StDateToMDYString(d + 1);
        }
        const QString csv = dir + QStringLiteral("/A-Platoon.csv");
        QVERIFY(WriteCsvFile(s, QLatin1Char('A'), true, csv, first, last).ok());
        QCOMPARE(eventSpans(TestSupport::readFile(csv), false), expected);
    }

    void titles_data()
    {
        // The flag "pre" puts a letter or digit before "Plt" (A-Plt) or after it (Plt-A). Colour
        // codes give the bare colour name either way, and an unknown code gives an empty title.
        QTest::addColumn<QChar>("code");
        QTest::addColumn<bool>("pre");
        QTest::addColumn<QString>("title");
        QTest::newRow("A pre") << QChar('A') << true << "A-Plt";
        QTest::newRow("A post") << QChar('A') << false << "Plt-A";
        QTest::newRow("F post") << QChar('F') << false << "Plt-F";
        QTest::newRow("3 pre") << QChar('3') << true << "3-Plt";
        QTest::newRow("6 post") << QChar('6') << false << "Plt-6";
        QTest::newRow("G pre") << QChar('G') << true << "Green";
        QTest::newRow("G post") << QChar('G') << false << "Green";
        QTest::newRow("K post") << QChar('K') << false << "Black";
        QTest::newRow("L pre") << QChar('L') << true << "Blue";
        QTest::newRow("R pre") << QChar('R') << true << "Red";
        QTest::newRow("Y pre") << QChar('Y') << true << "Yellow";
        QTest::newRow("P post") << QChar('P') << false << "Purple";
        QTest::newRow("lower case a") << QChar('a') << true << "";
        QTest::newRow("G is not 7") << QChar('7') << true << "";
        QTest::newRow("X") << QChar('X') << false << "";
    }
    void titles()
    {
        QFETCH(QChar, code);
        QFETCH(bool, pre);
        QFETCH(QString, title);
        QCOMPARE(PlatoonTitle(code, pre), title);
    }

    // The colour title reaches both formats under the Post scheme too.
    void colourTitleInFiles()
    {
        const ShiftSchedule s = makeSchedule(QStringLiteral("R"), day(1, 1, 2025));
        const QString ics = dir + QStringLiteral("/Plt-Red.ics");
        QVERIFY(WriteICalFile(s, QLatin1Char('R'), false, ics, day(1, 1, 2025), day(1, 1, 2025)).ok());
        const QByteArray bytes = TestSupport::readFile(ics);
        // The line breaks around the text make this match a whole line, so a title such as Plt-Red
        // would fail.
        QVERIFY(bytes.contains("\r\nX-WR-CALNAME:Red\r\n"));
        QVERIFY(bytes.contains("\r\nSUMMARY:Red\r\n"));
    }

    void fileNames_data()
    {
        // File names differ from titles: letters and digits use the full word "Platoon", while
        // colours use "Plt" and do follow the pre or post order. An unknown code gives an empty
        // name.
        QTest::addColumn<QChar>("code");
        QTest::addColumn<QString>("preIcs");
        QTest::addColumn<QString>("preCsv");
        QTest::addColumn<QString>("postIcs");
        QTest::addColumn<QString>("postCsv");
        QTest::newRow("A") << QChar('A') << "A-Platoon.ics" << "A-Platoon.csv" << "Platoon-A.ics" << "Platoon-A.csv";
        QTest::newRow("F") << QChar('F') << "F-Platoon.ics" << "F-Platoon.csv" << "Platoon-F.ics" << "Platoon-F.csv";
        QTest::newRow("1") << QChar('1') << "1-Platoon.ics" << "1-Platoon.csv" << "Platoon-1.ics" << "Platoon-1.csv";
        QTest::newRow("K") << QChar('K') << "Black-Plt.ics" << "Black-Plt.csv" << "Plt-Black.ics" << "Plt-Black.csv";
        QTest::newRow("L") << QChar('L') << "Blue-Plt.ics" << "Blue-Plt.csv" << "Plt-Blue.ics" << "Plt-Blue.csv";
        QTest::newRow("R") << QChar('R') << "Red-Plt.ics" << "Red-Plt.csv" << "Plt-Red.ics" << "Plt-Red.csv";
        QTest::newRow("G") << QChar('G') << "Green-Plt.ics" << "Green-Plt.csv" << "Plt-Green.ics" << "Plt-Green.csv";
        QTest::newRow("Y") << QChar('Y') << "Yellow-Plt.ics" << "Yellow-Plt.csv" << "Plt-Yellow.ics"
                           << "Plt-Yellow.csv";
        QTest::newRow("P") << QChar('P') << "Purple-Plt.ics" << "Purple-Plt.csv" << "Plt-Purple.ics"
                           << "Plt-Purple.csv";
        QTest::newRow("Z") << QChar('Z') << "" << "" << "" << "";
    }
    void fileNames()
    {
        QFETCH(QChar, code);
        QFETCH(QString, preIcs);
        QFETCH(QString, preCsv);
        QFETCH(QString, postIcs);
        QFETCH(QString, postCsv);
        // The second argument selects pre or post, the third iCalendar or CSV.
        QCOMPARE(ExportFileName(code, true, true), preIcs);
        QCOMPARE(ExportFileName(code, true, false), preCsv);
        QCOMPARE(ExportFileName(code, false, true), postIcs);
        QCOMPARE(ExportFileName(code, false, false), postCsv);
    }

    void dateTexts_data()
    {
        QTest::addColumn<StDate>("date");
        QTest::addColumn<QString>("ical");
        QTest::addColumn<QString>("mdy");
        QTest::newRow("4 March 2025") << day(4, 3, 2025) << "20250304" << "03/04/2025";
        QTest::newRow("first day") << 0 << "16000101" << "01/01/1600";
        QTest::newRow("last day") << MaxStDate << "39991231" << "12/31/3999";
        // BadDate turns into an empty text in both notations.
        QTest::newRow("no date") << BadDate << "" << "";
    }
    void dateTexts()
    {
        QFETCH(StDate, date);
        QFETCH(QString, ical);
        QFETCH(QString, mdy);
        QCOMPARE(StDateToICalDate(date), ical);
        QCOMPARE(StDateToMDYString(date), mdy);
    }

    void timeText()
    {
        QCOMPARE(TimeToICalTime(QTime(0, 0, 0)), QStringLiteral("000000"));
        // Milliseconds are cut, not rounded: 7.999 seconds stays 07.
        QCOMPARE(TimeToICalTime(QTime(9, 5, 7, 999)), QStringLiteral("090507"));
        QCOMPARE(TimeToICalTime(QTime(23, 59, 59)), QStringLiteral("235959"));
    }

    // Writing again replaces the file; only the stamps differ.
    void rewriteReplaces()
    {
        const ShiftSchedule s = makeSchedule(QStringLiteral("AB"), day(1, 1, 2025));
        const QString path = dir + QStringLiteral("/A-Platoon.ics");
        QVERIFY(WriteICalFile(s, QLatin1Char('A'), true, path, day(1, 1, 2025), day(10, 1, 2025)).ok());
        const QByteArray before = TestSupport::readFile(path);
        Clock::setFixed(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
        QVERIFY(WriteICalFile(s, QLatin1Char('A'), true, path, day(1, 1, 2025), day(10, 1, 2025)).ok());
        QByteArray after = TestSupport::readFile(path);
        QVERIFY(after != before);
        // A has duty on 1, 3, 5, 7 and 9 January, so five events carry the new stamp. Putting the
        // old stamp back must then restore the first file byte for byte.
        QCOMPARE(after.count("DTSTAMP:20260102T030405\r\n"), 5);
        after.replace("DTSTAMP:20260102T030405", "DTSTAMP:20250615T130405");
        QCOMPARE(after, before);
    }

    // A file that cannot be created names itself and the reason; nothing is left behind.
    void missingFolderFails()
    {
        const ShiftSchedule s = makeSchedule(QStringLiteral("A"), day(1, 1, 2025));
        const QString path = dir + QStringLiteral("/no such folder/A-Platoon.csv");
        const WriteResult r = WriteCsvFile(s, QLatin1Char('A'), true, path, day(1, 1, 2025), day(2, 1, 2025));
        QCOMPARE(r.status, WriteResult::Status::Failed);
        QVERIFY2(r.error.contains(path), qPrintable(r.error));
        // The path alone would satisfy the check above, so the message has to be longer than the
        // path by more than 16 characters.
        QVERIFY2(r.error.size() > path.size() + 16, qPrintable(r.error)); // carries a reason
        QVERIFY(!QFile::exists(path));
    }

    void readOnlyFileIsNotReplaced()
    {
        const ShiftSchedule s = makeSchedule(QStringLiteral("A"), day(1, 1, 2025));
        const QString path = dir + QStringLiteral("/A-Platoon.ics");
        {
            // The block closes the file, which flushes "kept" to disk before the permissions
            // change.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("kept");
        }
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        const WriteResult r = WriteICalFile(s, QLatin1Char('A'), true, path, day(1, 1, 2025), day(2, 1, 2025));
        // Write permission is restored before the checks, since a failing check returns at once
        // and would leave a read-only file in the scratch folder.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(r.status, WriteResult::Status::Failed);
        QVERIFY2(r.error.contains(QLatin1String("read-only")), qPrintable(r.error));
        QCOMPARE(TestSupport::readFile(path), QByteArray("kept"));
    }

    // Progress reports each new year; a cancel leaves the earlier file as it was.
    void progressAndCancel()
    {
        const ShiftSchedule s = makeSchedule(QStringLiteral("AB"), day(1, 1, 2000));
        const QString path = dir + QStringLiteral("/A-Platoon.csv");
        QList<int> years;
        // The callback returns true to continue and false to cancel. It is called for the first
        // year and for each later one the range enters, so 2003 is reported although the range
        // ends on 2 January.
        auto record = [&](StDate d) {
            years << StDateToDMY(d).year;
            return true;
        };
        QVERIFY(WriteCsvFile(s, QLatin1Char('A'), true, path, day(15, 6, 2000), day(2, 1, 2003), record).ok());
        QCOMPARE(years, (QList<int>{2000, 2001, 2002, 2003}));
        const QByteArray complete = TestSupport::readFile(path);

        auto cancelIn2002 = [](StDate d) { return StDateToDMY(d).year < 2002; };
        // This range starts on 1 January 2000, not 15 June as before, so any part of the cancelled
        // output reaching the file would show up as a difference.
        const WriteResult r = WriteCsvFile(s, QLatin1Char('A'), true, path, day(1, 1, 2000), day(31, 12, 2010),
                                           cancelIn2002);
        QCOMPARE(r.status, WriteResult::Status::Cancelled);
        QCOMPARE(TestSupport::readFile(path), complete);
        // The file list also proves that a cancelled write leaves no temporary file beside the
        // target.
        QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList{QStringLiteral("A-Platoon.csv")});
    }
};

// The moc include that follows is needed because a class with Q_OBJECT is defined in this source
// file and not in a header.
TK_TEST_CLASS(WriterTests)
#include "tst_writers.moc"
