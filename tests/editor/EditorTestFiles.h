/*
 * Moves raw bytes between disk and memory unchanged; reading a file that cannot be opened gives
 * the same empty result as an empty file.
 */
#pragma once
// Whole-file reads and writes for the editor's tests.
#include <QByteArray>
#include <QFile>
#include <QString>

inline QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}
