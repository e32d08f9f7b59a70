// Documents read straight into Qt's document internals must be the very documents the public
// cursor interface builds: same paragraphs, formats, runs and lists, for real files and corners.

#include <memory>

#include <QDir>
#include <QFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <gtest/gtest.h>

#include "richtext/document_appender.h"
#include "richtext/rich_text.h"

namespace {

using RichText::DocumentAppender;

QString describe(const QTextFormat& format)
{
    QStringList parts;
    const auto properties = format.properties();
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        parts.append(QStringLiteral("%1=%2").arg(it.key()).arg(it.value().toString()));
    return parts.join(QLatin1Char(','));
}

// Everything a reader can set, paragraph by paragraph and run by run.
QString dump(const QTextDocument& doc)
{
    QStringList lines;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QString line = QStringLiteral("P[%1][%2]").arg(describe(block.blockFormat()), describe(block.charFormat()));
        if (const QTextList* list = block.textList())
            line += QStringLiteral("L[%1 #%2]").arg(describe(list->format())).arg(list->itemNumber(block));
        for (auto it = block.begin(); !it.atEnd(); ++it)
            line += QStringLiteral(" {%1|%2}").arg(it.fragment().text(), describe(it.fragment().charFormat()));
        lines.append(line);
    }
    return lines.join(QLatin1Char('\n'));
}

QString readAs(DocumentAppender::Mode mode, const QByteArray& rtf)
{
    DocumentAppender::setMode(mode);
    const std::unique_ptr<QTextDocument> doc = RichText::readRtf(rtf);
    return doc ? dump(*doc) : QStringLiteral("(none)");
}

// Straight into the document gives what the public cursor interface gives.
void expectSameBothWays(const QByteArray& rtf, const std::string& name)
{
    using Mode = DocumentAppender::Mode;
    EXPECT_EQ(readAs(Mode::automatic, rtf), readAs(Mode::cursor, rtf)) << name;
}

class DocumentAppenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!DocumentAppender::directAvailable())
            GTEST_SKIP() << "built without Qt's private headers: only the cursor builds documents";
    }
    void TearDown() override { DocumentAppender::setMode(DocumentAppender::Mode::automatic); }
};

TEST_F(DocumentAppenderTest, RealDocumentsReadTheSameBothWays)
{
    const QDir dir(QStringLiteral(TOVRA_RICH_TEXT_FIXTURES "/corpus/rtf"));
    const QStringList names = dir.entryList({QStringLiteral("*.rtf")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        expectSameBothWays(file.readAll(), name.toStdString());
    }
}

TEST_F(DocumentAppenderTest, CornersReadTheSameBothWays)
{
    const char* const cases[] = {
        // Breaks of every kind inside one run, and a CR LF pair that makes one paragraph.
        "{\\rtf1\\ansi a\\u13?\\u10?b\\u8233?c\\'0d\\'0ad\\par e\\par}",
        // Runs of many formats, plain paragraphs joined, a changed paragraph between them.
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Times;}}\\pard{\\b one} {\\i two}\\par\\pard plain\\par"
        "\\pard plain\\par\\pard\\qc centred {\\f1\\fs40 big}\\par\\pard plain\\par}",
        // Lists, empty paragraphs and a document ending mid-run.
        "{\\rtf1\\ansi{\\*\\listtable{\\list\\listid1{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}}}}"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}\\pard\\ls1 a\\par\\pard\\ls1 b\\par\\par\\pard c",
        // A link, super- and subscript, hidden text.
        "{\\rtf1\\ansi{\\field{\\*\\fldinst HYPERLINK \"https://example.com\"}{\\fldrslt here}} x{\\super 2}"
        "{\\sub 3}{\\v gone}\\par}",
        "",
        "{\\rtf1}",
    };
    for (const char* rtf : cases)
        expectSameBothWays(QByteArray(rtf), rtf);
}

// A long document with paragraphs that need the document between runs (a list, a centred
// paragraph, an empty one) every so often, and stretches of plain joined paragraphs between.
TEST_F(DocumentAppenderTest, LongMixedDocumentReadsTheSameBothWays)
{
    QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}"
                     "{\\*\\listtable{\\list\\listid1{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}}}}"
                     "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}";
    for (int i = 0; i < 3000; ++i) {
        if (i % 97 == 0)
            rtf += "\\pard\\qc centred\\par\\pard\\par";
        if (i % 13 == 0)
            rtf += "\\pard\\ls1 item\\par";
        rtf += "\\pard{\\b No " + QByteArray::number(i) + "} {\\i caf\\'e9} text\\par\n";
    }
    rtf += '}';
    expectSameBothWays(rtf, "long mixed");
}

} // namespace
