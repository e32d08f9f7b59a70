#pragma once

#include <optional>
#include <vector>

#include <QDate>
#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include "library/item.h"

// One chip of the Library window: everything, pinned items, a kind group or a tag.
class LibraryFilter final
{
public:
    enum class Case { all, pinned, kind, tag };

    static LibraryFilter all() { return LibraryFilter(Case::all); }
    static LibraryFilter pinned() { return LibraryFilter(Case::pinned); }
    static LibraryFilter kind(ItemFilter filter);
    static LibraryFilter tag(const QString& tag);

    Case filterCase() const { return m_case; }
    ItemFilter kindFilter() const { return m_kind; }
    QString tagName() const { return m_tag; }

    // The chip's text: "All", "Pinned", "Files" …, "#work".
    QString title() const;
    bool admits(const Item& item) const;

    // Tag payloads compare exactly, case included.
    bool operator==(const LibraryFilter& other) const;

private:
    explicit LibraryFilter(Case c) : m_case(c) {}

    Case m_case = Case::all;
    ItemFilter m_kind = ItemFilter::all;
    QString m_tag;
};

size_t qHash(const LibraryFilter& filter, size_t seed = 0);

// Rules of the Library window that need no widgets.
namespace LibraryRules {

// all, pinned, files, text, links, notes, then one chip per tag in the given order.
QList<LibraryFilter> chipList(const QStringList& allTags);

// The search text as Item::matches wants it: spaces and tabs trimmed (not line breaks), folded.
QString searchQuery(const QString& search);

// Grid columns for a grid width: cards of 224 with 14 between, 20 of margin each side.
int columnCount(double gridWidth);
double detailWidth(double areaWidth);
double gridWidth(double areaWidth, bool hasSelection);

// The selection after a click on the card `id`; `commandHeld` toggles that card.
QSet<QUuid> tap(const QSet<QUuid>& selection, const QUuid& id, bool commandHeld);

// "New text", "New list" …
QString newItemTitle(ItemKind kind);
// A new list starts with one open entry; the other kinds start empty.
QString newItemContent(ItemKind kind);

// The extension after the last dot of a file name; empty for "README", ".profile" and "name.".
QString pathExtension(const QString& fileName);
// A chosen file's name without its last extension: report.pdf → report, archive.tar.gz → archive.tar.
QString importTitle(const QUrl& file);

// Empty-state and bulk-panel texts.
QString emptyStateText(const QString& search);
QString selectedCountText(qsizetype count);
QString deleteButtonText(qsizetype count);
QString bulkHint();
QString deleteActionName(qsizetype deletedCount);

} // namespace LibraryRules

// Rules of the card and the detail editor.
namespace CardRules {

// JPEG for photo.jpeg, FILE for a file without a usable extension, else the kind's word.
QString kindLabel(const Item& item);
// A text or note preview: tabs as spaces, "Empty" for no content.
QString previewText(const QString& content);
// The first entries shown on a list card.
QList<ChecklistEntry> previewEntries(const Item& item);
inline constexpr int kPreviewEntries = 4;

} // namespace CardRules

namespace DetailRules {

// Blank: nothing left once spaces and tabs are trimmed; line breaks count as content.
bool isBlank(const QString& text);
QString titleWarning(const QString& lastTitle);
// The stored form of a tags field: the tags it names, joined by bare commas.
QString normalizedTags(const QString& text);
// The tags field's first text: the item's tags joined by ", ".
QString tagsFieldText(const Item& item);

// Copy button title and status line for the current message.
QString copyButtonTitle(const std::optional<QString>& message);
QString statusText(const std::optional<QString>& message, Timestamp createdAt,
                   const QLocale& locale = QLocale());
bool statusIsError(const std::optional<QString>& message);
// An abbreviated date without time in the locale's order ("Mar 4, 2025" in en_US).
QString abbreviatedDate(const QDate& date, const QLocale& locale);

bool showsCopy(ItemKind kind);
bool showsOpen(ItemKind kind);
bool showsReplace(ItemKind kind);

inline const QString kCopied = QStringLiteral("Copied");
inline const QString kCouldNotCopy = QStringLiteral("Couldn't copy");

} // namespace DetailRules
