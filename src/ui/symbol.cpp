/*
 * Draws a fixed set of named glyphs as vector paths laid out in a unit square and scaled to a
 * square sized from a font's pixel size. glyph() turns a name into three path sets: strokes,
 * filled shapes, and inner strokes that sit on the fills. paint() draws them in that order with
 * antialiasing. "textformat" is the exception: paint() renders it as the letters "Aa". icon() runs
 * paint() into transparent pixmaps at device pixel ratios 1 and 2, so the QIcon has a sharp image
 * for normal and high-density screens. Names glyph() does not match produce empty paths and draw
 * nothing.
 */
#include "ui/symbol.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Glyphs are drawn in a unit square, then scaled to the requested size.
QPainterPath polyline(std::initializer_list<QPointF> points)
{
    // The first point opens the path with moveTo and every later point extends it with lineTo; an
    // empty list gives an empty path.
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

// The page outline with its top-right corner cut on the diagonal from (0.6, 0.06) to (0.8, 0.26).
// closeSubpath joins the last point back to the first, along the top edge.
QPainterPath docOutline()
{
    QPainterPath page = polyline({{0.22, 0.06}, {0.6, 0.06}, {0.8, 0.26}, {0.8, 0.94}, {0.22, 0.94}});
    page.closeSubpath();
    return page;
}

struct Strokes
{
    QPainterPath lines;  // stroked
    QPainterPath filled; // filled with the glyph colour
    QPainterPath inner;  // stroked in the contrast colour over `filled`
};

// Any name without a branch here, "textformat" included, leaves all three paths empty. paint()
// then skips every draw call.
Strokes glyph(const QString& name)
{
    Strokes s;
    if (name == u"magnifyingglass") {
        s.lines.addEllipse(QPointF(0.42, 0.42), 0.29, 0.29);
        s.lines.moveTo(0.63, 0.63);
        s.lines.lineTo(0.9, 0.9);
    } else if (name == u"plus") {
        s.lines = polyline({{0.5, 0.12}, {0.5, 0.88}});
        s.lines.moveTo(0.12, 0.5);
        s.lines.lineTo(0.88, 0.5);
    } else if (name == u"tray") {
        s.lines = polyline({{0.08, 0.58}, {0.24, 0.18}, {0.76, 0.18}, {0.92, 0.58}, {0.92, 0.86}, {0.08, 0.86}});
        s.lines.closeSubpath();
        // The tray's inner rim, with a dip between x 0.34 and 0.66, added as its own open subpath
        // so it is not joined to the closed outline.
        s.lines.addPath(polyline({{0.08, 0.58}, {0.34, 0.58}, {0.4, 0.68}, {0.6, 0.68}, {0.66, 0.58}, {0.92, 0.58}}));
    } else if (name == u"doc") {
        s.lines = docOutline();
        // The page fold traces the cut corner of docOutline as an open L from the top edge down
        // and across to the right side.
        s.lines.addPath(polyline({{0.6, 0.06}, {0.6, 0.26}, {0.8, 0.26}}));
    } else if (name == u"doc.fill") {
        s.filled = docOutline();
        s.inner = polyline({{0.6, 0.06}, {0.6, 0.26}, {0.8, 0.26}});
    } else if (name == u"arrow.down.doc") {
        s.lines = docOutline();
        s.lines.addPath(polyline({{0.6, 0.06}, {0.6, 0.26}, {0.8, 0.26}}));
        s.lines.addPath(polyline({{0.51, 0.4}, {0.51, 0.78}}));
        s.lines.addPath(polyline({{0.38, 0.65}, {0.51, 0.78}, {0.64, 0.65}}));
    } else if (name == u"link") {
        // The capsule is centred on the origin so that rotate() turns it about its own middle. Its
        // corner radius of 0.12 is half its 0.24 height, which makes the ends fully round. The two
        // copies, centred at (0.36, 0.64) and (0.64, 0.36) and both turned -45°, overlap like
        // chain links.
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(-0.27, -0.12, 0.54, 0.24), 0.12, 0.12);
        QTransform a;
        a.translate(0.36, 0.64);
        a.rotate(-45);
        QTransform b;
        b.translate(0.64, 0.36);
        b.rotate(-45);
        s.lines = a.map(capsule);
        s.lines.addPath(b.map(capsule));
    } else if (name == u"note.text") {
        s.lines.addRoundedRect(QRectF(0.14, 0.08, 0.72, 0.84), 0.1, 0.1);
        for (qreal y : {0.34, 0.5, 0.66})
            s.lines.addPath(polyline({{0.3, y}, {0.7, y}}));
    } else if (name == u"checklist") {
        for (qreal y : {0.24, 0.5, 0.76}) {
            // Each row's tick drops 0.07 and then rises to 0.08 above the row line; the row's text
            // line starts at x 0.42.
            s.lines.addPath(polyline({{0.08, y}, {0.15, y + 0.07}, {0.28, y - 0.08}}));
            s.lines.addPath(polyline({{0.42, y}, {0.92, y}}));
        }
    } else if (name == u"pin.fill") {
        s.filled.addRoundedRect(QRectF(0.3, 0.06, 0.4, 0.13), 0.05, 0.05);
        QPainterPath body = polyline({{0.37, 0.19}, {0.63, 0.19}, {0.74, 0.54}, {0.26, 0.54}});
        body.closeSubpath();
        s.filled.addPath(body);
        s.lines = polyline({{0.5, 0.54}, {0.5, 0.94}});
    } else if (name == u"checkmark") {
        s.lines = polyline({{0.14, 0.52}, {0.4, 0.78}, {0.88, 0.22}});
    } else if (name == u"chevron.left") {
        s.lines = polyline({{0.62, 0.14}, {0.3, 0.5}, {0.62, 0.86}});
    } else if (name == u"chevron.down") {
        s.lines = polyline({{0.14, 0.36}, {0.5, 0.68}, {0.86, 0.36}});
    } else if (name == u"circle") {
        s.lines.addEllipse(QPointF(0.5, 0.5), 0.42, 0.42);
    } else if (name == u"checkmark.circle.fill") {
        s.filled.addEllipse(QPointF(0.5, 0.5), 0.45, 0.45);
        s.inner = polyline({{0.29, 0.52}, {0.44, 0.66}, {0.71, 0.35}});
    } else if (name == u"xmark") {
        s.lines = polyline({{0.2, 0.2}, {0.8, 0.8}});
        s.lines.addPath(polyline({{0.8, 0.2}, {0.2, 0.8}}));
    }
    return s;
}

} // namespace

namespace Symbol {

// "textformat" is listed here although glyph() has no branch for it, because paint() draws it as
// text. A name added to glyph() needs adding here too.
bool isKnown(const QString& name)
{
    static const QStringList known{QStringLiteral("magnifyingglass"), QStringLiteral("plus"),     QStringLiteral("tray"),          QStringLiteral("doc"),
                                   QStringLiteral("doc.fill"),        QStringLiteral("arrow.down.doc"), QStringLiteral("link"),    QStringLiteral("note.text"),
                                   QStringLiteral("checklist"),       QStringLiteral("pin.fill"), QStringLiteral("checkmark"),     QStringLiteral("chevron.left"),
                                   QStringLiteral("chevron.down"),    QStringLiteral("circle"),   QStringLiteral("checkmark.circle.fill"),
                                   QStringLiteral("xmark"),           QStringLiteral("textformat")};
    return known.contains(name);
}

void paint(QPainter& painter, const QString& name, const QRectF& box, const QColor& color, qreal pointSize,
           bool bold)
{
    // For example, pointSize 16 gives a side of 17.6. icon() passes a box of ceil(16 × 1.25) = 20,
    // so the glyph square leaves a margin of 1.2 on each side.
    const qreal side = pointSize * 1.1;
    const QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (name == u"textformat") {
        // Two letters say "text" better than any line drawing.
        QFont big = painter.font();
        // The font's pixel size is kept at least 1 so that a tiny pointSize still gives a valid
        // font.
        big.setPixelSize(qMax(1, qRound(pointSize * 0.95)));
        big.setWeight(bold ? QFont::DemiBold : QFont::Medium);
        painter.setFont(big);
        painter.setPen(color);
        painter.drawText(box, Qt::AlignCenter, QStringLiteral("Aa"));
        // The early return restores the painter state itself, because the final restore() is never
        // reached.
        painter.restore();
        return;
    }

    QTransform toBox;
    toBox.translate(square.left(), square.top());
    // After this transform, unit point (0,0) lands on the square's top-left corner and (1,1) on
    // its bottom-right.
    toBox.scale(side, side);
    const Strokes s = glyph(name);
    // The stroke width scales with the size. For example, pointSize 16 gives 1.44 regular and 2.08
    // bold, and it never goes below 1 px.
    const qreal width = qMax(1.0, pointSize * (bold ? 0.13 : 0.09));
    QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // Fills are drawn first so that the strokes and the inner strokes sit on top of them.
    if (!s.filled.isEmpty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(toBox.map(s.filled));
    }
    if (!s.lines.isEmpty()) {
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(toBox.map(s.lines));
    }
    if (!s.inner.isEmpty()) {
        // Contrast strokes read as cut-outs on the filled shape.
        pen.setColor(QColor(22, 24, 28));
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(toBox.map(s.inner));
    }
    painter.restore();
}

QIcon icon(const QString& name, qreal pointSize, const QColor& color, bool bold)
{
    QIcon result;
    const int side = qCeil(pointSize * 1.25);
    for (qreal dpr : {1.0, 2.0}) {
        // A pixmap's initial contents are undefined, so it is filled transparent. The physical
        // size is side × dpr, and setDevicePixelRatio keeps the logical size at side.
        QPixmap pixmap(QSize(side, side) * dpr);
        pixmap.setDevicePixelRatio(dpr);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(painter, name, QRectF(0, 0, side, side), color, pointSize, bold);
        // Painting is ended before the pixmap is added, so the icon holds the finished image.
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

} // namespace Symbol
