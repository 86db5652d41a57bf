#include "events/EventFile.h"

#include "core/DayNumbers.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace EventFile {

namespace {

// Windows-1252 bytes 0x80..0x9F; 0 where the code page defines nothing.
constexpr char16_t High1252[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

char encode1252(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (int i = 0; i < 32; ++i) {
        if (High1252[i] == 0 ? c == char32_t(0x80 + i) : c == High1252[i])
            return char(0x80 + i);
    }
    return '?';
}

} // namespace

QString cutToWidth(const QString &text, int width)
{
    int chars = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (chars == width)
            return text.left(i);
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++chars;
    }
    return text;
}

namespace {

DataPacket::FieldDescriptor stringField(const char *name, int width)
{
    DataPacket::FieldDescriptor f;
    f.name = name;
    f.size = 1; // one length byte: the widths are below 256
    f.type = DataPacket::TypeZString | DataPacket::VaryingFlag;
    f.properties.append(DataPacket::Property::uint16("WIDTH", quint16(width)));
    return f;
}

std::function<bool()> &beforeCommitHook()
{
    static std::function<bool()> hook;
    return hook;
}

QString shown(const QString &path) { return QDir::toNativeSeparators(path); }

QString textOf(const DataPacket::FieldValue &v)
{
    if (v.state != DataPacket::FieldState::Value)
        return QString();
    if (v.value.typeId() == QMetaType::QString)
        return v.value.toString();
    return fromWindows1252(v.value.toByteArray());
}

} // namespace

QByteArray toWindows1252(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (char32_t c : text.toUcs4())
        out.append(encode1252(c));
    return out;
}

QString fromWindows1252(const QByteArray &bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const quint8 b = quint8(bytes[i]);
        d[i] = (b >= 0x80 && b < 0xA0 && High1252[b - 0x80]) ? QChar(High1252[b - 0x80]) : QChar(b);
    }
    return out;
}

DataPacket::Packet toPacket(const std::vector<EventRecord> &records, const char *rptName)
{
    using namespace DataPacket;
    Packet p;
    FieldDescriptor date;
    date.name = EvtDateName;
    date.size = 4;
    date.type = TypeDate;
    p.fields.append(date);
    p.fields.append(stringField(EvtMsgName, EventMsgWidth));
    p.fields.append(stringField(EvtPriName, EventPriWidth));
    FieldDescriptor rpt;
    rpt.name = rptName;
    rpt.size = 2;
    rpt.type = TypeBool;
    p.fields.append(rpt);

    p.records.reserve(records.size());
    for (const EventRecord &e : records) {
        Record r;
        r.fields.reserve(4);
        const QDate d = StDateToQDate(e.date);
        r.fields.append(d.isValid() ? FieldValue::of(d) : FieldValue::null());
        const QString msg = cutToWidth(e.msg, EventMsgWidth);
        r.fields.append(msg.isEmpty() ? FieldValue::null() : FieldValue::of(toWindows1252(msg)));
        const QString pri = cutToWidth(e.pri, EventPriWidth);
        r.fields.append(pri.isEmpty() ? FieldValue::null() : FieldValue::of(toWindows1252(pri)));
        r.fields.append(e.rpt ? FieldValue::of(*e.rpt) : FieldValue::null());
        p.records.push_back(std::move(r));
    }
    return p;
}

bool toBytes(const std::vector<EventRecord> &records, QByteArray &out, const char *rptName)
{
    return DataPacket::write(toPacket(records, rptName), out);
}

bool fromPacket(const DataPacket::Packet &packet, std::vector<EventRecord> &out, QString *reason)
{
    using namespace DataPacket;
    const char *names[EventFieldCount] = {EvtDateName, EvtMsgName, EvtPriName, EvtRptName};
    int at[EventFieldCount];
    for (int i = 0; i < EventFieldCount; ++i) {
        at[i] = packet.fieldIndex(names[i], Qt::CaseInsensitive);
        if (at[i] < 0) {
            if (reason)
                *reason = QStringLiteral("it has no field \"%1\", so it is not an event file")
                              .arg(QLatin1String(names[i]));
            return false;
        }
    }
    auto wrongType = [&](int i, const char *what) {
        if (reason)
            *reason = QStringLiteral("its field \"%1\" is not %2, so it is not an event file")
                          .arg(QLatin1String(names[i]), QLatin1String(what));
        return false;
    };
    const quint16 dateType = packet.fields[at[0]].baseType();
    if (dateType != TypeDate && dateType != TypeTimestamp)
        return wrongType(0, "a date");
    for (int i : {1, 2}) {
        const quint16 t = packet.fields[at[i]].baseType();
        if (t != TypeZString && t != TypeUnicode)
            return wrongType(i, "text");
    }
    if (packet.fields[at[3]].baseType() != TypeBool)
        return wrongType(3, "a Boolean");

    const std::vector<QList<FieldValue>> rows = currentRows(packet);
    std::vector<EventRecord> records;
    records.reserve(rows.size());
    for (const QList<FieldValue> &row : rows) {
        EventRecord e;
        const FieldValue &d = row[at[0]];
        if (d.state == FieldState::Value) {
            const QDate date = d.value.typeId() == QMetaType::QDateTime ? d.value.toDateTime().date() : d.value.toDate();
            e.date = QDateToStDate(date);
        }
        e.msg = cutToWidth(textOf(row[at[1]]), EventMsgWidth);
        e.pri = cutToWidth(textOf(row[at[2]]), EventPriWidth);
        if (row[at[3]].state == FieldState::Value)
            e.rpt = row[at[3]].value.toBool();
        records.push_back(std::move(e));
    }
    out = std::move(records);
    return true;
}

bool fromBytes(const QByteArray &bytes, std::vector<EventRecord> &out, QString *reason)
{
    DataPacket::Packet packet;
    if (!DataPacket::read(bytes, packet, reason))
        return false;
    return fromPacket(packet, out, reason);
}

bool read(const QString &path, std::vector<EventRecord> &out, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("Cannot open the event file \"%1\": %2.").arg(shown(path), why);
        return false;
    };
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(f.errorString());
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return fail(f.errorString());
    QString reason;
    if (!fromBytes(bytes, out, &reason))
        return fail(reason);
    return true;
}

bool isReadOnly(const QString &path)
{
    const QFileInfo fi(path); // permissions and existence are those of a link's target
    if (!fi.exists())
        return false;
    // The owner bit stands for the read-only attribute; it holds even for a
    // user (such as root) whom the system would let write anyway.
    return !(fi.permissions() & QFileDevice::WriteOwner) || !fi.isWritable();
}

QString readOnlyMessage(const QString &path)
{
    return QStringLiteral("The event file \"%1\" is read-only; it was not written.").arg(shown(path));
}

bool write(const QString &path, const std::vector<EventRecord> &records, const char *rptName, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("Cannot write the event file \"%1\": %2. The file on disk was not changed.")
                         .arg(shown(path), why);
        return false;
    };
    if (isReadOnly(path)) {
        if (error)
            *error = readOnlyMessage(path);
        return false;
    }
    QByteArray bytes;
    QString reason;
    if (!toBytes(records, bytes, rptName))
        return fail(QStringLiteral("a record could not be encoded"));

    // Replacing a link would cut it off from its target; write the target.
    QString target = path;
    const QFileInfo fi(path);
    if (fi.isSymLink())
        target = fi.symLinkTarget();

    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return fail(out.errorString());
    if (out.write(bytes) != bytes.size() || !out.flush()) {
        const QString why = out.errorString();
        out.cancelWriting();
        return fail(why);
    }
    if (const auto &hook = beforeCommitHook(); hook && !hook()) {
        out.cancelWriting();
        return fail(QStringLiteral("the write was interrupted"));
    }
    if (!out.commit())
        return fail(out.errorString());
    return true;
}

namespace Testing {
void setBeforeCommitHook(std::function<bool()> hook) { beforeCommitHook() = std::move(hook); }
} // namespace Testing

} // namespace EventFile
