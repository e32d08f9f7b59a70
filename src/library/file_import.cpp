#include "library/file_import.h"

#include <QCoreApplication>

#include "library/file_io.h"
#include "platform/background.h"

namespace {

// Files per batch: one save and one re-ordering of the list each, short enough for the event loop.
constexpr std::size_t kBatchFiles = 32;
// Batches copied at once: each file waits on its syncs, and waits side by side overlap. One pool
// thread stays free for other work.
constexpr int kBatchesInFlight = 3;

} // namespace

FileImport::FileImport(Library& library, QList<QUrl> files, Library::ImportProgress progress,
                       Library::ImportDone done)
    : QObject(&library), m_library(library), m_files(std::move(files)), m_progress(std::move(progress)),
      m_done(std::move(done))
{
    // Quitting stops the copying between two files; the batches stored so far stay stored.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &FileImport::stop);
}

FileImport::~FileImport()
{
    // Nothing of the library is touched here: it may be going, with this import as its child.
    m_stopped->store(true);
}

void FileImport::start()
{
    m_checkpoint = m_library.holdCheckpoints(true);
    m_holdsCheckpoints = true;
    fill();
    // Told on the event loop, also when nothing needed copying.
    QMetaObject::invokeMethod(this, &FileImport::storeReady, Qt::QueuedConnection);
}

void FileImport::stop()
{
    m_stopped->store(true);
    m_ended = true;
    if (m_holdsCheckpoints) {
        m_holdsCheckpoints = false;
        m_library.holdCheckpoints(false);
    }
}

void FileImport::fill()
{
    while (!m_ended && m_copying < kBatchesInFlight && startBatch()) {
    }
}

bool FileImport::startBatch()
{
    if (m_next >= m_files.size())
        return false;
    Batch& batch = m_batches.emplace_back();
    while (batch.jobs.size() < kBatchFiles && m_next < m_files.size()) {
        const QUrl& url = m_files.at(m_next++);
        // As Library::load names and refuses a file.
        const QString path = FileIO::localPath(url);
        const QString name = path.isEmpty() ? FileIO::lastPathComponent(url.path()) : FileIO::lastPathComponent(path);
        try {
            if (path.isEmpty())
                throw LibraryError(LibraryError::Kind::unreadable, name);
            if (m_library.isReadOnly())
                throw LibraryError(LibraryError::Kind::readOnly);
            batch.jobs.push_back({path, name, QString()});
        } catch (const LibraryError& error) {
            batch.failure = error;
            m_next = m_files.size(); // nothing after a failure is started
            break;
        }
    }
    if (!batch.jobs.empty()) {
        try {
            const QStringList names = m_library.reserveBlobNames(qsizetype(batch.jobs.size()), batch.jobs.front().name);
            for (std::size_t i = 0; i < batch.jobs.size(); ++i)
                batch.jobs[i].blobName = names.at(qsizetype(i));
        } catch (const LibraryError& error) {
            batch.jobs.clear();
            batch.failure = error;
            m_next = m_files.size();
        }
    }
    if (batch.jobs.empty()) {
        batch.copied = Copied{};
        return true;
    }
    ++m_copying;
    const QString blobFolder = m_library.storedFilesFolder();
    runInBackground(
        this,
        [jobs = batch.jobs, blobFolder, stopped = m_stopped] {
            Copied copied;
            for (const Job& job : jobs) {
                if (stopped->load() || Background::stopping())
                    break;
                try {
                    copied.blobs.push_back(
                        FileIO::importFile(job.path, job.name, blobFolder, Library::kMaxFileSize, {}, job.blobName));
                } catch (const LibraryError& error) {
                    copied.error = error;
                    break;
                }
            }
            return copied;
        },
        // A std::deque keeps its elements in place as batches are added at the back and taken off the front.
        [this, at = &batch](Copied copied) { arrived(at, std::move(copied)); });
    return true;
}

void FileImport::arrived(Batch* batch, Copied copied)
{
    --m_copying;
    batch->copied = std::move(copied);
    storeReady();
}

void FileImport::storeReady()
{
    while (!m_ended && !m_batches.empty() && m_batches.front().copied) {
        Batch batch = std::move(m_batches.front());
        m_batches.pop_front();
        const Copied& copied = *batch.copied;
        bool saved = true;
        if (!copied.blobs.empty()) {
            for (std::size_t i = 0; i < copied.blobs.size(); ++i)
                m_result.added.push_back(m_library.insertFile(batch.jobs[i].name, copied.blobs[i], QString()));
            saved = m_library.writePending();
            m_library.placeItems();
            m_stored += qsizetype(copied.blobs.size());
            if (m_checkpoint && !m_checkpointing) {
                m_checkpointing = true;
                runInBackground(this, m_checkpoint, [this] { m_checkpointing = false; });
            }
            if (m_progress)
                m_progress(m_stored, m_files.size());
        }
        if (copied.error || (batch.failure && copied.blobs.size() == batch.jobs.size())) {
            m_result.error = copied.error ? copied.error : batch.failure;
            finish();
            return;
        }
        // A failed save keeps this batch pending and said; the rest waits for a disk that takes it.
        if (!saved) {
            finish();
            return;
        }
        if (copied.blobs.size() < batch.jobs.size()) {
            // Stopped by a quit: nothing more is stored or told.
            stop();
            return;
        }
    }
    if (m_ended)
        return;
    fill();
    if (m_batches.empty())
        finish();
}

void FileImport::finish()
{
    if (m_ended)
        return;
    stop();
    deleteLater();
    if (m_done)
        m_done(m_result);
}
