// Runs random library operations on a store until killed. Before each operation it writes
// "begin <op> <id|-> <new file hash|->", and after the operation returned
// "done <op> <id> <deleted 0|1> <state> <file hash|->"; each line is one write(2), so a kill
// never leaves half a line.
// Usage: store_worker <store folder> <scratch folder> <seed> [max operations]

#include <unistd.h>

#include <cstdio>
#include <random>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "library/library.h"
#include "store_state.h"

namespace {

// Appends a newline and writes the UTF-8 bytes straight to the stdout descriptor, bypassing stdio
// buffering, and retries the rest after a partial write. On an error or a zero-byte write it
// leaves through std::_Exit with status 3, which runs no destructors or atexit handlers.
void emit(const QString& line)
{
    const QByteArray bytes = (line + u'\n').toUtf8();
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, p, size_t(left));
        if (n <= 0)
            std::_Exit(3);
        p += n;
        left -= n;
    }
}

QString idOf(const QUuid& id) { return id.toString(QUuid::WithoutBraces); }

class Worker final
{
public:
    Worker(Library& library, QString scratch, quint64 seed)
        : m_library(library), m_scratch(std::move(scratch)), m_rng(seed), m_prefix(QString::number(seed))
    {
    }

    void step()
    {
        const auto& items = m_library.items();
        // Deleting more once the store is large keeps it, and the run, small.
        const int deleteWeight = items.size() > 40 ? 50 : 10;
        // The weights map by position to cases 0 to 8 below. With 40 items or fewer they sum to
        // 94, so a delete is picked 10 times in 94; above 40 they sum to 134, and a delete is
        // picked 50 times in 134.
        const std::vector<int> weights{20, 14, 14, 4, 8, 6, deleteWeight, 8, 10};
        std::discrete_distribution<int> pick(weights.begin(), weights.end());
        switch (pick(m_rng)) {
        case 0: addText(); break;
        case 1: addFile(); break;
        // any() and anyFile() return null when there is nothing to pick, so the step does nothing
        // and emits no line.
        case 2: if (ItemPtr item = any()) update(*item); break;
        case 3: if (ItemPtr item = anyFile()) replaceFile(*item); break;
        case 4: if (ItemPtr item = any()) pin(*item); break;
        case 5: if (ItemPtr item = any()) tag(*item); break;
        case 6: if (ItemPtr item = any()) remove(*item); break;
        case 7: restore(); break;
        case 8: if (ItemPtr item = any()) used(*item); break;
        }
    }

private:
    // Both bounds are inclusive.
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }

    QString words()
    {
        static const char* const pool[] = {"milk", "Café", "€5", "  spaced  ", "line\nbreak", "- [x] done",
                                           "https://example.com/a", "日本語", "tab\there", ""};
        QString text;
        // Zero to four pool entries, each followed by a space, then a random number up to 2^30, so
        // two calls rarely give the same text; index 9 adds only the space.
        for (int n = uniform(0, 4); n > 0; --n)
            text += QString::fromUtf8(pool[uniform(0, 9)]) + u' ';
        return text + QString::number(uniform(0, 1 << 30));
    }

    ItemPtr any()
    {
        const auto& items = m_library.items();
        return items.empty() ? nullptr : items[size_t(uniform(0, int(items.size()) - 1))];
    }

    ItemPtr anyFile()
    {
        std::vector<ItemPtr> files;
        for (const ItemPtr& item : m_library.items()) {
            if (item->kind() == ItemKind::file)
                files.push_back(item);
        }
        // Only items of kind file qualify, so replaceFile is never given a text item.
        return files.empty() ? nullptr : files[size_t(uniform(0, int(files.size()) - 1))];
    }

    // A new source file of random bytes: mostly small, now and then large enough that a kill
    // lands inside the copy.
    std::pair<QUrl, QString> sourceFile()
    {
        static const char* const names[] = {"report.pdf", "Résumé final.txt", "no-extension", "a b c.tar.gz",
                                            "empty.bin"};
        const int r = uniform(0, 99);
        // For r from 0 to 4 (5%) the file is empty, for 5 to 92 (88%) it holds 1 byte to 64 KiB,
        // and for 93 to 99 (7%) it holds 256 KiB to 2 MiB.
        const qsizetype size = r < 5 ? 0 : r < 93 ? uniform(1, 64 * 1024) : uniform(256 * 1024, 2 * 1024 * 1024);
        QByteArray bytes(size, Qt::Uninitialized);
        for (char& c : bytes)
            c = char(m_rng());
        // Each file gets its own folder, named from the seed and a running count, so repeated
        // names from the list below never overwrite each other, and workers with different seeds
        // can share one scratch folder.
        const QString folder = m_scratch + u'/' + m_prefix + u'-' + QString::number(++m_files);
        QDir().mkpath(folder);
        QFile file(folder + u'/' + QString::fromUtf8(names[uniform(0, 4)]));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            std::_Exit(4);
        file.close();
        // The hash covers the generated bytes, so the begin line can name the new file's hash
        // before the library has touched it.
        return {QUrl::fromLocalFile(file.fileName()), storestate::shortHash(bytes)};
    }

    void begin(const char* op, const QString& id, const QString& fileHash = QStringLiteral("-"))
    {
        // This line goes out before the library call, so a kill during the call leaves a begin
        // line with no done line after it.
        emit(QStringLiteral("begin ") + QLatin1String(op) + u' ' + id + u' ' + fileHash);
    }

    void done(const char* op, const Item& item, const QString& fileHash = QStringLiteral("-"))
    {
        emit(QStringLiteral("done ") + QLatin1String(op) + u' ' + idOf(item.id()) + u' '
             + (item.isDeleted() ? u'1' : u'0') + u' ' + storestate::of(item) + u' ' + fileHash);
    }

    void addText()
    {
        static const ItemKind kinds[] = {ItemKind::text, ItemKind::link, ItemKind::note, ItemKind::list};
        const ItemKind kind = kinds[uniform(0, 3)];
        const QString title = words();
        const QString content = words();
        // A new item has no id until add returns, so the begin line carries "-".
        begin("add", QStringLiteral("-"));
        const ItemPtr item = m_library.add(kind, title, content);
        done("add", *item);
    }

    void addFile()
    {
        const auto [url, hash] = sourceFile();
        begin("addfile", QStringLiteral("-"), hash);
        const ItemPtr item = m_library.addFile(url, uniform(0, 1) ? words() : QString());
        done("addfile", *item, hash);
        // The source folder is removed only after the done line has been written.
        QDir(QFileInfo(url.toLocalFile()).path()).removeRecursively();
    }

    void update(Item& item)
    {
        const QString title = words();
        const QString content = words();
        begin("update", idOf(item.id()));
        m_library.update(item, title, content);
        done("update", item);
    }

    void replaceFile(Item& item)
    {
        const auto [url, hash] = sourceFile();
        const QString title = words();
        begin("replacefile", idOf(item.id()), hash);
        // An empty content string together with a URL is the update form used to replace the file.
        m_library.update(item, title, QString(), url);
        done("replacefile", item, hash);
        QDir(QFileInfo(url.toLocalFile()).path()).removeRecursively();
    }

    void pin(Item& item)
    {
        begin("pin", idOf(item.id()));
        m_library.togglePin(item);
        done("pin", item);
    }

    // The detail editor's path: a field written directly, then a commit.
    void tag(Item& item)
    {
        // Every space becomes a comma, including spaces inside pool entries, so the tag list can
        // hold empty entries.
        const QString tags = words().replace(u' ', u',');
        begin("tag", idOf(item.id()));
        item.setTagsRaw(tags);
        m_library.commitChanges();
        done("tag", item);
    }

    void remove(Item& item)
    {
        begin("delete", idOf(item.id()));
        // The snapshot is kept so that a later restore() can bring the item back.
        m_snapshots.push_back(m_library.deleteItem(item));
        done("delete", item);
    }

    void restore()
    {
        if (m_snapshots.empty())
            return;
        const size_t at = size_t(uniform(0, int(m_snapshots.size()) - 1));
        const Library::Snapshot snapshot = m_snapshots[at];
        // The chosen snapshot is dropped even when the restore is skipped below, so each snapshot
        // is tried at most once.
        m_snapshots.erase(m_snapshots.begin() + qsizetype(at));
        // If an item with this id is already present, nothing is restored and no lines are
        // emitted.
        if (m_library.item(snapshot.id))
            return;
        begin("restore", idOf(snapshot.id));
        const ItemPtr item = m_library.restore(snapshot);
        done("restore", *item);
    }

    void used(Item& item)
    {
        begin("used", idOf(item.id()));
        m_library.markUsed(item);
        done("used", item);
    }

    Library& m_library;
    QString m_scratch;
    std::mt19937_64 m_rng;
    QString m_prefix;
    int m_files = 0;
    std::vector<Library::Snapshot> m_snapshots;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: store_worker <store folder> <scratch folder> <seed> [max operations]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString scratch = QString::fromLocal8Bit(argv[2]);
    // Text that does not parse gives seed 0.
    const quint64 seed = QByteArray(argv[3]).toULongLong();
    // A negative count means run until killed. A fourth argument that does not parse gives 0, so
    // no operations run.
    const long maxOps = argc > 4 ? QByteArray(argv[4]).toLong() : -1;
    std::unique_ptr<Library> library;
    try {
        library = Library::openAt(folder);
    } catch (const StoreOpenError& e) {
        std::fprintf(stderr, "store_worker: %s\n", e.what());
        return 1;
    }
    // This line reports how many items the store held when it opened, before any operation runs.
    emit(QStringLiteral("open ") + QString::number(library->items().size()));
    Worker worker(*library, scratch, seed);
    for (long n = 0; maxOps < 0 || n < maxOps; ++n) {
        try {
            worker.step();
        } catch (const LibraryError& e) {
            std::fprintf(stderr, "store_worker: %s\n", e.what());
            return 1;
        }
    }
    return 0;
}
