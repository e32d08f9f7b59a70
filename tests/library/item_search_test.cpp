// The one item search against a plain reference: every field folded on its own, then searched.
#include <algorithm>
#include <functional>
#include <memory>
#include <random>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "library/item_search.h"
#include "library/library.h"

using namespace Qt::StringLiterals;

namespace {

QString wordsOf(std::mt19937& rng, qsizetype chars)
{
    static const char* const kWords[] = {"Meeting", "project", "INVOICE", "draft", "Zürich", "café", "Straße",
                                         "naïve", "RÉSUMÉ", "the", "and", "Berlin", "Monday", "ÀÉÎÕÜ", "µ", "ÿ",
                                         "line\nbreak", "tab\there", "x"};
    // Indexes run from 0 to size minus one. The cast keeps the bounds in int, the distribution's
    // type.
    std::uniform_int_distribution<int> pick(0, int(std::size(kWords)) - 1);
    QString text;
    // The last appended word can overrun `chars` before truncation. The extra 16 units cover a
    // space plus the longest word, so the buffer is not grown again.
    text.reserve(chars + 16);
    while (text.size() < chars) {
        if (!text.isEmpty())
            text += u' ';
        text += QString::fromUtf8(kWords[pick(rng)]);
    }
    // The loop stops only once the length reaches `chars`, usually past it, so the final word may
    // be cut mid-way. The searched text still holds whatever characters remain.
    text.truncate(chars);
    return text;
}

// What a search must find, written the slow way.
struct Reference
{
    // Fields are folded separately, in the same order the item joins them: title, tags, body, then
    // the file name only when one is set. A term can therefore only match inside one field, never
    // across the boundary between two.
    QStringList folded; // title, tags, body, file name, each folded alone

    // For list items the searchable body is the entries' texts joined by newlines, not the raw
    // content. For example, "- [ ] Milk\n- [x] ZÜRICH eggs" becomes "Milk\nZÜRICH eggs", so
    // checkbox markers are never found.
    explicit Reference(const Item& item)
    {
        QString body = item.content();
        if (item.kind() == ItemKind::list) {
            QStringList texts;
            for (const ChecklistEntry& entry : item.checklist())
                texts.append(entry.text);
            body = texts.join(u'\n');
        }
        folded = {ItemText::searchFold(item.title()), ItemText::searchFold(item.tagsRaw()), ItemText::searchFold(body)};
        if (item.fileName())
            folded.append(ItemText::searchFold(*item.fileName()));
    }

    // The term is only brought to composed form, not lower-cased. A term such as "zurich" must
    // therefore literally occur in a folded field, and "Zurich" can never match. An empty term
    // matches nothing here.
    bool matches(const QString& term) const
    {
        const QString t = term.normalized(QString::NormalizationForm_C);
        return !t.isEmpty() && std::any_of(folded.begin(), folded.end(), [&](const QString& f) { return f.contains(t); });
    }
};

// Builds the result the search should give. It walks the library's current order, drops items
// rejected by `admits` (a null predicate admits all), and for a non-empty term drops items the
// reference does not match. It then returns pinned items first and the rest after, each group
// keeping library order.
std::vector<quint32> expected(const Library& library, const std::vector<Reference>& refs, const QString& term,
                              const std::function<bool(const Item&)>& admits)
{
    std::vector<quint32> pinned, rest;
    for (quint32 i = 0; i < library.items().size(); ++i) {
        const Item& item = *library.items()[i];
        // An empty term skips the text check entirely, so with no term every admitted item is
        // expected.
        if ((admits && !admits(item)) || (!term.isEmpty() && !refs[i].matches(term)))
            continue;
        (item.isPinned() ? pinned : rest).push_back(i);
    }
    // Pinned items first, then unpinned, with no re-sorting inside either group.
    pinned.insert(pinned.end(), rest.begin(), rest.end());
    return pinned;
}

} // namespace

// Big texts are kept in their folded form once a store is opened; what a search finds, in which
// order, and what the content reads back must not change.
TEST(ItemSearchTest, BigTextsReopenedSearchAndReadBackUnchanged)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A fixed seed makes a failing term reproduce with identical big texts.
    std::mt19937 rng(3);
    std::vector<QString> contents;
    {
        auto library = Library::openAt(folder.path());
        // Four 700 KiB texts: the second is titled, so a title hit inside a big item is checked,
        // and the third is pinned, so pinned-first ordering applies to big items as well.
        for (int i = 0; i < 4; ++i) {
            const ItemPtr item = library->add(ItemKind::text, i == 1 ? QStringLiteral("Big One") : QString(),
                                              wordsOf(rng, 700 * 1024));
            if (i == 2)
                library->togglePin(*item);
        }
        // A smaller big text that ends in CJK characters, so its folded form cannot stay Latin-1.
        library->add(ItemKind::text, QString(), wordsOf(rng, 300 * 1024) + QStringLiteral(" 東京 Tower"));
        library->add(ItemKind::note, QStringLiteral("Grüße"), wordsOf(rng, 200));
        // Titles beyond Latin-1 that fold into it, at another length.
        library->add(ItemKind::text, QStringLiteral("Cafe\u0301 \u0178"), wordsOf(rng, 200));
        // The title starts with the Kelvin sign, whose lower-case form is a plain ASCII k. The
        // term "kelvin" must therefore hit both the title and the body.
        library->add(ItemKind::text, QStringLiteral("\u212Aelvin"), QStringLiteral("Kelvin SCALE"));
        library->add(ItemKind::list, QStringLiteral("Shopping"), QStringLiteral("- [ ] Milk\n- [x] ZÜRICH eggs"));
        library->add(ItemKind::link, QString(), QStringLiteral("https://www.Example.com/Path"));
        // The content holds a NUL, the character that separates fields in the item's joined folded
        // text. A term ending in NUL must still be judged by the content alone.
        library->add(ItemKind::text, QString(), QStringLiteral("with a NUL") + QChar(0) + QStringLiteral("Inside"));
        library->add(ItemKind::text, QString(), QString());
        const ItemPtr tagged = library->add(ItemKind::text, QStringLiteral("Tagged"), QStringLiteral("PLAIN words"));
        tagged->setTagsRaw(QStringLiteral("Work, Home"));
        library->commitChanges();
        // The contents are captured from the writing library, so the reopened store, which keeps
        // big texts folded, can be checked to read back the same strings.
        for (const ItemPtr& item : library->items())
            contents.push_back(item->content());
    }

    auto library = Library::openAt(folder.path());
    ASSERT_EQ(library->items().size(), contents.size());
    for (size_t i = 0; i < contents.size(); ++i)
        ASSERT_EQ(library->items()[i]->content(), contents[i]) << "item " << i;

    std::vector<Reference> refs;
    for (const ItemPtr& item : library->items())
        refs.emplace_back(*item);
    // Held in a unique_ptr so it can be destroyed before the library is written to and reopened
    // further down.
    auto search = std::make_unique<ItemSearch>(*library);
    // Terms include folded and unfolded spellings, multi-field lookalikes, a decomposed é that
    // becomes composed, a term with a trailing NUL, one that matches nothing, and the empty term.
    // The empty term expects every admitted item.
    const QStringList terms = {u"zürich"_s, u"zurich"_s, u"straße"_s, u"résumé"_s, u"resume"_s, u"àéîõü"_s, u"µ"_s, u"ÿ"_s, u"big one"_s,
                               u"meeting project"_s, u"line\nbreak"_s, u"tab\th"_s, u"東京 tower"_s, u"grüße"_s, u"milk\nzürich"_s,
                               u"work, home"_s, u"plain"_s, u"example.com/path"_s, u"nul"_s, QStringLiteral("nul") + QChar(0),
                               u"x x x"_s, u"monday berlin"_s, u"cafe\u0301"_s, u"café ÿ"_s, u"kelvin"_s, u"scale"_s, u"not there at all"_s, u""_s};
    // Admits items with any raw tags or a pin. It serves as both the search's own filter and the
    // reference's admit predicate.
    const auto tagged = [](const Item& item) { return !item.tagsRaw().isEmpty() || item.isPinned(); };
    for (const QString& term : terms) {
        EXPECT_EQ(search->collect(ItemFilter::all, term), expected(*library, refs, term, nullptr)) << qPrintable(term);
        EXPECT_EQ(search->collect(ItemFilter::notes, term),
                  expected(*library, refs, term, [](const Item& i) { return includes(ItemFilter::notes, i.kind()); }))
            << qPrintable(term);
        EXPECT_EQ(search->collect(tagged, term), expected(*library, refs, term, tagged)) << qPrintable(term);
    }

    search.reset();

    // A write to a folded big text keeps its content and moves the search with it.
    const ItemPtr big = library->items().back();
    const QString before = big->content();
    // Same content with a new title: the write must keep the content intact while the title
    // becomes searchable.
    library->update(*big, QStringLiteral("Renamed Big"), before);
    EXPECT_EQ(big->content(), before);
    EXPECT_TRUE(big->matches(QStringLiteral("renamed big")));
    const QUuid id = big->id();
    // Dropping and reopening checks that the title write reached the store and that the content
    // still reads back unchanged.
    library.reset();
    library = Library::openAt(folder.path());
    const ItemPtr reopened = library->item(id);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->content(), before);
    EXPECT_EQ(reopened->title(), QStringLiteral("Renamed Big"));
}
