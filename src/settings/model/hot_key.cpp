#include "settings/model/hot_key.h"

#include "platform/hot_key_center.h"
#include "platform/log.h"

std::uint32_t HotKey::s_nextID = 1;

HotKey::HotKey(const Shortcut& shortcut, std::function<void()> action)
    : m_action(std::move(action))
    , m_id(s_nextID++)
{
    HotKeyCenter& center = HotKeyCenter::current();
    std::uint64_t handlerRef = 0;
    const int handlerStatus = center.installHandler([this](std::uint32_t id) { return handle(id); }, &handlerRef);
    if (handlerStatus != HotKeyCenter::noErr) {
        tovraLog(QStringLiteral("Tovra: could not install hot key handler (") + QString::number(handlerStatus)
                 + QStringLiteral(")"));
        return;
    }
    m_handlerRef = handlerRef;

    std::uint64_t hotKeyRef = 0;
    const int status = center.registerHotKey(shortcut.keyCode, shortcut.carbonModifiers, m_id, &hotKeyRef);
    m_isRegistered = status == HotKeyCenter::noErr;
    if (m_isRegistered) {
        m_hotKeyRef = hotKeyRef;
        return;
    }
    tovraLog(QStringLiteral("Tovra: ") + shortcut.label + QStringLiteral(" is unavailable (") + QString::number(status)
             + QStringLiteral("); another app may own it"));
}

HotKey::~HotKey()
{
    unregister();
}

void HotKey::unregister()
{
    HotKeyCenter& center = HotKeyCenter::current();
    if (m_hotKeyRef)
        center.unregisterHotKey(*m_hotKeyRef);
    if (m_handlerRef)
        center.removeHandler(*m_handlerRef);
    m_isRegistered = false;
    m_hotKeyRef.reset();
    m_handlerRef.reset();
}

bool HotKey::handle(std::uint32_t pressedID)
{
    if (pressedID != m_id)
        return false;
    // The action may drop this HotKey (its owner re-registers); keep the callable alive.
    const std::function<void()> action = m_action;
    action();
    return true;
}
