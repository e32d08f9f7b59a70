#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include "ui/icons.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QVBoxLayout;

// Small drawn pieces the popup pages share.
namespace PageParts {

// A 1-px line in the hairline colour across the page.
QWidget* divider(QWidget* parent = nullptr);
// A text label in the given font size, weight and colour.
QLabel* label(const QString& text, int pixelSize, QFont::Weight weight, const QColor& color,
              QWidget* parent = nullptr);
// A label showing one glyph.
QLabel* symbolLabel(Icon symbol, qreal pointSize, const QColor& color, bool bold = false,
                    QWidget* parent = nullptr);
// Plain field look: no frame or background of its own, the given font and text colour.
void makePlain(QLineEdit* field, int pixelSize, QFont::Weight weight, const QColor& color);
// A thin scroll bar that suits the dark card.
void styleScrollBar(QScrollBar* bar);
// Lays a window drag area behind everything else in `bar`, following its size.
void addDragArea(QWidget* bar);

// The header of an editing page: 56 high over a drag area, a quiet "Back" button with a chevron
// and the page title; the page adds what follows the title to `row`.
struct PageHeader
{
    QWidget* widget;
    QHBoxLayout* row;
    QPushButton* back;
    QLabel* title;
};
PageHeader pageHeader(QWidget* parent);
// The column of a page: `header` over a divider; the page adds the rest.
QVBoxLayout* pageColumn(QWidget* page, QWidget* header);

} // namespace PageParts

// A filter chip: a capsule with a centred label, filled in the accent colour while checked.
class CapsuleButton final : public QAbstractButton
{
public:
    explicit CapsuleButton(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
