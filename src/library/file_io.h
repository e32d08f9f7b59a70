#pragma once

#include <QSet>
#include <QString>

#include "library/item.h"

// File work behind imports, blobs and the cache: bounded, streamed, never reading a whole file.
namespace FileIO {

// The last path component of a local path, as the person sees it ("/a/b/" gives "b").
QString lastPathComponent(const QString& path);

// Streams the file at `path` into a new blob in `blobFolder` (temporary name, fsync, rename).
// Throws LibraryError(folder/tooLarge/unreadable, name); a FIFO or device is unreadable and a file
// that grows past `maxSize` while read is tooLarge.
BlobPtr importFile(const QString& path, const QString& name, const QString& blobFolder, qint64 maxSize);

// Copies `source` to the new file `target` (which must not exist) with the given mode.
// On failure the partial target is removed and `error` says why.
bool copyFile(const QString& source, const QString& target, int mode, QString* error);

// Removes files in `blobFolder` whose names are not in `keep` (and leftover temporaries).
void sweepBlobs(const QString& blobFolder, const QSet<QString>& keep);

} // namespace FileIO
