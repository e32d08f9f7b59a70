/*
 * Turns hot-key registrations into passive key grabs on every root window of Qt's X connection,
 * and turns matching key presses back into calls to installed handlers. registerHotKey maps a
 * virtual key to an X keycode, grabs it in each lock-state variant and hands back a ref;
 * unregisterHotKey uses that ref to drop the same grabs. installHandler and removeHandler keep an
 * ordered handler list. The native event filter watches key events on the roots, drops auto-repeat
 * per keycode, and hands the id of a fresh matching press to dispatch. dispatch calls the handlers
 * in order until one accepts the id.
 */
#include "platform/x11/x11_hot_key_center.h"

#include <cstdlib>

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include "platform/key_positions.h"

namespace {

constexpr xcb_keysym_t kNumLockKeysym = 0xff7f;

std::uint16_t xModifiers(std::uint32_t carbonModifiers)
{
    std::uint16_t mask = 0;
    // Each flag bit maps to one X modifier bit; for example, 0x1000 | 0x0200 gives Control |
    // Shift. Any other bits are ignored.
    if (carbonModifiers & 0x1000)
        mask |= XCB_MOD_MASK_CONTROL;
    if (carbonModifiers & 0x0800)
        mask |= XCB_MOD_MASK_1; // Alt
    if (carbonModifiers & 0x0200)
        mask |= XCB_MOD_MASK_SHIFT;
    if (carbonModifiers & 0x0100)
        mask |= XCB_MOD_MASK_4; // Super
    return mask;
}

} // namespace

std::unique_ptr<X11HotKeyCenter> X11HotKeyCenter::create()
{
    // Null without a GUI application or an X connection; the constructor needs the application
    // object to install its filter.
    if (!qGuiApp)
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return nullptr;
    return std::unique_ptr<X11HotKeyCenter>(new X11HotKeyCenter(x11->connection()));
}

X11HotKeyCenter::X11HotKeyCenter(xcb_connection_t* connection)
    : m_connection(connection)
{
    // Every screen's root is kept, so each hot key is grabbed on all of them and an event on any
    // of them counts as a root event.
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(m_connection)); it.rem; xcb_screen_next(&it))
        m_roots.push_back(it.data->root);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11HotKeyCenter::~X11HotKeyCenter()
{
    // The center outlives the application object when it is a function-level static.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

int X11HotKeyCenter::installHandler(Handler handler, std::uint64_t* handlerRef)
{
    // Handler refs and hot-key refs come from one counter, so no handler ref equals a hot-key ref.
    // Handlers are appended, so dispatch tries them in install order.
    const std::uint64_t ref = m_nextRef++;
    m_handlers.emplace_back(ref, std::move(handler));
    *handlerRef = ref;
    return noErr;
}

void X11HotKeyCenter::removeHandler(std::uint64_t handlerRef)
{
    // An unknown ref removes nothing.
    std::erase_if(m_handlers, [handlerRef](const auto& entry) { return entry.first == handlerRef; });
}

std::uint16_t X11HotKeyCenter::numLockMask() const
{
    // Finds which of the eight modifier rows holds one of Num Lock's keycodes, taking the first
    // row that does; a keycode in row 4 gives 1 << 4. Falls back to Mod2 when Num Lock has no
    // keycode or a request fails.
    std::uint16_t mask = 0;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_connection);
    xcb_keycode_t* codes = symbols ? xcb_key_symbols_get_keycode(symbols, kNumLockKeysym) : nullptr;
    xcb_get_modifier_mapping_reply_t* reply =
        xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr);
    if (codes && reply) {
        const xcb_keycode_t* map = xcb_get_modifier_mapping_keycodes(reply);
        const int perModifier = reply->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8 && !mask; ++modifier) {
            for (int k = 0; k < perModifier; ++k) {
                const xcb_keycode_t code = map[modifier * perModifier + k];
                // A zero slot in the map is empty and is skipped; the keycode list ends at zero.
                for (const xcb_keycode_t* c = codes; code && *c; ++c)
                    if (*c == code)
                        mask = static_cast<std::uint16_t>(1u << modifier);
            }
        }
    }
    // Freed on every path; free on null does nothing.
    std::free(reply);
    std::free(codes);
    if (symbols)
        xcb_key_symbols_free(symbols);
    return mask ? mask : static_cast<std::uint16_t>(XCB_MOD_MASK_2);
}

// Control with Num Lock on Mod2 gives Control, Control|Lock, Control|Mod2 and Control|Lock|Mod2.
std::vector<std::uint16_t> X11HotKeyCenter::variants(std::uint16_t modifiers, std::uint16_t numLock)
{
    // A grab matches the modifier state exactly, so Caps Lock and Num Lock need their own.
    return {modifiers, static_cast<std::uint16_t>(modifiers | XCB_MOD_MASK_LOCK),
            static_cast<std::uint16_t>(modifiers | numLock),
            static_cast<std::uint16_t>(modifiers | XCB_MOD_MASK_LOCK | numLock)};
}

int X11HotKeyCenter::registerHotKey(std::uint32_t keyCode, std::uint32_t carbonModifiers, std::uint32_t id,
                                    std::uint64_t* hotKeyRef)
{
    const auto keycode = keypos::xKeycodeFromVirtualKey(keyCode);
    // A virtual key with no X keycode is refused before anything is grabbed.
    if (!keycode)
        return hotKeyInvalid;
    // Num Lock's mask is stored with the registration, so unregistering releases exactly the
    // variants grabbed even if the mapping changes later.
    const Registration registration{*keycode, xModifiers(carbonModifiers), id, numLockMask()};
    // The server lets a client grab its own combination twice, so duplicates are ours to refuse.
    for (const auto& [ref, other] : m_registrations)
        if (other.keycode == registration.keycode && other.modifiers == registration.modifiers)
            return hotKeyExists;

    // Keeps the first X error code seen; later errors are dropped, but every grab is still tried
    // so that the ones that succeed are recorded for undoing.
    int status = noErr;
    std::vector<std::pair<xcb_window_t, std::uint16_t>> grabbed;
    for (const xcb_window_t root : m_roots) {
        for (const std::uint16_t modifiers : variants(registration.modifiers, registration.numLock)) {
            // Owner events on and both modes asynchronous, so neither keyboard nor pointer freezes
            // when the grab fires. Each request is checked at once, which costs a round trip per
            // variant and root.
            const xcb_void_cookie_t cookie =
                xcb_grab_key_checked(m_connection, 1, root, modifiers, static_cast<xcb_keycode_t>(*keycode),
                                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
                if (status == noErr)
                    status = error->error_code;
                std::free(error);
            } else {
                grabbed.emplace_back(root, modifiers);
            }
        }
    }
    if (status != noErr) {
        // Half a hot key would fire only with some lock states; give back what we got.
        for (const auto& [root, modifiers] : grabbed)
            xcb_ungrab_key(m_connection, static_cast<xcb_keycode_t>(*keycode), root, modifiers);
        xcb_flush(m_connection);
        return status;
    }
    // A ref is handed out only on full success; on any failure hotKeyRef is left untouched.
    const std::uint64_t ref = m_nextRef++;
    m_registrations.emplace(ref, registration);
    *hotKeyRef = ref;
    return noErr;
}

void X11HotKeyCenter::ungrab(const Registration& registration)
{
    for (const xcb_window_t root : m_roots)
        for (const std::uint16_t modifiers : variants(registration.modifiers, registration.numLock))
            xcb_ungrab_key(m_connection, static_cast<xcb_keycode_t>(registration.keycode), root, modifiers);
    xcb_flush(m_connection);
}

void X11HotKeyCenter::unregisterHotKey(std::uint64_t hotKeyRef)
{
    const auto it = m_registrations.find(hotKeyRef);
    if (it == m_registrations.end())
        return;
    const Registration registration = it->second;
    // Erased before ungrabbing; an unknown or already removed ref does nothing.
    m_registrations.erase(it);
    ungrab(registration);
}

void X11HotKeyCenter::dispatch(std::uint32_t id)
{
    // A handler may remove handlers (its owner re-registers from the action); walk a snapshot.
    std::vector<std::uint64_t> refs;
    for (const auto& entry : m_handlers)
        refs.push_back(entry.first);
    for (const std::uint64_t ref : refs) {
        Handler handler;
        // Looked up again on each round, so a handler removed by an earlier one is skipped rather
        // than called.
        for (const auto& entry : m_handlers)
            if (entry.first == ref)
                handler = entry.second;
        // The first handler returning true ends the dispatch, and later ones never see the id.
        if (handler && handler(id))
            return;
    }
}

bool X11HotKeyCenter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* generic = static_cast<const xcb_generic_event_t*>(message);
    // Masking drops the sent-event bit, so a key event sent by another client is handled like one
    // from the keyboard.
    const std::uint8_t type = generic->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto* event = static_cast<const xcb_key_press_event_t*>(message);
    bool isRoot = false;
    for (const xcb_window_t root : m_roots)
        isRoot = isRoot || event->event == root;
    // With owner events on, a release lands in our own focused window (the popup) rather
    // than the root: it still ends the key-down, or the next press reads as a repeat.
    if (!isRoot && type != XCB_KEY_RELEASE)
        return false;

    std::optional<std::uint32_t> id;
    bool ours = false;
    for (const auto& [ref, registration] : m_registrations) {
        if (registration.keycode != event->detail)
            continue;
        ours = true;
        // Keeps only the eight modifier bits and masks out Lock and the stored Num Lock bit. So
        // Control pressed with Caps Lock on still equals a Control registration.
        const std::uint16_t state = event->state & 0xff & ~(XCB_MOD_MASK_LOCK | registration.numLock);
        if (registration.modifiers == state)
            id = registration.id;
    }
    // Keys with no registration go to Qt untouched.
    if (!ours)
        return false;

    // Auto-repeat arrives as release/press pairs with one timestamp (or, with detectable
    // auto-repeat, as presses without releases): one press per key-down.
    KeyState& key = m_keys[event->detail];
    if (type == XCB_KEY_RELEASE) {
        key.released = true;
        key.releaseTime = event->time;
        // A release is only recorded; it is consumed only when it arrived at a root.
        return isRoot;
    }
    // A repeat is a press while the key is down with either no release since or a release at the
    // same timestamp. Release and press both at time 500 is a repeat; a press at 620 after a
    // release at 500 is new.
    const bool repeat = key.down && (!key.released || key.releaseTime == event->time);
    key.down = true;
    key.released = false;
    if (!repeat && id)
        dispatch(*id);
    // Every press of a registered keycode that reaches a root is consumed, whether it was a repeat
    // or its modifiers matched nothing.
    return true;
}
