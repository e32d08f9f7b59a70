#include "library/text_finder.h"

#include <cstring>

namespace {

// How common a character is in ordinary text; the search anchors on the rarest one.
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

} // namespace

TextFinder::TextFinder(QStringView needle) : m_needle(needle)
{
    for (qsizetype i = 1; i < needle.size(); ++i) {
        if (commonness(needle[i]) < commonness(needle[m_anchor]))
            m_anchor = i;
    }
    m_fitsLatin1 = QtPrivate::isLatin1(needle);
    if (m_fitsLatin1)
        m_latin1 = needle.toLatin1();
}

bool TextFinder::in(QStringView haystack) const
{
    const qsizetype n = m_needle.size();
    const QChar anchor = m_needle[m_anchor];
    qsizetype from = m_anchor;
    const qsizetype last = haystack.size() - (n - m_anchor);
    while (from <= last) {
        const qsizetype at = haystack.indexOf(anchor, from);
        if (at < 0 || at > last)
            return false;
        if (haystack.mid(at - m_anchor, n) == m_needle)
            return true;
        from = at + 1;
    }
    return false;
}

bool TextFinder::in(QLatin1StringView haystack) const
{
    const qsizetype n = m_latin1.size();
    if (!m_fitsLatin1 || haystack.size() < n)
        return false;
    const char* needle = m_latin1.constData();
    const char anchor = needle[m_anchor];
    const char* begin = haystack.data();
    const char* from = begin + m_anchor;
    const char* last = begin + haystack.size() - (n - m_anchor);
    while (from <= last) {
        const char* at = static_cast<const char*>(::memchr(from, anchor, size_t(last - from + 1)));
        if (!at)
            return false;
        if (::memcmp(at - m_anchor, needle, size_t(n)) == 0)
            return true;
        from = at + 1;
    }
    return false;
}
