#include <QUrl>

#include "fuzz_support.h"
#include "library/item.h"
#include "library/library.h"

// Pasted and typed text decides whether an item becomes a link; every link row shows shortURL.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = fuzz::text(data, size);
    if (const std::optional<QUrl> url = Library::linkURL(text)) {
        const QString scheme = url->scheme().toLower();
        FUZZ_CHECK(url->isValid() && (scheme == u"http" || scheme == u"https"), url->toString());
        FUZZ_CHECK(url->host(QUrl::FullyEncoded).contains(u'.'), url->toString());
        // A stored link is the accepted address's absolute string; it must stay a link when read again.
        const QString stored = url->toString(QUrl::FullyEncoded);
        FUZZ_CHECK(Library::linkURL(stored).has_value(), text + QStringLiteral(" -> ") + stored);
        const QString shortened = Item::shortURL(stored);
        FUZZ_CHECK(!shortened.endsWith(u'/'), stored + QStringLiteral(" -> ") + shortened);
    }
    (void)Item::shortURL(text);
    return 0;
}
