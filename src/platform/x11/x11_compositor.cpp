/*
 * Tracks whether a compositing manager owns the per-screen _NET_WM_CM_S selection on Qt's X
 * connection. compositorRunning asks the server on every call. X11Compositor::create registers for
 * XFixes selection-owner notifications on the root window and then reads the current owner. After
 * that, the native event filter updates the cached flag and emits runningChanged only on a real
 * change. Without XFixes no filter is installed, and isRunning falls back to asking the server.
 */
#include "platform/x11/x11_compositor.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>

#include <X11/Xlib.h>
#include <xcb/xfixes.h>

#include "platform/x11/x11_backend.h"
#include "platform/x11/xcb_support.h"

namespace X11 {

namespace {

// Qt's default screen from its Xlib display; 0 when there is no GUI application, no X11 interface
// or no display.
int screenNumber()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 && x11->display() ? DefaultScreen(x11->display()) : 0;
}

QByteArray selectionName()
{
    // For screen 1 this gives "_NET_WM_CM_S1".
    return QByteArrayLiteral("_NET_WM_CM_S") + QByteArray::number(screenNumber());
}

bool hasOwner(xcb_connection_t* c, xcb_atom_t selection)
{
    const Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    // A failed reply counts as no owner.
    return owner && owner->owner != XCB_WINDOW_NONE;
}

xcb_window_t rootWindow(xcb_connection_t* c)
{
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Steps forward screenNumber() times but stops on the last screen, so a number past the end
    // gives the last root. For example, screen 2 of two screens stops at the second screen's root.
    for (int n = screenNumber(); n > 0 && it.rem > 1; --n)
        xcb_screen_next(&it);
    // With no screens at all the result is XCB_WINDOW_NONE.
    return it.rem ? it.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

} // namespace

bool compositorRunning()
{
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    // Only if it exists: an atom nobody ever made has no owner either.
    const xcb_atom_t selection = internAtom(c, selectionName(), true);
    return selection != XCB_ATOM_NONE && hasOwner(c, selection);
}

std::unique_ptr<X11Compositor> X11Compositor::create()
{
    xcb_connection_t* c = connection();
    // The constructor may install a native event filter, which needs the application object.
    if (!c || !QCoreApplication::instance())
        return nullptr;
    const xcb_window_t root = rootWindow(c);
    // Made, not only looked up: the selection must have a name before anyone can own it.
    const xcb_atom_t selection = internAtom(c, selectionName());
    quint8 notifyEvent = 0;
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    // Changes are followed only with XFixes, a root and a selection atom. Otherwise notifyEvent
    // stays 0 and the watcher answers only by asking the server.
    if (xfixes && xfixes->present && root != XCB_WINDOW_NONE && selection != XCB_ATOM_NONE) {
        // The version must be asked before any other XFixes request (Qt already did; cheap).
        free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 2, 0), nullptr));
        xcb_xfixes_select_selection_input(c, root, selection,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                              | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                              | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        xcb_flush(c);
        // XFixes event codes start at the extension's first_event, so the selection-notify code is
        // that base plus its offset.
        notifyEvent = quint8(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
    }
    std::unique_ptr<X11Compositor> watcher(new X11Compositor(root, selection, notifyEvent));
    // Asked after selecting, so a change in between is not missed.
    watcher->m_running = selection != XCB_ATOM_NONE && hasOwner(c, selection);
    return watcher;
}

X11Compositor::X11Compositor(quint32 root, quint32 selection, quint8 notifyEvent)
    : m_root(root)
    , m_selection(selection)
    , m_notifyEvent(notifyEvent)
{
    if (m_notifyEvent)
        QCoreApplication::instance()->installNativeEventFilter(this);
}

X11Compositor::~X11Compositor()
{
    if (m_notifyEvent && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11Compositor::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* generic = static_cast<const xcb_generic_event_t*>(message);
    // Masking with 0x7f drops the bit that marks events sent by another client.
    if ((generic->response_type & 0x7f) != m_notifyEvent)
        return false;
    // The same bytes read with the XFixes selection-notify layout, valid once the code has
    // matched.
    const auto* notify = static_cast<const xcb_xfixes_selection_notify_event_t*>(message);
    if (notify->window != m_root || notify->selection != m_selection)
        return false;
    const bool running = notify->owner != XCB_WINDOW_NONE;
    // Ownership passing from one compositor window straight to another keeps running true and
    // emits nothing.
    if (running != m_running) {
        m_running = running;
        Q_EMIT runningChanged(running);
    }
    // Qt follows the same selection for its own purposes.
    return false;
}

} // namespace X11

std::unique_ptr<Compositor> X11::makeCompositor() { return X11Compositor::create(); }
