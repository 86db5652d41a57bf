/*
 * Publishes a schedule's duty days to CalDAV collections, one platoon at a time, and keeps a
 * journal in QSettings of the titles and days published. RunPublish checks the range and the
 * address, then builds a platoon's events, reads the journal, and passes SyncCollection the events
 * together with a test for which calendar entries belong to this schedule. The journal is read
 * before the sync; its days are written back afterwards. A cancelled or failed platoon ends the
 * run, while a conflict lets the next one go on. An empty schedule key turns the journal off.
 */
#include "exporter/Publish.h"

#include "core/Clock.h"
#include "exporter/StandardICal.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QSettings>

using namespace Core;

namespace Morvane {

namespace {

QString isoDay(StDate d) { return StDateToQDate(d).toString(Qt::ISODate); }

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // QHostAddress parses literal addresses and does no name lookup, so a host name other than
    // localhost gives a null address and counts as remote.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The range cut to days whose next day still has a date (an event ends there).
void clampRange(StDate &first, StDate &last)
{
    if (first < MinStDate)
        first = MinStDate;
    // A range that lies wholly outside the limits comes out with first after last, for example
    // when both are MaxStDate, and a loop over it then does nothing.
    if (last > MaxStDate - 1)
        last = MaxStDate - 1;
}

QSettings journal()
{
    return QSettings(QString::fromLatin1(MorvaneStoreOrganization), QString::fromLatin1(MorvaneStoreApplication));
}

QString hashed(const QString &text)
{
    // Keeps 24 hex digits, 96 bits of the SHA-256. A path or URL used directly would bring slashes
    // into the settings key, and QSettings takes those as group separators.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
}

QString scheduleGroup(const QString &key) { return QStringLiteral("PublishedSchedules/") + hashed(key); }

QString collectionKey(const QUrl &collection)
{
    // User info is cut off before hashing, so the same collection keeps its key whichever user
    // name the address carries.
    return QStringLiteral("Days-") + hashed(collection.adjusted(QUrl::RemoveUserInfo).toString());
}

constexpr int kMaxRememberedTitles = 16;
constexpr qsizetype kMaxRememberedDays = 200000;

} // namespace

// Returns an empty string if the address is acceptable, otherwise the message to show.
QString CheckPublishUrl(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Give the address of the calendar, for example "
                              "https://dav.example.org/calendars/alice/{platoon}/");
    QString probe = trimmed;
    // A sample title takes the placeholder's position, so the strict parse judges an address like
    // the one a platoon will really get.
    probe.replace(QLatin1String(PlatoonPlaceholder), QStringLiteral("A-Plt"));
    const QUrl url(probe, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return QStringLiteral("\"%1\" is not the address of a calendar: it must start with https:// and name a server.")
            .arg(UrlForDisplay(trimmed));
    // This message does not quote the address, which would put the password on the screen.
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
    QString probe = text.trimmed();
    QUrl url(probe);
    // Text that does not parse is not echoed, because user info could not be cut out of it
    // reliably.
    if (!url.isValid())
        return QStringLiteral("(not an address)");
    return url.toString(QUrl::RemoveUserInfo);
}

QUrl PlatoonCollectionUrl(const QString &text, const QString &platoonTitle)
{
    QString expanded = text.trimmed();
    // Encoding keeps a title with special characters valid for the strict parse: "A Plt" goes in
    // as "A%20Plt".
    expanded.replace(QLatin1String(PlatoonPlaceholder), QString::fromLatin1(QUrl::toPercentEncoding(platoonTitle)));
    QUrl url(expanded, QUrl::StrictMode);
    QString path = url.path(QUrl::FullyDecoded);
    // With the closing slash, a relative name resolves inside the collection instead of replacing
    // its last segment. It also gives the address one journal key whether or not the user typed
    // the slash.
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
    // Same title, platoon and stamp, but the opposite prefix setting. Its text goes into
    // formerTexts, so a resource also carries how its day reads under the other naming.
    const DutyEventWriter otherScheme(scheduleTitle, code, !pltPrefix, stampUtc);
    for (StDate d = first; d <= last; ++d) {
        if (schedule.PlatoonOnDuty(d) != code)
            continue;
        CalDavResource r;
        r.uid = writer.uid(d);
        r.name = r.uid + QStringLiteral(".ics");
        // RunPublish parses this label back into a day, so it has to stay an ISO date.
        r.label = isoDay(d);
        r.ics = writer.singleEventCalendar(d);
        r.formerTexts << otherScheme.singleEventCalendar(d);
        out.append(std::move(r));
    }
    return out;
}

QStringList DutyDayUidPrefixes(QChar code, const QStringList &scheduleTitles)
{
    QStringList prefixes;
    const StDate any = DMYToStDate(1, 1, 2000, 0);
    // A UID ends in its day as yyyyMMdd, so the date chosen does not matter: cutting the eight
    // characters 20000101 leaves the part shared by the title's other days for this platoon.
    for (const QString &title : scheduleTitles)
        prefixes << DutyDayUid(title, code, any).chopped(8);
    return prefixes;
}

QString OwnedDayLabel(const QString &uid, const QStringList &uidPrefixes, StDate first, StDate last)
{
    // The same cut as in DutyDayResources, so the days that can be claimed as owned match the days
    // that can be wanted.
    clampRange(first, last);
    bool prefixed = false;
    // The length must fit exactly, prefix plus eight characters, so a longer UID that merely
    // starts the same way is not claimed.
    for (const QString &prefix : uidPrefixes)
        prefixed = prefixed || (uid.size() == prefix.size() + 8 && uid.startsWith(prefix));
    if (!prefixed)
        return QString();
    const QDate date = QDate::fromString(uid.right(8), QStringLiteral("yyyyMMdd"));
    const StDate d = date.isValid() ? QDateToStDate(date) : BadDate;
    // An empty label means not owned. Days outside the range get one too, even when the prefix
    // matches.
    if (d == BadDate || d < first || d > last)
        return QString();
    return isoDay(d);
}

QString ScheduleKeyOf(const QString &scheduleFile)
{
    if (scheduleFile.isEmpty())
        return QString();
    const QFileInfo info(scheduleFile);
    const QString canonical = info.canonicalFilePath();
    // The canonical path resolves symbolic links, so different routes to one file share a journal
    // entry. It is empty for a file that does not exist, hence the fallback.
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

QStringList PublishedTitles(const QString &scheduleKey)
{
    if (scheduleKey.isEmpty())
        return {};
    return journal().value(scheduleGroup(scheduleKey) + QStringLiteral("/Titles")).toStringList();
}

void RememberPublishedTitle(const QString &scheduleKey, const QString &title)
{
    if (scheduleKey.isEmpty())
        return;
    QStringList titles = PublishedTitles(scheduleKey);
    // A known title keeps its position, so the list is ordered by first publication, newest first,
    // and a seventeenth title pushes out the one first published longest ago.
    if (titles.contains(title))
        return;
    titles.prepend(title);
    while (titles.size() > kMaxRememberedTitles)
        titles.removeLast();
    QSettings store = journal();
    store.setValue(scheduleGroup(scheduleKey) + QStringLiteral("/Titles"), titles);
    store.sync();
}

QSet<StDate> PublishedDays(const QString &scheduleKey, const QUrl &collection)
{
    QSet<StDate> days;
    if (scheduleKey.isEmpty())
        return days;
    const QByteArray stored = QByteArray::fromBase64(
        journal().value(scheduleGroup(scheduleKey) + QLatin1Char('/') + collectionKey(collection)).toByteArray());
    // qUncompress checks what it unpacks, but says so on the terminal: only what was written here is given to it.
    if (stored.size() < 5)
        return days;
    // qCompress puts a four-byte length before its data, so anything shorter than five bytes was
    // turned away above.
    const QByteArray packed = qUncompress(stored);
    // Day numbers, each as the step from the one before.
    StDate d = 0;
    for (const QByteArray &step : packed.split(',')) {
        bool ok = false;
        const int n = step.toInt(&ok);
        // "5,1,3" reads as days 5, 6 and 9. A step that is unreadable, not positive or past
        // MaxStDate ends the reading and keeps the days found so far. Comparing with MaxStDate - d
        // avoids an overflow in d + n. An empty list gives one unreadable step and so no days.
        if (!ok || n <= 0 || n > MaxStDate - d || days.size() >= kMaxRememberedDays)
            break;
        d += n;
        days.insert(d);
    }
    return days;
}

void RememberPublishedDays(const QString &scheduleKey, const QUrl &collection, StDate first, StDate last,
                           const QSet<StDate> &days)
{
    if (scheduleKey.isEmpty())
        return;
    QSet<StDate> all = PublishedDays(scheduleKey, collection);
    // Days inside first..last are replaced by the new set and those outside stay. With 3, 10 and
    // 20 stored, publishing 8..15 with day 12 leaves 3, 12 and 20.
    for (auto it = all.begin(); it != all.end();)
        it = (*it >= first && *it <= last) ? all.erase(it) : std::next(it);
    all.unite(days);
    QList<StDate> sorted(all.begin(), all.end());
    std::sort(sorted.begin(), sorted.end());
    // Over the limit the earliest days go, since the list is sorted ascending.
    if (sorted.size() > kMaxRememberedDays)
        sorted.erase(sorted.begin(), sorted.end() - kMaxRememberedDays);
    QByteArray packed;
    StDate previous = 0;
    for (StDate d : sorted) {
        // Keeps the steps positive, as PublishedDays stops at the first one that is not.
        if (d <= previous)
            continue;
        if (!packed.isEmpty())
            packed += ',';
        packed += QByteArray::number(d - previous);
        previous = d;
    }
    QSettings store = journal();
    store.setValue(scheduleGroup(scheduleKey) + QLatin1Char('/') + collectionKey(collection),
                   QString::fromLatin1(qCompress(packed, 9).toBase64()));
    store.sync();
}

PublishOutcome RunPublish(const ExportSchedule &schedule, const PublishRequest &request,
                          const PublishCallbacks &callbacks)
{
    PublishOutcome outcome;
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
        // An empty platoon list in the request selects all platoons of the schedule.
        if (request.Platoons.isEmpty() || request.Platoons.contains(job.code))
            jobs << job;
    }

    QNetworkAccessManager network; // one pool of kept-alive connections for the whole run
    // One stamp for the whole run, so events of different platoons do not differ by the time they
    // were built.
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

        QList<CalDavResource> wanted = DutyDayResources(schedule.Schedule, job.code, request.PltPrefix,
                                                        schedule.Title, request.First, request.Last, stamp);
        const QSet<StDate> before = PublishedDays(request.ScheduleKey, target.collection);
        QSet<StDate> wantedDays;
        for (CalDavResource &w : wanted) {
            const StDate d = QDateToStDate(QDate::fromString(w.label, Qt::ISODate));
            wantedDays.insert(d);
            w.publishedBefore = before.contains(d);
        }
        // The days of a title this schedule was published under before are its own.
        QStringList titles = PublishedTitles(request.ScheduleKey);
        // Moves the current title to the front without listing it twice; the journal may already
        // hold it.
        titles.removeAll(schedule.Title);
        titles.prepend(schedule.Title);
        // Stored before the sync, so a run that stops halfway still leaves the title known, and
        // the next run recognises the events already written under it.
        RememberPublishedTitle(request.ScheduleKey, schedule.Title);
        const QStringList prefixes = DutyDayUidPrefixes(job.code, titles);
        const OwnedLabel owned = [prefixes, &request](const QString &uid) {
            return OwnedDayLabel(uid, prefixes, request.First, request.Last);
        };
        CalDavOptions options = request.Options;
        StDate first = request.First;
        StDate last = request.Last;
        clampRange(first, last);
        // Raises the listing limit with the length of the range, 4096 bytes a day on top of 16
        // MiB: 365 days give 18,272,256 bytes. A larger limit in the request stands.
        options.maxListingBytes = qMax(options.maxListingBytes, (16LL << 20) + 4096LL * (last - first + 1));
        SyncProgress progress;
        if (callbacks.progress) {
            progress = [&](const CalDavProgress &p) {
                PublishProgress pp;
                pp.platoon = job;
                pp.index = i;
                pp.count = static_cast<int>(jobs.size());
                pp.sync = p;
                // Finished platoons plus the share of the current one: index 1 of 4 with 50 of 100
                // done gives (1 + 0.5) / 4 = 0.375. A total of 0 counts as no progress and avoids
                // dividing by zero.
                pp.fraction = (i + (p.total > 0 ? static_cast<double>(p.done) / p.total : 0.0)) / jobs.size();
                return callbacks.progress(pp);
            };
        }
        const CalDavReport report = SyncCollection(network, target, wanted, owned, options, progress);
        outcome.requests += report.requests;
        outcome.writes += report.writes;
        for (const QString &p : report.problems)
            outcome.problems << caption + QStringLiteral(", ") + p;
        for (const QString &p : report.replaced)
            outcome.replaced << caption + QStringLiteral(", ") + p;
        // After a cancel or failure the journal keeps its earlier days, because wantedDays would
        // also name days that may not have been written.
        if (report.status == CalDavReport::Status::Done || report.status == CalDavReport::Status::Conflict)
            RememberPublishedDays(request.ScheduleKey, target.collection, first, last, wantedDays);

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
        // Sent before the result is acted on, so a platoon that ends the run still shows its
        // counts.
        if (callbacks.statusLine)
            callbacks.statusLine(job.label, line);

        // Here continue moves on to the next platoon, while break leaves just the switch and
        // reaches the failure message and return below it.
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
        // The three values go into a single arg call, so percent signs in the address are not
        // mistaken for place markers.
        outcome.message = QStringLiteral("%1 (%2): %3").arg(caption, target.collection.toString(), report.message);
        return outcome;
    }
    // Reached once the platoons have all gone through; a cancel or failure returns earlier and so
    // takes precedence over conflicts. The days meant by the message are in outcome.problems.
    if (conflicts > 0) {
        outcome.result = PublishOutcome::Result::Conflict;
        outcome.message = QStringLiteral("Some days were changed on the server by someone else since they were "
                                         "published; they were left as they are:");
    }
    return outcome;
}

} // namespace Morvane
