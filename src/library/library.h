#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include "library/item.h"

class FileImport;
class Pasteboard;
class QMimeData;

// Why an add or a file load failed; description() is shown to the person unchanged.
class LibraryError final : public std::exception
{
public:
    // notSaved: the file was read but its copy could not be written (disk full, read-only).
    // readOnly: the store can only be read, so nothing is added or changed.
    // textTooLarge: the clipboard's text is over Library::kMaxTextSize.
    enum class Kind { folder, tooLarge, unreadable, nothingToAdd, notSaved, readOnly, textTooLarge };

    LibraryError(Kind kind, QString name = {}, QString reason = {});

    Kind kind() const { return m_kind; }
    QString name() const { return m_name; }
    QString reason() const { return m_reason; }
    QString description() const;
    const char* what() const noexcept override { return m_what.constData(); }

private:
    Kind m_kind;
    QString m_name;
    QString m_reason;
    QByteArray m_what;
};

// The store could not be opened; description() says why.
class StoreOpenError final : public std::exception
{
public:
    explicit StoreOpenError(QString description);
    QString description() const { return m_description; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_description;
    QByteArray m_what;
};

// The one store of items. `items` is every item, newest lastUsedAt first; every change goes
// through an operation here, which saves and then re-orders `items`.
class Library final : public QObject
{
    Q_OBJECT
    struct Private;

public:
    // A full copy of a deleted item, enough to re-create it with the same id and dates.
    struct Snapshot : Item::Stored
    {
        QString displayTitle() const;
    };

    // Largest file that can be added, in bytes (100 MiB; exactly this size is accepted).
    static constexpr qint64 kMaxFileSize = 104857600;
    // Largest text that can be added from the clipboard, in bytes of UTF-8 (10 MiB). A text item
    // is held whole in memory, searched on every key and rewritten by every save, unlike a file.
    static constexpr qint64 kMaxTextSize = 10485760;

    // The rich text of a pasted text item as stored RTF, from the clipboard's contents; without
    // one, addFromPasteboard reads it as ClipboardImport::richText does.
    using RichTextReader = std::function<std::optional<QByteArray>(const QMimeData&)>;

    // Opens "Tovra.store" in the data folder (~/.local/share/Tovra), or an in-memory store.
    // Throws StoreOpenError; a store file that fails to open is left untouched.
    explicit Library(bool inMemory, QObject* parent = nullptr);
    // Opens the store in `folder` (tests and tools).
    static std::unique_ptr<Library> openAt(const QString& folder);

    // A store read ahead of its library, on any one thread (see Opening).
    class Opened final
    {
    public:
        Opened();
        Opened(Opened&&) noexcept;
        Opened& operator=(Opened&&) noexcept;
        ~Opened();

    private:
        friend class Library;
        std::unique_ptr<Private> d;
        std::vector<ItemPtr> items;
    };
    // Start-up's read of the store, on a background thread from construction on, so the hot key
    // and the tray icon need not wait for the items. Gives up once the program stops.
    class Opening final
    {
    public:
        // `beforeReading`, for tests, runs on the reading thread once the store is open and
        // waitForStore() has its answer, before the rows are read.
        explicit Opening(const QString& folder, std::function<void()> beforeReading = {});
        ~Opening(); // waits for the read
        Opening(const Opening&) = delete;
        Opening& operator=(const Opening&) = delete;

        // Waits until the store file is open (its rows are still being read) and answers whether
        // it is read-only; throws StoreOpenError when it cannot be opened.
        bool waitForStore();

    private:
        friend class Library;
        struct State;
        std::shared_ptr<State> m_state;
    };
    // A library whose items are still being read: `opening` must have passed waitForStore().
    // Its items arrive on the event loop (loaded(), after itemsChanged()); until then items() is
    // empty and every other operation first waits for them.
    static std::unique_ptr<Library> whileOpening(std::unique_ptr<Opening> opening, QObject* parent = nullptr);
    ~Library() override;

    // The items are still being read.
    bool isLoading() const { return m_opening != nullptr; }
    // Takes the items in now, waiting for the read if need be; nothing when they are in already.
    void waitUntilLoaded();

    // The folder that holds "Tovra.store" and its file blobs.
    static QString defaultStoreFolder();
    // Where the stored files of a store folder live.
    static QString blobFolder(const QString& storeFolder);

    // The store could only be opened for reading: its items are shown and every change is
    // refused (LibraryError::Kind::readOnly, or changeNotSaved where an operation can't throw).
    bool isReadOnly() const;
    // Read-only because a newer Tovra made the store: this one leaves it exactly as it is.
    bool isFromNewerVersion() const;
    // What the person is told while changes are pending because saving fails; empty when
    // everything is saved.
    QString saveError() const;
    // Writes what a failed save left pending; true when nothing is pending any more.
    bool retrySave();
    // Stored files found at opening that the store does not list (an emptied, new or replaced
    // store): left where they are, in the blob folder.
    const QStringList& unlistedFiles() const;
    QString storedFilesFolder() const;
    // What the person is told when a save fails with `reason`.
    static QString saveFailureMessage(const QString& reason);

    const std::vector<ItemPtr>& items() const { return m_items; }
    ItemPtr item(const QUuid& id) const;

    // All throw LibraryError as described by LibraryError::Kind.
    // `richText` lets a caller convert the clipboard's rich text ahead, off the UI thread
    // (ClipboardImport does).
    std::vector<ItemPtr> addFromPasteboard(const Pasteboard& pasteboard, const RichTextReader& richText = {});
    ItemPtr addFile(const QUrl& file, const QString& title = {});

    // How an import ended: the items stored, in order, and the error of the file that ended it
    // early (the files before it stay added).
    struct ImportResult
    {
        std::vector<ItemPtr> added;
        std::optional<LibraryError> error;
    };
    using ImportProgress = std::function<void(qsizetype stored, qsizetype total)>;
    using ImportDone = std::function<void(const ImportResult&)>;
    // Adds the files in order as addFile does with no title, without holding up the event loop:
    // their bytes are copied on pool threads and the copied files are stored here in batches, one
    // save each. `progress` follows each stored batch; `done` comes once at the end. The first file
    // that fails, or a save that fails, ends the import. On quit, or when the library goes, copying
    // stops between files and neither is called again; what was stored stays.
    void importFiles(const QList<QUrl>& files, ImportProgress progress, ImportDone done);
    ItemPtr add(ItemKind kind, const QString& title, const QString& content);
    void update(Item& item, const QString& title, const QString& content,
                const std::optional<QUrl>& newFile = std::nullopt);
    void togglePin(Item& item);
    void markUsed(Item& item);
    void commitChanges();
    Snapshot deleteItem(Item& item);
    ItemPtr restore(const Snapshot& snapshot);
    QStringList allTags() const;

    static std::optional<QUrl> linkURL(const QString& text);
    // The address as a link item stores it: the text's own spelling (QUrl would lower-case
    // the host), with "https://" put before a bare "www." address; none when not a web address.
    static std::optional<QString> linkAddress(const QString& text);

    // A current copy of a file item's bytes as a real file under the cache folder, or none.
    std::optional<QUrl> cachedFileURL(const Item& item);
    // The item's cache folder: <cache>/Tovra/Files/<UPPER-CASE UUID>.
    static QString cacheFolder(const Item& item);

    // Tests: while `reason` is not empty every save fails with it (and keeps its changes pending).
    void setSaveFailureForTesting(const QString& reason);

Q_SIGNALS:
    // The membership or order of items() changed.
    void itemsChanged();
    // A stored field of one item was written.
    void itemChanged(const QUuid& id);
    // A change was not saved (it stays pending) or was refused; `message` tells the person.
    void changeNotSaved(const QString& message);
    // saveError() changed.
    void saveStateChanged();
    // The items of a library made while opening are in (also when reading them failed).
    void loaded();
    // Reading a library made while opening failed: it went on as a library in memory.
    void openFailed(const QString& description);

private:
    friend class Item;
    friend class FileImport;
    struct LoadedFile
    {
        QString name;
        BlobPtr blob;
    };
    Library(std::unique_ptr<Private> d, QObject* parent);
    static std::unique_ptr<Private> openFolder(const QString& folder);
    void noteChanged(Item& item);
    void save();
    bool writePending(bool notify = true);
    void setSaveError(const QString& reason, bool notify);
    // Waits for the items of a library made while opening (see waitUntilLoaded()).
    void ensureLoaded() const;
    // Refuses a change of a read-only library; true when refused (after telling why).
    bool refusedAsReadOnly(bool notify = true);
    void reload();
    // `maxReaders`: at most this many threads read rows.
    static std::vector<ItemPtr> readAll(Private& data, unsigned maxReaders = 6);
    // Takes in the items read: they report to this library from now on.
    void adopt();
    void placeItems();
    void insert(const ItemPtr& item);
    LoadedFile load(const QUrl& file) const;
    // `count` new blob names, noted in the store before any bytes are written under them; throws
    // LibraryError(notSaved) naming `fileName`.
    QStringList reserveBlobNames(qsizetype count, const QString& fileName);
    // While held (by each running import), saves leave checkpoints of the store's log to the
    // returned work, for a pool thread (see Store::setCheckpointsAside).
    std::function<void()> holdCheckpoints(bool hold);
    // A new file item for stored bytes, inserted but not saved.
    ItemPtr insertFile(const QString& name, BlobPtr blob, const QString& title);

    std::unique_ptr<Private> d;
    std::vector<ItemPtr> m_items;
    std::unique_ptr<Opening> m_opening; // while the items are being read
    bool m_readOnlyStore = false;       // what the store said while its items are read
    bool m_newerStore = false;
};
