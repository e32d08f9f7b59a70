// Rich text figures over an 8 MB RTF document of 200,000 short formatted paragraphs.

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "bench_support.h"
#include "richtext/document_appender.h"
#include "richtext/rich_text.h"
#include "richtext/rich_text_mime.h"

namespace {

constexpr int kParagraphs = 200000;

// A document's paragraphs and runs, to be added to another document again.
struct Runs {
    struct Paragraph {
        QTextBlockFormat format;
        QTextCharFormat chars;
        std::vector<std::pair<QString, QTextCharFormat>> runs;
    };
    std::vector<Paragraph> paragraphs;
};

Runs runsOf(const QTextDocument& doc)
{
    Runs runs;
    runs.paragraphs.reserve(size_t(doc.blockCount()));
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        Runs::Paragraph& paragraph = runs.paragraphs.emplace_back();
        paragraph.format = block.blockFormat();
        paragraph.chars = block.charFormat();
        for (auto it = block.begin(); !it.atEnd(); ++it)
            paragraph.runs.emplace_back(it.fragment().text(), it.fragment().charFormat());
    }
    return runs;
}

// How long the document itself takes to take in the runs the reader found, with no reading:
// what is left of the read once parsing costs nothing.
double addRunsMs(const Runs& runs)
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setUndoRedoEnabled(false);
    QTextCursor cursor(doc.get());
    cursor.beginEditBlock();
    const auto start = std::chrono::steady_clock::now();
    {
        RichText::DocumentAppender appender(cursor);
        bool first = true;
        for (const Runs::Paragraph& paragraph : runs.paragraphs) {
            if (!first)
                appender.insertBlock(paragraph.format, paragraph.chars);
            first = false;
            for (const auto& [text, format] : paragraph.runs)
                appender.insertText(text, format);
        }
    }
    const double ms = bench::msSince(start);
    cursor.endEditBlock();
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QByteArray rtf = bench::formattedRtf(kParagraphs);
    const double megabytes = rtf.size() / (1024.0 * 1024.0);

    std::unique_ptr<QTextDocument> doc;
    const double readMs = bench::medianMs(3, [&] { doc = RichText::readRtf(rtf); });
    bench::report(QStringLiteral("rtf read %1 MB").arg(qRound(megabytes)), readMs, QStringLiteral("ms"), 1000);
    {
        const Runs runs = runsOf(*doc);
        const double addMs = bench::median({addRunsMs(runs), addRunsMs(runs), addRunsMs(runs)});
        std::fprintf(stderr, "context: the same %d paragraphs and their runs added to a document with no reading: %.0f ms\n",
            doc->blockCount(), addMs);
    }

    // What a copy does on the UI thread: offer the stored RTF and the HTML made from it. The
    // HTML itself is made on a worker thread; a paste waits for it only if it comes earlier.
    const QString plain = doc->toPlainText();
    std::unique_ptr<RichTextMimeData> data;
    const auto copyStart = std::chrono::steady_clock::now();
    data = std::make_unique<RichTextMimeData>(plain, rtf);
    const bool offers = data->hasHtml() && data->formats().contains(QStringLiteral("text/rtf"));
    const double copyMs = bench::msSince(copyStart);
    bench::report(QStringLiteral("html of %1 MB rich text").arg(qRound(megabytes)), copyMs, QStringLiteral("ms"), 100);

    // The conversion finishes before the program ends, whoever asked for it.
    const QString html = data->html(120000).value_or(QString());
    return offers && !html.isEmpty() ? 0 : 1;
}
