/*
 * Draws the library's items as a grid of cards on a scroll area and turns pointer input into card
 * signals. Layout is pure arithmetic: the column count comes from the widget width and every cell
 * has the same height. A card's index maps to its cell as index / columns and index % columns, so
 * hit-testing, painting and scrolling all derive from cellRect. The view tracks an anchor item by
 * id, set by each click, press or context menu. Around a model reset and on resize, it uses that
 * anchor, or the first card in view, to keep the person's place. Painting goes through
 * ItemCardDelegate, which asks the thumbnail cache for file previews.
 */
#include "library_window/card_grid_view.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "library/library.h"
#include "library_window/card_grid_accessible.h"
#include "library_window/item_card.h"
#include "library_window/model/library_grid_model.h"
#include "library_window/model/library_rules.h"
#include "library_window/model/thumbnail_cache.h"

namespace {

constexpr qreal kSideMargin = 20;
// Room above the first row for a selected card's glow; the chip row's padding is that much shorter.
constexpr qreal kTopMargin = ItemCardPainter::kGlowReach;
constexpr qreal kBottomMargin = 20;
// The gap between cards both across and down; cellWidth's share and the row step both add it.
constexpr qreal kSpacing = 14;

} // namespace

ItemCardDelegate::ItemCardDelegate(ThumbnailCache& thumbnails, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_thumbnails(thumbnails)
{
}

void ItemCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Draws from the item the grid model holds at the row, not from data roles. Any other model,
    // or a row with no item, paints nothing.
    const auto* model = qobject_cast<const LibraryGridModel*>(index.model());
    const ItemPtr item = model ? model->itemAt(index.row()) : nullptr;
    if (!item)
        return;
    const QRectF card(option.rect);
    const qreal preview = ItemCardPainter::kGridPreviewHeight;
    ThumbnailCache::Result picture;
    if (item->kind() == ItemKind::file) {
        // Only file items get a thumbnail. Its size is asked for in device pixels, taking a ratio
        // of 1 when the painter has no device.
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        picture = m_thumbnails.thumbnail(*item, ItemCardPainter::thumbnailSize(card, preview, dpr));
    }
    ItemCardPainter::paint(*painter, card, *item, option.state.testFlag(QStyle::State_Selected), preview, picture);
}

QSize ItemCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // A fixed hint of 224 wide and the card height rounded up; this view places cards with
    // cellRect and does not read it.
    return QSize(224, int(std::ceil(ItemCardPainter::cardHeight(ItemCardPainter::kGridPreviewHeight))));
}

CardGridView::CardGridView(LibraryGridModel& model, Library& library, ThumbnailCache& thumbnails, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_model(model)
    , m_library(&library)
    , m_delegate(thumbnails)
{
    setFrameShape(QFrame::NoFrame);
    // Cards are chosen by pointer or through their accessibility action: no Tab stop, but a click
    // takes the focus from a text field, so the delete key then acts on the cards.
    setFocusPolicy(Qt::ClickFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // Move events then arrive only while a button is held, which is all the drag start in
    // mouseMoveEvent needs.
    viewport()->setMouseTracking(false);
    verticalScrollBar()->setSingleStep(24);
    verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(255,255,255,70); border-radius: 3px; min-height: 30px;"
        " margin: 2px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));

    // Inserts, removes and resets all change the content height, so each recomputes the scroll
    // range, repaints and tells screen readers the children moved.
    auto relayout = [this] {
        updateScrollRange();
        viewport()->update();
        tellAssistiveTechnology(QAccessible::ObjectReorder);
    };
    // Runs before the reset so the followers are read from the old rows. keepPlace then runs on
    // the new rows, after the relayout.
    connect(&model, &QAbstractItemModel::modelAboutToBeReset, this, &CardGridView::rememberPlace);
    connect(&model, &QAbstractItemModel::modelReset, this, [this, relayout] {
        relayout();
        keepPlace();
    });
    connect(&model, &QAbstractItemModel::rowsInserted, this, relayout);
    connect(&model, &QAbstractItemModel::rowsRemoved, this, relayout);
    // A data change keeps the layout, so a repaint and a selection notice are enough.
    connect(&model, &QAbstractItemModel::dataChanged, this, [this] {
        viewport()->update();
        tellAssistiveTechnology(QAccessible::SelectionWithin);
    });
    connect(&thumbnails, &ThumbnailCache::thumbnailReady, viewport(), qOverload<>(&QWidget::update));
    updateScrollRange();
    CardGridAccessibility::install();
}

void CardGridView::tellAssistiveTechnology(QAccessible::Event change)
{
    // Nothing is built or sent when no assistive tool is listening.
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(this, change);
    QAccessible::updateAccessibility(&event);
}

int CardGridView::columns() const
{
    // Counted from the widget's width, which showing or hiding the scroll bar does not change,
    // unlike the viewport's.
    return LibraryRules::columnCount(width());
}

qreal CardGridView::cellWidth() const
{
    const int n = columns();
    // Whatever width is left after both side margins and the n-1 gaps is shared equally. For
    // example, a 1000-pixel viewport with 4 columns gives (1000 - 40 - 42) / 4 = 229.5. The floor
    // of 10 keeps a narrow window from giving empty cells.
    return std::max<qreal>(10, (viewport()->width() - 2 * kSideMargin - kSpacing * (n - 1)) / n);
}

qreal CardGridView::cellHeight() const
{
    return std::ceil(ItemCardPainter::cardHeight(ItemCardPainter::kGridPreviewHeight));
}

QRectF CardGridView::cellRect(int row) const
{
    const int n = columns();
    // Row-major order: with 4 columns, card 9 sits in grid row 2, column 1.
    const int r = row / n;
    const int c = row % n;
    return QRectF(kSideMargin + c * (cellWidth() + kSpacing), kTopMargin + r * (cellHeight() + kSpacing),
                  cellWidth(), cellHeight());
}

qreal CardGridView::rowTop(int row, int columns) const
{
    // The column count is an argument so resizeEvent can place a card under the old layout as
    // well; max(1, …) guards against a count of 0.
    return kTopMargin + (row / std::max(1, columns)) * (cellHeight() + kSpacing);
}

qreal CardGridView::contentHeight() const
{
    const int count = m_model.rowCount();
    if (count == 0)
        return 0;
    // Ceiling division: 10 cards in 4 columns make 3 grid rows. There is no gap after the last
    // row, only the bottom margin.
    const int rows = (count + columns() - 1) / columns();
    return kTopMargin + rows * cellHeight() + (rows - 1) * kSpacing + kBottomMargin;
}

void CardGridView::updateScrollRange()
{
    const int page = viewport()->height();
    verticalScrollBar()->setPageStep(page);
    // The maximum is the content height minus one page. Content shorter than the viewport gives 0,
    // so there is nothing to scroll.
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(contentHeight())) - page));
}

int CardGridView::rowAt(const QPoint& viewportPos) const
{
    // Adding the scroll value turns viewport coordinates into content coordinates, where cellRect
    // works.
    const QPointF p(viewportPos.x(), viewportPos.y() + verticalScrollBar()->value());
    const int n = columns();
    const qreal stepX = cellWidth() + kSpacing;
    const qreal stepY = cellHeight() + kSpacing;
    if (p.x() < kSideMargin || p.y() < kTopMargin)
        return -1;
    // A point in the gap after a card still rounds down to that card's column and row. The shape
    // test below then rejects it.
    const int c = int((p.x() - kSideMargin) / stepX);
    const int r = int((p.y() - kTopMargin) / stepY);
    // The right margin holds no card.
    if (c >= n)
        return -1;
    const int row = r * n + c;
    if (row >= m_model.rowCount())
        return -1;
    // A point inside the cell but outside the card's own shape hits nothing.
    return ItemCardPainter::shape(cellRect(row)).contains(p) ? row : -1;
}

void CardGridView::scrollToRow(int row)
{
    if (row < 0 || row >= m_model.rowCount())
        return;
    // The anchor moves with it, so a later reflow keeps this card in place.
    setAnchor(row);
    ensureVisible(row);
}

void CardGridView::ensureVisible(int row)
{
    // The glow's reach counts as part of the card, so it is not cut at either edge.
    const QRectF cell = cellRect(row).adjusted(0, -kTopMargin, 0, kTopMargin);
    QScrollBar* bar = verticalScrollBar();
    // A card taller than the viewport, or one above the view, is aligned by its top. One below the
    // view is scrolled just far enough to show its bottom edge.
    if (cell.top() < bar->value() || cell.height() > viewport()->height())
        bar->setValue(int(std::floor(cell.top())));
    else if (cell.bottom() > bar->value() + viewport()->height())
        bar->setValue(int(std::ceil(cell.bottom() - viewport()->height())));
}

void CardGridView::rememberPlace()
{
    // The cards after the anchor, then the row before it: when the anchor goes (deleted,
    // filtered out), the first of them that stays takes its place, so the view keeps where the
    // person was looking through the reflow that follows (the pane closing, say).
    m_followers.clear();
    const int anchor = m_anchor.isNull() ? -1 : m_model.rowOf(m_anchor);
    if (anchor < 0)
        return;
    const int n = columns();
    // With 4 columns and the anchor at card 10, the followers are cards 11 to 21, nearest first,
    // then 9 down to 6.
    const int last = std::min(m_model.rowCount(), anchor + n * 3);
    for (int row = anchor + 1; row < last; ++row)
        if (const ItemPtr item = m_model.itemAt(row))
            m_followers.append(item->id());
    for (int row = anchor - 1; row >= std::max(0, anchor - n); --row)
        if (const ItemPtr item = m_model.itemAt(row))
            m_followers.append(item->id());
}

void CardGridView::keepPlace()
{
    // Taken and cleared each time, so a list never outlives the reset it was made for.
    const QList<QUuid> followers = std::exchange(m_followers, {});
    // Nothing changes when there was no anchor or it survived. If no follower survived either, the
    // old id is kept.
    if (m_anchor.isNull() || m_model.rowOf(m_anchor) >= 0)
        return;
    for (const QUuid& id : followers) {
        if (m_model.rowOf(id) >= 0) {
            m_anchor = id;
            return;
        }
    }
}

void CardGridView::setAnchor(int row)
{
    // A row with no item leaves the anchor as it was.
    if (const ItemPtr item = m_model.itemAt(row))
        m_anchor = item->id();
}

int CardGridView::cardCount() const
{
    return m_model.rowCount();
}

QRect CardGridView::cardViewportRect(int row) const
{
    // The content rect shifted by the scroll value and rounded outward to whole pixels.
    return cellRect(row).translated(0, -verticalScrollBar()->value()).toAlignedRect();
}

bool CardGridView::isCardSelected(int row) const
{
    return m_model.isSelected(row);
}

ItemPtr CardGridView::itemAtRow(int row) const
{
    return m_model.itemAt(row);
}

int CardGridView::rowOfItem(const QUuid& id) const
{
    return m_model.rowOf(id);
}

void CardGridView::pressCard(int row)
{
    if (row < 0 || row >= m_model.rowCount())
        return;
    setAnchor(row);
    // The same signal as a plain click, so an accessibility press selects the card as clicking
    // does.
    Q_EMIT cardClicked(row, Qt::NoModifier);
}

void CardGridView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const int count = m_model.rowCount();
    if (count == 0)
        return;
    const int n = columns();
    const qreal offset = verticalScrollBar()->value();
    const qreal stepY = cellHeight() + kSpacing;
    const QRect dirty = event->rect();
    // Only the rows that meet the dirty area, plus the glow's reach.
    const qreal reach = ItemCardPainter::kGlowReach;
    // The grid rows touching the dirty area, widened by the glow on each side. lastRow may run
    // past the last card; the count check below ends the loop there.
    const int firstRow = std::max(0, int((dirty.top() + offset - kTopMargin - reach) / stepY));
    const int lastRow = int((dirty.bottom() + offset - kTopMargin + reach) / stepY);
    // Painting in content coordinates, so cellRect needs no scroll adjustment.
    painter.translate(0, -offset);
    QStyleOptionViewItem option;
    option.initFrom(viewport());
    for (int r = firstRow; r <= lastRow; ++r) {
        for (int c = 0; c < n; ++c) {
            const int row = r * n + c;
            // In row-major order every later cell is past the end too, so painting stops.
            if (row >= count)
                return;
            const QModelIndex index = m_model.index(row);
            option.rect = cellRect(row).toAlignedRect();
            option.state.setFlag(QStyle::State_Selected, m_model.isSelected(row));
            m_delegate.paint(&painter, option, index);
        }
    }
}

void CardGridView::resizeEvent(QResizeEvent* event)
{
    // The rows' tops depend only on the column count, so where a card sat before the reflow is
    // known without the old geometry. The anchor card keeps its place when it was in view;
    // otherwise the first card in view does, so the person never loses their place.
    QScrollBar* bar = verticalScrollBar();
    // Read before the base class and updateScrollRange see the new size, since setting the range
    // can clamp the value.
    const int before = bar->value();
    // The layout the scroll value still refers to, saved at the end of the last resize.
    const int oldColumns = m_laidOutColumns;
    const int oldHeight = m_laidOutHeight;
    QAbstractScrollArea::resizeEvent(event);
    const int n = columns();

    int kept = -1;
    qreal keptAt = 0;
    const int anchor = m_anchor.isNull() ? -1 : m_model.rowOf(m_anchor);
    if (anchor >= 0) {
        const qreal top = rowTop(anchor, oldColumns) - before;
        // The anchor counts as in view if any part of its cell overlapped the old viewport.
        if (top + cellHeight() > 0 && top < oldHeight) {
            kept = anchor;
            keptAt = top;
        }
    }
    // Without an anchor in view, only a change of column count needs help. The first card of the
    // topmost old grid row keeps its offset: with 4 old columns and the scroll in grid row 5, that
    // is card 20, clamped to the last card.
    if (kept < 0 && n != oldColumns && m_model.rowCount() > 0) {
        const int line = std::max(0, int((before - kTopMargin) / (cellHeight() + kSpacing)));
        kept = std::min(m_model.rowCount() - 1, line * oldColumns);
        keptAt = rowTop(kept, oldColumns) - before;
    }
    updateScrollRange();
    if (kept >= 0) {
        // Puts the kept card's new row top at the same distance from the viewport top as before.
        // The anchor is then shown whole if the reflow pushed part of it out.
        bar->setValue(int(std::round(rowTop(kept, n) - keptAt)));
        if (kept == anchor)
            ensureVisible(anchor);
    }
    m_laidOutColumns = n;
    m_laidOutHeight = viewport()->height();
}

bool CardGridView::viewportEvent(QEvent* event)
{
    // Wheel and resize repaint the whole viewport, not just the exposed strip.
    if (event->type() == QEvent::Wheel || event->type() == QEvent::Resize)
        viewport()->update();
    return QAbstractScrollArea::viewportEvent(event);
}

void CardGridView::mousePressEvent(QMouseEvent* event)
{
    m_dragging = false;
    // Only a left press on a card arms a click or drag. A left press on the background emits
    // backgroundClicked at once.
    m_pressRow = event->button() == Qt::LeftButton ? rowAt(event->position().toPoint()) : -1;
    m_pressPos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && m_pressRow < 0)
        Q_EMIT backgroundClicked();
    event->accept();
}

void CardGridView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressRow < 0 || m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    // Moves shorter than the platform's drag distance leave the press a click.
    if ((event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    m_dragging = true;
    const int row = m_pressRow;
    const ItemPtr item = m_model.itemAt(row);
    // Cleared, with m_dragging set, so the release that ends the drag is not taken for a click.
    m_pressRow = -1;
    if (!item || !m_library)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(ItemCardPainter::dragData(*item, *m_library).release());
    // The card follows the pointer, held where it was grabbed.
    drag->setPixmap(dragPixmap(row));
    // The press point's offset inside the card, so the image stays under the pointer where it was
    // grabbed.
    drag->setHotSpot(m_pressPos - cardViewportRect(row).topLeft());
    // Blocks until the drop ends; only copying is offered.
    drag->exec(Qt::CopyAction);
}

QPixmap CardGridView::dragPixmap(int row) const
{
    const QSize size = cellRect(row).toAlignedRect().size();
    const qreal dpr = devicePixelRatioF();
    // Sized in device pixels and tagged with the ratio, so the drag image is sharp on high-density
    // screens.
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QStyleOptionViewItem option;
    option.initFrom(viewport());
    option.rect = QRect(QPoint(), size);
    option.state.setFlag(QStyle::State_Selected, m_model.isSelected(row));
    ItemCardPainter::paintDragBackdrop(painter, QRectF(option.rect));
    m_delegate.paint(&painter, option, m_model.index(row));
    return pixmap;
}

void CardGridView::mouseReleaseEvent(QMouseEvent* event)
{
    const int row = m_pressRow;
    m_pressRow = -1;
    if (m_dragging || event->button() != Qt::LeftButton || row < 0)
        return;
    // A click counts only when the release lands on the card the press hit; moving off it cancels
    // the click.
    if (rowAt(event->position().toPoint()) == row) {
        setAnchor(row);
        Q_EMIT cardClicked(row, event->modifiers());
    }
}

void CardGridView::contextMenuEvent(QContextMenuEvent* event)
{
    // A right-click on the background does nothing. On a card it also moves the anchor before the
    // menu is asked for.
    const int row = rowAt(event->pos());
    if (row >= 0) {
        setAnchor(row);
        Q_EMIT contextMenuRequested(row, event->globalPos());
    }
}
