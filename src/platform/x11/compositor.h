#pragma once

namespace X11 {

// True when a compositing manager owns _NET_WM_CM_S<screen>; false without an X11 display
// (offscreen, Wayland), where translucency cannot be relied upon.
bool compositorRunning();

} // namespace X11
