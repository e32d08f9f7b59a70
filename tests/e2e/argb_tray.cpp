// A minimal XEmbed system tray of the modern kind: it offers its icons a 32-bit ARGB visual
// (_NET_SYSTEM_TRAY_VISUAL) and a foreground colour (_NET_SYSTEM_TRAY_COLORS), as trayer does not.
//   argb_tray RRGGBB           owns the tray selection of screen 0, docks icons into a dark strip
//                              at the top right, prints "host 0x…" and "docked 0x…"
//   argb_tray --pixel WIN X Y  prints "depth D pixel AARRGGBB" for a pixel of window WIN
// Plain xcb, so nothing of Tovra's own docking code is involved.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <xcb/xcb.h>

namespace {

// Interns the name with only_if_exists set to 0, so the server creates the atom if it is new; a
// failed reply yields XCB_ATOM_NONE, and free() of a null reply is harmless.
xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// Returns the first TrueColor visual among the screen's depth-32 entries, or 0 (None) when there
// is none, which main treats as fatal; other depths and visual classes are skipped.
xcb_visualid_t argbVisual(xcb_screen_t* screen)
{
    for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(screen); depth.rem; xcb_depth_next(&depth)) {
        if (depth.data->depth != 32)
            continue;
        for (xcb_visualtype_iterator_t type = xcb_depth_visuals_iterator(depth.data); type.rem;
             xcb_visualtype_next(&type)) {
            if (type.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR)
                return type.data->visual_id;
        }
    }
    return 0;
}

// Fetches a 1×1 Z-pixmap image with every plane bit set and prints its first four bytes as one
// 32-bit value; the return value becomes the process exit code, 0 when read and 1 when not.
int readPixel(xcb_connection_t* c, xcb_window_t window, int x, int y)
{
    xcb_generic_error_t* error = nullptr;
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, std::int16_t(x), std::int16_t(y), 1, 1, ~0u), &error);
    // The request can fail (bad window, point outside it) with a null reply and an error, or yield
    // fewer than four bytes; both are freed before reporting.
    if (!image || xcb_get_image_data_length(image) < 4) {
        std::printf("unreadable\n");
        std::free(error);
        std::free(image);
        return 1;
    }
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, xcb_get_image_data(image), 4);
    // Below depth 32 the top byte carries no alpha, so the pixel is forced opaque, e.g. a depth-24
    // read of 0x00202428 prints ff202428.
    if (image->depth != 32)
        pixel |= 0xFF000000u;
    std::printf("depth %d pixel %08x\n", image->depth, pixel);
    std::free(image);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Uses the DISPLAY environment variable and only the first screen; exit code 2 means no
    // connection at all.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 2;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;

    // The window id is parsed with base 0, so both "0x1a00003" and decimal ids are accepted; X and
    // Y go through atoi.
    if (argc == 5 && std::strcmp(argv[1], "--pixel") == 0)
        return readPixel(c, xcb_window_t(std::strtoul(argv[2], nullptr, 0)), std::atoi(argv[3]), std::atoi(argv[4]));
    // The colour must be exactly six characters; strtoul stops at the first non-hex character, so
    // "12zz56" yields 0x12.
    if (argc != 2 || std::strlen(argv[1]) != 6) {
        std::fprintf(stderr, "usage: argb_tray RRGGBB | argb_tray --pixel WINDOW X Y\n");
        return 2;
    }
    const unsigned long rgb = std::strtoul(argv[1], nullptr, 16);

    const xcb_visualid_t visual = argbVisual(screen);
    if (!visual) {
        std::printf("no argb visual\n");
        return 1;
    }
    // A window whose visual differs from its parent's must be given its own colormap, else
    // creation fails with BadMatch.
    const xcb_colormap_t colormap = xcb_generate_id(c);
    xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, colormap, screen->root, visual);
    const xcb_window_t tray = xcb_generate_id(c);
    // Values must follow the ascending bit order of the mask: back pixel (opaque dark grey in
    // ARGB), border pixel, override-redirect, event mask, colormap. The border pixel is set
    // because a window of another depth cannot inherit the root's border; substructure redirect
    // routes icons' map and configure requests to the loop below.
    const std::uint32_t values[] = {0xFF202428u, 0, 1, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                                    colormap};
    // A 200×40 strip flush with the screen's right edge at the top, created at depth 32 with the
    // ARGB visual.
    xcb_create_window(c, 32, tray, screen->root, std::int16_t(screen->width_in_pixels - 200), 0, 200, 40, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP,
                      values);

    // Publishes the visual id so icons can create their windows with the same 32-bit visual.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, tray, atom(c, "_NET_SYSTEM_TRAY_VISUAL"), XCB_ATOM_VISUALID, 32, 1,
                        &visual);
    // Widens each 8-bit channel to 16 bits by multiplying by 0x101, e.g. 0x80 becomes 0x8080 and
    // 0xFF becomes 0xFFFF.
    const std::uint32_t red = std::uint32_t((rgb >> 16) & 0xFF) * 0x101;
    const std::uint32_t green = std::uint32_t((rgb >> 8) & 0xFF) * 0x101;
    const std::uint32_t blue = std::uint32_t(rgb & 0xFF) * 0x101;
    // Four RGB triples in the order foreground, error, warning, success: the argument's colour,
    // then red, yellow and green.
    const std::uint32_t colors[12] = {red, green, blue, 0xFFFF, 0, 0, 0xFFFF, 0xFFFF, 0, 0, 0xFFFF, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, tray, atom(c, "_NET_SYSTEM_TRAY_COLORS"), XCB_ATOM_CARDINAL, 32, 12,
                        colors);
    xcb_map_window(c, tray);

    // The screen-0 selection name matches the screen whose geometry placed the strip.
    const xcb_atom_t selection = atom(c, "_NET_SYSTEM_TRAY_S0");
    // The ownership is not read back; the MANAGER message is sent regardless.
    xcb_set_selection_owner(c, tray, selection, XCB_CURRENT_TIME);
    // Announces the new owner on the root window with timestamp, selection atom and owner window,
    // so icons already running can dock without restarting.
    xcb_client_message_event_t manager;
    std::memset(&manager, 0, sizeof manager);
    manager.response_type = XCB_CLIENT_MESSAGE;
    manager.format = 32;
    manager.window = screen->root;
    manager.type = atom(c, "MANAGER");
    manager.data.data32[0] = XCB_CURRENT_TIME;
    manager.data.data32[1] = selection;
    manager.data.data32[2] = tray;
    xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&manager));
    xcb_flush(c);
    std::printf("host 0x%x\n", tray);
    std::fflush(stdout);

    const xcb_atom_t opcode = atom(c, "_NET_SYSTEM_TRAY_OPCODE");
    const xcb_atom_t xembed = atom(c, "_XEMBED");
    const xcb_atom_t xembedInfo = atom(c, "_XEMBED_INFO");
    int slots = 0;
    // Runs until the connection breaks and xcb_wait_for_event returns null.
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        // Masking 0x7f drops the sent-event bit, so client messages delivered through SendEvent
        // match too.
        switch (event->response_type & 0x7f) {
        case XCB_CLIENT_MESSAGE: {
            auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            // Only opcode 0 (dock request) is handled; data32[2] carries the icon window, and
            // other opcodes are ignored.
            if (message->type != opcode || message->data.data32[1] != 0)
                break;
            const xcb_window_t icon = message->data.data32[2];
            // Slots fill right to left 32 px apart, with y 8 centring 24 px in the 40 px strip:
            // the first icon lands at x 168, the second at 136.
            xcb_reparent_window(c, icon, tray, std::int16_t(200 - 32 * ++slots), 8);
            const std::uint32_t size[] = {24, 24};
            xcb_configure_window(c, icon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
            xcb_client_message_event_t notify;
            std::memset(&notify, 0, sizeof notify);
            notify.response_type = XCB_CLIENT_MESSAGE;
            notify.format = 32;
            notify.window = icon;
            notify.type = xembed;
            notify.data.data32[0] = XCB_CURRENT_TIME;
            notify.data.data32[1] = 0; // XEMBED_EMBEDDED_NOTIFY
            // data32[2] (detail) stays 0 and data32[3] names the embedder.
            notify.data.data32[3] = tray;
            xcb_send_event(c, 0, icon, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
            // Mapped now when the icon asks for it, else when it maps itself.
            xcb_get_property_reply_t* info =
                xcb_get_property_reply(c, xcb_get_property(c, 0, icon, xembedInfo, xembedInfo, 0, 2), nullptr);
            // _XEMBED_INFO holds two CARDINALs, version then flags; bit 0 of the flags asks to be
            // mapped, and the length check (in bytes) guards reading the second value.
            if (info && xcb_get_property_value_length(info) >= 8
                && (static_cast<const std::uint32_t*>(xcb_get_property_value(info))[1] & 1))
                xcb_map_window(c, icon);
            std::free(info);
            xcb_flush(c);
            std::printf("docked 0x%x\n", icon);
            std::fflush(stdout);
            break;
        }
        // Through the substructure redirect an icon's own map request arrives here and is always
        // granted.
        case XCB_MAP_REQUEST:
            xcb_map_window(c, reinterpret_cast<xcb_map_request_event_t*>(event)->window);
            xcb_flush(c);
            break;
        case XCB_CONFIGURE_REQUEST: {
            // Icons keep the slot size.
            auto* request = reinterpret_cast<xcb_configure_request_event_t*>(event);
            const std::uint32_t size[] = {24, 24};
            // Any requested position, border or stacking is dropped; only width and height are
            // set.
            xcb_configure_window(c, request->window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
            xcb_flush(c);
            break;
        }
        default:
            break;
        }
        // Each event is allocated by xcb and must be freed by the caller.
        std::free(event);
    }
    xcb_disconnect(c);
    return 0;
}
