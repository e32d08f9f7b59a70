#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QKeyCombination>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QUrl>
#include <QUuid>

#include "library/item.h"
#include "library/library.h"
#include "popup/model/banners.h"
#include "popup/model/draft_session.h"
#include "popup/model/drop_downloads.h"
#include "popup/model/item_draft.h"
#include "popup/model/item_rows.h"
#include "popup/model/popup_mode.h"

class VisibleList;
class Pasteboard;

// State and logic of the popup: page, search, filter, visible rows, selection, key map, item
// actions, banners, and the item draft of the form and the note/list editor. The draft, the
// banners and the dropped-address downloads are parts of their own; this class ties them to the
// list and the pages.
//
// Main thread only. Every observed property has a change signal; setters notify only when the
// value differs, except `draft` and `pendingUndo`, which notify on every write. Delayed work goes
// through Clock::current() and is never cancelled: each task checks on waking whether it is
// still current.
class PopupModel final : public QObject
{
    Q_OBJECT

public:
    using Mode = PopupMode;

    // Ease-out durations (ms) of the changes views animate; animationMs() reports the one in force.
    static constexpr int kCopyFlashAnimationMs = 120;
    static constexpr int kBannerAnimationMs = Banners::kAnimationMs; // pin, delete, undo, notice
    static constexpr int kPageAnimationMs = 180;
    static constexpr int kDismissAnimationMs = Banners::kDismissAnimationMs;
    // Delays (ms).
    static constexpr int kCloseAfterCopyMs = 300;
    static constexpr int kMarkUsedDelayMs = 250; // after the close (copy) or the open
    static constexpr int kBannerLifetimeMs = Banners::kLifetimeMs;

    // The example address of the link message.
    static constexpr const char* kLinkMessage = DraftSession::kLinkMessage;

    PopupModel(Library& library, QString shortcutLabel, QObject* parent = nullptr);
    ~PopupModel() override;

    Library& library() const { return m_library; }
    QString shortcutLabel() const { return m_shortcutLabel; }

    // ---- observed fields ----
    bool isPresented() const { return m_isPresented; }
    void setPresented(bool presented);

    Mode mode() const { return m_mode; }

    qint64 focusRequest() const { return m_focusRequest; }

    std::optional<QUuid> selectedID() const { return m_selectedID; }
    void setSelectedID(const std::optional<QUuid>& id);

    std::optional<QUuid> copiedID() const { return m_copiedID; }

    // The draft; every write notifies (draftChanged), also an unchanged one.
    const ItemDraft& draft() const { return m_drafts.draft(); }
    void setDraft(ItemDraft draft);
    // Changes fields of the draft in place (the pages' two-way bindings), then notifies.
    void updateDraft(const std::function<void(ItemDraft&)>& change);
    void setDraftTitle(const QString& title);
    void setDraftContent(const QString& content);
    void setDraftKind(ItemKind kind);
    // The form's rich-text field writes both forms of the text together.
    void setDraftText(const QString& content, DraftRichText richText);
    void setDraftChecklist(const QList<ChecklistEntry>& entries);

    // Present while the undo banner shows; every write notifies.
    const std::optional<Library::Snapshot>& pendingUndo() const { return m_banners.pendingUndo(); }
    void setPendingUndo(std::optional<Library::Snapshot> snapshot);

    bool isDownloading() const { return m_downloads.isDownloading(); }

    std::optional<QString> notice() const { return m_banners.notice(); }

    // The search text; writing it selects the first visible row.
    QString query() const { return m_queryStorage; }
    void setQuery(const QString& query);
    // The kind filter; writing it selects the first visible row.
    ItemFilter filter() const { return m_filterStorage; }
    void setFilter(ItemFilter filter);

    // ---- derived ----
    // Pinned matches first, then the rest, each in library order. Kept up to date as the search,
    // the filter and the library change (visibleItemsChanged), so reading it is cheap.
    const ItemRows& visibleItems() const;
    // The selected item when it is visible, else null.
    ItemPtr selectedItem() const;
    bool canSave() const;
    bool isAddingFile() const;

    // Duration of the ease-out animation the change being notified belongs to; 0 when none.
    // Meaningful inside change signals.
    int animationMs() const { return m_animationMs; }

    // ---- callbacks (start as no-ops; set by the popup controller) ----
    std::function<void()> requestClose = [] {};
    std::function<std::optional<QUrl>()> chooseFile = [] { return std::optional<QUrl>(); };
    std::function<void(const ItemPtr&)> togglePreview = [](const ItemPtr&) {};
    // The pointer's screen location, for the hover guard. Defaults to QCursor::pos().
    std::function<QPointF()> pointerLocation;

    // Where copies go; defaults to the desktop clipboard. The pasteboard must outlive the model.
    void setPasteboard(Pasteboard& pasteboard) { m_pasteboard = &pasteboard; }

    // Generation of the banners; a pending dismissal acts only while it still matches.
    qint64 bannerToken() const { return m_banners.token(); }

    // ---- list side ----
    void prepareForShow(const std::optional<QUuid>& selecting);
    void selectFirst();
    void move(int by);
    void cycleFilter(int by);
    void hover(const ItemPtr& item);
    // A key pressed while the popup has the keyboard, as Qt reports it; true when consumed.
    bool handleKey(QKeyCombination key);
    void activateSelected();
    void activate(const ItemPtr& item);
    void openSelected();
    // Null means the selected item.
    void togglePin(const ItemPtr& item = nullptr);
    void deleteItem(const ItemPtr& item = nullptr);
    bool undoDelete();
    void showNotice(const QString& text);

    // ---- drafts ----
    void beginAdd(const QString& prefill);
    void beginNew(ItemKind kind);
    // A new draft asked for from outside the popup (the tray menu, the quick-note key): the open
    // page is committed first, as hiding the popup commits it, then the new draft starts.
    void startNewItem();
    void startNewNote();
    // Null means the selected item.
    void beginEdit(const ItemPtr& item = nullptr);
    void openEditor(const ItemPtr& item);
    void switchDraftToEditor();
    void setDraftFile(const QUrl& url);
    // Files are taken at once; http and https addresses are downloaded; anything else is ignored.
    void receiveDrop(const QUrl& url);
    void saveDraft();
    void backToList();
    void commitPending();
    void commitEditor();
    QUuid addEntry(const std::optional<QUuid>& after);
    void removeEntry(const QUuid& id);

Q_SIGNALS:
    void isPresentedChanged();
    void modeChanged();
    void focusRequestChanged();
    void selectedIDChanged();
    void copiedIDChanged();
    void draftChanged();
    void pendingUndoChanged();
    void isDownloadingChanged();
    void noticeChanged();
    void queryChanged();
    void filterChanged();
    // The contents or order of visibleItems() may have changed.
    void visibleItemsChanged();

private:
    void setMode(Mode mode);
    void setModeUnanimated(Mode mode);
    void setFocusRequest(qint64 value);
    void setCopiedID(const std::optional<QUuid>& id);
    void setQueryStorage(const QString& query);
    void setFilterStorage(ItemFilter filter);
    void scheduleMarkUsed(const ItemPtr& item, int delayMs);
    void replaceDraft(ItemDraft draft);
    void commitForm();
    std::optional<QString> storeDraft();
    // Clears the search and the filter, so the stored item shows, and selects it.
    void revealStored(const QUuid& id);
    QPointF currentPointer() const;
    Pasteboard& pasteboard() const;

    Library& m_library;
    const QString m_shortcutLabel;

    bool m_isPresented = false;
    Mode m_mode = Mode::list;
    qint64 m_focusRequest = 0;
    std::optional<QUuid> m_selectedID;
    std::optional<QUuid> m_copiedID;
    QString m_queryStorage;
    ItemFilter m_filterStorage = ItemFilter::all;
    QPointF m_pointerAtOpen;

    // Before the parts that animate through it.
    int m_animationMs = 0;
    Pasteboard* m_pasteboard = nullptr;
    // visibleItems(): a cache, so reading it is a const operation.
    std::unique_ptr<VisibleList> m_visible;
    DraftSession m_drafts;
    Banners m_banners;
    // Leaving the form or replacing the draft makes running downloads irrelevant to it.
    DropDownloads m_downloads;
};
