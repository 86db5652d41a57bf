/*
 * Converts the bytes of a data packet to a Packet and back, and works out the current rows from
 * the stored records. Reading starts in readHeader(), which checks the field definitions. read()
 * then needs those definitions to decode the records, because a record holds neither types nor
 * fixed sizes. write() takes the reverse path through encodeValue(), and currentRows() follows the
 * CHANGE_LOG property to merge stored records. Each of these four builds its result in a local
 * variable and moves it into the output as its last step, so a failed call leaves that output as
 * it was.
 */
#include "events/DataPacket.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <limits>

namespace Tarnwick::DataPacket {

namespace {

constexpr quint32 HeaderVersion = 1;
// Signature 4, version 4, this size 4, field count 2, record count 4, mode 4 and header size 2
// bytes make 24. readHeader() refuses any other value, so the two must change together.
constexpr quint32 FixedHeaderSize = 24;
constexpr quint32 HeaderMode = 3;
constexpr qint64 MsecsPerDay = 86400000;

// Bounds-checked little-endian reading; the first overrun sticks.
class Reader {
public:
    // Only a reference is kept, so the byte array must outlive the reader; a temporary passed here
    // would leave it dangling.
    explicit Reader(const QByteArray &bytes) : m_b(bytes) {}
    bool ok() const { return m_ok; }
    qsizetype pos() const { return m_pos; }
    qsizetype left() const { return m_b.size() - m_pos; }
    // Every read goes through this check. After a failure, reads give 0 or an empty array and the
    // position stays put, so a caller can read several values in a row and test ok() once before
    // using them.
    bool need(qsizetype n)
    {
        // A negative n fails too, so a length that turned negative in a cast to qsizetype cannot
        // move the position backwards.
        if (!m_ok || n < 0 || left() < n)
            m_ok = false;
        return m_ok;
    }
    QByteArray take(qsizetype n)
    {
        if (!need(n))
            return {};
        QByteArray r = m_b.mid(m_pos, n);
        m_pos += n;
        return r;
    }
    // Starts at the highest byte and shifts down to the lowest: 18 01 gives 0x01, then 0x01 << 8 |
    // 0x18 = 0x0118. A size above 8 would push the high bytes out of the result.
    quint64 uint(int size)
    {
        if (!need(size))
            return 0;
        quint64 v = 0;
        for (int i = size - 1; i >= 0; --i)
            v = (v << 8) | quint8(m_b[m_pos + i]);
        m_pos += size;
        return v;
    }
    quint8 u8() { return quint8(uint(1)); }
    quint16 u16() { return quint16(uint(2)); }
    quint32 u32() { return quint32(uint(4)); }
    const char *data() const { return m_b.constData() + m_pos; }
    void skip(qsizetype n)
    {
        if (need(n))
            m_pos += n;
    }

private:
    const QByteArray &m_b;
    qsizetype m_pos = 0;
    bool m_ok = true;
};

// The inverse of Reader::uint(): the lowest byte goes out first, so 0x0118 in two bytes becomes 18
// 01. Bytes above size are dropped without notice, which is why encodeValue() checks the range
// before it calls this.
void putUInt(QByteArray &out, quint64 v, int size)
{
    for (int i = 0; i < size; ++i) {
        out.append(char(v & 0xFF));
        v >>= 8;
    }
}

// Does no bounds check of its own; the caller must know that size bytes exist at from.
quint64 rawUInt(const QByteArray &b, qsizetype from, int size)
{
    quint64 v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | quint8(b[from + i]);
    return v;
}

// Moves the value's sign bit to bit 63 and shifts back, which copies it downwards. One byte FE is
// shifted by 56 each way and becomes -2. Eight bytes need no extension.
qint64 signExtend(quint64 v, int size)
{
    if (size >= 8)
        return qint64(v);
    const int shift = 64 - size * 8;
    return qint64(v << shift) >> shift;
}

// The widths a length prefix may have, for varying fields and varying properties alike.
bool isPrefixSize(int size) { return size == 1 || size == 2 || size == 4; }

// Values the writer takes for number fields; texts that happen to convert
// are refused rather than guessed at.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Tells encodeValue() when a value for an unsigned field has to be tested for a minus sign first.
bool isSigned(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

QString fieldLabel(const QByteArray &name) { return QStringLiteral("field \"%1\"").arg(printableName(name)); }

// False has two meanings that the caller tells apart by r.ok(). If the reader is still ok, the
// property itself is damaged and reason is set; if not, the bytes ran out and readHeader() gives
// its own message.
bool readProperty(Reader &r, Property &p, QString *reason)
{
    const int nameLen = r.u8();
    p.name = r.take(nameLen);
    p.size = r.u16();
    p.type = r.u16();
    const qsizetype start = r.pos();
    if (!r.ok())
        return false;
    if (p.type & ArrayFlag) {
        const quint32 count = r.u32();
        // Compared in 64 bits, where a 32-bit count times a 16-bit size cannot overflow. An array
        // larger than the remaining bytes is reported as damage, because the reader has not
        // overrun at this point.
        if (!r.ok() || p.size == 0 || quint64(count) * p.size > quint64(r.left())) {
            if (reason)
                *reason = QStringLiteral("property \"%1\" is damaged").arg(printableName(p.name));
            return false;
        }
        r.skip(qsizetype(count) * p.size);
    } else if (p.type & VaryingFlag) {
        if (!isPrefixSize(p.size)) {
            if (reason)
                *reason = QStringLiteral("property \"%1\" is damaged").arg(printableName(p.name));
            return false;
        }
        const quint64 len = r.uint(p.size);
        r.skip(qsizetype(len));
    } else {
        r.skip(p.size);
    }
    if (!r.ok())
        return false;
    // Copy the value bytes as stored, so a rewrite gives the same bytes.
    p.raw = QByteArray(r.data() - (r.pos() - start), r.pos() - start);
    return true;
}

// raw already holds the length prefix or element count, so nothing is added here. Code that builds
// a Property by hand must fill raw in the same form, as the static makers below do.
void writeProperty(QByteArray &out, const Property &p)
{
    out.append(char(p.name.size()));
    out.append(p.name);
    putUInt(out, p.size, 2);
    putUInt(out, p.type, 2);
    out.append(p.raw);
}

// Which sizes a fixed value of each type may have; anything else is a
// damaged or foreign file rather than something to guess at.
bool validFixedSize(quint16 base, int size)
{
    switch (base) {
    case TypeInt:
    case TypeUInt:
        return size == 1 || size == 2 || size == 4 || size == 8;
    case TypeBool:
        return size == 1 || size == 2;
    case TypeFloat:
        return size == 4 || size == 8;
    // decodeFixed() reads four bytes for these two whatever the descriptor says, so another size
    // here would put every later field of the record out of step.
    case TypeDate:
    case TypeTime:
        return size == 4;
    // A timestamp is stored as an eight-byte double.
    case TypeTimestamp:
        return size == 8;
    case TypeZString:
    case TypeUnicode:
    case TypeBytes:
    case TypeBCD:
        return size > 0;
    default:
        return false;
    }
}

// Runs once per field while the header is read, so the record loop can rely on each type and size.
// Only text and byte fields may be varying; arrays, nested types and unknown type numbers are
// refused.
bool checkDescriptor(const FieldDescriptor &f, QString *reason)
{
    const quint16 base = f.baseType();
    bool good;
    if (f.isArray() || base == TypeADT || base == TypeArray || base == TypeEmbedded || base == TypeRef
        || base == TypeUnknown || base > TypeRef)
        good = false;
    else if (f.isVarying())
        good = isPrefixSize(f.size) && (base == TypeZString || base == TypeUnicode || base == TypeBytes);
    else
        good = validFixedSize(base, f.size);
    if (!good && reason)
        *reason = QStringLiteral("%1 has a type this program cannot read (type %2, size %3)")
                      .arg(fieldLabel(f.name))
                      .arg(f.type)
                      .arg(f.size);
    return good;
}

QByteArray cutAtNul(const QByteArray &b)
{
    const qsizetype nul = b.indexOf('\0');
    return nul < 0 ? b : b.left(nul);
}

// Builds each code unit from two bytes, low byte first, so the result does not depend on the
// machine's byte order. An odd last byte is dropped, and the text ends at the first zero unit.
QString utf16(const QByteArray &b)
{
    QString s(b.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i)
        s[i] = QChar(quint16(rawUInt(b, i * 2, 2)));
    const qsizetype nul = s.indexOf(QChar(0));
    return nul < 0 ? s : s.left(nul);
}

// Assumes a descriptor that passed checkDescriptor(). If the record ends early the value returned
// is meaningless, so read() tests r.ok() before it keeps the value.
QVariant decodeFixed(const FieldDescriptor &f, Reader &r)
{
    const int size = f.size;
    switch (f.baseType()) {
    case TypeInt:
        return QVariant::fromValue(signExtend(r.uint(size), size));
    case TypeUInt:
        return QVariant::fromValue(quint64(r.uint(size)));
    case TypeBool:
        return QVariant(r.uint(size) != 0);
    case TypeFloat: {
        const quint64 bits = r.uint(size);
        if (size == 4) {
            float v;
            const quint32 b32 = quint32(bits);
            std::memcpy(&v, &b32, 4);
            return QVariant(double(v));
        }
        double v;
        std::memcpy(&v, &bits, 8);
        return QVariant(v);
    }
    case TypeDate:
        // The cast to qint32 restores the sign, so day numbers below zero decode as dates before
        // the count begins.
        return QVariant(daysToDate(qint32(r.uint(4))));
    case TypeTime:
        // The remainder keeps the number inside one day, since QTime has no time for 86400000 or
        // more: a stored 86400000 reads as midnight.
        return QVariant(QTime::fromMSecsSinceStartOfDay(int(r.uint(4) % MsecsPerDay)));
    case TypeTimestamp: {
        const quint64 bits = r.uint(8);
        double ms;
        std::memcpy(&ms, &bits, 8);
        const std::optional<qint64> whole = timestampMsecs(ms);
        // Negative values are turned away because the division and remainder below would give a
        // negative time of day.
        if (!whole || *whole < 0)
            return QVariant(QDateTime()); // reads as an invalid date-time
        // For 172801000 the quotient by 86400000 is 2 and the remainder 1000, which is 2 January
        // 0001, 00:00:01 UTC.
        const QDate d = daysToDate(qint32(*whole / MsecsPerDay));
        return QVariant(QDateTime(d, QTime::fromMSecsSinceStartOfDay(int(*whole % MsecsPerDay)), Qt::UTC));
    }
    case TypeZString:
        // Fixed text fills its whole width with zero bytes behind it, so it is cut at the first
        // NUL. Fixed bytes and BCD, in the default case, keep their full size.
        return QVariant(cutAtNul(r.take(size)));
    case TypeUnicode:
        return QVariant(utf16(r.take(size)));
    default:
        return QVariant(r.take(size));
    }
}

// Appends one value in the form read() expects: a length prefix and the bytes for a varying field,
// exactly f.size bytes for a fixed one. On failure reason names the field and what is wrong with
// the value.
bool encodeValue(QByteArray &out, const FieldDescriptor &f, const QVariant &v, QString *reason)
{
    auto fail = [&](const QString &why) {
        if (reason)
            *reason = QStringLiteral("%1: %2").arg(fieldLabel(f.name), why);
        return false;
    };
    const quint16 base = f.baseType();
    if (f.isVarying()) {
        QByteArray bytes;
        if (base == TypeUnicode) {
            const QString s = v.toString();
            for (QChar c : s)
                putUInt(bytes, c.unicode(), 2);
        } else {
            bytes = v.toByteArray();
        }
        // The largest length the prefix can hold: 255 for one byte, 65535 for two. The length
        // counts bytes, so a Unicode text uses two for each code unit.
        const quint64 max = f.size >= 4 ? 0xFFFFFFFFull : (quint64(1) << (8 * f.size)) - 1;
        if (quint64(bytes.size()) > max)
            return fail(QStringLiteral("value too long"));
        putUInt(out, quint64(bytes.size()), f.size);
        out.append(bytes);
        return true;
    }
    const int size = f.size;
    const QString doesNotFit = QStringLiteral("value does not fit");
    switch (base) {
    case TypeInt: {
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        if (!ok || !isNumber(v))
            return fail(QStringLiteral("not a whole number"));
        if (size < 8) {
            // One byte gives lim = 128 and so accepts -128 to 127. Eight bytes skip the test,
            // since any qint64 fits and the limit itself would not.
            const qint64 lim = qint64(1) << (8 * size - 1);
            if (n < -lim || n >= lim)
                return fail(doesNotFit);
        }
        putUInt(out, quint64(n), size);
        return true;
    }
    case TypeUInt: {
        bool ok = false;
        const quint64 n = v.toULongLong(&ok);
        // The sign is tested apart because converting -1 to an unsigned number gives a huge
        // positive one instead of an error.
        if (!ok || !isNumber(v) || (isSigned(v) && v.toLongLong() < 0))
            return fail(QStringLiteral("not a whole number from 0"));
        // The size test must come first: for eight bytes the shift would be 64, which is
        // undefined.
        if (size < 8 && n >= (quint64(1) << (8 * size)))
            return fail(doesNotFit);
        putUInt(out, n, size);
        return true;
    }
    case TypeBool:
        if (v.typeId() != QMetaType::Bool && !isNumber(v))
            return fail(QStringLiteral("not a Boolean"));
        putUInt(out, v.toBool() ? 1 : 0, size);
        return true;
    case TypeFloat: {
        bool ok = false;
        const double dv0 = v.toDouble(&ok);
        if (!ok || !isNumber(v))
            return fail(QStringLiteral("not a number"));
        // Converting a finite double beyond the range of float is undefined, so it is refused. NaN
        // and infinities have float forms and pass.
        if (size == 4 && std::isfinite(dv0) && std::fabs(dv0) > double(std::numeric_limits<float>::max()))
            return fail(doesNotFit);
        if (size == 4) {
            const float fv = float(v.toDouble());
            quint32 b;
            std::memcpy(&b, &fv, 4);
            putUInt(out, b, 4);
        } else {
            const double dv = v.toDouble();
            quint64 b;
            std::memcpy(&b, &dv, 8);
            putUInt(out, b, 8);
        }
        return true;
    }
    case TypeDate: {
        // The type is compared exactly because QVariant would also turn texts and date-times into
        // dates. Times and timestamps are handled the same way below.
        const QDate d = v.typeId() == QMetaType::QDate ? v.toDate() : QDate();
        if (!d.isValid())
            return fail(QStringLiteral("not a date"));
        // Worked out in 64 bits and checked here, because dateToDays() narrows to qint32 without a
        // check.
        const qint64 days = d.toJulianDay() - Day0Julian;
        if (days < std::numeric_limits<qint32>::min() || days > std::numeric_limits<qint32>::max())
            return fail(doesNotFit);
        putUInt(out, quint32(qint32(days)), 4);
        return true;
    }
    case TypeTime: {
        const QTime t = v.typeId() == QMetaType::QTime ? v.toTime() : QTime();
        if (!t.isValid())
            return fail(QStringLiteral("not a time"));
        putUInt(out, quint32(t.msecsSinceStartOfDay()), 4);
        return true;
    }
    case TypeTimestamp: {
        const QDateTime given = v.typeId() == QMetaType::QDateTime ? v.toDateTime() : QDateTime();
        if (!given.isValid() || given.date().year() < 1)
            return fail(QStringLiteral("not a date and time"));
        // Converted to UTC before it is split into day and time, to match decodeFixed(), which
        // labels the stored number as UTC.
        const QDateTime dt = given.toUTC();
        const double ms = double(qint64(dateToDays(dt.date())) * MsecsPerDay + dt.time().msecsSinceStartOfDay());
        quint64 b;
        std::memcpy(&b, &ms, 8);
        putUInt(out, b, 8);
        return true;
    }
    case TypeUnicode: {
        QByteArray bytes;
        for (QChar c : v.toString())
            putUInt(bytes, c.unicode(), 2);
        // size is in bytes, so a 20-byte field holds ten code units. A shorter text is padded with
        // zeros, which utf16() cuts off again; a text that fills the field has no terminator.
        if (bytes.size() > size)
            return fail(QStringLiteral("value too long"));
        bytes.append(QByteArray(size - bytes.size(), '\0'));
        out.append(bytes);
        return true;
    }
    default: {
        QByteArray bytes = v.toByteArray();
        if (bytes.size() > size)
            return fail(QStringLiteral("value too long"));
        bytes.append(QByteArray(size - bytes.size(), '\0'));
        out.append(bytes);
        return true;
    }
    }
}

} // namespace

// 1 January 0001 has Julian day 1721426, and less 1721425 that is day 1.
qint32 dateToDays(const QDate &date) { return qint32(date.toJulianDay() - Day0Julian); }

QDate daysToDate(qint32 days) { return QDate::fromJulianDay(Day0Julian + days); }

// The backslash is escaped as well, so a name that really contains the characters \x41 cannot be
// mistaken for an escaped byte. Byte E9 is shown as \xE9.
QString printableName(const QByteArray &name)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    QString shown;
    shown.reserve(name.size());
    for (char c : name) {
        const auto b = quint8(c);
        if (b < 0x20 || b > 0x7E || b == '\\') {
            shown += QLatin1String("\\x");
            shown += QLatin1Char(Hex[b >> 4]);
            shown += QLatin1Char(Hex[b & 15]);
        } else {
            shown += QLatin1Char(c);
        }
    }
    return shown;
}

std::optional<qint64> timestampMsecs(double ms)
{
    // Beyond this a value is no date of any file this program can show, and
    // converting it to an integer would be undefined.
    constexpr double Limit = 9.0e15;
    if (!std::isfinite(ms) || ms > Limit || ms < -Limit)
        return std::nullopt;
    // Drops any fraction of a millisecond. Within the limit the day number is at most about 104
    // million, so decodeFixed() can narrow it to qint32.
    return qint64(ms);
}

// ---- Property -------------------------------------------------------------

std::optional<qint64> Property::toInt() const
{
    // Gives nothing unless raw is exactly one fixed value of one to eight bytes. Unsigned and
    // Boolean values are returned without sign extension.
    if ((type & (ArrayFlag | VaryingFlag)) || raw.size() != size || size == 0 || size > 8)
        return std::nullopt;
    const quint64 v = rawUInt(raw, 0, size);
    return (type & TypeMask) == TypeInt ? signExtend(v, size) : qint64(v);
}

QByteArray Property::toBytes() const
{
    if (!(type & VaryingFlag) || (type & ArrayFlag))
        return cutAtNul(raw);
    // For a varying property, size is the width of the length prefix, so this skips the prefix and
    // leaves the value.
    return cutAtNul(raw.mid(size));
}

std::vector<qint64> Property::toIntArray() const
{
    std::vector<qint64> values;
    if (!(type & ArrayFlag) || raw.size() < 4 || size == 0 || size > 8)
        return values;
    const quint32 count = quint32(rawUInt(raw, 0, 4));
    // Checks the count against the bytes really present before anything is reserved. A count that
    // does not fit gives an empty list, the same as a property that is no array.
    if (quint64(count) * size + 4 > quint64(raw.size()))
        return values;
    values.reserve(count);
    const bool isSigned = (type & TypeMask) == TypeInt;
    for (quint32 i = 0; i < count; ++i) {
        const quint64 v = rawUInt(raw, 4 + qsizetype(i) * size, size);
        values.push_back(isSigned ? signExtend(v, size) : qint64(v));
    }
    return values;
}

Property Property::uint16(const QByteArray &name, quint16 value)
{
    Property p{name, 2, TypeUInt, {}};
    putUInt(p.raw, value, 2);
    return p;
}

Property Property::int32(const QByteArray &name, qint32 value)
{
    Property p{name, 4, TypeInt, {}};
    putUInt(p.raw, quint32(value), 4);
    return p;
}

Property Property::text(const QByteArray &name, const QByteArray &value)
{
    Property p{name, 2, quint16(TypeZString | VaryingFlag), {}};
    // The length includes the closing NUL: "abc" is stored as 04 00, then the three letters and a
    // zero byte.
    putUInt(p.raw, quint64(value.size() + 1), 2);
    p.raw.append(value);
    p.raw.append('\0');
    return p;
}

Property Property::uint32Array(const QByteArray &name, const std::vector<quint32> &values)
{
    Property p{name, 4, quint16(TypeUInt | ArrayFlag), {}};
    putUInt(p.raw, values.size(), 4);
    for (quint32 v : values)
        putUInt(p.raw, v, 4);
    return p;
}

// Ignores case, unlike Packet::property(), which wants the exact name. With duplicates the first
// one wins in both.
const Property *FieldDescriptor::property(const QByteArray &wanted) const
{
    for (const Property &p : properties)
        if (p.name.compare(wanted, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

// Also 0 when the property exists but is not a single fixed integer.
int FieldDescriptor::width() const
{
    const Property *p = property("WIDTH");
    return p ? int(p->toInt().value_or(0)) : 0;
}

int Packet::fieldIndex(const QByteArray &name, Qt::CaseSensitivity cs) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, cs) == 0)
            return i;
    return -1;
}

const Property *Packet::property(const QByteArray &wanted) const
{
    for (const Property &p : properties)
        if (p.name == wanted)
            return &p;
    return nullptr;
}

// ---- reading ----------------------------------------------------------------

bool readHeader(const QByteArray &bytes, Packet &out, HeaderInfo &info, QString *reason)
{
    auto fail = [&](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (bytes.isEmpty())
        return fail(QStringLiteral("the file is empty"));
    // Compares only as many bytes as there are, so a file that ends inside a correct signature is
    // reported as cut short and not as a foreign file.
    const qsizetype signatureBytes = qMin(bytes.size(), qsizetype(sizeof Signature));
    if (std::memcmp(bytes.constData(), Signature, size_t(signatureBytes)) != 0)
        return fail(QStringLiteral("it is not a data packet (unknown file signature)"));
    if (bytes.size() < qsizetype(FixedHeaderSize))
        return fail(QStringLiteral("the file is cut short (it ends inside the packet header)"));

    Reader r(bytes);
    r.skip(4);
    r.u32(); // version
    if (r.u32() != FixedHeaderSize)
        return fail(QStringLiteral("the packet header is damaged"));
    const int fieldCount = r.u16();
    info.recordCount = r.u32();
    r.u32(); // mode
    const quint16 headerSize = r.u16();

    Packet p;
    const QString truncated = QStringLiteral("the file is cut short (it ends inside the field definitions)");
    for (int i = 0; i < fieldCount; ++i) {
        FieldDescriptor f;
        const int nameLen = r.u8();
        f.name = r.take(nameLen);
        f.size = r.u16();
        f.type = r.u16();
        f.attributes = r.u16();
        const int propCount = r.u16();
        for (int k = 0; k < propCount && r.ok(); ++k) {
            Property prop;
            // If the reader is still ok, readProperty() has set the reason and it is kept.
            // Otherwise the data ended early, and that message replaces whatever was there.
            if (!readProperty(r, prop, reason))
                return r.ok() ? false : fail(truncated);
            f.properties.append(prop);
        }
        if (!r.ok())
            return fail(truncated);
        if (!checkDescriptor(f, reason))
            return false;
        p.fields.append(f);
    }
    const int datasetProps = r.u16();
    for (int k = 0; k < datasetProps && r.ok(); ++k) {
        Property prop;
        if (!readProperty(r, prop, reason))
            return r.ok() ? false : fail(truncated);
        p.properties.append(prop);
    }
    if (!r.ok())
        return fail(truncated);
    // The stored size has only 16 bits, so the position is narrowed the same way: a header of
    // 70000 bytes is stored as 4464 and still matches.
    if (quint16(r.pos()) != headerSize)
        return fail(QStringLiteral("the packet header is damaged (its size does not match)"));

    // Taken from the reading position, since the stored header size may have lost its upper bits.
    info.recordsAt = r.pos();
    out = std::move(p);
    return true;
}

QString truncatedInRecord(quint32 n, quint32 count)
{
    return QStringLiteral("the file is cut short (it ends inside record %1 of %2)").arg(n + 1).arg(count);
}

QString tooFewRecords() { return QStringLiteral("the file is cut short (it holds fewer records than its header says)"); }

// For a 32-bit record count and a 16-bit field count the product stays well inside 64 bits, so the
// comparison with MaxDecodeBytes cannot be fooled by a wrap.
quint64 decodeMemory(quint64 records, quint64 fields, quint64 fileBytes)
{
    // Every record holds a value per field, and the current rows are a second
    // copy of them; texts add at most twice the file's bytes.
    const quint64 perRecord = sizeof(Record) + 32 + fields * (sizeof(FieldValue) + 16);
    return 2 * records * perRecord + 2 * fileBytes;
}

QString tooLarge(quint64 need)
{
    return QStringLiteral("it would take %1 MB of memory to open, more than the %2 MB allowed for one file "
                          "(its record or field counts are damaged)")
        .arg(need >> 20)
        .arg(MaxDecodeBytes >> 20);
}

QString trailingBytes(qsizetype n) { return QStringLiteral("there are %1 unexpected bytes after the last record").arg(n); }

bool read(const QByteArray &bytes, Packet &out, QString *reason)
{
    auto fail = [&](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    Packet p;
    HeaderInfo info;
    if (!readHeader(bytes, p, info, reason))
        return false;
    const quint32 recordCount = info.recordCount;
    const int fieldCount = int(p.fields.size());
    Reader r(bytes);
    r.skip(info.recordsAt);
    // Each record takes at least its status byte and null bits; a count that
    // cannot fit in what is left is damage, not a reason to reserve memory.
    const int bitBytes = (2 * fieldCount + 7) / 8;
    if (quint64(recordCount) * quint64(1 + bitBytes) > quint64(r.left()))
        return fail(tooFewRecords());
    // Both checks must come before the reserve below, which trusts the record count.
    if (const quint64 need = decodeMemory(recordCount, fieldCount, bytes.size()); need > MaxDecodeBytes)
        return fail(tooLarge(need));
    p.records.reserve(recordCount);
    for (quint32 n = 0; n < recordCount; ++n) {
        Record rec;
        rec.status = r.u8();
        const QByteArray bits = r.take(bitBytes);
        if (!r.ok())
            return fail(truncatedInRecord(n, recordCount));
        rec.fields.reserve(fieldCount);
        for (int i = 0; i < fieldCount; ++i) {
            const FieldDescriptor &f = p.fields[i];
            // Four fields share a byte, lowest bits first. Field 5 is in byte 1, shifted down by
            // 2. The unused pattern 3 is read as null.
            const auto state = FieldState((quint8(bits[i / 4]) >> (2 * (i % 4))) & 3);
            // Null and unchanged fields have no bytes in the record, so the reader must not
            // advance for them.
            if (state == FieldState::Null || state == FieldState(3)) {
                rec.fields.append(FieldValue::null());
                continue;
            }
            if (state == FieldState::Unchanged) {
                rec.fields.append(FieldValue::unchanged());
                continue;
            }
            QVariant v;
            if (f.isVarying()) {
                const quint64 len = r.uint(f.size);
                const QByteArray data = r.take(qsizetype(len));
                if (f.baseType() == TypeUnicode)
                    v = utf16(data);
                else
                    v = data;
            } else {
                v = decodeFixed(f, r);
            }
            if (!r.ok())
                return fail(truncatedInRecord(n, recordCount));
            rec.fields.append(FieldValue::of(v));
        }
        p.records.push_back(std::move(rec));
    }
    if (r.left() != 0)
        return fail(trailingBytes(r.left()));
    out = std::move(p);
    return true;
}

// ---- writing ----------------------------------------------------------------

bool write(const Packet &p, QByteArray &out, QString *reason)
{
    QByteArray b;
    b.append(reinterpret_cast<const char *>(Signature), sizeof Signature);
    putUInt(b, HeaderVersion, 4);
    putUInt(b, FixedHeaderSize, 4);
    putUInt(b, quint64(p.fields.size()), 2);
    putUInt(b, p.records.size(), 4);
    putUInt(b, HeaderMode, 4);
    // The header's length is known only after all properties are written, so two zero bytes hold
    // its place until they are overwritten below.
    const qsizetype headerSizeAt = b.size();
    putUInt(b, 0, 2);
    for (const FieldDescriptor &f : p.fields) {
        b.append(char(f.name.size()));
        b.append(f.name);
        putUInt(b, f.size, 2);
        putUInt(b, f.type, 2);
        putUInt(b, f.attributes, 2);
        putUInt(b, quint64(f.properties.size()), 2);
        for (const Property &prop : f.properties)
            writeProperty(b, prop);
    }
    putUInt(b, quint64(p.properties.size()), 2);
    for (const Property &prop : p.properties)
        writeProperty(b, prop);
    const quint16 headerSize = quint16(b.size());
    b[headerSizeAt] = char(headerSize & 0xFF);
    b[headerSizeAt + 1] = char(headerSize >> 8);

    const int fieldCount = int(p.fields.size());
    const int bitBytes = (2 * fieldCount + 7) / 8;
    QByteArray bits(bitBytes, '\0');
    for (const Record &rec : p.records) {
        b.append(char(rec.status));
        // The states are combined with OR, so bits left over from the previous record would
        // corrupt this one.
        bits.fill('\0');
        for (int i = 0; i < fieldCount; ++i) {
            // A record with fewer values than the packet has fields is written with Null for the
            // rest, and the value loop below stops at the same point.
            const FieldState st = i < rec.fields.size() ? rec.fields[i].state : FieldState::Null;
            bits[i / 4] = char(quint8(bits[i / 4]) | (quint8(st) << (2 * (i % 4))));
        }
        b.append(bits);
        for (int i = 0; i < fieldCount && i < rec.fields.size(); ++i) {
            if (rec.fields[i].state != FieldState::Value)
                continue;
            if (!encodeValue(b, p.fields[i], rec.fields[i].value, reason))
                return false;
        }
    }
    out = std::move(b);
    return true;
}

// ---- the change log ---------------------------------------------------------

bool currentRows(const Packet &p, std::vector<QList<FieldValue>> &out, QString *reason)
{
    const int n = int(p.records.size());
    std::vector<int> original(n, -1), replacedBy(n, -1);
    std::vector<quint32> logFlags(n, 0);
    if (const Property *log = p.property("CHANGE_LOG")) {
        // Triplets: record number, number of the record it replaces (0: none),
        // status flags; record numbers count from 1 in stored order.
        const std::vector<qint64> v = log->toIntArray();
        // An incomplete triplet at the end is ignored.
        for (size_t i = 0; i + 2 < v.size(); i += 3) {
            const qint64 rec = v[i] - 1, org = v[i + 1] - 1;
            if (rec < 0 || rec >= n)
                continue;
            logFlags[rec] = quint32(v[i + 2]);
            // The first link wins: a later entry cannot give a record a second original or an
            // original a second replacement. This is what makes the log a set of simple chains.
            // Triplets (3,1,8) and (4,3,8) link record 1 to 3 and 3 to 4.
            if (org >= 0 && org < n && org != rec && original[rec] < 0 && replacedBy[org] < 0) {
                original[rec] = int(org);
                replacedBy[org] = int(rec);
            }
        }
    }

    // Each record replaces at most one and is replaced by at most one, so the
    // log is a set of chains; a record that no chain start reaches sits on a
    // circle, and such a log names no current row for it.
    {
        std::vector<char> reached(n, 0);
        for (int i = 0; i < n; ++i) {
            if (original[i] >= 0)
                continue;
            // Walks from each record that replaces nothing. If records 1 and 2 replace each other,
            // both have an original, no walk starts at either, and both stay unreached.
            for (int k = i; k >= 0 && !reached[k]; k = replacedBy[k])
                reached[k] = 1;
        }
        for (int i = 0; i < n; ++i) {
            if (!reached[i]) {
                if (reason)
                    *reason = QStringLiteral("its change log is damaged (record %1 replaces itself through "
                                             "a circle of changes)")
                                  .arg(i + 1);
                return false;
            }
        }
    }

    std::vector<QList<FieldValue>> rows;
    rows.reserve(n);
    std::vector<int> chain;
    for (int i = 0; i < n; ++i) {
        if (original[i] >= 0)
            continue; // a changed copy: shown in its original's place
        // The chain runs from the oldest record to the newest, and its row takes the position of
        // the oldest. Records 1, 3 and 4 linked as above give one row, in the place of record 1.
        chain.assign(1, i);
        while (replacedBy[chain.back()] >= 0 && int(chain.size()) <= n)
            chain.push_back(replacedBy[chain.back()]);
        const int latest = chain.back();
        // Only the newest record decides whether the row is gone, and the deletion may be marked
        // in its status byte or in its log entry.
        if ((p.records[latest].status & StatusDeleted) || (logFlags[latest] & StatusDeleted))
            continue;
        QList<FieldValue> row;
        const int fieldCount = int(p.fields.size());
        row.reserve(fieldCount);
        for (int f = 0; f < fieldCount; ++f) {
            FieldValue value = FieldValue::null();
            // Goes from the newest record back to the first that does not say Unchanged. A Null
            // found there counts as a real change and ends the search; if every record says
            // Unchanged, the field is Null.
            for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
                const QList<FieldValue> &fields = p.records[*it].fields;
                if (f < fields.size() && fields[f].state != FieldState::Unchanged) {
                    value = fields[f];
                    break;
                }
            }
            row.append(value);
        }
        rows.push_back(std::move(row));
    }
    out = std::move(rows);
    return true;
}

} // namespace Tarnwick::DataPacket
