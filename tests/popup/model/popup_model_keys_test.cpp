/*
 * Checks PopupKeyMap::action, which turns a page and a key combination into the action that page
 * takes. Each row builds a real QKeyEvent with the key, modifiers and character text Qt would
 * attach, and reads it back through keyCombination(). This way keypad flags, Backtab and
 * Ctrl-letter presses reach the map in the same form the running app sees. The table shows that
 * one key can mean different things on different pages. Ctrl-Return opens on the list, saves on
 * the form and does nothing in the editor. Letter commands need Control; Alt alone maps to none.
 */
#include <QKeyEvent>

#include <gtest/gtest.h>

#include "popup/model/popup_key_map.h"

namespace {

// Keys as Qt delivers them, through QKeyEvent::keyCombination(), to the action each page takes.
TEST(PopupKeyMap, MapsQtKeyEventsToActions)
{
    using A = PopupKeyMap::Action;
    // One row: a label for failure output, the page, the raw Qt key and modifiers, the event text,
    // and the expected action.
    struct Case
    {
        const char* name;
        PopupMode page;
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        A expected;
    };
    // Short names for the three pages keep each table row on one line.
    const auto L = PopupMode::list;
    const auto F = PopupMode::form;
    const auto E = PopupMode::editor;
    // Shift-Tab is covered both as Backtab, with or without the shift flag, and as Tab with Shift.
    // Both cases must reach previousFilter. On the form and editor pages, most list keys (Tab,
    // Ctrl-N, arrows) map to none so they can reach the text fields.
    const std::vector<Case> cases = {
        {"return", L, Qt::Key_Return, Qt::NoModifier, "\r", A::activate},
        {"keypad enter", L, Qt::Key_Enter, Qt::KeypadModifier, "\r", A::activate},
        {"ctrl-return", L, Qt::Key_Return, Qt::ControlModifier, "\r", A::open},
        {"ctrl-keypad enter", L, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, "\r", A::open},
        {"tab", L, Qt::Key_Tab, Qt::NoModifier, "\t", A::nextFilter},
        {"shift-tab arrives as backtab", L, Qt::Key_Backtab, Qt::ShiftModifier, "", A::previousFilter},
        {"backtab without the shift flag", L, Qt::Key_Backtab, Qt::NoModifier, "", A::previousFilter},
        {"tab with shift", L, Qt::Key_Tab, Qt::ShiftModifier, "\t", A::previousFilter},
        {"space", L, Qt::Key_Space, Qt::NoModifier, " ", A::space},
        {"ctrl-backspace", L, Qt::Key_Backspace, Qt::ControlModifier, "\b", A::deleteSelected},
        {"plain backspace", L, Qt::Key_Backspace, Qt::NoModifier, "\b", A::none},
        {"escape", L, Qt::Key_Escape, Qt::NoModifier, "\x1b", A::clearOrClose},
        {"shift-down", L, Qt::Key_Down, Qt::ShiftModifier, "", A::moveDown},
        {"keypad up", L, Qt::Key_Up, Qt::KeypadModifier, "", A::moveUp},
        {"ctrl-n gives a control character as text", L, Qt::Key_N, Qt::ControlModifier, "\x0e", A::add},
        {"ctrl-shift-n", L, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier, "\x0e", A::add},
        {"ctrl-e", L, Qt::Key_E, Qt::ControlModifier, "\x05", A::edit},
        {"ctrl-y", L, Qt::Key_Y, Qt::ControlModifier, "\x19", A::preview},
        {"ctrl-p", L, Qt::Key_P, Qt::ControlModifier, "\x10", A::pin},
        {"ctrl-z", L, Qt::Key_Z, Qt::ControlModifier, "\x1a", A::undo},
        {"ctrl-q is not ours", L, Qt::Key_Q, Qt::ControlModifier, "\x11", A::none},
        {"plain letter types", L, Qt::Key_N, Qt::NoModifier, "n", A::none},
        {"alt does not count as ctrl", L, Qt::Key_P, Qt::AltModifier, "p", A::none},
        {"a digit with ctrl", L, Qt::Key_1, Qt::ControlModifier, "", A::none},
        {"function key", L, Qt::Key_F5, Qt::ControlModifier, "", A::none},
        {"form: ctrl-return", F, Qt::Key_Return, Qt::ControlModifier, "\r", A::save},
        {"form: ctrl-keypad enter", F, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, "\r", A::save},
        {"form: plain return", F, Qt::Key_Return, Qt::NoModifier, "\r", A::none},
        {"form: escape", F, Qt::Key_Escape, Qt::ShiftModifier, "\x1b", A::backToList},
        {"form: ctrl-n", F, Qt::Key_N, Qt::ControlModifier, "\x0e", A::none},
        {"form: tab", F, Qt::Key_Tab, Qt::NoModifier, "\t", A::none},
        {"editor: escape", E, Qt::Key_Escape, Qt::NoModifier, "\x1b", A::backToList},
        {"editor: ctrl-return", E, Qt::Key_Return, Qt::ControlModifier, "\r", A::none},
        {"editor: up", E, Qt::Key_Up, Qt::NoModifier, "", A::none},
    };
    for (const Case& c : cases) {
        // keyCombination() keeps only the modifiers and the key, so the text column cannot change
        // the result. It is there so each event matches what Qt would deliver.
        const QKeyEvent event(QEvent::KeyPress, c.qtKey, c.modifiers, QString::fromLatin1(c.text));
        // The row name is streamed into the failure message, so a failing row can be found in the
        // single loop.
        EXPECT_EQ(PopupKeyMap::action(c.page, event.keyCombination()), c.expected) << c.name;
    }
}

} // namespace
