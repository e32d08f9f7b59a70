#include "platform/x11/x11_clipboard_reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include <poll.h>
#include <xcb/xcb.h>

#include "platform/background.h"
#include "platform/x11/xcb_support.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

// The owner must answer each step (and each chunk of a large transfer) within this time.
constexpr int kStepTimeoutMs = 5000;
// How often a wait looks whether the program quits.
constexpr int kStopCheckMs = 100;

template <typename T>
using XcbReply = X11::Reply<T>;

using X11ClipboardReader::Formats;

class Reader final
{
public:
    Reader(qint64 maxBytes, QDeadlineTimer deadline) : m_maxBytes(maxBytes), m_deadline(deadline) {}

    ~Reader()
    {
        if (m_c)
            xcb_disconnect(m_c);
    }

    std::optional<Formats> run()
    {
        m_c = xcb_connect(nullptr, nullptr);
        if (!m_c || xcb_connection_has_error(m_c))
            return std::nullopt;
        const xcb_setup_t* setup = xcb_get_setup(m_c);
        xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
        if (!screen)
            return std::nullopt;
        m_window = xcb_generate_id(m_c);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK, &events);
        m_clipboard = atom("CLIPBOARD");
        m_property = atom("TOVRA_CLIPBOARD_READ");
        m_incr = atom("INCR");

        XcbReply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, m_clipboard), nullptr));
        if (!owner || owner->owner == XCB_NONE)
            return std::nullopt;

        const std::optional<QByteArray> targetBytes = convert(atom("TARGETS"));
        if (!targetBytes)
            return std::nullopt;
        std::vector<xcb_atom_t> targets(size_t(targetBytes->size()) / sizeof(xcb_atom_t));
        std::memcpy(targets.data(), targetBytes->constData(), targets.size() * sizeof(xcb_atom_t));
        auto offered = [&](xcb_atom_t a) { return std::find(targets.begin(), targets.end(), a) != targets.end(); };

        Formats formats;
        // Plain text in the first encoding offered, as UTF-8.
        const std::pair<const char*, bool> textTargets[] = {
            {"text/plain;charset=utf-8", true}, {"UTF8_STRING", true}, {"text/plain", true}, {"STRING", false}};
        for (const auto& [name, utf8] : textTargets) {
            const xcb_atom_t target = atom(name);
            if (!offered(target))
                continue;
            if (std::optional<QByteArray> bytes = convert(target)) {
                formats.append({QStringLiteral("text/plain"),
                                utf8 ? std::move(*bytes) : QString::fromLatin1(*bytes).toUtf8()});
                break;
            }
            // Cut short: what was read may miss what matters.
            if (gaveUp())
                return std::nullopt;
        }
        for (const char* name : {"text/uri-list", "x-special/gnome-copied-files", "text/rtf", "application/rtf",
                                 "text/richtext", "text/html"}) {
            const xcb_atom_t target = atom(name);
            if (!offered(target))
                continue;
            // Only text may arrive cut (to be refused as too large); any other format cut short
            // would read as something it is not.
            std::optional<QByteArray> bytes = convert(target);
            if (bytes && bytes->size() <= m_maxBytes)
                formats.append({QString::fromLatin1(name), std::move(*bytes)});
            else if (!bytes && gaveUp())
                return std::nullopt;
        }
        return formats;
    }

private:
    xcb_atom_t atom(const char* name)
    {
        return X11::internAtom(m_c, QByteArray(name));
    }

    // The whole read is over: its time is up or the program quits.
    bool gaveUp() const { return m_deadline.hasExpired() || Background::stopping(); }

    // The next event of `type` that `match` accepts; others are dropped. None when the owner
    // takes too long for this step or the whole read is over.
    template <typename Match>
    XcbReply<xcb_generic_event_t> waitFor(uint8_t type, Match match)
    {
        const QDeadlineTimer step(kStepTimeoutMs);
        for (;;) {
            while (xcb_generic_event_t* raw = xcb_poll_for_event(m_c)) {
                XcbReply<xcb_generic_event_t> event(raw);
                if ((event->response_type & 0x7f) == type && match(event.get()))
                    return event;
            }
            if (xcb_connection_has_error(m_c) || step.hasExpired() || gaveUp())
                return nullptr;
            qint64 wait = std::min<qint64>(step.remainingTime(), kStopCheckMs);
            if (!m_deadline.isForever())
                wait = std::min(wait, m_deadline.remainingTime());
            pollfd fd{xcb_get_file_descriptor(m_c), POLLIN, 0};
            poll(&fd, 1, int(std::max<qint64>(1, wait)));
        }
    }

    // Reads and deletes our property whole; `type` gets its type. None on failure.
    std::optional<QByteArray> takeProperty(xcb_atom_t* type, qint64 cap)
    {
        QByteArray bytes;
        uint32_t offset = 0; // in 32-bit units
        for (;;) {
            constexpr uint32_t kChunk = 1 << 20; // 4 MB per request
            XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
                m_c, xcb_get_property(m_c, false, m_window, m_property, XCB_ATOM_ANY, offset, kChunk), nullptr));
            if (!reply)
                return std::nullopt;
            *type = reply->type;
            const int length = xcb_get_property_value_length(reply.get());
            bytes.append(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
            offset += uint32_t(length) / 4;
            if (reply->bytes_after == 0 || bytes.size() > cap)
                break;
        }
        xcb_delete_property(m_c, m_window, m_property);
        xcb_flush(m_c);
        return bytes;
    }

    // Asks the owner for `target`; one longer than m_maxBytes comes back cut to m_maxBytes + 1
    // bytes, the rest left unread.
    std::optional<QByteArray> convert(xcb_atom_t target)
    {
        const qint64 cap = m_maxBytes + 1;
        xcb_convert_selection(m_c, m_window, m_clipboard, target, m_property, XCB_CURRENT_TIME);
        xcb_flush(m_c);
        const XcbReply<xcb_generic_event_t> notify = waitFor(XCB_SELECTION_NOTIFY, [&](xcb_generic_event_t* e) {
            return reinterpret_cast<xcb_selection_notify_event_t*>(e)->requestor == m_window;
        });
        if (!notify || reinterpret_cast<xcb_selection_notify_event_t*>(notify.get())->property == XCB_NONE)
            return std::nullopt;
        xcb_atom_t type = XCB_NONE;
        std::optional<QByteArray> bytes = takeProperty(&type, cap);
        if (!bytes)
            return std::nullopt;
        if (type != m_incr)
            return bytes->size() > cap ? bytes->left(cap) : *bytes;

        // A large transfer: the owner writes chunks, each after we delete the last one, and
        // ends with an empty one.
        QByteArray whole;
        for (;;) {
            const XcbReply<xcb_generic_event_t> event = waitFor(XCB_PROPERTY_NOTIFY, [&](xcb_generic_event_t* e) {
                const auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
                return p->window == m_window && p->atom == m_property && p->state == XCB_PROPERTY_NEW_VALUE;
            });
            if (!event)
                return std::nullopt;
            std::optional<QByteArray> chunk = takeProperty(&type, cap);
            if (!chunk)
                return std::nullopt;
            if (chunk->isEmpty())
                return whole;
            whole += *chunk;
            if (whole.size() > cap) {
                // Enough to know it is too large; the owner gives up on its own when we stop asking.
                whole.truncate(cap);
                return whole;
            }
        }
    }

    qint64 m_maxBytes;
    QDeadlineTimer m_deadline;
    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_clipboard = XCB_NONE;
    xcb_atom_t m_property = XCB_NONE;
    xcb_atom_t m_incr = XCB_NONE;
};

} // namespace

namespace X11ClipboardReader {

bool canRead()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard && !clipboard->ownsClipboard();
}

std::optional<Formats> read(qint64 maxBytes, QDeadlineTimer deadline)
{
    return Reader(maxBytes, deadline).run();
}

} // namespace X11ClipboardReader
