/*
 * Moves file bytes between paths whose names may not be UTF-8. decodeName and encodeName map a
 * name's bytes to a QString and back without loss, localPath and fileUrl carry those bytes through
 * file addresses, and importFile, copyFile and removeFolder work on encodeName() bytes. importFile
 * and copyFile stream through a 1 MiB buffer, and an Fd closes each descriptor on every way out.
 * importFile writes to a temporary name, syncs, renames and syncs the folder, throwing
 * LibraryError; copyFile reports by return value and error text.
 */
#include "library/file_io.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

#include "library/library.h"
#include "platform/log.h"

namespace FileIO {
namespace {

// One read per 1 MiB; the whole file is never held in memory.
constexpr qint64 kChunk = 1 << 20;

// Owns one descriptor and closes it when destroyed; release() hands it over so that close()'s own
// error can be checked by the caller.
class Fd final
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

QString errnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// write() may take fewer bytes than asked, so this loops until all are written, retrying on EINTR.
// On failure errno still holds the cause, which callers read right away.
bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// An fsync on the folder makes a rename inside it last across a crash; a folder that can't be
// opened is skipped without error.
void syncFolder(const QString& folder)
{
    Fd dir(::open(encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

} // namespace

QString decodeName(const QByteArray& bytes)
{
    if (QByteArrayView(bytes).isValidUtf8())
        return QFile::decodeName(bytes);
    // Otherwise decoded by hand: each well-formed UTF-8 sequence becomes its character, and each
    // byte that doesn't start one becomes U+DC00 | byte. Example: bytes 0x61 0xFF 0x62 give "a",
    // U+DCFF, "b".
    QString name;
    name.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        qsizetype len = 0;
        char32_t cp = 0;
        char32_t min = 0;
        if (b < 0x80) {
            name.append(QLatin1Char(char(b)));
            ++i;
            continue;
        }
        if ((b & 0xE0) == 0xC0) {
            len = 2, cp = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3, cp = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4, cp = b & 0x07, min = 0x10000;
        }
        // A sequence that runs past the end, or has a following byte that isn't 10xxxxxx, fails;
        // only its lead byte is escaped, and decoding resumes at the next byte.
        bool ok = len > 0 && i + len <= n;
        for (qsizetype k = 1; ok && k < len; ++k) {
            ok = (p[i + k] & 0xC0) == 0x80;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms (below `min`), values past U+10FFFF and encoded surrogates fail too.
        // Example: C0 80 gives the two escaped bytes U+DCC0 U+DC80, never NUL.
        ok = ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (!ok) {
            name.append(QChar(char16_t(0xDC00 | b)));
            ++i;
            continue;
        }
        name.append(QString::fromUcs4(&cp, 1));
        i += len;
    }
    return name;
}

// Runs of ordinary characters go through QFile::encodeName, and each lone U+DC80..U+DCFF becomes
// its low byte. Example: "a", U+DCFF, "b" gives 0x61 0xFF 0x62 when QFile::encodeName writes
// UTF-8.
QByteArray encodeName(const QString& name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype start = 0; // first character of the run not yet encoded
    const auto flush = [&](qsizetype end) {
        if (end > start)
            bytes.append(QFile::encodeName(name.mid(start, end - start)));
    };
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        // A valid surrogate pair is one character and stays in the run; only unpaired surrogates
        // in the escape range are turned back into bytes.
        if (QChar::isHighSurrogate(c) && i + 1 < name.size() && QChar::isLowSurrogate(name.at(i + 1).unicode())) {
            ++i; // a pair, kept in the run
            continue;
        }
        if (c >= 0xDC80 && c <= 0xDCFF) {
            flush(i);
            bytes.append(char(c & 0xFF));
            start = i + 1;
        }
    }
    flush(name.size());
    return bytes;
}

QString localPath(const QUrl& url)
{
    if (!url.isLocalFile())
        return QString();
    // A URL with a host is left to Qt's own conversion. Without one, the percent-encoded path is
    // turned into its raw bytes and then read through decodeName(), so bytes that are not UTF-8
    // survive.
    if (!url.host().isEmpty())
        return url.toLocalFile();
    return decodeName(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

QUrl fileUrl(const QString& path)
{
    // encodeName() gives the path's bytes, and toPercentEncoding escapes everything but unreserved
    // characters and '/', so each byte, UTF-8 or not, is carried exactly.
    return QUrl::fromEncoded("file://" + encodeName(path).toPercentEncoding("/"));
}

QString lastPathComponent(const QString& path)
{
    QString p = path;
    // Trailing slashes go first, but not the root itself: "/a/b/" becomes "/a/b" and gives "b",
    // while "/" or "//" gives "/".
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    if (p == QStringLiteral("/"))
        return p;
    return p.section(u'/', -1);
}

BlobPtr importFile(const QString& path, const QString& name, const QString& blobFolder, qint64 maxSize,
                   const std::function<void(const QString& blobName)>& reserve, const QString& reservedName)
{
    using Kind = LibraryError::Kind;
    const QByteArray local = encodeName(path);

    // The path's own type and size come first, so a device or FIFO is never even opened.
    struct stat st {};
    // A failing stat() is not an error here; the open() below and its fstat() decide.
    if (::stat(local.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            throw LibraryError(Kind::folder, name);
        if (S_ISREG(st.st_mode) && st.st_size > maxSize)
            throw LibraryError(Kind::tooLarge, name);
        if (!S_ISREG(st.st_mode))
            throw LibraryError(Kind::unreadable, name);
    }

    // Non-blocking so a path swapped for a FIFO can't hang the open; checked again on the handle.
    Fd in(::open(local.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (in.get() < 0)
        throw LibraryError(Kind::unreadable, name);
    // The handle's type and size are checked again, because the path may have been replaced
    // between stat() and open().
    if (::fstat(in.get(), &st) != 0)
        throw LibraryError(Kind::unreadable, name);
    if (S_ISDIR(st.st_mode))
        throw LibraryError(Kind::folder, name);
    if (!S_ISREG(st.st_mode))
        throw LibraryError(Kind::unreadable, name);
    if (st.st_size > maxSize)
        throw LibraryError(Kind::tooLarge, name);

    // Writing our copy is saving, not reading: a full or read-only disk is said as such.
    const auto notSaved = [&name](int err) {
        const QString reason = errnoText(err);
        tovraLog(QStringLiteral("Tovra: save failed: ") + reason);
        return LibraryError(Kind::notSaved, name, reason);
    };
    // The blob folder is made on demand; failing that is a save error carrying its errno.
    std::error_code made;
    std::filesystem::create_directories(std::filesystem::path(encodeName(blobFolder).toStdString()), made);
    if (made)
        throw notSaved(made.value());
    // A given reservedName is used as it is. Without one, a fresh uppercase UUID names the blob,
    // and `reserve` must note it before the temporary file exists.
    const QString blobName =
        reservedName.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() : reservedName;
    if (reserve && reservedName.isEmpty()) {
        try {
            reserve(blobName);
        } catch (const std::exception& e) {
            const QString reason = QString::fromUtf8(e.what());
            tovraLog(QStringLiteral("Tovra: save failed: ") + reason);
            throw LibraryError(Kind::notSaved, name, reason);
        }
    }
    // Bytes go to a hidden ".tmp-" file first, so the final name appears only after a complete,
    // synced copy is behind it.
    const QString tempPath = blobFolder + QStringLiteral("/.tmp-") + blobName;
    const QString finalPath = blobFolder + u'/' + blobName;
    const QByteArray tempLocal = encodeName(tempPath);
    // O_EXCL refuses a file that already exists, so this never writes into someone else's
    // temporary file.
    Fd out(::open(tempLocal.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0)
        throw notSaved(errno);

    // After the temporary exists, each failure closes and unlinks it, so no partial file is left
    // behind.
    const auto discard = [&]() {
        out.reset();
        ::unlink(tempLocal.constData());
    };

    QByteArray buffer(kChunk, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer.data(), size_t(buffer.size()));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            discard();
            throw LibraryError(Kind::unreadable, name);
        }
        if (n == 0)
            break;
        total += n;
        // A file that grows while we read is held to the same limit.
        if (total > maxSize) {
            discard();
            throw LibraryError(Kind::tooLarge, name);
        }
        if (!writeAll(out.get(), buffer.constData(), n)) {
            // errno is saved before discard(), because its close and unlink may overwrite it.
            const int err = errno;
            discard();
            throw notSaved(err);
        }
    }
    if (::fsync(out.get()) != 0) {
        const int err = errno;
        discard();
        throw notSaved(err);
    }
    // close() may report a delayed write error, so its result counts; release() keeps Fd from
    // closing the descriptor a second time.
    if (::close(out.release()) != 0) {
        const int err = errno;
        ::unlink(tempLocal.constData());
        throw notSaved(err);
    }
    if (::rename(tempLocal.constData(), encodeName(finalPath).constData()) != 0) {
        const int err = errno;
        ::unlink(tempLocal.constData());
        throw notSaved(err);
    }
    // The folder sync makes the rename durable; a failure there is not reported.
    syncFolder(blobFolder);
    // The blob's size is the number of bytes actually read, which can differ from the size fstat
    // gave earlier.
    return std::make_shared<const Blob>(Blob{finalPath, total});
}

void removeFolder(const QString& folder)
{
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(encodeName(folder).toStdString()), ignored);
}

// Unlike importFile, this writes straight to `target` without syncing, and failures come back as
// false with a message that names the file.
bool copyFile(const QString& source, const QString& target, int mode, QString* error)
{
    const auto failWith = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    Fd in(::open(encodeName(source).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (in.get() < 0)
        return failWith(QStringLiteral("The stored file “%1” couldn’t be read: %2")
                            .arg(QFileInfo(source).fileName(), errnoText(errno)));
    const QByteArray targetLocal = encodeName(target);
    Fd out(::open(targetLocal.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(mode)));
    if (out.get() < 0)
        return failWith(QStringLiteral("The file “%1” couldn’t be saved: %2")
                            .arg(QFileInfo(target).fileName(), errnoText(errno)));
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer.data(), size_t(buffer.size()));
        // n == 0 marks the end of the file. A read error or a failed write removes the partial
        // target before returning false.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || (n > 0 && !writeAll(out.get(), buffer.constData(), n))) {
            const int err = errno;
            out.reset();
            ::unlink(targetLocal.constData());
            return failWith(QStringLiteral("The file “%1” couldn’t be saved: %2")
                                .arg(QFileInfo(target).fileName(), errnoText(err)));
        }
        if (n == 0)
            break;
    }
    if (::close(out.release()) != 0) {
        const int err = errno;
        ::unlink(targetLocal.constData());
        return failWith(QStringLiteral("The file “%1” couldn’t be saved: %2")
                            .arg(QFileInfo(target).fileName(), errnoText(err)));
    }
    return true;
}

} // namespace FileIO
