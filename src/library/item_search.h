#pragma once

#include <functional>
#include <vector>

#include <QString>
#include <QUuid>

#include "library/item.h"

class Library;

// The one search over the library's items, for every view that searches as the person types:
// kind and pin of every item in library order, in one compact array, so a keystroke sweeps
// memory once. The folded text is the items' own (Item::foldedSearchText), never a second copy.
// Matching gives exactly Item::matches for a folded term. The owner forwards the library's
// signals, before its views read results.
class ItemSearch final
{
public:
    explicit ItemSearch(const Library& library) : m_library(library) {}

    // A view's own choice of items, tested before the search; null admits every item.
    using Admits = std::function<bool(const Item&)>;

    // The search term as matching wants it: spaces and tabs trimmed (not line breaks), folded.
    static QString foldedTerm(const QString& search);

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
    std::vector<quint32> collect(const Admits& admits, const QString& term);
    // Keeps the positions in `positions` that match `term`; positions stay valid only until the
    // library changes (the caller rebuilds then).
    void narrow(std::vector<quint32>& positions, const QString& term);

private:
    // One item, a few words, so a keystroke sweeps little memory.
    struct Entry
    {
        const Item* item = nullptr;
        // The item's folded text once read: Latin-1 bytes, or for a wide one its place in
        // m_wide. It lies in the item's own copy, which a write drops only after telling us.
        const char* latin1 = nullptr;
        qint32 size = -1; // -1: not read yet
        ItemKind kind = ItemKind::text;
        bool pinned = false;
        bool wide = false;
    };

    void sync();
    template <typename Test>
    std::vector<quint32> collectWhere(Test admitted, const QString& term);
    void readText(quint32 position);

    const Library& m_library;
    std::vector<Entry> m_entries; // parallel to Library::items()
    std::vector<QString> m_wide;  // folded texts beyond Latin-1
    std::vector<char> m_keep;     // narrow's verdicts, one per position
    bool m_valid = false;
};
