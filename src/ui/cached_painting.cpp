#include "ui/cached_painting.h"

#include <cmath>

#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

namespace CachedPainting {

void paint(QPainter& painter, const QString& key, const QRectF& bounds, const std::function<void(QPainter&)>& draw)
{
    const QTransform device = painter.deviceTransform();
    const qreal scale = device.m11();
    if (device.type() > QTransform::TxScale || scale != device.m22() || scale <= 0 || bounds.isEmpty()) {
        draw(painter);
        return;
    }
    // Where bounds lands on the device: the whole pixel it starts in and the part of a pixel past
    // it. The part changes the antialiasing, so it belongs to the key (in 64ths, finer than shows).
    const QPointF at = device.map(bounds.topLeft());
    const QPointF origin(std::floor(at.x()), std::floor(at.y()));
    const int phaseX = int(std::lround((at.x() - origin.x()) * 64)) % 64;
    const int phaseY = int(std::lround((at.y() - origin.y()) * 64)) % 64;
    const QString fullKey = key + QStringLiteral("|%1x%2|%3,%4|%5")
                                      .arg(bounds.width())
                                      .arg(bounds.height())
                                      .arg(phaseX)
                                      .arg(phaseY)
                                      .arg(scale);
    QPixmap picture;
    if (!QPixmapCache::find(fullKey, &picture)) {
        const QSize size(int(std::ceil(bounds.width() * scale)) + 2, int(std::ceil(bounds.height() * scale)) + 2);
        picture = QPixmap(size);
        picture.setDevicePixelRatio(scale);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        // The same device mapping as the target's, moved so `origin` is the picture's corner.
        p.translate(QPointF(device.dx() - origin.x(), device.dy() - origin.y()) / scale);
        draw(p);
        p.end();
        QPixmapCache::insert(fullKey, picture);
    }
    // Logical size times the painter's scale is the picture's own size: a copy, pixel for pixel.
    painter.drawPixmap(device.inverted().map(origin), picture);
}

} // namespace CachedPainting
