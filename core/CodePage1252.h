#pragma once
// Windows-1252, the single-byte code page of files written on Windows
// (schedule files, event files). Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no
// character in it and map to the code points of the same value, so every
// byte survives a round trip.
#include <QByteArray>
#include <QString>

namespace Core {

QString DecodeWindows1252(const QByteArray &bytes);
// Characters outside the code page become "?" (one per character, also for
// characters outside the basic plane); `ok` tells whether any did.
QByteArray EncodeWindows1252(const QString &text, bool *ok = nullptr);
// One code point: its byte, or '?' when the code page has none.
char EncodeWindows1252Char(char32_t code);

} // namespace Core
