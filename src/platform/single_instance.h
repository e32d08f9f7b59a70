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

    // True when another instance took `arguments`; this process should then exit.
    bool handOver(const QStringList& arguments, int timeoutMs = 2000);
    // Becomes the primary: listens for later launches (a stale socket file is replaced). Call it
    // only while holding the store's lock, so a second process never takes the socket over.
    void listen();

    QString socketPath() const;

    // Runs in the primary process with the arguments of each later launch.
    std::function<void(const QStringList&)> onLaunchedAgain = [](const QStringList&) {};

private:
    void readConnection();

    QString m_name;
    QLocalServer* m_server = nullptr;
};
