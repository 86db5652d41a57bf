#pragma once
// One event of the calendar and one entry of the month's event list.
#include "core/DayNumbers.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace Tarnwick {
using namespace Core;

namespace DataPacket {
struct FieldValue;
}

// A record's values of the fields the program has no use for (an event file
// of the other platform may carry more than the four), as the file held
// them, in the order of the store's extra fields. Shared and read-only: they
// are only ever written back. Equal when the values are.
class ExtraValues {
public:
    ExtraValues() = default;
    explicit ExtraValues(QList<DataPacket::FieldValue> values);
    bool isEmpty() const { return !m_values; }
    const QList<DataPacket::FieldValue> *values() const { return m_values.get(); }
    friend bool operator==(const ExtraValues &a, const ExtraValues &b);

private:
    std::shared_ptr<const QList<DataPacket::FieldValue>> m_values;
};

// Positions of the four event fields; files and the store address them by
// these positions or by the names below (names compared ignoring case).
enum EventFieldPos { EvtDatePos = 0, EvtMsgPos = 1, EvtPriPos = 2, EvtRptPos = 3 };
inline constexpr int EventFieldCount = 4;
inline constexpr int EventMsgWidth = 40; // characters (single-byte in the file)
inline constexpr int EventPriWidth = 1;

inline constexpr const char *EvtDateName = "cdsEvtDate";
inline constexpr const char *EvtMsgName = "cdsEvtMsg";
inline constexpr const char *EvtPriName = "cdsEvtPri";
inline constexpr const char *EvtRptName = "cdsEvtRpt";
// The scratch store spells its Boolean field this way; files written from it
// carry the name, and they must still open as event files.
inline constexpr const char *EvtRptScratchName = "cdsEvtrpt";

// Priority of events made on the calendar or brought in from other calendars.
inline constexpr const char *NewEventPriority = "1";
// Priority of the marker records: sorts after digits and letters in a day.
inline constexpr const char *MarkerPriority = "~";

struct EventRecord {
    StDate date = BadDate;   // BadDate: the field is empty
    QString msg;             // empty text: the field is empty
    QString pri;
    std::optional<bool> rpt; // empty unless the repeat generator set it
    // The day number a file stored for a date the calendar cannot show
    // (outside 1600..3999; date is then BadDate). Written back unchanged so
    // nothing is lost; empty when the file held no such value.
    std::optional<qint32> fileDays = std::nullopt;
    ExtraValues extra = {}; // empty for records made by the program

    bool repeat() const { return rpt.value_or(false); }
    friend bool operator==(const EventRecord &, const EventRecord &) = default;
};

// The order of the event store and its index: by date, then by priority
// text (none first).
inline bool KeyPartsLess(StDate aDate, const QString &aPri, StDate bDate, const QString &bPri)
{
    if (aDate != bDate)
        return aDate < bDate;
    // Priorities are one character or none; those compare without a call.
    const qsizetype na = aPri.size(), nb = bPri.size();
    if (na <= 1 && nb <= 1)
        return (na == 0 || nb == 0) ? na < nb : aPri.front() < bPri.front();
    return QStringView(aPri).compare(QStringView(bPri)) < 0;
}

// "Created: ..." and "Merged: ..." with the marker priority: notes of the
// file's history, not the user's events.
inline bool IsMarkerRecord(const EventRecord &record)
{
    return record.pri == QLatin1String(MarkerPriority)
           && (record.msg.startsWith(QLatin1String("Created: ")) || record.msg.startsWith(QLatin1String("Merged: ")));
}

// An entry of the month's event list that the month grid draws.
struct TKListRec {
    QString Date; // YMD key, YYYYMMDD
    QString Msg;
    QString Pri;
    bool Rpt = false;
    friend bool operator==(const TKListRec &, const TKListRec &) = default;
};

} // namespace Tarnwick
