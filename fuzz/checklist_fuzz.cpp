#include "fuzz_support.h"
#include "library/item.h"

// A list's stored text is edited freely in the note editor and by hand.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = fuzz::text(data, size);
    const QList<ChecklistEntry> entries = Checklist::parse(text);
    for (const ChecklistEntry& entry : entries)
        FUZZ_CHECK(!entry.text.isEmpty() && ItemText::splitLines(entry.text).size() == 1, entry.text);

    // Saving and reading again keeps every non-blank entry's text (trimmed) and state.
    QList<ChecklistEntry> expected;
    for (const ChecklistEntry& entry : entries) {
        const QString trimmed = ItemText::trimWhitespace(entry.text);
        if (!trimmed.isEmpty())
            expected.append({entry.id, trimmed, entry.done});
    }
    const QString stored = Checklist::serialize(entries);
    const QList<ChecklistEntry> again = Checklist::parse(stored);
    FUZZ_CHECK(again.size() == expected.size(), stored);
    for (qsizetype i = 0; i < again.size(); ++i)
        FUZZ_CHECK(again[i].text == expected[i].text && again[i].done == expected[i].done, stored);
    FUZZ_CHECK(Checklist::serialize(again) == stored, stored);
    return 0;
}
