/*
 * Tests runInBackground(context, work, deliver). Work runs on a thread of the Background pool, and
 * its result is handed to deliver on the context's thread, only while that thread's event loop
 * runs, which processUntil pumps. The tests cover move-only and void results, a context destroyed
 * before delivery, and Background::stop. Stop skips work still queued while running work sees
 * stopping() and still delivers. The last test calls resetForTests after stopping the shared pool.
 */
#include <memory>
#include <semaphore>

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include "platform/background.h"

namespace {

// Runs the event loop until `done` or a generous limit; a hang fails the test instead of blocking it.
template <typename Pred>
bool processUntil(Pred done)
{
    // At most 5000 rounds of up to 10 ms of events plus a 1 ms sleep, so a hang ends the wait
    // after roughly five to fifty-five seconds.
    for (int i = 0; i < 5000 && !done(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    // Checked once more so the answer reflects the state after the last round of events.
    return done();
}

} // namespace

TEST(Background, ResultArrivesOnTheContextThreadAndMoveOnlyResultsPass)
{
    QObject context;
    // Set inside the work and later compared with this thread to show the work ran elsewhere.
    Qt::HANDLE workThread = nullptr;
    std::unique_ptr<int> got;
    bool ran = false;
    runInBackground(
        &context,
        [&workThread] {
            workThread = QThread::currentThreadId();
            // A unique_ptr cannot be copied, so the result must be moved all the way to deliver.
            return std::make_unique<int>(42);
        },
        [&](std::unique_ptr<int> value) {
            // Delivery must run on the thread the context belongs to.
            EXPECT_EQ(QThread::currentThread(), context.thread());
            got = std::move(value);
        });
    bool voidDone = false;
    // Work returning nothing pairs with a deliver taking no argument.
    runInBackground(&context, [&ran] { ran = true; }, [&voidDone] { voidDone = true; });
    // Both results arrive only while the event loop runs, so the wait pumps it.
    ASSERT_TRUE(processUntil([&] { return got && voidDone; }));
    EXPECT_EQ(*got, 42);
    EXPECT_TRUE(ran);
    EXPECT_NE(workThread, QThread::currentThreadId());
}

TEST(Background, AGoneContextDropsTheResult)
{
    // Holds the work until the context's scope below has ended.
    std::binary_semaphore release{0};
    std::atomic<bool> finished{false};
    bool delivered = false;
    {
        QObject context;
        runInBackground(
            &context,
            [&] {
                release.acquire();
                finished = true;
                return 1;
            },
            [&delivered](int) { delivered = true; });
    }
    // Released only after the context is gone, so the work finishes with no living context.
    release.release();
    ASSERT_TRUE(processUntil([&] { return finished.load(); }));
    // Waiting for the pool and then flushing posted events makes sure any delivery would already
    // have run before delivered is checked.
    Background::pool().waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(delivered);
}

TEST(Background, StoppingSkipsQueuedWorkAndTellsRunningWork)
{
    QObject context;
    std::binary_semaphore started{0};
    std::atomic<bool> sawStop{false};
    std::atomic<int> queuedRan{0};
    int delivered = 0;
    // Filling every pool thread leaves the extra job queued behind them.
    const int threads = Background::pool().maxThreadCount();
    // Fill every pool thread with work that runs until told to stop, then queue one more.
    for (int i = 0; i < threads; ++i)
        runInBackground(
            &context,
            [&] {
                // Each job reports that it started, then spins until the pool is told to stop.
                started.release();
                while (!Background::stopping())
                    QThread::msleep(1);
                sawStop = true;
            },
            [&delivered] { ++delivered; });
    runInBackground(&context, [&queuedRan] { ++queuedRan; }, [&delivered] { ++delivered; });
    // Waiting for every start makes sure all long jobs are running, not queued, before stop, or
    // some would be skipped.
    for (int i = 0; i < threads; ++i)
        started.acquire();
    Background::stop(5000);
    EXPECT_TRUE(sawStop);
    EXPECT_EQ(queuedRan, 0);
    // Deliveries come from the running jobs only, so delivered reaches threads and never threads +
    // 1.
    processUntil([&] { return delivered == threads; });
    EXPECT_EQ(delivered, threads) << "running work still reports; queued work never ran";
    Background::resetForTests();
}
