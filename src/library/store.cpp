#include "library/store.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <unistd.h>

#include "library/file_io.h"
#include "library/memory/large_page_heap.h"
#include "library/library.h"
#include "library/side_by_side.h"
#include "platform/background.h"

namespace {

// "Tovr": marks a database as ours, so another program's SQLite file is never taken over.
constexpr int kApplicationId = 0x546F7672;
// 2: the blob journal (looseBlobs, keptBlobs).
constexpr int kSchemaVersion = 2;

const char* const kColumns[] = {"id",      "kindRaw",  "title",   "content", "fileName",  "fileSize",
                                "fileData", "isPinned", "richText", "tagsRaw", "createdAt", "lastUsedAt"};

using Connection = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;

// SQLite's memory statistics take one process-wide lock on every allocation, which would make
// connections on several threads wait on each other; they have to be off before SQLite starts.
void configureSqliteOnce()
{
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)configured;
}

// A second, read-only connection to the same file, for one thread's use.
Connection openReader(const std::string& name, int flags)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    Connection connection(db, sqlite3_close);
    if (rc != SQLITE_OK)
        throw std::runtime_error(db ? sqlite3_errmsg(db) : "out of memory");
    // One pass over the rows gains nothing from a cache; a full one per thread would add megabytes.
    sqlite3_exec(db, "PRAGMA cache_size = 16", nullptr, nullptr, nullptr);
    // A quit does not wait for a whole read (the integrity check reads the whole file); these
    // connections only ever read.
    sqlite3_progress_handler(db, 10000, [](void*) { return Background::stopping() ? 1 : 0; }, nullptr);
    return connection;
}

using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

// A statement of the raw interface, finalized when it goes; its errors as exceptions.
Statement prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        throw std::runtime_error(sqlite3_errmsg(db));
    }
    return Statement(st, sqlite3_finalize);
}

// Steps through every row, calling `row` on each.
template <typename Row>
void forEachRow(sqlite3* db, sqlite3_stmt* st, const Row& row)
{
    for (;;) {
        // A read at start is worth nothing to a program that is quitting.
        if (Background::stopping())
            throw std::runtime_error("stopped");
        const int step = sqlite3_step(st);
        if (step == SQLITE_DONE)
            return;
        if (step != SQLITE_ROW)
            throw std::runtime_error(sqlite3_errmsg(db));
        row();
    }
}

// The first problem PRAGMA quick_check finds, or "ok".
std::string quickCheck(const std::string& name, int flags)
{
    const Connection db = openReader(name, flags);
    const Statement statement = prepare(db.get(), "PRAGMA quick_check(1)");
    sqlite3_stmt* const st = statement.get();
    if (sqlite3_step(st) != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db.get()));
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    return text ? std::string(text) : std::string();
}

// An existing store that this process may not write: on a read-only file system, or without
// write permission on the file or on the folder that must take its journal.
bool cannotWrite(const QString& path)
{
    const QByteArray file = QFile::encodeName(path);
    if (::access(file.constData(), F_OK) != 0)
        return false;
    return ::access(file.constData(), W_OK) != 0
           || ::access(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), W_OK) != 0;
}

// Opens a store for reading without creating anything beside it. With no write-ahead log left
// over, the file alone is the whole store and can be read as unchanging; otherwise SQLite reads
// the log too.
std::string readOnlyUri(const QString& path)
{
    const QFileInfo wal(path + QStringLiteral("-wal"));
    const bool hasLog = wal.exists() && wal.size() > 0;
    const QByteArray uri = "file:" + QFile::encodeName(path).toPercentEncoding("/") + (hasLog ? "?mode=ro" : "?immutable=1");
    return uri.toStdString();
}

// The schema version a store on disk says it has, read without writing anything; nullopt when
// the file is missing, empty or not SQLite (the usual opening then decides about it).
std::optional<int> storedVersion(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() == 0)
        return std::nullopt;
    try {
        const Connection db = openReader(readOnlyUri(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
        const Statement statement = prepare(db.get(), "PRAGMA user_version");
        if (sqlite3_step(statement.get()) != SQLITE_ROW)
            return std::nullopt;
        return sqlite3_column_int(statement.get(), 0);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A blob name from the journal; a name that could reach outside the blob folder is never used.
bool isBareName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(u'/')
           && !name.contains(QChar(0));
}

} // namespace

Store::Store(const QString& path, QString blobFolder) : m_path(path.toStdString()), m_blobFolder(std::move(blobFolder))
{
    configureSqliteOnce();
    m_readerName = m_path;
    m_readerFlags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX;
    std::string openName = m_path;
    int openFlags = SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE;
    // A store that a newer Tovra made may hold what this one can't write (new columns, new
    // rules): it is only read, so that nothing here rewrites or downgrades it.
    if (path != QLatin1String(":memory:")) {
        const std::optional<int> version = storedVersion(path);
        m_newer = version && *version > kSchemaVersion;
    }
    if (path != QLatin1String(":memory:") && (m_newer || cannotWrite(path))) {
        m_readOnly = true;
        openName = m_readerName = readOnlyUri(path);
        openFlags = SQLite::OPEN_READONLY | SQLite::OPEN_URI;
        m_readerFlags |= SQLITE_OPEN_URI;
    }
    try {
        m_db = std::make_unique<SQLite::Database>(openName, openFlags);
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

Store::~Store()
{
    // The check's connection must be closed before anyone else opens the file for writing; at
    // quit it gives up at once.
    if (m_check.valid())
        m_check.wait();
}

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
        ensureJournal();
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
        if (!complete && m_newer)
            throw StoreOpenError(QStringLiteral("The library was made by a newer Tovra, which this one can't read."));
        if (!complete)
            throw StoreOpenError(QStringLiteral("The file is not a Tovra library."));
        // A damaged index lets every row be read while each later save fails, so the person's
        // changes would vanish at quit; such a file is refused, untouched, like an unreadable one.
        // The check reads the whole file, so it runs on a connection of its own while the rows are
        // read; finishOpening() waits for it.
        auto check = std::make_shared<std::promise<std::string>>();
        m_check = check->get_future();
        Background::pool().start([check, name = m_readerName, flags = m_readerFlags, niceness = GiveWay::current()] {
            const GiveWay giveWay(niceness);
            try {
                check->set_value(quickCheck(name, flags));
            } catch (...) {
                check->set_exception(std::current_exception());
            }
        });
    }
    m_db->exec("PRAGMA synchronous = NORMAL");
}

void Store::finishOpening()
{
    if (m_opened)
        return;
    if (m_check.valid()) {
        std::string check;
        try {
            check = m_check.get();
        } catch (const std::exception& e) {
            throw StoreOpenError(QString::fromUtf8(e.what()));
        }
        if (check != "ok") {
            const QString detail = QString::fromStdString(check).remove(QStringLiteral("*** in database main ***"));
            throw StoreOpenError(QStringLiteral("The library file is damaged (") + detail.trimmed().section(u'\n', 0, 0)
                                 + u')');
        }
        if (!m_readOnly) {
            try {
                m_db->exec("PRAGMA journal_mode = WAL");
            } catch (const SQLite::Exception& e) {
                throw StoreOpenError(QString::fromUtf8(e.what()));
            }
            // A store made before the journal gets its tables now; on a full disk the first
            // save that works adds them.
            try {
                SQLite::Transaction tx(*m_db);
                ensureJournal();
                tx.commit();
            } catch (const SQLite::Exception&) {
            }
        }
    }
    m_opened = true;
}

// Creates the blob journal's tables, within the caller's transaction.
void Store::ensureJournal()
{
    if (m_journal)
        return;
    // Blob names that no committed row holds: written for a change not committed yet, or let go
    // by a committed delete or file replacement. Garbage once the process that knew them is gone.
    m_db->exec("CREATE TABLE IF NOT EXISTS looseBlobs (name TEXT PRIMARY KEY NOT NULL) WITHOUT ROWID");
    // Files found at start that neither a row nor looseBlobs accounts for, already reported.
    m_db->exec("CREATE TABLE IF NOT EXISTS keptBlobs (name TEXT PRIMARY KEY NOT NULL) WITHOUT ROWID");
    m_db->exec("PRAGMA user_version = " + std::to_string(kSchemaVersion));
    m_journal = true;
}

void Store::reserveBlob(const QString& name)
{
    reserveBlobs({name});
}

void Store::reserveBlobs(const QStringList& names)
{
    finishOpening();
    SQLite::Transaction tx(*m_db);
    ensureJournal();
    SQLite::Statement st(*m_db, "INSERT OR IGNORE INTO looseBlobs (name) VALUES (?1)");
    for (const QString& name : names) {
        st.reset();
        st.bind(1, name.toStdString());
        st.exec();
    }
    tx.commit();
}

void Store::setCheckpointsAside(bool aside)
{
    if (m_readOnly || m_path == ":memory:")
        return;
    // 1000 pages is SQLite's own default.
    sqlite3_wal_autocheckpoint(m_db->getHandle(), aside ? 0 : 1000);
}

std::function<void()> Store::checkpointer() const
{
    if (m_readOnly || m_path == ":memory:")
        return {};
    return [path = m_path] {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK)
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        sqlite3_close(db);
    };
}

QStringList Store::sweepBlobs(const QSet<QString>& referenced)
{
    if (m_readOnly || m_path == ":memory:")
        return {};
    try {
        if (!m_journal) {
            SQLite::Transaction tx(*m_db);
            ensureJournal();
            tx.commit();
        }
    } catch (const SQLite::Exception&) {
        return {}; // nothing is known to be garbage, and nothing can be noted: leave everything
    }
    const QDir dir(m_blobFolder);
    try {
        QSet<QString> loose;
        {
            SQLite::Statement q(*m_db, "SELECT name FROM looseBlobs");
            while (q.executeStep())
                loose.insert(QString::fromStdString(q.getColumn(0).getString()));
        }
        QSet<QString> removed;
        for (const QString& name : std::as_const(loose)) {
            if (referenced.contains(name) || !isBareName(name)) {
                removed.insert(name);
                continue;
            }
            const bool gone = (QFile::remove(dir.filePath(name)) || !QFileInfo::exists(dir.filePath(name)));
            QFile::remove(dir.filePath(QStringLiteral(".tmp-") + name));
            if (gone && !QFileInfo::exists(dir.filePath(QStringLiteral(".tmp-") + name)))
                removed.insert(name);
        }

        QSet<QString> kept;
        {
            SQLite::Statement q(*m_db, "SELECT name FROM keptBlobs");
            while (q.executeStep())
                kept.insert(QString::fromStdString(q.getColumn(0).getString()));
        }
        const QStringList present = dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        const QSet<QString> presentSet(present.begin(), present.end());
        QStringList unlisted;
        for (const QString& name : present) {
            if (referenced.contains(name) || kept.contains(name) || loose.contains(name))
                continue;
            if (name.startsWith(QLatin1String(".tmp-")) && loose.contains(name.mid(5)))
                continue;
            unlisted.append(name);
        }

        SQLite::Transaction tx(*m_db);
        SQLite::Statement forget(*m_db, "DELETE FROM looseBlobs WHERE name = ?1");
        for (const QString& name : std::as_const(removed)) {
            forget.tryReset();
            forget.bind(1, name.toStdString());
            forget.exec();
        }
        SQLite::Statement note(*m_db, "INSERT OR IGNORE INTO keptBlobs (name) VALUES (?1)");
        for (const QString& name : std::as_const(unlisted)) {
            note.tryReset();
            note.bind(1, name.toStdString());
            note.exec();
        }
        SQLite::Statement drop(*m_db, "DELETE FROM keptBlobs WHERE name = ?1");
        for (const QString& name : std::as_const(kept)) {
            if (presentSet.contains(name) && !referenced.contains(name))
                continue;
            drop.tryReset();
            drop.bind(1, name.toStdString());
            drop.exec();
        }
        tx.commit();
        return unlisted;
    } catch (const SQLite::Exception&) {
        return {};
    }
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
    const Statement statement = prepare(db, kSelect);
    sqlite3_stmt* const st = statement.get();
    sqlite3_bind_int64(st, 1, first);
    sqlite3_bind_int64(st, 2, last);
    const auto column = [st](int i) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
    };
    forEachRow(db, st, [&] {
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
            v.fileName = FileIO::decodeName(
                QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 5)), sqlite3_column_bytes(st, 5)));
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
    });
}

} // namespace

qint64 Store::fileBytes()
{
    return m_db->execAndGet("PRAGMA page_count").getInt64() * m_db->execAndGet("PRAGMA page_size").getInt64();
}

namespace {

// The rowids whose lastUsedAt lies in [from, upTo], newest use first (equal dates: newest row
// first), appended to `rowids`; the raw interface, as a start with many rows waits for this.
void rowidsUsedIn(sqlite3* db, qint64 from, qint64 upTo, std::vector<qint64>& rowids)
{
    const Statement statement = prepare(db,
                                        "SELECT rowid FROM items WHERE lastUsedAt BETWEEN ?1 AND ?2 "
                                        "ORDER BY lastUsedAt DESC, rowid DESC");
    sqlite3_stmt* const st = statement.get();
    sqlite3_bind_int64(st, 1, from);
    sqlite3_bind_int64(st, 2, upTo);
    forEachRow(db, st, [&] { rowids.push_back(sqlite3_column_int64(st, 0)); });
}

} // namespace

std::vector<qint64> Store::rowidsByUse(std::size_t parts)
{
    qint64 newest = 0;
    qint64 oldest = 0;
    {
        // Apart, so that each is one step into the index rather than a pass over it.
        SQLite::Statement latest(*m_db, "SELECT max(lastUsedAt) FROM items");
        if (!latest.executeStep() || latest.getColumn(0).isNull())
            return {};
        newest = latest.getColumn(0).getInt64();
        SQLite::Statement earliest(*m_db, "SELECT min(lastUsedAt) FROM items");
        if (!earliest.executeStep() || earliest.getColumn(0).isNull())
            return {};
        oldest = earliest.getColumn(0).getInt64();
    }
    // Spans of dates, newest first, each read on a connection of its own: span k holds the dates
    // from starts[k] up to just before starts[k - 1], the first up to the newest date.
    const quint64 range = quint64(newest) - quint64(oldest);
    if (m_path == ":memory:" || range < parts)
        parts = 1;
    std::vector<qint64> starts;
    for (std::size_t k = 1; k < parts; ++k)
        starts.push_back(qint64(quint64(newest) - quint64((long double)range * k / parts)));
    starts.push_back(oldest);
    parts = starts.size();
    const auto upTo = [&](std::size_t k) { return k == 0 ? newest : starts[k - 1] - 1; };
    std::vector<std::vector<qint64>> found(parts);
    onConnections(parts, [&](std::size_t k, sqlite3* db) { rowidsUsedIn(db, starts[k], upTo(k), found[k]); });
    std::vector<qint64> rowids = std::move(found[0]);
    for (std::size_t k = 1; k < parts; ++k)
        rowids.insert(rowids.end(), found[k].begin(), found[k].end());
    return rowids;
}

void Store::readRanges(const std::vector<RowRange>& ranges,
                       const std::function<void(std::size_t range, qint64 rowid, Item::Stored&& values)>& take)
{
    onConnections(ranges.size(), [&](std::size_t index, sqlite3* db) {
        LargePageHeap::adviseThisThread();
        readRange(db, ranges[index].first, ranges[index].last, m_blobFolder,
                  [&](qint64 rowid, Item::Stored&& values) { take(index, rowid, std::move(values)); });
    });
}

void Store::onConnections(std::size_t parts, const std::function<void(std::size_t part, sqlite3* db)>& part)
{
    if (m_path == ":memory:") {
        for (std::size_t k = 0; k < parts; ++k)
            part(k, m_db->getHandle());
        return;
    }
    runSideBySide(parts, [&](std::size_t k) {
        if (k == 0) {
            part(0, m_db->getHandle());
            return;
        }
        const Connection reader = openReader(m_readerName, m_readerFlags);
        part(k, reader.get());
    });
}

void Store::write(const std::vector<const Item::Stored*>& upserts, const std::vector<QUuid>& removals)
{
    finishOpening();
    SQLite::Transaction tx(*m_db);
    ensureJournal();
    // The journal changes in the same transaction as the rows: a blob that a row lets go of
    // becomes loose, a blob that a row takes up is loose no more.
    SQLite::Statement blobOf(*m_db, "SELECT fileData FROM items WHERE id = ?1");
    QSet<QString> released;
    QSet<QString> held;
    const auto releaseOld = [&](const std::string& id, const std::optional<QString>& keep) {
        blobOf.tryReset();
        blobOf.bind(1, id);
        if (blobOf.executeStep() && !blobOf.getColumn(0).isNull()) {
            const QString old = QString::fromStdString(blobOf.getColumn(0).getString());
            if (!keep || *keep != old)
                released.insert(old);
        }
    };
    for (const Item::Stored* v : upserts) {
        const std::string id = v->id.toString(QUuid::WithoutBraces).toStdString();
        std::optional<QString> blobName;
        if (v->fileData)
            blobName = QFileInfo(v->fileData->path).fileName();
        releaseOld(id, blobName);
        if (blobName)
            held.insert(*blobName);
        SQLite::Statement& st = *m_upsert;
        st.tryReset();
        st.clearBindings();
        st.bind(1, id);
        st.bind(2, v->kindRaw.toStdString());
        st.bind(3, v->title.toStdString());
        st.bind(4, v->content.toStdString());
        if (v->fileName)
            st.bind(5, FileIO::encodeName(*v->fileName).toStdString()); // the name's bytes, UTF-8 or not
        else
            st.bind(5);
        st.bind(6, static_cast<int64_t>(v->fileSize));
        if (blobName)
            st.bind(7, blobName->toStdString());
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
        const std::string key = id.toString(QUuid::WithoutBraces).toStdString();
        releaseOld(key, std::nullopt);
        SQLite::Statement& st = *m_remove;
        st.tryReset();
        st.bind(1, key);
        st.exec();
    }
    SQLite::Statement loosen(*m_db, "INSERT OR IGNORE INTO looseBlobs (name) VALUES (?1)");
    for (const QString& name : std::as_const(released)) {
        if (held.contains(name))
            continue;
        loosen.tryReset();
        loosen.bind(1, name.toStdString());
        loosen.exec();
    }
    SQLite::Statement hold(*m_db, "DELETE FROM looseBlobs WHERE name = ?1");
    for (const QString& name : std::as_const(held)) {
        hold.tryReset();
        hold.bind(1, name.toStdString());
        hold.exec();
    }
    m_upsert->tryReset();
    m_remove->tryReset();
    if (!failWritesWith.isEmpty())
        throw std::runtime_error(failWritesWith.toStdString());
    tx.commit();
}
