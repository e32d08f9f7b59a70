/*
 * Tests the HTML writer. Each test builds a QTextDocument in code or reads one from the RTF and
 * HTML corpus, writes it with RichText::html, and compares the text between the body tags with an
 * exact string. Most tests then read the HTML back with RichText::readHtml and check that formats,
 * list levels and numbers survive. List documents come from htmltest::listDocument, which stores
 * each marker as text between two tabs; htmltest::listLines compares their structure before and
 * after. Two tests check that RichText::detail::htmlFromOwnRtf matches, character for character,
 * the HTML of the document read from the same RTF, and that it gives a result for most inputs.
 */
#include <memory>
#include <vector>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

#include "richtext/html_import.h"
#include "richtext/html_writer.h"
#include "richtext/rich_text.h"
#include "richtext/rich_text_lists.h"
#include "html_test_documents.h"

using namespace Qt::StringLiterals;
using htmltest::Item;

namespace {

// The HTML between <body …> and </body>.
QString bodyOf(const QString& html)
{
    // The search looks for the tag name without its closing '>', so a <body> that carries
    // attributes is still found; the body text starts one past the next '>', which closes that
    // tag.
    const qsizetype open = html.indexOf(u"<body");
    const qsizetype start = html.indexOf(u'>', open) + 1;
    // The slice runs from that start to the first "</body>", and trimming drops the line breaks
    // around it, so expected strings can begin with the first tag: "<body a=b>\n<p>x</p>\n</body>"
    // gives "<p>x</p>".
    return html.sliced(start, html.indexOf(u"</body>") - start).trimmed();
}

// Gives the character format of the first occurrence of word in the document's plain text, read at
// its first character.
QTextCharFormat formatAt(const QTextDocument& doc, const QString& word)
{
    const int at = doc.toPlainText().indexOf(word);
    EXPECT_GE(at, 0) << qPrintable(word);
    // QTextCursor takes a non-const document; this cursor only moves and reads.
    QTextCursor cursor(const_cast<QTextDocument*>(&doc));
    // QTextCursor::charFormat reports the character before the position, so at + 1 reads the
    // word's first character and not the one before it.
    cursor.setPosition(at + 1);
    return cursor.charFormat();
}

} // namespace

// Every run keeps its look through the HTML as Qt reads it back, written as plain tags.
TEST(HtmlWriter, InlineFormattingBecomesTagsThatReadBack)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    // Every run starts from the same Helvetica 12 pt base and changes only what set changes, so
    // any extra markup around a run can come only from that one change.
    const auto add = [&](const QString& text, const std::function<void(QTextCharFormat&)>& set) {
        QTextCharFormat format;
        format.setFontFamilies({u"Helvetica"_s});
        format.setFontPointSize(12);
        set(format);
        cursor.insertText(text, format);
    };
    // Angle brackets and the ampersand in text must come out as entities, while the double quote
    // stays literal in text; in the link's href it becomes &quot;.
    add(u"plain <a&b> \"q\" "_s, [](QTextCharFormat&) {});
    add(u"bold "_s, [](QTextCharFormat& f) { f.setFontWeight(QFont::Bold); });
    add(u"italic "_s, [](QTextCharFormat& f) { f.setFontItalic(true); });
    add(u"under "_s, [](QTextCharFormat& f) { f.setFontUnderline(true); });
    add(u"struck "_s, [](QTextCharFormat& f) { f.setFontStrikeOut(true); });
    // "up" has no trailing space, so the expected body puts </sup> and <sub> side by side.
    add(u"up"_s, [](QTextCharFormat& f) { f.setVerticalAlignment(QTextCharFormat::AlignSuperScript); });
    add(u"down "_s, [](QTextCharFormat& f) { f.setVerticalAlignment(QTextCharFormat::AlignSubScript); });
    add(u"mono "_s, [](QTextCharFormat& f) { f.setFontFamilies({u"Courier"_s}); });
    add(u"large "_s, [](QTextCharFormat& f) { f.setFontPointSize(20); });
    // The link is bold and red: the expected markup nests <b> inside <a>, and the red is not
    // written at all.
    add(u"boldlink"_s, [](QTextCharFormat& f) {
        f.setAnchor(true);
        f.setAnchorHref(u"https://example.com/?a=1&b=\"2\""_s);
        f.setFontWeight(QFont::Bold);
        f.setForeground(Qt::red);
    });
    add(u" red"_s, [](QTextCharFormat& f) { f.setForeground(Qt::red); f.setBackground(Qt::yellow); });

    const QString html = RichText::html(doc);
    const QString body = bodyOf(html);
    // Only the Courier run and the 20 pt run get a style span, because only they differ from the
    // shared base; the other runs get bare tags.
    EXPECT_TRUE(body.startsWith(u"<p>plain &lt;a&amp;b&gt; \"q\" <b>bold </b><i>italic </i><u>under </u><s>struck </s>"
                                u"<sup>up</sup><sub>down </sub><span style=\"font-family:'Courier'\">mono </span>"
                                u"<span style=\"font-size:20pt\">large </span>"
                                u"<a href=\"https://example.com/?a=1&amp;b=&quot;2&quot;\"><b>boldlink</b></a> red</p>"_s))
        << qPrintable(body);
    // The base font appears in the HTML as a family-then-size declaration outside the per-run
    // markup.
    EXPECT_TRUE(html.contains(u"font-family:'Helvetica';font-size:12pt"_s)) << qPrintable(html);
    // Neither the red foreground nor the yellow background is written: the text "color" is absent,
    // which also rules out background-color.
    EXPECT_FALSE(html.contains(u"color"_s));

    // Reading back checks the other direction: each trait must survive Qt's HTML parsing, not just
    // appear in the markup.
    const std::unique_ptr<QTextDocument> back = RichText::readHtml(html);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toPlainText(), doc.toPlainText());
    EXPECT_EQ(formatAt(*back, u"bold"_s).fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatAt(*back, u"italic"_s).fontItalic());
    EXPECT_TRUE(formatAt(*back, u"under"_s).fontUnderline());
    EXPECT_TRUE(formatAt(*back, u"struck"_s).fontStrikeOut());
    EXPECT_EQ(formatAt(*back, u"up"_s).verticalAlignment(), QTextCharFormat::AlignSuperScript);
    EXPECT_EQ(formatAt(*back, u"down"_s).verticalAlignment(), QTextCharFormat::AlignSubScript);
    EXPECT_EQ(formatAt(*back, u"mono"_s).fontFamilies().toStringList(), QStringList{u"Courier"_s});
    EXPECT_EQ(formatAt(*back, u"large"_s).fontPointSize(), 20);
    EXPECT_EQ(formatAt(*back, u"boldlink"_s).anchorHref(), u"https://example.com/?a=1&b=\"2\""_s);
    EXPECT_EQ(formatAt(*back, u"boldlink"_s).fontWeight(), QFont::Bold);
    // The first run must not pick up italic from a later run.
    EXPECT_FALSE(formatAt(*back, u"plain"_s).fontItalic());
}

// Paragraph structure: headings, alignment, empty paragraphs and line breaks keep their place;
// characters that are no text (object marks, controls) do not go out.
TEST(HtmlWriter, ParagraphsHeadingsAndBreaks)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextBlockFormat heading;
    heading.setHeadingLevel(2);
    cursor.setBlockFormat(heading);
    cursor.insertText(u"Title"_s);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.insertBlock(centred);
    cursor.insertText(u"one"_s + QChar::LineSeparator + u"two\u0001"_s + QChar::ObjectReplacementCharacter);
    cursor.insertBlock(QTextBlockFormat());
    // The two insertions leave an empty paragraph between them; it goes out as <p><br></p> and
    // reads back as a block of its own, which gives four blocks in all.
    cursor.insertBlock(QTextBlockFormat());
    // A tab stays a literal tab character in the HTML.
    cursor.insertText(u"last\ttab"_s);

    EXPECT_EQ(bodyOf(RichText::html(doc)),
              u"<h2>Title</h2>\n<p style=\"text-align:center\">one<br>two</p>\n<p><br></p>\n<p>last\ttab</p>"_s);
    const std::unique_ptr<QTextDocument> back = RichText::readHtml(RichText::html(doc));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->blockCount(), 4);
    EXPECT_EQ(back->begin().blockFormat().headingLevel(), 2);
    // Masking to the horizontal bits ignores any vertical flags in the alignment that is read
    // back.
    EXPECT_EQ(back->begin().next().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // The <br> reads back as U+2028, and the dropped characters stay gone.
    EXPECT_EQ(back->begin().next().text(), u"one\u2028two"_s);
    EXPECT_EQ(back->lastBlock().text(), u"last\ttab"_s);
}

// The editor's lists (markers stored as text) go out as nested HTML lists with their numbers:
// the marker text goes, a list starting past 1 says so, a change of kind or a restart of the
// numbering starts a new list, and Qt reads the levels and numbers back as they were.
TEST(HtmlWriter, StoredMarkerListsBecomeNestedHtmlLists)
{
    // A case pairs the items with the exact body they must produce; the name is shown by
    // SCOPED_TRACE when a case fails.
    struct Case
    {
        const char* name;
        std::vector<Item> items;
        QString body;
    };
    const QString decimal = RichTextLists::decimalFormat;
    const QString disc = RichTextLists::discFormat;
    // A marker format is a template: the braced word names the numbering, and the text around it
    // is kept. The roman case below shows its '(' and ')' going out as -qt-list-number-prefix and
    // -qt-list-number-suffix.
    const QString alpha = u"{lower-alpha}."_s;
    const QString roman = u"({upper-roman})"_s;
    // First case, traced: items at level 1 sit inside the <li> of the level-0 item before them, so
    // "sub a" and "sub b" nest in "three", and "dot" nests in "four". The first number, 3, becomes
    // start="3". In the skipped-level case, level 2 is written inside "top" as one list with
    // -qt-list-indent:3, not as an empty level-1 list in between.
    const std::vector<Case> cases = {
        {"numbered from 3 with nested letters and bullets",
         {{decimal, 0, 3, u"three"_s}, {alpha, 1, 1, u"sub a"_s}, {alpha, 1, 2, u"sub b"_s},
          {decimal, 0, 4, u"four"_s}, {disc, 1, 1, u"dot"_s}},
         u"<ol start=\"3\">\n<li>three<ol type=\"a\">\n<li>sub a</li>\n<li>sub b</li>\n</ol></li>\n"
         u"<li>four<ul>\n<li>dot</li>\n</ul></li>\n</ol>"_s},
        {"a numbered list between bullets stays apart",
         {{disc, 0, 1, u"a"_s}, {decimal, 0, 1, u"aa"_s}, {decimal, 0, 2, u"ab"_s}, {disc, 0, 1, u"b"_s}},
         u"<ul>\n<li>a</li>\n</ul>\n<ol>\n<li>aa</li>\n<li>ab</li>\n</ol>\n<ul>\n<li>b</li>\n</ul>"_s},
        {"numbering that starts again is a new list",
         {{decimal, 0, 1, u"x"_s}, {decimal, 0, 2, u"y"_s}, {decimal, 0, 1, u"z"_s}},
         u"<ol>\n<li>x</li>\n<li>y</li>\n</ol>\n<ol>\n<li>z</li>\n</ol>"_s},
        {"a level skipped and Qt's own prefix",
         {{disc, 0, 1, u"top"_s}, {roman, 2, 2, u"deep"_s}, {disc, 0, 1, u"back"_s}},
         u"<ul>\n<li>top<ol start=\"2\" type=\"I\" style=\"-qt-list-number-prefix:'(';-qt-list-number-suffix:')';"
         u"-qt-list-indent:3\">\n<li>deep</li>\n</ol></li>\n<li>back</li>\n</ul>"_s},
        {"a paragraph between items ends the lists; the next one goes on from its number",
         {{decimal, 0, 1, u"one"_s}, {QString(), 0, 0, u"between"_s}, {decimal, 0, 2, u"two"_s}},
         u"<ol>\n<li>one</li>\n</ol>\n<p>between</p>\n<ol start=\"2\">\n<li>two</li>\n</ol>"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // listDocument puts each marker's text between tabs ahead of the item text, as the editor
        // stores it.
        const std::unique_ptr<QTextDocument> doc = htmltest::listDocument(c.items);
        const QString html = RichText::html(*doc);
        EXPECT_EQ(bodyOf(html), c.body);
        const std::unique_ptr<QTextDocument> back = RichText::readHtml(html);
        ASSERT_TRUE(back);
        // The read-back document must give the same level, marker format and text for each
        // paragraph, so Qt's reading of the HTML recovers the numbers and kinds that were written.
        EXPECT_EQ(htmltest::listLines(*back), htmltest::listLines(*doc));
    }
}

// Lists Qt draws itself (read from other programs' RTF) are numbered by their place in the list.
TEST(HtmlWriter, QtListsAreWrittenAsHtmlLists)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    cursor.insertText(u"intro"_s);
    cursor.insertBlock();
    QTextListFormat outer;
    outer.setStyle(QTextListFormat::ListDecimal);
    // This is a list that Qt numbers itself, with no marker text in the blocks, so "first" and
    // "second" are numbered by their place in the list.
    QTextList* list = cursor.createList(outer);
    cursor.insertText(u"first"_s);
    cursor.insertBlock();
    QTextListFormat inner;
    inner.setStyle(QTextListFormat::ListCircle);
    inner.setIndent(2);
    // The circle list's higher indent makes it nest inside the <li> of "first"; it is written as
    // <ul> with an explicit list-style-type.
    cursor.createList(inner);
    cursor.insertText(u"inner"_s);
    cursor.insertBlock();
    // Adding the new block back to the outer list closes the inner list and makes "second" the
    // outer list's next item.
    list->add(cursor.block());
    cursor.insertText(u"second"_s);
    EXPECT_EQ(bodyOf(RichText::html(doc)),
              u"<p>intro</p>\n<ol>\n<li>first<ul style=\"list-style-type:circle\">\n<li>inner</li>\n</ul></li>\n"
              u"<li>second</li>\n</ol>"_s);
}

TEST(HtmlWriter, TablesKeepRowsAndCells)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    cursor.insertText(u"before"_s);
    // The table goes in after "before". The trailing <p><br></p> in the expected body is the empty
    // block that follows the table.
    QTextTable* table = cursor.insertTable(2, 2);
    // "a<" checks escaping inside a cell; each cell's content is written as its own paragraph.
    table->cellAt(0, 0).firstCursorPosition().insertText(u"a<"_s);
    table->cellAt(0, 1).firstCursorPosition().insertText(u"b"_s);
    table->cellAt(1, 0).firstCursorPosition().insertText(u"c"_s);
    // Merging row 1's two cells leaves one <td colspan="2"> and no second cell in that row.
    table->mergeCells(1, 0, 1, 2);
    const QString body = bodyOf(RichText::html(doc));
    EXPECT_EQ(body, u"<p>before</p>\n<table>\n<tr><td><p>a&lt;</p>\n</td><td><p>b</p>\n</td></tr>\n"
                    u"<tr><td colspan=\"2\"><p>c</p>\n</td></tr>\n</table>\n<p><br></p>"_s);
}

// A long document stays about the size of its RTF: no styles repeated per paragraph.
TEST(HtmlWriter, LongDocumentsStaySmall)
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Helvetica;}}\n";
    // 2000 paragraphs, each with a bold number, an italic word holding an RTF byte escape, and
    // plain text: a few dozen bytes of RTF apiece.
    for (int i = 0; i < 2000; ++i)
        rtf += "\\pard{\\b No " + QByteArray::number(i) + "} {\\i caf\\'e9} text\\par\n";
    rtf += "}";
    const std::unique_ptr<QTextDocument> doc = RichText::readRtf(rtf);
    ASSERT_TRUE(doc);
    const QByteArray html = RichText::html(*doc).toUtf8();
    // The limit is three halves of the RTF size, in integer arithmetic. The first 600 bytes of
    // HTML are printed on failure to show what repeats.
    EXPECT_LT(html.size(), rtf.size() * 3 / 2) << html.left(600).toStdString();
}

// A copy's HTML is made straight from the stored RTF where it is this program's own: it must be
// the HTML of the document read from that RTF, character for character. Checked over documents
// of other programs as Tovra stores them, and over the editor's lists and formats.
TEST(HtmlWriter, OwnRtfGivesTheHtmlOfItsDocument)
{
    // Each source pairs a name with RTF bytes. All but the last come from RichText::rtf, so they
    // are this program's own RTF.
    std::vector<std::pair<QString, QByteArray>> sources;
    const QDir corpus(QStringLiteral(TOVRA_RICH_TEXT_FIXTURES "/corpus/rtf"));
    for (const QString& name : corpus.entryList({u"*.rtf"_s}, QDir::Files, QDir::Name)) {
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const std::unique_ptr<QTextDocument> doc = RichText::readRtf(file.readAll());
        ASSERT_TRUE(doc) << qPrintable(name);
        // Corpus RTF is read and written again, so the bytes under test are this program's RTF of
        // that document and not the other program's.
        sources.emplace_back(name, *RichText::rtf(*doc));
    }
    const QDir html(QStringLiteral(TOVRA_RICH_TEXT_FIXTURES "/corpus/html"));
    for (const QString& name : html.entryList({u"*.html"_s}, QDir::Files, QDir::Name)) {
        QFile file(html.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // HTML files are taken as UTF-8 here and go through the same RTF writing.
        const std::unique_ptr<QTextDocument> doc = RichText::readHtml(QString::fromUtf8(file.readAll()));
        ASSERT_TRUE(doc) << qPrintable(name);
        sources.emplace_back(name, *RichText::rtf(*doc));
    }
    const QString decimal = RichTextLists::decimalFormat;
    // Lists three levels deep, a plain paragraph between two numbers, and a roman list starting at
    // 9.
    sources.emplace_back(u"editor lists"_s, *RichText::rtf(*htmltest::listDocument({
        {decimal, 0, 3, u"three"_s}, {u"{lower-alpha}."_s, 1, 1, u"a"_s}, {RichTextLists::discFormat, 2, 1, u"dot"_s},
        {QString(), 0, 0, u"plain"_s}, {decimal, 0, 4, u"four"_s}, {u"({upper-roman})"_s, 0, 9, u"nine"_s}})));
    {
        QTextDocument doc;
        QTextCursor cursor(&doc);
        QTextCharFormat format;
        format.setFontFamilies({u"DejaVu Sans"_s});
        format.setFontPointSize(11);
        // Accented, typographic, CJK, emoji and HTML-special characters test the character
        // encoding on both paths.
        cursor.insertText(u"plain café – “quoted” 日本 😀 <&> "_s, format);
        QTextCharFormat link = format;
        link.setAnchor(true);
        link.setAnchorHref(u"https://example.com/?a=1&b=2#x"_s);
        link.setFontWeight(QFont::Bold);
        cursor.insertText(u"link"_s, link);
        QTextCharFormat up = format;
        up.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        cursor.insertText(u"2"_s, up);
        QTextBlockFormat centred;
        centred.setAlignment(Qt::AlignHCenter);
        centred.setTopMargin(6);
        cursor.insertBlock(centred);
        QTextCharFormat mono = format;
        mono.setFontFamilies({u"Courier"_s});
        mono.setFontPointSize(9);
        mono.setFontStrikeOut(true);
        // One run combines a tab, a line separator, a smaller size, another family and strikeout.
        cursor.insertText(u"mono\tstruck"_s + QChar::LineSeparator + u"next"_s, mono);
        cursor.insertBlock(QTextBlockFormat());
        cursor.insertBlock(QTextBlockFormat());
        cursor.insertText(u"after empty"_s, format);
        sources.emplace_back(u"formats"_s, *RichText::rtf(doc));
    }
    // Not written by this program, but in its words: short paragraphs in groups.
    sources.emplace_back(u"groups"_s, QByteArray("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fnil Helvetica;}}\n"
                                                 "\\pard{\\b No 1} {\\i caf\\'e9} text\\par\n\\pard{\\b No 2} text\\par\n}"));
    // Counts the sources whose HTML htmlFromOwnRtf produced.
    int direct = 0;
    for (const auto& [name, rtf] : sources) {
        SCOPED_TRACE(name.toStdString());
        const std::unique_ptr<QTextDocument> doc = RichText::readRtf(rtf);
        ASSERT_TRUE(doc);
        const std::optional<QString> html = RichText::detail::htmlFromOwnRtf(rtf);
        // With no result the source is skipped here; it counts only against the share required at
        // the end.
        if (!html)
            continue;
        ++direct;
        const QString expected = RichText::html(*doc);
        qsizetype at = 0;
        // at stops at the first differing character, or at the end of the shorter string.
        while (at < html->size() && at < expected.size() && (*html)[at] == expected[at])
            ++at;
        // The message prints 160 characters from 80 before that point, clamped at 0, in both
        // strings; for example, a difference at 500 shows characters 420 to 579 of each.
        EXPECT_EQ(*html, expected) << "first difference: " << qPrintable(html->mid(std::max<qsizetype>(0, at - 80), 160))
                                   << "\n  where the document has: " << qPrintable(expected.mid(std::max<qsizetype>(0, at - 80), 160));
    }
    // Most of them are read straight from the bytes.
    EXPECT_GE(direct, int(sources.size()) * 3 / 4) << direct << " of " << sources.size();
}

// The same over many documents of mixed content, made from a fixed seed: formats, fonts, links,
// line breaks, tabs, non-Latin text and the editor's lists at every level, in any order.
TEST(HtmlWriter, OwnRtfGivesTheHtmlOfItsDocumentForMixedContent)
{
    // A fixed seed produces the same 150 documents on every run, so a failure always reports the
    // same document number and RTF.
    QRandomGenerator random(20261217);
    // The pieces include RTF's special braces and backslash, HTML-special characters, double
    // spaces, tabs and a line separator.
    const QString pieces[] = {u"word"_s, u" "_s, u"café"_s, u"日本語"_s, u"😀"_s, u"<&>\""_s, u"\t"_s,
                              QString(QChar::LineSeparator), u"{\\}"_s, u"–“”"_s, u"a  b"_s};
    const QString families[] = {u"DejaVu Sans"_s, u"Courier"_s, u"Liberation Serif"_s};
    // "{upper-roman})" has a suffix only, unlike the other formats.
    const QString markers[] = {RichTextLists::decimalFormat, RichTextLists::discFormat, u"{lower-alpha}."_s,
                               u"{upper-roman})"_s, u"{circle}"_s};
    int direct = 0;
    for (int n = 0; n < 150; ++n) {
        QTextDocument doc;
        QTextCursor cursor(&doc);
        // bounded(8) gives 0 to 7, so each document has 1 to 8 paragraphs.
        const int paragraphs = 1 + int(random.bounded(8));
        for (int p = 0; p < paragraphs; ++p) {
            QTextBlockFormat block;
            // Kind 0 (one in four) makes a list item at level 0 to 3; kind 1 makes an aligned
            // paragraph with margins; kinds 2 and 3 make plain paragraphs.
            const int kind = int(random.bounded(4));
            QString marker;
            if (kind == 0) {
                marker = markers[random.bounded(5)];
                block = RichTextLists::listBlockFormat(marker, int(random.bounded(4)));
            } else if (kind == 1) {
                block.setAlignment(random.bounded(2) ? Qt::AlignHCenter : Qt::AlignRight);
                block.setTopMargin(random.bounded(12));
                block.setLeftMargin(random.bounded(30));
            }
            // The document already has one block, so the first paragraph takes its format in
            // place; inserting a block would leave an empty paragraph ahead of it.
            if (p == 0)
                cursor.setBlockFormat(block);
            else
                cursor.insertBlock(block);
            QTextCharFormat format;
            format.setFontFamilies({families[random.bounded(3)]});
            format.setFontPointSize(9 + random.bounded(6));
            if (!marker.isEmpty())
                cursor.insertText(u"\t"_s + RichTextLists::markerText(marker, 1 + int(random.bounded(30))) + u"\t"_s, format);
            // Zero to five runs, so a paragraph can be empty or hold only its marker.
            const int runs = int(random.bounded(6));
            for (int r = 0; r < runs; ++r) {
                // The format carries over from run to run; the family changes only one time in
                // four, so neighbouring runs often share some traits and differ in others.
                format.setFontWeight(random.bounded(2) ? QFont::Bold : QFont::Normal);
                format.setFontItalic(random.bounded(2));
                format.setFontUnderline(random.bounded(3) == 0);
                format.setFontStrikeOut(random.bounded(4) == 0);
                format.setVerticalAlignment(random.bounded(5) == 0 ? QTextCharFormat::AlignSuperScript
                                                                   : QTextCharFormat::AlignNormal);
                format.setAnchor(random.bounded(5) == 0);
                // Runs that are not links get an empty href, so a link's href does not carry into
                // the next run.
                format.setAnchorHref(format.isAnchor() ? u"https://example.com/?q=%1&x=y"_s.arg(r) : QString());
                if (random.bounded(4) == 0)
                    format.setFontFamilies({families[random.bounded(3)]});
                // Two pieces are joined per run, which gives combinations such as two tabs, or a
                // line separator next to braces.
                cursor.insertText(pieces[random.bounded(11)] + pieces[random.bounded(11)], format);
            }
        }
        const QByteArray rtf = *RichText::rtf(doc);
        const std::optional<QString> html = RichText::detail::htmlFromOwnRtf(rtf);
        if (!html)
            continue;
        ++direct;
        const std::unique_ptr<QTextDocument> read = RichText::readRtf(rtf);
        ASSERT_TRUE(read);
        // ASSERT stops at the first mismatching document and prints its number and RTF, so the
        // case can be rebuilt.
        ASSERT_EQ(*html, RichText::html(*read)) << "document " << n << ":\n" << rtf.toStdString();
    }
    // At least 140 of the 150 documents must take the direct path.
    EXPECT_GE(direct, 140);
}
