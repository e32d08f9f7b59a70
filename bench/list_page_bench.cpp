// How fast the popup's list page follows a large library: building its rows, and refiltering
// them on each keystroke with the page on screen.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include <QApplication>
#include <QStringList>
#include <QTemporaryDir>

#include "bench_support.h"
#include "library/library.h"
#include "pages/item_list_model.h"
#include "pages/item_list_view.h"
#include "platform/clock.h"
#include "popup/popup_model.h"

namespace {

// Each reading is a little earlier than the last, so every new item lands at the end of the
// library's order instead of being shifted in at the front.
class BackwardsClock final : public Clock
{
public:
    Timestamp now() const override { return m_now -= 1000; }
    void schedule(int, std::function<void()>) override {}

private:
    mutable Timestamp m_now = 1'700'000'000'000'000;
};

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    for (const char* var : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
        qputenv(var, home.path().toUtf8());
    QApplication app(argc, argv);

    BackwardsClock clock;
    Clock::setCurrent(&clock);
    Library library(true);

    const QStringList words = {"apple",  "budget", "meeting", "invoice", "recipe", "garden", "project",
                               "travel", "ticket", "report",  "summary", "design", "coffee", "photo",
                               "music",  "school", "doctor",  "rental",  "paper",  "window", "Zürich",
                               "straße", "café",   "naïve",   "résumé",  "daily",  "weekly", "notes"};
    std::mt19937 random(11);
    const auto phrase = [&](int count) {
        QStringList out;
        for (int i = 0; i < count; ++i)
            out.append(words[random() % words.size()] + QString::number(random() % 100));
        return out.join(u' ');
    };
    constexpr int kItems = 100'000;
    for (int i = 0; i < kItems; ++i) {
        const int pick = int(random() % 10);
        ItemPtr item;
        if (pick < 5)
            item = library.add(ItemKind::text, i % 3 ? QString() : phrase(3), phrase(10 + int(random() % 30)));
        else if (pick < 7)
            item = library.add(ItemKind::link, phrase(2), QStringLiteral("https://example.com/") + phrase(1));
        else if (pick < 9)
            item = library.add(ItemKind::note, phrase(2), phrase(20) + u'\n' + phrase(20));
        else
            item = library.add(ItemKind::list, phrase(2),
                               QStringLiteral("- [ ] ") + phrase(3) + QStringLiteral("\n- [x] ") + phrase(3));
        if (i % 500 == 0)
            library.togglePin(*item);
    }

    PopupModel model(library, QStringLiteral("⌃⌥Space"));
    model.pointerLocation = [] { return QPointF(); };
    model.prepareForShow(std::nullopt);
    if (model.visibleItems().size() != size_t(kItems))
        return 1;

    // Rows for every item: the copy of the visible list and the section boundaries.
    std::vector<double> builds;
    for (int run = 0; run < 15; ++run) {
        const auto start = std::chrono::steady_clock::now();
        ItemListModel rows(model);
        builds.push_back(msSince(start));
        if (rows.rowCount() != kItems || rows.headerRows().size() != 2)
            return 1;
    }
    bench::report(QStringLiteral("list page model build 100k"), median(builds), QStringLiteral("ms"), 16);

    // The whole page over the same list: widgets, the table and its entry heights, first layout.
    std::vector<double> pages;
    for (int run = 0; run < 7; ++run) {
        const auto start = std::chrono::steady_clock::now();
        ItemListView view(model);
        view.resize(440, 560);
        view.show();
        QApplication::processEvents();
        pages.push_back(msSince(start));
    }
    bench::report(QStringLiteral("list page view build 100k"), median(pages), QStringLiteral("ms"), 16);

    // The page on screen while the person types: each keystroke refilters the model, resets the
    // rows and resizes the few entries that carry a header. The page's own share starts once the
    // model's new list is ready (read first by a probe connected ahead of the page); the heaviest
    // keystroke counts.
    std::chrono::steady_clock::time_point listReady;
    QObject::connect(&model, &PopupModel::visibleItemsChanged, &model, [&] {
        model.visibleItems();
        listReady = std::chrono::steady_clock::now();
    });
    ItemListView page(model);
    page.resize(440, 560);
    page.show();
    QApplication::processEvents();
    const QStringList keystrokes = {"r", "re", "rep", "repo", "report", "report4", "report", "re", "",
                                    "c", "ca", "caf", "café", "caf", "", "z", "zü", ""};
    std::vector<std::vector<double>> pageTimes(size_t(keystrokes.size()));
    std::vector<std::vector<double>> totalTimes(size_t(keystrokes.size()));
    for (int run = 0; run < 11; ++run) {
        // A library change first, so no search result can be reused from the last round.
        library.togglePin(*library.items()[700]);
        library.togglePin(*library.items()[700]);
        model.setQuery(QString());
        QApplication::processEvents();
        for (int k = 0; k < keystrokes.size(); ++k) {
            const auto start = std::chrono::steady_clock::now();
            listReady = start;
            model.setQuery(keystrokes[k]);
            const auto end = std::chrono::steady_clock::now();
            pageTimes[size_t(k)].push_back(std::chrono::duration<double, std::milli>(end - listReady).count());
            totalTimes[size_t(k)].push_back(msSince(start));
            QApplication::processEvents(); // the queued scroll and the repaint, outside the timing
        }
    }
    double worstPage = 0;
    double worstTotal = 0;
    for (size_t k = 0; k < pageTimes.size(); ++k) {
        const double p = median(pageTimes[k]);
        const double t = median(totalTimes[k]);
        worstPage = std::max(worstPage, p);
        worstTotal = std::max(worstTotal, t);
        if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
            std::printf("  \"%s\": page %.2f ms, with the model's search %.2f ms\n", qPrintable(keystrokes[qsizetype(k)]),
                        p, t);
    }
    bench::report(QStringLiteral("list page refilter 100k"), worstPage, QStringLiteral("ms"), 16);
    bench::report(QStringLiteral("list page keystroke 100k with the model's search"), worstTotal,
                  QStringLiteral("ms"), 16);

    Clock::setCurrent(nullptr);
    return 0;
}
