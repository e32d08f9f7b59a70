#pragma once

#include <cstdint>
#include <optional>

#include <QKeyCombination>
#include <QString>

class QKeyEvent;
class QSettings;

// A global keyboard shortcut. keyCode is the Mac-style virtual key code (Space 49, N 45,
// Return 36 …) and carbonModifiers the Carbon mask; both survive in the saved settings so the
// stored form stays the same on every platform. The hot key layer maps them to X keys.
struct Shortcut final
{
    static constexpr std::uint32_t controlKey = 0x1000;
    static constexpr std::uint32_t optionKey = 0x0800;
    static constexpr std::uint32_t shiftKey = 0x0200;
    static constexpr std::uint32_t cmdKey = 0x0100;

    // Modifier flags as a key event reports them (independent of the Carbon encoding).
    enum Modifier : unsigned {
        Control = 1u << 0,
        Option = 1u << 1, // Alt
        Shift = 1u << 2,
        Command = 1u << 3, // Super
        CapsLock = 1u << 4,
    };

    std::uint32_t keyCode = 0;
    std::uint32_t carbonModifiers = 0;
    QString label;

    friend bool operator==(const Shortcut&, const Shortcut&) = default;

    static Shortcut popupDefault();     // 49, ⌃⌥, "⌃⌥Space"
    static Shortcut quickNoteDefault(); // 45, ⌃⌥, "⌃⌥N"

    // A shortcut from a pressed key: none unless control, option or command is held.
    // `characters` are the key's characters without modifiers (may be empty).
    static std::optional<Shortcut> fromKey(std::uint32_t keyCode, unsigned modifiers, const QString& characters);
    // The same from a Qt key event: the X keycode (xcb) or else the Qt key gives the key code.
    // None also for a lone modifier key and for a key without a virtual key code.
    static std::optional<Shortcut> fromEvent(const QKeyEvent& event);

    // The combination as the global shortcuts take it; none for a key Qt has no name for.
    std::optional<QKeyCombination> combination() const;

    // A key that only modifies others (Shift, Control, Caps Lock …): never a shortcut's own key.
    static bool isModifierKey(int qtKey);

    // The key-name part of a label ("Space", "⌫", "A", "?" …).
    static QString keyName(std::uint32_t keyCode, const QString& characters);

    // JSON object text {"carbonModifiers", "keyCode", "label"}.
    QByteArray toJson() const;
    // Nothing when the text is not such an object or a number does not fit unsigned 32 bits.
    static std::optional<Shortcut> fromJson(const QByteArray& json);

    // Stored under a settings key as the JSON text; the default when nothing usable is stored.
    static Shortcut saved(const QString& key, const Shortcut& fallback);
    static Shortcut saved(QSettings& settings, const QString& key, const Shortcut& fallback);
    static void save(const Shortcut& shortcut, const QString& key);
    static void save(QSettings& settings, const Shortcut& shortcut, const QString& key);
};
