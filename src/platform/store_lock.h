#pragma once

#include <QString>

// An exclusive hold on a store, taken before the store is opened and kept for the life of the
// process: one writer per store, whatever the single-instance socket can or cannot do.
class StoreLock final
{
public:
    enum class Result { acquired, heldElsewhere, unavailable };

    StoreLock() = default;
    ~StoreLock();
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    // Locks the file at `path` (created with its folder when missing). `unavailable` means the
    // lock could not be tried at all (error() says why), e.g. on a read-only file system where no
    // one can write the store anyway.
    Result acquire(const QString& path);
    QString error() const { return m_error; }

private:
    int m_fd = -1;
    QString m_error;
};
