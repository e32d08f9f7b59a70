#pragma once

#include <vector>

#include <QString>
#include <QUuid>

#include "library/item.h"

class Library;

// The popup's view of the library for searching as the person types: kind and pin of every
// item in library order, in one compact array, so a keystroke sweeps memory once. The folded
// text is the items' own (Item::foldedSearchText), never a second copy. Matching gives exactly
// Item::matches for a folded term.
class PopupSearchIndex final
{
public:
    explicit PopupSearchIndex(const Library& library) : m_library(library) {}

    // One item's stored fields changed.
    void itemChanged(const QUuid& id);
    // The library's membership or order changed.
    void itemsChanged() { m_valid = false; }

    // Builds the index and reads every item's folded text now, folding what is missing, so the
    // next search doesn't pay for it.
    void warm();

    // Library positions of the items the filter admits that match `term` (already trimmed and
    // folded; empty matches all), pinned items first, each group in library order.
    std::vector<quint32> collect(ItemFilter filter, const QString& term);
    // Keeps the positions in `positions` that match `term`; positions stay valid only until the
    // library changes (the caller rebuilds then).
    void narrow(std::vector<quint32>& positions, const QString& term);

private:
    struct Entry
    {
        const Item* item = nullptr;
        QUuid id;               // found by id after a write without touching every item
        Item::SearchText text;  // the item's folded text once read; dropped when it is written
        bool textRead = false;
        ItemKind kind = ItemKind::text;
        bool pinned = false;
    };

    void sync();
    void readText(quint32 position);

    const Library& m_library;
    std::vector<Entry> m_entries; // parallel to Library::items()
    bool m_valid = false;
};
