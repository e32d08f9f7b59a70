#pragma once

#include <cstdint>
#include <optional>

#include <QKeyCombination>

// Keys by position: Mac virtual key codes (kept in saved shortcuts) against Linux evdev codes.
namespace keypos {

std::optional<std::uint32_t> evdevFromVirtualKey(std::uint32_t virtualKey);
std::optional<std::uint32_t> virtualKeyFromEvdev(std::uint32_t evdev);
// X keycodes are evdev codes + 8 on every current X server.
std::optional<std::uint32_t> xKeycodeFromVirtualKey(std::uint32_t virtualKey);
std::optional<std::uint32_t> virtualKeyFromXKeycode(std::uint32_t keycode);
// For events without a native scan code (offscreen, synthetic): the US-layout key of a Qt::Key.
std::optional<std::uint32_t> virtualKeyFromQtKey(int qtKey);

// One Qt key per position (keypad keys carry Qt::KeypadModifier), named as on a US board, and
// back: a combination handed to the global shortcuts comes back as the same stored key.
// Modifier keys and keys Qt has no name for have none.
std::optional<QKeyCombination> qtKeyFromVirtualKey(std::uint32_t virtualKey);
// Reads only the key and the keypad flag of `key`.
std::optional<std::uint32_t> virtualKeyFromCombination(QKeyCombination key);

} // namespace keypos
