// Publishing a year for three platoons (about 365 duty days) to a local
// Radicale, started here like the tests start it: the first publish into empty
// calendars and an unchanged re-publish, beside a plain sequential client that
// sends one request at a time and, knowing nothing of what is there, writes
// every day again on the second run. Counters give requests per second.
// The first publish runs with six requests in flight (as shipped) and with
// one, to show what parallel requests do against this server: it writes one
// item at a time, so they gain nothing here (they do against a server across
// a network, where each request waits for its round trip).
// The listing rows read a calendar that holds 60,000 (15,000) other events,
// about 68 MB (17 MB) of listing from a server in this process, to show that
// the listing is read as it streams: peak_growth_MB is how much the process's
// peak memory grew (the larger row runs first, so the smaller adds nothing).
#include "RadicaleServer.h"
#include "exporter/Publish.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/resource.h>

using namespace Core;

using namespace Morvane;

namespace {

// Set by main() before the benchmarks run and read by year(), so year() must not be called
// earlier. It points at a server that main() owns.
RadicaleServer *g_server = nullptr;
// Counts up across all benchmarks in the process, so each prefix built from it names calendars not
// used before: two iterations of BM_Publish_First may give first1 and first2.
int g_run = 0;

ExportSchedule threePlatoons()
{
    ExportSchedule s;
    s.Schedule.NumberOfPlatoons = 3;
    s.Schedule.ShiftRotation = QStringLiteral("ABC");
    s.Schedule.DaysInRotation = 3;
    s.Schedule.StartDate = DMYToStDate(1, 1, 2025, 0);
    s.Title = QStringLiteral("Station 4");
    return s;
}

PublishRequest year(const QString &prefix)
{
    PublishRequest r;
    // Only %1 is filled in here; {platoon} stays in the address as a placeholder until a platoon's
    // own collection address is made from it.
    r.Url = g_server->url(QStringLiteral("alice/%1-{platoon}/").arg(prefix));
    r.User = QLatin1String(RadicaleServer::User);
    r.Password = QLatin1String(RadicaleServer::Password);
    r.First = DMYToStDate(1, 1, 2025, 0);
    r.Last = DMYToStDate(31, 12, 2025, 0);
    return r;
}

// Adds the publish's requests to the caller's count even when it failed: SkipWithError marks the
// run as failed but does not leave this function.
void publishOrFail(benchmark::State &state, const PublishRequest &r, int *requests)
{
    const PublishOutcome o = RunPublish(threePlatoons(), r);
    if (o.result != PublishOutcome::Result::Done)
        state.SkipWithError(o.message.toUtf8().constData());
    *requests += o.requests;
}

void BM_Publish_First(benchmark::State &state)
{
    int requests = 0;
    for (auto _ : state) {
        PublishRequest r = year(QStringLiteral("first%1").arg(++g_run));
        r.Options.parallel = int(state.range(0));
        publishOrFail(state, r, &requests);
    }
    state.counters["requests/s"] = benchmark::Counter(requests, benchmark::Counter::kIsRate);
}

void BM_Publish_Unchanged(benchmark::State &state)
{
    int requests = 0;
    const PublishRequest r = year(QStringLiteral("again%1").arg(++g_run));
    publishOrFail(state, r, &requests);
    // The publish above only fills the calendars and runs before the timed loop; its requests are
    // dropped so that the rate counts the re-publishes alone.
    requests = 0;
    for (auto _ : state)
        publishOrFail(state, r, &requests);
    state.counters["requests/s"] = benchmark::Counter(requests, benchmark::Counter::kIsRate);
}

// The anchor: one PUT after another, each waited for, no listing.
int sequentialPut(const QString &prefix)
{
    QNetworkAccessManager network;
    const ExportSchedule s = threePlatoons();
    const PublishRequest r = year(prefix);
    int requests = 0;
    for (QChar code : {QLatin1Char('A'), QLatin1Char('B'), QLatin1Char('C')}) {
        const QString title = PlatoonTitle(code, true);
        const QUrl collection = PlatoonCollectionUrl(r.Url, title);
        // Sends one request and blocks in a local event loop until it has finished, so there is
        // never more than one under way. The reply's status is not read: a repeated run goes on to
        // its PUTs whatever MKCALENDAR answers for a calendar made earlier.
        auto send = [&](const QByteArray &method, const QUrl &url, const QByteArray &body) {
            QNetworkRequest q(url);
            q.setRawHeader("Authorization",
                           "Basic " + (QByteArray(RadicaleServer::User) + ':' + RadicaleServer::Password).toBase64());
            QNetworkReply *reply = network.sendCustomRequest(q, method, body);
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
            ++requests;
            delete reply;
        };
        send("MKCALENDAR", collection, {});
        for (const CalDavResource &res :
             DutyDayResources(s.Schedule, code, true, s.Title, r.First, r.Last, QDateTime::currentDateTimeUtc()))
            send("PUT", collection.resolved(QUrl(res.name)), res.ics);
    }
    return requests;
}

void BM_Sequential_First(benchmark::State &state)
{
    int requests = 0;
    for (auto _ : state)
        requests += sequentialPut(QStringLiteral("seq%1").arg(++g_run));
    state.counters["requests/s"] = benchmark::Counter(requests, benchmark::Counter::kIsRate);
}

void BM_Sequential_Again(benchmark::State &state)
{
    int requests = 0;
    const QString prefix = QStringLiteral("seqagain%1").arg(++g_run);
    // Fills the calendars before timing starts. The count it returns is left out, so the rate
    // covers only the repeated writes.
    sequentialPut(prefix);
    for (auto _ : state)
        requests += sequentialPut(prefix);
    state.counters["requests/s"] = benchmark::Counter(requests, benchmark::Counter::kIsRate);
}

long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Serves one large listing in pieces, each when the last went out, so the
// server side holds a piece at a time.
class ListingServer : public QObject {
public:
    explicit ListingServer(int events)
    {
        for (int i = 0; i < events; ++i) {
            const QByteArray uid = "phone-" + QByteArray::number(i);
            m_pieces << "<D:response><D:href>/alice/big/" + uid + ".ics</D:href><D:propstat><D:prop>"
                        "<D:getetag>\"e" + QByteArray::number(i) + "\"</D:getetag><C:calendar-data>"
                        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Somebody//Phone//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
                        "\r\nDTSTAMP:20250101T000000Z\r\nDTSTART;VALUE=DATE:20250301\r\nSUMMARY:" + QByteArray(800, 'x') +
                        "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n</C:calendar-data></D:prop>"
                        "<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>\n";
        }
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    s->readAll();
                    int next = 0;
                    s->write("HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\nConnection: close\r\n\r\n"
                             "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">");
                    auto more = [this, s, next]() mutable {
                        if (s->bytesToWrite() > (1 << 20))
                            return;
                        if (next < m_pieces.size()) {
                            QByteArray chunk;
                            while (next < m_pieces.size() && chunk.size() < (256 << 10))
                                chunk += m_pieces[next++];
                            s->write(chunk);
                        } else if (next == m_pieces.size()) {
                            ++next;
                            s->write("</D:multistatus>\n");
                            s->disconnectFromHost();
                        }
                    };
                    connect(s, &QTcpSocket::bytesWritten, this, more);
                    more();
                });
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/alice/big/").arg(m_server.serverPort())); }
    qint64 bytes() const
    {
        qint64 n = 0;
        for (const QByteArray &p : m_pieces)
            n += p.size();
        return n;
    }

private:
    QList<QByteArray> m_pieces;
    QTcpServer m_server;
};

void BM_Listing_Foreign_Events(benchmark::State &state)
{
    ListingServer server(int(state.range(0)));
    const long before = peakRssKb();
    CalDavTarget target;
    target.collection = server.url();
    CalDavOptions options;
    options.maxListingBytes = 256LL << 20;
    for (auto _ : state) {
        QNetworkAccessManager network;
        const CalDavReport report = SyncCollection(network, target, {}, {}, options);
        if (!report.ok())
            state.SkipWithError(report.message.toUtf8().constData());
    }
    state.counters["listing_MB"] = double(server.bytes()) / (1 << 20);
    state.counters["peak_growth_MB"] = double(peakRssKb() - before) / 1024;
}

} // namespace

BENCHMARK(BM_Listing_Foreign_Events)->Arg(60000)->Arg(15000)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_Publish_First)->Arg(6)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_Sequential_First)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_Publish_Unchanged)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Sequential_Again)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

int main(int argc, char **argv)
{
    // Has to exist before the event loops and network managers that the benchmarks create.
    QCoreApplication app(argc, argv);
    if (RadicaleServer::executable().isEmpty()) {
        fprintf(stderr, "bench_publish: radicale is not installed (Debian package radicale); nothing to measure\n");
        // A missing server counts as nothing to measure, not as a failure, so the exit code is 0;
        // a server that is there but does not start gives 1.
        return 0;
    }
    RadicaleServer server;
    QString error;
    if (!server.start(&error)) {
        fprintf(stderr, "bench_publish: %s\n", qPrintable(error));
        return 1;
    }
    g_server = &server;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
