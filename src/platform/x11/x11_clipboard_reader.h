#pragma once

#include <functional>
#include <memory>

#include <QByteArray>

class QMimeData;

// Reads the X11 clipboard on a connection and thread of its own, so that a large transfer
// never holds up the UI (Qt's own clipboard waits for the whole transfer on the UI thread
// and gives up on very large ones). Takes only the formats Tovra adds items from: file and
// web addresses, plain text, RTF and HTML.
namespace X11ClipboardReader {

// Whether the program runs on X11 and another client owns the clipboard.
bool canRead();

// Starts a read; `done` runs later on the calling thread's event loop with the formats read,
// or with nothing when the clipboard is empty or could not be read. A format longer than
// `maxBytes` is cut to its first `maxBytes` + 1 bytes, so that the reader can tell it is too
// large without holding all of it.
void read(qint64 maxBytes, std::function<void(std::unique_ptr<QMimeData>)> done);

} // namespace X11ClipboardReader
