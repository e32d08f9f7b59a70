#pragma once

#include <cstddef>
#include <functional>

// Runs `work(from, to)` over [0, count) cut into slices of `slice` elements, on the calling
// thread and the background pool's free threads. A slice goes to whichever thread is free, so a
// thread the system is slow to schedule leaves its share to the others.
// Returns once every slice is done; `work` must be safe to run on several threads at once.
void forEachSlice(size_t count, size_t slice, const std::function<void(size_t from, size_t to)>& work);
