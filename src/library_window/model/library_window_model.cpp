/*
 * Holds the Library window's filter, selection and search, each setter emitting its signal only on
 * a real change, and runs additions, imports, pins and deletions against the shared library. An
 * ItemSearch built over that library answers the visible-position queries and is told of every
 * library change by the constructor's connections. Deleting pushes an undo step holding the
 * library's snapshots; its undo restores them and reports the ids that came back through
 * itemsRestored.
 */
#include "library_window/model/library_window_model.h"

#include <QPointer>
#include <QUndoCommand>

namespace {

// Deleted items come back all at once; there is deliberately no redo.
class DeleteItemsCommand final : public QUndoCommand
{
public:
    // The step's text follows the snapshot count: "Delete Item" for one, "Delete Items" otherwise.
    DeleteItemsCommand(LibraryWindowModel& window, Library& library, std::vector<Library::Snapshot> snapshots)
        : QUndoCommand(LibraryRules::deleteActionName(static_cast<qsizetype>(snapshots.size())))
        , m_window(&window)
        , m_library(&library)
        , m_snapshots(std::move(snapshots))
    {
    }

    void undo() override
    {
        // If the library is gone, nothing is restored and nothing is reported.
        if (m_library) {
            QList<QUuid> restored;
            for (const Library::Snapshot& snapshot : m_snapshots) {
                m_library->restore(snapshot);
                // Only ids that resolve after restore are reported.
                if (m_library->item(snapshot.id))
                    restored.append(snapshot.id);
            }
            if (m_window && !restored.isEmpty())
                Q_EMIT m_window->itemsRestored(restored);
        }
        // An obsolete command leaves the stack after undo, so there is nothing to redo.
        setObsolete(true);
    }

    void redo() override {} // the deletion already happened when the step was pushed

private:
    QPointer<LibraryWindowModel> m_window;
    QPointer<Library> m_library;
    std::vector<Library::Snapshot> m_snapshots;
};

} // namespace

LibraryWindowModel::LibraryWindowModel(Library& library, QObject* parent)
    : QObject(parent)
    , m_library(library)
    , m_itemSearch(std::make_unique<ItemSearch>(library))
{
    connect(&m_library, &Library::saveStateChanged, this, &LibraryWindowModel::storeStatusChanged);
    // Connected ahead of any view of this model, so results are never read from a stale index.
    connect(&library, &Library::itemsChanged, this, [this] { m_itemSearch->itemsChanged(); });
    connect(&library, &Library::itemChanged, this, [this](const QUuid& id) { m_itemSearch->itemChanged(id); });
}

QString LibraryWindowModel::storeStatus() const
{
    // Read-only takes precedence over any save error.
    if (m_library.isReadOnly())
        return LibraryError(LibraryError::Kind::readOnly).description();
    return m_library.saveError();
}

void LibraryWindowModel::setFilter(const LibraryFilter& filter)
{
    // Equal values emit nothing, so a repeated set triggers no refresh.
    if (m_filter == filter)
        return;
    m_filter = filter;
    Q_EMIT filterChanged();
}

void LibraryWindowModel::setSelection(const QSet<QUuid>& selection)
{
    if (m_selection == selection)
        return;
    m_selection = selection;
    Q_EMIT selectionChanged();
}

void LibraryWindowModel::setSearch(const QString& search)
{
    if (m_search == search)
        return;
    m_search = search;
    Q_EMIT searchChanged();
}

QList<LibraryFilter> LibraryWindowModel::chips() const
{
    return LibraryRules::chipList(m_library.allTags());
}

std::vector<ItemPtr> LibraryWindowModel::visibleItems() const
{
    const std::vector<ItemPtr>& items = m_library.items();
    std::vector<ItemPtr> visible;
    const std::vector<quint32> positions = visiblePositions();
    visible.reserve(positions.size());
    for (quint32 position : positions)
        visible.push_back(items[position]);
    return visible;
}

std::vector<quint32> LibraryWindowModel::visiblePositions() const
{
    ItemSearch::Admits admits;
    // For All no predicate is passed, so only the search decides.
    if (m_filter.filterCase() != LibraryFilter::Case::all)
        admits = [filter = m_filter](const Item& item) { return filter.admits(item); };
    return m_itemSearch->collect(admits, LibraryRules::searchQuery(m_search));
}

void LibraryWindowModel::narrow(std::vector<quint32>& positions, const QString& query) const
{
    m_itemSearch->narrow(positions, query);
}

ItemPtr LibraryWindowModel::singleSelectedItem() const
{
    // Zero or several selected give null, as does a selected id that no longer resolves.
    if (m_selection.size() != 1)
        return nullptr;
    return m_library.item(*m_selection.begin());
}

void LibraryWindowModel::tap(const QUuid& id, bool commandHeld)
{
    setSelection(LibraryRules::tap(m_selection, id, commandHeld));
}

void LibraryWindowModel::show(const Item& item)
{
    setSearch(QString());
    // A kind chip survives only if it admits the item; pinned and tag chips always fall back to
    // All. Example: a new note added under the Notes chip stays under Notes.
    const bool keepKind = m_filter.filterCase() == LibraryFilter::Case::kind
                          && includes(m_filter.kindFilter(), item.kind());
    if (!keepKind)
        setFilter(LibraryFilter::all());
    setSelection({item.id()});
}

ItemPtr LibraryWindowModel::add(ItemKind kind)
{
    ItemPtr item;
    // Only LibraryError is caught and yields null; other exceptions propagate.
    try {
        item = m_library.add(kind, LibraryRules::newItemTitle(kind), LibraryRules::newItemContent(kind));
    } catch (const LibraryError&) {
        return nullptr;
    }
    // A null item without an exception leaves search, filter and selection untouched.
    if (item)
        show(*item);
    return item;
}

ItemPtr LibraryWindowModel::importFile(const QUrl& file)
{
    ItemPtr item;
    try {
        item = m_library.addFile(file, LibraryRules::importTitle(file));
    } catch (const LibraryError&) {
        // A folder, an unreadable or an oversized file: nothing is added and nothing is said.
        return nullptr;
    }
    if (item)
        show(*item);
    return item;
}

bool LibraryWindowModel::deleteItems(const QSet<QUuid>& ids)
{
    std::vector<ItemPtr> resolved;
    for (const QUuid& id : ids) {
        // Ids that no longer resolve are skipped silently.
        if (ItemPtr item = m_library.item(id))
            resolved.push_back(std::move(item));
    }
    if (resolved.empty())
        return false;

    // Delete before emptying the selection: the detail editor that goes away with the selection
    // must already see its item as deleted, so it neither restores nor saves it.
    std::vector<Library::Snapshot> snapshots;
    snapshots.reserve(resolved.size());
    for (const ItemPtr& item : resolved) {
        Library::Snapshot snapshot = m_library.deleteItem(*item);
        if (item->isDeleted()) // a read-only library refuses
            snapshots.push_back(std::move(snapshot));
    }
    // When every delete was refused, the selection stays and no undo step is pushed.
    if (snapshots.empty())
        return false;
    setSelection({});

    // QUndoStack::push calls redo, which does nothing here because the items are already deleted.
    m_undo.push(new DeleteItemsCommand(*this, m_library, std::move(snapshots)));
    return true;
}

void LibraryWindowModel::togglePin(const QUuid& id)
{
    ItemPtr item = m_library.item(id);
    if (!item)
        return;
    m_library.togglePin(*item);
    // Selects the card alone even if it was part of a larger selection.
    setSelection({id});
}

bool LibraryWindowModel::deleteFromMenu(const QUuid& id)
{
    // Example: with A and B selected, "Delete" on A removes both; on an unselected C it removes
    // only C.
    return deleteItems(m_selection.contains(id) ? m_selection : QSet<QUuid>{id});
}
