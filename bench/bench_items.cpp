#include "bench_items.h"

#include <random>

#include <QStringList>

#include "library/library.h"

namespace bench {

void isolateHome(const QString& folder)
{
    for (const char* var : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
        qputenv(var, folder.toUtf8());
}

void fillWithWords(Library& library, int count, unsigned seed)
{
    const QStringList words = {"apple",  "budget", "meeting", "invoice", "recipe", "garden", "project",
                               "travel", "ticket", "report",  "summary", "design", "coffee", "photo",
                               "music",  "school", "doctor",  "rental",  "paper",  "window", "Zürich",
                               "straße", "café",   "naïve",   "résumé",  "daily",  "weekly", "notes"};
    std::mt19937 random(seed);
    const auto phrase = [&](int n) {
        QStringList out;
        for (int i = 0; i < n; ++i)
            out.append(words[random() % words.size()] + QString::number(random() % 100));
        return out.join(u' ');
    };
    for (int i = 0; i < count; ++i) {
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
}

} // namespace bench
