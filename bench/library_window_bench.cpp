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

using namespace Qt::StringLiterals;

namespace {

constexpr int kItems = 100000;

using bench::words;

// Fixed seed 7. Every row has a title of about 18 characters. Kinds rotate on i % 5: 0 gives a
// note, 1 a list, 2 a link, and 3 and 4 a text. Every 97th row is pinned.
void generate(const QString& folder)
{
    QDir().mkpath(folder + u"/Blobs"_s);
    Store store(folder + u"/Tovra.store"_s, folder + u"/Blobs"_s);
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
            v.kindRaw = u"note"_s;
            v.content = words(rng, 160);
            break;
        case 1:
            v.kindRaw = u"list"_s;
            for (int e = 0; e < 5; ++e)
                v.content += (e % 2 ? u"- [x] "_s : u"- [ ] "_s) + words(rng, 24) + u"\n"_s;
            break;
        case 2:
            v.kindRaw = u"link"_s;
            v.content = u"https://www.example.com/"_s + words(rng, 40).replace(u' ', u'/');
            break;
        default:
            v.kindRaw = u"text"_s;
            v.content = words(rng, 200);
        }
        // The tag rules are tried in order, so a row divisible by both 7 and 11, such as 77, gets
        // only "work,home". The filters below ask for "travel" and "Errands", in different case
        // from the stored tags.
        if (i % 7 == 0)
            v.tagsRaw = u"work,home"_s;
        else if (i % 11 == 0)
            v.tagsRaw = u"Travel"_s;
        else if (i % 13 == 0)
            v.tagsRaw = u"errands,kitchen"_s;
    }
    std::vector<const Item::Stored*> upserts;
    for (const Item::Stored& v : rows)
        upserts.push_back(&v);
    // All rows go to the store in a single write call.
    store.write(upserts, {});
}

} // namespace

int main(int argc, char** argv)
{
    // Offscreen rendering unless a platform is already set, so the benchmark runs without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir temp;
    // Points the cache folder into the temporary folder, so cached data from this run stays out of
    // the real home.
    qputenv("XDG_CACHE_HOME", (temp.path() + u"/cache"_s).toUtf8());
    const QString folder = temp.path() + u"/store"_s;
    generate(folder);
    auto library = Library::openAt(folder);
    // Every later figure assumes the full 100,000 items are loaded.
    if (!library || library->items().size() != size_t(kItems)) {
        std::fprintf(stderr, "store not opened\n");
        return 1;
    }

    // The window's model: its state, the chips (all tags) and the grid's first filtering.
    const double open = bench::medianMs(5, [&] {
        // Both models are built fresh on each run, so every run pays for the initial filtering and
        // chip gathering. The run aborts unless every item shows as a grid row and there are at
        // least six chips.
        LibraryWindowModel window(*library);
        LibraryGridModel grid(window);
        const auto chips = window.chips();
        if (grid.rowCount() != kItems || chips.size() < 6)
            std::abort();
    });
    bench::report(u"library window open 100k"_s, open, u"ms"_s, 50);

    LibraryWindowModel window(*library);
    LibraryGridModel grid(window);

    // The detail mode splits a search's cost between raw matching over all items and the window
    // model's visibleItems.
    if (qEnvironmentVariableIsSet("TOVRA_BENCH_DETAIL")) {
        for (const char* query : {"invoice", "berlin monday", "zzz no match"}) {
            const QString folded = LibraryRules::searchQuery(QString::fromLatin1(query));
            const double match = bench::medianMs(5, [&] {
                int n = 0;
                for (const ItemPtr& item : library->items())
                    n += item->matches(folded);
                // Using n keeps the matching loop's result alive.
                if (n < 0)
                    std::abort();
            });
            LibraryWindowModel searching(*library);
            searching.setSearch(QString::fromLatin1(query));
            const double rules = bench::medianMs(5, [&] { searching.visibleItems(); });
            std::printf("%s: matches %.1f ms, visibleItems %.1f ms\n", query, match, rules);
        }
    }

    const QStringList queries{u"invoice"_s, u"berlin monday"_s, u"quarterly"_s, u"zzz no match"_s, u"feed"_s, u"kitchen"_s};
    int q = 0;
    // q cycles through the six queries, so nine runs never set the same search twice in a row.
    const double search = bench::medianMs(9, [&] { window.setSearch(queries[q++ % queries.size()]); });
    bench::report(u"library window search 100k"_s, search, u"ms"_s, 50);
    // The search is cleared so the tag-filter timings measure the filter alone.
    window.setSearch(QString());

    const QList<LibraryFilter> tags{LibraryFilter::tag(u"work"_s), LibraryFilter::tag(u"travel"_s),
                                    LibraryFilter::tag(u"Errands"_s)};
    int t = 0;
    // Each run switches to the next of the three tags.
    const double tag = bench::medianMs(9, [&] { window.setFilter(tags[t++ % tags.size()]); });
    bench::report(u"library window tag filter 100k"_s, tag, u"ms"_s, 50);

    // The whole window, built and painted once (informative; no target of its own).
    const double shown = bench::medianMs(3, [&] {
        // A fresh view on each run; grab renders it offscreen and includes the first paint.
        LibraryView view(*library);
        view.resize(1280, 760);
        const QImage shot = view.grab().toImage();
        if (shot.isNull())
            std::abort();
    });
    bench::report(u"library window first paint 100k"_s, shown, u"ms"_s, 100);

    // Scrolling deep into the grid paints only the rows in view.
    LibraryView view(*library);
    view.resize(1280, 760);
    // The view is shown so scrolling has a visible viewport to repaint.
    view.show();
    QScrollBar* bar = view.gridView()->verticalScrollBar();
    int step = 0;
    // The TOVRA_BENCH_SCROLL_RUNS variable overrides the number of runs; an unset value or zero
    // means 9.
    const int scrollRuns = qEnvironmentVariableIntValue("TOVRA_BENCH_SCROLL_RUNS");
    const double scroll = bench::medianMs(scrollRuns > 0 ? scrollRuns : 9, [&] {
        // Steps through positions of maximum / 9 × k, with k going 1 to 8 and then 0. With integer
        // division, a maximum of 90000 gives 10000, 20000 and so on.
        bar->setValue(bar->maximum() / 9 * (++step % 9));
        if (view.gridView()->viewport()->grab().isNull())
            std::abort();
    });
    bench::report(u"library window scroll paint 100k"_s, scroll, u"ms"_s, 8);
    return 0;
}
