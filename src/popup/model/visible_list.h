#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <QString>
#include <QUuid>

#include "library/item.h"
#include "popup/model/item_rows.h"

class ItemSearch;
class Library;

// The popup's rows for a search and a kind filter: pinned matches first, then the rest, each in
// library order. The result is kept until the search, the filter or the library changes; while
// the search only grows, the next one narrows an earlier result instead of scanning every item.
// The owner forwards the library's signals before anything reads rows again.
class VisibleList final
{
public:
    explicit VisibleList(const Library& library);
    ~VisibleList();
    VisibleList(const VisibleList&) = delete;
    VisibleList& operator=(const VisibleList&) = delete;

    // Reads every item's search text now, so the first search after start doesn't.
    void warm();
    // The library's membership or order changed.
    void itemsChanged();
    // One item's stored fields changed.
    void itemChanged(const QUuid& id);

    // `search` as typed. The reference stays the current rows until the next call.
    const ItemRows& rows(ItemFilter filter, const QString& search);

private:
    using Earlier = std::pair<QString, std::shared_ptr<const ItemRows::Positions>>;
    void forget();

    const Library& m_library;
    std::unique_ptr<ItemSearch> m_search;
    ItemRows m_rows;
    // Earlier results under the same filter and library state, so deleting characters or
    // retyping does not scan the whole library again. They share their positions with m_rows.
    std::vector<Earlier> m_earlier;
    bool m_valid = false;
    QString m_term; // the folded search term m_rows was made for
    ItemFilter m_filter = ItemFilter::all;
};
