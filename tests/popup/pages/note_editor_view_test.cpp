/*
 * Tests the note and list editor page in two ways. Some tests call its static helpers
 * (headerTitle, hints, doneCount, toggleSymbol) on plain drafts. Others build a NoteEditorView on
 * the fixture's model, drive it with simulated keys and clicks, and check both the widgets and the
 * model's draft. Each widget test puts the model in the state it needs (beginNew,
 * setDraftChecklist, openEditor or add) before it builds the page. showPage, focusBecomes and
 * entryIDs are shared helpers: showPage gives a shown, active page, focusBecomes waits for the
 * page's focus to settle, and entryIDs reads the checklist order from the model rather than from
 * the widgets.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include "popup/pages/note_editor_view.h"
#include "popup/model/popup_model_fixture.h"

using namespace Qt::StringLiterals;

using NoteEditorPage::Field;
using NoteEditorPage::Hint;

namespace {

// Sets only text and done, so every other ChecklistEntry field keeps its default value.
ChecklistEntry entry(const QString& text, bool done = false)
{
    ChecklistEntry e;
    e.text = text;
    e.done = done;
    return e;
}

} // namespace

class NoteEditorViewTest : public PopupModelFixture
{
protected:
    // The window must be active, or the focus checks would never see a field gain the keyboard.
    // EXPECT_TRUE is used rather than ASSERT_TRUE because gtest's ASSERT macros only work in
    // functions returning void; a failed activation is reported and the page is still returned.
    std::unique_ptr<NoteEditorView> showPage()
    {
        auto view = std::make_unique<NoteEditorView>(model);
        view->resize(440, 560);
        view->show();
        QApplication::setActiveWindow(view.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        return view;
    }

    // Focus changes can land on later turns of the event loop, so this polls for up to 2000 ms.
    // Passing std::nullopt waits for the page to report that no field has the keyboard.
    bool focusBecomes(NoteEditorView& view, const std::optional<Field>& field)
    {
        return testsupport::waitUntil([&] { return view.focus() == field; }, 2000);
    }

    // Reads the ids from the model's draft in draft order, so tests can compare the page's fields
    // against the model.
    QList<QUuid> entryIDs() const
    {
        QList<QUuid> ids;
        for (const ChecklistEntry& e : model.draft().checklist)
            ids.append(e.id);
        return ids;
    }
};

TEST_F(NoteEditorViewTest, NewNoteShowsItsTitleBodyAndDiscardHint)
{
    model.beginNew(ItemKind::note);
    auto view = showPage();
    EXPECT_EQ(view->headerTitleText(), QStringLiteral("New note"));
    EXPECT_EQ(view->titleField()->placeholderText(), QStringLiteral("Title (needed to save)"));
    EXPECT_FALSE(view->showsChecklist());
    EXPECT_EQ(view->doneCountText(), QString());
    // With an empty title there is nothing to keep, so Esc can only discard. Once "Ideas" is
    // typed, the caption changes to saving (checked at the end).
    EXPECT_EQ(view->shownHints(), (QList<Hint>{{u"Esc"_s, u"Discard"_s}}));
    EXPECT_TRUE(focusBecomes(*view, Field::title()));

    // Return in the title goes to the body, where Return is a line break.
    QTest::keyClicks(view->titleField(), QStringLiteral("Ideas"));
    QTest::keyClick(view->titleField(), Qt::Key_Return);
    EXPECT_TRUE(focusBecomes(*view, Field::body()));
    QTest::keyClicks(view->bodyEditor(), QStringLiteral("one"));
    QTest::keyClick(view->bodyEditor(), Qt::Key_Return);
    QTest::keyClicks(view->bodyEditor(), QStringLiteral("two"));
    // The Return typed in the body became a newline in the draft content. It did not move focus.
    EXPECT_EQ(model.draft().content, QStringLiteral("one\ntwo"));
    EXPECT_EQ(model.draft().title, QStringLiteral("Ideas"));
    EXPECT_EQ(view->shownHints(), (QList<Hint>{{u"Esc"_s, u"Save and go back"_s}}));
}

TEST_F(NoteEditorViewTest, HeaderTitlesAndEscCaptions)
{
    struct Case
    {
        ItemKind kind;
        bool editing;
        QString title;
        QString header;
        QString esc;
    };
    // Editing means the draft has an editingID. A title that is only whitespace, such as " \t ",
    // counts as untitled, so Esc discards. "  x" and "\t." have visible characters, so Esc saves.
    // Lists carry a second hint, which is why the expected size is 2 for lists and 1 for notes.
    const Case cases[] = {
        {ItemKind::note, false, {}, u"New note"_s, u"Discard"_s},
        {ItemKind::list, false, {}, u"New list"_s, u"Discard"_s},
        {ItemKind::note, true, {}, u"Note"_s, u"Discard changes"_s},
        {ItemKind::list, true, u" \t "_s, u"List"_s, u"Discard changes"_s},
        {ItemKind::list, true, u"  x"_s, u"List"_s, u"Save and go back"_s},
        {ItemKind::note, false, u"\t."_s, u"New note"_s, u"Save and go back"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header.toStdString() + " / " + c.title.toStdString());
        ItemDraft draft;
        draft.kind = c.kind;
        draft.title = c.title;
        if (c.editing)
            draft.editingID = QUuid::createUuid();
        EXPECT_EQ(NoteEditorPage::headerTitle(draft), c.header);
        const QList<Hint> hints = NoteEditorPage::hints(draft);
        ASSERT_FALSE(hints.isEmpty());
        EXPECT_EQ(hints.first(), (Hint{u"Esc"_s, c.esc}));
        EXPECT_EQ(hints.size(), c.kind == ItemKind::list ? 2 : 1);
    }
}

TEST_F(NoteEditorViewTest, DoneCountSkipsBlankEntries)
{
    struct Case
    {
        QList<ChecklistEntry> entries;
        QString count;
    };
    // Blank entries (empty or only whitespace) count in neither number. In the third case, three
    // entries minus the blank done one leaves two, and only "a" is done: "1 of 2 done".
    const Case cases[] = {
        {{}, u"0 of 0 done"_s},
        {{entry({})}, u"0 of 0 done"_s},
        {{entry(u"a"_s, true), entry(u" \t"_s, true), entry(u"b"_s)}, u"1 of 2 done"_s},
        {{entry(u"a"_s, true), entry(u"b"_s, true), entry(u"c"_s), entry(u"d"_s), entry(u"e"_s)}, u"2 of 5 done"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NoteEditorPage::doneCount(c.entries), c.count);
}

TEST_F(NoteEditorViewTest, NewListGoesFromTitleToItsEntryAndCountsAsTyped)
{
    model.beginNew(ItemKind::list);
    auto view = showPage();
    EXPECT_EQ(view->headerTitleText(), QStringLiteral("New list"));
    EXPECT_EQ(view->titleField()->placeholderText(), QStringLiteral("List title (needed to save)"));
    EXPECT_EQ(view->doneCountText(), QStringLiteral("0 of 0 done"));
    EXPECT_EQ(view->shownHints(), (QList<Hint>{{u"Esc"_s, u"Discard"_s}, {u"Return"_s, u"Next item"_s}}));
    ASSERT_EQ(view->entryFields().size(), 1);
    EXPECT_EQ(view->entryFields().first()->placeholderText(), QStringLiteral("Item"));
    ASSERT_TRUE(focusBecomes(*view, Field::title()));

    // A new list starts with one empty entry, so Return in the title moves focus to that entry.
    QTest::keyClick(view->titleField(), Qt::Key_Return);
    const QUuid first = entryIDs().first();
    ASSERT_TRUE(focusBecomes(*view, Field::forEntry(first)));
    QTest::keyClicks(view->entryField(first), QStringLiteral("milk"));
    EXPECT_EQ(model.draft().checklist.first().text, QStringLiteral("milk"));
    EXPECT_EQ(view->doneCountText(), QStringLiteral("0 of 1 done"));

    // A click on the toggle writes done into the model at once, and the count follows it.
    view->entryToggle(first)->click();
    EXPECT_TRUE(model.draft().checklist.first().done);
    EXPECT_EQ(view->doneCountText(), QStringLiteral("1 of 1 done"));
}

TEST_F(NoteEditorViewTest, ReturnInAnEntryAddsTheNextOneRightBelowIt)
{
    model.beginNew(ItemKind::list);
    // Replaces the draft's checklist. The ids are read back afterwards from the model.
    model.setDraftChecklist({entry(u"a"_s), entry(u"b"_s), entry(u"c"_s)});
    auto view = showPage();
    const QList<QUuid> ids = entryIDs();

    view->entryField(ids[0])->setFocus();
    // Return in "a" inserts a new entry at index 1. "b" moves down to index 2.
    QTest::keyClick(view->entryField(ids[0]), Qt::Key_Return);
    QList<QUuid> now = entryIDs();
    ASSERT_EQ(now.size(), 4);
    EXPECT_EQ(now[0], ids[0]);
    EXPECT_EQ(now[2], ids[1]);
    EXPECT_TRUE(focusBecomes(*view, Field::forEntry(now[1])));
    // The fields are shown in the draft's order.
    EXPECT_EQ(view->entryFields()[1], view->entryField(now[1]));

    view->entryField(ids[2])->setFocus();
    // Return in "c", now the last of four, appends at index 4.
    QTest::keyClick(view->entryField(ids[2]), Qt::Key_Return);
    now = entryIDs();
    ASSERT_EQ(now.size(), 5);
    EXPECT_TRUE(focusBecomes(*view, Field::forEntry(now[4])));

    // "Add item" appends whichever entry has the keyboard.
    view->entryField(ids[0])->setFocus();
    // The button appends at index 5, the end of the list, even though focus was in the first
    // entry.
    view->addEntryButton()->click();
    now = entryIDs();
    ASSERT_EQ(now.size(), 6);
    EXPECT_TRUE(focusBecomes(*view, Field::forEntry(now[5])));
    EXPECT_EQ(view->addEntryButton()->text(), QStringLiteral("Add item"));
}

TEST_F(NoteEditorViewTest, NewEntriesBelowTheFoldScrollIntoView)
{
    model.beginNew(ItemKind::list);
    QList<ChecklistEntry> many;
    // Thirty entries make the checklist taller than the 560-pixel page, so the new entry starts
    // out below the visible area.
    for (int i = 0; i < 30; ++i)
        many.append(entry(QStringLiteral("entry %1").arg(i)));
    model.setDraftChecklist(many);
    auto view = showPage();
    QScrollBar* bar = view->checklistArea()->verticalScrollBar();
    EXPECT_EQ(bar->value(), 0);
    const QUuid last = entryIDs().last();
    view->entryField(last)->setFocus();
    QTest::keyClick(view->entryField(last), Qt::Key_Return);
    const QUuid added = entryIDs().last();
    ASSERT_TRUE(focusBecomes(*view, Field::forEntry(added)));
    QWidget* row = view->entryField(added)->parentWidget();
    // The row's rectangle is mapped into viewport coordinates and must lie wholly inside the
    // viewport. The scroll bar must also have moved. Both are polled because the scroll can come
    // after the focus change.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const QRect inViewport(row->mapTo(view->checklistArea()->viewport(), QPoint(0, 0)), row->size());
        return bar->value() > 0 && view->checklistArea()->viewport()->rect().contains(inViewport);
    }));
}

TEST_F(NoteEditorViewTest, TickingStrikesTheTextAndRemoveDropsTheEntry)
{
    model.beginNew(ItemKind::list);
    model.setDraftChecklist({entry(u"a"_s), entry(u"b"_s)});
    // The page is never shown here: toggling and removing work on widgets that are not on screen.
    NoteEditorView view(model);
    const QList<QUuid> ids = entryIDs();
    QAbstractButton* toggle = view.entryToggle(ids[0]);
    EXPECT_EQ(toggle->accessibleName(), QStringLiteral("Mark as done"));
    EXPECT_FALSE(view.entryField(ids[0])->font().strikeOut());

    toggle->click();
    EXPECT_EQ(toggle->accessibleName(), QStringLiteral("Mark as not done"));
    EXPECT_TRUE(view.entryField(ids[0])->font().strikeOut());
    toggle->click();
    EXPECT_FALSE(view.entryField(ids[0])->font().strikeOut());
    EXPECT_EQ(NoteEditorPage::toggleSymbol(true), Icon::checkmarkCircleFill);
    EXPECT_EQ(NoteEditorPage::toggleSymbol(false), Icon::circle);

    QAbstractButton* remove = view.entryRemoveButton(ids[0]);
    EXPECT_EQ(remove->toolTip(), QStringLiteral("Remove item"));
    remove->click();
    // Removal is polled because it may be applied after click() returns.
    ASSERT_TRUE(testsupport::waitUntil([&] { return entryIDs().size() == 1; }));
    EXPECT_EQ(entryIDs().first(), ids[1]);
    EXPECT_EQ(view.entryFields().size(), 1);
    EXPECT_EQ(view.entryField(ids[0]), nullptr);
}

TEST_F(NoteEditorViewTest, ReturnInTheTitleOfAnEmptyListClearsTheFocus)
{
    model.beginNew(ItemKind::list);
    // An empty checklist leaves Return in the title with no entry to move to, so the page ends
    // with no field focused.
    model.setDraftChecklist({});
    auto view = showPage();
    ASSERT_TRUE(focusBecomes(*view, Field::title()));
    QTest::keyClick(view->titleField(), Qt::Key_Return);
    EXPECT_TRUE(focusBecomes(*view, std::nullopt));
}

TEST_F(NoteEditorViewTest, OpeningAStoredItemFocusesWhereTheWorkContinues)
{
    // Stored list content uses "- [ ]" and "- [x]" lines, which become entries with done cleared
    // or set. This list opens as "1 of 2 done".
    const ItemPtr list = add(ItemKind::list, QStringLiteral("Shop"), QStringLiteral("- [ ] a\n- [x] b"));
    const ItemPtr empty = add(ItemKind::list, QStringLiteral("Empty"), QString());
    const ItemPtr note = add(ItemKind::note, QStringLiteral("Note"), QStringLiteral("body"));
    const ItemPtr spaces = add(ItemKind::note, QStringLiteral("   "), QStringLiteral("body"));
    const ItemPtr untitled = add(ItemKind::list, QString(), QStringLiteral("- [ ] a"));

    model.openEditor(list);
    {
        auto view = showPage();
        EXPECT_EQ(view->headerTitleText(), QStringLiteral("List"));
        EXPECT_EQ(view->doneCountText(), QStringLiteral("1 of 2 done"));
        // A titled list with entries opens with focus on its last entry.
        EXPECT_TRUE(focusBecomes(*view, Field::forEntry(entryIDs().last())));
        EXPECT_TRUE(view->entryField(entryIDs().last())->font().strikeOut());
    }
    model.openEditor(empty);
    // A titled list with no entries opens with focus on its title.
    EXPECT_TRUE(focusBecomes(*showPage(), Field::title()));
    model.openEditor(note);
    {
        auto view = showPage();
        EXPECT_EQ(view->bodyEditor()->toPlainText(), QStringLiteral("body"));
        EXPECT_TRUE(focusBecomes(*view, Field::body()));
        // The caret waits after the stored text, so typing goes on from there.
        EXPECT_EQ(view->bodyEditor()->textCursor().position(), 4);
        QTest::keyClicks(view->bodyEditor(), QStringLiteral(" more"));
        EXPECT_EQ(model.draft().content, QStringLiteral("body more"));
    }
    // Untrimmed for focus, trimmed for the caption.
    model.openEditor(spaces);
    {
        auto view = showPage();
        EXPECT_TRUE(focusBecomes(*view, Field::body()));
        EXPECT_EQ(view->shownHints(), (QList<Hint>{{u"Esc"_s, u"Discard changes"_s}}));
    }
    // An untitled list opens on its title even though it has an entry.
    model.openEditor(untitled);
    EXPECT_TRUE(focusBecomes(*showPage(), Field::title()));
}

TEST_F(NoteEditorViewTest, TabOnlyStopsAtFieldsThatShowTheirCaret)
{
    const ItemPtr list = add(ItemKind::list, QStringLiteral("Shop"), QStringLiteral("- [ ] a\n- [x] b\n- [ ] c"));
    model.openEditor(list);
    auto view = showPage();
    ASSERT_TRUE(focusBecomes(*view, Field::forEntry(entryIDs().last())));
    QList<QLineEdit*> fields = view->entryFields();
    fields.prepend(view->titleField());
    // Twice round: every stop is one of the page's text fields, and all of them are reached.
    QSet<QWidget*> reached;
    // Two full rounds of Tab, so each stop is checked and the cycle must come back round.
    for (int i = 0; i < 2 * fields.size(); ++i) {
        QWidget* before = QApplication::focusWidget();
        QTest::keyClick(before, Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        ASSERT_TRUE(now);
        EXPECT_TRUE(fields.contains(qobject_cast<QLineEdit*>(now)))
            << "Tab went to " << now->metaObject()->className() << " " << qPrintable(now->objectName());
        EXPECT_TRUE(now->isVisible());
        reached.insert(now);
    }
    // fields holds the title plus every entry, so an equal set size means no field was skipped.
    EXPECT_EQ(reached.size(), fields.size());
}

TEST_F(NoteEditorViewTest, BackStoresTheNote)
{
    model.beginNew(ItemKind::note);
    auto view = showPage();
    QTest::keyClicks(view->titleField(), QStringLiteral("Plan"));
    // The back button commits the titled draft to the library and returns the model to list mode.
    view->backButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return model.mode() == PopupModel::Mode::list; }));
    ASSERT_EQ(library.items().size(), 1u);
    EXPECT_EQ(library.items().front()->title(), QStringLiteral("Plan"));
}

TEST_F(NoteEditorViewTest, PageMayBeDiscardedAsSoonAsTheModelGoesBack)
{
    model.beginNew(ItemKind::list);
    // release() hands ownership to the lambda below, which deletes the page when the model's mode
    // changes. The click on the back button therefore destroys the page while it is still handling
    // that click. The QPointer shows when the deletion has happened, and using the page as the
    // connection's context drops the connection with it.
    NoteEditorView* page = showPage().release();
    QPointer<NoteEditorView> guard(page);
    QObject::connect(&model, &PopupModel::modeChanged, page, [page] { delete page; });
    QTest::keyClicks(page->titleField(), QStringLiteral("Trip"));
    QTest::mouseClick(page->backButton(), Qt::LeftButton);
    EXPECT_TRUE(testsupport::waitUntil([&] { return guard.isNull(); }));
    EXPECT_EQ(model.mode(), PopupModel::Mode::list);
    ASSERT_EQ(library.items().size(), 1u);
    EXPECT_EQ(library.items().front()->kind(), ItemKind::list);
}
