/*
 * Supplies HotKeyCenter::current(): the test override when one is set, otherwise an
 * X11HotKeyCenter made on the first call. When that returns null, it falls back to one whose
 * install and register calls return noHotKeySupport and whose removals do nothing.
 */
#include "platform/hot_key_center.h"

#include <memory>

#include <QGuiApplication>

#include "platform/x11/x11_hot_key_center.h"

namespace {

// Where there is no X11 display (offscreen, a Wayland session) nothing can be grabbed.
class UnsupportedHotKeyCenter final : public HotKeyCenter
{
public:
    int installHandler(Handler, std::uint64_t*) override { return noHotKeySupport; }
    void removeHandler(std::uint64_t) override {}
    int registerHotKey(std::uint32_t, std::uint32_t, std::uint32_t, std::uint64_t*) override { return noHotKeySupport; }
    void unregisterHotKey(std::uint64_t) override {}
};

HotKeyCenter* g_override = nullptr;

} // namespace

HotKeyCenter& HotKeyCenter::current()
{
    if (g_override)
        return *g_override;
    // Kept in a function-local static, so it lives until exit and is reused after an override is
    // cleared.
    static std::unique_ptr<HotKeyCenter> real = []() -> std::unique_ptr<HotKeyCenter> {
        if (auto center = X11HotKeyCenter::create())
            return center;
        return std::make_unique<UnsupportedHotKeyCenter>();
    }();
    return *real;
}

void HotKeyCenter::setCurrent(HotKeyCenter* center)
{
    g_override = center;
}
