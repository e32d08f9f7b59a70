/*
 * Hands out the installed Pointer, or a fallback whose buttonDown always answers nullopt when none
 * is set.
 */
#include "platform/pointer.h"

namespace {

class UnknownPointer final : public Pointer
{
public:
    std::optional<bool> buttonDown() override { return std::nullopt; }
};

Pointer* g_current = nullptr;

} // namespace

Pointer& Pointer::current()
{
    static UnknownPointer unknown;
    return g_current ? *g_current : unknown;
}

void Pointer::setCurrent(Pointer* pointer) { g_current = pointer; }
