#include <QSet>

#include "fuzz_support.h"
#include "library/item.h"

// Tags are typed by the person and read back from every stored item.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList tags = Item::parseTags(fuzz::text(data, size));
    QSet<QString> seen;
    for (const QString& tag : tags) {
        FUZZ_CHECK(!tag.isEmpty() && !tag.contains(u',') && ItemText::trimWhitespace(tag) == tag, tag);
        FUZZ_CHECK(!seen.contains(tag.toLower()), tag);
        seen.insert(tag.toLower());
    }
    // The stored form is the parsed tags joined with ","; reading it gives the same tags.
    FUZZ_CHECK(Item::parseTags(tags.join(u',')) == tags, tags.join(u','));
    return 0;
}
