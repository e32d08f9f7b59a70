#pragma once

#include <QObject>

// Whether a compositing manager blends our windows with what lies below them; without one
// (no X11 display, a window manager that does not composite) translucency cannot be relied upon.
class Compositor : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool isRunning() const = 0;

    // The one the app installed at start-up (X11, before any window), otherwise one that never
    // runs; tests may swap in a fake (nullptr: none again). Follow runningChanged() of the one
    // current when a window is made.
    static Compositor& current();
    static void setCurrent(Compositor* compositor);

Q_SIGNALS:
    // A compositing manager started or stopped after us.
    void runningChanged(bool running);
};
