#include "platform/background.h"

#include <QThread>

namespace {

std::atomic<bool> g_stopping{false};

} // namespace

namespace Background {

QThreadPool& pool()
{
    static QThreadPool* const instance = [] {
        auto* created = new QThreadPool;
        // Reading a clipboard can wait on its owner for seconds; that must not hold up other work.
        created->setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
        created->setExpiryTimeout(30000);
        return created;
    }();
    return *instance;
}

bool stopping() { return g_stopping.load(std::memory_order_relaxed); }

void stop(int waitMs)
{
    g_stopping.store(true, std::memory_order_relaxed);
    pool().clear();
    pool().waitForDone(waitMs);
}

void resetForTests() { g_stopping.store(false, std::memory_order_relaxed); }

} // namespace Background
