#include "library/parallel_slices.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// One call's slices. Helpers hold it by shared pointer: one that wakes after the call returned
// finds it closed and never touches the caller's `work`.
struct Job
{
    const std::function<void(size_t, size_t)>* work = nullptr;
    size_t count = 0;
    size_t slice = 1;
    std::atomic<size_t> next{0};

    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
    bool closed = false;

    void runSlices()
    {
        for (;;) {
            const size_t from = next.fetch_add(slice, std::memory_order_relaxed);
            if (from >= count)
                return;
            (*work)(from, std::min(count, from + slice));
        }
    }

    void helpOut()
    {
        {
            const std::lock_guard lock(mutex);
            if (closed)
                return;
            ++running;
        }
        runSlices();
        const std::lock_guard lock(mutex);
        if (--running == 0)
            idle.notify_all();
    }

    void finish()
    {
        std::unique_lock lock(mutex);
        closed = true;
        idle.wait(lock, [this] { return running == 0; });
    }
};

// Threads made once and kept for the life of the process; between calls they wait without a
// timeout, so an idle program is not woken by them.
class Helpers final
{
public:
    explicit Helpers(unsigned count)
    {
        for (unsigned i = 0; i < count; ++i)
            std::thread([this] { serve(); }).detach();
        m_count = count;
    }

    unsigned count() const { return m_count; }

    void offer(const std::shared_ptr<Job>& job)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_job = job;
            ++m_generation;
        }
        m_wake.notify_all();
    }

private:
    void serve()
    {
        std::uint64_t seen = 0;
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [&] { return m_generation != seen; });
                seen = m_generation;
                job = m_job;
            }
            if (job)
                job->helpOut();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::shared_ptr<Job> m_job;
    std::uint64_t m_generation = 0;
    unsigned m_count = 0;
};

Helpers& helpers()
{
    // Never destroyed: the threads outlive every static that could still call in at exit.
    static Helpers* const instance = new Helpers(std::min(8u, std::max(1u, std::thread::hardware_concurrency())) - 1);
    return *instance;
}

} // namespace

void forEachSlice(size_t count, size_t slice, const std::function<void(size_t, size_t)>& work)
{
    slice = std::max<size_t>(slice, 1);
    if (count <= slice || helpers().count() == 0) {
        if (count > 0)
            work(0, count);
        return;
    }
    auto job = std::make_shared<Job>();
    job->work = &work;
    job->count = count;
    job->slice = slice;
    helpers().offer(job);
    job->runSlices();
    job->finish();
}
