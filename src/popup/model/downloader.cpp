#include "popup/model/downloader.h"

#include <chrono>
#include <memory>

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include "library/library.h"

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

// One running download: streams the body into <temp>/<UUID>/<name> and reports once.
// Lives on the download thread; `report` hands the result back to the caller's thread.
class Job final
{
public:
    Job(std::function<void(const Downloader::Result&)> report, qint64 maxBytes)
        : m_report(std::move(report)), m_maxBytes(maxBytes)
    {
    }

    void headersArrived(QNetworkReply* reply)
    {
        if (m_reported || isRedirect(reply))
            return;
        // Qt ends an error status itself; aborting it as well trips its internals. Its body is
        // drained and dropped below.
        if (const std::optional<QString> status = statusError(reply)) {
            fail(reply, *status, false);
            return;
        }
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_maxBytes)
            fail(reply, LibraryError(LibraryError::Kind::tooLarge, fileName(reply)).description());
    }

    void dataArrived(QNetworkReply* reply)
    {
        if (m_reported) {
            reply->readAll();
            return;
        }
        if (isRedirect(reply))
            return;
        if (!m_file) {
            headersArrived(reply);
            if (m_reported || !open(reply))
                return;
        }
        const QByteArray chunk = reply->readAll();
        if (m_written + chunk.size() > m_maxBytes) {
            fail(reply, LibraryError(LibraryError::Kind::tooLarge, m_name).description());
            return;
        }
        if (m_file->write(chunk) != chunk.size()) {
            fail(reply, m_file->errorString());
            return;
        }
        m_written += chunk.size();
    }

    void stalled(QNetworkReply* reply, std::chrono::milliseconds after)
    {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(after).count();
        fail(reply, seconds >= 1 ? QStringLiteral("The server sent nothing for %1 seconds.").arg(seconds)
                                 : QStringLiteral("The server sent nothing for %1 ms.").arg(after.count()));
    }

    void finished(QNetworkReply* reply)
    {
        if (m_reported)
            return;
        // The last hop of a loop is itself a redirect: its status says nothing of the loop.
        if (reply->error() == QNetworkReply::TooManyRedirectsError) {
            fail(reply, QStringLiteral("The address redirects in a loop."));
            return;
        }
        if (const std::optional<QString> status = statusError(reply)) {
            fail(reply, *status);
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            fail(reply, reply->errorString());
            return;
        }
        dataArrived(reply);
        if (m_reported)
            return;
        // An empty body never triggered a read, so the file may not exist yet.
        if (!m_file && !open(reply))
            return;
        if (!m_file->flush()) {
            fail(reply, m_file->errorString());
            return;
        }
        m_file->close();
        report({QUrl::fromLocalFile(m_file->fileName()), {}});
    }

private:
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
        const QString folder = QDir::tempPath() + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        if (!QDir().mkpath(folder)) {
            fail(reply, QStringLiteral("The folder “%1” could not be created.").arg(folder));
            return false;
        }
        m_folder = folder;
        m_file = std::make_unique<QFile>(folder + u'/' + m_name);
        if (!m_file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            fail(reply, m_file->errorString());
            return false;
        }
        return true;
    }

    void fail(QNetworkReply* reply, const QString& error, bool stop = true)
    {
        if (m_reported)
            return;
        // A partial file is no download; the person gets nothing half-written.
        if (m_file) {
            m_file->close();
            m_file->remove();
        }
        if (!m_folder.isEmpty())
            QDir().rmdir(m_folder);
        report({std::nullopt, error});
        if (stop && reply->isRunning())
            reply->abort();
    }

    void report(const Downloader::Result& result)
    {
        m_reported = true;
        m_report(result);
    }

    std::function<void(const Downloader::Result&)> m_report;
    qint64 m_maxBytes;
    QString m_name;
    QString m_folder;
    std::unique_ptr<QFile> m_file;
    qint64 m_written = 0;
    bool m_reported = false;
};

} // namespace

Downloader::Downloader(QObject* parent)
    : QObject(parent)
    , m_maxBytes(Library::kMaxFileSize)
{
}

Downloader::~Downloader()
{
    if (m_thread) {
        // Running downloads end with the thread; their results are no longer wanted.
        m_thread->quit();
        m_thread->wait();
    }
}

void Downloader::download(const QUrl& url, Done done)
{
    if (!m_thread) {
        // Bodies are written on a thread of their own, so a fast or endless one never holds up the UI.
        m_thread = new QThread(this);
        m_thread->setObjectName(QStringLiteral("Downloads"));
        m_worker = new QObject;
        m_worker->moveToThread(m_thread);
        connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
        m_thread->start();
    }
    // The thread ends before this object does, so `this` outlives every report; a report still
    // queued when it goes is dropped with it.
    auto report = [this, done = std::move(done)](const Result& result) {
        QMetaObject::invokeMethod(
            this, [done, result] { if (done) done(result); }, Qt::QueuedConnection);
    };
    QObject* worker = m_worker;
    const qint64 maxBytes = m_maxBytes;
    const std::chrono::milliseconds stall = m_stallTimeout;
    QMetaObject::invokeMethod(worker, [worker, url, report = std::move(report), maxBytes, stall] {
        auto* network = worker->findChild<QNetworkAccessManager*>();
        if (!network)
            network = new QNetworkAccessManager(worker);
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply* reply = network->get(request);
        auto job = std::make_shared<Job>(report, maxBytes);
        // Restarted by every sign of life: headers, a redirect, body bytes.
        auto* timer = new QTimer(reply);
        timer->setSingleShot(true);
        timer->setInterval(stall);
        QObject::connect(timer, &QTimer::timeout, reply, [reply, job, stall] { job->stalled(reply, stall); });
        timer->start();
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, job, timer] {
            timer->start();
            job->headersArrived(reply);
        });
        QObject::connect(reply, &QNetworkReply::redirected, timer, qOverload<>(&QTimer::start));
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, job, timer] {
            timer->start();
            job->dataArrived(reply);
        });
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, job, timer] {
            timer->stop();
            job->finished(reply);
            reply->deleteLater();
        });
    });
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
