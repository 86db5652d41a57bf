/*
 * Converts text to and from Windows-1252 with one table for bytes 0x80 to 0x9F; other bytes equal
 * their code points. Decoding indexes the table, encoding searches it.
 */
#include "core/CodePage1252.h"

namespace Core {

namespace {
// Code points of bytes 0x80..0x9F; 0 where the byte has none.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The byte for a code point, or -1 when the code page has none.
int encodeOne(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return int(c);
    for (int i = 0; i < 32; ++i) {
        // A zero slot stands for its own byte value: U+0081 gives 0x81, but U+0080 gives -1
        // because that slot holds U+20AC.
        if (kHigh[i] == 0 ? c == char32_t(0x80 + i) : c == kHigh[i])
            return 0x80 + i;
    }
    return -1;
}
} // namespace

QString DecodeWindows1252(const QByteArray &bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const quint8 b = quint8(bytes[i]);
        d[i] = (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80]) ? QChar(kHigh[b - 0x80]) : QChar(char16_t(b));
    }
    return out;
}

QByteArray EncodeWindows1252(const QString &text, bool *ok)
{
    // Sized for one byte per UTF-16 unit, the most that can be needed. A surrogate pair fills two
    // units but yields one byte, hence the truncate at the end.
    QByteArray out(text.size(), Qt::Uninitialized);
    qsizetype n = 0;
    bool good = true;
    const QChar *c = text.constData();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t code = c[i].unicode();
        // An unpaired surrogate fails this test and becomes a single '?'.
        if (c[i].isHighSurrogate() && i + 1 < size && c[i + 1].isLowSurrogate()) {
            const QChar high = c[i];
            const QChar low = c[i + 1];
            code = QChar::surrogateToUcs4(high, low);
            ++i;
        }
        const int byte = encodeOne(code);
        good = good && byte >= 0;
        out[n++] = char(byte >= 0 ? byte : '?');
    }
    out.truncate(n);
    if (ok)
        *ok = good;
    return out;
}

char EncodeWindows1252Char(char32_t code)
{
    const int byte = encodeOne(code);
    return char(byte >= 0 ? byte : '?');
}

} // namespace Core
