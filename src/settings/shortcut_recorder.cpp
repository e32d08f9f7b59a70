#include "settings/shortcut_recorder.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWindow>

#include "settings/model/app_settings.h"
#include "settings/model/shortcut.h"

ShortcutRecorder::ShortcutRecorder(AppSettings& settings, Binding binding, QWidget* parent)
    : QPushButton(parent)
    , m_settings(settings)
    , m_binding(binding)
    , m_beep([] { QApplication::beep(); })
{
    setMinimumWidth(130);
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_listening)
            stop();
        else
            start();
    });
    connect(&m_settings, binding == Binding::popupShortcut ? &AppSettings::popupShortcutChanged
                                                            : &AppSettings::quickNoteShortcutChanged,
            this, &ShortcutRecorder::refresh);
    refresh();
}

ShortcutRecorder::~ShortcutRecorder()
{
    // Never leave the application's keys captured or the hot keys released behind us.
    stop();
}

void ShortcutRecorder::setBeep(std::function<void()> beep)
{
    m_beep = std::move(beep);
}

void ShortcutRecorder::refresh()
{
    if (m_listening) {
        setText(QStringLiteral("Press a shortcut…"));
        setToolTip(QStringLiteral("Press keys with ⌘, ⌃ or ⌥. Esc cancels."));
    } else {
        const Shortcut& shortcut = m_binding == Binding::popupShortcut ? m_settings.popupShortcut()
                                                                        : m_settings.quickNoteShortcut();
        setText(shortcut.label);
        setToolTip(QStringLiteral("Click to change"));
    }
}

void ShortcutRecorder::start()
{
    if (m_settings.isRecording())
        return;
    m_listening = true;
    refresh();
    m_settings.setIsRecording(true);
    qApp->installEventFilter(this);
    m_monitorInstalled = true;
    // Combinations that another program or the window manager holds reach us only while we
    // hold the whole keyboard; registering one then fails and the warning says so.
    grabKeyboard();
}

void ShortcutRecorder::stop()
{
    if (!m_listening)
        return;
    releaseKeyboard();
    if (m_monitorInstalled) {
        qApp->removeEventFilter(this);
        m_monitorInstalled = false;
    }
    m_listening = false;
    refresh();
    m_settings.setIsRecording(false);
}

void ShortcutRecorder::hideEvent(QHideEvent* event)
{
    stop();
    QPushButton::hideEvent(event);
}

bool ShortcutRecorder::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowDeactivate:
        // Another window took the focus: give the keyboard back.
        if (watched == window())
            stop();
        return false;
    case QEvent::ShortcutOverride:
        // Accepting the override keeps menu and window shortcuts (Ctrl+Q) from firing;
        // the key press that follows is taken below.
        event->accept();
        return true;
    case QEvent::KeyPress:
        // Taken where it is first seen (usually the window), so it reaches no widget.
        event->accept();
        handleKey(*static_cast<QKeyEvent*>(event));
        return true;
    case QEvent::KeyRelease:
        return true;
    default:
        return false;
    }
}

void ShortcutRecorder::handleKey(const QKeyEvent& event)
{
    if (!m_listening)
        return;
    if (event.key() == Qt::Key_Escape) {
        stop();
        return;
    }
    const auto shortcut = Shortcut::fromEvent(event);
    if (shortcut) {
        if (m_binding == Binding::popupShortcut)
            m_settings.setPopupShortcut(*shortcut);
        else
            m_settings.setQuickNoteShortcut(*shortcut);
        stop();
        return;
    }
    if (Shortcut::isModifierKey(event.key()))
        return; // on the way to a combination; not a key of its own
    m_beep();
}
