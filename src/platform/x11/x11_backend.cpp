/*
 * Installs the X11 implementations of the four seams. Each is made once, on the first call, into a
 * function-level static. Each non-null one becomes its seam's current instance, so a piece missing
 * its display leaves that seam's current one as it was.
 */
#include "platform/x11/x11_backend.h"

#include "platform/compositor.h"
#include "platform/pointer.h"
#include "platform/window_activation.h"
#include "platform/x11/x11_global_shortcuts.h"

void X11::installBackend()
{
    // Kept for the life of the process, as the seams hand them out by reference.
    static std::unique_ptr<GlobalShortcuts> shortcuts = X11GlobalShortcuts::create();
    static std::unique_ptr<WindowActivator> activator = makeWindowActivator();
    static std::unique_ptr<Pointer> pointer = makePointer();
    static std::unique_ptr<Compositor> compositor = makeCompositor();
    if (shortcuts)
        GlobalShortcuts::setCurrent(shortcuts.get());
    if (activator)
        WindowActivator::setCurrent(activator.get());
    if (pointer)
        Pointer::setCurrent(pointer.get());
    if (compositor)
        Compositor::setCurrent(compositor.get());
}
