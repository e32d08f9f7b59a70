/*
 * Tests for the library window view. SetUp shows a LibraryView on a test library and waits until
 * it is active, and each test then drives it with real clicks on the card grid, key clicks, wheel
 * events and direct model calls. settle pumps the event loop twice and finishes animations, so
 * layout, selection, column count and the detail pane are final before anything is checked. click
 * turns a grid row into the centre of its card on screen, allowing for the scroll position, so a
 * row number can stand for a card wherever the grid is scrolled. Checks read state through the
 * view's accessors and the library's items.
 */
#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

#include "library/library.h"
#include "library_window/card_grid_view.h"
#include "library_window/item_card.h"
#include "library_window/item_detail_view.h"
#include "library_window/model/library_grid_model.h"
#include "library_window/library_view.h"
#include "support/test_support.h"
#include "ui/dark_look.h"
#include "ui/look.h"

using namespace Qt::StringLiterals;

namespace {

// Gives each test a shown, active LibraryView of 980x620 on its own library.
class LibraryViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The view is built in SetUp, not as a member initialiser, so the ASSERT on activation can
        // stop the test.
        view = std::make_unique<LibraryView>(library);
        view->resize(980, 620);
        view->show();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }

    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        view->finishAnimations();
    }

    QPoint cardCentre(int row)
    {
        // cellRect is in content coordinates; subtracting the scroll bar value turns it into
        // viewport coordinates.
        return view->gridView()->cellRect(row).center().toPoint()
               - QPoint(0, view->gridView()->verticalScrollBar()->value());
    }

    void click(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Clicks go to the viewport, where the grid takes mouse input, and settle lets selection
        // and the pane follow.
        QTest::mouseClick(view->gridView()->viewport(), Qt::LeftButton, modifiers, cardCentre(row));
        settle();
    }

    testsupport::IsolatedHome home;
    // Declared after home, so it is built after it. The view, declared last, is destroyed first,
    // before the library it refers to.
    Library library{true};
    std::unique_ptr<LibraryView> view;
};

TEST_F(LibraryViewTest, EmptyLibraryOffersANewTextItem)
{
    EXPECT_EQ(view->emptyStateLabel()->text(), QStringLiteral("Nothing here yet"));
    EXPECT_TRUE(view->emptyState()->isVisible());
    // The only push button in the empty state is the one that adds a text item.
    auto* button = view->emptyState()->findChild<QPushButton*>();
    ASSERT_TRUE(button);
    button->click();
    settle();
    ASSERT_EQ(library.items().size(), 1u);
    EXPECT_EQ(library.items().front()->title(), QStringLiteral("New text"));
    ASSERT_TRUE(view->detailView());
    // The new item is selected at once, so its editor opens and the grid replaces the empty state.
    EXPECT_EQ(view->detailView()->item(), library.items().front());
    EXPECT_TRUE(view->gridView()->isVisible());

    // Three spaces and the links filter leave nothing to show. The message quotes the search text
    // as typed, spaces included.
    view->searchField()->setText(QStringLiteral("   "));
    view->model().setFilter(LibraryFilter::kind(ItemFilter::links));
    settle();
    EXPECT_EQ(view->emptyStateLabel()->text(), QStringLiteral("No matches for “   ”"));
}

TEST_F(LibraryViewTest, StatusLineSaysWhileChangesAreNotSaved)
{
    EXPECT_FALSE(view->storeStatusLabel()->isVisible());
    // With writes failing, adding a note leaves changes unsaved and the label shows the library's
    // failure text.
    library.setSaveFailureForTesting(QStringLiteral("No space left on device"));
    view->add(ItemKind::note);
    settle();
    EXPECT_TRUE(view->storeStatusLabel()->isVisible());
    EXPECT_EQ(view->storeStatusLabel()->text(), Library::saveFailureMessage(QStringLiteral("No space left on device")));
    // An empty message ends the simulated failure; the next commit succeeds and the label hides.
    library.setSaveFailureForTesting({});
    library.commitChanges();
    settle();
    EXPECT_FALSE(view->storeStatusLabel()->isVisible());
}

TEST_F(LibraryViewTest, ClicksSelectAndThePaneFollows)
{
    for (int i = 0; i < 5; ++i)
        library.add(ItemKind::note, QStringLiteral("note %1").arg(i), QString());
    settle();
    ASSERT_EQ(view->gridModel().rowCount(), 5);
    // Five cards fill four columns at this width while the pane is closed.
    EXPECT_EQ(view->gridView()->columns(), 4);

    click(0);
    EXPECT_EQ(view->model().selection().size(), 1);
    ASSERT_TRUE(view->detailView());
    // The pane opens at 420 wide and takes space from the grid.
    EXPECT_EQ(view->detailPane()->width(), 420);
    EXPECT_EQ(view->gridView()->columns(), 2); // the 546-wide grid
    // Ctrl-clicks add to the selection instead of replacing it.
    click(1, Qt::ControlModifier);
    click(2, Qt::ControlModifier);
    EXPECT_EQ(view->model().selection().size(), 3);
    EXPECT_TRUE(view->bulkPanel()->isVisible());
    // With several items selected, the bulk panel takes the place of the single-item editor.
    EXPECT_FALSE(view->detailView());
    EXPECT_TRUE(view->bulkPanel()->findChild<QPushButton*>(QString(), Qt::FindChildrenRecursively) != nullptr);
    QStringList texts;
    for (QLabel* l : view->bulkPanel()->findChildren<QLabel*>())
        texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("3 items selected")));

    click(1); // plain click on one of several selects it alone
    EXPECT_EQ(view->model().selection().size(), 1);
    // A plain click on the only selected card clears the selection, and the grid returns to four
    // columns.
    click(1); // and again deselects: the pane slides away
    EXPECT_TRUE(view->model().selection().isEmpty());
    EXPECT_FALSE(view->detailPane()->isVisible());
    EXPECT_EQ(view->gridView()->columns(), 4);

    click(2);
    // A click at (5, 5) lands in the grid margin, not on a card, and clears the selection.
    QTest::mouseClick(view->gridView()->viewport(), Qt::LeftButton, {}, QPoint(5, 5)); // empty space
    settle();
    EXPECT_TRUE(view->model().selection().isEmpty());
}

TEST_F(LibraryViewTest, DeleteShortcutSparesTextFieldsAndUndoBringsAllBack)
{
    for (int i = 0; i < 4; ++i)
        library.add(ItemKind::text, QStringLiteral("card %1").arg(i), QString());
    settle();
    click(0);
    click(1, Qt::ControlModifier);
    click(2, Qt::ControlModifier);
    ASSERT_EQ(view->model().selection().size(), 3);

    // In the search field Ctrl+Backspace deletes a word, never cards.
    view->searchField()->setFocus();
    view->searchField()->setText(QStringLiteral("two words"));
    // With focus in the search field the key deletes the word before the cursor, leaving "two ".
    QTest::keyClick(view->searchField(), Qt::Key_Backspace, Qt::ControlModifier);
    settle();
    EXPECT_EQ(library.items().size(), 4u);
    EXPECT_EQ(view->searchField()->text(), QStringLiteral("two "));

    view->searchField()->clear();
    view->gridView()->setFocus();
    // With focus on the grid the same shortcut deletes all three selected cards in one step.
    QTest::keyClick(view->gridView(), Qt::Key_Backspace, Qt::ControlModifier);
    settle();
    EXPECT_EQ(library.items().size(), 1u);
    EXPECT_TRUE(view->model().selection().isEmpty());
    EXPECT_EQ(view->undoStack().undoText(), QStringLiteral("Delete Items"));

    // One undo restores all three cards, unselected, and leaves nothing to redo.
    view->undoStack().undo();
    settle();
    EXPECT_EQ(library.items().size(), 4u);
    EXPECT_EQ(view->gridModel().rowCount(), 4);
    EXPECT_TRUE(view->model().selection().isEmpty());
    EXPECT_FALSE(view->undoStack().canRedo());

    // With nothing selected the command does nothing.
    QTest::keyClick(view->gridView(), Qt::Key_Backspace, Qt::ControlModifier);
    settle();
    EXPECT_EQ(library.items().size(), 4u);
}

TEST_F(LibraryViewTest, TrashInThePaneDeletesWithoutRestoringTheTitle)
{
    const ItemPtr item = library.add(ItemKind::note, QStringLiteral("Named"), QString());
    settle();
    click(0);
    ASSERT_TRUE(view->detailView());
    // Blank titles are normally put back when the editor goes; deleting from the pane must skip
    // that.
    view->detailView()->model().setTitle(QString());
    view->detailView()->deleteButton()->click();
    settle();
    EXPECT_TRUE(item->isDeleted());
    EXPECT_EQ(item->title(), QString());
    view->undoStack().undo();
    settle();
    ASSERT_EQ(library.items().size(), 1u);
    // The undo restores the item exactly as it was when deleted, blank title included.
    EXPECT_EQ(library.items().front()->title(), QString()); // restored as it was deleted
}

TEST_F(LibraryViewTest, AnItemDeletedElsewhereLeavesABlankPaneBesideANarrowGrid)
{
    const ItemPtr item = library.add(ItemKind::note, QStringLiteral("Gone soon"), QString());
    library.add(ItemKind::note, QStringLiteral("Stays"), QString());
    settle();
    // rowOf finds the card by id, because the grid order is not the order of adding.
    click(view->gridModel().rowOf(item->id()));
    ASSERT_TRUE(view->detailView());
    // A blank title makes any restore on teardown visible in the final check.
    view->detailView()->model().setTitle(QString());

    library.deleteItem(*item); // say, from the popup
    settle();
    EXPECT_FALSE(view->detailView());
    // The pane stays open, empty, and the grid keeps its two-column width.
    EXPECT_TRUE(view->detailPane()->isVisible());
    EXPECT_EQ(view->gridView()->columns(), 2);
    EXPECT_EQ(item->title(), QString()); // a deleted item is left alone

    click(0);
    ASSERT_TRUE(view->detailView());
    // The next click opens the remaining item's editor in the same pane.
    EXPECT_EQ(view->detailView()->item()->title(), QStringLiteral("Stays"));
}

TEST_F(LibraryViewTest, BlankTitleComesBackOnAnotherSelectionAndOnWindowClose)
{
    const ItemPtr a = library.add(ItemKind::note, QStringLiteral("Alpha"), QString());
    const ItemPtr b = library.add(ItemKind::note, QStringLiteral("Beta"), QString());
    settle();
    const int rowA = view->gridModel().rowOf(a->id());
    const int rowB = view->gridModel().rowOf(b->id());

    click(rowA);
    // A single space counts as blank, so choosing another card puts "Alpha" back.
    view->detailView()->model().setTitle(QStringLiteral(" "));
    settle();
    click(view->gridModel().rowOf(b->id()));
    EXPECT_EQ(a->title(), QStringLiteral("Alpha"));

    view->detailView()->model().setTitle(QString());
    view->close(); // the window kept for reuse: the editor stays, the title comes back
    settle();
    EXPECT_EQ(b->title(), QStringLiteral("Beta"));
    // Closing keeps the selection, so reopening the window shows the same item.
    EXPECT_EQ(view->model().selection().size(), 1);
    Q_UNUSED(rowB);
}

TEST_F(LibraryViewTest, ImportAndContextMenu)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("report.pdf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4 not much");
    file.close();
    // Replacing chooseFile means no dialog opens; the import reads the chosen path.
    view->chooseFile = [&](QWidget*) { return std::optional<QUrl>(QUrl::fromLocalFile(file.fileName())); };
    view->chooseAndImportFile();
    settle();
    ASSERT_EQ(library.items().size(), 1u);
    const ItemPtr item = library.items().front();
    // The title is the file's name without its extension, and the imported item becomes the
    // selection.
    EXPECT_EQ(item->title(), QStringLiteral("report"));
    EXPECT_EQ(view->model().selection(), QSet<QUuid>{item->id()});

    // A folder is not imported; the item count stays the same.
    view->chooseFile = [&](QWidget*) { return std::optional<QUrl>(QUrl::fromLocalFile(dir.path())); };
    view->chooseAndImportFile();
    EXPECT_EQ(library.items().size(), 1u);

    const ItemPtr note = library.add(ItemKind::note, QStringLiteral("n"), QString());
    // menuFor returns a menu with no parent here, so the unique_ptr owns and deletes it.
    std::unique_ptr<QMenu> noteMenu(view->menuFor(note->id(), nullptr));
    QStringList entries;
    for (QAction* a : noteMenu->actions())
        entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // Separators are listed as "-". A note gets only Pin and Delete; a file also gets Copy and
    // Open.
    EXPECT_EQ(entries, QStringList({u"Pin"_s, u"-"_s, u"Delete"_s}));
    std::unique_ptr<QMenu> fileMenu(view->menuFor(item->id(), nullptr));
    entries.clear();
    for (QAction* a : fileMenu->actions())
        entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(entries, QStringList({u"Copy"_s, u"Open"_s, u"Pin"_s, u"-"_s, u"Delete"_s}));
    // Delete alone is marked destructive; every other action is checked not to be.
    for (QAction* a : fileMenu->actions())
        EXPECT_EQ(DarkLook::isDestructive(a), a->text() == u"Delete") << a->text().toStdString();
    // Pin from the menu pins the note and also selects it.
    noteMenu->actions().first()->trigger();
    EXPECT_TRUE(note->isPinned());
    EXPECT_EQ(view->model().selection(), QSet<QUuid>{note->id()});
}

TEST_F(LibraryViewTest, ChipsFollowTagsAndTheCurrentChip)
{
    const ItemPtr a = library.add(ItemKind::text, QStringLiteral("a"), QString());
    a->setTagsRaw(QStringLiteral("Work"));
    library.commitChanges();
    settle();
    QStringList titles;
    for (QPushButton* b : view->chipButtons())
        titles << b->text();
    // Six fixed chips come first, then one per tag, shown with a leading "#".
    EXPECT_EQ(titles, QStringList({u"All"_s, u"Pinned"_s, u"Files"_s, u"Text"_s, u"Links"_s, u"Notes"_s, u"#Work"_s}));
    view->chipButtons().last()->click();
    settle();
    // Clicking the tag chip sets a tag filter, and only the tagged item remains.
    EXPECT_EQ(view->model().filter(), LibraryFilter::tag(QStringLiteral("Work")));
    EXPECT_EQ(view->gridModel().rowCount(), 1);
}

TEST_F(LibraryViewTest, ChipsBeyondTheEdgeComeIntoViewWithAnyWheel)
{
    const ItemPtr a = library.add(ItemKind::text, QStringLiteral("a"), QString());
    QStringList tags;
    // Thirty long tags give six fixed chips plus thirty tag chips, far wider than the row.
    for (int i = 0; i < 30; ++i)
        tags << QStringLiteral("Project number %1").arg(i);
    a->setTagsRaw(tags.join(u','));
    library.commitChanges();
    settle();
    settle();
    ASSERT_EQ(view->chipButtons().size(), 36);
    QPushButton* first = view->chipButtons().first();
    QScrollBar* bar = view->chipRow()->horizontalScrollBar();
    ASSERT_TRUE(bar);
    ASSERT_GT(bar->maximum(), 0);
    // Sends one wheel event to the first chip with the given angle and modifiers. The chip row is
    // expected to scroll even though the chip receives the event.
    const auto turn = [&](QPoint angle, Qt::KeyboardModifiers modifiers) {
        const QPointF at(first->rect().center());
        QWheelEvent wheel(at, first->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(first, &wheel);
    };
    turn(QPoint(0, -120), Qt::NoModifier); // an ordinary wheel, turned down
    const int afterDown = bar->value();
    EXPECT_GT(afterDown, 0);
    // Shift with a vertical turn also scrolls the row further the same way.
    turn(QPoint(0, -120), Qt::ShiftModifier);
    EXPECT_GT(bar->value(), afterDown);
    // Tilting right and then turning up two notches bring the row back to its start, and the value
    // stops at 0.
    turn(QPoint(120, 0), Qt::NoModifier); // a tilt, or Shift turned into a sideways turn
    turn(QPoint(0, 240), Qt::NoModifier);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(LibraryViewTest, WhatTakesTheFocusShowsItAndAnswersKeys)
{
    library.add(ItemKind::note, QStringLiteral("n"), QStringLiteral("text"));
    settle();
    // The grid is no Tab stop (it has no keys of its own); the chips are, one by one.
    EXPECT_FALSE(view->gridView()->focusPolicy() & Qt::TabFocus);
    // Search field, "New Item", then the chips.
    view->searchField()->setFocus();
    QTest::keyClick(view->searchField(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), view->newItemButton());
    QTest::keyClick(view->newItemButton(), Qt::Key_Tab);
    QPushButton* all = view->chipButtons().first();
    QPushButton* pinned = view->chipButtons().at(1);
    EXPECT_EQ(QApplication::focusWidget(), all);
    // Grabbed before the chip has focus, so the next image can show that focus changes how it is
    // drawn.
    const QImage unfocused = pinned->grab().toImage();
    // Arrow keys move focus from chip to chip; End and Home jump to the last and the first.
    QTest::keyClick(all, Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), pinned);
    EXPECT_NE(pinned->grab().toImage(), unfocused) << "the focused chip looks the same";
    QTest::keyClick(pinned, Qt::Key_End);
    EXPECT_EQ(QApplication::focusWidget(), view->chipButtons().last());
    QTest::keyClick(view->chipButtons().last(), Qt::Key_Home);
    // Left on the first chip does not wrap around; focus stays where it is.
    QTest::keyClick(all, Qt::Key_Left); // nothing before the first
    EXPECT_EQ(QApplication::focusWidget(), all);
    QTest::keyClick(all, Qt::Key_Right);
    // Space activates the focused Pinned chip; nothing is pinned, so the grid is empty.
    QTest::keyClick(pinned, Qt::Key_Space);
    settle();
    EXPECT_EQ(view->model().filter(), LibraryFilter::pinned());
    EXPECT_EQ(view->gridModel().rowCount(), 0);
}

TEST_F(LibraryViewTest, EscClosesThePaneWhereverTheFocusIs)
{
    library.add(ItemKind::note, QStringLiteral("first"), QString());
    library.add(ItemKind::link, QStringLiteral("second"), QStringLiteral("https://example.com"));
    settle();
    // Settling after each press lets the pane finish closing before the checks.
    const auto pressEscape = [this](QWidget* target) {
        QTest::keyClick(target, Qt::Key_Escape);
        settle();
    };

    // The usual way: a click on a card, then Esc, with the focus wherever the click left it.
    click(0);
    ASSERT_TRUE(view->detailView());
    // Falls back to the view itself if the click left no widget with focus.
    pressEscape(QApplication::focusWidget() ? QApplication::focusWidget() : view.get());
    EXPECT_TRUE(view->model().selection().isEmpty());
    EXPECT_FALSE(view->detailPane()->isVisible());

    // The places are lambdas because each click builds a new detail view, so its fields must be
    // looked up after that click.
    const std::function<QWidget*()> places[] = {
        [this] { return static_cast<QWidget*>(view->searchField()); },
        [this] { return static_cast<QWidget*>(view->gridView()); },
        [this] { return static_cast<QWidget*>(view->detailView()->titleField()); },
        [this] { return static_cast<QWidget*>(view->detailView()->tagsField()); },
    };
    for (const auto& place : places) {
        click(0);
        ASSERT_TRUE(view->detailView());
        QWidget* target = place();
        target->setFocus(Qt::OtherFocusReason);
        pressEscape(target);
        EXPECT_TRUE(view->model().selection().isEmpty()) << target->metaObject()->className();
    }

    // An open menu takes Esc for itself: it closes, the pane stays.
    click(0);
    // An open menu gets Escape first: it closes and the pane stays.
    QMenu* menu = view->newItemMenu();
    menu->popup(view->mapToGlobal(QPoint(40, 40)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    pressEscape(menu);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(view->model().selection().size(), 1);
    ASSERT_TRUE(view->detailView());
    // A second Escape, now on the grid, closes the pane as usual.
    pressEscape(view->gridView());
    EXPECT_TRUE(view->model().selection().isEmpty());
}

TEST_F(LibraryViewTest, TheChosenCardStaysInViewWhenTheGridReflows)
{
    for (int i = 0; i < 60; ++i)
        library.add(ItemKind::note, QStringLiteral("note %1").arg(i), QString());
    settle();
    CardGridView* grid = view->gridView();
    // A card counts as in view only if its whole rect lies inside the viewport.
    const auto inView = [grid](int row) {
        return grid->viewport()->rect().contains(grid->cardViewportRect(row));
    };
    const auto resizeTo = [this](QSize size) {
        view->resize(size);
        settle();
    };

    // A card near the bottom of the view, deep in the grid.
    const int row = 30;
    QScrollBar* bar = grid->verticalScrollBar();
    // The value is the card's bottom minus the viewport height plus 4, which puts the card's
    // bottom 4 pixels above the viewport's bottom edge.
    bar->setValue(int(grid->cellRect(row).bottom()) - grid->viewport()->height() + 4);
    ASSERT_TRUE(inView(row));
    const QUuid id = grid->itemAtRow(row)->id();

    // Opening the pane halves the columns, moving the card to another row of the grid; it must
    // still be shown.
    click(row); // the pane opens: four columns become two
    ASSERT_EQ(grid->columns(), 2);
    EXPECT_TRUE(inView(row));
    QTest::keyClick(grid, Qt::Key_Escape); // and closes again
    settle();
    ASSERT_EQ(grid->columns(), 4);
    EXPECT_TRUE(inView(row));

    click(row);
    // Each size reflows the grid differently. The card is looked up by id because its row changes
    // with the column count.
    for (const QSize size : {QSize(820, 540), QSize(1600, 1000), QSize(980, 620)}) {
        resizeTo(size);
        EXPECT_TRUE(inView(grid->rowOfItem(id))) << size.width() << "x" << size.height();
    }

    // The clicked card also stays when a second click on it empties the selection.
    click(grid->rowOfItem(id));
    ASSERT_TRUE(view->model().selection().isEmpty());
    EXPECT_TRUE(inView(row));

    // Scrolled away from it, the card at the top of the view keeps its place instead.
    bar->setValue(bar->maximum());
    int top = 0;
    while (top < grid->cardCount() && !inView(top))
        ++top;
    ASSERT_LT(top, grid->cardCount());
    resizeTo(QSize(1400, 620));
    EXPECT_TRUE(inView(top));
}

TEST_F(LibraryViewTest, DeletesKeepThePlaceAndUndoShowsWhatComesBack)
{
    for (int i = 0; i < 60; ++i)
        library.add(ItemKind::note, QStringLiteral("note %1").arg(i), QString());
    settle();
    CardGridView* grid = view->gridView();
    const auto inView = [grid](const QUuid& id) {
        const int row = grid->rowOfItem(id);
        return row >= 0 && grid->viewport()->rect().contains(grid->cardViewportRect(row));
    };
    // The pane slides as on screen, frame by frame, so the grid reflows through every width.
    const auto slide = [] { QTest::qWait(450); };

    // A card deep in the grid is chosen, its pane opens, and it is deleted: the pane closes.
    // Wherever it sat in the view, its neighbours stay in view.
    QScrollBar* bar = grid->verticalScrollBar();
    // Each of rows 25 to 27 is put 40 pixels below the viewport's top edge, since the value is the
    // card's top minus 40.
    for (int row = 25; row < 28; ++row) {
        for (int shift : {-40}) {
            SCOPED_TRACE(QStringLiteral("card %1, %2 above the view").arg(row).arg(shift).toStdString());
            bar->setValue(int(grid->cellRect(row).top()) + shift);
            const QUuid gone = grid->itemAtRow(row)->id();
            const QUuid after = grid->itemAtRow(row + 1)->id();
            click(row);
            slide();
            ASSERT_TRUE(inView(gone));
            // Deleting the selection closes the pane and brings back four columns; the next card
            // must stay visible.
            view->deleteSelected();
            slide();
            ASSERT_EQ(grid->columns(), 4);
            EXPECT_TRUE(inView(after)) << "the card after the deleted one left the view";
            // Undo at the end of each pass restores the card for the next row.
            view->undoStack().undo();
            slide();
        }
    }
    const int row = 30;
    bar->setValue(int(grid->cellRect(row).top()) - 40);
    const QUuid gone = grid->itemAtRow(row)->id();

    // Undo: the card comes back in its old place, in view, also when the person scrolled away
    // meanwhile.
    click(grid->rowOfItem(gone));
    view->deleteSelected();
    slide();
    // Scrolling to the top before the undo checks that the restored card is brought back into
    // view.
    bar->setValue(0);
    view->undoStack().undo();
    slide();
    EXPECT_TRUE(inView(gone));

    // Pin from the card menu: the card moves to the front and the pane opens; it stays in view.
    bar->setValue(bar->maximum());
    const QUuid last = grid->itemAtRow(grid->cardCount() - 1)->id();
    std::unique_ptr<QMenu> menu(view->menuFor(last, view.get()));
    QAction* pin = menu->actions().value(0);
    ASSERT_TRUE(pin);
    ASSERT_EQ(pin->text(), QStringLiteral("Pin"));
    pin->trigger();
    slide();
    EXPECT_EQ(grid->rowOfItem(last), 0);
    EXPECT_TRUE(inView(last));
    // And Unpin sends it back among the others, still in view.
    menu.reset(view->menuFor(last, view.get()));
    ASSERT_EQ(menu->actions().value(0)->text(), QStringLiteral("Unpin"));
    menu->actions().value(0)->trigger();
    slide();
    // Unpinned, the card leaves the front rows and must still be in view.
    EXPECT_GT(grid->rowOfItem(last), 10);
    EXPECT_TRUE(inView(last));
}

TEST_F(LibraryViewTest, FilePreviewInThePaneKeepsTheWholeCard)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("Quarterly report.pdf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 4000 bytes give the file a size without depending on its contents.
    file.write(QByteArray(4000, 'x'));
    file.close();
    const ItemPtr item = library.addFile(QUrl::fromLocalFile(file.fileName()));
    ASSERT_TRUE(item);
    settle();
    click(0);
    ASSERT_TRUE(view->detailView());

    const QString longTitle = QStringLiteral("Quarterly report for the board with every appendix and the long "
                                             "list of footnotes at the end");
    // Each entry sets a window size and a title. roomForAll says whether the preview may reach its
    // full detail height there.
    const struct
    {
        QSize window;
        QString title;
        bool roomForAll;
    } sizes[] = {{QSize(980, 620), item->title(), false},
                 {QSize(820, 540), item->title(), false},
                 {QSize(1400, 1000), item->title(), true},
                 {QSize(820, 540), longTitle, false}, // three title lines
                 {QSize(820, 540), QString(), false}}; // and the warning in their place
    for (const auto& size : sizes) {
        // The title is set through the field, so the layout reacts to its line count or to the
        // blank-title warning.
        view->detailView()->titleField()->setPlainText(size.title);
        view->resize(size.window);
        settle();
        ItemDetailView* detail = view->detailView();
        ItemCard* card = detail->filePreview();
        ASSERT_TRUE(card);
        const QString where =
            QStringLiteral("%1x%2 %3").arg(size.window.width()).arg(size.window.height()).arg(size.title);
        // The card's rect in detail-view coordinates must lie inside the view and end above the
        // tags field.
        const QRect placed(card->mapTo(detail, QPoint()), card->size());
        EXPECT_TRUE(detail->rect().contains(placed)) << qPrintable(where);
        // Title row included: the card is as tall as its preview asks, and clear of the tags.
        EXPECT_GE(card->height(), int(ItemCardPainter::cardHeight(card->previewHeight()))) << qPrintable(where);
        EXPECT_LT(placed.bottom(), detail->tagsField()->mapTo(detail, QPoint()).y()) << qPrintable(where);
        EXPECT_LE(card->previewHeight(), ItemCardPainter::kDetailPreviewHeight);
        EXPECT_GE(card->previewHeight(), ItemCardPainter::kSmallestPreviewHeight);
        // Only the large window leaves room for the full preview height; every other case must
        // shrink it.
        if (size.roomForAll)
            EXPECT_EQ(card->previewHeight(), ItemCardPainter::kDetailPreviewHeight) << qPrintable(where);
        else
            EXPECT_LT(card->previewHeight(), ItemCardPainter::kDetailPreviewHeight) << qPrintable(where);
    }
}

TEST_F(LibraryViewTest, CardsAreButtonsForAssistiveTechnology)
{
    const ItemPtr list = library.add(ItemKind::list, QStringLiteral("Groceries"), QStringLiteral("- [ ] Rice"));
    const ItemPtr text = library.add(ItemKind::text, QStringLiteral("Address"), QStringLiteral("42 Harbour Road"));
    settle();
    // The grid's accessible interface exposes one child per card.
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(view->gridView());
    ASSERT_TRUE(grid);
    ASSERT_EQ(grid->childCount(), 2);
    QAccessibleInterface* first = grid->child(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->role(), QAccessible::Button);
    // Each card's name is its title and kind; the item added later comes first in the grid.
    EXPECT_EQ(first->text(QAccessible::Name), QStringLiteral("Address, Text"));
    EXPECT_EQ(grid->child(1)->text(QAccessible::Name), QStringLiteral("Groceries, List"));
    EXPECT_EQ(grid->indexOfChild(grid->child(1)), 1);
    EXPECT_EQ(first->parent(), grid);
    EXPECT_FALSE(first->state().selected);
    // The child's rect is in global coordinates, so it is mapped back into the viewport before the
    // check.
    EXPECT_TRUE(view->gridView()->viewport()->rect().contains(
        view->gridView()->viewport()->mapFromGlobal(first->rect().center())));
    EXPECT_EQ(grid->childAt(first->rect().center().x(), first->rect().center().y()), first);

    QAccessibleActionInterface* action = first->actionInterface();
    ASSERT_TRUE(action);
    EXPECT_EQ(action->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    // The press action selects the card, just as a click does.
    action->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_EQ(view->model().selection(), QSet<QUuid>{text->id()});
    EXPECT_TRUE(first->state().selected);

    // The entry follows its card when the grid changes under it.
    library.togglePin(*list);
    settle();
    EXPECT_EQ(grid->child(0)->text(QAccessible::Name), QStringLiteral("Groceries, Pinned, List"));
    EXPECT_EQ(grid->indexOfChild(first), 1);
}

TEST_F(LibraryViewTest, ChipsSearchAndChecklistSayWhatTheyAre)
{
    library.add(ItemKind::list, QStringLiteral("Groceries"), QStringLiteral("- [ ] Rice\n- [ ] Tea"));
    settle();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(view->searchField())->text(QAccessible::Name),
              QStringLiteral("Search"));

    // The chips are radio buttons; only the current one is checked, and a click on it keeps it so.
    const auto checkedChips = [this] {
        QStringList on;
        for (QPushButton* b : view->chipButtons()) {
            QAccessibleInterface* chip = QAccessible::queryAccessibleInterface(b);
            EXPECT_EQ(chip->role(), QAccessible::RadioButton) << qPrintable(b->text());
            EXPECT_TRUE(chip->state().checkable) << qPrintable(b->text());
            if (chip->state().checked)
                on << b->text();
        }
        return on;
    };
    EXPECT_EQ(checkedChips(), QStringList{u"All"_s});
    // Index 5 is the Notes chip in the fixed order All, Pinned, Files, Text, Links, Notes.
    view->chipButtons().at(5)->click();
    settle();
    EXPECT_EQ(checkedChips(), QStringList{u"Notes"_s});
    // Clicking the current chip again leaves it checked instead of unchecking it.
    view->chipButtons().at(5)->click();
    settle();
    EXPECT_EQ(checkedChips(), QStringList{u"Notes"_s});

    // "Add item" is read, and reached with Tab, after the rows it adds to.
    click(0);
    ASSERT_TRUE(view->detailView());
    QWidget* area = view->detailView()->checklistArea();
    QStringList names;
    // A depth-first walk gathers the names of editable fields and buttons in the order they are
    // read out.
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface* child = node->child(i);
            if (child->role() == QAccessible::EditableText || child->role() == QAccessible::Button)
                names << child->text(QAccessible::Name);
            walk(child);
        }
    };
    walk(QAccessible::queryAccessibleInterface(area));
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.last(), QStringLiteral("Add item")) << qPrintable(names.join(u'|'));
    // Both checklist rows are named "Item", and "Add item" comes after them.
    EXPECT_EQ(names.count(QStringLiteral("Item")), 2);
    const QList<QLineEdit*> rows = area->findChildren<QLineEdit*>();
    ASSERT_EQ(rows.size(), 2);
    rows.last()->setFocus();
    // Skips widgets that take no Tab focus, to find where Tab goes after the last row.
    QWidget* next = rows.last()->nextInFocusChain();
    while (next && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    ASSERT_TRUE(next);
    EXPECT_EQ(qobject_cast<QPushButton*>(next) ? qobject_cast<QPushButton*>(next)->text() : QString(),
              QStringLiteral("Add item"));
}

// Builds a 320x200 PNG in memory from a diagonal gradient with a translucent white circle, to
// serve as an image file's preview.
QByteArray pngBytes(const QColor& top, const QColor& bottom)
{
    QImage image(320, 200, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 320, 200);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(image.rect(), g);
    p.setBrush(QColor(255, 255, 255, 180));
    p.drawEllipse(QPoint(220, 80), 40, 40);
    p.end();
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

TEST_F(LibraryViewTest, ScreenshotOfMixedGridWithDetailPane)
{
    QTemporaryDir dir;
    // Writes the bytes to a temporary file and imports it, returning the new item.
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        return library.addFile(QUrl::fromLocalFile(f.fileName()));
    };
    write(QStringLiteral("sunset.png"), pngBytes(QColor(250, 130, 60), QColor(120, 40, 140)));
    write(QStringLiteral("Quarterly report.pdf"), QByteArray(40000, 'x'));
    library.add(ItemKind::link, QStringLiteral("Qt documentation"), QStringLiteral("https://doc.qt.io/qt-6/qlistview.html"));
    const ItemPtr list = library.add(ItemKind::list, QStringLiteral("Groceries"),
                                     QStringLiteral("- [x] Oat milk\n- [ ] Lemons\n- [ ] Basil\n- [ ] Coffee beans\n- [ ] Rice"));
    library.add(ItemKind::note, QStringLiteral("Meeting notes"),
                QStringLiteral("Ship the library window\n\tthen the popup polish\nRetro on Friday"));
    const ItemPtr text = library.add(ItemKind::text, QStringLiteral("Address"), QStringLiteral("42 Harbour Road\nPort Ellen"));
    // Pinning and tags give the shot a pinned card and tag chips to show.
    library.togglePin(*text);
    list->setTagsRaw(QStringLiteral("home,errands"));
    library.commitChanges();
    // Added after the commit, to show an empty text card.
    library.add(ItemKind::text, QStringLiteral("Empty snippet"), QString());

    view->resize(1280, 760);
    settle();
    // Setting the selection directly opens the list's pane without a click.
    view->model().setSelection({list->id()});
    settle();
    // Let the pictures decode and the grid repaint.
    QTest::qWait(300);
    settle();
    ASSERT_TRUE(view->detailView());

    const QImage shot = view->grab().toImage();
    // The image is saved next to the test binary and its path printed.
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("library_window.png"));
    ASSERT_TRUE(shot.save(path));
    std::printf("screenshot: %s\n", qPrintable(path));
    // grab returns device pixels, so the size is the window size times the pixel ratio.
    EXPECT_EQ(shot.size(), QSize(1280, 760) * shot.devicePixelRatio());
}

} // namespace

TEST(LibraryViewBackground, SeeThroughOnlyWhileACompositorBlendsTheWindow)
{
    testsupport::IsolatedHome home;
    Library library(true);
    QMainWindow window;
    // Both are created with new: the window takes ownership through setMenuBar and
    // setCentralWidget.
    auto* bar = new QMenuBar;
    bar->addMenu(QStringLiteral("File"));
    window.setMenuBar(bar);
    auto* view = new LibraryView(library);
    window.setCentralWidget(view);
    // Asked for before the native window exists: a compositor may start at any time later.
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
    // The override is forced off before the window is shown, so the first frame starts opaque.
    Look::setCompositorOverride(false);
    window.resize(980, 640);
    window.show();
    // False, then true, then false checks that the background changes in both directions.
    for (const bool compositor : {false, true, false}) {
        SCOPED_TRACE(compositor);
        Look::setCompositorOverride(compositor);
        // The view's own background, without its children.
        QImage background(view->size(), QImage::Format_ARGB32_Premultiplied);
        background.fill(Qt::transparent);
        view->render(&background, QPoint(), QRegion(), QWidget::RenderFlags());
        // The centre pixel of the view's own background shows whether it is drawn see-through.
        const int viewAlpha = qAlpha(background.pixel(view->width() / 2, view->height() / 2));
        // The menu bar's window colour must match the view's alpha whenever the compositor is on.
        const int barAlpha = bar->palette().color(QPalette::Window).alpha();
        if (compositor) {
            EXPECT_LT(viewAlpha, 255);
            EXPECT_NEAR(barAlpha, viewAlpha, 1); // the menu bar wears the same background
        } else {
            EXPECT_EQ(viewAlpha, 255);
            EXPECT_EQ(barAlpha, 255);
        }
    }
    // Clearing the override keeps this test's setting from reaching later tests.
    Look::setCompositorOverride(std::nullopt);
}
