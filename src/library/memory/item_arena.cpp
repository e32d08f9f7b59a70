/*
 * Hands out item memory from anonymous private mappings. ItemArena is one mapping of equal
 * fixed-size slots, plus text blocks mapped one by one, and TextRoom bumps text out of growing
 * chunks. Each mapping asks for large pages and stays mapped until its owner is destroyed, so
 * every pointer handed out lives that long.
 */
#include "library/memory/item_arena.h"

#include <algorithm>

#include <sys/mman.h>

std::shared_ptr<ItemArena> ItemArena::create(std::size_t slots, std::size_t slotSize)
{
    if (slots == 0)
        return nullptr;
    // Rounds up to a multiple of the fundamental alignment so each slot starts aligned; with an
    // alignment of 16, a size of 40 becomes 48.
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

ItemArena::~ItemArena()
{
    // Text blocks are unmapped with the slots, so textBlock's memory lives exactly as long as the
    // arena.
    for (const auto& [block, bytes] : m_textBlocks)
        ::munmap(block, bytes);
    ::munmap(m_base, m_slots * m_slotSize);
}

char* ItemArena::textBlock(std::size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return nullptr;
    ::madvise(block, bytes, MADV_HUGEPAGE);
    m_textBlocks.emplace_back(block, bytes);
    return static_cast<char*>(block);
}

TextRoom::~TextRoom()
{
    for (const Chunk& chunk : m_chunks)
        ::munmap(chunk.base, chunk.size);
}

char* TextRoom::take(std::size_t bytes)
{
    constexpr std::size_t kChunk = 4 << 20;
    // When the last chunk lacks room, a new chunk is mapped and the old chunk's leftover is never
    // used.
    if (m_chunks.empty() || m_chunks.back().size - m_chunks.back().used < bytes) {
        // A request over 4 MiB gets a chunk of exactly its size.
        const std::size_t size = std::max(kChunk, bytes);
        void* base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED)
            return nullptr;
        ::madvise(base, size, MADV_HUGEPAGE);
        m_chunks.push_back({static_cast<char*>(base), size, 0});
    }
    Chunk& chunk = m_chunks.back();
    char* at = chunk.base + chunk.used;
    chunk.used += bytes;
    return at;
}

void* ItemArena::slot(std::size_t index, std::size_t bytes) const
{
    // Null rather than a pointer past the mapping or into the next slot.
    if (index >= m_slots || bytes > m_slotSize)
        return nullptr;
    return static_cast<char*>(m_base) + index * m_slotSize;
}

bool ItemArena::owns(const void* p) const
{
    const char* c = static_cast<const char*>(p);
    const char* base = static_cast<const char*>(m_base);
    // Only the slot mapping counts; text blocks are not included.
    return c >= base && c < base + m_slots * m_slotSize;
}
