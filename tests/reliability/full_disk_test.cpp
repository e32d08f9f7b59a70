// The store and the file cache on a small filesystem that fills up, or that turns read-only:
// what was stored before stays intact, and each failure says so.

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "library/library.h"
#include "store_state.h"
#include "support/test_support.h"

namespace {

// A 2 MiB tmpfs of our own, unmounted again at the end.
class SmallDisk final
{
public:
    // Mounts a tmpfs capped at 2 MiB over a fresh temporary folder. If that fails, usually when
    // the test is not run as root, the reason is kept in m_error and mounted() stays false.
    SmallDisk()
    {
        if (!m_dir.isValid()) {
            m_error = QStringLiteral("no temporary folder");
            return;
        }
        // nosuid and nodev mean files on the test disk cannot gain privileges or act as devices.
        if (::mount("tovra-test", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=2m,mode=0755")
            != 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        m_mounted = true;
    }
    ~SmallDisk()
    {
        // A lazy detach unmounts even while a file is still held open, so the temporary folder can
        // then be removed.
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    QString error() const { return m_error; }
    QString path() const { return m_dir.path(); }

    // Remounts in place with the same size and options, adding or dropping read-only. It returns
    // false on failure, with errno left set for the caller.
    bool setReadOnly(bool readOnly)
    {
        return ::mount("tovra-test", QFile::encodeName(m_dir.path()).constData(), "tmpfs",
                       MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0), "size=2m,mode=0755")
               == 0;
    }

    // Takes every free byte, so the next write fails with ENOSPC.
    void fill()
    {
        QFile filler(path() + QStringLiteral("/filler"));
        // Unbuffered, so each write reaches the filesystem and a full disk shows at once in its
        // return value.
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return;
        const QByteArray chunk(4096, 'x');
        // Writes 4096-byte chunks until one is short or fails.
        while (filler.write(chunk) == chunk.size()) {
        }
        // Small writes can still land in a partly used page; take those too.
        while (filler.write("x", 1) == 1) {
        }
    }
    // Removing the filler gives its space back for the steps that follow.
    void unfill() { QFile::remove(path() + QStringLiteral("/filler")); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_error;
};

// Skips the test when the mount failed. Because it returns from the function it is used in, it
// belongs at the top of a test body.
#define REQUIRE_SMALL_DISK(disk)                                                                                       \
    if (!(disk).mounted())                                                                                             \
    GTEST_SKIP() << "needs to mount a tmpfs (run as root): " << (disk).error().toStdString()

// The same seed gives the same bytes, so a test can recompute the expected content; different
// seeds give different files.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes) {
        seed = seed * 1664525u + 1013904223u;
        c = char(seed >> 24);
    }
    return bytes;
}

// Returns the full path. The file is closed and flushed when file is destroyed on return, before
// the caller uses the path.
QString writeSource(const QString& folder, const QString& name, const QByteArray& bytes)
{
    QFile file(folder + u'/' + name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

// What a later start must find again: every item's fields and file bytes.
QMap<QUuid, QString> snapshotOf(const Library& library)
{
    QMap<QUuid, QString> all;
    for (const ItemPtr& item : library.items()) {
        // Each item maps to its fields and its file hash, joined by a space; an item without a
        // file has an empty hash after the space.
        all.insert(item->id(), storestate::of(*item) + u' '
                                   + (item->fileData() ? storestate::fileHash(item->fileData()->path) : QString()));
    }
    return all;
}

QString integrityOf(const QString& storeFile)
{
    // A failure to open throws out of the test and fails it.
    SQLite::Database db(storeFile.toStdString(), SQLite::OPEN_READWRITE);
    return QString::fromStdString(db.execAndGet("PRAGMA integrity_check").getString());
}

bool logged(const QString& prefix)
{
    // True when any warning collected since the last clearWarnings starts with prefix.
    const QStringList lines = testsupport::warnings();
    return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(prefix); });
}

QStringList leftovers(const QString& folder)
{
    // Files in the folder matching .tmp-*. QDir::Hidden is needed because the names start with a
    // dot.
    return QDir(folder).entryList({QStringLiteral(".tmp-*")}, QDir::Files | QDir::Hidden);
}

class FullDisk : public ::testing::Test
{
protected:
    // Warnings left over from earlier tests must not satisfy this test's logged checks.
    void SetUp() override { testsupport::clearWarnings(); }

    // A library on the given folder holding a text, a note and two files.
    static QMap<QUuid, QString> fillLibrary(const QString& storeFolder, const QString& sources)
    {
        // The library closes when this function returns, after the snapshot has been taken.
        const auto library = Library::openAt(storeFolder);
        library->add(ItemKind::text, QStringLiteral("Kept"), QStringLiteral("Café €5"));
        library->add(ItemKind::note, QString(), QStringLiteral("note body"));
        // A 40000-byte file and an empty one, so the store holds both a sized blob and a zero-size
        // blob.
        library->addFile(QUrl::fromLocalFile(writeSource(sources, QStringLiteral("a.bin"), randomBytes(40000, 1))));
        library->addFile(QUrl::fromLocalFile(writeSource(sources, QStringLiteral("empty.txt"), {})));
        return snapshotOf(*library);
    }

    testsupport::IsolatedHome m_home;
    QTemporaryDir m_sources;
};

TEST_F(FullDisk, StoreOnAFullDiskLosesNothingStoredBefore)
{
    SmallDisk disk;
    REQUIRE_SMALL_DISK(disk);
    const QString folder = disk.path() + QStringLiteral("/store");
    const QMap<QUuid, QString> before = fillLibrary(folder, m_sources.path());
    ASSERT_EQ(before.size(), 4);

    {
        const auto library = Library::openAt(folder);
        // A file that fits the free space only in part: the copy fails half-way.
        const QString big = writeSource(m_sources.path(), QStringLiteral("big.bin"), randomBytes(3 << 20, 2));
        try {
            library->addFile(QUrl::fromLocalFile(big));
            ADD_FAILURE() << "a 3 MB file fitted on a 2 MB disk";
        } catch (const LibraryError& e) {
            // The error must be notSaved, name the file and carry the system's text for ENOSPC.
            EXPECT_EQ(e.kind(), LibraryError::Kind::notSaved);
            EXPECT_TRUE(e.description().contains(QStringLiteral("big.bin"))) << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
                << e.description().toStdString();
        }
        EXPECT_TRUE(logged(QStringLiteral("Tovra: save failed: ")));
        // The failed copy must not leave a partial blob behind.
        EXPECT_EQ(leftovers(folder + QStringLiteral("/Blobs")), QStringList()) << "partial blob left behind";
        // Still four items, because the failed file was not added.
        EXPECT_EQ(library->items().size(), 4u);

        // From here on every write fails, not only large ones.
        disk.fill();
        // Cleared so that the next check sees only the failed save of this add.
        testsupport::clearWarnings();
        // Rows: the save fails and is logged; the item stays in memory for a later save.
        const ItemPtr text = library->add(ItemKind::text, QStringLiteral("After"), QStringLiteral("full"));
        EXPECT_TRUE(logged(QStringLiteral("Tovra: save failed: ")));
        // The add still returns an item and counts it in memory, even though its save failed.
        EXPECT_EQ(library->items().size(), 5u);
        // An update of a stored item, which cannot be saved either.
        library->update(*library->item(before.firstKey()), QStringLiteral("Changed"), QStringLiteral("changed"));
        const QString small = writeSource(m_sources.path(), QStringLiteral("small.bin"), randomBytes(5000, 3));
        // Even a 5000-byte file fails, since no free byte is left.
        EXPECT_THROW(library->addFile(QUrl::fromLocalFile(small)), LibraryError);
        EXPECT_EQ(leftovers(folder + QStringLiteral("/Blobs")), QStringList());
    }

    // After the library closes, the store file is still sound.
    EXPECT_EQ(integrityOf(folder + QStringLiteral("/Tovra.store")), QStringLiteral("ok"));
    {
        const auto reopened = Library::openAt(folder);
        // The reopened store must match the state before the disk filled: the unsaved add and
        // update are gone, and nothing stored earlier was damaged.
        EXPECT_EQ(snapshotOf(*reopened), before) << "the store changed while the disk was full";
    }

    // Room again: the store takes changes as before.
    disk.unfill();
    // With the filler removed, the same folder opens and accepts changes again.
    const auto library = Library::openAt(folder);
    const ItemPtr added = library->add(ItemKind::text, QStringLiteral("Later"), QStringLiteral("room again"));
    const ItemPtr file = library->addFile(QUrl::fromLocalFile(writeSource(m_sources.path(), QStringLiteral("later.bin"), randomBytes(9000, 4))));
    // The expected hash is recomputed from the same seed and size.
    EXPECT_EQ(storestate::fileHash(file->fileData()->path), storestate::shortHash(randomBytes(9000, 4)));
    // The four original items plus the two added now; the item added while the disk was full was
    // never stored.
    EXPECT_EQ(library->items().size(), 6u);
}

TEST_F(FullDisk, CacheOnAFullDiskFailsWithTheLogLineAndRecovers)
{
    SmallDisk disk;
    REQUIRE_SMALL_DISK(disk);
    // Points the cache at the small disk, while the store lives in an ordinary temporary folder.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(disk.path()));
    QTemporaryDir store;
    const auto library = Library::openAt(store.path());
    const QByteArray bytes = randomBytes(1 << 20, 5);
    const ItemPtr item = library->addFile(QUrl::fromLocalFile(writeSource(m_sources.path(), QStringLiteral("photo.jpg"), bytes)));

    disk.fill();
    // No URL is returned while the cache cannot be written.
    EXPECT_EQ(library->cachedFileURL(*item), std::nullopt);
    EXPECT_TRUE(logged(QStringLiteral("Tovra: could not write cached file: ")));
    // No truncated copy that a later size check could mistake for a good one.
    EXPECT_FALSE(QFileInfo::exists(Library::cacheFolder(*item) + QStringLiteral("/photo.jpg")));
    // The stored copy is not on the small disk and must be unaffected.
    EXPECT_EQ(storestate::fileHash(item->fileData()->path), storestate::shortHash(bytes)) << "stored bytes damaged";

    disk.unfill();
    // Once space is back, the same call succeeds and the cached bytes match the source.
    const std::optional<QUrl> url = library->cachedFileURL(*item);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(storestate::fileHash(url->toLocalFile()), storestate::shortHash(bytes));
}

TEST_F(FullDisk, ReadOnlyDiskRefusesChangesAndKeepsTheStore)
{
    SmallDisk disk;
    REQUIRE_SMALL_DISK(disk);
    const QString folder = disk.path() + QStringLiteral("/store");
    const QMap<QUuid, QString> before = fillLibrary(folder, m_sources.path());
    // The cache folder is on the small disk too, so it becomes read-only together with the store.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(disk.path() + QStringLiteral("/cache")));
    // Remounting needs the same privileges as mounting, and errno explains a failure.
    ASSERT_TRUE(disk.setReadOnly(true)) << std::strerror(errno);

    {
        // Opened for reading: everything is there, and every change is refused, saying why.
        std::unique_ptr<Library> library;
        ASSERT_NO_THROW(library = Library::openAt(folder));
        // The library reports the read-only state it found when opening.
        EXPECT_TRUE(library->isReadOnly());
        EXPECT_EQ(snapshotOf(*library), before);
        // Counts changeNotSaved emissions, which is how changes that throw nothing report a
        // refusal.
        QSignalSpy refused(library.get(), &Library::changeNotSaved);
        // The description a read-only refusal carries, for comparison with the signal's text.
        const QString readOnly = LibraryError(LibraryError::Kind::readOnly).description();
        // Runs one change and returns the kind it threw. A change that throws nothing yields
        // nothingToAdd, which fails the comparison with readOnly.
        const auto refusal = [](const std::function<void()>& change) {
            try {
                change();
            } catch (const LibraryError& e) {
                return e.kind();
            }
            return LibraryError::Kind::nothingToAdd;
        };
        using K = LibraryError::Kind;
        EXPECT_EQ(refusal([&] { library->add(ItemKind::text, QStringLiteral("New"), QStringLiteral("text")); }), K::readOnly);
        EXPECT_EQ(refusal([&] {
                      library->addFile(QUrl::fromLocalFile(writeSource(m_sources.path(), QStringLiteral("x.bin"), "x")));
                  }),
                  K::readOnly);
        const ItemPtr first = library->items().front();
        EXPECT_EQ(refusal([&] { library->update(*first, QStringLiteral("Changed"), QStringLiteral("changed")); }),
                  K::readOnly);
        // togglePin and deleteItem throw nothing; each refusal arrives as one changeNotSaved
        // emission, and the item keeps its flags.
        library->togglePin(*first);
        library->deleteItem(*first);
        EXPECT_FALSE(first->isPinned());
        EXPECT_FALSE(first->isDeleted());
        // Exactly the two refusals from togglePin and deleteItem; the three throwing calls above
        // emit none.
        EXPECT_EQ(refused.count(), 2);
        // The first emission's first argument is the read-only description.
        EXPECT_EQ(refused.first().first().toString(), readOnly);
        EXPECT_EQ(snapshotOf(*library), before);
        for (const ItemPtr& item : library->items()) {
            // Each item with a non-empty file fails to be cached, because the cache folder is on
            // the read-only disk.
            if (item->fileData() && item->fileSize() > 0) {
                EXPECT_EQ(library->cachedFileURL(*item), std::nullopt);
                EXPECT_TRUE(logged(QStringLiteral("Tovra: could not write cached file: ")));
            }
        }
    }

    // The disk goes back to read-write before the integrity check, since integrityOf opens the
    // file read-write.
    ASSERT_TRUE(disk.setReadOnly(false)) << std::strerror(errno);
    EXPECT_EQ(integrityOf(folder + QStringLiteral("/Tovra.store")), QStringLiteral("ok"));
    const auto library = Library::openAt(folder);
    // None of the refused changes reached the store.
    EXPECT_EQ(snapshotOf(*library), before);
}

TEST_F(FullDisk, CacheOnAReadOnlyDiskFailsWithTheLogLine)
{
    SmallDisk disk;
    REQUIRE_SMALL_DISK(disk);
    qputenv("XDG_CACHE_HOME", QFile::encodeName(disk.path()));
    QTemporaryDir store;
    const auto library = Library::openAt(store.path());
    // 70000 bytes kept in an ordinary temporary folder; only the cache is on the small disk.
    const QByteArray bytes = randomBytes(70000, 6);
    const ItemPtr item = library->addFile(QUrl::fromLocalFile(writeSource(m_sources.path(), QStringLiteral("doc.pdf"), bytes)));
    ASSERT_TRUE(disk.setReadOnly(true)) << std::strerror(errno);

    // The first attempt to cache happens while the disk is read-only.
    EXPECT_EQ(library->cachedFileURL(*item), std::nullopt);
    EXPECT_TRUE(logged(QStringLiteral("Tovra: could not write cached file: ")));
    ASSERT_TRUE(disk.setReadOnly(false)) << std::strerror(errno);
    // After remounting read-write a later attempt succeeds, so the failed one left nothing in its
    // way.
    const std::optional<QUrl> url = library->cachedFileURL(*item);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(storestate::fileHash(url->toLocalFile()), storestate::shortHash(bytes));
}

} // namespace
