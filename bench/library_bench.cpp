// Library figures over a generated store of 100,000 items.
// Run without arguments; the binary re-runs itself with "--open-only <folder>" so the open time
// and resident memory are measured in a fresh process that did nothing but open the store.

#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
#include <sys/mman.h>
#include <time.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "bench_items.h"
#include "bench_support.h"
#include "library/library.h"
#include "library/store.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kItems = 100000;
constexpr int kFiles = 1000;
constexpr int kLargeTexts = 20;
constexpr qint64 kFileBytes = 256 * 1024;


void generate(const QString& folder)
{
    bench::StoreShape shape;
    shape.items = kItems;
    shape.files = kFiles;
    shape.fileBytes = kFileBytes;
    shape.largeTexts = kLargeTexts;
    bench::generateStore(folder, shape);
}

// What first-touching fresh memory costs here: opening is mostly that, and virtual machines
// make it many times dearer than bare hardware.
double firstTouchMs(size_t bytes)
{
    void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return 0;
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < bytes; i += 4096)
        static_cast<volatile char*>(block)[i] = 1;
    const double ms = bench::msSince(start);
    ::munmap(block, bytes);
    return ms;
}

struct Opened
{
    double ms = 0;  // median
    double rss = 0; // median
};

// Opens the store in three fresh processes.
std::optional<Opened> openInFreshProcesses(const QString& program, const QString& folder, int expectedItems)
{
    std::vector<double> times;
    std::vector<double> rss;
    Opened opened;
    for (int run = 0; run < 3; ++run) {
        QProcess child;
        child.start(program, {u"--open-only"_s, folder});
        child.waitForFinished(300000);
        const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
        if (parts.size() != 4 || parts[0] != "OPEN" || parts[3].toInt() != expectedItems) {
            std::fprintf(stderr, "open-only run failed\n");
            return std::nullopt;
        }
        times.push_back(parts[1].toDouble());
        rss.push_back(parts[2].toDouble());
    }
    opened.ms = bench::median(times);
    opened.rss = bench::median(rss);
    return opened;
}

int openOnly(const QString& folder)
{
    const auto start = std::chrono::steady_clock::now();
    auto library = Library::openAt(folder);
    const double ms = bench::msSince(start);
    timespec cpu {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    std::printf("OPEN %f %f %zu\n", ms, bench::rssMb(), library->items().size());
    std::fprintf(stderr, "open-only process CPU time so far: %.0f ms\n", cpu.tv_sec * 1e3 + cpu.tv_nsec / 1e6);
    if (qEnvironmentVariableIsSet("TOVRA_BENCH_DETAIL")) {
        QFile rollup(u"/proc/self/smaps_rollup"_s);
        if (rollup.open(QIODevice::ReadOnly))
            std::fprintf(stderr, "%s", rollup.readAll().constData());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == u"--open-only"_s)
        return openOnly(args[2]);
    if (args.size() == 3 && args[1] == u"--generate"_s) {
        generate(args[2]);
        return 0;
    }

    QTemporaryDir temp;
    const QString folder = temp.path() + u"/store"_s;
    generate(folder);

    // Open in fresh processes; the median of three runs.
    const std::optional<Opened> opened = openInFreshProcesses(app.applicationFilePath(), folder, kItems);
    if (!opened)
        return 1;
    bench::report(u"library open 100k"_s, opened->ms, u"ms"_s, 150);
    std::fprintf(stderr, "context: first touch of 100 MB of fresh memory takes %.0f ms on this machine\n",
                 firstTouchMs(100u << 20));
    bench::report(u"library rss after open 100k"_s, opened->rss, u"MB"_s, 90);

    {
        // Few items, each of 700 KB: memory must follow the stored text, not a multiple of it.
        QTemporaryDir bigTemp;
        const QString bigFolder = bigTemp.path() + u"/store"_s;
        const bench::StoreShape shape = bench::bigTextShape();
        bench::generateStore(bigFolder, shape);
        const std::optional<Opened> big = openInFreshProcesses(app.applicationFilePath(), bigFolder, shape.items);
        if (!big)
            return 1;
        std::fprintf(stderr, "big texts open: %.0f ms\n", big->ms);
        bench::report(u"big texts rss"_s, big->rss, u"MB"_s, 200);
    }

    auto library = Library::openAt(folder);
    const QString query = u"kitchen agenda"_s;
    int hits = 0;
    const auto search = [&] {
        hits = 0;
        for (const ItemPtr& item : library->items())
            hits += item->matches(query) ? 1 : 0;
    };
    // Opening folds every search text, so the first search is like any other.
    bench::report(u"search all items first run"_s, bench::medianMs(1, search), u"ms"_s, 16);
    bench::report(u"search all items"_s, bench::medianMs(15, search), u"ms"_s, 5);
    // CPU time too: on a busy machine the wall time above also counts waiting for a core.
    std::vector<double> cpu;
    for (int run = 0; run < 15; ++run) {
        timespec a {}, b {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
        search();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
        cpu.push_back((b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6);
    }
    std::fprintf(stderr, "search all items: %.1f ms CPU (median), %d hits\n", bench::median(cpu), hits);

    std::mt19937 rng(7);
    const auto pick = [&] { return library->items()[size_t(rng() % library->items().size())]; };
    bench::report(u"markUsed"_s, bench::medianMs(31, [&] { library->markUsed(*pick()); }), u"ms"_s, 5);
    bench::report(u"togglePin"_s, bench::medianMs(31, [&] { library->togglePin(*pick()); }), u"ms"_s, 5);
    bench::report(u"add"_s, bench::medianMs(31, [&] { library->add(ItemKind::text, u""_s, u"a new text item"_s); }), u"ms"_s, 5);
    bench::report(u"delete"_s, bench::medianMs(31, [&] { library->deleteItem(*pick()); }), u"ms"_s, 5);
    return 0;
}
