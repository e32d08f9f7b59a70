#pragma once

#include <QKeyCombination>
#include <QObject>
#include <QString>

// System-wide keyboard shortcuts. A key names a position on the keyboard as a US board labels
// it (Qt::Key_Z is the key right of the left Shift on every layout), the way stored shortcuts
// keep it; Qt::KeypadModifier picks the keypad's keys. Ids are the caller's.
class GlobalShortcuts : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // False when the combination cannot be had (another program holds it, it is one of ours
    // already, there is no such key, no session to grab in); errorString() then says why.
    virtual bool grab(int id, QKeyCombination combination) = 0;
    // Gives the id's combination back; nothing when the id holds none.
    virtual void release(int id) = 0;

    QString errorString() const { return m_errorString; }
    // X server time of the key press behind the latest activated(); 0 when unknown. A window
    // raised for it asks with this time, so window managers that prevent focus stealing let it
    // have the focus.
    quint32 lastEventTime() const { return m_lastEventTime; }

    // The shortcuts the app installed at start-up (X11 when Qt runs on xcb), otherwise one that
    // refuses; tests may swap in a fake (nullptr: none again).
    static GlobalShortcuts& current();
    static void setCurrent(GlobalShortcuts* shortcuts);

Q_SIGNALS:
    // Once per key-down of a grabbed combination; auto-repeat does not fire again.
    void activated(int id);

protected:
    void setErrorString(const QString& text) { m_errorString = text; }
    void setLastEventTime(quint32 time) { m_lastEventTime = time; }

private:
    QString m_errorString;
    quint32 m_lastEventTime = 0;
};
