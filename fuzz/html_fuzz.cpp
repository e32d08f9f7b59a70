#include <memory>

#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include "fuzz_support.h"
#include "richtext/html_writer.h"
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
    const std::unique_ptr<QTextDocument> stored = RichText::readRtf(*written);
    FUZZ_CHECK(stored != nullptr, QString::fromLatin1(*written));
    // Copying the item out offers HTML made from the stored text; made straight from the RTF's
    // bytes where it can be, it is the same.
    const QString html = RichText::html(*stored);
    if (const std::optional<QString> direct = RichText::detail::htmlFromOwnRtf(*written))
        FUZZ_CHECK(*direct == html, *direct);
    // Other programs read that HTML; so does Qt, without images. Tovra itself never reads it back,
    // and under the sanitizers Qt takes seconds over the longest seeds' (matching its style sheet
    // per element), so this is checked on texts of ordinary length.
    if (stored->characterCount() <= 65536) {
        const std::unique_ptr<QTextDocument> again = RichText::readHtml(html);
        FUZZ_CHECK(again != nullptr && !hasImage(*again), QString());
    }
    return 0;
}
