#pragma once

#include <functional>

#include <QPushButton>

class AppSettings;

// A button that records a new global shortcut. While it listens, it holds the keyboard and
// every key press of the application comes here (nothing else sees it, not even Ctrl+Q or a
// combination another program holds); Esc cancels, a key with ⌃, ⌥ or ⌘ is taken, anything
// else beeps. Listening ends when its window hides or loses the focus.
class ShortcutRecorder final : public QPushButton
{
    Q_OBJECT

public:
    enum class Binding { popupShortcut, quickNoteShortcut };

    ShortcutRecorder(AppSettings& settings, Binding binding, QWidget* parent = nullptr);
    ~ShortcutRecorder() override;

    bool isListening() const { return m_listening; }
    // The alert sound; QApplication::beep unless a test swaps it.
    void setBeep(std::function<void()> beep);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void start();
    void stop();
    void refresh();
    void handleKey(const QKeyEvent& event);

    AppSettings& m_settings;
    Binding m_binding;
    bool m_listening = false;
    bool m_monitorInstalled = false;
    std::function<void()> m_beep;
};
