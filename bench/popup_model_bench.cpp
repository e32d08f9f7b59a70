// How fast the popup's list follows typing in a large library.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <QGuiApplication>
#include <QStringList>
#include <QTemporaryDir>

#include "bench_items.h"
#include "bench_support.h"
#include "library/library.h"
#include "platform/clock.h"
#include "popup/model/popup_model.h"

using namespace Qt::StringLiterals;

using bench::msSince;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    bench::isolateHome(home.path());
    QGuiApplication app(argc, argv);

    bench::BackwardsClock clock;
    Clock::setCurrent(&clock);
    Library library(true);

    constexpr int kItems = 100'000;
    bench::fillWithWords(library, kItems, 7);

    PopupModel model(library, QStringLiteral("⌃⌥Space"));
    model.pointerLocation = [] { return QPointF(); };

    // The person types a word, corrects it and types another: every step is one keystroke.
    const QStringList keystrokes = {u"r"_s, u"re"_s, u"rep"_s, u"repo"_s, u"repor"_s, u"report"_s, u"report4"_s, u"report"_s, u"repor"_s,
                                    u"re"_s, u""_s, u"c"_s, u"ca"_s, u"caf"_s, u"café"_s, u"café "_s, u"caf"_s, u""_s, u"z"_s, u"zü"_s};
    const auto typeAll = [&](std::vector<std::vector<double>>& times) {
        // Each session starts after a library change (a copy marks an item used), so nothing
        // from the last session's searches can be reused.
        library.togglePin(*library.items()[500]);
        library.togglePin(*library.items()[500]);
        model.setQuery(QString());
        model.visibleItems();
        for (int k = 0; k < keystrokes.size(); ++k) {
            const auto start = std::chrono::steady_clock::now();
            model.setQuery(keystrokes[k]); // selects the first row, which builds the list
            const size_t rows = model.visibleItems().size();
            times[size_t(k)].push_back(msSince(start));
            if (rows > size_t(kItems))
                std::abort();
        }
    };

    std::vector<std::vector<double>> times(size_t(keystrokes.size()));
    // The model builds its search index once start-up is done; the person opens the popup later.
    QCoreApplication::processEvents();
    {
        // Later searches reuse the folded texts.
        const auto start = std::chrono::steady_clock::now();
        model.setQuery(QStringLiteral("x"));
        model.visibleItems();
        bench::report(QStringLiteral("popup visible items 100k first search after start"), msSince(start),
                      QStringLiteral("ms"), 16);
    }
    for (int run = 0; run < 15; ++run)
        typeAll(times);

    double worst = 0;
    for (size_t k = 0; k < times.size(); ++k) {
        const double middle = bench::median(times[k]);
        worst = std::max(worst, middle);
        if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
            std::printf("  \"%s\": %.2f ms\n", qPrintable(keystrokes[qsizetype(k)]), middle);
    }
    bench::report(QStringLiteral("popup visible items 100k keystroke"), worst, QStringLiteral("ms"), 8);

    // A change to the library while a search is shown rebuilds the list.
    model.setQuery(QStringLiteral("report"));
    model.visibleItems();
    std::vector<double> rebuilds;
    for (int i = 0; i < 15; ++i) {
        library.togglePin(*library.items()[size_t(i * 7)]);
        const auto start = std::chrono::steady_clock::now();
        model.visibleItems();
        rebuilds.push_back(msSince(start));
    }
    bench::report(QStringLiteral("popup visible items 100k after a library change"), bench::median(rebuilds),
                  QStringLiteral("ms"), 16);

    std::fprintf(stderr, "context: resident memory with 100k items searched: %.0f MB\n", bench::rssMb());
    Clock::setCurrent(nullptr);
    return 0;
}
