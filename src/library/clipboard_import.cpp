/*
 * Adds the clipboard's contents to the library without blocking the UI. A Reader runs on a
 * background thread under a deadline and also converts rich text there. Back on the main thread,
 * the formats are rebuilt into a QMimeData and given to Library::addFromPasteboard through a
 * read-only snapshot pasteboard. The result or error goes to `done`. m_reading allows one read at
 * a time.
 */
#include "library/clipboard_import.h"

#include <memory>

#include <QMimeData>
#include <QTextDocument>

#include "library/library.h"
#include "platform/background.h"
#include "platform/pasteboard.h"
#include "richtext/rich_text.h"

namespace {

// The clipboard as it was read, offered to the library like the clipboard itself.
class SnapshotPasteboard final : public Pasteboard
{
public:
    explicit SnapshotPasteboard(const QMimeData& data) : m_data(data) {}
    // With no formats it reports no contents, the same as an empty clipboard.
    const QMimeData* contents() const override { return m_data.formats().isEmpty() ? nullptr : &m_data; }
    bool write(QMimeData*) override { return false; }

private:
    // Holds a reference, not a copy, so the QMimeData must outlive this object. In start() both
    // live only for the addFromPasteboard call.
    const QMimeData& m_data;
};

void fill(QMimeData& data, const ClipboardImport::Formats& formats)
{
    for (const auto& [mime, bytes] : formats)
        data.setData(mime, bytes);
}

// What the background part hands back: the clipboard as read and its rich text, converted there
// as it can take a good part of a second.
struct Read
{
    std::optional<ClipboardImport::Formats> formats;
    bool timedOut = false;
    std::optional<QByteArray> richText;
};

} // namespace

ClipboardImport::ClipboardImport(Library& library, QObject* parent) : QObject(parent), m_library(library) {}

// Copies every format's bytes at call time. The returned reader ignores its size limit and
// deadline and always succeeds.
ClipboardImport::Reader ClipboardImport::snapshotOf(const Pasteboard& pasteboard)
{
    Formats formats;
    if (const QMimeData* data = pasteboard.contents()) {
        for (const QString& format : data->formats())
            formats.append({format, data->data(format)});
    }
    return [formats](qint64, QDeadlineTimer) { return std::optional<Formats>(formats); };
}

std::optional<QByteArray> ClipboardImport::richText(const QMimeData& data)
{
    // A text refused as too large needs no rich form; reading one that size would only take time.
    if (data.text().toUtf8().size() > Library::kMaxTextSize)
        return std::nullopt;
    const std::unique_ptr<QTextDocument> doc = RichText::read(data);
    return doc ? RichText::rtf(*doc) : std::nullopt;
}

QString ClipboardImport::timedOutMessage() const
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(m_timeLimit).count();
    // With a 2500 ms limit, the count truncates to 2 and the message says "2 seconds". With 500 ms
    // it is 0, so the millisecond form "500 ms" is used.
    return seconds >= 1 ? QStringLiteral("The clipboard took longer than %1 seconds to read, so nothing was added.").arg(seconds)
                        : QStringLiteral("The clipboard took longer than %1 ms to read, so nothing was added.").arg(m_timeLimit.count());
}

bool ClipboardImport::start(Reader reader, Done done)
{
    // A second request while one is running is refused, and its `done` is never called.
    if (m_reading)
        return false;
    m_reading = true;
    // The limit is copied by value so the background lambda does not read the member from another
    // thread.
    const std::chrono::milliseconds limit = m_timeLimit;
    runInBackground(
        this,
        [reader = std::move(reader), limit] {
            const QDeadlineTimer deadline(limit);
            Read read;
            read.formats = reader(Library::kMaxTextSize, deadline);
            // Only a reader that fails after the deadline has passed counts as a timeout. One that
            // fails earlier leaves formats empty, and the snapshot then reports no contents.
            read.timedOut = !read.formats && deadline.hasExpired();
            // Rich-text conversion is skipped when the app is quitting, since its result would be
            // discarded.
            if (read.formats && !Background::stopping()) {
                QMimeData data;
                fill(data, *read.formats);
                read.richText = richText(data);
            }
            return read;
        },
        [this, done = std::move(done)](Read read) {
            m_reading = false;
            // Quitting: nothing is added, nobody is told.
            if (Background::stopping())
                return;
            Outcome outcome;
            if (read.timedOut) {
                outcome.error = timedOutMessage();
            } else {
                QMimeData data;
                // Without formats, an empty QMimeData is used, so the library sees the same thing
                // as an empty clipboard.
                fill(data, read.formats.value_or(Formats{}));
                try {
                    const std::optional<QByteArray> rtf = std::move(read.richText);
                    // The rich-text callback ignores the data it is given and returns the RTF
                    // converted in the background.
                    outcome.added = m_library.addFromPasteboard(SnapshotPasteboard(data),
                                                                [&rtf](const QMimeData&) { return rtf; });
                } catch (const LibraryError& error) {
                    outcome.error = error.description();
                }
            }
            // `done` may be empty; the outcome is then dropped.
            if (done)
                done(outcome);
        });
    return true;
}
