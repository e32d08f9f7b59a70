/*
 * Sends the six edit commands either to the focused widget or, for undo and redo, to a window-wide
 * QUndoStack. responder walks from the focus widget along its focus proxies to the first widget
 * that takes the action. For undo and redo, the focused field wins whenever it can undo or redo;
 * otherwise historyTaking falls back to the stack of the first WindowUndoHistory among the active
 * window's descendants. canPerform, perform and undoStepName all decide through historyTaking, so
 * they agree on which target receives the action.
 */
#include "ui/edit_actions.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QUndoStack>

namespace {

bool isHistoryAction(EditAction action)
{
    return action == EditAction::undo || action == EditAction::redo;
}

// Line edits and both text views share the six calls by name, not by a base class.
template<typename Field>
void performOn(Field* field, EditAction action)
{
    switch (action) {
    case EditAction::undo: field->undo(); break;
    case EditAction::redo: field->redo(); break;
    case EditAction::cut: field->cut(); break;
    case EditAction::copy: field->copy(); break;
    case EditAction::paste: field->paste(); break;
    case EditAction::selectAll: field->selectAll(); break;
    }
}

bool takes(QWidget* widget, EditAction action)
{
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget))
        return true;
    // Item views and spin boxes take only select all, so other actions move on along the focus
    // proxy chain.
    if (qobject_cast<QAbstractItemView*>(widget) || qobject_cast<QAbstractSpinBox*>(widget))
        return action == EditAction::selectAll;
    return false;
}

// Whether the focused widget itself takes `action` now (the window's history aside).
bool responderCanPerform(EditAction action)
{
    QWidget* widget = EditActions::responder(action);
    if (!widget)
        return false;
    // Cut, copy, paste and select all count as available whenever a responder exists; selection
    // and clipboard are not checked.
    if (!isHistoryAction(action))
        return true;
    const bool undo = action == EditAction::undo;
    // A read-only field never undoes. For example, a read-only line edit that has history returns
    // false, which lets the window's history take the undo.
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        return !line->isReadOnly() && (undo ? line->isUndoAvailable() : line->isRedoAvailable());
    if (auto* text = qobject_cast<QTextEdit*>(widget))
        return !text->isReadOnly() && (undo ? text->document()->isUndoAvailable() : text->document()->isRedoAvailable());
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        return !plain->isReadOnly()
            && (undo ? plain->document()->isUndoAvailable() : plain->document()->isRedoAvailable());
    return true;
}

// The undo history of the active window's content (the Library window's deletions), if any.
QUndoStack* windowUndoStack()
{
    QWidget* window = QApplication::activeWindow();
    if (!window)
        return nullptr;
    // findChildren searches all descendants; the first WindowUndoHistory found in that order
    // supplies the stack.
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (auto* owner = dynamic_cast<WindowUndoHistory*>(child))
            return &owner->undoStack();
    }
    return nullptr;
}

// The window's history when it takes `action` now in place of the focused widget.
QUndoStack* historyTaking(EditAction action)
{
    // The window history is used only when the focused field has no step to take.
    if (!isHistoryAction(action) || responderCanPerform(action))
        return nullptr;
    QUndoStack* stack = windowUndoStack();
    // A stack with nothing on the requested side gives null, so canPerform is false when neither
    // target has a step.
    if (stack && (action == EditAction::undo ? stack->canUndo() : stack->canRedo()))
        return stack;
    return nullptr;
}

} // namespace

namespace EditActions {

QWidget* responder(EditAction action)
{
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->focusProxy()) {
        if (takes(widget, action))
            return widget;
        // Stops if a widget is its own focus proxy, so the walk cannot loop on it.
        if (widget->focusProxy() == widget)
            break;
    }
    return nullptr;
}

bool canPerform(EditAction action)
{
    return responderCanPerform(action) || historyTaking(action);
}

bool perform(EditAction action)
{
    // Uses the same test as canPerform, so an enabled Undo item goes where canPerform said it
    // would.
    if (QUndoStack* stack = historyTaking(action)) {
        action == EditAction::undo ? stack->undo() : stack->redo();
        return true;
    }
    QWidget* widget = responder(action);
    if (!widget)
        return false;
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        performOn(line, action);
    else if (auto* text = qobject_cast<QTextEdit*>(widget))
        performOn(text, action);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        performOn(plain, action);
    else if (auto* items = qobject_cast<QAbstractItemView*>(widget))
        items->selectAll();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget))
        spin->selectAll();
    // Returns true once a responder exists, even if the action changes nothing, for example a
    // paste with an empty clipboard.
    return true;
}

QString undoStepName()
{
    // The name comes only from the window's stack. It is empty when the focused field would take
    // the undo or the stack has nothing to undo.
    QUndoStack* stack = historyTaking(EditAction::undo);
    return stack ? stack->undoText() : QString();
}

} // namespace EditActions
