/*
 * Edits a draft's checklist by entry id and keeps the shared, possibly deferred rich text. A
 * DraftRichText state holds either a made document or a maker. The first get() runs the maker and
 * keeps its result for every copy that shares that state.
 */
#include "popup/model/item_draft.h"

#include <QTextDocument>

QUuid ItemDraft::addEntry(const std::optional<QUuid>& after)
{
    ChecklistEntry entry;
    const QUuid id = entry.id;
    // Defaulting to end() means an unknown `after` appends, just as an absent one does.
    auto position = checklist.end();
    if (after) {
        auto found = std::find_if(checklist.begin(), checklist.end(),
                                  [&](const ChecklistEntry& e) { return e.id == *after; });
        if (found != checklist.end())
            position = found + 1;
    }
    checklist.insert(position, std::move(entry));
    return id;
}

void ItemDraft::removeEntry(const QUuid& id)
{
    checklist.removeIf([&](const ChecklistEntry& e) { return e.id == id; });
}

std::shared_ptr<const QTextDocument> snapshotRichText(const QTextDocument* document)
{
    if (!document)
        return nullptr;
    return std::shared_ptr<const QTextDocument>(document->clone());
}

DraftRichText::DraftRichText(std::shared_ptr<const QTextDocument> document)
{
    if (document)
        m_state = std::make_shared<State>(State{{}, std::move(document)});
}

DraftRichText DraftRichText::later(Maker make)
{
    DraftRichText value;
    value.m_state = std::make_shared<State>(State{std::move(make), nullptr});
    return value;
}

const QTextDocument* DraftRichText::get() const
{
    if (!m_state)
        return nullptr;
    if (!m_state->document && m_state->make) {
        std::unique_ptr<QTextDocument> made = m_state->make();
        // A maker that returns null still yields an empty document rather than null. The maker is
        // then dropped, so it runs at most once through get().
        m_state->document = made ? std::shared_ptr<const QTextDocument>(std::move(made))
                                 : std::make_shared<const QTextDocument>();
        m_state->make = nullptr;
    }
    return m_state->document.get();
}

std::unique_ptr<QTextDocument> DraftRichText::makeCopy() const
{
    if (!m_state)
        return nullptr;
    // While nothing is made yet, a fresh document from the maker is handed out and not kept, so
    // the shared state is left as it was. Otherwise the made document is cloned.
    if (!m_state->document && m_state->make) {
        if (std::unique_ptr<QTextDocument> made = m_state->make())
            return made;
        return std::make_unique<QTextDocument>();
    }
    return std::unique_ptr<QTextDocument>(m_state->document->clone());
}
