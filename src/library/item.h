#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include "platform/clock.h"

class Item;
class Library;
class QTextDocument;
class TextRoom;
using ItemPtr = std::shared_ptr<Item>;

enum class ItemKind { file, text, link, note, list };
inline constexpr std::array<ItemKind, 5> kAllItemKinds{ItemKind::file, ItemKind::text, ItemKind::link,
                                                        ItemKind::note, ItemKind::list};
QString rawValue(ItemKind kind);                             // "file", "text", …
QString title(ItemKind kind);                                // "File", "Text", …
std::optional<ItemKind> itemKindFromRaw(const QString& raw); // none for an unknown name

enum class ItemFilter { all, files, text, links, notes };
inline constexpr std::array<ItemFilter, 5> kAllItemFilters{ItemFilter::all, ItemFilter::files, ItemFilter::text,
                                                            ItemFilter::links, ItemFilter::notes};
QString id(ItemFilter filter);    // the raw value: "all", "files", …
QString title(ItemFilter filter); // "All", "Files", …
bool includes(ItemFilter filter, ItemKind kind);

struct ChecklistEntry
{
    QUuid id = QUuid::createUuid();
    QString text;
    bool done = false;

    bool operator==(const ChecklistEntry&) const = default;
};

namespace Checklist {
QList<ChecklistEntry> parse(const QString& text);
QString serialize(const QList<ChecklistEntry>& entries);
} // namespace Checklist

// A file's stored bytes: a file beside the store, never held in memory.
struct Blob
{
    QString path;  // absolute path of the blob file
    qint64 size = 0;
};
using BlobPtr = std::shared_ptr<const Blob>;

// Text helpers shared by the model and its callers.
namespace ItemText {
// Splits at LF, VT, FF, CR, CR LF, NEL, U+2028 and U+2029; empty pieces dropped, pieces untrimmed.
QStringList splitLines(const QString& text);
// Trims spaces, tabs and the other Unicode space separators (never line breaks).
QString trimWhitespace(const QString& text);
// Trims whitespace and line breaks.
QString trimWhitespaceAndNewlines(const QString& text);
// Locale-independent Unicode lower-casing, canonically composed (NFC), for the search test.
QString searchFold(const QString& text);
// File-style byte count in decimal units: "Zero KB"/"12 bytes"/"1 KB"/"1.5 MB"…
QString byteCount(qint64 bytes);
// A stored file name as the person sees it: bytes that were not UTF-8 (kept in the name as
// U+DC80..U+DCFF, see FileIO::decodeName) show as U+FFFD.
inline QString readableFileName(QString name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < name.size() && QChar::isLowSurrogate(name.at(i + 1).unicode()))
            ++i;
        else if (c >= 0xDC80 && c <= 0xDCFF)
            name[i] = QChar(QChar::ReplacementCharacter);
    }
    return name;
}
} // namespace ItemText

// One kept thing. Items are made by the Library and shared as ItemPtr; the object stays valid
// (and reports isDeleted()) after the Library deletes it.
class Item final
{
public:
    // The values as they are stored, for the store and for restoring snapshots.
    struct Stored
    {
        QUuid id;
        QString kindRaw;
        QString title;
        QString content;
        std::optional<QString> fileName;
        qint64 fileSize = 0;
        BlobPtr fileData;  // null: absent
        bool isPinned = false;
        std::optional<QByteArray> richText;
        QString tagsRaw;
        Timestamp createdAt = 0;
        Timestamp lastUsedAt = 0;
    };

    // A fresh item: new id, both dates read from Clock::current().
    Item(ItemKind kind, const QString& title, const QString& content);
    explicit Item(Stored values);

    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    // Stored fields. Every setter notifies the owning library, also when the value is unchanged.
    QUuid id() const { return m_id; }
    QString kindRaw() const;
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QString content() const;
    void setContent(const QString& content);
    // Readable (ItemText::readableFileName); storedFileName() keeps the name's bytes.
    std::optional<QString> fileName() const
    {
        const std::optional<QString>& name = storedFileName();
        return name ? std::optional<QString>(ItemText::readableFileName(*name)) : std::nullopt;
    }
    const std::optional<QString>& storedFileName() const;
    void setFileName(const std::optional<QString>& name);
    qint64 fileSize() const { return m_rare ? m_rare->fileSize : 0; }
    void setFileSize(qint64 size);
    BlobPtr fileData() const { return m_rare ? m_rare->fileData : nullptr; }
    void setFileData(BlobPtr data);
    bool isPinned() const { return m_pinned; }
    void setPinned(bool pinned);
    std::optional<QByteArray> richText() const { return m_rare ? m_rare->richText : std::nullopt; }
    void setRichText(const std::optional<QByteArray>& rtf);
    QString tagsRaw() const { return m_tagsRaw; }
    void setTagsRaw(const QString& tags);
    Timestamp createdAt() const { return m_createdAt; }
    void setCreatedAt(Timestamp t);
    Timestamp lastUsedAt() const { return m_lastUsedAt; }
    void setLastUsedAt(Timestamp t);
    void setId(const QUuid& id);  // restore only

    Stored stored() const;

    // Derived texts; computed on every read (the folded search text is kept until the next write).
    ItemKind kind() const;
    QString displayTitle() const;
    QString subtitle() const;
    QList<ChecklistEntry> checklist() const;
    QStringList tags() const;
    // The formatted text of a text item: the stored RTF, else content in the 14-point system font.
    std::unique_ptr<QTextDocument> attributedText() const;
    // `query` must already be trimmed and lower-cased (see ItemText::searchFold); empty matches nothing.
    bool matches(const QString& query) const;
    // What matches() searches: title, tags, body and file name, each folded as searchFold does,
    // joined by NUL. In `latin1` when every character fits (then `text` is null), else in `text`.
    // Shares the item's copy, which a later write replaces and never changes.
    struct SearchText
    {
        QByteArray latin1;
        QString text;
    };
    SearchText foldedSearchText() const;
    // Folded texts this long keep a block of their own rather than a place shared with others.
    static constexpr qsizetype kOwnTextBlock = 64 * 1024;

    static QStringList parseTags(const QString& text);
    static QString shortURL(const QString& address);

    // Set while the item is in a library; cleared by delete.
    bool isDeleted() const { return m_deleted; }

private:
    friend class Library;
    // Fields most items leave at their defaults, kept apart so the many small items stay small.
    struct Rare
    {
        std::optional<QString> fileName;
        qint64 fileSize = 0;
        BlobPtr fileData;
        std::optional<QByteArray> richText;
        QString kindRaw; // a stored kind name that is none of the five
    };
    Rare& rare();
    // Takes every stored value (construction and restore); a compact content goes first.
    void assign(Stored values);
    QString firstLine() const;
    QString searchBody() const;
    void buildSearchText() const;
    // Folds into `room` (opening a store), then keeps the content compact where it can.
    void foldInto(TextRoom& room);
    // Keeps the content only inside the folded search text when that can give it back exactly
    // (all Latin-1, body equal to content): one byte per character instead of two plus a copy.
    void compactContent();
    void expandContent();
    void dropSearchText() const;
    void changed();

    QUuid m_id;
    QString m_title;
    QString m_content; // null while compact
    QString m_tagsRaw;
    Timestamp m_createdAt = 0;
    Timestamp m_lastUsedAt = 0;
    // lastUsedAt at which the library last placed this item in its order.
    Timestamp m_sortKey = 0;
    Library* m_library = nullptr;
    std::unique_ptr<Rare> m_rare; // null: every rare field at its default
    // Folded title, tags, body and file name joined by NUL, rebuilt after any write; kept as
    // Latin-1 bytes when every character fits (half the memory to build and to scan).
    mutable QString m_searchText;
    mutable QByteArray m_searchLatin1;
    // While compact: the places (as LEB128 gaps) of the content's characters that folding
    // lower-cased, and where the content lies in m_searchLatin1.
    QByteArray m_capitals;
    qint32 m_bodyStart = -1;
    qint32 m_bodySize = 0;
    // 0…4: the kinds in kAllItemKinds order; kOtherKind: the name is in m_rare.
    quint8 m_kindCode = 1;
    bool m_pinned = false;
    bool m_deleted = false;
    mutable bool m_searchValid = false;
    static constexpr quint8 kOtherKind = 5;
};

