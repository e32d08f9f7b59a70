#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

// The few pictograms the Library window draws, as vector paths (no icon theme needed).
enum class Glyph { pin, pinFill, xmark, trash, plus, magnifyingGlass, tray, checkmarkCircleFill, circle };

namespace Glyphs {

// Draws `glyph` centred in `box`, `size` pixels tall.
void paint(QPainter& painter, Glyph glyph, const QRectF& box, qreal size, const QColor& color);
QIcon icon(Glyph glyph, int size, const QColor& color);

} // namespace Glyphs

// A pictogram button: the glyph alone, or on a capsule of `capsuleFill` (the drawn glass capsule).
class WindowGlyphButton final : public QAbstractButton
{
    Q_OBJECT

public:
    WindowGlyphButton(Glyph glyph, qreal glyphSize, const QColor& color, QWidget* parent = nullptr);

    Glyph glyph() const { return m_glyph; }
    void setGlyph(Glyph glyph);
    void setColor(const QColor& color);
    // No fill: no capsule.
    void setCapsuleFill(const QColor& fill);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Glyph m_glyph;
    qreal m_glyphSize;
    QColor m_color;
    QColor m_capsuleFill;
};
