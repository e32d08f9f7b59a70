#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include "library/item.h"
#include "popup/model/downloader.h"
#include "popup/model/item_draft.h"

class Library;

// The item being added or edited in the popup's form or note editor: its edits, the form's Save
// rule, and the storing of it into the library. Which page is open is the owner's business, as
// is what the list shows after a store. Main thread only.
class DraftSession final : public QObject
{
    Q_OBJECT

public:
    // The example address of the link message.
    static constexpr const char* kLinkMessage = "Enter a web address, like https://example.com";

    // What a store did.
    struct Outcome
    {
        std::optional<QUuid> stored;  // the item written (or found up to date)
        bool isNew = false;           // stored as a new item
        std::optional<QString> error; // why nothing was stored
    };

    explicit DraftSession(Library& library, QObject* parent = nullptr);
    // A downloaded file the draft still holds goes with it.
    ~DraftSession() override;

    // Notes and lists are edited in the editor, every other kind in the form.
    static bool usesEditor(ItemKind kind);

    // Fresh drafts. The form's: a link when the trimmed prefill is a web address, else text.
    static ItemDraft forAdd(const QString& prefill);
    // The editor's, for a new item of `kind` (a list starts with one empty entry).
    static ItemDraft forNew(ItemKind kind);
    // Drafts that edit `item` in the form and in the editor.
    static ItemDraft forForm(const Item& item);
    static ItemDraft forEditor(const Item& item);

    // Every write notifies (changed), also an unchanged one.
    const ItemDraft& draft() const { return m_draft; }
    void set(ItemDraft draft);
    void update(const std::function<void(ItemDraft&)>& change);

    bool hasTitle() const;
    bool canSave() const;

    // The draft becomes a file item of `url`, titled after the file unless a title was typed.
    void setFile(const QUrl& url);
    // A finished download: its file, or the reason in the error line. The downloaded file is
    // removed once the draft no longer holds it: stored, replaced or dropped.
    void takeDownload(const Downloader::Result& result);
    // A new note or list typed in the form, converted for the editor; false when the draft is
    // not one.
    bool convertForEditor();

    // Stores the form's draft; on success it becomes a draft that edits the stored item.
    Outcome storeForm();
    // Stores the editor's draft when its title is not blank and something changed.
    Outcome storeEditor();

Q_SIGNALS:
    void changed();

private:
    void releaseUnusedDownload();

    Library& m_library;
    ItemDraft m_draft;
    std::optional<QUrl> m_download; // the downloaded file the draft was given, until released
};
