#pragma once

// What the benches that drive the real program ask the X server about its windows.

#include <QString>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace bench {

inline QString windowName(Display* dpy, Window w)
{
    static const Atom netWmName = XInternAtom(dpy, "_NET_WM_NAME", False);
    static const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    QString name;
    if (XGetWindowProperty(dpy, w, netWmName, 0, 256, False, utf8, &type, &format, &count, &after, &data) == Success
        && data) {
        name = QString::fromUtf8(reinterpret_cast<const char*>(data), int(count));
        XFree(data);
        return name;
    }
    char* plain = nullptr;
    if (XFetchName(dpy, w, &plain) && plain) {
        name = QString::fromLocal8Bit(plain);
        XFree(plain);
    }
    return name;
}

inline int ignoreErrors(Display*, XErrorEvent*)
{
    // Windows come and go while we look at them.
    return 0;
}

} // namespace bench
