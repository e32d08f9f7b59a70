// Tovra's HTML as other programs read it: pandoc (as mail composers and converters do) and
// LibreOffice. Skipped, with the ctest skip code, where either is not installed.

#include <cstdio>
#include <memory>
#include <vector>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

#include "html_test_documents.h"
#include "richtext/html_import.h"
#include "richtext/rich_text.h"

using namespace Qt::StringLiterals;
using htmltest::Item;

namespace {

constexpr int kSkipped = 77;

QByteArray readFixture(const QString& path)
{
    QFile file(QStringLiteral(TOVRA_RICH_TEXT_FIXTURES "/corpus/") + path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
    return file.readAll();
}

QString pandocMarkdown(const QByteArray& html)
{
    QProcess pandoc;
    pandoc.start(u"pandoc"_s, {u"-f"_s, u"html"_s, u"-t"_s, u"markdown"_s});
    pandoc.write(html);
    pandoc.closeWriteChannel();
    EXPECT_TRUE(pandoc.waitForFinished(60000));
    return QString::fromUtf8(pandoc.readAllStandardOutput());
}

// LibreOffice's plain text of each HTML document, in one run of LibreOffice.
QStringList libreOfficeTexts(const std::vector<QByteArray>& htmls)
{
    QTemporaryDir dir;
    QStringList arguments{u"-env:UserInstallation=file://"_s + dir.filePath(u"profile"_s), u"--headless"_s,
                          u"--convert-to"_s, u"txt:Text (encoded):UTF8"_s, u"--outdir"_s, dir.path()};
    for (size_t i = 0; i < htmls.size(); ++i) {
        QFile file(dir.filePath(QStringLiteral("doc%1.html").arg(i)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(htmls[i]);
        arguments.append(file.fileName());
    }
    QProcess soffice;
    soffice.start(u"soffice"_s, arguments);
    EXPECT_TRUE(soffice.waitForFinished(180000)) << soffice.readAllStandardError().toStdString();
    QStringList texts;
    for (size_t i = 0; i < htmls.size(); ++i) {
        QFile file(dir.filePath(QStringLiteral("doc%1.txt").arg(i)));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
        QString text = QString::fromUtf8(file.readAll());
        text.remove(QChar(0xFEFF));
        text.replace(u"\r\n"_s, u"\n"_s);
        // LibreOffice ends list items with a space; it says nothing about the list.
        static const QRegularExpression trailing(u" +$"_s, QRegularExpression::MultilineOption);
        texts.append(text.remove(trailing).trimmed());
    }
    return texts;
}

// The list items of pandoc's Markdown: their indent, marker and text.
QStringList listItems(const QString& markdown)
{
    static const QRegularExpression item(u"^ *(\\d+\\.|-) +\\S.*$"_s);
    QStringList items;
    for (const QString& line : markdown.split(u'\n')) {
        if (item.match(line).hasMatch())
            items.append(line);
    }
    return items;
}

QByteArray htmlOf(const QTextDocument& doc)
{
    return RichText::html(doc).toUtf8();
}

// The editor's lists, nested, numbered from 3, interrupted and started again.
std::unique_ptr<QTextDocument> editorLists()
{
    const QString decimal = RichTextLists::decimalFormat;
    const QString disc = RichTextLists::discFormat;
    const QString alpha = u"{lower-alpha}."_s;
    return htmltest::listDocument({
        {QString(), 0, 0, u"Intro"_s},
        {decimal, 0, 3, u"three"_s},
        {alpha, 1, 1, u"three a"_s},
        {alpha, 1, 2, u"three b"_s},
        {decimal, 0, 4, u"four"_s},
        {disc, 0, 1, u"apart"_s},
        {disc, 1, 1, u"deeper"_s},
        {disc, 2, 1, u"deepest"_s},
        {QString(), 0, 0, u"Between"_s},
        {decimal, 0, 1, u"again one"_s},
        {decimal, 0, 2, u"again two"_s},
    });
}

} // namespace

TEST(HtmlReaders, PandocReadsTheListsNestedAndNumbered)
{
    EXPECT_EQ(pandocMarkdown(htmlOf(*editorLists())).trimmed(),
              u"Intro\n\n"
              u"3.  three\n    a.  three a\n    b.  three b\n4.  four\n\n"
              u"-   apart\n    -   deeper\n        -   deepest\n\n"
              u"Between\n\n"
              u"1.  again one\n2.  again two"_s);
}

// Lists read from other programs' documents go out with the structure they came with: pandoc
// reads the same items, at the same depths and numbers, from Tovra's HTML as from the original.
TEST(HtmlReaders, PandocReadsCorpusListsAsTheOriginal)
{
    const QByteArray original = readFixture(u"html/pandoc-nested-lists.html"_s);
    const QStringList expected = listItems(pandocMarkdown(original));
    ASSERT_GE(expected.size(), 10);
    struct Source
    {
        const char* name;
        std::unique_ptr<QTextDocument> doc;
    };
    Source sources[] = {
        {"pasted HTML", RichText::readHtml(RichText::detail::decodeHtml(original))},
        {"LibreOffice RTF", RichText::readRtf(readFixture(u"rtf/libreoffice-nested-lists.rtf"_s))},
    };
    for (const Source& source : sources) {
        SCOPED_TRACE(source.name);
        ASSERT_TRUE(source.doc);
        EXPECT_EQ(listItems(pandocMarkdown(htmlOf(*source.doc))), expected);
    }
}

TEST(HtmlReaders, LibreOfficeReadsTheListsNestedAndNumbered)
{
    const QByteArray corpus = readFixture(u"html/pandoc-nested-lists.html"_s);
    const std::unique_ptr<QTextDocument> pasted = RichText::readHtml(RichText::detail::decodeHtml(corpus));
    ASSERT_TRUE(pasted);
    const QStringList texts = libreOfficeTexts({htmlOf(*editorLists()), htmlOf(*pasted), corpus});
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[0],
              u"Intro\n"
              u"    3. three\n        a. three a\n        b. three b\n    4. four\n"
              u"    • apart\n        ◦ deeper\n            ▪ deepest\n"
              u"Between\n"
              u"    1. again one\n    2. again two"_s);
    // The corpus document reads in LibreOffice from Tovra's HTML as from its own.
    EXPECT_EQ(texts[1], texts[2]);
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    for (const QString& tool : {u"pandoc"_s, u"soffice"_s}) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            std::printf("%s is not installed: skipped\n", qPrintable(tool));
            return kSkipped;
        }
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
