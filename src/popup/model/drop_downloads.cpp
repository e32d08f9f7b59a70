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
    setDownloading(true);
    if (!m_downloader)
        m_downloader = new Downloader(this);
    const quint64 ticket = ++m_ticket;
    QPointer<DropDownloads> self(this);
    m_downloader->download(url, [self, ticket, done = std::move(done)](const Downloader::Result& result) {
        if (!self || ticket != self->m_ticket)
            return;
        if (done)
            done(result);
        if (self)
            self->setDownloading(false);
    });
}

void DropDownloads::abandon()
{
    ++m_ticket;
    setDownloading(false);
}
