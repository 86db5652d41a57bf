/*
 * Turns the rotation into calendar resources and brings a server collection in step with them for
 * each platoon. RunPublish checks the range and the address first, then takes the chosen platoons
 * in turn: it builds the collection's URL, the resources wanted there and a table of names it may
 * touch, and hands all three to SyncCollection. Wanted names and owned names come from the same
 * UID scheme and the same cut range, so a wanted name is also an owned one. The network manager
 * and the time stamp are shared by the whole run, and the status of each sync decides whether the
 * loop goes on.
 */
#include "exporter/Publish.h"

#include "core/Clock.h"
#include "exporter/StandardICal.h"

#include <QHostAddress>
#include <QNetworkAccessManager>

using namespace Core;

namespace Morvane {

namespace {

// Both the resources and the table of owned names take their day labels from here, so the two
// agree on a day's label.
QString isoDay(StDate d) { return StDateToQDate(d).toString(Qt::ISODate); }

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The range cut to days whose next day still has a date (an event ends there).
void clampRange(StDate &first, StDate &last)
{
    if (first < MinStDate)
        first = MinStDate;
    // An event on MaxStDate would need an end date one day later, so the last usable day is the
    // one before. A range wholly outside the calendar ends up with first > last, and the loops
    // over it then do nothing.
    if (last > MaxStDate - 1)
        last = MaxStDate - 1;
}

} // namespace

// The tests build on one another: the scheme and host are known to be usable before the user name,
// password and plain http are looked at. The first failing test gives the message.
QString CheckPublishUrl(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Give the address of the calendar, for example "
                              "https://dav.example.org/calendars/alice/{platoon}/");
    QString probe = trimmed;
    // Braces are not legal in a URL and strict parsing would turn the placeholder down, so a
    // sample title takes its place for the check.
    probe.replace(QLatin1String(PlatoonPlaceholder), QStringLiteral("A-Plt"));
    const QUrl url(probe, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return QStringLiteral("\"%1\" is not the address of a calendar: it must start with https:// and name a server.")
            .arg(UrlForDisplay(trimmed));
    if (!url.userName().isEmpty() || !url.password().isEmpty())
        return QStringLiteral("The address holds a user name or password. Addresses are remembered and shown, so "
                              "they must not carry secrets: take them out of the address and give the user name "
                              "in its own field.");
    if (scheme == QLatin1String("http") && !isLoopbackHost(url.host()))
        return QStringLiteral("Plain http:// would send the password and the calendar unencrypted over the network; "
                              "use https://. Plain http:// is accepted only for this computer (localhost, 127.0.0.1, "
                              "::1).");
    return QString();
}

QString UrlForDisplay(const QString &text)
{
    // Parsed tolerantly, unlike in CheckPublishUrl, so that an address still holding {platoon} can
    // be shown. Text that does not parse is not echoed at all.
    QString probe = text.trimmed();
    QUrl url(probe);
    if (!url.isValid())
        return QStringLiteral("(not an address)");
    return url.toString(QUrl::RemoveUserInfo);
}

// Expects an address that CheckPublishUrl accepted. Without the placeholder, every platoon gets
// the same collection; their resource names still differ, because the UID holds the platoon's
// code.
QUrl PlatoonCollectionUrl(const QString &text, const QString &platoonTitle)
{
    QString expanded = text.trimmed();
    // Percent-encoding keeps a title within its place in the address. "A-Plt" passes through
    // unchanged.
    expanded.replace(QLatin1String(PlatoonPlaceholder), QString::fromLatin1(QUrl::toPercentEncoding(platoonTitle)));
    QUrl url(expanded, QUrl::StrictMode);
    QString path = url.path(QUrl::FullyDecoded);
    // Resolving a relative name against a path without a final '/' would replace the last segment
    // instead of adding to it, so ".../A-Plt" becomes ".../A-Plt/".
    if (!path.endsWith(QLatin1Char('/'))) {
        url.setPath(path + QLatin1Char('/'), QUrl::DecodedMode);
    }
    return url;
}

QList<CalDavResource> DutyDayResources(const ShiftSchedule &schedule, QChar code, bool pltPrefix,
                                       const QString &scheduleTitle, StDate first, StDate last,
                                       const QDateTime &stampUtc)
{
    clampRange(first, last);
    QList<CalDavResource> out;
    const DutyEventWriter writer(scheduleTitle, code, pltPrefix, stampUtc);
    for (StDate d = first; d <= last; ++d) {
        if (schedule.PlatoonOnDuty(d) != code)
            continue;
        // The name depends on title, code and day alone, so publishing again addresses the same
        // resource for the same day.
        out.append({writer.uid(d) + QStringLiteral(".ics"), isoDay(d), writer.singleEventCalendar(d)});
    }
    return out;
}

// Needs no rotation: in a week with three duty days this gives seven names where DutyDayResources
// gives three resources. The four others are how a day that has left the rotation is recognised.
// Days outside the range are not in the table.
QHash<QString, QString> OwnedResourceNames(QChar code, const QString &scheduleTitle, StDate first, StDate last)
{
    clampRange(first, last);
    QHash<QString, QString> names;
    for (StDate d = first; d <= last; ++d)
        names.insert(DutyDayUid(scheduleTitle, code, d) + QStringLiteral(".ics"), isoDay(d));
    return names;
}

PublishOutcome RunPublish(const ExportSchedule &schedule, const PublishRequest &request,
                          const PublishCallbacks &callbacks)
{
    PublishOutcome outcome;
    // Equal dates pass and mean a single day. Both this test and the address test come before any
    // request, so their outcomes report zero requests and writes.
    if (request.Last < request.First) {
        outcome.result = PublishOutcome::Result::BadRange;
        outcome.message = StartDateMustPrecedeMessage();
        return outcome;
    }
    const QString refused = CheckPublishUrl(request.Url);
    if (!refused.isEmpty()) {
        outcome.result = PublishOutcome::Result::Refused;
        outcome.message = refused;
        return outcome;
    }
    QList<PlatoonJob> jobs;
    for (const PlatoonJob &job : PlatoonsToExport(schedule)) {
        // The order is that of PlatoonsToExport, not of the request, and a requested code that is
        // not exported matches nothing.
        if (request.Platoons.isEmpty() || request.Platoons.contains(job.code))
            jobs << job;
    }

    QNetworkAccessManager network; // one pool of kept-alive connections for the whole run
    // Taken once, so all events of a run carry the same DTSTAMP.
    const QDateTime stamp = Clock::now().toUTC();
    int conflicts = 0;
    for (int i = 0; i < jobs.size(); ++i) {
        const PlatoonJob &job = jobs[i];
        const QString caption = PlatoonCaption(job, request.PltPrefix);
        const QString title = PlatoonTitle(job.code, request.PltPrefix);
        CalDavTarget target;
        target.collection = PlatoonCollectionUrl(request.Url, title);
        target.user = request.User;
        target.password = request.Password;
        target.displayName = title;

        const QList<CalDavResource> wanted = DutyDayResources(schedule.Schedule, job.code, request.PltPrefix,
                                                              schedule.Title, request.First, request.Last, stamp);
        const QHash<QString, QString> owned =
            OwnedResourceNames(job.code, schedule.Title, request.First, request.Last);
        SyncProgress progress;
        if (callbacks.progress) {
            // Captures the loop's locals by reference, as the name lookup below does, so both are
            // valid only during this iteration's SyncCollection call.
            progress = [&](const CalDavProgress &p) {
                PublishProgress pp;
                pp.platoon = job;
                pp.index = i;
                pp.count = static_cast<int>(jobs.size());
                pp.sync = p;
                // Platoons count equally, whatever their number of days: with the second of four
                // platoons (i = 1) at 5 of 10 steps this is (1 + 0.5) / 4 = 0.375. A total of 0
                // counts as no progress and avoids the division.
                pp.fraction = (i + (p.total > 0 ? static_cast<double>(p.done) / p.total : 0.0)) / jobs.size();
                return callbacks.progress(pp);
            };
        }
        // The lookup returns the day's label for an owned name and an empty string for any other
        // name found in the collection.
        const CalDavReport report = SyncCollection(
            network, target, wanted, [&owned](const QString &name) { return owned.value(name); }, request.Options,
            progress);
        // Added before the status is examined, so the totals and problems of a platoon that fails
        // or is cancelled are counted too.
        outcome.requests += report.requests;
        outcome.writes += report.writes;
        for (const QString &p : report.problems)
            outcome.problems << caption + QStringLiteral(", ") + p;

        const QString counts = QStringLiteral("%1 new, %2 changed, %3 removed, %4 unchanged")
                                   .arg(report.created)
                                   .arg(report.updated)
                                   .arg(report.deleted)
                                   .arg(report.unchanged);
        QString line;
        switch (report.status) {
        case CalDavReport::Status::Done:
            line = caption + QStringLiteral(" - Published! (") + counts + QLatin1Char(')');
            break;
        case CalDavReport::Status::Conflict:
            ++conflicts;
            line = caption + QStringLiteral(" - Published, but %1 left as changed on the server (")
                                 .arg(report.problems.size()) +
                counts + QLatin1Char(')');
            break;
        case CalDavReport::Status::Cancelled:
            line = caption + QStringLiteral(" - Cancelled! (") + counts + QLatin1Char(')');
            break;
        case CalDavReport::Status::AuthFailed:
        case CalDavReport::Status::Failed:
            line = caption + QStringLiteral(" - Failed! (") + counts + QLatin1Char(')');
            break;
        }
        // Sent before the decision to stop, so the platoon that ends the run gets its status line
        // as well.
        if (callbacks.statusLine)
            callbacks.statusLine(job.label, line);

        // Decides the flow: continue moves on to the next platoon, a cancel returns here, and the
        // two failures break out to the shared message below. Platoons handled earlier stay
        // published.
        switch (report.status) {
        case CalDavReport::Status::Done:
        case CalDavReport::Status::Conflict:
            continue;
        case CalDavReport::Status::Cancelled:
            outcome.result = PublishOutcome::Result::Cancelled;
            outcome.message = QStringLiteral("Publishing was cancelled; publish again to complete it.");
            return outcome;
        case CalDavReport::Status::AuthFailed:
            outcome.result = PublishOutcome::Result::AuthFailed;
            break;
        case CalDavReport::Status::Failed:
            outcome.result = PublishOutcome::Result::Failed;
            break;
        }
        // The address can go into the message because CheckPublishUrl refuses one that holds a
        // user name or password.
        outcome.message = QStringLiteral("%1 (%2): %3").arg(caption, target.collection.toString(), report.message);
        return outcome;
    }
    // Reached only when no platoon stopped the run. If a later one fails after a conflict, the
    // result is that failure, but the conflict's lines are still in outcome.problems, the list
    // this message introduces.
    if (conflicts > 0) {
        outcome.result = PublishOutcome::Result::Conflict;
        outcome.message = QStringLiteral("Some days were changed on the server by someone else since they were "
                                         "published; they were left as they are:");
    }
    return outcome;
}

} // namespace Morvane
