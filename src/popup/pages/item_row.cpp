/*
 * Draws one entry of the item list with QPainter for a Qt item view. ItemRowDelegate asks
 * ItemListModel, row by row, for the optional section header, the item and its selected and copied
 * flags. It builds a throwaway ItemRow from these and has it paint into the model's row rect.
 * ItemRow::paint places the trailing mark chosen by trailing() first, then gives the title and
 * subtitle whatever width is left.
 */
#include "popup/pages/item_row.h"

#include <QPainter>
#include <QPainterPath>

#include "library/display_text.h"
#include "popup/pages/item_list_model.h"
#include "ui/look.h"

namespace {

// In pixels: the inset at both row ends, the space between tile and texts, the tile's edge, the
// least gap before the trailing mark, and the gap between the copied check and its word.
constexpr int kHPadding = 10;
constexpr int kSpacing = 12;
constexpr int kTile = 32;
constexpr int kMinGap = 8;
constexpr int kLabelGap = 5;

// Return copies these kinds; note and list get the open hint in trailing().
bool copiesOnActivate(ItemKind kind)
{
    return kind == ItemKind::file || kind == ItemKind::text || kind == ItemKind::link;
}

} // namespace

// Picks one mark by precedence. A copied row shows the check and word even when selected. A
// selected row shows the Return hint. Only an unselected, uncopied pinned item shows the pin. With
// a null item, a selected row falls back to the copy hint.
ItemRow::Trailing ItemRow::trailing() const
{
    Trailing t;
    if (isCopied) {
        t.kind = Trailing::Kind::copied;
        t.text = QStringLiteral("Copied");
        t.symbol = Icon::checkmark;
    } else if (isSelected) {
        t.kind = Trailing::Kind::hint;
        t.text = item && !copiesOnActivate(item->kind()) ? QStringLiteral("Return to open")
                                                          : QStringLiteral("Return to copy");
    } else if (item && item->isPinned()) {
        t.kind = Trailing::Kind::pinned;
        t.symbol = Icon::pinFill;
        t.accessibleText = QStringLiteral("Pinned");
    }
    return t;
}

// A value outside the listed enumerators falls through the switch to the doc glyph.
Icon ItemRow::symbol(ItemKind kind)
{
    switch (kind) {
    case ItemKind::file: return Icon::doc;
    case ItemKind::text: return Icon::textFormat;
    case ItemKind::link: return Icon::link;
    case ItemKind::note: return Icon::noteText;
    case ItemKind::list: return Icon::checklist;
    }
    return Icon::doc;
}

void ItemRow::paint(QPainter& painter, const QRect& rect, qreal copiedProgress) const
{
    // A row without an item paints nothing, not even the selection fill.
    if (!item)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    if (isSelected) {
        QColor fill = Palette::accent();
        fill.setAlphaF(0.88);
        painter.fillPath(Look::roundedPath(QRectF(rect), 14), fill);
    }

    const ItemKind kind = item->kind();
    // For a rect at top 0 and 52 high, center().y() is 25, so the tile spans 9.5 to 41.5.
    const QRectF tile(rect.left() + kHPadding, rect.center().y() + 0.5 - kTile / 2.0, kTile, kTile);
    painter.fillPath(Look::roundedPath(tile, 8), isSelected ? Palette::white(0.2) : Palette::tile());
    Icons::paint(painter, symbol(kind), tile, isSelected ? QColor(Qt::white) : Palette::chipText(), 14);

    // Trailing mark first: the texts take whatever width it leaves.
    const Trailing mark = trailing();
    // QRect::right() is the last pixel column, so adding 1 gives the outer edge: for left 0 and
    // width 300 this is 290. With no mark, trailingLeft stays here.
    const int right = rect.right() + 1 - kHPadding;
    int trailingLeft = right;
    switch (mark.kind) {
    case Trailing::Kind::copied: {
        const QFont font = Look::font(12, QFont::DemiBold);
        const QFontMetrics fm(font);
        const int textWidth = fm.horizontalAdvance(mark.text);
        const int iconWidth = 12;
        const int width = iconWidth + kLabelGap + textWidth;
        trailingLeft = right - width;
        const QRectF box(trailingLeft, rect.top(), width, rect.height());
        painter.save();
        // Clamped so opacity and scale stay in range. Scale grows from 0.8 at 0 to 1.0 at 1 about
        // the box's centre, so the mark grows in place.
        const qreal p = qBound(0.0, copiedProgress, 1.0);
        painter.setOpacity(p);
        const qreal scale = 0.8 + 0.2 * p;
        painter.translate(box.center());
        painter.scale(scale, scale);
        painter.translate(-box.center());
        Icons::paint(painter, *mark.symbol, QRectF(box.left(), box.top(), iconWidth, box.height()), Qt::white, 12,
                     true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(box.left() + iconWidth + kLabelGap, box.top(), textWidth + 1, box.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, mark.text);
        painter.restore();
        break;
    }
    case Trailing::Kind::hint: {
        const QFont font = Look::font(12, QFont::Medium);
        const int width = QFontMetrics(font).horizontalAdvance(mark.text);
        trailingLeft = right - width;
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(trailingLeft, rect.top(), width + 1, rect.height()), Qt::AlignVCenter | Qt::AlignLeft,
                         mark.text);
        break;
    }
    case Trailing::Kind::pinned: {
        const int width = 12;
        trailingLeft = right - width;
        Icons::paint(painter, *mark.symbol, QRectF(trailingLeft, rect.top(), width, rect.height()),
                     Palette::secondaryText(), 11);
        break;
    }
    case Trailing::Kind::none: break;
    }

    // Texts start 12 past the tile and stop 8 before the mark, never below 0 wide. With rect left
    // 0 and width 300, textLeft is 54. A 100 px hint puts trailingLeft at 190 and leaves 128; no
    // mark leaves 228.
    const int textLeft = int(tile.right()) + kSpacing;
    const int textWidth = qMax(0, trailingLeft - kMinGap - textLeft);
    const QFont titleFont = Look::font(14, isSelected ? QFont::DemiBold : QFont::Medium);
    const QFont subtitleFont = Look::font(12);
    const QFontMetrics tm(titleFont);
    const QFontMetrics sm(subtitleFont);
    const int block = tm.height() + 2 + sm.height();
    // Centres title, 2 px gap and subtitle as one block.
    const int top = rect.top() + (rect.height() - block) / 2;
    // Only the first line of a long text can show; eliding the rest would cost time per paint.
    auto oneLine = [](const QString& text) { return text.left(512).section(u'\n', 0, 0); };

    painter.setFont(titleFont);
    painter.setPen(isSelected ? QColor(Qt::white) : Palette::primaryText());
    painter.drawText(QRect(textLeft, top, textWidth, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     tm.elidedText(DisplayText::line(oneLine(item->displayTitle())), Qt::ElideRight, textWidth));
    painter.setFont(subtitleFont);
    painter.setPen(isSelected ? Palette::white(0.9) : Palette::secondaryText());
    painter.drawText(QRect(textLeft, top + tm.height() + 2, textWidth, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     sm.elidedText(DisplayText::line(oneLine(item->subtitle())), Qt::ElideRight, textWidth));
    painter.restore();
}

// Holds a reference, so the model must outlive the delegate.
ItemRowDelegate::ItemRowDelegate(ItemListModel& model, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
{
}

void ItemRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int row = index.row();
    if (const auto header = m_model.sectionHeader(row))
        paintSectionHeader(*painter, m_model.headerRect(option.rect, row), *header);
    // Only the copied row gets the animated progress; others pass 1.0, which only the copied mark
    // reads.
    ItemRow r{m_model.item(row), m_model.isSelected(row), m_model.isCopied(row)};
    r.paint(*painter, m_model.rowRect(option.rect, row), r.isCopied ? m_copiedProgress : 1.0);
}

QSize ItemRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Width follows the view; each row's height comes from the model.
    return QSize(option.rect.width(), m_model.entryHeight(index.row()));
}

void ItemRowDelegate::paintSectionHeader(QPainter& painter, const QRect& rect, const QString& title)
{
    painter.save();
    QFont font = Look::font(11, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    painter.setFont(font);
    painter.setPen(Palette::secondaryText());
    // Same insets as the shared section header: 8 at the sides and on top, 4 below.
    painter.drawText(rect.adjusted(8, 8, -8, -4), Qt::AlignLeft | Qt::AlignVCenter, title.toUpper());
    painter.restore();
}
