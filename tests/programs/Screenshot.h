#pragma once
// What the program tests read of a window or a schedule file: a window's
// pixels as xwd dumps them, day cells located on a month page, platoon
// colours and values of a schedule file.
#include "Desktop.h"

#include <QByteArray>
#include <QDate>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QVector>

#include <optional>

namespace Desktop {

// The colour names a schedule file gives its platoons, as 24-bit RGB.
inline std::optional<quint32> rgbOfName(const QByteArray &name)
{
    static const struct {
        const char *name;
        quint32 rgb;
    } table[] = {{"Red", 0xFF0000}, {"Blue", 0x0000FF}, {"Green", 0x008000}, {"Lime", 0x00FF00},
                 {"Purple", 0x800080}, {"Maroon", 0x800000}, {"Navy", 0x000080}, {"Teal", 0x008080}};
    for (const auto &entry : table)
        if (name.compare(entry.name, Qt::CaseInsensitive) == 0)
            return entry.rgb;
    return std::nullopt;
}

inline QByteArray iniValue(const QByteArray &ini, const char *key)
{
    const QRegularExpression line(QStringLiteral("^%1=(.*)$").arg(QLatin1String(key)),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(QString::fromUtf8(ini));
    return m.hasMatch() ? m.captured(1).trimmed().toUtf8() : QByteArray();
}

// A window's pixels as xwd dumps them: a big-endian header of 25 words, the
// window's name, the colour map (12 bytes an entry), then the rows. Only the
// true-colour form of a 24-bit display (32 bits a pixel) is read.
struct Screenshot {
    int width = 0, height = 0;
    QVector<quint32> rgb;
    quint32 at(int x, int y) const { return rgb[y * width + x]; }
    // How many pixels of `r` have exactly the colour `c`.
    int count(const QRect &r, quint32 c) const
    {
        int n = 0;
        const QRect in = r.intersected(QRect(0, 0, width, height));
        for (int y = in.top(); y <= in.bottom(); ++y)
            for (int x = in.left(); x <= in.right(); ++x)
                n += at(x, y) == c;
        return n;
    }
    // The first rectangle filled with colour `c` at least `min` pixels
    // wide and high (a highlighted day cell; day numbers are thinner).
    QRect filled(quint32 c, int min) const
    {
        for (int y = 0; y + min <= height; ++y)
            for (int x = 0; x + min <= width; ++x) {
                if (at(x, y) != c)
                    continue;
                int right = x;
                while (right + 1 < width && at(right + 1, y) == c)
                    ++right;
                if (right - x + 1 < min) {
                    x = right;
                    continue;
                }
                int bottom = y;
                while (bottom + 1 < height && at(x, bottom + 1) == c && at(right, bottom + 1) == c)
                    ++bottom;
                if (bottom - y + 1 >= min)
                    return QRect(QPoint(x, y), QPoint(right, bottom));
                x = right;
            }
        return {};
    }
};

inline std::optional<Screenshot> readXwd(const QByteArray &data, QString *error)
{
    const auto word = [&](int i) {
        const auto *p = reinterpret_cast<const uchar *>(data.constData()) + 4 * i;
        return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
    };
    if (data.size() < 100) {
        *error = QStringLiteral("xwd wrote %1 bytes").arg(data.size());
        return std::nullopt;
    }
    const quint32 headerSize = word(0), format = word(2), width = word(4), height = word(5), byteOrder = word(7),
                  bitsPerPixel = word(11), bytesPerLine = word(12), redMask = word(14), greenMask = word(15),
                  blueMask = word(16), colours = word(19);
    if (format != 2 || bitsPerPixel != 32 || redMask != 0xFF0000 || greenMask != 0xFF00 || blueMask != 0xFF
        || width == 0 || height == 0 || width > 4096 || height > 4096 || bytesPerLine < 4 * width) {
        *error = QStringLiteral("an xwd dump this test does not read (format %1, %2 bits a pixel)")
                     .arg(format)
                     .arg(bitsPerPixel);
        return std::nullopt;
    }
    const qint64 start = qint64(headerSize) + 12 * qint64(colours);
    if (data.size() < start + qint64(bytesPerLine) * height) {
        *error = QStringLiteral("the xwd dump is cut short");
        return std::nullopt;
    }
    Screenshot shot;
    shot.width = int(width);
    shot.height = int(height);
    shot.rgb.resize(shot.width * shot.height);
    const auto *pixels = reinterpret_cast<const uchar *>(data.constData()) + start;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const uchar *p = pixels + qint64(y) * bytesPerLine + 4 * x;
            const quint32 v = byteOrder == 0 ? quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16
                                             : quint32(p[3]) | quint32(p[2]) << 8 | quint32(p[1]) << 16;
            shot.rgb[y * shot.width + x] = v & 0xFFFFFF;
        }
    return shot;
}

// The cell of `day` on a month page whose weeks start on Sunday, relative
// to the cell of `today` (same month): columns and rows away.
inline QPoint cellOffset(const QDate &today, const QDate &day)
{
    const int lead = QDate(today.year(), today.month(), 1).dayOfWeek() % 7;
    const int a = lead + today.day() - 1, b = lead + day.day() - 1;
    return QPoint(b % 7 - a % 7, b / 7 - a / 7);
}

// A window as xwd (the tool at `xwd`) dumps it from the display of `env`.
inline std::optional<Screenshot> screenshot(const QString &xwd, const QProcessEnvironment &env, const QString &window,
                                         QString *error)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(xwd, {QStringLiteral("-silent"), QStringLiteral("-id"), window});
    if (!p.waitForFinished(ToolTimeoutMs) || p.exitCode() != 0) {
        stop(p);
        *error = QStringLiteral("xwd failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
        return std::nullopt;
    }
    return readXwd(p.readAllStandardOutput(), error);
}

} // namespace Desktop
