#include "popup/model/popup_search_index.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "library/library.h"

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

// A substring finder for one needle: finds its rarest character with a vectorised scan and
// compares the rest around it. The needle is in UTF-16 and, when it fits, in Latin-1.
class Finder final
{
public:
    explicit Finder(QStringView needle) : m_needle(needle)
    {
        for (qsizetype i = 1; i < needle.size(); ++i) {
            if (commonness(needle[i]) < commonness(needle[m_anchor]))
                m_anchor = i;
        }
        m_fitsLatin1 = QtPrivate::isLatin1(needle);
        if (m_fitsLatin1)
            m_latin1 = needle.toLatin1();
    }

    bool in(QStringView haystack) const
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

    bool in(QLatin1StringView haystack) const
    {
        // A character beyond Latin-1 can't occur in Latin-1 text.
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

private:
    QStringView m_needle;
    QByteArray m_latin1;
    bool m_fitsLatin1 = false;
    qsizetype m_anchor = 0;
};

} // namespace

void PopupSearchIndex::sync()
{
    if (m_valid)
        return;
    const std::vector<ItemPtr>& items = m_library.items();
    m_entries.clear();
    m_entries.reserve(items.size());
    for (const ItemPtr& item : items)
        m_entries.push_back({item.get(), item->id(), {}, false, item->kind(), item->isPinned()});
    m_valid = true;
}

void PopupSearchIndex::warm()
{
    sync();
    for (quint32 i = 0; i < m_entries.size(); ++i)
        readText(i);
}

void PopupSearchIndex::readText(quint32 position)
{
    // A copy that shares the item's text: a write before our itemChanged() leaves it stale but intact.
    Entry& entry = m_entries[position];
    if (!entry.textRead) {
        entry.text = entry.item->foldedSearchText();
        entry.textRead = true;
    }
}

void PopupSearchIndex::itemChanged(const QUuid& id)
{
    if (!m_valid)
        return;
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.id == id; });
    if (found == m_entries.end() || found->item->id() != id) {
        m_valid = false;
        return;
    }
    *found = {found->item, id, {}, false, found->item->kind(), found->item->isPinned()};
}

std::vector<quint32> PopupSearchIndex::collect(ItemFilter filter, const QString& term)
{
    sync();
    std::vector<quint32> pinned;
    std::vector<quint32> others;
    others.reserve(m_entries.size());
    if (term.isEmpty()) {
        for (quint32 i = 0; i < m_entries.size(); ++i) {
            if (includes(filter, m_entries[i].kind))
                (m_entries[i].pinned ? pinned : others).push_back(i);
        }
    } else {
        std::vector<quint32> admitted;
        admitted.reserve(m_entries.size());
        for (quint32 i = 0; i < m_entries.size(); ++i) {
            if (includes(filter, m_entries[i].kind))
                admitted.push_back(i);
        }
        narrow(admitted, term);
        for (quint32 i : admitted)
            (m_entries[i].pinned ? pinned : others).push_back(i);
    }
    pinned.insert(pinned.end(), others.begin(), others.end());
    return pinned;
}

void PopupSearchIndex::narrow(std::vector<quint32>& positions, const QString& term)
{
    sync();
    const QString needle = term.normalized(QString::NormalizationForm_C);
    if (needle.isEmpty()) {
        positions.clear();
        return;
    }
    if (needle.contains(QChar(0))) {
        // Only the item's own per-field test is right for a term that could span fields.
        std::erase_if(positions, [&](quint32 i) { return !m_entries[i].item->matches(term); });
        return;
    }
    const Finder finder(needle);
    // Fold what is missing here, on this thread: the scan below only reads, so it can be shared out.
    for (quint32 i : positions)
        readText(i);
    const auto matchesAt = [&](size_t k) {
        const Item::SearchText& text = m_entries[positions[k]].text;
        if (text.text.isNull())
            return finder.in(QLatin1StringView(text.latin1.constData(), text.latin1.size()));
        return finder.in(QStringView(text.text));
    };
    const size_t count = positions.size();
    std::vector<char> keep(count);
    const auto scan = [&](size_t from, size_t to) {
        for (size_t k = from; k < to; ++k)
            keep[k] = matchesAt(k);
    };
    const unsigned workers = std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
    if (count < 20'000 || workers < 2) {
        scan(0, count);
    } else {
        std::vector<std::thread> threads;
        const size_t chunk = (count + workers - 1) / workers;
        for (unsigned w = 1; w < workers; ++w)
            threads.emplace_back(scan, std::min(count, w * chunk), std::min(count, (w + 1) * chunk));
        scan(0, std::min(count, chunk));
        for (std::thread& thread : threads)
            thread.join();
    }
    size_t write = 0;
    for (size_t k = 0; k < count; ++k) {
        if (keep[k])
            positions[write++] = positions[k];
    }
    positions.resize(write);
}
