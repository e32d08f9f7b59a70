#include "popup/model/downloader.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include "library/library.h"
#include "platform/background.h"

namespace {

constexpr qsizetype kMaxNameBytes = 255;

// The longest start of `text`, in whole characters, whose UTF-8 form has at most `budget` bytes.
QString prefixWithin(const QString& text, qsizetype budget)
{
    qsizetype used = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        char32_t code = text[i].unicode();
        qsizetype units = 1;
        if (QChar::isHighSurrogate(code) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            units = 2;
        }
        // A lone surrogate is written as U+FFFD, three bytes.
        const qsizetype bytes = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        if (used + bytes > budget)
            break;
        used += bytes;
        i += units;
    }
    return text.left(i);
}

// Cuts `name` to at most kMaxNameBytes of UTF-8, keeping a short extension and whole characters.
QString capLength(const QString& name)
{
    if (name.toUtf8().size() <= kMaxNameBytes)
        return name;
    QString extension;
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0 && name.size() - dot <= 16)
        extension = name.mid(dot);
    const QString base = name.left(name.size() - extension.size());
    return prefixWithin(base, kMaxNameBytes - extension.toUtf8().size()) + extension;
}

// One Content-Disposition parameter value: a quoted string (with \-escapes) or a token.
QByteArray unquote(QByteArray value)
{
    value = value.trimmed();
    if (value.size() < 2 || !value.startsWith('"') || !value.endsWith('"'))
        return value;
    QByteArray out;
    for (qsizetype i = 1; i + 1 < value.size(); ++i) {
        if (value[i] == '\\' && i + 2 < value.size())
            ++i;
        out += value[i];
    }
    return out;
}

// Splits at semicolons outside quoted strings.
QList<QByteArray> splitParameters(const QByteArray& header)
{
    QList<QByteArray> parts;
    QByteArray current;
    bool quoted = false;
    for (qsizetype i = 0; i < header.size(); ++i) {
        const char c = header[i];
        if (quoted && c == '\\' && i + 1 < header.size()) {
            current += c;
            current += header[++i];
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        if (c == ';' && !quoted) {
            parts.append(current);
            current.clear();
            continue;
        }
        current += c;
    }
    parts.append(current);
    return parts;
}

constexpr auto kPrivateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr auto kPrivateFile = QFile::ReadOwner | QFile::WriteOwner;
// What the network layer may hold of a body before it is written out; the server waits beyond it.
constexpr qint64 kReadBuffer = 256 * 1024;
// How often a running download looks whether it was cancelled or the program quits.
constexpr int kCancelCheckMs = 50;

// Creates `path` as a folder only its owner can enter, or makes an existing one so. A link or
// someone else's folder in its place is refused rather than written through.
bool makePrivateFolder(const QString& path)
{
    const QFileInfo before(path);
    if (!before.exists() && !before.isSymLink()) {
        QDir().mkpath(before.absolutePath());
        QDir().mkdir(path, kPrivateFolder);
    }
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isDir() || info.ownerId() != uint(geteuid()))
        return false;
    return info.permissions() == (kPrivateFolder | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser)
           || QFile::setPermissions(path, kPrivateFolder);
}

// One download, run whole on a pool thread with an event loop of its own. The body is read as it
// arrives into <downloads>/<UUID>/<name>; any failure stops the transfer at once and removes
// what was written.
class Fetch final
{
public:
    Fetch(qint64 maxBytes, std::chrono::milliseconds stall, const std::atomic<bool>& cancelled)
        : m_maxBytes(maxBytes), m_stall(stall), m_cancelled(cancelled)
    {
    }

    Downloader::Result run(const QUrl& url)
    {
        QNetworkAccessManager network;
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply* reply = network.get(request);
        reply->setReadBufferSize(kReadBuffer);
        {
            QObject scope; // the connections below end with it, before the reply is stopped
            // Restarted by every sign of life: headers, a redirect, body bytes.
            QTimer stall;
            stall.setSingleShot(true);
            stall.setInterval(m_stall);
            QObject::connect(&stall, &QTimer::timeout, &scope, [&] {
                if (!m_result)
                    stalled();
            });
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, &scope, [&] {
                if (!m_result && (m_cancelled.load() || Background::stopping()))
                    fail(QStringLiteral("Cancelled."));
            });
            QObject::connect(reply, &QNetworkReply::metaDataChanged, &scope, [&] {
                stall.start();
                headersArrived(reply);
            });
            QObject::connect(reply, &QNetworkReply::redirected, &stall, qOverload<>(&QTimer::start));
            QObject::connect(reply, &QNetworkReply::readyRead, &scope, [&] {
                stall.start();
                dataArrived(reply);
            });
            QObject::connect(reply, &QNetworkReply::finished, &scope, [&] { finished(reply); });
            stall.start();
            watch.start(kCancelCheckMs);
            if (!m_result)
                m_loop.exec();
        }
        // Stopped here, outside the reply's own signals: the connection closes, nothing more is read.
        if (reply->isRunning())
            reply->abort();
        delete reply;
        // Cancelled while the last bytes were written: nobody takes the file.
        if (m_result && m_result->file && m_cancelled.load()) {
            m_result.reset();
            fail(QStringLiteral("Cancelled."));
        }
        return m_result.value_or(Downloader::Result{std::nullopt, QStringLiteral("Cancelled.")});
    }

private:
    void headersArrived(QNetworkReply* reply)
    {
        if (m_result || isRedirect(reply))
            return;
        if (const std::optional<QString> status = statusError(reply)) {
            fail(*status);
            return;
        }
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_maxBytes)
            fail(LibraryError(LibraryError::Kind::tooLarge, fileName(reply)).description());
    }

    void dataArrived(QNetworkReply* reply)
    {
        if (m_result || isRedirect(reply))
            return;
        if (!m_file) {
            headersArrived(reply);
            if (m_result || !open(reply))
                return;
        }
        char buffer[64 * 1024];
        for (;;) {
            const qint64 read = reply->read(buffer, sizeof buffer);
            if (read <= 0)
                return;
            if (m_written + read > m_maxBytes) {
                fail(LibraryError(LibraryError::Kind::tooLarge, m_name).description());
                return;
            }
            if (m_file->write(buffer, read) != read) {
                fail(m_file->errorString());
                return;
            }
            m_written += read;
        }
    }

    void stalled()
    {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(m_stall).count();
        fail(seconds >= 1 ? QStringLiteral("The server sent nothing for %1 seconds.").arg(seconds)
                          : QStringLiteral("The server sent nothing for %1 ms.").arg(m_stall.count()));
    }

    void finished(QNetworkReply* reply)
    {
        if (m_result)
            return;
        // The last hop of a loop is itself a redirect: its status says nothing of the loop.
        if (reply->error() == QNetworkReply::TooManyRedirectsError) {
            fail(QStringLiteral("The address redirects in a loop."));
            return;
        }
        if (const std::optional<QString> status = statusError(reply)) {
            fail(*status);
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            fail(reply->errorString());
            return;
        }
        dataArrived(reply);
        if (m_result)
            return;
        // An empty body never triggered a read, so the file may not exist yet.
        if (!m_file && !open(reply))
            return;
        if (!m_file->flush()) {
            fail(m_file->errorString());
            return;
        }
        m_file->close();
        finish({QUrl::fromLocalFile(m_file->fileName()), {}});
    }

    // A 3xx reply is usually followed by the next hop; the final status is judged when it ends.
    static bool isRedirect(QNetworkReply* reply)
    {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return (status >= 300 && status < 400) || reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid();
    }

    static std::optional<QString> statusError(QNetworkReply* reply)
    {
        const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!code.isValid())
            return std::nullopt;
        const int status = code.toInt();
        if (status >= 200 && status < 300)
            return std::nullopt;
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().trimmed();
        QString text = QStringLiteral("The server answered %1").arg(status);
        if (!reason.isEmpty())
            text += u' ' + reason;
        return text + u'.';
    }

    // Content-Disposition first, then the final address after redirects, then "Download".
    static QString fileName(QNetworkReply* reply)
    {
        QString name;
        if (reply->hasRawHeader("Content-Disposition"))
            name = Downloader::safeFileName(
                Downloader::nameFromContentDisposition(reply->rawHeader("Content-Disposition")));
        if (name.isEmpty())
            name = Downloader::safeFileName(reply->url().fileName());
        if (name.isEmpty())
            name = QStringLiteral("Download");
        return name;
    }

    bool open(QNetworkReply* reply)
    {
        m_name = fileName(reply);
        const QString downloads = Downloader::folder();
        if (!makePrivateFolder(downloads)) {
            fail(QStringLiteral("The folder “%1” could not be created.").arg(downloads));
            return false;
        }
        const QString folder = downloads + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        if (!QDir().mkdir(folder, kPrivateFolder)) {
            fail(QStringLiteral("The folder “%1” could not be created.").arg(folder));
            return false;
        }
        m_folder = folder;
        m_file = std::make_unique<QFile>(folder + u'/' + m_name);
        if (!m_file->open(QIODevice::WriteOnly | QIODevice::NewOnly, kPrivateFile)) {
            fail(m_file->errorString());
            return false;
        }
        return true;
    }

    // Ends the download with `error`; a partial file is no download, so it goes.
    void fail(const QString& error)
    {
        if (m_result)
            return;
        if (m_file) {
            m_file->close();
            m_file->remove();
            m_file.reset();
        }
        if (!m_folder.isEmpty())
            QDir().rmdir(m_folder);
        m_folder.clear();
        finish({std::nullopt, error});
    }

    void finish(Downloader::Result result)
    {
        m_result = std::move(result);
        m_loop.quit();
    }

    qint64 m_maxBytes;
    std::chrono::milliseconds m_stall;
    const std::atomic<bool>& m_cancelled;
    QEventLoop m_loop;
    std::optional<Downloader::Result> m_result;
    QString m_name;
    QString m_folder;
    std::unique_ptr<QFile> m_file;
    qint64 m_written = 0;
};

} // namespace

Downloader::Downloader(QObject* parent)
    : QObject(parent)
    , m_maxBytes(Library::kMaxFileSize)
{
}

Downloader::~Downloader()
{
    cancelAll();
    // At quit the process may end right after this: give the stopped downloads the moment they
    // need to close their connections and remove their partial files.
    const QDeadlineTimer deadline(1000);
    const auto ended = [this] {
        return std::all_of(m_running.begin(), m_running.end(), [](const auto& running) { return running->ended.load(); });
    };
    while (!ended() && !deadline.hasExpired())
        QThread::msleep(5);
}

void Downloader::download(const QUrl& url, Done done)
{
    auto running = std::make_shared<Running>();
    m_running.push_back(running);
    const qint64 maxBytes = m_maxBytes;
    const std::chrono::milliseconds stall = m_stallTimeout;
    runInBackground(
        this,
        [url, maxBytes, stall, running] {
            Result result = Fetch(maxBytes, stall, running->cancelled).run(url);
            running->ended = true;
            return result;
        },
        [this, running, done = std::move(done)](const Result& result) {
            std::erase(m_running, running);
            if (running->cancelled.load()) {
                if (result.file)
                    release(*result.file);
                return;
            }
            if (done)
                done(result);
        });
}

void Downloader::cancelAll()
{
    for (const std::shared_ptr<Running>& running : m_running)
        running->cancelled = true;
}

QString Downloader::folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Tovra/Downloads");
}

void Downloader::release(const QUrl& file)
{
    if (!file.isLocalFile())
        return;
    const QFileInfo info(file.toLocalFile());
    // Only <downloads>/<UUID>/<name>: a file the person chose themselves is never touched.
    const QDir own(info.absolutePath());
    if (QFileInfo(own.absolutePath()).absolutePath() != QDir(folder()).absolutePath())
        return;
    QFile::remove(info.absoluteFilePath());
    QDir().rmdir(own.absolutePath());
}

void Downloader::removeLeftovers()
{
    const QString downloads = folder();
    // Not followed through a link: only our own folder is emptied.
    if (QFileInfo(downloads).isSymLink() || !QFileInfo(downloads).isDir())
        return;
    QDir(downloads).removeRecursively();
}

QString Downloader::safeFileName(const QString& suggested)
{
    QString name = suggested;
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    if (slash >= 0)
        name = name.mid(slash + 1);
    name.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    name = name.trimmed();
    if (name == u"." || name == u"..")
        return {};
    return capLength(name);
}

QString Downloader::nameFromContentDisposition(const QByteArray& header)
{
    QString plain;
    QString extended;
    const QList<QByteArray> parts = splitParameters(header);
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts[i].trimmed();
        const qsizetype eq = part.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray key = part.left(eq).trimmed().toLower();
        const QByteArray value = part.mid(eq + 1).trimmed();
        if (key == "filename*") {
            // charset'language'percent-encoded
            const QList<QByteArray> pieces = unquote(value).split('\'');
            if (pieces.size() != 3)
                continue;
            const QByteArray bytes = QByteArray::fromPercentEncoding(pieces[2]);
            extended = pieces[0].toLower() == "iso-8859-1" ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
        } else if (key == "filename") {
            plain = QString::fromUtf8(unquote(value));
        }
    }
    return extended.isEmpty() ? plain : extended;
}
