#include <QKeyEvent>

#include <gtest/gtest.h>

#include "popup/model/popup_key.h"

namespace {

TEST(PopupKeyFromEvent, MapsQtKeysToTheKeyMapsCodes)
{
    struct Case
    {
        const char* name;
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        QString text;
        int code;
        unsigned flags;
        std::optional<QString> characters;
    };
    const unsigned C = PopupKey::kCommand;
    const unsigned S = PopupKey::kShift;
    const std::vector<Case> cases = {
        {"return", Qt::Key_Return, Qt::NoModifier, "\r", PopupKey::kReturn, 0, std::nullopt},
        {"keypad enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", PopupKey::kKeypadEnter, 0, std::nullopt},
        {"ctrl-return", Qt::Key_Return, Qt::ControlModifier, "\r", PopupKey::kReturn, C, std::nullopt},
        {"tab", Qt::Key_Tab, Qt::NoModifier, "\t", PopupKey::kTab, 0, std::nullopt},
        {"shift-tab arrives as backtab", Qt::Key_Backtab, Qt::ShiftModifier, "", PopupKey::kTab, S, std::nullopt},
        {"backtab without the shift flag", Qt::Key_Backtab, Qt::NoModifier, "", PopupKey::kTab, S, std::nullopt},
        {"space", Qt::Key_Space, Qt::NoModifier, " ", PopupKey::kSpace, 0, " "},
        {"backspace", Qt::Key_Backspace, Qt::ControlModifier, "\b", PopupKey::kDelete, C, std::nullopt},
        {"escape", Qt::Key_Escape, Qt::NoModifier, "\x1b", PopupKey::kEscape, 0, std::nullopt},
        {"down", Qt::Key_Down, Qt::ShiftModifier, "", PopupKey::kDownArrow, S, std::nullopt},
        {"up", Qt::Key_Up, Qt::NoModifier, "", PopupKey::kUpArrow, 0, std::nullopt},
        {"ctrl-n gives a control character as text", Qt::Key_N, Qt::ControlModifier, "\x0e", PopupKey::kOther, C, "n"},
        {"ctrl-shift-n", Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier, "\x0e", PopupKey::kOther, C | S, "n"},
        {"plain letter", Qt::Key_Z, Qt::NoModifier, "z", PopupKey::kOther, 0, "z"},
        {"alt does not count as command", Qt::Key_P, Qt::AltModifier, "p", PopupKey::kOther, 0, "p"},
        {"a digit with ctrl", Qt::Key_1, Qt::ControlModifier, "", PopupKey::kOther, C, "1"},
        {"function key", Qt::Key_F5, Qt::NoModifier, "", PopupKey::kOther, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.qtKey, c.modifiers, c.text);
        const PopupKey key = popupKeyFromEvent(event);
        EXPECT_EQ(key.keyCode, c.code) << c.name;
        EXPECT_EQ(key.modifierFlags, c.flags) << c.name;
        EXPECT_EQ(key.charactersIgnoringModifiers, c.characters) << c.name;
    }
    EXPECT_TRUE(popupKeyFromEvent(QKeyEvent(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier)).isReturn());
}

} // namespace
