#include "library/memory/large_page_heap.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Each growth of a heap; also the room a thread's heap starts with (under the 64 MiB a
// thread's heap may span).
constexpr int kStep = 48 << 20;
constexpr std::size_t kProbe = 96 * 1024; // under the size that malloc maps on its own
constexpr int kDefaultTopPad = 128 * 1024;
constexpr int kMapThreshold = 4 << 20;
// glibc reserves each thread's heap as one block of this size, aligned to it.
constexpr std::uintptr_t kThreadHeapSpan = std::uintptr_t(64) << 20;

std::atomic<int> g_active{0};

std::uintptr_t pageSize()
{
    static const auto size = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    return size;
}

} // namespace

LargePageHeap::LargePageHeap() : m_owner(::pthread_self())
{
    ++g_active;
    ::mallopt(M_TOP_PAD, kStep);
    // Lists of 100k entries come from the heap too, not from mappings of their own.
    ::mallopt(M_MMAP_THRESHOLD, kMapThreshold);
    m_advised = static_cast<char*>(::sbrk(0));
    // Grow the heap now, before any row touches it: a page touched ahead of the advice keeps
    // its whole large-page range in small pages.
    ::free(::malloc(kProbe));
    poll();
}

LargePageHeap::~LargePageHeap()
{
    poll();
    ::mallopt(M_TOP_PAD, kDefaultTopPad);
    // Setting the pad ends malloc's own adaptation of these two, which would have raised them to
    // about the size of the largest block freed; fix them there instead, so lists of 100k rows
    // built per keystroke reuse heap memory rather than fresh mappings.
    ::mallopt(M_MMAP_THRESHOLD, kMapThreshold);
    ::mallopt(M_TRIM_THRESHOLD, 2 * kMapThreshold);
    --g_active;
}

void LargePageHeap::poll()
{
    if (!::pthread_equal(::pthread_self(), m_owner))
        return;
    char* top = static_cast<char*>(::sbrk(0));
    if (top <= m_advised || m_advised == reinterpret_cast<char*>(-1))
        return;
    const auto from = (reinterpret_cast<std::uintptr_t>(m_advised) + pageSize() - 1) & ~(pageSize() - 1);
    if (from < reinterpret_cast<std::uintptr_t>(top))
        ::madvise(reinterpret_cast<void*>(from), reinterpret_cast<std::uintptr_t>(top) - from, MADV_HUGEPAGE);
    m_advised = top;
}

void LargePageHeap::adviseThisThread()
{
    if (g_active.load() == 0)
        return;
    // A first small block shows where this thread's heap lies. Blocks from the main heap (below
    // the program break) are left alone: that heap is advised as it grows.
    void* probe = ::malloc(64);
    const auto at = reinterpret_cast<std::uintptr_t>(probe);
    ::free(probe);
    if (!probe || at < reinterpret_cast<std::uintptr_t>(::sbrk(0)))
        return;
    ::madvise(reinterpret_cast<void*>(at & ~(kThreadHeapSpan - 1)), kThreadHeapSpan, MADV_HUGEPAGE);
}
