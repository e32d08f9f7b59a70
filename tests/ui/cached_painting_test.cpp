#include <cmath>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include "ui/cached_painting.h"

namespace {

// An antialiased rounded card with a border, as the Library's cards draw one.
void drawCard(QPainter& painter, const QRectF& card)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(card, 9, 9);
    painter.fillPath(path, QColor(255, 255, 255, 40));
    painter.setPen(QPen(QColor(47, 111, 235), 1.5));
    painter.drawPath(path);
    painter.restore();
}

QImage canvas(qreal dpr)
{
    QImage image(QSize(120, 90) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(QColor(22, 24, 28));
    return image;
}

int largestDifference(const QImage& a, const QImage& b)
{
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return most;
}

} // namespace

// The kept picture must land on the very pixels direct drawing covers: at whole and part-pixel
// places, under a painter's own translation and at a device pixel ratio of 2. A second use of
// the same key draws from the picture made by the first.
TEST(CachedPaintingTest, PictureLandsWhereDrawingWould)
{
    struct Case
    {
        qreal dpr;
        QPointF shift; // the painter's translation
        QRectF card;
    };
    const Case cases[] = {
        {1, {0, 0}, {10, 12, 80, 50}},
        {1, {0, -0.5}, {10.25, 12.5, 80, 50}},
        {2, {3, 0}, {10, 12, 80, 50}},
        {2, {0, 0}, {10.25, 12.75, 80, 50}},
        {1.5, {0.5, 1}, {10, 12, 80, 50}},
    };
    for (const Case& c : cases) {
        QImage direct = canvas(c.dpr);
        {
            QPainter p(&direct);
            p.translate(c.shift);
            drawCard(p, c.card);
        }
        for (int use = 0; use < 2; ++use) {
            QImage cached = canvas(c.dpr);
            {
                QPainter p(&cached);
                p.translate(c.shift);
                CachedPainting::paint(p, QStringLiteral("test-card"), c.card.adjusted(-2, -2, 2, 2),
                                      [&](QPainter& painter) { drawCard(painter, c.card); });
            }
            EXPECT_LE(largestDifference(direct, cached), 2)
                << "dpr " << c.dpr << " at " << c.card.x() << "," << c.card.y() << " use " << use;
        }
    }
}
