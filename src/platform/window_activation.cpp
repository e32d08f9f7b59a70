/*
 * Works out the user action behind a window request. effectiveTime takes the explicit time or
 * parses it from a startup id. UserActionScope keeps one global current action that each scope
 * sets and restores on destruction, so nested scopes unwind in order.
 */
#include "platform/window_activation.h"

#include <QRegularExpression>

quint32 UserActivation::effectiveTime() const
{
    if (time != 0)
        return time;
    // Startup notification ids end in "_TIME" and the launch's X server time.
    static const QRegularExpression launchTime(QStringLiteral("_TIME([0-9]+)$"));
    const QRegularExpressionMatch match = launchTime.match(startupId);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const qulonglong value = match.captured(1).toULongLong(&ok);
    // A number beyond 32 bits yields 0; for example "x_TIME4294967296" parses to 2^32, which
    // exceeds 0xffffffff.
    return ok && value <= 0xffffffffULL ? quint32(value) : 0;
}

QString UserActivation::launchTokenFromEnvironment()
{
    const QString startupId = qEnvironmentVariable("DESKTOP_STARTUP_ID");
    // DESKTOP_STARTUP_ID wins; XDG_ACTIVATION_TOKEN is read only when the former is empty or
    // unset.
    return startupId.isEmpty() ? qEnvironmentVariable("XDG_ACTIVATION_TOKEN") : startupId;
}

namespace {
// Main thread only, as are the windows it is for.
UserActivation g_currentAction;

class NoWindowActivator final : public WindowActivator
{
public:
    void activate(QWindow*, const UserActivation&) override {}
};

WindowActivator* g_activator = nullptr;

} // namespace

UserActivation UserActivation::orCurrentAction() const
{
    return isEmpty() ? UserActionScope::current() : *this;
}

UserActionScope::UserActionScope(const UserActivation& activation)
    : m_outer(g_currentAction)
{
    g_currentAction = activation;
}

UserActionScope::~UserActionScope()
{
    g_currentAction = m_outer;
}

UserActivation UserActionScope::current()
{
    return g_currentAction;
}

WindowActivator& WindowActivator::current()
{
    static NoWindowActivator none;
    return g_activator ? *g_activator : none;
}

void WindowActivator::setCurrent(WindowActivator* activator) { g_activator = activator; }
