#pragma once

#include <functional>

// Turns SIGTERM, SIGINT and SIGHUP into a call on the Qt event loop, so quitting by signal
// runs the same orderly shutdown as the Quit menu item.
namespace UnixSignals {
void install(std::function<void(int signal)> handler);
}
