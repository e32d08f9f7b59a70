#include <QTextDocument>

#include <gtest/gtest.h>

#include "library/item.h"
#include "support/fake_clock.h"
#include "support/test_support.h"

namespace {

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
    return folded.text.isNull();
}

QString joined(const Item::SearchText& folded)
{
    return folded.text.isNull() ? QString::fromLatin1(folded.latin1) : folded.text;
}

struct TextCase
{
    const char* what;
    QString kindRaw;
    QString title;
    QString content;
    std::optional<QString> fileName;
    qint64 fileSize;
    QString displayTitle;
    QString subtitle;
};

} // namespace

TEST(ItemKindTest, RawValuesTitlesAndFilters)
{
    const QStringList raws{"file", "text", "link", "note", "list"};
    const QStringList titles{"File", "Text", "Link", "Note", "List"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rawValue(kAllItemKinds[i]), raws[i]);
        EXPECT_EQ(title(kAllItemKinds[i]), titles[i]);
        EXPECT_EQ(itemKindFromRaw(raws[i]), kAllItemKinds[i]);
    }
    EXPECT_FALSE(itemKindFromRaw("File").has_value());
    EXPECT_FALSE(itemKindFromRaw("").has_value());

    const QStringList ids{"all", "files", "text", "links", "notes"};
    const QStringList filterTitles{"All", "Files", "Text", "Links", "Notes"};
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
    ScopedFakeClock fake;
    Item item(ItemKind::note, "T", "C");
    EXPECT_EQ(item.kindRaw(), "note");
    EXPECT_EQ(item.createdAt(), fake.clock.now());
    EXPECT_EQ(item.lastUsedAt(), fake.clock.now());
    EXPECT_FALSE(item.fileName().has_value());
    EXPECT_EQ(item.fileData(), nullptr);
    EXPECT_FALSE(item.richText().has_value());
    EXPECT_FALSE(item.isPinned());
    EXPECT_TRUE(item.tagsRaw().isEmpty());
    EXPECT_FALSE(item.id().isNull());
    EXPECT_NE(Item(ItemKind::text, "", "").id(), item.id());
}

TEST(ItemTest, DisplayTitleAndSubtitleByKind)
{
    const QString dot = QStringLiteral(" · ");
    const std::vector<TextCase> cases{
        {"titled text keeps untrimmed title", "text", "  ", "a\nb", {}, 0, "  ", "Text · a b"},
        {"text title subtitle keeps other breaks", "text", "T", "a\rb\u2028c\nd", {}, 0, "T", "Text · a\rb\u2028c d"},
        {"untitled text shows first line", "text", "", "\n\r\nfirst\nsecond", {}, 0, "first", "Text"},
        {"unknown kind reads as text", "clip", "", "hello", {}, 0, "hello", "Text"},
        {"untitled note", "note", "", "\n\nmilk\n", {}, 0, "milk", "Note"},
        {"titled note", "note", "Shop", "\n\nmilk\n", {}, 0, "Shop", "Note · milk"},
        {"titled empty note", "note", "Shop", "", {}, 0, "Shop", "Note"},
        {"empty note", "note", "", "\n \n", {}, 0, " ", "Note"},
        {"empty note words", "note", "", "", {}, 0, "Empty note", "Note"},
        {"list counts done", "list", "", "- [x] a\n- [ ] b\nc", {}, 0, "a", "List · 1 of 3 done"},
        {"empty list", "list", "", "", {}, 0, "Empty list", "List"},
        {"list first entry text even if spaces", "list", "", "- [ ]   x", {}, 0, "  x", "List · 0 of 1 done"},
        {"link short address", "link", "", "https://www.example.com/", {}, 0, "https://www.example.com/",
         "Link · example.com"},
        {"file with extension", "file", "", "", QString("report.final.pdf"), 1500000, "report.final.pdf",
         "PDF · 1.5 MB"},
        {"file without dot", "file", "", "", QString("README"), 12, "README", "12 bytes"},
        {"file without name", "file", "", "", std::nullopt, 0, "", "Zero KB"},
        {"file name present but empty wins", "file", "", "ignored", QString(""), 1, "", "1 byte"},
        {"hidden file has no extension", "file", "", "", QString(".bashrc"), 1000, ".bashrc", "1 KB"},
        {"title before file name", "file", "Mine", "", QString("a.txt"), 999, "Mine", "TXT · 999 bytes"},
    };
    for (const TextCase& c : cases) {
        Item::Stored v = stored(c.kindRaw, c.title, c.content);
        v.fileName = c.fileName;
        v.fileSize = c.fileSize;
        Item item(v);
        EXPECT_EQ(item.displayTitle(), c.displayTitle) << c.what;
        EXPECT_EQ(item.subtitle(), c.subtitle) << c.what;
        EXPECT_EQ(item.kindRaw(), c.kindRaw) << "stored kind name is kept: " << c.what;
    }
    Item odd(stored("clip", "", ""));
    EXPECT_EQ(odd.kind(), ItemKind::text);
    EXPECT_TRUE(includes(ItemFilter::text, odd.kind()));
    EXPECT_FALSE(includes(ItemFilter::notes, odd.kind()));
}

TEST(ItemTextTest, LineBreaksAndTrimming)
{
    EXPECT_EQ(ItemText::splitLines("a\r\nb\x0B" "c\x0C" "d\u0085e\u2028f\u2029g\n\n"),
              QStringList({"a", "b", "c", "d", "e", "f", "g"}));
    EXPECT_EQ(ItemText::splitLines(" a \n\n b "), QStringList({" a ", " b "}));
    EXPECT_TRUE(ItemText::splitLines("\n\r\n").isEmpty());
    // U+00A0 and U+3000 are space separators; line breaks are not trimmed by the first set.
    EXPECT_EQ(ItemText::trimWhitespace("\t\u00A0\u3000 a b \u2003"), "a b");
    EXPECT_EQ(ItemText::trimWhitespace("\na\n"), "\na\n");
    EXPECT_EQ(ItemText::trimWhitespaceAndNewlines("\u2028\r\n\t a \u0085\n"), "a");
}

TEST(ItemTextTest, ByteCountFileStyle)
{
    const std::vector<std::pair<qint64, QString>> cases{
        {0, "Zero KB"},          {1, "1 byte"},         {12, "12 bytes"},         {999, "999 bytes"},
        {1000, "1 KB"},          {1499, "1 KB"},        {1500, "2 KB"},           {999499, "999 KB"},
        {999999, "1 MB"},        {1500000, "1.5 MB"},   {1000000, "1 MB"},        {104857600, "104.9 MB"},
        {1234567890, "1.23 GB"}, {2000000000, "2 GB"},  {262144, "262 KB"},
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
    const std::vector<std::pair<QString, std::vector<Entry>>> cases{
        {"- [x] a\n- [ ] b\nc", {{"a", true}, {"b", false}, {"c", false}}},
        {"  - [X]   milk  ", {{"  milk", true}}},
        {"- [ ] ", {{"- [ ]", false}}},
        {"\n\n\r\n", {}},
        {"- [y] z\r\n\u2028- [x] ", {{"- [y] z", false}, {"- [x]", false}}},
        {"\t- [ ] tab", {{"tab", false}}},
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
    const auto a = Checklist::parse("x\ny");
    const auto b = Checklist::parse("x\ny");
    EXPECT_NE(a[0].id, a[1].id);
    EXPECT_NE(a[0].id, b[0].id);
    Item list(stored("list", "", "x"));
    EXPECT_NE(list.checklist()[0].id, list.checklist()[0].id);
    EXPECT_TRUE(Item(stored("note", "", "- [ ] x")).checklist().isEmpty());
}

TEST(ChecklistTest, SerializeAndRoundTrip)
{
    EXPECT_EQ(Checklist::serialize({{QUuid::createUuid(), " milk ", true}, {QUuid::createUuid(), "   ", false}}),
              "- [x] milk");
    EXPECT_EQ(Checklist::serialize({}), "");
    EXPECT_EQ(Checklist::serialize({{QUuid::createUuid(), "a", false}, {QUuid::createUuid(), "b\u3000", true}}),
              "- [ ] a\n- [x] b");
    const QList<ChecklistEntry> entries{{QUuid::createUuid(), "one", true}, {QUuid::createUuid(), "", false},
                                        {QUuid::createUuid(), "two", false}};
    const QList<ChecklistEntry> back = Checklist::parse(Checklist::serialize(entries));
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].text, "one");
    EXPECT_TRUE(back[0].done);
    EXPECT_EQ(back[1].text, "two");
    EXPECT_FALSE(back[1].done);
}

TEST(ItemTest, ParseTags)
{
    const std::vector<std::pair<QString, QStringList>> cases{
        {"Work, work ,home,,", {"Work", "home"}},
        {"", {}},
        {" , \t,", {}},
        {"a\u00A0, b ,A,B,c", {"a", "b", "c"}},
        {"x y,X Y", {"x y"}},
    };
    for (const auto& [text, tags] : cases)
        EXPECT_EQ(Item::parseTags(text), tags) << text.toStdString();
    Item item(stored("text", "", ""));
    item.setTagsRaw("b,a,B");
    EXPECT_EQ(item.tags(), QStringList({"b", "a"}));
}

TEST(ItemTest, ShortURL)
{
    const std::vector<std::pair<QString, QString>> cases{
        {"https://www.example.com/", "example.com"},
        {"https://example.com/a/b/?q=1#frag", "example.com/a/b"},
        {"http://user:pw@sub.example.org:8080/x", "sub.example.org/x"},
        {"not a url", "not a url"},
        {"example.com/path", "example.com/path"},
        {"https://example.com/a%20b//", "example.com/a%20b"},
        {"mailto:a@b.com", "mailto:a@b.com"},
        // The host keeps its spelling; only a lower-case "www." is removed.
        {"https://www.Example.com/docs?q=1", "Example.com/docs"},
        {"https://WWW.Example.com/", "WWW.Example.com"},
        {"HTTPS://Docs.Example.ORG:8443/A/b", "Docs.Example.ORG/A/b"},
        {"https://u@Www.Example.com", "Www.Example.com"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Item::shortURL(in), out) << in.toStdString();
}

TEST(ItemTest, MatchesFieldsInOrderWithFolding)
{
    Item::Stored v = stored("file", "Quarterly Report", "");
    v.tagsRaw = "Work,Finance";
    v.fileName = QString("Résumé.PDF");
    Item file(v);
    Item list(stored("list", "", "- [ ] Milk\n- [x] Eggs"));
    Item note(stored("note", "", "İstanbul trip"));
    Item text(stored("text", "", "cafe\u0301 au lait"));
    Item untitled(stored("text", "", "hello"));
    Item wide(stored("note", "Grüße", "東京 Tower"));

    struct Case
    {
        const Item* item;
        QString query;
        bool expected;
    };
    const std::vector<Case> cases{
        {&file, "report", true},
        {&file, "Report", false},     // the query is not lower-cased here
        {&file, "finance", true},
        {&file, "résumé.pdf", true},
        {&file, "", false},
        {&file, "work,finance", true},
        {&file, QStringLiteral("report") + QChar(0) + QStringLiteral("work"), false},
        {&file, "reportwork", false}, // no match across fields
        {&list, "milk", true},
        {&list, "milk\neggs", true},
        {&list, "- [", false},
        {&note, ItemText::searchFold("İstanbul"), true},
        {&text, "café", true},        // composed query, decomposed content
        {&text, "cafe\u0301", true},  // decomposed query
        {&text, "cafe ", false},
        {&untitled, "HELLO", false},
        {&untitled, "hellö", false},
        {&untitled, "東", false},
        {&wide, "grüße", true},   // Latin-1 query in a text that is not all Latin-1
        {&wide, "京 tower", true},
        {&wide, "tokyo", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.item->matches(c.query), c.expected) << c.query.toStdString() << " #" << (&c - cases.data());
}

TEST(ItemTest, MatchesSeesEveryWrite)
{
    Item item(stored("text", "Old", "body"));
    EXPECT_TRUE(item.matches("old"));
    item.setTitle("New");
    EXPECT_FALSE(item.matches("old"));
    EXPECT_TRUE(item.matches("new"));
    item.setContent("fresh words");
    EXPECT_TRUE(item.matches("fresh"));
    EXPECT_FALSE(item.matches("body"));
    item.setTagsRaw("Errand");
    EXPECT_TRUE(item.matches("errand"));
    item.setFileName(QString("Scan.JPG"));
    EXPECT_TRUE(item.matches("scan.jpg"));
    item.setFileName(std::nullopt);
    EXPECT_FALSE(item.matches("scan"));
}

TEST(ItemTextTest, SearchFoldOfLatin1IsFullUnicodeFolding)
{
    // Latin-1 text takes a shortcut; it must give what full lower-casing and composition give.
    QString all;
    for (char16_t c = 0; c < 256; ++c)
        all += QChar(c);
    for (const QString& text : {all, QStringLiteral("ÀÉÎÕÜ ÿ µ ß Æ Þ"), QStringLiteral("plain ascii"), QString()})
        EXPECT_EQ(ItemText::searchFold(text), text.toLower().normalized(QString::NormalizationForm_C));
}

TEST(ItemTest, FoldedSearchTextJoinsFoldedFields)
{
    Item::Stored v = stored("list", "Großes Haus", "- [ ] Milk\n- [x] Eggs");
    v.tagsRaw = "Work";
    v.fileName = QString("Scan.JPG");
    Item latin1(v);
    const QString expected = QStringLiteral("großes haus") + QChar(0) + "work" + QChar(0) + "milk\neggs" + QChar(0)
                             + "scan.jpg";
    EXPECT_TRUE(isLatin1(latin1.foldedSearchText()));
    EXPECT_EQ(joined(latin1.foldedSearchText()), expected);

    v.title = "Ÿ A\u0300 東京";
    Item wide(v);
    EXPECT_EQ(joined(wide.foldedSearchText()),
              QStringLiteral("ÿ à 東京") + QChar(0) + "work" + QChar(0) + "milk\neggs" + QChar(0) + "scan.jpg");
    wide.setTitle("Ÿ");
    EXPECT_TRUE(isLatin1(wide.foldedSearchText())); // folds into Latin-1 although the title isn't
    EXPECT_EQ(joined(wide.foldedSearchText()), QStringLiteral("ÿ") + QChar(0) + "work" + QChar(0) + "milk\neggs"
                                                      + QChar(0) + "scan.jpg");
}

TEST(ItemTest, AttributedTextFallsBackToPlainContent)
{
    Item::Stored v = stored("text", "", "plain words");
    v.richText = QByteArray("not rtf at all");
    Item item(v);
    const auto doc = item.attributedText();
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->toPlainText(), "plain words");
    EXPECT_EQ(doc->defaultFont().pointSizeF(), 14.0);
}

