#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "platform/background.h"
#include "richtext/rich_text_mime.h"

using namespace Qt::StringLiterals;

namespace {

const QByteArray kRtf = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil Helvetica;}}\\pard{\\b Bold} and <plain>\\par\\pard second\\par}";
const QString kPlain = u"Bold and <plain>\nsecond\n"_s;

} // namespace

TEST(RichTextMime, OffersFormattedHtmlOnceMade)
{
    RichTextMimeData data(kPlain, kRtf);
    EXPECT_TRUE(data.formats().contains(u"text/html"_s));
    EXPECT_TRUE(data.formats().contains(u"text/rtf"_s));
    const std::optional<QString> html = data.html(20000);
    ASSERT_TRUE(html);
    EXPECT_TRUE(data.htmlReady());
    EXPECT_TRUE(html->contains(u"<b>Bold</b> and &lt;plain&gt;"_s)) << qPrintable(*html);
    EXPECT_EQ(QString::fromUtf8(data.data(u"text/html"_s)), *html);
    EXPECT_EQ(data.data(u"text/rtf"_s), kRtf);
    EXPECT_EQ(data.text(), kPlain);

    // The same RTF copied again finds its HTML made.
    RichTextMimeData again(kPlain, kRtf);
    EXPECT_TRUE(again.htmlReady());
}

// When the HTML is not there (here: the program is quitting, so it is never made), a paste gets
// the plain text as HTML at once rather than nothing or a wait.
TEST(RichTextMime, AnswersWithThePlainTextWhenTheHtmlIsNotMade)
{
    Background::stop(0);
    RichTextMimeData data(kPlain, kRtf + " ");
    QElapsedTimer asked;
    asked.start();
    const QString html = QString::fromUtf8(data.data(u"text/html"_s));
    EXPECT_LT(asked.elapsed(), 5000); // only a gross failure: the wait is bounded
    Background::resetForTests();
    EXPECT_TRUE(html.contains(u"<p>Bold and &lt;plain&gt;</p>\n<p>second</p>\n<p><br></p>"_s)) << qPrintable(html);
    EXPECT_FALSE(html.contains(u"<b>"_s));
}
