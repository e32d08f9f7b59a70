#include "library_window/card_grid_view.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "library/library.h"
#include "library_window/item_card.h"
#include "library_window/model/library_grid_model.h"
#include "library_window/model/library_rules.h"
#include "library_window/model/thumbnail_cache.h"

namespace {

constexpr qreal kSideMargin = 20;
constexpr qreal kBottomMargin = 20;
constexpr qreal kSpacing = 14;

} // namespace

ItemCardDelegate::ItemCardDelegate(ThumbnailCache& thumbnails, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_thumbnails(thumbnails)
{
}

void ItemCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const LibraryGridModel*>(index.model());
    const ItemPtr item = model ? model->itemAt(index.row()) : nullptr;
    if (!item)
        return;
    const QRectF card(option.rect);
    const qreal preview = ItemCardPainter::kGridPreviewHeight;
    ThumbnailCache::Result picture;
    if (item->kind() == ItemKind::file) {
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        picture = m_thumbnails.thumbnail(*item, ItemCardPainter::thumbnailSize(card, preview, dpr));
    }
    ItemCardPainter::paint(*painter, card, *item, option.state.testFlag(QStyle::State_Selected), preview, picture);
}

QSize ItemCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(224, int(std::ceil(ItemCardPainter::cardHeight(ItemCardPainter::kGridPreviewHeight))));
}

CardGridView::CardGridView(LibraryGridModel& model, Library& library, ThumbnailCache& thumbnails, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_model(model)
    , m_library(&library)
    , m_delegate(thumbnails)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    viewport()->setMouseTracking(false);
    verticalScrollBar()->setSingleStep(24);
    verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(255,255,255,70); border-radius: 3px; min-height: 30px;"
        " margin: 2px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));

    auto relayout = [this] {
        updateScrollRange();
        viewport()->update();
    };
    connect(&model, &QAbstractItemModel::modelReset, this, relayout);
    connect(&model, &QAbstractItemModel::rowsInserted, this, relayout);
    connect(&model, &QAbstractItemModel::rowsRemoved, this, relayout);
    connect(&model, &QAbstractItemModel::dataChanged, viewport(), qOverload<>(&QWidget::update));
    connect(&thumbnails, &ThumbnailCache::thumbnailReady, viewport(), qOverload<>(&QWidget::update));
    updateScrollRange();
}

int CardGridView::columns() const
{
    return LibraryRules::columnCount(width());
}

qreal CardGridView::cellWidth() const
{
    const int n = columns();
    return std::max<qreal>(10, (viewport()->width() - 2 * kSideMargin - kSpacing * (n - 1)) / n);
}

qreal CardGridView::cellHeight() const
{
    return std::ceil(ItemCardPainter::cardHeight(ItemCardPainter::kGridPreviewHeight));
}

QRectF CardGridView::cellRect(int row) const
{
    const int n = columns();
    const int r = row / n;
    const int c = row % n;
    return QRectF(kSideMargin + c * (cellWidth() + kSpacing), r * (cellHeight() + kSpacing), cellWidth(),
                  cellHeight());
}

qreal CardGridView::contentHeight() const
{
    const int count = m_model.rowCount();
    if (count == 0)
        return 0;
    const int rows = (count + columns() - 1) / columns();
    return rows * cellHeight() + (rows - 1) * kSpacing + kBottomMargin;
}

void CardGridView::updateScrollRange()
{
    const int page = viewport()->height();
    verticalScrollBar()->setPageStep(page);
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(contentHeight())) - page));
}

int CardGridView::rowAt(const QPoint& viewportPos) const
{
    const QPointF p(viewportPos.x(), viewportPos.y() + verticalScrollBar()->value());
    const int n = columns();
    const qreal stepX = cellWidth() + kSpacing;
    const qreal stepY = cellHeight() + kSpacing;
    if (p.x() < kSideMargin || p.y() < 0)
        return -1;
    const int c = int((p.x() - kSideMargin) / stepX);
    const int r = int(p.y() / stepY);
    if (c >= n)
        return -1;
    const int row = r * n + c;
    if (row >= m_model.rowCount())
        return -1;
    return ItemCardPainter::shape(cellRect(row)).contains(p) ? row : -1;
}

void CardGridView::scrollToRow(int row)
{
    if (row < 0 || row >= m_model.rowCount())
        return;
    const QRectF cell = cellRect(row);
    QScrollBar* bar = verticalScrollBar();
    if (cell.top() < bar->value())
        bar->setValue(int(cell.top()));
    else if (cell.bottom() > bar->value() + viewport()->height())
        bar->setValue(int(std::ceil(cell.bottom() - viewport()->height() + kSpacing)));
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
    const int firstRow = std::max(0, int((dirty.top() + offset - 8) / stepY));
    const int lastRow = int((dirty.bottom() + offset + 8) / stepY);
    painter.translate(0, -offset);
    QStyleOptionViewItem option;
    option.initFrom(viewport());
    for (int r = firstRow; r <= lastRow; ++r) {
        for (int c = 0; c < n; ++c) {
            const int row = r * n + c;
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
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

bool CardGridView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Wheel || event->type() == QEvent::Resize)
        viewport()->update();
    return QAbstractScrollArea::viewportEvent(event);
}

void CardGridView::mousePressEvent(QMouseEvent* event)
{
    m_dragging = false;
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
    if ((event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    m_dragging = true;
    const ItemPtr item = m_model.itemAt(m_pressRow);
    m_pressRow = -1;
    if (!item || !m_library)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(ItemCardPainter::dragData(*item, *m_library).release());
    drag->exec(Qt::CopyAction);
}

void CardGridView::mouseReleaseEvent(QMouseEvent* event)
{
    const int row = m_pressRow;
    m_pressRow = -1;
    if (m_dragging || event->button() != Qt::LeftButton || row < 0)
        return;
    if (rowAt(event->position().toPoint()) == row)
        Q_EMIT cardClicked(row, event->modifiers());
}

void CardGridView::contextMenuEvent(QContextMenuEvent* event)
{
    const int row = rowAt(event->pos());
    if (row >= 0)
        Q_EMIT contextMenuRequested(row, event->globalPos());
}
