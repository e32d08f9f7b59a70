/*
 * Queries the pointer on the first screen's root window through Qt's xcb connection and reports
 * whether button 1, 2 or 3 is held.
 */
#include "platform/x11/pointer.h"

#include <cstdlib>

#include <QGuiApplication>

#include <xcb/xcb.h>

namespace X11 {

std::optional<bool> pointerButtonDown()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return std::nullopt;
    xcb_connection_t* connection = x11->connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return std::nullopt;
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screen->root), nullptr);
    if (!reply)
        return std::nullopt;
    const uint16_t buttons = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3;
    const bool down = (reply->mask & buttons) != 0;
    // xcb allocates the reply with malloc, so it is released with free before returning.
    free(reply);
    return down;
}

} // namespace X11
