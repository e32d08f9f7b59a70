// A store file that is damaged, foreign or not a file at all: opening refuses it with
// StoreOpenError and leaves its bytes exactly as they were.

#include <unistd.h>

#include <functional>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "library/library.h"

namespace {

// Returns the SHA-256 of the file's bytes as hex, or a fixed marker when the file cannot be
// opened, so every comparison below still has a value to check.
QByteArray hashOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("unreadable");
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

// Pseudo-random bytes from a fixed seed, so every run writes the same content: each step is a
// linear congruential update that wraps at 2^32, and each byte is the top 8 bits of the new seed.
// From seed 7 the first step gives 1025555898, whose top byte is 61.
QByteArray noise(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 seed = 7;
    for (char& c : bytes) {
        seed = seed * 1664525u + 1013904223u;
        c = char(seed >> 24);
    }
    return bytes;
}

// On failure ASSERT_TRUE only returns from this function, so callers check HasFatalFailure
// afterwards.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A real store with enough rows that its table spans many pages, closed cleanly (no WAL left).
QByteArray realStore(const QString& folder)
{
    {
        // The library is closed at the end of this block, before the file is read back.
        const auto library = Library::openAt(folder);
        // 300 notes of 400 letters each come to well over the 60000 bytes that the truncation case
        // asserts, spread across many 4096-byte pages.
        for (int i = 0; i < 300; ++i)
            library->add(ItemKind::note, QStringLiteral("Note %1").arg(i), QString(400, QChar(u'a' + i % 26)));
    }
    QFile file(folder + QStringLiteral("/Tovra.store"));
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that return
    // void.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// One kind of damage. name labels the printed line and the generated test name, and make builds
// the store file inside the given folder.
struct Case
{
    const char* name;
    std::function<void(const QString& folder, const QString& store)> make;
};

const Case kCases[] = {
    {"random bytes", [](const QString&, const QString& store) { writeBytes(store, noise(8192)); }},
    {"random bytes after an SQLite header",
     [](const QString&, const QString& store) { writeBytes(store, QByteArray("SQLite format 3\0", 16) + noise(8176)); }},
    {"truncated store",
     [](const QString& folder, const QString& store) {
         QTemporaryDir made;
         const QByteArray bytes = realStore(made.path());
         ASSERT_GT(bytes.size(), 60000);
         // Keeping only the first half cuts the file through its pages, while its first bytes stay
         // as they were.
         writeBytes(store, bytes.left(bytes.size() / 2));
         (void)folder;
     }},
    {"store with a zeroed table page",
     [](const QString&, const QString& store) {
         QTemporaryDir made;
         // With 4096-byte pages numbered from 1, offset 9 * 4096 = 36864 is the first byte of page
         // 10.
         QByteArray bytes = realStore(made.path());
         // Pages 1 to 4 are the schema, the table's root and the two indexes; page 10 holds rows.
         // A page of zeros is what a lost write can leave.
         bytes.replace(9 * 4096, 4096, QByteArray(4096, '\0'));
         writeBytes(store, bytes);
     }},
    {"store with a zeroed index page",
     [](const QString&, const QString& store) {
         // The rows still read, but every later save would fail and the changes vanish at quit.
         QTemporaryDir made;
         QByteArray bytes = realStore(made.path());
         // 2 * 4096 = 8192 is where page 3 starts, one of the two index pages named above.
         bytes.replace(2 * 4096, 4096, QByteArray(4096, '\0'));
         writeBytes(store, bytes);
     }},
    {"another program's SQLite database",
     [](const QString&, const QString& store) {
         // The database closes when db leaves the lambda, so the file is complete before it is
         // hashed.
         SQLite::Database db(store.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
         db.exec("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)");
         db.exec("INSERT INTO notes (body) VALUES ('theirs')");
     }},
    {"another program's table named items",
     [](const QString&, const QString& store) {
         SQLite::Database db(store.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
         // Uses the table name items, so a check by table name alone would not tell this file
         // apart.
         db.exec("CREATE TABLE items (id TEXT, kindRaw TEXT, title TEXT)");
         db.exec("INSERT INTO items VALUES ('x', 'text', 'theirs')");
     }},
    {"a PNG image",
     [](const QString&, const QString& store) {
         // A fixed header followed by 200 noise bytes; the file does not begin with the SQLite
         // header.
         writeBytes(store, QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\1\0\0\0\1\x08\x06\0\0\0\x1f\x15\xc4\x89", 33)
                               + noise(200));
     }},
};

class CorruptStore : public ::testing::TestWithParam<Case>
{
};

TEST_P(CorruptStore, IsRefusedAndLeftUnchanged)
{
    QTemporaryDir dir;
    const QString store = dir.path() + QStringLiteral("/Tovra.store");
    // make can fail an ASSERT only inside its lambda, so the check after it stops the test before
    // a half-made file is judged.
    GetParam().make(dir.path(), store);
    ASSERT_FALSE(HasFatalFailure());
    const QByteArray before = hashOf(store);
    // The listing is taken after make, so any difference afterwards comes from the opening
    // attempt.
    const QStringList filesBefore = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    try {
        // The case fails if opening succeeds, and any exception other than StoreOpenError escapes
        // and fails it too.
        const auto library = Library::openAt(dir.path());
        ADD_FAILURE() << "opened, with " << library->items().size() << " items";
    } catch (const StoreOpenError& e) {
        EXPECT_FALSE(e.description().isEmpty());
        // Printed so that each refusal's message can be read in the test log.
        std::printf("%s: %s\n", GetParam().name, e.what());
    }
    EXPECT_EQ(hashOf(store), before) << "the refused file was changed";
    // No journal or blob folder left behind in the person's folder either.
    QStringList filesAfter = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // SQLite's shared-memory and write-ahead files may appear beside the store and are not counted
    // as leftovers.
    filesAfter.removeAll(QStringLiteral("Tovra.store-shm"));
    filesAfter.removeAll(QStringLiteral("Tovra.store-wal"));
    EXPECT_EQ(filesAfter, filesBefore);
}

// Turns each case name into a test name of letters, digits and underscores: for example "another
// program's table named items" becomes another_program_s_table_named_items. The cast keeps a
// negative char away from std::isalnum.
INSTANTIATE_TEST_SUITE_P(Stores, CorruptStore, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

TEST(UnreadableStore, FolderInPlaceOfTheFileIsRefused)
{
    QTemporaryDir dir;
    const QString store = dir.path() + QStringLiteral("/Tovra.store");
    // Makes Tovra.store a folder with a subfolder inside, so it cannot be opened as a file.
    ASSERT_TRUE(QDir().mkpath(store + QStringLiteral("/inside")));
    EXPECT_THROW(Library::openAt(dir.path()), StoreOpenError);
    // The folder and its contents must survive the refusal.
    EXPECT_TRUE(QFileInfo(store + QStringLiteral("/inside")).isDir());
}

TEST(UnreadableStore, FileWithoutReadPermissionIsRefused)
{
    // Root ignores file permission bits, so as root the file cannot be made unreadable.
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root, so file permissions don't stop reading; the folder case covers this";
    QTemporaryDir dir;
    QTemporaryDir made;
    const QString store = dir.path() + QStringLiteral("/Tovra.store");
    writeBytes(store, realStore(made.path()));
    const QByteArray before = hashOf(store);
    // Leaves only the owner's write permission, so opening the file for reading fails.
    QFile::setPermissions(store, QFileDevice::WriteOwner);
    EXPECT_THROW(Library::openAt(dir.path()), StoreOpenError);
    // Read access is restored so that the file can be hashed and the temporary folder removed.
    QFile::setPermissions(store, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(hashOf(store), before);
}

} // namespace
