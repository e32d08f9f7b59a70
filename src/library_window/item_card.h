#pragma once

#include <memory>

#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QWidget>

#include "library/item.h"
#include "library_window/model/thumbnail_cache.h"

class Library;
class QMimeData;

// Drawing of one card, shared by the grid's delegate and the ItemCard widget.
namespace ItemCardPainter {

inline constexpr qreal kPadding = 10;
inline constexpr qreal kCornerRadius = 18;
inline constexpr qreal kPreviewRadius = 12;
inline constexpr qreal kGridPreviewHeight = 112;
inline constexpr qreal kDetailPreviewHeight = 300;
// A fitted preview never gets shorter: a paper sheet still shows its name and one bar.
inline constexpr qreal kSmallestPreviewHeight = 32;
// How far the selection glow reaches outside the card.
inline constexpr qreal kGlowReach = 8;

qreal titleRowHeight();
// The card's full height for a preview of `previewHeight`.
qreal cardHeight(qreal previewHeight);
QRectF previewRect(const QRectF& card, qreal previewHeight);
// The card's hit area: its whole rounded rectangle.
QPainterPath shape(const QRectF& card);
// Device pixels of the picture a preview of this card wants.
QSize thumbnailSize(const QRectF& card, qreal previewHeight, qreal devicePixelRatio);

// Paints the card in `card`; the selection glow spills up to 8 outside it.
void paint(QPainter& painter, const QRectF& card, const Item& item, bool isSelected, qreal previewHeight,
           const ThumbnailCache::Result& picture);

// One line of `text` as a card draws it in `width`: line breaks and tabs as spaces, cut with "…".
QString shownLine(const QString& text, const QFont& font, qreal width);
// The lines a preview of `size` shows for `text`, as drawn: at most `maxLines`, each hard line
// break starting a new one, the last cut with "…" when more text follows.
QStringList shownLines(const QString& text, const QFont& font, const QSizeF& size, int maxLines);
// The font of text and note previews.
QFont previewTextFont();

// The window's backdrop behind the card, so a dragged card looks as it does in place.
void paintDragBackdrop(QPainter& painter, const QRectF& card);

// What dragging the card carries: the item's payload, or an empty one when it has none.
std::unique_ptr<QMimeData> dragData(const Item& item, Library& library);

} // namespace ItemCardPainter

// One item as a card: preview by kind, title row, kind label. The card follows edits of its
// item; it handles no clicks, only dragging out (when interactive).
class ItemCard final : public QWidget
{
    Q_OBJECT

public:
    ItemCard(ItemPtr item, Library& library, bool isSelected, qreal previewHeight, QWidget* parent = nullptr);

    ItemPtr item() const { return m_item; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // The preview's height as drawn now.
    qreal previewHeight() const;
    // The preview takes the height the card is given, up to `maxPreviewHeight`, so the whole
    // card (title row included) shows wherever it is placed.
    void fitPreviewToHeight(qreal maxPreviewHeight);

    // Off: the card takes no pointer input at all (the detail editor's file preview).
    void setInteractive(bool interactive);
    bool isInteractive() const { return m_interactive; }

    void setThumbnailCache(ThumbnailCache* cache);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRectF cardRect() const;

    ItemPtr m_item;
    QPointer<Library> m_library;
    bool m_selected;
    qreal m_previewHeight;
    bool m_fitsHeight = false;
    bool m_interactive = true;
    QPointer<ThumbnailCache> m_thumbnails;
    QPoint m_pressPos;
    bool m_pressed = false;
};
