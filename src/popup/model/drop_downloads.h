#pragma once

#include <QObject>
#include <QUrl>

#include "popup/model/downloader.h"

// The downloads of web addresses dropped on the form. Only the newest one is wanted: a new drop or
// abandon() stops the one before and removes its file. Main thread only.
class DropDownloads final : public QObject
{
    Q_OBJECT

public:
    explicit DropDownloads(QObject* parent = nullptr);

    // An http or https address, in any case.
    static bool accepts(const QUrl& url);

    // True from start() until the newest download has been heard or abandoned.
    bool isDownloading() const { return m_isDownloading; }

    // Starts downloading `url`, stopping the one before; `done` runs on the main thread when it
    // finishes, unless a newer download started or abandon() was called first, and before
    // isDownloading() turns false.
    void start(const QUrl& url, Downloader::Done done);
    // Whatever is still running is stopped unheard.
    void abandon();

Q_SIGNALS:
    void isDownloadingChanged();

private:
    void setDownloading(bool downloading);

    bool m_isDownloading = false;
    Downloader m_downloader;
};
