/*
 * Tests Downloader, which fetches a URL into a fresh <downloads>/<UUID>/<name> with owner-only
 * permissions. It names the file from Content-Disposition, the final URL's path or "Download",
 * cleaned by safeFileName, and enforces a size cap, a stall timeout and redirect-loop detection.
 * It also covers cancellation, release and removeLeftovers, and PopupModel's handling of a dropped
 * web address. CannedHttpServer answers routes with fixed responses, and PouringServer streams
 * endlessly on its own thread and notes when the client hangs up. Results reach their callback
 * only while the event loop runs, hence waitUntil everywhere, and IsolatedDownloads gives each
 * test its own home so files() sees only that test's downloads.
 */
#include <atomic>

#include <QDir>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "downloader_test_server.h"
#include "popup/model/downloader.h"
#include "popup_model_fixture.h"

using namespace Qt::StringLiterals;

namespace {

// A fresh home for each test, so it sees only its own downloads.
class IsolatedDownloads final
{
public:
    // Follows the isolated home that m_home sets up.
    QString path() const { return Downloader::folder(); }
    // Every file below the downloads folder, as paths relative to it.
    QStringList files() const
    {
        QStringList found;
        // Hidden entries are included so dot files count too, and subdirectories so files inside
        // each UUID folder are found.
        QDirIterator it(path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(QDir(path()).relativeFilePath(it.next()));
        return found;
    }

private:
    testsupport::IsolatedHome m_home;
};

// Expected folder mode: no group or other bits, and the owner may enter it.
constexpr QFile::Permissions kOwnerOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
// Expected file mode: like the folder's but without execute.
constexpr QFile::Permissions kOwnerOnlyFile = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;

// A server on its own thread that answers every request with `head` and then pours its body for
// ever, as fast as the client takes it (chunked when the head says so); or, told not to pour,
// sends `head` alone and closes. It notes when the client hangs up.
class PouringServer final
{
public:
    explicit PouringServer(QByteArray head, bool pour = true)
    {
        // Created without a parent so it can be moved to m_thread; it listens before the move so
        // m_port is known at once.
        auto* server = new QTcpServer;
        server->listen(QHostAddress::LocalHost, 0);
        m_port = server->serverPort();
        server->moveToThread(&m_thread);
        // The server is deleted on its own thread once that thread finishes, which the destructor
        // brings about.
        QObject::connect(&m_thread, &QThread::finished, server, &QObject::deleteLater);
        // Chunked framing is chosen by a plain substring match on the head.
        const bool chunked = head.contains("chunked");
        QObject::connect(server, &QTcpServer::newConnection, server, [this, server, head, chunked, pour] {
            QTcpSocket* socket = server->nextPendingConnection();
            // In this mode it waits for the request, answers with the head alone and closes.
            if (!pour) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, head] {
                    socket->readAll();
                    socket->write(head);
                    socket->disconnectFromHost();
                });
                return;
            }
            // Pieces are 256 KiB; in chunked mode each is framed with its hex size line,
            // "40000\r\n", and a closing CRLF.
            const QByteArray chunk(256 * 1024, 'z');
            const QByteArray piece = chunked ? QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n" : chunk;
            socket->write(head);
            auto more = [socket, piece] {
                // Keeps at most four pieces, about 1 MiB, waiting to be written, refilling on each
                // bytesWritten, so the stream lasts as long as the client keeps reading.
                while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 4 * piece.size())
                    socket->write(piece);
            };
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                // Set on the server thread and read from the test thread, hence the atomic.
                m_hungUp = true;
                socket->deleteLater();
            });
            more();
        });
        m_thread.start();
    }
    // Quitting and waiting stops the server thread, which also deletes the server and its sockets.
    ~PouringServer()
    {
        m_thread.quit();
        m_thread.wait();
    }
    QUrl url(const QString& path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path)); }
    bool hungUp() const { return m_hungUp; }

private:
    QThread m_thread;
    quint16 m_port = 0;
    std::atomic<bool> m_hungUp{false};
};

TEST(DownloaderNames, SafeFileName)
{
    // Only the last path component survives either separator; names that are empty or only dots
    // and spaces after trimming become empty; control characters are dropped; a leading dot is
    // kept.
    const std::vector<std::pair<QString, QString>> cases = {
        {u"report.pdf"_s, u"report.pdf"_s},
        {u"../../etc/passwd"_s, u"passwd"_s},
        {u"..\\..\\boot.ini"_s, u"boot.ini"_s},
        {u"a/b/"_s, u""_s},
        {u".."_s, u""_s},
        {u"."_s, u""_s},
        {u" . "_s, u""_s},
        {u"bad\u0001na\nme\u007f.txt"_s, u"badname.txt"_s},
        {u"  spaced.txt  "_s, u"spaced.txt"_s},
        {u".hidden"_s, u".hidden"_s},
        {u""_s, u""_s},
    };
    for (const auto& [in, expected] : cases)
        EXPECT_EQ(Downloader::safeFileName(in), expected) << qPrintable(in);

    // 300 'ä' take 600 UTF-8 bytes; the cut must fit 255 and still keep ".pdf".
    const QString longName = QString(300, u'ä') + u".pdf"_s;
    const QString cut = Downloader::safeFileName(longName);
    EXPECT_LE(cut.toUtf8().size(), 255);
    EXPECT_TRUE(cut.endsWith(u".pdf"_s));
    // 200 + 16 × 4 = 264 bytes; the cut must not leave half of a surrogate pair at the end.
    const QString emoji = QString(200, u'x') + QString::fromUtf8("😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀");
    const QString cutEmoji = Downloader::safeFileName(emoji);
    EXPECT_LE(cutEmoji.toUtf8().size(), 255);
    EXPECT_FALSE(cutEmoji.back().isHighSurrogate());

    // The cut fills the budget exactly where whole characters allow, however long the name.
    struct Cut
    {
        QString name;
        QString expected;
    };
    // For 'ä', 126 characters would need 256 bytes, so 125 fit; for the emoji, 64 would need 256,
    // so 63 fit. Inputs of hundreds of thousands of characters must still give these exact
    // results.
    const std::vector<Cut> cuts = {
        {QString(400000, u'a') + u".txt"_s, QString(251, u'a') + u".txt"_s},
        {QString(400000, u'ä') + u".txt"_s, QString(125, u'ä') + u".txt"_s},  // 2 bytes each, 250 + 4
        {QString(400000, u'€'), QString(85, u'€')},                      // 3 bytes each, 255
        {QString::fromUtf8("😀").repeated(200000), QString::fromUtf8("😀").repeated(63)}, // 4 bytes, 252
    };
    for (const Cut& c : cuts) {
        const QString cut = Downloader::safeFileName(c.name);
        EXPECT_EQ(cut, c.expected) << cut.size();
    }
}

TEST(DownloaderNames, ContentDisposition)
{
    // Quoted, unquoted and escaped values, with filename* preferred over filename and
    // percent-decoded in its charset. The parameter name is matched in any case, and %E9 in
    // ISO-8859-1 becomes é; no filename or an empty one gives "".
    const std::vector<std::pair<QByteArray, QString>> cases = {
        {"attachment; filename=\"report.pdf\"", u"report.pdf"_s},
        {"attachment; filename=plain.txt", u"plain.txt"_s},
        {"attachment; filename=\"a\\\"b;c.txt\"", u"a\"b;c.txt"_s},
        {"attachment; filename=\"fallback.txt\"; filename*=UTF-8''na%C3%AFve%20file.txt", u"naïve file.txt"_s},
        {"attachment; FILENAME*=iso-8859-1'en'caf%E9.txt", u"café.txt"_s},
        {"inline", u""_s},
        {"attachment; filename=", u""_s},
    };
    for (const auto& [header, expected] : cases)
        EXPECT_EQ(Downloader::nameFromContentDisposition(header), expected) << header.constData();
}

class Downloads : public ::testing::Test
{
protected:
    // Starts a download and waits up to 10 s for its callback; if none comes, a result with no
    // file and "timed out" is returned.
    Downloader::Result fetch(const QString& path)
    {
        std::optional<Downloader::Result> result;
        downloader.download(server.url(path), [&](const Downloader::Result& r) { result = r; });
        EXPECT_TRUE(testsupport::waitUntil([&] { return result.has_value(); }, 10000)) << qPrintable(path);
        return result.value_or(Downloader::Result{std::nullopt, QStringLiteral("timed out")});
    }

    // Destroyed in reverse order: the downloader first, then the server, then the isolated home.
    IsolatedDownloads downloads;
    CannedHttpServer server;
    Downloader downloader;
};

TEST_F(Downloads, NamesAndPlaces)
{
    const QByteArray body = "hello bytes";
    server.route("/cd", {CannedHttpServer::ok(body, "Content-Disposition: attachment; filename=\"Quarterly.pdf\"\r\n")});
    server.route("/files/report%20v2.txt", {CannedHttpServer::ok(body)});
    server.route("/", {CannedHttpServer::ok(body)});
    server.route("/hostile", {CannedHttpServer::ok(body, "Content-Disposition: attachment; filename=\"../../etc/passwd\"\r\n")});
    server.route("/control", {CannedHttpServer::ok(body, "Content-Disposition: attachment; filename=\"ev\til\x01.sh\"\r\n")});
    server.route("/dots/name.txt", {CannedHttpServer::ok(body, "Content-Disposition: attachment; filename=\"..\"\r\n")});
    // The saved name comes from the URL the redirect leads to.
    server.route("/redirect", {"HTTP/1.1 302 Found\r\nLocation: /final/target.bin\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"});
    server.route("/final/target.bin", {CannedHttpServer::ok(body)});
    server.route("/empty.txt", {CannedHttpServer::ok("")});

    // A ".." disposition name that cleans to empty falls back to the URL's name.txt, and "/" with
    // no path segment gives "Download". The tab and \x01 are dropped from the control case, and an
    // empty body still yields a file.
    const std::vector<std::pair<QString, QString>> cases = {
        {u"/cd"_s, u"Quarterly.pdf"_s},
        {u"/files/report%20v2.txt"_s, u"report v2.txt"_s},
        {u"/"_s, u"Download"_s},
        {u"/hostile"_s, u"passwd"_s},
        {u"/control"_s, u"evil.sh"_s},
        {u"/dots/name.txt"_s, u"name.txt"_s},
        {u"/redirect"_s, u"target.bin"_s},
        {u"/empty.txt"_s, u"empty.txt"_s},
    };
    QStringList folders;
    for (const auto& [path, name] : cases) {
        SCOPED_TRACE(qPrintable(path));
        const Downloader::Result result = fetch(path);
        ASSERT_TRUE(result.file) << qPrintable(result.error);
        const QFileInfo info(result.file->toLocalFile());
        EXPECT_EQ(info.fileName(), name);
        // <downloads>/<UUID>/<name>: a fresh upper-case UUID folder, both private to the user.
        const QDir folder = info.dir();
        // The UUID folder's parent must be the downloads folder, compared by canonical path.
        EXPECT_EQ(QFileInfo(folder.path()).dir().canonicalPath(), QDir(downloads.path()).canonicalPath());
        EXPECT_EQ(QFileInfo(folder.path()).permissions(), kOwnerOnlyFolder);
        EXPECT_EQ(info.permissions(), kOwnerOnlyFile);
        // 36 characters is a UUID in text without braces: 32 hex digits and 4 hyphens.
        EXPECT_EQ(folder.dirName().size(), 36);
        EXPECT_EQ(folder.dirName(), folder.dirName().toUpper());
        EXPECT_FALSE(QUuid::fromString(folder.dirName()).isNull());
        folders.append(folder.dirName());
        QFile file(info.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), path == u"/empty.txt"_s ? QByteArray() : body);
    }
    // Eight downloads must give eight distinct folders, one fresh per download.
    folders.removeDuplicates();
    EXPECT_EQ(folders.size(), int(cases.size()));
    EXPECT_EQ(QFileInfo(downloads.path()).permissions(), kOwnerOnlyFolder);
}

TEST_F(Downloads, FailuresLeaveNothingBehind)
{
    server.route("/missing", {"HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found"});
    server.route("/server", {"HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"});
    // 104857601 is 100 × 1024 × 1024 + 1, one byte over the cap, so the download fails from the
    // declared length alone.
    server.route("/huge.bin",
                 {"HTTP/1.1 200 OK\r\nContent-Length: 104857601\r\nContent-Type: application/octet-stream\r\n\r\nabc",
                  false});
    // No length header: the body of 5000 bytes ends only when the server closes.
    QByteArray stream = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
    stream += QByteArray(5000, 'x');
    server.route("/stream.bin", {stream});

    struct Case
    {
        QString path;
        QString errorContains;
    };
    const std::vector<Case> cases = {
        {u"/missing"_s, u"404 Not Found"_s},
        {u"/server"_s, u"503"_s},
        {u"/huge.bin"_s, u"“huge.bin” is larger than 100 MB."_s},
    };
    for (const Case& c : cases) {
        const Downloader::Result result = fetch(c.path);
        EXPECT_FALSE(result.file) << qPrintable(c.path);
        EXPECT_TRUE(result.error.contains(c.errorContains)) << qPrintable(result.error);
    }

    // 4096 is below the 5000-byte body, so the cap is hit mid-stream.
    downloader.setMaxBytes(4096); // a body without a length is stopped as it streams past the cap
    const Downloader::Result streamed = fetch(u"/stream.bin"_s);
    EXPECT_FALSE(streamed.file);
    EXPECT_TRUE(streamed.error.contains(u"“stream.bin” is larger than 100 MB."_s)) << qPrintable(streamed.error);

    // A port that listened and then closed gives a connection that is refused.
    const Downloader::Result refused = [&] {
        std::optional<Downloader::Result> r;
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        const quint16 port = closed.serverPort();
        closed.close();
        downloader.download(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port)),
                            [&](const Downloader::Result& result) { r = result; });
        testsupport::waitUntil([&] { return r.has_value(); }, 10000);
        return r.value_or(Downloader::Result{});
    }();
    EXPECT_FALSE(refused.file);
    EXPECT_FALSE(refused.error.isEmpty());

    // None of the failures leaves a file or folder behind.
    EXPECT_EQ(downloads.files(), QStringList());
}

TEST_F(Downloads, StallsAndRedirectLoopsAreReportedAsSuch)
{
    // Sends nothing at all after the request.
    server.route("/silent", {"", false});
    // Promises 100 bytes, sends 9, then goes quiet.
    server.route("/half.bin", {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly part", false});
    // A redirect to itself; /ping and /pong form a two-step loop that mixes 302 and 301.
    server.route("/loop", {"HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"});
    server.route("/ping", {"HTTP/1.1 302 Found\r\nLocation: /pong\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"});
    server.route("/pong", {"HTTP/1.1 301 Moved Permanently\r\nLocation: /ping\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"});
    // The stall timeout appears in the error text as "300 ms".
    downloader.setStallTimeout(std::chrono::milliseconds(300));

    const std::vector<std::pair<QString, QString>> cases = {
        {u"/silent"_s, u"The server sent nothing for 300 ms."_s},
        {u"/half.bin"_s, u"The server sent nothing for 300 ms."_s},
        {u"/loop"_s, u"The address redirects in a loop."_s},
        {u"/ping"_s, u"The address redirects in a loop."_s},
    };
    for (const auto& [path, error] : cases) {
        const Downloader::Result result = fetch(path);
        EXPECT_FALSE(result.file) << qPrintable(path);
        EXPECT_EQ(result.error, error) << qPrintable(path);
    }
    EXPECT_EQ(downloads.files(), QStringList());

    // The default leaves a slow server half a minute.
    Downloader fresh;
    // With the default stall timeout the silent server is still awaited after 500 ms.
    std::optional<Downloader::Result> pending;
    fresh.download(server.url(u"/silent"_s), [&](const Downloader::Result& r) { pending = r; });
    testsupport::waitUntil([] { return false; }, 500);
    EXPECT_FALSE(pending);
}

TEST_F(Downloads, AFailureStopsTheTransferAtOnce)
{
    // Each server pours for ever; the download must hang up rather than drain it.
    struct Case
    {
        QByteArray head;
        QString error;
    };
    // An endless chunked body, an endless body with no length and a declared 1073741824 bytes
    // (1024³) must all fail on the cap. A 404 followed by an endless chunked body must fail with
    // its status alone.
    const std::vector<Case> cases = {
        {"HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nTransfer-Encoding: chunked\r\n\r\n",
         u"“endless.bin” is larger than 100 MB."_s},
        {"HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n", u"“endless.bin” is larger than 100 MB."_s},
        {"HTTP/1.1 200 OK\r\nContent-Length: 1073741824\r\n\r\n", u"“endless.bin” is larger than 100 MB."_s},
        {"HTTP/1.1 404 Not Found\r\nTransfer-Encoding: chunked\r\n\r\n", u"The server answered 404 Not Found."_s},
    };
    // An 8 MiB cap is crossed within a few dozen of the server's 256 KiB pieces.
    downloader.setMaxBytes(8 * 1024 * 1024);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head.constData());
        PouringServer endless(c.head);
        std::optional<Downloader::Result> result;
        downloader.download(endless.url(u"/endless.bin"_s), [&](const Downloader::Result& r) { result = r; });
        ASSERT_TRUE(testsupport::waitUntil([&] { return result.has_value(); }, 30000));
        EXPECT_FALSE(result->file);
        EXPECT_EQ(result->error, c.error);
        // Hanging up is what PouringServer notes, so this shows the client closed rather than
        // drained the stream.
        EXPECT_TRUE(testsupport::waitUntil([&] { return endless.hungUp(); }, 5000));
        EXPECT_EQ(downloads.files(), QStringList());
    }
}

TEST_F(Downloads, CancelledDownloadsStopUnheardAndLeaveNoFile)
{
    // Streams until stopped, so a partial file appears and stays until the cancel.
    PouringServer endless("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
    // Answers once with a short complete response, then closes.
    PouringServer quick(CannedHttpServer::ok("done"), false);
    int heard = 0;
    downloader.download(endless.url(u"/endless.bin"_s), [&](const Downloader::Result&) { ++heard; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return !downloads.files().isEmpty(); }, 10000));
    downloader.cancelAll();
    EXPECT_TRUE(testsupport::waitUntil([&] { return endless.hungUp(); }, 5000));
    EXPECT_TRUE(testsupport::waitUntil([&] { return downloads.files().isEmpty(); }, 5000));

    // One that finished before the cancel was heard: its file goes as well. No events run
    // meanwhile, so its result waits on this thread.
    downloader.download(quick.url(u"/done.txt"_s), [&](const Downloader::Result&) { ++heard; });
    // Polling with sleeps instead of the event loop lets the file be written while the finished
    // result waits undelivered; the extra 300 ms lets writing complete.
    const QDeadlineTimer deadline(10000);
    while (downloads.files().isEmpty() && !deadline.hasExpired())
        QThread::msleep(5);
    QThread::msleep(300);
    ASSERT_EQ(downloads.files().size(), 1);
    // The cancel also removes a file whose result was never delivered, and the callback never
    // runs; the 200 ms event-loop wait gives a late result the chance to show.
    downloader.cancelAll();
    EXPECT_TRUE(testsupport::waitUntil([&] { return downloads.files().isEmpty(); }, 5000));
    testsupport::waitUntil([] { return false; }, 200);
    EXPECT_EQ(heard, 0);

    // A Downloader that goes away (at quit, the process ends right after) stops what it runs and
    // has its partial file removed by the time it is gone.
    PouringServer second("HTTP/1.1 200 OK\r\n\r\n");
    {
        // Destroying the Downloader alone must remove its partial file: the check right after the
        // scope has no wait.
        Downloader shortLived;
        shortLived.download(second.url(u"/endless.bin"_s), [&](const Downloader::Result&) { ++heard; });
        ASSERT_TRUE(testsupport::waitUntil([&] { return !downloads.files().isEmpty(); }, 10000));
    }
    EXPECT_EQ(downloads.files(), QStringList());
    EXPECT_TRUE(testsupport::waitUntil([&] { return second.hungUp(); }, 5000));
    EXPECT_EQ(heard, 0);
}

TEST_F(Downloads, ReleasingAndClearingTouchOnlyDownloads)
{
    server.route("/kept.txt", {CannedHttpServer::ok("kept")});
    // Two fetches of the same path land in two separate UUID folders.
    const Downloader::Result first = fetch(u"/kept.txt"_s);
    const Downloader::Result second = fetch(u"/kept.txt"_s);
    ASSERT_TRUE(first.file && second.file);

    // A file elsewhere, even one of the same shape, is never removed.
    QTemporaryDir elsewhere;
    // A folder shaped like a download's UUID folder, but outside the downloads folder.
    QDir(elsewhere.path()).mkpath(u"0F6C6B9E-0000-4000-8000-000000000000"_s);
    const QString outside = elsewhere.path() + u"/0F6C6B9E-0000-4000-8000-000000000000/mine.txt"_s;
    QFile(outside).open(QIODevice::WriteOnly);
    // Neither a file outside the downloads folder nor a non-file URL is removed by release.
    Downloader::release(QUrl::fromLocalFile(outside));
    Downloader::release(QUrl(u"https://example.com/kept.txt"_s));
    EXPECT_TRUE(QFile::exists(outside));

    // release removes the file and its UUID folder, leaving only the second download.
    Downloader::release(*first.file);
    EXPECT_FALSE(QFileInfo::exists(first.file->toLocalFile()));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(first.file->toLocalFile()).path()));
    EXPECT_EQ(downloads.files().size(), 1);

    // removeLeftovers clears every remaining download.
    Downloader::removeLeftovers();
    EXPECT_EQ(downloads.files(), QStringList());

    // A downloads folder that is a link to somewhere else: neither followed nor written through.
    QDir().rmdir(downloads.path());
    // The emptied downloads folder is replaced by a link to the other folder, which must be
    // neither cleaned through nor written into.
    ASSERT_TRUE(QFile::link(elsewhere.path(), downloads.path()));
    Downloader::removeLeftovers();
    EXPECT_TRUE(QFile::exists(outside));
    const Downloader::Result refused = fetch(u"/kept.txt"_s);
    EXPECT_FALSE(refused.file);
    EXPECT_TRUE(refused.error.contains(u"could not be created"_s)) << qPrintable(refused.error);
    // The other folder still holds only its own UUID folder.
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 1);
    // The link is removed so the next step can create a real folder.
    QFile::remove(downloads.path());

    // One left readable by others is made private again before it is used.
    QDir().mkdir(downloads.path(), kOwnerOnlyFolder | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    // A folder open to group and others is narrowed to owner-only before the download is written
    // into it.
    ASSERT_TRUE(fetch(u"/kept.txt"_s).file);
    EXPECT_EQ(QFileInfo(downloads.path()).permissions(), kOwnerOnlyFolder);
}

// The model's side of a dropped web address.
class DroppedAddresses : public PopupModelFixture
{
protected:
    void startForm()
    {
        // Opens the add form with no text, giving a fresh draft for drops.
        model.beginAdd(QString());
    }

    CannedHttpServer server;
};

TEST_F(DroppedAddresses, DownloadBecomesTheDraftsFile)
{
    server.route("/docs/Annual.Report.pdf", {CannedHttpServer::ok("pdf bytes")});
    startForm();
    // A stale error is set first so the drop can be seen to clear it.
    model.updateDraft([](ItemDraft& d) { d.error = u"old"_s; });
    model.receiveDrop(server.url(u"/docs/Annual.Report.pdf"_s));
    // Downloading is already reported when receiveDrop returns.
    EXPECT_TRUE(model.isDownloading());
    EXPECT_FALSE(model.draft().error);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !model.isDownloading(); }, 10000));
    EXPECT_EQ(model.draft().kind, ItemKind::file);
    ASSERT_TRUE(model.draft().fileURL);
    EXPECT_EQ(model.draft().fileURL->fileName(), u"Annual.Report.pdf"_s);
    // Only the last extension is dropped from the title: "Annual.Report.pdf" gives
    // "Annual.Report".
    EXPECT_EQ(model.draft().title, u"Annual.Report"_s);

    const QString downloaded = model.draft().fileURL->toLocalFile();
    EXPECT_TRUE(downloaded.startsWith(Downloader::folder() + u'/'));
    // Saving copies the file into the library, then removes the download, its UUID folder and
    // anything left in the downloads folder.
    model.saveDraft();
    ASSERT_EQ(library.items().size(), 1u);
    EXPECT_EQ(library.items().front()->fileName(), u"Annual.Report.pdf"_s);
    // The library keeps its own copy; the download and its folder are gone.
    EXPECT_FALSE(QFileInfo::exists(downloaded));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(downloaded).path()));
    EXPECT_TRUE(QDir(Downloader::folder()).isEmpty());
}

TEST_F(DroppedAddresses, ADownloadGoesWithTheDraftThatHeldIt)
{
    server.route("/a.txt", {CannedHttpServer::ok("a")});
    server.route("/b.txt", {CannedHttpServer::ok("b")});
    // Drops a URL, waits for it to finish and returns the draft's local file path, empty when
    // there is none.
    const auto downloadInto = [&](const QString& path) {
        model.receiveDrop(server.url(path));
        EXPECT_TRUE(testsupport::waitUntil([&] { return !model.isDownloading(); }, 10000));
        return model.draft().fileURL.value_or(QUrl()).toLocalFile();
    };

    startForm();
    const QString first = downloadInto(u"/a.txt"_s);
    ASSERT_TRUE(QFile::exists(first));
    // A second drop replaces the first download.
    const QString second = downloadInto(u"/b.txt"_s);
    ASSERT_TRUE(QFile::exists(second));
    EXPECT_FALSE(QFile::exists(first));
    // A file chosen instead replaces the download too, and is itself left alone.
    const QUrl chosen = writeFile(u"chosen.txt"_s);
    // Choosing a file removes the current download but leaves the chosen file in place.
    model.setDraftFile(chosen);
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_TRUE(QFile::exists(chosen.toLocalFile()));

    // A new draft drops the old one with its download.
    const QString third = downloadInto(u"/a.txt"_s);
    // Beginning a new draft removes this download.
    ASSERT_TRUE(QFile::exists(third));
    model.beginAdd(QString());
    EXPECT_FALSE(QFile::exists(third));

    // And so does the model going away with its draft.
    QString last;
    {
        // A second PopupModel on the same library; its download is removed when it is destroyed.
        PopupModel other(library, QString());
        other.beginAdd(QString());
        other.receiveDrop(server.url(u"/b.txt"_s));
        ASSERT_TRUE(testsupport::waitUntil([&] { return !other.isDownloading(); }, 10000));
        last = other.draft().fileURL.value_or(QUrl()).toLocalFile();
        ASSERT_TRUE(QFile::exists(last));
    }
    EXPECT_FALSE(QFile::exists(last));
    EXPECT_TRUE(QDir(Downloader::folder()).isEmpty());
}

TEST_F(DroppedAddresses, FailureGoesToTheErrorLine)
{
    server.route("/gone.txt", {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"});
    startForm();
    // A typed title must survive the failed download.
    model.setDraftTitle(u"Typed"_s);
    model.receiveDrop(server.url(u"/gone.txt"_s));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !model.isDownloading(); }, 10000));
    // The downloader's own message is wrapped in the draft's error sentence, and the draft stays a
    // text item with no file.
    EXPECT_EQ(model.draft().error, u"Couldn't download that file. (The server answered 404 Not Found.)"_s);
    EXPECT_EQ(model.draft().kind, ItemKind::text);
    EXPECT_FALSE(model.draft().fileURL);
    EXPECT_EQ(model.draft().title, u"Typed"_s);
}

TEST_F(DroppedAddresses, LateDownloadChangesNothing)
{
    // Promises 10 bytes, sends 5 and then stalls, so the download is still running when the draft
    // is replaced.
    server.route("/slow.txt", {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n12345", false});
    server.route("/fast.txt", {CannedHttpServer::ok("fast")});

    // Replaced draft.
    startForm();
    // This draft is replaced below while its download is still running.
    model.receiveDrop(server.url(u"/slow.txt"_s));
    ASSERT_TRUE(model.isDownloading());
    // Replacing the draft stops reporting its download at once.
    model.beginAdd(u"other"_s);
    EXPECT_FALSE(model.isDownloading());
    // Left form: a second drop finishes after Back.
    model.receiveDrop(server.url(u"/fast.txt"_s));
    // Leaving the form drops the second download, even though it may complete on the network
    // later.
    model.backToList();
    EXPECT_FALSE(model.isDownloading());
    // Runs the event loop for 500 ms so any late result would have had the chance to change the
    // draft.
    testsupport::waitUntil([] { return false; }, 500);
    EXPECT_EQ(model.draft().kind, ItemKind::text);
    EXPECT_EQ(model.draft().content, u"other"_s);
    EXPECT_FALSE(model.draft().fileURL);
    EXPECT_FALSE(model.isDownloading());
    // Stopped downloads leave nothing behind.
    EXPECT_TRUE(testsupport::waitUntil([] { return QDir(Downloader::folder()).isEmpty(); }, 5000));
}

} // namespace
