#include <memory>

#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include "fuzz_support.h"
#include "richtext/rich_text.h"

namespace {

bool hasImage(const QTextDocument& doc)
{
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat())
                return true;
        }
    }
    return false;
}

} // namespace

// Clipboard HTML as a browser or another program offers it, in any encoding it declares.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QMimeData mime;
    mime.setData(QStringLiteral("text/html"), fuzz::bytes(data, size));
    const std::unique_ptr<QTextDocument> doc = RichText::read(mime);
    // HTML too large or too busy to read quickly has no rich form; the plain text stands.
    if (!doc)
        return 0;
    // Pasted images would be fetched again by every copy of the text.
    FUZZ_CHECK(!hasImage(*doc), doc->toHtml());
    const std::optional<QByteArray> written = RichText::rtf(*doc);
    FUZZ_CHECK(written.has_value(), doc->toPlainText());
    FUZZ_CHECK(RichText::readRtf(*written) != nullptr, QString::fromLatin1(*written));
    // Copying the item out offers HTML made from the same document.
    const std::unique_ptr<QTextDocument> again = RichText::readHtml(RichText::html(*doc));
    FUZZ_CHECK(again != nullptr && !hasImage(*again), QString());
    return 0;
}
