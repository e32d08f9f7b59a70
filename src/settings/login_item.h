#pragma once

#include <functional>

#include <QString>

#include "settings/model/shortcut.h"

// Launch at login through XDG autostart (~/.config/autostart/tovra.desktop), and the offer
// made once at first start.
class LoginItem final
{
public:
    LoginItem() = delete;

    // Writes (true) or removes (false) the autostart entry; a failure is only logged.
    static void setEnabled(bool enabled);
    // Read back from the entry on disk: present and not switched off (Hidden, GNOME flag).
    static bool isEnabled();
    static QString autostartFilePath();
    // The entry written for a program: its path as the one Exec argument, quoted and escaped.
    static QString desktopEntry(const QString& programPath);

    // Tovra counts as installed when tovra.desktop is found in the XDG applications folders.
    static bool isInstalled();

    // Asks once per installation, in a modal dialog, whether to open Tovra at login. Only the
    // shortcut's label is used. Blocks until answered.
    static void offerOnFirstRun(const Shortcut& shortcut);

    // Shows the offer; answers true for the first button ("Open at Login"). Tests swap it
    // (nullptr puts the message box back).
    using Prompt = std::function<bool(const QString& message, const QString& informativeText)>;
    static void setPrompt(Prompt prompt);

    static constexpr const char* didOfferKey = "didOfferLaunchAtLogin";
};
