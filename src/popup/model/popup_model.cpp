#include "popup/model/popup_model.h"

#include <algorithm>

#include <QCursor>
#include <QFileInfo>
#include <QPointer>
#include <QTextDocument>
#include <QTimer>

#include "library/item_actions.h"
#include "richtext/rich_text.h"
#include "platform/clock.h"
#include "platform/pasteboard.h"
#include "popup/model/downloader.h"
#include "popup/model/popup_key_map.h"
#include "popup/model/visible_list.h"

namespace {

QString trimmed(const QString& text)
{
    return ItemText::trimWhitespaceAndNewlines(text);
}

bool isNoteLike(ItemKind kind)
{
    return kind == ItemKind::note || kind == ItemKind::list;
}

// The last path component without its last extension: "Report.final.pdf" gives "Report.final".
QString titleFromFile(const QUrl& url)
{
    const QString name = url.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

} // namespace

// Marks the changes notified while it lives as part of one ease-out animation.
class PopupModel::AnimationScope final
{
public:
    AnimationScope(PopupModel& model, int ms) : m_model(model), m_saved(model.m_animationMs)
    {
        model.m_animationMs = ms;
    }
    ~AnimationScope() { m_model.m_animationMs = m_saved; }

private:
    PopupModel& m_model;
    int m_saved;
};

PopupModel::PopupModel(Library& library, QString shortcutLabel, QObject* parent)
    : QObject(parent), m_library(library), m_shortcutLabel(std::move(shortcutLabel))
{
    pointerLocation = [] { return QPointF(QCursor::pos()); };
    m_visible = std::make_unique<VisibleList>(m_library);
    // The first search after start would otherwise build the index on the spot; it is built
    // once start-up is done.
    QTimer::singleShot(0, this, [this] { m_visible->warm(); });
    connect(&m_library, &Library::itemsChanged, this, [this] {
        m_visible->itemsChanged();
        Q_EMIT visibleItemsChanged();
    });
    connect(&m_library, &Library::itemChanged, this, [this](const QUuid& id) {
        m_visible->itemChanged(id);
        Q_EMIT visibleItemsChanged();
    });
    // Shown once the operation that failed has finished with its own banners.
    connect(&m_library, &Library::changeNotSaved, this, [this](const QString& message) {
        QPointer<PopupModel> self(this);
        Clock::current().schedule(0, [self, message] {
            if (self && self->m_isPresented)
                self->showNotice(message);
        });
    });
}

PopupModel::~PopupModel() = default;

// ---- observed fields ----

void PopupModel::setPresented(bool presented)
{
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
    if (m_mode == Mode::form)
        abandonDownloads();
    m_mode = mode;
    Q_EMIT modeChanged();
}

void PopupModel::setMode(Mode mode)
{
    AnimationScope animation(*this, kPageAnimationMs);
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
    m_draft = std::move(draft);
    Q_EMIT draftChanged();
}

void PopupModel::updateDraft(const std::function<void(ItemDraft&)>& change)
{
    change(m_draft);
    Q_EMIT draftChanged();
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

void PopupModel::setDraftText(const QString& content, std::shared_ptr<const QTextDocument> richText)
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
    abandonDownloads();
    setDraft(std::move(draft));
}

void PopupModel::setPendingUndo(std::optional<Library::Snapshot> snapshot)
{
    m_pendingUndo = std::move(snapshot);
    Q_EMIT pendingUndoChanged();
}

void PopupModel::setIsDownloading(bool downloading)
{
    if (m_isDownloading == downloading)
        return;
    m_isDownloading = downloading;
    Q_EMIT isDownloadingChanged();
}

void PopupModel::setNotice(const std::optional<QString>& notice)
{
    if (m_notice == notice)
        return;
    m_notice = notice;
    Q_EMIT noticeChanged();
}

void PopupModel::setQueryStorage(const QString& query)
{
    if (m_queryStorage == query)
        return;
    m_queryStorage = query;
    Q_EMIT queryChanged();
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
    if (trimmed(m_draft.title).isEmpty())
        return false;
    switch (m_draft.kind) {
    case ItemKind::file:
        return m_draft.fileURL.has_value() || m_draft.existingFileName.has_value();
    case ItemKind::text:
    case ItemKind::link:
        return !trimmed(m_draft.content).isEmpty();
    case ItemKind::note:
    case ItemKind::list:
        return false;
    }
    return false;
}

bool PopupModel::isAddingFile() const
{
    return m_mode == Mode::form && m_draft.kind == ItemKind::file && !m_draft.editingID;
}

QPointF PopupModel::currentPointer() const
{
    return pointerLocation ? pointerLocation() : QPointF();
}

Pasteboard& PopupModel::pasteboard() const
{
    return m_pasteboard ? *m_pasteboard : Pasteboard::general();
}

// ---- list side ----

void PopupModel::prepareForShow(const std::optional<QUuid>& selecting)
{
    setModeUnanimated(Mode::list);
    setQueryStorage(QString());
    setFilterStorage(ItemFilter::all);
    setCopiedID(std::nullopt);
    setPendingUndo(std::nullopt);
    setNotice(std::nullopt);
    if (selecting) {
        setSelectedID(selecting);
    } else {
        const auto& visible = visibleItems();
        setSelectedID(visible.empty() ? std::nullopt : std::optional<QUuid>(visible.front()->id()));
    }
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
    const qint64 p = found == kAllItemFilters.end() ? 0 : qint64(found - kAllItemFilters.begin());
    const qint64 next = ((p + by) % count + count) % count;
    setFilterStorage(kAllItemFilters[size_t(next)]);
    selectFirst();
}

void PopupModel::hover(const ItemPtr& item)
{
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
    switch (PopupKeyMap::action(m_mode, key)) {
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
        if (m_queryStorage.isEmpty() && selected && selected->kind() == ItemKind::file) {
            togglePreview(selected);
            return true;
        }
        return false;
    }
    case Action::deleteSelected:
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
        return m_pendingUndo && undoDelete();
    }
    return false;
}

void PopupModel::activateSelected()
{
    if (const ItemPtr selected = selectedItem()) {
        activate(selected);
        return;
    }
    if (!ItemText::trimWhitespace(m_queryStorage).isEmpty())
        beginAdd(m_queryStorage);
}

void PopupModel::scheduleMarkUsed(const ItemPtr& item, int delayMs)
{
    QPointer<Library> library(&m_library);
    Clock::current().schedule(delayMs, [library, item] {
        if (library && !item->isDeleted())
            library->markUsed(*item);
    });
}

void PopupModel::activate(const ItemPtr& item)
{
    if (!item || m_copiedID)
        return;
    if (isNoteLike(item->kind())) {
        openEditor(item);
        return;
    }
    setSelectedID(item->id());
    if (!ItemActions::copy(*item, m_library, pasteboard())) {
        showNotice(QStringLiteral("Couldn't copy “") + item->displayTitle() + QStringLiteral("”."));
        return;
    }
    {
        AnimationScope animation(*this, kCopyFlashAnimationMs);
        setCopiedID(item->id());
    }
    QPointer<PopupModel> self(this);
    Clock::current().schedule(kCloseAfterCopyMs, [self, item] {
        if (!self)
            return;
        self->requestClose();
        self->scheduleMarkUsed(item, kMarkUsedDelayMs);
    });
}

void PopupModel::openSelected()
{
    const ItemPtr selected = selectedItem();
    if (!selected || m_copiedID)
        return;
    if (!ItemActions::open(*selected, m_library))
        return;
    requestClose();
    scheduleMarkUsed(selected, kMarkUsedDelayMs);
}

void PopupModel::togglePin(const ItemPtr& item)
{
    const ItemPtr target = item ? item : selectedItem();
    if (!target || target->isDeleted())
        return;
    {
        AnimationScope animation(*this, kBannerAnimationMs);
        m_library.togglePin(*target);
    }
    setSelectedID(target->id());
    m_pointerAtOpen = currentPointer();
}

void PopupModel::deleteItem(const ItemPtr& item)
{
    const ItemPtr target = item ? item : selectedItem();
    // A row handed in after its item went away has nothing left to delete or undo.
    if (!target || target->isDeleted())
        return;

    size_t k = 0;
    {
        const auto& visible = visibleItems();
        const auto found = std::find_if(visible.begin(), visible.end(),
                                        [&](const ItemPtr& i) { return i->id() == target->id(); });
        if (found != visible.end())
            k = size_t(found - visible.begin());
    }
    {
        AnimationScope animation(*this, kBannerAnimationMs);
        Library::Snapshot snapshot = m_library.deleteItem(*target);
        if (!target->isDeleted())
            return; // refused; the library tells why
        setPendingUndo(std::move(snapshot));
        setNotice(std::nullopt);
    }
    const auto& visible = visibleItems();
    if (visible.empty())
        setSelectedID(std::nullopt);
    else
        setSelectedID(visible[std::min(k, visible.size() - 1)]->id());
    ++m_bannerToken;
    scheduleBannerDismissal();
}

bool PopupModel::undoDelete()
{
    if (!m_pendingUndo)
        return false;
    AnimationScope animation(*this, kBannerAnimationMs);
    const ItemPtr restored = m_library.restore(*m_pendingUndo);
    if (restored)
        setSelectedID(restored->id());
    setPendingUndo(std::nullopt);
    return true;
}

void PopupModel::showNotice(const QString& text)
{
    {
        AnimationScope animation(*this, kBannerAnimationMs);
        setNotice(text);
        setPendingUndo(std::nullopt);
    }
    ++m_bannerToken;
    scheduleBannerDismissal();
}

void PopupModel::scheduleBannerDismissal()
{
    const qint64 token = m_bannerToken;
    QPointer<PopupModel> self(this);
    Clock::current().schedule(kBannerLifetimeMs, [self, token] {
        if (!self || self->m_bannerToken != token)
            return;
        AnimationScope animation(*self, kDismissAnimationMs);
        self->setPendingUndo(std::nullopt);
        self->setNotice(std::nullopt);
    });
}

// ---- drafts ----

void PopupModel::beginAdd(const QString& prefill)
{
    // Checked before trimming: a prefill of one space still opens the form.
    if (m_filterStorage == ItemFilter::notes && prefill.isEmpty()) {
        beginNew(ItemKind::note);
        return;
    }
    const QString text = trimmed(prefill);
    ItemDraft draft;
    draft.kind = Library::linkURL(text) ? ItemKind::link : ItemKind::text;
    draft.content = text;
    replaceDraft(std::move(draft));
    setMode(Mode::form);
}

void PopupModel::beginNew(ItemKind kind)
{
    ItemDraft draft;
    draft.kind = kind;
    if (kind == ItemKind::list)
        draft.checklist.append(ChecklistEntry{});
    replaceDraft(std::move(draft));
    setMode(Mode::editor);
}

void PopupModel::beginEdit(const ItemPtr& item)
{
    const ItemPtr target = item ? item : selectedItem();
    if (!target)
        return;
    const ItemKind kind = target->kind();
    if (isNoteLike(kind)) {
        openEditor(target);
        return;
    }
    ItemDraft draft;
    draft.editingID = target->id();
    draft.kind = kind;
    draft.title = target->title();
    draft.content = target->content();
    draft.existingFileName = target->fileName();
    if (kind == ItemKind::text)
        draft.richText = std::shared_ptr<const QTextDocument>(target->attributedText().release());
    replaceDraft(std::move(draft));
    setMode(Mode::form);
}

void PopupModel::openEditor(const ItemPtr& item)
{
    if (!item)
        return;
    ItemDraft draft;
    draft.editingID = item->id();
    draft.kind = item->kind();
    draft.title = item->title();
    draft.content = item->content();
    draft.checklist = item->checklist();
    replaceDraft(std::move(draft));
    setSelectedID(item->id());
    setMode(Mode::editor);
}

void PopupModel::switchDraftToEditor()
{
    if (m_draft.editingID || !isNoteLike(m_draft.kind))
        return;
    updateDraft([](ItemDraft& d) {
        d.error.reset();
        if (d.kind == ItemKind::list) {
            d.checklist = Checklist::parse(d.content);
            if (d.checklist.isEmpty())
                d.checklist.append(ChecklistEntry{});
        }
    });
    setMode(Mode::editor);
}

void PopupModel::setDraftFile(const QUrl& url)
{
    updateDraft([&](ItemDraft& d) {
        d.fileURL = url;
        d.kind = ItemKind::file;
        d.error.reset();
        if (ItemText::trimWhitespace(d.title).isEmpty())
            d.title = titleFromFile(url);
    });
}

void PopupModel::receiveDrop(const QUrl& url)
{
    if (url.isLocalFile()) {
        setDraftFile(url);
        return;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return;

    setIsDownloading(true);
    updateDraft([](ItemDraft& d) { d.error.reset(); });
    if (!m_downloader)
        m_downloader = new Downloader(this);
    // Only the newest drop on the current draft may change it.
    const quint64 ticket = ++m_downloadTicket;
    QPointer<PopupModel> self(this);
    m_downloader->download(url, [self, ticket](const Downloader::Result& result) {
        if (self)
            self->finishDownload(ticket, result.file, result.error);
    });
}

void PopupModel::abandonDownloads()
{
    ++m_downloadTicket;
    setIsDownloading(false);
}

void PopupModel::finishDownload(quint64 ticket, const std::optional<QUrl>& file, const QString& error)
{
    if (ticket != m_downloadTicket)
        return;
    if (file) {
        setDraftFile(*file);
    } else {
        updateDraft([&](ItemDraft& d) {
            d.error = QStringLiteral("Couldn't download that file. (") + error + QStringLiteral(")");
        });
    }
    setIsDownloading(false);
}

std::optional<QString> PopupModel::storeDraft()
{
    const QString title = trimmed(m_draft.title);
    QString content = trimmed(m_draft.content);
    if (title.isEmpty())
        return QStringLiteral("Enter a title.");

    switch (m_draft.kind) {
    case ItemKind::file:
        if (!m_draft.fileURL && !m_draft.existingFileName)
            return QStringLiteral("Choose a file to add.");
        break;
    case ItemKind::text:
        if (content.isEmpty())
            return QStringLiteral("Enter the text to keep.");
        break;
    case ItemKind::link: {
        const std::optional<QString> link = Library::linkAddress(content);
        if (!link)
            return QString::fromUtf8(kLinkMessage);
        content = *link;
        break;
    }
    case ItemKind::note:
    case ItemKind::list:
        return std::nullopt;
    }

    ItemPtr existing = m_draft.editingID ? m_library.item(*m_draft.editingID) : nullptr;
    if (existing && existing->isDeleted())
        existing = nullptr;
    // The edited file item went away and took its bytes: a new item needs a file again.
    if (!existing && m_draft.kind == ItemKind::file && !m_draft.fileURL)
        return QStringLiteral("Choose a file to add.");

    ItemPtr stored;
    try {
        if (existing) {
            m_library.update(*existing, title, content, m_draft.fileURL);
            stored = existing;
        } else if (m_draft.kind == ItemKind::file) {
            stored = m_library.addFile(*m_draft.fileURL, title);
        } else {
            stored = m_library.add(m_draft.kind, title, content);
        }
    } catch (const LibraryError& error) {
        return error.description();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    if (!stored)
        return std::nullopt;

    if (stored->kind() == ItemKind::text) {
        stored->setRichText(m_draft.richText ? RichText::rtf(*m_draft.richText) : std::nullopt);
        m_library.commitChanges();
    }

    const QUuid storedID = stored->id();
    const std::optional<QString> storedFileName = stored->fileName();
    updateDraft([&](ItemDraft& d) {
        d.editingID = storedID;
        d.fileURL.reset();
        d.existingFileName = storedFileName;
    });
    setQueryStorage(QString());
    setFilterStorage(ItemFilter::all);
    setSelectedID(storedID);
    return std::nullopt;
}

void PopupModel::saveDraft()
{
    if (const std::optional<QString> message = storeDraft()) {
        updateDraft([&](ItemDraft& d) { d.error = message; });
        return;
    }
    setMode(Mode::list);
    setFocusRequest(m_focusRequest + 1);
}

void PopupModel::backToList()
{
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
    if (trimmed(m_draft.title).isEmpty())
        return;
    if (const std::optional<QString> message = storeDraft())
        showNotice(QStringLiteral("Not saved: ") + *message);
}

void PopupModel::commitEditor()
{
    if (m_mode != Mode::editor)
        return;
    const QString title = trimmed(m_draft.title);
    if (title.isEmpty())
        return;
    const QString body =
        m_draft.kind == ItemKind::list ? Checklist::serialize(m_draft.checklist) : trimmed(m_draft.content);

    if (m_draft.editingID) {
        const QUuid id = *m_draft.editingID;
        const ItemPtr item = m_library.item(id);
        // Deleted meanwhile: the editor stores nothing.
        if (!item || item->isDeleted())
            return;
        if (item->title() != title || item->content() != body) {
            try {
                m_library.update(*item, title, body);
            } catch (const std::exception&) {
                // A note has no file to fail on; nothing the person could act on here.
            }
        }
        setSelectedID(id);
        return;
    }

    ItemPtr stored;
    try {
        stored = m_library.add(m_draft.kind, title, body);
    } catch (const LibraryError& error) {
        showNotice(QStringLiteral("Not saved: ") + error.description());
        return;
    }
    if (!stored)
        return;
    const QUuid storedID = stored->id();
    updateDraft([&](ItemDraft& d) { d.editingID = storedID; });
    setQueryStorage(QString());
    setFilterStorage(ItemFilter::all);
    setSelectedID(storedID);
}

QUuid PopupModel::addEntry(const std::optional<QUuid>& after)
{
    QUuid id;
    updateDraft([&](ItemDraft& d) { id = d.addEntry(after); });
    return id;
}

void PopupModel::removeEntry(const QUuid& id)
{
    updateDraft([&](ItemDraft& d) { d.removeEntry(id); });
}
