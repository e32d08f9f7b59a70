#pragma once

#include <QWidget>

class AppSettings;
class QLabel;
class ShortcutRecorder;
class ToggleSwitch;

// The Settings window's content: the two shortcut recorders with their warnings,
// "Restore Defaults" and the "Open at login" toggle.
class SettingsView final : public QWidget
{
    Q_OBJECT

public:
    // launchAtLogin: the login item's state when the window is made (LoginItem::isEnabled()).
    SettingsView(AppSettings& settings, bool launchAtLogin, QWidget* parent = nullptr);

    bool launchAtLogin() const;
    ShortcutRecorder* popupRecorder() const { return m_popupRecorder; }
    ShortcutRecorder* quickNoteRecorder() const { return m_quickNoteRecorder; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshWarnings();
    void setLaunchAtLogin(bool on);
    void launchAtLoginChanged(bool on);
    static QString unavailableText(const QString& label);

    AppSettings& m_settings;
    ShortcutRecorder* m_popupRecorder = nullptr;
    ShortcutRecorder* m_quickNoteRecorder = nullptr;
    QWidget* m_popupWarning = nullptr;
    QLabel* m_popupWarningText = nullptr;
    QWidget* m_quickNoteWarning = nullptr;
    QLabel* m_quickNoteWarningText = nullptr;
    ToggleSwitch* m_launchAtLogin = nullptr;
};
