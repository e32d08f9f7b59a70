/*
 * Gives the X11 code Qt's own xcb connection and interns atoms through blocking round trips.
 */
#include "platform/x11/xcb_support.h"

#include <QGuiApplication>

namespace X11 {

xcb_connection_t* connection()
{
    // On any other platform, or before a QGuiApplication exists, the result is null.
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t* c, const QByteArray& name, bool onlyIfExists)
{
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, onlyIfExists, uint16_t(name.size()), name.constData()), nullptr));
    // A failed request gives XCB_ATOM_NONE.
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace X11
