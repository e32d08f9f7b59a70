/*
 * Builds benchmark data in two ways. fillWithWords adds items one at a time through a Library.
 * generateStore builds Item::Stored rows in memory, writes blob files for file items, and hands
 * every row to a Store in a single write call. Every random choice comes from a std::mt19937
 * seeded by the caller, so one seed gives the same kinds, texts and pins; generateStore's ids
 * still come from QUuid::createUuid and differ on each run. words supplies the office-word text
 * that generateStore and other benchmarks use.
 */
#include "bench_items.h"

#include <random>

#include <QDir>
#include <QFile>
#include <QStringList>

#include "library/library.h"
#include "library/store.h"

using namespace Qt::StringLiterals;

namespace bench {

// Sets all four variables to the same folder and overwrites any existing value, so it only affects
// code that reads them afterwards.
void isolateHome(const QString& folder)
{
    for (const char* var : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
        qputenv(var, folder.toUtf8());
}

void fillWithWords(Library& library, int count, unsigned seed)
{
    const QStringList words = {u"apple"_s,  u"budget"_s, u"meeting"_s, u"invoice"_s, u"recipe"_s, u"garden"_s, u"project"_s,
                               u"travel"_s, u"ticket"_s, u"report"_s,  u"summary"_s, u"design"_s, u"coffee"_s, u"photo"_s,
                               u"music"_s,  u"school"_s, u"doctor"_s,  u"rental"_s,  u"paper"_s,  u"window"_s, u"Zürich"_s,
                               u"straße"_s, u"café"_s,   u"naïve"_s,   u"résumé"_s,  u"daily"_s,  u"weekly"_s, u"notes"_s};
    std::mt19937 random(seed);
    // Captures the generator by reference, so each call advances the shared sequence and the
    // result depends on call order. Each word gets a number from 0 to 99, as in "garden42".
    const auto phrase = [&](int n) {
        QStringList out;
        for (int i = 0; i < n; ++i)
            out.append(words[random() % words.size()] + QString::number(random() % 100));
        return out.join(u' ');
    };
    // pick is 0 to 9: 0–4 give a text (about half the items), 5–6 a link, 7–8 a note, 9 a list.
    // Only texts at an index divisible by 3 get a title.
    for (int i = 0; i < count; ++i) {
        const int pick = int(random() % 10);
        ItemPtr item;
        if (pick < 5)
            item = library.add(ItemKind::text, i % 3 ? QString() : phrase(3), phrase(10 + int(random() % 30)));
        else if (pick < 7)
            item = library.add(ItemKind::link, phrase(2), QStringLiteral("https://example.com/") + phrase(1));
        else if (pick < 9)
            item = library.add(ItemKind::note, phrase(2), phrase(20) + u'\n' + phrase(20));
        else
            item = library.add(ItemKind::list, phrase(2),
                               QStringLiteral("- [ ] ") + phrase(3) + QStringLiteral("\n- [x] ") + phrase(3));
        // Toggles items 0, 500, 1000 and so on; a count of 100,000 gives 200 of them.
        if (i % 500 == 0)
            library.togglePin(*item);
    }
}

namespace {

const char* const kWords[] = {"meeting", "project", "invoice", "draft", "review", "coffee", "design", "release",
                              "budget", "travel", "notes", "the", "and", "for", "with", "report", "client",
                              "schedule", "update", "phone", "address", "password", "idea", "summary", "plan",
                              "Berlin", "Monday", "quarterly", "deadline", "feedback", "agenda", "kitchen"};

} // namespace

// Appends uniformly picked words, separated by single spaces, until the length reaches chars. The
// result overshoots by at most one word and a space, which the extra 16 reserved characters cover.
// A chars of zero or less returns an empty string.
QString words(std::mt19937& rng, int chars)
{
    std::uniform_int_distribution<int> pick(0, int(std::size(kWords)) - 1);
    QString text;
    text.reserve(chars + 16);
    while (text.size() < chars) {
        if (!text.isEmpty())
            text += u' ';
        text += QLatin1String(kWords[pick(rng)]);
    }
    return text;
}

// With items equal to bigTexts and no files or large texts, every row falls into the big-text
// branch of generateStore.
StoreShape bigTextShape()
{
    StoreShape shape;
    shape.items = 200;
    shape.files = 0;
    shape.bigTexts = 200;
    shape.seed = 5;
    return shape;
}

void generateStore(const QString& folder, const StoreShape& shape)
{
    QDir().mkpath(folder + u"/Blobs"_s);
    // The Blobs folder is created first because file items write their blobs into it before the
    // store is written.
    Store store(folder + u"/Tovra.store"_s, folder + u"/Blobs"_s);
    std::mt19937 rng(shape.seed);
    std::uniform_int_distribution<int> length(shape.minLength, shape.maxLength);
    // All rows stay in memory until the single write; upserts points into this vector, so it must
    // outlive store.write.
    std::vector<Item::Stored> rows(size_t(shape.items));
    const QByteArray fileBytes(shape.fileBytes, 'f');
    const Timestamp base = 1'700'000'000'000'000;
    for (int i = 0; i < shape.items; ++i) {
        Item::Stored& v = rows[size_t(i)];
        v.id = QUuid::createUuid();
        // createdAt rises by 1000 per index, while lastUsedAt is a random offset below 1e9 from
        // the same base and has no relation to creation order.
        v.createdAt = base + i * 1000;
        v.lastUsedAt = base + qint64(rng() % 1'000'000'000);
        // A pinEvery of 0 pins nothing; a pinEvery of 50 pins indices 0, 50, 100 and so on.
        v.isPinned = shape.pinEvery > 0 && i % shape.pinEvery == 0;
        if (i % 3 == 0)
            v.title = words(rng, 20);
        // The kind follows index ranges: first the files, then the large texts, then the big
        // texts, then i % 10 for the rest. With the defaults, indices 0–999 are files, and after
        // them i % 10 of 0 gives a note, 1 a list, 2–4 a link, and 5–9 a text.
        if (i < shape.files) {
            v.kindRaw = u"file"_s;
            const QString blob = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            QFile out(folder + u"/Blobs/"_s + blob);
            // Generation stops with qFatal if a blob cannot be opened or written in full.
            if (!out.open(QIODevice::WriteOnly) || out.write(fileBytes) != fileBytes.size())
                qFatal("cannot write %s", qPrintable(out.fileName()));
            v.fileName = words(rng, 12).replace(u' ', u'-') + u".pdf"_s;
            v.fileSize = fileBytes.size();
            v.fileData = std::make_shared<const Blob>(Blob{out.fileName(), fileBytes.size()});
        } else if (i < shape.files + shape.largeTexts) {
            v.kindRaw = u"text"_s;
            v.content = words(rng, 50000);
        } else if (i < shape.files + shape.largeTexts + shape.bigTexts) {
            v.kindRaw = u"text"_s;
            v.content = words(rng, shape.bigTextChars);
            // words overshoots its target, so truncation makes each big text exactly bigTextChars
            // long.
            v.content.truncate(shape.bigTextChars);
        } else if (i % 10 == 0) {
            v.kindRaw = u"note"_s;
            v.content = words(rng, length(rng)) + u"\n"_s + words(rng, 60);
        } else if (i % 10 == 1) {
            v.kindRaw = u"list"_s;
            for (int e = 0; e < 5; ++e)
                v.content += (e % 2 ? u"- [x] "_s : u"- [ ] "_s) + words(rng, 30) + u"\n"_s;
        } else if (i % 10 < 5) {
            v.kindRaw = u"link"_s;
            v.content = u"https://www.example.com/"_s + words(rng, length(rng) - 24).replace(u' ', u'/');
        } else {
            v.kindRaw = u"text"_s;
            v.content = words(rng, length(rng));
        }
        // Every seventh row gets the same two tags, whatever its kind.
        if (i % 7 == 0)
            v.tagsRaw = u"work,home"_s;
    }
    std::vector<const Item::Stored*> upserts;
    upserts.reserve(rows.size());
    for (const Item::Stored& v : rows)
        upserts.push_back(&v);
    store.write(upserts, {});
}

} // namespace bench
