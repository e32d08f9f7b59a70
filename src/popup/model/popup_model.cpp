/*
 * Drives the popup's three pages. It holds the search, filter, selection, copied flash and current
 * page itself, and hands draft editing and storing to a DraftSession, drop downloads to
 * DropDownloads and banners to Banners. Library signals refresh a VisibleList, which yields the
 * rows every list action reads. Key presses go through PopupKeyMap to the list, form or editor
 * actions below. Leaving a page through commitPending() stores the form's or editor's draft before
 * the page changes, and leaving the form stops any drop download.
 */
#include "popup/model/popup_model.h"

#include <algorithm>

#include <QCursor>
#include <QPointer>
#include <QTimer>

#include "library/item_actions.h"
#include "platform/clock.h"
#include "platform/pasteboard.h"
#include "popup/model/animation_scope.h"
#include "popup/model/popup_key_map.h"
#include "popup/model/visible_list.h"

PopupModel::PopupModel(Library& library, QString shortcutLabel, QObject* parent)
    : QObject(parent),
      m_library(library),
      m_shortcutLabel(std::move(shortcutLabel)),
      m_drafts(library),
      m_banners(m_animationMs)
{
    connect(&m_drafts, &DraftSession::changed, this, &PopupModel::draftChanged);
    connect(&m_banners, &Banners::pendingUndoChanged, this, &PopupModel::pendingUndoChanged);
    connect(&m_banners, &Banners::noticeChanged, this, &PopupModel::noticeChanged);
    connect(&m_downloads, &DropDownloads::isDownloadingChanged, this, &PopupModel::isDownloadingChanged);
    // The pointer is read through pointerLocation, which starts as the cursor position. If it is
    // cleared, currentPointer() falls back to a default point.
    pointerLocation = [] { return QPointF(QCursor::pos()); };
    m_visible = std::make_unique<VisibleList>(m_library);
    // The first search after start would otherwise build the index on the spot; it is built
    // once start-up is done.
    QTimer::singleShot(0, this, [this] { m_visible->warm(); });
    // The cached rows are refreshed before views are told. A view that reads visibleItems() in
    // answer to the signal therefore gets rows built after the change.
    connect(&m_library, &Library::itemsChanged, this, [this] {
        m_visible->itemsChanged();
        Q_EMIT visibleItemsChanged();
    });
    connect(&m_library, &Library::itemChanged, this, [this](const QUuid& id) {
        m_visible->itemChanged(id);
        Q_EMIT visibleItemsChanged();
    });
    // Items read after the popup was made: the first search is built now, and a list shown
    // meanwhile selects its first item as it would have.
    connect(&m_library, &Library::loaded, this, [this] {
        m_visible->warm();
        if (m_mode == Mode::list && !m_selectedID)
            selectFirst();
    });
    // Shown once the operation that failed has finished with its own banners.
    connect(&m_library, &Library::changeNotSaved, this, [this](const QString& message) {
        // If the popup is hidden by the time this runs, nothing is shown here. setPresented()
        // shows the library's saveError() on the next show instead.
        Clock::current().schedule(0, this, [this, message] {
            if (m_isPresented)
                showNotice(message);
        });
    });
}

PopupModel::~PopupModel() = default;

// ---- observed fields ----

void PopupModel::setPresented(bool presented)
{
    // Like the other setters here, this returns early on an equal value, so its signal fires only
    // on a real change.
    if (m_isPresented == presented)
        return;
    m_isPresented = presented;
    Q_EMIT isPresentedChanged();
    // Changes that could not be saved are said again each time the popup shows.
    if (presented && !m_library.saveError().isEmpty())
        showNotice(m_library.saveError());
}

void PopupModel::setModeUnanimated(Mode mode)
{
    if (m_mode == mode)
        return;
    // Leaving the form by any path stops a running drop download, so its result is not handed to a
    // draft that is no longer shown.
    if (m_mode == Mode::form)
        m_downloads.abandon();
    m_mode = mode;
    Q_EMIT modeChanged();
}

void PopupModel::setMode(Mode mode)
{
    // This is the animated page change. prepareForShow() calls setModeUnanimated() directly,
    // without the page animation scope.
    AnimationScope animation(m_animationMs, kPageAnimationMs);
    setModeUnanimated(mode);
}

void PopupModel::setFocusRequest(qint64 value)
{
    if (m_focusRequest == value)
        return;
    m_focusRequest = value;
    Q_EMIT focusRequestChanged();
}

void PopupModel::setSelectedID(const std::optional<QUuid>& id)
{
    if (m_selectedID == id)
        return;
    m_selectedID = id;
    Q_EMIT selectedIDChanged();
}

void PopupModel::setCopiedID(const std::optional<QUuid>& id)
{
    if (m_copiedID == id)
        return;
    m_copiedID = id;
    Q_EMIT copiedIDChanged();
}

void PopupModel::setDraft(ItemDraft draft)
{
    m_drafts.set(std::move(draft));
}

void PopupModel::updateDraft(const std::function<void(ItemDraft&)>& change)
{
    m_drafts.update(change);
}

void PopupModel::setDraftTitle(const QString& title)
{
    updateDraft([&](ItemDraft& d) { d.title = title; });
}

void PopupModel::setDraftContent(const QString& content)
{
    updateDraft([&](ItemDraft& d) { d.content = content; });
}

void PopupModel::setDraftKind(ItemKind kind)
{
    updateDraft([&](ItemDraft& d) { d.kind = kind; });
}

void PopupModel::setDraftText(const QString& content, DraftRichText richText)
{
    updateDraft([&](ItemDraft& d) {
        d.content = content;
        d.richText = std::move(richText);
    });
}

void PopupModel::setDraftChecklist(const QList<ChecklistEntry>& entries)
{
    updateDraft([&](ItemDraft& d) { d.checklist = entries; });
}

void PopupModel::replaceDraft(ItemDraft draft)
{
    // A whole new draft is replacing the old one, so a download still running belongs to the old
    // draft and is abandoned first. setDraft() does not stop downloads.
    m_downloads.abandon();
    m_drafts.set(std::move(draft));
}

void PopupModel::setPendingUndo(std::optional<Library::Snapshot> snapshot)
{
    m_banners.setPendingUndo(std::move(snapshot));
}

void PopupModel::setQueryStorage(const QString& query)
{
    if (m_queryStorage == query)
        return;
    m_queryStorage = query;
    Q_EMIT queryChanged();
    // Query and filter both feed visibleItems(), so a change here also announces new rows.
    Q_EMIT visibleItemsChanged();
}

void PopupModel::setFilterStorage(ItemFilter filter)
{
    if (m_filterStorage == filter)
        return;
    m_filterStorage = filter;
    Q_EMIT filterChanged();
    Q_EMIT visibleItemsChanged();
}

void PopupModel::setQuery(const QString& query)
{
    setQueryStorage(query);
    // The public setters move the selection to the first row of the new results. The storage
    // setters alone leave the selected ID for callers such as prepareForShow() and revealStored()
    // to set.
    selectFirst();
}

void PopupModel::setFilter(ItemFilter filter)
{
    setFilterStorage(filter);
    selectFirst();
}

// ---- derived ----

const ItemRows& PopupModel::visibleItems() const
{
    return m_visible->rows(m_filterStorage, m_queryStorage);
}

ItemPtr PopupModel::selectedItem() const
{
    // The selection counts only while its item is among the visible rows. An ID hidden by the
    // search or filter gives null, so actions on the selection skip it. The scan is linear in the
    // visible rows.
    if (!m_selectedID)
        return nullptr;
    for (const ItemPtr& item : visibleItems()) {
        if (item->id() == *m_selectedID)
            return item;
    }
    return nullptr;
}

bool PopupModel::canSave() const
{
    return m_drafts.canSave();
}

bool PopupModel::isAddingFile() const
{
    const ItemDraft& d = m_drafts.draft();
    return m_mode == Mode::form && d.kind == ItemKind::file && !d.editingID;
}

QPointF PopupModel::currentPointer() const
{
    // Without a pointerLocation function the pointer reads as (0, 0) each time, so hover() sees a
    // still pointer.
    return pointerLocation ? pointerLocation() : QPointF();
}

Pasteboard& PopupModel::pasteboard() const
{
    // A pasteboard set on the model is used in place of the general one.
    return m_pasteboard ? *m_pasteboard : Pasteboard::general();
}

// ---- list side ----

void PopupModel::prepareForShow(const std::optional<QUuid>& selecting)
{
    // The per-show state is reset before selecting. Query and filter must be cleared first,
    // because when no ID is passed the first row of the reset search is selected.
    setModeUnanimated(Mode::list);
    setQueryStorage(QString());
    setFilterStorage(ItemFilter::all);
    setCopiedID(std::nullopt);
    m_banners.clear();
    if (selecting) {
        setSelectedID(selecting);
    } else {
        const auto& visible = visibleItems();
        setSelectedID(visible.empty() ? std::nullopt : std::optional<QUuid>(visible.front()->id()));
    }
    // The pointer is recorded at opening so hover() can ignore rows that move under a still mouse.
    // Adding one to focusRequest always changes its value, so views hear the request even when
    // nothing else changed.
    m_pointerAtOpen = currentPointer();
    setFocusRequest(m_focusRequest + 1);
}

void PopupModel::selectFirst()
{
    const auto& visible = visibleItems();
    setSelectedID(visible.empty() ? std::nullopt : std::optional<QUuid>(visible.front()->id()));
}

void PopupModel::move(int by)
{
    const auto& visible = visibleItems();
    const qint64 n = qint64(visible.size());
    if (n == 0)
        return;
    qint64 position = -1;
    if (m_selectedID) {
        for (qint64 i = 0; i < n; ++i) {
            if (visible[size_t(i)]->id() == *m_selectedID) {
                position = i;
                break;
            }
        }
    }
    // With no visible selection, moving down by 1 gives target 0 (the first row) and moving up by
    // 1 gives n - 1 (the last). With row 3 of 5 selected, +1 gives 4, and a further +1 is clamped
    // back to 4 rather than wrapping.
    qint64 target;
    if (position >= 0)
        target = position + by;
    else
        target = by > 0 ? qint64(by) - 1 : n + by;
    target = std::clamp<qint64>(target, 0, n - 1);
    setSelectedID(visible[size_t(target)]->id());
}

void PopupModel::cycleFilter(int by)
{
    constexpr qint64 count = qint64(kAllItemFilters.size());
    const auto found = std::find(kAllItemFilters.begin(), kAllItemFilters.end(), m_filterStorage);
    // An unknown filter counts as position 0.
    const qint64 p = found == kAllItemFilters.end() ? 0 : qint64(found - kAllItemFilters.begin());
    // The double modulo keeps negative steps in range. With count 4 at position 0, by = -1 gives
    // ((-1 % 4) + 4) % 4 = 3, which is the last filter.
    const qint64 next = ((p + by) % count + count) % count;
    setFilterStorage(kAllItemFilters[size_t(next)]);
    selectFirst();
}

void PopupModel::hover(const ItemPtr& item)
{
    // Ignored while a copy flash is showing, so the copied row stays selected until the popup
    // closes.
    if (!item || m_copiedID)
        return;
    // A row sliding under a still pointer must not take the selection.
    if (currentPointer() == m_pointerAtOpen)
        return;
    setSelectedID(item->id());
}

bool PopupModel::handleKey(QKeyCombination key)
{
    using Action = PopupKeyMap::Action;
    const Action action = PopupKeyMap::action(m_mode, key);
    // A key that acts on the items acts on all of them, as they are stored.
    if (action != Action::none)
        m_library.waitUntilLoaded();
    switch (action) {
    case Action::none:
        return false;
    case Action::backToList:
        backToList();
        return true;
    case Action::save:
        saveDraft();
        return true;
    case Action::moveUp:
        move(-1);
        return true;
    case Action::moveDown:
        move(1);
        return true;
    case Action::activate:
        activateSelected();
        return true;
    case Action::open:
        openSelected();
        return true;
    case Action::nextFilter:
        cycleFilter(1);
        return true;
    case Action::previousFilter:
        cycleFilter(-1);
        return true;
    case Action::space: {
        const ItemPtr selected = selectedItem();
        // Space previews a selected file only while the search is empty. Otherwise it returns
        // false and leaves the key to the caller.
        if (m_queryStorage.isEmpty() && selected && selected->kind() == ItemKind::file) {
            togglePreview(selected);
            return true;
        }
        return false;
    }
    case Action::deleteSelected:
        // Ctrl-Backspace, Ctrl-E and Ctrl-P report the key as unhandled when nothing visible is
        // selected.
        if (!selectedItem())
            return false;
        deleteItem();
        return true;
    case Action::clearOrClose:
        // Any typed search, even only spaces, is cleared before the popup closes.
        if (!m_queryStorage.isEmpty()) {
            setQueryStorage(QString());
            selectFirst();
        } else {
            requestClose();
        }
        return true;
    case Action::add:
        beginAdd(QString());
        return true;
    case Action::edit:
        if (!selectedItem())
            return false;
        beginEdit();
        return true;
    case Action::preview: {
        const ItemPtr selected = selectedItem();
        if (!selected || selected->kind() != ItemKind::file)
            return false;
        togglePreview(selected);
        return true;
    }
    case Action::pin:
        if (!selectedItem())
            return false;
        togglePin();
        return true;
    case Action::undo:
        // Reports the key as handled exactly when an undo was pending, since undoDelete() returns
        // true whenever one exists.
        return m_banners.pendingUndo() && undoDelete();
    }
    return false;
}

void PopupModel::activateSelected()
{
    if (const ItemPtr selected = selectedItem()) {
        activate(selected);
        return;
    }
    // With no visible selection, Return turns a search that is not blank into the prefill of a new
    // item. A search of only spaces does nothing.
    if (!ItemText::trimWhitespace(m_queryStorage).isEmpty())
        beginAdd(m_queryStorage);
}

void PopupModel::scheduleMarkUsed(const ItemPtr& item, int delayMs)
{
    Library* library = &m_library;
    // The library, not the model, is passed along with the scheduled task, and the item is
    // captured by value. An item deleted before the delay ends is left unmarked.
    Clock::current().schedule(delayMs, library, [library, item] {
        if (!item->isDeleted())
            library->markUsed(*item);
    });
}

void PopupModel::activate(const ItemPtr& item)
{
    // Does nothing during a copy flash, so a second Return cannot copy again or schedule a second
    // close. Notes and lists open in the editor instead of being copied.
    if (!item || m_copiedID)
        return;
    if (DraftSession::usesEditor(item->kind())) {
        openEditor(item);
        return;
    }
    setSelectedID(item->id());
    // A failed copy only shows a notice. The popup stays open and nothing is marked used.
    if (!ItemActions::copy(*item, m_library, pasteboard())) {
        showNotice(QStringLiteral("Couldn't copy “") + item->displayTitle() + QStringLiteral("”."));
        return;
    }
    {
        AnimationScope animation(m_animationMs, kCopyFlashAnimationMs);
        setCopiedID(item->id());
    }
    // The popup closes kCloseAfterCopyMs after the copy, and the use is recorded kMarkUsedDelayMs
    // after the close.
    Clock::current().schedule(kCloseAfterCopyMs, this, [this, item] {
        requestClose();
        scheduleMarkUsed(item, kMarkUsedDelayMs);
    });
}

void PopupModel::openSelected()
{
    const ItemPtr selected = selectedItem();
    if (!selected || m_copiedID)
        return;
    // A failed open leaves the popup open and marks nothing used.
    if (!ItemActions::open(*selected, m_library))
        return;
    requestClose();
    scheduleMarkUsed(selected, kMarkUsedDelayMs);
}

void PopupModel::togglePin(const ItemPtr& item)
{
    // A null item means the current selection.
    const ItemPtr target = item ? item : selectedItem();
    if (!target || target->isDeleted())
        return;
    {
        AnimationScope animation(m_animationMs, kBannerAnimationMs);
        m_library.togglePin(*target);
    }
    // The pinned item stays selected even if its row moves. The pointer is recorded again so a row
    // sliding under a still pointer does not take the selection through hover().
    setSelectedID(target->id());
    m_pointerAtOpen = currentPointer();
}

void PopupModel::deleteItem(const ItemPtr& item)
{
    const ItemPtr target = item ? item : selectedItem();
    // A row handed in after its item went away has nothing left to delete or undo.
    if (!target || target->isDeleted())
        return;

    // The deleted row's index is noted before deleting, so the row that takes its place is
    // selected afterwards. Deleting row 2 of 5 selects the old row 3, now at index 2, and deleting
    // the last of 5 selects index 3. A target that is not visible leaves k at 0.
    size_t k = 0;
    {
        const auto& visible = visibleItems();
        const auto found = std::find_if(visible.begin(), visible.end(),
                                        [&](const ItemPtr& i) { return i->id() == target->id(); });
        if (found != visible.end())
            k = size_t(found - visible.begin());
    }
    {
        AnimationScope animation(m_animationMs, kBannerAnimationMs);
        Library::Snapshot snapshot = m_library.deleteItem(*target);
        // Success is read from the item's deleted flag. On refusal no undo is offered and the
        // selection is left unchanged.
        if (!target->isDeleted())
            return; // refused; the library tells why
        m_banners.offerUndo(std::move(snapshot));
    }
    const auto& visible = visibleItems();
    if (visible.empty())
        setSelectedID(std::nullopt);
    else
        setSelectedID(visible[std::min(k, visible.size() - 1)]->id());
}

bool PopupModel::undoDelete()
{
    if (!m_banners.pendingUndo())
        return false;
    AnimationScope animation(m_animationMs, kBannerAnimationMs);
    // A copy (its texts and bytes are shared, not duplicated): whatever answers the library's
    // signals during the restore may replace the banner's snapshot.
    const Library::Snapshot snapshot = *m_banners.pendingUndo();
    // The selection moves only when the library returns a restored item. The pending undo is
    // cleared either way, so each delete allows at most one undo.
    const ItemPtr restored = m_library.restore(snapshot);
    if (restored)
        setSelectedID(restored->id());
    m_banners.setPendingUndo(std::nullopt);
    return true;
}

void PopupModel::showNotice(const QString& text)
{
    m_banners.showNotice(text);
}

// ---- drafts ----

void PopupModel::beginAdd(const QString& prefill)
{
    // Checked before trimming: a prefill of one space still opens the form.
    if (m_filterStorage == ItemFilter::notes && prefill.isEmpty()) {
        // Under the notes filter, an empty prefill opens the note editor instead of the form.
        beginNew(ItemKind::note);
        return;
    }
    replaceDraft(DraftSession::forAdd(prefill));
    setMode(Mode::form);
}

void PopupModel::beginNew(ItemKind kind)
{
    replaceDraft(DraftSession::forNew(kind));
    setMode(Mode::editor);
}

void PopupModel::startNewItem()
{
    // The open page's draft is stored first, because the replaceDraft() that follows would
    // otherwise discard its edits.
    commitPending();
    beginAdd(QString());
}

void PopupModel::startNewNote()
{
    commitPending();
    beginNew(ItemKind::note);
}

void PopupModel::beginEdit(const ItemPtr& item)
{
    const ItemPtr target = item ? item : selectedItem();
    if (!target)
        return;
    // Notes and lists go to the editor, which also selects the item. Every other kind fills the
    // form.
    if (DraftSession::usesEditor(target->kind())) {
        openEditor(target);
        return;
    }
    replaceDraft(DraftSession::forForm(*target));
    setMode(Mode::form);
}

void PopupModel::openEditor(const ItemPtr& item)
{
    if (!item)
        return;
    replaceDraft(DraftSession::forEditor(*item));
    setSelectedID(item->id());
    setMode(Mode::editor);
}

void PopupModel::switchDraftToEditor()
{
    // Only a new note or list typed in the form changes the page. Otherwise the form stays as it
    // is.
    if (m_drafts.convertForEditor())
        setMode(Mode::editor);
}

void PopupModel::setDraftFile(const QUrl& url)
{
    m_drafts.setFile(url);
}

void PopupModel::receiveDrop(const QUrl& url)
{
    // Local files are taken at once. Only http and https addresses are downloaded, and any other
    // scheme is ignored.
    if (url.isLocalFile()) {
        setDraftFile(url);
        return;
    }
    if (!DropDownloads::accepts(url))
        return;
    // Only the newest drop on the current draft may change it.
    QPointer<PopupModel> self(this);
    // The callback goes through a guarded pointer, so a download that finishes after the model is
    // gone changes nothing.
    m_downloads.start(url, [self](const Downloader::Result& result) {
        if (self)
            self->m_drafts.takeDownload(result);
    });
    // The old error line is cleared as soon as the download starts, so an earlier failure is not
    // shown beside the new attempt.
    updateDraft([](ItemDraft& d) { d.error.reset(); });
}

std::optional<QString> PopupModel::storeDraft()
{
    const DraftSession::Outcome outcome = m_drafts.storeForm();
    // On success the search and filter are cleared so the stored item is among the rows and can be
    // selected. Any error is returned for the caller to show.
    if (outcome.stored)
        revealStored(*outcome.stored);
    return outcome.error;
}

void PopupModel::revealStored(const QUuid& id)
{
    setQueryStorage(QString());
    setFilterStorage(ItemFilter::all);
    setSelectedID(id);
}

void PopupModel::saveDraft()
{
    // A failed save stays on the form, with the reason in the draft's error line. Only a success
    // returns to the list and asks for focus.
    if (const std::optional<QString> message = storeDraft()) {
        updateDraft([&](ItemDraft& d) { d.error = message; });
        return;
    }
    setMode(Mode::list);
    setFocusRequest(m_focusRequest + 1);
}

void PopupModel::backToList()
{
    // The draft is stored before the page changes, because setModeUnanimated() abandons a form's
    // running download once the page leaves the form.
    commitPending();
    setMode(Mode::list);
    setFocusRequest(m_focusRequest + 1);
}

void PopupModel::commitPending()
{
    switch (m_mode) {
    case Mode::list:
        break;
    case Mode::form:
        commitForm();
        break;
    case Mode::editor:
        commitEditor();
        break;
    }
}

void PopupModel::commitForm()
{
    // Without a title the draft is dropped silently.
    if (!m_drafts.hasTitle())
        return;
    // A failed store does not stop the page from changing: the reason only becomes a notice.
    if (const std::optional<QString> message = storeDraft())
        showNotice(QStringLiteral("Not saved: ") + *message);
}

void PopupModel::commitEditor()
{
    // Does nothing unless the editor page is open.
    if (m_mode != Mode::editor)
        return;
    const DraftSession::Outcome outcome = m_drafts.storeEditor();
    if (outcome.error) {
        showNotice(QStringLiteral("Not saved: ") + *outcome.error);
        return;
    }
    if (!outcome.stored)
        return;
    // A new item is revealed by clearing the search and filter. An edited item is only selected,
    // keeping the current search.
    if (outcome.isNew)
        revealStored(*outcome.stored);
    else
        setSelectedID(*outcome.stored);
}

QUuid PopupModel::addEntry(const std::optional<QUuid>& after)
{
    QUuid id;
    // The entry is added through update() so views hear changed, and the id the draft generated is
    // handed back.
    updateDraft([&](ItemDraft& d) { id = d.addEntry(after); });
    return id;
}

void PopupModel::removeEntry(const QUuid& id)
{
    // Removing an unknown id still notifies, as every draft write does.
    updateDraft([&](ItemDraft& d) { d.removeEntry(id); });
}
