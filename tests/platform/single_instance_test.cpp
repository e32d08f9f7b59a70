/*
 * Tests SingleInstance: the first launch listens on a local socket, and a later launch uses
 * handOver to pass its arguments and an optional activation token, which arrive in
 * onLaunchedAgain. handOver returns false when nothing listens, which is the order the first
 * instance follows: handOver, then listen. Later launches run on std::thread so the main thread
 * can run the event loop through waitUntil while handOver waits. The tests also cover a stale
 * socket file left at the path and a payload that carries no token.
 */
#include <atomic>
#include <optional>
#include <thread>

#include <QFile>
#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>

#include <gtest/gtest.h>

#include "platform/single_instance.h"
#include "support/test_support.h"

TEST(SingleInstance, LaterLaunchHandsItsArgumentsToTheFirst)
{
    testsupport::IsolatedHome home;
    SingleInstance primary;
    QStringList received;
    // Only the arguments are kept here; the token is ignored.
    primary.onLaunchedAgain = [&](const QStringList& args, const QString&) { received = args; };
    // With nothing listening, handOver returns false, and this instance then becomes the one that
    // listens.
    ASSERT_FALSE(primary.handOver({QStringLiteral("tovra")}));
    primary.listen();

    std::atomic<int> handed{-1};
    // A separate thread leaves the main thread free to serve the connection during waitUntil.
    std::thread second([&] {
        SingleInstance later;
        handed = later.handOver({QStringLiteral("tovra"), QStringLiteral("--show-popup")}) ? 1 : 0;
    });
    // handed starts at −1 so the wait can tell "not yet" from a false result (0).
    EXPECT_TRUE(testsupport::waitUntil([&] { return handed != -1; }));
    second.join();
    EXPECT_EQ(handed, 1);
    EXPECT_EQ(received, (QStringList{QStringLiteral("tovra"), QStringLiteral("--show-popup")}));
}

TEST(SingleInstance, StaleSocketFromACrashDoesNotBlockTheNextStart)
{
    testsupport::IsolatedHome home;
    // A throwaway instance gives the socket path under the isolated home that the next instance
    // will use.
    const QString path = SingleInstance().socketPath();
    {
        // A listening socket whose owner vanished leaves its file behind.
        QLocalServer dead;
        dead.setSocketOptions(QLocalServer::UserAccessOption);
        ASSERT_TRUE(dead.listen(path));
        dead.close();
    }
    QFile stale(path);
    stale.open(QIODevice::WriteOnly); // even a plain file in its place must not stop us
    stale.close();

    SingleInstance next;
    // With only a stale entry at the path, handOver gives up within its 300 limit and returns
    // false, and listen then puts a socket back at the path.
    EXPECT_FALSE(next.handOver({QStringLiteral("tovra")}, 300));
    next.listen();
    EXPECT_TRUE(QFile::exists(path));
}

TEST(SingleInstance, TheLaunchersTokenGoesWithTheArguments)
{
    testsupport::IsolatedHome home;
    SingleInstance primary;
    // Empty until the callback runs, so the wait can detect arrival.
    std::optional<std::pair<QStringList, QString>> received;
    primary.onLaunchedAgain = [&](const QStringList& args, const QString& token) { received.emplace(args, token); };
    primary.listen();
    const QStringList arguments{QStringLiteral("tovra"), QStringLiteral("--show-library")};

    struct Case
    {
        const char* name;
        QString token;
    };
    // A token in startup-id form and an empty one must both arrive unchanged alongside the
    // arguments.
    for (const Case& c : {Case{"startup id", QStringLiteral("launcher-1-host_TIME4242")}, Case{"none", QString()}}) {
        SCOPED_TRACE(c.name);
        // Cleared between cases so each wait sees only its own delivery.
        received.reset();
        std::atomic<bool> done{false};
        std::thread second([&] {
            SingleInstance later;
            later.setActivationToken(c.token);
            later.handOver(arguments);
            done = true;
        });
        // Waits for both the sender's thread to finish and the primary to receive.
        EXPECT_TRUE(testsupport::waitUntil([&] { return done && received.has_value(); }));
        second.join();
        ASSERT_TRUE(received);
        EXPECT_EQ(received->first, arguments);
        EXPECT_EQ(received->second, c.token);
    }

    // A Tovra from before tokens sends the arguments alone: still a launch, without a token.
    received.reset();
    // Connects directly and writes a QDataStream payload by hand, without going through
    // SingleInstance.
    std::thread older([&] {
        QLocalSocket socket;
        socket.connectToServer(primary.socketPath());
        ASSERT_TRUE(socket.waitForConnected(2000));
        QByteArray payload;
        QDataStream out(&payload, QIODevice::WriteOnly);
        // The leading quint32 and the argument list are all this payload holds; the primary must
        // still deliver the arguments, with an empty token.
        out << quint32(0x544f5652) << arguments;
        socket.write(payload);
        socket.waitForBytesWritten(2000);
        // Keeps the connection open until the primary answers or two seconds pass.
        socket.waitForReadyRead(2000);
    });
    EXPECT_TRUE(testsupport::waitUntil([&] { return received.has_value(); }));
    older.join();
    ASSERT_TRUE(received);
    EXPECT_EQ(received->first, arguments);
    EXPECT_TRUE(received->second.isEmpty());
}
