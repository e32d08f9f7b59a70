/*
 * Holds a library item and the text helpers around it. An Item keeps its common fields inline and
 * its rare ones (file name, size, data, rich text, an unknown kind's raw name) in a block made on
 * demand; each setter ends in changed(), which restores compact content, drops the cached search
 * text and tells the library. Search folds title, tags, body and file name into one NUL-joined
 * string, as Latin-1 bytes when possible. For all-Latin-1 items compactContent() then drops the
 * content string and keeps only where its capitals were, and content() rebuilds the body from the
 * folded bytes.
 */
#include "library/item.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QSet>
#include <QStringMatcher>
#include <QTextDocument>
#include <QUrl>

#include "library/memory/item_arena.h"
#include "library/text_finder.h"
#include "library/library.h"
#include "richtext/rich_text.h"

namespace {

const QString kSeparator = QStringLiteral(" \u00B7 ");

bool isLineBreak(char16_t c)
{
    // Besides LF and CR: vertical tab, form feed, NEL and the Unicode line and paragraph
    // separators.
    return c == u'\n' || c == 0x0B || c == 0x0C || c == u'\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isWhitespace(QChar c)
{
    // A tab or any space separator; line breaks are not whitespace here, so trimWhitespace() keeps
    // them.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

bool isWhitespaceOrNewline(QChar c)
{
    return isWhitespace(c) || isLineBreak(c.unicode());
}

template <typename Pred>
QString trimBy(const QString& text, Pred pred)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && pred(text.at(begin)))
        ++begin;
    while (end > begin && pred(text.at(end - 1)))
        --end;
    // Nothing trimmed gives back the same string, without a copy.
    if (begin == 0 && end == text.size())
        return text;
    return text.mid(begin, end - begin);
}

QString formatNumber(double value, int decimals)
{
    // Fixed decimals, then trailing zeros dropped: 1.50 gives "1.5" and 2.00 gives "2".
    QString s = QString::number(value, 'f', decimals);
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    return s;
}

// Lower case of each Latin-1 character, which Unicode keeps inside Latin-1.
const std::array<uchar, 256>& latin1Lower()
{
    static const std::array<uchar, 256> table = [] {
        std::array<uchar, 256> t {};
        for (int c = 0; c < 256; ++c)
            t[size_t(c)] = uchar(QChar::toLower(char32_t(c)));
        return t;
    }();
    return table;
}

// The character that latin1Lower() maps to each one, where it maps any other (A for a, À for à).
const std::array<uchar, 256>& latin1Upper()
{
    static const std::array<uchar, 256> table = [] {
        std::array<uchar, 256> t {};
        const auto& lower = latin1Lower();
        for (int c = 0; c < 256; ++c)
            t[size_t(c)] = uchar(c);
        // Inverted from latin1Lower(): each character that another one lowers to maps back to that
        // other one, and every other character maps to itself.
        for (int c = 0; c < 256; ++c) {
            if (lower[size_t(c)] != c)
                t[lower[size_t(c)]] = uchar(c);
        }
        return t;
    }();
    return table;
}

} // namespace

QString rawValue(ItemKind kind)
{
    switch (kind) {
    case ItemKind::file: return QStringLiteral("file");
    case ItemKind::text: return QStringLiteral("text");
    case ItemKind::link: return QStringLiteral("link");
    case ItemKind::note: return QStringLiteral("note");
    case ItemKind::list: return QStringLiteral("list");
    }
    // Reached only for a value outside the enum's cases, which then reads as text.
    return QStringLiteral("text");
}

QString title(ItemKind kind)
{
    switch (kind) {
    case ItemKind::file: return QStringLiteral("File");
    case ItemKind::text: return QStringLiteral("Text");
    case ItemKind::link: return QStringLiteral("Link");
    case ItemKind::note: return QStringLiteral("Note");
    case ItemKind::list: return QStringLiteral("List");
    }
    return QStringLiteral("Text");
}

std::optional<ItemKind> itemKindFromRaw(const QString& raw)
{
    // Read for every item on every list rebuild: compare without making strings.
    static constexpr const char* names[] = {"file", "text", "link", "note", "list"};
    // Every known name has four characters, so any other length is refused before comparing.
    // names[k] pairs with kAllItemKinds[k], so the two must stay in the same order.
    if (raw.size() != 4)
        return std::nullopt;
    for (size_t k = 0; k < kAllItemKinds.size(); ++k) {
        if (raw == QLatin1StringView(names[k], 4))
            return kAllItemKinds[k];
    }
    return std::nullopt;
}

QString id(ItemFilter filter)
{
    switch (filter) {
    case ItemFilter::all: return QStringLiteral("all");
    case ItemFilter::files: return QStringLiteral("files");
    case ItemFilter::text: return QStringLiteral("text");
    case ItemFilter::links: return QStringLiteral("links");
    case ItemFilter::notes: return QStringLiteral("notes");
    }
    return QStringLiteral("all");
}

QString title(ItemFilter filter)
{
    switch (filter) {
    case ItemFilter::all: return QStringLiteral("All");
    case ItemFilter::files: return QStringLiteral("Files");
    case ItemFilter::text: return QStringLiteral("Text");
    case ItemFilter::links: return QStringLiteral("Links");
    case ItemFilter::notes: return QStringLiteral("Notes");
    }
    return QStringLiteral("All");
}

bool includes(ItemFilter filter, ItemKind kind)
{
    switch (filter) {
    case ItemFilter::all: return true;
    case ItemFilter::files: return kind == ItemKind::file;
    case ItemFilter::text: return kind == ItemKind::text;
    case ItemFilter::links: return kind == ItemKind::link;
    // Lists are shown under the notes filter.
    case ItemFilter::notes: return kind == ItemKind::note || kind == ItemKind::list;
    }
    return false;
}

namespace ItemText {

QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // Empty lines are dropped: "a\n\nb" gives ["a", "b"], and "\r\n" is two breaks with nothing
    // between them.
    for (qsizetype i = 0; i <= n; ++i) {
        if (i == n || isLineBreak(text.at(i).unicode())) {
            if (i > start)
                lines.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

QString trimWhitespace(const QString& text) { return trimBy(text, isWhitespace); }

QString trimWhitespaceAndNewlines(const QString& text) { return trimBy(text, isWhitespaceOrNewline); }

QString searchFold(const QString& text)
{
    // Latin-1 text is already composed and lower-cases within Latin-1: a table does it.
    if (QtPrivate::isLatin1(QStringView(text))) {
        const auto& lower = latin1Lower();
        const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
        const qsizetype n = text.size();
        qsizetype i = 0;
        // Text already lower case comes back as it is; otherwise a copy is rewritten from the
        // first character that changes.
        while (i < n && lower[p[i]] == p[i])
            ++i;
        if (i == n)
            return text;
        QString out = text;
        char16_t* q = reinterpret_cast<char16_t*>(out.data());
        for (; i < n; ++i)
            q[i] = lower[q[i]];
        return out;
    }
    // Other text is lower-cased and then composed to NFC, so a decomposed "é" matches a composed
    // one.
    return text.toLower().normalized(QString::NormalizationForm_C);
}

QString byteCount(qint64 bytes)
{
    // Zero is spelled out; below 1000 the count is exact, with "byte" only for 1.
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    const bool negative = bytes < 0;
    const double magnitude = std::abs(double(bytes));
    const QString sign = negative ? QStringLiteral("-") : QString();
    if (magnitude < 1000)
        return sign + QString::number(qint64(magnitude)) + (magnitude == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    static const int decimals[] = {0, 1, 2, 2, 2, 2};
    int unit = 0;
    double value = magnitude / 1000.0;
    // Pick the unit after rounding, so 999,999 bytes reads "1 MB" and never "1000 KB".
    for (;;) {
        // Decimals grow with the unit: 0 for KB, 1 for MB, 2 above that. Example: 1,234,567 bytes
        // is 1234.567 KB, which rounds to 1235, so it moves on to 1.234567 MB and rounds to "1.2
        // MB".
        const double scale = std::pow(10.0, decimals[unit]);
        const double rounded = std::round(value * scale) / scale;
        // EB is the last unit, so anything bigger stays in EB.
        if (rounded < 1000 || unit == 5) {
            value = rounded;
            break;
        }
        value /= 1000.0;
        ++unit;
    }
    return sign + formatNumber(value, decimals[unit]) + u' ' + QLatin1String(units[unit]);
}

} // namespace ItemText

namespace Checklist {

QList<ChecklistEntry> parse(const QString& text)
{
    static const QString open = QStringLiteral("- [ ] ");
    static const QString doneLower = QStringLiteral("- [x] ");
    static const QString doneUpper = QStringLiteral("- [X] ");
    QList<ChecklistEntry> entries;
    for (const QString& line : ItemText::splitLines(text)) {
        const QString trimmed = ItemText::trimWhitespace(line);
        ChecklistEntry entry;
        // Each non-blank line becomes an entry. "- [ ] " marks it open and "- [x] " or "- [X] "
        // marks it done; any other line is an open entry holding its whole trimmed text. A bare "-
        // [ ]" loses its trailing space to the trim and is kept as text.
        if (trimmed.startsWith(open)) {
            entry.text = trimmed.mid(open.size());
        } else if (trimmed.startsWith(doneLower) || trimmed.startsWith(doneUpper)) {
            // Both done markers have the same length, so either is cut by doneLower's size.
            entry.text = trimmed.mid(doneLower.size());
            entry.done = true;
        } else if (!trimmed.isEmpty()) {
            entry.text = trimmed;
        } else {
            continue;
        }
        entries.append(entry);
    }
    return entries;
}

QString serialize(const QList<ChecklistEntry>& entries)
{
    QStringList lines;
    for (const ChecklistEntry& entry : entries) {
        const QString text = ItemText::trimWhitespace(entry.text);
        // Entries that are blank after trimming are left out, and done is always written with a
        // lower-case x.
        if (text.isEmpty())
            continue;
        lines.append(QStringLiteral("- [") + (entry.done ? u'x' : u' ') + QStringLiteral("] ") + text);
    }
    return lines.join(u'\n');
}

} // namespace Checklist

namespace {

quint8 kindCode(ItemKind kind)
{
    // The kind's index in kAllItemKinds; a kind not found gives the array's size.
    return quint8(std::find(kAllItemKinds.begin(), kAllItemKinds.end(), kind) - kAllItemKinds.begin());
}

} // namespace

Item::Item(ItemKind kind, const QString& title, const QString& content)
{
    // A new item gets a fresh id, and both timestamps get the same current time.
    const Timestamp now = Clock::current().now();
    m_id = QUuid::createUuid();
    m_kindCode = kindCode(kind);
    m_title = title;
    m_content = content;
    m_createdAt = now;
    m_lastUsedAt = now;
}

Item::Item(Stored values) { assign(std::move(values)); }

void Item::assign(Stored v)
{
    m_id = v.id;
    // An unrecognized kind string is kept as kOtherKind, with its raw text saved in the rare
    // block, so kindRaw() and stored() give it back unchanged.
    if (const auto kind = itemKindFromRaw(v.kindRaw)) {
        m_kindCode = kindCode(*kind);
    } else {
        m_kindCode = kOtherKind;
    }
    m_title = std::move(v.title);
    m_content = std::move(v.content);
    // Any compact form from before is cleared, because the folded text it depends on is dropped
    // below.
    m_bodyStart = -1;
    m_capitals = QByteArray();
    m_tagsRaw = std::move(v.tagsRaw);
    m_pinned = v.isPinned;
    m_createdAt = v.createdAt;
    m_lastUsedAt = v.lastUsedAt;
    m_rare.reset();
    // The rare block is made only when a rare field holds something other than its default.
    if (m_kindCode == kOtherKind || v.fileName || v.fileSize != 0 || v.fileData || v.richText) {
        Rare& r = rare();
        if (m_kindCode == kOtherKind)
            r.kindRaw = std::move(v.kindRaw);
        r.fileName = std::move(v.fileName);
        r.fileSize = v.fileSize;
        r.fileData = std::move(v.fileData);
        r.richText = std::move(v.richText);
    }
    dropSearchText();
}

Item::Rare& Item::rare()
{
    // Made on the first write to a rare field; readers check m_rare instead, so reading never
    // allocates it.
    if (!m_rare)
        m_rare = std::make_unique<Rare>();
    return *m_rare;
}

QString Item::kindRaw() const
{
    if (m_kindCode < kAllItemKinds.size())
        return rawValue(kAllItemKinds[m_kindCode]);
    // For a known kind the name is rebuilt from the code rather than stored.
    return m_rare ? m_rare->kindRaw : QString();
}

const std::optional<QString>& Item::storedFileName() const
{
    // A shared empty value keeps the returned reference valid when there is no rare block.
    static const std::optional<QString> none;
    return m_rare ? m_rare->fileName : none;
}

QString Item::content() const
{
    if (m_bodyStart < 0)
        return m_content;
    // The folded body with its capitals put back.
    const char* folded = m_searchLatin1.constData() + m_bodyStart;
    const qsizetype n = m_bodySize;
    QString text(n, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < n; ++i)
        out[i] = uchar(folded[i]);
    const auto& upper = latin1Upper();
    qsizetype at = -1;
    const uchar* p = reinterpret_cast<const uchar*>(m_capitals.constData());
    const uchar* stop = p + m_capitals.size();
    // Capitals are stored as gaps, each in 7-bit groups with the low group first and the high bit
    // set on all but the last. Each gap g moves the position on by g + 1 from the previous capital
    // (starting at -1), and the folded letter there is turned back through latin1Upper(). Example:
    // "AbC" stores gaps 0 and 1, giving positions 0 and 2.
    while (p < stop) {
        qsizetype gap = 0;
        int shift = 0;
        while (p < stop) {
            const uchar b = *p++;
            gap |= qsizetype(b & 0x7f) << shift;
            shift += 7;
            if (!(b & 0x80))
                break;
        }
        at += gap + 1;
        // A position at or beyond the body's size is skipped.
        if (at < n)
            out[at] = upper[uchar(folded[at])];
    }
    return text;
}

Item::Stored Item::stored() const
{
    Stored v;
    v.id = m_id;
    v.kindRaw = kindRaw();
    v.title = m_title;
    // Read through content(), so a compacted body is written out in full.
    v.content = content();
    if (m_rare) {
        v.fileName = m_rare->fileName;
        v.fileSize = m_rare->fileSize;
        v.fileData = m_rare->fileData;
        v.richText = m_rare->richText;
    }
    v.isPinned = m_pinned;
    v.tagsRaw = m_tagsRaw;
    v.createdAt = m_createdAt;
    v.lastUsedAt = m_lastUsedAt;
    return v;
}

void Item::compactContent()
{
    // Only non-list items whose content is all Latin-1 are compacted. A list folds its entries
    // rather than its content, so the folded bytes don't hold the content.
    if (m_bodyStart >= 0 || kind() == ItemKind::list || !QtPrivate::isLatin1(QStringView(m_content)))
        return;
    // The body's start and size are kept in qint32 fields, so the joined fields must fit that
    // type.
    if (m_title.size() + m_tagsRaw.size() + m_content.size() >= std::numeric_limits<qint32>::max() - 2)
        return;
    // Only the table fold (every field Latin-1) keeps the body's length and place; a field beyond
    // Latin-1 may still fold into it, at another length.
    const auto latin1 = [](const QString& text) { return QtPrivate::isLatin1(QStringView(text)); };
    const std::optional<QString>& fileName = storedFileName();
    if (!latin1(m_title) || !latin1(m_tagsRaw) || (fileName && !latin1(*fileName)))
        return;
    if (!m_searchValid)
        buildSearchText();
    // A non-null m_searchText means the fold went to UTF-16, so there are no Latin-1 bytes to keep
    // the body in.
    if (!m_searchText.isNull())
        return;
    // The body follows title and tags, each ended by a NUL: title "Hi" with no tags puts it at 2 +
    // 1 + 0 + 1 = 4.
    const qsizetype start = m_title.size() + 1 + m_tagsRaw.size() + 1;
    // The folded bytes must hold the whole body at that place, or nothing is compacted.
    if (start + m_content.size() > m_searchLatin1.size())
        return;
    const auto& lower = latin1Lower();
    const char16_t* p = reinterpret_cast<const char16_t*>(m_content.utf16());
    QByteArray capitals;
    qsizetype last = -1;
    // A capital is each character that latin1Lower() changes; only their positions are kept, and
    // the folded body supplies everything else.
    for (qsizetype i = 0, n = m_content.size(); i < n; ++i) {
        if (lower[p[i]] == p[i])
            continue;
        quint64 gap = quint64(i - last - 1);
        last = i;
        do {
            const uchar b = uchar(gap & 0x7f);
            gap >>= 7;
            capitals.append(char(gap ? b | 0x80 : b));
        } while (gap);
    }
    // Trimmed to size, since it is kept for as long as the item stays compact.
    capitals.squeeze();
    m_capitals = std::move(capitals);
    m_bodyStart = qint32(start);
    m_bodySize = qint32(m_content.size());
    // From here on content() rebuilds the body from the folded bytes and capitals.
    m_content = QString();
}

void Item::expandContent()
{
    if (m_bodyStart < 0)
        return;
    m_content = content();
    m_bodyStart = -1;
    m_capitals = QByteArray();
}

void Item::dropSearchText() const
{
    m_searchValid = false;
    m_searchText = QString();
    m_searchLatin1 = QByteArray();
}

void Item::changed()
{
    // The folded text is about to go; a compact content goes back to its own string first.
    expandContent();
    dropSearchText();
    // The library, when one is set, is told only after the cached search text is gone.
    if (m_library)
        m_library->noteChanged(*this);
}

void Item::setTitle(const QString& title)
{
    m_title = title;
    changed();
}

void Item::setContent(const QString& content)
{
    // Any compact form is dropped outright rather than expanded, since the new content replaces
    // it.
    m_bodyStart = -1;
    m_capitals = QByteArray();
    m_content = content;
    changed();
}

// A default value where there is no block of rare fields needs none made for it.
void Item::setFileName(const std::optional<QString>& name)
{
    if (name || m_rare)
        rare().fileName = name;
    changed();
}

void Item::setFileSize(qint64 size)
{
    if (size != 0 || m_rare)
        rare().fileSize = size;
    changed();
}

void Item::setFileData(BlobPtr data)
{
    if (data || m_rare)
        rare().fileData = std::move(data);
    changed();
}

void Item::setPinned(bool pinned)
{
    m_pinned = pinned;
    changed();
}

void Item::setRichText(const std::optional<QByteArray>& rtf)
{
    if (rtf || m_rare)
        rare().richText = rtf;
    changed();
}

void Item::setTagsRaw(const QString& tags)
{
    m_tagsRaw = tags;
    changed();
}

void Item::setCreatedAt(Timestamp t)
{
    m_createdAt = t;
    changed();
}

void Item::setLastUsedAt(Timestamp t)
{
    m_lastUsedAt = t;
    changed();
}

void Item::setId(const QUuid& id)
{
    m_id = id;
    changed();
}

ItemKind Item::kind() const
{
    // An unknown kind reads as text.
    return m_kindCode < kAllItemKinds.size() ? kAllItemKinds[m_kindCode] : ItemKind::text;
}

QString Item::firstLine() const
{
    // splitLines(...).first() without splitting a long text whole.
    const QString text = content();
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i <= n; ++i) {
        if (i == n || isLineBreak(text.at(i).unicode())) {
            if (i > start)
                return text.mid(start, i - start);
            start = i + 1;
        }
    }
    return QString();
}

QString Item::displayTitle() const
{
    if (!m_title.isEmpty())
        return m_title;
    // With no title, a file name is shown; otherwise there is a fallback for each kind: a note's
    // first line or "Empty note", a list's first entry or "Empty list", else the first line.
    if (const std::optional<QString>& name = storedFileName())
        return ItemText::readableFileName(*name);
    switch (kind()) {
    case ItemKind::note: {
        const QString line = firstLine();
        return line.isEmpty() ? QStringLiteral("Empty note") : line;
    }
    case ItemKind::list: {
        const QList<ChecklistEntry> entries = checklist();
        return entries.isEmpty() ? QStringLiteral("Empty list") : entries.first().text;
    }
    case ItemKind::file:
    case ItemKind::text:
    case ItemKind::link: return firstLine();
    }
    return firstLine();
}

QString Item::subtitle() const
{
    switch (kind()) {
    case ItemKind::text:
        if (m_title.isEmpty())
            return QStringLiteral("Text");
        // A titled text shows its content after the separator, with only line feeds turned into
        // spaces.
        return QStringLiteral("Text") + kSeparator + content().replace(u'\n', u' ');
    case ItemKind::link: return QStringLiteral("Link") + kSeparator + shortURL(content());
    case ItemKind::note: {
        const QString line = firstLine();
        if (m_title.isEmpty() || line.isEmpty())
            return QStringLiteral("Note");
        return QStringLiteral("Note") + kSeparator + line;
    }
    case ItemKind::list: {
        const QList<ChecklistEntry> entries = checklist();
        if (entries.isEmpty())
            return QStringLiteral("List");
        const auto done = std::count_if(entries.begin(), entries.end(), [](const ChecklistEntry& e) { return e.done; });
        return QStringLiteral("List") + kSeparator + QString::number(done) + QStringLiteral(" of ")
               + QString::number(entries.size()) + QStringLiteral(" done");
    }
    case ItemKind::file: {
        QString extension;
        if (const std::optional<QString>& fileName = storedFileName()) {
            // The extension comes from the last path part and needs a dot that is neither first
            // nor last: "a.tar.gz" gives "GZ", while ".profile" and "name." give none.
            const QString name = fileName->section(u'/', -1);
            const qsizetype dot = name.lastIndexOf(u'.');
            if (dot > 0 && dot < name.size() - 1)
                extension = name.mid(dot + 1).toUpper();
        }
        const QString size = ItemText::byteCount(fileSize());
        return extension.isEmpty() ? size : extension + kSeparator + size;
    }
    }
    return QString();
}

QList<ChecklistEntry> Item::checklist() const
{
    if (kind() != ItemKind::list)
        return {};
    return Checklist::parse(content());
}

QStringList Item::tags() const { return parseTags(m_tagsRaw); }

std::unique_ptr<QTextDocument> Item::attributedText() const
{
    // Stored RTF is used when it reads. Otherwise the item gets a plain-text document in the
    // system font at 14 points.
    if (m_rare && m_rare->richText) {
        if (auto doc = RichText::readRtf(*m_rare->richText))
            return doc;
    }
    auto doc = std::make_unique<QTextDocument>();
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(14);
    doc->setDefaultFont(font);
    doc->setPlainText(content());
    return doc;
}

namespace {

QString searchBodyOf(ItemKind kind, const QString& content)
{
    // A list is searched by its entries' texts, without the "- [ ] " markers.
    if (kind != ItemKind::list)
        return content;
    QStringList texts;
    for (const ChecklistEntry& entry : Checklist::parse(content))
        texts.append(entry.text);
    return texts.join(u'\n');
}

// Title, tags, body and file name, each folded, joined by NUL; Latin-1 bytes when every character
// fits (half the memory to build and to scan), else UTF-16. Pure, so any thread may fold.
struct Folded
{
    QByteArray latin1;
    QString text; // null when latin1 holds it
};

Folded fold(const QString& title, const QString& tagsRaw, const QString& body, const QString* fileName,
            TextRoom* room = nullptr)
{
    const QString* fields[] = {&title, &tagsRaw, &body, fileName};
    // The common case, all Latin-1: fold by table straight into the stored bytes, no copies.
    qsizetype total = 0;
    bool latin1 = true;
    for (const QString* field : fields) {
        if (field) {
            total += field->size() + 1;
            latin1 = latin1 && QtPrivate::isLatin1(QStringView(*field));
        }
    }
    Folded folded;
    if (latin1) {
        const auto& lower = latin1Lower();
        // Short texts go into the shared TextRoom when it has space. The QByteArray then only
        // points at that memory, so the room must outlive this item's folded text.
        char* roomy = room && total < Item::kOwnTextBlock ? room->take(size_t(total)) : nullptr;
        // `total` counts a NUL after each field, and the last one is written just past the array's
        // length. Example: "Ab", "" and "x" give total 6 and the 5 bytes "ab\0\0x", followed by a
        // NUL.
        QByteArray bytes = roomy ? QByteArray::fromRawData(roomy, total - 1) : QByteArray(total - 1, Qt::Uninitialized);
        char* out = roomy ? roomy : bytes.data();
        bool first = true;
        for (const QString* field : fields) {
            if (!field)
                continue;
            if (!first)
                *out++ = '\0';
            first = false;
            const char16_t* p = reinterpret_cast<const char16_t*>(field->utf16());
            for (qsizetype i = 0, n = field->size(); i < n; ++i)
                *out++ = char(lower[p[i]]);
        }
        *out = '\0';
        folded.latin1 = std::move(bytes);
        return folded;
    }
    // NUL never reaches a query that we search with this text, so no match spans two fields.
    QString joined = ItemText::searchFold(title);
    joined += QChar(0);
    joined += ItemText::searchFold(tagsRaw);
    joined += QChar(0);
    joined += ItemText::searchFold(body);
    if (fileName) {
        joined += QChar(0);
        joined += ItemText::searchFold(*fileName);
    }
    // Folding can bring text that isn't Latin-1 into Latin-1, so the result is checked again and
    // kept as bytes when it fits.
    if (QtPrivate::isLatin1(QStringView(joined))) {
        folded.latin1 = joined.toLatin1();
    } else {
        joined.squeeze();
        folded.text = std::move(joined);
    }
    return folded;
}

} // namespace

QString Item::searchBody() const { return searchBodyOf(kind(), content()); }

// Like buildSearchText(), but into the room. After compacting, short capital data is moved into
// the room too, with the same lifetime rule.
void Item::foldInto(TextRoom& room)
{
    const std::optional<QString>& fileName = storedFileName();
    Folded folded = fold(m_title, m_tagsRaw, searchBody(), fileName ? &*fileName : nullptr, &room);
    m_searchLatin1 = std::move(folded.latin1);
    m_searchText = std::move(folded.text);
    m_searchValid = true;
    compactContent();
    if (!m_capitals.isEmpty() && m_capitals.size() < kOwnTextBlock) {
        if (char* at = room.take(size_t(m_capitals.size()))) {
            std::memcpy(at, m_capitals.constData(), size_t(m_capitals.size()));
            m_capitals = QByteArray::fromRawData(at, m_capitals.size());
        }
    }
}

// Called lazily from const readers, so the cache fields it writes are mutable. No TextRoom is used
// here, so the bytes own their memory.
void Item::buildSearchText() const
{
    const std::optional<QString>& fileName = storedFileName();
    Folded folded = fold(m_title, m_tagsRaw, searchBody(), fileName ? &*fileName : nullptr);
    m_searchLatin1 = std::move(folded.latin1);
    m_searchText = std::move(folded.text);
    m_searchValid = true;
}

Item::SearchText Item::foldedSearchText() const
{
    if (!m_searchValid)
        buildSearchText();
    return {m_searchLatin1, m_searchText};
}

bool Item::matches(const QString& query) const
{
    // An empty query matches nothing.
    if (query.isEmpty())
        return false;
    // Callers fold the query once and search many items; keep the matchers for the last query.
    struct Prepared
    {
        QString query;
        QString folded;
        std::optional<TextFinder> finder; // over `folded`
        bool hasNul = false;
    };
    // Thread-local, so each thread keeps its own last query without locking.
    thread_local Prepared p;
    // Same data as last time means same text: our copy keeps that data alive and unchanged.
    const bool same = query.constData() == p.query.constData() && query.size() == p.query.size();
    // Rebuilt only when the text differs; the pointer check skips the string compare when the same
    // shared data comes again.
    if (!same && query != p.query) {
        p.finder.reset();
        p.query = query;
        // The query is composed here but not lower-cased, so it must arrive already folded.
        p.folded = query.normalized(QString::NormalizationForm_C);
        p.hasNul = p.folded.contains(QChar(0));
        if (!p.folded.isEmpty())
            p.finder.emplace(QStringView(p.folded));
    }
    // A query that composes to empty has no finder and matches nothing.
    if (!p.finder)
        return false;
    // A query holding NUL could match across the joined fields, so each field is folded and
    // searched on its own instead.
    if (p.hasNul) {
        const auto has = [](const QString& field) { return ItemText::searchFold(field).contains(p.folded); };
        const std::optional<QString>& fileName = storedFileName();
        return has(m_title) || has(m_tagsRaw) || has(searchBody()) || (fileName && has(*fileName));
    }
    if (!m_searchValid)
        buildSearchText();
    // The Latin-1 bytes are searched as a Latin-1 view, with no widening.
    if (m_searchText.isNull())
        return p.finder->in(QLatin1StringView(m_searchLatin1.constData(), m_searchLatin1.size()));
    return p.finder->in(QStringView(m_searchText));
}

QStringList Item::parseTags(const QString& text)
{
    QStringList result;
    QSet<QString> seen;
    // Tags are split at commas and trimmed, and duplicates are dropped regardless of case, keeping
    // the first spelling: "Work, work, Home" gives ["Work", "Home"].
    for (const QString& piece : text.split(u',', Qt::SkipEmptyParts)) {
        const QString tag = ItemText::trimWhitespace(piece);
        if (tag.isEmpty())
            continue;
        const QString key = tag.toLower();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        result.append(tag);
    }
    return result;
}

namespace {

// The host part of "scheme://user@host:port/…" exactly as written, or empty.
QString writtenHost(const QString& address)
{
    const qsizetype start = address.indexOf(QStringLiteral("://"));
    if (start < 0)
        return QString();
    QStringView authority = QStringView(address).mid(start + 3);
    const auto end = std::find_if(authority.begin(), authority.end(),
                                  [](QChar c) { return c == u'/' || c == u'?' || c == u'#'; });
    authority = authority.left(end - authority.begin());
    const qsizetype at = authority.lastIndexOf(u'@');
    if (at >= 0)
        authority = authority.mid(at + 1);
    if (authority.startsWith(u'['))
        return QString();
    const qsizetype colon = authority.indexOf(u':');
    if (colon >= 0)
        authority = authority.left(colon);
    return authority.toString();
}

} // namespace

QString Item::shortURL(const QString& address)
{
    const QUrl url(address);
    // An invalid address, or one without a host, is shown as it was given.
    if (!url.isValid())
        return address;
    QString host = url.host(QUrl::FullyEncoded);
    if (host.isEmpty())
        return address;
    // QUrl lower-cases the host; show it as it was written where the text holds it.
    const QString written = writtenHost(address);
    if (written.compare(host, Qt::CaseInsensitive) == 0)
        host = written;
    if (host.startsWith(QStringLiteral("www.")))
        host.remove(0, 4);
    const QString path = url.path(QUrl::FullyEncoded);
    QString result = host;
    if (path != QStringLiteral("/"))
        result += path;
    while (result.endsWith(u'/'))
        result.chop(1);
    return result;
}
