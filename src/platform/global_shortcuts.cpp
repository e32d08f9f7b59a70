#include "platform/global_shortcuts.h"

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

GlobalShortcuts* g_current = nullptr;

} // namespace

GlobalShortcuts& GlobalShortcuts::current()
{
    static auto* unsupported = new UnsupportedGlobalShortcuts;
    return g_current ? *g_current : *unsupported;
}

void GlobalShortcuts::setCurrent(GlobalShortcuts* shortcuts) { g_current = shortcuts; }
