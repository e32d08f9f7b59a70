/*
 * Runs at most one download at a time for addresses dropped on the form and publishes whether one
 * is running. start() cancels the download before it, and the completion callback checks that this
 * object still exists.
 */
#include "popup/model/drop_downloads.h"

#include <QPointer>

DropDownloads::DropDownloads(QObject* parent) : QObject(parent) {}

bool DropDownloads::accepts(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

void DropDownloads::setDownloading(bool downloading)
{
    if (m_isDownloading == downloading)
        return;
    m_isDownloading = downloading;
    Q_EMIT isDownloadingChanged();
}

void DropDownloads::start(const QUrl& url, Downloader::Done done)
{
    m_downloader.cancelAll();
    setDownloading(true);
    QPointer<DropDownloads> self(this);
    // The callback can run after this object is gone, so it holds a guarded pointer and clears the
    // flag only while the object lives. `done` runs first, so the caller still sees
    // isDownloading() true.
    m_downloader.download(url, [self, done = std::move(done)](const Downloader::Result& result) {
        if (done)
            done(result);
        if (self)
            self->setDownloading(false);
    });
}

void DropDownloads::abandon()
{
    m_downloader.cancelAll();
    setDownloading(false);
}
