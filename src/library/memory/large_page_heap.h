#pragma once

#include <pthread.h>

// While a large store is read, malloc's heaps grow in big steps backed by large pages: the
// strings of 100k rows would otherwise cost tens of thousands of page faults, which dominate
// the open (and each costs many times more on a virtual machine). Ending restores malloc's
// settings for everyday use.
class LargePageHeap final
{
public:
    LargePageHeap();
    ~LargePageHeap();
    LargePageHeap(const LargePageHeap&) = delete;
    LargePageHeap& operator=(const LargePageHeap&) = delete;

    // Advises what the main heap gained since the last call; cheap enough for every row. Does
    // nothing on other threads than the one that made this object.
    void poll();

    // For a thread about to allocate much: while a LargePageHeap exists, advises the heap that
    // malloc gave this thread; otherwise does nothing.
    static void adviseThisThread();

private:
    pthread_t m_owner;
    char* m_advised = nullptr;
};
