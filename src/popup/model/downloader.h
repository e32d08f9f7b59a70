#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QObject>
#include <QString>
#include <QUrl>

class QThread;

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
    ~Downloader() override;

    // Starts one download; `done` runs once on the main thread, unless the Downloader is gone
    // by then. Downloads run side by side on a thread of their own.
    void download(const QUrl& url, Done done);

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
    QThread* m_thread = nullptr;
    QObject* m_worker = nullptr; // lives on m_thread, with the network access of all downloads
    qint64 m_maxBytes;
    std::chrono::milliseconds m_stallTimeout{30000};
};
