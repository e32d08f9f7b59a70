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

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QByteArray rtf = bench::formattedRtf(kParagraphs);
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
