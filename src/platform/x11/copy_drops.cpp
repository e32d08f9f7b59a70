/*
 * Installs, at most once per process, a native event filter that rewrites the action field of
 * incoming XdndPosition client messages from move to copy in place. The event then continues on to
 * Qt. The three atoms are interned once, when the filter is made.
 */
#include "platform/x11/copy_drops.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include "platform/x11/xcb_support.h"

namespace {

class CopyDropsFilter final : public QAbstractNativeEventFilter
{
public:
    explicit CopyDropsFilter(xcb_connection_t* c)
        : m_position(X11::internAtom(c, "XdndPosition")), m_move(X11::internAtom(c, "XdndActionMove")),
          m_copy(X11::internAtom(c, "XdndActionCopy"))
    {
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        // The top bit of response_type marks events sent by another client, as XDND messages are,
        // so it is masked off before comparing.
        if ((event->response_type & ~0x80) != XCB_CLIENT_MESSAGE)
            return false;
        auto* client = reinterpret_cast<xcb_client_message_event_t*>(event);
        // XdndPosition's fifth field is the proposed action; Qt reads it from this same event next.
        if (client->type == m_position && client->format == 32 && client->data.data32[4] == m_move)
            client->data.data32[4] = m_copy;
        // Returning false never consumes the event, so Qt still handles every message after the
        // rewrite.
        return false;
    }

private:
    xcb_atom_t m_position;
    xcb_atom_t m_move;
    xcb_atom_t m_copy;
};

} // namespace

namespace CopyDrops {

void install()
{
    static CopyDropsFilter* installed = nullptr;
    xcb_connection_t* c = X11::connection();
    if (installed || !c || !QCoreApplication::instance())
        return;
    installed = new CopyDropsFilter(c);
    QCoreApplication::instance()->installNativeEventFilter(installed);
}

} // namespace CopyDrops
