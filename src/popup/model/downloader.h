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

// Fetches a dropped web address into its own new folder under the temporary directory:
// <temp>/<UUID>/<name>. The files are left there for the person's item to be made from.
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
    // Stops whatever still runs; its partial files are removed.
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

    // One safe file name from a suggested one: the last path component, without control
    // characters, never "." or "..", at most 255 bytes of UTF-8; empty when nothing usable is left.
    static QString safeFileName(const QString& suggested);
    // The file name a Content-Disposition header suggests (filename*= preferred), or empty.
    static QString nameFromContentDisposition(const QByteArray& header);

private:
    using Cancel = std::shared_ptr<std::atomic<bool>>;

    qint64 m_maxBytes;
    std::chrono::milliseconds m_stallTimeout{30000};
    std::vector<Cancel> m_running;
};
