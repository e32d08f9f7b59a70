/*
 * Draws a small set of pictograms straight onto a QPainter, with every coordinate a fraction of
 * the requested size, so one shape serves any pixel size and colour. paint is the only drawing
 * routine. icon rasterises it into a transparent QIcon at 1x and 2x, and WindowGlyphButton calls
 * it on every repaint, over a glass capsule when one is set. paint saves and restores the painter,
 * so callers keep their own pen, brush and transform.
 */
#include "ui/glyphs.h"

#include <cmath>

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPixmap>

#include "ui/look.h"

namespace Glyphs {

void paint(QPainter& painter, Glyph glyph, const QRectF& box, qreal size, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF c = box.center();
    const qreal s = size;
    // Stroke width grows with the glyph but never drops below 1.2 px: size 18 gives 2, size 9
    // gives 1.2.
    const qreal line = std::max<qreal>(1.2, s / 9.0);
    QPen pen(color, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A square of side s centred in the box; the trash and tray shapes are laid out against its
    // edges.
    const QRectF sq(c.x() - s / 2, c.y() - s / 2, s, s);

    switch (glyph) {
    case Glyph::pin:
    case Glyph::pinFill: {
        // A push pin leaning to the right: round head, short collar, needle.
        painter.translate(c);
        // After the translate, coordinates are relative to the centre, so the rotation tilts the
        // pin about its middle; the restore at the end undoes both.
        painter.rotate(40);
        const QRectF head(-s * 0.22, -s * 0.5, s * 0.44, s * 0.42);
        QPainterPath p;
        p.addRoundedRect(head, s * 0.12, s * 0.12);
        p.addRect(QRectF(-s * 0.34, -s * 0.1, s * 0.68, s * 0.12));
        if (glyph == Glyph::pinFill) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            // simplified merges the overlapping head and collar into one outline, so neither the
            // fill nor the stroke shows a seam between them.
            painter.drawPath(p.simplified());
            // The pen goes back so the needle below is still stroked.
            painter.setPen(pen);
        } else {
            painter.drawPath(p.simplified());
        }
        painter.drawLine(QPointF(0, s * 0.02), QPointF(0, s * 0.5));
        break;
    }
    case Glyph::xmark: {
        const qreal r = s * 0.36;
        painter.drawLine(QPointF(c.x() - r, c.y() - r), QPointF(c.x() + r, c.y() + r));
        painter.drawLine(QPointF(c.x() + r, c.y() - r), QPointF(c.x() - r, c.y() + r));
        break;
    }
    case Glyph::plus: {
        const qreal r = s * 0.4;
        painter.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
        painter.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
        break;
    }
    case Glyph::trash: {
        const qreal w = s * 0.62;
        painter.drawLine(QPointF(c.x() - s * 0.42, sq.top() + s * 0.2), QPointF(c.x() + s * 0.42, sq.top() + s * 0.2));
        painter.drawLine(QPointF(c.x() - s * 0.12, sq.top() + s * 0.06), QPointF(c.x() + s * 0.12, sq.top() + s * 0.06));
        QPainterPath can;
        can.moveTo(c.x() - w / 2, sq.top() + s * 0.3);
        can.lineTo(c.x() - w / 2 + s * 0.05, sq.bottom() - s * 0.04);
        can.lineTo(c.x() + w / 2 - s * 0.05, sq.bottom() - s * 0.04);
        can.lineTo(c.x() + w / 2, sq.top() + s * 0.3);
        painter.drawPath(can);
        painter.drawLine(QPointF(c.x(), sq.top() + s * 0.42), QPointF(c.x(), sq.bottom() - s * 0.18));
        break;
    }
    case Glyph::magnifyingGlass: {
        const qreal r = s * 0.3;
        const QPointF lens(c.x() - s * 0.08, c.y() - s * 0.08);
        painter.drawEllipse(lens, r, r);
        // The handle starts 0.72 r along each axis, about 1.02 r from the lens centre, just
        // outside the ring.
        painter.drawLine(QPointF(lens.x() + r * 0.72, lens.y() + r * 0.72), QPointF(c.x() + s * 0.42, c.y() + s * 0.42));
        break;
    }
    case Glyph::tray: {
        QPainterPath p;
        p.moveTo(sq.left() + s * 0.05, c.y() + s * 0.05);
        p.lineTo(sq.left() + s * 0.2, sq.top() + s * 0.2);
        p.lineTo(sq.right() - s * 0.2, sq.top() + s * 0.2);
        p.lineTo(sq.right() - s * 0.05, c.y() + s * 0.05);
        p.lineTo(sq.right() - s * 0.05, sq.bottom() - s * 0.15);
        p.lineTo(sq.left() + s * 0.05, sq.bottom() - s * 0.15);
        p.closeSubpath();
        // A second, open subpath along the body's upper edge draws the inner rim, dipping in the
        // middle.
        p.moveTo(sq.left() + s * 0.05, c.y() + s * 0.05);
        p.lineTo(c.x() - s * 0.15, c.y() + s * 0.05);
        p.lineTo(c.x() - s * 0.1, c.y() + s * 0.18);
        p.lineTo(c.x() + s * 0.1, c.y() + s * 0.18);
        p.lineTo(c.x() + s * 0.15, c.y() + s * 0.05);
        p.lineTo(sq.right() - s * 0.05, c.y() + s * 0.05);
        painter.drawPath(p);
        break;
    }
    case Glyph::checkmarkCircleFill: {
        // The tick is cut out of the disc, so whatever lies beneath shows through.
        QPainterPath disc;
        disc.addEllipse(c, s * 0.46, s * 0.46);
        QPainterPath tick;
        tick.moveTo(c.x() - s * 0.2, c.y());
        tick.lineTo(c.x() - s * 0.05, c.y() + s * 0.15);
        tick.lineTo(c.x() + s * 0.22, c.y() - s * 0.14);
        QPainterPathStroker stroker;
        stroker.setWidth(line * 1.2);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(disc.subtracted(stroker.createStroke(tick)));
        break;
    }
    case Glyph::circle:
        painter.drawEllipse(c, s * 0.44, s * 0.44);
        break;
    }
    painter.restore();
}

QIcon icon(Glyph glyph, int size, const QColor& color)
{
    QIcon result;
    // One pixmap per scale factor, so the icon stays sharp on 1x and 2x screens.
    for (int scale : {1, 2}) {
        QPixmap pixmap(size * scale, size * scale);
        pixmap.fill(Qt::transparent);
        {
            QPainter painter(&pixmap);
            // Scaling lets paint work in logical coordinates: at scale 2 a 16 px glyph fills a 32
            // px pixmap.
            painter.scale(scale, scale);
            paint(painter, glyph, QRectF(0, 0, size, size), size, color);
        }
        pixmap.setDevicePixelRatio(scale);
        result.addPixmap(pixmap);
    }
    return result;
}

} // namespace Glyphs

WindowGlyphButton::WindowGlyphButton(Glyph glyph, qreal glyphSize, const QColor& color, QWidget* parent)
    : QAbstractButton(parent)
    , m_glyph(glyph)
    , m_glyphSize(glyphSize)
    , m_color(color)
{
    setCursor(Qt::PointingHandCursor);
    // The button takes no keyboard focus, so clicking it leaves focus where it was.
    setFocusPolicy(Qt::NoFocus);
}

void WindowGlyphButton::setGlyph(Glyph glyph)
{
    m_glyph = glyph;
    update();
}

void WindowGlyphButton::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void WindowGlyphButton::setCapsuleFill(const QColor& fill)
{
    m_capsuleFill = fill;
    update();
}

QSize WindowGlyphButton::sizeHint() const
{
    // Four pixels of room on each side of the glyph: a 16.5 px glyph gives a 25 px square.
    const int side = int(std::ceil(m_glyphSize)) + 8;
    return QSize(side, side);
}

void WindowGlyphButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An invalid colour, the default, leaves the capsule out.
    if (m_capsuleFill.isValid())
        Look::paintGlassCapsule(painter, QRectF(rect()), m_capsuleFill);
    // While held down the glyph is drawn with darker(130) as pressed feedback.
    Glyphs::paint(painter, m_glyph, QRectF(rect()), m_glyphSize, isDown() ? m_color.darker(130) : m_color);
}
