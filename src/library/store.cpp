#include "library/store.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <QFileInfo>
#include <QSet>

#include "library/library.h"

namespace {

// "Tovr": marks a database as ours, so another program's SQLite file is never taken over.
constexpr int kApplicationId = 0x546F7672;
constexpr int kSchemaVersion = 1;

const char* const kColumns[] = {"id",      "kindRaw",  "title",   "content", "fileName",  "fileSize",
                                "fileData", "isPinned", "richText", "tagsRaw", "createdAt", "lastUsedAt"};

} // namespace

Store::Store(const QString& path, QString blobFolder) : m_blobFolder(std::move(blobFolder))
{
    try {
        m_db = std::make_unique<SQLite::Database>(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        checkOrCreateSchema();
        m_upsert = std::make_unique<SQLite::Statement>(
            *m_db,
            "INSERT INTO items (id, kindRaw, title, content, fileName, fileSize, fileData, isPinned, richText, "
            "tagsRaw, createdAt, lastUsedAt) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12) "
            "ON CONFLICT(id) DO UPDATE SET kindRaw = ?2, title = ?3, content = ?4, fileName = ?5, fileSize = ?6, "
            "fileData = ?7, isPinned = ?8, richText = ?9, tagsRaw = ?10, createdAt = ?11, lastUsedAt = ?12");
        m_remove = std::make_unique<SQLite::Statement>(*m_db, "DELETE FROM items WHERE id = ?1");
    } catch (const SQLite::Exception& e) {
        throw StoreOpenError(QString::fromUtf8(e.what()));
    }
}

Store::~Store() = default;

void Store::checkOrCreateSchema()
{
    // Reading first: a file that isn't SQLite fails here, before any pragma could write to it.
    int objects = 0;
    bool hasItems = false;
    {
        SQLite::Statement q(*m_db, "SELECT name FROM sqlite_master");
        while (q.executeStep()) {
            ++objects;
            if (q.getColumn(0).getString() == "items")
                hasItems = true;
        }
    }
    if (objects == 0) {
        m_db->exec("PRAGMA journal_mode = WAL");
        SQLite::Transaction tx(*m_db);
        m_db->exec("CREATE TABLE items ("
                   "id TEXT NOT NULL UNIQUE, kindRaw TEXT NOT NULL, title TEXT NOT NULL, content TEXT NOT NULL, "
                   "fileName TEXT, fileSize INTEGER NOT NULL, fileData TEXT, isPinned INTEGER NOT NULL, "
                   "richText BLOB, tagsRaw TEXT NOT NULL, createdAt INTEGER NOT NULL, lastUsedAt INTEGER NOT NULL)");
        m_db->exec("CREATE INDEX items_lastUsedAt ON items (lastUsedAt)");
        m_db->exec("PRAGMA application_id = " + std::to_string(kApplicationId));
        m_db->exec("PRAGMA user_version = " + std::to_string(kSchemaVersion));
        tx.commit();
    } else {
        const int appId = m_db->execAndGet("PRAGMA application_id").getInt();
        QSet<QString> columns;
        if (hasItems) {
            SQLite::Statement info(*m_db, "PRAGMA table_info(items)");
            while (info.executeStep())
                columns.insert(QString::fromStdString(info.getColumn(1).getString()));
        }
        bool complete = hasItems && appId == kApplicationId;
        for (const char* column : kColumns)
            complete = complete && columns.contains(QString::fromLatin1(column));
        if (!complete)
            throw StoreOpenError(QStringLiteral("The file is not a Tovra library."));
        // A damaged index lets every row be read while each later save fails, so the person's
        // changes would vanish at quit; such a file is refused, untouched, like an unreadable one.
        const std::string check = m_db->execAndGet("PRAGMA quick_check(1)").getString();
        if (check != "ok") {
            const QString detail = QString::fromStdString(check).remove(QStringLiteral("*** in database main ***"));
            throw StoreOpenError(QStringLiteral("The library file is damaged (") + detail.trimmed().section(u'\n', 0, 0)
                                 + u')');
        }
        m_db->exec("PRAGMA journal_mode = WAL");
    }
    m_db->exec("PRAGMA synchronous = NORMAL");
}

namespace {

const char* const kSelect = "SELECT rowid, id, kindRaw, title, content, fileName, fileSize, fileData, isPinned, "
                            "richText, tagsRaw, createdAt, lastUsedAt FROM items WHERE rowid BETWEEN ?1 AND ?2";

// Reads rows [first, last]; the raw interface, as this read is the cost of every start.
void readRange(sqlite3* db, qint64 first, qint64 last, const QString& blobFolder,
               const std::function<void(qint64, Item::Stored&&)>& take)
{
    static const char* const kindNames[] = {"file", "text", "link", "note", "list"};
    static const QString kinds[] = {QStringLiteral("file"), QStringLiteral("text"), QStringLiteral("link"),
                                    QStringLiteral("note"), QStringLiteral("list")};
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, kSelect, -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> finalize(st, sqlite3_finalize);
    sqlite3_bind_int64(st, 1, first);
    sqlite3_bind_int64(st, 2, last);
    const auto column = [st](int i) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
    };
    for (;;) {
        const int step = sqlite3_step(st);
        if (step == SQLITE_DONE)
            break;
        if (step != SQLITE_ROW)
            throw std::runtime_error(sqlite3_errmsg(db));
        Item::Stored v;
        v.id = QUuid::fromString(QLatin1String(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                                               sqlite3_column_bytes(st, 1)));
        // Kind names share one string each; 100k copies of "text" would be waste.
        const QByteArrayView kind(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)), sqlite3_column_bytes(st, 2));
        for (int k = 0; k < 5 && v.kindRaw.isNull(); ++k) {
            if (kind == QByteArrayView(kindNames[k]))
                v.kindRaw = kinds[k];
        }
        if (v.kindRaw.isNull())
            v.kindRaw = column(2);
        v.title = column(3);
        v.content = column(4);
        if (sqlite3_column_type(st, 5) != SQLITE_NULL)
            v.fileName = column(5);
        v.fileSize = sqlite3_column_int64(st, 6);
        if (sqlite3_column_type(st, 7) != SQLITE_NULL) {
            // Only a bare name is trusted: a path in the row can't point outside the blob folder.
            const QString name = QFileInfo(column(7)).fileName();
            if (!name.isEmpty() && name != QLatin1String("..")) {
                const QString path = blobFolder + u'/' + name;
                const QFileInfo info(path);
                v.fileData = std::make_shared<const Blob>(Blob{path, info.exists() ? info.size() : v.fileSize});
            }
        }
        v.isPinned = sqlite3_column_int(st, 8) != 0;
        if (sqlite3_column_type(st, 9) != SQLITE_NULL)
            v.richText = QByteArray(static_cast<const char*>(sqlite3_column_blob(st, 9)), sqlite3_column_bytes(st, 9));
        v.tagsRaw = column(10);
        v.createdAt = sqlite3_column_int64(st, 11);
        v.lastUsedAt = sqlite3_column_int64(st, 12);
        take(sqlite3_column_int64(st, 0), std::move(v));
    }
}

// While a large store is read, the heap grows in big steps backed by large pages: the strings
// of 100k rows would otherwise cost tens of thousands of page faults, which dominate the open.
constexpr qint64 kLargeStoreBytes = 16 << 20;

class LargePageHeap final
{
public:
    LargePageHeap()
    {
        ::mallopt(M_TOP_PAD, kStep);
        m_advised = static_cast<char*>(::sbrk(0));
        // Grow the heap now, before any row touches it: a page touched ahead of the advice keeps
        // its whole large-page range in small pages.
        ::free(::malloc(kProbe));
        poll();
    }
    ~LargePageHeap()
    {
        poll();
        ::mallopt(M_TOP_PAD, kDefaultTopPad);
        // Setting the pad ends malloc's own adaptation of these two, which would have raised them
        // to about the size of the largest block freed; fix them there instead, so lists of 100k
        // rows built per keystroke reuse heap memory rather than fresh mappings.
        ::mallopt(M_MMAP_THRESHOLD, kMapThreshold);
        ::mallopt(M_TRIM_THRESHOLD, 2 * kMapThreshold);
    }
    LargePageHeap(const LargePageHeap&) = delete;
    LargePageHeap& operator=(const LargePageHeap&) = delete;

    // Advises what the heap gained since the last call; cheap enough for every row.
    void poll()
    {
        char* top = static_cast<char*>(::sbrk(0));
        if (top <= m_advised || m_advised == reinterpret_cast<char*>(-1))
            return;
        const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
        const auto from = (reinterpret_cast<std::uintptr_t>(m_advised) + page - 1) & ~(page - 1);
        if (from < reinterpret_cast<std::uintptr_t>(top))
            ::madvise(reinterpret_cast<void*>(from), reinterpret_cast<std::uintptr_t>(top) - from, MADV_HUGEPAGE);
        m_advised = top;
    }

private:
    static constexpr int kStep = 128 << 20;
    static constexpr std::size_t kProbe = 96 * 1024; // under the size that malloc maps on its own
    static constexpr int kDefaultTopPad = 128 * 1024;
    static constexpr int kMapThreshold = 4 << 20;
    char* m_advised = nullptr;
};

} // namespace

std::vector<qint64> Store::rowidsByUse()
{
    std::vector<qint64> rowids;
    SQLite::Statement q(*m_db, "SELECT rowid FROM items ORDER BY lastUsedAt DESC, rowid DESC");
    while (q.executeStep())
        rowids.push_back(q.getColumn(0).getInt64());
    return rowids;
}

void Store::forEachRow(const std::function<void(qint64 rowid, Item::Stored&& values)>& take)
{
    // Small stores leave malloc's settings alone.
    const qint64 bytes = m_db->execAndGet("PRAGMA page_count").getInt64() * m_db->execAndGet("PRAGMA page_size").getInt64();
    std::optional<LargePageHeap> heap;
    if (bytes >= kLargeStoreBytes)
        heap.emplace();
    readRange(m_db->getHandle(), std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), m_blobFolder,
              [&](qint64 rowid, Item::Stored&& values) {
                  if (heap)
                      heap->poll();
                  take(rowid, std::move(values));
              });
}

void Store::write(const std::vector<const Item::Stored*>& upserts, const std::vector<QUuid>& removals)
{
    SQLite::Transaction tx(*m_db);
    for (const Item::Stored* v : upserts) {
        SQLite::Statement& st = *m_upsert;
        st.tryReset();
        st.clearBindings();
        st.bind(1, v->id.toString(QUuid::WithoutBraces).toStdString());
        st.bind(2, v->kindRaw.toStdString());
        st.bind(3, v->title.toStdString());
        st.bind(4, v->content.toStdString());
        if (v->fileName)
            st.bind(5, v->fileName->toStdString());
        else
            st.bind(5);
        st.bind(6, static_cast<int64_t>(v->fileSize));
        if (v->fileData)
            st.bind(7, QFileInfo(v->fileData->path).fileName().toStdString());
        else
            st.bind(7);
        st.bind(8, v->isPinned ? 1 : 0);
        if (v->richText)
            st.bind(9, v->richText->constData(), int(v->richText->size()));
        else
            st.bind(9);
        st.bind(10, v->tagsRaw.toStdString());
        st.bind(11, static_cast<int64_t>(v->createdAt));
        st.bind(12, static_cast<int64_t>(v->lastUsedAt));
        st.exec();
    }
    for (const QUuid& id : removals) {
        SQLite::Statement& st = *m_remove;
        st.tryReset();
        st.bind(1, id.toString(QUuid::WithoutBraces).toStdString());
        st.exec();
    }
    m_upsert->tryReset();
    m_remove->tryReset();
    if (!failWritesWith.isEmpty())
        throw std::runtime_error(failWritesWith.toStdString());
    tx.commit();
}
