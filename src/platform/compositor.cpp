/*
 * Supplies a compositor that never reports running unless setCurrent installed another; the
 * fallback is made once and never freed.
 */
#include "platform/compositor.h"

namespace {

class NoCompositor final : public Compositor
{
public:
    bool isRunning() const override { return false; }
};

Compositor* g_current = nullptr;

} // namespace

Compositor& Compositor::current()
{
    static auto* none = new NoCompositor;
    return g_current ? *g_current : *none;
}

void Compositor::setCurrent(Compositor* compositor) { g_current = compositor; }
