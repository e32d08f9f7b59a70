#pragma once

#include <functional>

#include "platform/clock.h"

class Library;

namespace bench {

// Each reading is a little earlier than the last, so every new item lands at the end of the
// library's order instead of being shifted in at the front.
class BackwardsClock final : public Clock
{
public:
    Timestamp now() const override { return m_now -= 1000; }
    void schedule(int, std::function<void()>) override {}

private:
    mutable Timestamp m_now = 1'700'000'000'000'000;
};

// Points HOME and the XDG folders at `folder`, so a benchmark never touches real data.
void isolateHome(const QString& folder);

// Fills `library` with `count` texts, links, notes and lists of everyday words (some accented),
// pinning every 500th; the same `seed` gives the same library.
void fillWithWords(Library& library, int count, unsigned seed);

} // namespace bench
