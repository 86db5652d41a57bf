/*
 * Drives a CalDAV collection to the wanted set as a queue of small operations over one event loop.
 * Everything hangs on the first listing: its parsed answer is compared with the wanted resources,
 * and the differences become conditional creates, updates and deletes that run a few at a time.
 * Each answer comes back to one handler, which counts it, queues a retry or a check, notes a
 * problem or stops the whole run, and then starts whatever may go next. The nested loop ends only
 * when no request is in flight, no retry is waiting and the queue is empty or abandoned. Calendar
 * texts are compared through libical by their events, not byte by byte.
 */
#include "exporter/CalDavSync.h"

#include <QEventLoop>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QXmlStreamReader>

#include <libical/ical.h>

#include <algorithm>
#include <deque>

namespace Morvane {

namespace {

// Elements are matched by namespace URI and local name, since each server is free to choose its
// own prefixes.
constexpr const char *kCalDavNamespace = "urn:ietf:params:xml:ns:caldav";
constexpr const char *kDavNamespace = "DAV:";

// Every event of the collection with its version tag and text; a time range
// is left out on purpose, so a server that filters badly cannot hide ours.
constexpr const char *kListingBody =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<C:calendar-query xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">\n"
    " <D:prop><D:getetag/><C:calendar-data/></D:prop>\n"
    " <C:filter><C:comp-filter name=\"VCALENDAR\"><C:comp-filter name=\"VEVENT\"/></C:comp-filter></C:filter>\n"
    "</C:calendar-query>\n";

// What the listing tells of one resource. An entry with neither tag nor data still matters: it
// shows that the name is taken, so plan() does not try to create it.
struct Listed {
    QString etag;
    QByteArray data;
    // Tells a resource whose text was not delivered from one whose text is empty. Without the text
    // there is nothing to compare, so plan() treats the resource as different.
    bool hasData = false;
};

enum class Kind { List, MakeCollection, Create, Update, Delete, Verify };

// One request to make, with all that is needed to send it again. Creates and updates use the text,
// updates and deletes use the tag, and a check keeps the text of the write it follows so that the
// two can be compared.
struct Op {
    Kind kind = Kind::List;
    Kind verifies = Kind::Create; // Verify: the write whose outcome is checked
    QString name;
    QString label;
    QByteArray ics;
    QString etag;
    // Raised by start() on each sending, so it is 1 when the first answer arrives. The retry
    // limit, the delay and the handling of 412 all depend on it.
    int attempts = 0;
};

// The operations that count as writes in the report. Creating the collection and reading a
// resource back are requests but not writes.
bool isWrite(Kind k) { return k == Kind::Create || k == Kind::Update || k == Kind::Delete; }

// The display name is free text set into an XML body; a bare ampersand or angle bracket in it
// would break the document.
QString xmlEscape(const QString &text) { return text.toHtmlEscaped(); }

// The collection's path without its final '/', decoded, for comparing hrefs.
QString collectionPath(const QUrl &url)
{
    QString p = url.path(QUrl::FullyDecoded);
    while (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

// Reads a multistatus answer into resource names with their tags and texts. On false the map may
// be partly filled and must not be used: a listing cut off halfway would make resources that exist
// look missing.
bool parseListing(const QByteArray &body, const QUrl &collection, QHash<QString, Listed> &out, QString &error)
{
    const QString base = collectionPath(collection);
    QXmlStreamReader xml(body);
    bool sawRoot = false;
    auto addResponse = [&](const QString &href, const Listed &item) {
        // Servers may send a full URL, an absolute path or a relative one, percent-encoded or not.
        // Resolving against the collection and decoding brings them all to one form.
        const QString path = collection.resolved(QUrl(href)).path(QUrl::FullyDecoded);
        if (path.endsWith(QLatin1Char('/')))
            return; // the collection itself, or a collection inside it
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        // Only direct children of the collection are kept. With the base "/cal/work", the path
        // "/cal/work/a.ics" has its last slash at 9, the first 9 characters equal the base, and
        // the name is "a.ics"; "/cal/work/sub/a.ics" does not match.
        if (slash >= 0 && path.left(slash) == base)
            out.insert(path.mid(slash + 1), item);
    };
    QString href;
    QString status;
    Listed item;
    Listed found; // what one propstat holds; kept only when its status is 200
    bool inPropstat = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringView ns = xml.namespaceUri();
            const QStringView name = xml.name();
            // The first element decides whether this is a DAV answer at all, so an HTML page sent
            // with a success status is refused instead of passing for an empty calendar.
            if (!sawRoot) {
                if (ns != QLatin1String(kDavNamespace) || name != QLatin1String("multistatus")) {
                    error = QStringLiteral("the answer is not a DAV multistatus document");
                    return false;
                }
                sawRoot = true;
                continue;
            }
            if (ns == QLatin1String(kDavNamespace)) {
                if (name == QLatin1String("response")) {
                    // Href and item start fresh for each response, so that nothing carries over
                    // from the resource before it.
                    href.clear();
                    item = Listed();
                } else if (name == QLatin1String("href") && !inPropstat) {
                    // Taken only outside a propstat, because a property's value may hold an href
                    // of its own. readElementText() also consumes the end tag, so the loop does
                    // not see that one.
                    href = xml.readElementText().trimmed();
                } else if (name == QLatin1String("propstat")) {
                    inPropstat = true;
                    status.clear();
                    found = Listed();
                } else if (name == QLatin1String("status") && inPropstat) {
                    status = xml.readElementText();
                } else if (name == QLatin1String("getetag") && inPropstat) {
                    found.etag = xml.readElementText().trimmed();
                }
            } else if (ns == QLatin1String(kCalDavNamespace) && name == QLatin1String("calendar-data") && inPropstat) {
                found.data = xml.readElementText().toUtf8();
                found.hasData = true;
            }
        } else if (xml.isEndElement() && xml.namespaceUri() == QLatin1String(kDavNamespace)) {
            if (xml.name() == QLatin1String("propstat")) {
                inPropstat = false;
                // Judged at the end of the propstat, when its status is known wherever it stood
                // among the children. A server may answer with two blocks, "HTTP/1.1 200 OK" for
                // what it has and a 404 one with empty elements for the rest; the second must not
                // wipe what the first gave.
                if (status.contains(QLatin1String(" 200 "))) {
                    if (!found.etag.isEmpty())
                        item.etag = found.etag;
                    if (found.hasData) {
                        item.data = found.data;
                        item.hasData = true;
                    }
                }
            } else if (xml.name() == QLatin1String("response") && !href.isEmpty()) {
                addResponse(href, item);
            }
        }
    }
    // Malformed or cut-off XML also ends the loop above, so the error has to be looked at before
    // the result counts.
    if (xml.hasError()) {
        error = QStringLiteral("the answer is not readable XML (%1 at line %2)")
                    .arg(xml.errorString())
                    .arg(xml.lineNumber());
        return false;
    }
    if (!sawRoot) {
        error = QStringLiteral("the answer is empty");
        return false;
    }
    return true;
}

// One run of the synchronisation, good for a single run() because the finished and stopping flags
// are not reset. As a QObject it is the context of the reply and timer callbacks, which Qt
// disconnects when it is destroyed.
class Syncer : public QObject {
public:
    Syncer(QNetworkAccessManager &network, const CalDavTarget &target, const QList<CalDavResource> &wanted,
           const OwnedLabel &owned, const CalDavOptions &options, const SyncProgress &progress)
        : m_network(network), m_target(target), m_wanted(wanted), m_owned(owned), m_options(options),
          m_progress(progress)
    {
    }

    CalDavReport run()
    {
        // With a limit of 0 pump() would start nothing, and the queued listing would keep the loop
        // waiting for ever.
        if (m_options.parallel < 1)
            m_options.parallel = 1;
        Op list;
        list.kind = Kind::List;
        list.label = QStringLiteral("the calendar listing");
        m_pending.push_back(list);
        pump();
        // Quitting a loop that is not yet running has no effect, so a run that ended inside pump()
        // must not enter it.
        if (!m_finished)
            m_loop.exec();
        return m_report;
    }

private:
    QNetworkRequest request(const QUrl &url) const
    {
        QNetworkRequest r(url);
        // A redirect would carry the password to wherever it points.
        r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        // A listing or a read-back taken from a cache could carry old version tags and old text,
        // and the decisions made from them would be wrong.
        r.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        r.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        r.setTransferTimeout(m_options.timeoutMs);
        r.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Morvane"));
        // The credentials go along with each request from the start, without waiting for the
        // server to ask. An empty user leaves the header out.
        if (!m_target.user.isEmpty()) {
            const QByteArray pair = (m_target.user + QLatin1Char(':') + m_target.password).toUtf8();
            r.setRawHeader("Authorization", "Basic " + pair.toBase64());
        }
        return r;
    }

    QUrl resourceUrl(const QString &name) const
    {
        QUrl url = m_target.collection;
        QString path = url.path(QUrl::FullyDecoded);
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        // The path is handed over as decoded text, so Qt does the encoding: a percent sign in a
        // name is taken as that character and not as the start of an escape.
        url.setPath(path + name, QUrl::DecodedMode);
        return url;
    }

    // Starts queued operations up to the parallel limit and then checks whether the run is over.
    // It has to be called after each answer and each expired retry delay, since nothing else moves
    // the queue on or ends the loop.
    void pump()
    {
        // While a retry waits, nothing new starts: a server that failed is given room.
        while (!m_stopping && m_waiting == 0 && m_inFlight < m_options.parallel && !m_pending.empty()) {
            Op op = m_pending.front();
            m_pending.pop_front();
            start(op);
            // The listing decides everything after it.
            if (op.kind == Kind::List || op.kind == Kind::MakeCollection)
                break;
        }
        finishIfIdle();
    }

    // Sends one operation. The copy with the raised attempt count is the one the callback
    // captures, so the count survives into a retry, which queues that same copy again.
    void start(Op op)
    {
        ++op.attempts;
        ++m_report.requests;
        if (isWrite(op.kind))
            ++m_report.writes;
        QNetworkReply *reply = nullptr;
        switch (op.kind) {
        case Kind::List: {
            QNetworkRequest r = request(m_target.collection);
            // Depth 1 asks for the collection and its direct members, the only ones parseListing()
            // keeps.
            r.setRawHeader("Depth", "1");
            r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/xml; charset=utf-8"));
            reply = m_network.sendCustomRequest(r, "REPORT", QByteArray(kListingBody));
            break;
        }
        case Kind::MakeCollection: {
            QNetworkRequest r = request(m_target.collection);
            r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/xml; charset=utf-8"));
            const QByteArray body =
                "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                "<C:mkcalendar xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><D:set><D:prop>"
                "<D:displayname>" + xmlEscape(m_target.displayName).toUtf8() + "</D:displayname>"
                "<C:supported-calendar-component-set><C:comp name=\"VEVENT\"/></C:supported-calendar-component-set>"
                "</D:prop></D:set></C:mkcalendar>\n";
            reply = m_network.sendCustomRequest(r, "MKCALENDAR", body);
            break;
        }
        case Kind::Create:
        case Kind::Update: {
            QNetworkRequest r = request(resourceUrl(op.name));
            r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/calendar; charset=utf-8"));
            // The precondition makes the server the judge of races: a create is refused with 412
            // if the name exists by now, an update if the tag is no longer the listed one. That is
            // what keeps another client's change from being overwritten.
            if (op.kind == Kind::Create)
                r.setRawHeader("If-None-Match", "*");
            else
                r.setRawHeader("If-Match", op.etag.toUtf8());
            reply = m_network.put(r, op.ics);
            break;
        }
        case Kind::Delete: {
            QNetworkRequest r = request(resourceUrl(op.name));
            // Removes only the version that was listed; if the resource has changed since, the
            // server answers 412 and it stays.
            r.setRawHeader("If-Match", op.etag.toUtf8());
            reply = m_network.deleteResource(r);
            break;
        }
        case Kind::Verify:
            reply = m_network.get(request(resourceUrl(op.name)));
            break;
        }
        ++m_inFlight;
        m_replies.insert(reply);
        connect(reply, &QNetworkReply::finished, this, [this, reply, op] { finished(reply, op); });
    }

    // Tells failures worth another attempt from final ones. An HTTP status decides alone when
    // there is one: 503 is retried, 409 is not. Status 0 means that no HTTP answer came, and then
    // the network error decides.
    static bool mayPassLater(int status, QNetworkReply::NetworkError error)
    {
        if (status != 0)
            return status == 408 || status == 429 || status == 500 || status == 502 || status == 503 || status == 504;
        switch (error) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::TimeoutError:
        case QNetworkReply::OperationCanceledError: // the transfer time-out
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::ProxyTimeoutError:
        case QNetworkReply::UnknownNetworkError:
            return true;
        default:
            return false;
        }
    }

    QString describe(int status, QNetworkReply *reply) const
    {
        if (status != 0)
            return HttpStatusText(status);
        switch (reply->error()) {
        case QNetworkReply::OperationCanceledError:
        case QNetworkReply::TimeoutError:
            // Dividing by 1000.0 keeps fractions: 30000 ms reads as 30 s and 2500 ms as 2.5 s.
            return QStringLiteral("no answer within %1 s").arg(m_options.timeoutMs / 1000.0);
        case QNetworkReply::ConnectionRefusedError:
            return QStringLiteral("the server refused the connection (is it running?)");
        case QNetworkReply::RemoteHostClosedError:
            return QStringLiteral("the server closed the connection");
        case QNetworkReply::HostNotFoundError:
            return QStringLiteral("the server's name is not known");
        default:
            return reply->errorString();
        }
    }

    // Ends the run early. The first reason wins; later calls change nothing, so the failures that
    // the aborts bring about cannot replace the message.
    void stop(CalDavReport::Status status, const QString &message)
    {
        if (m_stopping)
            return;
        // Set before the aborts below, because abort() makes a reply emit finished and so calls
        // back into finished(), which must then only count down.
        m_stopping = true;
        m_report.status = status;
        m_report.message = message;
        m_pending.clear();
        // Writes in flight are dropped unanswered: each is whole on the server or absent.
        const QSet<QNetworkReply *> replies = m_replies;
        // The loop runs over a copy of the set, since each abort leads to finished() removing that
        // reply from m_replies.
        for (QNetworkReply *r : replies)
            r->abort();
    }

    // Takes each answer and decides what follows. The order of the branches matters: the special
    // meanings of 412, 401, 403 and of a 404 on the listing come before the general retry and
    // failure cases.
    void finished(QNetworkReply *reply, Op op)
    {
        m_replies.remove(reply);
        reply->deleteLater();
        --m_inFlight;
        // After a stop the answers are not evaluated, but each must still be counted, as the loop
        // ends only when none is in flight.
        if (m_stopping) {
            finishIfIdle();
            return;
        }
        // Without an HTTP answer the attribute is empty and this becomes 0, which mayPassLater()
        // and describe() rely on.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool success = status >= 200 && status < 300;

        // A 404 on a delete means the resource is gone, which is the result wanted. It also covers
        // a first delete that worked but whose answer was lost, so that the second finds nothing.
        if (success || (op.kind == Kind::Delete && status == 404)) {
            succeeded(op, reply);
        } else if (status == 412 && (op.kind == Kind::Create || op.kind == Kind::Update) && op.attempts > 1) {
            // An earlier attempt may have arrived before its answer was lost:
            // read what is there before calling it someone else's change.
            Op verify = op;
            verify.verifies = op.kind;
            verify.kind = Kind::Verify;
            // The check starts with a full set of retries of its own. It goes to the front of the
            // queue so that it is settled before further writes begin.
            verify.attempts = 0;
            m_pending.push_front(verify);
        } else if (status == 412) {
            ++m_conflicts;
            m_report.problems << QStringLiteral("%1: %2: changed on the server by someone else since it was listed; "
                                                "left as it is")
                                     .arg(op.label, HttpStatusText(412));
        } else if (status == 401) {
            // Refused credentials would fail the remaining requests in the same way, so the run
            // stops instead of noting one problem per resource.
            stop(CalDavReport::Status::AuthFailed,
                 QStringLiteral("The server refused the user name or password (%1); nothing more was sent.")
                     .arg(HttpStatusText(401)));
        } else if (status == 403) {
            stop(CalDavReport::Status::AuthFailed,
                 QStringLiteral("The server does not let this user %1 (%2); nothing more was sent.")
                     .arg(op.kind == Kind::List || op.kind == Kind::Verify ? QStringLiteral("read this calendar")
                                                                           : QStringLiteral("write to this calendar"),
                          HttpStatusText(403)));
        } else if (op.kind == Kind::List && status == 404) {
            // A 404 on the listing means there is no collection yet. Only the listing leads here,
            // so a 404 on the creation itself ends the run and does not loop.
            Op make;
            make.kind = Kind::MakeCollection;
            make.label = QStringLiteral("creating the calendar");
            m_pending.push_front(make);
        } else if (status >= 300 && status < 400) {
            // Any user name and password inside the target URL are cut out before it appears in a
            // message.
            const QString to = reply->header(QNetworkRequest::LocationHeader).toUrl().toString(QUrl::RemoveUserInfo);
            stop(CalDavReport::Status::Failed,
                 QStringLiteral("%1: %2: the server sends the calendar elsewhere%3; give that address instead.")
                     .arg(op.label, HttpStatusText(status),
                          to.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(to)));
        } else if (reply->error() == QNetworkReply::SslHandshakeFailedError) {
            stop(CalDavReport::Status::Failed,
                 QStringLiteral("The server's certificate could not be verified (%1); nothing was sent.")
                     .arg(reply->errorString()));
        } else if (mayPassLater(status, reply->error()) && op.attempts <= m_options.retries) {
            // While this is above 0, pump() starts nothing and finishIfIdle() does not end the
            // run.
            ++m_waiting;
            // The delay doubles with each attempt. With the defaults of 400 ms and 2 retries, the
            // first failure waits 400 << 0 = 400 ms, the second 400 << 1 = 800 ms, and the third
            // is final.
            const int delay = m_options.retryDelayMs << (op.attempts - 1);
            QTimer::singleShot(delay, this, [this, op] {
                --m_waiting;
                if (!m_stopping)
                    m_pending.push_front(op);
                // Needed after a stop as well: the operation is then dropped, but the run may have
                // been waiting only for this timer and ends through this call.
                pump();
            });
        } else if (mayPassLater(status, reply->error()) || status == 507) {
            // Reached when the retries are used up, or at once for 507, which is not among the
            // statuses retried. Both concern the server as a whole, so the run stops.
            const QString tries = op.attempts > 1 ? QStringLiteral(" (%1 attempts)").arg(op.attempts) : QString();
            const QString room =
                status == 507 ? QStringLiteral(": the server has no room for more events") : QString();
            stop(CalDavReport::Status::Failed, QStringLiteral("%1: %2%3%4; the publish stopped.")
                                                   .arg(op.label, describe(status, reply), tries, room));
        } else if (op.kind == Kind::List || op.kind == Kind::MakeCollection) {
            stop(CalDavReport::Status::Failed, QStringLiteral("%1: %2.").arg(op.label, describe(status, reply)));
        } else {
            // What is left concerns a single resource, such as a 413 for one text. It is noted and
            // the others go on.
            m_report.problems << QStringLiteral("%1: %2").arg(op.label, describe(status, reply));
        }

        // Reported after failures and scheduled retries too, with the done count unchanged, so
        // that the caller gets a chance to cancel at each answer.
        if (isWrite(op.kind) || op.kind == Kind::Verify)
            reportProgress(false);
        pump();
    }

    void succeeded(const Op &op, QNetworkReply *reply)
    {
        switch (op.kind) {
        case Kind::List: {
            QString error;
            QHash<QString, Listed> listed;
            if (!parseListing(reply->readAll(), m_target.collection, listed, error)) {
                stop(CalDavReport::Status::Failed, QStringLiteral("%1: %2.").arg(op.label, error));
                return;
            }
            plan(listed);
            break;
        }
        case Kind::MakeCollection:
            // A collection just created holds nothing, so planning against an empty listing turns
            // each wanted resource into a create without listing again.
            plan({});
            break;
        case Kind::Create:
            ++m_report.created;
            ++m_done;
            break;
        case Kind::Update:
            ++m_report.updated;
            ++m_done;
            break;
        case Kind::Delete:
            ++m_report.deleted;
            ++m_done;
            break;
        case Kind::Verify:
            // The same events on the server mean that the earlier attempt did arrive and only its
            // answer was lost. It then counts as the create or update it was; any other content is
            // a conflict.
            if (SameCalendarContent(reply->readAll(), op.ics)) {
                ++(op.verifies == Kind::Create ? m_report.created : m_report.updated);
                ++m_done;
            } else {
                ++m_conflicts;
                m_report.problems << QStringLiteral("%1: %2: changed on the server by someone else since it was "
                                                    "listed; left as it is")
                                         .arg(op.label, HttpStatusText(412));
            }
            break;
        }
    }

    // Turns the difference between listing and wanted set into queued writes. A missing name is
    // created, equal content is only counted, different content is updated, and an unwanted
    // resource is deleted if it is ours.
    void plan(const QHash<QString, Listed> &listed)
    {
        QSet<QString> wantedNames;
        for (const CalDavResource &w : m_wanted) {
            wantedNames.insert(w.name);
            const auto it = listed.constFind(w.name);
            Op op;
            op.name = w.name;
            op.label = w.label;
            op.ics = w.ics;
            if (it == listed.constEnd()) {
                op.kind = Kind::Create;
            } else if (it->hasData && SameCalendarContent(it->data, w.ics)) {
                ++m_report.unchanged;
                continue;
            } else if (it->etag.isEmpty()) {
                // An update is conditional on the tag; without one it could overwrite a change
                // unseen, so the resource is reported instead.
                m_report.problems << QStringLiteral("%1: the server gives no version tag, so it cannot be replaced "
                                                    "safely; left as it is")
                                         .arg(w.label);
                continue;
            } else {
                op.kind = Kind::Update;
                op.etag = it->etag;
            }
            m_pending.push_back(op);
        }
        for (auto it = listed.constBegin(); it != listed.constEnd(); ++it) {
            // Without an ownership function nothing is deleted.
            if (wantedNames.contains(it.key()) || !m_owned)
                continue;
            const QString label = m_owned(it.key());
            // An empty label marks a resource that is not ours. One without a tag stays too,
            // because its delete could not be made conditional.
            if (label.isEmpty() || it->etag.isEmpty())
                continue;
            Op op;
            op.kind = Kind::Delete;
            op.name = it.key();
            op.label = label;
            op.etag = it->etag;
            m_pending.push_back(op);
        }
        // The queue was empty before planning, so its size is the number of writes. One missing,
        // one different, one equal and one leftover of ours give a total of 3, with 1 unchanged.
        m_total = static_cast<int>(m_pending.size());
        // Called before the first write is started, so a caller who cancels here leaves the
        // server's events untouched.
        reportProgress(true);
    }

    void reportProgress(bool planned)
    {
        if (!m_progress || m_stopping)
            return;
        CalDavProgress p;
        p.done = m_done;
        p.total = m_total;
        p.planned = planned;
        if (!m_progress(p))
            stop(CalDavReport::Status::Cancelled, QStringLiteral("Cancelled."));
    }

    // Ends the loop once nothing is running, waiting or queued, and sets the final status unless
    // stop() has already done so. Conflicts go before other problems in status and message, though
    // both kinds are listed among the problems.
    void finishIfIdle()
    {
        if (m_finished || m_inFlight > 0 || m_waiting > 0 || (!m_pending.empty() && !m_stopping))
            return;
        m_finished = true;
        if (!m_stopping) {
            if (m_conflicts > 0) {
                m_report.status = CalDavReport::Status::Conflict;
                m_report.message = m_conflicts == 1
                    ? QStringLiteral("One day was changed on the server by someone else and was left as it is.")
                    : QStringLiteral("%1 days were changed on the server by someone else and were left as they are.")
                          .arg(m_conflicts);
            } else if (!m_report.problems.isEmpty()) {
                m_report.status = CalDavReport::Status::Failed;
                m_report.message = QStringLiteral("%1 of the calendar's days could not be brought up to date.")
                                       .arg(m_report.problems.size());
            }
        }
        m_loop.quit();
    }

    // Held by reference: the manager has to outlive the run, while the other inputs are copied.
    QNetworkAccessManager &m_network;
    CalDavTarget m_target;
    QList<CalDavResource> m_wanted;
    OwnedLabel m_owned;
    CalDavOptions m_options;
    SyncProgress m_progress;

    QEventLoop m_loop;
    // Planned writes join at the back. Retries, checks and the creation of the collection go to
    // the front, ahead of work not yet begun.
    std::deque<Op> m_pending;
    QSet<QNetworkReply *> m_replies;
    CalDavReport m_report;
    int m_inFlight = 0;
    int m_waiting = 0;
    int m_done = 0;
    int m_total = 0;
    int m_conflicts = 0;
    bool m_stopping = false;
    bool m_finished = false;
};

// One event's properties as text, the stamps left out, in a fixed order.
using EventKey = QList<QByteArray>;

// Parses a calendar text and adds one sorted list of property lines per event; false when libical
// cannot read it. Properties of the calendar around the events are not looked at, so a different
// PRODID does not count as a change.
bool eventsOf(const QByteArray &text, QList<EventKey> &events)
{
    icalcomponent *root = icalparser_parse_string(text.constData());
    if (!root)
        return false;
    auto collect = [&events](icalcomponent *event) {
        EventKey key;
        for (icalproperty *p = icalcomponent_get_first_property(event, ICAL_ANY_PROPERTY); p;
             p = icalcomponent_get_next_property(event, ICAL_ANY_PROPERTY)) {
            const icalproperty_kind kind = icalproperty_isa(p);
            // Only these three stamps are set aside. Any other property counts, so one that is
            // added or altered makes the event differ.
            if (kind == ICAL_DTSTAMP_PROPERTY || kind == ICAL_CREATED_PROPERTY || kind == ICAL_LASTMODIFIED_PROPERTY)
                continue;
            char *s = icalproperty_as_ical_string_r(p);
            key << QByteArray(s);
            // The _r variant hands over a buffer that the caller must free; the QByteArray above
            // has already copied it.
            icalmemory_free_buffer(s);
        }
        // Properties are sorted here and events below, because a server may give them back in
        // another order.
        std::sort(key.begin(), key.end());
        events << key;
    };
    // The text may be a bare event without a calendar around it.
    if (icalcomponent_isa(root) == ICAL_VEVENT_COMPONENT) {
        collect(root);
    } else {
        for (icalcomponent *c = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT); c;
             c = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT))
            collect(c);
    }
    icalcomponent_free(root);
    std::sort(events.begin(), events.end());
    return true;
}

} // namespace

bool SameCalendarContent(const QByteArray &a, const QByteArray &b)
{
    QList<EventKey> ea;
    QList<EventKey> eb;
    if (!eventsOf(a, ea) || !eventsOf(b, eb))
        return false;
    // Two texts without events do not count as equal, so plan() does not take a stored resource
    // without events for an up-to-date one.
    return !ea.isEmpty() && ea == eb;
}

QString HttpStatusText(int status)
{
    struct Known {
        int status;
        const char *text;
    };
    static constexpr Known kKnown[] = {
        {301, "Moved Permanently"},  {302, "Found"},
        {307, "Temporary Redirect"}, {308, "Permanent Redirect"},
        {400, "Bad Request"},        {401, "Unauthorized"},
        {403, "Forbidden"},          {404, "Not Found"},
        {405, "Method Not Allowed"}, {408, "Request Timeout"},
        {409, "Conflict"},           {412, "Precondition Failed"},
        {413, "Content Too Large"},  {415, "Unsupported Media Type"},
        {423, "Locked"},             {429, "Too Many Requests"},
        {500, "Internal Server Error"}, {501, "Not Implemented"},
        {502, "Bad Gateway"},        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},    {507, "Insufficient Storage"},
    };
    // A status not in the table comes back as its bare number, so a message built from it still
    // names the code: 418 gives "418".
    for (const Known &k : kKnown) {
        if (k.status == status)
            return QStringLiteral("%1 %2").arg(status).arg(QLatin1String(k.text));
    }
    return QString::number(status);
}

CalDavReport SyncCollection(QNetworkAccessManager &network, const CalDavTarget &target,
                            const QList<CalDavResource> &wanted, const OwnedLabel &owned,
                            const CalDavOptions &options, const SyncProgress &progress)
{
    // The syncer can live on the stack because run() returns only when no reply or retry timer is
    // outstanding.
    Syncer syncer(network, target, wanted, owned, options, progress);
    return syncer.run();
}

} // namespace Morvane
