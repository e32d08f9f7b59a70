/*
 * Cuts [0, count) into slices and hands them out from one shared atomic counter to the threads
 * runSideBySide starts. Each thread keeps taking the next slice until the counter passes count.
 */
#include "library/parallel_slices.h"

#include <algorithm>
#include <atomic>

#include <QThread>

#include "library/side_by_side.h"

void forEachSlice(size_t count, size_t slice, const std::function<void(size_t, size_t)>& work)
{
    // A slice of 0 would never advance `next`, so it becomes 1.
    slice = std::max<size_t>(slice, 1);
    // This thread and at most seven of the pool's.
    const size_t threads = std::min<size_t>({8, size_t(std::max(1, QThread::idealThreadCount())), (count + slice - 1) / slice});
    // For example, count 5 with slice 10 makes one slice, which runs here without the pool; count
    // 0 calls nothing.
    if (threads <= 1) {
        if (count > 0)
            work(0, count);
        return;
    }
    std::atomic<size_t> next{0};
    runSideBySide(threads, [&](size_t) {
        for (;;) {
            const size_t from = next.fetch_add(slice, std::memory_order_relaxed);
            if (from >= count)
                return;
            work(from, std::min(count, from + slice));
        }
    });
}
