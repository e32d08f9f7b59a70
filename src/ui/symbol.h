#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QString>

class QPainter;

// The handful of line glyphs the popup pages draw ("doc", "link", "pin.fill", …), painted as
// vector paths so they stay sharp at any scale and take any colour.
namespace Symbol {

// True for the names paint() knows.
bool isKnown(const QString& name);
// Draws `name` centred in `box`, sized for a font of `pointSize` pixels; `bold` thickens the lines.
void paint(QPainter& painter, const QString& name, const QRectF& box, const QColor& color, qreal pointSize,
           bool bold = false);
// The glyph as an icon for buttons and menus.
QIcon icon(const QString& name, qreal pointSize, const QColor& color, bool bold = false);

} // namespace Symbol
