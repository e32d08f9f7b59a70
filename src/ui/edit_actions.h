#pragma once

#include <QString>

class QUndoStack;
class QWidget;

// The Edit menu's standard actions.
enum class EditAction { undo, redo, cut, copy, paste, selectAll };

// Content that keeps one undo history for its whole window (the Library view's deletions).
// Undo and Redo take its steps when the focused widget has nothing of its own to take back.
class WindowUndoHistory
{
public:
    virtual QUndoStack& undoStack() = 0;

protected:
    ~WindowUndoHistory() = default;
};

// Edit actions go to the focused widget: line edits and text views (plain and rich) take all
// six, item views and spin boxes only Select All. Undo and Redo fall back to the active
// window's WindowUndoHistory.
namespace EditActions {

// The widget that takes `action`: the focused one, else the one it forwards its focus to;
// nullptr when none does.
QWidget* responder(EditAction action);

// Whether `action` does something now: what the open Edit menu enables. A read-only field
// has nothing to undo; its copy and select all stay on.
bool canPerform(EditAction action);

// Does `action`; false when nothing takes it.
bool perform(EditAction action);

// The name of the window's own step that Undo takes back now ("Delete Item"); empty when Undo
// goes to the focused widget or the step has no name.
QString undoStepName();

} // namespace EditActions
