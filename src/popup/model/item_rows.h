#pragma once

#include <compare>
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

#include "library/item.h"

// Some of a list's items in a chosen order, read in place: a row is a position in the list, so
// building or dropping 100,000 rows never touches the items' shared counts. Reads as a const
// std::vector<ItemPtr> does. Valid while the list keeps its membership and order; the owner
// rebuilds it when they change.
class ItemRows final
{
public:
    using Positions = std::vector<quint32>;

    ItemRows() = default;
    // `items` must outlive the rows.
    ItemRows(const std::vector<ItemPtr>& items, std::shared_ptr<const Positions> positions)
        : m_items(&items), m_positions(std::move(positions))
    {
    }
    // Every item of `items`, in its order.
    static ItemRows all(const std::vector<ItemPtr>& items);

    size_t size() const { return m_positions ? m_positions->size() : 0; }
    bool empty() const { return size() == 0; }
    const ItemPtr& operator[](size_t row) const { return (*m_items)[(*m_positions)[row]]; }
    const ItemPtr& front() const { return (*this)[0]; }
    const ItemPtr& back() const { return (*this)[size() - 1]; }
    // Null past the end, and where the list has shrunk under rows not yet rebuilt.
    const ItemPtr* at(size_t row) const
    {
        if (row >= size() || (*m_positions)[row] >= m_items->size())
            return nullptr;
        return &(*this)[row];
    }

    // The rows' positions in the list; null for no rows.
    const std::shared_ptr<const Positions>& positions() const { return m_positions; }

    std::vector<ItemPtr> toVector() const { return {begin(), end()}; }

    class const_iterator final
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = ItemPtr;
        using difference_type = std::ptrdiff_t;
        using pointer = const ItemPtr*;
        using reference = const ItemPtr&;

        const_iterator() = default;
        const_iterator(const ItemRows* rows, difference_type row) : m_rows(rows), m_row(row) {}

        reference operator*() const { return (*m_rows)[size_t(m_row)]; }
        pointer operator->() const { return &**this; }
        reference operator[](difference_type n) const { return (*m_rows)[size_t(m_row + n)]; }
        const_iterator& operator++() { ++m_row; return *this; }
        const_iterator operator++(int) { const_iterator old = *this; ++m_row; return old; }
        const_iterator& operator--() { --m_row; return *this; }
        const_iterator operator--(int) { const_iterator old = *this; --m_row; return old; }
        const_iterator& operator+=(difference_type n) { m_row += n; return *this; }
        const_iterator& operator-=(difference_type n) { m_row -= n; return *this; }
        friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
        friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
        friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.m_row - b.m_row; }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.m_row == b.m_row; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.m_row <=> b.m_row; }

    private:
        const ItemRows* m_rows = nullptr;
        difference_type m_row = 0;
    };

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, std::ptrdiff_t(size())}; }

private:
    const std::vector<ItemPtr>* m_items = nullptr;
    std::shared_ptr<const Positions> m_positions;
};
