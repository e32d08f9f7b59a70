#pragma once

#include <atomic>
#include <memory>
#include <type_traits>
#include <utility>

#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>

// The one way work leaves the UI thread. `runInBackground(context, work, done)` runs `work()` on a
// pool thread and calls `done(result)` on the context's thread; if the context is destroyed first, or
// the program stops before the work starts, `done` is never called. Called on the context's thread.
namespace Background {

// The pool every background task runs on, apart from Qt's global one that Qt itself uses.
QThreadPool& pool();

// True once the program has begun to quit: long work checks it between steps and gives up.
bool stopping();

// On quit: starts no queued work, raises stopping(), and waits up to `waitMs` for running work.
void stop(int waitMs);

// Tests start a fresh program state.
void resetForTests();

} // namespace Background

template <typename Work, typename Done>
void runInBackground(QObject* context, Work work, Done done)
{
    using Result = std::invoke_result_t<Work&>;
    using Stored = std::conditional_t<std::is_void_v<Result>, void, std::decay_t<Result>>;
    auto* watcher = new QFutureWatcher<Stored>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, done = std::move(done)]() mutable {
        watcher->deleteLater();
        QFuture<Stored> future = watcher->future();
        if constexpr (std::is_void_v<Stored>) {
            if (!future.isCanceled())
                done();
        } else {
            if (future.resultCount() > 0)
                done(future.takeResult());
        }
    });
    // A promise dropped unfinished (its task never ran) cancels the future, so `done` is skipped.
    auto promise = std::make_shared<QPromise<Stored>>();
    watcher->setFuture(promise->future());
    promise->start();
    Background::pool().start([promise, work = std::move(work)]() mutable {
        if constexpr (std::is_void_v<Stored>) {
            work();
        } else {
            promise->addResult(work());
        }
        promise->finish();
    });
}
