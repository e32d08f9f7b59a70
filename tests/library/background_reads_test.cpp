#include <atomic>
#include <mutex>
#include <semaphore>
#include <set>
#include <stdexcept>
#include <vector>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include "library/library.h"
#include "library/side_by_side.h"
#include "platform/background.h"
#include "support/test_support.h"

using namespace Qt::StringLiterals;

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

// Quitting while the store is read: the read gives up, nothing is said about it, and every item
// is there for the next start.
TEST(Opening, AReadGivenUpAtQuitLeavesTheStoreAsItWas)
{
    testsupport::IsolatedHome home;
    const QString folder = home.dataHome() + u"/store"_s;
    QList<QUuid> stored;
    {
        auto lib = Library::openAt(folder);
        for (int i = 0; i < 300; ++i)
            lib->add(ItemKind::text, QString(), u"text %1"_s.arg(i));
        for (const ItemPtr& item : lib->items())
            stored << item->id();
    }

    Background::stop(0);
    {
        auto opening = std::make_unique<Library::Opening>(folder);
        opening->waitForStore();
        auto library = Library::whileOpening(std::move(opening));
        QSignalSpy failed(library.get(), &Library::openFailed);
        library->waitUntilLoaded();
        QCoreApplication::processEvents();
        EXPECT_EQ(failed.count(), 0);
        EXPECT_TRUE(library->items().empty()) << "nothing was read";
    }
    Background::resetForTests();

    auto reopened = Library::openAt(folder);
    QList<QUuid> ids;
    for (const ItemPtr& item : reopened->items())
        ids << item->id();
    EXPECT_EQ(ids, stored);
}

} // namespace
