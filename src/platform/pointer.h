#pragma once

#include <optional>

// The pointer as the display server sees it.
class Pointer
{
public:
    virtual ~Pointer() = default;

    // Whether a mouse button is held, asked of the server (a window manager that moves a window
    // holds the pointer, so the program sees no release); nullopt when it cannot be asked.
    virtual std::optional<bool> buttonDown() = 0;

    // The one the app installed at start-up (X11), otherwise one that knows nothing; tests may
    // swap in a fake (nullptr: none again).
    static Pointer& current();
    static void setCurrent(Pointer* pointer);
};
