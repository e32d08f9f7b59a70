#include <memory>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "support/fake_clock.h"

// Scheduled work runs once due while its context lives and never once the context is gone, on
// the real clock and on the tests' fake alike.
TEST(Clock, ScheduledWorkIsDroppedWithItsContext)
{
    auto kept = std::make_unique<QObject>();
    auto dropped = std::make_unique<QObject>();
    int ranKept = 0;
    int ranDropped = 0;
    Clock::system().schedule(5, kept.get(), [&ranKept] { ++ranKept; });
    Clock::system().schedule(5, dropped.get(), [&ranDropped] { ++ranDropped; });
    dropped.reset();
    QElapsedTimer waited;
    waited.start();
    while (ranKept == 0 && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(ranKept, 1);
    EXPECT_EQ(ranDropped, 0);

    FakeClock fake;
    auto context = std::make_unique<QObject>();
    auto gone = std::make_unique<QObject>();
    fake.schedule(10, context.get(), [&ranKept] { ++ranKept; });
    fake.schedule(10, gone.get(), [&ranDropped] { ++ranDropped; });
    gone.reset();
    fake.advanceMs(9);
    EXPECT_EQ(ranKept, 1) << "not due yet";
    fake.advanceMs(1);
    EXPECT_EQ(ranKept, 2);
    EXPECT_EQ(ranDropped, 0);
    EXPECT_EQ(fake.pendingTasks(), 0);
}
