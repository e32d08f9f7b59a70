#include "platform/x11/x11_global_shortcuts.h"

#include <cstdlib>
#include <optional>

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include "platform/key_positions.h"
#include "platform/x11/xcb_support.h"

namespace {

constexpr xcb_keysym_t kNumLockKeysym = 0xff7f;

std::uint16_t xModifiers(Qt::KeyboardModifiers modifiers)
{
    std::uint16_t mask = 0;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4; // Super
    return mask;
}

QString xErrorText(std::uint8_t code)
{
    if (code == XCB_ACCESS)
        return QStringLiteral("another program holds it");
    return QStringLiteral("the X server refused it (error %1)").arg(code);
}

} // namespace

std::unique_ptr<X11GlobalShortcuts> X11GlobalShortcuts::create()
{
    xcb_connection_t* connection = X11::connection();
    if (!connection)
        return nullptr;
    return std::unique_ptr<X11GlobalShortcuts>(new X11GlobalShortcuts(connection));
}

X11GlobalShortcuts::X11GlobalShortcuts(xcb_connection_t* connection)
    : m_connection(connection)
{
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(m_connection)); it.rem; xcb_screen_next(&it))
        m_roots.push_back(it.data->root);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11GlobalShortcuts::~X11GlobalShortcuts()
{
    // The center outlives the application object when it is a function-level static.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

std::uint16_t X11GlobalShortcuts::numLockMask() const
{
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
                for (const xcb_keycode_t* c = codes; code && *c; ++c)
                    if (*c == code)
                        mask = static_cast<std::uint16_t>(1u << modifier);
            }
        }
    }
    std::free(reply);
    std::free(codes);
    if (symbols)
        xcb_key_symbols_free(symbols);
    return mask ? mask : static_cast<std::uint16_t>(XCB_MOD_MASK_2);
}

std::vector<std::uint16_t> X11GlobalShortcuts::variants(std::uint16_t modifiers, std::uint16_t numLock)
{
    // A grab matches the modifier state exactly, so Caps Lock and Num Lock need their own.
    return {modifiers, static_cast<std::uint16_t>(modifiers | XCB_MOD_MASK_LOCK),
            static_cast<std::uint16_t>(modifiers | numLock),
            static_cast<std::uint16_t>(modifiers | XCB_MOD_MASK_LOCK | numLock)};
}

bool X11GlobalShortcuts::grab(int id, QKeyCombination combination)
{
    release(id);
    const auto virtualKey = keypos::virtualKeyFromCombination(combination);
    const auto keycode = virtualKey ? keypos::xKeycodeFromVirtualKey(*virtualKey) : std::nullopt;
    if (!keycode) {
        setErrorString(QStringLiteral("no such key on this keyboard"));
        return false;
    }
    const Registration registration{*keycode, xModifiers(combination.keyboardModifiers()), numLockMask()};
    // The server lets a client grab its own combination twice, so duplicates are ours to refuse.
    for (const auto& [other, held] : m_registrations) {
        if (held.keycode == registration.keycode && held.modifiers == registration.modifiers) {
            setErrorString(QStringLiteral("already one of Tovra's shortcuts"));
            return false;
        }
    }

    std::optional<std::uint8_t> failure;
    std::vector<std::pair<xcb_window_t, std::uint16_t>> grabbed;
    for (const xcb_window_t root : m_roots) {
        for (const std::uint16_t modifiers : variants(registration.modifiers, registration.numLock)) {
            const xcb_void_cookie_t cookie =
                xcb_grab_key_checked(m_connection, 1, root, modifiers, static_cast<xcb_keycode_t>(*keycode),
                                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
                if (!failure)
                    failure = error->error_code;
                std::free(error);
            } else {
                grabbed.emplace_back(root, modifiers);
            }
        }
    }
    if (failure) {
        // Half a shortcut would fire only with some lock states; give back what we got.
        for (const auto& [root, modifiers] : grabbed)
            xcb_ungrab_key(m_connection, static_cast<xcb_keycode_t>(*keycode), root, modifiers);
        xcb_flush(m_connection);
        setErrorString(xErrorText(*failure));
        return false;
    }
    m_registrations.emplace(id, registration);
    setErrorString(QString());
    return true;
}

void X11GlobalShortcuts::ungrab(const Registration& registration)
{
    for (const xcb_window_t root : m_roots)
        for (const std::uint16_t modifiers : variants(registration.modifiers, registration.numLock))
            xcb_ungrab_key(m_connection, static_cast<xcb_keycode_t>(registration.keycode), root, modifiers);
    xcb_flush(m_connection);
}

void X11GlobalShortcuts::release(int id)
{
    const auto it = m_registrations.find(id);
    if (it == m_registrations.end())
        return;
    const Registration registration = it->second;
    m_registrations.erase(it);
    ungrab(registration);
}

bool X11GlobalShortcuts::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* generic = static_cast<const xcb_generic_event_t*>(message);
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

    std::optional<int> id;
    bool ours = false;
    for (const auto& [registered, registration] : m_registrations) {
        if (registration.keycode != event->detail)
            continue;
        ours = true;
        const std::uint16_t state = event->state & 0xff & ~(XCB_MOD_MASK_LOCK | registration.numLock);
        if (registration.modifiers == state)
            id = registered;
    }
    if (!ours)
        return false;

    // Auto-repeat arrives as release/press pairs with one timestamp (or, with detectable
    // auto-repeat, as presses without releases): one press per key-down.
    KeyState& key = m_keys[event->detail];
    if (type == XCB_KEY_RELEASE) {
        key.released = true;
        key.releaseTime = event->time;
        return isRoot;
    }
    const bool repeat = key.down && (!key.released || key.releaseTime == event->time);
    key.down = true;
    key.released = false;
    if (!repeat && id) {
        // At once, not queued: keys typed right after the press must find the popup already
        // asking for the keyboard.
        setLastEventTime(event->time);
        Q_EMIT activated(*id);
    }
    // Passed on so Qt's own user time follows the press; it delivers nothing for the root window.
    return false;
}
