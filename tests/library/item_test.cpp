/*
 * Checks the item model on its own: kind and filter names and membership, how every stored field
 * survives an Item, titles and subtitles per kind, line splitting and trimming, byte counts,
 * checklist parsing and serialising, tags, short links, and the folded text behind Item::matches.
 * Most cases build an Item from an Item::Stored made by the local stored() helper, which is the
 * path a reopened store takes, and compare against tables of expected values. The folded search
 * text holds either Latin-1 bytes or a QString. isLatin1 and joined read whichever form is filled,
 * so tests can assert on the joined text without caring which was chosen.
 */
#include <QTextDocument>

#include <gtest/gtest.h>

#include "library/item.h"
#include "support/fake_clock.h"
#include "support/test_support.h"

using namespace Qt::StringLiterals;

namespace {

// Each call gets a fresh random id. Every other field keeps the default of Item::Stored, so a test
// sets only what it needs.
Item::Stored stored(const QString& kindRaw, const QString& title, const QString& content)
{
    Item::Stored v;
    v.id = QUuid::createUuid();
    v.kindRaw = kindRaw;
    v.title = title;
    v.content = content;
    return v;
}

bool isLatin1(const Item::SearchText& folded)
{
    // A null text means the fold fitted in Latin-1 and the bytes live in `latin1` instead.
    return folded.text.isNull();
}

QString joined(const Item::SearchText& folded)
{
    // Returns the folded text as a QString whichever of the two forms holds it.
    return folded.text.isNull() ? QString::fromLatin1(folded.latin1) : folded.text;
}

struct TextCase
{
    const char* what;
    QString kindRaw;
    QString title;
    QString content;
    // The optional distinguishes a file name that is absent from one that is present but empty.
    // The two give different titles and subtitles.
    std::optional<QString> fileName;
    qint64 fileSize;
    QString displayTitle;
    QString subtitle;
};

} // namespace

// Covers the five kinds and five filters in the fixed order of kAllItemKinds and kAllItemFilters.
// Each kind's raw value must parse back to the same kind.
TEST(ItemKindTest, RawValuesTitlesAndFilters)
{
    const QStringList raws{u"file"_s, u"text"_s, u"link"_s, u"note"_s, u"list"_s};
    const QStringList titles{u"File"_s, u"Text"_s, u"Link"_s, u"Note"_s, u"List"_s};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rawValue(kAllItemKinds[i]), raws[i]);
        EXPECT_EQ(title(kAllItemKinds[i]), titles[i]);
        EXPECT_EQ(itemKindFromRaw(raws[i]), kAllItemKinds[i]);
    }
    // Raw parsing is exact: a capitalised or empty name yields no kind.
    EXPECT_FALSE(itemKindFromRaw(u"File"_s).has_value());
    EXPECT_FALSE(itemKindFromRaw(u""_s).has_value());

    const QStringList ids{u"all"_s, u"files"_s, u"text"_s, u"links"_s, u"notes"_s};
    const QStringList filterTitles{u"All"_s, u"Files"_s, u"Text"_s, u"Links"_s, u"Notes"_s};
    // Rows: filters; columns: file, text, link, note, list.
    const bool expected[5][5] = {{1, 1, 1, 1, 1}, {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 1, 1}};
    for (int f = 0; f < 5; ++f) {
        EXPECT_EQ(id(kAllItemFilters[f]), ids[f]);
        EXPECT_EQ(title(kAllItemFilters[f]), filterTitles[f]);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(includes(kAllItemFilters[f], kAllItemKinds[k]), expected[f][k]) << f << " " << k;
    }
}

TEST(ItemTest, NewItemTakesDefaultsAndClockTime)
{
    // With the fake clock in place, both creation and last-use times equal the same frozen
    // instant.
    ScopedFakeClock fake;
    Item item(ItemKind::note, u"T"_s, u"C"_s);
    EXPECT_EQ(item.kindRaw(), u"note"_s);
    EXPECT_EQ(item.createdAt(), fake.clock.now());
    EXPECT_EQ(item.lastUsedAt(), fake.clock.now());
    EXPECT_FALSE(item.fileName().has_value());
    EXPECT_EQ(item.fileData(), nullptr);
    EXPECT_FALSE(item.richText().has_value());
    EXPECT_FALSE(item.isPinned());
    EXPECT_TRUE(item.tagsRaw().isEmpty());
    EXPECT_FALSE(item.id().isNull());
    // Every new item gets its own id, even with identical kind and text.
    EXPECT_NE(Item(ItemKind::text, u""_s, u""_s).id(), item.id());
}

// Plain items keep their file, rich-text and odd kind fields elsewhere than the rest; every
// combination must come back exactly as stored, also after writes to other fields.
TEST(ItemTest, StoredValuesComeBackWhateverFieldsAreSet)
{
    const auto blob = std::make_shared<const Blob>(Blob{QStringLiteral("/tmp/blob-1"), 12});
    struct Case
    {
        const char* name;
        Item::Stored values;
    };
    // This local stored() shadows the namespace helper. It fills every field with a non-default
    // value, so a field that went missing would show up.
    const auto stored = [](QString kind, std::optional<QString> fileName, qint64 size, BlobPtr data,
                           std::optional<QByteArray> rtf) {
        Item::Stored v;
        v.id = QUuid::createUuid();
        v.kindRaw = std::move(kind);
        v.title = QStringLiteral("Title");
        v.content = QStringLiteral("Some Content");
        v.fileName = std::move(fileName);
        v.fileSize = size;
        v.fileData = std::move(data);
        v.isPinned = true;
        v.richText = std::move(rtf);
        v.tagsRaw = QStringLiteral("a,b");
        v.createdAt = 5;
        v.lastUsedAt = 9;
        return v;
    };
    // The cases cover file fields on non-file kinds, a present-but-empty file name, empty versus
    // absent rich text, and an unknown kind that carries every rare field.
    const Case cases[] = {
        {"plain text", stored(QStringLiteral("text"), std::nullopt, 0, nullptr, std::nullopt)},
        {"file", stored(QStringLiteral("file"), QStringLiteral("a.pdf"), 12, blob, std::nullopt)},
        {"empty file name", stored(QStringLiteral("file"), QString(), 0, nullptr, std::nullopt)},
        {"size without file", stored(QStringLiteral("note"), std::nullopt, 7, nullptr, std::nullopt)},
        {"empty rich text", stored(QStringLiteral("text"), std::nullopt, 0, nullptr, QByteArray())},
        {"rich text", stored(QStringLiteral("text"), std::nullopt, 0, nullptr, QByteArray("{\\rtf1 x}"))},
        {"unknown kind", stored(QStringLiteral("gadget"), QStringLiteral("g"), 3, blob, QByteArray("r"))},
    };
    for (const Case& c : cases) {
        Item item(c.values);
        // A title write happens before reading back, so a write to one field must not disturb the
        // separately kept rare fields.
        item.setTitle(QStringLiteral("Renamed"));
        const Item::Stored got = item.stored();
        const Item::Stored& want = c.values;
        EXPECT_EQ(got.id, want.id) << c.name;
        EXPECT_EQ(got.kindRaw, want.kindRaw) << c.name;
        EXPECT_EQ(got.title, QStringLiteral("Renamed")) << c.name;
        EXPECT_EQ(got.content, want.content) << c.name;
        EXPECT_EQ(got.fileName, want.fileName) << c.name;
        EXPECT_EQ(item.fileName().has_value(), want.fileName.has_value()) << c.name;
        EXPECT_EQ(got.fileSize, want.fileSize) << c.name;
        EXPECT_EQ(got.fileData, want.fileData) << c.name;
        EXPECT_EQ(got.isPinned, want.isPinned) << c.name;
        EXPECT_EQ(got.richText, want.richText) << c.name;
        EXPECT_EQ(got.tagsRaw, want.tagsRaw) << c.name;
        EXPECT_EQ(got.createdAt, want.createdAt) << c.name;
        EXPECT_EQ(got.lastUsedAt, want.lastUsedAt) << c.name;
        // An unknown raw kind behaves as text but keeps its raw name when stored.
        EXPECT_EQ(item.kind(), itemKindFromRaw(want.kindRaw).value_or(ItemKind::text)) << c.name;
    }

    // Rare fields written on a plain item read back, and clearing them leaves them absent.
    Item plain(ItemKind::text, QStringLiteral("t"), QStringLiteral("c"));
    plain.setRichText(QByteArray("rtf"));
    plain.setFileSize(4);
    EXPECT_EQ(plain.richText(), QByteArray("rtf"));
    EXPECT_EQ(plain.fileSize(), 4);
    // Clearing rich text with nullopt makes it absent in the stored form, not an empty byte array.
    plain.setRichText(std::nullopt);
    EXPECT_FALSE(plain.stored().richText.has_value());
    EXPECT_FALSE(plain.stored().fileName.has_value());
    EXPECT_EQ(plain.stored().kindRaw, QStringLiteral("text"));
}

TEST(ItemTest, DisplayTitleAndSubtitleByKind)
{
    const QString dot = QStringLiteral(" · ");
    const std::vector<TextCase> cases{
        {"titled text keeps untrimmed title", u"text"_s, u"  "_s, u"a\nb"_s, {}, 0, u"  "_s, u"Text · a b"_s},
        {"text title subtitle keeps other breaks", u"text"_s, u"T"_s, u"a\rb\u2028c\nd"_s, {}, 0, u"T"_s, u"Text · a\rb\u2028c d"_s},
        {"untitled text shows first line", u"text"_s, u""_s, u"\n\r\nfirst\nsecond"_s, {}, 0, u"first"_s, u"Text"_s},
        {"unknown kind reads as text", u"clip"_s, u""_s, u"hello"_s, {}, 0, u"hello"_s, u"Text"_s},
        {"untitled note", u"note"_s, u""_s, u"\n\nmilk\n"_s, {}, 0, u"milk"_s, u"Note"_s},
        {"titled note", u"note"_s, u"Shop"_s, u"\n\nmilk\n"_s, {}, 0, u"Shop"_s, u"Note · milk"_s},
        {"titled empty note", u"note"_s, u"Shop"_s, u""_s, {}, 0, u"Shop"_s, u"Note"_s},
        {"empty note", u"note"_s, u""_s, u"\n \n"_s, {}, 0, u" "_s, u"Note"_s},
        {"empty note words", u"note"_s, u""_s, u""_s, {}, 0, u"Empty note"_s, u"Note"_s},
        {"list counts done", u"list"_s, u""_s, u"- [x] a\n- [ ] b\nc"_s, {}, 0, u"a"_s, u"List · 1 of 3 done"_s},
        {"empty list", u"list"_s, u""_s, u""_s, {}, 0, u"Empty list"_s, u"List"_s},
        {"list first entry text even if spaces", u"list"_s, u""_s, u"- [ ]   x"_s, {}, 0, u"  x"_s, u"List · 0 of 1 done"_s},
        {"link short address", u"link"_s, u""_s, u"https://www.example.com/"_s, {}, 0, u"https://www.example.com/"_s,
         u"Link · example.com"_s},
        {"file with extension", u"file"_s, u""_s, u""_s, u"report.final.pdf"_s, 1500000, u"report.final.pdf"_s,
         u"PDF · 1.5 MB"_s},
        {"file without dot", u"file"_s, u""_s, u""_s, u"README"_s, 12, u"README"_s, u"12 bytes"_s},
        {"file without name", u"file"_s, u""_s, u""_s, std::nullopt, 0, u""_s, u"Zero KB"_s},
        {"file name present but empty wins", u"file"_s, u""_s, u"ignored"_s, u""_s, 1, u""_s, u"1 byte"_s},
        {"hidden file has no extension", u"file"_s, u""_s, u""_s, u".bashrc"_s, 1000, u".bashrc"_s, u"1 KB"_s},
        {"title before file name", u"file"_s, u"Mine"_s, u""_s, u"a.txt"_s, 999, u"Mine"_s, u"TXT · 999 bytes"_s},
    };
    for (const TextCase& c : cases) {
        Item::Stored v = stored(c.kindRaw, c.title, c.content);
        v.fileName = c.fileName;
        v.fileSize = c.fileSize;
        Item item(v);
        EXPECT_EQ(item.displayTitle(), c.displayTitle) << c.what;
        EXPECT_EQ(item.subtitle(), c.subtitle) << c.what;
        // The raw kind name survives even for kinds that display as text.
        EXPECT_EQ(item.kindRaw(), c.kindRaw) << "stored kind name is kept: " << c.what;
    }
    // An unknown kind is treated as text everywhere, including filter membership.
    Item odd(stored(u"clip"_s, u""_s, u""_s));
    EXPECT_EQ(odd.kind(), ItemKind::text);
    EXPECT_TRUE(includes(ItemFilter::text, odd.kind()));
    EXPECT_FALSE(includes(ItemFilter::notes, odd.kind()));
}

TEST(ItemTextTest, LineBreaksAndTrimming)
{
    // Every Unicode line break splits: CRLF as one break, VT, FF, NEL, LS, PS and LF. Empty lines
    // are dropped, and the remaining lines keep their spaces.
    EXPECT_EQ(ItemText::splitLines(u"a\r\nb\x0B" "c\x0C" "d\u0085e\u2028f\u2029g\n\n"_s),
              QStringList({u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s}));
    EXPECT_EQ(ItemText::splitLines(u" a \n\n b "_s), QStringList({u" a "_s, u" b "_s}));
    EXPECT_TRUE(ItemText::splitLines(u"\n\r\n"_s).isEmpty());
    // U+00A0 and U+3000 are space separators; line breaks are not trimmed by the first set.
    EXPECT_EQ(ItemText::trimWhitespace(u"\t\u00A0\u3000 a b \u2003"_s), u"a b"_s);
    EXPECT_EQ(ItemText::trimWhitespace(u"\na\n"_s), u"\na\n"_s);
    EXPECT_EQ(ItemText::trimWhitespaceAndNewlines(u"\u2028\r\n\t a \u0085\n"_s), u"a"_s);
}

TEST(ItemTextTest, ByteCountFileStyle)
{
    // Decimal units, rounded at each step. For example, 1499 gives 1 KB but 1500 gives 2 KB, and
    // 999999 rounds up to 1000 KB and so shows as 1 MB. MB keeps one decimal (104857600 gives
    // 104.9 MB) and GB two (1234567890 gives 1.23 GB). Trailing zeros are dropped, so 1000000
    // gives "1 MB".
    const std::vector<std::pair<qint64, QString>> cases{
        {0, u"Zero KB"_s},          {1, u"1 byte"_s},         {12, u"12 bytes"_s},         {999, u"999 bytes"_s},
        {1000, u"1 KB"_s},          {1499, u"1 KB"_s},        {1500, u"2 KB"_s},           {999499, u"999 KB"_s},
        {999999, u"1 MB"_s},        {1500000, u"1.5 MB"_s},   {1000000, u"1 MB"_s},        {104857600, u"104.9 MB"_s},
        {1234567890, u"1.23 GB"_s}, {2000000000, u"2 GB"_s},  {262144, u"262 KB"_s},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(ItemText::byteCount(bytes), text) << bytes;
}

TEST(ChecklistTest, ParseRules)
{
    struct Entry
    {
        QString text;
        bool done;
    };
    // A marker is "- [x]", "- [X]" or "- [ ]" after leading whitespace and is followed by one
    // consumed space. The rest is kept with trailing space trimmed, so "  - [X]   milk  " yields "
    // milk", done. A marker with nothing after it, or an unknown one like "[y]", makes the whole
    // trimmed line a not-done entry. Blank lines yield nothing.
    const std::vector<std::pair<QString, std::vector<Entry>>> cases{
        {u"- [x] a\n- [ ] b\nc"_s, {{u"a"_s, true}, {u"b"_s, false}, {u"c"_s, false}}},
        {u"  - [X]   milk  "_s, {{u"  milk"_s, true}}},
        {u"- [ ] "_s, {{u"- [ ]"_s, false}}},
        {u"\n\n\r\n"_s, {}},
        {u"- [y] z\r\n\u2028- [x] "_s, {{u"- [y] z"_s, false}, {u"- [x]"_s, false}}},
        {u"\t- [ ] tab"_s, {{u"tab"_s, false}}},
    };
    for (const auto& [text, expected] : cases) {
        const QList<ChecklistEntry> entries = Checklist::parse(text);
        ASSERT_EQ(entries.size(), qsizetype(expected.size())) << text.toStdString();
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(entries[i].text, expected[i].text) << text.toStdString();
            EXPECT_EQ(entries[i].done, expected[i].done) << text.toStdString();
        }
    }
    // Fresh identifiers on every parse.
    const auto a = Checklist::parse(u"x\ny"_s);
    const auto b = Checklist::parse(u"x\ny"_s);
    EXPECT_NE(a[0].id, a[1].id);
    EXPECT_NE(a[0].id, b[0].id);
    Item list(stored(u"list"_s, u""_s, u"x"_s));
    // checklist() parses afresh on each call, so even the same entry gets a new id every time.
    EXPECT_NE(list.checklist()[0].id, list.checklist()[0].id);
    // Only list items expose entries; a note with marker text has none.
    EXPECT_TRUE(Item(stored(u"note"_s, u""_s, u"- [ ] x"_s)).checklist().isEmpty());
}

TEST(ChecklistTest, SerializeAndRoundTrip)
{
    EXPECT_EQ(Checklist::serialize({{QUuid::createUuid(), u" milk "_s, true}, {QUuid::createUuid(), u"   "_s, false}}),
              u"- [x] milk"_s);
    EXPECT_EQ(Checklist::serialize({}), u""_s);
    EXPECT_EQ(Checklist::serialize({{QUuid::createUuid(), u"a"_s, false}, {QUuid::createUuid(), u"b\u3000"_s, true}}),
              u"- [ ] a\n- [x] b"_s);
    // The empty middle entry does not survive the round trip, so two entries come back, not three.
    const QList<ChecklistEntry> entries{{QUuid::createUuid(), u"one"_s, true}, {QUuid::createUuid(), u""_s, false},
                                        {QUuid::createUuid(), u"two"_s, false}};
    const QList<ChecklistEntry> back = Checklist::parse(Checklist::serialize(entries));
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].text, u"one"_s);
    EXPECT_TRUE(back[0].done);
    EXPECT_EQ(back[1].text, u"two"_s);
    EXPECT_FALSE(back[1].done);
}

TEST(ItemTest, ParseTags)
{
    // Tags are trimmed (including U+00A0), empties are dropped, and duplicates are removed
    // case-insensitively. The first spelling and first position win, so "Work, work" keeps "Work".
    const std::vector<std::pair<QString, QStringList>> cases{
        {u"Work, work ,home,,"_s, {u"Work"_s, u"home"_s}},
        {u""_s, {}},
        {u" , \t,"_s, {}},
        {u"a\u00A0, b ,A,B,c"_s, {u"a"_s, u"b"_s, u"c"_s}},
        {u"x y,X Y"_s, {u"x y"_s}},
    };
    for (const auto& [text, tags] : cases)
        EXPECT_EQ(Item::parseTags(text), tags) << text.toStdString();
    Item item(stored(u"text"_s, u""_s, u""_s));
    item.setTagsRaw(u"b,a,B"_s);
    // tags() applies the same parsing to the raw tag string.
    EXPECT_EQ(item.tags(), QStringList({u"b"_s, u"a"_s}));
}

TEST(ItemTest, ShortURL)
{
    // The short form drops scheme, user info, port, query, fragment and trailing slashes. Text
    // that does not parse as such an address, like "not a url" or a mailto link, comes back
    // unchanged.
    const std::vector<std::pair<QString, QString>> cases{
        {u"https://www.example.com/"_s, u"example.com"_s},
        {u"https://example.com/a/b/?q=1#frag"_s, u"example.com/a/b"_s},
        {u"http://user:pw@sub.example.org:8080/x"_s, u"sub.example.org/x"_s},
        {u"not a url"_s, u"not a url"_s},
        {u"example.com/path"_s, u"example.com/path"_s},
        {u"https://example.com/a%20b//"_s, u"example.com/a%20b"_s},
        {u"mailto:a@b.com"_s, u"mailto:a@b.com"_s},
        // The host keeps its spelling; only a lower-case "www." is removed.
        {u"https://www.Example.com/docs?q=1"_s, u"Example.com/docs"_s},
        {u"https://WWW.Example.com/"_s, u"WWW.Example.com"_s},
        {u"HTTPS://Docs.Example.ORG:8443/A/b"_s, u"Docs.Example.ORG/A/b"_s},
        {u"https://u@Www.Example.com"_s, u"Www.Example.com"_s},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Item::shortURL(in), out) << in.toStdString();
}

TEST(ItemTest, MatchesFieldsInOrderWithFolding)
{
    // The file item has a title, tags and a file name, so each field can be hit on its own.
    Item::Stored v = stored(u"file"_s, u"Quarterly Report"_s, u""_s);
    v.tagsRaw = u"Work,Finance"_s;
    v.fileName = u"Résumé.PDF"_s;
    Item file(v);
    Item list(stored(u"list"_s, u""_s, u"- [ ] Milk\n- [x] Eggs"_s));
    Item note(stored(u"note"_s, u""_s, u"İstanbul trip"_s));
    Item text(stored(u"text"_s, u""_s, u"cafe\u0301 au lait"_s));
    Item untitled(stored(u"text"_s, u""_s, u"hello"_s));
    Item wide(stored(u"note"_s, u"Grüße"_s, u"東京 Tower"_s));

    struct Case
    {
        const Item* item;
        QString query;
        bool expected;
    };
    const std::vector<Case> cases{
        {&file, u"report"_s, true},
        {&file, u"Report"_s, false},     // the query is not lower-cased here
        {&file, u"finance"_s, true},
        {&file, u"résumé.pdf"_s, true},
        {&file, u""_s, false},
        {&file, u"work,finance"_s, true},
        {&file, QStringLiteral("report") + QChar(0) + QStringLiteral("work"), false},
        {&file, u"reportwork"_s, false}, // no match across fields
        {&list, u"milk"_s, true},
        {&list, u"milk\neggs"_s, true},
        {&list, u"- ["_s, false},
        {&note, ItemText::searchFold(u"İstanbul"_s), true},
        {&text, u"café"_s, true},        // composed query, decomposed content
        {&text, u"cafe\u0301"_s, true},  // decomposed query
        {&text, u"cafe "_s, false},
        {&untitled, u"HELLO"_s, false},
        {&untitled, u"hellö"_s, false},
        {&untitled, u"東"_s, false},
        {&wide, u"grüße"_s, true},   // Latin-1 query in a text that is not all Latin-1
        {&wide, u"京 tower"_s, true},
        {&wide, u"tokyo"_s, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.item->matches(c.query), c.expected) << c.query.toStdString() << " #" << (&c - cases.data());
}

// Each setter must refresh the folded text at once. Old words stop matching, and clearing the file
// name removes it from search.
TEST(ItemTest, MatchesSeesEveryWrite)
{
    Item item(stored(u"text"_s, u"Old"_s, u"body"_s));
    EXPECT_TRUE(item.matches(u"old"_s));
    item.setTitle(u"New"_s);
    EXPECT_FALSE(item.matches(u"old"_s));
    EXPECT_TRUE(item.matches(u"new"_s));
    item.setContent(u"fresh words"_s);
    EXPECT_TRUE(item.matches(u"fresh"_s));
    EXPECT_FALSE(item.matches(u"body"_s));
    item.setTagsRaw(u"Errand"_s);
    EXPECT_TRUE(item.matches(u"errand"_s));
    item.setFileName(u"Scan.JPG"_s);
    EXPECT_TRUE(item.matches(u"scan.jpg"_s));
    item.setFileName(std::nullopt);
    EXPECT_FALSE(item.matches(u"scan"_s));
}

TEST(ItemTextTest, SearchFoldOfLatin1IsFullUnicodeFolding)
{
    // Latin-1 text takes a shortcut; it must give what full lower-casing and composition give.
    QString all;
    // All 256 Latin-1 code points, plus mixed samples, ASCII and a null string. The result must
    // equal lower-casing followed by composing.
    for (char16_t c = 0; c < 256; ++c)
        all += QChar(c);
    for (const QString& text : {all, QStringLiteral("ÀÉÎÕÜ ÿ µ ß Æ Þ"), QStringLiteral("plain ascii"), QString()})
        EXPECT_EQ(ItemText::searchFold(text), text.toLower().normalized(QString::NormalizationForm_C));
}

TEST(ItemTest, FoldedSearchTextJoinsFoldedFields)
{
    // Shows the join order of the folded text: title, tags, list body (entries joined by \n,
    // markers gone), then file name, each separated by a NUL.
    Item::Stored v = stored(u"list"_s, u"Großes Haus"_s, u"- [ ] Milk\n- [x] Eggs"_s);
    v.tagsRaw = u"Work"_s;
    v.fileName = u"Scan.JPG"_s;
    Item latin1(v);
    const QString expected = QStringLiteral("großes haus") + QChar(0) + u"work"_s + QChar(0) + u"milk\neggs"_s + QChar(0)
                             + u"scan.jpg"_s;
    EXPECT_TRUE(isLatin1(latin1.foldedSearchText()));
    EXPECT_EQ(joined(latin1.foldedSearchText()), expected);

    // U+0178 and A with a combining grave both fold into Latin-1 (ÿ, à), but the CJK characters
    // force the wide QString form.
    v.title = u"Ÿ A\u0300 東京"_s;
    Item wide(v);
    EXPECT_EQ(joined(wide.foldedSearchText()),
              QStringLiteral("ÿ à 東京") + QChar(0) + u"work"_s + QChar(0) + u"milk\neggs"_s + QChar(0) + u"scan.jpg"_s);
    // The fold of the title alone is what decides the form: Ÿ becomes ÿ, so the whole text fits in
    // Latin-1 again.
    wide.setTitle(u"Ÿ"_s);
    EXPECT_TRUE(isLatin1(wide.foldedSearchText())); // folds into Latin-1 although the title isn't
    EXPECT_EQ(joined(wide.foldedSearchText()), QStringLiteral("ÿ") + QChar(0) + u"work"_s + QChar(0) + u"milk\neggs"_s
                                                      + QChar(0) + u"scan.jpg"_s);
}

TEST(ItemTest, AttributedTextFallsBackToPlainContent)
{
    Item::Stored v = stored(u"text"_s, u""_s, u"plain words"_s);
    // Bytes that are not valid rich text must not yield an empty document: the plain content is
    // shown instead, at a default size of 14 points.
    v.richText = QByteArray("not rtf at all");
    Item item(v);
    const auto doc = item.attributedText();
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->toPlainText(), u"plain words"_s);
    EXPECT_EQ(doc->defaultFont().pointSizeF(), 14.0);
}

