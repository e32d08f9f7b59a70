#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include <QList>
#include <QObject>
#include <QUrl>

#include "library/library.h"

// One Library::importFiles run. The UI thread reserves each file's blob name in the store and
// stores what was copied; pool threads only copy bytes into the blob folder under those names, so
// the store is never touched off its thread and bytes never exist before their name is noted.
// Batches are stored in the order of the files, one save each. Deletes itself when done.
class FileImport final : public QObject
{
    Q_OBJECT

public:
    FileImport(Library& library, QList<QUrl> files, Library::ImportProgress progress, Library::ImportDone done);
    ~FileImport() override;

    void start();

private:
    struct Job
    {
        QString path;
        QString name;
        QString blobName;
    };
    // What a pool thread made of a batch: one blob per job from the first on, up to an error or a stop.
    struct Copied
    {
        std::vector<BlobPtr> blobs;
        std::optional<LibraryError> error;
    };
    struct Batch
    {
        std::vector<Job> jobs;
        // A file that failed before it could be handed over; it ends the import after `jobs`.
        std::optional<LibraryError> failure;
        std::optional<Copied> copied;
    };

    // Starts batches while fewer than a few are being copied.
    void fill();
    bool startBatch();
    void arrived(Batch* batch, Copied copied);
    // Stores the finished batches at the front, in order.
    void storeReady();
    void finish();
    void stop();

    Library& m_library;
    const QList<QUrl> m_files;
    Library::ImportProgress m_progress;
    Library::ImportDone m_done;
    qsizetype m_next = 0;   // the first file not yet in a batch
    qsizetype m_stored = 0;
    int m_copying = 0;
    bool m_ended = false;
    std::function<void()> m_checkpoint; // while checkpoints are held for this import
    bool m_holdsCheckpoints = false;
    bool m_checkpointing = false;
    std::deque<Batch> m_batches; // started and not yet stored, in order
    std::shared_ptr<std::atomic<bool>> m_stopped = std::make_shared<std::atomic<bool>>(false);
    Library::ImportResult m_result;
};
