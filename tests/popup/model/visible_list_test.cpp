// The popup's rows against a fresh search every time: narrowing earlier results while the person
// types, deletes and retypes must give exactly what a search from scratch gives.
#include <random>

#include <gtest/gtest.h>

#include "library/library.h"
#include "popup/model/visible_list.h"
#include "support/fake_clock.h"
#include "support/test_support.h"

namespace {

using namespace Qt::StringLiterals;

// Gathers the row ids in order, so each comparison checks both which items appear and the order
// they appear in.
std::vector<QUuid> idsOf(const ItemRows& rows)
{
    std::vector<QUuid> ids;
    for (const ItemPtr& item : rows)
        ids.push_back(item->id());
    return ids;
}

TEST(VisibleList, NarrowedResultsMatchAFreshSearch)
{
    testsupport::IsolatedHome home;
    ScopedFakeClock fake;
    Library library(true);
    const QStringList words = {u"report"_s, u"repair"_s, u"Café"_s, u"cafe"_s, u"Zürich"_s, u"zoo"_s, u"re port"_s};
    // A fixed seed of 3 makes the 300 generated items the same on every run, so any failure can be
    // repeated.
    std::mt19937 random(3);
    const ItemKind kinds[] = {ItemKind::text, ItemKind::link, ItemKind::note, ItemKind::list};
    for (int i = 0; i < 300; ++i) {
        // Each add comes one second after the last on the fake clock, so the items never share a
        // time.
        fake.clock.advanceMs(1000);
        // Titles pair two random words, including accented, capitalised and spaced forms, so
        // searches meet case, accent and whitespace variants.
        const QString title = words[random() % words.size()] + u' ' + words[random() % words.size()];
        const ItemKind kind = kinds[random() % 4];
        const ItemPtr item = library.add(kind, title,
                                         kind == ItemKind::link ? u"https://example.com/"_s + QString::number(i)
                                                                : words[random() % words.size()]);
        // Every seventh item (i = 0, 7, 14, …) is pinned, so pinned and unpinned rows are mixed in
        // each result.
        if (i % 7 == 0)
            library.togglePin(*item);
    }

    VisibleList list(library);
    // The searches grow, shrink and are retyped, with blanks, case and accent variants and a term
    // that matches nothing. This makes the reused list narrow and widen in turn.
    const QStringList typed = {u"r"_s, u"re"_s, u"rep"_s, u"repo"_s, u"rep"_s, u"re"_s, u"re "_s, u"re p"_s,
                               u""_s, u"  "_s, u"c"_s, u"ca"_s, u"caf"_s, u"café"_s, u"CAFÉ"_s, u"ca"_s,
                               u"z"_s, u"zü"_s, u"zu"_s, u"xyz"_s, u"x"_s, u""_s};
    for (const ItemFilter filter : {ItemFilter::all, ItemFilter::notes, ItemFilter::links}) {
        for (const QString& search : typed) {
            // A new VisibleList has no earlier results, so its rows are the from-scratch answer.
            VisibleList fresh(library);
            EXPECT_EQ(idsOf(list.rows(filter, search)), idsOf(fresh.rows(filter, search)))
                << qPrintable(search) << " in filter " << int(filter);
        }
    }

    // After a change the old results are not reused.
    list.rows(ItemFilter::all, u"rep"_s);
    const ItemPtr first = library.items().front();
    library.update(*first, u"unrelated"_s, u"none"_s);
    // Telling the list which item changed must stop "repo" from being narrowed out of the older
    // "rep" rows.
    list.itemChanged(first->id());
    VisibleList fresh(library);
    EXPECT_EQ(idsOf(list.rows(ItemFilter::all, u"repo"_s)), idsOf(fresh.rows(ItemFilter::all, u"repo"_s)));
    library.deleteItem(*library.items()[3]);
    // After the fourth item is deleted, the list is told that items changed and is checked against
    // a new list.
    list.itemsChanged();
    VisibleList afterDelete(library);
    EXPECT_EQ(idsOf(list.rows(ItemFilter::all, u"re"_s)), idsOf(afterDelete.rows(ItemFilter::all, u"re"_s)));
}

} // namespace
