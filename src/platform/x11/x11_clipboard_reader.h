#pragma once

#include <optional>
#include <utility>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QString>

// Reads the X11 clipboard on a connection of its own, so that a large transfer never holds up
// the UI (Qt's own clipboard waits for the whole transfer on the UI thread and gives up on very
// large ones). Takes only the formats Tovra adds items from: file and web addresses, plain text,
// RTF and HTML.
namespace X11ClipboardReader {

// The formats read, as MIME type and bytes; plain text as "text/plain" in UTF-8.
using Formats = QList<std::pair<QString, QByteArray>>;

// Whether the program runs on X11 and another client owns the clipboard.
bool canRead();

// Reads the clipboard, blocking the calling thread: run it as background work. Gives nothing
// when the clipboard is empty or could not be read, when `deadline` passes first (an owner may
// trickle its data for ever) or when the program quits. A format longer than `maxBytes` is cut
// to its first `maxBytes` + 1 bytes, so that the reader can tell it is too large without
// holding all of it.
std::optional<Formats> read(qint64 maxBytes, QDeadlineTimer deadline);

} // namespace X11ClipboardReader
