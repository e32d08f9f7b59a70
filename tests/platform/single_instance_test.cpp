#include <atomic>
#include <thread>

#include <QFile>
#include <QLocalServer>

#include <gtest/gtest.h>

#include "platform/single_instance.h"
#include "support/test_support.h"

TEST(SingleInstance, LaterLaunchHandsItsArgumentsToTheFirst)
{
    testsupport::IsolatedHome home;
    SingleInstance primary;
    QStringList received;
    primary.onLaunchedAgain = [&](const QStringList& args) { received = args; };
    ASSERT_FALSE(primary.handOver({QStringLiteral("tovra")}));
    primary.listen();

    std::atomic<int> handed{-1};
    std::thread second([&] {
        SingleInstance later;
        handed = later.handOver({QStringLiteral("tovra"), QStringLiteral("--show-popup")}) ? 1 : 0;
    });
    EXPECT_TRUE(testsupport::waitUntil([&] { return handed != -1; }));
    second.join();
    EXPECT_EQ(handed, 1);
    EXPECT_EQ(received, (QStringList{QStringLiteral("tovra"), QStringLiteral("--show-popup")}));
}

TEST(SingleInstance, StaleSocketFromACrashDoesNotBlockTheNextStart)
{
    testsupport::IsolatedHome home;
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
    EXPECT_FALSE(next.handOver({QStringLiteral("tovra")}, 300));
    next.listen();
    EXPECT_TRUE(QFile::exists(path));
}
