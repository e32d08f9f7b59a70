#pragma once

#include <functional>
#include <random>

#include <QString>

#include "platform/clock.h"

class Library;

namespace bench {

// Each reading is a little earlier than the last, so every new item lands at the end of the
// library's order instead of being shifted in at the front.
class BackwardsClock final : public Clock
{
public:
    Timestamp now() const override { return m_now -= 1000; }
    void schedule(int, const QObject*, std::function<void()>) override {}

private:
    mutable Timestamp m_now = 1'700'000'000'000'000;
};

// Points HOME and the XDG folders at `folder`, so a benchmark never touches real data.
void isolateHome(const QString& folder);

// Fills `library` with `count` texts, links, notes and lists of everyday words (some accented),
// pinning every 500th; the same `seed` gives the same library.
void fillWithWords(Library& library, int count, unsigned seed);

// Office words joined by spaces up to about `chars` characters.
QString words(std::mt19937& rng, int chars);

// The shape of a generated store: texts and links of everyday length, some notes and lists,
// a few long texts and some file items with real blob files.
struct StoreShape
{
    int items = 100000;
    int files = 1000;
    qint64 fileBytes = 256 * 1024;
    int largeTexts = 0;     // 50,000-character texts
    int bigTexts = 0;       // texts of bigTextChars characters, after the large ones
    int bigTextChars = 700 * 1024;
    int minLength = 100;    // text and link length range
    int maxLength = 300;
    int pinEvery = 0;       // 0: none pinned
    unsigned seed = 42;
};

// The big-text profile: 200 texts of 700 KB of everyday words and nothing else.
StoreShape bigTextShape();

// Writes the rows straight into a store in `folder` (going through Library would save per item).
void generateStore(const QString& folder, const StoreShape& shape);

} // namespace bench
