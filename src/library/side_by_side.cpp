#include "library/side_by_side.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/background.h"

namespace {

pid_t thisThread() { return pid_t(::syscall(SYS_gettid)); }

int niceness() { return ::getpriority(PRIO_PROCESS, id_t(thisThread())); }

// One call's tasks. Pool threads hold it by shared pointer: one that starts after the call
// returned finds nothing left and never touches the caller's `task`.
struct Job
{
    const std::function<void(std::size_t)>* task = nullptr;
    std::size_t count = 0;
    int niceness = 0;
    std::atomic<std::size_t> next{0};
    std::vector<std::exception_ptr> errors;

    std::mutex mutex;
    std::condition_variable allDone;
    std::size_t finished = 0;

    // Takes and runs tasks until none is left.
    void runTasks()
    {
        for (;;) {
            const std::size_t index = next.fetch_add(1, std::memory_order_relaxed);
            if (index >= count)
                return;
            try {
                (*task)(index);
            } catch (...) {
                errors[index] = std::current_exception();
            }
            const std::lock_guard lock(mutex);
            if (++finished == count)
                allDone.notify_all();
        }
    }
};

} // namespace

GiveWay::GiveWay(int niceness) : m_before(::niceness())
{
    if (niceness > m_before)
        ::setpriority(PRIO_PROCESS, id_t(thisThread()), niceness);
}

GiveWay::~GiveWay()
{
    // Lowering it again takes a privilege most users lack; then the pool thread stays behind the
    // interface, where background work belongs anyway.
    if (::niceness() != m_before)
        ::setpriority(PRIO_PROCESS, id_t(thisThread()), m_before);
}

int GiveWay::current() { return ::niceness(); }

int GiveWay::interfaceNicenessPlus(int steps) { return ::getpriority(PRIO_PROCESS, 0) + steps; }

void runSideBySide(std::size_t count, const std::function<void(std::size_t index)>& task)
{
    if (count == 0)
        return;
    auto job = std::make_shared<Job>();
    job->task = &task;
    job->count = count;
    job->niceness = niceness();
    job->errors.resize(count);
    // Only threads free now: one queued behind other work would start too late to help.
    for (std::size_t k = 1; k < count; ++k) {
        const bool started = Background::pool().tryStart([job] {
            const GiveWay giveWay(job->niceness);
            job->runTasks();
        });
        if (!started)
            break;
    }
    job->runTasks();
    {
        std::unique_lock lock(job->mutex);
        job->allDone.wait(lock, [&job] { return job->finished == job->count; });
    }
    for (const std::exception_ptr& error : job->errors) {
        if (error)
            std::rethrow_exception(error);
    }
}
