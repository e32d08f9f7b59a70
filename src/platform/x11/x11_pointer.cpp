/*
 * Reports whether a mouse button is held by asking the X server for the pointer state on the first
 * screen's root. makePointer() returns nothing when Qt has no X connection.
 */
#include "platform/x11/x11_backend.h"

#include "platform/pointer.h"
#include "platform/x11/xcb_support.h"

namespace {

class X11Pointer final : public Pointer
{
public:
    // std::nullopt means unknown: there is no connection, no screen, or no reply.
    std::optional<bool> buttonDown() override
    {
        xcb_connection_t* connection = X11::connection();
        if (!connection)
            return std::nullopt;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        if (!screen)
            return std::nullopt;
        const X11::Reply<xcb_query_pointer_reply_t> reply(
            xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screen->root), nullptr));
        if (!reply)
            return std::nullopt;
        // Only buttons 1 to 3 count. The masks for buttons 4 and 5 are left out.
        const uint16_t buttons = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3;
        return (reply->mask & buttons) != 0;
    }
};

} // namespace

std::unique_ptr<Pointer> X11::makePointer()
{
    if (!X11::connection())
        return nullptr;
    return std::make_unique<X11Pointer>();
}
