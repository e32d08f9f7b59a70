// The substring finder against a plain search, at every place a block of 16 bytes can cut a text.
#include <algorithm>
#include <random>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QString>

#include "library/text_finder.h"

using namespace std::string_literals;

namespace {

// Texts placed hard against unreadable pages, so a read past either end crashes the test.
class Fenced final
{
public:
    Fenced()
    {
        m_page = size_t(::sysconf(_SC_PAGESIZE));
        m_base = static_cast<char*>(::mmap(nullptr, 3 * m_page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (m_base == MAP_FAILED)
            std::abort();
        ::mprotect(m_base + m_page, m_page, PROT_READ | PROT_WRITE);
    }
    ~Fenced() { ::munmap(m_base, 3 * m_page); }
    Fenced(const Fenced&) = delete;
    Fenced& operator=(const Fenced&) = delete;

    // A copy of `bytes` ending at the fence when `atEnd`, else starting right after the other one.
    template <typename Char>
    const Char* place(const std::basic_string<Char>& text, bool atEnd) const
    {
        const size_t bytes = text.size() * sizeof(Char);
        char* at = atEnd ? m_base + 2 * m_page - bytes : m_base + m_page;
        std::copy_n(reinterpret_cast<const char*>(text.data()), bytes, at);
        return reinterpret_cast<const Char*>(at);
    }

private:
    size_t m_page = 0;
    char* m_base = nullptr;
};

bool plainlyIn(const std::u16string& haystack, const std::u16string& needle)
{
    return !needle.empty() && haystack.find(needle) != std::u16string::npos;
}

// Both forms of a haystack that fits Latin-1, and the UTF-16 one of any other.
void expectSame(const Fenced& fence, const std::u16string& haystack, const std::u16string& needle)
{
    const QString query = QString::fromUtf16(needle.data(), qsizetype(needle.size()));
    const TextFinder finder(query);
    const bool expected = plainlyIn(haystack, needle);
    for (const bool atEnd : {false, true}) {
        const char16_t* wide = fence.place(haystack, atEnd);
        ASSERT_EQ(finder.in(QStringView(wide, qsizetype(haystack.size()))), expected)
            << QString::fromStdU16String(haystack).toStdString() << " / " << query.toStdString() << " wide";
        if (std::all_of(haystack.begin(), haystack.end(), [](char16_t c) { return c < 0x100; })) {
            const std::string latin1(haystack.begin(), haystack.end());
            const char* narrow = fence.place(latin1, atEnd);
            ASSERT_EQ(finder.in(QLatin1StringView(narrow, qsizetype(latin1.size()))), expected)
                << QString::fromStdU16String(haystack).toStdString() << " / " << query.toStdString() << " latin-1";
        }
    }
}

} // namespace

TEST(TextFinderTest, EdgeCases)
{
    const Fenced fence;
    struct Case
    {
        std::u16string haystack;
        std::u16string needle;
    };
    const std::u16string block(16, u'a');
    const Case cases[] = {
        {u"", u"a"},
        {u"", u""},
        {u"abc", u""},
        {u"a", u"a"},
        {u"ab", u"abc"},
        {u"kitchen agenda", u"kitchen agenda"},
        {u"kitchen agend", u"kitchen agenda"},
        {block + u"z", u"z"},                  // one-char needle at the last place
        {block + block + u"z", u"az"},         // two blocks, then a match across their end
        {block + u"zq" + block, u"zq"},
        {std::u16string(40, u'z'), u"zzzzzzzzzzzzzzzzzzzz"}, // needle longer than a block, one letter
        {std::u16string(40, u'z') + u"q", u"zzzzzzzzzzzzzzzzzzzq"},
        {u"caf\u00e9 na\u00efve r\u00e9sum\u00e9", u"\u00efve r\u00e9"}, // bytes above 0x7f
        {u"stra\u00dfe \u00ff\u00ff", u"\u00ff\u00ff"},
        {u"zu\u0308rich", u"zu\u0308r"},         // beyond Latin-1 in the needle
        {u"zurich and more text than a block", u"\u0308"},
        {u"\u6771\u4eac tower, \u6771\u4eac", u"\u4eac t"},
        {u"\u6771\u4eac", u"\u4eac\u4eac"},
        {u"title\0tags\0body"s, u"\0"s},
        {u"title\0tags\0body"s, u"s\0b"s},
    };
    for (const Case& c : cases)
        expectSame(fence, c.haystack, c.needle);
}

// Every start and end around the block edges, with needles taken from the text and changed by one
// character, from an alphabet small enough for many near misses.
TEST(TextFinderTest, AgreesWithPlainSearchEverywhere)
{
    const Fenced fence;
    std::mt19937 rng(11);
    const std::u16string alphabets[] = {u"ab k", u"ab\u00e9\u00ff", u"a\u0101\u4eac "};
    for (const std::u16string& alphabet : alphabets) {
        std::uniform_int_distribution<size_t> letter(0, alphabet.size() - 1);
        for (size_t length = 0; length <= 70; ++length) {
            std::u16string haystack;
            for (size_t i = 0; i < length; ++i)
                haystack += alphabet[letter(rng)];
            for (size_t n = 1; n <= std::min<size_t>(length, 20); ++n) {
                for (size_t start = 0; start + n <= length; start += 3) {
                    std::u16string needle = haystack.substr(start, n);
                    expectSame(fence, haystack, needle);
                    needle[rng() % n] = alphabet[letter(rng)];
                    expectSame(fence, haystack, needle);
                }
            }
        }
    }
}
