#include "library/library.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>

#include <malloc.h>

#include <QCollator>
#include <QDir>
#include <QHash>
#include <QMimeData>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QThread>

#include "library/clipboard_import.h"
#include "library/file_import.h"
#include "library/file_io.h"
#include "library/memory/item_arena.h"
#include "library/memory/large_page_heap.h"
#include "richtext/rich_text.h"
#include "library/side_by_side.h"
#include "library/store.h"
#include "platform/background.h"
#include "platform/log.h"
#include "platform/pasteboard.h"

LibraryError::LibraryError(Kind kind, QString name, QString reason)
    : m_kind(kind), m_name(std::move(name)), m_reason(std::move(reason))
{
    m_what = description().toUtf8();
}

QString LibraryError::description() const
{
    switch (m_kind) {
    case Kind::folder: return QStringLiteral("“") + m_name + QStringLiteral("” is a folder. Only single files can be added for now.");
    case Kind::tooLarge: return QStringLiteral("“") + m_name + QStringLiteral("” is larger than 100 MB.");
    case Kind::unreadable: return QStringLiteral("Tovra couldn't read “") + m_name + QStringLiteral("”.");
    case Kind::nothingToAdd: return QStringLiteral("The clipboard has no text, link or file to add.");
    case Kind::notSaved: return QStringLiteral("Tovra couldn't save “") + m_name + QStringLiteral("”: ") + m_reason + u'.';
    case Kind::readOnly: return QStringLiteral("Tovra's library is read-only, so nothing can be added or changed.");
    case Kind::textTooLarge: return QStringLiteral("The clipboard text is larger than 10 MB.");
    }
    return QString();
}

StoreOpenError::StoreOpenError(QString description) : m_description(std::move(description))
{
    m_what = m_description.toUtf8();
}

struct Library::Private
{
    std::unique_ptr<QTemporaryDir> tempDir; // blobs of an in-memory library
    std::unique_ptr<Store> store;
    // One object per id for the life of the library; deleted items stay here for restore.
    QHash<QUuid, ItemPtr> known;
    QSet<QUuid> dirty;            // rows to write (or remove) at the next good save
    std::vector<Item*> toPlace;   // items whose lastUsedAt moved since they were placed
    bool membershipChanged = false;
    QString saveError;            // what the person is told while changes can't be written
    QStringList unlisted;         // stored files the store does not list, found at opening
    int checkpointHolds = 0;      // imports running, whose saves leave checkpoints to a pool thread
};

namespace {

// Position in front of every item used later than `key` and of its ties, so a touched item
// comes first among equals.
std::vector<ItemPtr>::iterator placeFor(std::vector<ItemPtr>& items, Timestamp key, Timestamp (*keyOf)(const Item&))
{
    return std::partition_point(items.begin(), items.end(), [&](const ItemPtr& it) { return keyOf(*it) > key; });
}

} // namespace

namespace {

// An empty store in memory, its file blobs in a temporary folder.
std::unique_ptr<Store> memoryStore(std::unique_ptr<QTemporaryDir>& tempDir)
{
    tempDir = std::make_unique<QTemporaryDir>();
    if (!tempDir->isValid())
        throw StoreOpenError(tempDir->errorString());
    return std::make_unique<Store>(QStringLiteral(":memory:"), tempDir->path());
}

} // namespace

Library::Library(bool inMemory, QObject* parent) : QObject(parent)
{
    if (inMemory) {
        d = std::make_unique<Private>();
        d->store = memoryStore(d->tempDir);
    } else {
        d = openFolder(defaultStoreFolder());
    }
    reload();
}

Library::Library(std::unique_ptr<Private> p, QObject* parent) : QObject(parent), d(std::move(p)) {}

std::unique_ptr<Library::Private> Library::openFolder(const QString& folder)
{
    if (!QDir().mkpath(folder))
        throw StoreOpenError(QStringLiteral("The folder “") + folder + QStringLiteral("” couldn’t be created."));
    auto p = std::make_unique<Private>();
    p->store = std::make_unique<Store>(folder + QStringLiteral("/Tovra.store"), blobFolder(folder));
    return p;
}

std::unique_ptr<Library> Library::openAt(const QString& folder)
{
    std::unique_ptr<Library> library(new Library(openFolder(folder), nullptr));
    library->reload();
    return library;
}

Library::Opened::Opened() = default;
Library::Opened::Opened(Opened&&) noexcept = default;
Library::Opened& Library::Opened::operator=(Opened&&) noexcept = default;
Library::Opened::~Opened() = default;

struct Library::Opening::State
{
    std::mutex mutex;
    std::condition_variable changed;
    bool storeOpen = false; // or failed to open
    bool readOnly = false;
    bool newer = false;
    bool started = false; // the read began; until then the pool may still drop it at quit
    bool abandoned = false; // its Opening went before it began
    bool done = false;
    std::optional<QString> error;
    Opened opened;
    Library* notify = nullptr; // told on its own thread once done
};

namespace {

// How much less the reading threads weigh than the interface thread when both want a core.
constexpr int kReaderNiceness = 5;

// Has `library` take its items in, on its own thread's event loop.
void postLoaded(Library* library)
{
    QMetaObject::invokeMethod(library, [library] { library->waitUntilLoaded(); }, Qt::QueuedConnection);
}

} // namespace

Library::Opening::Opening(const QString& folder, std::function<void()> beforeReading)
    : m_state(std::make_shared<State>())
{
    Background::pool().start([state = m_state, folder, beforeReading = std::move(beforeReading)] {
        {
            const std::lock_guard lock(state->mutex);
            if (state->abandoned)
                return;
            state->started = true;
        }
        // The reading threads (this one and those it starts follow it) give way to the
        // interface: on a busy machine the popup answers its hot key before the items are in.
        const GiveWay giveWay(GiveWay::interfaceNicenessPlus(kReaderNiceness));
        Opened opened;
        std::optional<QString> error;
        try {
            opened.d = openFolder(folder);
            {
                const std::lock_guard lock(state->mutex);
                state->readOnly = opened.d->store->isReadOnly();
                state->newer = opened.d->store->isFromNewerVersion();
                state->storeOpen = true;
            }
            state->changed.notify_all();
            if (beforeReading)
                beforeReading();
            // Half the cores at most: the interface is starting at the same time, and the
            // hot key and the tray icon come first.
            opened.items = readAll(*opened.d, unsigned(std::max(1, QThread::idealThreadCount() / 2)));
        } catch (const StoreOpenError& e) {
            error = e.description();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        if (error)
            opened = Opened();
        const std::lock_guard lock(state->mutex);
        state->opened = std::move(opened);
        state->error = std::move(error);
        state->storeOpen = true;
        state->done = true;
        if (state->notify)
            postLoaded(state->notify);
        state->changed.notify_all();
    });
}

Library::Opening::~Opening()
{
    std::unique_lock lock(m_state->mutex);
    if (!m_state->started) {
        m_state->abandoned = true;
        return;
    }
    m_state->changed.wait(lock, [this] { return m_state->done; });
    // What was read goes here, not later on the pool thread: its connection to the file must be
    // closed when this returns, before anyone opens the store again.
    const Opened unused = std::move(m_state->opened);
    lock.unlock();
}

bool Library::Opening::waitForStore()
{
    std::unique_lock lock(m_state->mutex);
    m_state->changed.wait(lock, [this] { return m_state->storeOpen; });
    if (m_state->error)
        throw StoreOpenError(*m_state->error);
    return m_state->readOnly;
}

std::unique_ptr<Library> Library::whileOpening(std::unique_ptr<Opening> opening, QObject* parent)
{
    std::unique_ptr<Library> library(new Library(std::unique_ptr<Private>(), parent));
    Opening::State& state = *opening->m_state;
    const std::lock_guard lock(state.mutex);
    library->m_readOnlyStore = state.readOnly;
    library->m_newerStore = state.newer;
    library->m_opening = std::move(opening);
    if (state.done)
        postLoaded(library.get());
    else
        state.notify = library.get();
    return library;
}

void Library::waitUntilLoaded()
{
    if (!m_opening)
        return;
    const std::unique_ptr<Opening> opening = std::move(m_opening);
    Opening::State& state = *opening->m_state;
    {
        std::unique_lock lock(state.mutex);
        state.notify = nullptr;
        state.changed.wait(lock, [&state] { return state.done; });
    }
    if (state.error) {
        // As when the store can't be opened at all: go on in memory, keep the file untouched.
        d = std::make_unique<Private>();
        d->store = memoryStore(d->tempDir);
        // A read given up because the program quits is no failure to tell anyone about.
        if (!Background::stopping())
            Q_EMIT openFailed(*state.error);
    } else {
        d = std::move(state.opened.d);
        m_items = std::move(state.opened.items);
        adopt();
    }
    Q_EMIT itemsChanged();
    Q_EMIT loaded();
}

void Library::ensureLoaded() const
{
    if (m_opening)
        const_cast<Library*>(this)->waitUntilLoaded();
}

QString Library::defaultStoreFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Tovra");
}

QString Library::blobFolder(const QString& storeFolder) { return storeFolder + QStringLiteral("/Blobs"); }

bool Library::isReadOnly() const { return m_opening ? m_readOnlyStore : d->store->isReadOnly(); }

bool Library::isFromNewerVersion() const { return m_opening ? m_newerStore : d->store->isFromNewerVersion(); }

QString Library::saveError() const { return m_opening ? QString() : d->saveError; }

const QStringList& Library::unlistedFiles() const
{
    ensureLoaded();
    return d->unlisted;
}

QString Library::storedFilesFolder() const
{
    ensureLoaded();
    return d->store->blobFolder();
}

QString Library::saveFailureMessage(const QString& reason)
{
    return QStringLiteral("Not saved: ") + reason + QStringLiteral(". Tovra tries again with your next change.");
}

Library::~Library()
{
    if (m_opening) {
        // Nothing can have changed yet; the reading thread only needs to end.
        const std::lock_guard lock(m_opening->m_state->mutex);
        m_opening->m_state->notify = nullptr;
    }
    if (!d)
        return;
    // Changes a failed save left pending get one last chance (no signals from a dying object).
    writePending(false);
    for (const ItemPtr& item : d->known)
        item->m_library = nullptr;
}

void Library::reload()
{
    m_items = readAll(*d);
    adopt();
}

void Library::adopt()
{
    for (const ItemPtr& item : m_items)
        item->m_library = this;
    if (!d->unlisted.isEmpty())
        tovraLog(QStringLiteral("Tovra: kept %1 stored files that the library does not list, in ")
                     .arg(d->unlisted.size())
                 + d->store->blobFolder());
}

namespace {

// Where each row goes in the use order, found by its rowid. Rowids are mostly in use in a store
// (new rows take the next one), so a table indexed by rowid does; a store with few rows left of
// many gets a sorted list instead.
class RowPlaces final
{
public:
    explicit RowPlaces(const std::vector<qint64>& byUse) : m_count(byUse.size())
    {
        if (byUse.empty())
            return;
        const auto [low, high] = std::minmax_element(byUse.begin(), byUse.end());
        m_first = *low;
        const quint64 span = quint64(*high) - quint64(*low) + 1;
        if (span <= 4 * quint64(m_count) + 1024 && m_count < kNone) {
            m_table.assign(std::size_t(span), kNone);
            for (std::size_t i = 0; i < m_count; ++i) {
                quint32& slot = m_table[std::size_t(quint64(byUse[i]) - quint64(m_first))];
                // A rowid listed twice keeps its first place; the other stays empty and is noticed.
                if (slot == kNone)
                    slot = quint32(i);
            }
            return;
        }
        m_sorted.reserve(m_count);
        for (std::size_t i = 0; i < m_count; ++i)
            m_sorted.emplace_back(byUse[i], i);
        std::sort(m_sorted.begin(), m_sorted.end());
    }

    // The place of `rowid`; none when the index doesn't list it.
    std::optional<std::size_t> place(qint64 rowid) const
    {
        if (!m_table.empty()) {
            const quint64 at = quint64(rowid) - quint64(m_first);
            if (rowid < m_first || at >= m_table.size() || m_table[std::size_t(at)] == kNone)
                return std::nullopt;
            return m_table[std::size_t(at)];
        }
        const auto found = std::lower_bound(m_sorted.begin(), m_sorted.end(), std::make_pair(rowid, std::size_t(0)));
        if (found == m_sorted.end() || found->first != rowid)
            return std::nullopt;
        return found->second;
    }

    // Rowid ranges holding about as many listed rows each, covering every rowid there can be
    // (a row the index misses is still read, and then noticed).
    std::vector<Store::RowRange> ranges(std::size_t parts) const
    {
        std::vector<Store::RowRange> ranges(parts);
        std::vector<qint64> firsts; // each range's first listed rowid, ascending
        firsts.reserve(parts);
        if (!m_table.empty()) {
            std::size_t seen = 0;
            for (std::size_t at = 0; at < m_table.size() && firsts.size() < parts; ++at) {
                if (m_table[at] == kNone)
                    continue;
                if (seen == m_count * firsts.size() / parts)
                    firsts.push_back(m_first + qint64(at));
                ++seen;
            }
        } else {
            for (std::size_t r = 0; r < parts && m_count > 0; ++r)
                firsts.push_back(m_sorted[m_count * r / parts].first);
        }
        for (std::size_t r = 0; r < parts; ++r) {
            ranges[r].first = r == 0 ? std::numeric_limits<qint64>::min() : firsts[r];
            ranges[r].last = r + 1 == parts ? std::numeric_limits<qint64>::max() : firsts[r + 1] - 1;
        }
        return ranges;
    }

private:
    static constexpr quint32 kNone = std::numeric_limits<quint32>::max();
    std::size_t m_count;
    qint64 m_first = 0;
    std::vector<quint32> m_table;                       // place by rowid - m_first
    std::vector<std::pair<qint64, std::size_t>> m_sorted; // (rowid, place), by rowid
};

} // namespace

// Initial load: every row, newest use first; equal dates newest row first. Touches nothing but
// `d` and the items it makes, so any one thread may do it.
std::vector<ItemPtr> Library::readAll(Private& data, unsigned maxReaders)
{
    Private* const d = &data;
    // The index gives every row its place in the use order up front, so the readers, each on its
    // own range of rows, put their items straight where they belong.
    std::vector<ItemPtr> placed;
    // Small stores leave malloc's settings alone.
    constexpr qint64 kLargeStoreBytes = 16 << 20;
    std::optional<LargePageHeap> heap;
    bool longTexts = false;
    QSet<QString> blobs;
    try {
        const qint64 fileBytes = d->store->fileBytes();
        if (fileBytes >= kLargeStoreBytes)
            heap.emplace();
        // A large store's use order comes from a few spans of its index read side by side.
        constexpr std::size_t kOrderReaders = 4;
        const std::vector<qint64> byUse = d->store->rowidsByUse(heap ? kOrderReaders : 1);
        const std::size_t count = byUse.size();
        const RowPlaces places(byUse);

        // Reading is mostly building strings in fresh memory, which spreads well over cores; more
        // readers than this gain little and each adds a heap of its own.
        // A few long texts are as much work as many short rows: they count by their bytes.
        constexpr std::size_t kRowsPerReader = 128;
        constexpr qint64 kBytesPerReader = 8 << 20;
        longTexts = std::size_t(fileBytes / kBytesPerReader) > count / kRowsPerReader;
        const std::size_t readers = std::clamp<std::size_t>(
            std::max(count / kRowsPerReader, std::size_t(fileBytes / kBytesPerReader)), 1,
            std::min<std::size_t>(std::max<std::size_t>(count, 1), std::clamp(unsigned(QThread::idealThreadCount()), 1u, maxReaders)));
        const std::vector<Store::RowRange> ranges = places.ranges(readers);

        placed.resize(count);
        // The slot holds the item and its shared count (a few words); a bigger need falls back to the heap.
        const auto arena = ItemArena::create(count, sizeof(Item) + 48);
        std::vector<TextRoom> rooms(readers);
        d->store->readRanges(ranges, [&](std::size_t range, qint64 rowid, Item::Stored&& values) {
            if (heap)
                heap->poll();
            const std::optional<std::size_t> found = places.place(rowid);
            // In a sound file the index lists every row; the integrity check names the damage.
            if (!found)
                throw std::runtime_error("a row is missing from the index");
            const std::size_t place = *found;
            ItemPtr item = arena ? std::allocate_shared<Item>(ArenaSlotAllocator<Item>(arena, place), std::move(values))
                                 : std::make_shared<Item>(std::move(values));
            item->m_sortKey = item->lastUsedAt();
            // Folded here, so the first search finds the texts ready and the content's wide copy
            // is gone before the next row is read.
            item->foldInto(rooms[range]);
            placed[place] = std::move(item);
        });
        if (std::find(placed.begin(), placed.end(), nullptr) != placed.end())
            throw std::runtime_error("the index lists a row that is missing");

        // The readers' folded texts (and where their capitals were), one after another in list
        // order in one block the items' arena keeps: a search walks them in order. Without the
        // block each gets a copy of its own, as the readers' rooms go now.
        std::vector<std::size_t> offsets(count + 1, 0);
        const auto gathered = [](const Item& item) {
            return item.m_searchText.isNull() && !item.m_searchLatin1.isNull()
                   && item.m_searchLatin1.size() + 1 < Item::kOwnTextBlock;
        };
        const auto capitalsGathered = [](const Item& item) {
            return !item.m_capitals.isEmpty() && item.m_capitals.size() < Item::kOwnTextBlock;
        };
        for (std::size_t i = 0; i < count; ++i) {
            const Item& item = *placed[i];
            std::size_t bytes = gathered(item) ? std::size_t(item.m_searchLatin1.size()) + 1 : 0;
            bytes += capitalsGathered(item) ? std::size_t(item.m_capitals.size()) : 0;
            offsets[i + 1] = offsets[i] + bytes;
        }
        char* block = arena && offsets[count] > 0 ? arena->textBlock(offsets[count]) : nullptr;
        // One more part meanwhile, on this thread's heap as ever: every item by id, and the blobs
        // the rows hold.
        runSideBySide(readers + 1, [&](std::size_t task) {
            if (task == 0) {
                d->known.reserve(qsizetype(count));
                for (const ItemPtr& item : placed) {
                    if (const BlobPtr blob = item->fileData())
                        blobs.insert(QFileInfo(blob->path).fileName());
                    d->known.insert(item->id(), item);
                }
                return;
            }
            const std::size_t part = task - 1;
            for (std::size_t i = count * part / readers; i < count * (part + 1) / readers; ++i) {
                Item& item = *placed[i];
                const bool inBlock = block && arena->owns(&item);
                char* at = inBlock ? block + offsets[i] : nullptr;
                const auto settle = [&](QByteArray& bytes, std::size_t withNul) {
                    if (!inBlock) {
                        bytes = QByteArray(bytes.constData(), bytes.size());
                        return;
                    }
                    std::memcpy(at, bytes.constData(), withNul);
                    bytes = QByteArray::fromRawData(at, bytes.size());
                    at += withNul;
                };
                if (gathered(item))
                    settle(item.m_searchLatin1, std::size_t(item.m_searchLatin1.size()) + 1);
                if (capitalsGathered(item))
                    settle(item.m_capitals, std::size_t(item.m_capitals.size()));
            }
        });
    } catch (const std::exception& e) {
        // An unreadable store is refused rather than shown empty and written over; a damaged
        // file is named as such.
        d->store->finishOpening();
        throw StoreOpenError(QString::fromUtf8(e.what()));
    }
    d->store->finishOpening();
    // Each reader's heap keeps the room its long texts passed through; give it back.
    if (longTexts)
        ::malloc_trim(0);

    // Only what the store's own journal marks as garbage goes; no snapshot outlives the process
    // that made it. Files nothing here accounts for are kept and reported once (by adopt()).
    if (!d->tempDir)
        d->unlisted = d->store->sweepBlobs(blobs);
    return placed;
}

void Library::setSaveFailureForTesting(const QString& reason)
{
    ensureLoaded();
    d->store->failWritesWith = reason;
}

void Library::noteChanged(Item& item)
{
    if (item.m_deleted || item.m_library != this)
        return;
    d->dirty.insert(item.id());
    if (item.lastUsedAt() != item.m_sortKey
        && std::find(d->toPlace.begin(), d->toPlace.end(), &item) == d->toPlace.end())
        d->toPlace.push_back(&item);
    Q_EMIT itemChanged(item.id());
}

void Library::save()
{
    writePending();
    placeItems();
}

bool Library::retrySave()
{
    // Nothing can be pending before the items are in.
    return m_opening ? true : writePending();
}

void Library::setSaveError(const QString& reason, bool notify)
{
    if (d->saveError == reason)
        return;
    d->saveError = reason;
    if (notify)
        Q_EMIT saveStateChanged();
}

bool Library::refusedAsReadOnly(bool notify)
{
    if (!isReadOnly())
        return false;
    if (notify)
        Q_EMIT changeNotSaved(LibraryError(LibraryError::Kind::readOnly).description());
    return true;
}

// Writes every changed row in one transaction; on failure the changes stay pending for the next
// save and the person is told.
bool Library::writePending(bool notify)
{
    if (d->dirty.isEmpty()) {
        setSaveError(QString(), notify);
        return true;
    }
    if (isReadOnly()) {
        // Only the detail editor's direct field writes get here; the store can't take them.
        const QString message = LibraryError(LibraryError::Kind::readOnly).description();
        tovraLog(QStringLiteral("Tovra: save failed: ") + message);
        setSaveError(message, notify);
        if (notify)
            Q_EMIT changeNotSaved(message);
        return false;
    }
    std::vector<Item::Stored> rows; // full copies: a compact item keeps its content elsewhere
    rows.reserve(size_t(d->dirty.size()));
    std::vector<const Item::Stored*> upserts;
    std::vector<QUuid> removals;
    for (const QUuid& id : std::as_const(d->dirty)) {
        const ItemPtr item = d->known.value(id);
        if (item && !item->m_deleted) {
            rows.push_back(item->stored());
            upserts.push_back(&rows.back());
        } else {
            removals.push_back(id);
        }
    }
    try {
        d->store->write(upserts, removals);
        d->dirty.clear();
        setSaveError(QString(), notify);
        return true;
    } catch (const std::exception& e) {
        const QString reason = QString::fromUtf8(e.what());
        tovraLog(QStringLiteral("Tovra: save failed: ") + reason);
        setSaveError(saveFailureMessage(reason), notify);
        if (notify)
            Q_EMIT changeNotSaved(saveFailureMessage(reason));
        return false;
    }
}

// Moves items whose lastUsedAt changed (or that were just used) to the front of their equals;
// the rest of the order is untouched.
void Library::placeItems()
{
    bool orderChanged = d->membershipChanged;
    d->membershipChanged = false;
    const auto keyOf = [](const Item& item) { return item.m_sortKey; };
    for (Item* item : std::exchange(d->toPlace, {})) {
        if (item->m_deleted)
            continue;
        auto at = std::find_if(m_items.begin(), m_items.end(), [item](const ItemPtr& p) { return p.get() == item; });
        if (at == m_items.end())
            continue;
        const auto oldIndex = at - m_items.begin();
        ItemPtr keep = std::move(*at);
        m_items.erase(at);
        keep->m_sortKey = keep->lastUsedAt();
        const auto to = placeFor(m_items, keep->m_sortKey, +keyOf);
        orderChanged = orderChanged || (to - m_items.begin()) != oldIndex;
        m_items.insert(to, std::move(keep));
    }
    if (orderChanged)
        Q_EMIT itemsChanged();
}

void Library::insert(const ItemPtr& item)
{
    item->m_library = this;
    item->m_deleted = false;
    item->m_sortKey = item->lastUsedAt();
    d->known.insert(item->id(), item);
    d->dirty.insert(item->id());
    m_items.insert(placeFor(m_items, item->m_sortKey, [](const Item& i) { return i.m_sortKey; }), item);
    d->membershipChanged = true;
}

ItemPtr Library::item(const QUuid& id) const
{
    ensureLoaded();
    const ItemPtr found = d->known.value(id);
    return found && !found->m_deleted ? found : nullptr;
}

QStringList Library::allTags() const
{
    ensureLoaded();
    QStringList raw;
    raw.reserve(qsizetype(m_items.size()));
    for (const ItemPtr& item : m_items) {
        if (!item->tagsRaw().isEmpty())
            raw.append(item->tagsRaw());
    }
    QStringList tags = Item::parseTags(raw.join(u','));
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(tags.begin(), tags.end(),
                     [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return tags;
}

namespace {

// The text as it will be stored for a link, or none when it is not a web address.
std::optional<QString> linkText(const QString& input)
{
    QString text = ItemText::trimWhitespaceAndNewlines(input);
    if (text.isEmpty())
        return std::nullopt;
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); }))
        return std::nullopt;
    if (text.toLower().startsWith(QStringLiteral("www.")))
        text.prepend(QStringLiteral("https://"));
    const QUrl url(text);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))
        return std::nullopt;
    if (!url.host(QUrl::FullyEncoded).contains(u'.'))
        return std::nullopt;
    return text;
}

} // namespace

std::optional<QUrl> Library::linkURL(const QString& text)
{
    const auto link = linkText(text);
    if (!link)
        return std::nullopt;
    return QUrl(*link);
}

std::optional<QString> Library::linkAddress(const QString& text)
{
    return linkText(text);
}

namespace {

// Bytes of `text` as UTF-8, without making the copy (a lone surrogate counts as U+FFFD).
qint64 utf8Size(QStringView text)
{
    qint64 bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80)
            bytes += 1;
        else if (c < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            bytes += 4, ++i;
        else
            bytes += 3;
    }
    return bytes;
}

// Local files on the clipboard: text/uri-list, else the file managers' own list.
QList<QUrl> pastedFiles(const QMimeData& data)
{
    QList<QUrl> files;
    if (data.hasFormat(QStringLiteral("text/uri-list"))) {
        for (const QUrl& url : data.urls()) {
            if (url.isLocalFile())
                files.append(url);
        }
    }
    const QString gnome = QStringLiteral("x-special/gnome-copied-files");
    if (files.isEmpty() && data.hasFormat(gnome)) {
        const QList<QByteArray> lines = data.data(gnome).split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QUrl url = QUrl::fromEncoded(lines.at(i).trimmed());
            if (url.isLocalFile())
                files.append(url);
        }
    }
    return files;
}

} // namespace

std::vector<ItemPtr> Library::addFromPasteboard(const Pasteboard& pasteboard, const RichTextReader& richText)
{
    ensureLoaded();
    if (refusedAsReadOnly(false))
        throw LibraryError(LibraryError::Kind::readOnly);
    const QMimeData* data = pasteboard.contents();
    if (!data)
        throw LibraryError(LibraryError::Kind::nothingToAdd);

    const QList<QUrl> files = pastedFiles(*data);
    if (!files.isEmpty()) {
        std::vector<ItemPtr> added;
        for (const QUrl& url : files)
            added.push_back(addFile(url));
        return added;
    }

    const QString pasted = data->hasText() ? data->text() : QString();
    if (utf8Size(pasted) > kMaxTextSize)
        throw LibraryError(LibraryError::Kind::textTooLarge);
    const QString text = ItemText::trimWhitespaceAndNewlines(pasted);
    if (text.isEmpty())
        throw LibraryError(LibraryError::Kind::nothingToAdd);

    if (const auto link = linkText(text)) {
        auto item = std::make_shared<Item>(ItemKind::link, QString(), *link);
        insert(item);
        save();
        return {item};
    }
    auto item = std::make_shared<Item>(ItemKind::text, QString(), text);
    if (std::optional<QByteArray> rtf = richText ? richText(*data) : ClipboardImport::richText(*data))
        item->rare().richText = std::move(rtf);
    insert(item);
    save();
    return {item};
}

Library::LoadedFile Library::load(const QUrl& url) const
{
    // The name's own bytes, also where they are not UTF-8.
    const QString path = FileIO::localPath(url);
    const QString name = path.isEmpty() ? FileIO::lastPathComponent(url.path()) : FileIO::lastPathComponent(path);
    if (path.isEmpty())
        throw LibraryError(LibraryError::Kind::unreadable, name);
    if (isReadOnly())
        throw LibraryError(LibraryError::Kind::readOnly);
    Store* store = d->store.get();
    BlobPtr blob = FileIO::importFile(path, name, store->blobFolder(), kMaxFileSize,
                                      [store](const QString& blobName) { store->reserveBlob(blobName); });
    return {name, std::move(blob)};
}

QStringList Library::reserveBlobNames(qsizetype count, const QString& fileName)
{
    QStringList names;
    for (qsizetype i = 0; i < count; ++i)
        names.append(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    try {
        d->store->reserveBlobs(names);
    } catch (const std::exception& e) {
        const QString reason = QString::fromUtf8(e.what());
        tovraLog(QStringLiteral("Tovra: save failed: ") + reason);
        throw LibraryError(LibraryError::Kind::notSaved, fileName, reason);
    }
    return names;
}

std::function<void()> Library::holdCheckpoints(bool hold)
{
    d->checkpointHolds += hold ? 1 : -1;
    if (d->checkpointHolds == (hold ? 1 : 0))
        d->store->setCheckpointsAside(hold);
    return hold ? d->store->checkpointer() : std::function<void()>();
}

ItemPtr Library::insertFile(const QString& name, BlobPtr blob, const QString& title)
{
    auto item = std::make_shared<Item>(ItemKind::file, title, QString());
    Item::Rare& rare = item->rare();
    rare.fileName = name;
    rare.fileSize = blob->size;
    rare.fileData = std::move(blob);
    insert(item);
    return item;
}

ItemPtr Library::addFile(const QUrl& file, const QString& title)
{
    ensureLoaded();
    LoadedFile loaded = load(file);
    ItemPtr item = insertFile(loaded.name, std::move(loaded.blob), title);
    save();
    return item;
}

void Library::importFiles(const QList<QUrl>& files, ImportProgress progress, ImportDone done)
{
    ensureLoaded();
    (new FileImport(*this, files, std::move(progress), std::move(done)))->start();
}

ItemPtr Library::add(ItemKind kind, const QString& title, const QString& content)
{
    ensureLoaded();
    if (refusedAsReadOnly(false))
        throw LibraryError(LibraryError::Kind::readOnly);
    auto item = std::make_shared<Item>(kind, title, content);
    insert(item);
    save();
    return item;
}

void Library::update(Item& item, const QString& title, const QString& content, const std::optional<QUrl>& newFile)
{
    ensureLoaded();
    if (refusedAsReadOnly(false))
        throw LibraryError(LibraryError::Kind::readOnly);
    if (newFile) {
        LoadedFile loaded = load(*newFile);
        item.setFileName(loaded.name);
        item.setFileSize(loaded.blob->size);
        item.setFileData(std::move(loaded.blob));
        FileIO::removeFolder(cacheFolder(item));
    }
    item.setTitle(title);
    if (item.kind() != ItemKind::file)
        item.setContent(content);
    save();
}

void Library::togglePin(Item& item)
{
    ensureLoaded();
    if (refusedAsReadOnly())
        return;
    item.setPinned(!item.isPinned());
    save();
}

void Library::markUsed(Item& item)
{
    ensureLoaded();
    if (item.m_deleted || item.m_library != this || isReadOnly())
        return;
    item.setLastUsedAt(Clock::current().now());
    // Also ahead of items used at the very same time.
    if (std::find(d->toPlace.begin(), d->toPlace.end(), &item) == d->toPlace.end())
        d->toPlace.push_back(&item);
    save();
}

void Library::commitChanges()
{
    ensureLoaded();
    save();
}

Library::Snapshot Library::deleteItem(Item& item)
{
    ensureLoaded();
    Snapshot snapshot{item.stored()};
    if (item.m_deleted || item.m_library != this || refusedAsReadOnly())
        return snapshot;
    item.m_deleted = true;
    auto at = std::find_if(m_items.begin(), m_items.end(), [&item](const ItemPtr& p) { return p.get() == &item; });
    if (at != m_items.end())
        m_items.erase(at);
    d->toPlace.erase(std::remove(d->toPlace.begin(), d->toPlace.end(), &item), d->toPlace.end());
    d->dirty.insert(snapshot.id);
    d->membershipChanged = true;
    save();
    return snapshot;
}

ItemPtr Library::restore(const Snapshot& snapshot)
{
    ensureLoaded();
    Item::Stored v = snapshot;
    v.kindRaw = rawValue(itemKindFromRaw(snapshot.kindRaw).value_or(ItemKind::text));

    ItemPtr item = d->known.value(snapshot.id);
    if (item && !item->m_deleted)
        return item; // still here: restoring must not make a second record with this id
    if (refusedAsReadOnly())
        return nullptr;
    if (item) {
        // The same object comes back, so anyone still holding it sees the restored item.
        item->assign(std::move(v));
    } else {
        item = std::make_shared<Item>(std::move(v));
    }
    insert(item);
    Q_EMIT itemChanged(item->id());
    save();
    return item;
}

QString Library::Snapshot::displayTitle() const
{
    if (!title.isEmpty())
        return title;
    if (fileName)
        return ItemText::readableFileName(*fileName);
    static const QString breaks = QStringLiteral("\n\v\f\r\u0085\u2028\u2029");
    for (qsizetype i = 0; i < content.size(); ++i) {
        if (breaks.contains(content.at(i)))
            return content.left(i);
    }
    return content;
}
