/*
 * Supplies the list page's rows, either read in place from the popup model's visible items and
 * reloaded on its signal, or from an owned vector passed to setItems, which detaches from the
 * model. Each reset records the row count and the rows that start a section, then emits
 * layoutReloaded. Entry heights and the header and row rectangles inside an entry follow from
 * those section rows and the layout constants. Selection and copy state come from the popup model,
 * so they read false once detached.
 */
#include "popup/pages/item_list_model.h"

#include <algorithm>

#include "popup/model/popup_model.h"

ItemListModel::ItemListModel(PopupModel& model, QObject* parent)
    : QAbstractListModel(parent)
    , m_model(&model)
{
    connect(&model, &PopupModel::visibleItemsChanged, this, &ItemListModel::reload);
    reload();
}

ItemListModel::ItemListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int ItemListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : m_count;
}

QVariant ItemListModel::data(const QModelIndex& index, int role) const
{
    const ItemPtr it = item(index.row());
    if (!it)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return it->displayTitle();
    case Qt::AccessibleDescriptionRole:
        return it->isPinned() ? QStringLiteral("Pinned") : QString();
    case Qt::SizeHintRole: return QSize(0, entryHeight(index.row()));
    default: return {};
    }
}

void ItemListModel::setItems(std::vector<ItemPtr> items)
{
    // Cleared first, so a later visibleItemsChanged reaches reload but changes nothing.
    m_model = nullptr;
    beginResetModel();
    m_ownItems = std::move(items);
    m_own = ItemRows::all(m_ownItems);
    m_source = &m_own;
    m_count = int(m_own.size());
    computeHeaders();
    endResetModel();
    Q_EMIT layoutReloaded();
}

void ItemListModel::reload()
{
    if (m_model)
        reset(&m_model->visibleItems());
}

void ItemListModel::reset(const ItemRows* source)
{
    beginResetModel();
    m_source = source;
    m_count = int(source->size());
    computeHeaders();
    endResetModel();
    Q_EMIT layoutReloaded();
}

ItemPtr ItemListModel::item(int row) const
{
    // Rows are bounded by the count taken at the last reset, not by the source's current size.
    if (!m_source || row < 0 || row >= m_count)
        return nullptr;
    const ItemPtr* item = m_source->at(size_t(row));
    return item ? *item : nullptr;
}

int ItemListModel::rowOf(const QUuid& id) const
{
    for (int row = 0; row < m_count; ++row)
        if (const ItemPtr* item = m_source->at(size_t(row)); item && (*item)->id() == id)
            return row;
    return -1;
}

void ItemListModel::computeHeaders()
{
    // Pinned items come first, so there are at most two sections; finding where the pinned run
    // ends takes a binary search instead of a look at every item.
    m_headerRows.clear();
    if (m_count == 0)
        return;
    const auto begin = m_source->begin();
    const auto end = begin + m_count;
    // Needs pinned items first. Example: 3 pinned of 10 gives header rows {0, 3}; all pinned or
    // none pinned gives only {0}.
    const auto firstUnpinned = std::partition_point(begin, end, [](const ItemPtr& i) { return i->isPinned(); });
    m_headerRows.push_back(0);
    if (firstUnpinned != begin && firstUnpinned != end)
        m_headerRows.push_back(int(firstUnpinned - begin));
}

bool ItemListModel::hasHeader(int row) const
{
    return std::binary_search(m_headerRows.begin(), m_headerRows.end(), row);
}

std::optional<QString> ItemListModel::sectionHeader(int row) const
{
    if (!hasHeader(row))
        return std::nullopt;
    const ItemPtr it = item(row);
    // Row 0's header depends on whether its item is pinned; a second header always starts the
    // unpinned run, so it reads "Recent".
    return it && it->isPinned() ? QStringLiteral("Pinned") : QStringLiteral("Recent");
}

int ItemListModel::entryHeight(int row) const
{
    const bool last = row == m_count - 1;
    // Example: a middle row with no header is 52 + 2 = 54; row 0 with a header in a longer list is
    // 8 + 26 + 2 + 52 + 2 = 90; a one-row list adds 8 at the bottom instead of 2, giving 96.
    return (row == 0 ? kPadding : 0) + (hasHeader(row) ? kHeaderHeight + kSpacing : 0) + kRowHeight
           + (last ? kPadding : kSpacing);
}

QRect ItemListModel::headerRect(const QRect& entryRect, int row) const
{
    if (!hasHeader(row))
        return {};
    const int top = entryRect.top() + (row == 0 ? kPadding : 0);
    return QRect(entryRect.left() + kPadding, top, entryRect.width() - 2 * kPadding, kHeaderHeight);
}

QRect ItemListModel::rowRect(const QRect& entryRect, int row) const
{
    // Matches entryHeight's top part, so the row sits below the list padding and any header.
    int top = entryRect.top() + (row == 0 ? kPadding : 0);
    if (hasHeader(row))
        top += kHeaderHeight + kSpacing;
    return QRect(entryRect.left() + kPadding, top, entryRect.width() - 2 * kPadding, kRowHeight);
}

bool ItemListModel::isSelected(int row) const
{
    const ItemPtr it = item(row);
    return it && m_model && m_model->selectedID() == it->id();
}

bool ItemListModel::isCopied(int row) const
{
    const ItemPtr it = item(row);
    return it && m_model && m_model->copiedID() == it->id();
}
