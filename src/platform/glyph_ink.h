#pragma once

#include <optional>

#include <QColor>
#include <QImage>
#include <QRectF>

#include "platform/status_icon.h"

class QPainter;

// The colours the tray glyph is drawn in. A panel may be dark or light and we rarely know
// which: without the host's own foreground the glyph is light with a dark outline, which
// reads on both.
struct GlyphInk final
{
    QColor ink;
    QColor outline; // invalid: none
    int outlineWidth = 1; // device pixels

    static GlyphInk forHost(const std::optional<QColor>& hostForeground);
    // Over a panel we can see: plain light or dark, whichever contrasts with an even background;
    // the outlined light ink over an uneven one (a wallpaper behind a see-through panel).
    static GlyphInk forBackground(const QImage& background);
    // The foreground of _NET_SYSTEM_TRAY_COLORS (16-bit red, green, blue first), if given.
    static std::optional<QColor> fromTrayColors(const quint32* values, int count);
};

// Draws the glyph into `rect`, outlined (outlineWidth device pixels wide) where the ink asks for it.
void paintInkedGlyph(QPainter& painter, const QRectF& rect, const StatusIcon::GlyphPainter& glyph,
                     const GlyphInk& ink);
