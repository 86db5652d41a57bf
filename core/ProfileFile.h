#pragma once
// A profile (".ini") file as the schedule file has always been read and
// written: sections in brackets and key=value lines, section and key names
// matched without regard to case, whitespace around keys and values trimmed,
// the first of duplicate keys winning. Writing a key replaces its line in
// place, or appends it to its section, or appends a new section; every other
// line keeps its bytes, line ending and order. Files from Windows (CRLF,
// Windows-1252 text, UTF-8 or UTF-16 with a byte-order mark) are read and
// written back as they came. A file that is not text (a NUL byte outside
// UTF-16, UTF-16 that does not decode) is refused.
#include "core/CodePage1252.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace Core {

class ProfileFile {
public:
    enum class Encoding { Utf8, Windows1252, Utf16LE, Utf16BE };

    ProfileFile() = default;

    // Reads a file. A missing file reads as empty (true; save() creates it).
    // A file that exists but cannot be read (no permission, a folder, too
    // large, not text) gives false with a message, and this object keeps what
    // it held.
    bool load(const QString &path);
    // The same from bytes in memory; path() becomes `path` (may be empty).
    // Bytes that are not text give false with a message and change nothing.
    bool loadFromBytes(const QByteArray &bytes, const QString &path = QString());

    QString path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; } // save() target
    QString errorString() const { return m_error; }
    bool existed() const { return m_existed; } // the file was there when loaded
    bool isModified() const { return m_modified; }
    Encoding encoding() const { return m_encoding; }
    bool usesCrLf() const { return m_newLine == "\r\n"; }

    bool hasSection(const QString &section) const;
    bool hasKey(const QString &section, const QString &key) const;
    // The trimmed value of the first such key, or nothing when absent.
    std::optional<QString> value(const QString &section, const QString &key) const;
    QStringList sections() const;                     // as spelled in the file, first of duplicates
    QStringList keys(const QString &section) const;   // as spelled, first of duplicates

    QString readString(const QString &section, const QString &key, const QString &def) const;
    // Decimal, or hexadecimal after "$" or "0x"; anything else (empty too) gives def.
    int readInt(const QString &section, const QString &key, int def) const;
    // An integer with def's 1 or 0 as fallback; any number other than 0 is true.
    bool readBool(const QString &section, const QString &key, bool def) const;

    // Line breaks in a value are written as spaces: a value never adds lines.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInt(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value); // 1 or 0

    // Replaces the file at path() atomically (temporary file beside it, then
    // rename). Refuses a read-only file.
    // Nothing is written when nothing changed and the file exists.
    bool save();

    // The whole file as it would be saved.
    QByteArray toBytes() const;

    // Reads the file at `path` as it is now, lets `edit` write keys and saves
    // it, so changes made by others since an earlier load are kept.
    static bool update(const QString &path, const std::function<void(ProfileFile &)> &edit,
                       QString *error = nullptr);

private:
    enum class Kind { Other, Section, Key };
    struct Line {
        QByteArray raw;    // the bytes as read (UTF-8 for a UTF-16 file), without the line ending
        QByteArray eol;    // "\r\n", "\n" or empty (last line without one)
        QString text;      // decoded
        Kind kind = Kind::Other;
        QString name;      // section or key name, trimmed, as spelled
        QString value;     // key value, trimmed
        bool dirty = false; // encode `text` on save instead of using `raw`
    };
    struct SectionIndex {
        int header = -1;   // line of "[name]"
        int end = 0;       // one past its last line
        QHash<QString, int> keys; // folded key name -> first line
    };

    static void parseLine(Line &line);
    void rebuildIndex();
    const SectionIndex *findSection(const QString &section) const;
    int findKey(const QString &section, const QString &key) const;
    bool linesAreUtf8() const { return m_encoding != Encoding::Windows1252; }
    QByteArray encode(const QString &text) const;
    bool canEncode(const QString &text) const;
    void keepReadEncoding(); // after a line that held bytes outside ASCII was replaced
    void insertLine(int at, const QString &text);

    std::vector<Line> m_lines;
    std::vector<SectionIndex> m_sections; // in file order
    QHash<QString, int> m_sectionByName;  // folded name -> first in m_sections
    QString m_path;
    QString m_error;
    QByteArray m_newLine = "\n";
    Encoding m_encoding = Encoding::Utf8;
    bool m_bom = false; // always set for UTF-16, whose lines are held as UTF-8
    bool m_existed = false;
    bool m_modified = false;
};

// The integer rule of the format: optional sign, decimal digits, or
// hexadecimal after "$" or "0x" (up to 8 digits, taken as 32 bits).
std::optional<int> ParseProfileInt(const QString &text);

} // namespace Core
