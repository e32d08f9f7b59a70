#pragma once

#include <cstddef>
#include <functional>

// Runs task(0) … task(count - 1) side by side: on this thread and on whichever of the background
// pool's threads are free at once; what no free thread takes, this thread runs in turn. Returns
// when all are done; then rethrows the first exception a task threw, if any. The pool's threads
// give way to the interface as much as this one does.
void runSideBySide(std::size_t count, const std::function<void(std::size_t index)>& task);

// While it lives, the calling thread gives way to others as a thread of `niceness` does (never
// less than it did), e.g. readers that must not hold up the hot key on a busy machine.
class GiveWay final
{
public:
    explicit GiveWay(int niceness);
    ~GiveWay();
    GiveWay(const GiveWay&) = delete;
    GiveWay& operator=(const GiveWay&) = delete;

    // The niceness `steps` behind the process's own (the interface thread's).
    static int interfaceNicenessPlus(int steps);
    // The calling thread's niceness, for work it hands on.
    static int current();

private:
    int m_before;
};
