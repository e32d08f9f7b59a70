#include <memory>

#include <QTextDocument>

#include "fuzz_support.h"
#include "richtext/document_appender.h"
#include "richtext/rich_text.h"

// Stored rich text and pasted RTF come from anywhere; whatever reads must also write back
// into RTF that reads again, or an item's formatting would be lost on its next save.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::unique_ptr<QTextDocument> doc = RichText::readRtf(fuzz::bytes(data, size));
    if (!doc)
        return 0;
    if (RichText::DocumentAppender::directAvailable()) {
        // Read straight into the document or through the cursor: the same document either way.
        using Mode = RichText::DocumentAppender::Mode;
        RichText::DocumentAppender::setMode(Mode::cursor);
        const std::unique_ptr<QTextDocument> viaCursor = RichText::readRtf(fuzz::bytes(data, size));
        RichText::DocumentAppender::setMode(Mode::automatic);
        FUZZ_CHECK(viaCursor && viaCursor->toHtml() == doc->toHtml(), doc->toHtml());
    }
    // The editors and the copy-out work on clones of what was read.
    const std::unique_ptr<QTextDocument> copy(doc->clone());
    FUZZ_CHECK(copy->toPlainText() == doc->toPlainText(), doc->toPlainText());
    const std::optional<QByteArray> written = RichText::rtf(*doc);
    FUZZ_CHECK(written.has_value(), doc->toPlainText());
    const std::unique_ptr<QTextDocument> again = RichText::readRtf(*written);
    FUZZ_CHECK(again != nullptr, QString::fromLatin1(*written));
    // Compared up to white space: a list marker's inner spacing is not kept exactly.
    FUZZ_CHECK(again->toPlainText().simplified() == doc->toPlainText().simplified(),
               doc->toPlainText() + QStringLiteral("\n----\n") + again->toPlainText());
    FUZZ_CHECK(!RichText::html(*doc).isEmpty(), doc->toPlainText());
    return 0;
}
