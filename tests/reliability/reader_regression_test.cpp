// Inputs the fuzzers found, kept where the ordinary build runs them too.

#include <memory>

#include <QTextDocument>

#include <gtest/gtest.h>

#include "richtext/rich_text.h"

namespace {

bool hasControl(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 && c != u'\t' && c != u'\n'; });
}

TEST(ReaderRegression, RtfReadsBackWhatItWrites)
{
    const char* const inputs[] = {
        // Control characters in a list marker used to be kept, then dropped by the writer.
        "{\\rtf1\\ansi {\\listtext \\'1a\\'01\\u8226 ?\\tab}one\\par {\\listtext\\tab 2.\\'00\\tab}two\\par}",
        "{\\rtf1 {\\b bold \\'07bell}\\par}",
    };
    for (const char* input : inputs) {
        SCOPED_TRACE(input);
        const std::unique_ptr<QTextDocument> doc = RichText::readRtf(QByteArray(input));
        ASSERT_NE(doc, nullptr);
        EXPECT_FALSE(hasControl(doc->toPlainText())) << doc->toPlainText().toStdString();
        const std::optional<QByteArray> written = RichText::rtf(*doc);
        ASSERT_TRUE(written.has_value());
        const std::unique_ptr<QTextDocument> again = RichText::readRtf(*written);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->toPlainText(), doc->toPlainText());
    }
}

// Pasted HTML holding only empty list items made a document that Qt crashed on when copied,
// which every copy of the item out (and the editors) does.
TEST(ReaderRegression, HtmlOfEmptyListItemsCanBeCopied)
{
    for (const char* input : {"<ul><li>", "<h1></h1><ol><li>", "<ul><li><li>", "<ul><li><img src=\"a.png\">",
                              "<h></u> <a href=1https://ex5349><ol><li"}) {
        SCOPED_TRACE(input);
        const std::unique_ptr<QTextDocument> doc = RichText::readHtml(QString::fromUtf8(input));
        ASSERT_NE(doc, nullptr);
        const std::unique_ptr<QTextDocument> copy(doc->clone());
        EXPECT_EQ(copy->toPlainText(), doc->toPlainText());
        EXPECT_FALSE(RichText::html(*doc).isEmpty());
    }
}

TEST(ReaderRegression, RtfOfAnEmptyListItemCanBeCopied)
{
    const QByteArray input = "{\\rtf1{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23{\\leveltext\\'01"
                             "\\u8226 ;}}\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}\\ls1\\ilvl0 }";
    const std::unique_ptr<QTextDocument> doc = RichText::readRtf(input);
    ASSERT_NE(doc, nullptr);
    const std::unique_ptr<QTextDocument> copy(doc->clone());
    EXPECT_TRUE(copy->isEmpty());
}

} // namespace
