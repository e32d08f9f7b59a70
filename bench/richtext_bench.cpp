// Rich text figures over an 8 MB RTF document of 200,000 short formatted paragraphs.

#include <chrono>
#include <memory>

#include <QGuiApplication>
#include <QTextDocument>

#include "bench_support.h"
#include "richtext/rich_text.h"
#include "richtext/rich_text_mime.h"

namespace {

constexpr int kParagraphs = 200000;

QByteArray bigRtf()
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fnil Helvetica;}{\\f1\\fnil Times;}}\n";
    rtf.reserve(8 * 1024 * 1024 + 4096);
    for (int i = 0; i < kParagraphs; ++i) {
        rtf += "\\pard{\\b No ";
        rtf += QByteArray::number(i);
        rtf += "} {\\i caf\\'e9} text\\par\n";
    }
    rtf += '}';
    return rtf;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QByteArray rtf = bigRtf();
    const double megabytes = rtf.size() / (1024.0 * 1024.0);

    std::unique_ptr<QTextDocument> doc;
    const double readMs = bench::medianMs(3, [&] { doc = RichText::readRtf(rtf); });
    bench::report(QStringLiteral("rtf read %1 MB").arg(qRound(megabytes)), readMs, QStringLiteral("ms"), 1000);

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
    const QString html = data->html();
    return offers && !html.isEmpty() ? 0 : 1;
}
