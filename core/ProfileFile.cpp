/*
 * Holds a settings file of sections and key=value lines as a list of lines, so that an edit
 * re-encodes the lines it touches and the others go back to disk with the bytes they were read
 * with. Loading picks the encoding from the bytes, splits and parses the lines, then indexes
 * sections and keys by line number. Lookups go through that index, so whatever inserts lines must
 * call rebuildIndex() before the next lookup. Writes mark lines dirty, and save() puts the whole
 * text out through SafeSave. The encoding found at load holds until a write forces a move to
 * UTF-8.
 */
#include "core/ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "core/SafeSave.h"
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <limits>

namespace Core {

namespace {

// A settings file is a few kilobytes; anything far larger is not one, and
// holding it line by line could exhaust memory.
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;
// The size limit alone is not enough: 16 MB of bare line feeds would pass it and become over 16
// million Line objects, each far larger than its one byte.
constexpr qsizetype kMaxLines = 1000 * 1000;

// Names match without regard to case because both the index and every lookup go through this:
// "Title" and "TITLE" share one entry.
QString folded(const QString &name)
{
    return name.toCaseFolded();
}

bool isValidUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes an error, instead of being held
    // back for a next call.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // The conversion to QString is what runs the decoder, so hasError() has an answer only after
    // it.
    const QString text = decoder(bytes);
    Q_UNUSED(text);
    return !decoder.hasError();
}

bool hasHighBytes(const QByteArray &bytes)
{
    // Plain char may be signed: without the cast, byte 0xE9 would compare as -23 and pass for
    // ASCII.
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) >= 0x80; });
}

// The contents of a file as the lines are held: UTF-8 or Windows-1252 bytes
// after any byte-order mark, or for UTF-16 its text as UTF-8.
struct DecodedBytes {
    QByteArray lines;
    ProfileFile::Encoding encoding = ProfileFile::Encoding::Utf8;
    bool bom = false;
    QString problem; // why these bytes are not text; empty when they are
};

DecodedBytes decodeBytes(const QByteArray &input)
{
    using E = ProfileFile::Encoding;
    DecodedBytes d;
    const bool le = input.startsWith("\xFF\xFE");
    const bool be = input.startsWith("\xFE\xFF");
    if (le || be) {
        // As Windows Notepad saves "Unicode": a byte-order mark, then UTF-16.
        d.encoding = le ? E::Utf16LE : E::Utf16BE;
        d.bom = true;
        const QByteArray units = input.mid(2);
        // The mark is taken off above: a second one is text and stays.
        QStringDecoder decoder(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        const QString text = decoder(units);
        // An odd byte count, an unpaired surrogate or a NUL character marks the bytes as something
        // other than text; lines then stays empty and only the problem is set.
        if (units.size() % 2 != 0 || decoder.hasError() || !QStringView(text).isValidUtf16()
            || text.contains(QChar(0)))
            d.problem = QStringLiteral("is not a text file");
        else
            d.lines = text.toUtf8();
        return d;
    }
    d.bom = input.startsWith("\xEF\xBB\xBF");
    d.lines = d.bom ? input.mid(3) : input;
    if (d.lines.contains('\0')) {
        // No encoding a schedule file comes in but UTF-16 has NUL bytes.
        d.problem = QStringLiteral("is not a text file");
        d.lines.clear();
        return d;
    }
    // One invalid sequence makes the whole file Windows-1252. The name "é=1" stored as E9 3D 31 is
    // not valid UTF-8 and so is read as Windows-1252, while C3 A9 3D 31 is UTF-8. Pure ASCII, and
    // an empty file, count as UTF-8.
    d.encoding = isValidUtf8(d.lines) ? E::Utf8 : E::Windows1252;
    return d;
}

// A line break inside a value would split it at the next load, and its second half could pass for
// a key or a section. CR LF is replaced first so that the pair gives one blank, not two.
QString singleLine(const QString &value)
{
    QString v = value;
    v.replace(QLatin1String("\r\n"), QLatin1String(" "));
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return v;
}

} // namespace

// Takes an optional sign, then decimal digits or hexadecimal ones after "$" or "0x"; the whole
// text must fit, as blanks are not skipped. "-0x10" gives -16, while "", "-", "0x" and "12a" give
// nullopt.
std::optional<int> ParseProfileInt(const QString &text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    bool hex = false;
    if (i < text.size() && text[i] == QLatin1Char('$')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == QLatin1Char('0')
               && (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
        hex = true;
        i += 2;
    }
    if (i >= text.size())
        return std::nullopt;
    quint64 v = 0;
    int digits = 0;
    for (; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        int d = -1;
        if (u >= u'0' && u <= u'9')
            d = u - u'0';
        else if (hex && u >= u'a' && u <= u'f')
            d = u - u'a' + 10;
        else if (hex && u >= u'A' && u <= u'F')
            d = u - u'A' + 10;
        if (d < 0)
            return std::nullopt;
        v = v * (hex ? 16 : 10) + quint64(d);
        // Leading zeros are not counted, so "$0000000FF" is still accepted as 255, although it has
        // nine digits.
        if (v != 0 || digits > 0)
            ++digits;
        // The decimal limit is one past the largest int, so that "-2147483648" gets through;
        // without its minus sign the same number is refused after the loop. Checking at each digit
        // also keeps v from overflowing.
        if (hex ? digits > 8 : v > quint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    if (hex) {
        // Eight hexadecimal digits are a bit pattern, not a magnitude: "$FFFFFFFF" gives -1.
        const int bits = static_cast<int>(static_cast<quint32>(v)); // 32-bit pattern
        return negative ? -bits : bits;
    }
    // Negated in 64 bits, because 2147483648 does not fit an int until it has its sign.
    if (negative)
        return static_cast<int>(-static_cast<qint64>(v));
    if (v > quint64(std::numeric_limits<int>::max()))
        return std::nullopt;
    return static_cast<int>(v);
}

// Derives kind, name and value from the line's text alone; raw bytes and ending are left as they
// are. Blank lines, ";" comments and lines that fit no pattern become Other: they are kept in the
// file, but no lookup finds them.
void ProfileFile::parseLine(Line &line)
{
    line.kind = Kind::Other;
    line.name.clear();
    line.value.clear();
    const QString t = line.text.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
        return;
    if (t.startsWith(QLatin1Char('['))) {
        // Text after the bracket is ignored, and a missing bracket is tolerated: "[Main] x" and
        // "[Main" both name the section "Main".
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        line.kind = Kind::Section;
        line.name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
        return;
    }
    // The first "=" divides the line, so a value may contain more of them: "a=b=c" is key "a" with
    // value "b=c". A line starting with "=" has no key and stays Other.
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return;
    const QString key = t.left(eq).trimmed();
    if (key.isEmpty())
        return;
    line.kind = Kind::Key;
    line.name = key;
    line.value = t.mid(eq + 1).trimmed();
}

// Entries are line numbers into m_lines, so they go stale as soon as a line is inserted. Keys
// above the first section header are not indexed and cannot be read.
void ProfileFile::rebuildIndex()
{
    m_sections.clear();
    m_sectionByName.clear();
    SectionIndex *current = nullptr;
    for (int i = 0; i < int(m_lines.size()); ++i) {
        const Line &l = m_lines[size_t(i)];
        if (l.kind == Kind::Section) {
            if (current)
                current->end = i;
            m_sections.push_back(SectionIndex{i, i + 1, {}});
            // push_back may move the elements, so the pointer is taken afresh for each section;
            // the previous one has had its end set just before.
            current = &m_sections.back();
            const QString f = folded(l.name);
            // The first section of a name wins. A later one of the same name still gets its own
            // entry, which ends the section before it, but lookups by name do not reach its keys.
            if (!m_sectionByName.contains(f))
                m_sectionByName.insert(f, int(m_sections.size()) - 1);
        } else if (l.kind == Kind::Key && current) {
            const QString f = folded(l.name);
            // The first of repeated keys wins; insert() on its own would let the last one replace
            // it.
            if (!current->keys.contains(f))
                current->keys.insert(f, i);
        }
    }
    if (current)
        current->end = int(m_lines.size());
}

bool ProfileFile::loadFromBytes(const QByteArray &input, const QString &path)
{
    // Decoding comes before anything is cleared, so a refused input leaves the lines loaded
    // earlier untouched and changes only the error text.
    DecodedBytes decoded = decodeBytes(input);
    if (!decoded.problem.isEmpty()) {
        // Read on, it would give no keys, and so the built-in schedule.
        const QString what = path.isEmpty() ? QStringLiteral("The settings file")
                                            : QLatin1Char('"') + QDir::toNativeSeparators(path) + QLatin1Char('"');
        m_error = QStringLiteral("%1 %2 (a schedule file is text: UTF-8, UTF-16 with a byte-order mark, "
                                 "or Windows-1252); it was not read.")
                      .arg(what, decoded.problem);
        return false;
    }
    m_lines.clear();
    m_path = path;
    m_error.clear();
    m_modified = false;
    m_existed = false;
    // Stands when the input has no line ending at all, as with an empty or missing file.
    m_newLine = "\n";
    const QByteArray bytes = std::move(decoded.lines);
    m_bom = decoded.bom;
    m_encoding = decoded.encoding;

    // New lines take the ending most lines have (the first line's on a tie):
    // a file edited by tools of both kinds keeps its usual ending.
    QByteArray firstEnding;
    int crLfLines = 0;
    int lfLines = 0;
    qsizetype start = 0;
    // Each line keeps its own ending apart from its bytes: "a\r\nb" gives "a" with CR LF and "b"
    // with none. An ending at the very end of the file does not produce an extra empty line.
    while (start < bytes.size()) {
        qsizetype nl = bytes.indexOf('\n', start);
        Line line;
        if (nl < 0) {
            line.raw = bytes.mid(start);
            start = bytes.size();
        } else {
            qsizetype end = nl;
            if (end > start && bytes[end - 1] == '\r') {
                --end;
                line.eol = "\r\n";
            } else {
                line.eol = "\n";
            }
            line.raw = bytes.mid(start, end - start);
            start = nl + 1;
            if (firstEnding.isEmpty())
                firstEnding = line.eol;
            ++(line.eol == "\r\n" ? crLfLines : lfLines);
        }
        // Parsing and reading use the decoded text; the raw bytes stay beside it for saving the
        // line unchanged.
        line.text = linesAreUtf8() ? QString::fromUtf8(line.raw) : DecodeWindows1252(line.raw);
        parseLine(line);
        m_lines.push_back(std::move(line));
    }
    if (crLfLines != lfLines)
        m_newLine = crLfLines > lfLines ? "\r\n" : "\n";
    else if (!firstEnding.isEmpty())
        m_newLine = firstEnding;
    rebuildIndex();
    return true;
}

// A missing file is no failure: the profile is then empty but bound to the path, so that save()
// can create the file. On false the earlier contents remain.
bool ProfileFile::load(const QString &path)
{
    QFileInfo info(path);
    if (!info.exists()) {
        loadFromBytes(QByteArray(), path);
        m_existed = false;
        return true;
    }
    QString error;
    QByteArray bytes;
    if (info.isDir()) {
        error = QStringLiteral("\"%1\" is a folder, not a settings file.").arg(QDir::toNativeSeparators(path));
    } else if (info.size() > kMaxFileSize) {
        error = QStringLiteral("\"%1\" is too large to be a settings file.").arg(QDir::toNativeSeparators(path));
    } else {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            error = QStringLiteral("Cannot read \"%1\": %2").arg(QDir::toNativeSeparators(path), f.errorString());
        else
            bytes = f.readAll();
        if (error.isEmpty() && bytes.count('\n') > kMaxLines)
            error = QStringLiteral("\"%1\" has too many lines to be a settings file.").arg(QDir::toNativeSeparators(path));
        // readAll() returns what it got even when reading breaks off. Half a file taken for a
        // whole one would lose its other half at the next save.
        if (error.isEmpty() && f.error() != QFileDevice::NoError)
            error = QStringLiteral("Cannot read \"%1\": %2").arg(QDir::toNativeSeparators(path), f.errorString());
    }
    if (!error.isEmpty()) {
        m_error = error;
        return false;
    }
    if (!loadFromBytes(bytes, path))
        return false;
    // Must follow loadFromBytes(), which resets the flag.
    m_existed = true;
    return true;
}

// The pointer leads into m_sections and is good only until the next rebuildIndex(). Null means no
// such section.
const ProfileFile::SectionIndex *ProfileFile::findSection(const QString &section) const
{
    const auto it = m_sectionByName.constFind(folded(section.trimmed()));
    return it == m_sectionByName.constEnd() ? nullptr : &m_sections[size_t(*it)];
}

int ProfileFile::findKey(const QString &section, const QString &key) const
{
    const SectionIndex *s = findSection(section);
    if (!s)
        return -1;
    return s->keys.value(folded(key.trimmed()), -1);
}

bool ProfileFile::hasSection(const QString &section) const
{
    return findSection(section) != nullptr;
}

bool ProfileFile::hasKey(const QString &section, const QString &key) const
{
    return findKey(section, key) >= 0;
}

// A key with nothing after its "=" gives an empty string; nullopt means that the key is absent.
std::optional<QString> ProfileFile::value(const QString &section, const QString &key) const
{
    const int i = findKey(section, key);
    if (i < 0)
        return std::nullopt;
    return m_lines[size_t(i)].value;
}

// Sections in file order, a repeated name listed once in its first spelling.
QStringList ProfileFile::sections() const
{
    QStringList out;
    QSet<QString> seen;
    for (const SectionIndex &s : m_sections) {
        const QString &name = m_lines[size_t(s.header)].name;
        if (!seen.contains(folded(name))) {
            seen.insert(folded(name));
            out << name;
        }
    }
    return out;
}

QStringList ProfileFile::keys(const QString &section) const
{
    QStringList out;
    const SectionIndex *s = findSection(section);
    if (!s)
        return out;
    for (int i = s->header + 1; i < s->end; ++i) {
        const Line &l = m_lines[size_t(i)];
        // Only the line the index points to is listed, so a repeated key appears once, at the
        // place value() reads it from.
        if (l.kind == Kind::Key && s->keys.value(folded(l.name)) == i)
            out << l.name;
    }
    return out;
}

QString ProfileFile::readString(const QString &section, const QString &key, const QString &def) const
{
    return value(section, key).value_or(def);
}

// The default also stands in for a value that is not an integer or is out of range.
int ProfileFile::readInt(const QString &section, const QString &key, int def) const
{
    const auto v = value(section, key);
    if (!v)
        return def;
    return ParseProfileInt(*v).value_or(def);
}

// Any integer but 0 is true. Words such as "yes" are no integers and give the default.
bool ProfileFile::readBool(const QString &section, const QString &key, bool def) const
{
    return readInt(section, key, def ? 1 : 0) != 0;
}

bool ProfileFile::canEncode(const QString &text) const
{
    if (linesAreUtf8())
        return true;
    bool ok = true;
    EncodeWindows1252(text, &ok);
    return ok;
}

QByteArray ProfileFile::encode(const QString &text) const
{
    return linesAreUtf8() ? text.toUtf8() : EncodeWindows1252(text);
}

// Neither rebuilds the index nor sets m_modified: the caller does both after its last insertion.
// `at` runs from 0 to the number of lines, the latter appending.
void ProfileFile::insertLine(int at, const QString &text)
{
    // The line before gets a line ending when it had none (last line of the file).
    if (at > 0 && m_lines[size_t(at - 1)].eol.isEmpty())
        m_lines[size_t(at - 1)].eol = m_newLine;
    Line line;
    line.text = text;
    line.dirty = true;
    line.eol = m_newLine;
    parseLine(line);
    m_lines.insert(m_lines.begin() + at, std::move(line));
}

// Changes the key's line in place, or adds the key at the end of its section, or adds both section
// and key at the end of the file.
void ProfileFile::writeString(const QString &sectionName, const QString &keyName, const QString &rawValue)
{
    const QString section = sectionName.trimmed();
    const QString key = keyName.trimmed();
    // Brought to the form parseLine() would read back, so that the comparison with the held value
    // below is exact.
    const QString value = singleLine(rawValue).trimmed();
    if (!canEncode(value) || !canEncode(key) || !canEncode(section)) {
        // A character Windows-1252 lacks: the file moves to UTF-8 as a whole
        // rather than lose the character.
        m_encoding = Encoding::Utf8;
        // Untouched lines still hold Windows-1252 bytes, so all of them must be encoded anew, or
        // the file would mix two encodings.
        for (Line &l : m_lines)
            l.dirty = true;
    }
    const int existing = findKey(section, key);
    if (existing >= 0) {
        Line &l = m_lines[size_t(existing)];
        // Writing the same value leaves the line's spacing and m_modified alone, so save() need
        // not touch the file for it.
        if (l.value == value)
            return;
        const QString keepKey = l.name; // the key keeps its spelling
        const bool hadHighBytes = hasHighBytes(l.raw);
        l.text = keepKey + QLatin1Char('=') + value;
        l.dirty = true;
        parseLine(l);
        m_modified = true;
        // The replaced bytes may have been the ones that marked the file as Windows-1252. The
        // index needs no rebuilding here, since the line keeps its number and its name.
        if (hadHighBytes)
            keepReadEncoding();
        return;
    }
    const QString line = key + QLatin1Char('=') + value;
    if (const SectionIndex *s = findSection(section)) {
        int at = s->end;
        while (at > s->header + 1 && m_lines[size_t(at - 1)].text.trimmed().isEmpty())
            --at; // before the blank lines that part it from the next section
        insertLine(at, line);
    } else {
        // A blank line parts the new section from text before it: after three lines, the last not
        // blank, the blank goes to index 3, the header to 4 and the key to 5.
        int at = int(m_lines.size());
        if (at > 0 && !m_lines.back().text.trimmed().isEmpty())
            insertLine(at++, QString());
        insertLine(at++, QLatin1Char('[') + section + QLatin1Char(']'));
        insertLine(at, line);
    }
    m_modified = true;
    rebuildIndex();
}

void ProfileFile::keepReadEncoding()
{
    // The next read decides the encoding from the bytes again: a Windows-1252
    // file whose last bytes outside UTF-8 were just replaced would be read as
    // UTF-8, and its other non-ASCII lines would change meaning (a byte-order
    // mark in mid-file would even start a section). It moves to UTF-8 as a
    // whole instead, every line keeping its text.
    if (m_encoding != Encoding::Windows1252)
        return;
    bool high = false;
    for (const Line &l : m_lines) {
        // Judges the bytes a save would write. Testing line by line is enough, as the ASCII line
        // endings between them cannot complete a sequence.
        const QByteArray bytes = l.dirty ? encode(l.text) : l.raw;
        if (!isValidUtf8(bytes))
            return; // still read as Windows-1252
        high = high || hasHighBytes(bytes);
    }
    m_encoding = Encoding::Utf8;
    // Bytes C3 A9 read as Windows-1252 are the text "Ã©"; marked dirty, they are written as C3 83
    // C2 A9 and keep that text. A file of ASCII alone has the same bytes either way.
    if (high)
        for (Line &l : m_lines)
            l.dirty = true;
}

void ProfileFile::writeInt(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void ProfileFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QByteArray ProfileFile::toBytes() const
{
    QByteArray out;
    for (const Line &l : m_lines) {
        out += l.dirty ? encode(l.text) : l.raw;
        out += l.eol;
    }
    // The lines were joined as UTF-8, whatever their origin, so UTF-16 is made from the joined
    // text in one go, with its mark put in front by hand.
    if (m_encoding == Encoding::Utf16LE || m_encoding == Encoding::Utf16BE) {
        const bool le = m_encoding == Encoding::Utf16LE;
        QStringEncoder encoder(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        // A mark at the start of the text is a character of it, not ours.
        QStringDecoder lines(QStringConverter::Utf8,
                             QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        return QByteArray(le ? "\xFF\xFE" : "\xFE\xFF") + QByteArray(encoder(QString(lines(out))));
    }
    // m_bom is set for UTF-16 too; those encodings have already returned with their own mark.
    if (m_bom)
        out.prepend("\xEF\xBB\xBF");
    return out;
}

// On failure the lines stay dirty and m_modified stays as it was, so the call can be repeated. A
// file that does not exist yet is written even when nothing was modified.
bool ProfileFile::save()
{
    m_error.clear();
    const QString native = QDir::toNativeSeparators(m_path);
    if (m_path.isEmpty()) {
        m_error = QStringLiteral("No settings file name given.");
        return false;
    }
    const QFileInfo info(m_path);
    if (info.exists()) {
        if (info.isDir()) {
            m_error = QStringLiteral("\"%1\" is a folder, not a settings file.").arg(native);
            return false;
        }
        // Write bits are checked too: a privileged user passes the access
        // test even on a file marked read-only, which must still be left alone.
        const auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
        if (!info.isWritable() || !(info.permissions() & anyWrite)) {
            m_error = QStringLiteral("\"%1\" is read-only; the settings were not saved.").arg(native);
            return false;
        }
        if (!m_modified) {
            // The file already holds these contents; a temporary file that an
            // interrupted save left beside it still goes.
            SafeSave::removeStale(m_path);
            return true;
        }
    }
    SafeSave f(m_path);
    if (!f.open()) {
        m_error = QStringLiteral("Cannot write \"%1\": %2").arg(native, f.errorString());
        return false;
    }
    const QByteArray bytes = toBytes();
    // commit() runs only after a complete write, and the error text is fetched before cancel() so
    // that cancelling cannot affect it.
    if (!f.write(bytes) || !f.commit()) {
        m_error = QStringLiteral("Cannot write \"%1\": %2").arg(native, f.errorString());
        f.cancel();
        return false;
    }
    // The raw bytes must match the file again, because toBytes() takes them as they are for lines
    // that are not dirty.
    for (Line &l : m_lines) {
        if (l.dirty) {
            l.raw = encode(l.text);
            l.dirty = false;
        }
    }
    m_modified = false;
    m_existed = true;
    return true;
}

// Loads, edits and saves in one call. When loading fails, `edit` is not run and nothing is
// written, so an unreadable file is not replaced by a nearly empty one. `error` may be null.
bool ProfileFile::update(const QString &path, const std::function<void(ProfileFile &)> &edit, QString *error)
{
    ProfileFile file;
    if (!file.load(path)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    edit(file);
    if (!file.save()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace Core
