// Publishing duty days to a calendar server: the address rules, the sync
// against a scripted server for answers a real one will not give on demand,
// and the whole run against a real Radicale started for these tests.
#include "RadicaleServer.h"
#include "TestSupport.h"
#include "exporter/Keyring.h"
#include "exporter/MainForm.h"
#include "exporter/Publish.h"
#include "exporter/PublishForm.h"
#include "exporter/StandardICal.h"
#include "gui/Dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDateEdit>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QPointer>

#include <optional>

#include <libical/ical.h>

using namespace Core;

using namespace Morvane;

namespace {

ExportSchedule schedule(const QString &rotation, int platoons = 3)
{
    ExportSchedule s;
    s.Schedule.NumberOfPlatoons = platoons;
    s.Schedule.ShiftRotation = rotation;
    s.Schedule.DaysInRotation = static_cast<int>(rotation.size());
    s.Schedule.StartDate = DMYToStDate(1, 1, 2025, 0);
    s.Schedule.LetterSet = PlatoonLetterSet::LetterPlatoons;
    s.LetterSet = PlatoonLetterSet::LetterPlatoons;
    s.Title = QStringLiteral("Station 4");
    return s;
}

StDate day(int y, int m, int d) { return DMYToStDate(d, m, y, 0); }

// The days of `code` in Jan..Mar 2025 for a rotation started on 1 January,
// counted out on calendar dates rather than through the duty lookup.
QStringList expectedDays(const QString &rotation, QChar code, const QDate &from, const QDate &to)
{
    QStringList days;
    const QDate start(2025, 1, 1);
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        if (rotation[static_cast<int>(start.daysTo(d) % rotation.size())] == code)
            days << d.toString(QStringLiteral("yyyyMMdd"));
    }
    return days;
}

struct ReadEvent {
    QString uid;
    QString start;   // YYYYMMDD
    QString end;
    QString summary;
};

// One resource read back with libical: exactly one event expected.
ReadEvent readEvent(const QByteArray &text)
{
    ReadEvent e;
    icalcomponent *root = icalparser_parse_string(text.constData());
    if (!root)
        return e;
    icalcomponent *ev = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT);
    if (ev && !icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT)) {
        e.uid = QString::fromUtf8(icalcomponent_get_uid(ev));
        e.start = QString::fromLatin1(icaltime_as_ical_string(icalcomponent_get_dtstart(ev)));
        e.end = QString::fromLatin1(icaltime_as_ical_string(icalcomponent_get_dtend(ev)));
        e.summary = QString::fromUtf8(icalcomponent_get_summary(ev));
    }
    icalcomponent_free(root);
    return e;
}

// Start days of every event of ours in a collection, sorted; uid -> start in `uids`.
// Resources named in `skip` (another station's) are left out.
QStringList startsOf(const QHash<QString, QByteArray> &events, QHash<QString, QString> *uids = nullptr,
                     const QString &skip = QString())
{
    QStringList starts;
    for (auto it = events.begin(); it != events.end(); ++it) {
        const ReadEvent e = readEvent(it.value());
        if (!e.uid.startsWith(QLatin1String("tarnwick-")) || it.key() == skip)
            continue;
        starts << e.start;
        if (uids)
            uids->insert(e.uid, e.start);
    }
    starts.sort();
    return starts;
}

QByteArray foreignEvent(const QString &uid, const QString &date, const QString &summary)
{
    return QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Somebody//Phone//EN\r\nBEGIN:VEVENT\r\n"
                          "UID:%1\r\nDTSTAMP:20250101T000000Z\r\nDTSTART;VALUE=DATE:%2\r\nSUMMARY:%3\r\n"
                          "END:VEVENT\r\nEND:VCALENDAR\r\n")
        .arg(uid, date, summary)
        .toUtf8();
}

PublishRequest request(const QString &url, const QString &password = QLatin1String(RadicaleServer::Password))
{
    PublishRequest r;
    r.Url = url;
    r.User = QLatin1String(RadicaleServer::User);
    r.Password = password;
    r.First = day(2025, 1, 1);
    r.Last = day(2025, 3, 31);
    r.Options.retryDelayMs = 50;
    return r;
}

// One request as a scripted server saw it.
struct SeenRequest {
    QByteArray method;
    QByteArray path;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

// Answers each request from a script: (method, path) -> raw HTTP answer; an
// empty answer leaves the request hanging (a server that stopped answering).
// A trickle answer sends its head, then `chunk` every `intervalMs` until
// `limit` bytes went out or the client closed: a server that never ends, or
// one that sends a byte now and then. Loopback only, every loop bounded.
class ScriptedServer : public QObject {
public:
    using Script = std::function<QByteArray(const QByteArray &method, const QByteArray &path, int nth)>;
    using FullScript = std::function<QByteArray(const SeenRequest &request)>;
    struct Trickle {
        QByteArray head;
        QByteArray chunk;
        int intervalMs = 1;
        qint64 limit = 0;
        int piece = 0; // > 0: `chunk` is sent once, this many bytes at a time
    };
    using TrickleScript = std::function<std::optional<Trickle>(const SeenRequest &request)>;

    explicit ScriptedServer(Script script)
        : ScriptedServer(FullScript([script, this](const SeenRequest &r) {
              return script(r.method, r.path, static_cast<int>(requests.size()));
          }))
    {
    }
    explicit ScriptedServer(FullScript script, TrickleScript trickle = {})
        : m_script(std::move(script)), m_trickle(std::move(trickle))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                ++connections;
                connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
            }
        });
    }
    QString url(const QString &path, const QString &scheme = QStringLiteral("http")) const
    {
        return QStringLiteral("%1://127.0.0.1:%2/%3").arg(scheme).arg(m_server.serverPort()).arg(path);
    }
    QList<QByteArray> requests; // "METHOD path"
    int connections = 0;        // opened by the client
    qint64 trickled = 0;        // bytes sent by trickle answers

private:
    void serve(QTcpSocket *s)
    {
        QByteArray &buf = m_buffers[s];
        buf += s->readAll();
        if (buf.startsWith('\x16')) {
            // A TLS greeting: a plain HTTP server answers it as the garbage it is to it.
            s->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            s->disconnectFromHost();
            buf.clear();
            return;
        }
        for (;;) {
            const qsizetype end = buf.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = buf.left(end);
            SeenRequest r;
            qsizetype length = 0;
            for (const QByteArray &line : head.split('\n')) {
                const qsizetype colon = line.indexOf(':');
                if (colon > 0)
                    r.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
            }
            length = r.headers.value("content-length").toLongLong();
            if (buf.size() < end + 4 + length)
                return;
            r.body = buf.mid(end + 4, length);
            buf.remove(0, end + 4 + length);
            const QList<QByteArray> first = head.left(head.indexOf('\r')).split(' ');
            r.method = first.value(0);
            r.path = first.value(1);
            requests << r.method + ' ' + r.path;
            if (m_trickle) {
                if (const std::optional<Trickle> t = m_trickle(r)) {
                    startTrickle(s, *t);
                    continue;
                }
            }
            const QByteArray answer = m_script(r);
            if (!answer.isEmpty())
                s->write(answer);
        }
    }

    void startTrickle(QTcpSocket *s, const Trickle &t)
    {
        s->write(t.head);
        auto *timer = new QTimer(s);
        QPointer<QTcpSocket> socket(s);
        auto sent = std::make_shared<qint64>(0);
        connect(timer, &QTimer::timeout, this, [this, timer, socket, t, sent] {
            if (!socket || socket->state() != QAbstractSocket::ConnectedState || *sent >= t.limit) {
                timer->stop();
                return;
            }
            if (socket->bytesToWrite() > 4 * t.chunk.size() + 65536)
                return; // the client is not reading: wait rather than pile up here
            const QByteArray part = t.piece > 0 ? t.chunk.mid(*sent, t.piece) : t.chunk;
            if (part.isEmpty()) {
                timer->stop();
                return;
            }
            socket->write(part);
            *sent += part.size();
            trickled += part.size();
        });
        timer->start(t.intervalMs);
    }

    FullScript m_script;
    TrickleScript m_trickle;
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

QByteArray answer(int status, const QByteArray &reason, const QByteArray &body = {},
                  const QByteArray &extraHeaders = {})
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nContent-Length: " +
        QByteArray::number(body.size()) + "\r\nContent-Type: application/xml\r\n" + extraHeaders + "\r\n" + body;
}

CalDavResource resource(const QString &name, const QString &label, const QByteArray &ics)
{
    CalDavResource r;
    r.name = name;
    r.label = label;
    r.ics = ics;
    return r;
}

const QByteArray kEmptyListing = "<?xml version=\"1.0\"?><multistatus xmlns=\"DAV:\"></multistatus>";

// A calendar collection held in memory that answers as a CalDAV server does,
// with the habits some servers have: names of their own, no version tags in
// the listing, another machine writing at the same moment.
struct FakeCalendar {
    QByteArray collection = "/alice/A-Plt/";
    struct Item {
        QByteArray etag;
        QByteArray data;
    };
    QMap<QByteArray, Item> items; // resource name -> item
    bool namesByUid = false;      // keeps what is put under its UID, without ".ics"
    bool etagsInListing = true;
    bool etagOnGet = true;
    bool othersCreateFirst = false; // every create finds the name just written by someone else
    QByteArray othersText;          // what they wrote (empty: the same as the create)
    bool deleteAnswers404 = false;  // removes, but says it was not there
    int nextTag = 1;
    int puts = 0;

    static QByteArray uidIn(const QByteArray &text)
    {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("\\nUID:([^\\r\\n]+)")).match(QString::fromUtf8(text));
        return m.captured(1).toUtf8();
    }
    QByteArray store(const QByteArray &name, const QByteArray &data)
    {
        const QByteArray tag = "\"t" + QByteArray::number(nextTag++) + '"';
        items.insert(name, {tag, data});
        return tag;
    }
    QByteArray handle(const SeenRequest &r)
    {
        if (!r.path.startsWith(collection))
            return answer(404, "Not Found");
        const QByteArray name = r.path.mid(collection.size());
        if (r.method == "REPORT" && name.isEmpty()) {
            QByteArray xml = "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\" "
                             "xmlns:C=\"urn:ietf:params:xml:ns:caldav\">";
            for (auto it = items.begin(); it != items.end(); ++it) {
                QByteArray data = it->data;
                data.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;");
                xml += "<D:response><D:href>" + collection + it.key() + "</D:href><D:propstat><D:prop>" +
                    (etagsInListing ? "<D:getetag>" + it->etag + "</D:getetag>" : QByteArray()) +
                    "<C:calendar-data>" + data + "</C:calendar-data></D:prop>"
                    "<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>\n";
            }
            return answer(207, "Multi-Status", xml + "</D:multistatus>\n");
        }
        if (r.method == "PUT") {
            ++puts;
            const QByteArray where = namesByUid ? uidIn(r.body) : name;
            const bool creating = r.headers.value("if-none-match") == "*";
            if (creating && othersCreateFirst && !items.contains(where))
                store(where, othersText.isEmpty() ? r.body : othersText);
            if (creating && items.contains(where))
                return answer(412, "Precondition Failed");
            if (r.headers.contains("if-match") && items.value(where).etag != r.headers.value("if-match"))
                return answer(412, "Precondition Failed");
            const bool existed = items.contains(where);
            const QByteArray tag = store(where, r.body);
            return answer(existed ? 204 : 201, existed ? "No Content" : "Created", {}, "ETag: " + tag + "\r\n");
        }
        if (r.method == "GET") {
            if (!items.contains(name))
                return answer(404, "Not Found");
            return answer(200, "OK", items.value(name).data,
                          etagOnGet ? "ETag: " + items.value(name).etag + "\r\n" : QByteArray());
        }
        if (r.method == "DELETE") {
            if (deleteAnswers404) {
                items.remove(name);
                return answer(404, "Not Found");
            }
            if (!items.contains(name))
                return answer(404, "Not Found");
            if (items.value(name).etag != r.headers.value("if-match"))
                return answer(412, "Precondition Failed");
            items.remove(name);
            return answer(204, "No Content");
        }
        if (r.method == "MKCALENDAR")
            return answer(201, "Created");
        return answer(405, "Method Not Allowed");
    }
    // The start days of the events held, sorted, and whether any UID is there twice.
    QStringList starts(bool *doubled = nullptr) const
    {
        QStringList days;
        QSet<QByteArray> uids;
        for (const Item &item : items) {
            days << readEvent(item.data).start;
            const QByteArray uid = uidIn(item.data);
            if (doubled && uids.contains(uid))
                *doubled = true;
            uids.insert(uid);
        }
        days.sort();
        return days;
    }
};

} // namespace

// ---------------------------------------------------------------- without a real server

class PublishRulesTests : public QObject {
    Q_OBJECT
private slots:
    void addresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("refusal"); // a word of the message, or empty when accepted
        QTest::newRow("https") << "https://dav.example.org/cal/alice/{platoon}/" << "";
        QTest::newRow("http loopback v4") << "http://127.0.0.1:5232/alice/a/" << "";
        QTest::newRow("http loopback v6") << "http://[::1]:5232/alice/a/" << "";
        QTest::newRow("http localhost") << "http://localhost:5232/alice/{platoon}" << "";
        QTest::newRow("http remote") << "http://dav.example.org/alice/a/" << "unencrypted";
        QTest::newRow("http lan") << "http://192.168.1.20/alice/a/" << "unencrypted";
        QTest::newRow("user in url") << "https://alice@dav.example.org/a/" << "user name or password";
        QTest::newRow("password in url") << "https://alice:Hunter2@dav.example.org/a/" << "user name or password";
        QTest::newRow("ftp") << "ftp://dav.example.org/a/" << "must start with https://";
        QTest::newRow("no host") << "https:///a/" << "must start with https://";
        QTest::newRow("empty") << "" << "Give the address";
    }
    void addresses()
    {
        QFETCH(QString, url);
        QFETCH(QString, refusal);
        const QString message = CheckPublishUrl(url);
        if (refusal.isEmpty())
            QVERIFY2(message.isEmpty(), qPrintable(message));
        else
            QVERIFY2(message.contains(refusal), qPrintable(message));
        // A refusal never repeats a password it was given.
        QVERIFY(!message.contains(QLatin1String("Hunter2")));
    }

    void placeholderBecomesOneCollectionPerPlatoon()
    {
        QCOMPARE(PlatoonCollectionUrl(QStringLiteral("https://h/cal/alice/{platoon}"), QStringLiteral("A-Plt")),
                 QUrl(QStringLiteral("https://h/cal/alice/A-Plt/")));
        QCOMPARE(PlatoonCollectionUrl(QStringLiteral("https://h/cal/{platoon}/x/"), QStringLiteral("Plt 1")),
                 QUrl(QStringLiteral("https://h/cal/Plt%201/x/")));
        QCOMPARE(PlatoonCollectionUrl(QStringLiteral("https://h/shared"), QStringLiteral("Green")),
                 QUrl(QStringLiteral("https://h/shared/")));
    }

    // Server answers that a real server gives only when something is wrong.
    void faults_data()
    {
        QTest::addColumn<QByteArray>("listing");  // answer to the REPORT
        QTest::addColumn<QByteArray>("put");      // answer to every PUT ("" = none)
        QTest::addColumn<int>("putFailures");     // how many PUTs get `put` before 201
        QTest::addColumn<int>("status");          // CalDavReport::Status
        QTest::addColumn<QString>("message");     // must appear in the message
        QTest::addColumn<int>("requests");        // requests the server saw

        const QByteArray created = answer(201, "Created");
        QTest::newRow("garbage XML") << answer(207, "Multi-Status", "<multistatus xmlns=\"DAV:\"><response><href>")
                                     << created << 0 << int(CalDavReport::Status::Failed)
                                     << "the calendar listing: the answer is not readable XML" << 1;
        QTest::newRow("HTML instead of XML") << answer(207, "Multi-Status", "<html><body>Login</body></html>")
                                             << created << 0 << int(CalDavReport::Status::Failed)
                                             << "not a DAV multistatus" << 1;
        QTest::newRow("listing 503 stays") << answer(503, "Service Unavailable") << created << 0
                                           << int(CalDavReport::Status::Failed)
                                           << "the calendar listing: 503 Service Unavailable (3 attempts)" << 3;
        QTest::newRow("507 full") << answer(207, "Multi-Status", kEmptyListing)
                                  << answer(507, "Insufficient Storage") << 99 << int(CalDavReport::Status::Failed)
                                  << ": 507 Insufficient Storage" << 1 + 1; // not retried
        QTest::newRow("500 once, then fine") << answer(207, "Multi-Status", kEmptyListing)
                                             << answer(500, "Internal Server Error") << 1
                                             << int(CalDavReport::Status::Done) << "" << 1 + 3 + 1;
        QTest::newRow("put 502 stays") << answer(207, "Multi-Status", kEmptyListing) << answer(502, "Bad Gateway")
                                       << 99 << int(CalDavReport::Status::Failed)
                                       << ": 502 Bad Gateway (3 attempts); the publish stopped" << 1 + 3;
        QTest::newRow("no answer") << answer(207, "Multi-Status", kEmptyListing) << QByteArray() << 99
                                   << int(CalDavReport::Status::Failed) << ": no answer within 0.3 s" << 1 + 3;
        QTest::newRow("redirect") << answer(301, "Moved Permanently", {}, "Location: https://elsewhere.example/x/\r\n")
                                  << created << 0 << int(CalDavReport::Status::Failed)
                                  << "sends the calendar elsewhere (https://elsewhere.example/x/)" << 1;
        QTest::newRow("relative redirect") << answer(308, "Permanent Redirect", {}, "Location: /calendars/alice/a/\r\n")
                                           << created << 0 << int(CalDavReport::Status::Failed)
                                           << "sends the calendar elsewhere (http://127.0.0.1:" << 1;
    }
    void faults()
    {
        QFETCH(QByteArray, listing);
        QFETCH(QByteArray, put);
        QFETCH(int, putFailures);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(int, requests);
        int puts = 0;
        ScriptedServer server([&](const QByteArray &method, const QByteArray &, int) {
            if (method == "REPORT")
                return listing;
            return ++puts <= putFailures ? put : answer(201, "Created");
        });
        QList<CalDavResource> wanted;
        for (int d : {1, 4, 7})
            wanted << resource(QStringLiteral("d%1.ics").arg(d), QStringLiteral("2025-01-%1").arg(d, 2, 10, QLatin1Char('0')),
                                     foreignEvent(QStringLiteral("d%1").arg(d), QStringLiteral("202501%1").arg(d, 2, 10, QLatin1Char('0')),
                                                  QStringLiteral("A-Plt")));
        CalDavTarget target;
        target.collection = QUrl(server.url(QStringLiteral("alice/A-Plt/")));
        CalDavOptions options;
        options.parallel = 1; // one at a time, so the request count is exact
        options.timeoutMs = 300;
        options.retryDelayMs = 10;
        QNetworkAccessManager network;
        const CalDavReport report = SyncCollection(network, target, wanted, {}, options);
        QCOMPARE(int(report.status), status);
        QVERIFY2(report.message.contains(message), qPrintable(report.message));
        if (listing.contains("Location: /"))
            QVERIFY2(report.message.contains(QLatin1String("/calendars/alice/a/); give that address instead.")),
                     qPrintable(report.message));
        if (status != int(CalDavReport::Status::Done)) {
            // Nothing is counted as written that the server did not confirm,
            // and a failure on a day names that day.
            QCOMPARE(report.created, 0);
            if (!listing.contains("503") && listing.startsWith("HTTP/1.1 207") && listing.contains("</multistatus>"))
                QVERIFY2(report.message.startsWith(QLatin1String("2025-01-01")), qPrintable(report.message));
        } else {
            QCOMPARE(report.created, 3);
        }
        QCOMPARE(server.requests.size(), requests);
    }

    // Many writes go over a few connections that stay open (the pool of the
    // network access manager), several at once: a server that keeps
    // connections alive sees no new connection per request.
    void writesShareKeptConnections()
    {
        ScriptedServer server([](const QByteArray &method, const QByteArray &, int) {
            return method == "REPORT" ? answer(207, "Multi-Status", kEmptyListing)
                                      : answer(201, "Created", {}, "ETag: \"e\"\r\n");
        });
        QList<CalDavResource> wanted;
        for (int d = 1; d <= 60; ++d)
            wanted << resource(QStringLiteral("d%1.ics").arg(d), QStringLiteral("day %1").arg(d),
                                     foreignEvent(QStringLiteral("d%1").arg(d),
                                                  QDate(2025, 1, 1).addDays(d - 1).toString(QStringLiteral("yyyyMMdd")),
                                                  QStringLiteral("A-Plt")));
        CalDavTarget target;
        target.collection = QUrl(server.url(QStringLiteral("alice/A-Plt/")));
        CalDavOptions options; // as shipped: six at once
        QNetworkAccessManager network;
        const CalDavReport report = SyncCollection(network, target, wanted, {}, options);
        QVERIFY2(report.status == CalDavReport::Status::Done, qPrintable(report.message));
        QCOMPARE(report.created, 60);
        QCOMPARE(server.requests.size(), 61); // the listing and one PUT a day
        QVERIFY2(server.connections >= 2 && server.connections <= options.parallel,
                 qPrintable(QStringLiteral("%1 connections").arg(server.connections)));
    }

    // Servers that never end an answer, or end it one byte at a time: each
    // request is cut at its bound, with a message that says which.
    void hostileAnswers_data()
    {
        QTest::addColumn<QByteArray>("method");   // the request answered by the trickle
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("chunk");
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<QString>("message");

        const QByteArray listingHead = "HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\n"
                                       "Connection: close\r\n\r\n<multistatus xmlns=\"DAV:\">";
        QByteArray responses;
        for (int i = 0; i < 200; ++i)
            responses += "<response><href>/alice/A-Plt/x" + QByteArray::number(i) + ".ics</href></response>";
        QTest::newRow("endless listing") << QByteArray("REPORT") << listingHead << responses << 1
                                         << "the calendar listing: the server's answer passed 1 MB, more than a "
                                            "calendar of this range can hold";
        QTest::newRow("one endless element") << QByteArray("REPORT") << listingHead + "<response><href>"
                                             << QByteArray(8192, 'x') << 1
                                             << "the calendar listing: the server's answer passed 1 MB";
        QTest::newRow("endless answer to a write")
            << QByteArray("PUT")
            << QByteArray("HTTP/1.1 201 Created\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n")
            << QByteArray(8192, 'y') << 1 << "2025-01-01: the server's answer passed 64 KB, more than an answer to one request";
        QTest::newRow("listing a byte at a time")
            << QByteArray("REPORT") << listingHead << QByteArray(" ") << 40
            << "the calendar listing: the server sent no whole answer within 1 s; the publish stopped.";
    }
    void hostileAnswers()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, chunk);
        QFETCH(int, intervalMs);
        QFETCH(QString, message);
        ScriptedServer server(
            [](const SeenRequest &r) {
                return r.method == "REPORT" ? answer(207, "Multi-Status", kEmptyListing) : answer(201, "Created");
            },
            [&](const SeenRequest &r) -> std::optional<ScriptedServer::Trickle> {
                if (r.method != method)
                    return std::nullopt;
                return ScriptedServer::Trickle{head, chunk, intervalMs, 256LL << 20};
            });
        QList<CalDavResource> wanted;
        wanted << resource(QStringLiteral("d1.ics"), QStringLiteral("2025-01-01"),
                                 foreignEvent(QStringLiteral("d1"), QStringLiteral("20250101"), QStringLiteral("A-Plt")));
        CalDavTarget target;
        target.collection = QUrl(server.url(QStringLiteral("alice/A-Plt/")));
        CalDavOptions options;
        options.parallel = 1;
        options.timeoutMs = 500; // a byte every 40 ms keeps an idle time-out from ever firing
        options.deadlineMs = 1000;
        options.maxListingBytes = 1 << 20;
        options.maxAnswerBytes = 64 << 10;
        QNetworkAccessManager network;
        const CalDavReport report = SyncCollection(network, target, wanted, {}, options);
        QCOMPARE(int(report.status), int(CalDavReport::Status::Failed));
        QVERIFY2(report.message.contains(message), qPrintable(report.message));
        QCOMPARE(report.created, 0);
        // The client stopped reading soon after its bound, not at the server's.
        QVERIFY2(server.trickled < (8 << 20), qPrintable(QString::number(server.trickled)));
    }

    // Cancel works while the listing is still coming, before anything is planned.
    void cancelWhileListing()
    {
        ScriptedServer server([](const SeenRequest &) { return QByteArray(); },
                              [](const SeenRequest &) -> std::optional<ScriptedServer::Trickle> {
                                  return ScriptedServer::Trickle{"HTTP/1.1 207 Multi-Status\r\n\r\n<multistatus ",
                                                                 " ", 50, 1000};
                              });
        CalDavTarget target;
        target.collection = QUrl(server.url(QStringLiteral("alice/A-Plt/")));
        CalDavOptions options;
        options.progressIntervalMs = 20;
        int calls = 0;
        bool sawListed = false;
        QNetworkAccessManager network;
        const CalDavReport report = SyncCollection(network, target, {}, {}, options, [&](const CalDavProgress &p) {
            sawListed = sawListed || p.listed;
            return ++calls < 5;
        });
        QCOMPARE(int(report.status), int(CalDavReport::Status::Cancelled));
        QCOMPARE(calls, 5);
        QVERIFY(!sawListed);
        QCOMPARE(server.requests.size(), 1);
    }

    // Writes already sent when the user cancels are waited for: what the
    // server acknowledged is what the report counts.
    void cancelCountsWhatTheServerAcknowledged()
    {
        int puts = 0;
        ScriptedServer server([&](const SeenRequest &r) {
            if (r.method == "REPORT")
                return answer(207, "Multi-Status", kEmptyListing);
            ++puts;
            return answer(201, "Created");
        });
        QList<CalDavResource> wanted;
        for (int d = 1; d <= 40; ++d)
            wanted << resource(QStringLiteral("d%1.ics").arg(d), QStringLiteral("day %1").arg(d),
                                     foreignEvent(QStringLiteral("d%1").arg(d),
                                                  QDate(2025, 1, 1).addDays(d - 1).toString(QStringLiteral("yyyyMMdd")),
                                                  QStringLiteral("A-Plt")));
        CalDavTarget target;
        target.collection = QUrl(server.url(QStringLiteral("alice/A-Plt/")));
        QNetworkAccessManager network;
        const CalDavReport report =
            SyncCollection(network, target, wanted, {}, {}, [](const CalDavProgress &p) { return p.done < 3; });
        QCOMPARE(int(report.status), int(CalDavReport::Status::Cancelled));
        QVERIFY2(puts > 3 && puts < 40, qPrintable(QString::number(puts)));
        QCOMPARE(report.created, puts);
    }

    // Making the calendar: a missing parent folder gets a hint; a calendar
    // another machine made a moment ago is listed again and used.
    void creatingTheCalendar_data()
    {
        QTest::addColumn<int>("mkcalendar");
        QTest::addColumn<bool>("thereOnSecondLook");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("parent missing") << 409 << false << int(CalDavReport::Status::Failed)
                                        << "creating the calendar: 409 Conflict: the folder that should hold it does "
                                           "not exist on the server; check the address";
        QTest::newRow("made a moment ago (409)") << 409 << true << int(CalDavReport::Status::Done) << "";
        QTest::newRow("made a moment ago (405)") << 405 << true << int(CalDavReport::Status::Done) << "";
    }
    void creatingTheCalendar()
    {
        QFETCH(int, mkcalendar);
        QFETCH(bool, thereOnSecondLook);
        QFETCH(int, status);
        QFETCH(QString, message);
        int reports = 0;
        ScriptedServer server([&](const SeenRequest &r) {
            if (r.method == "REPORT")
                return ++reports > 1 && thereOnSecondLook ? answer(207, "Multi-Status", kEmptyListing)
                                                          : answer(404, "Not Found");
            if (r.method == "MKCALENDAR")
                return answer(mkcalendar, mkcalendar == 409 ? "Conflict" : "Method Not Allowed");
            return answer(201, "Created");
        });
        QList<CalDavResource> wanted{resource(QStringLiteral("d1.ics"), QStringLiteral("2025-01-01"),
                                                    foreignEvent(QStringLiteral("d1"), QStringLiteral("20250101"),
                                                                 QStringLiteral("A-Plt")))};
        CalDavTarget target;
        target.collection = QUrl(server.url(QStringLiteral("alice/A-Plt/")));
        QNetworkAccessManager network;
        const CalDavReport report = SyncCollection(network, target, wanted, {}, {});
        QCOMPARE(int(report.status), status);
        QVERIFY2(report.message.contains(message), qPrintable(report.message));
        QCOMPARE(report.created, thereOnSecondLook ? 1 : 0);
        QCOMPARE(reports, 2); // listed again once, never more
    }

    // https:// to a server that speaks plain HTTP on that port.
    void httpsToPlainServer()
    {
        ScriptedServer server([](const SeenRequest &) { return answer(400, "Bad Request"); });
        CalDavTarget target;
        target.collection = QUrl(server.url(QStringLiteral("alice/A-Plt/"), QStringLiteral("https")));
        QNetworkAccessManager network;
        const CalDavReport report = SyncCollection(network, target, {}, {}, {});
        QCOMPARE(int(report.status), int(CalDavReport::Status::Failed));
        QVERIFY2(report.message.contains(QLatin1String("does not speak TLS at this address")),
                 qPrintable(report.message));
    }

    // Servers that differ from the usual: items named by their UID alone,
    // listings without version tags, DELETE answered 404. Each publish leaves
    // exactly the duty days, none twice, and says so only when it is so.
    void serverHabits_data()
    {
        QTest::addColumn<bool>("namesByUid");
        QTest::addColumn<bool>("etagsInListing");
        QTest::addColumn<bool>("etagOnGet");
        QTest::addColumn<bool>("deleteAnswers404");
        QTest::addColumn<int>("piece"); // > 0: the listing comes this many bytes at a time
        QTest::newRow("usual") << false << true << true << false << 0;
        QTest::newRow("names by UID") << true << true << true << false << 0;
        QTest::newRow("listing without version tags") << false << false << true << false << 0;
        QTest::newRow("names by UID, no tags in the listing") << true << false << true << false << 0;
        QTest::newRow("delete answered 404") << false << true << true << true << 0;
        QTest::newRow("no version tags anywhere") << false << false << false << false << 0;
        QTest::newRow("listing in pieces of 7 bytes") << false << true << true << false << 7;
        QTest::newRow("listing in pieces of 1000 bytes") << true << true << true << false << 1000;
    }
    void serverHabits()
    {
        QFETCH(bool, namesByUid);
        QFETCH(bool, etagsInListing);
        QFETCH(bool, etagOnGet);
        QFETCH(bool, deleteAnswers404);
        QFETCH(int, piece);
        FakeCalendar calendar;
        calendar.namesByUid = namesByUid;
        calendar.etagsInListing = etagsInListing;
        calendar.etagOnGet = etagOnGet;
        calendar.deleteAnswers404 = deleteAnswers404;
        // Another program's event and another station's day stay whatever happens.
        calendar.store("dentist.ics", foreignEvent(QStringLiteral("dentist"), QStringLiteral("20250105"),
                                                   QStringLiteral("Dentist")));
        const QString otherStation = QStringLiteral("tarnwick-0123456789abcdef0123456789abcdef-A-20250104");
        calendar.store(otherStation.toUtf8(), foreignEvent(otherStation, QStringLiteral("20250104"),
                                                           QStringLiteral("A-Plt")));
        const QMap<QByteArray, FakeCalendar::Item> foreign = calendar.items;
        ScriptedServer server([&](const SeenRequest &r) { return calendar.handle(r); },
                              [&](const SeenRequest &r) -> std::optional<ScriptedServer::Trickle> {
                                  if (piece == 0 || r.method != "REPORT")
                                      return std::nullopt;
                                  const QByteArray whole = calendar.handle(r);
                                  const qsizetype body = whole.indexOf("\r\n\r\n") + 4;
                                  return ScriptedServer::Trickle{whole.left(body), whole.mid(body), 1, 1LL << 30, piece};
                              });
        PublishRequest r = request(server.url(QStringLiteral("alice/{platoon}/")));
        r.Platoons = {QLatin1Char('A')};
        r.Last = day(2025, 1, 31);
        auto ours = [&] {
            QStringList days = calendar.starts();
            days.removeOne(QStringLiteral("20250104")); // the other station's
            days.removeOne(QStringLiteral("20250105")); // the dentist
            return days;
        };

        PublishOutcome o = RunPublish(schedule(QStringLiteral("ABC")), r);
        QCOMPARE(int(o.result), int(PublishOutcome::Result::Done));
        QStringList expected = expectedDays(QStringLiteral("ABC"), QLatin1Char('A'), QDate(2025, 1, 1), QDate(2025, 1, 31));
        expected.removeOne(QStringLiteral("20250104"));
        expected.prepend(QStringLiteral("20250104")); // ours, besides the other station's
        expected.sort();
        QCOMPARE(ours(), expected);

        // Unchanged: nothing written, whatever the names.
        const int putsBefore = calendar.puts;
        o = RunPublish(schedule(QStringLiteral("ABC")), r);
        QCOMPARE(int(o.result), int(PublishOutcome::Result::Done));
        QCOMPARE(o.writes, 0);
        QCOMPARE(calendar.puts, putsBefore);

        // A rotation in which the range's first and last days (1 and 31
        // January) stop being duty days: both go, none is doubled.
        QString line;
        PublishCallbacks callbacks;
        callbacks.statusLine = [&line](int, const QString &text) { line = text; };
        o = RunPublish(schedule(QStringLiteral("BAC")), r, callbacks);
        const QStringList now = expectedDays(QStringLiteral("BAC"), QLatin1Char('A'), QDate(2025, 1, 1), QDate(2025, 1, 31));
        const QStringList was = expectedDays(QStringLiteral("ABC"), QLatin1Char('A'), QDate(2025, 1, 1), QDate(2025, 1, 31));
        const QSet<QString> nowSet(now.begin(), now.end());
        const QSet<QString> wasSet(was.begin(), was.end());
        if (!etagsInListing && !etagOnGet) {
            // Nothing can be removed safely: the days left behind are named and the run fails.
            QCOMPARE(int(o.result), int(PublishOutcome::Result::Failed));
            QVERIFY2(o.problems.size() == expectedDays(QStringLiteral("ABC"), QLatin1Char('A'), QDate(2025, 1, 1),
                                                       QDate(2025, 1, 31)).size(),
                     qPrintable(o.problems.join(QLatin1Char('\n'))));
            QVERIFY2(o.problems[0].contains(QLatin1String("left behind on the server")), qPrintable(o.problems[0]));
            return;
        }
        QVERIFY2(int(o.result) == int(PublishOutcome::Result::Done), qPrintable(o.message));
        QVERIFY(!now.contains(QStringLiteral("20250101")) && !now.contains(QStringLiteral("20250131")));
        // Every removal counts, a DELETE answered 404 included.
        QCOMPARE(line, QStringLiteral("A Platoon - Published! (%1 new, 0 changed, %2 removed, %3 unchanged)")
                           .arg((nowSet - wasSet).size())
                           .arg((wasSet - nowSet).size())
                           .arg((nowSet & wasSet).size()));
        bool doubled = false;
        calendar.starts(&doubled);
        QVERIFY(!doubled);
        QCOMPARE(ours(), now);
        for (auto it = foreign.begin(); it != foreign.end(); ++it)
            QCOMPARE(calendar.items.value(it.key()).data, it->data);
    }

    // A create refused with 412: the server may already hold exactly what
    // would be written (another machine publishing at the same moment).
    void createRefusedWhenAlreadyThere_data()
    {
        QTest::addColumn<bool>("sameText");
        QTest::addColumn<int>("result");
        QTest::newRow("the same event") << true << int(PublishOutcome::Result::Done);
        QTest::newRow("someone else's event") << false << int(PublishOutcome::Result::Conflict);
    }
    void createRefusedWhenAlreadyThere()
    {
        QFETCH(bool, sameText);
        QFETCH(int, result);
        FakeCalendar calendar;
        calendar.othersCreateFirst = true;
        if (!sameText)
            calendar.othersText = foreignEvent(QStringLiteral("x"), QStringLiteral("20250101"), QStringLiteral("Mine"));
        ScriptedServer server([&](const SeenRequest &r) { return calendar.handle(r); });
        PublishRequest r = request(server.url(QStringLiteral("alice/{platoon}/")));
        r.Platoons = {QLatin1Char('A')};
        r.Last = day(2025, 1, 10);
        const PublishOutcome o = RunPublish(schedule(QStringLiteral("ABC")), r);
        QCOMPARE(int(o.result), result);
        if (sameText) {
            QVERIFY2(o.problems.isEmpty(), qPrintable(o.problems.join(QLatin1Char('\n'))));
        } else {
            QCOMPARE(o.problems.size(), 4);
            QVERIFY2(o.problems[0].contains(QLatin1String("412 Precondition Failed")), qPrintable(o.problems[0]));
        }
    }

    // A server that dies while writes are under way: the run fails with the
    // day named, and Qt's own complaints stay off standard error.
    void serverDiesMidWrite_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("connection reset") << 0;
        QTest::newRow("answers, then closes") << 1;
        QTest::newRow("closes") << 2;
        QTest::newRow("answers too much, then resets") << 3;
    }
    void serverDiesMidWrite()
    {
        QFETCH(int, how);
        static QStringList warnings;
        warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &,
                                                                    const QString &text) { warnings << text; });
        QList<QTcpSocket *> sockets;
        {
            QTcpServer listener;
            QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
            int requestsSeen = 0;
            connect(&listener, &QTcpServer::newConnection, &listener, [&] {
                while (QTcpSocket *s = listener.nextPendingConnection()) {
                    connect(s, &QTcpSocket::readyRead, s, [&, s] {
                        const QByteArray got = s->readAll();
                        if (got.startsWith("REPORT")) {
                            s->write(answer(207, "Multi-Status", kEmptyListing));
                        } else if (got.contains(" HTTP/1.1\r\n") && ++requestsSeen >= 1) {
                            // Gone half-way through the body.
                            if (how == 1)
                                s->write("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n");
                            if (how == 3)
                                s->write("HTTP/1.1 201 Created\r\nContent-Length: 9000000\r\n\r\n" +
                                         QByteArray(2 << 20, 'z'));
                            if (how == 0 || how == 3)
                                s->abort();
                            else
                                s->disconnectFromHost();
                        }
                    });
                }
            });
            QList<CalDavResource> wanted;
            const QByteArray big = QByteArray(4 << 20, 'x');
            for (int d = 1; d <= 12; ++d)
                wanted << resource(QStringLiteral("d%1.ics").arg(d), QStringLiteral("day %1").arg(d),
                                         foreignEvent(QStringLiteral("d%1").arg(d), QStringLiteral("20250101"),
                                                      QString::fromLatin1(big)));
            CalDavTarget target;
            target.collection =
                QUrl(QStringLiteral("http://127.0.0.1:%1/alice/A-Plt/").arg(listener.serverPort()));
            CalDavOptions options;
            options.retries = 1;
            options.retryDelayMs = 10;
            QNetworkAccessManager network;
            const CalDavReport report = SyncCollection(network, target, wanted, {}, options);
            QCOMPARE(int(report.status), int(CalDavReport::Status::Failed));
            QVERIFY2(report.message.startsWith(QLatin1String("day ")), qPrintable(report.message));
        }
        qInstallMessageHandler(previous);
        QVERIFY2(warnings.filter(QStringLiteral("Internal problem")).isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }

    // The Remember box as File > Publish opens, by what the keyring answers.
    void rememberBoxFollowsTheKeyring_data()
    {
        QTest::addColumn<int>("keyring");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QString>("text");
        const QString remember = QStringLiteral("&Remember the password in the keyring");
        QTest::newRow("stored") << int(KeyringResult::Ok) << true << true << remember;
        QTest::newRow("not stored") << int(KeyringResult::NotFound) << true << false << remember;
        QTest::newRow("no keyring service") << int(KeyringResult::NoKeyring) << false << false
                                            << "No keyring service is running: the password is asked for each time";
        QTest::newRow("locked") << int(KeyringResult::Locked) << false << false
                                << "The keyring is locked: unlock it to remember the password";
    }
    void rememberBoxFollowsTheKeyring()
    {
        QFETCH(int, keyring);
        QFETCH(bool, enabled);
        QFETCH(bool, ticked);
        QFETCH(QString, text);
        Morvane::Testing::setBackend({[keyring](const QString &, QString &password) {
                                        if (keyring == int(KeyringResult::Ok))
                                            password = QStringLiteral("stored-pw");
                                        return KeyringResult(keyring);
                                    },
                                    {}, {}});
        const QString ini = TestSupport::scratchFile(QStringLiteral("publish"), QStringLiteral("remember.ini"));
        QVERIFY(TestSupport::writeFile(ini, "[Shift Schedule]\r\nNumberOfPlatoons=2\r\nDaysInRotation=2\r\n"
                                            "ShiftRotation=AB\r\nStartDate=01/01/2025\r\n"));
        {
            MainForm w({QStringLiteral("/I") + ini}, QString());
            w.findChild<QAction *>(QStringLiteral("MFilePublish"))->trigger();
            auto *form = w.findChild<PublishForm *>(QStringLiteral("PublishForm"));
            QVERIFY(form);
            auto *box = form->findChild<QCheckBox *>(QStringLiteral("cbRemember"));
            QCOMPARE(box->isEnabled(), enabled);
            QCOMPARE(box->isChecked(), ticked);
            QCOMPARE(box->text(), text);
            QCOMPARE(form->password(), keyring == int(KeyringResult::Ok) ? QStringLiteral("stored-pw") : QString());
            form->reject();
        }
        Morvane::Testing::setBackend({});
    }

    // The window shows its progress, with Cancel, while a slow server is
    // still sending the listing.
    void windowCancelsWhileListing()
    {
        ScriptedServer server([](const SeenRequest &) { return QByteArray(); },
                              [](const SeenRequest &) -> std::optional<ScriptedServer::Trickle> {
                                  return ScriptedServer::Trickle{"HTTP/1.1 207 Multi-Status\r\n\r\n<multistatus ",
                                                                 " ", 100, 600};
                              });
        Morvane::Testing::setBackend({[](const QString &, QString &) { return KeyringResult::NotFound; },
                                    [](const QString &, const QString &) { return KeyringResult::Ok; },
                                    [](const QString &) { return KeyringResult::NotFound; }});
        MainForm::Testing::setProgressDelay(0);
        const QString ini = TestSupport::scratchFile(QStringLiteral("publish"), QStringLiteral("slow.ini"));
        QVERIFY(TestSupport::writeFile(ini, "[Shift Schedule]\r\nNumberOfPlatoons=2\r\nDaysInRotation=2\r\n"
                                            "ShiftRotation=AB\r\nStartDate=01/01/2025\r\n"));
        QString seenLabel;
        {
            MainForm w({QStringLiteral("/I") + ini}, QString());
            w.show();
            w.findChild<QAction *>(QStringLiteral("MFilePublish"))->trigger();
            auto *form = w.findChild<PublishForm *>(QStringLiteral("PublishForm"));
            QVERIFY(form);
            auto *url = form->findChild<QLineEdit *>(QStringLiteral("edUrl"));
            url->clear();
            QTest::keyClicks(url, server.url(QStringLiteral("alice/{platoon}/")));
            auto *user = form->findChild<QLineEdit *>(QStringLiteral("edUser"));
            user->clear();
            QTest::keyClicks(user, QStringLiteral("alice"));
            QTest::keyClicks(form->findChild<QLineEdit *>(QStringLiteral("edPassword")), QStringLiteral("pw"));
            QTimer look;
            int looks = 0;
            connect(&look, &QTimer::timeout, &w, [&] {
                auto *progress = w.findChild<QProgressDialog *>(QStringLiteral("ExportProgress"));
                if (++looks > 200 || (progress && progress->isVisible())) {
                    look.stop();
                    if (progress) {
                        seenLabel = progress->labelText();
                        progress->cancel();
                    }
                }
            });
            look.start(20);
            QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("bPublish")), Qt::LeftButton);
            QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lbl1"))->text(),
                     QStringLiteral("A Platoon - Cancelled! (0 new, 0 changed, 0 removed, 0 unchanged)"));
            QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lbl2"))->text(), QString());
        }
        MainForm::Testing::setProgressDelay(500);
        Morvane::Testing::setBackend({});
        // The address of a server that is gone is not left for the next window test.
        QSettings store(QString::fromLatin1(MorvaneStoreOrganization), QString::fromLatin1(MorvaneStoreApplication));
        store.remove(QStringLiteral("PublishURL"));
        store.remove(QStringLiteral("PublishUser"));
        QCOMPARE(seenLabel, QStringLiteral("Publishing A Platoon: reading the calendar"));
        QCOMPARE(server.requests.size(), 1);
    }

    // A server copy of one of our days nested deeper than any calendar: it is
    // compared without being handed to the parser whole, and replaced.
    void deeplyNestedServerCopy()
    {
        FakeCalendar calendar;
        ScriptedServer server([&](const SeenRequest &r) { return calendar.handle(r); });
        PublishRequest r = request(server.url(QStringLiteral("alice/{platoon}/")));
        r.Platoons = {QLatin1Char('A')};
        r.Last = day(2025, 1, 1);
        QCOMPARE(int(RunPublish(schedule(QStringLiteral("ABC")), r).result), int(PublishOutcome::Result::Done));
        QCOMPARE(calendar.items.size(), 1);
        const QByteArray name = calendar.items.firstKey();
        QByteArray nested = calendar.items.first().data;
        QByteArray inner;
        for (int i = 0; i < 180000; ++i)
            inner += "BEGIN:X-A\r\n";
        for (int i = 0; i < 180000; ++i)
            inner += "END:X-A\r\n";
        nested.replace("END:VEVENT\r\n", inner + "END:VEVENT\r\n");
        calendar.store(name, nested);
        const PublishOutcome o = RunPublish(schedule(QStringLiteral("ABC")), r);
        QVERIFY2(int(o.result) == int(PublishOutcome::Result::Done), qPrintable(o.message));
        QCOMPARE(o.writes, 1);
        QVERIFY(!calendar.items.value(name).data.contains("X-A"));
    }

    // Whether the keyring is locked, asked of a secret service on a bus of
    // this test's own (the keyring library answers "not there" for a locked one).
    void lockedKeyringIsToldApart_data()
    {
        QTest::addColumn<int>("service"); // 0 none, 1 locked, 2 unlocked
        QTest::addColumn<bool>("locked");
        QTest::newRow("no service") << 0 << false;
        QTest::newRow("locked") << 1 << true;
        QTest::newRow("unlocked") << 2 << false;
    }
    void lockedKeyringIsToldApart()
    {
        QFETCH(int, service);
        QFETCH(bool, locked);
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            QSKIP("dbus-daemon is not installed (Debian package dbus-daemon)");
        QProcess bus;
        bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                           QStringLiteral("--address=unix:tmpdir=") + TestSupport::scratchDir()});
        QVERIFY(bus.waitForStarted(5000));
        QByteArray address;
        for (int i = 0; i < 50 && !address.contains('\n'); ++i) {
            bus.waitForReadyRead(100);
            address += bus.readAllStandardOutput();
        }
        address = address.trimmed();
        QVERIFY2(address.startsWith("unix:"), address.constData());

        class FakeCollection : public QDBusVirtualObject {
        public:
            bool locked = false;
            QString introspect(const QString &) const override { return QString(); }
            bool handleMessage(const QDBusMessage &m, const QDBusConnection &c) override
            {
                if (m.interface() != QLatin1String("org.freedesktop.DBus.Properties") ||
                    m.member() != QLatin1String("Get") || m.arguments().value(1).toString() != QLatin1String("Locked"))
                    return false;
                c.send(m.createReply(QVariant::fromValue(QDBusVariant(locked))));
                return true;
            }
        };
        QThread serviceThread;
        auto *collection = new FakeCollection;
        collection->locked = service == 1;
        collection->moveToThread(&serviceThread);
        serviceThread.start();
        const QString serviceName = QStringLiteral("fake-secrets-%1").arg(service);
        const QString clientName = QStringLiteral("client-%1").arg(service);
        bool result = false;
        {
            QDBusConnection svc = QDBusConnection::connectToBus(QString::fromLatin1(address), serviceName);
            QDBusConnection client = QDBusConnection::connectToBus(QString::fromLatin1(address), clientName);
            QVERIFY(svc.isConnected() && client.isConnected());
            if (service != 0) {
                QVERIFY(svc.registerService(QStringLiteral("org.freedesktop.secrets")));
                QVERIFY(svc.registerVirtualObject(QStringLiteral("/org/freedesktop/secrets/aliases/default"), collection));
            }
            result = Morvane::Testing::defaultCollectionLocked(client);
            svc.unregisterObject(QStringLiteral("/org/freedesktop/secrets/aliases/default"));
        }
        QDBusConnection::disconnectFromBus(serviceName);
        QDBusConnection::disconnectFromBus(clientName);
        serviceThread.quit();
        serviceThread.wait();
        delete collection;
        bus.terminate();
        bus.waitForFinished(5000);
        QCOMPARE(result, locked);
    }
};
TK_TEST_CLASS(PublishRulesTests)

// ---------------------------------------------------------------- with Radicale

class PublishServerTests : public QObject {
    Q_OBJECT
    std::unique_ptr<RadicaleServer> server;

    void startServer()
    {
        QString error;
        QVERIFY2(server->start(&error), qPrintable(error));
    }

private slots:
    void initTestCase()
    {
        if (RadicaleServer::executable().isEmpty())
            QSKIP("radicale is not installed (Debian package radicale): the publish tests need a real CalDAV server");
    }

    void init()
    {
        server = std::make_unique<RadicaleServer>();
        startServer();
    }

    void cleanup() { server.reset(); }

    // Publish, publish again, change the rotation, publish again: the
    // calendars hold exactly the duty days each time, and nothing else moves.
    void followsTheRotation()
    {
        const QString a = QStringLiteral("alice/A-Plt/");
        QCOMPARE(server->request("MKCALENDAR", a).status, 201);
        // Another program's event, and another station's duty day of the same date.
        const QByteArray phone = foreignEvent(QStringLiteral("dentist-1"), QStringLiteral("20250301"), QStringLiteral("Dentist"));
        const QString otherStation = QStringLiteral("tarnwick-0123456789abcdef0123456789abcdef-A-20250104.ics");
        QCOMPARE(server->request("PUT", a + QStringLiteral("dentist-1.ics"), phone).status, 201);
        QCOMPARE(server->request("PUT", a + otherStation,
                                 foreignEvent(QStringLiteral("tarnwick-0123456789abcdef0123456789abcdef-A-20250104"),
                                              QStringLiteral("20250104"), QStringLiteral("A-Plt")))
                     .status,
                 201);
        const QHash<QString, QByteArray> foreignTags = server->etags(a);

        PublishRequest r = request(server->url(QStringLiteral("alice/{platoon}/")));
        PublishOutcome o = RunPublish(schedule(QStringLiteral("ABC")), r);
        QCOMPARE(int(o.result), int(PublishOutcome::Result::Done));
        QHash<QString, QString> firstUids;
        QCOMPARE(startsOf(server->events(a), &firstUids, otherStation),
                 expectedDays(QStringLiteral("ABC"), QLatin1Char('A'), QDate(2025, 1, 1), QDate(2025, 3, 31)));
        QCOMPARE(startsOf(server->events(QStringLiteral("alice/C-Plt/"))),
                 expectedDays(QStringLiteral("ABC"), QLatin1Char('C'), QDate(2025, 1, 1), QDate(2025, 3, 31)));
        const ReadEvent jan1 = readEvent(server->events(a).value(firstUids.key(QStringLiteral("20250101")) + ".ics"));
        QCOMPARE(jan1.end, QStringLiteral("20250102"));
        QCOMPARE(jan1.summary, QStringLiteral("A-Plt"));

        // Unchanged: listed and compared, nothing written.
        o = RunPublish(schedule(QStringLiteral("ABC")), r);
        QCOMPARE(int(o.result), int(PublishOutcome::Result::Done));
        QCOMPARE(o.writes, 0);
        QCOMPARE(o.requests, 3);

        // The rotation changes: days move, none is doubled, UIDs of kept days stay.
        o = RunPublish(schedule(QStringLiteral("AABBCC")), r);
        QCOMPARE(int(o.result), int(PublishOutcome::Result::Done));
        QHash<QString, QString> secondUids;
        const QStringList now = startsOf(server->events(a), &secondUids, otherStation);
        QCOMPARE(now, expectedDays(QStringLiteral("AABBCC"), QLatin1Char('A'), QDate(2025, 1, 1), QDate(2025, 3, 31)));
        QCOMPARE(secondUids.key(QStringLiteral("20250101")), firstUids.key(QStringLiteral("20250101")));
        QCOMPARE(QSet<QString>(now.begin(), now.end()).size(), now.size());
        const QHash<QString, QByteArray> after = server->etags(a);
        QCOMPARE(after.value(QStringLiteral("dentist-1.ics")), foreignTags.value(QStringLiteral("dentist-1.ics")));
        QCOMPARE(after.value(otherStation), foreignTags.value(otherStation));

        // A narrower range leaves the days outside it alone.
        r.First = day(2025, 3, 1);
        o = RunPublish(schedule(QStringLiteral("ABC")), r);
        QCOMPARE(int(o.result), int(PublishOutcome::Result::Done));
        QStringList mixed = expectedDays(QStringLiteral("AABBCC"), QLatin1Char('A'), QDate(2025, 1, 1), QDate(2025, 2, 28));
        mixed += expectedDays(QStringLiteral("ABC"), QLatin1Char('A'), QDate(2025, 3, 1), QDate(2025, 3, 31));
        QCOMPARE(startsOf(server->events(a), nullptr, otherStation), mixed);
    }

    void wrongPasswordSendsNothingMore()
    {
        const PublishOutcome o =
            RunPublish(schedule(QStringLiteral("ABC")), request(server->url(QStringLiteral("alice/{platoon}/")),
                                                                 QStringLiteral("not-the-password")));
        QCOMPARE(int(o.result), int(PublishOutcome::Result::AuthFailed));
        QVERIFY2(o.message.contains(QLatin1String("401 Unauthorized")), qPrintable(o.message));
        QCOMPARE(o.requests, 1);
        QCOMPARE(o.writes, 0);
    }

    void readOnlyCalendarStops()
    {
        QVERIFY(server->makeReadOnlyCalendar());
        PublishRequest r = request(server->url(QStringLiteral("alice/readonly/")));
        r.Platoons = {QLatin1Char('A')};
        r.Options.parallel = 1;
        const PublishOutcome o = RunPublish(schedule(QStringLiteral("ABC")), r);
        QCOMPARE(int(o.result), int(PublishOutcome::Result::AuthFailed));
        QVERIFY2(o.message.contains(QLatin1String("403 Forbidden")), qPrintable(o.message));
        QCOMPARE(o.writes, 1);
        QVERIFY(server->events(QStringLiteral("alice/readonly/")).isEmpty());
    }

    // The server dies half-way: the run says so, names a day, and the next
    // publish completes the calendar without doubling anything.
    void serverKilledHalfWay()
    {
        PublishRequest r = request(server->url(QStringLiteral("alice/{platoon}/")));
        r.Platoons = {QLatin1Char('A')};
        r.Options.retries = 1;
        PublishCallbacks callbacks;
        callbacks.progress = [&](const PublishProgress &p) {
            if (p.sync.done == 10)
                server->kill();
            return true;
        };
        PublishOutcome o = RunPublish(schedule(QStringLiteral("ABC")), r, callbacks);
        QCOMPARE(int(o.result), int(PublishOutcome::Result::Failed));
        QVERIFY2(o.message.contains(QRegularExpression(QStringLiteral("2025-\\d\\d-\\d\\d: the server refused the connection"))),
                 qPrintable(o.message));
        startServer();
        const int before = static_cast<int>(startsOf(server->events(QStringLiteral("alice/A-Plt/"))).size());
        QVERIFY(before >= 10 && before < 30);
        o = RunPublish(schedule(QStringLiteral("ABC")), r);
        QCOMPARE(int(o.result), int(PublishOutcome::Result::Done));
        QCOMPARE(startsOf(server->events(QStringLiteral("alice/A-Plt/"))),
                 expectedDays(QStringLiteral("ABC"), QLatin1Char('A'), QDate(2025, 1, 1), QDate(2025, 3, 31)));
    }

    // Someone changes a day between the listing and the write: it is named
    // with 412 and left as they made it.
    void concurrentChangeIsNotOverwritten()
    {
        PublishRequest r = request(server->url(QStringLiteral("alice/shared/")));
        r.Platoons = {QLatin1Char('A')};
        r.Last = day(2025, 1, 31);
        QCOMPARE(int(RunPublish(schedule(QStringLiteral("ABC")), r).result), int(PublishOutcome::Result::Done));
        QHash<QString, QString> uids;
        startsOf(server->events(QStringLiteral("alice/shared/")), &uids);
        const QString jan4 = uids.key(QStringLiteral("20250104"));

        r.PltPrefix = false; // every summary becomes Plt-A: every day is rewritten
        PublishCallbacks callbacks;
        callbacks.progress = [&](const PublishProgress &p) {
            if (p.sync.planned) {
                const QByteArray edited = foreignEvent(jan4, QStringLiteral("20250104"), QStringLiteral("Swapped with Bo"));
                server->request("PUT", QStringLiteral("alice/shared/") + jan4 + ".ics", edited);
            }
            return true;
        };
        const PublishOutcome o = RunPublish(schedule(QStringLiteral("ABC")), r, callbacks);
        QCOMPARE(int(o.result), int(PublishOutcome::Result::Conflict));
        QCOMPARE(o.problems.size(), 1);
        QVERIFY2(o.problems[0].contains(QLatin1String("2025-01-04: 412 Precondition Failed")), qPrintable(o.problems[0]));
        const QHash<QString, QByteArray> events = server->events(QStringLiteral("alice/shared/"));
        QCOMPARE(readEvent(events.value(jan4 + ".ics")).summary, QStringLiteral("Swapped with Bo"));
        QCOMPARE(readEvent(events.value(uids.key(QStringLiteral("20250107")) + ".ics")).summary, QStringLiteral("Plt-A"));
    }

    // A new title for the schedule: its days stay its own (none doubled),
    // and another schedule's days in the same calendar are never touched.
    void titleChangeKeepsTheCalendar()
    {
        const QString a = QStringLiteral("alice/A-Plt/");
        PublishRequest mine = request(server->url(QStringLiteral("alice/{platoon}/")));
        mine.Platoons = {QLatin1Char('A')};
        mine.Last = day(2025, 1, 31);
        mine.ScheduleKey = TestSupport::scratchFile(QStringLiteral("publish"), QStringLiteral("title-mine.ini"));
        PublishRequest theirs = mine;
        theirs.ScheduleKey = TestSupport::scratchFile(QStringLiteral("publish"), QStringLiteral("title-theirs.ini"));

        ExportSchedule station4 = schedule(QStringLiteral("ABC"));
        ExportSchedule station9 = schedule(QStringLiteral("BAC"));
        station9.Title = QStringLiteral("Station 9");
        QCOMPARE(int(RunPublish(station9, theirs).result), int(PublishOutcome::Result::Done));
        QCOMPARE(int(RunPublish(station4, mine).result), int(PublishOutcome::Result::Done));
        const QStringList mineDays = expectedDays(QStringLiteral("ABC"), QLatin1Char('A'), QDate(2025, 1, 1), QDate(2025, 1, 31));
        const QStringList theirDays = expectedDays(QStringLiteral("BAC"), QLatin1Char('A'), QDate(2025, 1, 1), QDate(2025, 1, 31));
        QStringList both = mineDays + theirDays;
        both.sort();
        QCOMPARE(startsOf(server->events(a)), both);
        QHash<QString, QByteArray> theirTags;
        {
            QHash<QString, QString> uids;
            startsOf(server->events(a), &uids);
            const QHash<QString, QByteArray> tags = server->etags(a);
            for (auto it = uids.begin(); it != uids.end(); ++it) {
                if (it.key() != DutyDayUid(station4.Title, QLatin1Char('A'), QDateToStDate(QDate::fromString(it.value(), QStringLiteral("yyyyMMdd")))))
                    theirTags.insert(it.key() + ".ics", tags.value(it.key() + ".ics"));
            }
        }
        QCOMPARE(theirTags.size(), theirDays.size());

        // Renamed twice: still one event a day of this schedule, under the new title's UIDs.
        for (const QString &title : {QStringLiteral("Station 4 East"), QStringLiteral("East")}) {
            station4.Title = title;
            const PublishOutcome o = RunPublish(station4, mine);
            QVERIFY2(int(o.result) == int(PublishOutcome::Result::Done), qPrintable(o.message));
            QVERIFY2(o.replaced.isEmpty(), qPrintable(o.replaced.join(QLatin1Char('\n'))));
            QCOMPARE(startsOf(server->events(a)), both);
            QHash<QString, QString> uids;
            startsOf(server->events(a), &uids);
            int underNewTitle = 0;
            for (auto it = uids.begin(); it != uids.end(); ++it) {
                if (it.key() == DutyDayUid(title, QLatin1Char('A'), QDateToStDate(QDate::fromString(it.value(), QStringLiteral("yyyyMMdd")))))
                    ++underNewTitle;
            }
            QCOMPARE(underNewTitle, mineDays.size());
            const QHash<QString, QByteArray> tags = server->etags(a);
            for (auto it = theirTags.begin(); it != theirTags.end(); ++it)
                QCOMPARE(tags.value(it.key()), it.value());
        }
        // The other schedule publishes again: the renamed one's days are not its own.
        const PublishOutcome o = RunPublish(station9, theirs);
        QCOMPARE(o.writes, 0);
        QCOMPARE(startsOf(server->events(a)), both);
    }

    // Days a phone user changed or deleted are put back, and named; a changed
    // setting (the platoon-name scheme) rewrites days without naming any.
    void editsOnTheServerAreNamed()
    {
        const QString a = QStringLiteral("alice/A-Plt/");
        PublishRequest r = request(server->url(QStringLiteral("alice/{platoon}/")));
        r.Platoons = {QLatin1Char('A')};
        r.Last = day(2025, 1, 31);
        r.ScheduleKey = TestSupport::scratchFile(QStringLiteral("publish"), QStringLiteral("edits.ini"));
        QCOMPARE(int(RunPublish(schedule(QStringLiteral("ABC")), r).result), int(PublishOutcome::Result::Done));
        QHash<QString, QString> uids;
        startsOf(server->events(a), &uids);
        const QString jan4 = uids.key(QStringLiteral("20250104"));
        const QString jan7 = uids.key(QStringLiteral("20250107"));
        QVERIFY(server->request("PUT", a + jan4 + ".ics",
                                foreignEvent(jan4, QStringLiteral("20250104"), QStringLiteral("Swapped with Bo")))
                    .status < 300);
        QVERIFY(server->request("DELETE", a + jan7 + ".ics").status < 300);

        PublishOutcome o = RunPublish(schedule(QStringLiteral("ABC")), r);
        QVERIFY2(int(o.result) == int(PublishOutcome::Result::Done), qPrintable(o.message));
        o.replaced.sort();
        QCOMPARE(o.replaced, (QStringList{
            QStringLiteral("A Platoon, 2025-01-04: its copy on the server had been changed by someone; put back as published"),
            QStringLiteral("A Platoon, 2025-01-07: someone had removed it from the server; put back")}));
        QCOMPARE(readEvent(server->events(a).value(jan4 + ".ics")).summary, QStringLiteral("A-Plt"));
        QCOMPARE(startsOf(server->events(a)),
                 expectedDays(QStringLiteral("ABC"), QLatin1Char('A'), QDate(2025, 1, 1), QDate(2025, 1, 31)));

        r.PltPrefix = false;
        o = RunPublish(schedule(QStringLiteral("ABC")), r);
        QVERIFY2(int(o.result) == int(PublishOutcome::Result::Done), qPrintable(o.message));
        QVERIFY2(o.replaced.isEmpty(), qPrintable(o.replaced.join(QLatin1Char('\n'))));
        QCOMPARE(o.writes, expectedDays(QStringLiteral("ABC"), QLatin1Char('A'), QDate(2025, 1, 1), QDate(2025, 1, 31)).size());
        // A new range: its days were never published, so none is called removed.
        r.Last = day(2025, 2, 28);
        o = RunPublish(schedule(QStringLiteral("ABC")), r);
        QVERIFY2(o.replaced.isEmpty(), qPrintable(o.replaced.join(QLatin1Char('\n'))));
    }

    // The program itself: what it prints, its exit status, and that the
    // password shows up in no output and no file it writes.
    void commandLineKeepsThePasswordSecret()
    {
        const QString home = TestSupport::scratchDir();
        const QString ini = TestSupport::scratchFile(QStringLiteral("publish"), QStringLiteral("s.ini"));
        QVERIFY(TestSupport::writeFile(ini, "[Shift Schedule]\r\nNumberOfPlatoons=2\r\nDaysInRotation=2\r\n"
                                            "ShiftRotation=AB\r\nStartDate=01/01/2025\r\n[Config]\r\nTitle=Station 4\r\n"));
        struct Run {
            int code;
            QByteArray out;
        };
        auto run = [&](const QStringList &args, const QByteArray &stdinText) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
            p.setProcessEnvironment(env);
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/morvane"), args);
            p.write(stdinText);
            p.closeWriteChannel();
            p.waitForFinished(120000);
            return Run{p.exitCode(), p.readAll()};
        };
        const QStringList common{QStringLiteral("--ini"),  ini, QStringLiteral("--from"), QStringLiteral("2025-01-01"),
                                 QStringLiteral("--to"),   QStringLiteral("2025-01-10"), QStringLiteral("--user"),
                                 QStringLiteral("alice"),  QStringLiteral("--scheme"),   QStringLiteral("pre")};
        const QByteArray secret = RadicaleServer::Password;
        QList<Run> runs;
        runs << run(QStringList{QStringLiteral("--publish"), server->url(QStringLiteral("alice/{platoon}/")),
                                QStringLiteral("--password-stdin")} + common,
                    secret + "\n");
        QCOMPARE(runs.last().code, 0);
        QCOMPARE(runs.last().out, QByteArray("A Platoon - Published! (5 new, 0 changed, 0 removed, 0 unchanged)\n"
                                             "B Platoon - Published! (5 new, 0 changed, 0 removed, 0 unchanged)\n"));
        runs << run(QStringList{QStringLiteral("--publish"), server->url(QStringLiteral("alice/{platoon}/")),
                                QStringLiteral("--password-stdin")} + common,
                    secret + "\n");
        QCOMPARE(runs.last().code, 0);
        QVERIFY(runs.last().out.contains("(0 new, 0 changed, 0 removed, 5 unchanged)"));
        runs << run(QStringList{QStringLiteral("--publish"), server->url(QStringLiteral("alice/{platoon}/")),
                                QStringLiteral("--password-stdin")} + common,
                    "wrong-" + secret + "\n");
        QCOMPARE(runs.last().code, 1);
        QVERIFY(runs.last().out.contains("401 Unauthorized"));
        // The password inside the address: refused before anything is sent, and not repeated.
        QString withSecret = server->url(QStringLiteral("alice/{platoon}/"));
        withSecret.replace(QLatin1String("http://"), QStringLiteral("http://alice:%1@").arg(QLatin1String(secret)));
        runs << run(QStringList{QStringLiteral("--publish"), withSecret} + common, {});
        QCOMPARE(runs.last().code, 2);
        // The reason on one line, not buried under the usage text.
        QCOMPARE(runs.last().out, QByteArray("morvane: The address holds a user name or password. Addresses are "
                                             "remembered and shown, so they must not carry secrets: take them out of "
                                             "the address and give the user name in its own field.\n"));
        // No keyring in the test session: a clear failure, not a hang or a prompt.
        runs << run(QStringList{QStringLiteral("--publish"), server->url(QStringLiteral("alice/{platoon}/"))} + common, {});
        QCOMPARE(runs.last().code, 1);
        QCOMPARE(runs.last().out,
                 QByteArray("No keyring service is running on this desktop. Give the password with --password-stdin.\n"));

        const QByteArray basic = (QByteArray("alice:") + secret).toBase64();
        for (const Run &r : runs) {
            QVERIFY2(!r.out.contains(secret), r.out.constData());
            QVERIFY(!r.out.contains(basic));
        }
        QDirIterator files(home, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        int looked = 0;
        while (files.hasNext()) {
            const QString f = files.next();
            const QByteArray bytes = TestSupport::readFile(f);
            QVERIFY2(!bytes.contains(secret) && !bytes.contains(basic), qPrintable(f));
            ++looked;
        }
        QVERIFY(looked > 0);
    }

    // File > Publish in the window: the dialog as a user fills it, the
    // keyring remembering the password, the status lines, and no password in
    // the settings store.
    void windowPublishes()
    {
        QMap<QString, QString> keyring;
        Morvane::Testing::setBackend({[&](const QString &entry, QString &password) {
                                        if (!keyring.contains(entry))
                                            return KeyringResult::NotFound;
                                        password = keyring.value(entry);
                                        return KeyringResult::Ok;
                                    },
                                    [&](const QString &entry, const QString &password) {
                                        keyring.insert(entry, password);
                                        return KeyringResult::Ok;
                                    },
                                    [&](const QString &entry) {
                                        keyring.remove(entry);
                                        return KeyringResult::Ok;
                                    }});
        const QString ini = TestSupport::scratchFile(QStringLiteral("publish"), QStringLiteral("w.ini"));
        QVERIFY(TestSupport::writeFile(ini, "[Shift Schedule]\r\nNumberOfPlatoons=2\r\nDaysInRotation=2\r\n"
                                            "ShiftRotation=AB\r\nStartDate=01/01/2025\r\n"));
        auto publishOnce = [&](MainForm &w, const QString &password) -> PublishForm * {
            w.findChild<QAction *>(QStringLiteral("MFilePublish"))->trigger();
            auto *form = w.findChild<PublishForm *>(QStringLiteral("PublishForm"));
            if (!form)
                return nullptr;
            auto *url = form->findChild<QLineEdit *>(QStringLiteral("edUrl"));
            if (url->text().isEmpty()) {
                QTest::keyClicks(url, server->url(QStringLiteral("alice/{platoon}/")));
                QTest::keyClicks(form->findChild<QLineEdit *>(QStringLiteral("edUser")), QStringLiteral("alice"));
            }
            if (!password.isEmpty())
                QTest::keyClicks(form->findChild<QLineEdit *>(QStringLiteral("edPassword")), password);
            return form;
        };
        {
            MainForm w({QStringLiteral("/I") + ini}, QString());
            w.findChild<QDateEdit *>(QStringLiteral("dtStartDate"))->setDate(QDate(2025, 1, 1));
            w.findChild<QDateEdit *>(QStringLiteral("dtEndDate"))->setDate(QDate(2025, 1, 31));
            PublishForm *form = publishOnce(w, QLatin1String(RadicaleServer::Password));
            QVERIFY(form);
            auto *remember = form->findChild<QCheckBox *>(QStringLiteral("cbRemember"));
            QVERIFY(remember->isEnabled());
            remember->setChecked(true);
            QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("bPublish")), Qt::LeftButton);
            QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lbl1"))->text(),
                     QStringLiteral("A Platoon - Published! (16 new, 0 changed, 0 removed, 0 unchanged)"));
            QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lbl2"))->text(),
                     QStringLiteral("B Platoon - Published! (15 new, 0 changed, 0 removed, 0 unchanged)"));
        }
        QCOMPARE(keyring.values(), QStringList{QLatin1String(RadicaleServer::Password)});
        {
            // The second time the address, user and password are filled in already.
            MainForm w({QStringLiteral("/I") + ini}, QString());
            w.findChild<QDateEdit *>(QStringLiteral("dtStartDate"))->setDate(QDate(2025, 1, 1));
            w.findChild<QDateEdit *>(QStringLiteral("dtEndDate"))->setDate(QDate(2025, 1, 31));
            PublishForm *form = publishOnce(w, QString());
            QVERIFY(form);
            QCOMPARE(form->password(), QLatin1String(RadicaleServer::Password));
            // The password came from the keyring: the box says so.
            QVERIFY(form->findChild<QCheckBox *>(QStringLiteral("cbRemember"))->isChecked());
            QCOMPARE(form->findChild<QLabel *>(QStringLiteral("lblWhat"))->text(),
                     QStringLiteral("Publishes the duty days from 2025-01-01 to 2025-01-31 of A Platoon, B Platoon."));
            QTest::keyClick(form, Qt::Key_Return);
            QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lbl1"))->text(),
                     QStringLiteral("A Platoon - Published! (0 new, 0 changed, 0 removed, 16 unchanged)"));
        }
        {
            // Unticked: the keyring forgets the password.
            MainForm w({QStringLiteral("/I") + ini}, QString());
            w.findChild<QDateEdit *>(QStringLiteral("dtStartDate"))->setDate(QDate(2025, 1, 1));
            w.findChild<QDateEdit *>(QStringLiteral("dtEndDate"))->setDate(QDate(2025, 1, 1));
            PublishForm *form = publishOnce(w, QString());
            QVERIFY(form);
            QCOMPARE(form->findChild<QLabel *>(QStringLiteral("lblWhat"))->text(),
                     QStringLiteral("Publishes the duty days on 2025-01-01 of A Platoon, B Platoon."));
            auto *remember = form->findChild<QCheckBox *>(QStringLiteral("cbRemember"));
            QVERIFY(remember->isChecked());
            remember->setFocus();
            QTest::keyClick(remember, Qt::Key_Space);
            QVERIFY(!remember->isChecked());
            QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("bPublish")), Qt::LeftButton);
            QVERIFY(w.findChild<QLabel *>(QStringLiteral("lbl1"))->text().startsWith(QLatin1String("A Platoon - Published!")));
        }
        QVERIFY(keyring.isEmpty());
        {
            MainForm w({QStringLiteral("/I") + ini}, QString());
            PublishForm *form = publishOnce(w, QString());
            QVERIFY(form);
            QVERIFY(form->password().isEmpty());
            QVERIFY(!form->findChild<QCheckBox *>(QStringLiteral("cbRemember"))->isChecked());
            form->reject();
        }
        QSettings store(QString::fromLatin1(MorvaneStoreOrganization), QString::fromLatin1(MorvaneStoreApplication));
        store.sync();
        QVERIFY(!TestSupport::readFile(store.fileName()).contains(RadicaleServer::Password));
        QVERIFY(TestSupport::readFile(store.fileName()).contains("PublishUser=alice"));

        // No keyring: the box says so and cannot be ticked; a wrong password is reported.
        Morvane::Testing::setBackend({[](const QString &, QString &) { return KeyringResult::NoKeyring; }, {}, {}});
        {
            MainForm w({QStringLiteral("/I") + ini}, QString());
            Gui::Dialogs::Testing::clear();
            PublishForm *form = publishOnce(w, QStringLiteral("guess"));
            QVERIFY(form);
            auto *remember = form->findChild<QCheckBox *>(QStringLiteral("cbRemember"));
            QVERIFY(!remember->isEnabled());
            QVERIFY(!remember->isChecked());
            QCOMPARE(remember->text(), QStringLiteral("No keyring service is running: the password is asked for each time"));
            QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("bPublish")), Qt::LeftButton);
            QCOMPARE(Gui::Dialogs::Testing::shown().size(), 1);
            QVERIFY(Gui::Dialogs::Testing::shown()[0].text.contains(QLatin1String("401 Unauthorized")));
            QVERIFY(w.findChild<QLabel *>(QStringLiteral("lbl1"))->text().startsWith(QLatin1String("A Platoon - Failed!")));
        }
        Morvane::Testing::setBackend({});
    }
};
TK_TEST_CLASS(PublishServerTests)

#include "tst_publish.moc"
