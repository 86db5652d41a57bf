// Publishing a year for three platoons (about 365 duty days) to a local
// Radicale, started here like the tests start it: the first publish into empty
// calendars and an unchanged re-publish, beside a plain sequential client that
// sends one request at a time and, knowing nothing of what is there, writes
// every day again on the second run. Counters give requests per second.
// The first publish runs with six requests in flight (as shipped) and with
// one, to show what parallel requests do against this server: it writes one
// item at a time, so they gain nothing here (they do against a server across
// a network, where each request waits for its round trip).
#include "RadicaleServer.h"
#include "exporter/Publish.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace Core;

using namespace Morvane;

namespace {

RadicaleServer *g_server = nullptr;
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
    r.Url = g_server->url(QStringLiteral("alice/%1-{platoon}/").arg(prefix));
    r.User = QLatin1String(RadicaleServer::User);
    r.Password = QLatin1String(RadicaleServer::Password);
    r.First = DMYToStDate(1, 1, 2025, 0);
    r.Last = DMYToStDate(31, 12, 2025, 0);
    return r;
}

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
    sequentialPut(prefix);
    for (auto _ : state)
        requests += sequentialPut(prefix);
    state.counters["requests/s"] = benchmark::Counter(requests, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_Publish_First)->Arg(6)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_Sequential_First)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_Publish_Unchanged)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Sequential_Again)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (RadicaleServer::executable().isEmpty()) {
        fprintf(stderr, "bench_publish: radicale is not installed (Debian package radicale); nothing to measure\n");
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
