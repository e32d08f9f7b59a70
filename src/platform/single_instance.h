#pragma once

#include <functional>

#include <QObject>
#include <QStringList>

class QLocalServer;

// Keeps one Tovra per user session. The first process listens on a socket in
// $XDG_RUNTIME_DIR; a later launch hands its arguments over and exits.
class SingleInstance final : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(QString name = QStringLiteral("tovra"), QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when another instance took `arguments` (and the activation token); this process
    // should then exit.
    bool handOver(const QStringList& arguments, int timeoutMs = 2000);
    // The launcher's token for this launch, handed over with the arguments so the running
    // Tovra can raise its window with it (see UserActivation::launchTokenFromEnvironment()).
    void setActivationToken(const QString& token) { m_activationToken = token; }
    // Becomes the primary: listens for later launches (a stale socket file is replaced). Call it
    // only while holding the store's lock, so a second process never takes the socket over.
    void listen();

    QString socketPath() const;

    // Runs in the primary process with the arguments and the activation token (empty when the
    // launcher gave none) of each later launch.
    std::function<void(const QStringList&, const QString&)> onLaunchedAgain = [](const QStringList&, const QString&) {};

private:
    void readConnection();

    QString m_name;
    QString m_activationToken;
    QLocalServer* m_server = nullptr;
};
