#pragma once

#include <optional>

namespace X11 {

// Whether a mouse button is held, asked of the X server (a window manager that moves a window
// holds the pointer, so the program sees no release). None without an X11 display.
std::optional<bool> pointerButtonDown();

} // namespace X11
