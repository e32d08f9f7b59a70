#include "library/item_search.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "library/library.h"
#include "library/parallel_slices.h"
#include "library/text_finder.h"

void ItemSearch::sync()
{
    if (m_valid)
        return;
    const std::vector<ItemPtr>& items = m_library.items();
    m_entries.clear();
    m_wide.clear();
    m_entries.reserve(items.size());
    for (const ItemPtr& item : items)
        m_entries.push_back({item.get(), nullptr, -1, item->kind(), item->isPinned(), false});
    m_valid = true;
}

void ItemSearch::warm()
{
    sync();
    for (quint32 i = 0; i < m_entries.size(); ++i)
        readText(i);
}

void ItemSearch::readText(quint32 position)
{
    Entry& entry = m_entries[position];
    if (entry.size >= 0)
        return;
    const Item::SearchText text = entry.item->foldedSearchText();
    if (text.text.isNull()) {
        entry.latin1 = text.latin1.constData();
        entry.size = qint32(std::min<qsizetype>(text.latin1.size(), std::numeric_limits<qint32>::max()));
    } else {
        entry.wide = true;
        entry.size = qint32(m_wide.size());
        m_wide.push_back(text.text);
    }
}

void ItemSearch::itemChanged(const QUuid& id)
{
    if (!m_valid)
        return;
    const auto found =
        std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.item->id() == id; });
    if (found == m_entries.end()) {
        m_valid = false;
        return;
    }
    *found = {found->item, nullptr, -1, found->item->kind(), found->item->isPinned(), false};
}

QString ItemSearch::foldedTerm(const QString& search)
{
    return ItemText::searchFold(ItemText::trimWhitespace(search));
}

std::vector<quint32> ItemSearch::collect(ItemFilter filter, const QString& term)
{
    return collectWhere([&](quint32 i) { return includes(filter, m_entries[i].kind); }, term);
}

std::vector<quint32> ItemSearch::collect(const Admits& admits, const QString& term)
{
    if (!admits)
        return collectWhere([](quint32) { return true; }, term);
    return collectWhere([&](quint32 i) { return admits(*m_entries[i].item); }, term);
}

template <typename Test>
std::vector<quint32> ItemSearch::collectWhere(Test admitted, const QString& term)
{
    sync();
    // One array, filtered and narrowed in place: fresh memory is dear to touch.
    std::vector<quint32> positions;
    positions.reserve(m_entries.size());
    for (quint32 i = 0; i < m_entries.size(); ++i) {
        if (admitted(i))
            positions.push_back(i);
    }
    if (!term.isEmpty())
        narrow(positions, term);
    // Pinned items first, each group in library order. The pinned are few: the others move back
    // in place, from the end, so none is overwritten before it is read.
    std::vector<quint32> pinned;
    for (quint32 i : positions) {
        if (m_entries[i].pinned)
            pinned.push_back(i);
    }
    if (!pinned.empty()) {
        size_t write = positions.size();
        for (size_t read = positions.size(); read-- > 0;) {
            if (!m_entries[positions[read]].pinned)
                positions[--write] = positions[read];
        }
        std::copy(pinned.begin(), pinned.end(), positions.begin());
    }
    return positions;
}

void ItemSearch::narrow(std::vector<quint32>& positions, const QString& term)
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
    const TextFinder finder(needle);
    // Fold what is missing here, on this thread: the scan below only reads, so it can be shared out.
    for (quint32 i : positions)
        readText(i);
    const auto matchesAt = [&](size_t k) {
        const Entry& entry = m_entries[positions[k]];
        if (entry.wide)
            return finder.in(QStringView(m_wide[size_t(entry.size)]));
        return finder.in(QLatin1StringView(entry.latin1, entry.size));
    };
    const size_t count = positions.size();
    // Kept between searches, so its pages are touched once.
    if (m_keep.size() < count)
        m_keep.resize(count);
    char* const keep = m_keep.data();
    // Texts written after opening lie scattered in memory: ask for the start of a later one while
    // testing this one, so the wait for memory overlaps the work.
    constexpr size_t kAhead = 8;
    const auto scan = [&](size_t from, size_t to) {
        for (size_t k = from; k < to; ++k) {
            if (k + kAhead < to) {
                const Entry& later = m_entries[positions[k + kAhead]];
                if (later.wide)
                    __builtin_prefetch(m_wide[size_t(later.size)].constData());
                else
                    __builtin_prefetch(later.latin1);
            }
            keep[k] = matchesAt(k);
        }
    };
    if (count < 20'000)
        scan(0, count);
    else
        forEachSlice(count, 4096, scan);
    size_t write = 0;
    for (size_t k = 0; k < count; ++k) {
        if (keep[k])
            positions[write++] = positions[k];
    }
    positions.resize(write);
}
