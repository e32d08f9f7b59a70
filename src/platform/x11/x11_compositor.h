#pragma once

#include <memory>

#include <QAbstractNativeEventFilter>

#include "platform/compositor.h"

namespace X11 {

// True when a compositing manager owns _NET_WM_CM_S<screen>; false without an X11 display.
// Asks the server each time.
bool compositorRunning();

// Follows the owner of _NET_WM_CM_S<screen>, so windows can switch between the blended and
// the opaque look when a compositing manager starts or stops after them.
class X11Compositor final : public Compositor, private QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    // Null without an X11 display.
    static std::unique_ptr<X11Compositor> create();
    ~X11Compositor() override;

    // Without XFixes no change is announced: the server is asked each time instead.
    bool isRunning() const override { return m_notifyEvent ? m_running : compositorRunning(); }

private:
    X11Compositor(quint32 root, quint32 selection, quint8 notifyEvent);
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    quint32 m_root;
    quint32 m_selection;
    quint8 m_notifyEvent; // 0 without XFixes
    bool m_running = false;
};

} // namespace X11
