#include <QKeyEvent>

#include <gtest/gtest.h>

#include "popup/model/popup_key.h"

using namespace Qt::StringLiterals;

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
        {"return", Qt::Key_Return, Qt::NoModifier, u"\r"_s, PopupKey::kReturn, 0, std::nullopt},
        {"keypad enter", Qt::Key_Enter, Qt::KeypadModifier, u"\r"_s, PopupKey::kKeypadEnter, 0, std::nullopt},
        {"ctrl-return", Qt::Key_Return, Qt::ControlModifier, u"\r"_s, PopupKey::kReturn, C, std::nullopt},
        {"tab", Qt::Key_Tab, Qt::NoModifier, u"\t"_s, PopupKey::kTab, 0, std::nullopt},
        {"shift-tab arrives as backtab", Qt::Key_Backtab, Qt::ShiftModifier, u""_s, PopupKey::kTab, S, std::nullopt},
        {"backtab without the shift flag", Qt::Key_Backtab, Qt::NoModifier, u""_s, PopupKey::kTab, S, std::nullopt},
        {"space", Qt::Key_Space, Qt::NoModifier, u" "_s, PopupKey::kSpace, 0, u" "_s},
        {"backspace", Qt::Key_Backspace, Qt::ControlModifier, u"\b"_s, PopupKey::kDelete, C, std::nullopt},
        {"escape", Qt::Key_Escape, Qt::NoModifier, u"\x1b"_s, PopupKey::kEscape, 0, std::nullopt},
        {"down", Qt::Key_Down, Qt::ShiftModifier, u""_s, PopupKey::kDownArrow, S, std::nullopt},
        {"up", Qt::Key_Up, Qt::NoModifier, u""_s, PopupKey::kUpArrow, 0, std::nullopt},
        {"ctrl-n gives a control character as text", Qt::Key_N, Qt::ControlModifier, u"\x0e"_s, PopupKey::kOther, C, u"n"_s},
        {"ctrl-shift-n", Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier, u"\x0e"_s, PopupKey::kOther, C | S, u"n"_s},
        {"plain letter", Qt::Key_Z, Qt::NoModifier, u"z"_s, PopupKey::kOther, 0, u"z"_s},
        {"alt does not count as command", Qt::Key_P, Qt::AltModifier, u"p"_s, PopupKey::kOther, 0, u"p"_s},
        {"a digit with ctrl", Qt::Key_1, Qt::ControlModifier, u""_s, PopupKey::kOther, C, u"1"_s},
        {"function key", Qt::Key_F5, Qt::NoModifier, u""_s, PopupKey::kOther, 0, std::nullopt},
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
