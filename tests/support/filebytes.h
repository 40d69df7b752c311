#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// A file's bytes as the tests read and write them whole.

// Everything in the file at `path`; empty when it cannot be read.
inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the file at `path` hold exactly `bytes`; false when it could not.
inline bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
