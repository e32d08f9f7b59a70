#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include "library/item.h"

class QTextDocument;

// The rich form of a draft's text. Copies share one value, and a value is one of: a document
// kept as it is; a document made when first needed (reading a long stored text takes seconds,
// and the form's editor makes its own); or the document the form's editor shows, which follows
// the person's edits, so that no keystroke copies the whole text.
class DraftRichText
{
public:
    using Maker = std::function<std::unique_ptr<QTextDocument>()>;

    DraftRichText() = default;
    DraftRichText(std::nullptr_t) {}
    DraftRichText(std::shared_ptr<const QTextDocument> document);
    // Made by `make` when first read; each run of `make` must give an equal document.
    static DraftRichText later(Maker make);

    explicit operator bool() const { return bool(m_state); }
    // The document (made now when it is made later); null for no rich form.
    const QTextDocument* get() const;
    const QTextDocument& operator*() const { return *get(); }
    const QTextDocument* operator->() const { return get(); }

    // A document equal to this value for a view to own and edit: made afresh while this value
    // has not made its own, else a copy. Null for no rich form.
    std::unique_ptr<QTextDocument> makeCopy() const;
    // False while the document is still to be made.
    bool isMade() const { return m_state && m_state->document; }
    // Whether both are copies of one value.
    bool isSameAs(const DraftRichText& other) const { return m_state == other.m_state; }

    friend bool operator==(const DraftRichText& value, std::nullptr_t) { return !value.m_state; }

private:
    struct State
    {
        Maker make;
        std::shared_ptr<const QTextDocument> document;
    };
    std::shared_ptr<State> m_state;
};

// The item being added or edited in the popup. A plain value: copies are independent, except
// that they share the rich text's value (see DraftRichText).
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
    // Rich form of a text item's content. Copying a draft shares it; it is never changed through
    // the draft: to change it, assign a new value.
    DraftRichText richText;

    // Inserts a fresh entry right after the first entry with `after`, or at the end when `after`
    // is absent or unknown; returns the new entry's id.
    QUuid addEntry(const std::optional<QUuid>& after);
    // Removes every entry with `id`.
    void removeEntry(const QUuid& id);
};

// A deep copy of `document` to keep in a draft (null stays null).
std::shared_ptr<const QTextDocument> snapshotRichText(const QTextDocument* document);
