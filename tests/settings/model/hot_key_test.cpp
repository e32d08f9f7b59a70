#include <memory>

#include <gtest/gtest.h>

#include "settings/model/fake_hot_key_center.h"
#include "settings/model/hot_key.h"
#include "support/test_support.h"

namespace {

class HotKeyTest : public ::testing::Test
{
protected:
    void SetUp() override { testsupport::clearWarnings(); }
    FakeHotKeyCenter center;
};

TEST_F(HotKeyTest, RegistersWithTheShortcutAndFreshIds)
{
    HotKey first(Shortcut::popupDefault(), [] {});
    HotKey second(Shortcut::quickNoteDefault(), [] {});
    EXPECT_TRUE(first.isRegistered());
    EXPECT_TRUE(second.isRegistered());
    EXPECT_GE(first.id(), 1u);
    EXPECT_EQ(second.id(), first.id() + 1);
    ASSERT_EQ(center.registrations.size(), 2u);
    const auto& r = center.registrations.begin()->second;
    EXPECT_EQ(r.keyCode, 49u);
    EXPECT_EQ(r.carbonModifiers, 0x1800u);
    EXPECT_EQ(r.id, first.id());
    EXPECT_TRUE(testsupport::warnings().isEmpty());
}

TEST_F(HotKeyTest, APressRunsOnlyItsOwnAction)
{
    int popup = 0, note = 0;
    HotKey first(Shortcut::popupDefault(), [&] { ++popup; });
    HotKey second(Shortcut::quickNoteDefault(), [&] { ++note; });
    // The first handler is offered the second's press and passes it on.
    EXPECT_EQ(center.press(second.id()), (std::vector<bool>{false, true}));
    EXPECT_EQ(popup, 0);
    EXPECT_EQ(note, 1);
    center.press(first.id());
    EXPECT_EQ(popup, 1);
    EXPECT_EQ(note, 1);
    // An unreadable identifier (0) matches nobody.
    EXPECT_EQ(center.press(0), (std::vector<bool>{false, false}));
}

TEST_F(HotKeyTest, UnregisterReleasesEverythingOnce)
{
    int fired = 0;
    HotKey hotKey(Shortcut::popupDefault(), [&] { ++fired; });
    const std::uint32_t id = hotKey.id();
    hotKey.unregister();
    EXPECT_FALSE(hotKey.isRegistered());
    EXPECT_FALSE(hotKey.hasHotKeyRef());
    EXPECT_FALSE(hotKey.hasHandlerRef());
    EXPECT_TRUE(center.registrations.empty());
    EXPECT_TRUE(center.handlers.empty());
    hotKey.unregister();
    EXPECT_FALSE(hotKey.isRegistered());
    center.press(id);
    EXPECT_EQ(fired, 0);
}

TEST_F(HotKeyTest, DroppingAHotKeyReleasesIt)
{
    auto hotKey = std::make_unique<HotKey>(Shortcut::popupDefault(), [] {});
    hotKey.reset();
    EXPECT_TRUE(center.registrations.empty());
    EXPECT_TRUE(center.handlers.empty());
    // Its combination is free again.
    HotKey again(Shortcut::popupDefault(), [] {});
    EXPECT_TRUE(again.isRegistered());
}

TEST_F(HotKeyTest, FailuresAreLoggedAndLeaveItUnregistered)
{
    {
        center.installStatus = HotKeyCenter::noHotKeySupport;
        HotKey hotKey(Shortcut::popupDefault(), [] {});
        EXPECT_FALSE(hotKey.isRegistered());
        EXPECT_FALSE(hotKey.hasHandlerRef());
        EXPECT_TRUE(center.registrations.empty());
        EXPECT_EQ(testsupport::warnings(), QStringList{QStringLiteral("Tovra: could not install hot key handler (-9868)")});
    }
    testsupport::clearWarnings();
    center.installStatus = HotKeyCenter::noErr;
    {
        center.registerStatus = HotKeyCenter::badAccess;
        HotKey hotKey(Shortcut::quickNoteDefault(), [] {});
        EXPECT_FALSE(hotKey.isRegistered());
        EXPECT_TRUE(hotKey.hasHandlerRef()); // the handler stays until unregister()
        EXPECT_FALSE(hotKey.hasHotKeyRef());
        EXPECT_EQ(testsupport::warnings(),
                  QStringList{QStringLiteral("Tovra: ⌃⌥N is unavailable (10); another app may own it")});
    }
}

TEST_F(HotKeyTest, TheSameCombinationTwiceIsRefused)
{
    HotKey first(Shortcut::popupDefault(), [] {});
    HotKey second(Shortcut{49, 0x1800, QStringLiteral("Other label")}, [] {});
    EXPECT_TRUE(first.isRegistered());
    EXPECT_FALSE(second.isRegistered());
    EXPECT_EQ(testsupport::warnings(),
              QStringList{QStringLiteral("Tovra: Other label is unavailable (-9878); another app may own it")});
}

TEST_F(HotKeyTest, AnActionMayReplaceItsOwnHotKey)
{
    // The application re-registers from inside actions; the old HotKey dies mid-press.
    std::unique_ptr<HotKey> current;
    int fired = 0;
    std::function<void()> action = [&] {
        ++fired;
        current->unregister();
        current = std::make_unique<HotKey>(Shortcut::popupDefault(), action);
    };
    current = std::make_unique<HotKey>(Shortcut::popupDefault(), action);
    center.press(current->id());
    EXPECT_EQ(fired, 1);
    ASSERT_TRUE(current);
    EXPECT_TRUE(current->isRegistered());
    center.press(current->id());
    EXPECT_EQ(fired, 2);
}

TEST(HotKeyWithoutX11, ReportsUnavailable)
{
    // The tests run offscreen: there is no X display to grab keys on.
    testsupport::clearWarnings();
    HotKey hotKey(Shortcut::popupDefault(), [] {});
    EXPECT_FALSE(hotKey.isRegistered());
    EXPECT_EQ(testsupport::warnings().size(), 1);
}

} // namespace
