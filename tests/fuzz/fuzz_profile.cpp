// The profile-file reader and writer: an unchanged file is written back byte
// for byte; a key written reads back; every other line keeps its bytes (its
// text when the file had to move to UTF-8) and every other key its value;
// bytes that are no text are refused and change nothing; the settings read
// from any file lie in their keys' ranges.
//   input: one byte of selectors, then the file. The section, key and value
//   written are taken from a small alphabet so that they are valid names.
#include "FuzzCheck.h"
#include "core/ProfileFile.h"
#include "core/Settings.h"

#include <QList>
#include <QStringDecoder>

using namespace Core;

namespace {

// The bytes that hold a file's lines: after a byte-order mark, and for UTF-16
// its text as UTF-8, so that lines compare in every encoding.
QByteArray lineBytes(const QByteArray &bytes, ProfileFile::Encoding encoding)
{
    using E = ProfileFile::Encoding;
    if (encoding == E::Utf16LE || encoding == E::Utf16BE) {
        QStringDecoder decoder(encoding == E::Utf16LE ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        return QString(decoder(bytes.mid(2))).toUtf8();
    }
    return bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
}

// Lines without their endings. Carriage returns at a line's end are left
// out: a last line ending in a bare CR may become a CRLF line when a key is
// appended after it, and its text stays the same.
QList<QByteArray> linesOf(const QByteArray &bytes, ProfileFile::Encoding encoding)
{
    QList<QByteArray> lines = lineBytes(bytes, encoding).split('\n');
    for (QByteArray &l : lines)
        while (l.endsWith('\r'))
            l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t pick = data[0];
    const QByteArray bytes = QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    ProfileFile file;
    file.loadFromBytes("[Kept]\nk=1\n");
    if (!file.loadFromBytes(bytes)) {
        // Not text: refused with a message, the previous contents kept.
        FUZZ_CHECK(!file.errorString().isEmpty(), "bytes refused as no text say why");
        FUZZ_CHECK(file.value(QStringLiteral("Kept"), QStringLiteral("k")) == QStringLiteral("1"),
                   "bytes refused as no text leave the previous contents");
        FUZZ_CHECK(bytes.contains('\0') || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"),
                   "only bytes with a NUL, or UTF-16 that does not decode, are refused as no text");
        return 0;
    }
    const ProfileFile::Encoding readAs = file.encoding();

    // Whatever the file says, every number and text of the settings lies in
    // what the windows and pages can draw.
    Settings settings;
    LoadSettings(file, settings, true);
    for (const SettingKey &k : SettingsTable()) {
        if (k.type == SettingType::Integer) {
            const int v = settings.*std::get<int Settings::*>(k.field);
            FUZZ_CHECK(v >= k.range.min && v <= k.range.max, "a number read lies in its key's range");
        } else if (k.maxLength >= 0) {
            FUZZ_CHECK((settings.*std::get<QString Settings::*>(k.field)).size() <= k.maxLength,
                       "a text read is no longer than its key allows");
        }
    }
    FUZZ_CHECK(settings.FitPercent >= 1 && settings.FitPercent <= 100 && settings.CapPercent >= 1
                   && settings.CapPercent <= 100,
               "both percentages of Percent lie in 1..100");
    FUZZ_CHECK(file.toBytes() == bytes, "an unchanged file is written back byte for byte");

    static const char *const sections[] = {"Shift Schedule", "Config", "Colors", "A", "new section", "config"};
    static const char *const keys[] = {"StartDate", "ShiftRotation", "k", "APlt", "new key", "startdate"};
    static const char *const values[] = {"1", "", "12/30/1975", "value with = sign", " padded ", "[x]"};
    const QString section = QString::fromLatin1(sections[pick % 6]);
    const QString key = QString::fromLatin1(keys[(pick / 6) % 6]);
    const QString value = QString::fromLatin1(values[(pick / 36) % 6]);
    const bool hadKey = file.hasKey(section, key);
    auto before = linesOf(bytes, readAs);

    file.writeString(section, key, value);
    FUZZ_CHECK(file.value(section, key) == value.trimmed(), "a written key reads back");
    ProfileFile reread;
    const QByteArray written = file.toBytes();
    FUZZ_CHECK(reread.loadFromBytes(written), "a written file reads back as text");
    FUZZ_CHECK(reread.value(section, key) == value.trimmed(), "a written key reads back from the written file");
    FUZZ_CHECK(reread.encoding() == file.encoding(), "the written file reads back in the encoding it was written in");
    for (const QString &s : file.sections())
        for (const QString &k : file.keys(s))
            FUZZ_CHECK(reread.value(s, k) == file.value(s, k), "every key keeps its value in the written file");
    if (file.encoding() != readAs) {
        FUZZ_CHECK(readAs == ProfileFile::Encoding::Windows1252, "only a Windows-1252 file changes its encoding");
        for (QByteArray &line : before)
            line = DecodeWindows1252(line).toUtf8(); // the same text in the file's new encoding
    }

    // The old lines survive in order: with the key replaced, all but one of
    // them unchanged; with the key added, all of them.
    const auto after = linesOf(written, file.encoding());
    qsizetype i = 0, changed = 0;
    for (const QByteArray &line : after) {
        if (i < before.size() && line == before[i])
            ++i;
        else if (hadKey && i < before.size() && changed == 0 && line.contains('=')) {
            ++i;
            ++changed;
        }
    }
    FUZZ_CHECK(i == before.size(), "every other line keeps its bytes and order");
    FUZZ_CHECK(after.size() - before.size() <= (hadKey ? 0 : 3), "a written key adds at most a key, a section and a blank line");
    return 0;
}
