/*
 * Tests the RichText conversions between QTextDocument, RTF and HTML. RichText::rtf writes a
 * document as RTF, readRtf and readHtml read one, html writes HTML, and read picks the richest
 * usable format from clipboard data. Round-trip tests build a document with richDocument, write
 * it, read it back and compare three things through the helpers in the anonymous namespace:
 * paragraph texts (blockTexts), per-character attributes (expectSameCharacters) and block formats.
 * Reader tests feed hand-written RTF or HTML, or fixture files from the TOVRA_RICH_TEXT_FIXTURES
 * directory. List tests check the stored-marker properties listMarkerFormatProperty and
 * listLevelProperty, and whether a paragraph also belongs to a Qt QTextList.
 */
#include <functional>
#include <map>
#include <memory>
#include <set>

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QMimeData>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QUrl>

#include <gtest/gtest.h>

#include "richtext/rich_text.h"

using namespace Qt::StringLiterals;

namespace {

const QString kBullet = QStringLiteral("•");

// Reads a fixture file from the directory named by the TOVRA_RICH_TEXT_FIXTURES macro. If the file
// cannot be opened it returns an empty array, and callers turn that into a failed
// ASSERT_FALSE(isEmpty()) before parsing anything.
QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(TOVRA_RICH_TEXT_FIXTURES "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Paragraph texts joined by "\n"; line separators and other characters stay as they are.
QString blockTexts(const QTextDocument& doc)
{
    QStringList texts;
    // A QTextDocument always holds at least one block, so an empty document gives an empty string
    // rather than no entries. A trailing empty paragraph shows up as a trailing "\n".
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        texts.append(block.text());
    return texts.join(QLatin1Char('\n'));
}

// Block handles in document order, so that two documents can be compared paragraph by paragraph at
// the same index.
std::vector<QTextBlock> blocks(const QTextDocument& doc)
{
    std::vector<QTextBlock> result;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        result.push_back(block);
    return result;
}

// The character format of the first character of `needle`'s first occurrence.
QTextCharFormat formatOf(const QTextDocument& doc, const QString& needle)
{
    QTextCursor found = doc.find(needle);
    EXPECT_FALSE(found.isNull()) << needle.toStdString();
    // When the needle is missing, the EXPECT above has already recorded the failure. An empty
    // format is returned so the caller's checks fail softly instead of dereferencing a null
    // cursor.
    if (found.isNull())
        return {};
    QTextCursor at(found);
    // QTextCursor::charFormat gives the format of the character before the cursor. Placing the
    // cursor one past the match start therefore reads the match's first character, not the
    // character before the match.
    at.setPosition(found.selectionStart() + 1);
    return at.charFormat();
}

QTextBlock blockOf(const QTextDocument& doc, const QString& needle)
{
    const QTextCursor found = doc.find(needle);
    // On a miss, found.block() is an invalid block. Callers then see an empty block format and no
    // list, and the EXPECT above names the needle that was not found.
    EXPECT_FALSE(found.isNull()) << needle.toStdString();
    return found.block();
}

// True if any block format, block character format or fragment character format sets a foreground
// or background brush. It tests whether the property is present, not which colour it holds, so
// even an explicit black counts as colour.
bool hasAnyColour(const QTextDocument& doc)
{
    const auto coloured = [](const QTextFormat& f) {
        return f.hasProperty(QTextFormat::ForegroundBrush) || f.hasProperty(QTextFormat::BackgroundBrush);
    };
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (coloured(block.blockFormat()) || coloured(block.charFormat()))
            return true;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (coloured(it.fragment().charFormat()))
                return true;
        }
    }
    return false;
}

QString family(const QTextCharFormat& format)
{
    // value(0) gives an empty string when no family is set, so two formats without a family
    // compare equal.
    const QStringList families = format.fontFamilies().toStringList();
    return families.value(0);
}

// The stored marker pattern of a paragraph, such as "{disc}" or "{decimal}.". It is empty for
// paragraphs without a stored marker, which is how these tests tell stored-marker list paragraphs
// from plain ones.
QString markerFormat(const QTextBlock& block)
{
    return block.blockFormat().stringProperty(RichText::listMarkerFormatProperty);
}

// The block format the editor gives a list paragraph whose text is "\tmarker\ttext". The first tab
// stop at 8 pt places the marker and the second at 28 pt places the text. A left margin of 28 with
// an indent of -28 starts the first line at 28 - 28 = 0, so wrapped lines line up with the text
// after the second tab.
QTextBlockFormat editorListFormat(const QString& markerFormat)
{
    QTextBlockFormat format;
    format.setProperty(RichText::listMarkerFormatProperty, markerFormat);
    format.setTabPositions({QTextOption::Tab(8, QTextOption::LeftTab), QTextOption::Tab(28, QTextOption::LeftTab)});
    format.setLeftMargin(28);
    format.setTextIndent(-28);
    return format;
}

// Text as the editor makes it: explicit 14 pt runs, colours on some words, lists with their
// markers stored as text, plus Qt's own lists as HTML brings them.
std::unique_ptr<QTextDocument> richDocument()
{
    auto doc = std::make_unique<QTextDocument>();
    QTextCursor c(doc.get());
    QTextCharFormat base;
    base.setFontFamilies({QStringLiteral("DejaVu Sans")});
    base.setFontPointSize(14);
    // Each run starts as a copy of base, so it keeps the 14 pt DejaVu Sans size and family unless
    // the lambda changes them.
    const auto with = [&](const std::function<void(QTextCharFormat&)>& change) {
        QTextCharFormat format = base;
        change(format);
        return format;
    };
    const QTextCharFormat bold = with([](QTextCharFormat& f) { f.setFontWeight(QFont::Bold); });

    // Gives the first paragraph's own character format the base format too. expectSameCharacters
    // skips paragraph-start positions anyway, so only the runs below are compared.
    c.setBlockCharFormat(base);
    c.insertText(QStringLiteral("Plain "), base);
    // Colour on a run the writer must drop; the bold weight must survive.
    c.insertText(QStringLiteral("red bold"), with([](QTextCharFormat& f) {
        f.setFontWeight(QFont::Bold);
        f.setForeground(QColor(Qt::red));
    }));
    c.insertText(QStringLiteral(" "), base);
    c.insertText(QStringLiteral("marked italic"), with([](QTextCharFormat& f) {
        f.setFontItalic(true);
        f.setBackground(QColor(Qt::yellow));
    }));
    c.insertText(QStringLiteral(" "), base);
    c.insertText(QStringLiteral("under"), with([](QTextCharFormat& f) { f.setFontUnderline(true); }));
    c.insertText(QStringLiteral(" "), base);
    c.insertText(QStringLiteral("big"), with([](QTextCharFormat& f) { f.setFontPointSize(20); }));
    c.insertText(QStringLiteral(" "), base);
    c.insertText(QStringLiteral("serif"), with([](QTextCharFormat& f) {
        f.setFontFamilies({QStringLiteral("DejaVu Serif")});
    }));
    c.insertText(QStringLiteral(" "), base);
    // A link whose href holds "&" and "#". These must come through the RTF field and the HTML
    // attribute unchanged; WritesHtmlWithoutColours checks the "&amp;" form.
    c.insertText(QStringLiteral("the link"), with([](QTextCharFormat& f) {
        f.setAnchor(true);
        f.setAnchorHref(QStringLiteral("https://example.com/a?b=1&c=2#top"));
        f.setForeground(QColor(Qt::blue));
    }));
    // Accented letters, the euro sign and an emoji that needs a UTF-16 surrogate pair, plus braces
    // and a backslash that RTF must escape.
    c.insertText(QStringLiteral(" é € 😀 {x} back\\slash"), base);

    // Stored-marker list paragraphs: the marker is real text between two tabs and the pattern sits
    // in a block property. Two "{disc}" paragraphs are followed by two "{decimal}." ones, and
    // WritesListsSoOtherReadersNumberThem counts these as two lists.
    c.insertBlock(editorListFormat(QStringLiteral("{disc}")), base);
    c.insertText(QStringLiteral("\t•\tOne"), base);
    c.insertBlock(editorListFormat(QStringLiteral("{disc}")), base);
    c.insertText(QStringLiteral("\t•\tTwo "), base);
    c.insertText(QStringLiteral("strong"), bold);
    c.insertBlock(editorListFormat(QStringLiteral("{decimal}.")), base);
    c.insertText(QStringLiteral("\t1.\tFirst"), base);
    c.insertBlock(editorListFormat(QStringLiteral("{decimal}.")), base);
    c.insertText(QStringLiteral("\t2.\tSecond"), base);
    // A plain paragraph that separates the editor's lists from Qt's lists.
    c.insertBlock(QTextBlockFormat(), base);
    c.insertText(QStringLiteral("Between"), base);

    c.insertBlock(QTextBlockFormat(), base);
    QTextListFormat numbers;
    numbers.setStyle(QTextListFormat::ListDecimal);
    // Turns the current paragraph into a Qt decimal list. The next block is joined to the same
    // list by hand at qtList->add, because a fresh QTextBlockFormat carries no list.
    QTextList* qtList = c.createList(numbers);
    c.insertText(QStringLiteral("qt one"), base);
    c.insertBlock(QTextBlockFormat(), base);
    qtList->add(c.block());
    c.insertText(QStringLiteral("qt two"), base);
    c.insertBlock(QTextBlockFormat(), base);
    QTextListFormat circles;
    circles.setStyle(QTextListFormat::ListCircle);
    circles.setIndent(2);
    // A second, separate Qt list (circle style, indent 2). Together with the decimal list it makes
    // up the two distinct QTextList objects the round-trip test expects.
    c.createList(circles);
    c.insertText(QStringLiteral("qt nested"), base);
    c.insertBlock(QTextBlockFormat(), base);
    return doc;
}

// Attributes the stored text must keep, character by character.
void expectSameCharacters(const QTextDocument& expected, const QTextDocument& actual)
{
    // Equal texts are asserted first so that the same position refers to the same character in
    // both documents.
    ASSERT_EQ(blockTexts(expected), blockTexts(actual));
    // QTextCursor needs a non-const document; the loop only moves the cursors and reads formats.
    QTextCursor a(const_cast<QTextDocument*>(&expected));
    QTextCursor b(const_cast<QTextDocument*>(&actual));
    // Starts at 1 because charFormat reads the character before the cursor, and position 0 has
    // none. characterCount includes the final paragraph separator, so the last position checked is
    // the last real character.
    for (int pos = 1; pos < expected.characterCount(); ++pos) {
        a.setPosition(pos);
        b.setPosition(pos);
        if (a.block().position() == pos)
            continue; // a paragraph's first position has the previous paragraph's format
        const QTextCharFormat fa = a.charFormat();
        const QTextCharFormat fb = b.charFormat();
        SCOPED_TRACE(QStringLiteral("position %1 in \"%2\"").arg(pos).arg(a.block().text()).toStdString());
        // Weight is compared only as bold versus not bold, using DemiBold as the threshold, so a
        // reader that maps bold to a different heavy weight still matches. Colours are not
        // compared because the writer drops them.
        EXPECT_EQ(fa.fontWeight() >= QFont::DemiBold, fb.fontWeight() >= QFont::DemiBold);
        EXPECT_EQ(fa.fontItalic(), fb.fontItalic());
        EXPECT_EQ(fa.fontUnderline(), fb.fontUnderline());
        EXPECT_EQ(fa.fontPointSize(), fb.fontPointSize());
        EXPECT_EQ(family(fa), family(fb));
        EXPECT_EQ(fa.anchorHref(), fb.anchorHref());
        EXPECT_EQ(fa.isAnchor(), fb.isAnchor());
    }
}

} // namespace

// Writes richDocument as RTF, checks that no colour control word appears, then reads it back and
// checks that characters, block geometry, stored markers and Qt lists all return.
TEST(RichTextRoundTrip, KeepsFormattingListsAndLinksButNoColours)
{
    const auto original = richDocument();
    const std::optional<QByteArray> rtf = RichText::rtf(*original);
    ASSERT_TRUE(rtf);
    // Every RTF control word that could carry a colour table or a colour reference must be absent
    // from the output.
    for (const char* word : {"\\cf", "\\cb", "\\highlight", "\\chcbpat", "\\colortbl", "\\red"})
        EXPECT_FALSE(rtf->contains(word)) << word;

    // The argument keeps its colours.
    EXPECT_EQ(formatOf(*original, QStringLiteral("red bold")).foreground().color(), QColor(Qt::red));
    EXPECT_EQ(formatOf(*original, QStringLiteral("marked")).background().color(), QColor(Qt::yellow));

    const auto read = RichText::readRtf(*rtf);
    ASSERT_TRUE(read);
    EXPECT_FALSE(hasAnyColour(*read));
    expectSameCharacters(*original, *read);

    const std::vector<QTextBlock> before = blocks(*original);
    const std::vector<QTextBlock> after = blocks(*read);
    ASSERT_EQ(before.size(), after.size());
    // Maps each original QTextList to the list read back. emplace keeps the first mapping, so a
    // later paragraph of the same source list that lands in a different list fails the EXPECT
    // below.
    std::map<QTextList*, QTextList*> sameList;
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE("paragraph " + std::to_string(i) + ": " + before[i].text().toStdString());
        const QTextBlockFormat fa = before[i].blockFormat();
        const QTextBlockFormat fb = after[i].blockFormat();
        EXPECT_EQ(markerFormat(before[i]), markerFormat(after[i]));
        EXPECT_EQ(fa.tabPositions(), fb.tabPositions());
        EXPECT_EQ(fa.leftMargin(), fb.leftMargin());
        EXPECT_EQ(fa.textIndent(), fb.textIndent());
        ASSERT_EQ(before[i].textList() != nullptr, after[i].textList() != nullptr);
        if (QTextList* list = before[i].textList()) {
            EXPECT_EQ(list->format().style(), after[i].textList()->format().style());
            EXPECT_EQ(list->format().indent(), after[i].textList()->format().indent());
            // Paragraphs of one list stay together, and apart from other lists.
            const auto [it, inserted] = sameList.emplace(list, after[i].textList());
            EXPECT_EQ(it->second, after[i].textList());
        }
    }
    // Only the two lists made with createList are Qt lists; the stored-marker paragraphs have no
    // textList.
    EXPECT_EQ(sameList.size(), 2u);
    std::set<QTextList*> distinct;
    for (const auto& [from, to] : sameList)
        distinct.insert(to);
    // Two distinct targets show the two source lists were not merged into one.
    EXPECT_EQ(distinct.size(), 2u);
}

TEST(RichTextRoundTrip, EditorListParagraphsStayTextMarkedWithoutDrawnMarkers)
{
    // Dereferences rtf() without a check; the first round-trip test already asserts it returns a
    // value.
    const auto read = RichText::readRtf(*RichText::rtf(*richDocument()));
    ASSERT_TRUE(read);
    const QTextBlock one = blockOf(*read, QStringLiteral("One"));
    EXPECT_EQ(one.text(), QStringLiteral("\t•\tOne"));
    EXPECT_EQ(markerFormat(one), QStringLiteral("{disc}"));
    // A stored-marker paragraph must not also become a Qt list, or Qt would draw a second marker
    // in front of the marker text.
    EXPECT_EQ(one.textList(), nullptr);
    EXPECT_EQ(markerFormat(blockOf(*read, QStringLiteral("Second"))), QStringLiteral("{decimal}."));
    EXPECT_EQ(markerFormat(blockOf(*read, QStringLiteral("Between"))), QString());
}

// Checks the RTF list machinery other readers use. Per the RTF specification, \levelnfc23 is a
// bullet level and \levelnfc0 a decimal level. \listtext carries the marker as plain text with
// tabs, and the link is a HYPERLINK field.
TEST(RichTextRoundTrip, WritesListsSoOtherReadersNumberThem)
{
    const QByteArray rtf = *RichText::rtf(*richDocument());
    EXPECT_TRUE(rtf.contains("{\\*\\listtable"));
    EXPECT_TRUE(rtf.contains("{\\*\\listoverridetable"));
    EXPECT_TRUE(rtf.contains("\\levelnfc23"));
    EXPECT_TRUE(rtf.contains("\\levelnfc0"));
    EXPECT_TRUE(rtf.contains("{\\listtext\\tab \\u8226\\'95\\tab }One"));
    EXPECT_TRUE(rtf.contains("{\\field{\\*\\fldinst{HYPERLINK \"https://example.com/a?b=1&c=2#top\"}}{\\fldrslt"));
    // Two runs of the editor's lists plus two Qt lists.
    EXPECT_TRUE(rtf.contains("\\ls4"));
    // Exactly four list overrides: the {disc} run, the {decimal}. run and the two Qt lists. A
    // fifth would mean a list was split.
    EXPECT_FALSE(rtf.contains("\\ls5"));
}

TEST(RichTextRoundTrip, TextSurvivesExactly)
{
    // Edge cases for plain text: empty, trailing and bare line breaks, double spaces, RTF special
    // characters, many scripts, a non-breaking space with a line separator, and marker-like tabs
    // outside any list.
    const QString cases[] = {
        QString(),
        QStringLiteral("a"),
        QStringLiteral("a\nb"),
        QStringLiteral("ends with a break\n"),
        QStringLiteral("\n\n"),
        QStringLiteral("tab\there and  two spaces "),
        QStringLiteral("{braces} \\back\\slash \\par not a word"),
        QStringLiteral("é ü ß € ‘q’ “q” — … 😀 中文 ✓"),
        QString(QChar(0x00A0)) + QStringLiteral("nbsp and") + QChar(QChar::LineSeparator) + QStringLiteral("line"),
        QStringLiteral("\t•\tnot a list, just tabs"),
    };
    for (const QString& text : cases) {
        SCOPED_TRACE(text.toStdString());
        QTextDocument doc;
        QTextCursor(&doc).insertText(text);
        const auto read = RichText::readRtf(*RichText::rtf(doc));
        ASSERT_TRUE(read);
        EXPECT_EQ(blockTexts(*read), blockTexts(doc));
        // A paragraph starting "\t•\t" without the marker property must not be taken for a
        // stored-marker list on reading.
        EXPECT_EQ(markerFormat(read->begin()), QString());
    }
}

TEST(RichTextRoundTrip, TwoTabsOpeningAListParagraphStayText)
{
    // Two tabs with nothing between them are the paragraph's text, in one of Qt's lists (which
    // draws its own marker) and in a paragraph with a stored marker alike: they must not come
    // back as an empty marker that a reader fills in from the list.
    for (const bool stored : {false, true}) {
        for (const QString& text : {QStringLiteral("\t\tafter two tabs"), QStringLiteral("\t\t")}) {
            SCOPED_TRACE(text.toStdString() + (stored ? " with a stored marker" : " in a Qt list"));
            QTextDocument doc;
            QTextCursor cursor(&doc);
            cursor.insertText(text);
            if (stored) {
                QTextBlockFormat format;
                format.setProperty(RichText::listMarkerFormatProperty, QStringLiteral("{disc}"));
                cursor.setBlockFormat(format);
            } else {
                cursor.createList(QTextListFormat::ListDisc);
            }
            const auto read = RichText::readRtf(*RichText::rtf(doc));
            ASSERT_TRUE(read);
            EXPECT_EQ(blockTexts(*read), blockTexts(doc));
            // Only the stored-marker variant comes back with a marker pattern. The Qt list variant
            // comes back without one, even though its text starts with two tabs.
            EXPECT_EQ(markerFormat(read->begin()), stored ? QStringLiteral("{disc}") : QString());
        }
    }
}

TEST(RichTextRoundTrip, NonAsciiHasAnAnsiFallback)
{
    QTextDocument doc;
    QTextCursor(&doc).insertText(QStringLiteral("é€😀"));
    const QByteArray rtf = *RichText::rtf(doc);
    // A hex escape after every \\u, also where no ANSI character fits.
    EXPECT_TRUE(rtf.contains("\\u233\\'e9\\u8364\\'80\\u-10179\\'3f\\u-8704\\'3f")) << rtf.toStdString();
}

// Sizes far outside any sensible range must not break writing or reading. The expected numbers
// below are the bounds the code clamps to; a 0.01 pt font becomes 1 pt rather than zero.
TEST(RichTextRoundTrip, OutOfRangeSizesAreClamped)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextBlockFormat block;
    block.setLeftMargin(1e12);
    block.setTextIndent(-1e12);
    // A tab stop at 1e15 pt; the test requires only that reading still succeeds.
    block.setTabPositions({QTextOption::Tab(1e15, QTextOption::LeftTab)});
    cursor.setBlockFormat(block);
    QTextCharFormat chars;
    chars.setFontPointSize(1e9);
    cursor.insertText(QStringLiteral("huge"), chars);
    chars.setFontPointSize(0.01);
    cursor.insertText(QStringLiteral("tiny"), chars);

    const auto read = RichText::readRtf(*RichText::rtf(doc));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->begin().blockFormat().leftMargin(), 1584);
    EXPECT_EQ(read->begin().blockFormat().textIndent(), -1584);
    EXPECT_EQ(formatOf(*read, QStringLiteral("huge")).fontPointSize(), 1638);
    EXPECT_EQ(formatOf(*read, QStringLiteral("tiny")).fontPointSize(), 1);
}

TEST(RichTextRtfReader, DecodesText)
{
    struct Case
    {
        const char* rtf;
        QString text;
    };
    const Case cases[] = {
        {"{\\rtf1 Hello}", QStringLiteral("Hello")},
        {"{\\rtf1\\ansi caf\\'e9 \\'93q\\'94}", QStringLiteral("café “q”")},
        {"{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}", QStringLiteral("При")},
        {"{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0\\'83e}", QStringLiteral("あテ")},
        {"{\\rtf1\\mac \\'8e}", QStringLiteral("é")},
        {"{\\rtf1{\\fonttbl{\\f0\\fcharset204 Cyr;}{\\f1\\fcharset0 Lat;}}\\f0 \\'cf\\f1 \\'cf}", QStringLiteral("ПÏ")},
        {"{\\rtf1 \\u8364?5}", QStringLiteral("€5")},
        {"{\\rtf1\\uc2 \\u8364??x}", QStringLiteral("€x")},
        {"{\\rtf1\\uc2 \\u8364\\'80\\'80x}", QStringLiteral("€x")},
        {"{\\rtf1\\uc0 \\u8364 x}", QStringLiteral("€x")},
        {"{\\rtf1 {\\uc3\\u8364?}x}", QStringLiteral("€x")},
        {"{\\rtf1 \\u-10179?\\u-8704?}", QStringLiteral("😀")},
        {"{\\rtf1 a\\par b\\line c\\tab d}", QStringLiteral("a\nb") + QChar(QChar::LineSeparator) + QStringLiteral("c\td")},
        {"{\\rtf1 a\\\r\nb\\\nc}", QStringLiteral("a\nb\nc")},
        {"{\\rtf1 line\r\nbreaks\nare not text}", QStringLiteral("linebreaksare not text")},
        {"{\\rtf1 \\{\\}\\\\}", QStringLiteral("{}\\")},
        {"{\\rtf1 a\\~b\\emdash c\\endash d\\ldblquote q\\rdblquote \\lquote s\\rquote\\bullet}",
         QStringLiteral("a\u00A0b—c–d“q”‘s’•")},
        {"{\\rtf1 {\\*\\unknown secret}{\\colortbl;\\red1\\green2\\blue3;}{\\info{\\title T}{\\author A}}"
         "{\\stylesheet{\\s0 Normal;}}{\\*\\generator G;}{\\header H}visible}",
         QStringLiteral("visible")},
        // \* marks a destination only at the start of a group; elsewhere just the next word.
        {"{\\rtf1 {\\b bold \\*\\pnseclvl1 rest}{\\*\\pgdsctbl{\\pgdsc0 Standard;}}\\par end}",
         QStringLiteral("bold rest\nend")},
        // Footnotes are the person's text: kept after the body, with their numbers.
        {"{\\rtf1 text{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} Note {\\b bold}\\par more.}\\par after}",
         QStringLiteral("text1\nafter\n1 Note bold") + QChar(QChar::LineSeparator) + QStringLiteral("more.")},
        {"{\\rtf1 {\\*\\footnote\\ftnalt  End note.}}", QStringLiteral("End note.")},
        // A nested table's cells are read where they stand; its plain copy is not read again.
        {"{\\rtf1 a\\cell x\\nestcell{\\*\\nesttableprops\\nestrow}{\\nonesttables x\\par}\\cell\\row}",
         QStringLiteral("a\tx\t\n\t\n")},
        {"{\\rtf1 a{\\pict\\pngblip 89504e470d0a}b{\\*\\shppict{\\pict x}}{\\nonshppict{\\pict y}}c}", QStringLiteral("abc")},
        {"{\\rtf1 a{\\pict\\bin6 {}}\\}b}c}", QStringLiteral("ac")},
        {"{\\rtf1 {\\v hidden}shown}", QStringLiteral("shown")},
        {"{\\rtf1 x} and what follows the document", QStringLiteral("x")},
        {"{\\rtf1 {\\field{\\*\\fldinst PAGE}{\\fldrslt 7}}}", QStringLiteral("7")},
        {"{\\rtf1 cell\\cell two\\cell\\row next}", QStringLiteral("cell\ttwo\t\nnext")},
        {"{\\rtf1 \\unknownword42 kept}", QStringLiteral("kept")},
        {"{\\rtf1 trunc", QStringLiteral("trunc")},
        {"{\\rtf1 half \\'e", QStringLiteral("half e")},
        {"{\\rtf1 \\u", QString()},
    };
    // SCOPED_TRACE prints the RTF of the failing case, since the cases share one loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rtf);
        const auto doc = RichText::readRtf(QByteArray(c.rtf));
        ASSERT_TRUE(doc);
        EXPECT_EQ(blockTexts(*doc), c.text);
    }
}

TEST(RichTextRtfReader, RefusesWhatIsNotRtf)
{
    // Input must begin with a complete "{\rtf" header. Empty input, plain text, HTML, a misspelled
    // header and a cut-off header all give nullptr, not an empty document.
    for (const char* bytes : {"", "Hello", "{\\rtx1 x}", "<html><b>x</b></html>", "{\\rt"})
        EXPECT_EQ(RichText::readRtf(QByteArray(bytes)), nullptr) << bytes;
}

TEST(RichTextRtfReader, ReadsCharacterFormats)
{
    struct Case
    {
        const char* rtf;
        const char* needle;
        std::function<void(const QTextCharFormat&)> check;
    };
    const Case cases[] = {
        {"{\\rtf1 \\b bold\\b0  plain}", "bold", [](auto& f) { EXPECT_EQ(f.fontWeight(), QFont::Bold); }},
        {"{\\rtf1 \\b bold\\b0  plain}", "plain", [](auto& f) { EXPECT_EQ(f.fontWeight(), QFont::Normal); }},
        {"{\\rtf1 {\\i it}out}", "it", [](auto& f) { EXPECT_TRUE(f.fontItalic()); }},
        {"{\\rtf1 {\\i it}out}", "out", [](auto& f) { EXPECT_FALSE(f.fontItalic()); }},
        {"{\\rtf1 \\ul u\\ulnone n}", "u", [](auto& f) { EXPECT_TRUE(f.fontUnderline()); }},
        {"{\\rtf1 \\ul u\\ulnone n}", "n", [](auto& f) { EXPECT_FALSE(f.fontUnderline()); }},
        {"{\\rtf1 \\uldb u\\ul0 n}", "n", [](auto& f) { EXPECT_FALSE(f.fontUnderline()); }},
        {"{\\rtf1 \\b\\i\\ul\\fs40 x\\plain y}", "y", [](auto& f) {
             EXPECT_EQ(f.fontWeight(), QFont::Normal);
             EXPECT_FALSE(f.fontItalic());
             EXPECT_FALSE(f.fontUnderline());
             EXPECT_EQ(f.fontPointSize(), 12);
         }},
        {"{\\rtf1 plain}", "plain", [](auto& f) { EXPECT_EQ(f.fontPointSize(), 12); }},
        {"{\\rtf1 \\fs40 big}", "big", [](auto& f) { EXPECT_EQ(f.fontPointSize(), 20); }},
        {"{\\rtf1 \\fs99999999999999999999 huge}", "huge", [](auto& f) { EXPECT_EQ(f.fontPointSize(), 1638); }},
        {"{\\rtf1 \\fs-5 neg}", "neg", [](auto& f) { EXPECT_EQ(f.fontPointSize(), 12); }},
        {"{\\rtf1 \\strike s\\super p}", "p", [](auto& f) {
             EXPECT_TRUE(f.fontStrikeOut());
             EXPECT_EQ(f.verticalAlignment(), QTextCharFormat::AlignSuperScript);
         }},
        {"{\\rtf1\\deff1{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman{\\*\\panose 0}Times{\\*\\falt Tms};}}x\\f0 y}", "x",
         [](auto& f) { EXPECT_EQ(family(f), QStringLiteral("Times")); }},
        {"{\\rtf1\\deff1{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times;}}x\\f0 y}", "y",
         [](auto& f) { EXPECT_EQ(family(f), QStringLiteral("Arial")); }},
        {"{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf1\\cb1\\highlight1\\chcbpat1 red}", "red", [](auto& f) {
             EXPECT_FALSE(f.hasProperty(QTextFormat::ForegroundBrush));
             EXPECT_FALSE(f.hasProperty(QTextFormat::BackgroundBrush));
         }},
        {"{\\rtf1 {\\field{\\*\\fldinst{HYPERLINK \"https://a.example/x?y=1\"}}{\\fldrslt go}}after}", "go",
         [](auto& f) {
             EXPECT_TRUE(f.isAnchor());
             EXPECT_EQ(f.anchorHref(), QStringLiteral("https://a.example/x?y=1"));
         }},
        {"{\\rtf1 {\\field{\\*\\fldinst{HYPERLINK \"https://a.example/x\"}}{\\fldrslt go}}after}", "after",
         [](auto& f) { EXPECT_FALSE(f.isAnchor()); }},
        {"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"file.html\" \\\\l \"part\" \\\\o \"tip\"}{\\fldrslt in}}}", "in",
         [](auto& f) { EXPECT_EQ(f.anchorHref(), QStringLiteral("file.html#part")); }},
        {"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK https://bare.example }{\\fldrslt bare}}}", "bare",
         [](auto& f) { EXPECT_EQ(f.anchorHref(), QStringLiteral("https://bare.example")); }},
    };
    // Each check runs on the format of the needle's first character in the document read from that
    // case.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rtf) + " at " + c.needle);
        const auto doc = RichText::readRtf(QByteArray(c.rtf));
        ASSERT_TRUE(doc);
        c.check(formatOf(*doc, QString::fromUtf8(c.needle)));
    }
}

TEST(RichTextRtfReader, SymbolFontCharactersReadAsWhatTheyShow)
{
    struct Case
    {
        const char* rtf;
        QString text;
    };
    // A font table with a text font (f0) and symbol fonts named by \fcharset2 or by font name
    // alone (f1 to f4). The cases pick these by \f number.
    const QString head = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}{\\f2\\fnil Symbol;}"
                                        "{\\f3\\fnil\\fcharset0 Wingdings;}{\\f4\\fcharset2 Wingdings 2;}}");
    const std::vector<Case> cases = {
        {"{\\f1 \\'b7}\\tab a}", u"•\ta"_s},
        {"{\\f2 \\u183\\'b7}\\tab b}", u"•\tb"_s},           // LibreOffice: Symbol, Windows-1252
        {"{\\f3 \\'a7}\\tab c}", u"▪\tc"_s},
        {"{\\f3 \\u-3844 ?}\\tab d}", u"✔\td"_s},             // U+F0FC
        {"{\\f0 \\u-3913 ?}\\tab e}", u"•\te"_s},             // U+F0B7 in a text font
        {"{\\f3 \\'d8 \\'76 \\'6e}}", u"➢ ❖ ■"_s},
        {"{\\f2 A\\'a7}}", u"A♣"_s},                           // letters stay as pasted text has them
        {"{\\f0 \\'b7 \\'a7 l}}", u"· § l"_s},                 // a text font's characters are its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rtf);
        // The RTF is pure ASCII, so toLatin1 passes the bytes through unchanged.
        const auto doc = RichText::readRtf((head + QString::fromLatin1(c.rtf)).toLatin1());
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->toPlainText(), c.text);
    }
    // A marker in a symbol font is the bullet it shows, of the style it shows.
    const auto list = RichText::readRtf(
        (head + QStringLiteral("{\\*\\listtable{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3929 ?;}\\f3}\\listid1}}"
                               "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"
                               "\\pard\\ls1{\\listtext\\f3 \\'a7\\tab}item\\par\\pard after}")).toLatin1());
    ASSERT_TRUE(list);
    // The marker's symbol-font character becomes the character it shows, and the stored pattern
    // gets the matching style, not the list table's bullet kind.
    EXPECT_EQ(list->begin().text(), u"\t▪\titem"_s);
    EXPECT_EQ(list->begin().blockFormat().stringProperty(RichText::listMarkerFormatProperty), u"{square}"_s);
}

TEST(RichTextRtfReader, FootnoteNumberIsApartFromItsText)
{
    // Three footnotes, each numbered by \chftn. In the body the numbers stay inline; the notes
    // follow the body as paragraphs. The reader puts a space between a number and its note text
    // unless the note already has a tab there, as the second note does.
    const auto doc = RichText::readRtf(
        "{\\rtf1 Body{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn}See the notes.}"
        " more{\\super\\chftn}{\\footnote\\pard\\plain\\chftn\\tab Second.}"
        " end{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn}{\\i Third}.}}");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->toPlainText(), u"Body1 more2 end3\n1 See the notes.\n2\tSecond.\n3 Third."_s);
}

TEST(RichTextRoundTrip, LinkTargetsGoOutAsTheyCameIn)
{
    for (const char* target : {"..\\\\\\\\..\\\\\\\\docs\\\\\\\\plan.doc", "C:\\\\\\\\My Files\\\\\\\\a b.pdf", "docs/a%20b.html",
                               "https://example.com/a b?q=\\u252\\'fc", "mailto:someone@example.com"}) {
        SCOPED_TRACE(target);
        const QByteArray field = QByteArray("{\\field{\\*\\fldinst{HYPERLINK \"") + target + "\"}}{\\fldrslt ";
        const auto doc = RichText::readRtf("{\\rtf1\\ansi " + field + "link}} after}");
        ASSERT_TRUE(doc);
        QByteArray rtf = *RichText::rtf(*doc);
        // Copied again and again, the field stays the same.
        for (int i = 0; i < 3; ++i)
            rtf = *RichText::rtf(*RichText::readRtf(rtf));
        EXPECT_TRUE(rtf.contains(field)) << rtf.toStdString();
    }
}

TEST(RichTextRtfReader, ReadsParagraphFormats)
{
    // \li, \fi, \ri and \tx are in twips, twenty per point. So \li720 is 36 pt, \fi-360 is -18 pt,
    // \ri144 is 7.2 pt, \tx360 is a left stop at 18 pt and \tqr\tx2880 is a right stop at 144 pt.
    // A \pard inside a group applies only there, and a later \pard clears margins and tabs.
    const auto doc = RichText::readRtf(
        "{\\rtf1 \\pard\\qc centre\\par\\pard\\li720\\fi-360\\ri144\\tx360\\tqr\\tx2880 indented\\par"
        "\\pard plain\\par {\\pard\\qr inner\\par}\\pard\\li1440 last}");
    ASSERT_TRUE(doc);
    EXPECT_EQ(blockOf(*doc, QStringLiteral("centre")).blockFormat().alignment(), Qt::AlignHCenter);
    const QTextBlockFormat indented = blockOf(*doc, QStringLiteral("indented")).blockFormat();
    EXPECT_EQ(indented.leftMargin(), 36);
    EXPECT_EQ(indented.textIndent(), -18);
    EXPECT_EQ(indented.rightMargin(), 7.2);
    const QList<QTextOption::Tab> tabs{QTextOption::Tab(18, QTextOption::LeftTab),
                                       QTextOption::Tab(144, QTextOption::RightTab)};
    EXPECT_EQ(indented.tabPositions(), tabs);
    const QTextBlockFormat plain = blockOf(*doc, QStringLiteral("plain")).blockFormat();
    // The \pard before "plain" clears the margin and tab stops set for "indented".
    EXPECT_EQ(plain.leftMargin(), 0);
    EXPECT_TRUE(plain.tabPositions().isEmpty());
    EXPECT_EQ(blockOf(*doc, QStringLiteral("inner")).blockFormat().alignment(), Qt::AlignRight);
    // The last paragraph has no \par: its properties still count.
    EXPECT_EQ(blockOf(*doc, QStringLiteral("last")).blockFormat().leftMargin(), 72);
}

// Long runs of like paragraphs are read in one go; each paragraph still gets its own format,
// list and break, also where the run is cut for length.
TEST(RichTextRtfReader, RunsOfLikeParagraphsKeepEachParagraphsFormat)
{
    // Starts with a list table and a mix of paragraph shapes: a bold group, a centred paragraph, a
    // \par inside a bold group, an empty paragraph and one list item. Then come 2000 identical
    // lines that the reader can take in runs.
    QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}"
                     "{\\*\\listtable{\\list\\listid1{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}}}}"
                     "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}\n"
                     "one\\par two\\par {\\b three}\\par\\pard\\qc centre\\par\\pard four\\par {\\b five\\par} six\\par"
                     "\\par seven\\par\\pard\\ls1 item\\par\\pard eight\\par\n";
    // " six" keeps the space that follows the closing brace, and the empty string is the paragraph
    // between "\par\par".
    QStringList expected{u"one"_s, u"two"_s, u"three"_s, u"centre"_s, u"four"_s, u"five"_s, u" six"_s, QString(),
                         u"seven"_s, u"item"_s, u"eight"_s};
    for (int i = 0; i < 2000; ++i) {
        rtf += "line " + QByteArray::number(i) + " of a long document\\par\n";
        expected.append(u"line "_s + QString::number(i) + u" of a long document"_s);
    }
    rtf += "\\pard\\qr end}";
    expected.append(u"end"_s);
    const auto doc = RichText::readRtf(rtf);
    ASSERT_TRUE(doc);
    ASSERT_EQ(blockTexts(*doc), expected.join(QLatin1Char('\n')));

    for (const QTextBlock& block : blocks(*doc)) {
        const QString text = block.text();
        // Only "centre" (\qc) and the final "end" (\qr) are aligned differently. The \pard after
        // each must reset alignment for the following run of paragraphs.
        const Qt::Alignment align = text == u"centre"_s ? Qt::AlignHCenter
            : text == u"end"_s                          ? Qt::AlignRight
                                                        : Qt::AlignLeft;
        EXPECT_EQ(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, align) << text.toStdString();
        // Only the paragraph with \ls1 and no \listtext becomes a Qt list.
        EXPECT_EQ(block.textList() != nullptr, text == u"item"_s) << text.toStdString();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const bool bold = it.fragment().text() == u"three"_s || it.fragment().text() == u"five"_s;
            // Only fragments from the bold groups are bold; the surrounding paragraphs in the same
            // run must not pick it up.
            EXPECT_EQ(it.fragment().charFormat().fontWeight() == QFont::Bold, bold) << text.toStdString();
        }
    }
    // A break inside a bold group is bold itself: the paragraph after it starts bold when empty.
    EXPECT_EQ(blockOf(*doc, u"six"_s).charFormat().fontWeight(), QFont::Bold);
    EXPECT_NE(blockOf(*doc, u"seven"_s).charFormat().fontWeight(), QFont::Bold);
    EXPECT_NE(blockOf(*doc, u"centre"_s).charFormat().fontWeight(), QFont::Bold);
}

TEST(RichTextRtfReader, ListsWithoutMarkerTextBecomeQtLists)
{
    // Old-style paragraph numbering, and a list table entry without \listtext.
    const auto doc = RichText::readRtf(
        "{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc4{\\leveltext\\'02\\'00);}}\\listid7}}"
        "{\\*\\listoverridetable{\\listoverride\\listid7\\ls3}}"
        "{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb\\'B7}}one\\par{\\*\\pn\\pnlvlblt}two\\par\\pard "
        "\\ls3 alpha\\par\\ls3 beta\\par\\pard\\ls99 unknown list}");
    ASSERT_TRUE(doc);
    const QTextBlock one = blockOf(*doc, QStringLiteral("one"));
    ASSERT_TRUE(one.textList());
    EXPECT_EQ(one.textList()->format().style(), QTextListFormat::ListDisc);
    // The two \pn paragraphs form one Qt list, not two.
    EXPECT_EQ(blockOf(*doc, QStringLiteral("two")).textList(), one.textList());
    const QTextBlock alpha = blockOf(*doc, QStringLiteral("alpha"));
    ASSERT_TRUE(alpha.textList());
    EXPECT_EQ(alpha.textList()->format().style(), QTextListFormat::ListLowerAlpha);
    EXPECT_EQ(alpha.textList()->format().numberSuffix(), QStringLiteral(")"));
    EXPECT_EQ(blockOf(*doc, QStringLiteral("beta")).textList(), alpha.textList());
    EXPECT_EQ(blockOf(*doc, QStringLiteral("unknown")).textList(), nullptr);
    // With no marker text in the source, the paragraph is a Qt list without a stored marker
    // pattern.
    EXPECT_EQ(markerFormat(alpha), QString());
}

TEST(RichTextRtfReader, LibreOfficeClipboard)
{
    const QByteArray rtf = fixture("libreoffice.rtf");
    ASSERT_FALSE(rtf.isEmpty());
    const auto doc = RichText::readRtf(rtf);
    ASSERT_TRUE(doc);
    // The paragraph texts, where each list marker is written out between tabs and nested bullets
    // carry a different character.
    EXPECT_EQ(blockTexts(*doc),
              QStringLiteral("Shopping\n"
                             "Café costs €5, bold and italic and underlined red marked – see LibreOffice.\n"
                             "\t•\tBread\n"
                             "\t◦\tRye\n"
                             "\t•\tMilk\n"
                             "\t1.\tWash\n"
                             "\t2.\tDry\n"
                             "Привет\tend\n"));
    // The fixture's colours (its "red marked" words) must not reach the document.
    EXPECT_FALSE(hasAnyColour(*doc));

    const QTextCharFormat heading = formatOf(*doc, QStringLiteral("Shopping"));
    EXPECT_EQ(family(heading), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(heading.fontPointSize(), 14);
    EXPECT_EQ(heading.fontWeight(), QFont::Bold);
    EXPECT_EQ(family(formatOf(*doc, QStringLiteral("Café"))), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(formatOf(*doc, QStringLiteral("Café")).fontWeight(), QFont::Normal);
    EXPECT_TRUE(formatOf(*doc, QStringLiteral("italic")).fontItalic());
    EXPECT_TRUE(formatOf(*doc, QStringLiteral("underlined")).fontUnderline());
    // The underline stops before the following word, so the check starts at the space after
    // "underlined".
    EXPECT_FALSE(formatOf(*doc, QStringLiteral(" red")).fontUnderline());
    EXPECT_EQ(formatOf(*doc, QStringLiteral("LibreOffice")).anchorHref(), QStringLiteral("https://www.libreoffice.org/"));
    EXPECT_FALSE(formatOf(*doc, QStringLiteral("see")).isAnchor());

    EXPECT_EQ(markerFormat(blockOf(*doc, QStringLiteral("Bread"))), QStringLiteral("{disc}"));
    EXPECT_EQ(markerFormat(blockOf(*doc, QStringLiteral("Rye"))), QStringLiteral("{circle}"));
    EXPECT_EQ(markerFormat(blockOf(*doc, QStringLiteral("Wash"))), QStringLiteral("{decimal}."));
    EXPECT_EQ(blockOf(*doc, QStringLiteral("Wash")).textList(), nullptr);
    const QTextBlockFormat bread = blockOf(*doc, QStringLiteral("Bread")).blockFormat();
    EXPECT_EQ(bread.leftMargin(), 36);
    EXPECT_EQ(bread.textIndent(), -18);
    // No tab stops in the file: the marker sits just in from the first line's start and the
    // text at the hanging indent, as in LibreOffice, not on Qt's far wider default stops.
    const QList<QTextOption::Tab> markerTabs{QTextOption::Tab(20.25, QTextOption::LeftTab),
                                             QTextOption::Tab(36, QTextOption::LeftTab)};
    // Without tab stops in the file, the reader sets two: one for the marker just in from the
    // first-line start, and one at the hanging indent, 36 pt. A second write and read keeps them.
    EXPECT_EQ(bread.tabPositions(), markerTabs);
    const auto again = RichText::readRtf(*RichText::rtf(*doc));
    EXPECT_EQ(blockOf(*again, QStringLiteral("Bread")).blockFormat().tabPositions(), markerTabs);
    const QList<QTextOption::Tab> tabs{QTextOption::Tab(56.7, QTextOption::LeftTab),
                                       QTextOption::Tab(226.8, QTextOption::RightTab)};
    // Tab stops given in the file, converted from twips, with their left and right kinds.
    EXPECT_EQ(blockOf(*doc, QStringLiteral("Привет")).blockFormat().tabPositions(), tabs);
    EXPECT_EQ(family(formatOf(*doc, QStringLiteral("Привет"))), QStringLiteral("DejaVu Sans"));
}

TEST(RichTextRtfReader, BrowserClipboard)
{
    const QByteArray rtf = fixture("chromium.rtf");
    ASSERT_FALSE(rtf.isEmpty());
    const auto doc = RichText::readRtf(rtf);
    ASSERT_TRUE(doc);
    EXPECT_EQ(blockTexts(*doc), QStringLiteral("Heading\n"
                                               "Some text with a link and café — naïve 😀, alert.\n"
                                               "\t•\tApples\n"
                                               "\t•\tPears\n"
                                               "\t1.\tOne\n"
                                               "\t2.\tTwo"));
    EXPECT_FALSE(hasAnyColour(*doc));

    const QTextCharFormat heading = formatOf(*doc, QStringLiteral("Heading"));
    EXPECT_EQ(heading.fontWeight(), QFont::Bold);
    EXPECT_EQ(heading.fontPointSize(), 18);
    // The family is taken as the fixture's font table names it, with no mapping of style suffixes.
    EXPECT_EQ(family(heading), QStringLiteral("Helvetica-Bold"));
    EXPECT_EQ(formatOf(*doc, QStringLiteral("Some")).fontWeight(), QFont::Normal);
    const QTextCharFormat link = formatOf(*doc, QStringLiteral("link"));
    EXPECT_EQ(link.anchorHref(), QStringLiteral("https://example.com/page?x=1&y=2"));
    EXPECT_TRUE(link.fontUnderline());
    // The link's underline and anchor end with the link text.
    EXPECT_FALSE(formatOf(*doc, QStringLiteral(" and")).isAnchor());
    EXPECT_FALSE(formatOf(*doc, QStringLiteral(" and")).fontUnderline());
    EXPECT_TRUE(formatOf(*doc, QStringLiteral("Two")).fontItalic());

    const QTextBlock apples = blockOf(*doc, QStringLiteral("Apples"));
    EXPECT_EQ(markerFormat(apples), QStringLiteral("{disc}"));
    EXPECT_EQ(markerFormat(blockOf(*doc, QStringLiteral("Two"))), QStringLiteral("{decimal}."));
    const QList<QTextOption::Tab> tabs{QTextOption::Tab(11, QTextOption::LeftTab),
                                       QTextOption::Tab(36, QTextOption::LeftTab)};
    // The fixture's own indents for the list: the marker stop at 11 pt, and the text stop equal to
    // the 36 pt margin with a -36 pt first-line indent.
    EXPECT_EQ(apples.blockFormat().tabPositions(), tabs);
    EXPECT_EQ(apples.blockFormat().leftMargin(), 36);
    EXPECT_EQ(apples.blockFormat().textIndent(), -36);
    // Paragraph spacing after is kept as the bottom margin.
    EXPECT_EQ(blockOf(*doc, QStringLiteral("Some")).blockFormat().bottomMargin(), 12);
}

TEST(RichTextRtfReader, PastedTextKeepsItsFormWhenStored)
{
    // Both fixtures are read, written as RTF and read again. The stored copy must keep every
    // character attribute and each paragraph's marker, tabs, left margin and bottom margin.
    for (const char* name : {"libreoffice.rtf", "chromium.rtf"}) {
        SCOPED_TRACE(name);
        const auto pasted = RichText::readRtf(fixture(name));
        ASSERT_TRUE(pasted);
        const auto stored = RichText::readRtf(*RichText::rtf(*pasted));
        ASSERT_TRUE(stored);
        expectSameCharacters(*pasted, *stored);
        const std::vector<QTextBlock> before = blocks(*pasted);
        const std::vector<QTextBlock> after = blocks(*stored);
        ASSERT_EQ(before.size(), after.size());
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(markerFormat(before[i]), markerFormat(after[i])) << before[i].text().toStdString();
            EXPECT_EQ(before[i].blockFormat().tabPositions(), after[i].blockFormat().tabPositions());
            EXPECT_EQ(before[i].blockFormat().leftMargin(), after[i].blockFormat().leftMargin());
            EXPECT_EQ(before[i].blockFormat().bottomMargin(), after[i].blockFormat().bottomMargin());
        }
    }
}

TEST(RichTextRtfReader, SurvivesTruncatedNestedAndGarbageInput)
{
    QElapsedTimer timer;
    timer.start();
    // Prefixes of each fixture and of richDocument's RTF, one every 3 bytes from length 5, so most
    // cuts fall inside a control word, escape or group.
    std::vector<QByteArray> inputs;
    for (const QByteArray& whole : {fixture("libreoffice.rtf"), fixture("chromium.rtf"),
                                    *RichText::rtf(*richDocument())}) {
        ASSERT_FALSE(whole.isEmpty());
        for (qsizetype length = 5; length < whole.size(); length += 3)
            inputs.push_back(whole.left(length));
    }
    // 100000 levels of nesting, opening braces that are never closed, and stray closing braces.
    // None may exhaust the stack or make reading fail.
    inputs.push_back("{\\rtf1" + QByteArray(100000, '{') + "deep" + QByteArray(100000, '}') + "after}");
    inputs.push_back("{\\rtf1" + QByteArray(100000, '{'));
    inputs.push_back("{\\rtf1" + QByteArray(100000, '}'));
    QByteArray manyDestinations = "{\\rtf1";
    for (int i = 0; i < 20000; ++i)
        manyDestinations += "{\\*\\x{\\fldinst{";
    inputs.push_back(manyDestinations);
    for (const char* numbers : {"{\\rtf1 \\u99999999999999999999 \\u-99999999999999999999 x}",
                                "{\\rtf1 \\u1114112?\\u65535?\\u-1?\\u0?\\u10?\\u13?\\u8233?y}",
                                "{\\rtf1 \\fs999999999999 \\fi-99999999999 \\li99999999999 \\tx-5 z}",
                                "{\\rtf1\\uc999999999 \\u8364 abc}d}",
                                "{\\rtf1 \\bin999999999999 {}",
                                "{\\rtf1 \\bin-5 ok}",
                                "{\\rtf1 \\ls2147483647\\ilvl-9 item\\par}",
                                "{\\rtf1{\\*\\listtable{\\list{\\listlevel{\\leveltext;}}{\\listlevel}}}"
                                "{\\*\\listoverridetable{\\listoverride\\listid0\\ls1}}\\ls1{\\listtext x}y\\par}",
                                "{\\rtf1{\\fonttbl\\f99999999999999;\\f-3{\\f1}}\\f99999999999 x}",
                                "{\\rtf1\\ansicpg999999 \\'80\\'ff}",
                                "{\\rtf1\\ansicpg65001 \\'e2\\'82}",
                                "{\\rtf1 \\abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz123 x}"})
        inputs.push_back(numbers);

    // Many list definitions used by many paragraphs, and one long level text: linear work.
    QByteArray manyLists = "{\\rtf1{\\*\\listtable{\\list{\\listlevel{\\leveltext " + QByteArray(1 << 20, 'x')
        + ";}}\\listid1}}{\\*\\listoverridetable";
    for (int i = 0; i < 50000; ++i)
        manyLists += "{\\listoverride\\listid1\\ls" + QByteArray::number(i) + "}";
    manyLists += "}";
    for (int i = 0; i < 50000; ++i)
        manyLists += "\\ls49999{\\listtext x}{\\field{\\*\\fldinst HYPERLINK a}{\\fldrslt b}}\\par";
    inputs.push_back(manyLists + "}");

    // A fixed seed makes any failing random input repeat on every run.
    QRandomGenerator random(20240314);
    const QByteArray alphabet = "{}\\\\\\'*;0123456789abcdefghijklmnopqrstuvwxyz -\r\n\t\x80\xff\"";
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes = "{\\rtf1";
        const int length = random.bounded(1, 2000);
        for (int i = 0; i < length; ++i) {
            // Odd rounds use any byte; even rounds use RTF-heavy characters, so more of the input
            // parses as control words and groups.
            bytes += round % 2 ? char(random.bounded(256))
                               : alphabet[random.bounded(int(alphabet.size()))];
        }
        inputs.push_back(bytes);
    }

    for (const QByteArray& input : inputs) {
        const auto doc = RichText::readRtf(input);
        ASSERT_TRUE(doc) << input.left(80).toStdString();
        // Plain-text extraction and RTF writing run on every document read, so whatever the reader
        // builds must also survive the other paths.
        doc->toPlainText();
        RichText::rtf(*doc);
    }
    // Beyond the depth limit content is dropped, and reading goes on once back above it.
    const auto deep = RichText::readRtf("{\\rtf1 before" + QByteArray(100000, '{') + "deep"
                                        + QByteArray(100000, '}') + "after}");
    ASSERT_TRUE(deep);
    // The 100000-deep group is dropped entirely, while the text before it and after it is kept.
    EXPECT_EQ(blockTexts(*deep), QStringLiteral("beforeafter"));
    // A wide bound: it catches runaway or quadratic work on the large inputs above, not ordinary
    // slowness.
    EXPECT_LT(timer.elapsed(), 120000);
}

TEST(RichTextRtfReader, RefusesOversizedInput)
{
    QByteArray huge = "{\\rtf1 ";
    // 64 MiB of text plus the header: the reader refuses input of this size and returns nullptr
    // instead of parsing it.
    huge.append(QByteArray(64 * 1024 * 1024, 'a'));
    huge.append('}');
    EXPECT_EQ(RichText::readRtf(huge), nullptr);
}

TEST(RichTextRead, PrefersRtfThenHtmlAndIgnoresPlainText)
{
    struct Case
    {
        std::map<QString, QByteArray> formats;
        QString expected; // empty: no rich text
    };
    const QByteArray rtf = "{\\rtf1 \\b from rtf}";
    const QByteArray html = "<p><b>from html</b></p>";
    // Three RTF MIME names are accepted. RTF is preferred over HTML, and HTML over nothing. Plain
    // text alone, or with RTF that fails to parse, gives nullptr. RTF that fails to parse falls
    // back to HTML when HTML is present.
    const Case cases[] = {
        {{{QStringLiteral("text/plain"), "plain only"}}, QString()},
        {{}, QString()},
        {{{QStringLiteral("text/html"), html}, {QStringLiteral("text/plain"), "x"}}, QStringLiteral("from html")},
        {{{QStringLiteral("text/rtf"), rtf}, {QStringLiteral("text/html"), html}}, QStringLiteral("from rtf")},
        {{{QStringLiteral("application/rtf"), rtf}, {QStringLiteral("text/html"), html}}, QStringLiteral("from rtf")},
        {{{QStringLiteral("text/richtext"), rtf}}, QStringLiteral("from rtf")},
        {{{QStringLiteral("text/rtf"), "not rtf at all"}, {QStringLiteral("text/html"), html}}, QStringLiteral("from html")},
        {{{QStringLiteral("text/rtf"), "not rtf at all"}, {QStringLiteral("text/plain"), "x"}}, QString()},
    };
    for (const Case& c : cases) {
        QMimeData data;
        for (const auto& [type, bytes] : c.formats)
            data.setData(type, bytes);
        const auto doc = RichText::read(data);
        if (c.expected.isEmpty()) {
            EXPECT_EQ(doc, nullptr);
            continue;
        }
        ASSERT_TRUE(doc) << c.expected.toStdString();
        EXPECT_EQ(doc->toPlainText(), c.expected);
        // The bold check shows the document came from the rich format, not from plain text.
        EXPECT_EQ(formatOf(*doc, c.expected).fontWeight(), QFont::Bold);
    }
}

TEST(RichTextRead, HtmlInTheEncodingItDeclares)
{
    QMimeData utf16;
    // A little-endian byte order mark. The code units after it are copied in the machine's byte
    // order, and the reader must honour the mark instead of taking the bytes as UTF-8.
    QByteArray bytes("\xff\xfe", 2);
    const QString text = QStringLiteral("<b>naïve €</b>");
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    utf16.setData(QStringLiteral("text/html"), bytes);
    const auto fromUtf16 = RichText::read(utf16);
    ASSERT_TRUE(fromUtf16);
    EXPECT_EQ(fromUtf16->toPlainText(), QStringLiteral("naïve €"));

    QMimeData utf8;
    // UTF-8 declared by a meta tag: "naïve" must decode to its single accented character.
    utf8.setData(QStringLiteral("text/html"), QStringLiteral("<meta charset='utf-8'><i>naïve</i>").toUtf8());
    const auto fromUtf8 = RichText::read(utf8);
    ASSERT_TRUE(fromUtf8);
    EXPECT_EQ(fromUtf8->toPlainText(), QStringLiteral("naïve"));
}

TEST(RichTextRead, FromClipboardData)
{
    QMimeData plainOnly;
    plainOnly.setText(QStringLiteral("pasted"));
    // setText alone offers only text/plain, which read does not treat as rich text.
    EXPECT_EQ(RichText::read(plainOnly), nullptr);
    QMimeData data;
    data.setData(QStringLiteral("text/rtf"), "{\\rtf1 \\i pasted}");
    data.setText(QStringLiteral("pasted"));
    const auto doc = RichText::read(data);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(formatOf(*doc, QStringLiteral("pasted")).fontItalic());
}

TEST(RichTextHtml, ReadingLoadsNoResource)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString image = dir.filePath(QStringLiteral("pixel.png"));
    QImage pixel(4, 4, QImage::Format_RGB32);
    pixel.fill(Qt::green);
    ASSERT_TRUE(pixel.save(image));
    const QUrl imageUrl = QUrl::fromLocalFile(image);

    const QString html = QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"file:///etc/passwd\">"
                                        "<link rel=\"stylesheet\" href=\"http://127.0.0.1:9/x.css\"></head>"
                                        "<body><p>text<img src=\"file:///etc/passwd\"><img src=\"%1\">"
                                        "<img src=\"http://127.0.0.1:9/track.png\"></p>"
                                        "<table background=\"%1\"><tr><td>cell</td></tr></table></body></html>")
                             .arg(imageUrl.toString());

    int requests = 0;
    // Counts every resource request Qt routes to the default provider. The control block below
    // shows the HTML does trigger requests in a plain QTextDocument, so a zero count for readHtml
    // is meaningful.
    QTextDocument::setDefaultResourceProvider([&requests](const QUrl&) {
        ++requests;
        return QVariant();
    });
    struct ResetProvider
    {
        // Restores the global provider when the test ends, including an early return from a failed
        // ASSERT, so other tests do not share this lambda.
        ~ResetProvider() { QTextDocument::setDefaultResourceProvider(nullptr); }
    } resetProvider;
    // Control: a plain document reads the local image and asks the provider for the rest.
    {
        QTextDocument plain;
        plain.setHtml(html);
        // Forces a layout, which is when images get requested.
        plain.documentLayout()->documentSize();
        EXPECT_GT(requests, 0);
        EXPECT_TRUE(plain.resource(QTextDocument::ImageResource, imageUrl).isValid());
    }
    requests = 0;
    const auto doc = RichText::readHtml(html);
    ASSERT_TRUE(doc);
    doc->documentLayout()->documentSize();
    EXPECT_EQ(requests, 0);
    // Neither the local image, which a plain document would load, nor the style sheet link is
    // available from the document read.
    EXPECT_FALSE(doc->resource(QTextDocument::ImageResource, imageUrl).isValid());
    EXPECT_FALSE(doc->resource(QTextDocument::StyleSheetResource, QUrl(QStringLiteral("file:///etc/passwd"))).isValid());
    EXPECT_EQ(requests, 0);
    EXPECT_TRUE(doc->toPlainText().contains(QStringLiteral("text")));
    // No object replacement character remains, so the images were removed rather than kept as
    // empty placeholders.
    EXPECT_FALSE(doc->toPlainText().contains(QChar::ObjectReplacementCharacter));

    // Nor does a plain copy of what was read: the images are gone.
    std::unique_ptr<QTextDocument> copy(doc->clone());
    copy->documentLayout()->documentSize();
    EXPECT_EQ(requests, 0);
}

TEST(RichTextHtml, WritesHtmlWithoutColours)
{
    const auto doc = richDocument();
    // Adds a green block background on top of richDocument's character colours, so that
    // block-level colour is also tested.
    QTextCursor(doc.get()).setBlockFormat([] {
        QTextBlockFormat f;
        f.setBackground(QColor(Qt::green));
        return f;
    }());
    const QString html = RichText::html(*doc);
    EXPECT_FALSE(html.contains(QStringLiteral("color:"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("bgcolor"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<b>"))) << html.toStdString();
    // The "&" in the href is written as "&amp;" inside the attribute.
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"https://example.com/a?b=1&amp;c=2#top\"")));
    // The argument keeps its colours.
    EXPECT_EQ(formatOf(*doc, QStringLiteral("red bold")).foreground().color(), QColor(Qt::red));
    // The block background stays on the argument: html() must work on a copy or skip colours, not
    // strip them from the input.
    EXPECT_TRUE(doc->begin().blockFormat().hasProperty(QTextFormat::BackgroundBrush));

    const auto back = RichText::readHtml(html);
    EXPECT_EQ(formatOf(*back, QStringLiteral("red bold")).fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatOf(*back, QStringLiteral("marked")).fontItalic());
}

namespace {

// "level format | text" per paragraph; "-" for paragraphs outside any stored-marker list.
QStringList listLines(const QTextDocument& doc)
{
    // One line per paragraph, in the form "level pattern | text", or "- | text" without a stored
    // marker, so a whole document's list structure compares as one string list.
    QStringList lines;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QString format = markerFormat(block);
        lines.append((format.isEmpty() ? QStringLiteral("-")
                                       : QString::number(block.blockFormat().intProperty(RichText::listLevelProperty))
                                             + QLatin1Char(' ') + format)
                     + QStringLiteral(" | ") + block.text());
    }
    return lines;
}

} // namespace

TEST(RichTextLists, OldStyleNumberingWithoutListTableNumbersEveryItem)
{
    // Only the first item brings its marker; a \\ls that no list table describes leaves the
    // paragraphs to their \\pn description.
    const QByteArray legacy =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}}"
        "\\pard{\\pntext\\f0 1.\\tab}{\\*\\pn\\pnlvlbody\\pnstart1\\pndec\\ls3\\ilvl0\\pnhang{\\pntxta .}}"
        "\\ls3\\ilvl0\\fi-360\\li360 One\\par Two\\par Three\\par"
        "\\pard{\\*\\pn\\pnlvlbody\\pnstart4\\pnlcltr\\ls7\\ilvl0{\\pntxta )}}\\ls7\\ilvl0 Four\\par Five\\par"
        "\\pard after}";
    const auto doc = RichText::readRtf(legacy);
    ASSERT_TRUE(doc);
    const QStringList expected{QStringLiteral("0 {decimal}. | \t1.\tOne"), QStringLiteral("0 {decimal}. | \t2.\tTwo"),
                               QStringLiteral("0 {decimal}. | \t3.\tThree")};
    // Items two and three are numbered by the reader, continuing from the first: "\t2.\t" and
    // "\t3.\t".
    EXPECT_EQ(listLines(*doc).mid(0, 3), expected);
    // Without any marker text the old-style list is one of Qt's, of the style it names.
    const std::vector<QTextBlock> all = blocks(*doc);
    ASSERT_GE(all.size(), 5u);
    ASSERT_TRUE(all[3].textList());
    // \pnlcltr gives lower-case letters, and both paragraphs share one Qt list.
    EXPECT_EQ(all[3].textList()->format().style(), QTextListFormat::ListLowerAlpha);
    EXPECT_EQ(all[4].textList(), all[3].textList());
}

TEST(RichTextLists, MarkersMadeFromTheListKeepNoControlCharacters)
{
    // The second item's marker is left to the list, as LibreOffice writes it, and made from the
    // level's marker format, which has a control character: it goes, as it does from markers
    // that come as text, so the text writes back.
    const QByteArray rtf =
        "{\\rtf1\\ansi{\\*\\listtable{\\list{\\listlevel\\levelnfc0{\\*\\levelmarker \\'01\\{decimal\\}.}"
        "{\\leveltext\\'02\\'00.;}}\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"
        "\\pard\\ls1{\\listtext 1.\\tab}one\\par\\pard\\ls1{\\listtext\\tab}two}";
    const auto doc = RichText::readRtf(rtf);
    ASSERT_TRUE(doc);
    const QString second = doc->lastBlock().text();
    EXPECT_EQ(second, u"\t2.\ttwo"_s);
    // The text survives a write and read cycle unchanged.
    EXPECT_EQ(RichText::readRtf(*RichText::rtf(*doc))->toPlainText(), doc->toPlainText());
}

TEST(RichTextLists, NestingAndNumbersSurviveRtfBothWays)
{
    // As Word and LibreOffice write "1. a / • aa / • ab / 2. b / 3. c": one list, two levels.
    const QByteArray word =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}"
        "{\\*\\listtable{\\list\\listtemplateid1"
        "{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}"
        "{\\listlevel\\levelnfc23\\levelstartat1{\\leveltext\\'01\\u-3913 ?;}{\\levelnumbers;}\\f1\\fi-360\\li1440}"
        "\\listid5}}{\\*\\listoverridetable{\\listoverride\\listid5\\listoverridecount0\\ls1}}"
        "\\pard{\\listtext 1.\\tab}\\ls1\\ilvl0 a\\par"
        "\\pard{\\listtext\\f1 \\'b7\\tab}\\ls1\\ilvl1 aa\\par"
        "\\pard{\\listtext\\f1 \\'b7\\tab}\\ls1\\ilvl1 ab\\par"
        "\\pard{\\listtext 2.\\tab}\\ls1\\ilvl0 b\\par"
        "\\pard{\\listtext 3.\\tab}\\ls1\\ilvl0 c\\par\\pard after}";
    const auto doc = RichText::readRtf(word);
    ASSERT_TRUE(doc);
    const QStringList expected{QStringLiteral("0 {decimal}. | \t1.\ta"), QStringLiteral("1 {disc} | \t•\taa"),
                               QStringLiteral("1 {disc} | \t•\tab"), QStringLiteral("0 {decimal}. | \t2.\tb"),
                               QStringLiteral("0 {decimal}. | \t3.\tc"), QStringLiteral("- | after")};
    EXPECT_EQ(listLines(*doc), expected);
    // Without indents of their own, the markers are laid out as the editor's.
    const QList<QTextOption::Tab> editorTabs{QTextOption::Tab(8, QTextOption::LeftTab),
                                             QTextOption::Tab(28, QTextOption::LeftTab)};
    // The paragraphs have no \li or \fi of their own, so the first list paragraph gets the
    // editor's 8 and 28 pt stops. "after" is not in a list and gets no tab stops.
    EXPECT_EQ(doc->begin().blockFormat().tabPositions(), editorTabs);
    EXPECT_TRUE(doc->lastBlock().blockFormat().tabPositions().isEmpty()) << "a plain paragraph gets none";

    // Written back with a level per nesting, so other programs number 1, 2, 3: the items after
    // the nested ones go on in a list that starts at 2, as pandoc starts a level again there.
    const QByteArray rtf = *RichText::rtf(*doc);
    // Two overrides are written. \ls1 holds "a" at level 0 and "aa" and "ab" at level 1; \ls2
    // holds "b" and "c" at level 0. That accounts for the counts 1, 2 and 2 checked below.
    EXPECT_EQ(rtf.count("\\listoverride\\listid"), 2) << rtf.toStdString();
    EXPECT_EQ(rtf.count("\\ls1\\ilvl1"), 2);
    EXPECT_EQ(rtf.count("\\ls1\\ilvl0"), 1);
    EXPECT_EQ(rtf.count("\\ls2\\ilvl0"), 2);
    // \ls2 starts at 2, so readers that number by the list table show "2." and "3." for b and c.
    EXPECT_TRUE(rtf.contains("\\levelstartat2"));
    EXPECT_TRUE(rtf.contains("{\\listlevel\\levelnfc0\\levelnfcn0\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat1"));
    EXPECT_TRUE(rtf.contains("{\\listlevel\\levelnfc23\\levelnfcn23\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat1"));
    // The number is also written as \listtext, between tabs as in the paragraph text.
    EXPECT_TRUE(rtf.contains("{\\listtext\\tab 2.\\tab }")) << "the fallback for readers without lists";
    // Reading the written RTF gives the same list lines as the first reading.
    EXPECT_EQ(listLines(*RichText::readRtf(rtf)), expected);

    // A list that starts at 4 says so.
    const QByteArray later = *RichText::rtf(*RichText::readRtf(
        "{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc0\\levelstartat4{\\leveltext\\'02\\'00.;}}\\listid1}}"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}{\\listtext 4.\\tab}\\ls1 four}"));
    // A list whose first item is 4 writes \levelstartat4, so other readers do not restart at 1.
    EXPECT_TRUE(later.contains("\\levelstartat4")) << later.toStdString();
}

TEST(RichTextLists, ListsWithoutMarkerTextKeepTheirMarkers)
{
    // LibreOffice leaves the marker text empty for some lists: the list table says what it is.
    const auto doc = RichText::readRtf(
        "{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc4\\levelstartat2{\\leveltext\\'02\\'00);}}"
        "{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}}\\listid1}"
        "{\\list{\\listlevel\\levelnfc255{\\leveltext\\'00;}}\\listid2}}"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}{\\listoverride\\listid2\\ls2}}"
        "{\\listtext\\tab}\\ls1 one\\par{\\listtext\\tab}\\ls1\\ilvl1 inner\\par{\\listtext\\tab}\\ls1\\ilvl0 two\\par"
        "\\pard{\\listtext\\tab}\\ls2 heading without a number}");
    ASSERT_TRUE(doc);
    EXPECT_EQ(listLines(*doc),
              (QStringList{QStringLiteral("0 {lower-alpha}) | \tb)\tone"), QStringLiteral("1 {disc} | \t•\tinner"),
                           QStringLiteral("0 {lower-alpha}) | \tc)\ttwo"), QStringLiteral("- | heading without a number")}));

    // What we write for a list paragraph whose marker the person deleted reads back the same.
    QTextDocument edited;
    // Both cursors start at position 0. The stored list format with no marker text stands for a
    // list paragraph whose marker was deleted.
    QTextCursor(&edited).setBlockFormat(editorListFormat(QStringLiteral("{decimal}.")));
    QTextCursor(&edited).insertText(QStringLiteral("no marker"));
    const QByteArray rtf = *RichText::rtf(edited);
    // An empty \listtext group tells the reader the marker was deliberately empty. The paragraph
    // reads back with its pattern and level but no marker text.
    EXPECT_TRUE(rtf.contains("{\\listtext}")) << rtf.toStdString();
    EXPECT_EQ(listLines(*RichText::readRtf(rtf)), QStringList{QStringLiteral("0 {decimal}. | no marker")});
}

TEST(RichTextHtml, NestedListsAndStartNumbersBecomeStoredMarkers)
{
    // start="3" numbers from 3, and "b" continues as 4 after the nested items. The nested ul is
    // level 1, the ol of type i inside it is level 2 in lower-roman, and the separate ul after the
    // list starts again at level 0.
    const auto doc = RichText::readHtml(QStringLiteral(
        "<p>Intro</p><ol start=\"3\"><li>a<ul><li>aa</li><li>ab<ol type=\"i\"><li>deep</li></ol></li></ul></li>"
        "<li>b</li></ol><ul><li>x</li></ul>"));
    ASSERT_TRUE(doc);
    EXPECT_EQ(listLines(*doc),
              (QStringList{QStringLiteral("- | Intro"), QStringLiteral("0 {decimal}. | \t3.\ta"),
                           QStringLiteral("1 {disc} | \t•\taa"), QStringLiteral("1 {disc} | \t•\tab"),
                           QStringLiteral("2 {lower-roman}. | \ti.\tdeep"), QStringLiteral("0 {decimal}. | \t4.\tb"),
                           QStringLiteral("0 {disc} | \t•\tx")}));
    // HTML lists become stored markers, so no paragraph may keep a Qt list.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        EXPECT_EQ(block.textList(), nullptr) << "Qt would draw a second marker";
    // And they keep all that through the stored RTF.
    EXPECT_EQ(listLines(*RichText::readRtf(*RichText::rtf(*doc))), listLines(*doc));
}

namespace {

// A list paragraph as Word puts it on the clipboard: the level in the style, the marker as text
// in a section only Word's own readers skip.
QString wordItem(const char* list, const char* marker, const char* text, bool commentForm = false)
{
    // Builds a list paragraph the way the HTML source writes them: mso-list in the style names the
    // list, level and override; the marker sits inside a supportLists conditional section, in the
    // marker-only comment form or the section form.
    const QString open = commentForm ? QStringLiteral("<!--[if !supportLists]-->") : QStringLiteral("<![if !supportLists]>");
    const QString close = commentForm ? QStringLiteral("<!--[endif]-->") : QStringLiteral("<![endif]>");
    return QStringLiteral("<p class=MsoListParagraphCxSpMiddle style='margin-left:.5in;mso-add-space:\nauto;"
                          "text-indent:-.25in;mso-list:%1'>%2<span style='font-family:Symbol'><span "
                          "style='mso-list:Ignore'>%3<span style='font:7.0pt \"Times New Roman\"'>&nbsp;&nbsp;&nbsp; "
                          "</span></span></span>%4<span lang=EN-US>%5<o:p></o:p></span></p>\n")
        .arg(QLatin1String(list), open, QString::fromUtf8(marker), close, QString::fromUtf8(text));
}

} // namespace

TEST(RichTextHtml, WordListParagraphsBecomeListsWithTheirLevelsAndNumbers)
{
    const QString intro = QStringLiteral("<p class=MsoNormal>Intro</p>\n");
    const struct
    {
        const char* name;
        QString html;
        QStringList lines;
    } cases[] = {
        {"nested bullets and numbers",
         intro + wordItem("l0 level1 lfo1", "1.", "a") + wordItem("l1 level2 lfo2", "·", "aa")
             + wordItem("l1 level2 lfo2", "·", "ab") + wordItem("l2 level3 lfo2", "§", "deep")
             + wordItem("l0 level1 lfo1", "2.", "b") + wordItem("l0 level1 lfo1", "3.", "c"),
         {QStringLiteral("- | Intro"), QStringLiteral("0 {decimal}. | \t1.\ta"), QStringLiteral("1 {disc} | \t•\taa"),
          QStringLiteral("1 {disc} | \t•\tab"), QStringLiteral("2 {square} | \t▪\tdeep"),
          QStringLiteral("0 {decimal}. | \t2.\tb"), QStringLiteral("0 {decimal}. | \t3.\tc")}},
        {"numbering continues after a plain paragraph, from the marker shown",
         wordItem("l0 level1 lfo1", "4)", "four") + intro + wordItem("l0 level1 lfo1", "5)", "five"),
         {QStringLiteral("0 {decimal}) | \t4)\tfour"), QStringLiteral("- | Intro"),
          QStringLiteral("0 {decimal}) | \t5)\tfive")}},
        {"letters and Roman numbers, told apart by the list they continue",
         wordItem("l0 level1 lfo1", "h.", "eighth") + wordItem("l0 level1 lfo1", "i.", "ninth")
             + wordItem("l3 level2 lfo4", "i.", "one") + wordItem("l3 level2 lfo4", "ii.", "two")
             + wordItem("l0 level1 lfo1", "(C)", "third"),
         {QStringLiteral("0 {lower-alpha}. | \th.\teighth"), QStringLiteral("0 {lower-alpha}. | \ti.\tninth"),
          QStringLiteral("1 {lower-roman}. | \ti.\tone"), QStringLiteral("1 {lower-roman}. | \tii.\ttwo"),
          QStringLiteral("0 ({upper-alpha}) | \t(C)\tthird")}},
        {"Outlook's comment form and a circle bullet",
         wordItem("l0 level1 lfo1", "o", "round", true) + wordItem("l0 level1 lfo1", "o", "again", true),
         {QStringLiteral("0 {circle} | \t◦\tround"), QStringLiteral("0 {circle} | \t◦\tagain")}},
        {"no marker section: the paragraph stays as it was",
         QStringLiteral("<p style='mso-list:l0 level1 lfo1'>plain</p>"), {QStringLiteral("- | plain")}},
        {"a marker that is no number stays text",
         wordItem("l0 level1 lfo1", "Ab.", "odd"), {QStringLiteral("- | Ab.    odd")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto doc = RichText::readHtml(c.html);
        ASSERT_TRUE(doc);
        QStringList lines = listLines(*doc);
        // Space after the last paragraph is Qt's, not the list's.
        for (QString& line : lines)
            line = line.replace(QChar::Nbsp, u' ').trimmed();
        EXPECT_EQ(lines, c.lines);
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
            EXPECT_EQ(block.textList(), nullptr) << "Qt would draw a second marker";
        // Each case's list lines survive an RTF write and read cycle.
        EXPECT_EQ(listLines(*RichText::readRtf(*RichText::rtf(*doc))), listLines(*doc));
    }
}

TEST(RichTextHtml, TableRowsBecomeLinesWithTabsBetweenCells)
{
    const auto doc = RichText::readHtml(QStringLiteral(
        "<p>before</p><table><tr><th>Name</th><th>Value</th></tr><tr><td><b>one</b></td><td>1</td></tr>"
        "<tr><td>nested <table><tr><td>x</td><td>y</td></tr></table></td><td>2</td></tr></table><p>after</p>"));
    ASSERT_TRUE(doc);
    // Tables are flattened into plain paragraphs, so no table frame remains under the root frame.
    EXPECT_TRUE(doc->rootFrame()->childFrames().isEmpty());
    const QString text = blockTexts(*doc);
    EXPECT_TRUE(text.startsWith(QStringLiteral("before\nName\tValue\none\t1\n"))) << text.toStdString();
    // The nested table's cells appear once, as a tab-separated line, and are not repeated in the
    // outer cell's text.
    EXPECT_EQ(text.count(QLatin1Char('x')), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("x\ty"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("after"))) << text.toStdString();
    // Character formatting inside cells is kept.
    EXPECT_EQ(formatOf(*doc, QStringLiteral("one")).fontWeight(), QFont::Bold);
}

TEST(RichTextLists, NumbersStartingAgainEveryItemKeepTheListTableBounded)
{
    // Every item numbered 1, one after the other: each would start a list of its own.
    QByteArray rtf = "{\\rtf1\\ansi{\\*\\listtable{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}}\\listid1}}"
                     "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}";
    for (int i = 0; i < 5000; ++i)
        rtf += "\\pard\\ls1{\\listtext 1.\\tab}item\\par";
    rtf += "}";
    auto doc = RichText::readRtf(rtf);
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->begin().text(), u"\t1.\titem"_s);
    ASSERT_EQ(doc->lastBlock().previous().text(), u"\t1.\titem"_s);
    const QByteArray written = *RichText::rtf(*doc);
    // The writer caps the lists it writes instead of emitting 5000 overrides, yet the text still
    // reads back unchanged.
    EXPECT_LE(written.count("\\listoverride\\listid"), 1000);
    EXPECT_EQ(RichText::readRtf(written)->toPlainText(), doc->toPlainText());
}
