#pragma once

#include <memory>
#include <vector>

#include <QObject>
#include <QSet>
#include <QString>
#include <QUndoStack>
#include <QUrl>
#include <QUuid>

#include "library/item_search.h"
#include "library/library.h"
#include "library_window/model/library_rules.h"

// The Library window's own state (filter, selection, search) and its operations on the shared
// library. Items always come from the library; the search keeps only the items' places.
class LibraryWindowModel final : public QObject
{
    Q_OBJECT

public:
    explicit LibraryWindowModel(Library& library, QObject* parent = nullptr);

    Library& library() const { return m_library; }

    LibraryFilter filter() const { return m_filter; }
    void setFilter(const LibraryFilter& filter);
    QSet<QUuid> selection() const { return m_selection; }
    void setSelection(const QSet<QUuid>& selection);
    QString search() const { return m_search; }
    void setSearch(const QString& search);

    // Rebuilt on every call, so tag chips follow the items.
    QList<LibraryFilter> chips() const;
    // Items the filter admits and the search matches, pinned first, each group in library order.
    std::vector<ItemPtr> visibleItems() const;
    // The same as library positions, valid until the library changes.
    std::vector<quint32> visiblePositions() const;
    // Keeps the positions whose items match `query` (folded, see LibraryRules::searchQuery):
    // a longer search only narrows a shorter one's result.
    void narrow(std::vector<quint32>& positions, const QString& query) const;
    // The one selected item when exactly one identifier is selected and it still resolves.
    ItemPtr singleSelectedItem() const;

    // A click on a card; `commandHeld` is the Ctrl key here.
    void tap(const QUuid& id, bool commandHeld);
    // Empties the search, keeps a kind chip that admits the item, selects it alone.
    void show(const Item& item);
    ItemPtr add(ItemKind kind);
    // A chosen file becomes an item titled by its name; a file that cannot be loaded adds nothing.
    ItemPtr importFile(const QUrl& file);
    // Deletes the items that still resolve as one undo step; false when none did.
    bool deleteItems(const QSet<QUuid>& ids);
    // Card menu: flip the pin and select the card alone.
    void togglePin(const QUuid& id);
    // Card menu "Delete": the whole selection when the card is in it, else the card alone.
    bool deleteFromMenu(const QUuid& id);

    QUndoStack& undoStack() { return m_undo; }

    // The window's status line: that the library is read-only, or that changes aren't saved;
    // empty when all is well.
    QString storeStatus() const;

Q_SIGNALS:
    void storeStatusChanged();
    void filterChanged();
    void selectionChanged();
    void searchChanged();
    // An undo put these deleted items back.
    void itemsRestored(const QList<QUuid>& ids);

private:
    Library& m_library;
    std::unique_ptr<ItemSearch> m_itemSearch;
    LibraryFilter m_filter = LibraryFilter::all();
    QSet<QUuid> m_selection;
    QString m_search;
    QUndoStack m_undo;
};
