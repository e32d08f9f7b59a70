#include "library/text_finder.h"

#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// How common a character is in ordinary text; the search tests the rarest ones first.
int commonness(QChar c)
{
    static constexpr char16_t kByFrequency[] = u"zqjxkvbpygfwmucldrhsnioate";
    if (c == u' ')
        return 40;
    for (int i = 0; kByFrequency[i]; ++i) {
        if (kByFrequency[i] == c)
            return i + 1;
    }
    return 0; // digits, punctuation, other scripts: rare enough
}

// Whether the needle starts at each of 16 bytes of start positions, two characters at a time:
// one bit per byte, so a UTF-16 character sets two. Reads 16 bytes past `at + a` and `at + b`.
#if defined(__SSE2__)
template <typename Char>
__m128i splat(Char c)
{
    return sizeof(Char) == 1 ? _mm_set1_epi8(char(c)) : _mm_set1_epi16(short(c));
}

template <typename Char>
unsigned candidates(const Char* at, qsizetype a, qsizetype b, __m128i first, __m128i second)
{
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + a));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + b));
    const __m128i both = sizeof(Char) == 1 ? _mm_and_si128(_mm_cmpeq_epi8(x, first), _mm_cmpeq_epi8(y, second))
                                           : _mm_and_si128(_mm_cmpeq_epi16(x, first), _mm_cmpeq_epi16(y, second));
    // Keep one bit per character.
    return unsigned(_mm_movemask_epi8(both)) & (sizeof(Char) == 1 ? 0xffffu : 0x5555u);
}
#else
// Without SSE2 (other processors) the same bits, a character at a time.
template <typename Char>
Char splat(Char c)
{
    return c;
}

template <typename Char>
unsigned candidates(const Char* at, qsizetype a, qsizetype b, Char first, Char second)
{
    unsigned bits = 0;
    for (unsigned i = 0; i < 16 / sizeof(Char); ++i) {
        if (at[a + i] == first && at[b + i] == second)
            bits |= 1u << (i * sizeof(Char));
    }
    return bits;
}
#endif

template <typename Char>
bool find(const Char* haystack, qsizetype size, const Char* needle, qsizetype n, qsizetype a, qsizetype b)
{
    if (size < n)
        return false;
    const qsizetype starts = size - n + 1; // start positions to try
    const size_t bytes = size_t(n) * sizeof(Char);
    constexpr qsizetype lanes = 16 / sizeof(Char);
    if (starts < lanes) {
        for (qsizetype p = 0; p < starts; ++p) {
            if (haystack[p + a] == needle[a] && haystack[p + b] == needle[b]
                && std::memcmp(haystack + p, needle, bytes) == 0)
                return true;
        }
        return false;
    }
    const auto first = splat(needle[a]);
    const auto second = splat(needle[b]);
    const auto verify = [&](const Char* block, quint64 mask) {
        for (; mask; mask &= mask - 1) {
            const Char* at = block + unsigned(__builtin_ctzll(mask)) / sizeof(Char);
            if (std::memcmp(at, needle, bytes) == 0)
                return true;
        }
        return false;
    };
    const auto pair = [&](const Char* at) {
        const quint64 low = candidates(at, a, b, first, second);
        return low | quint64(candidates(at + lanes, a, b, first, second)) << 16;
    };
    // Every block reads at most up to the haystack's last character: p + lanes - 1 < starts.
    if (starts < 2 * lanes) {
        if (const quint64 mask = candidates(haystack, a, b, first, second); mask && verify(haystack, mask))
            return true;
        // The rest in one block that ends at the last start, skipping the starts already tried.
        const qsizetype last = starts - lanes;
        const quint64 fresh = ~quint64(0) << (lanes - last) * qsizetype(sizeof(Char));
        const quint64 mask = candidates(haystack + last, a, b, first, second) & fresh;
        return mask && verify(haystack + last, mask);
    }
    // Two blocks a turn: most turns find nothing in either.
    qsizetype p = 0;
    for (; p + 2 * lanes <= starts; p += 2 * lanes) {
        if (const quint64 mask = pair(haystack + p); mask && verify(haystack + p, mask))
            return true;
    }
    // The rest in two blocks that end at the last start, skipping the starts already tried (all
    // 32 bits of them when none is left). No branch on what is left: it varies text by text.
    const qsizetype last = starts - 2 * lanes;
    const quint64 fresh = ~quint64(0) << (p - last) * qsizetype(sizeof(Char));
    const quint64 mask = pair(haystack + last) & fresh;
    return mask && verify(haystack + last, mask);
}

} // namespace

TextFinder::TextFinder(QStringView needle) : m_needle(needle)
{
    for (qsizetype i = 1; i < needle.size(); ++i) {
        if (commonness(needle[i]) < commonness(needle[m_anchor]))
            m_anchor = i;
    }
    // A second rare character, as far from the first as a tie allows: neighbours go together.
    m_second = m_anchor;
    for (qsizetype i = 0; i < needle.size(); ++i) {
        if (i == m_anchor)
            continue;
        if (m_second == m_anchor || commonness(needle[i]) < commonness(needle[m_second])
            || (commonness(needle[i]) == commonness(needle[m_second])
                && std::abs(i - m_anchor) > std::abs(m_second - m_anchor)))
            m_second = i;
    }
    m_fitsLatin1 = QtPrivate::isLatin1(needle);
    if (m_fitsLatin1)
        m_latin1 = needle.toLatin1();
}

bool TextFinder::in(QStringView haystack) const
{
    if (m_needle.isEmpty())
        return false;
    if (m_needle.size() == 1)
        return haystack.contains(m_needle[0]);
    return find(reinterpret_cast<const char16_t*>(haystack.utf16()), haystack.size(),
                reinterpret_cast<const char16_t*>(m_needle.utf16()), m_needle.size(), m_anchor, m_second);
}

bool TextFinder::in(QLatin1StringView haystack) const
{
    if (!m_fitsLatin1 || m_latin1.isEmpty())
        return false;
    // The C library's own scan is the fastest this machine has for one byte.
    if (m_latin1.size() == 1)
        return !haystack.isEmpty() && std::memchr(haystack.data(), m_latin1[0], size_t(haystack.size()));
    return find(reinterpret_cast<const uchar*>(haystack.data()), haystack.size(),
                reinterpret_cast<const uchar*>(m_latin1.constData()), m_latin1.size(), m_anchor, m_second);
}
