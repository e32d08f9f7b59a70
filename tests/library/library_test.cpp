/*
 * Exercises the library above its store: adding and use-ordering, pinning, delete and restore
 * through snapshots, updates and tags, file and clipboard imports with their errors and size cap,
 * and save failures that keep changes pending. It also covers reopening a store with every field
 * intact, a blob journal that decides which stored files may be deleted, non-UTF-8 file names,
 * refusing foreign files, opening with items loaded off-thread, and batched background file
 * imports. Most tests run in the LibraryTest fixture, which isolates the home folder, freezes the
 * clock and supplies a folder for source files. Several inspect the store directly through SQLite
 * to compare against the raw row order.
 */
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSignalSpy>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "library/file_io.h"
#include "library/library.h"
#include "library/store.h"
#include "platform/background.h"
#include "library_test_support.h"
#include "support/fake_clock.h"
#include "support/fake_pasteboard.h"
#include "support/test_support.h"

using namespace Qt::StringLiterals;

using namespace librarytest;
using Kind = LibraryError::Kind;

namespace {

// Each test gets its own home, frozen clock, source folder and library. SetUp clears captured
// warnings so saveFailures() counts only this test's.
class LibraryTest : public ::testing::Test
{
protected:
    testsupport::IsolatedHome home;
    ScopedFakeClock fake;
    QTemporaryDir files;
    Library library{true};

    void SetUp() override { testsupport::clearWarnings(); }

    // Writes `bytes` to a file in the temporary folder and returns its path.
    QString file(const QString& name, const QByteArray& bytes) { return writeFile(files.filePath(name), bytes); }

    // Display titles in the library's current order, newest use first.
    QStringList titles() const
    {
        QStringList out;
        for (const ItemPtr& item : library.items())
            out.append(item->displayTitle());
        return out;
    }

    // Runs addFile and returns the kind of the LibraryError it throws, copying its description
    // when asked. If nothing is thrown, it records a test failure.
    Kind addError(const QUrl& url, QString* description = nullptr)
    {
        try {
            library.addFile(url);
        } catch (const LibraryError& e) {
            if (description)
                *description = e.description();
            return e.kind();
        }
        ADD_FAILURE() << "no error for " << url.toString().toStdString();
        return Kind::nothingToAdd;
    }

    int saveFailures() const
    {
        // Each failed save logs one warning with this prefix, so the count equals the number of
        // failed saves.
        return int(testsupport::warnings().filter(QStringLiteral("Tovra: save failed: ")).size());
    }
};

} // namespace

TEST(LibraryErrorTest, Descriptions)
{
    EXPECT_EQ(LibraryError(Kind::folder, u"Docs"_s).description(),
              u"“Docs” is a folder. Only single files can be added for now."_s);
    EXPECT_EQ(LibraryError(Kind::tooLarge, u"big.iso"_s).description(), u"“big.iso” is larger than 100 MB."_s);
    EXPECT_EQ(LibraryError(Kind::unreadable, u"a.txt"_s).description(), u"Tovra couldn't read “a.txt”."_s);
    EXPECT_EQ(LibraryError(Kind::nothingToAdd).description(), u"The clipboard has no text, link or file to add."_s);
    // what() gives the same sentence as UTF-8 bytes, so non-ASCII names survive.
    EXPECT_STREQ(LibraryError(Kind::tooLarge, u"é"_s).what(), "“é” is larger than 100 MB.");
}

TEST(LibraryLinkTest, LinkURL)
{
    const std::vector<std::pair<QString, QString>> cases{
        {u"https://example.com"_s, u"https://example.com"_s},
        {u"  www.Example.com/a \n"_s, u"https://www.Example.com/a"_s},
        {u"WWW.example.com"_s, u"https://WWW.example.com"_s},
        {u"https://bücher.example/ä"_s, u"https://bücher.example/ä"_s},
        {u"HTTP://example.com/x"_s, u"http://example.com/x"_s},
        {u"http://localhost/"_s, u""_s},
        {u"https://exa mple.com"_s, u""_s},
        {u"https://example.com/\u00A0x"_s, u""_s},
        {u"mailto:me@example.com"_s, u""_s},
        {u"file:///tmp/a.txt"_s, u""_s},
        {u"example.com"_s, u""_s},
        {u""_s, u""_s},
        {u" \n\t"_s, u""_s},
        {u"ftp://example.com"_s, u""_s},
    };
    for (const auto& [text, expected] : cases) {
        const auto url = Library::linkURL(text);
        // Both sides go through QUrl's string form, so QUrl's own normalising, such as a
        // lower-cased scheme, cancels out.
        EXPECT_EQ(url ? url->toString() : QString(), expected.isEmpty() ? QString() : QUrl(expected).toString())
            << text.toStdString();
        // linkAddress must accept exactly the texts linkURL accepts.
        EXPECT_EQ(Library::linkAddress(text).has_value(), url.has_value()) << text.toStdString();
    }
    // The stored form keeps the spelling that QUrl would normalise away.
    const std::vector<std::pair<QString, QString>> spelled{
        {u" www.Example.com/docs?q=1\n"_s, u"https://www.Example.com/docs?q=1"_s},
        {u"HTTP://Example.COM/A"_s, u"HTTP://Example.COM/A"_s},
        {u"https://bücher.example/ä"_s, u"https://bücher.example/ä"_s},
    };
    for (const auto& [text, expected] : spelled)
        EXPECT_EQ(Library::linkAddress(text).value_or(QString()), expected) << text.toStdString();
}

TEST_F(LibraryTest, AddOrdersNewestFirstAndSignals)
{
    QSignalSpy order(&library, &Library::itemsChanged);
    // Each add is stamped with the frozen clock. Advancing it between adds gives strictly newer
    // times, so C, B, A is the order.
    const ItemPtr a = library.add(ItemKind::text, u"A"_s, u""_s);
    fake.clock.advanceMs(1);
    const ItemPtr b = library.add(ItemKind::note, u"B"_s, u""_s);
    fake.clock.advanceMs(1);
    const ItemPtr c = library.add(ItemKind::link, u"C"_s, u"https://c.example"_s);
    EXPECT_EQ(titles(), QStringList({u"C"_s, u"B"_s, u"A"_s}));
    EXPECT_EQ(order.count(), 3);
    EXPECT_EQ(library.item(b->id()), b);
    EXPECT_EQ(library.item(QUuid::createUuid()), nullptr);

    // markUsed moves to the front; already at the front changes no order.
    QSignalSpy changed(&library, &Library::itemChanged);
    fake.clock.advanceMs(1);
    // Used one millisecond later than C, so A moves ahead of it. One item changed, and one new
    // order was announced.
    library.markUsed(*a);
    EXPECT_EQ(titles(), QStringList({u"A"_s, u"C"_s, u"B"_s}));
    EXPECT_EQ(order.count(), 4);
    EXPECT_EQ(changed.count(), 1);
    // Already first at the same time: no reorder and no itemsChanged.
    library.markUsed(*a);
    EXPECT_EQ(order.count(), 4);

    // Equal dates: the item used last comes first among its ties.
    library.markUsed(*b);
    EXPECT_EQ(titles(), QStringList({u"B"_s, u"A"_s, u"C"_s}));
    library.markUsed(*a);
    EXPECT_EQ(titles(), QStringList({u"A"_s, u"B"_s, u"C"_s}));
    library.markUsed(*b);

    EXPECT_EQ(order.count(), 7);
    // Pinning changes no place in the list and announces no new order.
    library.togglePin(*c);
    EXPECT_TRUE(c->isPinned());
    EXPECT_EQ(order.count(), 7) << "pinning keeps the order";
    library.togglePin(*c);
    EXPECT_FALSE(c->isPinned());

    // An editor writing lastUsedAt directly is placed at the next commit.
    b->setLastUsedAt(1);
    EXPECT_EQ(library.items().front(), b);
    library.commitChanges();
    EXPECT_EQ(titles(), QStringList({u"A"_s, u"C"_s, u"B"_s}));
}

TEST_F(LibraryTest, DeleteAndRestoreKeepIdentityPlaceAndFields)
{
    const ItemPtr older = library.add(ItemKind::text, u"older"_s, u""_s);
    fake.clock.advanceMs(5);
    // The file item carries rich text, tags and a pin, so restore must bring back every rare
    // field.
    const ItemPtr item = library.addFile(QUrl::fromLocalFile(file(u"a.bin"_s, "12345")), u"File A"_s);
    item->setTagsRaw(u"x,y"_s);
    item->setRichText(QByteArray("{\\rtf1 hi}"));
    library.togglePin(*item);
    fake.clock.advanceMs(5);
    const ItemPtr newer = library.add(ItemKind::text, u"newer"_s, u""_s);
    ASSERT_EQ(titles(), QStringList({u"newer"_s, u"File A"_s, u"older"_s}));

    QSignalSpy order(&library, &Library::itemsChanged);
    // The snapshot keeps the fields a restore needs. The item object is only marked deleted and
    // leaves the list and the id lookup.
    const Library::Snapshot snap = library.deleteItem(*item);
    EXPECT_TRUE(item->isDeleted());
    EXPECT_EQ(library.item(item->id()), nullptr);
    EXPECT_EQ(titles(), QStringList({u"newer"_s, u"older"_s}));
    EXPECT_EQ(order.count(), 1);
    EXPECT_EQ(snap.displayTitle(), u"File A"_s);

    // Deleted items ignore markUsed entirely: no write, no signal.
    QSignalSpy changed(&library, &Library::itemChanged);
    const Timestamp before = item->lastUsedAt();
    fake.clock.advanceMs(5);
    // A deleted item's last-use time stays as it was, so a later restore puts it back where it
    // was.
    library.markUsed(*item);
    EXPECT_EQ(item->lastUsedAt(), before);
    EXPECT_EQ(changed.count(), 0);

    // Restore revives the same shared object and places it by its kept last-use time, between
    // newer and older. The blob file still exists, so its bytes read back.
    const ItemPtr back = library.restore(snap);
    EXPECT_EQ(back, item) << "the same object comes back";
    EXPECT_FALSE(back->isDeleted());
    EXPECT_EQ(titles(), QStringList({u"newer"_s, u"File A"_s, u"older"_s}));
    EXPECT_EQ(back->createdAt(), snap.createdAt);
    EXPECT_EQ(back->lastUsedAt(), snap.lastUsedAt);
    EXPECT_TRUE(back->isPinned());
    EXPECT_EQ(back->tagsRaw(), u"x,y"_s);
    EXPECT_EQ(back->richText(), QByteArray("{\\rtf1 hi}"));
    EXPECT_EQ(readAll(back->fileData()->path), "12345");

    // A snapshot of an item that still exists gives that item, not a second record.
    const ItemPtr again = library.restore(snap);
    EXPECT_EQ(again, item);
    EXPECT_EQ(library.items().size(), 3u);
}

TEST_F(LibraryTest, RestoreOfUnknownKindAndForeignSnapshot)
{
    Library::Snapshot snap;
    snap.id = QUuid::createUuid();
    snap.kindRaw = u"clip"_s;
    snap.title = u""_s;
    snap.content = u"first\nsecond"_s;
    snap.createdAt = 10;
    snap.lastUsedAt = 20;
    // A snapshot's title is simply its first line: "\nx" gives an empty title. An Item, by
    // contrast, skips blank lines. U+2028 also ends the line here, and list markers are not
    // stripped.
    EXPECT_EQ(snap.displayTitle(), u"first"_s);
    snap.content = u"\nx"_s;
    EXPECT_EQ(snap.displayTitle(), u""_s);
    snap.content = u"- [ ] a\u2028b"_s;
    EXPECT_EQ(snap.displayTitle(), u"- [ ] a"_s);
    const ItemPtr item = library.restore(snap);
    EXPECT_EQ(item->id(), snap.id);
    // The unknown kind is stored as text on restore, not kept as "clip".
    EXPECT_EQ(item->kindRaw(), u"text"_s);
    EXPECT_EQ(item->createdAt(), 10);
    // Last used at 20, far older than the frozen clock, so it goes to the end.
    EXPECT_EQ(library.items().back(), item);
}

TEST_F(LibraryTest, UpdateRules)
{
    const ItemPtr note = library.add(ItemKind::note, u"n"_s, u"body"_s);
    library.update(*note, u"N"_s, u"new body"_s);
    EXPECT_EQ(note->title(), u"N"_s);
    EXPECT_EQ(note->content(), u"new body"_s);

    const ItemPtr item = library.addFile(QUrl::fromLocalFile(file(u"one.txt"_s, "one")));
    // A file item has no text body, so the content argument is ignored while the title changes.
    library.update(*item, u"Renamed"_s, u"ignored content"_s);
    EXPECT_EQ(item->title(), u"Renamed"_s);
    EXPECT_EQ(item->content(), u""_s);

    const BlobPtr oldBlob = item->fileData();
    // A replacement file that cannot be read throws before anything changes: title, file name and
    // blob all stay.
    EXPECT_THROW(library.update(*item, u"Other"_s, u"x"_s, QUrl::fromLocalFile(files.filePath(u"missing"_s))), LibraryError);
    EXPECT_EQ(item->title(), u"Renamed"_s);
    EXPECT_EQ(item->fileName(), u"one.txt"_s);
    EXPECT_EQ(item->fileData(), oldBlob);

    // A good replacement switches name, size and blob. The old blob file stays on disk because a
    // snapshot may still refer to it.
    library.update(*item, u"Two"_s, u""_s, QUrl::fromLocalFile(file(u"two.dat"_s, "second file")));
    EXPECT_EQ(item->fileName(), u"two.dat"_s);
    EXPECT_EQ(item->fileSize(), 11);
    EXPECT_EQ(readAll(item->fileData()->path), "second file");
    EXPECT_EQ(readAll(oldBlob->path), "one") << "an older blob stays for snapshots";
}

TEST_F(LibraryTest, AllTags)
{
    const ItemPtr a = library.add(ItemKind::text, u"a"_s, u""_s);
    a->setTagsRaw(u"work, zeta"_s);
    fake.clock.advanceMs(1);
    const ItemPtr b = library.add(ItemKind::text, u"b"_s, u""_s);
    b->setTagsRaw(u"Work,,alpha"_s);
    fake.clock.advanceMs(1);
    const ItemPtr c = library.add(ItemKind::text, u"c"_s, u""_s);
    c->setTagsRaw(u"Beta"_s);
    library.commitChanges();
    // Tags from all items are deduplicated case-insensitively and sorted case-insensitively. Here
    // "work" and "Work" both occur and "Work" is kept, from b, which precedes a in library order.
    EXPECT_EQ(library.allTags(), QStringList({u"alpha"_s, u"Beta"_s, u"Work"_s, u"zeta"_s}));
}

TEST_F(LibraryTest, FileImportErrors)
{
    QString description;
    QDir(files.path()).mkdir(u"Folder"_s);
    EXPECT_EQ(addError(QUrl::fromLocalFile(files.filePath(u"Folder"_s)), &description), Kind::folder);
    EXPECT_EQ(description, u"“Folder” is a folder. Only single files can be added for now."_s);
    // A trailing slash on a folder path is still recognised as a folder.
    EXPECT_EQ(addError(QUrl::fromLocalFile(files.filePath(u"Folder"_s) + u"/"_s)), Kind::folder);
    EXPECT_EQ(addError(QUrl::fromLocalFile(files.filePath(u"nope.txt"_s)), &description), Kind::unreadable);
    EXPECT_EQ(description, u"Tovra couldn't read “nope.txt”."_s);

    // Neither a device nor a FIFO is ever read: both would never end or never start.
    const QString fifo = files.filePath(u"pipe"_s);
    // A FIFO and a character device both give unreadable without being opened for a read that
    // would block or never end. A non-file URL is unreadable too, and no failed add leaves an item
    // behind.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(addError(QUrl::fromLocalFile(fifo), &description), Kind::unreadable);
    EXPECT_EQ(description, u"Tovra couldn't read “pipe”."_s);
    EXPECT_EQ(addError(QUrl::fromLocalFile(u"/dev/zero"_s)), Kind::unreadable);
    EXPECT_EQ(addError(QUrl(u"https://example.com/a.txt"_s)), Kind::unreadable);
    EXPECT_TRUE(library.items().empty());
}

TEST_F(LibraryTest, FileSizeLimitIsInclusive)
{
    const QString exact = files.filePath(u"exact.bin"_s);
    const QString over = files.filePath(u"over.bin"_s);
    // resize makes sparse files of exactly the limit and one byte over, so no large write is
    // needed. The limit is inclusive: the exact size is accepted.
    for (const auto& [path, size] : {std::pair{exact, Library::kMaxFileSize}, std::pair{over, Library::kMaxFileSize + 1}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size));
    }
    QString description;
    EXPECT_EQ(addError(QUrl::fromLocalFile(over), &description), Kind::tooLarge);
    EXPECT_EQ(description, u"“over.bin” is larger than 100 MB."_s);
    const ItemPtr item = library.addFile(QUrl::fromLocalFile(exact));
    EXPECT_EQ(item->fileSize(), Library::kMaxFileSize);
    EXPECT_EQ(QFileInfo(item->fileData()->path).size(), Library::kMaxFileSize);
}

TEST(FileImportTest, ReadIsCappedWhateverTheSizeSaid)
{
    // /proc files report size 0 yet read on: the same as a file that grows while we read it.
    QTemporaryDir blobs;
    const QString proc = u"/proc/self/maps"_s;
    ASSERT_EQ(QFileInfo(proc).size(), 0);
    try {
        // The cap passed here is only 16 bytes. The file's reported size of 0 passes the size
        // check, so only the byte count during the read can stop it.
        FileIO::importFile(proc, u"maps"_s, blobs.path(), 16);
        ADD_FAILURE() << "read past the cap";
    } catch (const LibraryError& e) {
        EXPECT_EQ(e.kind(), Kind::tooLarge);
        EXPECT_EQ(e.description(), u"“maps” is larger than 100 MB."_s);
    }
    // Hidden files are listed too, so a temporary file left by the aborted copy would be caught.
    EXPECT_TRUE(QDir(blobs.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "no partial blob is left";

    // With a 1 MiB cap the whole file is copied, and the recorded size equals the bytes actually
    // written.
    const BlobPtr whole = FileIO::importFile(proc, u"maps"_s, blobs.path(), 1 << 20);
    EXPECT_GT(whole->size, 0);
    EXPECT_EQ(QFileInfo(whole->path).size(), whole->size);
    // A trailing slash is ignored, and the root path names itself.
    EXPECT_EQ(FileIO::lastPathComponent(u"/a/b/"_s), u"b"_s);
    EXPECT_EQ(FileIO::lastPathComponent(u"/"_s), u"/"_s);
}

TEST_F(LibraryTest, UnreadableFileWithoutPermission)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root: chmod 000 does not stop root from reading, so no permission error arises";
    const QString path = file(u"secret.txt"_s, "x");
    // Mode 0 removes all permission bits, so opening for reading fails for an ordinary user.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
    QString description;
    EXPECT_EQ(addError(QUrl::fromLocalFile(path), &description), Kind::unreadable);
    EXPECT_EQ(description, u"Tovra couldn't read “secret.txt”."_s);
}

TEST_F(LibraryTest, PasteboardImport)
{
    const QString a = file(u"a.txt"_s, "alpha");
    struct Case
    {
        const char* what;
        std::function<QMimeData*()> data;
        QString kindRaw; // empty: nothingToAdd
        QString content;
        bool rich = false;
    };
    // An empty kindRaw means the case expects nothingToAdd. Plain text that is whole a link
    // becomes a link in its typed spelling; text with spaces or a single-label host stays text.
    // Rich text is kept only for text items. A uri-list with a web address is a link, while a
    // local file wins over plain text. The GNOME copied-files format puts "copy" on the first line
    // before the URLs.
    const std::vector<Case> cases{
        {"plain text trimmed", [] { return mime({{u"text/plain"_s, "  hello\n"}}); }, u"text"_s, u"hello"_s},
        {"only white space", [] { return mime({{u"text/plain"_s, " \n\t\u2028"}}); }, u""_s, u""_s},
        {"empty clipboard", [] { return new QMimeData; }, u""_s, u""_s},
        {"www text becomes link", [] { return mime({{u"text/plain"_s, "www.example.com/x"}}); }, u"link"_s,
         u"https://www.example.com/x"_s},
        {"link keeps its spelling", [] { return mime({{u"text/plain"_s, "\tHTTPS://Example.COM/A"}}); }, u"link"_s,
         u"HTTPS://Example.COM/A"_s},
        {"spaced www text stays text", [] { return mime({{u"text/plain"_s, "www.example.com is good"}}); }, u"text"_s,
         u"www.example.com is good"_s},
        {"mail address is text", [] { return mime({{u"text/plain"_s, "mailto:a@b.com"}}); }, u"text"_s, u"mailto:a@b.com"_s},
        {"single-label host is text", [] { return mime({{u"text/plain"_s, "http://intranet/"}}); }, u"text"_s,
         u"http://intranet/"_s},
        {"rich text with link string gives bare link",
         [] { return mime({{u"text/plain"_s, "https://example.com"}, {u"text/rtf"_s, "{\\rtf1 x}"}}); }, u"link"_s,
         u"https://example.com"_s},
        {"rich text kept for text", [] { return mime({{u"text/plain"_s, "bold"}, {u"text/rtf"_s, "{\\rtf1 \\b bold}"}}); },
         u"text"_s, u"bold"_s, true},
        {"web uri-list is not a file",
         [] { return mime({{u"text/uri-list"_s, "https://example.com/\r\n"}}); }, u"link"_s, u"https://example.com/"_s},
        {"local uri-list is a file",
         [a] { return mime({{u"text/uri-list"_s, QUrl::fromLocalFile(a).toEncoded() + "\r\n"}, {u"text/plain"_s, "x"}}); },
         u"file"_s, u""_s},
        {"gnome copied files",
         [a] { return mime({{u"x-special/gnome-copied-files"_s, "copy\n" + QUrl::fromLocalFile(a).toEncoded()}}); },
         u"file"_s, u""_s},
    };
    FakePasteboard pasteboard;
    for (const Case& c : cases) {
        // set() takes a fresh QMimeData from the case's factory for each run.
        pasteboard.set(c.data());
        if (c.kindRaw.isEmpty()) {
            try {
                library.addFromPasteboard(pasteboard);
                ADD_FAILURE() << c.what;
            } catch (const LibraryError& e) {
                EXPECT_EQ(e.kind(), Kind::nothingToAdd) << c.what;
            }
            continue;
        }
        const std::vector<ItemPtr> added = library.addFromPasteboard(pasteboard);
        ASSERT_EQ(added.size(), 1u) << c.what;
        EXPECT_EQ(added[0]->kindRaw(), c.kindRaw) << c.what;
        EXPECT_EQ(added[0]->content(), c.content) << c.what;
        // Clipboard items never get a title.
        EXPECT_EQ(added[0]->title(), u""_s) << c.what;
        EXPECT_EQ(added[0]->richText().has_value(), c.rich) << c.what;
        if (c.kindRaw == u"file"_s) {
            EXPECT_EQ(added[0]->fileName(), u"a.txt"_s);
            EXPECT_EQ(readAll(added[0]->fileData()->path), "alpha");
        }
    }
    // Importing only reads the clipboard and never writes to it.
    EXPECT_EQ(pasteboard.writes, 0);
}

TEST_F(LibraryTest, PasteOfFileThenFolderKeepsTheFirst)
{
    const QString a = file(u"a.txt"_s, "alpha");
    QDir(files.path()).mkdir(u"Dir"_s);
    FakePasteboard pasteboard;
    // Both entries sit in one uri-list, the file before the folder.
    pasteboard.set(mime({{u"text/uri-list"_s, QUrl::fromLocalFile(a).toEncoded() + "\r\n"
                                               + QUrl::fromLocalFile(files.filePath(u"Dir"_s)).toEncoded() + "\r\n"}}));
    try {
        library.addFromPasteboard(pasteboard);
        ADD_FAILURE() << "folder not refused";
    } catch (const LibraryError& e) {
        EXPECT_EQ(e.kind(), Kind::folder);
        EXPECT_EQ(e.name(), u"Dir"_s);
    }
    // The file before the folder stays added, even though the call as a whole throws.
    ASSERT_EQ(library.items().size(), 1u);
    EXPECT_EQ(library.items()[0]->fileName(), u"a.txt"_s);
}

TEST_F(LibraryTest, FailedSaveKeepsChangesPendingUntilTheNextGoodSave)
{
    const QString folder = home.dataHome() + u"/store"_s;
    {
        auto lib = Library::openAt(folder);
        lib->add(ItemKind::text, u"kept"_s, u""_s);
        // From here on every change tries to save and fails. The in-memory list still changes, and
        // each failure logs a warning.
        lib->setSaveFailureForTesting(u"disk on fire"_s);
        const ItemPtr added = lib->add(ItemKind::note, u"pending"_s, u""_s);
        EXPECT_EQ(lib->items().front(), added);
        EXPECT_EQ(saveFailures(), 1);
        EXPECT_TRUE(testsupport::warnings().contains(u"Tovra: save failed: disk on fire"_s));
        lib->togglePin(*lib->items().back());
        fake.clock.advanceMs(1);
        const ItemPtr gone = lib->add(ItemKind::text, u"gone"_s, u""_s);
        lib->deleteItem(*gone);
        // Four failed saves: the add, the pin toggle, and the add and delete of "gone". Each is a
        // separate save attempt.
        EXPECT_EQ(saveFailures(), 4);
        EXPECT_EQ(lib->items().size(), 2u);

        // Nothing of the failed saves reached the file yet.
        {
            // A second library on the same folder sees only what last reached disk: one unpinned
            // item.
            auto peek = Library::openAt(home.dataHome() + u"/store"_s);
            EXPECT_EQ(peek->items().size(), 1u);
            EXPECT_FALSE(peek->items()[0]->isPinned());
        }
        lib->setSaveFailureForTesting({});
        // One good save writes everything pending. "gone" was added and deleted while saves
        // failed, so it never reaches the file.
        lib->commitChanges();
    }
    auto reopened = Library::openAt(folder);
    ASSERT_EQ(reopened->items().size(), 2u);
    EXPECT_EQ(reopened->items()[0]->title(), u"pending"_s);
    EXPECT_EQ(reopened->items()[1]->title(), u"kept"_s);
    EXPECT_TRUE(reopened->items()[1]->isPinned());
}

TEST_F(LibraryTest, FailedSaveIsToldAndClearedByTheNextGoodSave)
{
    auto lib = Library::openAt(home.dataHome() + u"/store"_s);
    QSignalSpy told(lib.get(), &Library::changeNotSaved);
    QSignalSpy state(lib.get(), &Library::saveStateChanged);
    lib->setSaveFailureForTesting(u"No space left on device"_s);
    lib->add(ItemKind::text, u"pending"_s, u""_s);
    ASSERT_EQ(told.count(), 1);
    // The message quotes the failure and promises a retry. saveError keeps the same text until a
    // save succeeds.
    EXPECT_EQ(told.first().first().toString(),
              u"Not saved: No space left on device. Tovra tries again with your next change."_s);
    EXPECT_EQ(lib->saveError(), told.first().first().toString());
    // A retry that fails again repeats the message but does not change the save state a second
    // time.
    EXPECT_FALSE(lib->retrySave());
    EXPECT_EQ(told.count(), 2);
    lib->setSaveFailureForTesting({});
    EXPECT_TRUE(lib->retrySave());
    EXPECT_TRUE(lib->saveError().isEmpty());
    // Only two state changes, into failure and back to saved, despite two failed attempts.
    EXPECT_EQ(state.count(), 2) << "failing, then saved";
}

TEST_F(LibraryTest, ReopenedStoreHasEveryField)
{
    const QString folder = home.dataHome() + u"/store"_s;
    // Just over 3 MiB with a position-derived byte pattern, so a truncated or shifted copy would
    // change the hash.
    QByteArray big(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char((i * 131 + i / 7) & 0xff);
    const QString bigPath = file(u"Big Ünïcode.bin"_s, big);
    QList<Item::Stored> expected;
    {
        auto lib = Library::openAt(folder);
        fake.clock.advanceMicros(123);
        // Curly quotes in the title and a non-ASCII file name must come back exactly.
        const ItemPtr f = lib->addFile(QUrl::fromLocalFile(bigPath), u"Title “quoted”"_s);
        f->setTagsRaw(u"a,B"_s);
        f->setPinned(true);
        // A negative creation time must survive storage unchanged.
        f->setCreatedAt(-5);
        fake.clock.advanceMicros(1);
        // Quotes, a semicolon and SQL-like words in the content must come back verbatim.
        const ItemPtr t = lib->add(ItemKind::text, u""_s, u"multi\nline 'quote' \"q\" ; DROP TABLE items; --"_s);
        // 14 bytes including an embedded NUL, so rich text is stored as bytes, not a C string.
        t->setRichText(QByteArray("{\\rtf1\0binary", 14));
        const ItemPtr empty = lib->addFile(QUrl::fromLocalFile(file(u"empty"_s, "")));
        // Fields in order: id, kind, title, content, file name, size, data, pin, rich text, tags,
        // created, last used. The rich text and file name are empty but present, and last use 8
        // places the item last.
        const ItemPtr odd = lib->restore({{QUuid::createUuid(), u"list"_s, u""_s, u"- [x] a"_s, u""_s, 0, nullptr, false,
                                           QByteArray(), u""_s, 7, 8}});
        lib->commitChanges();
        for (const ItemPtr& item : lib->items())
            expected.append(item->stored());
    }
    auto lib = Library::openAt(folder);
    ASSERT_EQ(lib->items().size(), size_t(expected.size()));
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const Item::Stored& want = expected[i];
        const Item::Stored& got = lib->items()[size_t(i)]->stored();
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(got.kindRaw, want.kindRaw);
        EXPECT_EQ(got.title, want.title);
        EXPECT_EQ(got.content, want.content);
        EXPECT_EQ(got.fileName, want.fileName);
        EXPECT_EQ(got.fileSize, want.fileSize);
        // Blob paths may differ after reopening, so presence is compared and contents are compared
        // by hash.
        EXPECT_EQ(bool(got.fileData), bool(want.fileData));
        if (want.fileData) {
            EXPECT_EQ(fileHash(got.fileData->path), fileHash(want.fileData->path));
        }
        EXPECT_EQ(got.isPinned, want.isPinned);
        EXPECT_EQ(got.richText, want.richText);
        EXPECT_EQ(got.tagsRaw, want.tagsRaw);
        EXPECT_EQ(got.createdAt, want.createdAt);
        EXPECT_EQ(got.lastUsedAt, want.lastUsedAt);
    }
    // The only item larger than 1000 bytes is the big file.
    const auto big_ = std::find_if(expected.begin(), expected.end(), [](const Item::Stored& v) { return v.fileSize > 1000; });
    ASSERT_NE(big_, expected.end());
    const ItemPtr f = lib->item(big_->id);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->fileName(), u"Big Ünïcode.bin"_s);
    EXPECT_EQ(fileHash(f->fileData()->path), sha(big));
    EXPECT_EQ(f->createdAt(), -5);
    EXPECT_EQ(lib->items().back()->richText(), QByteArray()) << "empty rich text stays present, not absent";
    EXPECT_EQ(lib->items().back()->fileName(), u""_s);
}

TEST_F(LibraryTest, LargeStoreReopensInUseOrderReadyToSearch)
{
    // Enough rows to be read in several ranges side by side, with many equal dates, gaps left by
    // deleted rows, files and texts beyond Latin-1.
    const QString folder = home.dataHome() + u"/store"_s;
    QHash<QUuid, Item::Stored> saved;
    {
        auto lib = Library::openAt(folder);
        std::vector<ItemPtr> added;
        for (int i = 0; i < 3000; ++i) {
            const ItemPtr item =
                i % 500 == 1 ? lib->addFile(QUrl::fromLocalFile(file(u"f%1.txt"_s.arg(i), "bytes")))
                             : lib->add(i % 3 ? ItemKind::text : ItemKind::note,
                                        i % 7 ? QString() : u"Grüße 東京 %1"_s.arg(i), u"Body %1"_s.arg(i));
            item->setLastUsedAt(i % 40);
            item->setPinned(i % 11 == 0);
            added.push_back(item);
        }
        lib->commitChanges();
        for (int i = 0; i < 3000; i += 9)
            lib->deleteItem(*added[size_t(i)]);
        lib->commitChanges();
        for (const ItemPtr& item : lib->items())
            saved.insert(item->id(), item->stored());
    }
    std::vector<QUuid> order;
    {
        SQLite::Database db(QString(folder + u"/Tovra.store"_s).toStdString());
        // The store's own order, newest use first and newer row first among equal times, is the
        // order the library must open in.
        SQLite::Statement q(db, "SELECT id FROM items ORDER BY lastUsedAt DESC, rowid DESC");
        while (q.executeStep())
            order.push_back(QUuid::fromString(QString::fromStdString(q.getColumn(0).getString())));
    }
    ASSERT_EQ(order.size(), size_t(saved.size()));

    auto lib = Library::openAt(folder);
    ASSERT_EQ(lib->items().size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const ItemPtr& item = lib->items()[i];
        ASSERT_EQ(item->id(), order[i]) << "place " << i;
        ASSERT_EQ(lib->item(item->id()), item);
        const Item::Stored& want = saved[item->id()];
        EXPECT_EQ(item->title(), want.title);
        EXPECT_EQ(item->content(), want.content);
        EXPECT_EQ(item->fileName(), want.fileName);
        EXPECT_EQ(item->isPinned(), want.isPinned);
        EXPECT_EQ(item->lastUsedAt(), want.lastUsedAt);
        if (want.fileData) {
            EXPECT_TRUE(QFile::exists(item->fileData()->path));
        }
        // Folded while opening: the same text a fresh fold gives.
        const Item twin(item->stored());
        EXPECT_EQ(item->foldedSearchText().latin1, twin.foldedSearchText().latin1);
        EXPECT_EQ(item->foldedSearchText().text, twin.foldedSearchText().text);
    }
    // Only items titled with the non-Latin-1 words can match this query, so the hit count must
    // equal the number of such titles.
    const auto hits = std::count_if(lib->items().begin(), lib->items().end(),
                                    [](const ItemPtr& item) { return item->matches(u"grüße 東京"_s); });
    EXPECT_EQ(hits, std::count_if(saved.begin(), saved.end(),
                                  [](const Item::Stored& v) { return v.title.startsWith(u"Grüße"_s); }));
}

TEST_F(LibraryTest, DirectWritesNotifyEveryTimeAndPersistOnCommit)
{
    const QString folder = home.dataHome() + u"/store"_s;
    QUuid id;
    {
        auto lib = Library::openAt(folder);
        const ItemPtr item = lib->add(ItemKind::note, u"same"_s, u""_s);
        id = item->id();
        QSignalSpy changed(lib.get(), &Library::itemChanged);
        item->setTitle(u"same"_s);
        item->setTitle(u"same"_s);
        item->setContent(u"body"_s);
        // Each setter call emits itemChanged with the item's id, even when the value is unchanged.
        EXPECT_EQ(changed.count(), 3) << "every write notifies, also an unchanged one";
        EXPECT_EQ(changed.first().first().toUuid(), id);
        lib->commitChanges();
    }
    auto lib = Library::openAt(folder);
    ASSERT_TRUE(lib->item(id));
    EXPECT_EQ(lib->item(id)->content(), u"body"_s);

    // Items handed out stay valid after their library is gone.
    const ItemPtr survivor = lib->item(id);
    lib.reset();
    EXPECT_EQ(survivor->content(), u"body"_s);
    survivor->setTitle(u"still usable"_s);
    EXPECT_TRUE(survivor->matches(u"usable"_s));
}

TEST_F(LibraryTest, OnlyBlobsTheJournalMarksAsGarbageAreSwept)
{
    const QString folder = home.dataHome() + u"/store"_s;
    // The blobs are: one kept by a live item, one whose item is deleted, one deleted and restored
    // in one step, one replaced by an update, and one whose row never saves.
    QString keptBlob, deletedBlob, replacedBlob, uncommittedBlob, restoredBlob;
    {
        auto lib = Library::openAt(folder);
        keptBlob = lib->addFile(QUrl::fromLocalFile(file(u"k"_s, "keep")))->fileData()->path;
        const ItemPtr gone = lib->addFile(QUrl::fromLocalFile(file(u"g"_s, "gone")));
        deletedBlob = gone->fileData()->path;
        lib->deleteItem(*gone);
        EXPECT_TRUE(QFile::exists(deletedBlob)) << "a snapshot may still need it";
        const ItemPtr back = lib->addFile(QUrl::fromLocalFile(file(u"b"_s, "back")));
        restoredBlob = back->fileData()->path;
        lib->restore(lib->deleteItem(*back));
        const ItemPtr replaced = lib->addFile(QUrl::fromLocalFile(file(u"r"_s, "old bytes")));
        replacedBlob = replaced->fileData()->path;
        lib->update(*replaced, u"r"_s, u""_s, QUrl::fromLocalFile(file(u"r2"_s, "new bytes")));
        // Written, but its row never commits.
        lib->setSaveFailureForTesting(u"disk full"_s);
        uncommittedBlob = lib->addFile(QUrl::fromLocalFile(file(u"u"_s, "uncommitted")))->fileData()->path;
    }
    // Files that no operation of this store accounts for are not its to delete.
    writeFile(folder + u"/Blobs/.tmp-leftover"_s, "x");
    writeFile(folder + u"/Blobs/unknown"_s, "y");

    // Reopening sweeps only blobs the journal marked as garbage: deleted, replaced and uncommitted
    // ones. The live and restored blobs stay.
    auto lib = Library::openAt(folder);
    EXPECT_TRUE(QFile::exists(keptBlob));
    EXPECT_TRUE(QFile::exists(restoredBlob));
    EXPECT_FALSE(QFile::exists(deletedBlob));
    EXPECT_FALSE(QFile::exists(replacedBlob));
    EXPECT_FALSE(QFile::exists(uncommittedBlob));
    EXPECT_TRUE(QFile::exists(folder + u"/Blobs/.tmp-leftover"_s));
    EXPECT_TRUE(QFile::exists(folder + u"/Blobs/unknown"_s));
    // Files in the blob folder that the store has no record of are left in place and reported by
    // name.
    QStringList unlisted = lib->unlistedFiles();
    unlisted.sort();
    EXPECT_EQ(unlisted, (QStringList{u".tmp-leftover"_s, u"unknown"_s}));
    // Three live items: kept, restored and the replacement. The uncommitted item was never saved.
    EXPECT_EQ(lib->items().size(), 3u);
}

TEST_F(LibraryTest, StoredFilesOutliveAnEmptiedMissingOrReplacedStore)
{
    // Removes the store together with its SQLite write-ahead log and shared-memory files, so no
    // journal state survives.
    const auto removeStore = [](const QString& store) {
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(store + QLatin1StringView(suffix));
    };
    // Three ways the store can lose track of its blobs: truncated to zero bytes, deleted, or
    // swapped for another library's store file.
    const std::vector<std::pair<const char*, std::function<void(const QString&)>>> cases{
        {"emptied to 0 bytes",
         [&](const QString& store) {
             removeStore(store);
             QFile empty(store);
             ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
         }},
        {"deleted with its journal", removeStore},
        {"replaced by another library",
         [&](const QString& store) {
             const QString other = home.dataHome() + u"/other"_s;
             Library::openAt(other)->add(ItemKind::text, u"someone else's"_s, u""_s);
             removeStore(store);
             ASSERT_TRUE(QFile::copy(other + u"/Tovra.store"_s, store));
         }},
    };
    int n = 0;
    for (const auto& [what, change] : cases) {
        SCOPED_TRACE(what);
        testsupport::clearWarnings();
        const QString folder = home.dataHome() + u"/store"_s + QString::number(++n);
        QString blob, garbage;
        {
            auto lib = Library::openAt(folder);
            blob = lib->addFile(QUrl::fromLocalFile(file(u"photo.jpg"_s, "precious")))->fileData()->path;
            const ItemPtr deleted = lib->addFile(QUrl::fromLocalFile(file(u"old.txt"_s, "deleted")));
            garbage = deleted->fileData()->path;
            lib->deleteItem(*deleted);
        }
        // The store's contents are lost, but its blob folder is left alone.
        change(folder + u"/Tovra.store"_s);
        {
            auto lib = Library::openAt(folder);
            EXPECT_EQ(readAll(blob), "precious");
            // The journal that knew the deleted file as garbage went with the old store.
            EXPECT_EQ(readAll(garbage), "deleted");
            QStringList unlisted = lib->unlistedFiles();
            EXPECT_TRUE(unlisted.contains(QFileInfo(blob).fileName()));
            EXPECT_EQ(lib->storedFilesFolder(), folder + u"/Blobs"_s);
            // Exactly one warning names both kept files and the folder they are in.
            EXPECT_EQ(testsupport::warnings().filter(u"Tovra: kept 2 stored files that the library does not list, in "_s
                                                     + folder + u"/Blobs"_s).size(),
                      1);
            // Adding an item saves a new store, which takes account of the unlisted files, so the
            // next open reports none.
            lib->add(ItemKind::text, u"new life"_s, u""_s);
        }
        // Told once; the files stay.
        auto again = Library::openAt(folder);
        EXPECT_TRUE(again->unlistedFiles().isEmpty());
        EXPECT_EQ(readAll(blob), "precious");
    }
}

TEST_F(LibraryTest, StoreFromBeforeTheBlobJournalOpensAndMigrates)
{
    const QString folder = home.dataHome() + u"/store"_s;
    QDir().mkpath(folder + u"/Blobs"_s);
    writeFile(folder + u"/Blobs/OLD-BLOB"_s, "old bytes");
    {
        // The layout the first release wrote.
        SQLite::Database db(QString(folder + u"/Tovra.store"_s).toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("PRAGMA journal_mode = WAL");
        db.exec("CREATE TABLE items ("
                "id TEXT NOT NULL UNIQUE, kindRaw TEXT NOT NULL, title TEXT NOT NULL, content TEXT NOT NULL, "
                "fileName TEXT, fileSize INTEGER NOT NULL, fileData TEXT, isPinned INTEGER NOT NULL, "
                "richText BLOB, tagsRaw TEXT NOT NULL, createdAt INTEGER NOT NULL, lastUsedAt INTEGER NOT NULL)");
        db.exec("CREATE INDEX items_lastUsedAt ON items (lastUsedAt)");
        db.exec("PRAGMA application_id = 1416590962"); // "Tovr"
        db.exec("PRAGMA user_version = 1");
        db.exec("INSERT INTO items VALUES ('6f9619ff-8b86-d011-b42d-00c04fc964ff', 'file', '', '', 'old.txt', 9, "
                "'OLD-BLOB', 0, NULL, '', 1, 2)");
    }
    {
        auto lib = Library::openAt(folder);
        ASSERT_EQ(lib->items().size(), 1u);
        EXPECT_EQ(readAll(lib->items()[0]->fileData()->path), "old bytes");
        // The existing blob is known through the row, so it counts as listed.
        EXPECT_TRUE(lib->unlistedFiles().isEmpty());
        lib->deleteItem(*lib->items()[0]);
    }
    {
        SQLite::Database db(QString(folder + u"/Tovra.store"_s).toStdString(), SQLite::OPEN_READONLY);
        // Opening upgrades the schema to version 2. Deleting the item records its blob in the
        // looseBlobs table for a later sweep.
        EXPECT_EQ(db.execAndGet("PRAGMA user_version").getInt(), 2);
        EXPECT_EQ(db.execAndGet("SELECT name FROM looseBlobs").getString(), "OLD-BLOB");
    }
    // The next open sweeps the recorded blob.
    Library::openAt(folder);
    EXPECT_FALSE(QFile::exists(folder + u"/Blobs/OLD-BLOB"_s));
}

TEST_F(LibraryTest, FileNamesThatAreNotUtf8KeepTheirBytes)
{
    const QByteArray rawName("bad\xff\xfe name \xc3\xa9.txt"); // two stray bytes, then a valid é
    // The name is built as raw bytes, so the file is created through POSIX open rather than Qt,
    // which would need it as text.
    const QByteArray rawPath = QFile::encodeName(files.path()) + '/' + rawName;
    {
        const int fd = ::open(rawPath.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "contents", 8), 8);
        ::close(fd);
    }
    // Percent-encoding every byte except slashes keeps the invalid bytes intact in the file URL.
    const QUrl url = QUrl::fromEncoded("file://" + rawPath.toPercentEncoding("/"));
    // The readable form shows each invalid byte as U+FFFD and the valid é as itself.
    const QString readable = QString::fromUtf8("bad\uFFFD\uFFFD name \u00E9.txt");
    const QString folder = home.dataHome() + u"/store"_s;
    {
        auto lib = Library::openAt(folder);
        FakePasteboard pasteboard;
        pasteboard.set(mime({{u"text/uri-list"_s, url.toEncoded() + "\r\n"}}));
        const std::vector<ItemPtr> added = lib->addFromPasteboard(pasteboard);
        ASSERT_EQ(added.size(), 1u);
        EXPECT_EQ(added[0]->fileName(), readable);
        EXPECT_EQ(added[0]->displayTitle(), readable);
        EXPECT_EQ(readAll(added[0]->fileData()->path), "contents");
        // Adding the same URL again through addFile reads the same 8 bytes.
        EXPECT_EQ(lib->addFile(url, u"again"_s)->fileSize(), 8);
    }
    auto lib = Library::openAt(folder);
    ASSERT_EQ(lib->items().size(), 2u);
    const ItemPtr item = lib->items()[1];
    EXPECT_EQ(item->fileName(), readable);
    // The stored name keeps enough to rebuild the exact raw bytes, not just the readable form.
    EXPECT_EQ(FileIO::encodeName(*item->stored().fileName), rawName);
    // The copy handed to other programs has the original name, byte for byte.
    const std::optional<QUrl> cached = lib->cachedFileURL(*item);
    ASSERT_TRUE(cached.has_value());
    // The path is taken fully encoded and decoded to bytes, so the invalid bytes are not turned
    // into replacement characters along the way.
    const QByteArray cachedPath = QByteArray::fromPercentEncoding(cached->path(QUrl::FullyEncoded).toLatin1());
    EXPECT_TRUE(cachedPath.endsWith(QByteArray('/' + rawName))) << cachedPath.toStdString();
    struct stat st {};
    EXPECT_EQ(::stat(cachedPath.constData(), &st), 0);
    EXPECT_EQ(st.st_size, 8);
    EXPECT_EQ(lib->cachedFileURL(*item), cached) << "the copy is found again";
    // A copy changed on disk is written again, under the same name.
    ASSERT_EQ(::chmod(cachedPath.constData(), 0644), 0);
    {
        const int fd = ::open(cachedPath.constData(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "!", 1), 1);
        ::close(fd);
    }
    // The appended byte makes the copy 9 bytes long. Asking for the URL again must find the
    // mismatch and rewrite the copy under the same path, back at 8 bytes.
    EXPECT_EQ(lib->cachedFileURL(*item), cached);
    EXPECT_EQ(::stat(cachedPath.constData(), &st), 0);
    EXPECT_EQ(st.st_size, 8);
    // Qt's own folder removal can't name these files.
    ::unlink(cachedPath.constData());
    ::unlink(rawPath.constData());
}

TEST(FileNameTest, DecodeAndEncodeKeepEveryByte)
{
    // Byte sequences include valid UTF-8, a lone high byte, a truncated sequence, an encoded
    // surrogate, an overlong form, a code point beyond the Unicode range, and a valid four-byte
    // sequence followed by a stray continuation byte.
    const QByteArray cases[] = {"plain.txt", "caf\xc3\xa9", "\xff", "a\xc3", "\xed\xa0\x80", "\xf0\x9f\x98\x80 ok",
                                "\xc0\xaf", "\xf4\x90\x80\x80", "\xe2\x82", QByteArray("\xf0\x90\x82\x80\x80")};
    for (const QByteArray& bytes : cases) {
        const QString name = FileIO::decodeName(bytes);
        EXPECT_EQ(FileIO::encodeName(name), bytes) << bytes.toHex().toStdString();
        // For valid UTF-8 the decoded name must equal ordinary UTF-8 decoding, so normal names
        // look normal.
        if (QByteArrayView(bytes).isValidUtf8()) {
            EXPECT_EQ(name, QString::fromUtf8(bytes));
        }
        // Whatever decodeName yields, the readable form must not contain a lone surrogate that
        // would show up in its UTF-8.
        EXPECT_FALSE(ItemText::readableFileName(name).toUtf8().contains("\xed\xb2")) << "no lone surrogate is shown";
    }
}

TEST_F(LibraryTest, ForeignFilesAreRefusedAndLeftUntouched)
{
    const QString folder = home.dataHome() + u"/store"_s;
    QDir().mkpath(folder);
    const QString path = folder + u"/Tovra.store"_s;

    // 64 KiB of a deterministic byte pattern that is not an SQLite file. Opening must refuse it
    // and leave every byte as it was.
    QByteArray random(64 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < random.size(); ++i)
        random[i] = char((i * 7919 + 13) % 251);
    writeFile(path, random);
    EXPECT_THROW(Library::openAt(folder), StoreOpenError);
    EXPECT_EQ(readAll(path), random);

    QFile::remove(path);
    {
        // A valid SQLite database with a different schema must also be refused.
        SQLite::Database other(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        other.exec("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)");
        other.exec("INSERT INTO notes (body) VALUES ('someone else''s data')");
    }
    const QByteArray before = readAll(path);
    try {
        Library::openAt(folder);
        ADD_FAILURE() << "another program's database was opened";
    } catch (const StoreOpenError& e) {
        EXPECT_FALSE(e.description().isEmpty());
    }
    EXPECT_EQ(readAll(path), before);
    // No write-ahead log file appears, so the foreign database was not switched to WAL mode or
    // written.
    EXPECT_FALSE(QFile::exists(path + u"-wal"_s));
}

TEST_F(LibraryTest, DefaultStoreLivesInTheDataFolder)
{
    EXPECT_EQ(Library::defaultStoreFolder(), home.dataHome() + u"/Tovra"_s);
    {
        // The default library saves under the isolated data folder, so a second default library
        // sees the saved item.
        Library lib(false);
        lib.add(ItemKind::text, u"saved"_s, u""_s);
    }
    EXPECT_TRUE(QFile::exists(home.dataHome() + u"/Tovra/Tovra.store"_s));
    Library lib(false);
    ASSERT_EQ(lib.items().size(), 1u);
    EXPECT_EQ(lib.items()[0]->title(), u"saved"_s);
}

namespace {

// The ids of `library`'s items in order.
QList<QUuid> idsOf(const Library& library)
{
    QList<QUuid> ids;
    for (const ItemPtr& item : library.items())
        ids.append(item->id());
    return ids;
}

// Stores `count` texts ("text 0" first) in a new store in `folder`; their ids in library order.
QList<QUuid> storeTexts(const QString& folder, int count)
{
    auto lib = Library::openAt(folder);
    // All adds share the frozen clock time, so newer rows lead and "text 0" ends up last.
    for (int i = 0; i < count; ++i)
        lib->add(ItemKind::text, QString(), u"text %1"_s.arg(i));
    return idsOf(*lib);
}

// A library made as start-up makes it: the store opened on a thread, its items still on the way.
std::unique_ptr<Library> whileOpening(const QString& folder)
{
    auto opening = std::make_unique<Library::Opening>(folder);
    // Blocks until the store is open; the items are still being read on the other thread when the
    // library takes it over.
    opening->waitForStore();
    return Library::whileOpening(std::move(opening));
}

} // namespace

TEST_F(LibraryTest, ItemsReadWhileOpeningArriveOnTheEventLoopAsOpeningHasThem)
{
    const QString folder = home.dataHome() + u"/store"_s;
    QList<QUuid> expected;
    {
        auto lib = Library::openAt(folder);
        // Each item gets its own millisecond, so the expected order is fully determined by use
        // time.
        for (int i = 0; i < 300; ++i) {
            fake.clock.advanceMs(1);
            lib->add(i % 2 ? ItemKind::note : ItemKind::text, u"item %1"_s.arg(i), u"Body %1"_s.arg(i));
        }
        lib->togglePin(*lib->items()[17]);
        expected = idsOf(*lib);
    }
    auto lib = whileOpening(folder);
    QSignalSpy changed(lib.get(), &Library::itemsChanged);
    QSignalSpy loaded(lib.get(), &Library::loaded);
    // Before the event loop runs, nothing has arrived: an empty list that says it is not final.
    EXPECT_TRUE(lib->isLoading());
    EXPECT_TRUE(lib->items().empty());
    EXPECT_FALSE(lib->isReadOnly());
    EXPECT_TRUE(lib->saveError().isEmpty());
    // Spins the event loop until loaded fires. The items arrive as one batch, giving a single
    // itemsChanged.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !loaded.isEmpty(); }));
    EXPECT_FALSE(lib->isLoading());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(idsOf(*lib), expected);
    EXPECT_EQ(lib->item(expected[5]), lib->items()[5]);
    // The pin set before closing must arrive with the loaded items.
    EXPECT_TRUE(lib->items()[17]->isPinned());
}

TEST_F(LibraryTest, OperationsWhileOpeningWaitForTheItemsAndKeepThem)
{
    const QString folder = home.dataHome() + u"/store"_s;
    QList<QUuid> stored = storeTexts(folder, 50);
    // Each operation needs the items, so it must wait for the read to finish and then emit loaded
    // itself before returning.
    const auto operations = std::vector<std::pair<const char*, std::function<void(Library&)>>>{
        {"add", [](Library& lib) { lib.add(ItemKind::note, u"new"_s, u""_s); }},
        {"lookup", [&](Library& lib) { EXPECT_TRUE(lib.item(stored[3])); }},
        {"tags", [](Library& lib) { lib.allTags(); }},
        {"wait", [](Library& lib) { lib.waitUntilLoaded(); }},
    };
    for (const auto& [name, operation] : operations) {
        auto lib = whileOpening(folder);
        QSignalSpy loaded(lib.get(), &Library::loaded);
        operation(*lib);
        EXPECT_FALSE(lib->isLoading()) << name;
        EXPECT_EQ(loaded.count(), 1) << name;
        const QList<QUuid> ids = idsOf(*lib);
        // The stored items come last, after anything the operation added in front of them.
        EXPECT_EQ(ids.mid(ids.size() - stored.size()), stored) << name;
        // The read's own notice, posted before the wait, finds nothing more to do.
        QCoreApplication::processEvents();
        EXPECT_EQ(loaded.count(), 1) << name;
        // The "add" case saved a new item, so the next library opened on the folder starts from
        // this list.
        stored = idsOf(*lib);
    }
    auto reopened = Library::openAt(folder);
    EXPECT_EQ(idsOf(*reopened), stored);
    // The note added in the first round is the newest item.
    EXPECT_EQ(reopened->items().front()->title(), u"new"_s);
}

TEST_F(LibraryTest, ALibraryGoneBeforeItsItemsArriveLeavesEveryItemStored)
{
    const QString folder = home.dataHome() + u"/store"_s;
    QList<QUuid> stored = storeTexts(folder, 100);
    // Each library is destroyed while its items are still being read. Nothing of that may be
    // written back or lost.
    for (int i = 0; i < 3; ++i)
        whileOpening(folder).reset();
    // Lets any notices queued for the destroyed libraries run, to show they do no harm.
    QCoreApplication::processEvents();
    const auto reopened = Library::openAt(folder);
    EXPECT_EQ(idsOf(*reopened), stored);
    EXPECT_EQ(reopened->items().back()->content(), u"text 0"_s);
}

TEST_F(LibraryTest, AStoreThatFailsWhileItsItemsAreReadIsLeftAloneForOneInMemory)
{
    const QString folder = home.dataHome() + u"/store"_s;
    {
        auto lib = Library::openAt(folder);
        for (int i = 0; i < 400; ++i)
            lib->add(ItemKind::text, QString(), u"a text long enough to fill pages %1"_s.arg(i));
    }
    // The index's first page lost: the file opens, the rows read, the check fails.
    const QString path = folder + u"/Tovra.store"_s;
    QByteArray bytes = readAll(path);
    // Zeroes the third 4 KiB page of the file.
    bytes.replace(2 * 4096, 4096, QByteArray(4096, '\0'));
    writeFile(path, bytes);
    // The rows are read only once the library has been handed over, so the failure is always
    // found while its items are read, however fast the read is.
    std::unique_ptr<Library::Opening> opening;
    std::promise<void> handedOver; // gone before `opening` waits for its thread, should a check fail
    // The read thread waits on the shared future before reading rows, so the failure cannot happen
    // before the library is listening for it.
    opening = std::make_unique<Library::Opening>(folder, [ready = handedOver.get_future().share()] { ready.wait(); });
    // The damage lies in pages read later, so opening the store itself still succeeds.
    ASSERT_NO_THROW(opening->waitForStore());
    auto lib = Library::whileOpening(std::move(opening));
    // Releases the waiting read only now that the library owns the opening.
    handedOver.set_value();
    QSignalSpy failed(lib.get(), &Library::openFailed);
    QSignalSpy loaded(lib.get(), &Library::loaded);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !loaded.isEmpty(); }));
    ASSERT_EQ(failed.count(), 1);
    EXPECT_FALSE(failed.first().first().toString().isEmpty());
    // After the failure the library stays empty and usable in memory.
    EXPECT_TRUE(lib->items().empty());
    lib->add(ItemKind::note, u"in memory"_s, u""_s);
    EXPECT_EQ(lib->items().size(), 1u);
    lib.reset();
    // The damaged file is never written: after the in-memory add and teardown it has the same
    // bytes.
    EXPECT_EQ(readAll(path), bytes);
}

TEST_F(LibraryTest, OpeningPlacesRowsByUseWhateverTheirRowids)
{
    // Rowids as a store can have them: in a run, spread far apart by deletes, below zero.
    // Each rowid r becomes the expression of r.
    const std::vector<std::pair<const char*, QString>> cases = {
        {"in a run", u"r"_s},
        {"in a run below zero", u"r - 1000"_s},
        {"far apart", u"r * 1000003"_s},
        {"both sides of zero", u"(r - 150) * 7919"_s},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const auto& [name, renumber] = cases[c];
        const QString folder = home.path() + u"/store-"_s + QString::number(c);
        {
            auto lib = Library::openAt(folder);
            for (int i = 0; i < 300; ++i) {
                // Pairs of items used at the same time: newer row first among equals.
                if (i % 2 == 0)
                    fake.clock.advanceMs(1);
                lib->add(ItemKind::text, QString(), u"text %1"_s.arg(i));
            }
        }
        {
            SQLite::Database db(QString(folder + u"/Tovra.store"_s).toStdString(), SQLite::OPEN_READWRITE);
            // Negating first means the second update can read each original rowid as -rowid. The
            // renumbered values then do not fall on a negated rowid still waiting to be updated.
            db.exec(std::string("UPDATE items SET rowid = -rowid"));
            db.exec("UPDATE items SET rowid = " + QString(renumber).replace(u"r"_s, u"(-rowid)"_s).toStdString());
        }
        QStringList expected;
        {
            SQLite::Database db(QString(folder + u"/Tovra.store"_s).toStdString(), SQLite::OPEN_READONLY);
            // The expected order comes straight from SQL: newest use first, higher rowid first
            // among equals.
            SQLite::Statement q(db, "SELECT content FROM items ORDER BY lastUsedAt DESC, rowid DESC");
            while (q.executeStep())
                expected.append(QString::fromStdString(q.getColumn(0).getString()));
        }
        ASSERT_EQ(expected.size(), 300) << name;
        QStringList opened;
        const auto lib = Library::openAt(folder);
        for (const ItemPtr& item : lib->items())
            opened.append(item->content());
        EXPECT_EQ(opened, expected) << name;
    }
}

TEST_F(LibraryTest, UseOrderReadInSpansOfDatesIsTheOneOrder)
{
    // Dates with ties, at the ends of the range and far apart, so spans split inside runs of equals.
    const std::vector<std::vector<Timestamp>> cases = {
        {5, 5, 5, 5, 5, 6, 6, 7, 9, 9, 9, 9, 10, 10, 10},
        {std::numeric_limits<Timestamp>::min(), -1, 0, 0, 1, std::numeric_limits<Timestamp>::max(),
         std::numeric_limits<Timestamp>::max()},
        {1'700'000'000'000'000, 1'700'000'000'000'001, 1'700'000'000'000'002, 1'700'000'000'000'003},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const QString folder = home.path() + u"/spans-"_s + QString::number(c);
        QDir().mkpath(folder);
        // A Store is used directly, without a Library, to test its span reading alone.
        Store store(folder + u"/Tovra.store"_s, folder);
        // Each date is used three times across the rows, so ties also straddle any split between
        // spans.
        std::vector<Item::Stored> rows(cases[c].size() * 3);
        std::vector<const Item::Stored*> upserts;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            rows[i].id = QUuid::createUuid();
            rows[i].kindRaw = u"text"_s;
            rows[i].lastUsedAt = cases[c][i % cases[c].size()];
            upserts.push_back(&rows[i]);
        }
        // All rows are written in one call, with nothing in the second list.
        store.write(upserts, {});
        std::vector<qint64> expected;
        {
            SQLite::Database db(QString(folder + u"/Tovra.store"_s).toStdString(), SQLite::OPEN_READONLY);
            SQLite::Statement q(db, "SELECT rowid FROM items ORDER BY lastUsedAt DESC, rowid DESC");
            while (q.executeStep())
                expected.push_back(q.getColumn(0).getInt64());
        }
        // Any number of spans, from one to far more than there are distinct dates, must give the
        // same single order.
        for (const std::size_t parts : {1, 2, 3, 4, 7, 50})
            EXPECT_EQ(store.rowidsByUse(parts), expected) << "case " << c << ", " << parts << " spans";
    }
}

namespace {

// A library on disk and a folder of numbered files to import into it.
class FileImportRun : public ::testing::Test
{
protected:
    testsupport::IsolatedHome home;
    QTemporaryDir files;
    const QString folder = home.dataHome() + u"/store"_s;

    // Some tests stop the shared background work. Resetting it here keeps that from reaching the
    // next test.
    ~FileImportRun() override { Background::resetForTests(); }

    QList<QUrl> numberedFiles(int count)
    {
        QList<QUrl> urls;
        for (int i = 0; i < count; ++i)
            urls.append(QUrl::fromLocalFile(writeFile(files.filePath(u"f%1.txt"_s.arg(i)), QByteArray::number(i))));
        return urls;
    }

    // Lists hidden files too, so a temporary copy left behind would be counted.
    static QStringList blobFiles(const QString& storeFolder)
    {
        return QDir(Library::blobFolder(storeFolder)).entryList(QDir::Files | QDir::Hidden);
    }
};

} // namespace

TEST_F(FileImportRun, StoresEveryFileInOrderInBatchesOffTheEventLoop)
{
    auto lib = Library::openAt(folder);
    const QList<QUrl> urls = numberedFiles(200);
    std::vector<qsizetype> progress;
    std::optional<Library::ImportResult> result;
    QSignalSpy orders(lib.get(), &Library::itemsChanged);
    // The progress callback gets how many files are stored so far and the total, once per batch.
    lib->importFiles(urls, [&](qsizetype stored, qsizetype total) {
        EXPECT_EQ(total, 200);
        progress.push_back(stored);
    }, [&](const Library::ImportResult& r) { result = r; });
    EXPECT_TRUE(lib->items().empty()) << "nothing is stored before the event loop runs";
    // Spins the event loop, since the import runs off it and reports back on it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return result.has_value(); }, 30000));

    ASSERT_EQ(result->added.size(), 200u);
    EXPECT_FALSE(result->error);
    ASSERT_EQ(lib->items().size(), 200u);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(result->added[std::size_t(i)]->fileName(), u"f%1.txt"_s.arg(i));
        // added keeps URL order, while the library shows the last imported file first.
        EXPECT_EQ(lib->items()[std::size_t(199 - i)]->fileName(), u"f%1.txt"_s.arg(i)) << "the last one comes first";
    }
    // A save and a new order per batch, not per file.
    ASSERT_GE(progress.size(), 2u);
    EXPECT_LT(progress.size(), 50u);
    EXPECT_EQ(progress.back(), 200);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_LE(orders.size(), qsizetype(progress.size()));

    lib.reset();
    auto reopened = Library::openAt(folder);
    ASSERT_EQ(reopened->items().size(), 200u);
    EXPECT_EQ(readAll(reopened->items().front()->fileData()->path), "199");
    EXPECT_EQ(blobFiles(folder).size(), 200);
}

TEST_F(FileImportRun, TheFirstFileThatFailsEndsTheImportAndTheFilesBeforeItStay)
{
    auto lib = Library::openAt(folder);
    QList<QUrl> urls = numberedFiles(100);
    // The folder at index 70 means files 0 to 69 are stored first.
    urls.insert(70, QUrl::fromLocalFile(files.path())); // a folder
    std::optional<Library::ImportResult> result;
    lib->importFiles(urls, {}, [&](const Library::ImportResult& r) { result = r; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return result.has_value(); }, 30000));
    // The first failure ends the run with that error. Files before it stay stored; files after it
    // are never copied.
    ASSERT_TRUE(result->error);
    EXPECT_EQ(result->error->kind(), Kind::folder);
    EXPECT_EQ(result->added.size(), 70u);
    EXPECT_EQ(lib->items().size(), 70u);
    EXPECT_EQ(lib->items().front()->fileName(), u"f69.txt"_s);

    // An address that is no local file ends it before anything is copied.
    result.reset();
    // A non-local URL fails before any copy begins, so nothing is added.
    lib->importFiles({QUrl(u"https://example.com/a.txt"_s)}, {}, [&](const Library::ImportResult& r) { result = r; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return result.has_value(); }, 30000));
    ASSERT_TRUE(result->error);
    EXPECT_EQ(result->error->description(), u"Tovra couldn't read “a.txt”."_s);
    EXPECT_TRUE(result->added.empty());
    lib.reset();
    // Nothing after the failure was stored, and no bytes of it are left.
    auto reopened = Library::openAt(folder);
    EXPECT_EQ(reopened->items().size(), 70u);
    // Exactly one blob per stored item: the failures left no bytes behind.
    EXPECT_EQ(blobFiles(folder).size(), 70);
}

TEST_F(FileImportRun, AQuitStopsBetweenFilesKeepingWhatWasStored)
{
    auto lib = Library::openAt(folder);
    const QList<QUrl> urls = numberedFiles(3000);
    qsizetype stored = 0;
    bool done = false;
    lib->importFiles(urls, [&](qsizetype s, qsizetype) { stored = s; }, [&](const Library::ImportResult&) { done = true; });
    // Waits for at least one stored batch so the stop lands mid-import.
    ASSERT_TRUE(testsupport::waitUntil([&] { return stored > 0; }, 30000));
    // Stops background work; the import ends between files without calling its completion
    // callback.
    Background::stop(5000);
    // A condition that never holds just runs the event loop for 200 ms, giving any late callback a
    // chance to arrive.
    testsupport::waitUntil([] { return false; }, 200);
    EXPECT_FALSE(done);
    const std::size_t kept = lib->items().size();
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, 3000u);
    lib.reset();
    Background::resetForTests();

    // What was stored is there; the bytes of files that were being copied are swept.
    auto reopened = Library::openAt(folder);
    // Items stored before the stop are all there after reopening.
    EXPECT_EQ(reopened->items().size(), kept);
    // Blobs of files that were mid-copy are gone, leaving one per item and nothing unlisted.
    EXPECT_EQ(blobFiles(folder).size(), qsizetype(kept));
    EXPECT_TRUE(reopened->unlistedFiles().isEmpty());
}

TEST_F(FileImportRun, ASaveThatFailsEndsTheImportWithItsBatchPending)
{
    auto lib = Library::openAt(folder);
    lib->setSaveFailureForTesting(u"No space left on device"_s);
    QSignalSpy notSaved(lib.get(), &Library::changeNotSaved);
    std::optional<Library::ImportResult> result;
    // Every save fails, so the first batch stays pending and the import stops copying more files.
    lib->importFiles(numberedFiles(200), {}, [&](const Library::ImportResult& r) { result = r; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return result.has_value(); }, 30000));
    // A failed save is not an import error: the result has no error, but fewer than all files were
    // added.
    EXPECT_FALSE(result->error);
    EXPECT_FALSE(result->added.empty());
    EXPECT_LT(result->added.size(), 200u) << "nothing more is copied for a store that takes nothing";
    // The failed save is announced once for the run.
    EXPECT_EQ(notSaved.size(), 1);
    EXPECT_EQ(lib->items().size(), result->added.size());

    // The next good save writes them, as any pending change.
    lib->setSaveFailureForTesting({});
    // Once saves work, one commit writes the whole pending batch, so a reopened library has the
    // same count.
    lib->commitChanges();
    const std::size_t added = result->added.size();
    lib.reset();
    EXPECT_EQ(Library::openAt(folder)->items().size(), added);
}
