#pragma once

#include <algorithm>
#include <functional>
#include <vector>

#include <QObject>
#include <QPointer>

#include "platform/clock.h"

// A clock that only moves when told; scheduled tasks run in due order as time advances.
class FakeClock final : public Clock
{
public:
    explicit FakeClock(Timestamp start = 1'700'000'000'000'000) : m_now(start) {}

    Timestamp now() const override { return m_now; }

    void schedule(int delayMs, const QObject* context, std::function<void()> task) override
    {
        m_tasks.push_back({m_now + qint64(std::max(0, delayMs)) * 1000, m_seq++, context, std::move(task)});
    }

    // Moves time forward by `ms`, running every task that falls due, in order.
    void advanceMs(qint64 ms) { advanceTo(m_now + ms * 1000); }
    void advanceMicros(qint64 us) { advanceTo(m_now + us); }

    void advanceTo(Timestamp target)
    {
        for (;;) {
            auto next = std::min_element(m_tasks.begin(), m_tasks.end(), [](const Task& a, const Task& b) {
                return a.due != b.due ? a.due < b.due : a.seq < b.seq;
            });
            if (next == m_tasks.end() || next->due > target)
                break;
            Task task = std::move(*next);
            m_tasks.erase(next);
            m_now = std::max(m_now, task.due);
            if (task.context)
                task.run();
        }
        m_now = std::max(m_now, target);
    }

    int pendingTasks() const { return int(m_tasks.size()); }

private:
    struct Task
    {
        Timestamp due;
        qint64 seq;
        QPointer<const QObject> context;
        std::function<void()> run;
    };
    Timestamp m_now;
    qint64 m_seq = 0;
    std::vector<Task> m_tasks;
};

// Installs a FakeClock as Clock::current() for the life of the object.
class ScopedFakeClock final
{
public:
    ScopedFakeClock() { Clock::setCurrent(&clock); }
    ~ScopedFakeClock() { Clock::setCurrent(nullptr); }
    FakeClock clock;
};
