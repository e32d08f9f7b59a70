/*
 * Activates a Qt window on X11 on behalf of a user action. When a startup id is given, it sets
 * _NET_STARTUP_ID on the window and sends a startup "remove" message that ends the launcher's
 * feedback. When there is a time, it writes _NET_WM_USER_TIME and sends the window manager a
 * _NET_ACTIVE_WINDOW request. All queued requests are flushed once, at the end of activate().
 */
#include <cstring>
#include <memory>

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include "platform/window_activation.h"
#include "platform/x11/x11_backend.h"
#include "platform/x11/xcb_support.h"

namespace {

// Falls back to the first screen's root when the geometry request fails.
xcb_window_t rootOf(xcb_connection_t* c, xcb_window_t window)
{
    const X11::Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    return geometry ? geometry->root : xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// Qt may keep the user time on a window of its own that the main window names.
xcb_window_t userTimeWindow(xcb_connection_t* c, xcb_window_t window)
{
    // Only looks the atom up: if no client created it, no window can name a user time window.
    const xcb_atom_t atom = X11::internAtom(c, "_NET_WM_USER_TIME_WINDOW", true);
    if (atom == XCB_ATOM_NONE)
        return window;
    const X11::Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, false, window, atom, XCB_ATOM_WINDOW, 0, 1), nullptr));
    // Needs one 32-bit window id of type WINDOW. Anything else keeps the window itself.
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return window;
    xcb_window_t named = XCB_WINDOW_NONE;
    std::memcpy(&named, xcb_get_property_value(reply.get()), sizeof named);
    return named != XCB_WINDOW_NONE ? named : window;
}

// Wraps the UTF-8 text in double quotes and escapes quotes and backslashes, so a"b becomes "a\"b".
QByteArray quoted(const QString& value)
{
    QByteArray out("\"");
    for (const char ch : value.toUtf8()) {
        if (ch == '"' || ch == '\\')
            out += '\\';
        out += ch;
    }
    return out + '"';
}

// The startup-notification message that ends the launcher's busy feedback: 20 bytes per
// client message, the first of type _NET_STARTUP_INFO_BEGIN.
void sendStartupMessage(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, const QByteArray& message)
{
    const xcb_atom_t begin = X11::internAtom(c, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = X11::internAtom(c, "_NET_STARTUP_INFO");
    // The terminating NUL is sent too. For example, 25 bytes of text become 26, sent as chunks at
    // offsets 0 and 20; the second chunk carries 6 bytes, and the zero-initialised event pads the
    // rest.
    const QByteArray text = message + '\0';
    for (qsizetype sent = 0; sent < text.size(); sent += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = window;
        event.type = sent == 0 ? begin : more;
        std::memcpy(event.data.data8, text.constData() + sent, size_t(std::min<qsizetype>(20, text.size() - sent)));
        xcb_send_event(c, false, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
    }
}

class X11WindowActivator final : public WindowActivator
{
public:
    void activate(QWindow* window, const UserActivation& requested) override
    {
        const UserActivation activation = requested.orCurrentAction();
        xcb_connection_t* c = X11::connection();
        // Without a connection, a window or an activation, nothing is sent.
        if (!c || !window || activation.isEmpty())
            return;
        const auto id = xcb_window_t(window->winId());
        const xcb_window_t root = rootOf(c, id);
        if (!activation.startupId.isEmpty()) {
            const QByteArray startupId = activation.startupId.toUtf8();
            // Written before the remove message, as UTF8_STRING in 8-bit units.
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, X11::internAtom(c, "_NET_STARTUP_ID"),
                                X11::internAtom(c, "UTF8_STRING"), 8, uint32_t(startupId.size()), startupId.constData());
            sendStartupMessage(c, root, id, "remove: ID=" + quoted(activation.startupId));
        }
        // A zero effective time skips both the user time and the activation request.
        if (const quint32 time = activation.effectiveTime()) {
            // Written on the user time window, which may be a different window than id.
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, userTimeWindow(c, id), X11::internAtom(c, "_NET_WM_USER_TIME"),
                                XCB_ATOM_CARDINAL, 32, 1, &time);
            // Source 2: the user's own action (their hot key press or tray click, a launcher's start), which window
            // managers at strict focus-stealing levels accept; from source 1 they refuse it whatever its time.
            QWindow* active = QGuiApplication::focusWindow();
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = id;
            event.type = X11::internAtom(c, "_NET_ACTIVE_WINDOW");
            event.data.data32[0] = 2;
            event.data.data32[1] = time;
            // This application's focused window, if it is not the target; otherwise None.
            event.data.data32[2] = active && active != window ? uint32_t(active->winId()) : uint32_t(XCB_WINDOW_NONE);
            // Sent to the root with the substructure masks, where window managers take such
            // requests.
            xcb_send_event(c, false, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                           reinterpret_cast<const char*>(&event));
        }
        // None of the requests above waits for a reply, so this single flush is what sends them
        // all.
        xcb_flush(c);
    }
};

} // namespace

// No activator without an X connection.
std::unique_ptr<WindowActivator> X11::makeWindowActivator()
{
    if (!X11::connection())
        return nullptr;
    return std::make_unique<X11WindowActivator>();
}
