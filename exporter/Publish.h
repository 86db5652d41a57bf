#pragma once
// Publishing each platoon's duty days to a calendar server, one calendar
// collection per platoon, kept in step with the rotation on every publish.
// The window's File > Publish and `morvane --publish` both run RunPublish.
#include "exporter/CalDavSync.h"
#include "exporter/ExportSession.h"

#include <QDateTime>
#include <QSet>

namespace Morvane {
using namespace Core;

// Stands in the address for the platoon's title ("A-Plt", "Green").
inline constexpr const char *PlatoonPlaceholder = "{platoon}";

// Empty when the address may be used; else why not. Refused: anything but
// http/https, a user name or password inside the address, and plain http to
// anything but this computer (the password would cross the network readable).
QString CheckPublishUrl(const QString &url);
// The collection of one platoon: the placeholder filled in, a final '/'.
QUrl PlatoonCollectionUrl(const QString &url, const QString &platoonTitle);
// The address with any user name and password taken out, for showing.
QString UrlForDisplay(const QString &url);

// One resource per duty day of `code` from first to last, written as the
// standard iCalendar export writes it. The schedule's title keeps one
// station's days apart from another's on a shared server. Each carries the
// text the other platoon-name scheme gives the day (what an earlier publish
// may have written), to tell a changed setting from someone's edit.
QList<CalDavResource> DutyDayResources(const ShiftSchedule &schedule, QChar code, bool pltPrefix,
                                       const QString &scheduleTitle, StDate first, StDate last,
                                       const QDateTime &stampUtc);
// What the UIDs of platoon `code`'s days start with under each of
// `scheduleTitles` (the schedule's title now and the titles it was published
// under before): "tarnwick-<hash>-A-", the day follows.
QStringList DutyDayUidPrefixes(QChar code, const QStringList &scheduleTitles);
// The day's label ("2025-03-04") for a UID Morvane gives a day in the range,
// duty day or not, under one of `uidPrefixes`: what a publish may remove.
// Empty for any other UID.
QString OwnedDayLabel(const QString &uid, const QStringList &uidPrefixes, StDate first, StDate last);

// What this computer remembers of earlier publishes of one schedule: the
// titles it went out under (a renamed schedule still owns its days) and, per
// calendar, the days it put there (one missing now was removed by someone).
// `scheduleKey` names the schedule apart from its title (its file); empty
// remembers nothing. Kept in Morvane's settings store, beside the address.
QString ScheduleKeyOf(const QString &scheduleFile); // the file's full path, links resolved
QStringList PublishedTitles(const QString &scheduleKey);
void RememberPublishedTitle(const QString &scheduleKey, const QString &title);
QSet<StDate> PublishedDays(const QString &scheduleKey, const QUrl &collection);
void RememberPublishedDays(const QString &scheduleKey, const QUrl &collection, StDate first, StDate last,
                           const QSet<StDate> &days);

struct PublishRequest {
    QString Url;
    QString User;
    QString Password;
    bool PltPrefix = true;
    StDate First = BadDate;
    StDate Last = BadDate;
    QList<QChar> Platoons; // empty: every platoon the export writes
    QString ScheduleKey;   // the schedule file's path: what stays when its title changes
    CalDavOptions Options; // maxListingBytes is raised to what the range's own days may need
};

struct PublishProgress {
    PlatoonJob platoon;
    int index = 0;
    int count = 0;
    CalDavProgress sync;
    double fraction = 0;
};

struct PublishCallbacks {
    std::function<void(int label, const QString &text)> statusLine; // "A Platoon - Published: ..."
    std::function<bool(const PublishProgress &)> progress;          // false cancels
};

struct PublishOutcome {
    enum class Result { Done, BadRange, Refused, AuthFailed, Conflict, Failed, Cancelled };
    Result result = Result::Done;
    QString message;      // for the user; empty when Done
    QStringList problems; // one line per day left behind, platoon named
    QStringList replaced; // one line per day someone changed or removed that was put back, platoon named
    int requests = 0;
    int writes = 0;
};

// Checks the range and the address, then brings each chosen platoon's
// collection in step, in order. Stops at the first platoon that fails, is
// refused or is cancelled; a platoon with days changed by someone else is
// reported and the others still go.
PublishOutcome RunPublish(const ExportSchedule &schedule, const PublishRequest &request,
                          const PublishCallbacks &callbacks = {});

} // namespace Morvane
