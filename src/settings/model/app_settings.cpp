/*
 * Stores the two shortcuts, whether each could be registered, and the recording flag, keeping
 * QSettings, signals and callbacks in step on every change.
 */
#include "settings/model/app_settings.h"

// Each shortcut is read from its own key, and the default is used when nothing usable is stored.
AppSettings::AppSettings(QObject* parent)
    : QObject(parent)
    , m_popupShortcut(Shortcut::saved(QString::fromLatin1(popupShortcutKey), Shortcut::popupDefault()))
    , m_quickNoteShortcut(Shortcut::saved(QString::fromLatin1(quickNoteShortcutKey), Shortcut::quickNoteDefault()))
{
}

void AppSettings::setPopupShortcut(const Shortcut& shortcut)
{
    // changed is computed before the assignment. Saving and onShortcutsChanged still run for an
    // equal value, so Restore Defaults re-registers the keys even when the defaults are already
    // set.
    const bool changed = shortcut != m_popupShortcut;
    m_popupShortcut = shortcut;
    Shortcut::save(shortcut, QString::fromLatin1(popupShortcutKey));
    if (changed)
        Q_EMIT popupShortcutChanged();
    onShortcutsChanged();
}

void AppSettings::setQuickNoteShortcut(const Shortcut& shortcut)
{
    const bool changed = shortcut != m_quickNoteShortcut;
    m_quickNoteShortcut = shortcut;
    Shortcut::save(shortcut, QString::fromLatin1(quickNoteShortcutKey));
    if (changed)
        Q_EMIT quickNoteShortcutChanged();
    onShortcutsChanged();
}

void AppSettings::setIsRecording(bool recording)
{
    const bool changed = recording != m_isRecording;
    m_isRecording = recording;
    if (changed)
        Q_EMIT isRecordingChanged();
    // Runs even when the value is unchanged.
    onRecordingChanged(recording);
}

void AppSettings::setPopupAvailable(bool available)
{
    // The availability setters have no callback and stay silent for an equal value.
    if (available == m_popupAvailable)
        return;
    m_popupAvailable = available;
    Q_EMIT popupAvailableChanged();
}

void AppSettings::setQuickNoteAvailable(bool available)
{
    if (available == m_quickNoteAvailable)
        return;
    m_quickNoteAvailable = available;
    Q_EMIT quickNoteAvailableChanged();
}
