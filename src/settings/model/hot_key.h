#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "settings/model/shortcut.h"

// One registered global hot key with its own handler. Created registered or failed (see
// isRegistered() and the "Tovra: …" log line); never registered again: make a new one.
class HotKey final
{
public:
    HotKey(const Shortcut& shortcut, std::function<void()> action);
    ~HotKey(); // releases the grab too, so a dropped HotKey never leaves a dead key behind
    HotKey(const HotKey&) = delete;
    HotKey& operator=(const HotKey&) = delete;

    bool isRegistered() const { return m_isRegistered; }
    std::uint32_t id() const { return m_id; }
    bool hasHotKeyRef() const { return m_hotKeyRef.has_value(); }
    bool hasHandlerRef() const { return m_handlerRef.has_value(); }

    // Releases the hot key and removes the handler; calling it again does nothing.
    void unregister();

private:
    bool handle(std::uint32_t pressedID);

    std::optional<std::uint64_t> m_hotKeyRef;
    std::optional<std::uint64_t> m_handlerRef;
    std::function<void()> m_action;
    std::uint32_t m_id;
    bool m_isRegistered = false;

    static std::uint32_t s_nextID;
};
