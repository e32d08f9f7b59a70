/*
 * Tests UserActivation, a press time paired with a startup id. effectiveTime prefers a nonzero
 * time, otherwise the number after "_TIME" in the id when it fits in 32 bits, otherwise 0.
 * launchTokenFromEnvironment reads DESKTOP_STARTUP_ID before XDG_ACTIVATION_TOKEN, and
 * UserActionScope sets a current action that nested scopes override and restore. orCurrentAction
 * falls back to that current action only for an empty activation.
 */
#include <gtest/gtest.h>

#include "platform/window_activation.h"

TEST(UserActivation, AsksWithThePressTimeElseTheTimeInTheStartupId)
{
    struct Case
    {
        quint32 time;
        const char* startupId;
        quint32 expected;
    };
    // "_TIME" with no digits, with trailing non-digits or missing altogether gives 0; 4294967295
    // is the largest quint32 and is kept, one more is rejected.
    const Case cases[] = {
        {0, "", 0},
        {4242, "", 4242},
        {0, "kde-launcher-host-123-0_TIME98765", 98765},
        {7, "kde-launcher-host-123-0_TIME98765", 7}, // the key press is the later word
        {0, "launcher_TIME", 0},
        {0, "launcher_TIME12x", 0},
        {0, "xdg-activation-token-7f3a", 0},
        {0, "launcher_TIME4294967295", 4294967295u},
        {0, "launcher_TIME4294967296", 0}, // wider than an X server time
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startupId);
        EXPECT_EQ((UserActivation{c.time, QString::fromUtf8(c.startupId)}.effectiveTime()), c.expected);
    }
}

TEST(UserActivation, TheStartupIdComesBeforeTheActivationToken)
{
    // Both variables are set, then unset one at a time, so the environment is clear again for
    // later tests.
    qputenv("DESKTOP_STARTUP_ID", "launcher_TIME5");
    qputenv("XDG_ACTIVATION_TOKEN", "token-1");
    EXPECT_EQ(UserActivation::launchTokenFromEnvironment(), QStringLiteral("launcher_TIME5"));
    qunsetenv("DESKTOP_STARTUP_ID");
    EXPECT_EQ(UserActivation::launchTokenFromEnvironment(), QStringLiteral("token-1"));
    qunsetenv("XDG_ACTIVATION_TOKEN");
    EXPECT_TRUE(UserActivation::launchTokenFromEnvironment().isEmpty());
}

TEST(UserActionScope, WindowsWithoutAnActionOfTheirOwnTakeTheOneBeingAnswered)
{
    // Outside any scope there is no current action to fall back to.
    EXPECT_TRUE(UserActivation{}.orCurrentAction().isEmpty());
    {
        const UserActionScope click(UserActivation{700, {}});
        EXPECT_EQ(UserActivation{}.orCurrentAction().time, 700u);
        // A request's own action wins.
        EXPECT_EQ((UserActivation{900, {}}.orCurrentAction().time), 900u);
        {
            // The inner scope overrides 700 while it lives, and 700 comes back once it ends.
            const UserActionScope inner(UserActivation{800, {}});
            EXPECT_EQ(UserActivation{}.orCurrentAction().time, 800u);
        }
        EXPECT_EQ(UserActivation{}.orCurrentAction().time, 700u);
    }
    EXPECT_TRUE(UserActivation{}.orCurrentAction().isEmpty());
}
