/*
 * Small helpers for library tests: they write and read whole files, take SHA-256 hashes of bytes
 * or of a file's contents, and build mime data from pairs of format and bytes.
 */
#pragma once

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>

#include "library/library.h"

namespace librarytest {

// Returns the path when the file could be opened for writing, or an empty string otherwise, so a
// caller can check the result.
inline QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    return path;
}

inline QByteArray sha(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

inline QByteArray fileHash(const QString& path)
{
    QFile file(path);
    // An unreadable file gives an empty hash, which can never equal a real 32-byte SHA-256 digest.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QMimeData* mime(std::initializer_list<std::pair<QString, QByteArray>> formats)
{
    // The caller owns the returned object. A format given twice keeps the bytes of its last pair,
    // because setData replaces them.
    auto* data = new QMimeData;
    for (const auto& [format, bytes] : formats)
        data->setData(format, bytes);
    return data;
}

} // namespace librarytest
