/*
 * Picks the colours for the tray glyph and paints it. forHost takes a known panel foreground, or
 * else falls back to light ink with a translucent dark outline. forBackground measures the
 * brightness of the panel image. paintInkedGlyph stamps outline-coloured copies of the glyph
 * around its rect, then draws the glyph itself on top.
 */
#include "platform/glyph_ink.h"

#include <algorithm>
#include <cmath>

#include <QImage>
#include <QPainter>

GlyphInk GlyphInk::forHost(const std::optional<QColor>& hostForeground)
{
    if (hostForeground && hostForeground->isValid())
        return {*hostForeground, QColor()};
    return {QColor(0xF2, 0xF2, 0xF2), QColor(0, 0, 0, 200)};
}

GlyphInk GlyphInk::forBackground(const QImage& background)
{
    if (background.isNull())
        return forHost(std::nullopt);
    double sum = 0;
    double squares = 0;
    // Never zero here, because a null image has already returned.
    const qsizetype count = qsizetype(background.width()) * background.height();
    for (int y = 0; y < background.height(); ++y) {
        for (int x = 0; x < background.width(); ++x) {
            const QRgb pixel = background.pixel(x, y);
            const double luma = (0.299 * qRed(pixel) + 0.587 * qGreen(pixel) + 0.114 * qBlue(pixel)) / 255.0;
            sum += luma;
            squares += luma * luma;
        }
    }
    const double mean = sum / double(count);
    // Standard deviation as the mean of squares minus the squared mean, clamped because rounding
    // can push the difference slightly below zero.
    const double spread = std::sqrt(std::max(0.0, squares / double(count) - mean * mean));
    // A spread of 0.2 gets the outlined light ink; an even background gets light ink over a mean
    // below 0.5, and dark ink otherwise.
    if (spread > 0.12)
        return forHost(std::nullopt);
    return {mean < 0.5 ? QColor(0xF2, 0xF2, 0xF2) : QColor(0x1E, 0x1E, 0x1E), QColor()};
}

std::optional<QColor> GlyphInk::fromTrayColors(const quint32* values, int count)
{
    if (!values || count < 3)
        return std::nullopt;
    // Keeps the high byte of each 16-bit channel, capped at 0xFFFF, so 0x8000 becomes 128.
    const auto channel = [values](int i) { return int(std::min<quint32>(values[i], 0xFFFF) >> 8); };
    return QColor(channel(0), channel(1), channel(2));
}

void paintInkedGlyph(QPainter& painter, const QRectF& rect, const StatusIcon::GlyphPainter& glyph,
                     const GlyphInk& ink)
{
    if (!glyph)
        return;
    if (ink.outline.isValid() && ink.outline.alpha() > 0) {
        // The outline is the glyph spread by a pixel each way, drawn under the glyph itself.
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const QSize pixels(int(std::ceil(rect.width() * ratio)), int(std::ceil(rect.height() * ratio)));
        if (!pixels.isEmpty()) {
            QImage shape(pixels, QImage::Format_ARGB32_Premultiplied);
            shape.fill(Qt::transparent);
            {
                QPainter shapePainter(&shape);
                // Drawn at device-pixel size, then given the ratio so it paints back at the rect's
                // logical size.
                glyph(shapePainter, QRectF(QPointF(0, 0), QSizeF(pixels)), ink.outline);
            }
            shape.setDevicePixelRatio(ratio);
            // One step is round(ratio) device pixels in logical units, at least one: ratio 1.5
            // gives 2/1.5 ≈ 1.33.
            const qreal step = std::max<qreal>(1.0, std::round(ratio)) / ratio;
            const int width = std::max(1, ink.outlineWidth);
            for (int dx = -width; dx <= width; ++dx) {
                for (int dy = -width; dy <= width; ++dy) {
                    // A round spread: the corners of the square would square off the outline.
                    if ((dx != 0 || dy != 0) && dx * dx + dy * dy <= width * width + width)
                        painter.drawImage(rect.topLeft() + QPointF(dx * step, dy * step), shape);
                }
            }
        }
    }
    // Drawn last so the ink covers the inner part of the stamped outline.
    glyph(painter, rect, ink.ink);
}
