#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "library/item.h"

namespace SQLite {
class Database;
class Statement;
} // namespace SQLite

// The SQLite file behind the library: one table of items, file bytes as blob files beside it.
class Store final
{
public:
    // Opens (or creates) the database at `path`, or ":memory:". A file that is not a store of
    // ours is refused with StoreOpenError before anything is written to it.
    Store(const QString& path, QString blobFolder);
    ~Store();

    // The rowids newest use first (equal dates: newest row first), from the index alone.
    std::vector<qint64> rowidsByUse();

    // Every row in table order, handed over one at a time; blob names resolved against the blob folder.
    void forEachRow(const std::function<void(qint64 rowid, Item::Stored&& values)>& take);

    // Writes the given items and removes the given ids in one transaction; throws on failure,
    // leaving the database as it was.
    void write(const std::vector<const Item::Stored*>& upserts, const std::vector<QUuid>& removals);

    const QString& blobFolder() const { return m_blobFolder; }

    // Tests: a non-empty text makes every write fail with it, after the rows went in.
    QString failWritesWith;

private:
    void checkOrCreateSchema();

    std::unique_ptr<SQLite::Database> m_db;
    std::unique_ptr<SQLite::Statement> m_upsert;
    std::unique_ptr<SQLite::Statement> m_remove;
    QString m_blobFolder;
};
