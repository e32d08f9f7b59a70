/*
 * Google Test checks for the rich-text editing helpers: bold, italic and underline toggling, lists
 * whose markers are stored as paragraph text (toggling, Return, nesting, numbering, paste and
 * adopting Qt lists), and colour removal with RTF and HTML round trips. The anonymous-namespace
 * helpers build a QTextDocument from plain paragraphs or from (level, format, text) items, and
 * read it back the same way. expectParagraphs holds the block layout that every stored-marker
 * paragraph must have. Each test builds its own documents and wraps them in short-lived
 * RichTextLists objects, so no state passes between tests. listDoc depends on toggleList, so the
 * Return and paste tests also rely on toggling.
 */
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

#include "richtext/rich_text.h"
#include "richtext/rich_text_colours.h"
#include "richtext/rich_text_lists.h"

using namespace Qt::StringLiterals;

namespace {

// Copies of the two marker formats used most, to keep the case tables short: disc writes "•" for
// any number, and decimal writes the number followed by a dot.
const QString disc = RichTextLists::discFormat;
const QString decimal = RichTextLists::decimalFormat;

// One expected paragraph. The marker is stored as text, so `text` includes it, for example
// "\t1.\ta".
struct Para {
    QString text;
    QString format; // empty: not a list paragraph
};

// Joins the strings with line breaks, so each string becomes one block.
std::unique_ptr<QTextDocument> plainDoc(const QStringList& paragraphs)
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setPlainText(paragraphs.join(QLatin1Char('\n')));
    return doc;
}

int blockStart(const QTextDocument& doc, int index)
{
    return doc.findBlockByNumber(index).position();
}

// The anchor is set first and the position is then moved with KeepAnchor, so `position` may lie
// before `anchor` and give a backward selection.
QTextCursor selection(QTextDocument& doc, int anchor, int position)
{
    QTextCursor cursor(&doc);
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    return cursor;
}

// characterCount counts the final paragraph separator, which no cursor can pass. The -1 selects up
// to the last real position: for "hello\nworld", characterCount is 12 and the selection is 0..11.
QTextCursor wholeText(QTextDocument& doc)
{
    return selection(doc, 0, doc.characterCount() - 1);
}

// A list of `format` over `items`, made the way the editor makes it.
std::unique_ptr<QTextDocument> listDoc(const QString& format, const QStringList& items)
{
    auto doc = plainDoc(items);
    QTextCursor all = wholeText(*doc);
    // A temporary RichTextLists is enough here, because it only acts on the document passed in.
    RichTextLists(*doc).toggleList(all, format, QTextCharFormat());
    return doc;
}

void expectParagraphs(const QTextDocument& doc, const std::vector<Para>& expected)
{
    // ASSERT rather than EXPECT, so the loop never walks blocks that do not exist; the plain text
    // is printed when the count differs.
    ASSERT_EQ(doc.blockCount(), int(expected.size())) << doc.toPlainText().toStdString();
    QTextBlock block = doc.begin();
    for (const Para& want : expected) {
        SCOPED_TRACE(want.text.toStdString());
        EXPECT_EQ(block.text(), want.text);
        EXPECT_EQ(RichTextLists::markerFormatOf(block), want.format);
        const QTextBlockFormat format = block.blockFormat();
        if (want.format.isEmpty()) {
            // A paragraph taken out of a list must lose all its list layout, not only its marker
            // text.
            EXPECT_TRUE(format.tabPositions().isEmpty());
            EXPECT_EQ(format.leftMargin(), 0);
            EXPECT_EQ(format.textIndent(), 0);
        } else {
            // Hanging-indent layout: the first line starts at 0 (margin 28 plus indent -28), the
            // marker sits at the tab at 8, and the text starts at the tab at 28. Wrapped lines
            // then line up with that text through the left margin of 28.
            const QList<QTextOption::Tab> tabs = format.tabPositions();
            ASSERT_EQ(tabs.size(), 2);
            EXPECT_EQ(tabs[0], QTextOption::Tab(8, QTextOption::LeftTab));
            EXPECT_EQ(tabs[1], QTextOption::Tab(28, QTextOption::LeftTab));
            EXPECT_EQ(format.leftMargin(), 28); // wrapped lines
            EXPECT_EQ(format.leftMargin() + format.textIndent(), 0); // first line
            EXPECT_EQ(block.textList(), nullptr) << "Qt would draw a second marker";
        }
        block = block.next();
    }
}

// Walks every fragment of every block and stops at the first failure. A document with no fragments
// passes, because no character fails.
bool everyCharacter(const QTextDocument& doc, const std::function<bool(const QTextCharFormat&)>& test)
{
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (!test(it.fragment().charFormat()))
                return false;
    return true;
}

// True only when the test fails for every fragment.
bool noCharacter(const QTextDocument& doc, const std::function<bool(const QTextCharFormat&)>& test)
{
    return everyCharacter(doc, [&](const QTextCharFormat& f) { return !test(f); });
}

} // namespace

// ---------------------------------------------------------------------------------------------

TEST(RichTextTraits, PartlySetSelectionBecomesAllSetThenNone)
{
    // toggle receives the typing format as well, because without a selection only that format
    // changes (see WithoutSelectionOnlyTheTypingFontChanges).
    struct Case {
        const char* name;
        std::function<bool(QTextCursor&, QTextCharFormat&)> toggle;
        std::function<void(QTextCharFormat&)> set;
        std::function<bool(const QTextCharFormat&)> has;
    };
    const Case cases[] = {
        {"bold",
         [](QTextCursor& c, QTextCharFormat& t) { return RichTextLists::toggleTrait(c, RichTextLists::FontTrait::bold, t); },
         [](QTextCharFormat& f) { f.setFontWeight(QFont::Bold); },
         [](const QTextCharFormat& f) { return f.fontWeight() >= QFont::Bold; }},
        {"italic",
         [](QTextCursor& c, QTextCharFormat& t) { return RichTextLists::toggleTrait(c, RichTextLists::FontTrait::italic, t); },
         [](QTextCharFormat& f) { f.setFontItalic(true); },
         [](const QTextCharFormat& f) { return f.fontItalic(); }},
        {"underline",
         [](QTextCursor& c, QTextCharFormat& t) { return RichTextLists::toggleUnderline(c, t); },
         [](QTextCharFormat& f) { f.setFontUnderline(true); },
         [](const QTextCharFormat& f) { return f.fontUnderline(); }},
    };
    // For each trait, "hel" gets the trait first, so the whole text is partly set. The first
    // toggle must set it everywhere and the second must clear it everywhere, and the text itself
    // must stay the same.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = plainDoc({QStringLiteral("hello"), QStringLiteral("world")});
        QTextCharFormat partly;
        c.set(partly);
        selection(*doc, 0, 3).mergeCharFormat(partly);
        ASSERT_FALSE(everyCharacter(*doc, c.has));

        QTextCursor all = wholeText(*doc);
        QTextCharFormat typing;
        // True is expected whenever the selection's characters are reformatted.
        EXPECT_TRUE(c.toggle(all, typing));
        EXPECT_TRUE(everyCharacter(*doc, c.has));
        EXPECT_TRUE(c.toggle(all, typing));
        EXPECT_TRUE(noCharacter(*doc, c.has));
        EXPECT_EQ(doc->toPlainText(), QStringLiteral("hello\nworld"));
    }
}

TEST(RichTextTraits, BoldAndItalicCombineAndKeepOtherFormatting)
{
    auto doc = plainDoc({QStringLiteral("mixed")});
    QTextCharFormat underlined;
    underlined.setFontUnderline(true);
    // Only "mi" is underlined, to check that bold and italic leave the other formatting alone.
    selection(*doc, 0, 2).mergeCharFormat(underlined);
    QTextCursor all = wholeText(*doc);
    QTextCharFormat typing;
    RichTextLists::toggleTrait(all, RichTextLists::FontTrait::bold, typing);
    RichTextLists::toggleTrait(all, RichTextLists::FontTrait::italic, typing);
    EXPECT_TRUE(everyCharacter(*doc, [](const QTextCharFormat& f) { return f.fontWeight() >= QFont::Bold && f.fontItalic(); }));
    EXPECT_TRUE(doc->begin().begin().fragment().charFormat().fontUnderline());
    // A cursor's charFormat is that of the character before it, so position 5 reads the "d" of
    // "mixed", which was never underlined.
    EXPECT_FALSE(selection(*doc, 5, 5).charFormat().fontUnderline());
}

TEST(RichTextTraits, WithoutSelectionOnlyTheTypingFontChanges)
{
    auto doc = plainDoc({QStringLiteral("plain")});
    // Counts document changes: a bare caret must not change the document at all.
    QSignalSpy changed(doc.get(), &QTextDocument::contentsChanged);
    QTextCursor caret(doc.get());
    caret.setPosition(2);
    QTextCharFormat typing; // no font at all: the regular system font
    // False here means that only `typing` changed. The three calls turn bold on, add italic, then
    // turn bold off again while italic stays.
    EXPECT_FALSE(RichTextLists::toggleTrait(caret, RichTextLists::FontTrait::bold, typing));
    EXPECT_EQ(typing.fontWeight(), QFont::Bold);
    EXPECT_FALSE(RichTextLists::toggleTrait(caret, RichTextLists::FontTrait::italic, typing));
    EXPECT_TRUE(typing.fontItalic());
    EXPECT_FALSE(RichTextLists::toggleTrait(caret, RichTextLists::FontTrait::bold, typing));
    EXPECT_EQ(typing.fontWeight(), QFont::Normal);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(noCharacter(*doc, [](const QTextCharFormat& f) { return f.fontWeight() >= QFont::Bold || f.fontItalic(); }));
}

// ---------------------------------------------------------------------------------------------

TEST(RichTextLists, MarkerTexts)
{
    // The escape and the literal are the same bullet character. Bullet formats ignore the number,
    // so items 1 and 7 look alike.
    EXPECT_EQ(RichTextLists::markerText(disc, 1), QStringLiteral("•"));
    EXPECT_EQ(RichTextLists::markerText(disc, 7), QStringLiteral("\u2022"));
    EXPECT_EQ(RichTextLists::markerText(decimal, 1), QStringLiteral("1."));
    EXPECT_EQ(RichTextLists::markerText(decimal, 12), QStringLiteral("12."));
    // Letters count without a zero: 26 is "z", 27 is "aa" and 28 is "ab". The text around the
    // braces, here ")", is kept as given.
    EXPECT_EQ(RichTextLists::markerText(QStringLiteral("{lower-alpha})"), 28), QStringLiteral("ab)"));
    // 14 is 10 + 4, which gives "XIV" followed by the dot from the format.
    EXPECT_EQ(RichTextLists::markerText(QStringLiteral("{upper-roman}."), 14), QStringLiteral("XIV."));
    EXPECT_EQ(RichTextLists::markerText(QStringLiteral("({lower-roman})"), 4), QStringLiteral("(iv)"));
    EXPECT_EQ(RichTextLists::markerText(QStringLiteral("{circle}"), 4), QStringLiteral("◦"));
}

TEST(RichTextLists, BulletsOnPlainParagraphsAndOffAgain)
{
    auto doc = plainDoc({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    QTextCursor all = wholeText(*doc);
    // Every paragraph gets a marker followed by a tab, so the text starts at the second tab stop.
    RichTextLists(*doc).toggleList(all, disc, QTextCharFormat());
    expectParagraphs(*doc, {{QStringLiteral("\t•\tone"), disc},
                            {QStringLiteral("\t•\ttwo"), disc},
                            {QStringLiteral("\t•\tthree"), disc}});

    all = wholeText(*doc);
    // Toggling the same format over paragraphs that already have it removes the markers and the
    // layout.
    RichTextLists(*doc).toggleList(all, disc, QTextCharFormat());
    expectParagraphs(*doc, {{QStringLiteral("one"), {}}, {QStringLiteral("two"), {}}, {QStringLiteral("three"), {}}});
}

TEST(RichTextLists, NumbersOverBulletsStartAtOneForTheSelection)
{
    auto doc = listDoc(disc, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // Block 1 is "\t•\tb", so +4 is the end of "b". The selection runs from there to the end of
    // the document and covers only blocks 1 and 2.
    QTextCursor lastTwo = selection(*doc, blockStart(*doc, 1) + 4, doc->characterCount() - 1);
    RichTextLists(*doc).toggleList(lastTwo, decimal, QTextCharFormat());
    // Numbering restarts at 1 for the selection, because paragraph "a" above it is in another
    // format.
    expectParagraphs(*doc, {{QStringLiteral("\t•\ta"), disc},
                            {QStringLiteral("\t1.\tb"), decimal},
                            {QStringLiteral("\t2.\tc"), decimal}});
}

TEST(RichTextLists, FirstParagraphInTheSameFormatRemovesEveryList)
{
    auto doc = plainDoc({QStringLiteral("a"), QStringLiteral("b")});
    QTextCursor first(doc.get());
    // A bare caret is enough to turn its whole paragraph into an item.
    RichTextLists(*doc).toggleList(first, decimal, QTextCharFormat());
    QTextCursor second(doc.get());
    second.setPosition(blockStart(*doc, 1));
    RichTextLists(*doc).toggleList(second, disc, QTextCharFormat());
    expectParagraphs(*doc, {{QStringLiteral("\t1.\ta"), decimal}, {QStringLiteral("\t•\tb"), disc}});

    QTextCursor all = wholeText(*doc);
    // The first selected paragraph already has the requested format, so the whole selection leaves
    // lists, including "b", which is bulleted.
    RichTextLists(*doc).toggleList(all, decimal, QTextCharFormat());
    expectParagraphs(*doc, {{QStringLiteral("a"), {}}, {QStringLiteral("b"), {}}});
}

TEST(RichTextLists, EmptyTextStartsItemOneWithTheCaretAfterTheMarker)
{
    QTextDocument doc;
    QTextCursor caret(&doc);
    QTextCharFormat typing;
    typing.setFontWeight(QFont::Bold);
    RichTextLists(doc).toggleList(caret, decimal, typing);
    expectParagraphs(doc, {{QStringLiteral("\t1.\t"), decimal}});
    // 4 is the length of "\t1.\t", so typing goes straight into the item's text.
    EXPECT_EQ(caret.position(), 4);
    // The marker is written in the typing font.
    EXPECT_EQ(doc.begin().begin().fragment().charFormat().fontWeight(), QFont::Bold);
}

TEST(RichTextLists, SelectionEndingAfterALineBreakLeavesTheNextParagraph)
{
    auto doc = plainDoc({QStringLiteral("a"), QStringLiteral("b")});
    // The selection ends at the start of "b", which is position 2 after "a" and its separator, so
    // paragraph "b" is not included.
    QTextCursor firstLine = selection(*doc, 0, 2); // "a\n"
    RichTextLists(*doc).toggleList(firstLine, disc, QTextCharFormat());
    expectParagraphs(*doc, {{QStringLiteral("\t•\ta"), disc}, {QStringLiteral("b"), {}}});
}

TEST(RichTextLists, ToggleIsOneUndoStep)
{
    auto doc = plainDoc({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    QTextCursor all = wholeText(*doc);
    RichTextLists(*doc).toggleList(all, decimal, QTextCharFormat());
    // A single undo must restore all three paragraphs, so the whole toggle counts as one edit
    // block.
    doc->undo();
    expectParagraphs(*doc, {{QStringLiteral("a"), {}}, {QStringLiteral("b"), {}}, {QStringLiteral("c"), {}}});
}

// ---------------------------------------------------------------------------------------------

TEST(RichTextLists, ReturnContinuesOrEndsTheList)
{
    // One Return scenario. from and to count the marker characters too, and caretBlock and
    // caretOffset give where the caret must end up.
    struct Case {
        const char* name;
        QString format;
        QStringList items;
        int block;        // paragraph holding the selection
        int from, to;     // offsets in that paragraph
        int presses;
        std::vector<Para> expected;
        int caretBlock, caretOffset;
    };
    // Traced example: in "\t•\thello world", offset 6 lies after "hel", because the first 3
    // characters are the marker. Return splits the paragraph there, and the new item starts with
    // its own marker, so the caret lands at offset 3 of block 1.
    const Case cases[] = {
        {"end of item 2 of 3: item 3 added, old item 3 keeps its number", decimal,
         {u"a"_s, u"b"_s, u"c"_s}, 1, 5, 5, 1,
         {{u"\t1.\ta"_s, decimal}, {u"\t2.\tb"_s, decimal}, {u"\t3.\t"_s, decimal}, {u"\t3.\tc"_s, decimal}}, 2, 4},
        {"middle of an item splits it", disc, {u"hello world"_s}, 0, 6, 6, 1,
         {{u"\t•\thel"_s, disc}, {u"\t•\tlo world"_s, disc}}, 1, 3},
        {"a selection is replaced", disc, {u"hello world"_s}, 0, 6, 11, 1,
         {{u"\t•\thel"_s, disc}, {u"\t•\trld"_s, disc}}, 1, 3},
        {"before the marker: the marker stays whole", disc, {u"foo"_s}, 0, 0, 0, 1,
         {{u"\t•\t"_s, disc}, {u"\t•\tfoo"_s, disc}}, 1, 3},
        {"inside the marker: the marker stays whole", decimal, {u"foo"_s}, 0, 2, 2, 1,
         {{u"\t1.\t"_s, decimal}, {u"\t2.\tfoo"_s, decimal}}, 1, 4},
        {"selection from inside the marker", disc, {u"foo bar"_s}, 0, 1, 6, 1,
         {{u"\t•\t"_s, disc}, {u"\t•\t bar"_s, disc}}, 1, 3},
        {"right after the marker", disc, {u"foo"_s}, 0, 3, 3, 1,
         {{u"\t•\t"_s, disc}, {u"\t•\tfoo"_s, disc}}, 1, 3},
        {"Return twice: the new empty item ends the list without a line break", decimal, {u"a"_s}, 0, 5, 5, 2,
         {{u"\t1.\ta"_s, decimal}, {u""_s, {}}}, 1, 0},
    };
    // Each case starts from a fresh list document, so one case cannot affect the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = listDoc(c.format, c.items);
        const int start = blockStart(*doc, c.block);
        QTextCursor cursor = selection(*doc, start + c.from, start + c.to);
        for (int i = 0; i < c.presses; ++i)
            EXPECT_TRUE(RichTextLists(*doc).insertNewline(cursor));
        expectParagraphs(*doc, c.expected);
        EXPECT_EQ(cursor.position(), blockStart(*doc, c.caretBlock) + c.caretOffset);
        // Any selection is replaced by the break, so the caret ends without one.
        EXPECT_FALSE(cursor.hasSelection());
    }
}

TEST(RichTextLists, ReturnOutsideAListIsLeftToTheCaller)
{
    auto doc = plainDoc({QStringLiteral("plain")});
    QTextCursor caret(doc.get());
    caret.setPosition(5);
    // False leaves the key to the caller, and nothing is inserted.
    EXPECT_FALSE(RichTextLists(*doc).insertNewline(caret));
    EXPECT_EQ(doc->toPlainText(), QStringLiteral("plain"));

    // After an empty item ended the list, the next Return is an ordinary one too.
    auto list = listDoc(disc, {QStringLiteral("a")});
    QTextCursor end(list.get());
    end.movePosition(QTextCursor::End);
    EXPECT_TRUE(RichTextLists(*list).insertNewline(end)); // new item
    EXPECT_TRUE(RichTextLists(*list).insertNewline(end)); // empty item: the list ends
    // After the second Return, paragraph 2 is plain and empty, so the third Return is not the
    // list's to handle.
    EXPECT_FALSE(RichTextLists(*list).insertNewline(end));
    EXPECT_EQ(list->blockCount(), 2);
}

TEST(RichTextLists, ReturnIsOneUndoStep)
{
    auto doc = listDoc(disc, {QStringLiteral("a")});
    QTextCursor end(doc.get());
    end.movePosition(QTextCursor::End);
    // The return value is not checked here; only the undo matters.
    RichTextLists(*doc).insertNewline(end);
    ASSERT_EQ(doc->blockCount(), 2);
    // One undo removes the new item together with its marker.
    doc->undo();
    expectParagraphs(*doc, {{QStringLiteral("\t•\ta"), disc}});
}

TEST(RichTextLists, ItemNumberCountsOnlyTheSameFormatUpwards)
{
    auto doc = listDoc(decimal, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    RichTextLists lists(*doc);
    // Counts the paragraphs of the same format from the top down to the one at the position: "c"
    // is the third decimal item.
    EXPECT_EQ(lists.itemNumber(blockStart(*doc, 2), decimal), 3);
    // A position past the end is measured against the last paragraph.
    EXPECT_EQ(lists.itemNumber(doc->characterCount() + 10, decimal), 3); // past the end: last paragraph
    // A format that does not appear above the position counts 0.
    EXPECT_EQ(lists.itemNumber(blockStart(*doc, 2), disc), 0);
    EXPECT_FALSE(RichTextLists(*plainDoc({QStringLiteral("x")})).listStyle(0));
    QTextDocument empty;
    EXPECT_FALSE(RichTextLists(empty).listStyle(0));
}

// ---------------------------------------------------------------------------------------------

namespace {

// Three kinds of colour: text colour and highlight on "red", and a block background on the second
// paragraph. "red" is also made bold, to show that non-colour formatting survives.
std::unique_ptr<QTextDocument> colouredDoc()
{
    auto doc = plainDoc({QStringLiteral("red and bold"), QStringLiteral("plain")});
    QTextCharFormat loud;
    loud.setForeground(QColor(Qt::red));
    loud.setBackground(QColor(Qt::yellow));
    loud.setFontWeight(QFont::Bold);
    selection(*doc, 0, 3).mergeCharFormat(loud);
    QTextBlockFormat shaded;
    shaded.setBackground(QColor(Qt::blue));
    QTextCursor(doc->findBlockByNumber(1)).mergeBlockFormat(shaded);
    return doc;
}

} // namespace

TEST(RichTextColours, RemovedWithEverythingElseKept)
{
    auto doc = colouredDoc();
    ASSERT_TRUE(RichText::hasColours(*doc));
    // withoutColours returns a new document and leaves the original coloured.
    auto copy = RichText::withoutColours(*doc);
    EXPECT_TRUE(RichText::hasColours(*doc)) << "the original is not changed";
    EXPECT_FALSE(RichText::hasColours(*copy));
    EXPECT_EQ(copy->toPlainText(), doc->toPlainText());
    EXPECT_EQ(copy->begin().begin().fragment().charFormat().fontWeight(), QFont::Bold);

    // removeColours returns true only when something was removed, so a second call on the cleaned
    // document gives false.
    EXPECT_TRUE(RichText::removeColours(*doc));
    EXPECT_FALSE(RichText::hasColours(*doc));
    EXPECT_FALSE(RichText::removeColours(*doc));
}

// Only the paragraphs that hold the range lose their colours: an edit is cleaned where it was.
TEST(RichTextColours, RemovedInARangeOfParagraphsOnly)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextCharFormat red;
    red.setForeground(Qt::red);
    // Five paragraphs "p0".."p4", each with red text.
    for (int i = 0; i < 5; ++i) {
        if (i > 0)
            cursor.insertBlock();
        cursor.insertText(QStringLiteral("p%1").arg(i), red);
    }
    const auto coloured = [&](int block) {
        return doc.findBlockByNumber(block).begin().fragment().charFormat().hasProperty(QTextFormat::ForegroundBrush);
    };
    // From inside paragraph 1 to inside paragraph 2.
    EXPECT_TRUE(RichText::removeColours(doc, doc.findBlockByNumber(1).position() + 1,
                                        doc.findBlockByNumber(2).position() + 1, false));
    // Only paragraphs 1 and 2 are touched by the range, and both lose their colour completely,
    // even the parts outside the range.
    EXPECT_EQ((std::vector<bool>{coloured(0), coloured(1), coloured(2), coloured(3), coloured(4)}),
              (std::vector<bool>{true, false, false, true, true}));
    // Nothing coloured is left in that range, so the call reports no change.
    EXPECT_FALSE(RichText::removeColours(doc, doc.findBlockByNumber(1).position(), doc.findBlockByNumber(2).position(), false));
    // Up to the very end.
    EXPECT_TRUE(RichText::removeColours(doc, doc.findBlockByNumber(4).position(), doc.characterCount(), false));
    EXPECT_TRUE(coloured(3));
    EXPECT_FALSE(coloured(4));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("p0\np1\np2\np3\np4"));
}

TEST(RichTextColours, EveryKindOfColourGoesTheSameWayEverywhere)
{
    // Underline colours and table cell shading: the editor, the stored RTF and the copied
    // HTML all see and drop the same colours.
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat underlined;
    underlined.setFontUnderline(true);
    underlined.setUnderlineColor(Qt::red);
    c.insertText(QStringLiteral("under"), underlined);
    QTextTable* table = c.insertTable(1, 2);
    QTextTableCell cell = table->cellAt(0, 0);
    // The cell's shading is the background of its format, so it is set on a copy and written back.
    QTextCharFormat shaded = cell.format();
    shaded.setBackground(Qt::yellow);
    cell.setFormat(shaded);
    table->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("cell"));

    // The first pass has both an underline colour and a shaded cell. The second pass clears the
    // shading, so the underline colour alone must still count as a colour.
    for (const bool underlineOnly : {false, true}) {
        SCOPED_TRACE(underlineOnly ? "underline colour only" : "with a shaded cell");
        std::unique_ptr<QTextDocument> copy(doc.clone());
        if (underlineOnly) {
            // The table is the first child frame of the clone's root frame, because nothing else
            // in this document makes a frame.
            QTextTableCell first = qobject_cast<QTextTable*>(copy->rootFrame()->childFrames().first())->cellAt(0, 0);
            QTextCharFormat plain = first.format();
            plain.clearBackground();
            first.setFormat(plain);
        }
        ASSERT_TRUE(RichText::hasColours(*copy));
        const QString html = RichText::html(*copy);
        // "color" also matches "background-color", so this one check covers text, underline and
        // shading colours in the copied HTML.
        EXPECT_FALSE(html.contains(QStringLiteral("color"))) << html.toStdString();
        EXPECT_TRUE(RichText::removeColours(*copy));
        EXPECT_FALSE(RichText::hasColours(*copy));
        // Removing the underline colour must keep the underline itself.
        EXPECT_TRUE(copy->begin().begin().fragment().charFormat().fontUnderline());
        EXPECT_TRUE(copy->toPlainText().contains(QStringLiteral("cell")));
    }
}

TEST(RichTextColours, SameTextIgnoresColoursOnly)
{
    auto coloured = colouredDoc();
    auto clean = RichText::withoutColours(*coloured);
    // A coloured document and its colour-free copy count as the same text.
    EXPECT_TRUE(RichTextLists::sameText(*coloured, *clean));

    auto list = listDoc(disc, {QStringLiteral("a"), QStringLiteral("b")});
    std::unique_ptr<QTextDocument> clone(list->clone());
    EXPECT_TRUE(RichTextLists::sameText(*list, *clone));

    auto other = listDoc(decimal, {QStringLiteral("a"), QStringLiteral("b")});
    // The same words with other markers are a different text.
    EXPECT_FALSE(RichTextLists::sameText(*list, *other));
    auto unlisted = plainDoc({QStringLiteral("\t•\ta"), QStringLiteral("\t•\tb")});
    // Marker characters typed as plain text, without the list format, are not the same as a list.
    EXPECT_FALSE(RichTextLists::sameText(*list, *unlisted));

    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // Positions 4..5 of "red and bold" hold the "a" of "and"; making it bold is a change that
    // sameText must see.
    selection(*clean, 4, 5).mergeCharFormat(bold);
    EXPECT_FALSE(RichTextLists::sameText(*coloured, *clean));
}

TEST(RichTextColours, EditedTextRoundTripsThroughRtf)
{
    auto doc = plainDoc({QStringLiteral("Title"), QStringLiteral("first"), QStringLiteral("second"),
                         QStringLiteral("one"), QStringLiteral("two")});
    RichTextLists lists(*doc);
    // From the start of block 1 to just past the start of block 2, so only "first" and "second"
    // become bullets.
    QTextCursor bullets = selection(*doc, blockStart(*doc, 1), blockStart(*doc, 2) + 1);
    lists.toggleList(bullets, disc, QTextCharFormat());
    QTextCursor numbers = selection(*doc, blockStart(*doc, 3), doc->characterCount() - 1);
    lists.toggleList(numbers, decimal, QTextCharFormat());
    QTextCharFormat typing;
    QTextCursor title = selection(*doc, 0, 5);
    RichTextLists::toggleTrait(title, RichTextLists::FontTrait::bold, typing);
    // Block 1 is now "\t•\tfirst", so offsets 3..8 are exactly "first".
    QTextCursor word = selection(*doc, blockStart(*doc, 1) + 3, blockStart(*doc, 1) + 8);
    RichTextLists::toggleTrait(word, RichTextLists::FontTrait::italic, typing);
    RichTextLists::toggleUnderline(word, typing);

    const std::optional<QByteArray> rtf = RichText::rtf(*doc);
    ASSERT_TRUE(rtf);
    const std::unique_ptr<QTextDocument> back = RichText::readRtf(*rtf);
    ASSERT_TRUE(back);
    expectParagraphs(*back, {{QStringLiteral("Title"), {}},
                             {QStringLiteral("\t•\tfirst"), disc},
                             {QStringLiteral("\t•\tsecond"), disc},
                             {QStringLiteral("\t1.\tone"), decimal},
                             {QStringLiteral("\t2.\ttwo"), decimal}});
    EXPECT_FALSE(RichText::hasColours(*back));
    // Reads the character at `position`: a cursor reports the format of the character before it,
    // hence the +1.
    auto formatAt = [&](int position) {
        QTextCursor c(back.get());
        c.setPosition(position + 1);
        return c.charFormat();
    };
    EXPECT_GE(formatAt(0).fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatAt(blockStart(*back, 1) + 3).fontItalic());
    EXPECT_TRUE(formatAt(blockStart(*back, 1) + 3).fontUnderline());
    // Block 2 is "\t•\tsecond", and offset 4 is its "e", outside the italic word.
    EXPECT_FALSE(formatAt(blockStart(*back, 2) + 4).fontItalic());
    // The lists come back as lists: Return continues them.
    QTextCursor end(back.get());
    end.movePosition(QTextCursor::End);
    EXPECT_TRUE(RichTextLists(*back).insertNewline(end));
    // The read-back list continues from "2." to "3.", so the RTF kept the marker formats and not
    // only their text.
    EXPECT_EQ(back->lastBlock().text(), QStringLiteral("\t3.\t"));
}

TEST(RichTextLists, PastedQtListsBecomeStoredMarkerLists)
{
    // HTML lists arrive as Qt lists, whose markers Qt draws itself and nothing stores.
    QTextDocument doc;
    // Qt turns the HTML list into a QTextList, with markers drawn by Qt and not stored as text.
    doc.setHtml(QStringLiteral("<ul><li>one</li><li>two</li></ul>"));
    ASSERT_NE(doc.begin().textList(), nullptr);
    QTextCursor end(&doc);
    end.movePosition(QTextCursor::End);
    EXPECT_FALSE(RichTextLists(doc).insertNewline(end)) << "not one of ours: an ordinary Return";

    QTextCursor all = wholeText(doc);
    // Toggling converts the Qt list into stored-marker paragraphs; expectParagraphs also checks
    // that the QTextList is gone.
    RichTextLists(doc).toggleList(all, decimal, QTextCharFormat());
    expectParagraphs(doc, {{QStringLiteral("\t1.\tone"), decimal}, {QStringLiteral("\t2.\ttwo"), decimal}});
}

namespace {

// Paragraphs given as (level, marker format, text); level -1 for a plain paragraph.
struct Item {
    int level;
    QString format;
    QString text;
};

// Each text must already contain its marker, because only the block format is set here.
std::unique_ptr<QTextDocument> nestedDoc(const std::vector<Item>& items)
{
    auto doc = std::make_unique<QTextDocument>();
    QTextCursor c(doc.get());
    bool first = true;
    for (const Item& item : items) {
        const QTextBlockFormat format = item.level < 0 ? QTextBlockFormat()
                                                       : RichTextLists::listBlockFormat(item.format, item.level);
        // The first item reuses the document's existing empty block, so the document has exactly
        // one block per item.
        if (first)
            c.setBlockFormat(format);
        else
            c.insertBlock(format);
        first = false;
        c.insertText(item.text);
    }
    return doc;
}

// Reads each paragraph back as an Item, using level -1 for a paragraph without a marker format, so
// the result compares directly with nestedDoc's input.
std::vector<Item> itemsOf(const QTextDocument& doc)
{
    std::vector<Item> items;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QString format = RichTextLists::markerFormatOf(block);
        items.push_back({format.isEmpty() ? -1 : RichTextLists::levelOf(block.blockFormat()), format, block.text()});
    }
    return items;
}

// Needed so EXPECT_EQ can compare Items and vectors of Items.
bool operator==(const Item& a, const Item& b)
{
    return a.level == b.level && a.format == b.format && a.text == b.text;
}

// Gives gtest a readable form for failing Items: level, format and text in brackets.
std::ostream& operator<<(std::ostream& out, const Item& item)
{
    return out << item.level << ' ' << item.format.toStdString() << " [" << item.text.toStdString() << ']';
}

} // namespace

TEST(RichTextLists, NestedLevelsAreIndentedOneHeadIndentEach)
{
    const QTextBlockFormat outer = RichTextLists::listBlockFormat(decimal);
    const QTextBlockFormat inner = RichTextLists::listBlockFormat(disc, 2);
    EXPECT_EQ(RichTextLists::levelOf(outer), 0);
    EXPECT_FALSE(outer.hasProperty(RichTextLists::levelProperty)) << "level 0 is stored as before";
    EXPECT_EQ(RichTextLists::levelOf(inner), 2);
    // Level 2 is two head indents of 28 further in: 2 × 28 = 56.
    EXPECT_EQ(inner.leftMargin(), outer.leftMargin() + 56);
    // The hanging indent is the same at every level, so only the margin moves.
    EXPECT_EQ(inner.textIndent(), outer.textIndent());
    // The marker tab moves by the same 56, from 8 to 64.
    EXPECT_EQ(inner.tabPositions().first().position, 8 + 56);
}

TEST(RichTextLists, MarkerNumbers)
{
    const struct {
        QString format;
        QString marker;
        std::optional<int> number;
    } cases[] = {
        {decimal, QStringLiteral("3."), 3},
        {decimal, QStringLiteral("12."), 12},
        {decimal, QStringLiteral("3)"), std::nullopt},
        {QStringLiteral("({lower-alpha})"), QStringLiteral("(c)"), 3},
        {QStringLiteral("{upper-alpha}."), QStringLiteral("AB."), 28},
        {QStringLiteral("{lower-roman}."), QStringLiteral("iv."), 4},
        {QStringLiteral("{upper-roman}."), QStringLiteral("XIV."), 14},
        {QStringLiteral("{lower-roman}."), QStringLiteral("iiii."), std::nullopt},
        {disc, QStringLiteral("•"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marker.toStdString());
        // markerNumber reads a marker text back into its number. The text around the number must
        // match the format, so "3)" under decimal fails, and "iiii" is not read as 4.
        EXPECT_EQ(RichTextLists::markerNumber(c.format, c.marker), c.number);
        if (c.number) {
            // Every number that is read back must write the same marker again.
            EXPECT_EQ(RichTextLists::markerText(c.format, *c.number), c.marker);
        }
    }
}

TEST(RichTextLists, ReturnInNestedListsCountsItsOwnLevel)
{
    // "3. a / • aa / • ab / 4. b": Return after b gives 5., after ab a bullet at level 1.
    const std::vector<Item> start{{0, decimal, QStringLiteral("\t3.\ta")},
                                  {1, disc, QStringLiteral("\t•\taa")},
                                  {1, disc, QStringLiteral("\t•\tab")},
                                  {0, decimal, QStringLiteral("\t4.\tb")}};
    {
        auto doc = nestedDoc(start);
        QTextCursor end(doc.get());
        end.movePosition(QTextCursor::End);
        // itemNumber counts decimal paragraphs at level 0, "a" and "b", and gets 2, while the
        // markers show "3." and "4.".
        EXPECT_EQ(RichTextLists(*doc).itemNumber(end.position(), decimal), 2);
        ASSERT_TRUE(RichTextLists(*doc).insertNewline(end));
        // Return continues from the number written in the marker ("4." gives "5."), not from the
        // count.
        EXPECT_EQ(itemsOf(*doc).back(), (Item{0, decimal, QStringLiteral("\t5.\t")}));
    }
    {
        auto doc = nestedDoc(start);
        // The caret goes to the end of "ab", the second nested item.
        QTextCursor at(doc->findBlockByNumber(2));
        at.movePosition(QTextCursor::EndOfBlock);
        ASSERT_TRUE(RichTextLists(*doc).insertNewline(at));
        // The new item copies the nested paragraph's level and format.
        EXPECT_EQ(itemsOf(*doc)[3], (Item{1, disc, QStringLiteral("\t•\t")}));
        // The outer item after it is left as it was.
        EXPECT_EQ(itemsOf(*doc)[4], start[3]);

        // Return again on that empty nested item moves it out, as the next outer item.
        ASSERT_TRUE(RichTextLists(*doc).insertNewline(at));
        // The empty nested item moves out to level 0 and takes "4.", the number after "3. a". No
        // paragraph is added, so the count stays at 5.
        EXPECT_EQ(itemsOf(*doc)[3], (Item{0, decimal, QStringLiteral("\t4.\t")}));
        EXPECT_EQ(doc->blockCount(), 5);
        // And once more, at the outermost level, ends the list as before.
        ASSERT_TRUE(RichTextLists(*doc).insertNewline(at));
        // At level 0 an empty item leaves the list and becomes a plain empty paragraph.
        EXPECT_EQ(itemsOf(*doc)[3], (Item{-1, QString(), QString()}));
    }
}

TEST(RichTextLists, ToggleKeepsEachParagraphsLevel)
{
    auto doc = nestedDoc({{0, disc, QStringLiteral("\t•\ta")},
                          {1, disc, QStringLiteral("\t•\taa")},
                          {1, disc, QStringLiteral("\t•\tab")},
                          {0, disc, QStringLiteral("\t•\tb")}});
    QTextCursor all = wholeText(*doc);
    // The whole selection changes format, but each paragraph keeps its level.
    RichTextLists(*doc).toggleList(all, decimal, QTextCharFormat());
    // Numbering counts per level: "aa" and "ab" are 1 and 2 at level 1, and "b" is 2 after "a" at
    // level 0, so the nested items do not interrupt the outer count.
    const std::vector<Item> expected{{0, decimal, QStringLiteral("\t1.\ta")},
                                     {1, decimal, QStringLiteral("\t1.\taa")},
                                     {1, decimal, QStringLiteral("\t2.\tab")},
                                     {0, decimal, QStringLiteral("\t2.\tb")}};
    EXPECT_EQ(itemsOf(*doc), expected);
}

TEST(RichTextListsAdopt, QtListsBecomeStoredMarkersNumberedAsShown)
{
    auto doc = RichText::readHtml(QStringLiteral(
        "<p>intro</p><ol><li>one</li><li>two<ul><li>inner</li></ul></li><li>three</li></ol>"
        "<ul style=\"list-style-type:square\"><li>box</li></ul>"));
    // Turns every Qt list into stored-marker paragraphs, with "inner" numbered inside its own
    // nested list.
    RichTextLists::adoptLists(*doc);
    QStringList texts;
    QStringList formats;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        EXPECT_EQ(block.textList(), nullptr) << block.text().toStdString();
        texts << block.text();
        formats << RichTextLists::markerFormatOf(block);
    }
    // "inner" sits between "two" and "three", and the outer count carries on across it to 3.
    EXPECT_EQ(texts, (QStringList{u"intro"_s, u"\t1.\tone"_s, u"\t2.\ttwo"_s, u"\t•\tinner"_s, u"\t3.\tthree"_s, u"\t▪\tbox"_s}));
    EXPECT_EQ(formats, (QStringList{u""_s, decimal, decimal, disc, decimal, u"{square}"_s}));
    // A nested line sits one head indent further in; a top-level one where a typed one does.
    const QTextBlockFormat typed = RichTextLists::listBlockFormat(decimal);
    EXPECT_EQ(doc->findBlockByNumber(1).blockFormat().leftMargin(), typed.leftMargin());
    // "inner" is one nesting level in, so its margin is one head indent more than a typed
    // top-level item's.
    EXPECT_EQ(doc->findBlockByNumber(3).blockFormat().leftMargin(), typed.leftMargin() + RichTextLists::headIndent);
    // Stored as the editor's lists: the RTF carries the markers as text, once.
    const std::optional<QByteArray> rtf = RichText::rtf(*doc);
    ASSERT_TRUE(rtf);
    auto back = RichText::readRtf(*rtf);
    ASSERT_TRUE(back);
    // The plain texts match, so the RTF holds each marker once, as text.
    EXPECT_EQ(back->toPlainText(), doc->toPlainText());
}

TEST(RichTextListsPaste, PastedItemsJoinTheListAtTheCaretWithOneMarkerEach)
{
    const QString circle = QStringLiteral("{circle}");
    struct Case
    {
        const char* name;
        std::vector<Item> host;
        int caretBlock;
        // -1 resolves below to block.length() - 1; length counts the paragraph separator, so this
        // is the end of the text.
        int caretOffset; // -1: the paragraph's end
        QString html;
        std::vector<Item> expected;
    };
    // Traced example: nested pasted items go below the caret's level. With the caret on a level-1
    // circle item, the pasted top items become level-1 circles and the pasted inner item becomes
    // level 2, keeping its disc.
    const std::vector<Case> cases = {
        {"an empty bulleted item takes the first item's text",
         {{0, disc, u"\t•\t"_s}}, 0, -1, u"<ul><li>alpha</li><li>beta</li></ul>"_s,
         {{0, disc, u"\t•\talpha"_s}, {0, disc, u"\t•\tbeta"_s}}},
        {"a numbered list pasted into a bulleted one becomes bullets",
         {{0, disc, u"\t•\tx"_s}}, 0, -1, u"<ol><li>alpha</li><li>beta</li></ol>"_s,
         {{0, disc, u"\t•\txalpha"_s}, {0, disc, u"\t•\tbeta"_s}}},
        {"numbers go on from the item at the caret",
         {{0, decimal, u"\t1.\tone"_s}, {0, decimal, u"\t2.\t"_s}}, 1, -1, u"<ul><li>two</li><li>three</li></ul>"_s,
         {{0, decimal, u"\t1.\tone"_s}, {0, decimal, u"\t2.\ttwo"_s}, {0, decimal, u"\t3.\tthree"_s}}},
        {"nested pasted items keep their nesting below the caret's level",
         {{1, circle, u"\t◦\t"_s}}, 0, -1, u"<ul><li>a<ul><li>a1</li></ul></li><li>b</li></ul>"_s,
         {{1, circle, u"\t◦\ta"_s}, {2, disc, u"\t•\ta1"_s}, {1, circle, u"\t◦\tb"_s}}},
        {"a caret before the marker pastes after it",
         {{0, disc, u"\t•\tend"_s}}, 0, 0, u"<ul><li>alpha</li><li>beta</li></ul>"_s,
         {{0, disc, u"\t•\talpha"_s}, {0, disc, u"\t•\tbetaend"_s}}},
        {"a plain paragraph leads the pasted items",
         {{0, disc, u"\t•\t"_s}}, 0, -1, u"<p>intro</p><ul><li>alpha</li></ul>"_s,
         {{0, disc, u"\t•\tintro"_s}, {0, disc, u"\t•\talpha"_s}}},
        {"outside a list the pasted list stays as it came",
         {{-1, QString(), QString()}}, 0, -1, u"<ul><li>alpha</li><li>beta</li></ul>"_s,
         {{0, disc, u"\t•\talpha"_s}, {0, disc, u"\t•\tbeta"_s}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a fresh host built from its own items.
        auto doc = nestedDoc(c.host);
        const QTextBlock block = doc->findBlockByNumber(c.caretBlock);
        QTextCursor cursor(doc.get());
        cursor.setPosition(block.position() + (c.caretOffset < 0 ? block.length() - 1 : c.caretOffset));
        std::unique_ptr<QTextDocument> pasted = RichText::readHtml(c.html);
        ASSERT_TRUE(pasted);
        // Pasted HTML is adopted first, as the editor does, so insertPasted receives stored-marker
        // paragraphs.
        RichTextLists::adoptLists(*pasted);
        // The host's format and numbering win over the pasted ones: a pasted numbered list in a
        // bulleted item becomes bullets.
        RichTextLists(*doc).insertPasted(cursor, *pasted);
        EXPECT_EQ(itemsOf(*doc), c.expected);
        // Stored as shown: the RTF reads back to the same paragraphs.
        EXPECT_EQ(itemsOf(*RichText::readRtf(*RichText::rtf(*doc))), c.expected);
        // One undo must restore the host exactly, so the whole paste counts as a single edit.
        doc->undo();
        EXPECT_EQ(itemsOf(*doc), c.host) << "one undo step";
    }
}
