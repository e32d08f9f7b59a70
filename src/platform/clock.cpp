/*
 * Reads wall time in microseconds and runs delayed tasks on Qt single-shot timers; current()
 * returns the clock installed by setCurrent, or else the real one.
 */
#include "platform/clock.h"

#include <QDateTime>
#include <QTimer>

namespace {

class SystemClock final : public Clock
{
public:
    Timestamp now() const override
    {
        const auto since = std::chrono::system_clock::now().time_since_epoch();
        return std::chrono::duration_cast<std::chrono::microseconds>(since).count();
    }

    void schedule(int delayMs, const QObject* context, std::function<void()> task) override
    {
        // Negative delays become zero, so such a task runs on the next event loop pass.
        QTimer::singleShot(std::max(0, delayMs), Qt::PreciseTimer, context, std::move(task));
    }
};

Clock* g_current = nullptr;

} // namespace

Clock& Clock::system()
{
    static SystemClock clock;
    return clock;
}

Clock& Clock::current() { return g_current ? *g_current : system(); }

void Clock::setCurrent(Clock* clock) { g_current = clock; }
