#pragma once
// A reader of event files written in the four-field layout (date, message,
// priority, repeat flag), kept apart from the program's own reader so tests
// can check written bytes against it: the records' stored day numbers and
// texts, read straight from the bytes.
#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace PacketPeek {

struct Rec {
    std::optional<quint32> days; // as stored: 1 January 0001 is day 1
    std::optional<QByteArray> msg;
    std::optional<QByteArray> pri;
    std::optional<quint16> rpt;
};

inline quint32 le(const QByteArray &b, qsizetype at, int size)
{
    quint32 v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | quint8(b[at + i]);
    return v;
}

// Empty when the bytes are not such a file.
inline std::optional<std::vector<Rec>> records(const QByteArray &b)
{
    if (b.size() < 24 || quint8(b[0]) != 0x96 || quint8(b[1]) != 0x19 || quint8(b[2]) != 0xE0 || quint8(b[3]) != 0xBD)
        return std::nullopt;
    if (le(b, 12, 2) != 4)
        return std::nullopt;
    const quint32 count = le(b, 14, 4);
    qsizetype at = le(b, 22, 2);
    std::vector<Rec> out;
    for (quint32 n = 0; n < count; ++n) {
        if (at + 2 > b.size())
            return std::nullopt;
        const quint8 bits = quint8(b[at + 1]);
        at += 2;
        Rec r;
        if ((bits & 3) == 0) {
            r.days = le(b, at, 4);
            at += 4;
        }
        for (int f = 1; f <= 2; ++f) {
            if (((bits >> (2 * f)) & 3) != 0)
                continue;
            const int len = quint8(b[at]);
            (f == 1 ? r.msg : r.pri) = b.mid(at + 1, len);
            at += 1 + len;
        }
        if (((bits >> 6) & 3) == 0) {
            r.rpt = quint16(le(b, at, 2));
            at += 2;
        }
        if (at > b.size())
            return std::nullopt;
        out.push_back(r);
    }
    if (at != b.size())
        return std::nullopt;
    return out;
}

} // namespace PacketPeek
