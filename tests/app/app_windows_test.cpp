/*
 * Checks the window registry: each key gets one window, built the first time it is shown through a
 * content factory that is called once and reused after a close. The Library window opens at
 * 980×620 and can be resized; the settings window is a fixed 420×300. The activation policy is
 * regular while any window is visible and not minimized, and accessory otherwise. Frames are saved
 * under "Tovra.<key>" and restored by the next registry, and the main menu sits on the Library
 * window while its shortcuts work in every window.
 */
#include <memory>

#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "app/app_windows.h"
#include "app/main_menu.h"
#include "support/test_support.h"

namespace {

// One isolated home for every test in the program, created the first time SetUp calls this.
testsupport::IsolatedHome& home()
{
    static testsupport::IsolatedHome instance;
    return instance;
}

class AppWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home();
        // Clears saved frames so that one test's windows don't move the next test's.
        QSettings().clear();
        windows = std::make_unique<AppWindows>();
    }

    // A content factory that counts how often it is asked.
    AppWindows::ContentFactory content(const QString& text, int* built)
    {
        // Counts every call through the pointer, so a test can tell whether content was built
        // again.
        return [text, built] {
            ++*built;
            return new QLabel(text);
        };
    }

    QMainWindow* showLibrary(int* built = nullptr)
    {
        // A shared counter for callers that don't count builds.
        static int ignored = 0;
        return windows->show(QStringLiteral("library"), QStringLiteral("Tovra"), true,
                             content(QStringLiteral("library"), built ? built : &ignored));
    }
    QMainWindow* showSettings(int* built = nullptr)
    {
        static int ignored = 0;
        return windows->show(QStringLiteral("settings"), QStringLiteral("Tovra Settings"), false,
                             content(QStringLiteral("settings"), built ? built : &ignored));
    }

    std::unique_ptr<AppWindows> windows;
};

// The signal fires once, when the policy first becomes regular; a second window leaves it
// unchanged.
TEST_F(AppWindowsTest, FirstShowMakesOneCentredWindowPerKey)
{
    EXPECT_FALSE(windows->hasVisibleWindow());
    QSignalSpy policy(windows.get(), &AppWindows::activationPolicyChanged);
    int built = 0;
    QMainWindow* library = showLibrary(&built);

    ASSERT_NE(library, nullptr);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(windows->windowCount(), 1);
    EXPECT_EQ(library->windowTitle(), QStringLiteral("Tovra"));
    EXPECT_EQ(library->size(), QSize(980, 620));
    EXPECT_TRUE(library->isVisible());
    EXPECT_TRUE(windows->hasVisibleWindow());
    const QRect screen = library->screen()->availableGeometry();
    // Centred before the frame's size is known, so off by at most the frame's width.
    EXPECT_LE((library->frameGeometry().center() - screen.center()).manhattanLength(), 4);
    EXPECT_EQ(windows->activationPolicy(), AppWindows::ActivationPolicy::regular);
    ASSERT_EQ(policy.count(), 1);
    EXPECT_EQ(policy.at(0).at(0).value<AppWindows::ActivationPolicy>(), AppWindows::ActivationPolicy::regular);

    QMainWindow* settings = showSettings();
    EXPECT_EQ(windows->windowCount(), 2);
    EXPECT_EQ(settings->windowTitle(), QStringLiteral("Tovra Settings"));
    EXPECT_EQ(settings->size(), QSize(420, 300));
    EXPECT_EQ(settings->minimumSize(), settings->maximumSize()); // fixed, not resizable
    EXPECT_LT(library->minimumSize().width(), 980);
    EXPECT_GT(library->maximumSize().width(), 980);
    EXPECT_EQ(policy.count(), 1); // already regular
}

TEST_F(AppWindowsTest, ReopeningAClosedWindowKeepsItAndItsContent)
{
    int built = 0;
    QMainWindow* first = showLibrary(&built);
    QWidget* content = first->centralWidget();
    first->close();
    // Closing hides the window but keeps it in the registry, with its content.
    EXPECT_FALSE(windows->hasVisibleWindow());

    QMainWindow* second = showLibrary(&built);
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->centralWidget(), content);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(windows->windowCount(), 1);
    EXPECT_TRUE(second->isVisible());
}

TEST_F(AppWindowsTest, PolicyFollowsTheLastShownWindow)
{
    QMainWindow* library = showLibrary();
    QMainWindow* settings = showSettings();

    settings->close();
    EXPECT_EQ(windows->activationPolicy(), AppWindows::ActivationPolicy::regular);
    EXPECT_TRUE(windows->hasVisibleWindow());
    // Only when the last visible window closes does the policy drop to accessory, whichever order
    // the windows were closed in.
    library->close();
    EXPECT_EQ(windows->activationPolicy(), AppWindows::ActivationPolicy::accessory);
    EXPECT_FALSE(windows->hasVisibleWindow());

    // Reopened, then the other order.
    showSettings();
    showLibrary();
    library->close();
    EXPECT_EQ(windows->activationPolicy(), AppWindows::ActivationPolicy::regular);
    settings->close();
    EXPECT_EQ(windows->activationPolicy(), AppWindows::ActivationPolicy::accessory);
}

TEST_F(AppWindowsTest, MinimizedWindowDoesNotCountAsVisible)
{
    QMainWindow* library = showLibrary();
    QMainWindow* settings = showSettings();
    // A minimized window counts as hidden for both hasVisibleWindow and the policy.
    library->showMinimized();
    EXPECT_TRUE(windows->hasVisibleWindow()); // settings still up
    settings->close();
    EXPECT_FALSE(windows->hasVisibleWindow());
    EXPECT_EQ(windows->activationPolicy(), AppWindows::ActivationPolicy::accessory);

    // Showing a minimized window brings it back up.
    EXPECT_EQ(showLibrary(), library);
    EXPECT_FALSE(library->isMinimized());
    EXPECT_TRUE(windows->hasVisibleWindow());
    EXPECT_EQ(windows->activationPolicy(), AppWindows::ActivationPolicy::regular);
}

TEST_F(AppWindowsTest, FramesAreRestoredByTheNextRegistry)
{
    const QRect libraryFrame(37, 41, 700, 500);
    QMainWindow* library = showLibrary();
    library->setGeometry(libraryFrame);
    QMainWindow* settings = showSettings();
    settings->move(120, 90);
    const QRect settingsFrame = settings->geometry();
    settings->close();
    windows.reset(); // the process ends without the Library window being closed

    // Both frames were written by the time the registry was destroyed, including the Library's,
    // which was never closed.
    EXPECT_TRUE(QSettings().contains(QStringLiteral("Tovra.library")));
    EXPECT_TRUE(QSettings().contains(QStringLiteral("Tovra.settings")));

    AppWindows next;
    // A null content factory still gives a window, placed at the saved frame.
    EXPECT_EQ(next.show(QStringLiteral("library"), QStringLiteral("Tovra"), true, nullptr)->geometry(), libraryFrame);
    EXPECT_EQ(next.show(QStringLiteral("settings"), QStringLiteral("Tovra Settings"), false, nullptr)->geometry(),
              settingsFrame);
}

TEST_F(AppWindowsTest, MainMenuSitsOnTheLibraryAndAnswersKeysInEveryWindow)
{
    int libraryRequests = 0;
    int settingsRequests = 0;
    // The menu is built with no delegate and two callbacks that count Library and Settings
    // requests.
    windows->setMainMenu(tovraMainMenu(
        nullptr, [&] { ++libraryRequests; }, [&] { ++settingsRequests; }));

    QMainWindow* settings = showSettings();
    EXPECT_EQ(settings->menuWidget(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
    // Ctrl+L in the settings window, which has no menu bar, still reaches the menu's Library
    // command.
    QTest::keyClick(settings, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(libraryRequests, 1);

    QMainWindow* library = showLibrary();
    EXPECT_EQ(library->menuWidget(), windows->mainMenu());
    EXPECT_EQ(library->centralWidget()->height(), 620); // the bar does not eat the content
    ASSERT_TRUE(QTest::qWaitForWindowActive(library));
    // Ctrl+Comma from the Library window opens settings through the same menu.
    QTest::keyClick(library, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(settingsRequests, 1);
}

} // namespace
