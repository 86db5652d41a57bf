#pragma once
// The client dataset's binary data packet, read and written in general:
// header, field descriptors, dataset properties, records with their status
// byte and two null/unchanged bits per field, and the change log that turns
// the stored records into the current rows.
//
// Layout (little-endian):
//   signature 96 19 E0 BD, u32 1, u32 24 (size of this fixed part),
//   u16 field count, u32 record count, u32 3, u16 header size (offset of the
//   first record); then per field: u8 name length, name, u16 size, u16 type,
//   u16 attributes, u16 property count, properties; then u16 dataset property
//   count and properties. A property: u8 name length, name, u16 size, u16 type,
//   value (a varying value has a length prefix of `size` bytes, an array a u32
//   element count). A record: u8 status, the null/unchanged bits (two a field,
//   low bits first), then the values of the fields that are neither.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

namespace Tarnwick::DataPacket {

inline constexpr unsigned char Signature[4] = {0x96, 0x19, 0xE0, 0xBD};

enum FieldType : quint16 {
    TypeUnknown = 0,
    TypeInt = 1,
    TypeUInt = 2,
    TypeBool = 3,
    TypeFloat = 4,
    TypeBCD = 5,
    TypeDate = 6,      // days, 1 January 0001 = day 1
    TypeTime = 7,      // milliseconds since midnight
    TypeTimestamp = 8, // milliseconds, 1 January 0001 = day 1
    TypeZString = 9,   // single-byte text
    TypeUnicode = 10,  // UTF-16LE text
    TypeBytes = 11,    // memos and blobs when varying
    TypeADT = 12,
    TypeArray = 13,
    TypeEmbedded = 14,
    TypeRef = 15,
};
inline constexpr quint16 TypeMask = 0x3F;
inline constexpr quint16 VaryingFlag = 0x40;
inline constexpr quint16 ArrayFlag = 0x80;

// Record status bits.
inline constexpr quint8 StatusOriginal = 0x01; // replaced by a later modified copy
inline constexpr quint8 StatusDeleted = 0x02;
inline constexpr quint8 StatusInserted = 0x04;
inline constexpr quint8 StatusModified = 0x08;

// The two bits of a field in a record.
enum class FieldState : quint8 { Value = 0, Null = 1, Unchanged = 2 };

struct Property {
    QByteArray name;
    quint16 size = 0;
    quint16 type = 0;
    QByteArray raw; // the value's bytes as stored (length prefix/count included)

    // Decoded views of the value.
    std::optional<qint64> toInt() const;          // fixed integers and booleans
    QByteArray toBytes() const;                    // varying values, without the terminating NUL
    std::vector<qint64> toIntArray() const;        // array values

    static Property uint16(const QByteArray &name, quint16 value);
    static Property int32(const QByteArray &name, qint32 value);
    static Property text(const QByteArray &name, const QByteArray &value); // NUL-terminated varying
    static Property uint32Array(const QByteArray &name, const std::vector<quint32> &values);
};

struct FieldDescriptor {
    QByteArray name;
    quint16 size = 0;       // bytes of a fixed value, or of a varying value's length prefix
    quint16 type = 0;       // base type | VaryingFlag | ArrayFlag
    quint16 attributes = 0; // 2 = read-only
    QList<Property> properties;

    quint16 baseType() const { return type & TypeMask; }
    bool isVarying() const { return type & VaryingFlag; }
    bool isArray() const { return type & ArrayFlag; }
    const Property *property(const QByteArray &name) const;
    int width() const; // WIDTH property, or 0
};

// A value as decoded: qint64 (integers), quint64 (unsigned), bool, double,
// QDate (date), QTime (time), QDateTime (timestamp, UTC), QByteArray
// (single-byte text, memos, blobs, BCD), QString (Unicode text).
struct FieldValue {
    FieldState state = FieldState::Null;
    QVariant value;
    static FieldValue null() { return {FieldState::Null, {}}; }
    static FieldValue unchanged() { return {FieldState::Unchanged, {}}; }
    static FieldValue of(const QVariant &v) { return {FieldState::Value, v}; }
};

struct Record {
    quint8 status = 0;
    QList<FieldValue> fields;
};

struct Packet {
    QList<FieldDescriptor> fields;
    QList<Property> properties;
    std::vector<Record> records; // as stored, change-log copies included

    int fieldIndex(const QByteArray &name, Qt::CaseSensitivity cs = Qt::CaseInsensitive) const;
    const Property *property(const QByteArray &name) const;
};

// Reads a packet. On failure returns false and sets reason to a short text
// naming what is wrong (for a message that also names the file).
bool read(const QByteArray &bytes, Packet &out, QString *reason);

// The header alone: fields and properties into out (records left empty),
// where the records start and how many the header announces. For readers
// that decode records of a known layout directly.
struct HeaderInfo {
    qsizetype recordsAt = 0;
    quint32 recordCount = 0;
};
bool readHeader(const QByteArray &bytes, Packet &out, HeaderInfo &info, QString *reason);
// The reasons read() gives, for such readers to give the same.
QString truncatedInRecord(quint32 index, quint32 count); // index from 0
QString tooFewRecords();
// Bytes that decoding so many records of so many fields may take, and the
// refusal when that is over MaxDecodeBytes.
quint64 decodeMemory(quint64 records, quint64 fields, quint64 fileBytes);
QString tooLarge(quint64 need);
QString trailingBytes(qsizetype count);

// Writes a packet; the same bytes the platform writes for the same packet.
// Fails (false) only when a value does not fit its field (reason set).
bool write(const Packet &packet, QByteArray &out, QString *reason = nullptr);

// The current rows: the change log applied. Deleted records and replaced
// originals drop out, a modified copy takes its original's place, and fields
// marked unchanged take the original's value. Every returned value has state
// Value or Null. A log whose replacements run in a circle has no current
// rows: false, reason set.
bool currentRows(const Packet &packet, std::vector<QList<FieldValue>> &out, QString *reason = nullptr);

// Day numbers of the date type: 1 January 0001 (proleptic Gregorian) is day 1.
// Compile-time, so no other file's start-up order can change them.
constexpr qint64 civilToDays(int year, int month, int day)
{
    // Days from 1 March of year 0, then shifted so 1 January 0001 is day 1.
    const qint64 y = qint64(year) - (month <= 2 ? 1 : 0);
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 mp = (month + 9) % 12;
    const qint64 doy = (153 * mp + 2) / 5 + day - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 305;
}
// The Julian day of day 0 of the count (31 December of 1 BC).
inline constexpr qint64 Day0Julian = 1721425;
static_assert(civilToDays(1, 1, 1) == 1);
static_assert(civilToDays(1600, 1, 1) == 584023);
static_assert(civilToDays(1996, 11, 30) == 728993); // stored as A1 1F 0B 00
static_assert(civilToDays(3999, 12, 31) == 1460604);
static_assert(civilToDays(1970, 1, 1) == 719163);

qint32 dateToDays(const QDate &date);
QDate daysToDate(qint32 days);
// A timestamp's milliseconds as an integer, or nothing for NaN, infinities
// and values far outside any calendar.
std::optional<qint64> timestampMsecs(double ms);

// Names and other bytes from a file, fit for a message: control bytes and
// bytes above 0x7E are shown as \xNN.
QString printableName(const QByteArray &name);

// How much memory decoding a packet's records may take before it is refused:
// a damaged or hostile count must give a message, never end the program.
inline constexpr quint64 MaxDecodeBytes = quint64(1) << 30; // 1 GiB

} // namespace Tarnwick::DataPacket
