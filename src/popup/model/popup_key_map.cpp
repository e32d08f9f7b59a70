/*
 * Maps a page and a Qt key combination to one popup action. The editor page knows only Escape, and
 * the form adds Ctrl with Return or Enter as save. The list page goes through fixed navigation
 * keys first, then Ctrl-letter shortcuts.
 */
#include "popup/model/popup_key_map.h"

namespace PopupKeyMap {

namespace {

bool isReturn(Qt::Key key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

Action listAction(Qt::Key key, bool control, bool shift)
{
    switch (key) {
    case Qt::Key_Up: return Action::moveUp;
    case Qt::Key_Down: return Action::moveDown;
    case Qt::Key_Return:
    // With Ctrl held, Return or keypad Enter opens the selected item instead of activating it.
    case Qt::Key_Enter: return control ? Action::open : Action::activate;
    // Tab with Shift goes back a filter, and Backtab goes back whether or not its Shift flag came
    // with it.
    case Qt::Key_Tab: return shift ? Action::previousFilter : Action::nextFilter;
    case Qt::Key_Backtab: return Action::previousFilter;
    case Qt::Key_Space: return Action::space;
    // Plain Backspace edits the search.
    case Qt::Key_Backspace: return control ? Action::deleteSelected : Action::none;
    case Qt::Key_Escape: return Action::clearOrClose;
    default: break;
    }
    // Keys past the first switch mean something only with Ctrl held, so plain letters map to none
    // and stay unhandled here.
    if (!control)
        return Action::none;
    // The key, not the text: with Ctrl held Qt's text is a control character. Shift is not
    // looked at, so Ctrl-Shift-N acts as Ctrl-N.
    switch (key) {
    case Qt::Key_N: return Action::add;
    case Qt::Key_E: return Action::edit;
    case Qt::Key_Y: return Action::preview;
    case Qt::Key_P: return Action::pin;
    case Qt::Key_Z: return Action::undo;
    default: return Action::none;
    }
}

} // namespace

Action action(PopupMode page, QKeyCombination combination)
{
    const Qt::Key key = combination.key();
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    const bool control = modifiers.testFlag(Qt::ControlModifier);
    switch (page) {
    case PopupMode::editor:
        return key == Qt::Key_Escape ? Action::backToList : Action::none;
    case PopupMode::form:
        if (isReturn(key) && control)
            return Action::save;
        return key == Qt::Key_Escape ? Action::backToList : Action::none;
    case PopupMode::list:
        return listAction(key, control, modifiers.testFlag(Qt::ShiftModifier));
    }
    // Reached only for a PopupMode value outside the enum's three.
    return Action::none;
}

} // namespace PopupKeyMap
