/*
 * Declares the X11 hot key center, which grabs keys on root windows of Qt's X connection and sees
 * key events through a native event filter that hands matches to dispatch(). Handlers and
 * registrations are each keyed by a 64-bit reference that callers get back and later pass in to
 * remove them. Per-keycode state is kept apart from registrations so press and release can be
 * tracked for each key.
 */
#pragma once

#include <map>
#include <memory>
#include <vector>

#include <QAbstractNativeEventFilter>

#include "platform/hot_key_center.h"

struct xcb_connection_t;

// Global hot keys as passive key grabs on the root window(s) of Qt's own X connection.
class X11HotKeyCenter final : public HotKeyCenter, private QAbstractNativeEventFilter
{
public:
    // Nothing unless Qt runs on xcb.
    static std::unique_ptr<X11HotKeyCenter> create();
    ~X11HotKeyCenter() override;

    int installHandler(Handler handler, std::uint64_t* handlerRef) override;
    void removeHandler(std::uint64_t handlerRef) override;
    int registerHotKey(std::uint32_t keyCode, std::uint32_t carbonModifiers, std::uint32_t id,
                       std::uint64_t* hotKeyRef) override;
    void unregisterHotKey(std::uint64_t hotKeyRef) override;

private:
    // One grabbed key: its keycode and modifier mask, plus the id that handlers receive.
    struct Registration {
        std::uint32_t keycode;
        std::uint16_t modifiers;
        std::uint32_t id;
        std::uint16_t numLock; // as it was when grabbed, to release the same variants
    };
    struct KeyState {
        bool down = false;
        bool released = false;
        std::uint32_t releaseTime = 0;
    };

    explicit X11HotKeyCenter(xcb_connection_t* connection);
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    std::uint16_t numLockMask() const;
    // The set of modifier masks grabbed for one key, built from its modifiers and a Num Lock mask.
    // Being static, it depends only on its arguments.
    static std::vector<std::uint16_t> variants(std::uint16_t modifiers, std::uint16_t numLock);
    void ungrab(const Registration& registration);
    void dispatch(std::uint32_t id);

    xcb_connection_t* m_connection;
    // The root windows that grabs are placed on.
    std::vector<std::uint32_t> m_roots;
    std::uint64_t m_nextRef = 1;
    std::vector<std::pair<std::uint64_t, Handler>> m_handlers;
    std::map<std::uint64_t, Registration> m_registrations;
    // Press and release state, keyed by keycode.
    std::map<std::uint32_t, KeyState> m_keys;
};
