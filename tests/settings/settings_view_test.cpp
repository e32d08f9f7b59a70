/*
 * Drives SettingsView in a shown window with QTest clicks and key presses, against a fresh
 * AppSettings whose callbacks append to events, so each test can check the order of shortcut
 * changes and recording starts and stops. open builds the window, points both recorders' beeps at
 * a counter, waits for the window to be active and then clears events, so only what a test does
 * afterward is recorded. useFreshSettings keeps stored shortcuts private, and IsolatedHome
 * supplies the config folder that the login item writes its autostart file into.
 */
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "settings/model/app_settings.h"
#include "settings/login_item.h"
#include "settings/settings_sandbox.h"
#include "settings/settings_view.h"
#include "settings/shortcut_recorder.h"
#include "support/test_support.h"
#include "ui/toggle_switch.h"

namespace {

// The Settings window as the application makes it: a window around the view, with a
// Ctrl+Q quit action and another text field to catch stray keys.
class SettingsViewTest : public ::testing::Test
{
protected:
    // Storage is cleared before AppSettings is made, so each test starts from the default
    // shortcuts.
    void SetUp() override
    {
        testsupport::useFreshSettings();
        testsupport::clearWarnings();
        settings = std::make_unique<AppSettings>();
        // Reads both shortcuts when the callback fires, so an entry shows the state right after
        // that change, e.g. "shortcuts ⌃⌥Space|⌃A" halfway through Restore Defaults.
        settings->onShortcutsChanged = [this] {
            events << QStringLiteral("shortcuts ") + settings->popupShortcut().label + u'|'
                    + settings->quickNoteShortcut().label;
        };
        // Logged as "recording 1" when a recorder starts listening and "recording 0" when it
        // stops.
        settings->onRecordingChanged = [this](bool on) { events << QStringLiteral("recording %1").arg(on); };
    }

    void open(bool launchAtLogin = false)
    {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        // launchAtLogin is only the starting status; the login test shows the view reads the real
        // status again when it is shown.
        view = new SettingsView(*settings, launchAtLogin, window.get());
        field = new QLineEdit(window.get());
        layout->addWidget(view);
        layout->addWidget(field);
        // Ctrl+Q sits on the window and not on the view, so a test can tell whether a key pressed
        // in the field got past a listening recorder.
        auto* quit = new QAction(window.get());
        quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
        QObject::connect(quit, &QAction::triggered, quit, [this] { ++quits; });
        window->addAction(quit);
        // Each refused key bumps beeps, so tests can count refusals.
        for (ShortcutRecorder* r : {view->popupRecorder(), view->quickNoteRecorder()})
            r->setBeep([this] { ++beeps; });
        window->show();
        window->activateWindow();
        // Keys go to the focused widget only once the window is active; an ASSERT here returns
        // from open only, not from the test.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // Drops whatever the view emitted while it was built and shown.
        events.clear();
    }

    static QStringList tovraLines()
    {
        // Keeps only lines with the application prefix, so other Qt warnings do not change the
        // count.
        return testsupport::warnings().filter(QRegularExpression(QStringLiteral("^Tovra: ")));
    }

    QLabel* labelWithText(const QString& text) const
    {
        // Returns the first label with exactly this text, or null; warnings are found by their
        // full sentence.
        for (QLabel* label : view->findChildren<QLabel*>())
            if (label->text() == text)
                return label;
        return nullptr;
    }

    testsupport::IsolatedHome home;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<QWidget> window;
    SettingsView* view = nullptr;
    QLineEdit* field = nullptr;
    QStringList events;
    int beeps = 0;
    int quits = 0;
};

TEST_F(SettingsViewTest, ShowsTheFormAndWarnsUnderUnavailableShortcuts)
{
    open();
    EXPECT_EQ(view->width(), 420);
    for (const char* text : {"Shortcuts", "General", "Open Tovra", "New note"})
        EXPECT_NE(labelWithText(QString::fromUtf8(text)), nullptr) << text;
    QStringList buttons;
    for (QPushButton* b : view->findChildren<QPushButton*>())
        buttons << b->text();
    EXPECT_TRUE(buttons.contains(QStringLiteral("Restore Defaults")));
    ASSERT_EQ(view->findChildren<ToggleSwitch*>().size(), 1);
    EXPECT_EQ(view->findChildren<ToggleSwitch*>().first()->text(), QStringLiteral("Open at login"));
    EXPECT_EQ(view->popupRecorder()->text(), QStringLiteral("⌃⌥Space"));
    EXPECT_EQ(view->quickNoteRecorder()->text(), QStringLiteral("⌃⌥N"));
    EXPECT_EQ(view->popupRecorder()->toolTip(), QStringLiteral("Click to change"));
    EXPECT_GE(view->popupRecorder()->minimumWidth(), 130);

    // Both warnings exist from the start but stay hidden while their shortcut is available.
    const QString popupWarning = QStringLiteral("⌃⌥Space is used by another app or by your other Tovra shortcut.");
    const QString noteWarning = QStringLiteral("⌃⌥N is used by another app or by your other Tovra shortcut.");
    ASSERT_NE(labelWithText(popupWarning), nullptr);
    EXPECT_FALSE(labelWithText(popupWarning)->isVisible());
    EXPECT_FALSE(labelWithText(noteWarning)->isVisible());

    // Each availability flag shows or hides only its own warning.
    settings->setQuickNoteAvailable(false);
    EXPECT_FALSE(labelWithText(popupWarning)->isVisible());
    EXPECT_TRUE(labelWithText(noteWarning)->isVisible());
    // The warning names the shortcut as it is now.
    settings->setQuickNoteShortcut(Shortcut{35, 0x1800, QStringLiteral("⌃⌥P")});
    ASSERT_NE(labelWithText(QStringLiteral("⌃⌥P is used by another app or by your other Tovra shortcut.")), nullptr);
    EXPECT_TRUE(labelWithText(QStringLiteral("⌃⌥P is used by another app or by your other Tovra shortcut."))->isVisible());
    settings->setPopupAvailable(false);
    settings->setQuickNoteAvailable(true);
    EXPECT_TRUE(labelWithText(popupWarning)->isVisible());
    EXPECT_FALSE(labelWithText(QStringLiteral("⌃⌥P is used by another app or by your other Tovra shortcut."))->isVisible());
}

TEST_F(SettingsViewTest, RestoreDefaultsAssignsPopupThenQuickNote)
{
    // Set before open, so the recorders start on shortcuts that are not the defaults.
    settings->setPopupShortcut(Shortcut{35, 0x1800, QStringLiteral("⌃⌥P")});
    settings->setQuickNoteShortcut(Shortcut{0, 0x1000, QStringLiteral("⌃A")});
    open();
    QPushButton* restore = nullptr;
    for (QPushButton* b : view->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Restore Defaults"))
            restore = b;
    ASSERT_NE(restore, nullptr);
    QTest::mouseClick(restore, Qt::LeftButton);
    // The popup is set first and the quick note second, each firing onShortcutsChanged, so the
    // first entry pairs the new popup with the old note.
    EXPECT_EQ(events, (QStringList{QStringLiteral("shortcuts ⌃⌥Space|⌃A"), QStringLiteral("shortcuts ⌃⌥Space|⌃⌥N")}));
    EXPECT_EQ(view->popupRecorder()->text(), QStringLiteral("⌃⌥Space"));
    // The restored default is also saved; the empty Shortcut{} fallback would show if nothing had
    // been written.
    EXPECT_EQ(Shortcut::saved(QStringLiteral("quickNoteShortcut"), Shortcut{}), Shortcut::quickNoteDefault());
    // Unchanged values still re-register.
    events.clear();
    QTest::mouseClick(restore, Qt::LeftButton);
    // Restoring values that are already the defaults still fires both changes.
    EXPECT_EQ(events.size(), 2);
}

TEST_F(SettingsViewTest, RecordsAShortcut)
{
    open();
    ShortcutRecorder* recorder = view->popupRecorder();
    QTest::mouseClick(recorder, Qt::LeftButton);
    // Clicking a recorder starts listening and marks the settings as recording.
    EXPECT_TRUE(recorder->isListening());
    EXPECT_TRUE(settings->isRecording());
    EXPECT_EQ(recorder->text(), QStringLiteral("Press a shortcut…"));
    EXPECT_EQ(recorder->toolTip(), QStringLiteral("Press keys with ⌘, ⌃ or ⌥. Esc cancels."));

    // Modifiers on their way down are neither taken nor refused.
    QTest::keyPress(recorder, Qt::Key_Control, Qt::ControlModifier);
    // Control and Alt pressed on their own keep the recorder listening.
    QTest::keyPress(recorder, Qt::Key_Alt, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(recorder->isListening());
    // P with ⌃⌥ completes the shortcut, saved and reported between "recording 1" and "recording
    // 0".
    QTest::keyClick(recorder, Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);

    EXPECT_EQ(events, (QStringList{QStringLiteral("recording 1"), QStringLiteral("shortcuts ⌃⌥P|⌃⌥N"),
                                   QStringLiteral("recording 0")}));
    // P is key position 35 and ⌃⌥ is mask 0x1800.
    EXPECT_EQ(settings->popupShortcut(), (Shortcut{35, 0x1800, QStringLiteral("⌃⌥P")}));
    EXPECT_EQ(Shortcut::saved(QStringLiteral("popupShortcut"), Shortcut{}), settings->popupShortcut());
    EXPECT_FALSE(recorder->isListening());
    EXPECT_EQ(recorder->text(), QStringLiteral("⌃⌥P"));
    EXPECT_EQ(beeps, 0);
}

TEST_F(SettingsViewTest, BeepsAtKeysWithoutAModifierAndCancelsOnEscape)
{
    open();
    ShortcutRecorder* recorder = view->quickNoteRecorder();
    QTest::mouseClick(recorder, Qt::LeftButton);
    // P alone and P with Shift only are each refused with a beep, and listening goes on.
    QTest::keyClick(recorder, Qt::Key_P);
    QTest::keyClick(recorder, Qt::Key_P, Qt::ShiftModifier);
    EXPECT_EQ(beeps, 2);
    EXPECT_TRUE(recorder->isListening());
    // Escape cancels even with modifiers held; it is not recorded as a shortcut.
    QTest::keyClick(recorder, Qt::Key_Escape, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(recorder->isListening());
    EXPECT_FALSE(settings->isRecording());
    EXPECT_EQ(events, (QStringList{QStringLiteral("recording 1"), QStringLiteral("recording 0")}));
    EXPECT_EQ(settings->quickNoteShortcut(), Shortcut::quickNoteDefault());
    // Cancelling writes nothing to the settings store.
    EXPECT_FALSE(QSettings().contains(QStringLiteral("quickNoteShortcut")));
}

TEST_F(SettingsViewTest, WhileListeningNoKeyReachesAnythingElse)
{
    open();
    // Without a recorder listening the window's keys work.
    QTest::keyClick(field, Qt::Key_Q, Qt::ControlModifier);
    ASSERT_EQ(quits, 1);
    QTest::keyClicks(field, QStringLiteral("x"));
    ASSERT_EQ(field->text(), QStringLiteral("x"));
    field->clear();

    QTest::mouseClick(view->popupRecorder(), Qt::LeftButton);
    // Focus moves to the field while the popup recorder is still listening.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_X);
    // The plain X neither types into the field nor is recorded; it is refused with a beep.
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(beeps, 1);
    QTest::keyClick(field, Qt::Key_Q, Qt::ControlModifier);
    // Ctrl+Q becomes the new popup shortcut instead of triggering the quit action.
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(settings->popupShortcut().label, QStringLiteral("⌃Q"));
    EXPECT_FALSE(view->popupRecorder()->isListening());
    // Recording over, the keys go where they went before.
    QTest::keyClicks(field, QStringLiteral("y"));
    EXPECT_EQ(field->text(), QStringLiteral("y"));
}

TEST_F(SettingsViewTest, ListeningHoldsTheKeyboardUntilTheWindowLosesFocus)
{
    open();
    ShortcutRecorder* recorder = view->popupRecorder();
    QTest::mouseClick(recorder, Qt::LeftButton);
    // Listening grabs the keyboard, which is how keys typed in another widget reach the recorder.
    EXPECT_EQ(QWidget::keyboardGrabber(), recorder);

    // Another window takes the focus: recording ends and the keyboard is given back.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // Losing activation ends recording and releases the grab.
    EXPECT_FALSE(recorder->isListening());
    EXPECT_FALSE(settings->isRecording());
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    EXPECT_EQ(events, (QStringList{QStringLiteral("recording 1"), QStringLiteral("recording 0")}));

    // A recorded key gives it back as well.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::mouseClick(recorder, Qt::LeftButton);
    // Recording a shortcut also ends listening and releases the grab.
    QTest::keyClick(recorder, Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(recorder->isListening());
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
}

TEST_F(SettingsViewTest, OneRecorderAtATime)
{
    open();
    ShortcutRecorder* first = view->popupRecorder();
    ShortcutRecorder* second = view->quickNoteRecorder();
    QTest::mouseClick(first, Qt::LeftButton);
    // A click on the second recorder while the first listens is ignored, and the second keeps
    // showing its shortcut.
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_TRUE(first->isListening());
    EXPECT_FALSE(second->isListening());
    EXPECT_EQ(second->text(), QStringLiteral("⌃⌥N"));
    QTest::mouseClick(first, Qt::LeftButton); // a second click cancels
    EXPECT_FALSE(first->isListening());
    EXPECT_EQ(events, (QStringList{QStringLiteral("recording 1"), QStringLiteral("recording 0")}));

    // Restore Defaults while listening leaves the recorder listening.
    QTest::mouseClick(second, Qt::LeftButton);
    for (QPushButton* b : view->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Restore Defaults"))
            QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(second->isListening());

    // Closing the window ends recording, so the hot keys come back.
    events.clear();
    window->close();
    EXPECT_FALSE(second->isListening());
    EXPECT_FALSE(settings->isRecording());
    // Exactly one entry: closing stops recording and changes no shortcut.
    EXPECT_EQ(events, QStringList{QStringLiteral("recording 0")});
}

TEST_F(SettingsViewTest, OpenAtLoginFollowsTheRealStatus)
{
    open();
    auto* toggle = view->findChildren<ToggleSwitch*>().first();
    EXPECT_FALSE(toggle->isChecked());
    // Each click writes or removes the autostart file at once, and the toggle follows what
    // happened.
    toggle->click();
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(QFile::exists(LoginItem::autostartFilePath()));
    toggle->click();
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(QFile::exists(LoginItem::autostartFilePath()));
    EXPECT_TRUE(tovraLines().isEmpty());

    // Reopening reads the status again, whatever the window was made with.
    LoginItem::setEnabled(true);
    // Hiding and showing the window is enough to make the view read the status again.
    window->hide();
    window->show();
    EXPECT_TRUE(view->launchAtLogin());
}

TEST_F(SettingsViewTest, ARefusedSwitchTurnsTheToggleBackOff)
{
    // A plain file named autostart in the config folder takes the place of that folder, so turning
    // the switch on fails.
    QDir().mkpath(home.configHome());
    QFile blocker(home.configHome() + QStringLiteral("/autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    open();
    auto* toggle = view->findChildren<ToggleSwitch*>().first();
    toggle->click();
    // The failed switch leaves the toggle off and logs exactly one prefixed warning.
    EXPECT_FALSE(toggle->isChecked());
    ASSERT_EQ(tovraLines().size(), 1);
    EXPECT_TRUE(tovraLines().first().startsWith(QStringLiteral("Tovra: launch at login change failed: ")));
}

} // namespace
