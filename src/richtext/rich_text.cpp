#include "richtext/rich_text.h"
#include "richtext/html_bounds.h"

#include <QMimeData>
#include <QTextDocument>

#include "richtext/html_import.h"
#include "richtext/html_writer.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"

namespace {

// Clipboard RTF beyond this is not worth the memory; a real paste is far smaller.
constexpr qsizetype kMaxRtfBytes = 64 * 1024 * 1024;

} // namespace

namespace RichText {

std::optional<QByteArray> rtf(const QTextDocument& text)
{
    // The writer has no colour table and never reads colours, so `text` needs no colourless copy.
    return detail::writeRtf(text);
}

std::unique_ptr<QTextDocument> read(const QMimeData& data)
{
    for (const char* type : {"text/rtf", "application/rtf", "text/richtext"}) {
        const QString mime = QLatin1String(type);
        if (!data.hasFormat(mime))
            continue;
        if (auto doc = readRtf(data.data(mime)))
            return doc;
    }
    if (data.hasHtml()) {
        const QByteArray bytes = data.data(QStringLiteral("text/html"));
        return readHtml(bytes.isEmpty() ? data.html() : detail::decodeHtml(bytes));
    }
    return nullptr;
}

std::unique_ptr<QTextDocument> readRtf(const QByteArray& rtf)
{
    if (!rtf.startsWith("{\\rtf") || rtf.size() > kMaxRtfBytes)
        return nullptr;
    std::unique_ptr<QTextDocument> doc = detail::parseRtf(rtf);
    // Same Qt 6.4 clone crash as in readHtml: a text-less document whose one block is a list item.
    if (doc && doc->isEmpty())
        doc->clear();
    return doc;
}

std::unique_ptr<QTextDocument> readHtml(const QString& html)
{
    const std::optional<HtmlBounds::Result> bounded = HtmlBounds::bounded(html);
    if (!bounded)
        return nullptr;
    std::unique_ptr<QTextDocument> doc = detail::importHtml(bounded->html);
    // Qt 6.4 crashes cloning a document of nothing but empty list items (pasted "<ul><li>");
    // without text there is nothing to keep.
    if (doc->isEmpty())
        doc->clear();
    return doc;
}

QString html(const QTextDocument& text)
{
    // The writer never writes colours, so the text needs no colourless copy first.
    return detail::writeHtml(text);
}

} // namespace RichText
