/*
 * Keeps the grid's rows as item pointers plus their library positions, rebuilt by refresh from the
 * window model's filter and search. Filter and search changes refresh at once. Library changes
 * mark the rows stale and queue one refresh for the next event-loop turn, so a burst of
 * itemChanged signals costs one refilter. Selection changes move no rows and only re-announce
 * SelectedRole. refresh either narrows the previous positions or asks the window for all visible
 * ones, and resets the model only when the resulting item list differs.
 */
#include "library_window/model/library_grid_model.h"

#include "library/library.h"
#include "library_window/model/library_window_model.h"

LibraryGridModel::LibraryGridModel(LibraryWindowModel& window, QObject* parent)
    : QAbstractListModel(parent)
    , m_window(window)
{
    connect(&window, &LibraryWindowModel::filterChanged, this, &LibraryGridModel::refresh);
    connect(&window, &LibraryWindowModel::searchChanged, this, &LibraryGridModel::refresh);
    // The selection lives in the window model, so every row's SelectedRole is announced again
    // instead of rebuilding rows.
    connect(&window, &LibraryWindowModel::selectionChanged, this, [this] {
        if (!m_items.empty())
            Q_EMIT dataChanged(index(0), index(rowCount() - 1), {SelectedRole});
    });
    // A keystroke in the detail editor writes a field and saves: coalesce into one refilter.
    connect(&window.library(), &Library::itemsChanged, this, &LibraryGridModel::libraryChanged);
    connect(&window.library(), &Library::itemChanged, this, &LibraryGridModel::libraryChanged);
    refresh();
}

int LibraryGridModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: any valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

QVariant LibraryGridModel::data(const QModelIndex& index, int role) const
{
    const ItemPtr item = itemAt(index.row());
    if (!item || index.parent().isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return item->displayTitle();
    case IdRole:
        return item->id();
    case SelectedRole:
        return m_window.selection().contains(item->id());
    default:
        return {};
    }
}

ItemPtr LibraryGridModel::itemAt(int row) const
{
    // Out-of-range rows, including the -1 that rowOf returns for an unshown id, give null instead
    // of indexing the vector.
    if (row < 0 || row >= rowCount())
        return nullptr;
    return m_items[static_cast<size_t>(row)];
}

int LibraryGridModel::rowOf(const QUuid& id) const
{
    // Linear scan over the shown items; -1 when the id is not among them.
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->id() == id)
            return static_cast<int>(i);
    }
    return -1;
}

bool LibraryGridModel::isSelected(int row) const
{
    const ItemPtr item = itemAt(row);
    return item && m_window.selection().contains(item->id());
}

void LibraryGridModel::refresh()
{
    // Cleared first, so a queued refresh that runs after this direct call finds the flag false and
    // skips.
    m_refreshPending = false;
    const QString query = LibraryRules::searchQuery(m_window.search());
    // Typing on: every match of the longer query was a match of the shorter one, so only the
    // shown cards need testing, and their order (pinned first) carries over.
    const bool narrowing = m_rowsCurrent && m_filter == m_window.filter() && !m_query.isEmpty()
                           && query.contains(m_query) && !query.contains(QChar(0));
    std::vector<quint32> positions;
    if (narrowing) {
        positions = m_positions;
        m_window.narrow(positions, query);
    } else {
        positions = m_window.visiblePositions();
    }
    const std::vector<ItemPtr>& items = m_window.library().items();
    std::vector<ItemPtr> next;
    next.reserve(positions.size());
    // Positions index the library's current items vector, which is valid here because they were
    // just computed from it.
    for (quint32 position : positions)
        next.push_back(items[position]);
    m_positions = std::move(positions);
    m_query = query;
    m_filter = m_window.filter();
    m_rowsCurrent = true;
    // Comparing pointers: an identical list avoids a model reset.
    if (next == m_items) {
        // Same cards in the same places: only their contents may have changed.
        if (!m_items.empty())
            Q_EMIT dataChanged(index(0), index(rowCount() - 1));
        return;
    }
    // Any other difference resets the whole model rather than computing row moves.
    beginResetModel();
    m_items = std::move(next);
    endResetModel();
}

void LibraryGridModel::libraryChanged()
{
    // The stored positions may no longer match the library's vector, so the next refresh must not
    // narrow.
    m_rowsCurrent = false;
    scheduleRefresh();
}

void LibraryGridModel::scheduleRefresh()
{
    // At most one queued refresh per event-loop turn.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QMetaObject::invokeMethod(this, [this] {
        if (m_refreshPending)
            refresh();
    }, Qt::QueuedConnection);
}
