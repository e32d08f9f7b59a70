/*
 * Tests LibraryWindowModel, which holds a window's search text, filter chip, selection and undo
 * stack over a Library, and LibraryGridModel, which shows the model's visible items as rows. Each
 * test builds items in the fixture's Library under an isolated home and drives the model with
 * search, filter, selection, add, delete, pin and import calls. It then reads back visibleItems,
 * selection, filter and undo state. The grid tests show that filter and search changes reach the
 * grid at once, while library edits reach it only after the event loop runs (waitUntil) or an
 * explicit refresh.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "library/library.h"
#include "library_window/model/library_grid_model.h"
#include "library_window/model/library_window_model.h"
#include "support/test_support.h"

using namespace Qt::StringLiterals;

namespace {

// Members are built in declaration order, so the isolated home exists before the Library is made
// and the model is made over that Library; they are destroyed in reverse.
class LibraryWindowModelTest : public ::testing::Test
{
protected:
    // Adds straight to the Library, not through model.add, which the tests show also selects the
    // new item and resets search and chip.
    ItemPtr make(ItemKind kind, const QString& title, const QString& content = {})
    {
        return library.add(kind, title, content);
    }

    // Keeps the items' order, so comparing two of these lists also checks sort order.
    QStringList titles(const std::vector<ItemPtr>& items)
    {
        QStringList out;
        for (const ItemPtr& i : items)
            out << i->title();
        return out;
    }

    testsupport::IsolatedHome home;
    Library library{true};
    LibraryWindowModel model{library};
};

TEST_F(LibraryWindowModelTest, VisibleItemsPutPinnedMatchesFirstAndSearchIgnoresCaseAndSpaces)
{
    // Made before "abc newer" and then pinned, so its coming first shows pinning outranks the
    // other match.
    const ItemPtr older = make(ItemKind::text, QStringLiteral("ABC older"));
    make(ItemKind::note, QStringLiteral("abc newer"));
    make(ItemKind::link, QStringLiteral("other"), QStringLiteral("https://example.com"));
    library.togglePin(*older);

    // Upper case with spaces on both sides; the second search must give the very same list, which
    // shows trimming and case folding both apply.
    model.setSearch(QStringLiteral("  ABC "));
    const QStringList upper = titles(model.visibleItems());
    model.setSearch(QStringLiteral("abc"));
    EXPECT_EQ(titles(model.visibleItems()), upper);
    // Two matches, because the link titled "other" has no "abc" in its title.
    ASSERT_EQ(upper.size(), 2);
    EXPECT_EQ(upper.first(), QStringLiteral("ABC older")); // pinned before a newer unpinned match

    // Spaces only filter nothing.
    model.setSearch(QStringLiteral("   "));
    // A blank search keeps all three items; the files chip then hides all of them, since none was
    // made as a file.
    EXPECT_EQ(model.visibleItems().size(), 3u);
    model.setFilter(LibraryFilter::kind(ItemFilter::files));
    EXPECT_TRUE(model.visibleItems().empty());
}

TEST_F(LibraryWindowModelTest, NewItemsAreSelectedAndKeepOnlyAnAdmittingKindChip)
{
    // A notes chip and a search that matches nothing are set first, so the add must still leave
    // the new list visible and selected.
    model.setFilter(LibraryFilter::kind(ItemFilter::notes));
    model.setSearch(QStringLiteral("zzz"));
    // Given only a kind, add fills in a default title and content for it.
    const ItemPtr list = model.add(ItemKind::list);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->title(), QStringLiteral("New list"));
    EXPECT_EQ(list->content(), QStringLiteral("- [ ] First item"));
    // The notes chip is kept after adding a list, so that chip admits list items.
    EXPECT_EQ(model.filter(), LibraryFilter::kind(ItemFilter::notes));
    EXPECT_EQ(model.search(), QString());
    EXPECT_EQ(model.selection(), QSet<QUuid>{list->id()});

    // Each row gives the chip before the add, the kind added and the chip expected after: pinned
    // and tag chips become all, and a links chip stays only when a link is added.
    const struct
    {
        LibraryFilter before;
        ItemKind kind;
        LibraryFilter after;
    } cases[] = {
        {LibraryFilter::pinned(), ItemKind::text, LibraryFilter::all()},
        {LibraryFilter::tag(QStringLiteral("x")), ItemKind::note, LibraryFilter::all()},
        {LibraryFilter::kind(ItemFilter::links), ItemKind::text, LibraryFilter::all()},
        {LibraryFilter::kind(ItemFilter::links), ItemKind::link, LibraryFilter::kind(ItemFilter::links)},
    };
    for (const auto& c : cases) {
        model.setFilter(c.before);
        const ItemPtr item = model.add(c.kind);
        // The chip's title goes into the failure message to tell the rows apart.
        EXPECT_EQ(model.filter(), c.after) << qPrintable(c.before.title());
        EXPECT_EQ(model.selection(), QSet<QUuid>{item->id()});
    }
}

TEST_F(LibraryWindowModelTest, DeletingThreeCardsIsOneUndoStepWithoutRedo)
{
    const ItemPtr a = make(ItemKind::text, QStringLiteral("a"));
    const ItemPtr b = make(ItemKind::note, QStringLiteral("b"));
    const ItemPtr c = make(ItemKind::link, QStringLiteral("c"), QStringLiteral("https://c.example"));
    make(ItemKind::text, QStringLiteral("keep"));
    // Captured in library order so undo can be checked to restore the same positions, not just the
    // same items.
    const QStringList before = titles(library.items());

    model.setSelection({a->id(), b->id(), c->id()});
    // deleteItems reports true only when something was removed.
    ASSERT_TRUE(model.deleteItems(model.selection()));
    EXPECT_TRUE(model.selection().isEmpty());
    EXPECT_EQ(titles(library.items()), QStringList{QStringLiteral("keep")});
    // Three removals make one undo step, named in the plural.
    EXPECT_EQ(model.undoStack().count(), 1);
    EXPECT_EQ(model.undoStack().undoText(), QStringLiteral("Delete Items"));

    // Undo brings back all three in their old places and leaves the selection empty. The stack
    // then has nothing to redo and nothing more to undo.
    model.undoStack().undo();
    EXPECT_EQ(titles(library.items()), before); // all three back, in their old places
    EXPECT_TRUE(model.selection().isEmpty());
    EXPECT_FALSE(model.undoStack().canRedo());
    EXPECT_FALSE(model.undoStack().canUndo());

    // A single delete names itself in the singular; unknown ids change nothing.
    model.setSelection({QUuid::createUuid()});
    // An id not in the library makes deleteItems return false, and the selection is left as it
    // was.
    EXPECT_FALSE(model.deleteItems(model.selection()));
    EXPECT_EQ(model.selection().size(), 1);
    // Deleting by an explicit one-id set rather than the selection gives the singular undo text.
    ASSERT_TRUE(model.deleteItems({library.items().front()->id()}));
    EXPECT_EQ(model.undoStack().undoText(), QStringLiteral("Delete Item"));
}

TEST_F(LibraryWindowModelTest, MenuDeleteOutsideTheSelectionDeletesOnlyThatCard)
{
    const ItemPtr a = make(ItemKind::text, QStringLiteral("a"));
    const ItemPtr b = make(ItemKind::text, QStringLiteral("b"));
    const ItemPtr c = make(ItemKind::text, QStringLiteral("c"));
    const ItemPtr outside = make(ItemKind::text, QStringLiteral("outside"));
    model.setSelection({a->id(), b->id(), c->id()});
    // A menu delete on a card outside the selection removes only that card and clears the
    // selection: four items become three.
    model.deleteFromMenu(outside->id());
    EXPECT_TRUE(model.selection().isEmpty());
    EXPECT_EQ(library.items().size(), 3u);

    model.setSelection({a->id(), b->id()});
    // When the menu card is inside the selection, the whole selection goes: a and b are removed,
    // leaving c alone, so three become one.
    model.deleteFromMenu(a->id());
    EXPECT_EQ(library.items().size(), 1u);
}

TEST_F(LibraryWindowModelTest, PinFromTheMenuSelectsTheCard)
{
    const ItemPtr a = make(ItemKind::note, QStringLiteral("a"));
    const ItemPtr b = make(ItemKind::note, QStringLiteral("b"));
    model.setSelection({a->id(), b->id()});
    // Pinning from the menu narrows a two-card selection to the pinned card.
    model.togglePin(a->id());
    EXPECT_TRUE(a->isPinned());
    EXPECT_EQ(model.selection(), QSet<QUuid>{a->id()});
}

TEST_F(LibraryWindowModelTest, ImportTitlesTheFileAndDropsFailuresSilently)
{
    // QTemporaryDir removes itself and the written file when the test ends.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("hello");
    file.close();

    // A search and a pinned chip that would both hide the import are set first; importFile resets
    // them so the new item shows.
    model.setSearch(QStringLiteral("nothing matches this"));
    model.setFilter(LibraryFilter::pinned());
    const ItemPtr item = model.importFile(QUrl::fromLocalFile(file.fileName()));
    ASSERT_TRUE(item);
    // The title is the file name without its extension: notes.txt gives "notes".
    EXPECT_EQ(item->title(), QStringLiteral("notes"));
    EXPECT_EQ(item->kind(), ItemKind::file);
    EXPECT_EQ(model.selection(), QSet<QUuid>{item->id()});
    EXPECT_EQ(model.search(), QString());
    EXPECT_EQ(model.filter(), LibraryFilter::all());

    // The selection is cleared so the failed imports below can be shown to leave it untouched.
    model.setSelection({});
    const size_t count = library.items().size();
    // A folder and a missing path both return null and add nothing to the library.
    EXPECT_FALSE(model.importFile(QUrl::fromLocalFile(dir.path())));
    EXPECT_FALSE(model.importFile(QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.bin")))));
    EXPECT_EQ(library.items().size(), count);
    EXPECT_TRUE(model.selection().isEmpty());
}

TEST_F(LibraryWindowModelTest, TagChipsFollowTheItemsAndMatchAnyCase)
{
    const ItemPtr a = make(ItemKind::text, QStringLiteral("a"));
    const ItemPtr b = make(ItemKind::text, QStringLiteral("b"));
    a->setTagsRaw(QStringLiteral("work"));
    b->setTagsRaw(QStringLiteral("Work,home"));
    library.commitChanges();
    QStringList chipTitles;
    for (const LibraryFilter& f : model.chips())
        chipTitles << f.title();
    // The first six chips come before the tag chips. "work" and "Work" merge into one chip shown
    // as "#Work", and "#home" sorts first, so tags are ordered without regard to case, since
    // case-sensitive order would put 'W' before 'h'.
    EXPECT_EQ(chipTitles.mid(6), QStringList({u"#home"_s, u"#Work"_s}));

    model.setFilter(LibraryFilter::tag(QStringLiteral("Work")));
    // The Work chip matches "work" on a and "Work" on b, so two items show.
    EXPECT_EQ(model.visibleItems().size(), 2u);
    // Selection survives a filter that hides it.
    model.setSelection({a->id()});
    // The home chip hides a, but the selection and singleSelectedItem still hold it.
    model.setFilter(LibraryFilter::tag(QStringLiteral("home")));
    EXPECT_EQ(model.selection(), QSet<QUuid>{a->id()});
    EXPECT_EQ(model.singleSelectedItem(), a);
}

TEST_F(LibraryWindowModelTest, GridModelFollowsFilterAtOnceAndLibraryChangesOnTheNextTurn)
{
    // The grid is built before any item exists, so it must pick up library additions. Those arrive
    // only on a later event-loop turn, hence the waitUntil.
    LibraryGridModel grid(model);
    make(ItemKind::text, QStringLiteral("one"));
    make(ItemKind::note, QStringLiteral("two"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return grid.rowCount() == 2; }));
    // The filter change shows in the grid with no wait.
    model.setFilter(LibraryFilter::kind(ItemFilter::notes));
    EXPECT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.itemAt(0)->title(), QStringLiteral("two"));
    // Selection set on the window model shows through both isSelected and SelectedRole.
    model.setSelection({grid.itemAt(0)->id()});
    EXPECT_TRUE(grid.isSelected(0));
    EXPECT_TRUE(grid.data(grid.index(0), LibraryGridModel::SelectedRole).toBool());
}

TEST_F(LibraryWindowModelTest, TypingOnNarrowsToTheSameCardsAFreshSearchFinds)
{
    LibraryGridModel grid(model);
    const ItemPtr pinned = make(ItemKind::text, QStringLiteral("invoice march"));
    make(ItemKind::note, QStringLiteral("invoice april"));
    // Its title splits the word while its content holds it, so it shows whether grid and model
    // agree as the query grows.
    make(ItemKind::link, QStringLiteral("in voice"), QStringLiteral("https://x.example/invoice"));
    make(ItemKind::text, QStringLiteral("other"));
    library.togglePin(*pinned);
    // refresh brings the grid up to date with items made after it was built, without running the
    // event loop.
    grid.refresh();

    const auto rows = [&] {
        QStringList out;
        for (int i = 0; i < grid.rowCount(); ++i)
            out << grid.itemAt(i)->title();
        return out;
    };
    // Each longer query narrows the one before; the grid's rows must equal a fresh visibleItems
    // for that query, in the same order.
    for (const QString& typed : {QStringLiteral("in"), QStringLiteral("inv"), QStringLiteral("invoice"),
                                 QStringLiteral("invoice a")}) {
        model.setSearch(typed);
        EXPECT_EQ(rows(), titles(model.visibleItems())) << qPrintable(typed);
    }

    // A change in the library while a query is up is never hidden by narrowing.
    model.setSearch(QStringLiteral("invoice"));
    // Added while "invoice" is the query and with no event-loop turn before narrowing to "invoice
    // m". The expected two rows are "invoice march" and "invoice may"; "invoice april" and "in
    // voice" do not contain "invoice m".
    make(ItemKind::text, QStringLiteral("invoice may"));
    model.setSearch(QStringLiteral("invoice m"));
    EXPECT_EQ(rows(), titles(model.visibleItems()));
    EXPECT_EQ(rows().size(), 2);
}

} // namespace
