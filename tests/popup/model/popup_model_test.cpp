#include <functional>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThreadPool>

#include "popup_model_fixture.h"

namespace {

using Mode = PopupModel::Mode;

class PopupModelList : public PopupModelFixture
{
};

// ---- visible items ----

TEST_F(PopupModelList, PinnedItemsComeFirstThenLibraryOrder)
{
    add(ItemKind::text, "a");
    const ItemPtr b = add(ItemKind::text, "b");
    add(ItemKind::text, "c");
    const ItemPtr d = add(ItemKind::text, "d");
    library.togglePin(*b);
    library.togglePin(*d);
    EXPECT_EQ(visibleTitles(), QStringList({"d", "b", "c", "a"}));
}

TEST_F(PopupModelList, SearchAndFilterRules)
{
    add(ItemKind::text, "Milk run", "two litres");
    add(ItemKind::link, "Shop", "https://shop.example.com");
    add(ItemKind::note, "Groceries", "milk\neggs");
    add(ItemKind::list, "Todo", "- [ ] Buy milk\n- [x] Eggs");
    addFile("milk.pdf", "Receipt");

    struct Case
    {
        QString query;
        ItemFilter filter;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"", ItemFilter::all, {"Receipt", "Todo", "Groceries", "Shop", "Milk run"}},
        {"   ", ItemFilter::all, {"Receipt", "Todo", "Groceries", "Shop", "Milk run"}},
        {"milk", ItemFilter::all, {"Receipt", "Todo", "Groceries", "Milk run"}},
        {" \tMILK\t ", ItemFilter::all, {"Receipt", "Todo", "Groceries", "Milk run"}},
        {"milk", ItemFilter::notes, {"Todo", "Groceries"}},
        {"milk", ItemFilter::files, {"Receipt"}},
        {"", ItemFilter::links, {"Shop"}},
        {"", ItemFilter::text, {"Milk run"}},
        {"- [", ItemFilter::all, {}},
        {"milk\n", ItemFilter::all, {"Todo", "Groceries"}}, // line breaks are not trimmed from the search
        {"zzz", ItemFilter::all, {}},
    };
    for (const Case& c : cases) {
        model.setFilter(c.filter);
        model.setQuery(c.query);
        EXPECT_EQ(visibleTitles(), c.expected) << qPrintable(c.query) << " / " << qPrintable(id(c.filter));
    }
}

// The list is kept between reads and narrowed while the search grows; whatever the path of
// edits, it must equal a fresh computation by the plain rules.
TEST_F(PopupModelList, CachedListAlwaysEqualsFreshComputation)
{
    const QStringList words = {"apple pie", "apricot", "banana", "Apple juice", "grape", "pineapple", "papaya"};
    std::vector<ItemPtr> items;
    for (int i = 0; i < 40; ++i) {
        const ItemKind kind = kAllItemKinds[size_t(i % 4 == 3 ? 3 : i % 3 + 1)];
        items.push_back(add(kind, words[i % words.size()] + QString::number(i), words[(i * 3) % words.size()]));
    }
    const auto fresh = [&] {
        const QString t = ItemText::trimWhitespace(model.query()).toLower();
        QStringList pinned, rest;
        for (const ItemPtr& item : library.items()) {
            if (!includes(model.filter(), item->kind()) || (!t.isEmpty() && !item->matches(t)))
                continue;
            (item->isPinned() ? pinned : rest).append(item->title());
        }
        return pinned + rest;
    };
    const std::vector<std::function<void()>> steps = {
        [&] { model.setQuery("a"); },
        [&] { model.setQuery("ap"); },
        [&] { model.setQuery("app"); },
        [&] { library.togglePin(*items[5]); },
        [&] { model.setQuery("appl"); },
        [&] { library.update(*items[2], "apple crumble", "x"); },
        [&] { model.setQuery("apple"); },
        [&] { model.setQuery("appl"); },
        [&] { model.setFilter(ItemFilter::notes); },
        [&] { model.setQuery("pap"); },
        [&] { model.setFilter(ItemFilter::all); },
        [&] { model.setQuery("pa"); },
        [&] { library.deleteItem(*items[6]); },
        [&] { model.setQuery("pa "); },
        [&] { library.markUsed(*items[0]); },
        [&] { model.setQuery("pap"); },
        [&] { add(ItemKind::text, "papaya fresh", "z"); },
        [&] { model.setQuery("papa"); },
        [&] { model.setQuery(""); },
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i]();
        EXPECT_EQ(visibleTitles(), fresh()) << "after step " << i;
    }
}

QStringList freshTitles(const Library& library, const PopupModel& model)
{
    const QString t = ItemText::searchFold(ItemText::trimWhitespace(model.query()));
    QStringList pinned, rest;
    for (const ItemPtr& item : library.items()) {
        if (!includes(model.filter(), item->kind()) || (!t.isEmpty() && !item->matches(t)))
            continue;
        (item->isPinned() ? pinned : rest).append(item->title());
    }
    return pinned + rest;
}

// The list's own search must agree with Item::matches on every kind of text and term.
TEST_F(PopupModelList, SearchAgreesWithTheItemsOwnTest)
{
    add(ItemKind::text, "Café", "cafe\u0301 au lait");
    add(ItemKind::text, "STRASSE", "Straße");
    add(ItemKind::list, "Shopping", "- [ ] Milk\n- [x] Eggs\nbread");
    add(ItemKind::note, "Multi", "line one\nline two\u2028three");
    add(ItemKind::link, "", "https://www.Example.com/Path");
    const ItemPtr tagged = add(ItemKind::text, "Tagged", "plain");
    tagged->setTagsRaw("Work, home");
    library.commitChanges();
    addFile("Quarterly Report.PDF", "");
    const QStringList terms = {"café", "cafe\u0301", "e\u0301", "é", "straße", "ss", "milk", "- [", "[x]",
                               "milk\neggs", "eggs\nbread", "one\nline", "three", "example.com/path", "work",
                               "work, home", "report.pdf", "quarterly", "a", "l", "ﬁ"};
    // A term with NUL could span two fields of the folded text; it takes the per-field path.
    const QStringList withNul = {QStringLiteral("plain") + QChar(0), QString(QChar(0)), QStringLiteral("work") + QChar(0) + QStringLiteral("plain")};
    for (const ItemFilter filter : {ItemFilter::all, ItemFilter::notes}) {
        model.setFilter(filter);
        for (const QString& term : terms + withNul) {
            model.setQuery(term);
            EXPECT_EQ(visibleTitles(), freshTitles(library, model)) << qPrintable(term);
        }
    }
}

// Texts are folded in the background from the model's start and kept for later searches; every
// write in between or afterwards must still show in the results.
TEST_F(PopupModelList, SearchFollowsWritesAroundBackgroundFolding)
{
    std::vector<ItemPtr> items;
    for (int i = 0; i < 30; ++i)
        items.push_back(add(ItemKind::text, QStringLiteral("apple ") + QString::number(i), "pear"));
    PopupModel second(library, QStringLiteral("⌃⌥Space"));
    second.pointerLocation = [] { return QPointF(); };
    items[3]->setTitle("zebra"); // before the folded texts arrive
    ASSERT_TRUE(testsupport::waitUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }));
    QCoreApplication::processEvents();
    const auto titlesOf = [](const PopupModel& m) {
        QStringList titles;
        for (const ItemPtr& item : m.visibleItems())
            titles.append(item->title());
        return titles;
    };
    second.setQuery("zebra");
    EXPECT_EQ(titlesOf(second), QStringList{"zebra"});
    second.setQuery("pear");
    EXPECT_EQ(titlesOf(second).size(), 30);
    items[5]->setContent("kiwi"); // after the list read the folded texts
    EXPECT_EQ(titlesOf(second), freshTitles(library, second));
    EXPECT_EQ(titlesOf(second).size(), 29);
    second.setQuery("kiwi");
    EXPECT_EQ(titlesOf(second), QStringList{"apple 5"});
    library.update(*items[7], "apple seven", "kiwi");
    EXPECT_EQ(titlesOf(second), freshTitles(library, second));
    EXPECT_EQ(titlesOf(second).size(), 2);
}

// Large lists are searched in parallel; the result must be the same rows in the same order.
TEST_F(PopupModelList, LargeLibrarySearchAgrees)
{
    const QStringList words = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "theta", "kappa"};
    for (int i = 0; i < 24'000; ++i) {
        const ItemPtr item = library.add(i % 5 == 0 ? ItemKind::note : ItemKind::text,
                                         words[i % 8] + QString::number(i), words[(i / 8) % 8] + u' ' + words[(i / 3) % 8]);
        if (i % 97 == 0)
            library.togglePin(*item);
    }
    for (const QString& term : QStringList{"a", "al", "alp", "ta", "ta ", "a", "9", "99", "kappa gamma", ""}) {
        model.setQuery(term);
        ASSERT_EQ(visibleTitles(), freshTitles(library, model)) << qPrintable(term);
    }
}

TEST_F(PopupModelList, VisibleItemsSignalFollowsLibraryAndSearch)
{
    add(ItemKind::text, "one");
    QSignalSpy spy(&model, &PopupModel::visibleItemsChanged);
    add(ItemKind::text, "two");
    EXPECT_GE(spy.count(), 1);
    spy.clear();
    model.setQuery("tw");
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(visibleTitles(), QStringList({"two"}));
}

// ---- selection ----

TEST_F(PopupModelList, MoveSelection)
{
    struct Case
    {
        QString name;
        int count;                  // rows in the list
        std::optional<int> selected; // selected row; -1 means an item that is not visible
        int by;
        std::optional<int> expected;
    };
    const std::vector<Case> cases = {
        {"empty list", 0, std::nullopt, 1, std::nullopt},
        {"down without selection takes the first", 3, std::nullopt, 1, 0},
        {"up without selection takes the last", 3, std::nullopt, -1, 2},
        {"big step without selection clamps", 3, std::nullopt, 7, 2},
        {"down on the last stays", 3, 2, 1, 2},
        {"up on the first stays", 3, 0, -1, 0},
        {"down moves one", 3, 0, 1, 1},
        {"invisible selection acts as none", 3, -1, -1, 2},
    };
    for (const Case& c : cases) {
        for (const ItemPtr& item : std::vector<ItemPtr>(library.items()))
            library.deleteItem(*item);
        model.setQuery({});
        const ItemPtr hidden = add(ItemKind::link, "hidden", "https://a.example.com");
        for (int i = 0; i < c.count; ++i)
            add(ItemKind::text, QString::number(i));
        model.setFilter(ItemFilter::text);
        const auto& visible = model.visibleItems();
        if (!c.selected)
            model.setSelectedID(std::nullopt);
        else
            model.setSelectedID(*c.selected < 0 ? hidden->id() : visible[size_t(*c.selected)]->id());
        model.move(c.by);
        if (!c.expected)
            EXPECT_FALSE(model.selectedItem()) << qPrintable(c.name);
        else
            EXPECT_EQ(model.selectedID(), visible[size_t(*c.expected)]->id()) << qPrintable(c.name);
    }
}

TEST_F(PopupModelList, CycleFilterWrapsAndSelectsFirst)
{
    add(ItemKind::note, "note");
    add(ItemKind::text, "text");
    add(ItemKind::link, "link", "https://x.example.com");
    addFile("f.txt", "file");
    const std::vector<std::tuple<ItemFilter, int, ItemFilter, QString>> cases = {
        {ItemFilter::all, 1, ItemFilter::files, "file"},     {ItemFilter::files, 1, ItemFilter::text, "text"},
        {ItemFilter::text, 1, ItemFilter::links, "link"},    {ItemFilter::links, 1, ItemFilter::notes, "note"},
        {ItemFilter::notes, 1, ItemFilter::all, "file"},     {ItemFilter::all, -1, ItemFilter::notes, "note"},
        {ItemFilter::text, -1, ItemFilter::files, "file"},
    };
    for (const auto& [from, by, to, first] : cases) {
        model.setFilter(from);
        model.setSelectedID(std::nullopt);
        model.cycleFilter(by);
        EXPECT_EQ(model.filter(), to);
        EXPECT_EQ(selectedTitle(), first);
    }
}

TEST_F(PopupModelList, PrepareForShowResetsEverything)
{
    const ItemPtr a = add(ItemKind::text, "a");
    const ItemPtr b = add(ItemKind::text, "b");
    model.setFilter(ItemFilter::notes);
    model.setQuery("zz");
    model.deleteItem(a); // not visible: still deleted, undo pending
    ASSERT_TRUE(model.pendingUndo());
    model.beginAdd("hello");
    ASSERT_EQ(model.mode(), Mode::form);
    pointer = {40, 50};

    model.prepareForShow(std::nullopt);
    EXPECT_EQ(model.mode(), Mode::list);
    EXPECT_EQ(model.query(), QString());
    EXPECT_EQ(model.filter(), ItemFilter::all);
    EXPECT_FALSE(model.pendingUndo());
    EXPECT_FALSE(model.notice());
    EXPECT_EQ(model.selectedID(), b->id());
    EXPECT_EQ(model.focusRequest(), 1);
    EXPECT_EQ(model.draft().content, "hello"); // the draft is left alone

    const QUuid other = QUuid::createUuid();
    model.prepareForShow(other);
    EXPECT_EQ(model.selectedID(), other);
    EXPECT_EQ(model.focusRequest(), 2);
}

TEST_F(PopupModelList, HoverNeedsAMovedPointerAndNoCopy)
{
    const ItemPtr a = add(ItemKind::text, "a");
    const ItemPtr b = add(ItemKind::text, "b");
    model.prepareForShow(std::nullopt);
    ASSERT_EQ(model.selectedID(), b->id());

    model.hover(a); // pointer still where it was at the show
    EXPECT_EQ(model.selectedID(), b->id());
    pointer += QPointF(0.5, 0);
    model.hover(a);
    EXPECT_EQ(model.selectedID(), a->id());

    // Pinning moves rows under a still pointer: the pointer is taken again.
    model.togglePin(a);
    model.hover(b);
    EXPECT_EQ(model.selectedID(), a->id());
    pointer += QPointF(0, 1);
    model.hover(b);
    EXPECT_EQ(model.selectedID(), b->id());

    model.activate(b);
    ASSERT_TRUE(model.copiedID());
    pointer += QPointF(3, 3);
    model.hover(a);
    EXPECT_EQ(model.selectedID(), b->id());
}

// ---- copy and open ----

TEST_F(PopupModelList, CopyClosesAfterAPauseThenMarksUsed)
{
    const ItemPtr old = add(ItemKind::text, "old", "old text");
    add(ItemKind::text, "new");
    model.prepareForShow(std::nullopt);
    QSignalSpy copied(&model, &PopupModel::copiedIDChanged);
    int animation = -1;
    QObject::connect(&model, &PopupModel::copiedIDChanged, [&] { animation = model.animationMs(); });

    model.activate(old);
    EXPECT_EQ(model.copiedID(), old->id());
    EXPECT_EQ(model.selectedID(), old->id());
    EXPECT_EQ(animation, PopupModel::kCopyFlashAnimationMs);
    EXPECT_EQ(pasteboard.writes, 1);
    EXPECT_EQ(pasteboard.data()->text(), "old text");

    fake.clock.advanceMs(299);
    EXPECT_EQ(closes, 0);
    fake.clock.advanceMs(1);
    EXPECT_EQ(closes, 1);
    fake.clock.advanceMs(249);
    EXPECT_EQ(library.items().front()->title(), "new");
    fake.clock.advanceMs(1);
    EXPECT_EQ(library.items().front()->title(), "old");
    EXPECT_EQ(copied.count(), 1);
}

TEST_F(PopupModelList, AfterACopyOnlyTheArrowsStillAct)
{
    add(ItemKind::link, "link", "https://x.example.com");
    const ItemPtr a = add(ItemKind::text, "a");
    const ItemPtr b = add(ItemKind::text, "b");
    model.prepareForShow(std::nullopt);
    model.activate(b);
    ASSERT_EQ(pasteboard.writes, 1);

    model.activate(a);
    EXPECT_TRUE(model.handleKey(key(PopupKey::kReturn)));
    EXPECT_TRUE(model.handleKey(key(PopupKey::kReturn, PopupKey::kCommand)));
    EXPECT_EQ(pasteboard.writes, 1);
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_EQ(model.selectedID(), b->id());
    EXPECT_TRUE(model.handleKey(key(PopupKey::kDownArrow)));
    EXPECT_EQ(model.selectedID(), a->id());

    model.prepareForShow(std::nullopt);
    EXPECT_FALSE(model.copiedID());
}

TEST_F(PopupModelList, MarkUsedIsSkippedForAnItemDeletedMeanwhile)
{
    const ItemPtr a = add(ItemKind::text, "a");
    add(ItemKind::text, "b");
    model.prepareForShow(std::nullopt);
    model.activate(a);
    fake.clock.advanceMs(300);
    library.deleteItem(*a);
    fake.clock.advanceMs(1000);
    EXPECT_TRUE(a->isDeleted());
    EXPECT_FALSE(library.item(a->id()));
    EXPECT_EQ(library.items().size(), 1u);
}

TEST_F(PopupModelList, FailedCopyShowsANotice)
{
    const ItemPtr a = add(ItemKind::text, "Shopping", "eggs");
    pasteboard.acceptWrites = false;
    model.prepareForShow(std::nullopt);
    model.activate(a);
    EXPECT_FALSE(model.copiedID());
    EXPECT_EQ(model.notice(), QStringLiteral("Couldn't copy “Shopping”."));
    EXPECT_EQ(model.selectedID(), a->id());
    fake.clock.advanceMs(1000);
    EXPECT_EQ(closes, 0);
}

TEST_F(PopupModelList, ActivatingANoteOpensTheEditor)
{
    const ItemPtr note = add(ItemKind::note, "Plan", "step one");
    add(ItemKind::text, "t");
    model.prepareForShow(std::nullopt);
    model.activate(note);
    EXPECT_EQ(model.mode(), Mode::editor);
    EXPECT_EQ(model.selectedID(), note->id());
    EXPECT_EQ(model.draft().editingID, note->id());
    EXPECT_EQ(pasteboard.writes, 0);
}

TEST_F(PopupModelList, OpenClosesAtOnceAndMarksUsedLater)
{
    const ItemPtr link = add(ItemKind::link, "site", "https://site.example.com");
    add(ItemKind::text, "newer");
    model.prepareForShow(link->id());

    opener.succeed = false;
    model.openSelected();
    EXPECT_EQ(closes, 0);
    EXPECT_FALSE(model.notice());

    opener.succeed = true;
    model.openSelected();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(opener.opened.size(), 2);
    fake.clock.advanceMs(249);
    EXPECT_EQ(library.items().front()->title(), "newer");
    fake.clock.advanceMs(1);
    EXPECT_EQ(library.items().front()->title(), "site");
}

// ---- delete, undo, banners ----

TEST_F(PopupModelList, SelectionAfterDelete)
{
    struct Case
    {
        QString name;
        int rows;
        int deleteRow; // -1: an item that is not visible
        std::optional<int> expected;
    };
    const std::vector<Case> cases = {
        {"last of five selects the new last", 5, 4, 3},
        {"middle selects the row that took its place", 5, 2, 2},
        {"first selects the new first", 5, 0, 0},
        {"only row leaves nothing", 1, 0, std::nullopt},
        {"invisible item selects the first", 3, -1, 0},
    };
    for (const Case& c : cases) {
        for (const ItemPtr& item : std::vector<ItemPtr>(library.items()))
            library.deleteItem(*item);
        const ItemPtr hidden = add(ItemKind::note, "hidden");
        for (int i = 0; i < c.rows; ++i)
            add(ItemKind::text, QString::number(i));
        model.setFilter(ItemFilter::text);
        const std::vector<ItemPtr> before = model.visibleItems();
        model.deleteItem(c.deleteRow < 0 ? hidden : before[size_t(c.deleteRow)]);
        const auto& after = model.visibleItems();
        if (!c.expected)
            EXPECT_FALSE(model.selectedID()) << qPrintable(c.name);
        else
            EXPECT_EQ(model.selectedID(), after[size_t(*c.expected)]->id()) << qPrintable(c.name);
        EXPECT_TRUE(model.pendingUndo()) << qPrintable(c.name);
    }
}

TEST_F(PopupModelList, UndoRestoresAndSelects)
{
    add(ItemKind::text, "a");
    const ItemPtr b = add(ItemKind::text, "b");
    model.prepareForShow(std::nullopt);
    EXPECT_FALSE(model.undoDelete());
    EXPECT_FALSE(model.handleKey(cmd("z")));

    EXPECT_TRUE(model.handleKey(key(PopupKey::kDelete, PopupKey::kCommand)));
    EXPECT_EQ(visibleTitles(), QStringList({"a"}));
    EXPECT_TRUE(model.handleKey(cmd("z")));
    EXPECT_EQ(visibleTitles(), QStringList({"b", "a"}));
    EXPECT_EQ(model.selectedID(), b->id());
    EXPECT_FALSE(model.pendingUndo());
    EXPECT_FALSE(model.handleKey(cmd("z")));
}

TEST_F(PopupModelList, BannerLastsSixSecondsFromTheNewestBanner)
{
    add(ItemKind::text, "a");
    add(ItemKind::text, "b");
    add(ItemKind::text, "c");
    model.prepareForShow(std::nullopt);
    QSignalSpy undoWrites(&model, &PopupModel::pendingUndoChanged);

    model.deleteItem();
    fake.clock.advanceMs(4000);
    model.deleteItem();
    ASSERT_EQ(model.pendingUndo()->title, "b");
    fake.clock.advanceMs(2000); // the first banner's dismissal finds a newer token
    ASSERT_TRUE(model.pendingUndo());
    EXPECT_EQ(model.pendingUndo()->title, "b");
    fake.clock.advanceMs(3999);
    EXPECT_TRUE(model.pendingUndo());
    fake.clock.advanceMs(1);
    EXPECT_FALSE(model.pendingUndo());
    EXPECT_EQ(visibleTitles(), QStringList({"a"})); // only the last deletion could have been undone

    model.showNotice("hello");
    fake.clock.advanceMs(5999);
    EXPECT_EQ(model.notice(), "hello");
    fake.clock.advanceMs(1);
    EXPECT_FALSE(model.notice());
    EXPECT_GE(undoWrites.count(), 4);
}

TEST_F(PopupModelList, NoticeAndUndoBannerReplaceEachOther)
{
    add(ItemKind::text, "a");
    add(ItemKind::text, "b");
    model.prepareForShow(std::nullopt);
    model.deleteItem();
    model.showNotice("Couldn't preview “x”.");
    EXPECT_FALSE(model.pendingUndo());
    EXPECT_FALSE(model.handleKey(cmd("z")));
    model.deleteItem();
    EXPECT_FALSE(model.notice());
    EXPECT_TRUE(model.pendingUndo());
}

TEST_F(PopupModelList, FailedSavesShowWhereTheChangeWasMade)
{
    const QString notSaved = Library::saveFailureMessage("No space left on device");
    library.setSaveFailureForTesting("No space left on device");
    // A change made while the popup shows: after the operation's own banners, the failure.
    model.setPresented(true);
    const ItemPtr a = add(ItemKind::text, "a");
    model.prepareForShow(a->id());
    model.deleteItem();
    EXPECT_TRUE(model.pendingUndo());
    fake.clock.advanceMs(0);
    EXPECT_EQ(model.notice(), notSaved);
    EXPECT_FALSE(model.pendingUndo());
    EXPECT_EQ(library.items().size(), 0u) << "the change stays, pending";

    // Made while hidden (the tray's Add from Clipboard shows the popup afterwards): said as the
    // popup shows, and every time it shows while the change is pending.
    model.setPresented(false);
    fake.clock.advanceMs(6000);
    add(ItemKind::note, "b");
    fake.clock.advanceMs(0);
    EXPECT_FALSE(model.notice());
    model.setPresented(true);
    EXPECT_EQ(model.notice(), notSaved);

    // Saved at last: nothing more to say.
    library.setSaveFailureForTesting({});
    add(ItemKind::note, "c");
    model.setPresented(false);
    fake.clock.advanceMs(6000);
    model.setPresented(true);
    EXPECT_FALSE(model.notice());
}

TEST_F(PopupModelList, DeletingAnItemTwiceIsANoOp)
{
    const ItemPtr a = add(ItemKind::text, "a");
    add(ItemKind::text, "b");
    model.deleteItem(a);
    const qint64 token = model.bannerToken();
    model.deleteItem(a);
    EXPECT_EQ(model.bannerToken(), token);
    EXPECT_TRUE(model.undoDelete());
    EXPECT_EQ(library.items().size(), 2u);
}

// ---- notifications ----

TEST_F(PopupModelList, SettersNotifyOnlyOnChangeExceptDraftAndUndo)
{
    QSignalSpy query(&model, &PopupModel::queryChanged);
    QSignalSpy filter(&model, &PopupModel::filterChanged);
    QSignalSpy selected(&model, &PopupModel::selectedIDChanged);
    QSignalSpy presented(&model, &PopupModel::isPresentedChanged);
    QSignalSpy draft(&model, &PopupModel::draftChanged);
    QSignalSpy undo(&model, &PopupModel::pendingUndoChanged);

    model.setQuery("x");
    model.setQuery("x");
    model.setFilter(ItemFilter::all);
    model.setSelectedID(std::nullopt);
    model.setPresented(true);
    model.setPresented(true);
    model.setDraft(model.draft());
    model.setDraft(model.draft());
    model.setPendingUndo(std::nullopt);
    model.setPendingUndo(std::nullopt);

    EXPECT_EQ(query.count(), 1);
    EXPECT_EQ(filter.count(), 0);
    EXPECT_EQ(selected.count(), 0);
    EXPECT_EQ(presented.count(), 1);
    EXPECT_EQ(draft.count(), 2);
    EXPECT_EQ(undo.count(), 2);
}

// ---- key map ----

struct KeyCase
{
    const char* name;
    std::function<void(PopupModelFixture&)> setup;
    PopupKey key;
    bool consumed;
    std::function<void(PopupModelFixture&)> check;
};

class PopupModelKeys : public PopupModelFixture
{
public:
    using PopupModelFixture::add;
    using PopupModelFixture::addFile;
    PopupModel& m() { return model; }
    int closeCount() const { return closes; }
    const QList<QUuid>& previewed() const { return previews; }
    FakeUrlOpener& urls() { return opener; }
    Library& lib() { return library; }

    void run(const std::vector<KeyCase>& cases)
    {
        for (const KeyCase& c : cases) {
            SCOPED_TRACE(c.name);
            for (const ItemPtr& item : std::vector<ItemPtr>(library.items()))
                library.deleteItem(*item);
            model.beginNew(ItemKind::note); // a leftover draft must not matter
            model.prepareForShow(std::nullopt);
            fake.clock.advanceMs(60'000); // let the last case's delayed work run out
            closes = 0;
            previews.clear();
            opener.opened.clear();
            if (c.setup)
                c.setup(*this);
            EXPECT_EQ(model.handleKey(c.key), c.consumed);
            if (c.check)
                c.check(*this);
        }
    }
};

PopupModelKeys& self(PopupModelFixture& f)
{
    return static_cast<PopupModelKeys&>(f);
}

void twoTexts(PopupModelFixture& f)
{
    self(f).add(ItemKind::text, "a");
    self(f).add(ItemKind::text, "b");
    self(f).m().prepareForShow(std::nullopt);
}

void oneFile(PopupModelFixture& f)
{
    self(f).add(ItemKind::text, "a");
    self(f).addFile("doc.txt", "doc");
    self(f).m().prepareForShow(std::nullopt);
}

TEST_F(PopupModelKeys, ListPage)
{
    const unsigned C = PopupKey::kCommand;
    const unsigned S = PopupKey::kShift;
    const auto selected = [](const char* title) {
        return [title](PopupModelFixture& f) { EXPECT_EQ(self(f).m().selectedItem()->title(), title); };
    };
    const auto mode = [](Mode expected) {
        return [expected](PopupModelFixture& f) { EXPECT_EQ(self(f).m().mode(), expected); };
    };
    run({
        {"up on empty", nullptr, key(PopupKey::kUpArrow), true, nullptr},
        {"down on empty", nullptr, key(PopupKey::kDownArrow, C | S), true, nullptr},
        {"down", twoTexts, key(PopupKey::kDownArrow), true, selected("a")},
        {"up stays on top", twoTexts, key(PopupKey::kUpArrow), true, selected("b")},
        {"return on empty, empty search", nullptr, key(PopupKey::kReturn), true, mode(Mode::list)},
        {"return with a word opens the form",
         [](PopupModelFixture& f) { self(f).m().setQuery(" milk "); }, key(PopupKey::kReturn), true,
         [](PopupModelFixture& f) {
             EXPECT_EQ(self(f).m().mode(), Mode::form);
             EXPECT_EQ(self(f).m().draft().content, "milk");
             EXPECT_EQ(self(f).m().draft().kind, ItemKind::text);
         }},
        {"return with spaces only does nothing", [](PopupModelFixture& f) { self(f).m().setQuery("  "); },
         key(PopupKey::kReturn), true, mode(Mode::list)},
        {"keypad enter copies", twoTexts, key(PopupKey::kKeypadEnter), true,
         [](PopupModelFixture& f) { EXPECT_TRUE(self(f).m().copiedID()); }},
        {"command-return opens", oneFile, key(PopupKey::kReturn, C), true,
         [](PopupModelFixture& f) {
             EXPECT_EQ(self(f).urls().opened.size(), 1);
             EXPECT_EQ(self(f).closeCount(), 1);
         }},
        {"tab", nullptr, key(PopupKey::kTab), true,
         [](PopupModelFixture& f) { EXPECT_EQ(self(f).m().filter(), ItemFilter::files); }},
        {"shift-tab", nullptr, key(PopupKey::kTab, S), true,
         [](PopupModelFixture& f) { EXPECT_EQ(self(f).m().filter(), ItemFilter::notes); }},
        {"space on a file previews", oneFile, key(PopupKey::kSpace), true,
         [](PopupModelFixture& f) { EXPECT_EQ(self(f).previewed().size(), 1); }},
        {"space on a text types", twoTexts, key(PopupKey::kSpace), false,
         [](PopupModelFixture& f) { EXPECT_TRUE(self(f).previewed().isEmpty()); }},
        {"space with a search types",
         [](PopupModelFixture& f) {
             oneFile(f);
             self(f).m().setQuery("doc");
         },
         key(PopupKey::kSpace), false, nullptr},
        {"space with a blank search types",
         [](PopupModelFixture& f) {
             oneFile(f);
             self(f).m().setQuery(" ");
         },
         key(PopupKey::kSpace), false, nullptr},
        {"command-delete deletes", twoTexts, key(PopupKey::kDelete, C), true,
         [](PopupModelFixture& f) {
             EXPECT_EQ(self(f).lib().items().size(), 1u);
             EXPECT_TRUE(self(f).m().pendingUndo());
         }},
        {"command-delete with nothing selected", nullptr, key(PopupKey::kDelete, C), false, nullptr},
        {"plain delete edits the search", twoTexts, key(PopupKey::kDelete), false,
         [](PopupModelFixture& f) { EXPECT_EQ(self(f).lib().items().size(), 2u); }},
        {"esc clears a search of spaces",
         [](PopupModelFixture& f) {
             twoTexts(f);
             self(f).m().setQuery("  ");
             self(f).m().setSelectedID(std::nullopt);
         },
         key(PopupKey::kEscape), true,
         [](PopupModelFixture& f) {
             EXPECT_EQ(self(f).m().query(), "");
             EXPECT_EQ(self(f).closeCount(), 0);
             EXPECT_EQ(self(f).m().selectedItem()->title(), "b");
         }},
        {"esc closes", nullptr, key(PopupKey::kEscape), true,
         [](PopupModelFixture& f) { EXPECT_EQ(self(f).closeCount(), 1); }},
        {"command-n", nullptr, cmd("n"), true, mode(Mode::form)},
        {"shift-command-n", nullptr, cmd("N", S), true, mode(Mode::form)},
        {"command-n in notes opens the editor",
         [](PopupModelFixture& f) { self(f).m().setFilter(ItemFilter::notes); }, cmd("n"), true,
         mode(Mode::editor)},
        {"command-e edits", twoTexts, cmd("e"), true,
         [](PopupModelFixture& f) { EXPECT_EQ(self(f).m().draft().title, "b"); }},
        {"command-e without selection", nullptr, cmd("e"), false, mode(Mode::list)},
        {"command-y on a file", oneFile, cmd("y"), true,
         [](PopupModelFixture& f) { EXPECT_EQ(self(f).previewed().size(), 1); }},
        {"command-y on a text", twoTexts, cmd("y"), false, nullptr},
        {"command-p pins", twoTexts, cmd("p"), true,
         [](PopupModelFixture& f) { EXPECT_TRUE(self(f).m().selectedItem()->isPinned()); }},
        {"command-p without selection", nullptr, cmd("p"), false, nullptr},
        {"command-z with nothing to undo", twoTexts, cmd("z"), false, nullptr},
        {"command-q is not ours", twoTexts, cmd("q"), false, nullptr},
        {"command without characters", twoTexts, key(PopupKey::kOther, C), false, nullptr},
        {"plain letter", twoTexts, PopupKey::make(PopupKey::kOther, 0, QStringLiteral("n")), false,
         mode(Mode::list)},
    });
}

TEST_F(PopupModelKeys, FormAndEditorPages)
{
    const unsigned C = PopupKey::kCommand;
    const auto inForm = [](PopupModelFixture& f) {
        self(f).m().beginAdd("");
        self(f).m().setDraftTitle("T");
        self(f).m().setDraftContent("body");
    };
    const auto inEditor = [](PopupModelFixture& f) {
        self(f).m().beginNew(ItemKind::note);
        self(f).m().setDraftTitle("N");
    };
    const auto stored = [](size_t count, Mode mode) {
        return [count, mode](PopupModelFixture& f) {
            EXPECT_EQ(self(f).lib().items().size(), count);
            EXPECT_EQ(self(f).m().mode(), mode);
        };
    };
    run({
        {"form: command-return saves", inForm, key(PopupKey::kReturn, C), true, stored(1, Mode::list)},
        {"form: command-enter saves", inForm, key(PopupKey::kKeypadEnter, C), true, stored(1, Mode::list)},
        {"form: plain return", inForm, key(PopupKey::kReturn), false, stored(0, Mode::form)},
        {"form: esc commits", inForm, key(PopupKey::kEscape), true, stored(1, Mode::list)},
        {"form: command-n", inForm, cmd("n"), false, stored(0, Mode::form)},
        {"form: command-z", inForm, cmd("z"), false, stored(0, Mode::form)},
        {"form: arrows", inForm, key(PopupKey::kDownArrow), false, stored(0, Mode::form)},
        {"form: tab", inForm, key(PopupKey::kTab), false, stored(0, Mode::form)},
        {"editor: esc commits", inEditor, key(PopupKey::kEscape), true, stored(1, Mode::list)},
        {"editor: command-return", inEditor, key(PopupKey::kReturn, C), false, stored(0, Mode::editor)},
        {"editor: up", inEditor, key(PopupKey::kUpArrow), false, stored(0, Mode::editor)},
        {"editor: command-n", inEditor, cmd("n"), false, stored(0, Mode::editor)},
    });
}

} // namespace
