#include "TestSupport.h"
#include "core/ICalWriter.h"

#include <QTest>

using namespace Core;

namespace {

QByteArray bytes(const std::string &s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }

std::string_view view(const QByteArray &b) { return std::string_view(b.constData(), static_cast<size_t>(b.size())); }

// U+1F692, four octets.
const QByteArray kEngine = "\xF0\x9F\x9A\x92";

} // namespace

class ICalWriterTests : public QObject {
    Q_OBJECT
private slots:
    // Whole content lines as the writer puts them out: every byte, CR LF after
    // each physical line, 75 octets at most, never inside a character.
    void lines_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("text"); // escaped TEXT value
        QTest::addColumn<QByteArray>("expected");
        const QByteArray a66(66, 'a'); // "SUMMARY:" and 66 octets: 74 in all
        QTest::newRow("short") << QByteArray("SUMMARY") << QStringLiteral("A-Plt") << QByteArray("SUMMARY:A-Plt\r\n");
        QTest::newRow("empty value") << QByteArray("X-WR-CALDESC") << QString() << QByteArray("X-WR-CALDESC:\r\n");
        QTest::newRow("exactly 75 octets") << QByteArray("SUMMARY") << QString::fromLatin1(a66 + "b")
                                           << QByteArray("SUMMARY:" + a66 + "b\r\n");
        QTest::newRow("76 octets") << QByteArray("SUMMARY") << QString::fromLatin1(a66 + "bc")
                                   << QByteArray("SUMMARY:" + a66 + "b\r\n c\r\n");
        // Four octets at 74..77: the whole character goes to the next line.
        QTest::newRow("four-octet character across the fold")
            << QByteArray("SUMMARY") << QString::fromUtf8(QByteArray(65, 'a') + kEngine + "z")
            << QByteArray("SUMMARY:" + QByteArray(65, 'a') + "\r\n " + kEngine + "z\r\n");
        // Four octets at 72..75 end the first line exactly.
        QTest::newRow("four-octet character ending the line")
            << QByteArray("SUMMARY") << QString::fromUtf8(QByteArray(63, 'a') + kEngine + "z")
            << QByteArray("SUMMARY:" + QByteArray(63, 'a') + kEngine + "\r\n z\r\n");
        // A continuation line holds a space and 74 octets: the character at
        // its octets 74..77 moves on too.
        QTest::newRow("four-octet character across the second fold")
            << QByteArray("SUMMARY") << QString::fromUtf8(QByteArray(67 + 72, 'a') + kEngine)
            << QByteArray("SUMMARY:" + QByteArray(67, 'a') + "\r\n " + QByteArray(72, 'a') + "\r\n " + kEngine
                          + "\r\n");
        QTest::newRow("only four-octet characters")
            << QByteArray("SUMMARY") << QString::fromUtf8(kEngine.repeated(20))
            << QByteArray("SUMMARY:" + kEngine.repeated(16) + "\r\n " + kEngine.repeated(4) + "\r\n");
        QTest::newRow("escaped delimiters") << QByteArray("SUMMARY") << QStringLiteral("a,b;c\\d \"q\" :e")
                                            << QByteArray("SUMMARY:a\\,b\\;c\\\\d \"q\" :e\r\n");
        QTest::newRow("line breaks") << QByteArray("DESCRIPTION") << QStringLiteral("one\r\ntwo\nthree\rfour")
                                     << QByteArray("DESCRIPTION:one\\ntwo\\nthree\\nfour\r\n");
        // An escape pair is two octets and may be split by a fold like any
        // other ASCII: unfolding joins it again.
        QTest::newRow("escape at the fold") << QByteArray("SUMMARY") << QString::fromLatin1(QByteArray(66, 'a') + ",")
                                            << QByteArray("SUMMARY:" + QByteArray(66, 'a') + "\\\r\n ,\r\n");
        QTest::newRow("accents") << QByteArray("X-WR-CALNAME") << QString::fromUtf8("Wache Süd, Zug 2")
                                 << QByteArray("X-WR-CALNAME:Wache S\xC3\xBC" "d\\, Zug 2\r\n");
    }
    void lines()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        ICal::Writer w;
        w.text(view(name), text);
        QCOMPARE(w.bytes(), expected);
        // Every physical line within 75 octets before its CR LF.
        for (const QByteArray &line : w.bytes().split('\n')) {
            if (!line.isEmpty())
                QVERIFY2(line.endsWith('\r') && line.size() - 1 <= 75, line.constData());
        }
    }

    // The other kinds of property, byte for byte.
    void properties()
    {
        ICal::Writer w;
        w.begin("VCALENDAR");
        w.property("REFRESH-INTERVAL", {{"VALUE", "DURATION"}}, "P1D");
        w.property("ATTACH", {{"FMTTYPE", "text/plain"}, {"X-LABEL", "a:b;c"}}, "x");
        w.date("DTSTART", DMYToStDate(29, 2, 2028, 0));
        w.date("DTEND", MaxStDate + 1); // the end of the last supported day
        w.date("DTSTART", MinStDate);
        // 01:04:05 two hours ahead of UTC is 23:04:05 UTC the day before.
        w.utcDateTime("DTSTAMP", QDateTime(QDate(2025, 6, 15), QTime(1, 4, 5, 678), Qt::OffsetFromUTC, 7200));
        w.end("VCALENDAR");
        QCOMPARE(w.bytes(), QByteArray("BEGIN:VCALENDAR\r\n"
                                       "REFRESH-INTERVAL;VALUE=DURATION:P1D\r\n"
                                       "ATTACH;FMTTYPE=text/plain;X-LABEL=\"a:b;c\":x\r\n"
                                       "DTSTART;VALUE=DATE:20280229\r\n"
                                       "DTEND;VALUE=DATE:40000101\r\n"
                                       "DTSTART;VALUE=DATE:16000101\r\n"
                                       "DTSTAMP:20250614T230405Z\r\n"
                                       "END:VCALENDAR\r\n"));
        QCOMPARE(ICal::ProductId(), QStringLiteral("-//Bramholt//Tarnwick " TK_SUITE_VERSION "//EN"));
    }

    // Through a sink: the pieces put together are the text written whole,
    // each piece but the last at least a block, and a sink that refuses
    // stops the writing for good.
    void streaming()
    {
        const auto write = [](ICal::Writer &w) {
            for (int i = 0; i < 200; ++i) {
                w.begin("VEVENT");
                w.text("SUMMARY", QStringLiteral("Event %1, long enough to need a fold somewhere after its start").arg(i));
                w.end("VEVENT");
                if (!w.flushIfFull())
                    return false;
            }
            return w.finish();
        };
        ICal::Writer whole;
        QVERIFY(write(whole));
        QList<QByteArray> pieces;
        ICal::Writer streamed(
            [&pieces](const char *data, size_t size) {
                pieces << QByteArray(data, static_cast<qsizetype>(size));
                return true;
            },
            1024);
        QVERIFY(write(streamed));
        QVERIFY(pieces.size() > 5);
        for (qsizetype i = 0; i + 1 < pieces.size(); ++i)
            QVERIFY(pieces[i].size() >= 1024);
        QCOMPARE(pieces.join(), whole.bytes());

        int calls = 0;
        ICal::Writer refused(
            [&calls](const char *, size_t) {
                ++calls;
                return false;
            },
            1024);
        QVERIFY(!write(refused));
        QVERIFY(!refused.ok());
        QVERIFY(!refused.finish());
        QCOMPARE(calls, 1);
    }

    void foldedLineOfBytesThatAreNotUtf8()
    {
        // Continuation octets without a lead byte: cut at the limit rather than loop.
        std::string out;
        const QByteArray junk(80, '\x80');
        ICal::AppendFoldedLine(out, view(junk));
        QCOMPARE(bytes(out), junk.left(75) + "\r\n " + junk.mid(75) + "\r\n");
    }
};

TK_TEST_CLASS(ICalWriterTests)
#include "tst_icalwriter.moc"
