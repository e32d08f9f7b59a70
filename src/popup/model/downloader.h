#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QString>
#include <QUrl>

// Fetches a dropped web address into a new folder of its own in the downloads folder:
// <downloads>/<UUID>/<name>. The folder is private to the user; a file stays there until its
// owner releases it (or the next start clears what a previous run left).
class Downloader final : public QObject
{
    Q_OBJECT

public:
    struct Result
    {
        std::optional<QUrl> file; // the downloaded file; absent on failure
        QString error;            // why it failed, for "Couldn't download that file. (…)"
    };
    using Done = std::function<void(const Result&)>;

    explicit Downloader(QObject* parent = nullptr);
    // Stops whatever still runs and waits a moment for it to remove its files.
    ~Downloader() override;

    // Starts one download on a background thread; `done` runs once on this object's thread,
    // unless the Downloader is gone or cancelAll() ran by then. However much the server sends,
    // a download holds no more than a small buffer of it in memory; a failed one leaves no file.
    void download(const QUrl& url, Done done);
    // Stops every running download at once and removes its partial file; their `done` never runs.
    void cancelAll();

    // Larger downloads are stopped; defaults to the library's file limit.
    void setMaxBytes(qint64 bytes) { m_maxBytes = bytes; }
    // A download that receives nothing (headers or body) for this long fails; 30 s by default.
    void setStallTimeout(std::chrono::milliseconds timeout) { m_stallTimeout = timeout; }

    // Where downloads go: "Tovra/Downloads" in the user's cache folder, made 0700.
    static QString folder();
    // Removes a downloaded file and its folder; anything outside the downloads folder is left alone.
    static void release(const QUrl& file);
    // Removes every download a previous run left behind. Called at start-up, before any download.
    static void removeLeftovers();

    // One safe file name from a suggested one: the last path component, without control
    // characters, never "." or "..", at most 255 bytes of UTF-8; empty when nothing usable is left.
    static QString safeFileName(const QString& suggested);
    // The file name a Content-Disposition header suggests (filename*= preferred), or empty.
    static QString nameFromContentDisposition(const QByteArray& header);

private:
    // One download, shared with the background work running it.
    struct Running
    {
        std::atomic<bool> cancelled{false};
        std::atomic<bool> ended{false};
    };

    qint64 m_maxBytes;
    std::chrono::milliseconds m_stallTimeout{30000};
    std::vector<std::shared_ptr<Running>> m_running; // until its result is back here
};
