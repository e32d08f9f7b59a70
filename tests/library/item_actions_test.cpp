/*
 * Tests the library's cached copies of stored files and the copy, drag and open actions chosen by
 * item kind. Each test gets an isolated home, a fake clock, a temporary folder for source files
 * and a library; addFile writes a source file there and adds it. A copy lives in a per-item folder
 * under the cache home and is read-only; inode numbers from stat tell whether a later request kept
 * that copy or wrote a new one. Warnings are cleared before each test so cacheLogLines counts only
 * that test's failed cache writes, and blockCache makes every such write fail.
 */
#include <sys/stat.h>

#include <QMimeData>
#include <QStandardPaths>
#include <QTextDocument>

#include <gtest/gtest.h>

#include "library/item_actions.h"
#include "library/library.h"
#include "richtext/rich_text.h"
#include "library_test_support.h"
#include "support/fake_clock.h"
#include "support/fake_pasteboard.h"
#include "support/fake_url_opener.h"
#include "support/test_support.h"

using namespace Qt::StringLiterals;

using namespace librarytest;

namespace {

class CacheTest : public ::testing::Test
{
protected:
    testsupport::IsolatedHome home;
    ScopedFakeClock fake;
    QTemporaryDir files;
    Library library{true};
    // 25 characters repeated 1000 times gives 25,000 bytes, the size the same-size and shortened
    // copies below are measured against.
    const QByteArray bytes = QByteArray("stored bytes of the file ").repeated(1000);

    void SetUp() override { testsupport::clearWarnings(); }

    ItemPtr addFile(const QString& name, const QByteArray& data)
    {
        return library.addFile(QUrl::fromLocalFile(writeFile(files.filePath(name), data)));
    }

    int cacheLogLines() const
    {
        return int(testsupport::warnings().filter(u"Tovra: could not write cached file: "_s).size());
    }

    // Returns 0 when stat fails, such as for a missing file.
    static ino_t inode(const QString& path)
    {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
    }

    // Makes the cache root impossible to create, even for root: a file sits where the folder goes.
    void blockCache() { writeFile(home.cacheHome() + u"/Tovra"_s, "not a folder"); }
};

} // namespace

TEST_F(CacheTest, WritesReadOnlyCopyInTheItemFolder)
{
    const ItemPtr item = addFile(u"report.pdf"_s, bytes);
    const auto url = library.cachedFileURL(*item);
    ASSERT_TRUE(url);
    // The folder name is the item id in upper case without braces, under Tovra/Files in the cache
    // home.
    const QString expectedFolder =
        home.cacheHome() + u"/Tovra/Files/"_s + item->id().toString(QUuid::WithoutBraces).toUpper();
    EXPECT_EQ(Library::cacheFolder(*item), expectedFolder);
    EXPECT_EQ(url->toLocalFile(), expectedFolder + u"/report.pdf"_s);
    EXPECT_EQ(fileHash(url->toLocalFile()), sha(bytes));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(url->toLocalFile()).constData(), &st), 0);
    // The mask drops the file-type bits, leaving only the permissions: read-only for everyone.
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    // The current copy is used as it is.
    const ino_t first = inode(url->toLocalFile());
    EXPECT_EQ(library.cachedFileURL(*item), url);
    EXPECT_EQ(inode(url->toLocalFile()), first);
    EXPECT_EQ(cacheLogLines(), 0);
}

TEST_F(CacheTest, ReuseAndRewriteRules)
{
    struct Case
    {
        const char* what;
        std::function<void(Library&, Item&, const QString& cached)> change;
        QByteArray expected; // what the cached file must hold afterwards
        bool sameFile;       // the old copy is kept rather than rewritten
    };
    // Same length as the stored bytes (25,000) but different content, so only the size cannot tell
    // the copies apart.
    const QByteArray sameSize = QByteArray(bytes.size(), 'z');
    QTemporaryDir other;
    const QString replacement = writeFile(other.filePath(u"new.pdf"_s), sameSize);
    const std::vector<Case> cases{
        {"deleted copy is written again",
         [](Library&, Item&, const QString& cached) { QFile::remove(cached); }, bytes, false},
        {"resized copy is replaced by the stored bytes",
         [](Library&, Item&, const QString& cached) {
             ::chmod(QFile::encodeName(cached).constData(), 0644);
             // The copy is read-only: it is made writable for this write and read-only again
             // after, so only its size differs.
             writeFile(cached, "short");
             ::chmod(QFile::encodeName(cached).constData(), 0444);
         },
         bytes, false},
        {"edit that keeps the size is served unchanged",
         [sameSize](Library&, Item&, const QString& cached) {
             ::chmod(QFile::encodeName(cached).constData(), 0644);
             // Overwritten with 25,000 'z' bytes; the size still matches, and the case expects
             // this edited copy to be served as it is.
             writeFile(cached, sameSize);
         },
         sameSize, true},
        {"file replaced by one of the same size is written anew",
         [replacement](Library& lib, Item& item, const QString&) {
             // Points the item at a new file of the same size, which must replace the cached copy
             // even though its size alone would not show the change.
             lib.update(item, item.title(), u""_s, QUrl::fromLocalFile(replacement));
         },
         sameSize, false},
        {"delete then restore finds the old copy",
         [](Library& lib, Item& item, const QString&) { lib.restore(lib.deleteItem(item)); }, bytes, true},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh item, so it gets a cache folder of its own.
        const ItemPtr item = addFile(u"doc.pdf"_s, bytes);
        const auto url = library.cachedFileURL(*item);
        ASSERT_TRUE(url) << c.what;
        const QString cached = url->toLocalFile();
        // Taken before the change so a kept copy can be told from a rewritten one.
        const ino_t before = inode(cached);
        c.change(library, *item, cached);
        // Looked up again by id so the checks use the item the library holds after the change.
        const ItemPtr current = library.item(item->id());
        ASSERT_TRUE(current) << c.what;
        const auto again = library.cachedFileURL(*current);
        ASSERT_TRUE(again) << c.what;
        EXPECT_EQ(again->toLocalFile(), QFileInfo(cached).path() + u'/' + *current->fileName()) << c.what;
        EXPECT_EQ(readAll(again->toLocalFile()), c.expected) << c.what;
        // Only kept copies are checked by inode; a rewritten file may get the same inode back, so
        // a differing number is not demanded.
        if (c.sameFile) {
            EXPECT_EQ(inode(again->toLocalFile()), before) << c.what;
        }
    }
    EXPECT_EQ(cacheLogLines(), 0);
}

TEST_F(CacheTest, NothingToCacheAndUnwritableCache)
{
    const ItemPtr text = library.add(ItemKind::text, u"t"_s, u"words"_s);
    // A text item has no file to cache.
    EXPECT_FALSE(library.cachedFileURL(*text));
    const ItemPtr noName = addFile(u"a.bin"_s, "abc");
    noName->setFileName(std::nullopt);
    // Without a stored file name there is nothing to cache, and no item folder is made.
    EXPECT_FALSE(library.cachedFileURL(*noName));
    EXPECT_FALSE(QFileInfo::exists(Library::cacheFolder(*noName)));

    const ItemPtr item = addFile(u"b.bin"_s, "abc");
    blockCache();
    EXPECT_FALSE(library.cachedFileURL(*item));
    // One failed write, one warning line.
    EXPECT_EQ(cacheLogLines(), 1);
    FakePasteboard pasteboard;
    pasteboard.set(mime({{u"text/plain"_s, "previous"}}));
    FakeUrlOpener opener;
    EXPECT_FALSE(ItemActions::copy(*item, library, pasteboard));
    EXPECT_FALSE(ItemActions::dragProvider(*item, library));
    EXPECT_FALSE(ItemActions::open(*item, library));
    // Copy, drag and open each try to write the copy again and fail: one line each plus the first
    // gives 4.
    EXPECT_EQ(cacheLogLines(), 4) << "one line per attempt";
    // The failed copy leaves the pasteboard untouched, still holding the previous text.
    EXPECT_EQ(pasteboard.writes, 0);
    EXPECT_EQ(pasteboard.data()->text(), u"previous"_s);
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_TRUE(testsupport::warnings().last().startsWith(u"Tovra: could not write cached file: "_s));
}

TEST_F(CacheTest, StoredNamesNeverLeaveTheItemFolder)
{
    // Stored names and the name the copy gets: names with nothing usable (empty, dot, dot-dot,
    // trailing slash) become File, and a path keeps only its last part.
    const std::vector<std::pair<QString, QString>> cases{
        {u""_s, u"File"_s}, {u"."_s, u"File"_s}, {u".."_s, u"File"_s}, {u"../../escape.txt"_s, u"escape.txt"_s}, {u"a/b"_s, u"b"_s},
        {u"dir/"_s, u"File"_s}, {u"ok name.txt"_s, u"ok name.txt"_s},
    };
    for (const auto& [stored, expected] : cases) {
        const ItemPtr item = addFile(u"x.bin"_s, "payload");
        item->setFileName(stored);
        const auto url = library.cachedFileURL(*item);
        ASSERT_TRUE(url) << stored.toStdString();
        // Whatever was stored, the copy lands directly in the item's own folder.
        EXPECT_EQ(url->toLocalFile(), Library::cacheFolder(*item) + u"/"_s + expected) << stored.toStdString();
        EXPECT_EQ(readAll(url->toLocalFile()), "payload");
    }
    // Nothing was written above the item folder, where ../../escape.txt would lead.
    EXPECT_FALSE(QFileInfo::exists(home.cacheHome() + u"/Tovra/escape.txt"_s));
    EXPECT_FALSE(QFileInfo::exists(home.cacheHome() + u"/escape.txt"_s));
}

TEST_F(CacheTest, CopyByKind)
{
    const ItemPtr file = addFile(u"photo.jpg"_s, bytes);
    const ItemPtr plain = library.add(ItemKind::text, u""_s, u"plain words"_s);
    const ItemPtr rich = library.add(ItemKind::text, u""_s, u"bold words"_s);
    QTextDocument doc;
    doc.setHtml(u"<b>bold</b> words"_s);
    rich->setRichText(RichText::rtf(doc));
    ASSERT_TRUE(rich->richText());
    const ItemPtr link = library.add(ItemKind::link, u""_s, u"https://example.com/a b"_s);
    const ItemPtr note = library.add(ItemKind::note, u""_s, u"n"_s);
    const ItemPtr list = library.add(ItemKind::list, u""_s, u"- [ ] l"_s);

    FakePasteboard pasteboard;
    ASSERT_TRUE(ItemActions::copy(*file, library, pasteboard));
    const QUrl cached = *library.cachedFileURL(*file);
    EXPECT_EQ(pasteboard.data()->urls(), QList<QUrl>{cached});
    // File copies carry the URL twice: as a URL list and as the GNOME copied-files entry, which is
    // the word copy, a newline, then the encoded URL.
    EXPECT_EQ(pasteboard.data()->data(u"x-special/gnome-copied-files"_s), "copy\n" + cached.toEncoded());

    ASSERT_TRUE(ItemActions::copy(*plain, library, pasteboard));
    // Plain text is written as text/plain alone.
    EXPECT_EQ(pasteboard.data()->formats(), QStringList{u"text/plain"_s});
    EXPECT_EQ(pasteboard.data()->text(), u"plain words"_s);

    ASSERT_TRUE(ItemActions::copy(*rich, library, pasteboard));
    EXPECT_EQ(pasteboard.data()->text(), u"bold words"_s);
    // The stored RTF bytes go out unchanged, with an HTML form beside them.
    EXPECT_EQ(pasteboard.data()->data(u"text/rtf"_s), *rich->richText());
    EXPECT_TRUE(pasteboard.data()->hasHtml());
    EXPECT_TRUE(pasteboard.data()->html().contains(u"bold"_s));

    ASSERT_TRUE(ItemActions::copy(*link, library, pasteboard));
    // The address list is written in its encoded form, as the format requires.
    EXPECT_EQ(pasteboard.data()->data(u"text/uri-list"_s), "https://example.com/a%20b\r\n");
    // The text form keeps the space that the URI list percent-encodes.
    EXPECT_EQ(pasteboard.data()->text(), u"https://example.com/a b"_s);

    // Notes and lists are refused without writing: the write count and the previous link text both
    // stay as they were.
    const int writes = pasteboard.writes;
    EXPECT_FALSE(ItemActions::copy(*note, library, pasteboard));
    EXPECT_FALSE(ItemActions::copy(*list, library, pasteboard));
    EXPECT_EQ(pasteboard.writes, writes);
    EXPECT_EQ(pasteboard.data()->text(), u"https://example.com/a b"_s);

    // A pasteboard that rejects the write makes copy report failure.
    pasteboard.acceptWrites = false;
    EXPECT_FALSE(ItemActions::copy(*plain, library, pasteboard));
}

TEST_F(CacheTest, DragAndOpenByKind)
{
    const ItemPtr file = addFile(u"photo.jpg"_s, bytes);
    const ItemPtr text = library.add(ItemKind::text, u""_s, u"some text"_s);
    const ItemPtr link = library.add(ItemKind::link, u""_s, u"https://example.com/x"_s);
    const ItemPtr badLink = library.add(ItemKind::link, u""_s, u"not an address"_s);
    const ItemPtr note = library.add(ItemKind::note, u""_s, u"n"_s);

    const auto fileDrag = ItemActions::dragProvider(*file, library);
    ASSERT_TRUE(fileDrag);
    // A file is dragged as the URL of its cached copy.
    EXPECT_EQ(fileDrag->urls(), QList<QUrl>{*library.cachedFileURL(*file)});
    const auto textDrag = ItemActions::dragProvider(*text, library);
    ASSERT_TRUE(textDrag);
    EXPECT_EQ(textDrag->text(), u"some text"_s);
    const auto linkDrag = ItemActions::dragProvider(*link, library);
    ASSERT_TRUE(linkDrag);
    EXPECT_EQ(linkDrag->urls(), QList<QUrl>{QUrl(u"https://example.com/x"_s)});
    EXPECT_EQ(linkDrag->text(), u"https://example.com/x"_s);
    // A link that is not a valid address offers no drag, and neither does a note.
    EXPECT_FALSE(ItemActions::dragProvider(*badLink, library));
    EXPECT_FALSE(ItemActions::dragProvider(*note, library));

    FakeUrlOpener opener;
    EXPECT_TRUE(ItemActions::open(*file, library));
    EXPECT_TRUE(ItemActions::open(*link, library));
    EXPECT_FALSE(ItemActions::open(*badLink, library));
    EXPECT_FALSE(ItemActions::open(*text, library));
    EXPECT_FALSE(ItemActions::open(*note, library));
    // Only the file and the valid link reached the opener, in that order; the refused kinds never
    // called it.
    EXPECT_EQ(opener.opened, (QList<QUrl>{*library.cachedFileURL(*file), QUrl(u"https://example.com/x"_s)}));
    // With the opener failing, open reports failure for a link it otherwise opens.
    opener.succeed = false;
    EXPECT_FALSE(ItemActions::open(*link, library));
}
