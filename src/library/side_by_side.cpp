#include "library/side_by_side.h"

#include <exception>
#include <system_error>
#include <thread>
#include <vector>

void runSideBySide(std::size_t count, const std::function<void(std::size_t index)>& task)
{
    std::vector<std::exception_ptr> errors(count);
    const auto run = [&](std::size_t index) {
        try {
            task(index);
        } catch (...) {
            errors[index] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    std::size_t next = 1;
    for (; next < count; ++next) {
        try {
            threads.emplace_back(run, next);
        } catch (const std::system_error&) {
            break;
        }
    }
    if (count > 0)
        run(0);
    for (; next < count; ++next)
        run(next);
    for (std::thread& thread : threads)
        thread.join();
    for (const std::exception_ptr& error : errors) {
        if (error)
            std::rethrow_exception(error);
    }
}
