// A store that a newer Tovra made (a higher schema version, columns this one doesn't know) is
// shown read-only and left exactly as it was.

#include <functional>

#include <QDirIterator>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "library/library.h"
#include "library_test_support.h"
#include "support/fake_clock.h"
#include "support/test_support.h"

using namespace Qt::StringLiterals;
using namespace librarytest;

namespace {

// Every file under `folder` with its bytes' hash.
QStringList snapshot(const QString& folder)
{
    QStringList out;
    // Hidden and system files are listed and subfolders are walked, so any file written anywhere
    // under the folder changes the snapshot.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Each entry is the path relative to the folder, a space, then the hex SHA-256 of the
        // file's bytes.
        out.append(QDir(folder).relativeFilePath(path) + u' ' + QString::fromLatin1(fileHash(path).toHex()));
    }
    // Sorting makes two snapshots comparable whatever order the iterator visits files in.
    out.sort();
    return out;
}

class NewerStoreTest : public ::testing::Test
{
protected:
    // A store of ours with three notes, then changed as a later Tovra would change it.
    void makeStore(int version, const char* change)
    {
        {
            // The library lives only inside this block, so it is closed before SQLite opens the
            // store file directly below.
            auto lib = Library::openAt(folder);
            for (const QString& title : {u"one"_s, u"two"_s, u"three"_s}) {
                // Each add comes a second after the last, so the notes get distinct times and list
                // newest first: three, two, one.
                fake.clock.advanceMs(1000);
                lib->add(ItemKind::note, title, u"body"_s);
            }
        }
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
        db.exec(change);
        // The version is set last, outside the change's own transaction. With "SELECT 1" this
        // number is the store's only difference.
        db.exec("PRAGMA user_version = " + std::to_string(version));
    }

    testsupport::IsolatedHome home;
    ScopedFakeClock fake;
    const QString folder = home.dataHome() + u"/Tovra"_s;
    // The store file that SQLite opens directly to alter the schema and read the version.
    const QString path = folder + u"/Tovra.store"_s;
};

// A column a later version needs in every row: this one's saves would all fail.
const char* const kRequiredColumn =
    "BEGIN;"
    "CREATE TABLE later (id TEXT NOT NULL UNIQUE, kindRaw TEXT NOT NULL, title TEXT NOT NULL, content TEXT NOT NULL, "
    "fileName TEXT, fileSize INTEGER NOT NULL, fileData TEXT, isPinned INTEGER NOT NULL, richText BLOB, "
    "tagsRaw TEXT NOT NULL, createdAt INTEGER NOT NULL, lastUsedAt INTEGER NOT NULL, colour TEXT NOT NULL);"
    "INSERT INTO later SELECT *, 'red' FROM items;"
    "DROP TABLE items;"
    "ALTER TABLE later RENAME TO items;"
    "CREATE INDEX items_lastUsedAt ON items (lastUsedAt);"
    "COMMIT;";

} // namespace

TEST_F(NewerStoreTest, IsShownReadOnlyAndLeftByteForByteAsItWas)
{
    struct Case
    {
        const char* name;
        int version;
        const char* change;
        bool whileOpening; // as start-up opens it, or at once
    };
    const std::vector<Case> cases = {
        {"a later version number alone", 7, "SELECT 1", false},
        {"a later version with a required column", 7, kRequiredColumn, false},
        {"the next version, opened as start-up does", 3, kRequiredColumn, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder, so no store from an earlier case carries over.
        QDir(folder).removeRecursively();
        makeStore(c.version, c.change);
        // The snapshot is taken after the later-version change, so only what the library itself
        // does is compared.
        const QStringList before = snapshot(folder);
        {
            std::unique_ptr<Library> lib;
            if (c.whileOpening) {
                // Start-up path: the store is opened on its own, waited for, then handed to
                // whileOpening. That library must report a newer version before loading has
                // finished.
                auto opening = std::make_unique<Library::Opening>(folder);
                EXPECT_TRUE(opening->waitForStore());
                lib = Library::whileOpening(std::move(opening));
                EXPECT_TRUE(lib->isFromNewerVersion());
                lib->waitUntilLoaded();
            } else {
                lib = Library::openAt(folder);
            }
            EXPECT_TRUE(lib->isReadOnly());
            EXPECT_TRUE(lib->isFromNewerVersion());
            QStringList titles;
            for (const ItemPtr& item : lib->items())
                titles.append(item->title());
            EXPECT_EQ(titles, QStringList({u"three"_s, u"two"_s, u"one"_s}));
            // Every change is refused as for any read-only library, and nothing is kept pending.
            try {
                lib->add(ItemKind::note, u"added"_s, QString());
                ADD_FAILURE() << "added to a newer store";
            } catch (const LibraryError& e) {
                EXPECT_EQ(e.kind(), LibraryError::Kind::readOnly);
            }
            // Pinning and deleting are expected not to throw. That they wrote nothing is shown by
            // the snapshot comparison once the library is gone.
            lib->togglePin(*lib->items().front());
            lib->deleteItem(*lib->items().back());
        }
        // Compared only after the library's scope has ended, so anything written while closing
        // would also show here.
        EXPECT_EQ(snapshot(folder), before);
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
        // The schema version is still the later one, so opening did not migrate or rewrite it.
        EXPECT_EQ(db.execAndGet("PRAGMA user_version").getInt(), c.version);
    }
}

TEST_F(NewerStoreTest, ThisVersionsOwnStoreStaysWritable)
{
    // The third case shows that 3 counts as newer, so version 2 with no change stands for this
    // build's own store.
    makeStore(2, "SELECT 1");
    {
        auto lib = Library::openAt(folder);
        EXPECT_FALSE(lib->isReadOnly());
        EXPECT_FALSE(lib->isFromNewerVersion());
        lib->add(ItemKind::note, u"four"_s, QString());
    }
    // Reopening proves the add was kept: the three notes from makeStore plus one makes four.
    auto reopened = Library::openAt(folder);
    EXPECT_EQ(reopened->items().size(), 4u);
}

TEST_F(NewerStoreTest, ANewerStoreThisVersionCannotReadIsRefusedUntouched)
{
    // A later version that renamed a column this one reads.
    makeStore(9, "ALTER TABLE items RENAME COLUMN tagsRaw TO tags");
    const QStringList before = snapshot(folder);
    try {
        Library::openAt(folder);
        ADD_FAILURE() << "opened a store it can't read";
    } catch (const StoreOpenError& e) {
        EXPECT_EQ(e.description(), u"The library was made by a newer Tovra, which this one can't read."_s);
    }
    // The folder is unchanged even though opening failed, so a refused store is never touched.
    EXPECT_EQ(snapshot(folder), before);
}
