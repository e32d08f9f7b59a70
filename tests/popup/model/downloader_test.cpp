#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include "downloader_test_server.h"
#include "popup/model/downloader.h"
#include "popup_model_fixture.h"

namespace {

// Points the temporary directory at a fresh folder so each test sees only its own downloads.
class ScopedTempDir final
{
public:
    ScopedTempDir() : m_saved(qgetenv("TMPDIR")) { qputenv("TMPDIR", m_dir.path().toUtf8()); }
    ~ScopedTempDir() { qputenv("TMPDIR", m_saved); }
    QString path() const { return m_dir.path(); }
    // Every file below the folder, as paths relative to it.
    QStringList files() const
    {
        QStringList found;
        const QDir root(m_dir.path());
        for (const QString& folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
            for (const QString& file : QDir(root.filePath(folder)).entryList(QDir::Files | QDir::Hidden))
                found.append(folder + u'/' + file);
        return found;
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_saved;
};

TEST(DownloaderNames, SafeFileName)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {"report.pdf", "report.pdf"},
        {"../../etc/passwd", "passwd"},
        {"..\\..\\boot.ini", "boot.ini"},
        {"a/b/", ""},
        {"..", ""},
        {".", ""},
        {" . ", ""},
        {"bad\u0001na\nme\u007f.txt", "badname.txt"},
        {"  spaced.txt  ", "spaced.txt"},
        {".hidden", ".hidden"},
        {"", ""},
    };
    for (const auto& [in, expected] : cases)
        EXPECT_EQ(Downloader::safeFileName(in), expected) << qPrintable(in);

    const QString longName = QString(300, u'ä') + ".pdf";
    const QString cut = Downloader::safeFileName(longName);
    EXPECT_LE(cut.toUtf8().size(), 255);
    EXPECT_TRUE(cut.endsWith(".pdf"));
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
    const std::vector<Cut> cuts = {
        {QString(400000, u'a') + ".txt", QString(251, u'a') + ".txt"},
        {QString(400000, u'ä') + ".txt", QString(125, u'ä') + ".txt"},  // 2 bytes each, 250 + 4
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
    const std::vector<std::pair<QByteArray, QString>> cases = {
        {"attachment; filename=\"report.pdf\"", "report.pdf"},
        {"attachment; filename=plain.txt", "plain.txt"},
        {"attachment; filename=\"a\\\"b;c.txt\"", "a\"b;c.txt"},
        {"attachment; filename=\"fallback.txt\"; filename*=UTF-8''na%C3%AFve%20file.txt", "naïve file.txt"},
        {"attachment; FILENAME*=iso-8859-1'en'caf%E9.txt", "café.txt"},
        {"inline", ""},
        {"attachment; filename=", ""},
    };
    for (const auto& [header, expected] : cases)
        EXPECT_EQ(Downloader::nameFromContentDisposition(header), expected) << header.constData();
}

class Downloads : public ::testing::Test
{
protected:
    Downloader::Result fetch(const QString& path)
    {
        std::optional<Downloader::Result> result;
        downloader.download(server.url(path), [&](const Downloader::Result& r) { result = r; });
        EXPECT_TRUE(testsupport::waitUntil([&] { return result.has_value(); }, 10000)) << qPrintable(path);
        return result.value_or(Downloader::Result{std::nullopt, QStringLiteral("timed out")});
    }

    ScopedTempDir temp;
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
    server.route("/redirect", {"HTTP/1.1 302 Found\r\nLocation: /final/target.bin\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"});
    server.route("/final/target.bin", {CannedHttpServer::ok(body)});
    server.route("/empty.txt", {CannedHttpServer::ok("")});

    const std::vector<std::pair<QString, QString>> cases = {
        {"/cd", "Quarterly.pdf"},
        {"/files/report%20v2.txt", "report v2.txt"},
        {"/", "Download"},
        {"/hostile", "passwd"},
        {"/control", "evil.sh"},
        {"/dots/name.txt", "name.txt"},
        {"/redirect", "target.bin"},
        {"/empty.txt", "empty.txt"},
    };
    QStringList folders;
    for (const auto& [path, name] : cases) {
        SCOPED_TRACE(qPrintable(path));
        const Downloader::Result result = fetch(path);
        ASSERT_TRUE(result.file) << qPrintable(result.error);
        const QFileInfo info(result.file->toLocalFile());
        EXPECT_EQ(info.fileName(), name);
        // <temp>/<UUID>/<name>: a fresh upper-case UUID folder right under the temporary folder.
        const QDir folder = info.dir();
        EXPECT_EQ(QFileInfo(folder.path()).dir().canonicalPath(), QDir(temp.path()).canonicalPath());
        EXPECT_EQ(folder.dirName().size(), 36);
        EXPECT_EQ(folder.dirName(), folder.dirName().toUpper());
        EXPECT_FALSE(QUuid::fromString(folder.dirName()).isNull());
        folders.append(folder.dirName());
        QFile file(info.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), path == "/empty.txt" ? QByteArray() : body);
    }
    folders.removeDuplicates();
    EXPECT_EQ(folders.size(), int(cases.size()));
}

TEST_F(Downloads, FailuresLeaveNothingBehind)
{
    server.route("/missing", {"HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found"});
    server.route("/server", {"HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"});
    server.route("/huge.bin",
                 {"HTTP/1.1 200 OK\r\nContent-Length: 104857601\r\nContent-Type: application/octet-stream\r\n\r\nabc",
                  false});
    QByteArray stream = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
    stream += QByteArray(5000, 'x');
    server.route("/stream.bin", {stream});

    struct Case
    {
        QString path;
        QString errorContains;
    };
    const std::vector<Case> cases = {
        {"/missing", "404 Not Found"},
        {"/server", "503"},
        {"/huge.bin", "“huge.bin” is larger than 100 MB."},
    };
    for (const Case& c : cases) {
        const Downloader::Result result = fetch(c.path);
        EXPECT_FALSE(result.file) << qPrintable(c.path);
        EXPECT_TRUE(result.error.contains(c.errorContains)) << qPrintable(result.error);
    }

    downloader.setMaxBytes(4096); // a body without a length is stopped as it streams past the cap
    const Downloader::Result streamed = fetch("/stream.bin");
    EXPECT_FALSE(streamed.file);
    EXPECT_TRUE(streamed.error.contains("“stream.bin” is larger than 100 MB.")) << qPrintable(streamed.error);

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

    EXPECT_EQ(temp.files(), QStringList());
}

TEST_F(Downloads, StallsAndRedirectLoopsAreReportedAsSuch)
{
    server.route("/silent", {"", false});
    server.route("/half.bin", {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly part", false});
    server.route("/loop", {"HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"});
    server.route("/ping", {"HTTP/1.1 302 Found\r\nLocation: /pong\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"});
    server.route("/pong", {"HTTP/1.1 301 Moved Permanently\r\nLocation: /ping\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"});
    downloader.setStallTimeout(std::chrono::milliseconds(300));

    const std::vector<std::pair<QString, QString>> cases = {
        {"/silent", "The server sent nothing for 300 ms."},
        {"/half.bin", "The server sent nothing for 300 ms."},
        {"/loop", "The address redirects in a loop."},
        {"/ping", "The address redirects in a loop."},
    };
    for (const auto& [path, error] : cases) {
        const Downloader::Result result = fetch(path);
        EXPECT_FALSE(result.file) << qPrintable(path);
        EXPECT_EQ(result.error, error) << qPrintable(path);
    }
    EXPECT_EQ(temp.files(), QStringList());

    // The default leaves a slow server half a minute.
    Downloader fresh;
    std::optional<Downloader::Result> pending;
    fresh.download(server.url("/silent"), [&](const Downloader::Result& r) { pending = r; });
    testsupport::waitUntil([] { return false; }, 500);
    EXPECT_FALSE(pending);
}

TEST_F(Downloads, AnEndlessBodyStopsAtTheCap)
{
    // A server on its own thread that sends as fast as it can, for ever.
    QThread serverThread;
    auto* endless = new QTcpServer;
    endless->listen(QHostAddress::LocalHost, 0);
    const quint16 port = endless->serverPort();
    endless->moveToThread(&serverThread);
    QObject::connect(&serverThread, &QThread::finished, endless, &QObject::deleteLater);
    QObject::connect(endless, &QTcpServer::newConnection, endless, [endless] {
        QTcpSocket* socket = endless->nextPendingConnection();
        const QByteArray chunk(256 * 1024, 'z');
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n");
        auto more = [socket, chunk] {
            while (socket->bytesToWrite() < 4 * chunk.size())
                socket->write(chunk);
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        more();
    });
    serverThread.start();

    downloader.setMaxBytes(20 * 1024 * 1024);
    std::optional<Downloader::Result> result;
    downloader.download(QUrl(QStringLiteral("http://127.0.0.1:%1/endless.bin").arg(port)),
                        [&](const Downloader::Result& r) { result = r; });
    EXPECT_TRUE(testsupport::waitUntil([&] { return result.has_value(); }, 30000));
    serverThread.quit();
    serverThread.wait();
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->file);
    EXPECT_EQ(result->error, "“endless.bin” is larger than 100 MB.");
    EXPECT_EQ(temp.files(), QStringList());
}

// The model's side of a dropped web address.
class DroppedAddresses : public PopupModelFixture
{
protected:
    void startForm()
    {
        model.beginAdd(QString());
    }

    ScopedTempDir temp;
    CannedHttpServer server;
};

TEST_F(DroppedAddresses, DownloadBecomesTheDraftsFile)
{
    server.route("/docs/Annual.Report.pdf", {CannedHttpServer::ok("pdf bytes")});
    startForm();
    model.updateDraft([](ItemDraft& d) { d.error = "old"; });
    model.receiveDrop(server.url("/docs/Annual.Report.pdf"));
    EXPECT_TRUE(model.isDownloading());
    EXPECT_FALSE(model.draft().error);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !model.isDownloading(); }, 10000));
    EXPECT_EQ(model.draft().kind, ItemKind::file);
    ASSERT_TRUE(model.draft().fileURL);
    EXPECT_EQ(model.draft().fileURL->fileName(), "Annual.Report.pdf");
    EXPECT_EQ(model.draft().title, "Annual.Report");

    const QString downloaded = model.draft().fileURL->toLocalFile();
    model.saveDraft();
    ASSERT_EQ(library.items().size(), 1u);
    EXPECT_EQ(library.items().front()->fileName(), "Annual.Report.pdf");
    EXPECT_TRUE(QFile::exists(downloaded)); // downloads are left where they are
}

TEST_F(DroppedAddresses, FailureGoesToTheErrorLine)
{
    server.route("/gone.txt", {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"});
    startForm();
    model.setDraftTitle("Typed");
    model.receiveDrop(server.url("/gone.txt"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !model.isDownloading(); }, 10000));
    EXPECT_EQ(model.draft().error, "Couldn't download that file. (The server answered 404 Not Found.)");
    EXPECT_EQ(model.draft().kind, ItemKind::text);
    EXPECT_FALSE(model.draft().fileURL);
    EXPECT_EQ(model.draft().title, "Typed");
}

TEST_F(DroppedAddresses, LateDownloadChangesNothing)
{
    server.route("/slow.txt", {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n12345", false});
    server.route("/fast.txt", {CannedHttpServer::ok("fast")});

    // Replaced draft.
    startForm();
    model.receiveDrop(server.url("/slow.txt"));
    ASSERT_TRUE(model.isDownloading());
    model.beginAdd("other");
    EXPECT_FALSE(model.isDownloading());
    // Left form: a second drop finishes after Back.
    model.receiveDrop(server.url("/fast.txt"));
    model.backToList();
    EXPECT_FALSE(model.isDownloading());
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.requests >= 2; }, 10000));
    testsupport::waitUntil([] { return false; }, 300);
    EXPECT_EQ(model.draft().kind, ItemKind::text);
    EXPECT_EQ(model.draft().content, "other");
    EXPECT_FALSE(model.draft().fileURL);
    EXPECT_FALSE(model.isDownloading());
}

} // namespace
