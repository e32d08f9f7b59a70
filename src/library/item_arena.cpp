/*
 * Reserves one private anonymous mapping split into equal slots, hands out a slot by index, and
 * tells whether a pointer lies inside the mapping, which the destructor unmaps. The factory
 * returns null for zero slots or a failed mapping.
 */
#include "library/item_arena.h"

#include <sys/mman.h>

std::shared_ptr<ItemArena> ItemArena::create(std::size_t slots, std::size_t slotSize)
{
    if (slots == 0)
        return nullptr;
    // Rounds up to a multiple of the maximum alignment so every slot start stays aligned: with an
    // alignment of 16, 40 becomes 48.
    slotSize = (slotSize + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
    const std::size_t bytes = slots * slotSize;
    void* base = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return nullptr;
    // Large pages where the system allows them: tens of megabytes touched at start in few faults.
    ::madvise(base, bytes, MADV_HUGEPAGE);
    return std::shared_ptr<ItemArena>(new ItemArena(base, slots, slotSize));
}

ItemArena::ItemArena(void* base, std::size_t slots, std::size_t slotSize)
    : m_base(base), m_slots(slots), m_slotSize(slotSize)
{
}

ItemArena::~ItemArena() { ::munmap(m_base, m_slots * m_slotSize); }

void* ItemArena::slot(std::size_t index, std::size_t bytes) const
{
    // Null for an index past the last slot or a request bigger than one slot.
    if (index >= m_slots || bytes > m_slotSize)
        return nullptr;
    return static_cast<char*>(m_base) + index * m_slotSize;
}

bool ItemArena::owns(const void* p) const
{
    const char* c = static_cast<const char*>(p);
    const char* base = static_cast<const char*>(m_base);
    return c >= base && c < base + m_slots * m_slotSize;
}
