#pragma once
// Brings one calendar collection on a CalDAV server to a wanted set of
// resources: lists what is there, writes the missing and the different ones,
// removes ours that are no longer wanted, and leaves everything else alone.
// No windows here; the publish run of the window and of the command line
// both go through SyncCollection.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;

namespace Morvane {

struct CalDavResource {
    QString name;     // last path segment it gets when it is created: "<uid>.ics"
    QString label;    // how messages name it: the day, "2025-03-04"
    QByteArray ics;   // the whole calendar text
    QString uid;      // the UID inside `ics`; empty: `name` without ".ics"
    // Texts this program may have written for the same item under other
    // settings: a server copy equal to none of them was edited by someone.
    QList<QByteArray> formerTexts;
    // An earlier publish put it there: missing now, someone removed it.
    bool publishedBefore = false;
};

struct CalDavTarget {
    QUrl collection;  // ends in '/'
    QString user;     // empty: no authentication
    QString password;
    QString displayName; // given to the collection when it has to be created
};

struct CalDavOptions {
    int parallel = 6;         // requests in flight at once (the pool keeps the connections)
    int timeoutMs = 30000;    // a request that moves no byte for this long fails
    int retries = 2;          // further attempts after a failure that may pass
    int retryDelayMs = 400;   // before the first retry; doubles each time
    int deadlineMs = 120000;  // a request whose whole answer takes longer fails, however it trickles
    qint64 maxListingBytes = 64LL << 20; // the listing's answer is refused beyond this
    qint64 maxAnswerBytes = 1LL << 20;   // any other answer (one event, a status page)
    int progressIntervalMs = 100;        // the progress callback runs at least this often
};

struct CalDavProgress {
    int done = 0;   // writes answered
    int total = 0;  // writes planned; known once the collection is listed
    bool planned = false; // the listing is read and the writes are about to go
    bool listed = false;  // the listing is read (false: still being read)
};

struct CalDavReport {
    enum class Status { Done, Cancelled, AuthFailed, Conflict, Failed };
    Status status = Status::Done;
    int created = 0;
    int updated = 0;
    int deleted = 0;
    int unchanged = 0;
    int requests = 0;     // every request sent, retries included
    int writes = 0;       // PUT and DELETE requests sent
    QStringList problems; // one line per resource that was not brought up to date
    // One line per item whose server copy someone had changed or removed and
    // that this run put back as it is published.
    QStringList replaced;
    QString message;      // what stopped the run, for the user

    bool ok() const { return status == Status::Done; }
};

// Which listed events are ours to remove when they are not wanted, by the UID
// inside them (by the resource name without ".ics" when the server sends no
// calendar data): the label to name them by, or an empty text for anything
// that is not ours.
using OwnedLabel = std::function<QString(const QString &uid)>;
// Called before the first request, while requests are under way (at least
// every progressIntervalMs), once the plan is known and after every write;
// false cancels. Writes already sent are then waited for and counted.
using SyncProgress = std::function<bool(const CalDavProgress &)>;

// Runs until the collection is in sync, the run is cancelled or it fails,
// processing events meanwhile (a window stays responsive). `wanted` UIDs must
// be unique; items are matched by the UID inside their calendar data, not by
// their names. A resource that someone else changed since the listing is not
// overwritten: it is named among the problems with "412 Precondition Failed".
CalDavReport SyncCollection(QNetworkAccessManager &network, const CalDavTarget &target,
                            const QList<CalDavResource> &wanted, const OwnedLabel &owned,
                            const CalDavOptions &options = {}, const SyncProgress &progress = {});

// True when both texts hold the same events once the server's own stamps
// (DTSTAMP, CREATED, LAST-MODIFIED) are set aside; servers rewrite the text
// they store, so byte comparison would rewrite every day on every publish.
bool SameCalendarContent(const QByteArray &a, const QByteArray &b);

// "412 Precondition Failed" for 412, "503" when the status has no known text.
QString HttpStatusText(int status);

} // namespace Morvane
