#pragma once

#include <cstdlib>
#include <memory>

#include <QByteArray>

#include <xcb/xcb.h>

namespace X11 {

// The application's own X connection; null offscreen, on Wayland or before a QGuiApplication.
xcb_connection_t* connection();

// xcb replies are malloc'ed and must be freed.
struct FreeDeleter
{
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// The atom named `name`; XCB_ATOM_NONE on error, or when `onlyIfExists` and nobody made it yet.
xcb_atom_t internAtom(xcb_connection_t* c, const QByteArray& name, bool onlyIfExists = false);

} // namespace X11
