/*
 * Supplies GlobalShortcuts::current(): the test override when one is set, otherwise an
 * implementation chosen on the first call. That is the X11 one when X11GlobalShortcuts::create()
 * returns one, else one whose grabs always fail with an explanatory error string.
 */
#include "platform/global_shortcuts.h"

#include <memory>

#include <QGuiApplication>

#include "platform/x11/x11_global_shortcuts.h"

namespace {

// Where there is no X11 display (offscreen, a Wayland session) nothing can be grabbed.
class UnsupportedGlobalShortcuts final : public GlobalShortcuts
{
public:
    UnsupportedGlobalShortcuts()
    {
        setErrorString(QStringLiteral("global shortcuts need an X11 session"));
    }
    bool grab(int, QKeyCombination) override { return false; }
    void release(int) override {}
};

GlobalShortcuts* g_override = nullptr;

} // namespace

GlobalShortcuts& GlobalShortcuts::current()
{
    if (g_override)
        return *g_override;
    // The choice is made once, in a function-local static, and later calls reuse it.
    static std::unique_ptr<GlobalShortcuts> real = []() -> std::unique_ptr<GlobalShortcuts> {
        if (auto shortcuts = X11GlobalShortcuts::create())
            return shortcuts;
        return std::make_unique<UnsupportedGlobalShortcuts>();
    }();
    return *real;
}

void GlobalShortcuts::setCurrent(GlobalShortcuts* shortcuts)
{
    g_override = shortcuts;
}
