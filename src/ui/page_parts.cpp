#include "ui/page_parts.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>

#include "ui/symbol.h"
#include "ui/look.h"

namespace {

// Keeps a drag area the size of its bar, underneath the bar's controls.
class DragAreaFollower final : public QObject
{
public:
    DragAreaFollower(QWidget* bar, QWidget* area)
        : QObject(bar)
        , m_area(area)
    {
        bar->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            m_area->setGeometry(static_cast<QWidget*>(watched)->rect());
            m_area->lower();
        }
        return false;
    }

private:
    QWidget* m_area;
};

class Divider final : public QWidget
{
public:
    explicit Divider(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), Palette::hairline());
    }
};

} // namespace

namespace PageParts {

QWidget* divider(QWidget* parent)
{
    return new Divider(parent);
}

QLabel* label(const QString& text, int pixelSize, QFont::Weight weight, const QColor& color, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(Look::font(pixelSize, weight));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

QLabel* symbolLabel(const QString& symbol, qreal pointSize, const QColor& color, bool bold, QWidget* parent)
{
    auto* l = new QLabel(parent);
    const int side = qCeil(pointSize * 1.25);
    l->setPixmap(Symbol::icon(symbol, pointSize, color, bold).pixmap(QSize(side, side)));
    l->setFixedSize(side, side);
    l->setAccessibleName(symbol);
    return l;
}

void makePlain(QLineEdit* field, int pixelSize, QFont::Weight weight, const QColor& color)
{
    field->setFrame(false);
    field->setFont(Look::font(pixelSize, weight));
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette p = field->palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, color);
    QColor placeholder = Palette::secondaryText();
    placeholder.setAlphaF(0.75);
    p.setColor(QPalette::PlaceholderText, placeholder);
    p.setColor(QPalette::Highlight, Palette::accent());
    p.setColor(QPalette::HighlightedText, Qt::white);
    field->setPalette(p);
    field->setAutoFillBackground(false);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
}

void styleScrollBar(QScrollBar* bar)
{
    bar->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px 2px 2px 0; }"
        "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 64); border-radius: 3px; min-height: 28px;"
        " margin: 0 1px; }"
        "QScrollBar::handle:vertical:hover { background: rgba(255, 255, 255, 102); }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
}

void addDragArea(QWidget* bar)
{
    auto* area = new WindowDragArea(bar);
    area->setGeometry(bar->rect());
    area->lower();
    new DragAreaFollower(bar, area);
}

} // namespace PageParts

CapsuleButton::CapsuleButton(Kind look, const QString& text, QWidget* parent)
    : QAbstractButton(parent)
    , m_look(look)
{
    setText(text);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    if (look == Kind::icon)
        setFixedSize(30, 30);
    else
        setFixedHeight(28);
}

QSize CapsuleButton::sizeHint() const
{
    if (m_look == Kind::icon)
        return QSize(30, 30);
    // Measured in the wider selected weight so a chip keeps its width when picked.
    const QFontMetrics fm(Look::font(13, QFont::DemiBold));
    return QSize(fm.horizontalAdvance(text()) + 24, 28);
}

void CapsuleButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool selected = m_look == Kind::chip && isChecked();
    Look::paintGlassCapsule(painter, QRectF(rect()), selected ? Palette::accent() : Palette::chip());
    if (m_look == Kind::icon) {
        Symbol::paint(painter, m_symbol, QRectF(rect()), Palette::primaryText(), 13, true);
        return;
    }
    painter.setFont(Look::font(13, selected ? QFont::DemiBold : QFont::Medium));
    painter.setPen(selected ? QColor(Qt::white) : Palette::chipText());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

GlyphButton::GlyphButton(const QString& symbol, qreal pointSize, const QColor& color, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_pointSize(pointSize)
    , m_color(color)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
}

void GlyphButton::setSymbol(const QString& symbol, const QColor& color)
{
    m_symbol = symbol;
    m_color = color;
    update();
}

void GlyphButton::setFixedBox(const QSize& size)
{
    m_box = size;
    setFixedSize(size);
}

void GlyphButton::setLabelFont(int pixelSize)
{
    m_labelPixelSize = pixelSize;
    updateGeometry();
}

QSize GlyphButton::sizeHint() const
{
    if (m_box.isValid())
        return m_box;
    const int glyph = qCeil(m_pointSize * 1.25);
    if (text().isEmpty())
        return QSize(glyph, glyph);
    const QFontMetrics fm(Look::font(m_labelPixelSize));
    return QSize(glyph + 6 + fm.horizontalAdvance(text()) + 1, qMax(glyph, fm.height()));
}

void GlyphButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        painter.setOpacity(0.7);
    const int glyph = qCeil(m_pointSize * 1.25);
    if (text().isEmpty()) {
        Symbol::paint(painter, m_symbol, QRectF(rect()), m_color, m_pointSize);
        return;
    }
    Symbol::paint(painter, m_symbol, QRectF(0, 0, glyph, height()), m_color, m_pointSize);
    painter.setFont(Look::font(m_labelPixelSize));
    painter.setPen(m_color);
    painter.drawText(QRect(glyph + 6, 0, width() - glyph - 6, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}
