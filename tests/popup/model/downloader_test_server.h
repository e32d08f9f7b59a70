/*
 * A minimal HTTP server for tests that listens on a free loopback port and answers each request
 * with the raw bytes registered for its path through route(). Each accepted socket gets its own
 * buffer that collects data until the end of the headers. It then counts the request, takes the
 * path from the request line and writes the matching response. Paths with no route get an empty
 * 500 reply and the connection closes.
 */
#pragma once

#include <functional>
#include <map>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

// A tiny HTTP server on 127.0.0.1 that answers each path with a canned response.
class CannedHttpServer final : public QObject
{
public:
    struct Response
    {
        QByteArray raw;
        bool close = true; // false keeps the connection open after writing
    };

    CannedHttpServer()
    {
        // Port 0 lets the system pick a free port, which url() reads back through serverPort().
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    void route(const QByteArray& path, Response response) { m_routes[path] = std::move(response); }

    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

    int requests = 0;

    static QByteArray ok(const QByteArray& body, const QByteArray& headers = {})
    {
        // Every response built here says Connection: close. Extra headers must each end in CRLF,
        // because only the blank line is added after them.
        return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size())
               + "\r\nConnection: close\r\n" + headers + "\r\n" + body;
    }

private:
    void serve(QTcpSocket* socket)
    {
        // Shared so the readyRead lambda keeps the partial request between calls.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            // Only the blank line that ends the headers counts as a complete request, and any body
            // is never read.
            if (!buffer->contains("\r\n\r\n"))
                return;
            ++requests;
            const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
            // Cleared so a later request on a connection left open starts from an empty buffer.
            buffer->clear();
            // A malformed request line with no second field yields an empty path, which matches
            // only a route registered for "".
            const QByteArray path = requestLine.value(1);
            const auto found = m_routes.find(path);
            if (found == m_routes.end()) {
                socket->write("HTTP/1.1 500 No Route\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
                return;
            }
            socket->write(found->second.raw);
            if (found->second.close)
                socket->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    std::map<QByteArray, Response> m_routes;
};
