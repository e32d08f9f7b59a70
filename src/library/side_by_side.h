#pragma once

#include <cstddef>
#include <functional>

// Runs task(0) … task(count - 1) side by side: the first on this thread, each other on a thread
// of its own (on this thread, in turn, once no more threads can be had). Returns when all are
// done; then rethrows the first exception a task threw, if any.
void runSideBySide(std::size_t count, const std::function<void(std::size_t index)>& task);
