#pragma once

#include <functional>

#include <QMetaObject>

#include "settings/model/shortcut.h"

// One global shortcut with its own action. Created grabbed or failed (see isRegistered() and
// the "Tovra: …" log line); never grabbed again: make a new one.
class HotKey final
{
public:
    HotKey(const Shortcut& shortcut, std::function<void()> action);
    ~HotKey(); // releases the grab too, so a dropped HotKey never leaves a dead key behind
    HotKey(const HotKey&) = delete;
    HotKey& operator=(const HotKey&) = delete;

    bool isRegistered() const { return m_isRegistered; }
    int id() const { return m_id; }

    // Releases the shortcut and stops listening; calling it again does nothing.
    void unregister();

private:
    std::function<void()> m_action;
    QMetaObject::Connection m_connection;
    int m_id;
    bool m_isRegistered = false;

    static int s_nextID;
};
