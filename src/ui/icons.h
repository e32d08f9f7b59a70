#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QSize>

class QPainter;

// The line pictograms every window draws, painted as vector paths so they stay sharp at any
// scale, take any colour and need no icon theme.
enum class Icon {
    magnifyingGlass,
    plus,
    tray,
    doc,
    docFill,
    arrowDownDoc,
    link,
    noteText,
    checklist,
    pin,
    pinFill,
    checkmark,
    chevronLeft,
    chevronDown,
    circle,
    checkmarkCircleFill,
    xmark,
    trash,
    textFormat,
};

namespace Icons {

// Draws `icon` centred in `box`, sized for a font of `pointSize` pixels; `bold` thickens the lines.
void paint(QPainter& painter, Icon icon, const QRectF& box, const QColor& color, qreal pointSize,
           bool bold = false);
// The glyph as an icon for buttons and menus.
QIcon icon(Icon icon, qreal pointSize, const QColor& color, bool bold = false);
// The side of the square a glyph of `pointSize` needs.
int side(qreal pointSize);
// A short English name ("magnifyingglass", "pin.fill" …) for accessibility and logs.
QString name(Icon icon);

} // namespace Icons

// A chrome-less button that draws a glyph, with an optional text beside it in the same colour,
// or alone on a capsule of `capsuleFill` (the drawn glass capsule).
class GlyphButton final : public QAbstractButton
{
    Q_OBJECT

public:
    GlyphButton(Icon glyph, qreal pointSize, const QColor& color, QWidget* parent = nullptr);

    Icon glyph() const { return m_glyph; }
    void setGlyph(Icon glyph);
    void setGlyph(Icon glyph, const QColor& color);
    void setColor(const QColor& color);
    void setBold(bool bold);
    // No fill: no capsule.
    void setCapsuleFill(const QColor& fill);
    void setFixedBox(const QSize& size);
    void setLabelFont(int pixelSize);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Icon m_glyph;
    qreal m_pointSize;
    QColor m_color;
    QColor m_capsuleFill;
    bool m_bold = false;
    QSize m_box;
    int m_labelPixelSize = 13;
};
