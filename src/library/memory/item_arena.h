#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

// Room for the folded texts of one reader while a store opens: a few large mappings filled one
// after another, given back whole when it goes (no heap headers, no holes left behind).
class TextRoom final
{
public:
    TextRoom() = default;
    ~TextRoom();
    TextRoom(const TextRoom&) = delete;
    TextRoom& operator=(const TextRoom&) = delete;
    TextRoom(TextRoom&& other) noexcept : m_chunks(std::move(other.m_chunks)) { other.m_chunks.clear(); }

    // Null when the memory can't be had.
    char* take(std::size_t bytes);

private:
    struct Chunk
    {
        char* base = nullptr;
        std::size_t size = 0;
        std::size_t used = 0;
    };
    std::vector<Chunk> m_chunks;
};

// Room for the items read at start, one slot per item in the order they are listed, so walking
// `items` (every search does) walks memory in order. Slots are never reused; the block goes when
// the last item placed in it does.
class ItemArena final
{
public:
    // Null when the memory can't be had; callers then allocate as usual.
    static std::shared_ptr<ItemArena> create(std::size_t slots, std::size_t slotSize);
    ~ItemArena();

    ItemArena(const ItemArena&) = delete;
    ItemArena& operator=(const ItemArena&) = delete;

    void* slot(std::size_t index, std::size_t bytes) const;
    bool owns(const void* p) const;

    // One block of `bytes` that lives as long as the arena, for texts of the items in its slots;
    // null when the memory can't be had.
    char* textBlock(std::size_t bytes);

private:
    ItemArena(void* base, std::size_t slots, std::size_t slotSize);
    void* m_base;
    std::size_t m_slots;
    std::size_t m_slotSize;
    std::vector<std::pair<void*, std::size_t>> m_textBlocks;
};

// Puts one shared object into a given slot of an arena (std::allocate_shared), or on the heap when
// the slot doesn't fit it.
template <typename T>
struct ArenaSlotAllocator
{
    using value_type = T;

    ArenaSlotAllocator(std::shared_ptr<ItemArena> a, std::size_t i) : arena(std::move(a)), index(i) {}
    template <typename U>
    ArenaSlotAllocator(const ArenaSlotAllocator<U>& other) : arena(other.arena), index(other.index)
    {
    }

    T* allocate(std::size_t n)
    {
        if (void* p = arena->slot(index, n * sizeof(T)))
            return static_cast<T*>(p);
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t)
    {
        if (!arena->owns(p))
            ::operator delete(p);
    }
    template <typename U>
    bool operator==(const ArenaSlotAllocator<U>& other) const
    {
        return arena == other.arena && index == other.index;
    }

    std::shared_ptr<ItemArena> arena;
    std::size_t index;
};
