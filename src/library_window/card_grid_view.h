#pragma once

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QUuid>

#include "library/item.h"

class Library;
class LibraryGridModel;
class ThumbnailCache;

// Paints a grid cell as an item card; image previews come from the thumbnail cache.
class ItemCardDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    ItemCardDelegate(ThumbnailCache& thumbnails, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    ThumbnailCache& m_thumbnails;
};

// The Library's card grid: n flexible columns for the width, built lazily: only the rows in view
// are painted, so the number of items does not matter. Clicks, menus and drags are reported;
// the window decides what they do.
class CardGridView final : public QAbstractScrollArea
{
    Q_OBJECT

public:
    CardGridView(LibraryGridModel& model, Library& library, ThumbnailCache& thumbnails, QWidget* parent = nullptr);

    // Geometry of the grid for the current width.
    int columns() const;
    qreal cellWidth() const;
    qreal cellHeight() const;
    QRectF cellRect(int row) const; // in content coordinates
    // The row whose card lies under `viewportPos`, or -1.
    int rowAt(const QPoint& viewportPos) const;
    // Scrolls so that `row` is in view; that card then stays in view while the grid reflows.
    void scrollToRow(int row);

    int cardCount() const;
    // A card's rectangle in viewport coordinates.
    QRect cardViewportRect(int row) const;
    bool isCardSelected(int row) const;
    ItemPtr itemAtRow(int row) const;
    int rowOfItem(const QUuid& id) const;
    // A plain click on the card, as the accessibility "press" action makes it.
    void pressCard(int row);
    // The card kept in view when the columns change: the last one clicked or revealed.
    QUuid anchorItem() const { return m_anchor; }

Q_SIGNALS:
    void cardClicked(int row, Qt::KeyboardModifiers modifiers);
    void backgroundClicked();
    void contextMenuRequested(int row, const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void updateScrollRange();
    qreal contentHeight() const;
    // Top of `row` in content coordinates with `columns` columns.
    qreal rowTop(int row, int columns) const;
    // The least scrolling that shows the whole card (as much as fits).
    void ensureVisible(int row);
    void setAnchor(int row);
    void rememberPlace();
    void keepPlace();
    QPixmap dragPixmap(int row) const;
    void tellAssistiveTechnology(QAccessible::Event change);

    LibraryGridModel& m_model;
    QPointer<Library> m_library;
    ItemCardDelegate m_delegate;
    int m_pressRow = -1;
    QPoint m_pressPos;
    bool m_dragging = false;
    QUuid m_anchor;
    QList<QUuid> m_followers; // see rememberPlace()
    // The layout the scroll position was last valid for.
    int m_laidOutColumns = 1;
    int m_laidOutHeight = 0;
};
