#include "settings/model/hot_key.h"

#include "platform/global_shortcuts.h"
#include "platform/log.h"

int HotKey::s_nextID = 1;

HotKey::HotKey(const Shortcut& shortcut, std::function<void()> action)
    : m_action(std::move(action))
    , m_id(s_nextID++)
{
    GlobalShortcuts& shortcuts = GlobalShortcuts::current();
    const auto combination = shortcut.combination();
    m_isRegistered = combination && shortcuts.grab(m_id, *combination);
    if (!m_isRegistered) {
        // The reason says who holds it (another program, Tovra's other shortcut, no such key);
        // only without one is another program the guess.
        const QString why = combination ? shortcuts.errorString() : QStringLiteral("no such key on this keyboard");
        tovraLog(QStringLiteral("Tovra: ") + shortcut.label + QStringLiteral(" is unavailable")
                 + (why.isEmpty() ? QStringLiteral("; another app may own it") : QStringLiteral(" (") + why + u')'));
        return;
    }
    m_connection = QObject::connect(&shortcuts, &GlobalShortcuts::activated, &shortcuts, [this](int id) {
        if (id != m_id)
            return;
        // The action may drop this HotKey (its owner re-registers); keep the callable alive.
        const std::function<void()> action = m_action;
        action();
    });
}

HotKey::~HotKey()
{
    unregister();
}

void HotKey::unregister()
{
    if (m_isRegistered)
        GlobalShortcuts::current().release(m_id);
    QObject::disconnect(m_connection);
    m_connection = {};
    m_isRegistered = false;
}
