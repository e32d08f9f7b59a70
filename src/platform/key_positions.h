#pragma once

#include <cstdint>
#include <optional>

// Keys by position: Mac virtual key codes (kept in saved shortcuts) against Linux evdev codes.
namespace keypos {

std::optional<std::uint32_t> evdevFromVirtualKey(std::uint32_t virtualKey);
std::optional<std::uint32_t> virtualKeyFromEvdev(std::uint32_t evdev);
// X keycodes are evdev codes + 8 on every current X server.
std::optional<std::uint32_t> xKeycodeFromVirtualKey(std::uint32_t virtualKey);
std::optional<std::uint32_t> virtualKeyFromXKeycode(std::uint32_t keycode);
// For events without a native scan code (offscreen, synthetic): the US-layout key of a Qt::Key.
std::optional<std::uint32_t> virtualKeyFromQtKey(int qtKey);

} // namespace keypos
