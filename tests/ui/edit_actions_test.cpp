/*
 * Tests the routing of Undo, Redo, Cut, Copy, Paste and Select All to whichever widget has focus.
 * Kinds builds one active window holding each widget kind; each test moves focus with
 * ActiveWindow::focus and then asks EditActions which widget would respond, whether an action is
 * enabled, and what perform does. HistoryPane adds a window-level QUndoStack through
 * WindowUndoHistory, and Step moves a shared counter on undo and redo, so the last test can tell
 * whether the field's own history or the window's answered.
 */
#include <functional>
#include <iterator>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include "ui/edit_actions.h"
#include "ui/rich_text_editor.h"
#include "support/active_window.h"

using namespace Qt::StringLiterals;

namespace {

// Every action, so each widget kind is checked against all six.
constexpr EditAction kAll[] = {EditAction::undo, EditAction::redo,  EditAction::cut,
                               EditAction::copy, EditAction::paste, EditAction::selectAll};

// Readable names for failure messages; "?" is returned only for a value outside the six listed
// cases.
const char* nameOf(EditAction action)
{
    switch (action) {
    case EditAction::undo: return "undo";
    case EditAction::redo: return "redo";
    case EditAction::cut: return "cut";
    case EditAction::copy: return "copy";
    case EditAction::paste: return "paste";
    case EditAction::selectAll: return "selectAll";
    }
    return "?";
}

// A window's content with a history of its own, as the Library view has.
class HistoryPane final : public QWidget, public WindowUndoHistory
{
public:
    // Made a child of the test window, so it is deleted with it and is found as part of that
    // window's content.
    explicit HistoryPane(QWidget* parent) : QWidget(parent) {}
    QUndoStack& undoStack() override { return m_stack; }

private:
    QUndoStack m_stack;
};

class Step final : public QUndoCommand
{
public:
    // Holds a reference to a counter owned by the test, which must outlive the stack; redo adds
    // one and undo takes one away.
    Step(const QString& name, int& balance) : QUndoCommand(name), m_balance(balance) {}
    void undo() override { --m_balance; }
    void redo() override { ++m_balance; }

private:
    int& m_balance;
};

// One widget of each kind the Library and Settings windows have, in an active window.
struct Kinds : ActiveWindow
{
    // Every widget is parented to `window`, which owns and deletes them; show lays them out in the
    // listed order and waits for activation.
    Kinds()
    {
        // Filled as loading does it, so no field starts with anything to undo.
        line = new QLineEdit(u"line"_s, &window);
        readOnlyLine = new QLineEdit(u"fixed"_s, &window);
        readOnlyLine->setReadOnly(true);
        plain = new QPlainTextEdit(u"plain"_s, &window);
        rich = new RichTextView(&window);
        rich->setPlainText(u"rich"_s);
        readOnlyRich = new RichTextView(&window);
        readOnlyRich->setPlainText(u"fixed"_s);
        readOnlyRich->setReadOnly(true);
        list = new QListView(&window);
        // The model is parented to the list so it goes with it; extended selection lets Select All
        // pick every row at once.
        list->setModel(new QStringListModel({u"a"_s, u"b"_s, u"c"_s}, list));
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        button = new QPushButton(u"OK"_s, &window);
        show({line, readOnlyLine, plain, rich, readOnlyRich, list, button});
    }

    QLineEdit* line;
    QLineEdit* readOnlyLine;
    QPlainTextEdit* plain;
    RichTextView* rich;
    RichTextView* readOnlyRich;
    QListView* list;
    QPushButton* button;
};

TEST(EditActionsTest, EachWidgetKindTakesWhatItCanDo)
{
    Kinds kinds;
    // Focus only reaches a widget in an active window, so without activation every later check
    // would fail for the wrong reason.
    ASSERT_TRUE(kinds.active);
    using A = EditAction;
    const QList<EditAction> all(std::begin(kAll), std::end(kAll));
    // Undo and redo are absent here because a freshly filled field has nothing to take back.
    const QList<EditAction> editing{A::cut, A::copy, A::paste, A::selectAll};
    // Fresh fields have nothing to undo, yet Undo goes to them (and does nothing there); read-only
    // ones keep cut and paste as the widget's own calls, which change nothing there.
    const struct
    {
        const char* kind;
        QWidget* widget;
        QList<EditAction> takes;
        QList<EditAction> enabled;
    } cases[] = {
        {"line edit", kinds.line, all, editing},
        {"read-only line edit", kinds.readOnlyLine, all, editing},
        {"plain text", kinds.plain, all, editing},
        {"rich text", kinds.rich, all, editing},
        {"read-only rich text", kinds.readOnlyRich, all, editing},
        {"item view", kinds.list, {A::selectAll}, {A::selectAll}},
        {"button", kinds.button, {}, {}},
    };
    for (const auto& c : cases) {
        kinds.focus(c.widget);
        ASSERT_EQ(QApplication::focusWidget(), c.widget) << c.kind;
        for (const EditAction action : kAll) {
            // The responder is exactly the focused widget when its case lists the action, and null
            // otherwise; the button lists none.
            EXPECT_EQ(EditActions::responder(action), c.takes.contains(action) ? c.widget : nullptr)
                << c.kind << " " << nameOf(action);
            EXPECT_EQ(EditActions::canPerform(action), c.enabled.contains(action)) << c.kind << " " << nameOf(action);
        }
    }

    // The item view selects every row; the button takes nothing.
    kinds.focus(kinds.list);
    // perform reports true when a responder took the action; the list model has three rows, so all
    // three end up selected.
    EXPECT_TRUE(EditActions::perform(A::selectAll));
    EXPECT_EQ(kinds.list->selectionModel()->selectedRows().size(), 3);
    // The item view takes no copy, so perform returns false and nothing changes.
    EXPECT_FALSE(EditActions::perform(A::copy));
    kinds.focus(kinds.button);
    for (const EditAction action : kAll)
        EXPECT_FALSE(EditActions::perform(action)) << nameOf(action);
}

TEST(EditActionsTest, TextFieldsRunTheWholeRound)
{
    Kinds kinds;
    ASSERT_TRUE(kinds.active);
    const struct
    {
        const char* kind;
        QWidget* widget;
        std::function<QString()> text;
    } cases[] = {
        {"line edit", kinds.line, [&] { return kinds.line->text(); }},
        {"plain text", kinds.plain, [&] { return kinds.plain->toPlainText(); }},
        {"rich text", kinds.rich, [&] { return kinds.rich->toPlainText(); }},
    };
    for (const auto& c : cases) {
        kinds.focus(c.widget);
        ASSERT_TRUE(EditActions::perform(EditAction::selectAll)) << c.kind;
        // Typing over the full selection replaces the text with "shelf", giving the field one
        // undoable step and nothing to redo.
        QTest::keyClicks(c.widget, u"shelf"_s);
        EXPECT_TRUE(EditActions::canPerform(EditAction::undo)) << c.kind;
        EXPECT_FALSE(EditActions::canPerform(EditAction::redo)) << c.kind;
        ASSERT_TRUE(EditActions::perform(EditAction::selectAll)) << c.kind;
        ASSERT_TRUE(EditActions::perform(EditAction::cut)) << c.kind;
        EXPECT_EQ(c.text(), QString()) << c.kind;
        EXPECT_EQ(QApplication::clipboard()->text(), u"shelf"_s) << c.kind;
        // Undoing the cut brings "shelf" back and leaves a redo step, which the next lines use to
        // cut it again.
        ASSERT_TRUE(EditActions::perform(EditAction::undo)) << c.kind;
        EXPECT_EQ(c.text(), u"shelf"_s) << c.kind;
        EXPECT_TRUE(EditActions::canPerform(EditAction::redo)) << c.kind;
        ASSERT_TRUE(EditActions::perform(EditAction::redo)) << c.kind;
        EXPECT_EQ(c.text(), QString()) << c.kind;
        // After the redone cut the field is empty, so two pastes of "shelf" give "shelfshelf".
        ASSERT_TRUE(EditActions::perform(EditAction::paste)) << c.kind;
        ASSERT_TRUE(EditActions::perform(EditAction::paste)) << c.kind;
        EXPECT_EQ(c.text(), u"shelfshelf"_s) << c.kind;
        // Clearing first proves the copy below puts the text on the clipboard, not the earlier
        // cut.
        QApplication::clipboard()->clear();
        ASSERT_TRUE(EditActions::perform(EditAction::selectAll)) << c.kind;
        ASSERT_TRUE(EditActions::perform(EditAction::copy)) << c.kind;
        EXPECT_EQ(QApplication::clipboard()->text(), u"shelfshelf"_s) << c.kind;
        EXPECT_EQ(c.text(), u"shelfshelf"_s) << c.kind;
    }
}

TEST(EditActionsTest, UndoAndRedoFallBackToTheWindowsHistoryOnlyWhenTheFieldHasNone)
{
    Kinds kinds;
    ASSERT_TRUE(kinds.active);
    auto* pane = new HistoryPane(&kinds.window);
    int balance = 0;
    // Pushing runs the command's redo once, so balance goes from 0 to 1.
    pane->undoStack().push(new Step(u"Delete Item"_s, balance));
    ASSERT_EQ(balance, 1);

    // A field with typing of its own keeps Undo; so the window's step stays unnamed.
    kinds.focus(kinds.line);
    QTest::keyClicks(kinds.line, u"x"_s);
    // An empty step name shows that the field's own history, not the window's, answers Undo.
    EXPECT_EQ(EditActions::undoStepName(), QString());
    EXPECT_TRUE(EditActions::perform(EditAction::undo));
    EXPECT_EQ(kinds.line->text(), u"line"_s);
    // The field's undo removed the "x" and the window's counter stayed at 1.
    EXPECT_EQ(balance, 1);

    // With nothing left to take back in the field (or a read-only one, or none), the window's
    // step goes, named; then Redo does it again while the field has nothing to redo.
    for (QWidget* widget : {static_cast<QWidget*>(kinds.readOnlyRich), static_cast<QWidget*>(kinds.list),
                            static_cast<QWidget*>(kinds.button)}) {
        // None of these widgets has a history of its own, so Undo and Redo reach the window's
        // stack; each round takes balance from 1 to 0 and back to 1, so the next widget starts
        // with the step undoable again.
        kinds.focus(widget);
        EXPECT_EQ(EditActions::undoStepName(), u"Delete Item"_s) << widget->metaObject()->className();
        EXPECT_TRUE(EditActions::canPerform(EditAction::undo));
        EXPECT_FALSE(EditActions::canPerform(EditAction::redo));
        EXPECT_TRUE(EditActions::perform(EditAction::undo));
        EXPECT_EQ(balance, 0);
        EXPECT_EQ(EditActions::undoStepName(), QString());
        EXPECT_FALSE(EditActions::canPerform(EditAction::undo));
        EXPECT_TRUE(EditActions::canPerform(EditAction::redo));
        EXPECT_TRUE(EditActions::perform(EditAction::redo));
        EXPECT_EQ(balance, 1);
    }
    kinds.focus(kinds.line);
    // The line edit still holds the "x" undone earlier, so its own redo wins over the window's.
    EXPECT_TRUE(EditActions::canPerform(EditAction::redo)); // the field's own redo of the "x"
    EXPECT_TRUE(EditActions::perform(EditAction::redo));
    // The redo puts the "x" back after the original "line".
    EXPECT_EQ(kinds.line->text(), u"linex"_s);
    EXPECT_EQ(balance, 1);
    // setText clears the line edit's undo history, so Undo falls back to the window and balance
    // drops from 1 to 0.
    kinds.line->setText(QString()); // no history of its own left
    EXPECT_EQ(EditActions::undoStepName(), u"Delete Item"_s);
    EXPECT_TRUE(EditActions::perform(EditAction::undo));
    EXPECT_EQ(balance, 0);
}

} // namespace
