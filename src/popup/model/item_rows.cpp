/*
 * Builds rows covering every item by filling the positions 0, 1, 2, … up to the list's size.
 */
#include "popup/model/item_rows.h"

#include <numeric>

ItemRows ItemRows::all(const std::vector<ItemPtr>& items)
{
    auto positions = std::make_shared<Positions>(items.size());
    std::iota(positions->begin(), positions->end(), quint32(0));
    return ItemRows(items, std::move(positions));
}
