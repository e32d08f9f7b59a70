#pragma once

#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <QString>
#include <QSet>
#include <QStringList>

#include "library/item.h"

namespace SQLite {
class Database;
class Statement;
} // namespace SQLite
struct sqlite3;

// The SQLite file behind the library: one table of items, file bytes as blob files beside it.
class Store final
{
public:
    // Opens (or creates) the database at `path`, or ":memory:". A file that is not a store of
    // ours is refused with StoreOpenError before anything is written to it. An existing file
    // that cannot be written (read-only file system or permissions), or that a newer Tovra made,
    // is opened for reading only.
    Store(const QString& path, QString blobFolder);
    ~Store();

    // The database's size in bytes.
    qint64 fileBytes();

    // The rowids newest use first (equal dates: newest row first), from the index alone; a store
    // on disk is read in `parts` spans of dates side by side.
    std::vector<qint64> rowidsByUse(std::size_t parts = 1);

    // Rows whose rowid lies in [first, last].
    struct RowRange
    {
        qint64 first = 0;
        qint64 last = 0;
    };
    // Reads the rows of each range, in rowid order within it, handed over one at a time with the
    // range's index; blob names resolved against the blob folder. A store on disk reads the ranges
    // side by side, each on a thread of its own over a read-only connection, so `take` must be
    // safe to call from several threads at once for different ranges.
    void readRanges(const std::vector<RowRange>& ranges,
                    const std::function<void(std::size_t range, qint64 rowid, Item::Stored&& values)>& take);

    // Waits for the integrity check that opening started and throws StoreOpenError if the file
    // is damaged; nothing is written to an existing file before this returns.
    void finishOpening();

    // Writes the given items and removes the given ids in one transaction; throws on failure,
    // leaving the database as it was.
    void write(const std::vector<const Item::Stored*>& upserts, const std::vector<QUuid>& removals);

    const QString& blobFolder() const { return m_blobFolder; }
    bool isReadOnly() const { return m_readOnly; }
    // Read-only because a newer Tovra made it (its schema version is above ours).
    bool isFromNewerVersion() const { return m_newer; }

    // Notes a blob about to be written, committed before its file exists, so that bytes whose
    // row never commits are known as garbage at the next start. Throws on failure.
    void reserveBlob(const QString& name);
    // The same for several names, in one transaction.
    void reserveBlobs(const QStringList& names);

    // While set, commits on this store's thread leave the write-ahead log to checkpointer(), so a
    // long run of saves never waits on the syncs of a checkpoint.
    void setCheckpointsAside(bool aside);
    // Copies the write-ahead log into the store file over a connection of its own: for another
    // thread, one at a time. Empty for a store in memory or one that is only read.
    std::function<void()> checkpointer() const;

    // At start: removes the blobs that this store's journal marks as garbage and that no row
    // holds; every other file is kept. Returns the files that neither a row nor the journal
    // accounts for and that were not reported before (bytes of a replaced or emptied store);
    // they are remembered as reported.
    QStringList sweepBlobs(const QSet<QString>& referenced);

    // Tests: a non-empty text makes every write fail with it, after the rows went in.
    QString failWritesWith;

private:
    void checkOrCreateSchema();
    void ensureJournal();
    // Runs part(k, connection) for every k below `parts` side by side, each on a connection of its
    // own, the first on this store's; a store in memory, which no other connection sees, runs them
    // in turn on its own. Rethrows the first error.
    void onConnections(std::size_t parts, const std::function<void(std::size_t part, sqlite3* db)>& part);

    std::string m_path;
    std::string m_readerName; // what reader connections open: the path, or a read-only URI
    int m_readerFlags = 0;
    bool m_readOnly = false;
    bool m_newer = false;
    bool m_journal = false; // the blob journal's tables exist
    std::unique_ptr<SQLite::Database> m_db;
    std::future<std::string> m_check; // the integrity check's first finding, "ok" when none
    bool m_opened = false;
    std::unique_ptr<SQLite::Statement> m_upsert;
    std::unique_ptr<SQLite::Statement> m_remove;
    QString m_blobFolder;
};
