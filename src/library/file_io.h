#pragma once

#include <functional>

#include <QString>
#include <QUrl>

#include "library/item.h"

// File work behind imports, blobs and the cache: bounded, streamed, never reading a whole file.
namespace FileIO {

// The last path component of a local path, as the person sees it ("/a/b/" gives "b").
QString lastPathComponent(const QString& path);

// File names are bytes. These keep every byte: valid UTF-8 reads as itself (as QFile::decodeName
// gives it), and each byte that is not valid UTF-8 becomes a lone surrogate U+DC80..U+DCFF, which
// encodeName() turns back into that byte. ItemText::readableFileName() shows such a name.
QString decodeName(const QByteArray& bytes);
QByteArray encodeName(const QString& name);
// The local path of a file address, byte for byte as its percent-encoding says.
QString localPath(const QUrl& url);
// A file address for a local path made by decodeName(), with the path's own bytes.
QUrl fileUrl(const QString& path);

// Streams the file at `path` into a new blob in `blobFolder` (temporary name, fsync, rename).
// Throws LibraryError(folder/tooLarge/unreadable, name); a FIFO or device is unreadable and a file
// that grows past `maxSize` while read is tooLarge. `reserve` gets the blob's name before any of
// its bytes are written and throws when it cannot be noted (notSaved). A `reservedName` given is one
// reserved ahead (the work of a thread that may not touch the store); `reserve` is then not called.
BlobPtr importFile(const QString& path, const QString& name, const QString& blobFolder, qint64 maxSize,
                   const std::function<void(const QString& blobName)>& reserve = {},
                   const QString& reservedName = {});

// Removes a folder and everything in it, also files whose names are not UTF-8 (which QDir can't
// name); errors are ignored.
void removeFolder(const QString& folder);

// Copies `source` to the new file `target` (which must not exist) with the given mode.
// On failure the partial target is removed and `error` says why.
bool copyFile(const QString& source, const QString& target, int mode, QString* error);

} // namespace FileIO
