/*
 * Takes a non-blocking exclusive flock on a lock file and keeps its descriptor open until the
 * StoreLock is destroyed; closing it there releases the lock. A second acquire on the same object
 * returns acquired at once.
 */
#include "platform/store_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

StoreLock::~StoreLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

StoreLock::Result StoreLock::acquire(const QString& path)
{
    if (m_fd >= 0)
        return Result::acquired;
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray local = QFile::encodeName(path);
    // Close-on-exec: a program we open must not inherit the lock and hold it after we quit.
    int fd = ::open(local.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
    // When the file cannot be opened for writing it is opened read-only, because flock also works
    // on a read-only descriptor.
    if (fd < 0)
        fd = ::open(local.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return Result::unavailable;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        // EWOULDBLOCK means another open descriptor holds the lock; any other error leaves the
        // lock untried.
        if (err == EWOULDBLOCK)
            return Result::heldElsewhere;
        m_error = QString::fromLocal8Bit(std::strerror(err));
        return Result::unavailable;
    }
    m_fd = fd;
    return Result::acquired;
}
