// Ten thousand small files imported into a library on disk while a timer ticks on the event loop:
// the longest gap between two ticks is the longest the program stops answering.

#include <chrono>
#include <cstdio>
#include <optional>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "bench_support.h"
#include "library/library.h"

using namespace Qt::StringLiterals;

namespace {

// The import's callback must report exactly this many added items, or the benchmark fails.
constexpr int kFiles = 10000;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    QList<QUrl> files;
    for (int i = 0; i < kFiles; ++i) {
        const QString path = work.filePath(u"file %1.txt"_s.arg(i));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write("a small file of " + QByteArray::number(i));
        files.append(QUrl::fromLocalFile(path));
    }
    // The store lives inside the same temporary folder, so it is removed along with the input
    // files.
    const std::unique_ptr<Library> library = Library::openAt(work.filePath(u"store"_s));

    using Clock = std::chrono::steady_clock;
    Clock::time_point lastTick = Clock::now();
    double longestMs = 0;
    QTimer ticker;
    // A precise 1 ms timer: any gap between ticks well above 1 ms means the event loop was blocked
    // for that long.
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        longestMs = std::max(longestMs, bench::msSince(lastTick, now));
        lastTick = now;
    });

    std::optional<std::size_t> added;
    const Clock::time_point start = Clock::now();
    // The callback quits the loop; until then app.exec keeps delivering ticks.
    library->importFiles(files, {}, [&](const Library::ImportResult& result) {
        added = result.added.size();
        app.quit();
    });
    // Reset here, so time spent inside the importFiles call itself, before the loop starts, is not
    // counted as a stall; totalMs still includes it.
    lastTick = Clock::now();
    ticker.start();
    app.exec();
    const double totalMs = bench::msSince(start);
    // added stays empty if the callback never ran, and value_or(0) reports that as zero imported.
    if (added != std::size_t(kFiles)) {
        std::fprintf(stderr, "imported %zu of %d files\n", added.value_or(0), kFiles);
        return 1;
    }
    bench::report(u"file import 10k longest stall"_s, longestMs, u"ms"_s, 100);
    bench::report(u"file import 10k"_s, totalMs / 1000, u"s"_s, 20);
    return 0;
}
