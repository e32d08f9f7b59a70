/*
 * Table-driven checks of the library window's pure rules: grid column counts, detail-pane and grid
 * widths, click selection, new-item and imported titles, filter chips and their matching,
 * search-query cleanup, card labels and previews, detail-pane texts, and window captions. Each
 * test fills a local array of cases and runs the same expectations over it, so a new case is one
 * more row. Only two tests create items through IsolatedHome; the rest call static functions with
 * plain values and share no state.
 */
#include <cmath>
#include <limits>

#include <QLocale>

#include <gtest/gtest.h>

#include "library/library.h"
#include "library_window/model/library_rules.h"
#include "support/test_support.h"

using namespace Qt::StringLiterals;

namespace {

// The rows put the two-column boundary at exactly 474 (473.99 gives 1) and the three-column
// boundary at 698 (697.9 gives 2). Zero, negative, NaN and infinite widths all give one column,
// while 1e12 stops at 10000.
TEST(LibraryRulesTest, ColumnCountForGridWidths)
{
    const struct
    {
        double width;
        int columns;
    } cases[] = {
        {980, 4},  {546, 2},  {386, 1},  {946, 4},  {474, 2},  {473.99, 1}, {698, 3},
        {697.9, 2}, {0, 1},   {-500, 1}, {26, 1},   {1200, 5}, {std::numeric_limits<double>::quiet_NaN(), 1},
        {std::numeric_limits<double>::infinity(), 1}, {1e12, 10000},
    };
    // The streamed width names the failing row, since every row runs through the same EXPECT.
    for (const auto& c : cases)
        EXPECT_EQ(LibraryRules::columnCount(c.width), c.columns) << "width " << c.width;
}

// The rows pin the detail pane at 420 for narrow areas (820, 980) and at 640 for wide ones (1600,
// 2000), with 1200 giving 480 in between. The grid then gets what is left less 14, e.g. 980 − 420
// − 14 = 546, which fits 2 columns.
TEST(LibraryRulesTest, DetailAndGridWidthsForWindowWidths)
{
    const struct
    {
        double area;
        double detail;
        double gridWithSelection;
        int columnsWithSelection;
    } cases[] = {
        {980, 420, 546, 2},
        {1600, 640, 946, 4},
        {820, 420, 386, 1},
        {1200, 480, 706, 3},
        {2000, 640, 1346, 5},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(LibraryRules::detailWidth(c.area), c.detail) << c.area;
        EXPECT_DOUBLE_EQ(LibraryRules::gridWidth(c.area, true), c.gridWithSelection) << c.area;
        // With nothing selected the detail pane takes no space, so the grid gets the whole area
        // unchanged.
        EXPECT_DOUBLE_EQ(LibraryRules::gridWidth(c.area, false), c.area) << c.area;
        // Ties the width split to the column rule: the selection-time grid width is fed straight
        // into columnCount.
        EXPECT_EQ(LibraryRules::columnCount(LibraryRules::gridWidth(c.area, true)), c.columnsWithSelection) << c.area;
    }
}

// Three fresh UUIDs stand for three cards, so every case works on distinct ids.
TEST(LibraryRulesTest, ClickSelectionRules)
{
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    const QUuid c = QUuid::createUuid();
    // Each row gives the selection before a click, the clicked card, whether the command modifier
    // was held, and the expected selection after.
    const struct
    {
        const char* what;
        QSet<QUuid> before;
        QUuid clicked;
        bool command;
        QSet<QUuid> after;
    } cases[] = {
        {"plain click selects alone", {}, a, false, {a}},
        {"plain click on another card moves the selection", {a}, b, false, {b}},
        {"second plain click on the only card deselects", {a}, a, false, {}},
        {"plain click on one of several selects it alone", {a, b, c}, b, false, {b}},
        {"command-click adds", {a}, b, true, {a, b}},
        {"command-click removes", {a, b}, b, true, {a}},
        {"command-click on the only card empties", {a}, a, true, {}},
        {"command-click on nothing selected adds", {}, c, true, {c}},
    };
    // A plain click replaces the selection with the clicked card, unless that card was the only
    // one selected, in which case it clears. A command-click toggles the card's membership.
    for (const auto& t : cases)
        EXPECT_EQ(LibraryRules::tap(t.before, t.clicked, t.command), t.after) << t.what;
}

// Only list items start with content, a single unchecked checklist line. Every other kind starts
// empty.
TEST(LibraryRulesTest, NewItemTitlesAndContent)
{
    const struct
    {
        ItemKind kind;
        const char* title;
        const char* content;
    } cases[] = {
        {ItemKind::file, "New file", ""},      {ItemKind::text, "New text", ""},
        {ItemKind::link, "New link", ""},      {ItemKind::note, "New note", ""},
        {ItemKind::list, "New list", "- [ ] First item"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LibraryRules::newItemTitle(c.kind), QString::fromUtf8(c.title));
        EXPECT_EQ(LibraryRules::newItemContent(c.kind), QString::fromUtf8(c.content));
    }
}

// The rows show that only the last extension is dropped. Leading dots (.profile) and trailing dots
// are kept, and a trailing slash is ignored, so "dir.d/" gives "dir".
TEST(LibraryRulesTest, ImportTitleDropsTheLastExtensionOnly)
{
    const struct
    {
        const char* path;
        const char* title;
    } cases[] = {
        {"/tmp/report.pdf", "report"},
        {"/tmp/archive.tar.gz", "archive.tar"},
        {"/tmp/README", "README"},
        {"/tmp/notes.txt", "notes"},
        {"/tmp/.profile", ".profile"},
        {"/tmp/trailing.", "trailing."},
        {"/tmp/My File (1).jpeg", "My File (1)"},
        {"/tmp/dir.d/", "dir"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LibraryRules::importTitle(QUrl::fromLocalFile(QString::fromUtf8(c.path))), QString::fromUtf8(c.title))
            << c.path;
}

// Filter titles: kind filters use the plural kind name, and tag filters put "#" before the tag
// exactly as spelled.
TEST(LibraryRulesTest, FilterTitlesEqualityAndHash)
{
    EXPECT_EQ(LibraryFilter::all().title(), QStringLiteral("All"));
    EXPECT_EQ(LibraryFilter::pinned().title(), QStringLiteral("Pinned"));
    EXPECT_EQ(LibraryFilter::kind(ItemFilter::links).title(), QStringLiteral("Links"));
    EXPECT_EQ(LibraryFilter::tag(QStringLiteral("Work")).title(), QStringLiteral("#Work"));

    // Tags compare exactly, so two spellings are two filters.
    EXPECT_FALSE(LibraryFilter::tag(QStringLiteral("Work")) == LibraryFilter::tag(QStringLiteral("work")));
    EXPECT_TRUE(LibraryFilter::kind(ItemFilter::notes) == LibraryFilter::kind(ItemFilter::notes));
    EXPECT_FALSE(LibraryFilter::kind(ItemFilter::notes) == LibraryFilter::kind(ItemFilter::text));
    EXPECT_FALSE(LibraryFilter::all() == LibraryFilter::pinned());
    // Four inserts collapse to three: the two All filters are equal, while "a" and "A" stay
    // distinct.
    QSet<LibraryFilter> set{LibraryFilter::all(), LibraryFilter::all(), LibraryFilter::tag(QStringLiteral("a")),
                            LibraryFilter::tag(QStringLiteral("A"))};
    EXPECT_EQ(set.size(), 3);

    // The chip order is fixed: All, Pinned, the four kinds, then one chip per tag in the order
    // given, without sorting.
    const QList<LibraryFilter> chips = LibraryRules::chipList({QStringLiteral("alpha"), QStringLiteral("Beta")});
    QStringList titles;
    for (const LibraryFilter& f : chips)
        titles << f.title();
    EXPECT_EQ(titles, QStringList({u"All"_s, u"Pinned"_s, u"Files"_s, u"Text"_s, u"Links"_s, u"Notes"_s, u"#alpha"_s, u"#Beta"_s}));
}

// Three items cover the matching rules: a text item with two tags, a pinned list, and a stored
// item whose kind string is not a known kind and whose raw tags carry padding and upper case.
TEST(LibraryRulesTest, ChipMatching)
{
    testsupport::IsolatedHome home;
    Item text(ItemKind::text, QStringLiteral("t"), QStringLiteral("x"));
    text.setTagsRaw(QStringLiteral("work,Home"));
    Item list(ItemKind::list, QStringLiteral("l"), QStringLiteral("- [ ] a"));
    list.setPinned(true);
    list.setTagsRaw(QStringLiteral("Workshop"));
    // Built from a Stored record instead of the Item constructor, so the kind string and the raw
    // tags are kept exactly as written.
    Item odd(Item::Stored{QUuid::createUuid(), QStringLiteral("gadget"), QStringLiteral("o"), {}, {}, 0, {}, false,
                          {}, QStringLiteral(" WORK , x"), 0, 0});

    // Each row gives one filter and whether it admits the text item, the list and the odd item.
    const struct
    {
        LibraryFilter filter;
        bool text;
        bool list;
        bool odd;
    } cases[] = {
        {LibraryFilter::all(), true, true, true},
        {LibraryFilter::pinned(), false, true, false},
        {LibraryFilter::kind(ItemFilter::notes), false, true, false},
        {LibraryFilter::kind(ItemFilter::text), true, false, true}, // an unknown kind reads as text
        {LibraryFilter::kind(ItemFilter::files), false, false, false},
        {LibraryFilter::tag(QStringLiteral("Work")), true, false, true}, // case ignored, whole tags only
        {LibraryFilter::tag(QStringLiteral("home")), true, false, false},
        {LibraryFilter::tag(QStringLiteral("shop")), false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.filter.admits(text), c.text) << qPrintable(c.filter.title());
        EXPECT_EQ(c.filter.admits(list), c.list) << qPrintable(c.filter.title());
        EXPECT_EQ(c.filter.admits(odd), c.odd) << qPrintable(c.filter.title());
    }
}

// The query is lowercased and trimmed of spaces and tabs. A query of only spaces becomes a null
// QString.
TEST(LibraryRulesTest, SearchQueryTrimsSpacesAndTabsButNotLineBreaks)
{
    EXPECT_EQ(LibraryRules::searchQuery(QStringLiteral("  ABC\t")), QStringLiteral("abc"));
    EXPECT_EQ(LibraryRules::searchQuery(QStringLiteral("   ")), QString());
    // A leading line break survives, so only spaces and tabs are trimmed.
    EXPECT_EQ(LibraryRules::searchQuery(QStringLiteral("\nabc")), QStringLiteral("\nabc"));
}

// File labels use the last extension in upper case, or FILE when there is no extension or no file
// name. Other kinds ignore any file name and use their kind name.
TEST(LibraryRulesTest, CardKindLabelsAndPreviewTexts)
{
    testsupport::IsolatedHome home;
    const struct
    {
        ItemKind kind;
        std::optional<QString> fileName;
        const char* label;
    } cases[] = {
        {ItemKind::file, QStringLiteral("photo.jpeg"), "JPEG"},
        {ItemKind::file, QStringLiteral("archive.tar.gz"), "GZ"},
        {ItemKind::file, QStringLiteral("README"), "FILE"},
        {ItemKind::file, std::nullopt, "FILE"},
        {ItemKind::text, std::nullopt, "TEXT"},
        {ItemKind::link, std::nullopt, "LINK"},
        {ItemKind::note, std::nullopt, "NOTE"},
        {ItemKind::list, QStringLiteral("x.pdf"), "LIST"},
    };
    for (const auto& c : cases) {
        Item item(c.kind, QStringLiteral("t"), QString());
        item.setFileName(c.fileName);
        EXPECT_EQ(CardRules::kindLabel(item), QString::fromUtf8(c.label));
    }
    // An empty body previews as "Empty", and each tab becomes exactly one space, so "\t\t" gives
    // two spaces.
    EXPECT_EQ(CardRules::previewText(QString()), QStringLiteral("Empty"));
    EXPECT_EQ(CardRules::previewText(QStringLiteral("a\tb\t\tc")), QStringLiteral("a b  c"));

    // Six checklist lines, but the preview keeps only the first four, in order, with each line's
    // done flag.
    Item list(ItemKind::list, QStringLiteral("l"),
              QStringLiteral("- [ ] 1\n- [x] 2\n- [ ] 3\n- [ ] 4\n- [ ] 5\n- [ ] 6"));
    const QList<ChecklistEntry> shown = CardRules::previewEntries(list);
    ASSERT_EQ(shown.size(), 4);
    EXPECT_TRUE(shown[1].done);
    EXPECT_EQ(shown[3].text, QStringLiteral("4"));
}

// Non-breaking and em spaces count as blank, but a line break does not.
TEST(LibraryRulesTest, DetailTextsAndBlankTitles)
{
    const struct
    {
        const char* title;
        bool blank;
    } titles[] = {{"", true}, {" \t ", true}, {"\u00a0\u2003", true}, {"\n", false}, {" a ", false}};
    for (const auto& t : titles)
        EXPECT_EQ(DetailRules::isBlank(QString::fromUtf8(t.title)), t.blank) << t.title;

    EXPECT_EQ(DetailRules::titleWarning(QStringLiteral("Groceries")),
              QStringLiteral("A title is required. Leaving it empty keeps “Groceries”."));
    // Tags are trimmed, empty parts are dropped, and case-insensitive duplicates are removed with
    // the first spelling kept ("B" wins over "b").
    EXPECT_EQ(DetailRules::normalizedTags(QStringLiteral("a, B,b , ,c")), QStringLiteral("a,B,c"));

    const QDate date(2025, 3, 4);
    EXPECT_EQ(DetailRules::abbreviatedDate(date, QLocale(QLocale::English, QLocale::UnitedStates)),
              QStringLiteral("Mar 4, 2025"));
    // The milliseconds from Qt are multiplied by 1000, so the Timestamp is taken here as
    // microseconds since the epoch.
    const Timestamp created = QDateTime(date, QTime(12, 0)).toMSecsSinceEpoch() * 1000;
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const std::optional<QString> none;
    EXPECT_EQ(DetailRules::statusText(none, created, us), QStringLiteral("Saved as you type · added Mar 4, 2025"));
    // Copied is not shown in the status line, which keeps the saved text. Any other message, such
    // as "Boom", replaces it.
    EXPECT_EQ(DetailRules::statusText(DetailRules::kCopied, created, us),
              QStringLiteral("Saved as you type · added Mar 4, 2025"));
    EXPECT_EQ(DetailRules::statusText(QStringLiteral("Boom"), created, us), QStringLiteral("Boom"));
    EXPECT_FALSE(DetailRules::statusIsError(none));
    EXPECT_FALSE(DetailRules::statusIsError(DetailRules::kCopied));
    // Of the states tested, only kCouldNotCopy counts as an error, and only kCopied changes the
    // copy button's title.
    EXPECT_TRUE(DetailRules::statusIsError(DetailRules::kCouldNotCopy));
    EXPECT_EQ(DetailRules::copyButtonTitle(DetailRules::kCopied), QStringLiteral("Copied"));
    EXPECT_EQ(DetailRules::copyButtonTitle(DetailRules::kCouldNotCopy), QStringLiteral("Copy"));
    EXPECT_EQ(DetailRules::copyButtonTitle(none), QStringLiteral("Copy"));
}

TEST(LibraryRulesTest, WindowTexts)
{
    EXPECT_EQ(LibraryRules::emptyStateText(QString()), QStringLiteral("Nothing here yet"));
    // The query is quoted exactly as typed, spaces included, so this text does not trim.
    EXPECT_EQ(LibraryRules::emptyStateText(QStringLiteral("  ")), QStringLiteral("No matches for “  ”"));
    EXPECT_EQ(LibraryRules::selectedCountText(3), QStringLiteral("3 items selected"));
    EXPECT_EQ(LibraryRules::deleteButtonText(3), QStringLiteral("Delete 3"));
    EXPECT_EQ(LibraryRules::deleteActionName(1), QStringLiteral("Delete Item"));
    EXPECT_EQ(LibraryRules::deleteActionName(2), QStringLiteral("Delete Items"));
    EXPECT_EQ(LibraryRules::bulkHint(), QStringLiteral("⌃-click cards to change the selection."));
}

} // namespace
