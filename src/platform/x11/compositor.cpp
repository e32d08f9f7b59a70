/*
 * Asks the X server whether the selection _NET_WM_CM_S<screen> has an owner, using Qt's xcb
 * connection and the default screen of its Xlib display.
 */
#include "platform/x11/compositor.h"

#include <QByteArray>
#include <QGuiApplication>

#include <X11/Xlib.h>

#include "platform/x11/xcb_support.h"

namespace X11 {

bool compositorRunning()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    // Screen 0 is used when no Xlib display is available.
    const int screen = x11 && x11->display() ? DefaultScreen(x11->display()) : 0;
    // Only if it exists: an atom nobody ever made has no owner either.
    const xcb_atom_t selection = internAtom(c, "_NET_WM_CM_S" + QByteArray::number(screen), true);
    if (selection == XCB_ATOM_NONE)
        return false;
    const Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    // A failed reply counts as no compositor.
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace X11
