#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Small helpers for tests that work on real files.

// Writes bytes as the whole content of the file; false when that failed.
inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The whole content of the file, or "(unreadable)" so that a comparison shows the failure.
inline QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}
