#pragma once

#include <utility>

// Marks the changes notified while it lives as part of one ease-out animation: `current` (the
// duration views read inside change signals) holds `ms` until the scope ends.
class AnimationScope final
{
public:
    AnimationScope(int& current, int ms) : m_current(current), m_saved(std::exchange(current, ms)) {}
    ~AnimationScope() { m_current = m_saved; }
    AnimationScope(const AnimationScope&) = delete;
    AnimationScope& operator=(const AnimationScope&) = delete;

private:
    int& m_current;
    int m_saved;
};
