#pragma once

#include <QObject>
#include <QUrl>

#include "popup/model/downloader.h"

// The downloads of web addresses dropped on the form. Downloads are never cancelled, but only the
// newest one started since the last abandon() is heard when it finishes. Main thread only.
class DropDownloads final : public QObject
{
    Q_OBJECT

public:
    explicit DropDownloads(QObject* parent = nullptr);

    // An http or https address, in any case.
    static bool accepts(const QUrl& url);

    // True from start() until the newest download has been heard or abandoned.
    bool isDownloading() const { return m_isDownloading; }

    // Starts downloading `url`; `done` runs on the main thread when it finishes, unless a newer
    // download started or abandon() was called first, and before isDownloading() turns false.
    void start(const QUrl& url, Downloader::Done done);
    // Whatever is still running finishes unheard.
    void abandon();

Q_SIGNALS:
    void isDownloadingChanged();

private:
    void setDownloading(bool downloading);

    bool m_isDownloading = false;
    // Made on the first drop: it runs a thread of its own.
    Downloader* m_downloader = nullptr;
    // Bumped by every start and abandon; only a download holding the current ticket is heard.
    quint64 m_ticket = 0;
};
