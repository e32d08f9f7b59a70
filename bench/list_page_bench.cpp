// How fast the popup's list page follows a large library: building the page, and refiltering
// its rows on each keystroke with the page on screen.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QStringList>
#include <QTemporaryDir>

#include "bench_items.h"
#include "bench_support.h"
#include "library/library.h"
#include "popup/pages/item_list_model.h"
#include "popup/pages/item_list_view.h"
#include "platform/clock.h"
#include "popup/model/popup_model.h"

using namespace Qt::StringLiterals;

using bench::median;
using bench::msSince;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    bench::isolateHome(home.path());
    QApplication app(argc, argv);

    bench::BackwardsClock clock;
    Clock::setCurrent(&clock);
    Library library(true);

    constexpr int kItems = 100'000;
    bench::fillWithWords(library, kItems, 11);

    PopupModel model(library, QStringLiteral("⌃⌥Space"));
    model.pointerLocation = [] { return QPointF(); };
    model.prepareForShow(std::nullopt);
    if (model.visibleItems().size() != size_t(kItems))
        return 1;

    // The rows read the popup model's list in place, so building them costs next to nothing; the
    // keystroke figures below time the model's and the page's real work.
    {
        ItemListModel rows(model);
        if (rows.rowCount() != kItems || rows.headerRows().size() != 2)
            return 1;
    }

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
    const QStringList keystrokes = {u"r"_s, u"re"_s, u"rep"_s, u"repo"_s, u"report"_s, u"report4"_s, u"report"_s, u"re"_s, u""_s,
                                    u"c"_s, u"ca"_s, u"caf"_s, u"café"_s, u"caf"_s, u""_s, u"z"_s, u"zü"_s, u""_s};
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
            pageTimes[size_t(k)].push_back(msSince(listReady, end));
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
