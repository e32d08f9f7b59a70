#include <atomic>
#include <mutex>
#include <semaphore>
#include <set>
#include <stdexcept>
#include <vector>

#include <QThread>

#include <gtest/gtest.h>

#include "library/side_by_side.h"
#include "platform/background.h"

namespace {

// Every task runs once, whether the pool has threads to spare or none at all (then this thread
// runs them in turn), and the first error comes back to the caller after all have run.
TEST(SideBySide, RunsEveryTaskOnceWithOrWithoutFreeThreads)
{
    for (const bool poolBusy : {false, true}) {
        std::counting_semaphore<> release{0};
        std::atomic<int> blockers{0};
        if (poolBusy) {
            for (int i = 0; i < Background::pool().maxThreadCount(); ++i)
                Background::pool().start([&] {
                    ++blockers;
                    release.acquire();
                });
            while (blockers < Background::pool().maxThreadCount())
                QThread::msleep(1);
        }
        std::vector<std::atomic<int>> runs(24);
        std::set<Qt::HANDLE> threads;
        std::mutex mutex;
        EXPECT_THROW(runSideBySide(runs.size(),
                                   [&](std::size_t i) {
                                       ++runs[i];
                                       {
                                           const std::lock_guard lock(mutex);
                                           threads.insert(QThread::currentThreadId());
                                       }
                                       if (i == 5 || i == 17)
                                           throw std::runtime_error("task failed");
                                   }),
                     std::runtime_error);
        for (const auto& count : runs)
            EXPECT_EQ(count, 1) << (poolBusy ? "busy pool" : "free pool");
        if (poolBusy)
            EXPECT_EQ(threads, std::set<Qt::HANDLE>{QThread::currentThreadId()});
        release.release(blockers);
        Background::pool().waitForDone();
    }
}

} // namespace
