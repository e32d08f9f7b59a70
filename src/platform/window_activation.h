#pragma once

#include <QString>

class QWindow;

// The user action behind raising one of our windows. Window managers that prevent focus
// stealing give the focus to a request that carries it and refuse one that does not.
struct UserActivation
{
    // X server time of the key press or click that asked for the window; 0 when unknown.
    quint32 time = 0;
    // The launcher's token of a later launch (DESKTOP_STARTUP_ID, or XDG_ACTIVATION_TOKEN);
    // empty when none.
    QString startupId;

    bool isEmpty() const { return time == 0 && startupId.isEmpty(); }
    // The time to ask with: `time`, else the one a startup id carries after "_TIME"; 0 when
    // neither is known.
    quint32 effectiveTime() const;
    // What a launcher left for this process; read it before the QApplication exists, which
    // takes the startup id out of the environment.
    static QString launchTokenFromEnvironment();
    // This one, or when it is empty the user action being answered right now (UserActionScope).
    UserActivation orCurrentAction() const;
};

// Marks the user action being answered while it lives (a click on the tray icon, a choice in its
// menu): windows shown meanwhile without an action of their own are taken to answer it.
class UserActionScope final
{
public:
    explicit UserActionScope(const UserActivation& activation);
    ~UserActionScope();
    UserActionScope(const UserActionScope&) = delete;
    UserActionScope& operator=(const UserActionScope&) = delete;

    // Empty outside any scope.
    static UserActivation current();

private:
    UserActivation m_outer;
};

// Tells the window manager which user action asked for a window that has just been shown,
// raised and activated the usual way.
class WindowActivator
{
public:
    virtual ~WindowActivator() = default;
    virtual void activate(QWindow* window, const UserActivation& activation) = 0;

    // The one the app installed at start-up (X11 where Qt runs on xcb), otherwise one that does
    // nothing; tests may swap in a fake (nullptr: none again).
    static WindowActivator& current();
    static void setCurrent(WindowActivator* activator);
};
