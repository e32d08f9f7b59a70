#include <memory>

#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

#include "richtext/html_bounds.h"
#include "richtext/rich_text.h"
#include "richtext/rich_text_lists.h"

using namespace Qt::StringLiterals;

namespace {

int depthOfFrames(QTextFrame* frame)
{
    int deepest = 0;
    for (QTextFrame* child : frame->childFrames())
        deepest = std::max(deepest, depthOfFrames(child));
    return deepest + 1;
}

std::unique_ptr<QTextDocument> readPasted(const QString& html)
{
    QMimeData data;
    data.setText(QStringLiteral("plain"));
    data.setHtml(html);
    return RichText::read(data);
}

} // namespace

// Ordinary HTML passes the pre-pass unchanged.
TEST(HtmlBounds, OrdinaryHtmlIsLeftAlone)
{
    const QString cases[] = {
        QStringLiteral("<p><b>Bold</b> and <i>italic</i> <a href=\"https://example.com/?a=1&b=2\">link</a></p>"),
        QStringLiteral("<ul><li>one<li>two<li>three</ul><p>after<p>more"),
        QStringLiteral("<table><tr><td>a<td>b<tr><td>c<td>d</table>"),
        QStringLiteral("<!-- <div><div> --><style>p > b { font-weight: bold }</style><p title='a > b'>x</p>"),
        QStringLiteral("a < b and c <= d, <br/> <img src=x>"),
        QStringLiteral("<html><head><meta charset=utf-8></head><body><dl><dt>t<dd>d</dl></body></html>"),
    };
    for (const QString& html : cases) {
        const std::optional<HtmlBounds::Result> bounded = HtmlBounds::bounded(html);
        ASSERT_TRUE(bounded) << qPrintable(html);
        EXPECT_EQ(bounded->html, html);
        EXPECT_FALSE(bounded->changed) << qPrintable(html);
    }
}

// Deep nesting of every kind is flattened: its text stays, the structure stops at the limits,
// and Qt reads what is left (these took minutes, or overflowed the stack, unbounded).
TEST(HtmlBounds, DeepNestingIsFlattenedAndItsTextKept)
{
    struct Case
    {
        const char* name;
        QString html;
    };
    const int deep = 20000;
    const std::vector<Case> cases = {
        {"tables", QStringLiteral("<table><tr><td>").repeated(deep) + QStringLiteral("deep text")
                       + QStringLiteral("</td></tr></table>").repeated(deep)},
        {"tables with text at each level", QStringLiteral("<table><tr><td>level").repeated(5000) + u"deep text"_s},
        {"divs", QStringLiteral("<div>").repeated(100000) + QStringLiteral("deep text")},
        {"lists", QStringLiteral("<ul><li>").repeated(deep) + QStringLiteral("deep text")},
        {"mixed", QStringLiteral("<div><blockquote><ol><li><table><tr><td><b><span>").repeated(3000) + u"deep text"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<HtmlBounds::Result> bounded = HtmlBounds::bounded(c.html);
        ASSERT_TRUE(bounded);
        EXPECT_TRUE(bounded->changed);
        EXPECT_LT(bounded->html.size(), c.html.size());
        const std::unique_ptr<QTextDocument> doc = readPasted(c.html);
        ASSERT_TRUE(doc);
        EXPECT_TRUE(doc->toPlainText().contains(QStringLiteral("deep text")));
        EXPECT_LE(depthOfFrames(doc->rootFrame()), HtmlBounds::kMaxTableDepth + 1);
    }
    // Text at every level stays, each flattened level on a line of its own.
    const std::unique_ptr<QTextDocument> levels =
        readPasted(QStringLiteral("<div>level ").repeated(1000) + QStringLiteral("</div>").repeated(1000));
    ASSERT_TRUE(levels);
    EXPECT_EQ(levels->toPlainText().count(QStringLiteral("level")), 1000);
    EXPECT_GE(levels->toPlainText().count(u'\n') + 1, 1000);
}

// Past the size and element limits there is no rich form at all: the plain text stands.
TEST(HtmlBounds, TooLargeOrTooBusyHasNoRichForm)
{
    const QString cases[] = {
        QStringLiteral("<p>") + QString(HtmlBounds::kMaxChars, u'x'),
        QStringLiteral("<i></i>").repeated(HtmlBounds::kMaxElements + 1),
        QStringLiteral("<td></td>").repeated(HtmlBounds::kMaxElements / HtmlBounds::kTableCellWeight + 1),
        // Each flattened level with text of its own becomes a line break, an element too.
        QStringLiteral("<ul><li>item").repeated(HtmlBounds::kMaxElements),
    };
    for (const QString& html : cases)
        EXPECT_FALSE(HtmlBounds::bounded(html));
    EXPECT_FALSE(readPasted(cases[0]));
    EXPECT_TRUE(HtmlBounds::bounded(QStringLiteral("<i></i>").repeated(HtmlBounds::kMaxElements)));
}

// Large but ordinary HTML keeps its formatting: a long document of headings, bold and links,
// and lists far longer than Qt reads quickly in one piece, numbered on without a break.
TEST(HtmlBounds, LargeOrdinaryHtmlKeepsItsFormatting)
{
    const int items = 3 * HtmlBounds::kListChunk + 7;
    QString html = u"<h1>Decision</h1>"_s;
    html += u"<p>The <b>court</b> finds, as the <a href=\"https://example.com/r\">record</a> shows, that the "
            u"parties agreed on the terms and that the later letters changed none of them.</p>"_s.repeated(12000);
    html += u"<ol start=\"4\" type=\"a\">"_s + u"<li>item <i>point</i></li>"_s.repeated(items) + u"</ol>"_s;
    html += u"<ul>"_s + u"<li>dot</li>"_s.repeated(items) + u"</ul><p>end</p>"_s;
    ASSERT_GT(html.size(), 2 * 1024 * 1024);
    const std::unique_ptr<QTextDocument> doc = readPasted(html);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->begin().blockFormat().headingLevel(), 1);
    QTextBlock block = doc->begin().next();
    ASSERT_TRUE(block.text().startsWith(u"The court finds"_s));
    QTextCursor at(block);
    at.setPosition(block.position() + 5);
    EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);
    at.setPosition(block.position() + int(block.text().indexOf(u"record"_s)) + 1);
    EXPECT_EQ(at.charFormat().anchorHref(), u"https://example.com/r"_s);
    int lettered = 0;
    int dots = 0;
    for (; block.isValid(); block = block.next()) {
        const QString format = block.blockFormat().stringProperty(RichText::listMarkerFormatProperty);
        if (format.startsWith(u"{lower-alpha}"_s)) {
            // The numbers go on across the places where the list was split for Qt's reader.
            EXPECT_EQ(block.text(), u"\t"_s + RichTextLists::markerText(format, 4 + lettered) + u"\titem point"_s);
            ++lettered;
        } else if (format == RichTextLists::discFormat) {
            ++dots;
        }
    }
    EXPECT_EQ(lettered, items);
    EXPECT_EQ(dots, items);
    EXPECT_EQ(doc->lastBlock().text(), u"end"_s);
}

// Stray and mismatched end tags, unterminated tags and comments never throw the count off.
TEST(HtmlBounds, BrokenMarkupIsHandled)
{
    const QString cases[] = {
        QStringLiteral("</div></div></table>text"),
        QStringLiteral("<div><span>text</div></span>"),
        QStringLiteral("<div title=\"unterminated>text"),
        QStringLiteral("<!-- never closed <div>"),
        QStringLiteral("<script>if (a < b) { document.write('<div>') }</script>after"),
        QStringLiteral("<"),
        QStringLiteral("<<<>>>"),
    };
    for (const QString& html : cases) {
        const std::optional<HtmlBounds::Result> bounded = HtmlBounds::bounded(html);
        ASSERT_TRUE(bounded) << qPrintable(html);
        readPasted(html);
    }
    // Closing tags that match nothing, many times over, cost nothing and keep no state.
    const QString stray = QStringLiteral("<div>").repeated(60) + QStringLiteral("</span>").repeated(200000);
    EXPECT_TRUE(HtmlBounds::bounded(stray));
}

// A tag ends where Qt's reader ends it: quotes count only where an attribute word starts, and a "<"
// outside quotes starts the next tag. Otherwise a nesting hides from the count inside what looks
// like one long tag.
TEST(HtmlBounds, NestingCannotHideInsideWhatLooksLikeATag)
{
    const QString tables = QStringLiteral("<table><tr><td>").repeated(2000) + u"deep text"_s;
    struct Case
    {
        const char* name;
        QString html;
    };
    const std::vector<Case> cases = {
        {"quote inside a tag name", u"<tr-8\">"_s + tables + u"\""_s},
        {"quote inside an attribute name", u"<p a\"b>"_s + tables + u"\""_s},
        {"quote after a slash", u"<p / x=\""_s + tables + u"\">"_s},
        {"quote in an end tag", u"</p x=\""_s + tables + u"\">"_s},
        {"quote in a declaration", u"<!x=\""_s + tables + u"\">"_s},
        {"space after the opening bracket", u"< table><tr><td>"_s.repeated(2000) + u"deep text"_s},
        {"tables inside a textarea", u"<textarea>"_s + tables},
        {"unclosed quote mid-value", u"<p x=y\""_s + tables + u"\""_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<HtmlBounds::Result> bounded = HtmlBounds::bounded(c.html);
        ASSERT_TRUE(bounded);
        EXPECT_TRUE(bounded->changed);
        const std::unique_ptr<QTextDocument> doc = readPasted(c.html);
        ASSERT_TRUE(doc);
        EXPECT_LE(depthOfFrames(doc->rootFrame()), HtmlBounds::kMaxTableDepth + 1);
    }
    // A quoted value that really holds markup stays one tag, as Qt reads it.
    const QString quoted = u"<p title=\"<table><tr><td>x\">text</p>"_s;
    const std::optional<HtmlBounds::Result> kept = HtmlBounds::bounded(quoted);
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->changed);
    EXPECT_EQ(kept->html, quoted);
}
