#pragma once

#include <optional>

#include <QString>

class QKeyEvent;

// One key-down as the popup's keyboard map reads it: a virtual key code, a modifier mask and the
// key's characters without modifiers. Codes and bits keep the values the key map is written in,
// so the map reads the same whatever the toolkit delivers.
struct PopupKey
{
    // Virtual key codes the map knows; every other key carries `kOther` (or any other value).
    static constexpr int kReturn = 36;
    static constexpr int kKeypadEnter = 76;
    static constexpr int kTab = 48;
    static constexpr int kSpace = 49;
    static constexpr int kDelete = 51; // backspace
    static constexpr int kEscape = 53;
    static constexpr int kDownArrow = 125;
    static constexpr int kUpArrow = 126;
    static constexpr int kOther = -1;

    // Modifier bits. Command is the Ctrl key on this desktop.
    static constexpr unsigned kCommand = 0x100000;
    static constexpr unsigned kShift = 0x20000;

    int keyCode = kOther;
    unsigned modifierFlags = 0;
    // Absent when the key produces no characters (arrows, function keys…).
    std::optional<QString> charactersIgnoringModifiers;

    bool command() const { return (modifierFlags & kCommand) != 0; }
    bool shift() const { return (modifierFlags & kShift) != 0; }
    bool isReturn() const { return keyCode == kReturn || keyCode == kKeypadEnter; }

    // Convenience for callers and tests: `PopupKey::make(PopupKey::kReturn, PopupKey::kCommand)`.
    static PopupKey make(int keyCode, unsigned modifierFlags = 0,
                         std::optional<QString> characters = std::nullopt)
    {
        return PopupKey{keyCode, modifierFlags, std::move(characters)};
    }
    // A Command-letter press: "n", "e", … (`letter` as the key gives it, any case).
    static PopupKey commandLetter(const QString& letter, unsigned extraFlags = 0)
    {
        return PopupKey{kOther, kCommand | extraFlags, letter};
    }
};

// The one converter from Qt's key event: Ctrl becomes Command, Shift-Tab (Key_Backtab) becomes
// Tab with Shift, keypad Enter keeps its own code (the map treats it as Return), and letters give
// their lower-case character even with Ctrl held (Qt's text() is then a control character).
PopupKey popupKeyFromEvent(const QKeyEvent& event);
