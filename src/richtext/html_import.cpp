#include "richtext/html_import.h"

#include <vector>

#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QUrl>

namespace RichText::detail {

namespace {

// Pasted HTML must not make us read files or reach the network: every resource is refused,
// also by the application-wide resource provider that Qt asks when loading gives nothing.
class ResourceFreeDocument final : public QTextDocument
{
public:
    ResourceFreeDocument()
    {
        setResourceProvider([](const QUrl&) { return QVariant(); });
    }

    QVariant loadResource(int, const QUrl&) override { return QVariant(); }
};

// Images and background pictures would be loaded again by any plain copy of the document.
void removeExternalResources(QTextDocument& doc)
{
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    std::vector<int> images;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat blockFormat = block.blockFormat();
        if (blockFormat.hasProperty(QTextFormat::BackgroundImageUrl)) {
            blockFormat.clearProperty(QTextFormat::BackgroundImageUrl);
            cursor.setPosition(block.position());
            cursor.setBlockFormat(blockFormat);
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isImageFormat()) {
                for (int i = 0; i < fragment.length(); ++i)
                    images.push_back(fragment.position() + i);
            }
        }
    }
    for (auto it = images.rbegin(); it != images.rend(); ++it) {
        cursor.setPosition(*it);
        cursor.setPosition(*it + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    std::vector<QTextFrame*> frames{doc.rootFrame()};
    while (!frames.empty()) {
        QTextFrame* frame = frames.back();
        frames.pop_back();
        QTextFrameFormat frameFormat = frame->frameFormat();
        if (frameFormat.hasProperty(QTextFormat::BackgroundImageUrl)) {
            frameFormat.clearProperty(QTextFormat::BackgroundImageUrl);
            frame->setFrameFormat(frameFormat);
        }
        const QList<QTextFrame*> children = frame->childFrames();
        frames.insert(frames.end(), children.begin(), children.end());
    }
    cursor.endEditBlock();
}

} // namespace

std::unique_ptr<QTextDocument> importHtml(const QString& html)
{
    auto doc = std::make_unique<ResourceFreeDocument>();
    doc->setHtml(html);
    removeExternalResources(*doc);
    return doc;
}

QString decodeHtml(const QByteArray& bytes)
{
    QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringConverter::Utf8);
    return decoder.decode(bytes);
}

} // namespace RichText::detail
