#pragma once

#include <memory>

class Compositor;
class Pointer;
class WindowActivator;

namespace X11 {

// Where Qt runs on an X11 display, makes the X11 global shortcuts, window activation, pointer
// and compositor the program's own (each seam's current()); elsewhere the do-nothing ones stay.
// Called once by the app, after the application object exists and before any window.
void installBackend();

// The pieces, each null without an X11 display.
std::unique_ptr<WindowActivator> makeWindowActivator();
std::unique_ptr<Pointer> makePointer();
std::unique_ptr<Compositor> makeCompositor();

} // namespace X11
