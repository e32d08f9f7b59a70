#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

namespace X11 {

// True when a compositing manager owns _NET_WM_CM_S<screen>; false without an X11 display
// (offscreen, Wayland), where translucency cannot be relied upon. Asks the server each time.
bool compositorRunning();

// Follows the owner of _NET_WM_CM_S<screen>, so windows can switch between the blended and
// the opaque look when a compositing manager starts or stops after them.
class CompositorWatcher final : public QObject, private QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    // The application's watcher, made on first use; null without an X11 display.
    static CompositorWatcher* instance();
    ~CompositorWatcher() override;

    // Without XFixes no change is announced: the server is asked each time instead.
    bool isRunning() const { return m_notifyEvent ? m_running : compositorRunning(); }

Q_SIGNALS:
    void runningChanged(bool running);

private:
    CompositorWatcher(quint32 root, quint32 selection, quint8 notifyEvent);
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    quint32 m_root;
    quint32 m_selection;
    quint8 m_notifyEvent; // 0 without XFixes
    bool m_running = false;
};

} // namespace X11
