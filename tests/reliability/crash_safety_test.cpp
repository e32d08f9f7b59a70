// Kills a process that is busy changing the library at random moments and checks, after each
// kill, that the next start finds every change that was reported done, with its bytes, in an
// intact database and with no stray blob files.

#include <csignal>
#include <map>
#include <optional>
#include <random>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "library/library.h"
#include "store_state.h"

namespace {

// What the model expects of one item after a restart, built from the worker's done lines.
struct Expected
{
    bool deleted = false;
    // The item's fields as storestate::of renders them, taken from the last report made while the
    // item was alive.
    QString state;
    QString fileHash; // empty for items without a file
};

// The last operation whose begin line arrived without a matching done line.
struct InFlight
{
    QString op;
    QString id;       // "-" for an add
    QString fileHash; // the new file's hash, or "-"
};

// Returns SQLite's integrity_check result, which is "ok" for a sound file. Any exception becomes
// its message, so the assertion shows why instead of aborting the test.
QString integrityOf(const QString& storeFile)
{
    try {
        SQLite::Database db(storeFile.toStdString(), SQLite::OPEN_READWRITE);
        return QString::fromStdString(db.execAndGet("PRAGMA integrity_check").getString());
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

class CrashSafety : public ::testing::Test
{
protected:
    // Applies the worker's lines to the model; returns the operation that had begun and not ended.
    std::optional<InFlight> apply(const QByteArray& output, int& reported)
    {
        std::optional<InFlight> open;
        // The kill can cut the last line short; a line with the wrong number of fields matches
        // neither branch and is ignored.
        for (const QByteArray& raw : output.split('\n')) {
            const QStringList f = QString::fromUtf8(raw).split(u' ');
            if (f.value(0) == u"begin" && f.size() == 4) {
                open = InFlight{f[1], f[2], f[3]};
            } else if (f.value(0) == u"done" && f.size() >= 6) {
                ++reported;
                // Creates the entry on the first report of an id.
                Expected& e = m_model[f[2]];
                e.deleted = f[3] == u"1";
                if (!e.deleted)
                    e.state = f.mid(4, f.size() - 5).join(u' ');
                // Only operations that write a file carry a new file hash; all others keep the
                // recorded one.
                if (f[1] == u"addfile" || f[1] == u"replacefile")
                    e.fileHash = f.last();
                // A done closes whatever had begun, so a begin that has its done is no longer in
                // flight.
                open.reset();
            }
        }
        return open;
    }

    // The checks of one restart; adopts what the interrupted operation left, whichever way it went.
    void verify(const std::optional<InFlight>& inFlight, int round)
    {
        SCOPED_TRACE("after kill " + std::to_string(round));
        const QString storeFile = m_store.path() + QStringLiteral("/Tovra.store");
        // After an early kill the store file may not exist yet, and then there is nothing to
        // check.
        if (QFileInfo::exists(storeFile)) {
            ASSERT_EQ(integrityOf(storeFile), QStringLiteral("ok"));
        }

        std::unique_ptr<Library> library;
        // An exception while opening fails the checks of this restart.
        ASSERT_NO_THROW(library = Library::openAt(m_store.path()));

        const auto blobHash = [](const Item& item) {
            return item.fileData() ? storestate::fileHash(item.fileData()->path) : QString();
        };
        for (auto& [id, expected] : m_model) {
            const ItemPtr item = library->item(QUuid::fromString(id));
            // The interrupted operation may or may not have committed. Either outcome is accepted,
            // and the model adopts what is found.
            if (inFlight && inFlight->id == id) {
                // Either outcome is fine; a half one is not.
                if (item) {
                    const QString hash = blobHash(*item);
                    // The file is checked only when one is involved before or after, and its bytes
                    // must be wholly the old ones or wholly the new ones.
                    if (!expected.fileHash.isEmpty() || !hash.isEmpty()) {
                        EXPECT_TRUE(hash == expected.fileHash || hash == inFlight->fileHash)
                            << inFlight->op.toStdString() << " left file bytes " << hash.toStdString();
                    }
                    // The state found here becomes the expectation for later rounds.
                    expected = {false, storestate::of(*item), hash};
                } else {
                    EXPECT_TRUE(expected.deleted || inFlight->op == u"delete")
                        << inFlight->op.toStdString() << " lost item " << id.toStdString();
                    // A missing item is acceptable only if it was already deleted or the
                    // interrupted operation was a delete.
                    m_lostItems += expected.deleted || inFlight->op == u"delete" ? 0 : 1;
                    expected.deleted = true;
                }
                continue;
            }
            if (expected.deleted) {
                EXPECT_EQ(item, nullptr) << "deleted item came back: " << id.toStdString();
                continue;
            }
            // A reported item that was not deleted and is now gone counts as lost.
            if (!item) {
                ADD_FAILURE() << "reported item missing: " << id.toStdString();
                ++m_lostItems;
                continue;
            }
            EXPECT_EQ(storestate::of(*item), expected.state) << id.toStdString();
            if (!expected.fileHash.isEmpty()) {
                const QString hash = blobHash(*item);
                EXPECT_EQ(hash, expected.fileHash) << "file bytes of " << id.toStdString();
                // Lost bytes are counted by the item's stored size.
                if (hash != expected.fileHash)
                    m_lostBytes += item->fileSize();
            }
        }

        // Items the model doesn't know: only what an interrupted add may have committed.
        int extra = 0;
        for (const ItemPtr& item : library->items()) {
            const QString id = item->id().toString(QUuid::WithoutBraces);
            // Known ids were already checked in the loop above.
            if (m_model.count(id))
                continue;
            ++extra;
            // A row the model never heard of can only come from an add or addfile that committed
            // before the kill. Otherwise the ASSERT ends this restart's checks.
            ASSERT_TRUE(inFlight && (inFlight->op == u"add" || inFlight->op == u"addfile"))
                << "unreported item " << id.toStdString();
            const QString hash = blobHash(*item);
            if (inFlight->op == u"addfile") {
                EXPECT_EQ(hash, inFlight->fileHash);
            }
            // Adopted, so later rounds expect the item to stay.
            m_model[id] = {false, storestate::of(*item), hash};
        }
        // At most one operation was in flight, so at most one extra row is allowed.
        EXPECT_LE(extra, 1);

        // After a start the blob folder holds exactly the blobs of the stored rows.
        QSet<QString> referenced;
        for (const ItemPtr& item : library->items()) {
            if (const BlobPtr blob = item->fileData()) {
                // Only the file name is kept, to compare with the folder listing below.
                referenced.insert(QFileInfo(blob->path).fileName());
                EXPECT_EQ(QFileInfo(blob->path).size(), item->fileSize()) << blob->path.toStdString();
            }
        }
        // Hidden and System are included so that dot-named temporary files also count as strays.
        const QStringList present = QDir(m_store.path() + QStringLiteral("/Blobs"))
                                        .entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& name : present)
            EXPECT_TRUE(referenced.contains(name)) << "blob without a row: " << name.toStdString();
        // Every file present is referenced, so equal counts mean no referenced blob is missing.
        EXPECT_EQ(qsizetype(referenced.size()), present.size()) << "rows whose blob is gone";
    }

    // The library folder, kept across all rounds.
    QTemporaryDir m_store;
    // A second folder passed to the worker on each start.
    QTemporaryDir m_scratch;
    // The expected state of every id ever reported, kept across rounds.
    std::map<QString, Expected> m_model;
    qint64 m_lostBytes = 0;
    int m_lostItems = 0;
};

TEST_F(CrashSafety, EveryReportedChangeSurvivesKills)
{
    ASSERT_TRUE(m_store.isValid() && m_scratch.isValid());
    constexpr int kKills = 40;
    // A fixed seed, so the same kill delays come back from run to run with the same standard
    // library.
    std::mt19937 rng(20240611);
    // Each round lets the worker run for 40 to 400 ms before it is killed.
    std::uniform_int_distribution<int> delayMs(40, 400);
    int reported = 0;
    int kills = 0;
    std::map<QString, int> interrupted;
    QElapsedTimer clock;
    clock.start();
    // Stops early after a fatal assertion, because the model may then be out of step with the
    // store.
    for (int round = 1; round <= kKills && !HasFatalFailure(); ++round) {
        QProcess worker;
        worker.setProcessChannelMode(QProcess::SeparateChannels);
        // The arguments are the library folder, the scratch folder and the round number.
        worker.start(QStringLiteral(TOVRA_STORE_WORKER),
                     {m_store.path(), m_scratch.path(), QString::number(round)});
        ASSERT_TRUE(worker.waitForStarted(5000));
        QByteArray output;
        const QDeadlineTimer deadline(delayMs(rng));
        // Keep the pipe drained while waiting, so the worker never blocks on a full pipe.
        while (!deadline.hasExpired() && worker.state() == QProcess::Running) {
            // Never waits longer than the time left, and passes at least 1 ms once the deadline is
            // near.
            worker.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
            output += worker.readAllStandardOutput();
        }
        // A worker that exited on its own would make the kill test nothing; its standard error
        // shows why it stopped.
        ASSERT_EQ(worker.state(), QProcess::Running) << worker.readAllStandardError().toStdString();
        ::kill(pid_t(worker.processId()), SIGKILL);
        // SIGKILL cannot be caught, so the worker gets no chance to finish or clean up.
        ASSERT_TRUE(worker.waitForFinished(5000));
        ++kills;
        // Output written just before the kill may still be waiting in the pipe.
        output += worker.readAllStandardOutput();
        const std::optional<InFlight> inFlight = apply(output, reported);
        // Counts, per operation, the kills that landed inside one.
        if (inFlight)
            ++interrupted[inFlight->op];
        verify(inFlight, round);
    }
    // The items still alive at the end, according to the model.
    const qint64 live = std::count_if(m_model.begin(), m_model.end(), [](const auto& e) { return !e.second.deleted; });
    std::printf("crash safety: %d kills, %d operations reported, %lld items at the end, %d items lost, %lld bytes "
                "lost, %.1f s\n",
                kills, reported, static_cast<long long>(live), m_lostItems, static_cast<long long>(m_lostBytes),
                double(clock.elapsed()) / 1000.0);
    QStringList inside;
    for (const auto& [op, count] : interrupted)
        inside.append(op + u' ' + QString::number(count));
    std::printf("crash safety: kills inside an operation: %s\n", qPrintable(inside.join(QStringLiteral(", "))));
    // Every round must have ended in a kill.
    EXPECT_EQ(kills, kKills);
    EXPECT_EQ(m_lostItems, 0);
    EXPECT_EQ(m_lostBytes, 0);
    // More reports than rounds shows the worker got real work done between kills.
    EXPECT_GT(reported, kKills) << "the worker barely ran; the kills tested nothing";
}

} // namespace
