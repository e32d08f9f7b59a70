/*
 * Builds the small widgets the popup pages share: a hairline divider, labels in the look's fonts,
 * glyph labels, frameless line edits, dark scroll bars, and the 56-px header of an editing page
 * with a quiet Back button over a window drag area. pageColumn stacks a header, such as the widget
 * pageHeader returns, above a divider in a margin-free column, and the page appends its own rows
 * to the returned layouts. CapsuleButton paints a filter chip that changes fill, label colour and
 * weight while checked.
 */
#include "ui/page_parts.h"

#include <QEvent>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include "ui/dark_look.h"
#include "ui/look.h"

namespace {

// Keeps a drag area the size of its bar, underneath the bar's controls.
class DragAreaFollower final : public QObject
{
public:
    // Parented to the bar, so it is deleted with it; it only watches the bar's events and never
    // consumes them.
    DragAreaFollower(QWidget* bar, QWidget* area)
        : QObject(bar)
        , m_area(area)
    {
        bar->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // On every resize or show the area is stretched to the bar's whole rectangle and lowered
        // again, so controls added to the bar later still sit above it and receive their own
        // clicks.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            m_area->setGeometry(static_cast<QWidget*>(watched)->rect());
            m_area->lower();
        }
        // Returning false lets the bar handle the event as it normally would.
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
        // One pixel high and horizontally expanding, so in a layout it spans the full width.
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
    // QLabel draws its text in the palette's WindowText role, so the colour goes there rather than
    // into a style sheet.
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

QLabel* symbolLabel(Icon symbol, qreal pointSize, const QColor& color, bool bold, QWidget* parent)
{
    auto* l = new QLabel(parent);
    // The label is fixed to the square of the icon's pixel side, so layouts cannot stretch it.
    const int side = Icons::side(pointSize);
    l->setPixmap(Icons::icon(symbol, pointSize, color, bold).pixmap(QSize(side, side)));
    l->setFixedSize(side, side);
    // The label shows no text, so the symbol's name serves as its accessible name.
    l->setAccessibleName(Icons::name(symbol));
    return l;
}

void makePlain(QLineEdit* field, int pixelSize, QFont::Weight weight, const QColor& color)
{
    field->setFrame(false);
    field->setFont(Look::font(pixelSize, weight));
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Palette and style sheet together: the palette sets text, a placeholder in secondary text at
    // 0.75 alpha and the accent selection, while the style sheet strips background, border and
    // padding.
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
    bar->setStyleSheet(DarkLook::scrollBarStyleSheet());
}

void addDragArea(QWidget* bar)
{
    auto* area = new WindowDragArea(bar);
    area->setGeometry(bar->rect());
    // Lowered beneath the bar's other children; the follower below keeps its size and stacking as
    // the bar changes.
    area->lower();
    new DragAreaFollower(bar, area);
}

PageHeader pageHeader(QWidget* parent)
{
    auto* header = new QWidget(parent);
    header->setFixedHeight(56);
    addDragArea(header);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(10);
    auto* back = new QPushButton(QStringLiteral("Back"), header);
    back->setIcon(Icons::icon(Icon::chevronLeft, 12, Palette::primaryText(), true));
    QuietButtonStyle::apply(back);
    row->addWidget(back);
    // The title starts empty; the page fills it in.
    QLabel* title = label({}, 15, QFont::DemiBold, Palette::primaryText(), header);
    row->addWidget(title);
    return {header, row, back, title};
}

QVBoxLayout* pageColumn(QWidget* page, QWidget* header)
{
    auto* column = new QVBoxLayout(page);
    // No margins and no spacing, so header and divider run to the page's edges.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addWidget(divider(page));
    return column;
}

} // namespace PageParts

CapsuleButton::CapsuleButton(const QString& text, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(text);
    setCursor(Qt::ArrowCursor);
    // Without focus, clicking a chip leaves keyboard focus wherever it was.
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(28);
}

QSize CapsuleButton::sizeHint() const
{
    // Measured in the wider selected weight so a chip keeps its width when picked.
    const QFontMetrics fm(Look::font(13, QFont::DemiBold));
    // Width is the label's advance plus 24, 12 px on each side, and height matches the fixed 28.
    return QSize(fm.horizontalAdvance(text()) + 24, 28);
}

void CapsuleButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool selected = isChecked();
    // Checked: accent capsule with a white demibold label; unchecked: chip fill with a medium
    // label in chip text.
    Look::paintGlassCapsule(painter, QRectF(rect()), selected ? Palette::accent() : Palette::chip());
    painter.setFont(Look::font(13, selected ? QFont::DemiBold : QFont::Medium));
    painter.setPen(selected ? QColor(Qt::white) : Palette::chipText());
    painter.drawText(rect(), Qt::AlignCenter, text());
}
