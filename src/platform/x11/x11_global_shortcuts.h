#pragma once

#include <map>
#include <memory>
#include <vector>

#include <QAbstractNativeEventFilter>

#include "platform/global_shortcuts.h"

struct xcb_connection_t;

// Global shortcuts as passive key grabs on the root window(s) of Qt's own X connection.
class X11GlobalShortcuts final : public GlobalShortcuts, private QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    // Nothing unless Qt runs on xcb.
    static std::unique_ptr<X11GlobalShortcuts> create();
    ~X11GlobalShortcuts() override;

    bool grab(int id, QKeyCombination combination) override;
    void release(int id) override;

private:
    struct Registration {
        std::uint32_t keycode;
        std::uint16_t modifiers;
        std::uint16_t numLock; // as it was when grabbed, to release the same variants
    };
    struct KeyState {
        bool down = false;
        bool released = false;
        std::uint32_t releaseTime = 0;
    };

    explicit X11GlobalShortcuts(xcb_connection_t* connection);
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    std::uint16_t numLockMask() const;
    static std::vector<std::uint16_t> variants(std::uint16_t modifiers, std::uint16_t numLock);
    void ungrab(const Registration& registration);

    xcb_connection_t* m_connection;
    std::vector<std::uint32_t> m_roots;
    std::map<int, Registration> m_registrations;
    std::map<std::uint32_t, KeyState> m_keys;
};
