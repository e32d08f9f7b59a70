#include "library_window/model/item_detail_model.h"

#include <QTextDocument>

#include "library/item_actions.h"
#include "richtext/rich_text.h"
#include "library_window/model/library_rules.h"
#include "platform/pasteboard.h"

ItemDetailModel::ItemDetailModel(ItemPtr item, Library& library, QObject* parent)
    : QObject(parent)
    , m_item(std::move(item))
    , m_library(&library)
    , m_richText(std::make_shared<QTextDocument>())
    , m_seenTitle(m_item->title())
    , m_seenContent(m_item->content())
    , m_seenPinned(m_item->isPinned())
{
    const QUuid id = m_item->id();
    connect(&library, &Library::itemChanged, this, [this, id](const QUuid& changed) {
        if (changed == id)
            watch();
    });
}

ItemDetailModel::~ItemDetailModel() = default;

void ItemDetailModel::appear()
{
    m_lastTitle = m_item->title();
    Q_EMIT lastTitleChanged();
    setTagsText(DetailRules::tagsFieldText(*m_item));
    setEntries(m_item->checklist());
    // Equal to the item's own text by construction, so no rule runs for it.
    if (auto text = m_item->attributedText())
        m_richText = std::move(text);
}

void ItemDetailModel::depart()
{
    if (m_departed)
        return;
    restoreBlankTitle();
    m_departed = true;
    if (m_library)
        disconnect(m_library, nullptr, this, nullptr);
}

void ItemDetailModel::restoreBlankTitle()
{
    if (m_departed || !m_library || m_item->isDeleted())
        return;
    m_suspended = true;
    if (DetailRules::isBlank(m_item->title()))
        m_item->setTitle(m_lastTitle);
    m_seenTitle = m_item->title();
    m_seenContent = m_item->content();
    m_seenPinned = m_item->isPinned();
    m_suspended = false;
    commit();
    Q_EMIT itemFieldsChanged();
}

void ItemDetailModel::setTitle(const QString& title)
{
    m_item->setTitle(title);
    watch();
}

void ItemDetailModel::setContent(const QString& content)
{
    m_item->setContent(content);
    watch();
}

void ItemDetailModel::togglePin()
{
    m_item->setPinned(!m_item->isPinned());
    watch();
}

void ItemDetailModel::setTagsText(const QString& text)
{
    if (text == m_tagsText)
        return;
    m_tagsText = text;
    if (m_departed)
        return;
    m_item->setTagsRaw(DetailRules::normalizedTags(text));
    commit();
}

void ItemDetailModel::setRichText(const QTextDocument& text)
{
    // Equal means equal characters and equal stored formatting; colours never count. The RTF is
    // written once here and serves the comparisons and the item alike.
    std::pair<QString, std::optional<QByteArray>> value{text.toPlainText(), RichText::rtf(text)};
    if (m_seenRichText ? *m_seenRichText == value : sameAsItem(value))
        return;
    m_seenRichText = value;
    // The editor's own document is the working copy already; another value is kept as a copy.
    if (&text != m_richText.get())
        m_richText.reset(text.clone());
    if (m_departed || m_item->kind() != ItemKind::text || sameAsItem(value))
        return;
    // Content and rich text are written together; the content rule then saves once more.
    m_suspended = true;
    m_item->setContent(value.first);
    m_item->setRichText(value.second);
    m_suspended = false;
    commit();
    watch();
}

bool ItemDetailModel::sameAsItem(const std::pair<QString, std::optional<QByteArray>>& value) const
{
    // The item's stored RTF is what this writes for an equal text, unless it came from elsewhere
    // (a pasted RTF): then an equal text writes it again, in this program's own form.
    const std::optional<QByteArray> stored = m_item->richText();
    if (!stored)
        return false;
    return value.second == stored && value.first == m_item->content();
}

void ItemDetailModel::setEntries(const QList<ChecklistEntry>& entries)
{
    if (entries == m_entries)
        return;
    m_entries = entries;
    Q_EMIT entriesChanged();
    if (m_departed)
        return;
    // No save of its own: the content rule saves when the list text changed.
    m_item->setContent(Checklist::serialize(m_entries));
    watch();
}

void ItemDetailModel::addEntry()
{
    QList<ChecklistEntry> next = m_entries;
    next.append(ChecklistEntry{});
    setEntries(next);
}

void ItemDetailModel::removeEntry(const QUuid& id)
{
    QList<ChecklistEntry> next = m_entries;
    next.removeIf([&id](const ChecklistEntry& e) { return e.id == id; });
    setEntries(next);
}

void ItemDetailModel::setEntryText(const QUuid& id, const QString& text)
{
    QList<ChecklistEntry> next = m_entries;
    for (ChecklistEntry& e : next) {
        if (e.id == id)
            e.text = text;
    }
    setEntries(next);
}

void ItemDetailModel::toggleEntryDone(const QUuid& id)
{
    QList<ChecklistEntry> next = m_entries;
    for (ChecklistEntry& e : next) {
        if (e.id == id)
            e.done = !e.done;
    }
    setEntries(next);
}

void ItemDetailModel::copy()
{
    copy(Pasteboard::general());
}

void ItemDetailModel::copy(Pasteboard& pasteboard)
{
    if (!m_library)
        return;
    const bool copied = ItemActions::copy(*m_item, *m_library, pasteboard);
    setMessage(copied ? DetailRules::kCopied : DetailRules::kCouldNotCopy);
}

void ItemDetailModel::open()
{
    if (m_library)
        ItemActions::open(*m_item, *m_library);
}

void ItemDetailModel::replaceFile(const QUrl& file)
{
    if (!m_library)
        return;
    try {
        m_library->update(*m_item, m_item->title(), m_item->content(), file);
        setMessage(std::nullopt);
    } catch (const LibraryError& error) {
        setMessage(error.description());
    }
    watch();
}

bool ItemDetailModel::isTitleBlank() const
{
    return DetailRules::isBlank(m_item->title());
}

QString ItemDetailModel::titleWarning() const
{
    return DetailRules::titleWarning(m_lastTitle);
}

QString ItemDetailModel::copyButtonTitle() const
{
    return DetailRules::copyButtonTitle(m_message);
}

QString ItemDetailModel::statusText() const
{
    return DetailRules::statusText(m_message, m_item->createdAt());
}

bool ItemDetailModel::statusIsError() const
{
    return DetailRules::statusIsError(m_message);
}

void ItemDetailModel::watch()
{
    if (m_suspended || m_departed)
        return;
    bool changed = false;
    // Each seen value is updated before its rule runs: a save may report the item again.
    if (m_item->title() != m_seenTitle) {
        m_seenTitle = m_item->title();
        changed = true;
        if (!DetailRules::isBlank(m_seenTitle)) {
            m_lastTitle = m_seenTitle;
            Q_EMIT lastTitleChanged();
        }
        commit();
    }
    if (m_item->content() != m_seenContent) {
        m_seenContent = m_item->content();
        changed = true;
        commit();
    }
    if (m_item->isPinned() != m_seenPinned) {
        m_seenPinned = m_item->isPinned();
        changed = true;
        commit();
    }
    if (changed)
        Q_EMIT itemFieldsChanged();
}

void ItemDetailModel::setMessage(const std::optional<QString>& message)
{
    if (m_message == message)
        return;
    m_message = message;
    Q_EMIT messageChanged();
}

void ItemDetailModel::commit()
{
    if (m_library && !m_item->isDeleted())
        m_library->commitChanges();
}
