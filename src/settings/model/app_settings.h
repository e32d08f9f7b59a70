#pragma once

#include <functional>

#include <QObject>

#include "settings/model/shortcut.h"

// The user's settings: the two global shortcuts (saved on every assignment), whether each
// could be registered, and whether a shortcut is being recorded. The application wires the
// callbacks to re-register its hot keys; views redraw from the signals.
class AppSettings final : public QObject
{
    Q_OBJECT

public:
    static constexpr const char* popupShortcutKey = "popupShortcut";
    static constexpr const char* quickNoteShortcutKey = "quickNoteShortcut";

    explicit AppSettings(QObject* parent = nullptr); // reads both shortcuts from QSettings

    const Shortcut& popupShortcut() const { return m_popupShortcut; }
    const Shortcut& quickNoteShortcut() const { return m_quickNoteShortcut; }
    bool popupAvailable() const { return m_popupAvailable; }
    bool quickNoteAvailable() const { return m_quickNoteAvailable; }
    bool isRecording() const { return m_isRecording; }

    // Always saves and calls onShortcutsChanged, also for an unchanged value; signals only on change.
    void setPopupShortcut(const Shortcut& shortcut);
    void setQuickNoteShortcut(const Shortcut& shortcut);
    // Always calls onRecordingChanged with the value; signals only on change.
    void setIsRecording(bool recording);
    void setPopupAvailable(bool available);
    void setQuickNoteAvailable(bool available);

    std::function<void()> onShortcutsChanged = [] {};
    std::function<void(bool)> onRecordingChanged = [](bool) {};

Q_SIGNALS:
    void popupShortcutChanged();
    void quickNoteShortcutChanged();
    void popupAvailableChanged();
    void quickNoteAvailableChanged();
    void isRecordingChanged();

private:
    Shortcut m_popupShortcut;
    Shortcut m_quickNoteShortcut;
    bool m_popupAvailable = true;
    bool m_quickNoteAvailable = true;
    bool m_isRecording = false;
};
