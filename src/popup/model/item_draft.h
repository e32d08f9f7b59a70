#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include "library/item.h"

class QTextDocument;

// The item being added or edited in the popup. A plain value: copies are independent.
struct ItemDraft
{
    std::optional<QUuid> editingID;          // absent for a new item
    ItemKind kind = ItemKind::text;
    QString title;                           // as typed
    QString content;                         // text, address, note body, or text typed before List
    std::optional<QUrl> fileURL;             // a newly chosen, dropped or downloaded file
    std::optional<QString> existingFileName; // stored file name of the edited file item
    std::optional<QString> error;            // the form's error line
    QList<ChecklistEntry> checklist;         // a list's entries
    // Rich form of a text item's content. Shared and never modified in place, so copying a draft
    // stays cheap and copies stay independent: to change it, assign a new document.
    std::shared_ptr<const QTextDocument> richText;

    // Inserts a fresh entry right after the first entry with `after`, or at the end when `after`
    // is absent or unknown; returns the new entry's id.
    QUuid addEntry(const std::optional<QUuid>& after);
    // Removes every entry with `id`.
    void removeEntry(const QUuid& id);
};

// A deep copy of `document` to keep in a draft (null stays null).
std::shared_ptr<const QTextDocument> snapshotRichText(const QTextDocument* document);
