/*
 * Defines each Icon as vector paths in a unit square and draws them scaled to a font size. glyph
 * builds three path sets per icon: lines to stroke, areas to fill, and strokes to cut out of the
 * fill. Icons::paint maps them onto a square centred in the box and draws the fill first, then the
 * lines on top. Icons::icon rasterises that into 1x and 2x pixmaps, and GlyphButton paints it
 * live, with an optional label to the right and a capsule behind; textFormat has no paths and is
 * drawn as letters.
 */
#include "ui/icons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPixmap>

#include "ui/look.h"

namespace {

// Glyphs are drawn in a unit square, then scaled to the requested size.
QPainterPath polyline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF& p : points) {
        if (first)
            path.moveTo(p);
        else
            path.lineTo(p);
        first = false;
    }
    return path;
}

QPainterPath docOutline()
{
    // A page with its top right corner clipped: the edge from (0.6, 0.06) to (0.8, 0.26) makes the
    // folded corner.
    QPainterPath page = polyline({{0.22, 0.06}, {0.6, 0.06}, {0.8, 0.26}, {0.8, 0.94}, {0.22, 0.94}});
    page.closeSubpath();
    return page;
}

QPainterPath pinHead()
{
    QPainterPath head;
    head.addRoundedRect(QRectF(0.3, 0.06, 0.4, 0.13), 0.05, 0.05);
    QPainterPath body = polyline({{0.37, 0.19}, {0.63, 0.19}, {0.74, 0.54}, {0.26, 0.54}});
    body.closeSubpath();
    // united merges the rounded cap and the tapered body into one outline, so filling or stroking
    // it shows no inner seam.
    return head.united(body);
}

struct Strokes
{
    QPainterPath lines;  // stroked
    QPainterPath filled; // filled with the glyph colour
    QPainterPath cutOut; // stroked out of `filled`, so whatever lies beneath shows through
};

// Coordinates are fractions of the icon square, with y growing downwards; paint scales them by the
// square's side.
Strokes glyph(Icon icon)
{
    Strokes s;
    switch (icon) {
    case Icon::magnifyingGlass:
        s.lines.addEllipse(QPointF(0.42, 0.42), 0.29, 0.29);
        // The handle starts at (0.63, 0.63), about 0.297 from the lens centre, just past the 0.29
        // ring.
        s.lines.moveTo(0.63, 0.63);
        s.lines.lineTo(0.9, 0.9);
        break;
    case Icon::plus:
        s.lines = polyline({{0.5, 0.12}, {0.5, 0.88}});
        s.lines.moveTo(0.12, 0.5);
        s.lines.lineTo(0.88, 0.5);
        break;
    case Icon::tray:
        s.lines = polyline({{0.08, 0.58}, {0.24, 0.18}, {0.76, 0.18}, {0.92, 0.58}, {0.92, 0.86}, {0.08, 0.86}});
        s.lines.closeSubpath();
        // The second polyline is the inner rim, dipping to 0.68 between x 0.4 and 0.6.
        s.lines.addPath(polyline({{0.08, 0.58}, {0.34, 0.58}, {0.4, 0.68}, {0.6, 0.68}, {0.66, 0.58}, {0.92, 0.58}}));
        break;
    case Icon::doc:
        s.lines = docOutline();
        s.lines.addPath(polyline({{0.6, 0.06}, {0.6, 0.26}, {0.8, 0.26}}));
        break;
    case Icon::docFill:
        s.filled = docOutline();
        // On the filled page the fold line is cut out of the fill instead of stroked.
        s.cutOut = polyline({{0.6, 0.06}, {0.6, 0.26}, {0.8, 0.26}});
        break;
    case Icon::arrowDownDoc:
        s.lines = docOutline();
        s.lines.addPath(polyline({{0.6, 0.06}, {0.6, 0.26}, {0.8, 0.26}}));
        s.lines.addPath(polyline({{0.51, 0.4}, {0.51, 0.78}}));
        s.lines.addPath(polyline({{0.38, 0.65}, {0.51, 0.78}, {0.64, 0.65}}));
        break;
    case Icon::link: {
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(-0.27, -0.12, 0.54, 0.24), 0.12, 0.12);
        // Each transform rotates the origin-centred capsule by -45 degrees and then moves it,
        // placing two overlapping links on the diagonal from lower left to upper right.
        QTransform a;
        a.translate(0.36, 0.64);
        a.rotate(-45);
        QTransform b;
        b.translate(0.64, 0.36);
        b.rotate(-45);
        s.lines = a.map(capsule);
        s.lines.addPath(b.map(capsule));
        break;
    }
    case Icon::noteText:
        s.lines.addRoundedRect(QRectF(0.14, 0.08, 0.72, 0.84), 0.1, 0.1);
        for (qreal y : {0.34, 0.5, 0.66})
            s.lines.addPath(polyline({{0.3, y}, {0.7, y}}));
        break;
    case Icon::checklist:
        for (qreal y : {0.24, 0.5, 0.76}) {
            // Each row has a small tick starting at x 0.08, then a line from 0.42 to 0.92 at the
            // same height.
            s.lines.addPath(polyline({{0.08, y}, {0.15, y + 0.07}, {0.28, y - 0.08}}));
            s.lines.addPath(polyline({{0.42, y}, {0.92, y}}));
        }
        break;
    case Icon::pin:
        s.lines = pinHead();
        s.lines.addPath(polyline({{0.5, 0.54}, {0.5, 0.94}}));
        break;
    case Icon::pinFill:
        s.filled = pinHead();
        // Only the needle is stroked; paint draws the filled head first.
        s.lines = polyline({{0.5, 0.54}, {0.5, 0.94}});
        break;
    case Icon::checkmark:
        s.lines = polyline({{0.14, 0.52}, {0.4, 0.78}, {0.88, 0.22}});
        break;
    case Icon::chevronLeft:
        s.lines = polyline({{0.62, 0.14}, {0.3, 0.5}, {0.62, 0.86}});
        break;
    case Icon::chevronDown:
        s.lines = polyline({{0.14, 0.36}, {0.5, 0.68}, {0.86, 0.36}});
        break;
    case Icon::circle:
        s.lines.addEllipse(QPointF(0.5, 0.5), 0.42, 0.42);
        break;
    case Icon::checkmarkCircleFill:
        s.filled.addEllipse(QPointF(0.5, 0.5), 0.45, 0.45);
        // The tick is cut out of the disc rather than drawn on it.
        s.cutOut = polyline({{0.29, 0.52}, {0.44, 0.66}, {0.71, 0.35}});
        break;
    case Icon::xmark:
        s.lines = polyline({{0.2, 0.2}, {0.8, 0.8}});
        s.lines.addPath(polyline({{0.8, 0.2}, {0.2, 0.8}}));
        break;
    case Icon::trash: {
        s.lines = polyline({{0.12, 0.23}, {0.88, 0.23}});
        s.lines.addPath(polyline({{0.39, 0.1}, {0.61, 0.1}}));
        s.lines.addPath(polyline({{0.22, 0.32}, {0.26, 0.92}, {0.74, 0.92}, {0.78, 0.32}}));
        s.lines.addPath(polyline({{0.5, 0.43}, {0.5, 0.79}}));
        break;
    }
    // Leaves all three paths empty; paint returns before calling glyph for this icon.
    case Icon::textFormat: break; // drawn as letters
    }
    return s;
}

} // namespace

namespace Icons {

int side(qreal pointSize)
{
    // The glyph square is a quarter larger than the point size, rounded up: 16 gives 20, 13 gives
    // 17.
    return qCeil(pointSize * 1.25);
}

QString name(Icon icon)
{
    switch (icon) {
    case Icon::magnifyingGlass: return QStringLiteral("magnifyingglass");
    case Icon::plus: return QStringLiteral("plus");
    case Icon::tray: return QStringLiteral("tray");
    case Icon::doc: return QStringLiteral("doc");
    case Icon::docFill: return QStringLiteral("doc.fill");
    case Icon::arrowDownDoc: return QStringLiteral("arrow.down.doc");
    case Icon::link: return QStringLiteral("link");
    case Icon::noteText: return QStringLiteral("note.text");
    case Icon::checklist: return QStringLiteral("checklist");
    case Icon::pin: return QStringLiteral("pin");
    case Icon::pinFill: return QStringLiteral("pin.fill");
    case Icon::checkmark: return QStringLiteral("checkmark");
    case Icon::chevronLeft: return QStringLiteral("chevron.left");
    case Icon::chevronDown: return QStringLiteral("chevron.down");
    case Icon::circle: return QStringLiteral("circle");
    case Icon::checkmarkCircleFill: return QStringLiteral("checkmark.circle.fill");
    case Icon::xmark: return QStringLiteral("xmark");
    case Icon::trash: return QStringLiteral("trash");
    case Icon::textFormat: return QStringLiteral("textformat");
    }
    return {};
}

void paint(QPainter& painter, Icon icon, const QRectF& box, const QColor& color, qreal pointSize, bool bold)
{
    // The drawing square is 1.1 times the point size: at 16, a 17.6 px square sits 1.2 px in from
    // each edge of the 20 px box that side() gives.
    const qreal side = pointSize * 1.1;
    const QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (icon == Icon::textFormat) {
        // Two letters say "text" better than any line drawing.
        QFont big = painter.font();
        // Pixel size is 0.95 of the point size and at least 1, so a tiny point size still gives a
        // valid font.
        big.setPixelSize(qMax(1, qRound(pointSize * 0.95)));
        big.setWeight(bold ? QFont::DemiBold : QFont::Medium);
        painter.setFont(big);
        painter.setPen(color);
        painter.drawText(box, Qt::AlignCenter, QStringLiteral("Aa"));
        // Restores before the early return so the painter is left as it was found.
        painter.restore();
        return;
    }

    QTransform toBox;
    // Translate then scale maps the unit square onto `square`: (0, 0) lands on its top left, (1,
    // 1) on its bottom right.
    toBox.translate(square.left(), square.top());
    toBox.scale(side, side);
    const Strokes s = glyph(icon);
    // Stroke width is 9 percent of the point size, 13 percent when bold, and never under 1 px: 16
    // gives 1.44 or 2.08.
    const qreal width = qMax(1.0, pointSize * (bold ? 0.13 : 0.09));
    QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (!s.filled.isEmpty()) {
        QPainterPath filled = toBox.map(s.filled);
        if (!s.cutOut.isEmpty()) {
            QPainterPathStroker stroker;
            stroker.setWidth(width);
            stroker.setCapStyle(Qt::RoundCap);
            stroker.setJoinStyle(Qt::RoundJoin);
            // The cut-out is stroked at the same width as the lines, so a removed tick matches a
            // drawn one.
            filled = filled.subtracted(stroker.createStroke(toBox.map(s.cutOut)));
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(filled);
    }
    // Lines come after the fill, so a stroked part such as the pin's needle sits over a filled
    // one.
    if (!s.lines.isEmpty()) {
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(toBox.map(s.lines));
    }
    painter.restore();
}

QIcon icon(Icon icon, qreal pointSize, const QColor& color, bool bold)
{
    QIcon result;
    const int side = Icons::side(pointSize);
    for (qreal dpr : {1.0, 2.0}) {
        QPixmap pixmap(QSize(side, side) * dpr);
        // The ratio is set before painting so paint works in logical pixels: at 2.0 a 20 px side
        // fills a 40 px pixmap.
        pixmap.setDevicePixelRatio(dpr);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(painter, icon, QRectF(0, 0, side, side), color, pointSize, bold);
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

} // namespace Icons

GlyphButton::GlyphButton(Icon glyph, qreal pointSize, const QColor& color, QWidget* parent)
    : QAbstractButton(parent)
    , m_glyph(glyph)
    , m_pointSize(pointSize)
    , m_color(color)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
}

void GlyphButton::setGlyph(Icon glyph)
{
    m_glyph = glyph;
    update();
}

void GlyphButton::setGlyph(Icon glyph, const QColor& color)
{
    m_glyph = glyph;
    m_color = color;
    update();
}

void GlyphButton::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void GlyphButton::setBold(bool bold)
{
    m_bold = bold;
    update();
}

void GlyphButton::setCapsuleFill(const QColor& fill)
{
    m_capsuleFill = fill;
    update();
}

void GlyphButton::setFixedBox(const QSize& size)
{
    m_box = size;
    // The box also becomes the size hint, taking the place of the glyph-based size.
    setFixedSize(size);
}

void GlyphButton::setLabelFont(int pixelSize)
{
    m_labelPixelSize = pixelSize;
    updateGeometry();
}

QSize GlyphButton::sizeHint() const
{
    // A fixed box wins. Otherwise the hint is the glyph square alone, or the square, a 6 px gap
    // and the label plus one pixel: side 20 and a 40 px label give 67 wide.
    if (m_box.isValid())
        return m_box;
    const int glyph = Icons::side(m_pointSize);
    if (text().isEmpty())
        return QSize(glyph, glyph);
    const QFontMetrics fm(Look::font(m_labelPixelSize));
    return QSize(glyph + 6 + fm.horizontalAdvance(text()) + 1, qMax(glyph, fm.height()));
}

void GlyphButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_capsuleFill.isValid())
        Look::paintGlassCapsule(painter, QRectF(rect()), m_capsuleFill);
    // Pressed feedback dims the glyph and label to 70 percent; the capsule above was drawn first
    // and keeps full opacity.
    if (isDown())
        painter.setOpacity(0.7);
    if (text().isEmpty()) {
        Icons::paint(painter, m_glyph, QRectF(rect()), m_color, m_pointSize, m_bold);
        return;
    }
    const int glyph = Icons::side(m_pointSize);
    // With a label, the glyph is centred in a left column as wide as its square and as tall as the
    // button; the text starts 6 px after it.
    Icons::paint(painter, m_glyph, QRectF(0, 0, glyph, height()), m_color, m_pointSize, m_bold);
    painter.setFont(Look::font(m_labelPixelSize));
    painter.setPen(m_color);
    painter.drawText(QRect(glyph + 6, 0, width() - glyph - 6, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}
