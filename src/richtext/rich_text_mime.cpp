#include "richtext/rich_text_mime.h"

#include <utility>
#include <vector>

#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QTextDocument>
#include <QWaitCondition>

#include "platform/background.h"
#include "richtext/html_writer.h"
#include "richtext/rich_text.h"

// One conversion of an RTF to HTML, shared by every copy of that RTF.
struct RichTextMimeData::Job
{
    mutable QMutex mutex;
    QWaitCondition made;
    bool ready = false;
    QString html;

    void finish(QString result)
    {
        const QMutexLocker lock(&mutex);
        html = std::move(result);
        ready = true;
        made.wakeAll();
    }

    std::optional<QString> wait(int waitMs)
    {
        const QMutexLocker lock(&mutex);
        const QDeadlineTimer deadline(waitMs);
        while (!ready) {
            if (!made.wait(&mutex, deadline))
                break;
        }
        return ready ? std::optional<QString>(html) : std::nullopt;
    }
};

namespace {

const QString kHtml = QStringLiteral("text/html");
const QString kRtf = QStringLiteral("text/rtf");

// The last few conversions, newest last: copying the same item again costs nothing.
constexpr size_t kCached = 2;

// Touched on the UI thread only (copies are made there).
std::vector<std::pair<QByteArray, std::shared_ptr<RichTextMimeData::Job>>>& cache()
{
    static std::vector<std::pair<QByteArray, std::shared_ptr<RichTextMimeData::Job>>> conversions;
    return conversions;
}

} // namespace

RichTextMimeData::RichTextMimeData(const QString& plainText, const QByteArray& rtf)
    : m_rtf(rtf)
{
    setText(plainText);
    auto& conversions = cache();
    for (auto it = conversions.begin(); it != conversions.end(); ++it) {
        if (it->first == rtf) {
            auto found = std::move(*it);
            conversions.erase(it);
            conversions.push_back(std::move(found));
            m_html = conversions.back().second;
            return;
        }
    }
    m_html = std::make_shared<Job>();
    if (conversions.size() >= kCached)
        conversions.erase(conversions.begin());
    conversions.emplace_back(rtf, m_html);
    // The job holds its own result, so whoever asks finds it whether or not this data still
    // exists; there is nothing to hand back.
    runInBackground(
        this,
        [job = m_html, rtf] {
            if (Background::stopping()) {
                job->finish(QString());
                return;
            }
            // Stored RTF is nearly always this program's own, whose HTML is made from the bytes.
            if (std::optional<QString> html = RichText::detail::htmlFromOwnRtf(rtf)) {
                job->finish(*std::move(html));
                return;
            }
            const std::unique_ptr<QTextDocument> doc = RichText::readRtf(rtf);
            job->finish(doc ? RichText::html(*doc) : QString());
        },
        [] {});
}

RichTextMimeData::~RichTextMimeData() = default;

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

bool RichTextMimeData::htmlReady() const
{
    const QMutexLocker lock(&m_html->mutex);
    return m_html->ready;
}

std::optional<QString> RichTextMimeData::html(int waitMs) const
{
    return m_html->wait(waitMs);
}

QVariant RichTextMimeData::retrieveData(const QString& mimeType, QMetaType type) const
{
    if (mimeType == kHtml) {
        // A paste asks on the UI thread: what is not ready soon goes as the plain text.
        const std::optional<QString> made = m_html->wait(kHtmlWaitMs);
        const bool bytes = type.id() == QMetaType::QByteArray;
        if (made && !made->isEmpty())
            return bytes ? QVariant(made->toUtf8()) : QVariant(*made);
        const QByteArray plain = RichText::detail::plainTextHtml(text());
        return bytes ? QVariant(plain) : QVariant(QString::fromUtf8(plain));
    }
    if (mimeType == kRtf)
        return m_rtf;
    return QMimeData::retrieveData(mimeType, type);
}
