// The iCalendar import on any bytes: it either refuses with a reason or gives
// records that fit the event fields, inside the range, each (date, message)
// at most once per event of the file; importing the same records again adds
// nothing.
#include "FuzzCheck.h"
#include "core/CodePage1252.h"
#include "events/IcsImport.h"

#include <QHash>

using namespace Core;

using namespace Tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    Ics::Calendar calendar;
    QString error;
    if (!Ics::Parse(bytes, calendar, &error)) {
        FUZZ_CHECK(!error.isEmpty(), "a refused file has a reason");
        return 0;
    }
    (void)Ics::Describe(calendar);
    Ics::ImportOptions options;
    options.from = DMYToStDate(1, 1, 2024, 0);
    options.to = DMYToStDate(31, 12, 2026, 0);
    options.priority = QStringLiteral("1");
    options.timeFormat = QStringLiteral("HH:mm");
    options.userZone = QTimeZone::utc();
    options.maxSteps = 20000; // keeps each input quick
    EventStore store;
    const Ics::ImportResult r = Ics::Collect(calendar, store, options);
    if (!r.ok) {
        FUZZ_CHECK(!r.error.isEmpty(), "a failed import has a reason");
        FUZZ_CHECK(r.records.empty(), "a failed import keeps nothing");
        return 0;
    }
    FUZZ_CHECK(r.records.size() <= size_t(Ics::MaxNewRecords), "bounded records");
    QHash<QString, int> seen;
    for (const EventRecord &rec : r.records.all()) {
        FUZZ_CHECK(rec.date >= options.from && rec.date <= options.to, "records inside the range");
        FUZZ_CHECK(rec.msg.size() <= 2 * EventMsgWidth, "message cut to the field");
        FUZZ_CHECK(DecodeWindows1252(EncodeWindows1252(rec.msg)) == rec.msg, "message in the code page");
        const QString key = QString::number(rec.date) + u'|' + rec.msg;
        FUZZ_CHECK(++seen[key] <= r.events, "each date and message at most once per event");
    }
    Ics::Apply(store, r);
    const Ics::ImportResult again = Ics::Collect(calendar, store, options);
    FUZZ_CHECK(again.ok && again.records.empty(), "importing again adds nothing");
    return 0;
}
