#include "richtext/rich_text_mime.h"

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <QTextDocument>

#include "richtext/rich_text.h"

namespace {

const QString kHtml = QStringLiteral("text/html");
const QString kRtf = QStringLiteral("text/rtf");
const QString kPlain = QStringLiteral("text/plain");

// The last few conversions, newest last: copying the same item again costs nothing.
constexpr size_t kCached = 2;

std::shared_future<QString> htmlOf(const QByteArray& rtf)
{
    static std::mutex mutex;
    static std::vector<std::pair<QByteArray, std::shared_future<QString>>> cache;
    const std::lock_guard lock(mutex);
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->first == rtf) {
            auto found = std::move(*it);
            cache.erase(it);
            cache.push_back(std::move(found));
            return cache.back().second;
        }
    }
    std::shared_future<QString> html = std::async(std::launch::async, [rtf] {
        const std::unique_ptr<QTextDocument> doc = RichText::readRtf(rtf);
        return doc ? RichText::html(*doc) : QString();
    }).share();
    if (cache.size() >= kCached)
        cache.erase(cache.begin());
    cache.emplace_back(rtf, html);
    return html;
}

} // namespace

RichTextMimeData::RichTextMimeData(const QString& plainText, const QByteArray& rtf)
    : m_rtf(rtf)
    , m_html(htmlOf(rtf))
{
    setText(plainText);
}

QStringList RichTextMimeData::formats() const
{
    QStringList formats = QMimeData::formats();
    for (const QString& format : {kRtf, kHtml}) {
        if (!formats.contains(format))
            formats.append(format);
    }
    return formats;
}

bool RichTextMimeData::hasFormat(const QString& mimeType) const
{
    return mimeType == kRtf || mimeType == kHtml || QMimeData::hasFormat(mimeType);
}

QString RichTextMimeData::html() const
{
    return m_html.get();
}

QVariant RichTextMimeData::retrieveData(const QString& mimeType, QMetaType type) const
{
    if (mimeType == kHtml) {
        const QString html = m_html.get();
        return type.id() == QMetaType::QByteArray ? QVariant(html.toUtf8()) : QVariant(html);
    }
    if (mimeType == kRtf)
        return m_rtf;
    return QMimeData::retrieveData(mimeType, type);
}
