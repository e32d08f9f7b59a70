#pragma once

#include <QKeyCombination>

#include "popup/model/popup_mode.h"

// What a key press asks of the popup, by page, in Qt's own keys. Ctrl is the key of the in-app
// shortcuts; keypad Enter acts as Return; Shift-Tab may arrive as Backtab, with or without its
// Shift flag. Whether an action applies (a selection, an undo) is the model's to decide.
namespace PopupKeyMap {

enum class Action {
    none,
    // list page
    moveUp,
    moveDown,
    activate,
    open,
    nextFilter,
    previousFilter,
    space,
    deleteSelected,
    clearOrClose,
    add,
    edit,
    preview,
    pin,
    undo,
    // form and editor pages
    save,
    backToList,
};

Action action(PopupMode page, QKeyCombination key);

} // namespace PopupKeyMap
