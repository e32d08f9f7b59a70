#pragma once

#include <cstdint>
#include <functional>

// System-wide hot keys. Keys and modifiers come in the saved-shortcut encoding (Mac virtual
// key code, Carbon modifier mask); an implementation maps them to its own keys.
// Every call returns a status: 0 on success, otherwise a code for the log line.
class HotKeyCenter
{
public:
    static constexpr int noErr = 0;
    static constexpr int badAccess = 10;               // X: another client holds the grab
    static constexpr int hotKeyExists = -9878;         // already held by one of our own hot keys
    static constexpr int hotKeyInvalid = -9879;        // no such key on this system
    static constexpr int noHotKeySupport = -9868;      // no X11 display (offscreen, Wayland)

    // Offered the id of every pressed hot key; answers whether it handled it.
    using Handler = std::function<bool(std::uint32_t id)>;

    virtual ~HotKeyCenter() = default;

    virtual int installHandler(Handler handler, std::uint64_t* handlerRef) = 0;
    virtual void removeHandler(std::uint64_t handlerRef) = 0;
    virtual int registerHotKey(std::uint32_t keyCode, std::uint32_t carbonModifiers, std::uint32_t id,
                               std::uint64_t* hotKeyRef) = 0;
    virtual void unregisterHotKey(std::uint64_t hotKeyRef) = 0;

    // The center the program uses (X11 when Qt runs on xcb, otherwise one that refuses);
    // tests may swap in a fake (nullptr puts the real one back).
    static HotKeyCenter& current();
    static void setCurrent(HotKeyCenter* center);
};
