#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "library/parallel_slices.h"

namespace {

// Every element is worked on exactly once, whatever the sizes, call after call on the same
// helper threads; slices never overlap or pass the end.
TEST(ParallelSlices, CoversEveryElementOnce)
{
    struct Case
    {
        size_t count;
        size_t slice;
    };
    for (const Case c : {Case{0, 10}, Case{1, 10}, Case{10, 10}, Case{11, 10}, Case{100'000, 4096},
                         Case{100'001, 1}, Case{5, 0}}) {
        for (int round = 0; round < 3; ++round) {
            std::vector<std::atomic<int>> visits(c.count);
            std::atomic<bool> badSlice = false;
            forEachSlice(c.count, c.slice, [&](size_t from, size_t to) {
                if (from >= to || to > c.count)
                    badSlice = true;
                for (size_t i = from; i < to && i < c.count; ++i)
                    ++visits[i];
            });
            EXPECT_FALSE(badSlice) << c.count << "/" << c.slice;
            size_t wrong = 0;
            for (const auto& v : visits)
                wrong += v != 1 ? 1 : 0;
            EXPECT_EQ(wrong, 0u) << c.count << "/" << c.slice;
        }
    }
}

// Two threads calling at once each get all their own work done.
TEST(ParallelSlices, CallersOnTwoThreads)
{
    constexpr size_t kCount = 200'000;
    const auto sumOnce = [] {
        std::atomic<size_t> sum = 0;
        forEachSlice(kCount, 512, [&](size_t from, size_t to) {
            size_t local = 0;
            for (size_t i = from; i < to; ++i)
                local += i;
            sum += local;
        });
        return sum.load();
    };
    const size_t expected = kCount * (kCount - 1) / 2;
    std::atomic<int> wrong = 0;
    std::thread other([&] {
        for (int i = 0; i < 50; ++i)
            wrong += sumOnce() != expected ? 1 : 0;
    });
    for (int i = 0; i < 50; ++i)
        wrong += sumOnce() != expected ? 1 : 0;
    other.join();
    EXPECT_EQ(wrong, 0);
}

} // namespace
