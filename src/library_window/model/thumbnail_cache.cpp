#include "library_window/model/thumbnail_cache.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QImageReader>
#include <QThread>

#include "library/item.h"
#include "platform/background.h"

namespace {

// Cost is counted in KiB; a few hundred visible cards at 2x fit many times over.
constexpr int kCacheKiB = 192 * 1024;
// Refuse to decode absurd canvases a crafted header may claim.
constexpr qint64 kMaxSourcePixels = 20000LL * 20000LL;

QString keyFor(const Item& item, const QSize& size)
{
    const BlobPtr blob = item.fileData();
    // The blob path and size change when the file is replaced, which retires the old picture.
    return item.id().toString(QUuid::WithoutBraces) + QLatin1Char('|') + blob->path + QLatin1Char('|')
           + QString::number(blob->size) + QLatin1Char('|') + QString::number(size.width()) + QLatin1Char('x')
           + QString::number(size.height());
}

} // namespace

ThumbnailCache::ThumbnailCache(QObject* parent)
    : QObject(parent)
    , m_images(kCacheKiB)
{
}

ThumbnailCache& ThumbnailCache::shared()
{
    static ThumbnailCache* cache = [] {
        auto* c = new ThumbnailCache(QCoreApplication::instance());
        return c;
    }();
    return *cache;
}

ThumbnailCache::Result ThumbnailCache::thumbnail(const Item& item, const QSize& size)
{
    const BlobPtr blob = item.fileData();
    if (!blob || blob->path.isEmpty() || size.isEmpty())
        return {State::none, {}};
    const QString key = keyFor(item, size);
    if (const QImage* image = m_images.object(key))
        return {State::picture, *image};
    if (m_notPictures.contains(key))
        return {State::none, {}};
    if (!m_pending.contains(key)) {
        m_pending.insert(key);
        ++m_started;
        const QString path = blob->path;
        const QUuid id = item.id();
        runInBackground(
            this, [path, size] { return makeThumbnail(path, size); },
            [this, key, id](QImage image) {
                m_pending.remove(key);
                if (image.isNull())
                    m_notPictures.insert(key);
                else
                    m_images.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
                Q_EMIT thumbnailReady(id);
            });
    }
    return {State::pending, {}};
}

QImage ThumbnailCache::makeThumbnail(const QString& path, const QSize& size)
{
    if (size.isEmpty())
        return {};
    QImageReader reader(path);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return {};
    QSize source = reader.size();
    if (source.isValid() && static_cast<qint64>(source.width()) * source.height() > kMaxSourcePixels)
        return {};
    // Let the decoder scale (JPEG decodes at a fraction of full size) to just cover the target.
    if (source.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize)
        && !(reader.transformation() & QImageIOHandler::TransformationRotate90)) {
        const double scale = std::max(double(size.width()) / source.width(), double(size.height()) / source.height());
        if (scale < 1.0) {
            reader.setScaledSize(QSize(std::max(1, int(std::ceil(source.width() * scale))),
                                       std::max(1, int(std::ceil(source.height() * scale)))));
        }
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Scale to fill, keep the aspect ratio, crop the overflow around the centre.
    image = image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QRect crop((image.width() - size.width()) / 2, (image.height() - size.height()) / 2, size.width(),
                     size.height());
    return image.copy(crop).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void ThumbnailCache::waitForDone()
{
    while (!m_pending.isEmpty() && !Background::stopping()) {
        QCoreApplication::sendPostedEvents();
        if (!m_pending.isEmpty())
            QThread::msleep(1);
    }
}
