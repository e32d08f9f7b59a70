/*
 * Checks HotKey against the fixture's FakeGlobalShortcuts, which records each grab under its id
 * and lets a test press an id by hand. The tests cover registering, dispatching a press to the
 * right action, releasing on unregister or destruction, refusals and the warning each one logs,
 * and replacing a HotKey from inside its own action. Warnings are cleared before each test, so
 * each expects only its own lines. The last test has no fake center and gets the refusal for a
 * session without X11.
 */
#include <memory>

#include <gtest/gtest.h>

#include "settings/model/hot_key.h"
#include "support/fake_global_shortcuts.h"
#include "support/test_support.h"

namespace {

class HotKeyTest : public ::testing::Test
{
protected:
    void SetUp() override { testsupport::clearWarnings(); }
    // A member, so it exists before every HotKey made in a test body and outlives it; grabs maps
    // each id to the Qt combination grabbed for it.
    FakeGlobalShortcuts center;
};

TEST_F(HotKeyTest, RegistersWithTheShortcutAndFreshIds)
{
    HotKey first(Shortcut::popupDefault(), [] {});
    HotKey second(Shortcut::quickNoteDefault(), [] {});
    EXPECT_TRUE(first.isRegistered());
    EXPECT_TRUE(second.isRegistered());
    // Ids start at 1 or more, and two HotKeys made one after the other get consecutive ids, e.g. 5
    // then 6.
    EXPECT_GE(first.id(), 1u);
    EXPECT_EQ(second.id(), first.id() + 1);
    ASSERT_EQ(center.grabs.size(), 2u);
    // ⌃⌥Space reaches the center as Control | Alt | Space, under the id of the HotKey that asked
    // for it.
    EXPECT_EQ(center.grabs.at(first.id()), Qt::ControlModifier | Qt::AltModifier | Qt::Key_Space);
    EXPECT_EQ(center.grabs.at(second.id()), Qt::ControlModifier | Qt::AltModifier | Qt::Key_N);
    EXPECT_TRUE(testsupport::warnings().isEmpty());
}

TEST_F(HotKeyTest, APressRunsOnlyItsOwnAction)
{
    int popup = 0, note = 0;
    HotKey first(Shortcut::popupDefault(), [&] { ++popup; });
    HotKey second(Shortcut::quickNoteDefault(), [&] { ++note; });
    center.press(second.id());
    EXPECT_EQ(popup, 0);
    EXPECT_EQ(note, 1);
    center.press(first.id());
    EXPECT_EQ(popup, 1);
    EXPECT_EQ(note, 1);
    // An unknown id (0) matches nobody.
    center.press(0);
    EXPECT_EQ(popup, 1);
    EXPECT_EQ(note, 1);
}

TEST_F(HotKeyTest, UnregisterReleasesEverythingOnce)
{
    int fired = 0;
    HotKey hotKey(Shortcut::popupDefault(), [&] { ++fired; });
    const int id = hotKey.id();
    // Unregistering empties the grabs; the second call that follows leaves it unregistered as
    // well.
    hotKey.unregister();
    EXPECT_FALSE(hotKey.isRegistered());
    EXPECT_TRUE(center.grabs.empty());
    hotKey.unregister();
    EXPECT_FALSE(hotKey.isRegistered());
    // The id stays readable after unregistering, but a press on it reaches no action.
    center.press(id);
    EXPECT_EQ(fired, 0);
}

TEST_F(HotKeyTest, DroppingAHotKeyReleasesIt)
{
    auto hotKey = std::make_unique<HotKey>(Shortcut::popupDefault(), [] {});
    const int id = hotKey->id();
    // Destroying the HotKey releases its grab as unregister does, so the later press cannot reach
    // the destroyed action.
    hotKey.reset();
    EXPECT_TRUE(center.grabs.empty());
    center.press(id); // nobody listens any more
    // Its combination is free again.
    HotKey again(Shortcut::popupDefault(), [] {});
    EXPECT_TRUE(again.isRegistered());
}

TEST_F(HotKeyTest, FailuresAreLoggedAndLeaveItUnregistered)
{
    int fired = 0;
    {
        // A non-empty refusal makes the fake reject the grab with that reason, which the warning
        // quotes in parentheses.
        center.refusal = QStringLiteral("another program holds it");
        HotKey hotKey(Shortcut::quickNoteDefault(), [&] { ++fired; });
        EXPECT_FALSE(hotKey.isRegistered());
        EXPECT_TRUE(center.grabs.empty());
        // A refused HotKey still has an id, and pressing it runs nothing.
        center.press(hotKey.id());
        EXPECT_EQ(fired, 0);
        EXPECT_EQ(testsupport::warnings(),
                  QStringList{QStringLiteral("Tovra: ⌃⌥N is unavailable (another program holds it)")});
    }
    testsupport::clearWarnings();
    center.refusal.clear();
    {
        // A stored key with no name on this system is never grabbed.
        HotKey hotKey(Shortcut{63, Shortcut::controlKey, QStringLiteral("⌃fn")}, [] {});
        // Key code 63 has no X keycode, so it is refused before any grab even though refusal is
        // now empty.
        EXPECT_FALSE(hotKey.isRegistered());
        EXPECT_TRUE(center.grabs.empty());
        EXPECT_EQ(testsupport::warnings(),
                  QStringList{QStringLiteral("Tovra: ⌃fn is unavailable (no such key on this keyboard)")});
    }
}

TEST_F(HotKeyTest, TheSameCombinationTwiceIsRefused)
{
    HotKey first(Shortcut::popupDefault(), [] {});
    // Key 49 with mask 0x1800 is the same combination as ⌃⌥Space under another label; the warning
    // uses the second shortcut's own label.
    HotKey second(Shortcut{49, 0x1800, QStringLiteral("Other label")}, [] {});
    EXPECT_TRUE(first.isRegistered());
    EXPECT_FALSE(second.isRegistered());
    EXPECT_EQ(testsupport::warnings(),
              QStringList{QStringLiteral("Tovra: Other label is unavailable (already one of Tovra's shortcuts)")});
}

TEST_F(HotKeyTest, AnActionMayReplaceItsOwnHotKey)
{
    // The application re-registers from inside actions; the old HotKey dies mid-press.
    std::unique_ptr<HotKey> current;
    int fired = 0;
    // The lambda refers to action by reference, so the copy handed to each new HotKey can replace
    // that HotKey in turn on the next press.
    std::function<void()> action = [&] {
        ++fired;
        // Runs during the press on current, so the HotKey being dispatched is destroyed before the
        // press returns.
        current->unregister();
        current = std::make_unique<HotKey>(Shortcut::popupDefault(), action);
    };
    current = std::make_unique<HotKey>(Shortcut::popupDefault(), action);
    center.press(current->id());
    EXPECT_EQ(fired, 1);
    ASSERT_TRUE(current);
    EXPECT_TRUE(current->isRegistered());
    // The replacement has its own id, which is why it is read from current again.
    center.press(current->id());
    EXPECT_EQ(fired, 2);
}

TEST(HotKeyWithoutX11, ReportsUnavailable)
{
    // The tests run offscreen: there is no X display to grab keys on.
    testsupport::clearWarnings();
    // With no fake center, registration goes to the real backend, which refuses outside an X11
    // session.
    HotKey hotKey(Shortcut::popupDefault(), [] {});
    EXPECT_FALSE(hotKey.isRegistered());
    EXPECT_EQ(testsupport::warnings(),
              QStringList{QStringLiteral("Tovra: ⌃⌥Space is unavailable (global shortcuts need an X11 session)")});
}

} // namespace
