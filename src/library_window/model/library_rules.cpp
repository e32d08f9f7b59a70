/*
 * Widget-free rules of the Library window, its cards and the detail editor. LibraryFilter is a
 * small value type whose case selects which payload counts, in matching, equality and hashing
 * alike. The free functions compute grid and panel geometry, the selection after a click, new-item
 * and import texts, card labels and status strings from the values their callers pass in; none
 * keeps state between calls.
 */
#include "library_window/model/library_rules.h"

#include <algorithm>
#include <cmath>

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

#include "library/item_search.h"

LibraryFilter LibraryFilter::kind(ItemFilter filter)
{
    // Only the payload for this case is set; the other keeps its default.
    LibraryFilter f(Case::kind);
    f.m_kind = filter;
    return f;
}

LibraryFilter LibraryFilter::tag(const QString& tag)
{
    LibraryFilter f(Case::tag);
    f.m_tag = tag;
    return f;
}

QString LibraryFilter::title() const
{
    switch (m_case) {
    case Case::all:
        return QStringLiteral("All");
    case Case::pinned:
        return QStringLiteral("Pinned");
    case Case::kind:
        // The global title overload for ItemFilter, not this member.
        return ::title(m_kind);
    case Case::tag:
        return QStringLiteral("#") + m_tag;
    }
    return {};
}

bool LibraryFilter::admits(const Item& item) const
{
    switch (m_case) {
    case Case::all:
        return true;
    case Case::pinned:
        return item.isPinned();
    case Case::kind:
        return includes(m_kind, item.kind());
    case Case::tag: {
        // Cheap reject first: a tag can only match when its text occurs in the raw field.
        if (!item.tagsRaw().contains(m_tag, Qt::CaseInsensitive))
            return false;
        // Then an exact case-insensitive match against the parsed tags, so a tag "work" passes the
        // substring test on "homework" but fails here.
        const QStringList tags = item.tags();
        return std::any_of(tags.begin(), tags.end(), [this](const QString& t) {
            return t.compare(m_tag, Qt::CaseInsensitive) == 0;
        });
    }
    }
    // Reached only for a case value outside the enum.
    return false;
}

bool LibraryFilter::operator==(const LibraryFilter& other) const
{
    // Payloads of other cases are ignored, so two pinned filters are equal whatever their stale
    // fields hold.
    if (m_case != other.m_case)
        return false;
    if (m_case == Case::kind)
        return m_kind == other.m_kind;
    if (m_case == Case::tag)
        return m_tag == other.m_tag;
    return true;
}

size_t qHash(const LibraryFilter& filter, size_t seed)
{
    // Mixes exactly the fields operator== compares for each case, so equal filters hash equal.
    seed = qHashMulti(seed, static_cast<int>(filter.filterCase()));
    if (filter.filterCase() == LibraryFilter::Case::kind)
        seed = qHashMulti(seed, static_cast<int>(filter.kindFilter()));
    else if (filter.filterCase() == LibraryFilter::Case::tag)
        seed = qHashMulti(seed, filter.tagName());
    return seed;
}

namespace LibraryRules {

QList<LibraryFilter> chipList(const QStringList& allTags)
{
    QList<LibraryFilter> chips{LibraryFilter::all(), LibraryFilter::pinned(),
                               LibraryFilter::kind(ItemFilter::files), LibraryFilter::kind(ItemFilter::text),
                               LibraryFilter::kind(ItemFilter::links), LibraryFilter::kind(ItemFilter::notes)};
    for (const QString& tag : allTags)
        chips.append(LibraryFilter::tag(tag));
    return chips;
}

QString searchQuery(const QString& search)
{
    return ItemSearch::foldedTerm(search);
}

int columnCount(double gridWidth)
{
    // Example: width 700 gives (700 − 40 + 14) / 224 ≈ 3.01, truncated to 3 columns; width 400
    // gives ≈ 1.67, below 2, so 1.
    const double q = (gridWidth - 40.0 + 14.0) / 224.0;
    // Widths no window can have (NaN, huge) still give a usable count.
    if (!std::isfinite(q) || q < 2.0)
        return 1;
    // Capped at 10000 before the cast so a huge finite width cannot overflow int.
    return static_cast<int>(std::min(q, 10000.0));
}

double detailWidth(double areaWidth)
{
    // 40% of the area, clamped to 420…640: area 1000 gives 420, 1200 gives 480, 2000 gives 640.
    return std::min(640.0, std::max(420.0, 0.4 * areaWidth));
}

double gridWidth(double areaWidth, bool hasSelection)
{
    // The detail panel and a 14 gap come off the area: 1200 leaves 1200 − (480 + 14) = 706.
    return hasSelection ? areaWidth - (detailWidth(areaWidth) + 14.0) : areaWidth;
}

QSet<QUuid> tap(const QSet<QUuid>& selection, const QUuid& id, bool commandHeld)
{
    QSet<QUuid> next = selection;
    if (commandHeld) {
        // remove reports false when the id was absent, and then it is added: a toggle.
        if (!next.remove(id))
            next.insert(id);
        return next;
    }
    // A plain click on the only selected card clears the selection; any other plain click selects
    // that card alone.
    if (selection.size() == 1 && selection.contains(id))
        return {};
    return {id};
}

QString newItemTitle(ItemKind kind)
{
    return QStringLiteral("New ") + title(kind).toLower();
}

QString newItemContent(ItemKind kind)
{
    if (kind != ItemKind::list)
        return {};
    ChecklistEntry first;
    first.text = QStringLiteral("First item");
    // The list's content is the serialized form of this one entry.
    return Checklist::serialize({first});
}

QString pathExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // dot is -1 with no dot, 0 for a leading dot, and last for a trailing dot; all give no
    // extension. "a.tar.gz" has its last dot at 5 and yields "gz".
    if (dot <= 0 || dot == fileName.size() - 1)
        return {};
    return fileName.mid(dot + 1);
}

QString importTitle(const QUrl& file)
{
    // Non-local URLs use their path component.
    QString path = file.isLocalFile() ? file.toLocalFile() : file.path();
    // Trailing slashes are trimmed so "/a/b/" names "b" rather than nothing; size > 1 keeps a lone
    // "/".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QString name = QFileInfo(path).fileName();
    const QString ext = pathExtension(name);
    // Drops the extension and its dot: "report.pdf" (10 chars, ext 3) keeps left(6) = "report".
    return ext.isEmpty() ? name : name.left(name.size() - ext.size() - 1);
}

QString emptyStateText(const QString& search)
{
    if (search.isEmpty())
        return QStringLiteral("Nothing here yet");
    return QStringLiteral("No matches for “") + search + QStringLiteral("”");
}

QString selectedCountText(qsizetype count)
{
    return QString::number(count) + QStringLiteral(" items selected");
}

QString deleteButtonText(qsizetype count)
{
    return QStringLiteral("Delete ") + QString::number(count);
}

QString bulkHint()
{
    return QStringLiteral("⌃-click cards to change the selection.");
}

QString deleteActionName(qsizetype deletedCount)
{
    return deletedCount == 1 ? QStringLiteral("Delete Item") : QStringLiteral("Delete Items");
}

} // namespace LibraryRules

namespace CardRules {

QString kindLabel(const Item& item)
{
    // A file item without a name, or whose name has no usable extension, falls back to the kind's
    // word.
    if (item.kind() == ItemKind::file && item.fileName()) {
        const QString ext = LibraryRules::pathExtension(*item.fileName());
        if (!ext.isEmpty())
            return ext.toUpper();
    }
    return title(item.kind()).toUpper();
}

QString previewText(const QString& content)
{
    if (content.isEmpty())
        return QStringLiteral("Empty");
    QString text = content;
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text;
}

QList<ChecklistEntry> previewEntries(const Item& item)
{
    // mid returns fewer entries when the list is shorter than kPreviewEntries.
    return item.checklist().mid(0, kPreviewEntries);
}

} // namespace CardRules

namespace DetailRules {

bool isBlank(const QString& text)
{
    return ItemText::trimWhitespace(text).isEmpty();
}

QString titleWarning(const QString& lastTitle)
{
    return QStringLiteral("A title is required. Leaving it empty keeps “") + lastTitle + QStringLiteral("”.");
}

QString normalizedTags(const QString& text)
{
    return Item::parseTags(text).join(QLatin1Char(','));
}

QString tagsFieldText(const Item& item)
{
    return item.tags().join(QStringLiteral(", "));
}

QString copyButtonTitle(const std::optional<QString>& message)
{
    // Only a message equal to kCopied counts as copied; any other message is an error per
    // statusIsError.
    return message && *message == kCopied ? kCopied : QStringLiteral("Copy");
}

bool statusIsError(const std::optional<QString>& message)
{
    return message && *message != kCopied;
}

QString abbreviatedDate(const QDate& date, const QLocale& locale)
{
    // Qt has no medium date style: take the long one without the weekday and with short months.
    QString format = locale.dateFormat(QLocale::LongFormat);
    // Each pattern also accepts the Arabic comma. Example en_US: "dddd, MMMM d, yyyy" loses "dddd,
    // " and then becomes "MMM d, yyyy".
    static const QRegularExpression weekdayFirst(QStringLiteral("d{4}[,،]?\\s*"));
    static const QRegularExpression weekdayLast(QStringLiteral("[,،]?\\s*d{4}"));
    // Locales that put the weekday after the date lose it, with its separator, from the end
    // instead.
    if (format.startsWith(QStringLiteral("dddd")))
        format.remove(weekdayFirst);
    else
        format.remove(weekdayLast);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return locale.toString(date, format.trimmed());
}

QString statusText(const std::optional<QString>& message, Timestamp createdAt, const QLocale& locale)
{
    // An error message replaces the whole line; no message or kCopied shows the creation date.
    if (statusIsError(message))
        return *message;
    // createdAt is divided by 1000 before being read as milliseconds since the epoch, so it is
    // taken to be microseconds.
    const QDate date = QDateTime::fromMSecsSinceEpoch(createdAt / 1000).toLocalTime().date();
    return QStringLiteral("Saved as you type · added ") + abbreviatedDate(date, locale);
}

bool showsCopy(ItemKind kind)
{
    // Notes and lists get no copy button.
    return kind == ItemKind::file || kind == ItemKind::text || kind == ItemKind::link;
}

bool showsOpen(ItemKind kind)
{
    return kind == ItemKind::file || kind == ItemKind::link;
}

bool showsReplace(ItemKind kind)
{
    return kind == ItemKind::file;
}

} // namespace DetailRules
