/*
 * Brings one CalDAV collection in line with a set of wanted events and reports what it did.
 * SyncCollection() blocks in a nested event loop while Syncer works through a queue of Ops: pump()
 * starts them, finished() judges each answer and may queue a follow-up, and finishIfIdle() ends
 * the loop. ListingReader parses the listing as it arrives and keeps the items whose UID is wanted
 * or owned, and plan() turns these into writes. Writes carry If-Match or If-None-Match, so an item
 * changed after the listing answers 412 instead of being overwritten. The shared state has no
 * locks, as replies and timers are handled on one thread.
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
#include <memory>

namespace Morvane {

namespace {

// Elements are matched by namespace URI and local name, since each server may choose its own
// prefixes.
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

// The collection's path without its final '/', decoded, for comparing hrefs.
QString collectionPath(const QUrl &url)
{
    // Decoding puts both sides of the comparison in add() into one form: "/cal/a%20b/" and "/cal/a
    // b" both give "/cal/a b".
    QString p = url.path(QUrl::FullyDecoded);
    while (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

// One item of the listing. hasData stays false when the server sent no text or the text passed the
// size bound; plan() then fetches a wanted item on its own before deciding about it.
struct Listed {
    QString name;     // last path segment inside the collection
    QString uid;      // from the calendar data, else the name without ".ics"
    QString etag;
    QByteArray data;
    bool hasData = false;
};

// The UID of the first event in a calendar text, unfolded; empty when none.
QString uidOf(const QByteArray &text)
{
    QByteArray unfolded = text;
    // Long lines are folded by a line break and one space or tab: "UID:ab", break, " cd" is joined
    // to "UID:abcd". The forms with "\r\n" go first, as replacing "\n " alone would leave a '\r'
    // inside the value.
    unfolded.replace("\r\n ", "").replace("\r\n\t", "").replace("\n ", "").replace("\n\t", "");
    bool inEvent = false;
    for (QByteArray line : unfolded.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // The upper-case copy serves for comparing; the value is cut from the line itself, so the
        // UID keeps its case.
        const QByteArray upper = line.toUpper();
        if (upper == "BEGIN:VEVENT") {
            inEvent = true;
        } else if (upper == "END:VEVENT") {
            inEvent = false;
        } else if (inEvent && (upper.startsWith("UID:") || upper.startsWith("UID;"))) {
            // Parameters may quote a colon; the value starts after the first unquoted one.
            bool quoted = false;
            // Index 3 is the character right after "UID". For UID;X="a:b":42 the colon inside the
            // quotes is passed over and the result is "42".
            for (qsizetype i = 3; i < line.size(); ++i) {
                if (line[i] == '"')
                    quoted = !quoted;
                else if (line[i] == ':' && !quoted)
                    return QString::fromUtf8(line.mid(i + 1)).trimmed();
            }
            return QString();
        }
    }
    return QString();
}

QString nameWithoutIcs(const QString &name)
{
    // The ending counts in either case: "A1.ICS" and "A1.ics" both give "A1", and a name without
    // it comes back whole.
    return name.endsWith(QLatin1String(".ics"), Qt::CaseInsensitive) ? name.chopped(4) : name;
}

QString megabytes(qint64 bytes)
{
    // The shifts round down: 1572864 bytes read as "1 MB" and 2048 bytes as "2 KB".
    return bytes >= (1LL << 20) ? QStringLiteral("%1 MB").arg(bytes >> 20) : QStringLiteral("%1 KB").arg(bytes >> 10);
}

// Reads a REPORT multistatus answer as it arrives, keeping only what the plan
// needs: a listing is never held whole, and an element that grows without end
// is cut at a bound.
class ListingReader {
public:
    using Keep = std::function<bool(const QString &uid)>;
    // keep is asked once for each complete item, with its UID, and false drops the item before it
    // is stored. The URL is kept to resolve hrefs, its decoded path to compare them.
    ListingReader(const QUrl &collection, Keep keep) : m_collection(collection), m_base(collectionPath(collection)),
                                                       m_keep(std::move(keep))
    {
    }

    // False when the answer is not a listing; `error` says why.
    bool feed(const QByteArray &chunk)
    {
        // The parser holds its state between chunks, so a chunk may end in the middle of a tag or
        // a value.
        m_xml.addData(chunk);
        return pull();
    }
    // Call it once after the last chunk. While data arrives, pull() takes a premature end as a
    // pause; here the same state means the answer was cut off. An answer without a single chunk
    // ends up at the m_sawRoot check and is called empty.
    bool finish()
    {
        if (m_failed)
            return false;
        if (!m_rootClosed && m_xml.hasError() && m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
            m_error = m_sawRoot ? QStringLiteral("the answer is not readable XML (%1 at line %2)")
                                      .arg(m_xml.errorString())
                                      .arg(m_xml.lineNumber())
                                : QStringLiteral("the answer is empty");
            return false;
        }
        if (!m_sawRoot) {
            m_error = QStringLiteral("the answer is empty");
            return false;
        }
        if (!m_rootClosed) {
            m_error = QStringLiteral("the answer is not readable XML (it ends early, at line %1)").arg(m_xml.lineNumber());
            return false;
        }
        return true;
    }
    QString error() const { return m_error; }
    // Moves the items out, so it is meant to be called once, after finish() has returned true.
    QList<Listed> take() { return std::move(m_items); }

private:
    // The value whose text is being gathered; None between values, when text is ignored.
    enum class Field { None, Href, Status, Etag, Data };
    // Counted in QString characters, 4194304 of them, so the UTF-8 copy made in end() can be
    // longer in bytes.
    static constexpr qsizetype kMaxField = 4 << 20; // one event's text; beyond it the data is dropped

    // Takes tokens until the data runs out, the root element closes or an error shows. Running out
    // of data returns true, and the next feed() goes on from there.
    bool pull()
    {
        // What follows the document is not looked at.
        while (!m_failed && !m_rootClosed) {
            const QXmlStreamReader::TokenType t = m_xml.readNext();
            if (t == QXmlStreamReader::Invalid) {
                if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
                    return true; // more is to come
                m_error = QStringLiteral("the answer is not readable XML (%1 at line %2)")
                              .arg(m_xml.errorString())
                              .arg(m_xml.lineNumber());
                m_failed = true;
                return false;
            }
            if (t == QXmlStreamReader::EndDocument)
                return true;
            if (t == QXmlStreamReader::StartElement) {
                // Raised before start() and lowered after end(), so both see the same depth for
                // one element. With multistatus at 1, response is at 2, propstat at 3, prop at 4
                // and getetag at 5.
                ++m_depth;
                start();
            } else if (t == QXmlStreamReader::Characters) {
                if (m_field != Field::None) {
                    // Once a piece does not fit, the flag stays set until the next value begins.
                    // Later pieces may still be appended, but end() drops an href, etag or
                    // calendar text that is marked this way.
                    if (m_text.size() + m_xml.text().size() > kMaxField)
                        m_overflow = true;
                    else
                        m_text += m_xml.text();
                }
            } else if (t == QXmlStreamReader::EndElement) {
                end();
                if (--m_depth == 0 && m_sawRoot)
                    m_rootClosed = true;
            }
        }
        return !m_failed;
    }

    void start()
    {
        const QStringView ns = m_xml.namespaceUri();
        const QStringView name = m_xml.name();
        // The first element decides: an HTML page or other XML sent with a success status is
        // refused here instead of passing for an empty calendar.
        if (!m_sawRoot) {
            if (ns != QLatin1String(kDavNamespace) || name != QLatin1String("multistatus")) {
                m_error = QStringLiteral("the answer is not a DAV multistatus document");
                m_failed = true;
                return;
            }
            m_sawRoot = true;
            return;
        }
        if (m_field != Field::None)
            return; // markup inside a value: its text still counts
        Field f = Field::None;
        if (ns == QLatin1String(kDavNamespace)) {
            if (name == QLatin1String("response")) {
                // A fresh start for each response, so nothing is carried over from one that add()
                // did not take.
                m_href.clear();
                m_item = Listed();
            } else if (name == QLatin1String("href") && !m_inPropstat) {
                // An href inside a propstat belongs to a property's value; the one outside names
                // the item.
                f = Field::Href;
            } else if (name == QLatin1String("propstat")) {
                // Whether the values count is known once the propstat's status is read, so they
                // wait in m_found until its end tag.
                m_inPropstat = true;
                m_status.clear();
                m_found = Listed();
            } else if (name == QLatin1String("status") && m_inPropstat) {
                f = Field::Status;
            } else if (name == QLatin1String("getetag") && m_inPropstat) {
                f = Field::Etag;
            }
        } else if (ns == QLatin1String(kCalDavNamespace) && name == QLatin1String("calendar-data") && m_inPropstat) {
            f = Field::Data;
        }
        if (f != Field::None) {
            m_field = f;
            // Remembered so that end() can tell the value's own end tag from those of markup
            // inside it.
            m_fieldDepth = m_depth;
            m_text.clear();
            m_overflow = false;
        }
    }

    void end()
    {
        if (m_field != Field::None) {
            // An inner element closed; the value goes on.
            if (m_depth != m_fieldDepth)
                return;
            switch (m_field) {
            case Field::Href:
                // An href that is too long becomes empty, and the response is then skipped; an
                // etag that is too long counts as not given.
                m_href = m_overflow ? QString() : m_text.trimmed();
                break;
            case Field::Status:
                m_status = m_text;
                break;
            case Field::Etag:
                m_found.etag = m_overflow ? QString() : m_text.trimmed();
                break;
            case Field::Data:
                // Text over the bound leaves hasData false, which means "not known" and not "empty
                // event".
                if (!m_overflow) {
                    m_found.data = m_text.toUtf8();
                    m_found.hasData = true;
                }
                break;
            case Field::None:
                break;
            }
            m_field = Field::None;
            m_text.clear();
            return;
        }
        if (m_xml.namespaceUri() != QLatin1String(kDavNamespace))
            return;
        if (m_xml.name() == QLatin1String("propstat")) {
            m_inPropstat = false;
            // The status text looks like "HTTP/1.1 200 OK", and the spaces keep 200 from matching
            // inside another number. Values merge from each propstat that has it, so one that
            // lists absent properties under 404 adds nothing.
            if (m_status.contains(QLatin1String(" 200 "))) {
                if (!m_found.etag.isEmpty())
                    m_item.etag = m_found.etag;
                if (m_found.hasData) {
                    m_item.data = m_found.data;
                    m_item.hasData = true;
                }
            }
        } else if (m_xml.name() == QLatin1String("response") && !m_href.isEmpty()) {
            add();
        }
    }

    void add()
    {
        // Resolving accepts a full address, an absolute path or a relative one. Under the base
        // "/cal/work", the href "/cal/work/a%20b.ics" gives the name "a b.ics".
        const QString path = m_collection.resolved(QUrl(m_href)).path(QUrl::FullyDecoded);
        if (path.endsWith(QLatin1Char('/')))
            return; // the collection itself, or a collection inside it
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        // The part before the last '/' must be exactly the collection, so items elsewhere or
        // deeper down are dropped.
        if (slash < 0 || path.left(slash) != m_base)
            return;
        m_item.name = path.mid(slash + 1);
        if (m_item.hasData)
            m_item.uid = uidOf(m_item.data);
        // Without calendar text, or without a UID in it, the file name stands in: "x1.ics" gives
        // "x1".
        if (m_item.uid.isEmpty())
            m_item.uid = nameWithoutIcs(m_item.name);
        // Another program's event plays no part in the plan: a listing of
        // thousands of them costs no memory.
        if (m_keep(m_item.uid))
            m_items << std::move(m_item);
        m_item = Listed();
    }

    QUrl m_collection;
    QString m_base;
    Keep m_keep;
    QXmlStreamReader m_xml;
    QList<Listed> m_items;
    QString m_error;
    bool m_failed = false;
    bool m_sawRoot = false;
    bool m_rootClosed = false;
    bool m_inPropstat = false;
    int m_depth = 0;
    Field m_field = Field::None;
    int m_fieldDepth = 0;
    QString m_text;
    bool m_overflow = false;
    QString m_href;
    QString m_status;
    // Gathers the whole response; m_found holds the current propstat until its status allows a
    // merge into this.
    Listed m_item;
    Listed m_found;
};

// What a request is for. Verify and Fetch both read one item with GET: Verify comes after a write
// was answered 412, Fetch comes before a write whose item was listed without its tag or text.
enum class Kind { List, MakeCollection, Create, Update, Delete, Verify, Fetch };

// What a write put back that someone had touched on the server.
enum class Restores { Nothing, Changed, Removed };

// One queued request. Retries and follow-ups are copies, so label, text and restores carry over;
// attempts counts the sends of one kind and goes back to 0 when the op turns into another.
struct Op {
    Kind kind = Kind::List;
    Kind verifies = Kind::Create; // Verify and Fetch: the write whose outcome is checked or prepared
    QString name;
    QString uid;
    QString label;
    QByteArray ics;
    // Texts this side published earlier. When there are some and the server's copy matches none of
    // them, someone else is taken to have changed it.
    QList<QByteArray> formerTexts;
    // Sent back as it was received, in If-Match. An update or delete without it goes through Fetch
    // first.
    QString etag;
    Restores restores = Restores::Nothing;
    int attempts = 0;
};

// Decides what counts as a write in the report and which requests stop() lets run to their end.
bool isWrite(Kind k) { return k == Kind::Create || k == Kind::Update || k == Kind::Delete; }

// The HTML escapes for <, >, & and the double quote are predefined in XML too: "A & B" becomes "A
// &amp; B".
QString xmlEscape(const QString &text) { return text.toHtmlEscaped(); }

// One run over one collection. The object serves for a single run(), as the report and the stop
// flags are not reset. The network manager is held by reference and must outlive the run; target,
// wanted list and options are copies.
class Syncer : public QObject {
public:
    Syncer(QNetworkAccessManager &network, const CalDavTarget &target, const QList<CalDavResource> &wanted,
           const OwnedLabel &owned, const CalDavOptions &options, const SyncProgress &progress)
        : m_network(network), m_target(target), m_wanted(wanted), m_owned(owned), m_options(options),
          m_progress(progress)
    {
        // m_wanted is a copy, so filling in a UID does not touch the caller's list. The set must
        // be complete before the listing starts, because its filter asks it about each item.
        for (CalDavResource &w : m_wanted) {
            if (w.uid.isEmpty())
                w.uid = nameWithoutIcs(w.name);
            m_wantedUids.insert(w.uid);
        }
    }

    CalDavReport run()
    {
        // With 0 or less pump() would start nothing while the queue stays full, and run() would
        // wait for ever.
        if (m_options.parallel < 1)
            m_options.parallel = 1;
        Op list;
        list.kind = Kind::List;
        list.label = QStringLiteral("the calendar listing");
        m_pending.push_back(list);
        // The callback may already cancel here. stop() then empties the queue and pump() finds
        // nothing to send, so no request goes out.
        reportProgress(false);
        // Cancel stays possible while an answer is slow to come.
        m_tick.setInterval(qMax(10, m_options.progressIntervalMs));
        connect(&m_tick, &QTimer::timeout, this, [this] { reportProgress(false); });
        m_tick.start();
        pump();
        // quit() has no effect on a loop that has not started, so a run that ended inside pump()
        // must not enter exec().
        if (!m_finished)
            m_loop.exec();
        m_tick.stop();
        return m_report;
    }

private:
    // State of one sent request, shared by m_replies and the lambdas on the reply, so it lives as
    // long as one of them needs it. tooLarge and overdue are set before the abort, which lets
    // finished() tell them from an ordinary time-out.
    struct InFlight {
        Op op;
        QByteArray body;                  // kept up to maxAnswerBytes (the listing is read as it comes)
        qint64 received = 0;
        std::unique_ptr<ListingReader> listing;
        bool listingFailed = false;
        bool tooLarge = false;
        bool overdue = false;
    };

    QNetworkRequest request(const QUrl &url) const
    {
        QNetworkRequest r(url);
        // A redirect would carry the password to wherever it points.
        r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        r.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        r.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        // This limits the time without transfer, so a slow trickle keeps resetting it; the timer
        // in start() bounds the whole answer.
        r.setTransferTimeout(m_options.timeoutMs);
        r.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Morvane"));
        // Sent with the first request instead of waiting for a 401 challenge. An empty user means
        // no Authorization header at all.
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
        // The path is passed decoded, which matches the decoded names from add(): a '%' in a name
        // is taken literally and encoded again, not read as the start of an escape.
        url.setPath(path + name, QUrl::DecodedMode);
        return url;
    }

    // Starts queued ops up to the parallel limit, then looks whether the run is over. Each answer
    // and each retry timer must end here or in finishIfIdle(), or the loop in run() would never
    // quit.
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
        // Called even when nothing could be started, since that is how the last answer ends the
        // run.
        finishIfIdle();
    }

    // Sends one op and ties the reply to receive() and finished(). The op is taken by value, so
    // the raised attempts count travels with the request into finished(), where the retry decision
    // reads it.
    void start(Op op)
    {
        ++op.attempts;
        // Counts each send, so retries, verifying reads and fetches are included; writes likewise
        // counts attempts, not successes.
        ++m_report.requests;
        if (isWrite(op.kind))
            ++m_report.writes;
        QNetworkReply *reply = nullptr;
        switch (op.kind) {
        case Kind::List: {
            QNetworkRequest r = request(m_target.collection);
            // A REPORT without this header counts as depth 0 and would not reach the items inside
            // the collection.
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
            // "*" makes the server refuse with 412 when something already exists under the name;
            // If-Match refuses when the item no longer has the listed tag. Either way nobody
            // else's text is overwritten unseen.
            if (op.kind == Kind::Create)
                r.setRawHeader("If-None-Match", "*");
            else
                r.setRawHeader("If-Match", op.etag.toUtf8());
            reply = m_network.put(r, op.ics);
            break;
        }
        case Kind::Delete: {
            QNetworkRequest r = request(resourceUrl(op.name));
            r.setRawHeader("If-Match", op.etag.toUtf8());
            reply = m_network.deleteResource(r);
            break;
        }
        case Kind::Verify:
        case Kind::Fetch:
            reply = m_network.get(request(resourceUrl(op.name)));
            break;
        }
        ++m_inFlight;
        auto state = std::make_shared<InFlight>();
        state->op = op;
        if (op.kind == Kind::List) {
            // Runs for each item while the listing is parsed. Without an owner callback just the
            // wanted UIDs are kept, and nothing is ever planned for removal except second copies
            // of wanted events.
            state->listing = std::make_unique<ListingReader>(m_target.collection, [this](const QString &uid) {
                return m_wantedUids.contains(uid) || (m_owned && !m_owned(uid).isEmpty());
            });
        }
        // Read as it arrives: nothing waits in Qt's buffers, and a bound holds.
        reply->setReadBufferSize(256 << 10);
        // stop() needs this map to reach the running replies; finished() takes the entry out
        // again.
        m_replies.insert(reply, state);
        connect(reply, &QNetworkReply::readyRead, this, [this, reply, state] { receive(reply, *state); });
        // The whole answer has a deadline, however slowly it trickles in.
        QTimer::singleShot(qMax(1, m_options.deadlineMs), reply, [reply, state] {
            // The reply is the timer's context object, so a reply deleted earlier takes the
            // pending call with it. The flag goes first because the abort ends in finished(),
            // which reads it.
            if (reply->isRunning() && reply->error() == QNetworkReply::NoError) {
                state->overdue = true;
                abortQuietly(reply);
            }
        });
        connect(reply, &QNetworkReply::finished, this, [this, reply, state] { finished(reply, *state); });
    }

    // Takes what has arrived, counts it against the limit and passes it on or drops it. After a
    // limit has struck, anything further is ignored.
    void receive(QNetworkReply *reply, InFlight &state)
    {
        if (state.tooLarge || state.overdue)
            return;
        const QByteArray chunk = reply->readAll();
        state.received += chunk.size();
        // The listing covers the whole calendar and has its own bound. An answer of exactly the
        // limit still passes, one byte more does not.
        const qint64 limit = state.op.kind == Kind::List ? m_options.maxListingBytes : m_options.maxAnswerBytes;
        if (state.received > limit) {
            state.tooLarge = true;
            abortQuietly(reply);
            return;
        }
        // The body of an error answer is counted but not parsed as a listing, so a 404 page does
        // not become an XML error that hides the status.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (state.listing && status >= 200 && status < 300) {
            if (!state.listingFailed && !state.listing->feed(chunk))
                state.listingFailed = true; // the rest is read and dropped; the error is reported at the end
        } else if (state.op.kind == Kind::Verify || state.op.kind == Kind::Fetch) {
            // Answers to writes are read and dropped; these two kinds need the text for comparing.
            state.body += chunk;
        }
    }

    // A reply whose connection already failed has its error on the way:
    // aborting it too makes Qt report it twice (and complain on stderr).
    static void abortQuietly(QNetworkReply *reply)
    {
        if (reply->isRunning() && reply->error() == QNetworkReply::NoError)
            reply->abort();
    }

    // The HTTP status decides when there is one, and the network error is looked at when none
    // came. So 503 is tried again and 404 is not, whatever error Qt attaches to them.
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
        // A cancelled operation can be called a time-out here, because aborts for size, for the
        // deadline and after stop() are dealt with earlier in finished().
        switch (reply->error()) {
        case QNetworkReply::OperationCanceledError:
        case QNetworkReply::TimeoutError:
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

    // Ends the run early. The first call wins: later ones return at once, so the report keeps the
    // first reason. The loop in run() goes on until the writes already sent are answered.
    void stop(CalDavReport::Status status, const QString &message)
    {
        if (m_stopping)
            return;
        m_stopping = true;
        m_report.status = status;
        m_report.message = message;
        m_pending.clear();
        // Reads are dropped; writes already sent are waited for (each has its
        // deadline), so what the server acknowledged is counted.
        const auto replies = m_replies;
        // The loop walks a copy, because aborting a reply can run finished(), which removes
        // entries from m_replies.
        for (auto it = replies.begin(); it != replies.end(); ++it) {
            if (!isWrite(it.value()->op.kind))
                abortQuietly(it.key());
        }
    }

    // Adds one to m_conflicts and one line to problems. finishIfIdle() compares the two numbers to
    // tell conflicts from other trouble, so they must go up together.
    void conflict(const Op &op)
    {
        ++m_conflicts;
        m_report.problems << QStringLiteral("%1: %2: changed on the server by someone else since it was listed; "
                                            "left as it is")
                                 .arg(op.label, HttpStatusText(412));
    }

    // Judges one answer, and the order of the branches matters: our own aborts, then success, then
    // 412 and the other statuses with a meaning of their own, then retries, then final failures.
    // Each branch counts, queues a follow-up, notes a problem or stops the run, and pump() then
    // carries on.
    void finished(QNetworkReply *reply, InFlight &state)
    {
        const Op op = state.op;
        m_replies.remove(reply);
        // We are inside the reply's own signal, so it may not be deleted on the spot.
        reply->deleteLater();
        --m_inFlight;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool success = !state.tooLarge && !state.overdue && reply->error() == QNetworkReply::NoError &&
                             status >= 200 && status < 300;
        // Follow-ups and messages are over once the run is stopping; the report already has its
        // reason.
        if (m_stopping) {
            // Only writes are still waited for: count what the server acknowledged.
            if (isWrite(op.kind) && (success || (op.kind == Kind::Delete && status == 404)))
                counted(op);
            finishIfIdle();
            return;
        }

        if (state.tooLarge) {
            const qint64 limit = op.kind == Kind::List ? m_options.maxListingBytes : m_options.maxAnswerBytes;
            stop(CalDavReport::Status::Failed,
                 QStringLiteral("%1: the server's answer passed %2, more than %3 can hold; the publish stopped.")
                     .arg(op.label, megabytes(limit),
                          op.kind == Kind::List ? QStringLiteral("a calendar of this range")
                                                : QStringLiteral("an answer to one request")));
        } else if (state.overdue) {
            stop(CalDavReport::Status::Failed,
                 QStringLiteral("%1: the server sent no whole answer within %2 s; the publish stopped.")
                     .arg(op.label)
                     .arg(m_options.deadlineMs / 1000.0));
        } else if (success || (op.kind == Kind::Delete && status == 404)) {
            // A delete answered 404 has reached its aim, as the item is gone.
            succeeded(op, reply, state);
        } else if (status == 412 && (op.kind == Kind::Create || op.kind == Kind::Update)) {
            // Another machine may have written the same, or an earlier attempt
            // arrived before its answer was lost: read what is there before
            // calling it someone else's change.
            Op verify = op;
            // Remembers which write was refused, so that counted() raises the right number if the
            // text on the server proves to be the same.
            verify.verifies = op.kind;
            verify.kind = Kind::Verify;
            verify.attempts = 0;
            m_pending.push_front(verify);
        } else if (status == 412) {
            // A delete refused this way gets no second look: the item was changed after the
            // listing, so it stays.
            conflict(op);
        } else if (op.kind == Kind::Fetch && status == 404) {
            // The item vanished between listing and fetch. For a delete this is the wanted end;
            // for an update the event has to be created anew.
            if (op.verifies == Kind::Delete) {
                counted(op); // already gone
            } else {
                Op create = op;
                create.kind = Kind::Create;
                create.attempts = 0;
                m_pending.push_back(create);
            }
        } else if (status == 401) {
            // The same credentials go with each request, so one refusal ends the run instead of
            // being repeated for each event.
            stop(CalDavReport::Status::AuthFailed,
                 QStringLiteral("The server refused the user name or password (%1); nothing more was sent.")
                     .arg(HttpStatusText(401)));
        } else if (status == 403) {
            const bool reading = op.kind == Kind::List || op.kind == Kind::Verify || op.kind == Kind::Fetch;
            stop(CalDavReport::Status::AuthFailed,
                 QStringLiteral("The server does not let this user %1 (%2); nothing more was sent.")
                     .arg(reading ? QStringLiteral("read this calendar") : QStringLiteral("write to this calendar"),
                          HttpStatusText(403)));
        } else if (op.kind == Kind::List && status == 404 && m_listedAgain) {
            // The second listing is missing too, so the earlier refusal meant an absent parent
            // folder; the message shows the status of that refusal, not this 404.
            stop(CalDavReport::Status::Failed,
                 QStringLiteral("creating the calendar: %1: the folder that should hold it does not exist on the "
                                "server; check the address (the part before the calendar's own name).")
                     .arg(HttpStatusText(m_makeStatus)));
        } else if (op.kind == Kind::List && status == 404) {
            // The collection does not exist yet. Creating it leads to plan() with an empty
            // listing.
            Op make;
            make.kind = Kind::MakeCollection;
            make.label = QStringLiteral("creating the calendar");
            m_pending.push_front(make);
        } else if (op.kind == Kind::MakeCollection && (status == 405 || status == 409) && !m_listedAgain) {
            // Another machine may have created it a moment ago; a missing
            // parent folder answers the same, and the second listing tells.
            m_listedAgain = true;
            // Kept for the message in case the second listing answers 404 as well.
            m_makeStatus = status;
            Op list;
            list.kind = Kind::List;
            list.label = QStringLiteral("the calendar listing");
            m_pending.push_front(list);
        } else if (status >= 300 && status < 400) {
            // Read raw: Qt's parsed header drops an address relative to this one.
            const QUrl location(QString::fromUtf8(reply->rawHeader("Location")).trimmed());
            // A relative Location such as "/dav/" is resolved against the address that was asked.
            // User name and password are taken out before the address goes into the report.
            const QString to =
                location.isEmpty() ? QString() : reply->url().resolved(location).toString(QUrl::RemoveUserInfo);
            stop(CalDavReport::Status::Failed,
                 QStringLiteral("%1: %2: the server sends the calendar elsewhere%3; give that address instead.")
                     .arg(op.label, HttpStatusText(status),
                          to.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(to)));
        } else if (reply->error() == QNetworkReply::SslHandshakeFailedError && plainHttpAnswer(reply)) {
            stop(CalDavReport::Status::Failed,
                 QStringLiteral("The server does not speak TLS at this address (it answers plain HTTP there); "
                                "check the address and its port. Nothing was sent."));
        } else if (reply->error() == QNetworkReply::SslHandshakeFailedError) {
            stop(CalDavReport::Status::Failed,
                 QStringLiteral("The server's certificate could not be verified (%1); nothing was sent.")
                     .arg(reply->errorString()));
        } else if (mayPassLater(status, reply->error()) && op.attempts <= m_options.retries) {
            // While this is above 0, pump() starts nothing new and finishIfIdle() does not end the
            // run.
            ++m_waiting;
            // The pause doubles with each attempt: with retryDelayMs at 500 the first retry waits
            // 500 ms, the second 1000 ms. With retries at 2, attempts 1 and 2 are repeated and a
            // failing third one ends the run.
            const int delay = m_options.retryDelayMs << (op.attempts - 1);
            QTimer::singleShot(delay, this, [this, op] {
                --m_waiting;
                // After a stop the op is dropped, but pump() must still be called, as this timer
                // may have been the last thing the run waited for.
                if (!m_stopping)
                    m_pending.push_front(op);
                pump();
            });
        } else if (mayPassLater(status, reply->error()) || status == 507) {
            // Out of retries, or no room on the server: the whole run stops here, not just this
            // event. After three sends the text says " (3 attempts)".
            const QString tries = op.attempts > 1 ? QStringLiteral(" (%1 attempts)").arg(op.attempts) : QString();
            const QString room =
                status == 507 ? QStringLiteral(": the server has no room for more events") : QString();
            stop(CalDavReport::Status::Failed, QStringLiteral("%1: %2%3%4; the publish stopped.")
                                                   .arg(op.label, describe(status, reply), tries, room));
        } else if (op.kind == Kind::List || op.kind == Kind::MakeCollection) {
            // Without a listing or a collection there is nothing to plan from, so these failures
            // stop the run.
            stop(CalDavReport::Status::Failed, QStringLiteral("%1: %2.").arg(op.label, describe(status, reply)));
        } else {
            // A refusal that concerns one item, such as 413, is noted and the other events still
            // go on.
            m_report.problems << QStringLiteral("%1: %2").arg(op.label, describe(status, reply));
        }

        // The listing and the creation of the calendar are left out, because plan() reports by
        // itself when it has the total.
        if (op.kind != Kind::List && op.kind != Kind::MakeCollection)
            reportProgress(false);
        pump();
    }

    // OpenSSL's words for a server that answered the handshake in plain text.
    static bool plainHttpAnswer(QNetworkReply *reply)
    {
        const QString e = reply->errorString().toLower();
        return e.contains(QLatin1String("wrong version number")) || e.contains(QLatin1String("http request")) ||
               e.contains(QLatin1String("packet length too long")) || e.contains(QLatin1String("unknown protocol")) ||
               e.contains(QLatin1String("record layer failure"));
    }

    // Called once a write is known to be in effect, whether by its own answer or by a read. Verify
    // and Fetch count as the write they stand for. The replaced list is filled here and not in
    // plan(), so it names events that really were put back.
    void counted(const Op &op)
    {
        switch (op.kind == Kind::Verify || op.kind == Kind::Fetch ? op.verifies : op.kind) {
        case Kind::Create:
            ++m_report.created;
            break;
        case Kind::Update:
            ++m_report.updated;
            break;
        case Kind::Delete:
            ++m_report.deleted;
            break;
        default:
            break;
        }
        ++m_done;
        if (op.restores == Restores::Changed)
            m_report.replaced << QStringLiteral("%1: its copy on the server had been changed by someone; put back "
                                                "as published")
                                     .arg(op.label);
        else if (op.restores == Restores::Removed)
            m_report.replaced << QStringLiteral("%1: someone had removed it from the server; put back").arg(op.label);
    }

    void succeeded(const Op &op, QNetworkReply *reply, InFlight &state)
    {
        switch (op.kind) {
        case Kind::List: {
            // A listing read in part must not reach plan(), which would take the events it did not
            // see for absent and create them again.
            if (state.listingFailed || !state.listing->finish()) {
                stop(CalDavReport::Status::Failed,
                     QStringLiteral("%1: %2.").arg(op.label, state.listing->error()));
                return;
            }
            plan(state.listing->take());
            break;
        }
        case Kind::MakeCollection:
            // A new calendar is empty, so each wanted event becomes a Create.
            plan({});
            break;
        case Kind::Create:
        case Kind::Update:
        case Kind::Delete:
            counted(op);
            break;
        case Kind::Verify:
            // The text on the server already equals ours, so the refused write counts as done;
            // different text is somebody's change and is left alone.
            if (SameCalendarContent(state.body, op.ics)) {
                Op done = op;
                done.restores = Restores::Nothing; // someone else wrote what this run would have
                counted(done);
            } else {
                conflict(op);
            }
            break;
        case Kind::Fetch:
            fetched(op, reply, state.body);
            break;
        }
    }

    // A listed item that came without its version tag or its text, read on its own.
    void fetched(Op op, QNetworkReply *reply, const QByteArray &body)
    {
        // The tag comes from the same answer as the body, so the write that follows is bound to
        // exactly the text compared here.
        op.etag = QString::fromUtf8(reply->rawHeader("ETag")).trimmed();
        op.attempts = 0;
        if (op.verifies == Kind::Update) {
            if (uidOf(body) != op.uid) {
                conflict(op); // another event under the name: not ours to overwrite
                return;
            }
            if (SameCalendarContent(body, op.ics)) {
                ++m_report.unchanged;
                // The op was counted as work in plan() but needs none, so the total shrinks;
                // otherwise done could not reach it.
                --m_total;
                return;
            }
            if (op.restores == Restores::Nothing && !op.formerTexts.isEmpty() && !isOneOf(body, op.formerTexts))
                op.restores = Restores::Changed;
            if (op.etag.isEmpty()) {
                m_report.problems << QStringLiteral("%1: the server gives no version tag, so it cannot be replaced "
                                                    "safely; left as it is")
                                         .arg(op.label);
                return;
            }
        } else {
            if (uidOf(body) != op.uid) {
                --m_total; // no longer the item that was listed: not ours to remove
                return;
            }
            if (op.etag.isEmpty()) {
                m_report.problems << QStringLiteral("%1: the server gives no version tag, so it cannot be removed "
                                                    "safely; left behind on the server")
                                         .arg(op.label);
                return;
            }
        }
        // Turns the fetch into the write it prepared and puts it ahead of the remaining queue,
        // which keeps the time between reading and writing short.
        op.kind = op.verifies;
        m_pending.push_front(op);
    }

    static bool isOneOf(const QByteArray &text, const QList<QByteArray> &texts)
    {
        for (const QByteArray &t : texts) {
            if (SameCalendarContent(text, t))
                return true;
        }
        return false;
    }

    // Compares the listing with the wanted events and fills the queue: doubles, creates and
    // updates first, then removals of owned events that are no longer wanted. byUid points into
    // listed, so the pointers hold for this call; the ops copy what they need.
    void plan(const QList<Listed> &listed)
    {
        m_listed = true;
        QHash<QString, QList<const Listed *>> byUid;
        for (const Listed &l : listed)
            byUid[l.uid] << &l;
        // Days held under another of our UIDs (an earlier title): not removed by anyone.
        QSet<QString> ownedElsewhere;
        if (m_owned) {
            for (auto it = byUid.constBegin(); it != byUid.constEnd(); ++it) {
                if (!m_wantedUids.contains(it.key()))
                    ownedElsewhere.insert(m_owned(it.key()));
            }
        }
        for (const CalDavResource &w : m_wanted) {
            // take() removes the entry, so what is left in byUid after this loop are the UIDs
            // nobody wants now, which the last loop goes through.
            QList<const Listed *> found = byUid.take(w.uid);
            const Listed *match = nullptr;
            for (const Listed *l : found) {
                // The first item stands unless one has the wanted name. With "x.ics" and "a.ics"
                // listed and "a.ics" wanted, "a.ics" is the match and "x.ics" is queued for
                // removal.
                if (!match || l->name == w.name)
                    match = l;
            }
            // The same event twice (under two names): one is enough.
            for (const Listed *l : found) {
                if (l != match)
                    remove(*l, w.label);
            }
            Op op;
            op.name = w.name;
            op.uid = w.uid;
            op.label = w.label;
            op.ics = w.ics;
            op.formerTexts = w.formerTexts;
            if (!match) {
                op.kind = Kind::Create;
                // Published earlier and now absent means someone removed it, unless the same label
                // is still held under another of our UIDs; then it just has a new UID.
                if (w.publishedBefore && !ownedElsewhere.contains(w.label))
                    op.restores = Restores::Removed;
            } else if (match->hasData && SameCalendarContent(match->data, w.ics)) {
                ++m_report.unchanged;
                // Unchanged events are not queued, so a second run over an untouched calendar
                // sends nothing but the listing.
                continue;
            } else {
                // The write goes to the name the server uses. Under w.name it could leave a second
                // copy of the same UID beside the first.
                op.name = match->name;
                op.etag = match->etag;
                if (match->hasData && !w.formerTexts.isEmpty() && !isOneOf(match->data, w.formerTexts))
                    op.restores = Restores::Changed;
                // Both are needed here: the text to know what would be replaced, the tag for
                // If-Match. If either is absent, a Fetch gets them first.
                if (match->hasData && !match->etag.isEmpty()) {
                    op.kind = Kind::Update;
                } else {
                    op.kind = Kind::Fetch;
                    op.verifies = Kind::Update;
                }
            }
            m_pending.push_back(op);
        }
        if (m_owned) {
            for (auto it = byUid.constBegin(); it != byUid.constEnd(); ++it) {
                const QString label = m_owned(it.key());
                // An empty label means the UID is not ours, and such an event is not touched.
                if (label.isEmpty())
                    continue;
                for (const Listed *l : it.value())
                    remove(*l, label);
            }
        }
        // The listing was the one op in the queue and has been taken out, so the size is exactly
        // the work planned here.
        m_total = static_cast<int>(m_pending.size());
        reportProgress(true);
    }

    // Queues a removal and sends nothing yet. Without a tag the delete could not be made
    // conditional, so the item is fetched first and its UID checked again.
    void remove(const Listed &l, const QString &label)
    {
        Op op;
        op.name = l.name;
        op.uid = l.uid;
        op.label = label;
        op.etag = l.etag;
        if (l.etag.isEmpty()) {
            op.kind = Kind::Fetch;
            op.verifies = Kind::Delete;
        } else {
            op.kind = Kind::Delete;
        }
        m_pending.push_back(op);
    }

    // Passes the counts to the callback, which cancels the run by returning false. planned is true
    // just for the call from plan(); until then the total is 0.
    void reportProgress(bool planned)
    {
        // A modal progress window processes events while it is updated; a
        // tick or an answer arriving then does not report again inside it.
        if (!m_progress || m_stopping || m_reporting)
            return;
        m_reporting = true;
        CalDavProgress p;
        p.done = m_done;
        p.total = m_total;
        p.planned = planned;
        p.listed = m_listed;
        const bool goOn = m_progress(p);
        m_reporting = false;
        // Called after m_reporting is down again. Sent writes are still waited for, so the run
        // ends a little later than the cancel.
        if (!goOn)
            stop(CalDavReport::Status::Cancelled, QStringLiteral("Cancelled."));
    }

    void finishIfIdle()
    {
        // Over means no request running, no retry waiting and an empty queue. Leaving one of these
        // out would end the loop while an answer could still come in.
        if (m_finished || m_inFlight > 0 || m_waiting > 0 || (!m_pending.empty() && !m_stopping))
            return;
        m_finished = true;
        if (!m_stopping) {
            // Conflicts are looked at first and may then be overruled: with 3 problems of which 2
            // are conflicts, the status ends as Failed and the message speaks of 3 days. After
            // stop() its own status and message are kept.
            if (m_conflicts > 0) {
                m_report.status = CalDavReport::Status::Conflict;
                m_report.message = m_conflicts == 1
                    ? QStringLiteral("One day was changed on the server by someone else and was left as it is.")
                    : QStringLiteral("%1 days were changed on the server by someone else and were left as they are.")
                          .arg(m_conflicts);
            }
            if (m_report.problems.size() > m_conflicts) {
                m_report.status = CalDavReport::Status::Failed;
                m_report.message = QStringLiteral("%1 of the calendar's days could not be brought up to date.")
                                       .arg(m_report.problems.size());
            }
        }
        // Lets exec() in run() return; when the run ends before exec(), m_finished keeps it from
        // being entered.
        m_loop.quit();
    }

    QNetworkAccessManager &m_network;
    CalDavTarget m_target;
    QList<CalDavResource> m_wanted;
    QSet<QString> m_wantedUids;
    OwnedLabel m_owned;
    CalDavOptions m_options;
    SyncProgress m_progress;

    QEventLoop m_loop;
    QTimer m_tick;
    // The plan is added at the back. Retries, verifying reads and fetched writes go to the front,
    // so an item that was begun is finished before new ones start.
    std::deque<Op> m_pending;
    QHash<QNetworkReply *, std::shared_ptr<InFlight>> m_replies;
    CalDavReport m_report;
    int m_inFlight = 0;
    int m_waiting = 0;
    int m_done = 0;
    // Ops queued by plan(), lowered when a fetch shows there is nothing to do; m_done counts those
    // that took effect, so it stays below this when there are problems.
    int m_total = 0;
    int m_conflicts = 0;
    int m_makeStatus = 0;
    bool m_listed = false;
    bool m_reporting = false;
    // Allows one second listing per run; without it a missing parent folder would send listing and
    // creation round in a circle.
    bool m_listedAgain = false;
    // Set by stop(): no new requests from then on. m_finished comes later, when nothing is
    // outstanding and the loop may end.
    bool m_stopping = false;
    bool m_finished = false;
};

// One event's properties as text, the stamps left out, in a fixed order.
using EventKey = QList<QByteArray>;

// Components nested deeper than this are no calendar: the parser would
// recurse once per level, and so would freeing its tree.
constexpr int kMaxNesting = 16;

// A plain scan over the lines before the parser sees the text. Seventeen BEGIN lines in a row,
// without an END between them, are refused at the seventeenth.
bool nestingWithinBound(const QByteArray &text)
{
    int depth = 0;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = text.indexOf('\n', at);
        // The last line may come without a line break and still counts.
        if (end < 0)
            end = text.size();
        const QByteArrayView line(text.constData() + at, end - at);
        if (line.size() >= 6 && qstrnicmp(line.data(), "BEGIN:", 6) == 0) {
            if (++depth > kMaxNesting)
                return false;
        } else if (line.size() >= 4 && qstrnicmp(line.data(), "END:", 4) == 0) {
            --depth;
        }
        at = end + 1;
    }
    return true;
}

// Adds one sorted key per event to the list, which the caller passes in empty. False means the
// text could not be parsed or nests too deeply; a calendar without events gives true and adds
// nothing.
bool eventsOf(const QByteArray &text, QList<EventKey> &events)
{
    if (!nestingWithinBound(text))
        return false;
    icalcomponent *root = icalparser_parse_string(text.constData());
    if (!root)
        return false;
    auto collect = [&events](icalcomponent *event) {
        EventKey key;
        for (icalproperty *p = icalcomponent_get_first_property(event, ICAL_ANY_PROPERTY); p;
             p = icalcomponent_get_next_property(event, ICAL_ANY_PROPERTY)) {
            const icalproperty_kind kind = icalproperty_isa(p);
            // These times change when an event is merely written again, and comparing them would
            // make each run see differences.
            if (kind == ICAL_DTSTAMP_PROPERTY || kind == ICAL_CREATED_PROPERTY || kind == ICAL_LASTMODIFIED_PROPERTY)
                continue;
            // The variant ending in _r hands over a buffer that the caller must free; the
            // QByteArray takes its copy first.
            char *s = icalproperty_as_ical_string_r(p);
            key << QByteArray(s);
            icalmemory_free_buffer(s);
        }
        // A server may store the properties in another order, and sorting makes that no
        // difference. The events are sorted below for the same reason.
        std::sort(key.begin(), key.end());
        events << key;
    };
    // The text may be a bare event instead of a calendar around it. In a calendar, just its direct
    // event children are collected, so a time zone beside them has no part in the comparison.
    if (icalcomponent_isa(root) == ICAL_VEVENT_COMPONENT) {
        collect(root);
    } else {
        for (icalcomponent *c = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT); c;
             c = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT))
            collect(c);
    }
    // Frees the whole tree, so no pointer from the loops above may be used after this; the keys
    // hold copies.
    icalcomponent_free(root);
    std::sort(events.begin(), events.end());
    return true;
}

} // namespace

// True when both texts hold the same events apart from their stamps and the order of things.
// Unreadable text, or text without events, equals nothing, not even itself, so a broken copy on
// the server does not pass for unchanged.
bool SameCalendarContent(const QByteArray &a, const QByteArray &b)
{
    QList<EventKey> ea;
    QList<EventKey> eb;
    if (!eventsOf(a, ea) || !eventsOf(b, eb))
        return false;
    return !ea.isEmpty() && ea == eb;
}

// Gives "404 Not Found" for 404; a status that is not in the table, such as 418, comes back as the
// bare number.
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
    for (const Known &k : kKnown) {
        if (k.status == status)
            return QStringLiteral("%1 %2").arg(status).arg(QLatin1String(k.text));
    }
    return QString::number(status);
}

// Returns when the run is over, but events go on being handled meanwhile, so the caller's own
// slots can run before this returns. The network manager must belong to the calling thread.
CalDavReport SyncCollection(QNetworkAccessManager &network, const CalDavTarget &target,
                            const QList<CalDavResource> &wanted, const OwnedLabel &owned,
                            const CalDavOptions &options, const SyncProgress &progress)
{
    Syncer syncer(network, target, wanted, owned, options, progress);
    return syncer.run();
}

} // namespace Morvane
