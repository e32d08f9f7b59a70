#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QScrollBar;

// Small drawn pieces the popup pages share.
namespace PageParts {

// A 1-px line in the hairline colour across the page.
QWidget* divider(QWidget* parent = nullptr);
// A text label in the given font size, weight and colour.
QLabel* label(const QString& text, int pixelSize, QFont::Weight weight, const QColor& color,
              QWidget* parent = nullptr);
// A label showing one glyph.
QLabel* symbolLabel(const QString& symbol, qreal pointSize, const QColor& color, bool bold = false,
                    QWidget* parent = nullptr);
// Plain field look: no frame or background of its own, the given font and text colour.
void makePlain(QLineEdit* field, int pixelSize, QFont::Weight weight, const QColor& color);
// A thin scroll bar that suits the dark card.
void styleScrollBar(QScrollBar* bar);
// Lays a window drag area behind everything else in `bar`, following its size.
void addDragArea(QWidget* bar);

} // namespace PageParts

// A capsule button: a filter chip, or the glyph-only new-item button.
class CapsuleButton final : public QAbstractButton
{
public:
    enum class Kind { chip, icon };

    CapsuleButton(Kind kind, const QString& text, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol) { m_symbol = symbol; update(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind m_look;
    QString m_symbol;
};

// A plain (chrome-less) button that draws a glyph and optional text in one colour.
class GlyphButton final : public QAbstractButton
{
public:
    GlyphButton(const QString& symbol, qreal pointSize, const QColor& color, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol, const QColor& color);
    QString symbol() const { return m_symbol; }
    void setFixedBox(const QSize& size);
    void setLabelFont(int pixelSize);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    qreal m_pointSize;
    QColor m_color;
    QSize m_box;
    int m_labelPixelSize = 13;
};
