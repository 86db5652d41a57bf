#pragma once
// The event file: the four event fields in the binary data packet, as the
// platform writes them, so files travel both ways between the platforms.
#include "core/FileStamp.h"
#include "events/DataPacket.h"
#include "events/EventRecord.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

namespace Tarnwick::EventFile {
using namespace Core;

// Texts of the event file are single-byte Windows-1252 (core/CodePage1252.h).
// Cut to width characters, as a field of that width holds (a surrogate pair
// counts as one character, as it becomes one byte).
QString cutToWidth(const QString &text, int width);

// Fields of a file other than the four event fields: their descriptors as
// read and where each stood among the file's fields. Writing puts them back
// there, with each record's values (EventRecord::extra), so nothing of such
// a file is lost; the four event fields fill the other places in their order.
struct ExtraLayout {
    QList<DataPacket::FieldDescriptor> fields;
    QList<int> positions;
    bool isEmpty() const { return fields.isEmpty(); }
    // Names of the fields, for messages.
    QString names() const;
};

// What a read finds besides the records.
struct ReadNotes {
    // Dates written by the faulty first build (years 6300..8700) that were
    // read as the dates meant: the file still holds the wrong ones.
    int repairedDates = 0;
    ExtraLayout extras;
    // The file as read (set by read()), to tell later whether it changed:
    // its attributes and its bytes (shared, not copied; compared as they
    // are, which is faster than hashing them).
    Core::FileStamp stamp;
    QByteArray bytes;
};

// The packet of these records: date, message (WIDTH 40), priority (WIDTH 1)
// and the Boolean named rptName; texts cut to their widths, empty values
// stored as empty fields, records in the given order.
DataPacket::Packet toPacket(const std::vector<EventRecord> &records, const char *rptName = EvtRptName,
                            const ExtraLayout *extras = nullptr);
bool toBytes(const std::vector<EventRecord> &records, QByteArray &out, const char *rptName = EvtRptName,
             const ExtraLayout *extras = nullptr);

// The current rows of a packet as event records. Fields are found by name,
// ignoring case; texts longer than the event fields are cut. False (reason
// set) when a field is missing or of another type. With notes, the values of
// other fields are kept in the records and their layout in notes.
bool fromPacket(const DataPacket::Packet &packet, std::vector<EventRecord> &out, QString *reason,
                ReadNotes *notes = nullptr);
// The order a reader's caller keeps records in, asked of records that hold
// everything but their messages: for each place the index of the record that
// goes there, or nothing when they are in that order already. The common
// file's records then come out in that order, their message texts made in
// it too (so each lies near its record in memory); others come out in file order.
using RecordOrder = std::function<std::vector<quint32>(const std::vector<EventRecord> &)>;

bool fromBytes(const QByteArray &bytes, std::vector<EventRecord> &out, QString *reason,
               ReadNotes *notes = nullptr, const RecordOrder &order = {});

// The records in the event store's index order (KeyPartsLess: date, then
// priority; records of equal key in file order), each record and its
// message made once, where it goes: a file in any order gives records and
// texts laid out as a file in that order does.
bool fromBytesInIndexOrder(const QByteArray &bytes, std::vector<EventRecord> &out, QString *reason,
                           ReadNotes *notes = nullptr);

// Reads an event file. On failure out is untouched and error names the file
// and what is wrong.
bool read(const QString &path, std::vector<EventRecord> &out, QString *error, ReadNotes *notes = nullptr,
          const RecordOrder &order = {});
// The same, the records in the index order (fromBytesInIndexOrder).
bool readInIndexOrder(const QString &path, std::vector<EventRecord> &out, QString *error, ReadNotes *notes = nullptr);
// The bytes of an event file, for a caller that compares them before reading
// them as records (fromBytes). Bounded as read() is; error as read() gives it.
bool readBytes(const QString &path, QByteArray &out, QString *error);

// The file at path is a regular file holding exactly these bytes (false
// when it cannot be read).
bool fileHolds(const QString &path, const QByteArray &bytes);

// Writes an event file atomically: a temporary file beside it, flushed, then
// renamed over it, so a failed or interrupted write leaves the old file as it
// was. A read-only file (for a link: its target) is refused. A link stays a
// link: its target receives the new contents.
// With written, the attributes of the new file. With unchanged, asked last before the
// rename: false leaves the old file and sets *raced (another program wrote
// it meanwhile; the caller takes that in and writes again).
// With bytes, the bytes written once they are in place.
struct WriteGuard {
    std::function<bool()> unchanged;
    bool *raced = nullptr;
    QByteArray *bytes = nullptr;
};
bool write(const QString &path, const std::vector<EventRecord> &records, const char *rptName,
           QString *error, const ExtraLayout *extras = nullptr, Core::FileStamp *written = nullptr,
           const WriteGuard &guard = {});

// The same for bytes that are an event file already (a copy of one), with
// the same refusals and messages.
bool writeBytes(const QString &path, const QByteArray &bytes, QString *error, Core::FileStamp *written = nullptr,
                const WriteGuard &guard = {});

// The read-only test, made afresh each call: the file exists and its owner
// write permission is off, or this user cannot write it, or it stands in a
// folder where no file can be made (a save writes a new file beside it and
// renames it, so such a file can never be saved). A link is judged by its
// target; a missing file is not read-only.
bool isReadOnly(const QString &path);
// Why a file that is not marked read-only still counts as read-only (its
// folder), for the window to say; empty otherwise.
QString readOnlyFolderReason(const QString &path);

// Error texts, also used by callers that refuse before writing.
QString readOnlyMessage(const QString &path);

namespace Testing {
using namespace Core;
// Called after the new contents are written and before the rename; return
// false to make the write fail there (a full disk), or end the process in it
// (a kill). Pass an empty function to remove.
void setBeforeCommitHook(std::function<bool()> hook);
} // namespace Testing

} // namespace Tarnwick::EventFile
