#include "popup/model/item_draft.h"

#include <QTextDocument>

QUuid ItemDraft::addEntry(const std::optional<QUuid>& after)
{
    ChecklistEntry entry;
    const QUuid id = entry.id;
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
