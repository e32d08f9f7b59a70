#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QString>

#include "library/item.h"

class Library;
class Pasteboard;
class QMimeData;

// "Add from Clipboard": reads the clipboard and converts its rich text off the UI thread, the
// whole read within a time limit, then adds what it holds to the library. One read at a time.
// Main thread only.
class ClipboardImport final : public QObject
{
    Q_OBJECT

public:
    // The clipboard's formats, as MIME type and bytes; plain text as "text/plain" in UTF-8.
    using Formats = QList<std::pair<QString, QByteArray>>;
    // Reads the whole clipboard, blocking: it runs as background work. Gives nothing when the
    // clipboard is empty or unreadable, or when `deadline` passed first. A format longer than
    // `maxBytes` may come cut to its first `maxBytes` + 1 bytes.
    using Reader = std::function<std::optional<Formats>(qint64 maxBytes, QDeadlineTimer deadline)>;

    struct Outcome
    {
        std::vector<ItemPtr> added;   // the new items, in order
        std::optional<QString> error; // why nothing (more) was added, as the person is told
    };
    using Done = std::function<void(const Outcome&)>;

    // What the person is told when asked again while a read runs.
    static constexpr const char* kStillReading = "Tovra is still reading the clipboard.";

    explicit ClipboardImport(Library& library, QObject* parent = nullptr);

    // A reader of what `pasteboard` holds now, taken at once on the calling thread: for the
    // clipboard Qt reads itself (our own copy, or no X11).
    static Reader snapshotOf(const Pasteboard& pasteboard);
    // The rich text of `data` (RTF, else HTML) as the RTF a text item stores; none when there is
    // none or the text is over the library's limit anyway.
    static std::optional<QByteArray> richText(const QMimeData& data);

    bool isReading() const { return m_reading; }
    // Starts reading with `reader`; false, and nothing else, while a read runs. `done` runs on this
    // object's thread once the items are added or refused, unless this object is gone by then.
    bool start(Reader reader, Done done);

    // The whole read, from asking the owner to the last byte; 10 s unless set.
    void setTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }
    // What the person is told when the clipboard's owner took longer than the limit.
    QString timedOutMessage() const;

private:
    Library& m_library;
    std::chrono::milliseconds m_timeLimit{10000};
    bool m_reading = false;
};
