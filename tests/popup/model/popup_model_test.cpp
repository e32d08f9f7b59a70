/*
 * Exercises PopupModel's list page, selection, copying and opening, deletion with undo, notice
 * banners, change signals and key handling, all against the fixture's in-memory library and fake
 * clock. Most tests are tables. Each case clears the library, adds fresh items, drives the model
 * through its public calls, and compares the visible titles with a fixed list or with freshTitles.
 * freshTitles recomputes the search, filter and pin rules straight from the library. Delayed
 * behaviour, such as closing after a copy, marking an item used and banner expiry, is stepped with
 * fake.clock.advanceMs, so exact millisecond boundaries can be asserted. The PopupModelKeys
 * fixture feeds KeyCase rows through handleKey and resets the model and counters before each row.
 */
#include <functional>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThreadPool>

#include "popup_model_fixture.h"

using namespace Qt::StringLiterals;

namespace {

using Mode = PopupModel::Mode;

// An empty subclass gives the list tests their own suite name while sharing the fixture.
class PopupModelList : public PopupModelFixture
{
};

// ---- visible items ----

TEST_F(PopupModelList, PinnedItemsComeFirstThenLibraryOrder)
{
    add(ItemKind::text, u"a"_s);
    const ItemPtr b = add(ItemKind::text, u"b"_s);
    add(ItemKind::text, u"c"_s);
    const ItemPtr d = add(ItemKind::text, u"d"_s);
    // Pinned rows come first and unpinned rows follow, each group in library order, newest first
    // because add steps the clock. With b and d pinned among a, b, c, d, the order is d, b, then
    // c, a.
    library.togglePin(*b);
    library.togglePin(*d);
    EXPECT_EQ(visibleTitles(), QStringList({u"d"_s, u"b"_s, u"c"_s, u"a"_s}));
}

TEST_F(PopupModelList, SearchAndFilterRules)
{
    add(ItemKind::text, u"Milk run"_s, u"two litres"_s);
    add(ItemKind::link, u"Shop"_s, u"https://shop.example.com"_s);
    add(ItemKind::note, u"Groceries"_s, u"milk\neggs"_s);
    add(ItemKind::list, u"Todo"_s, u"- [ ] Buy milk\n- [x] Eggs"_s);
    // The file's title is Receipt and its content is the default bytes, so "milk" can only reach
    // it through the file name milk.pdf.
    addFile(u"milk.pdf"_s, u"Receipt"_s);

    struct Case
    {
        QString query;
        ItemFilter filter;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {u""_s, ItemFilter::all, {u"Receipt"_s, u"Todo"_s, u"Groceries"_s, u"Shop"_s, u"Milk run"_s}},
        {u"   "_s, ItemFilter::all, {u"Receipt"_s, u"Todo"_s, u"Groceries"_s, u"Shop"_s, u"Milk run"_s}},
        {u"milk"_s, ItemFilter::all, {u"Receipt"_s, u"Todo"_s, u"Groceries"_s, u"Milk run"_s}},
        {u" \tMILK\t "_s, ItemFilter::all, {u"Receipt"_s, u"Todo"_s, u"Groceries"_s, u"Milk run"_s}},
        {u"milk"_s, ItemFilter::notes, {u"Todo"_s, u"Groceries"_s}},
        {u"milk"_s, ItemFilter::files, {u"Receipt"_s}},
        {u""_s, ItemFilter::links, {u"Shop"_s}},
        {u""_s, ItemFilter::text, {u"Milk run"_s}},
        {u"- ["_s, ItemFilter::all, {}},
        {u"milk\n"_s, ItemFilter::all, {u"Todo"_s, u"Groceries"_s}}, // line breaks are not trimmed from the search
        {u"zzz"_s, ItemFilter::all, {}},
    };
    for (const Case& c : cases) {
        // Each case sets both filter and query, so nothing carries over from the previous row.
        model.setFilter(c.filter);
        model.setQuery(c.query);
        EXPECT_EQ(visibleTitles(), c.expected) << qPrintable(c.query) << " / " << qPrintable(id(c.filter));
    }
}

// The list is kept between reads and narrowed while the search grows; whatever the path of
// edits, it must equal a fresh computation by the plain rules.
TEST_F(PopupModelList, CachedListAlwaysEqualsFreshComputation)
{
    const QStringList words = {u"apple pie"_s, u"apricot"_s, u"banana"_s, u"Apple juice"_s, u"grape"_s, u"pineapple"_s, u"papaya"_s};
    std::vector<ItemPtr> items;
    for (int i = 0; i < 40; ++i) {
        // The kind index cycles through positions 1 to 3 and never uses 0. For example, i = 0, 1,
        // 2, 3, 4 give 1, 2, 3, 3, 2, because every i with i % 4 == 3 is forced to 3.
        const ItemKind kind = kAllItemKinds[size_t(i % 4 == 3 ? 3 : i % 3 + 1)];
        // The content word index (i * 3) % 7 differs from the title's, so a query can match an
        // item through either field.
        items.push_back(add(kind, words[i % words.size()] + QString::number(i), words[(i * 3) % words.size()]));
    }
    // The reference recomputes from scratch on every read. It keeps items whose kind passes the
    // filter and, when the trimmed and lowercased query is not empty, whose text matches it, with
    // pinned rows first.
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
    // The steps narrow the query one letter at a time, then widen it again ("apple" back to
    // "appl", then "pap" to "pa"). Between query changes they pin, rename, delete, mark used, add
    // and switch filter. Each kind of change must reach the kept list, whether the query grew or
    // shrank. "pa " trims to the same term as "pa".
    const std::vector<std::function<void()>> steps = {
        [&] { model.setQuery(u"a"_s); },
        [&] { model.setQuery(u"ap"_s); },
        [&] { model.setQuery(u"app"_s); },
        [&] { library.togglePin(*items[5]); },
        [&] { model.setQuery(u"appl"_s); },
        [&] { library.update(*items[2], u"apple crumble"_s, u"x"_s); },
        [&] { model.setQuery(u"apple"_s); },
        [&] { model.setQuery(u"appl"_s); },
        [&] { model.setFilter(ItemFilter::notes); },
        [&] { model.setQuery(u"pap"_s); },
        [&] { model.setFilter(ItemFilter::all); },
        [&] { model.setQuery(u"pa"_s); },
        [&] { library.deleteItem(*items[6]); },
        [&] { model.setQuery(u"pa "_s); },
        [&] { library.markUsed(*items[0]); },
        [&] { model.setQuery(u"pap"_s); },
        [&] { add(ItemKind::text, u"papaya fresh"_s, u"z"_s); },
        [&] { model.setQuery(u"papa"_s); },
        [&] { model.setQuery(u""_s); },
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i]();
        // The step index in the message points to the first change the kept list missed.
        EXPECT_EQ(visibleTitles(), fresh()) << "after step " << i;
    }
}

// Works like the lambda in CachedListAlwaysEqualsFreshComputation, except that the trimmed query
// is folded with ItemText::searchFold instead of toLower. The later search tests compare against
// it.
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
    // One content spells the accent as a separate combining mark, so precomposed and decomposed
    // forms of the same letter are both exercised.
    add(ItemKind::text, u"Café"_s, u"cafe\u0301 au lait"_s);
    add(ItemKind::text, u"STRASSE"_s, u"Straße"_s);
    add(ItemKind::list, u"Shopping"_s, u"- [ ] Milk\n- [x] Eggs\nbread"_s);
    // The note has an ordinary line break and a U+2028 line separator, so terms such as "three"
    // and "one\nline" check how each separator is searched.
    add(ItemKind::note, u"Multi"_s, u"line one\nline two\u2028three"_s);
    add(ItemKind::link, u""_s, u"https://www.Example.com/Path"_s);
    const ItemPtr tagged = add(ItemKind::text, u"Tagged"_s, u"plain"_s);
    // The tags are set on the item itself and then committed through the library, so the later
    // search sees them.
    tagged->setTagsRaw(u"Work, home"_s);
    library.commitChanges();
    // An empty title leaves the file name as the only readable text to match "report.pdf" and
    // "quarterly".
    addFile(u"Quarterly Report.PDF"_s, u""_s);
    const QStringList terms = {u"café"_s, u"cafe\u0301"_s, u"e\u0301"_s, u"é"_s, u"straße"_s, u"ss"_s, u"milk"_s, u"- ["_s, u"[x]"_s,
                               u"milk\neggs"_s, u"eggs\nbread"_s, u"one\nline"_s, u"three"_s, u"example.com/path"_s, u"work"_s,
                               u"work, home"_s, u"report.pdf"_s, u"quarterly"_s, u"a"_s, u"l"_s, u"ﬁ"_s};
    // A term with NUL could span two fields of the folded text; it takes the per-field path.
    const QStringList withNul = {QStringLiteral("plain") + QChar(0), QString(QChar(0)), QStringLiteral("work") + QChar(0) + QStringLiteral("plain")};
    // Both filters are run because the notes filter narrows the rows first. The expected rows come
    // from freshTitles, so only agreement is asserted, not which terms match.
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
        items.push_back(add(ItemKind::text, QStringLiteral("apple ") + QString::number(i), u"pear"_s));
    // A second model is built after the 30 items exist, so its background folding starts over all
    // of them.
    PopupModel second(library, QStringLiteral("⌃⌥Space"));
    second.pointerLocation = [] { return QPointF(); };
    items[3]->setTitle(u"zebra"_s); // before the folded texts arrive
    // Waits until the global thread pool has no active work, then processes events, so any folding
    // results sent back to this thread are handled before the searches.
    ASSERT_TRUE(testsupport::waitUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }));
    QCoreApplication::processEvents();
    const auto titlesOf = [](const PopupModel& m) {
        QStringList titles;
        for (const ItemPtr& item : m.visibleItems())
            titles.append(item->title());
        return titles;
    };
    second.setQuery(u"zebra"_s);
    EXPECT_EQ(titlesOf(second), QStringList{u"zebra"_s});
    second.setQuery(u"pear"_s);
    // All 30 items have "pear" as content, so every row must show.
    EXPECT_EQ(titlesOf(second).size(), 30);
    items[5]->setContent(u"kiwi"_s); // after the list read the folded texts
    EXPECT_EQ(titlesOf(second), freshTitles(library, second));
    // 29 rows, because item 5's content is now "kiwi" and its title "apple 5" has no "pear".
    EXPECT_EQ(titlesOf(second).size(), 29);
    second.setQuery(u"kiwi"_s);
    EXPECT_EQ(titlesOf(second), QStringList{u"apple 5"_s});
    // After the update, two items hold "kiwi": apple 5 and apple seven. The list must change
    // without a new query being set.
    library.update(*items[7], u"apple seven"_s, u"kiwi"_s);
    EXPECT_EQ(titlesOf(second), freshTitles(library, second));
    EXPECT_EQ(titlesOf(second).size(), 2);
}

// Large lists are searched in parallel; the result must be the same rows in the same order.
TEST_F(PopupModelList, LargeLibrarySearchAgrees)
{
    const QStringList words = {u"alpha"_s, u"beta"_s, u"gamma"_s, u"delta"_s, u"epsilon"_s, u"zeta"_s, u"theta"_s, u"kappa"_s};
    // library.add is called directly, without the fixture's clock step, for speed. freshTitles
    // reads the same library order, so ordering still agrees.
    for (int i = 0; i < 24'000; ++i) {
        const ItemPtr item = library.add(i % 5 == 0 ? ItemKind::note : ItemKind::text,
                                         words[i % 8] + QString::number(i), words[(i / 8) % 8] + u' ' + words[(i / 3) % 8]);
        // i = 0, 97, 194 and so on up to 23959, so 248 items are pinned and spread through the
        // library.
        if (i % 97 == 0)
            library.togglePin(*item);
    }
    // "a" comes twice, once at the start and once after the query has narrowed and changed. The
    // list also covers a trailing space, digits, a two-word term and the empty query.
    for (const QString& term : QStringList{u"a"_s, u"al"_s, u"alp"_s, u"ta"_s, u"ta "_s, u"a"_s, u"9"_s, u"99"_s, u"kappa gamma"_s, u""_s}) {
        model.setQuery(term);
        // ASSERT stops at the first failing term, so a mismatch does not produce output for every
        // later term.
        ASSERT_EQ(visibleTitles(), freshTitles(library, model)) << qPrintable(term);
    }
}

TEST_F(PopupModelList, VisibleItemsSignalFollowsLibraryAndSearch)
{
    add(ItemKind::text, u"one"_s);
    // The spy is attached after the first add, so only changes from the second add and later are
    // counted.
    QSignalSpy spy(&model, &PopupModel::visibleItemsChanged);
    add(ItemKind::text, u"two"_s);
    EXPECT_GE(spy.count(), 1);
    spy.clear();
    model.setQuery(u"tw"_s);
    // Changing the query emits the signal exactly once, not once per internal step.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(visibleTitles(), QStringList({u"two"_s}));
}

// ---- selection ----

TEST_F(PopupModelList, MoveSelection)
{
    struct Case
    {
        QString name;
        int count;                  // rows in the list
        // A selected row of -1 means the hidden link item, which the text filter keeps off the
        // list.
        std::optional<int> selected; // selected row; -1 means an item that is not visible
        int by;
        std::optional<int> expected;
    };
    // A step larger than the list clamps to the last row. With 3 rows and no selection, move(7)
    // selects row 2. When the selected item is not visible, move acts as if nothing were selected,
    // so -1 also selects row 2.
    const std::vector<Case> cases = {
        {u"empty list"_s, 0, std::nullopt, 1, std::nullopt},
        {u"down without selection takes the first"_s, 3, std::nullopt, 1, 0},
        {u"up without selection takes the last"_s, 3, std::nullopt, -1, 2},
        {u"big step without selection clamps"_s, 3, std::nullopt, 7, 2},
        {u"down on the last stays"_s, 3, 2, 1, 2},
        {u"up on the first stays"_s, 3, 0, -1, 0},
        {u"down moves one"_s, 3, 0, 1, 1},
        {u"invisible selection acts as none"_s, 3, -1, -1, 2},
    };
    for (const Case& c : cases) {
        for (const ItemPtr& item : std::vector<ItemPtr>(library.items()))
            library.deleteItem(*item);
        // The query from the previous case is cleared so it cannot hide the freshly added rows.
        model.setQuery({});
        const ItemPtr hidden = add(ItemKind::link, u"hidden"_s, u"https://a.example.com"_s);
        for (int i = 0; i < c.count; ++i)
            add(ItemKind::text, QString::number(i));
        // Setting the text filter after adding keeps the link out of the visible rows while it
        // stays in the library.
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
    add(ItemKind::note, u"note"_s);
    add(ItemKind::text, u"text"_s);
    add(ItemKind::link, u"link"_s, u"https://x.example.com"_s);
    addFile(u"f.txt"_s, u"file"_s);
    // Each tuple is start filter, step, expected filter, and the title of the first row that must
    // become selected. The order is all, files, text, links, notes and back to all, and a step of
    // -1 goes the other way. Under all, "file" is first because it was added last.
    const std::vector<std::tuple<ItemFilter, int, ItemFilter, QString>> cases = {
        {ItemFilter::all, 1, ItemFilter::files, u"file"_s},     {ItemFilter::files, 1, ItemFilter::text, u"text"_s},
        {ItemFilter::text, 1, ItemFilter::links, u"link"_s},    {ItemFilter::links, 1, ItemFilter::notes, u"note"_s},
        {ItemFilter::notes, 1, ItemFilter::all, u"file"_s},     {ItemFilter::all, -1, ItemFilter::notes, u"note"_s},
        {ItemFilter::text, -1, ItemFilter::files, u"file"_s},
    };
    for (const auto& [from, by, to, first] : cases) {
        model.setFilter(from);
        // The selection is cleared so the selection checked afterwards comes from cycleFilter.
        model.setSelectedID(std::nullopt);
        model.cycleFilter(by);
        EXPECT_EQ(model.filter(), to);
        EXPECT_EQ(selectedTitle(), first);
    }
}

TEST_F(PopupModelList, PrepareForShowResetsEverything)
{
    const ItemPtr a = add(ItemKind::text, u"a"_s);
    const ItemPtr b = add(ItemKind::text, u"b"_s);
    model.setFilter(ItemFilter::notes);
    model.setQuery(u"zz"_s);
    model.deleteItem(a); // not visible: still deleted, undo pending
    ASSERT_TRUE(model.pendingUndo());
    // Opens the form with the content "hello". prepareForShow must return to the list without
    // discarding this draft.
    model.beginAdd(u"hello"_s);
    ASSERT_EQ(model.mode(), Mode::form);
    pointer = {40, 50};

    model.prepareForShow(std::nullopt);
    EXPECT_EQ(model.mode(), Mode::list);
    EXPECT_EQ(model.query(), QString());
    EXPECT_EQ(model.filter(), ItemFilter::all);
    EXPECT_FALSE(model.pendingUndo());
    EXPECT_FALSE(model.notice());
    // With the query and filter reset, b, the newest item, is the first row and gets selected.
    EXPECT_EQ(model.selectedID(), b->id());
    // focusRequest counts shows: 1 after the first show and 2 after the second.
    EXPECT_EQ(model.focusRequest(), 1);
    EXPECT_EQ(model.draft().content, u"hello"_s); // the draft is left alone

    const QUuid other = QUuid::createUuid();
    // A given id is selected as passed, even though no library item has it.
    model.prepareForShow(other);
    EXPECT_EQ(model.selectedID(), other);
    EXPECT_EQ(model.focusRequest(), 2);
}

TEST_F(PopupModelList, HoverNeedsAMovedPointerAndNoCopy)
{
    const ItemPtr a = add(ItemKind::text, u"a"_s);
    const ItemPtr b = add(ItemKind::text, u"b"_s);
    model.prepareForShow(std::nullopt);
    ASSERT_EQ(model.selectedID(), b->id());

    model.hover(a); // pointer still where it was at the show
    EXPECT_EQ(model.selectedID(), b->id());
    // Even a half-unit horizontal move counts as movement, so the hover now selects a.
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

    // After a copy, hover stops changing the selection, even though the pointer then moves by (3,
    // 3).
    model.activate(b);
    ASSERT_TRUE(model.copiedID());
    pointer += QPointF(3, 3);
    model.hover(a);
    EXPECT_EQ(model.selectedID(), b->id());
}

// ---- copy and open ----

TEST_F(PopupModelList, CopyClosesAfterAPauseThenMarksUsed)
{
    const ItemPtr old = add(ItemKind::text, u"old"_s, u"old text"_s);
    add(ItemKind::text, u"new"_s);
    model.prepareForShow(std::nullopt);
    QSignalSpy copied(&model, &PopupModel::copiedIDChanged);
    int animation = -1;
    // The animation length is read inside the signal handler, so the check sees animationMs as it
    // was when copiedID changed.
    QObject::connect(&model, &PopupModel::copiedIDChanged, &model, [&] { animation = model.animationMs(); });

    model.activate(old);
    EXPECT_EQ(model.copiedID(), old->id());
    EXPECT_EQ(model.selectedID(), old->id());
    EXPECT_EQ(animation, PopupModel::kCopyFlashAnimationMs);
    EXPECT_EQ(pasteboard.writes, 1);
    EXPECT_EQ(pasteboard.data()->text(), u"old text"_s);

    // The close comes exactly 300 ms after the copy: nothing at 299 ms, one close at 300 ms.
    fake.clock.advanceMs(299);
    EXPECT_EQ(closes, 0);
    fake.clock.advanceMs(1);
    EXPECT_EQ(closes, 1);
    // Marking the item used comes 250 ms after the close, 550 ms after the copy. At 549 ms "new"
    // is still first; at 550 ms "old" moves to the front.
    fake.clock.advanceMs(249);
    EXPECT_EQ(library.items().front()->title(), u"new"_s);
    fake.clock.advanceMs(1);
    EXPECT_EQ(library.items().front()->title(), u"old"_s);
    // copiedID changes once, and is not cleared by the close or by the mark-used step.
    EXPECT_EQ(copied.count(), 1);
}

TEST_F(PopupModelList, AfterACopyOnlyTheArrowsStillAct)
{
    add(ItemKind::link, u"link"_s, u"https://x.example.com"_s);
    const ItemPtr a = add(ItemKind::text, u"a"_s);
    const ItemPtr b = add(ItemKind::text, u"b"_s);
    model.prepareForShow(std::nullopt);
    model.activate(b);
    ASSERT_EQ(pasteboard.writes, 1);

    // Once an item is copied, activating another item, Return and Ctrl-Return are all consumed but
    // do nothing. There is no second write, nothing is opened and the selection stays on b.
    model.activate(a);
    EXPECT_TRUE(model.handleKey(key(Qt::Key_Return)));
    EXPECT_TRUE(model.handleKey(key(Qt::Key_Return, Qt::ControlModifier)));
    EXPECT_EQ(pasteboard.writes, 1);
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_EQ(model.selectedID(), b->id());
    // Arrow keys are the exception and still move the selection.
    EXPECT_TRUE(model.handleKey(key(Qt::Key_Down)));
    EXPECT_EQ(model.selectedID(), a->id());

    model.prepareForShow(std::nullopt);
    // The next show clears the copied state, so the list acts normally again.
    EXPECT_FALSE(model.copiedID());
}

TEST_F(PopupModelList, MarkUsedIsSkippedForAnItemDeletedMeanwhile)
{
    const ItemPtr a = add(ItemKind::text, u"a"_s);
    add(ItemKind::text, u"b"_s);
    model.prepareForShow(std::nullopt);
    model.activate(a);
    // 300 ms is after the close but before the 550 ms mark-used step, so the deletion happens
    // between the two.
    fake.clock.advanceMs(300);
    library.deleteItem(*a);
    fake.clock.advanceMs(1000);
    // The later mark-used step must leave a deleted and out of the library, not bring it back.
    EXPECT_TRUE(a->isDeleted());
    EXPECT_FALSE(library.item(a->id()));
    EXPECT_EQ(library.items().size(), 1u);
}

TEST_F(PopupModelList, FailedCopyShowsANotice)
{
    const ItemPtr a = add(ItemKind::text, u"Shopping"_s, u"eggs"_s);
    // The fake clipboard refuses writes, so the copy fails.
    pasteboard.acceptWrites = false;
    model.prepareForShow(std::nullopt);
    model.activate(a);
    EXPECT_FALSE(model.copiedID());
    EXPECT_EQ(model.notice(), QStringLiteral("Couldn't copy “Shopping”."));
    EXPECT_EQ(model.selectedID(), a->id());
    // A second later there is still no close; a failed copy never schedules one.
    fake.clock.advanceMs(1000);
    EXPECT_EQ(closes, 0);
}

TEST_F(PopupModelList, ActivatingANoteOpensTheEditor)
{
    const ItemPtr note = add(ItemKind::note, u"Plan"_s, u"step one"_s);
    add(ItemKind::text, u"t"_s);
    model.prepareForShow(std::nullopt);
    model.activate(note);
    EXPECT_EQ(model.mode(), Mode::editor);
    EXPECT_EQ(model.selectedID(), note->id());
    EXPECT_EQ(model.draft().editingID, note->id());
    // Activating a note opens it for editing and writes nothing to the clipboard.
    EXPECT_EQ(pasteboard.writes, 0);
}

TEST_F(PopupModelList, OpenClosesAtOnceAndMarksUsedLater)
{
    const ItemPtr link = add(ItemKind::link, u"site"_s, u"https://site.example.com"_s);
    add(ItemKind::text, u"newer"_s);
    model.prepareForShow(link->id());

    // A failed open neither closes the popup nor shows a notice.
    opener.succeed = false;
    model.openSelected();
    EXPECT_EQ(closes, 0);
    EXPECT_FALSE(model.notice());

    opener.succeed = true;
    model.openSelected();
    EXPECT_EQ(closes, 1);
    // The fake opener records both attempts, so the count is 2, and the popup closes at once on
    // success.
    EXPECT_EQ(opener.opened.size(), 2);
    // As after a copy, the item becomes most recent exactly 250 ms later.
    fake.clock.advanceMs(249);
    EXPECT_EQ(library.items().front()->title(), u"newer"_s);
    fake.clock.advanceMs(1);
    EXPECT_EQ(library.items().front()->title(), u"site"_s);
}

// ---- delete, undo, banners ----

TEST_F(PopupModelList, SelectionAfterDelete)
{
    struct Case
    {
        QString name;
        int rows;
        // A row of -1 deletes the hidden note, which the text filter keeps off the list.
        int deleteRow; // -1: an item that is not visible
        std::optional<int> expected;
    };
    // After a delete, the row at the deleted row's index is selected, clamped to the last row.
    // With 5 rows, deleting row 4 selects the new row 3, and deleting row 2 selects the item that
    // was row 3. Deleting an item that is not visible selects row 0.
    const std::vector<Case> cases = {
        {u"last of five selects the new last"_s, 5, 4, 3},
        {u"middle selects the row that took its place"_s, 5, 2, 2},
        {u"first selects the new first"_s, 5, 0, 0},
        {u"only row leaves nothing"_s, 1, 0, std::nullopt},
        {u"invisible item selects the first"_s, 3, -1, 0},
    };
    for (const Case& c : cases) {
        for (const ItemPtr& item : std::vector<ItemPtr>(library.items()))
            library.deleteItem(*item);
        const ItemPtr hidden = add(ItemKind::note, u"hidden"_s);
        for (int i = 0; i < c.rows; ++i)
            add(ItemKind::text, QString::number(i));
        model.setFilter(ItemFilter::text);
        // The rows are copied before the delete so they can be indexed as they were.
        const std::vector<ItemPtr> before = model.visibleItems().toVector();
        model.deleteItem(c.deleteRow < 0 ? hidden : before[size_t(c.deleteRow)]);
        const auto& after = model.visibleItems();
        if (!c.expected)
            EXPECT_FALSE(model.selectedID()) << qPrintable(c.name);
        else
            EXPECT_EQ(model.selectedID(), after[size_t(*c.expected)]->id()) << qPrintable(c.name);
        // Every deletion, visible or not, leaves an undo pending.
        EXPECT_TRUE(model.pendingUndo()) << qPrintable(c.name);
    }
}

TEST_F(PopupModelList, UndoRestoresAndSelects)
{
    add(ItemKind::text, u"a"_s);
    const ItemPtr b = add(ItemKind::text, u"b"_s);
    model.prepareForShow(std::nullopt);
    // With nothing deleted, undoDelete returns false and Ctrl-Z is not consumed, so the key can
    // pass through.
    EXPECT_FALSE(model.undoDelete());
    EXPECT_FALSE(model.handleKey(cmd(Qt::Key_Z)));

    // Ctrl-Backspace deletes the selected item, b, the first row after the show.
    EXPECT_TRUE(model.handleKey(key(Qt::Key_Backspace, Qt::ControlModifier)));
    EXPECT_EQ(visibleTitles(), QStringList({u"a"_s}));
    EXPECT_TRUE(model.handleKey(cmd(Qt::Key_Z)));
    // Undo puts b back in its old place, reselects it and clears the pending undo, so a second
    // Ctrl-Z is not consumed.
    EXPECT_EQ(visibleTitles(), QStringList({u"b"_s, u"a"_s}));
    EXPECT_EQ(model.selectedID(), b->id());
    EXPECT_FALSE(model.pendingUndo());
    EXPECT_FALSE(model.handleKey(cmd(Qt::Key_Z)));
}

TEST_F(PopupModelList, BannerLastsSixSecondsFromTheNewestBanner)
{
    add(ItemKind::text, u"a"_s);
    add(ItemKind::text, u"b"_s);
    add(ItemKind::text, u"c"_s);
    model.prepareForShow(std::nullopt);
    QSignalSpy undoWrites(&model, &PopupModel::pendingUndoChanged);

    // The first delete removes c at time 0; the second, at 4000 ms, removes b and replaces the
    // banner.
    model.deleteItem();
    fake.clock.advanceMs(4000);
    model.deleteItem();
    ASSERT_EQ(model.pendingUndo()->title, u"b"_s);
    fake.clock.advanceMs(2000); // the first banner's dismissal finds a newer token
    ASSERT_TRUE(model.pendingUndo());
    EXPECT_EQ(model.pendingUndo()->title, u"b"_s);
    // The newer banner started at 4000 ms, so it lasts until 10000 ms. At 9999 ms it is still
    // there; at 10000 ms it is gone.
    fake.clock.advanceMs(3999);
    EXPECT_TRUE(model.pendingUndo());
    fake.clock.advanceMs(1);
    EXPECT_FALSE(model.pendingUndo());
    // The second banner replaced the first, so c could only have been undone while the first
    // banner showed.
    EXPECT_EQ(visibleTitles(), QStringList({u"a"_s})); // only the last deletion could have been undone

    model.showNotice(u"hello"_s);
    // A notice follows the same six-second rule: present at 5999 ms, gone at 6000 ms.
    fake.clock.advanceMs(5999);
    EXPECT_EQ(model.notice(), u"hello"_s);
    fake.clock.advanceMs(1);
    EXPECT_FALSE(model.notice());
    EXPECT_GE(undoWrites.count(), 4);
}

TEST_F(PopupModelList, NoticeAndUndoBannerReplaceEachOther)
{
    add(ItemKind::text, u"a"_s);
    add(ItemKind::text, u"b"_s);
    model.prepareForShow(std::nullopt);
    model.deleteItem();
    // A notice replaces the undo banner and takes its undo with it, so Ctrl-Z is no longer
    // consumed.
    model.showNotice(u"Couldn't preview “x”."_s);
    EXPECT_FALSE(model.pendingUndo());
    EXPECT_FALSE(model.handleKey(cmd(Qt::Key_Z)));
    // The next deletion's undo banner in turn replaces the notice.
    model.deleteItem();
    EXPECT_FALSE(model.notice());
    EXPECT_TRUE(model.pendingUndo());
}

TEST_F(PopupModelList, FailedSavesShowWhereTheChangeWasMade)
{
    const QString notSaved = Library::saveFailureMessage(u"No space left on device"_s);
    library.setSaveFailureForTesting(u"No space left on device"_s);
    // A change made while the popup shows: after the operation's own banners, the failure.
    model.setPresented(true);
    const ItemPtr a = add(ItemKind::text, u"a"_s);
    model.prepareForShow(a->id());
    model.deleteItem();
    EXPECT_TRUE(model.pendingUndo());
    // Advancing by 0 ms runs work scheduled with no delay. The save failure then replaces the
    // delete's undo banner with the failure notice.
    fake.clock.advanceMs(0);
    EXPECT_EQ(model.notice(), notSaved);
    EXPECT_FALSE(model.pendingUndo());
    EXPECT_EQ(library.items().size(), 0u) << "the change stays, pending";

    // Made while hidden (the tray's Add from Clipboard shows the popup afterwards): said as the
    // popup shows, and every time it shows while the change is pending.
    model.setPresented(false);
    // 6000 ms lets the earlier notice expire before the hidden change is made.
    fake.clock.advanceMs(6000);
    add(ItemKind::note, u"b"_s);
    fake.clock.advanceMs(0);
    // While the popup is hidden, the failure is not shown.
    EXPECT_FALSE(model.notice());
    model.setPresented(true);
    // Presenting the popup shows the failure, because the change is still unsaved.
    EXPECT_EQ(model.notice(), notSaved);

    // Saved at last: nothing more to say.
    library.setSaveFailureForTesting({});
    // With saving restored, this add saves everything, so the next show has nothing to report.
    add(ItemKind::note, u"c"_s);
    model.setPresented(false);
    // 6000 ms lets any notice from before run out, so the check below sees only what the new show
    // produces.
    fake.clock.advanceMs(6000);
    model.setPresented(true);
    EXPECT_FALSE(model.notice());
}

TEST_F(PopupModelList, DeletingAnItemTwiceIsANoOp)
{
    const ItemPtr a = add(ItemKind::text, u"a"_s);
    add(ItemKind::text, u"b"_s);
    model.deleteItem(a);
    // The banner token is read so the check below can show that the second delete started no new
    // banner.
    const qint64 token = model.bannerToken();
    model.deleteItem(a);
    EXPECT_EQ(model.bannerToken(), token);
    // The first delete's undo still works and brings a back, leaving both items.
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

    // Setting the same query, filter, selection or presented value again emits nothing.
    // setFilter(all) and setSelectedID(nullopt) emit nothing at all, because both already hold
    // those values. setDraft and setPendingUndo emit on every call, so each receives two signals.
    model.setQuery(u"x"_s);
    model.setQuery(u"x"_s);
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
    // setup and check may be null; run skips a null one.
    std::function<void(PopupModelFixture&)> setup;
    QKeyCombination key;
    bool consumed;
    std::function<void(PopupModelFixture&)> check;
};

// Makes the fixture's protected members reachable through public names, so free functions and
// lambdas that receive a PopupModelFixture can use them through self.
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
            // A note draft is left open before each show, so every case starts with a leftover
            // draft that prepareForShow keeps.
            model.beginNew(ItemKind::note); // a leftover draft must not matter
            model.prepareForShow(std::nullopt);
            // Advancing a minute lets closes, mark-used steps and banners from the previous case
            // run out before the counters are reset.
            fake.clock.advanceMs(60'000); // let the last case's delayed work run out
            closes = 0;
            previews.clear();
            opener.opened.clear();
            if (c.setup)
                c.setup(*this);
            // handleKey returns whether the key was consumed; false means the key passes on, for
            // example into the search field.
            EXPECT_EQ(model.handleKey(c.key), c.consumed);
            if (c.check)
                c.check(*this);
        }
    }
};

PopupModelKeys& self(PopupModelFixture& f)
{
    // The cast is valid because run passes *this, a PopupModelKeys. The functions take the base
    // type to match KeyCase's function signature.
    return static_cast<PopupModelKeys&>(f);
}

void twoTexts(PopupModelFixture& f)
{
    self(f).add(ItemKind::text, u"a"_s);
    self(f).add(ItemKind::text, u"b"_s);
    // After the show, b, added last, is the selected row.
    self(f).m().prepareForShow(std::nullopt);
}

void oneFile(PopupModelFixture& f)
{
    self(f).add(ItemKind::text, u"a"_s);
    self(f).addFile(u"doc.txt"_s, u"doc"_s);
    // The file is added last, so it is the selected row after the show.
    self(f).m().prepareForShow(std::nullopt);
}

TEST_F(PopupModelKeys, ListPage)
{
    const Qt::KeyboardModifiers C = Qt::ControlModifier;
    const Qt::KeyboardModifiers S = Qt::ShiftModifier;
    const auto selected = [](const char* title) {
        // Reads the selected item's title without a null check, so it is only used in cases that
        // leave something selected.
        return [title](PopupModelFixture& f) { EXPECT_EQ(self(f).m().selectedItem()->title(), QString::fromUtf8(title)); };
    };
    const auto mode = [](Mode expected) {
        return [expected](PopupModelFixture& f) { EXPECT_EQ(self(f).m().mode(), expected); };
    };
    // The cases show several rules. Arrow keys are consumed even on an empty list. Return with no
    // rows and an empty search is consumed but stays on the list. Space previews only when a file
    // is selected and the search is empty; otherwise it is not consumed, so it types into the
    // search. Ctrl-N opens the editor instead of the form while the notes filter is on.
    // Ctrl-Backspace, Ctrl-E, Ctrl-Y and Ctrl-P are not consumed when they have nothing to act on.
    run({
        {"up on empty", nullptr, key(Qt::Key_Up), true, nullptr},
        {"down on empty", nullptr, key(Qt::Key_Down, C | S), true, nullptr},
        {"down", twoTexts, key(Qt::Key_Down), true, selected("a")},
        {"up stays on top", twoTexts, key(Qt::Key_Up), true, selected("b")},
        {"return on empty, empty search", nullptr, key(Qt::Key_Return), true, mode(Mode::list)},
        {"return with a word opens the form",
         [](PopupModelFixture& f) { self(f).m().setQuery(u" milk "_s); }, key(Qt::Key_Return), true,
         [](PopupModelFixture& f) {
             EXPECT_EQ(self(f).m().mode(), Mode::form);
             // The search " milk " becomes the draft content with its spaces trimmed.
             EXPECT_EQ(self(f).m().draft().content, u"milk"_s);
             EXPECT_EQ(self(f).m().draft().kind, ItemKind::text);
         }},
        {"return with spaces only does nothing", [](PopupModelFixture& f) { self(f).m().setQuery(u"  "_s); },
         key(Qt::Key_Return), true, mode(Mode::list)},
        {"keypad enter copies", twoTexts, key(Qt::Key_Enter), true,
         [](PopupModelFixture& f) { EXPECT_TRUE(self(f).m().copiedID()); }},
        {"command-return opens", oneFile, key(Qt::Key_Return, C), true,
         [](PopupModelFixture& f) {
             EXPECT_EQ(self(f).urls().opened.size(), 1);
             EXPECT_EQ(self(f).closeCount(), 1);
         }},
        {"tab", nullptr, key(Qt::Key_Tab), true,
         [](PopupModelFixture& f) { EXPECT_EQ(self(f).m().filter(), ItemFilter::files); }},
        {"shift-tab", nullptr, key(Qt::Key_Tab, S), true,
         [](PopupModelFixture& f) { EXPECT_EQ(self(f).m().filter(), ItemFilter::notes); }},
        {"space on a file previews", oneFile, key(Qt::Key_Space), true,
         [](PopupModelFixture& f) { EXPECT_EQ(self(f).previewed().size(), 1); }},
        {"space on a text types", twoTexts, key(Qt::Key_Space), false,
         [](PopupModelFixture& f) { EXPECT_TRUE(self(f).previewed().isEmpty()); }},
        {"space with a search types",
         [](PopupModelFixture& f) {
             oneFile(f);
             self(f).m().setQuery(u"doc"_s);
         },
         key(Qt::Key_Space), false, nullptr},
        {"space with a blank search types",
         [](PopupModelFixture& f) {
             oneFile(f);
             self(f).m().setQuery(u" "_s);
         },
         key(Qt::Key_Space), false, nullptr},
        {"command-delete deletes", twoTexts, key(Qt::Key_Backspace, C), true,
         [](PopupModelFixture& f) {
             // One item is left and an undo is pending, the same as a delete from the model.
             EXPECT_EQ(self(f).lib().items().size(), 1u);
             EXPECT_TRUE(self(f).m().pendingUndo());
         }},
        {"command-delete with nothing selected", nullptr, key(Qt::Key_Backspace, C), false, nullptr},
        {"plain delete edits the search", twoTexts, key(Qt::Key_Backspace), false,
         [](PopupModelFixture& f) { EXPECT_EQ(self(f).lib().items().size(), 2u); }},
        {"esc clears a search of spaces",
         [](PopupModelFixture& f) {
             twoTexts(f);
             self(f).m().setQuery(u"  "_s);
             self(f).m().setSelectedID(std::nullopt);
         },
         key(Qt::Key_Escape), true,
         [](PopupModelFixture& f) {
             // Escape treats a search of only spaces as a search: it clears it instead of closing
             // the popup.
             EXPECT_EQ(self(f).m().query(), u""_s);
             EXPECT_EQ(self(f).closeCount(), 0);
             // With the search cleared and nothing selected, the first row, b, is selected.
             EXPECT_EQ(self(f).m().selectedItem()->title(), u"b"_s);
         }},
        {"esc closes", nullptr, key(Qt::Key_Escape), true,
         [](PopupModelFixture& f) { EXPECT_EQ(self(f).closeCount(), 1); }},
        {"command-n", nullptr, cmd(Qt::Key_N), true, mode(Mode::form)},
        {"shift-command-n", nullptr, cmd(Qt::Key_N, S), true, mode(Mode::form)},
        {"command-n in notes opens the editor",
         [](PopupModelFixture& f) { self(f).m().setFilter(ItemFilter::notes); }, cmd(Qt::Key_N), true,
         mode(Mode::editor)},
        {"command-e edits", twoTexts, cmd(Qt::Key_E), true,
         [](PopupModelFixture& f) { EXPECT_EQ(self(f).m().draft().title, u"b"_s); }},
        {"command-e without selection", nullptr, cmd(Qt::Key_E), false, mode(Mode::list)},
        {"command-y on a file", oneFile, cmd(Qt::Key_Y), true,
         [](PopupModelFixture& f) { EXPECT_EQ(self(f).previewed().size(), 1); }},
        {"command-y on a text", twoTexts, cmd(Qt::Key_Y), false, nullptr},
        {"command-p pins", twoTexts, cmd(Qt::Key_P), true,
         [](PopupModelFixture& f) { EXPECT_TRUE(self(f).m().selectedItem()->isPinned()); }},
        {"command-p without selection", nullptr, cmd(Qt::Key_P), false, nullptr},
        {"command-z with nothing to undo", twoTexts, cmd(Qt::Key_Z), false, nullptr},
        {"command-q is not ours", twoTexts, cmd(Qt::Key_Q), false, nullptr},
        {"command without characters", twoTexts, key(Qt::Key_F5, C), false, nullptr},
        {"plain letter", twoTexts, key(Qt::Key_N), false,
         mode(Mode::list)},
    });
}

TEST_F(PopupModelKeys, FormAndEditorPages)
{
    const Qt::KeyboardModifiers C = Qt::ControlModifier;
    // A text draft with a title and content, which can be stored.
    const auto inForm = [](PopupModelFixture& f) {
        self(f).m().beginAdd(u""_s);
        self(f).m().setDraftTitle(u"T"_s);
        self(f).m().setDraftContent(u"body"_s);
    };
    // A note draft with only a title. Escape still stores it, as the editor rows below show.
    const auto inEditor = [](PopupModelFixture& f) {
        self(f).m().beginNew(ItemKind::note);
        self(f).m().setDraftTitle(u"N"_s);
    };
    // Returns a check that the library holds count items and the model shows mode.
    const auto stored = [](size_t count, Mode mode) {
        return [count, mode](PopupModelFixture& f) {
            EXPECT_EQ(self(f).lib().items().size(), count);
            EXPECT_EQ(self(f).m().mode(), mode);
        };
    };
    // On the form, only Ctrl-Return, Ctrl-Enter and Escape are consumed, and each stores the draft
    // and returns to the list. Plain Return, Ctrl-N, Ctrl-Z, arrows and Tab are not consumed and
    // store nothing. In the editor, only Escape is consumed.
    run({
        {"form: command-return saves", inForm, key(Qt::Key_Return, C), true, stored(1, Mode::list)},
        {"form: command-enter saves", inForm, key(Qt::Key_Enter, C), true, stored(1, Mode::list)},
        {"form: plain return", inForm, key(Qt::Key_Return), false, stored(0, Mode::form)},
        {"form: esc commits", inForm, key(Qt::Key_Escape), true, stored(1, Mode::list)},
        {"form: command-n", inForm, cmd(Qt::Key_N), false, stored(0, Mode::form)},
        {"form: command-z", inForm, cmd(Qt::Key_Z), false, stored(0, Mode::form)},
        {"form: arrows", inForm, key(Qt::Key_Down), false, stored(0, Mode::form)},
        {"form: tab", inForm, key(Qt::Key_Tab), false, stored(0, Mode::form)},
        {"editor: esc commits", inEditor, key(Qt::Key_Escape), true, stored(1, Mode::list)},
        {"editor: command-return", inEditor, key(Qt::Key_Return, C), false, stored(0, Mode::editor)},
        {"editor: up", inEditor, key(Qt::Key_Up), false, stored(0, Mode::editor)},
        {"editor: command-n", inEditor, cmd(Qt::Key_N), false, stored(0, Mode::editor)},
    });
}

} // namespace
