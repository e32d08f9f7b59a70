#include "library/side_by_side.h"

#include <system_error>
#include <thread>
#include <vector>

void runSideBySide(std::size_t count, const std::function<void(std::size_t index)>& task)
{
    std::vector<std::thread> threads;
    std::size_t next = 1;
    for (; next < count; ++next) {
        try {
            threads.emplace_back(task, next);
        } catch (const std::system_error&) {
            break;
        }
    }
    if (count > 0)
        task(0);
    for (; next < count; ++next)
        task(next);
    for (std::thread& thread : threads)
        thread.join();
}
