// Library window figures over a generated store of 100,000 items: building the grid's model,
// refiltering it by search and by a tag chip, and showing the whole window once.

#include <chrono>
#include <cstdio>
#include <random>

#include <QApplication>
#include <QDir>
#include <QScrollBar>
#include <QTemporaryDir>

#include "bench_items.h"
#include "bench_support.h"
#include "library/library.h"
#include "library/store.h"
#include "library_window/card_grid_view.h"
#include "library_window/model/library_grid_model.h"
#include "library_window/library_view.h"
#include "library_window/model/library_window_model.h"

namespace {

constexpr int kItems = 100000;

using bench::words;

void generate(const QString& folder)
{
    QDir().mkpath(folder + "/Blobs");
    Store store(folder + "/Tovra.store", folder + "/Blobs");
    std::mt19937 rng(7);
    std::vector<Item::Stored> rows(kItems);
    const Timestamp base = 1'700'000'000'000'000;
    for (int i = 0; i < kItems; ++i) {
        Item::Stored& v = rows[size_t(i)];
        v.id = QUuid::createUuid();
        v.createdAt = base + i * 1000;
        v.lastUsedAt = base + qint64(rng() % 1'000'000'000);
        v.title = words(rng, 18);
        v.isPinned = i % 97 == 0;
        switch (i % 5) {
        case 0:
            v.kindRaw = "note";
            v.content = words(rng, 160);
            break;
        case 1:
            v.kindRaw = "list";
            for (int e = 0; e < 5; ++e)
                v.content += (e % 2 ? "- [x] " : "- [ ] ") + words(rng, 24) + "\n";
            break;
        case 2:
            v.kindRaw = "link";
            v.content = "https://www.example.com/" + words(rng, 40).replace(' ', '/');
            break;
        default:
            v.kindRaw = "text";
            v.content = words(rng, 200);
        }
        if (i % 7 == 0)
            v.tagsRaw = "work,home";
        else if (i % 11 == 0)
            v.tagsRaw = "Travel";
        else if (i % 13 == 0)
            v.tagsRaw = "errands,kitchen";
    }
    std::vector<const Item::Stored*> upserts;
    for (const Item::Stored& v : rows)
        upserts.push_back(&v);
    store.write(upserts, {});
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir temp;
    qputenv("XDG_CACHE_HOME", (temp.path() + "/cache").toUtf8());
    const QString folder = temp.path() + "/store";
    generate(folder);
    auto library = Library::openAt(folder);
    if (!library || library->items().size() != size_t(kItems)) {
        std::fprintf(stderr, "store not opened\n");
        return 1;
    }

    // The window's model: its state, the chips (all tags) and the grid's first filtering.
    const double open = bench::medianMs(5, [&] {
        LibraryWindowModel window(*library);
        LibraryGridModel grid(window);
        const auto chips = window.chips();
        if (grid.rowCount() != kItems || chips.size() < 6)
            std::abort();
    });
    bench::report("library window open 100k", open, "ms", 50);

    LibraryWindowModel window(*library);
    LibraryGridModel grid(window);

    if (qEnvironmentVariableIsSet("TOVRA_BENCH_DETAIL")) {
        for (const char* query : {"invoice", "berlin monday", "zzz no match"}) {
            const QString folded = LibraryRules::searchQuery(QString::fromLatin1(query));
            const double match = bench::medianMs(5, [&] {
                int n = 0;
                for (const ItemPtr& item : library->items())
                    n += item->matches(folded);
                if (n < 0)
                    std::abort();
            });
            LibraryWindowModel searching(*library);
            searching.setSearch(QString::fromLatin1(query));
            const double rules = bench::medianMs(5, [&] { searching.visibleItems(); });
            std::printf("%s: matches %.1f ms, visibleItems %.1f ms\n", query, match, rules);
        }
    }

    const QStringList queries{"invoice", "berlin monday", "quarterly", "zzz no match", "feed", "kitchen"};
    int q = 0;
    const double search = bench::medianMs(9, [&] { window.setSearch(queries[q++ % queries.size()]); });
    bench::report("library window search 100k", search, "ms", 50);
    window.setSearch(QString());

    const QList<LibraryFilter> tags{LibraryFilter::tag("work"), LibraryFilter::tag("travel"),
                                    LibraryFilter::tag("Errands")};
    int t = 0;
    const double tag = bench::medianMs(9, [&] { window.setFilter(tags[t++ % tags.size()]); });
    bench::report("library window tag filter 100k", tag, "ms", 50);

    // The whole window, built and painted once (informative; no target of its own).
    const double shown = bench::medianMs(3, [&] {
        LibraryView view(*library);
        view.resize(1280, 760);
        const QImage shot = view.grab().toImage();
        if (shot.isNull())
            std::abort();
    });
    bench::report("library window first paint 100k", shown, "ms", 100);

    // Scrolling deep into the grid paints only the rows in view.
    LibraryView view(*library);
    view.resize(1280, 760);
    view.show();
    QScrollBar* bar = view.gridView()->verticalScrollBar();
    int step = 0;
    const int scrollRuns = qEnvironmentVariableIntValue("TOVRA_BENCH_SCROLL_RUNS");
    const double scroll = bench::medianMs(scrollRuns > 0 ? scrollRuns : 9, [&] {
        bar->setValue(bar->maximum() / 9 * (++step % 9));
        if (view.gridView()->viewport()->grab().isNull())
            std::abort();
    });
    bench::report("library window scroll paint 100k", scroll, "ms", 8);
    return 0;
}
