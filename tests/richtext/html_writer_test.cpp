#include <memory>
#include <vector>

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

#include "richtext/rich_text.h"
#include "richtext/rich_text_lists.h"
#include "html_test_documents.h"

using namespace Qt::StringLiterals;
using htmltest::Item;

namespace {

// The HTML between <body …> and </body>.
QString bodyOf(const QString& html)
{
    const qsizetype open = html.indexOf(u"<body");
    const qsizetype start = html.indexOf(u'>', open) + 1;
    return html.sliced(start, html.indexOf(u"</body>") - start).trimmed();
}

QTextCharFormat formatAt(const QTextDocument& doc, const QString& word)
{
    const int at = doc.toPlainText().indexOf(word);
    EXPECT_GE(at, 0) << qPrintable(word);
    QTextCursor cursor(const_cast<QTextDocument*>(&doc));
    cursor.setPosition(at + 1);
    return cursor.charFormat();
}

} // namespace

// Every run keeps its look through the HTML as Qt reads it back, written as plain tags.
TEST(HtmlWriter, InlineFormattingBecomesTagsThatReadBack)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    const auto add = [&](const QString& text, const std::function<void(QTextCharFormat&)>& set) {
        QTextCharFormat format;
        format.setFontFamilies({u"Helvetica"_s});
        format.setFontPointSize(12);
        set(format);
        cursor.insertText(text, format);
    };
    add(u"plain <a&b> \"q\" "_s, [](QTextCharFormat&) {});
    add(u"bold "_s, [](QTextCharFormat& f) { f.setFontWeight(QFont::Bold); });
    add(u"italic "_s, [](QTextCharFormat& f) { f.setFontItalic(true); });
    add(u"under "_s, [](QTextCharFormat& f) { f.setFontUnderline(true); });
    add(u"struck "_s, [](QTextCharFormat& f) { f.setFontStrikeOut(true); });
    add(u"up"_s, [](QTextCharFormat& f) { f.setVerticalAlignment(QTextCharFormat::AlignSuperScript); });
    add(u"down "_s, [](QTextCharFormat& f) { f.setVerticalAlignment(QTextCharFormat::AlignSubScript); });
    add(u"mono "_s, [](QTextCharFormat& f) { f.setFontFamilies({u"Courier"_s}); });
    add(u"large "_s, [](QTextCharFormat& f) { f.setFontPointSize(20); });
    add(u"boldlink"_s, [](QTextCharFormat& f) {
        f.setAnchor(true);
        f.setAnchorHref(u"https://example.com/?a=1&b=\"2\""_s);
        f.setFontWeight(QFont::Bold);
        f.setForeground(Qt::red);
    });
    add(u" red"_s, [](QTextCharFormat& f) { f.setForeground(Qt::red); f.setBackground(Qt::yellow); });

    const QString html = RichText::html(doc);
    const QString body = bodyOf(html);
    EXPECT_TRUE(body.startsWith(u"<p>plain &lt;a&amp;b&gt; \"q\" <b>bold </b><i>italic </i><u>under </u><s>struck </s>"
                                u"<sup>up</sup><sub>down </sub><span style=\"font-family:'Courier'\">mono </span>"
                                u"<span style=\"font-size:20pt\">large </span>"
                                u"<a href=\"https://example.com/?a=1&amp;b=&quot;2&quot;\"><b>boldlink</b></a> red</p>"_s))
        << qPrintable(body);
    EXPECT_TRUE(html.contains(u"font-family:'Helvetica';font-size:12pt"_s)) << qPrintable(html);
    EXPECT_FALSE(html.contains(u"color"_s));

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
    cursor.insertBlock(QTextBlockFormat());
    cursor.insertText(u"last\ttab"_s);

    EXPECT_EQ(bodyOf(RichText::html(doc)),
              u"<h2>Title</h2>\n<p style=\"text-align:center\">one<br>two</p>\n<p><br></p>\n<p>last\ttab</p>"_s);
    const std::unique_ptr<QTextDocument> back = RichText::readHtml(RichText::html(doc));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->blockCount(), 4);
    EXPECT_EQ(back->begin().blockFormat().headingLevel(), 2);
    EXPECT_EQ(back->begin().next().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(back->begin().next().text(), u"one\u2028two"_s);
    EXPECT_EQ(back->lastBlock().text(), u"last\ttab"_s);
}

// The editor's lists (markers stored as text) go out as nested HTML lists with their numbers:
// the marker text goes, a list starting past 1 says so, a change of kind or a restart of the
// numbering starts a new list, and Qt reads the levels and numbers back as they were.
TEST(HtmlWriter, StoredMarkerListsBecomeNestedHtmlLists)
{
    struct Case
    {
        const char* name;
        std::vector<Item> items;
        QString body;
    };
    const QString decimal = RichTextLists::decimalFormat;
    const QString disc = RichTextLists::discFormat;
    const QString alpha = u"{lower-alpha}."_s;
    const QString roman = u"({upper-roman})"_s;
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
        const std::unique_ptr<QTextDocument> doc = htmltest::listDocument(c.items);
        const QString html = RichText::html(*doc);
        EXPECT_EQ(bodyOf(html), c.body);
        const std::unique_ptr<QTextDocument> back = RichText::readHtml(html);
        ASSERT_TRUE(back);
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
    QTextList* list = cursor.createList(outer);
    cursor.insertText(u"first"_s);
    cursor.insertBlock();
    QTextListFormat inner;
    inner.setStyle(QTextListFormat::ListCircle);
    inner.setIndent(2);
    cursor.createList(inner);
    cursor.insertText(u"inner"_s);
    cursor.insertBlock();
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
    QTextTable* table = cursor.insertTable(2, 2);
    table->cellAt(0, 0).firstCursorPosition().insertText(u"a<"_s);
    table->cellAt(0, 1).firstCursorPosition().insertText(u"b"_s);
    table->cellAt(1, 0).firstCursorPosition().insertText(u"c"_s);
    table->mergeCells(1, 0, 1, 2);
    const QString body = bodyOf(RichText::html(doc));
    EXPECT_EQ(body, u"<p>before</p>\n<table>\n<tr><td><p>a&lt;</p>\n</td><td><p>b</p>\n</td></tr>\n"
                    u"<tr><td colspan=\"2\"><p>c</p>\n</td></tr>\n</table>\n<p><br></p>"_s);
}

// A long document stays about the size of its RTF: no styles repeated per paragraph.
TEST(HtmlWriter, LongDocumentsStaySmall)
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Helvetica;}}\n";
    for (int i = 0; i < 2000; ++i)
        rtf += "\\pard{\\b No " + QByteArray::number(i) + "} {\\i caf\\'e9} text\\par\n";
    rtf += "}";
    const std::unique_ptr<QTextDocument> doc = RichText::readRtf(rtf);
    ASSERT_TRUE(doc);
    const QByteArray html = RichText::html(*doc).toUtf8();
    EXPECT_LT(html.size(), rtf.size() * 3 / 2) << html.left(600).toStdString();
}
