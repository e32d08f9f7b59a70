/*
 * Tests for the popup's list page, driven through the shared PopupModel fixture and read back
 * through the view's inspection accessors and its ItemListModel of rows. Most tests change the
 * model and check at once that the page follows. Actions that may switch pages are queued, so
 * those tests call settle before looking at the model. Tests that need real focus, pointer events,
 * scrolling or banner animation use showPage to get an active window the size of the card, and the
 * fake clock ends banner lifetimes.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "popup/pages/item_list_model.h"
#include "popup/pages/item_list_view.h"
#include "popup/pages/item_row.h"
#include "popup/model/popup_model_fixture.h"

using namespace Qt::StringLiterals;

using ItemListPage::Banner;
using ItemListPage::Content;
using ItemListPage::Hint;

namespace {

// Flattens a menu into its entry texts and writes each separator as an em dash, so the expected
// lists show where groups split.
QStringList menuTexts(QMenu& menu)
{
    QStringList texts;
    for (QAction* action : menu.actions())
        texts.append(action->isSeparator() ? QStringLiteral("—") : action->text());
    return texts;
}

// Returns the first action whose text matches exactly, including any ellipsis, or null when none
// does.
QAction* menuAction(QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Lists each row that opens a section as "row:title", for example "0:Pinned" and "1:Recent" when
// one pinned item leads. Rows without a header are left out.
QStringList headers(const ItemListModel& rows)
{
    QStringList result;
    for (int row = 0; row < rows.rowCount(); ++row)
        if (const auto header = rows.sectionHeader(row))
            result.append(QString::number(row) + u':' + *header);
    return result;
}

} // namespace

class ItemListViewTest : public PopupModelFixture
{
protected:
    // A shown page in an active window, the size of the popup card.
    std::unique_ptr<ItemListView> showPage()
    {
        // The caller owns the returned page. Waiting for activation matters because the focus and
        // hover tests depend on it.
        auto view = std::make_unique<ItemListView>(model);
        view->resize(440, 560);
        view->show();
        QApplication::setActiveWindow(view.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        return view;
    }

    // This toggles, so pinning an item twice unpins it, as the header test does.
    void pin(const ItemPtr& item) { library.togglePin(*item); }

    // Page actions that may switch pages reach the model once the triggering event is over.
    static void settle() { QApplication::processEvents(); }
};

TEST_F(ItemListViewTest, EmptyLibraryShowsTheEmptyShelfWhateverTheSearchOrFilter)
{
    // The page is never shown here: which content it shows follows the model even without a
    // window.
    ItemListView view(model);
    EXPECT_EQ(view.shownContent(), Content::emptyShelf);
    model.setQuery(QStringLiteral("abc"));
    model.setFilter(ItemFilter::notes);
    EXPECT_EQ(view.shownContent(), Content::emptyShelf);

    // In the notes filter a new item is a note, in the others it opens the form.
    view.emptyShelfButton()->click();
    settle();
    EXPECT_EQ(model.mode(), PopupModel::Mode::editor);
    // Going back to the list before changing the filter makes the second click start from list
    // mode.
    model.backToList();
    model.setFilter(ItemFilter::all);
    view.emptyShelfButton()->click();
    settle();
    EXPECT_EQ(model.mode(), PopupModel::Mode::form);
    // The draft starts empty: the "abc" query is not carried into it from the empty-shelf button.
    EXPECT_EQ(model.draft().content, QString());

    // The first item added anywhere replaces the empty shelf.
    model.backToList();
    add(ItemKind::text, QStringLiteral("First"));
    EXPECT_EQ(view.shownContent(), Content::noMatches); // the search "abc" is still on
    model.setQuery(QString());
    EXPECT_EQ(view.shownContent(), Content::list);
    EXPECT_EQ(view.listModel()->rowCount(), 1);
}

TEST_F(ItemListViewTest, NoMatchesHeadingAndAddButtonFollowTheTrimmedTerm)
{
    add(ItemKind::text, QStringLiteral("Alpha"));
    ItemListView view(model);
    EXPECT_EQ(view.shownContent(), Content::list);

    struct Case
    {
        QString query;
        ItemFilter filter;
        QString heading;
        QString addText; // empty: no button, no "or press Return"
    };
    // Blank and empty queries fall back to naming the filter, since there is no term to add. The
    // add button and the Return hint appear together, and only for a non-blank term.
    const Case cases[] = {
        {QStringLiteral("zzz"), ItemFilter::all, QStringLiteral("No matches for “zzz”"), QStringLiteral("Add “zzz”")},
        {QStringLiteral("  zq \t"), ItemFilter::all, QStringLiteral("No matches for “zq”"), QStringLiteral("Add “zq”")},
        {QStringLiteral("   "), ItemFilter::links, QStringLiteral("Nothing in Links"), {}},
        {QString(), ItemFilter::files, QStringLiteral("Nothing in Files"), {}},
    };
    // All cases run in order on one page, and in each the filter is set before the query.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        model.setFilter(c.filter);
        model.setQuery(c.query);
        // No-matches holds in every case: Alpha is a text item, so Links and Files are empty
        // whatever the query.
        ASSERT_EQ(view.shownContent(), Content::noMatches);
        EXPECT_EQ(view.noMatchesHeadingText(), c.heading);
        EXPECT_EQ(view.addButton() != nullptr, !c.addText.isEmpty());
        EXPECT_EQ(view.pressReturnShown(), !c.addText.isEmpty());
        if (view.addButton()) {
            EXPECT_EQ(view.addButton()->text(), c.addText);
        }
    }
    // Only spaces and tabs go: a line break stays part of the term.
    EXPECT_EQ(ItemListPage::noMatchesHeading(QStringLiteral(" a\n"), ItemFilter::all),
              QStringLiteral("No matches for “a\n”"));
}

TEST_F(ItemListViewTest, AddButtonStartsAnItemWithTheTermAlone)
{
    add(ItemKind::text, QStringLiteral("Alpha"));
    ItemListView view(model);
    view.searchField()->setFocus();
    // The padded "  qx  " must reach the draft as "qx" alone.
    model.setQuery(QStringLiteral("  qx  "));
    ASSERT_NE(view.addButton(), nullptr);
    view.addButton()->click();
    settle();
    EXPECT_EQ(model.mode(), PopupModel::Mode::form);
    EXPECT_EQ(model.draft().content, QStringLiteral("qx"));
}

TEST_F(ItemListViewTest, SectionHeadersOpenEachRunOfPinnedAndUnpinnedRows)
{
    const ItemPtr a = add(ItemKind::text, QStringLiteral("A"));
    const ItemPtr b = add(ItemKind::link, QStringLiteral("B"), QStringLiteral("https://b.example"));
    const ItemPtr c = add(ItemKind::note, QStringLiteral("C"));
    ItemListView view(model);
    const ItemListModel& rows = *view.listModel();

    // With nothing pinned, the single run is Recent. Pinning A moves it to row 0 and splits the
    // list into two runs. Pinning all three leaves one Pinned run.
    EXPECT_EQ(headers(rows), QStringList{QStringLiteral("0:Recent")});
    pin(a);
    EXPECT_EQ(headers(rows), (QStringList{QStringLiteral("0:Pinned"), QStringLiteral("1:Recent")}));
    EXPECT_EQ(rows.item(0)->id(), a->id());
    pin(b);
    pin(c);
    EXPECT_EQ(headers(rows), QStringList{QStringLiteral("0:Pinned")});

    // The drawn heights follow: an entry with a header is taller than a plain one.
    pin(c);
    QHeaderView* heights = view.listView()->verticalHeader();
    // The table's vertical header sizes must mirror the model's entryHeight row by row.
    for (int row = 0; row < rows.rowCount(); ++row)
        EXPECT_EQ(heights->sectionSize(row), rows.entryHeight(row)) << row;
    // The last header row must be at least kHeaderHeight taller than row 1, a plain pinned row.
    // The minus one turns the strict comparison into "at least".
    EXPECT_GT(rows.entryHeight(rows.headerRows().back()), rows.entryHeight(1) + ItemListModel::kHeaderHeight - 1);
}

TEST_F(ItemListViewTest, TrailingMarkPrefersCopiedThenSelectedThenPin)
{
    const ItemPtr text = add(ItemKind::text, QStringLiteral("T"));
    const ItemPtr note = add(ItemKind::note, QStringLiteral("N"));
    pin(text);
    pin(note);
    using K = ItemRow::Trailing::Kind;
    struct Case
    {
        ItemPtr item;
        bool selected;
        bool copied;
        K kind;
        QString text;
    };
    // Copied beats selected, and selected beats pinned. The hint names what Return does for the
    // kind: copy for text, open for a note.
    const Case cases[] = {
        {text, true, true, K::copied, QStringLiteral("Copied")},
        {text, false, true, K::copied, QStringLiteral("Copied")},
        {text, true, false, K::hint, QStringLiteral("Return to copy")},
        {note, true, false, K::hint, QStringLiteral("Return to open")},
        {note, false, false, K::pinned, QString()},
    };
    for (const Case& c : cases) {
        // Each row is built straight from the item and the two flags, without the list model.
        const ItemRow::Trailing mark = ItemRow{c.item, c.selected, c.copied}.trailing();
        EXPECT_EQ(mark.kind, c.kind);
        EXPECT_EQ(mark.text, c.text);
    }
    const ItemRow pinnedRow{note, false, false};
    EXPECT_EQ(pinnedRow.trailing().accessibleText, QStringLiteral("Pinned"));
    EXPECT_EQ(pinnedRow.trailing().symbol, Icon::pinFill);
    // The row holds the item pointer and reads its pin state when asked, so unpinning afterwards
    // changes the same row's mark to none.
    library.togglePin(*note);
    EXPECT_EQ(pinnedRow.trailing().kind, K::none);
}

TEST_F(ItemListViewTest, RowsReadSelectionAndCopyFromTheModel)
{
    const ItemPtr a = add(ItemKind::text, QStringLiteral("A"), QStringLiteral("alpha"));
    const ItemPtr b = add(ItemKind::text, QStringLiteral("B"), QStringLiteral("beta"));
    ItemListView view(model);
    model.setSelectedID(a->id());
    const ItemListModel& rows = *view.listModel();
    // A was added first, so in newest-first order B sits at row 0 and A at row 1.
    EXPECT_FALSE(rows.isSelected(0));
    EXPECT_TRUE(rows.isSelected(1));
    // Activating a text item copies it: one pasteboard write, and row 1 is marked as copied.
    model.activate(a);
    EXPECT_TRUE(rows.isCopied(1));
    EXPECT_FALSE(rows.isCopied(0));
    EXPECT_EQ(pasteboard.writes, 1);
}

TEST_F(ItemListViewTest, ContextMenuEntriesDependOnKindAndPin)
{
    const ItemPtr file = addFile(QStringLiteral("cv.pdf"), QStringLiteral("CV"));
    const ItemPtr text = add(ItemKind::text, QStringLiteral("T"));
    const ItemPtr link = add(ItemKind::link, QStringLiteral("L"), QStringLiteral("https://l.example"));
    const ItemPtr note = add(ItemKind::note, QStringLiteral("N"));
    const ItemPtr list = add(ItemKind::list, QStringLiteral("Li"), QStringLiteral("- [ ] a"));
    pin(list);
    ItemListView view(model);
    const QString sep = QStringLiteral("—");
    struct Case
    {
        ItemPtr item;
        QStringList texts;
    };
    // Copy appears only for files, text and links. Notes and lists offer Open and have no Edit
    // entry, and Pin reads Unpin for the pinned list. Each menu ends with Delete in its own group.
    const Case cases[] = {
        {file, {u"Copy"_s, u"Quick Look"_s, u"Open"_s, sep, u"Edit…"_s, u"Pin"_s, sep, u"Delete"_s}},
        {text, {u"Copy"_s, sep, u"Edit…"_s, u"Pin"_s, sep, u"Delete"_s}},
        {link, {u"Copy"_s, u"Open in Browser"_s, sep, u"Edit…"_s, u"Pin"_s, sep, u"Delete"_s}},
        {note, {u"Open"_s, sep, u"Pin"_s, sep, u"Delete"_s}},
        {list, {u"Open"_s, sep, u"Unpin"_s, sep, u"Delete"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item->title().toStdString());
        const auto menu = view.makeContextMenu(c.item);
        EXPECT_EQ(menuTexts(*menu), c.texts);
        // Delete is flagged through the "destructive" dynamic property.
        EXPECT_TRUE(menuAction(*menu, QStringLiteral("Delete"))->property("destructive").toBool());
    }
}

TEST_F(ItemListViewTest, MenuPreviewAndOpenSelectTheRowFirst)
{
    const ItemPtr file = addFile(QStringLiteral("cv.pdf"), QStringLiteral("CV"));
    const ItemPtr link = add(ItemKind::link, QStringLiteral("L"), QStringLiteral("https://l.example/"));
    ItemListView view(model);
    model.setSelectedID(link->id());

    // The menu's item is selected before its action runs, so the preview and the browser act on
    // the row the menu was opened for, not on the earlier selection.
    auto menu = view.makeContextMenu(file);
    menuAction(*menu, QStringLiteral("Quick Look"))->trigger();
    settle();
    EXPECT_EQ(model.selectedID(), file->id());
    EXPECT_EQ(previews, QList<QUuid>{file->id()});

    menu = view.makeContextMenu(link);
    menuAction(*menu, QStringLiteral("Open in Browser"))->trigger();
    settle();
    EXPECT_EQ(model.selectedID(), link->id());
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened.first().host(), QStringLiteral("l.example"));
    // Opening a link in the browser also closes the popup, counted once.
    EXPECT_EQ(closes, 1);

    menu = view.makeContextMenu(link);
    menuAction(*menu, QStringLiteral("Pin"))->trigger();
    settle();
    EXPECT_TRUE(link->isPinned());
    // A fresh menu is built each time, because the pin entry reads differently once the link is
    // pinned.
    menu = view.makeContextMenu(link);
    menuAction(*menu, QStringLiteral("Edit…"))->trigger();
    settle();
    EXPECT_EQ(model.mode(), PopupModel::Mode::form);
    // Editing a link opens the form for that item, which is recorded as draft.editingID.
    EXPECT_EQ(model.draft().editingID, link->id());
}

TEST_F(ItemListViewTest, UndoBannerWinsOverNoticeAndUndoRestores)
{
    const ItemPtr a = add(ItemKind::text, QStringLiteral("Groceries"));
    add(ItemKind::text, QStringLiteral("Other"));
    ItemListView view(model);
    EXPECT_EQ(view.shownBanner(), Banner::Kind::none);

    auto menu = view.makeContextMenu(a);
    menuAction(*menu, QStringLiteral("Delete"))->trigger();
    settle();
    EXPECT_EQ(view.shownBanner(), Banner::Kind::undo);
    EXPECT_EQ(view.bannerText(), QStringLiteral("Deleted “Groceries”"));
    EXPECT_EQ(view.undoButton()->text(), QStringLiteral("Undo ⌃Z"));
    // The snapshot is kept so the undo can be put back by hand below.
    const auto snapshot = model.pendingUndo();

    model.showNotice(QStringLiteral("Couldn't copy “x”."));
    EXPECT_EQ(view.shownBanner(), Banner::Kind::notice);
    EXPECT_EQ(view.bannerText(), QStringLiteral("Couldn't copy “x”."));

    // Both set: the undo banner shows; clearing it brings the notice back.
    model.setPendingUndo(snapshot);
    EXPECT_EQ(view.shownBanner(), Banner::Kind::undo);
    model.setPendingUndo(std::nullopt);
    EXPECT_EQ(view.shownBanner(), Banner::Kind::notice);

    model.setPendingUndo(snapshot);
    // Undo takes effect without settle: item a is back and pendingUndo is cleared. The earlier
    // notice is still live and shows again.
    view.undoButton()->click();
    EXPECT_FALSE(model.pendingUndo().has_value());
    ASSERT_NE(library.item(a->id()), nullptr);
    EXPECT_EQ(view.shownBanner(), Banner::Kind::notice);

    // The banners go after their lifetime.
    fake.clock.advanceMs(PopupModel::kBannerLifetimeMs + 1);
    EXPECT_EQ(view.shownBanner(), Banner::Kind::none);
}

TEST_F(ItemListViewTest, ShownBannerSinksAwayWhenDismissed)
{
    const ItemPtr a = add(ItemKind::text, QStringLiteral("A"));
    add(ItemKind::text, QStringLiteral("B"));
    auto view = showPage();
    // The banner is found as the undo button's grandparent, so this test depends on how the page
    // nests its widgets.
    QWidget* banner = view->undoButton()->parentWidget()->parentWidget();
    ASSERT_TRUE(banner->isHidden());
    model.deleteItem(a);
    EXPECT_EQ(view->shownBanner(), Banner::Kind::undo);
    EXPECT_FALSE(banner->isHidden());
    // Waits until the rising banner is at least as tall as its button.
    ASSERT_TRUE(testsupport::waitUntil([&] { return banner->height() >= view->undoButton()->height(); }));

    // Advancing exactly the lifetime is enough to dismiss the banner.
    fake.clock.advanceMs(PopupModel::kBannerLifetimeMs);
    EXPECT_EQ(view->shownBanner(), Banner::Kind::none);
    EXPECT_TRUE(testsupport::waitUntil([&] { return banner->isHidden(); }));
    // Once the banner has sunk and hidden, its height cap is back at QWIDGETSIZE_MAX, so the
    // animation's last value does not linger.
    EXPECT_EQ(banner->maximumHeight(), QWIDGETSIZE_MAX);

    // A notice after that rises again in full.
    model.showNotice(QStringLiteral("Something went wrong"));
    EXPECT_FALSE(banner->isHidden());
    // The new notice rises until no height cap is left.
    EXPECT_TRUE(testsupport::waitUntil([&] { return banner->maximumHeight() == QWIDGETSIZE_MAX; }));
    EXPECT_EQ(view->bannerText(), QStringLiteral("Something went wrong"));
}

TEST_F(ItemListViewTest, FooterHintsFollowTheSelectedVisibleItem)
{
    const ItemPtr file = addFile(QStringLiteral("cv.pdf"), QStringLiteral("CV"));
    const ItemPtr text = add(ItemKind::text, QStringLiteral("T"));
    const ItemPtr link = add(ItemKind::link, QStringLiteral("L"), QStringLiteral("https://l.example"));
    const ItemPtr note = add(ItemKind::note, QStringLiteral("N"));
    const ItemPtr list = add(ItemKind::list, QStringLiteral("Li"), QStringLiteral("- [ ] a"));
    pin(note);
    ItemListView view(model);
    // The general hints, shown whenever no visible row is selected.
    const QList<Hint> none{{u"⌃N"_s, u"New"_s}, {u"Tab"_s, u"Filter"_s}, {u"Esc"_s, u"Close"_s}};
    struct Case
    {
        ItemPtr item;
        QList<Hint> hints;
    };
    const Case cases[] = {
        {file, {{u"Return"_s, u"Copy"_s}, {u"⌃Return"_s, u"Open"_s}, {u"Space"_s, u"Preview"_s}}},
        {text, {{u"Return"_s, u"Copy"_s}, {u"⌃E"_s, u"Edit"_s}}},
        {link, {{u"Return"_s, u"Copy"_s}, {u"⌃Return"_s, u"Open"_s}, {u"⌃E"_s, u"Edit"_s}}},
        {note, {{u"Return"_s, u"Open"_s}, {u"⌃P"_s, u"Unpin"_s}}},
        {list, {{u"Return"_s, u"Open"_s}, {u"⌃P"_s, u"Pin"_s}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item->title().toStdString());
        model.setSelectedID(c.item->id());
        EXPECT_EQ(view.shownHints(), c.hints);
    }

    // Pinned note first, then the rest newest first: the list is the second row of five.
    model.setSelectedID(list->id());
    EXPECT_EQ(view.shownPositionText(), QStringLiteral("2 of 5"));

    // A search that hides the selection leaves no position and the general hints.
    model.setQuery(QStringLiteral("cv"));
    model.setSelectedID(list->id());
    EXPECT_EQ(view.shownHints(), none);
    EXPECT_EQ(view.shownPositionText(), QString());
    model.setSelectedID(std::nullopt);
    EXPECT_EQ(view.shownHints(), none);
}

TEST_F(ItemListViewTest, SearchFieldAndChipsAreBoundToTheModel)
{
    add(ItemKind::text, QStringLiteral("Alpha"));
    const ItemPtr link = add(ItemKind::link, QStringLiteral("Beta"), QStringLiteral("https://b.example"));
    auto view = showPage();

    // Typing updates the model's query and narrows the rows. Setting the query on the model writes
    // back into the field.
    QTest::keyClicks(view->searchField(), QStringLiteral("alp"));
    EXPECT_EQ(model.query(), QStringLiteral("alp"));
    EXPECT_EQ(view->listModel()->rowCount(), 1);
    model.setQuery(QStringLiteral("be"));
    EXPECT_EQ(view->searchField()->text(), QStringLiteral("be"));
    model.setQuery(QString());

    const QList<QAbstractButton*> chips = view->filterChips();
    QStringList titles;
    for (QAbstractButton* chip : chips)
        titles.append(chip->text());
    EXPECT_EQ(titles, (QStringList{u"All"_s, u"Files"_s, u"Text"_s, u"Links"_s, u"Notes"_s}));
    EXPECT_TRUE(chips[0]->isChecked());
    // chips[3] is Links. Choosing it selects the only link, Beta.
    chips[3]->click();
    EXPECT_EQ(model.filter(), ItemFilter::links);
    EXPECT_EQ(model.selectedID(), link->id());
    EXPECT_TRUE(chips[3]->isChecked());
    EXPECT_FALSE(chips[0]->isChecked());
    // Clicking the chosen chip keeps it chosen.
    chips[3]->click();
    EXPECT_TRUE(chips[3]->isChecked());
    // Starting from Links, the first cycle reaches Notes. The second moves past it, so the
    // new-item click below opens the form rather than the note editor that the notes filter gives.
    model.cycleFilter(1);
    EXPECT_TRUE(chips[4]->isChecked());
    model.cycleFilter(1);

    view->newItemButton()->click();
    settle();
    EXPECT_EQ(model.mode(), PopupModel::Mode::form);
    EXPECT_EQ(view->newItemButton()->toolTip(), QStringLiteral("New item (⌃N)"));
}

TEST_F(ItemListViewTest, SearchTakesFocusOnShowAndOnEveryFocusRequest)
{
    add(ItemKind::text, QStringLiteral("Alpha"));
    auto view = showPage();
    // Focus arrives after the show, hence the wait.
    EXPECT_TRUE(testsupport::waitUntil([&] { return view->searchFocused(); }));

    QLineEdit elsewhere(view.get());
    elsewhere.show();
    elsewhere.setFocus();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !view->searchFocused(); }));
    // Preparing for show takes focus back at once, with no wait needed.
    model.prepareForShow(std::nullopt);
    EXPECT_TRUE(view->searchFocused());
}

TEST_F(ItemListViewTest, ClickActivatesAndPointerEnteringARowHovers)
{
    const ItemPtr a = add(ItemKind::text, QStringLiteral("A"), QStringLiteral("alpha"));
    const ItemPtr b = add(ItemKind::text, QStringLiteral("B"), QStringLiteral("beta"));
    auto view = showPage();
    QWidget* viewport = view->listView()->viewport();
    const ItemListModel& rows = *view->listModel();
    auto centreOf = [&](int row) {
        const QRect entry = view->listView()->visualRect(rows.index(row));
        // rowRect narrows the table's cell to the drawn row, which may sit below a section header.
        return QPointF(rows.rowRect(entry, row).center());
    };
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };

    // With the fixture's pointer moved from where the page was shown, the move below counts as a
    // hover and selects row 1, item A.
    pointer = {500, 500}; // the pointer has moved since the show
    send(QEvent::MouseMove, centreOf(1), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(model.selectedID(), a->id());
    // A move within the same row does not hover again.
    model.setSelectedID(b->id());
    send(QEvent::MouseMove, centreOf(1) + QPointF(3, 0), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(model.selectedID(), b->id());

    // A full press and release on row 1 activates A and copies its content "alpha".
    send(QEvent::MouseButtonPress, centreOf(1), Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, centreOf(1), Qt::LeftButton, Qt::NoButton);
    settle();
    EXPECT_EQ(model.copiedID(), a->id());
    EXPECT_EQ(pasteboard.data()->text(), QStringLiteral("alpha"));
}

TEST_F(ItemListViewTest, SelectionScrollsJustIntoViewAndClearingDoesNot)
{
    for (int i = 0; i < 40; ++i)
        add(ItemKind::text, QStringLiteral("Item %1").arg(i));
    auto view = showPage();
    QTableView* table = view->listView();
    QScrollBar* bar = table->verticalScrollBar();
    ASSERT_EQ(bar->value(), 0);
    const ItemListModel& rows = *view->listModel();
    auto rowRect = [&](int row) {
        const QRect entry = table->visualRect(rows.index(row));
        return rows.rowRect(entry, row);
    };

    // Row 25 lies below the 560-pixel page. Selecting it scrolls only until its bottom sits on the
    // viewport's last pixel.
    model.setSelectedID(rows.item(25)->id());
    ASSERT_TRUE(testsupport::waitUntil([&] { return rowRect(25).bottom() == table->viewport()->height() - 1; }));
    const int scrolled = bar->value();
    EXPECT_GT(scrolled, 0);

    // A row already in view does not move the list; no selection does not either.
    model.setSelectedID(rows.item(24)->id());
    model.setSelectedID(std::nullopt);
    QTest::qWait(200);
    EXPECT_EQ(bar->value(), scrolled);

    // Scrolling up stops with row 1 exactly at the top edge.
    model.setSelectedID(rows.item(1)->id());
    ASSERT_TRUE(testsupport::waitUntil([&] { return rowRect(1).top() == 0; }));
}

TEST_F(ItemListViewTest, OnlyFilesTextsAndLinksAreDragged)
{
    const ItemPtr text = add(ItemKind::text, QStringLiteral("T"), QStringLiteral("hello"));
    const ItemPtr note = add(ItemKind::note, QStringLiteral("N"));
    const ItemPtr list = add(ItemKind::list, QStringLiteral("L"), QStringLiteral("- [ ] a"));
    const ItemPtr link = add(ItemKind::link, QStringLiteral("Bad"), QStringLiteral("not an address"));

    // Notes and lists give no drag data at all.
    EXPECT_EQ(ItemListView::dragPayload(note, library), nullptr);
    EXPECT_EQ(ItemListView::dragPayload(list, library), nullptr);
    const auto textData = ItemListView::dragPayload(text, library);
    ASSERT_NE(textData, nullptr);
    EXPECT_EQ(textData->text(), QStringLiteral("hello"));
    // An address that cannot be handed over still drags, with nothing in it.
    const auto linkData = ItemListView::dragPayload(link, library);
    ASSERT_NE(linkData, nullptr);
    EXPECT_FALSE(linkData->hasUrls());
}

// A host may tear the page down the moment the model leaves the list.
TEST_F(ItemListViewTest, PageMayBeDiscardedAsSoonAsTheModelLeavesTheList)
{
    const ItemPtr note = add(ItemKind::note, QStringLiteral("N"));
    ItemListView* page = showPage().release();
    QPointer<ItemListView> guard(page);
    // The page deletes itself on the first modeChanged, as a host might. Whatever the click does
    // afterwards must not touch the page.
    QObject::connect(&model, &PopupModel::modeChanged, page, [page] { delete page; });
    QWidget* viewport = page->listView()->viewport();
    const ItemListModel& rows = *page->listModel();
    const QPointF at(rows.rowRect(page->listView()->visualRect(rows.index(0)), 0).center());
    // Clicking the note's row opens the editor. The mode switch destroys the page while the click
    // is still being handled.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at.toPoint());
    // The guard nulls itself when the page is deleted, which proves the teardown happened.
    EXPECT_TRUE(testsupport::waitUntil([&] { return guard.isNull(); }));
    EXPECT_EQ(model.mode(), PopupModel::Mode::editor);
    EXPECT_EQ(model.draft().editingID, note->id());
}
