/*
 * Draws each icon, from index 0 through Icon::textFormat, in white into a transparent 64 by 64
 * image within a 24 by 24 box at (20,20). It checks that each icon has a name, paints at least one
 * pixel, and paints none outside the box grown by 2 pixels on each side.
 */
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "ui/icons.h"

// Every icon draws something, and only inside its box: a missing or mis-scaled shape shows here.
TEST(Icons, EachIconDrawsInsideItsBox)
{
    const QRectF box(20, 20, 24, 24);
    // The loop takes the icon values to run without gaps from 0 up to textFormat.
    for (int i = 0; i <= int(Icon::textFormat); ++i) {
        const auto icon = Icon(i);
        SCOPED_TRACE(Icons::name(icon).toStdString());
        EXPECT_FALSE(Icons::name(icon).isEmpty());
        QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            Icons::paint(painter, icon, box, Qt::white, 20, true);
        }
        bool inside = false;
        bool outside = false;
        // The box covers columns and rows 20 to 43; the margin widens the allowed range to 18
        // through 45 for antialiased edges.
        const QRect allowed = box.toAlignedRect().adjusted(-2, -2, 2, 2);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 0)
                    (allowed.contains(x, y) ? inside : outside) = true;
        EXPECT_TRUE(inside);
        EXPECT_FALSE(outside);
    }
}
