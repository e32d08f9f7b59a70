/*
 * Tests AppSettings, which reads the two shortcuts from QSettings and keeps the recording and
 * availability flags. The tests cover the default values on fresh settings, reading each stored
 * key with its own fallback, and setters that save the value and call the owner's callback. A Qt
 * change signal fires only when the value really changes. Every test starts from fresh settings,
 * so values saved by one test cannot leak into another.
 */
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "settings/model/app_settings.h"
#include "settings/settings_sandbox.h"

namespace {

class AppSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { testsupport::useFreshSettings(); }
};

TEST_F(AppSettingsTest, FreshSettingsHoldTheDefaults)
{
    AppSettings settings;
    EXPECT_EQ(settings.popupShortcut(), Shortcut::popupDefault());
    EXPECT_EQ(settings.quickNoteShortcut(), Shortcut::quickNoteDefault());
    EXPECT_EQ(settings.popupShortcut().label, QStringLiteral("⌃⌥Space"));
    EXPECT_EQ(settings.quickNoteShortcut().label, QStringLiteral("⌃⌥N"));
    EXPECT_TRUE(settings.popupAvailable());
    EXPECT_TRUE(settings.quickNoteAvailable());
    EXPECT_FALSE(settings.isRecording());
    settings.onShortcutsChanged(); // the stored callbacks start as no-ops
    settings.onRecordingChanged(true);
}

TEST_F(AppSettingsTest, ReadsStoredShortcutsEachWithItsOwnFallback)
{
    const Shortcut recorded{35, 0x1100, QStringLiteral("⌃⌘P")};
    Shortcut::save(recorded, QStringLiteral("quickNoteShortcut"));
    // A malformed popup value falls back to the popup default, while the quick-note key keeps its
    // valid recorded value. Each key is read on its own.
    QSettings().setValue(QStringLiteral("popupShortcut"), QStringLiteral("{broken"));
    AppSettings settings;
    EXPECT_EQ(settings.popupShortcut(), Shortcut::popupDefault());
    EXPECT_EQ(settings.quickNoteShortcut(), recorded);
}

TEST_F(AppSettingsTest, AssigningSavesAndCallsBackEvenWhenUnchanged)
{
    AppSettings settings;
    QStringList calls;
    // The callback reads the saved values back with an empty Shortcut as the fallback. An unsaved
    // key therefore shows an empty label after the "|".
    settings.onShortcutsChanged = [&] {
        // The value is saved before the owner hears of it.
        calls << Shortcut::saved(QStringLiteral("popupShortcut"), Shortcut{}).label + QStringLiteral("|")
                + Shortcut::saved(QStringLiteral("quickNoteShortcut"), Shortcut{}).label;
    };
    QSignalSpy popupSpy(&settings, &AppSettings::popupShortcutChanged);
    QSignalSpy noteSpy(&settings, &AppSettings::quickNoteShortcutChanged);

    // Assigning a value equal to the current one still saves it and calls back, but emits no
    // changed signal.
    settings.setPopupShortcut(Shortcut::popupDefault());
    EXPECT_EQ(calls, QStringList{QStringLiteral("⌃⌥Space|")});
    EXPECT_EQ(popupSpy.count(), 0);

    const Shortcut p{35, 0x1800, QStringLiteral("⌃⌥P")};
    settings.setPopupShortcut(p);
    EXPECT_EQ(settings.popupShortcut(), p);
    EXPECT_EQ(popupSpy.count(), 1);
    // Only the label differs: still a change.
    settings.setQuickNoteShortcut(Shortcut{45, 0x1800, QStringLiteral("other")});
    EXPECT_EQ(noteSpy.count(), 1);
    // The three calls come from the default assignment, from p and from the label-only change.
    EXPECT_EQ(calls.size(), 3);
    EXPECT_EQ(calls.last(), QStringLiteral("⌃⌥P|other"));
    // A new settings object reads what was assigned.
    AppSettings reread;
    EXPECT_EQ(reread.popupShortcut(), p);
}

TEST_F(AppSettingsTest, RecordingAndAvailabilityFlags)
{
    AppSettings settings;
    std::vector<bool> recordingCalls;
    settings.onRecordingChanged = [&](bool on) { recordingCalls.push_back(on); };
    QSignalSpy recordingSpy(&settings, &AppSettings::isRecordingChanged);
    settings.setIsRecording(false);
    settings.setIsRecording(true);
    settings.setIsRecording(true);
    // The callback runs on every call, repeats included. The signal fires once, for the only real
    // change, from false to true.
    EXPECT_EQ(recordingCalls, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(recordingSpy.count(), 1);

    QSignalSpy availableSpy(&settings, &AppSettings::popupAvailableChanged);
    QSignalSpy noteAvailableSpy(&settings, &AppSettings::quickNoteAvailableChanged);
    settings.setPopupAvailable(true);
    settings.setPopupAvailable(false);
    settings.setQuickNoteAvailable(false);
    settings.setQuickNoteAvailable(false);
    EXPECT_FALSE(settings.popupAvailable());
    // popupAvailable starts true, so setting it to true emits nothing. Each flag's single change
    // to false emits one signal, and the repeated false emits nothing.
    EXPECT_EQ(availableSpy.count(), 1);
    EXPECT_EQ(noteAvailableSpy.count(), 1);
}

} // namespace
