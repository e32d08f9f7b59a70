#include "platform/single_instance.h"

#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {

constexpr quint32 kMagic = 0x544f5652; // protocol tag; lets us ignore stray connections

} // namespace

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent)
    , m_name(std::move(name))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath() const
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QLatin1Char('/') + m_name + QStringLiteral(".socket");
}

bool SingleInstance::handOver(const QStringList& arguments, int timeoutMs)
{
    const QString path = socketPath();
    {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (socket.waitForConnected(timeoutMs)) {
            QByteArray payload;
            QDataStream out(&payload, QIODevice::WriteOnly);
            // The token goes last: a Tovra that knows nothing of it still reads the rest.
            out << kMagic << arguments << m_activationToken;
            socket.write(payload);
            socket.flush();
            // Wait for the primary to take it, so the launch really has been handled when we exit.
            socket.waitForBytesWritten(timeoutMs);
            socket.waitForReadyRead(timeoutMs);
            socket.disconnectFromServer();
            return true;
        }
    }
    return false;
}

void SingleInstance::listen()
{
    if (m_server)
        return;
    const QString path = socketPath();
    // Nobody answered: a socket file left by a crash must not block this start.
    QLocalServer::removeServer(path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path))
        qWarning().noquote() << QStringLiteral("Tovra: could not listen for later launches: ") + m_server->errorString();
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::readConnection);
}

void SingleInstance::readConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QDataStream in(socket);
            in.startTransaction();
            quint32 magic = 0;
            QStringList arguments;
            QString token;
            in >> magic >> arguments;
            // An older Tovra sends no token.
            if (in.status() == QDataStream::Ok && !in.atEnd())
                in >> token;
            if (!in.commitTransaction())
                return; // wait for the rest
            socket->write("ok");
            socket->flush();
            if (magic == kMagic)
                onLaunchedAgain(arguments, token);
        });
    }
}
