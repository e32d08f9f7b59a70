#pragma once

#include <functional>

#include <QtGlobal>

class QObject;

// Microseconds since the Unix epoch, UTC. Kept as an integer so stored dates round-trip exactly.
using Timestamp = qint64;

// Time and delayed work. Delayed work is dropped with its context object; otherwise it is never
// cancelled: each task checks on waking whether it is still current.
class Clock
{
public:
    virtual ~Clock() = default;

    virtual Timestamp now() const = 0;
    // Runs `task` on `context`'s thread once `delayMs` have passed, unless `context` is gone by
    // then (as QTimer::singleShot does).
    virtual void schedule(int delayMs, const QObject* context, std::function<void()> task) = 0;

    // The clock the program reads (items' dates, popup timings). Tests may swap in a fake;
    // passing nullptr puts the real one back.
    static Clock& current();
    static void setCurrent(Clock* clock);

    // The real clock: wall time and the Qt event loop.
    static Clock& system();
};
