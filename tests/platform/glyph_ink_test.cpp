/*
 * Tests GlyphInk, the choice of ink colour and optional outline for a 22-point icon, and
 * paintInkedGlyph, which draws a glyph with them. fromTrayColors reads a host-supplied colour
 * array. forHost uses a given colour as plain ink, or falls back to light ink with a dark outline,
 * and forBackground picks from an image of what lies behind the icon. drawn renders a square
 * through paintInkedGlyph at a device pixel ratio so the outline can be measured in device pixels.
 */
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "platform/glyph_ink.h"

namespace {

// A 10 × 10 square at (6, 6) of a 22-point icon.
void square(QPainter& painter, const QRectF& rect, const QColor& ink)
{
    // For a 22 × 22 rect the scale is 1, so the square covers points 6 to 16 on each axis.
    const qreal scale = rect.width() / 22.0;
    painter.fillRect(QRectF(rect.x() + 6 * scale, rect.y() + 6 * scale, 10 * scale, 10 * scale), ink);
}

QImage drawn(const GlyphInk& ink, qreal ratio)
{
    // The image has 22 × ratio device pixels; setting the ratio lets the painter work in 22-point
    // coordinates.
    QImage image(QSize(22, 22) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // Untouched pixels stay at alpha 0, which the checks below rely on.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintInkedGlyph(painter, QRectF(0, 0, 22, 22), square, ink);
    return image;
}

TEST(GlyphInkTest, TheHostsForegroundIsUsedAsGivenElseLightWithADarkOutline)
{
    const quint32 colors[12] = {0xFFFF, 0x8000, 0x0000, 0xFFFF, 0, 0, 0xFFFF, 0xFFFF, 0, 0, 0xFFFF, 0};
    EXPECT_EQ(GlyphInk::fromTrayColors(colors, 12), QColor(255, 128, 0));
    // With fewer entries than it reads, here 2, or with no array, no colour comes back.
    EXPECT_EQ(GlyphInk::fromTrayColors(colors, 2), std::nullopt);
    EXPECT_EQ(GlyphInk::fromTrayColors(nullptr, 12), std::nullopt);

    const GlyphInk host = GlyphInk::forHost(QColor(255, 128, 0));
    EXPECT_EQ(host.ink, QColor(255, 128, 0));
    // A colour from the host is used as is, and the outline is left an invalid QColor, meaning
    // none.
    EXPECT_FALSE(host.outline.isValid());

    // With no host colour, ink is light (lightness over 200) and the outline is dark and mostly
    // opaque.
    const GlyphInk fallback = GlyphInk::forHost(std::nullopt);
    EXPECT_GT(fallback.ink.lightness(), 200);
    EXPECT_LT(fallback.outline.lightness(), 60);
    EXPECT_GT(fallback.outline.alpha(), 150);
}

TEST(GlyphInkTest, OverAVisiblePanelTheGlyphContrastsWithIt)
{
    // Builds a solid 22 × 22 background of one colour.
    const auto filled = [](const QColor& color) {
        QImage image(22, 22, QImage::Format_RGB32);
        image.fill(color);
        return image;
    };
    QImage wallpaper = filled(Qt::white);
    // The offset x = y % 2 makes a checkerboard, half black and half white, standing for wallpaper
    // seen through a see-through panel.
    for (int y = 0; y < 22; ++y) {
        for (int x = y % 2; x < 22; x += 2)
            wallpaper.setPixelColor(x, y, Qt::black);
    }
    struct Case
    {
        const char* name;
        QImage background;
        bool lightInk;
        bool outlined;
    };
    // Solid dark and light panels get contrasting ink with no outline; the checkerboard and an
    // empty image both get light ink with an outline.
    const Case cases[] = {
        {"dark panel", filled(QColor(0x20, 0x30, 0x40)), true, false},
        {"light panel", filled(QColor(0xDC, 0xDA, 0xD5)), false, false},
        {"wallpaper behind a see-through panel", wallpaper, true, true},
        {"nothing seen", QImage(), true, true},
    };
    for (const Case& c : cases) {
        const GlyphInk ink = GlyphInk::forBackground(c.background);
        // Lightness above 128 counts as light ink.
        EXPECT_EQ(ink.ink.lightness() > 128, c.lightInk) << c.name;
        EXPECT_EQ(ink.outline.isValid(), c.outlined) << c.name;
    }
}

TEST(GlyphInkTest, TheOutlineIsOneDevicePixelAroundTheGlyph)
{
    for (qreal ratio : {1.0, 2.0}) {
        const auto at = [ratio](const QImage& image, qreal x, qreal y) {
            // Turns point coordinates into device pixels: 5.5 lands on pixel 5 at 1× and pixel 11
            // at 2×, just left of the square's edge at 6 or 12.
            return image.pixelColor(int(x * ratio), int(y * ratio));
        };
        const QImage outlined = drawn(GlyphInk::forHost(std::nullopt), ratio);
        // The square's middle carries the light ink.
        EXPECT_GT(at(outlined, 10, 10).lightness(), 200) << ratio;
        // One pixel at 1×, two at 2× (a whole point either way).
        const QColor rim = at(outlined, 5.5, 10);
        // The rim beside the square must be dark and mostly opaque.
        EXPECT_GT(rim.alpha(), 150) << ratio;
        EXPECT_LT(rim.lightness(), 60) << ratio;
        // Point 3 lies past the rim and point 1 in the far corner; both must stay fully
        // transparent.
        EXPECT_EQ(at(outlined, 3, 10).alpha(), 0) << ratio;
        EXPECT_EQ(at(outlined, 1, 1).alpha(), 0) << ratio;

        // A host colour draws the square in that colour with no rim, so 5.5 stays transparent.
        const QImage plain = drawn(GlyphInk::forHost(QColor(Qt::red)), ratio);
        EXPECT_EQ(at(plain, 10, 10), QColor(Qt::red)) << ratio;
        EXPECT_EQ(at(plain, 5.5, 10).alpha(), 0) << ratio;
    }
}

} // namespace
