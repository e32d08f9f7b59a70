#include "popup/model/visible_list.h"

#include "library/item_search.h"
#include "library/library.h"

VisibleList::VisibleList(const Library& library)
    : m_library(library), m_search(std::make_unique<ItemSearch>(library))
{
}

VisibleList::~VisibleList() = default;

void VisibleList::warm()
{
    m_search->warm();
}

void VisibleList::itemsChanged()
{
    m_search->itemsChanged();
    forget();
}

void VisibleList::itemChanged(const QUuid& id)
{
    m_search->itemChanged(id);
    forget();
}

void VisibleList::forget()
{
    m_valid = false;
    m_earlier.clear();
}

const ItemRows& VisibleList::rows(ItemFilter filter, const QString& search)
{
    constexpr size_t kEarlierLimit = 24;
    const QString term = ItemSearch::foldedTerm(search);
    if (m_valid && m_filter == filter && term == m_term)
        return m_rows;
    if (!m_valid || m_filter != filter)
        m_earlier.clear();

    // Start from the narrowest earlier result whose search the new one contains: every field that
    // contains the new text contains the old one, so only its rows can remain, in the same order.
    const Earlier* base = nullptr;
    for (const Earlier& entry : m_earlier) {
        if (term.contains(entry.first) && (!base || entry.first.size() > base->first.size()))
            base = &entry;
    }
    std::shared_ptr<const ItemRows::Positions> positions;
    if (base && base->first == term) {
        positions = base->second;
    } else if (base) {
        auto narrowed = std::make_shared<ItemRows::Positions>(*base->second);
        m_search->narrow(*narrowed, term);
        positions = std::move(narrowed);
    } else {
        positions = std::make_shared<const ItemRows::Positions>(m_search->collect(filter, term));
    }

    m_rows = ItemRows(m_library.items(), positions);
    m_term = term;
    m_filter = filter;
    m_valid = true;

    if (!base || base->first != term) {
        if (m_earlier.size() >= kEarlierLimit)
            m_earlier.erase(m_earlier.begin() + 1); // the first is the widest base
        m_earlier.emplace_back(term, std::move(positions));
    }
    return m_rows;
}
