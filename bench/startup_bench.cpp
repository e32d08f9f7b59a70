// Start-up and hot-key latency of the real program over a store of 100,000 items.
// Needs an X server with a window manager and a tray host (scripts/bench provides them).
// Hot keys are pressed through XTest while a window of ours holds the focus: a press that
// reaches that window was not grabbed yet, so the first press it misses is the first one
// Tovra answered.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <spawn.h>
#include <map>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "bench_items.h"
#include "bench_support.h"
#include "x11_windows.h"
#include "library/store.h"

// Last: Xlib defines macros (None, Bool, Status) that Qt's headers also use.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace Qt::StringLiterals;

extern char** environ;

namespace {

using bench::ignoreErrors;
using bench::windowName;

using Steady = std::chrono::steady_clock;

constexpr int kItems = 100000;
constexpr int kFiles = 1000;
constexpr int kPresses = 15;

using bench::msSince;


void generateStore(const QString& folder)
{
    bench::StoreShape shape;
    shape.items = kItems;
    shape.files = kFiles;
    shape.fileBytes = 8 * 1024;
    shape.minLength = 170;
    shape.maxLength = 230;
    shape.pinEvery = 5000;
    shape.seed = 7;
    bench::generateStore(folder, shape);
}

// Times each of the program's threads went to sleep so far: each follows one wake-up.
std::map<QString, long long> sleepsSoFar(pid_t pid)
{
    std::map<QString, long long> sleeps;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks + u'/' + task + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:"))
                sleeps[task] = line.mid(24).trimmed().toLongLong();
        }
    }
    return sleeps;
}

// Wake-ups between two counts, thread by thread: a thread that exits in between (an idle pool
// thread retiring) must not subtract its whole past from the figure.
long long wakeupsBetween(const std::map<QString, long long>& before, const std::map<QString, long long>& after)
{
    long long total = 0;
    for (const auto& [task, sleeps] : after) {
        const auto earlier = before.find(task);
        total += sleeps - (earlier == before.end() ? 0 : earlier->second);
    }
    return total;
}

// Follows Tovra's top-level windows: the popup by its title, the tray icon as the small
// "Tovra" window that a tray host has taken in.
class WindowWatch final
{
public:
    explicit WindowWatch(Display* dpy) : m_dpy(dpy)
    {
        XSelectInput(m_dpy, DefaultRootWindow(m_dpy), SubstructureNotifyMask);
    }

    std::optional<Steady::time_point> trayDocked;
    Window popup = None;
    Window library = None; // the Library window, once seen

    // Handles what has arrived; `keyTo` counts presses of `keycode` that reached that window.
    void pump(Window keyTo = None, KeyCode keycode = 0, int* keysSeen = nullptr)
    {
        while (XPending(m_dpy)) {
            XEvent e;
            XNextEvent(m_dpy, &e);
            switch (e.type) {
            case CreateNotify: follow(e.xcreatewindow.window); break;
            case MapNotify: inspect(e.xmap.window); break;
            case UnmapNotify:
                if (e.xunmap.window == popup)
                    m_popupMapped = false;
                break;
            case ReparentNotify: inspect(e.xreparent.window); break;
            case PropertyNotify: inspect(e.xproperty.window); break;
            case KeyPress:
                if (keysSeen && e.xkey.window == keyTo && e.xkey.keycode == keycode)
                    ++*keysSeen;
                break;
            default: break;
            }
        }
    }

    bool libraryViewable()
    {
        XWindowAttributes a;
        return library != None && XGetWindowAttributes(m_dpy, library, &a) && a.map_state == IsViewable;
    }

    bool popupViewable()
    {
        if (popup == None || !m_popupMapped)
            return false;
        XWindowAttributes a;
        return XGetWindowAttributes(m_dpy, popup, &a) && a.map_state == IsViewable;
    }

private:
    void follow(Window w)
    {
        if (!m_followed.insert(w).second)
            return;
        XSelectInput(m_dpy, w, StructureNotifyMask | PropertyChangeMask);
        inspect(w); // it may have been named or mapped before we listened
    }

    void inspect(Window w)
    {
        if (!m_followed.count(w))
            return;
        XWindowAttributes a;
        if (!XGetWindowAttributes(m_dpy, w, &a))
            return;
        const QString name = windowName(m_dpy, w);
        if (name == QLatin1String("Tovra Popup")) {
            popup = w;
            m_popupMapped = a.map_state != IsUnmapped;
        } else if (name == QLatin1String("Tovra") && a.width > 64 && a.height > 64) {
            library = w;
        } else if (name == QLatin1String("Tovra") && !trayDocked && a.map_state == IsViewable && a.width <= 64
                   && a.height <= 64) {
            Window root = None, parent = None, *children = nullptr;
            unsigned int n = 0;
            if (XQueryTree(m_dpy, w, &root, &parent, &children, &n)) {
                if (children)
                    XFree(children);
                if (parent != root)
                    trayDocked = Steady::now();
            }
        }
    }

    Display* m_dpy;
    std::set<Window> m_followed;
    bool m_popupMapped = false;
};

class HotKeyPresser final
{
public:
    explicit HotKeyPresser(Display* dpy)
        : space(XKeysymToKeycode(dpy, XK_space)), m_dpy(dpy), m_control(XKeysymToKeycode(dpy, XK_Control_L)),
          m_alt(XKeysymToKeycode(dpy, XK_Alt_L))
    {
    }

    const KeyCode space;

    // Ctrl+Alt+Space, down and up.
    void press()
    {
        XTestFakeKeyEvent(m_dpy, m_control, True, CurrentTime);
        XTestFakeKeyEvent(m_dpy, m_alt, True, CurrentTime);
        XTestFakeKeyEvent(m_dpy, space, True, CurrentTime);
        XTestFakeKeyEvent(m_dpy, space, False, CurrentTime);
        XTestFakeKeyEvent(m_dpy, m_alt, False, CurrentTime);
        XTestFakeKeyEvent(m_dpy, m_control, False, CurrentTime);
        XFlush(m_dpy);
    }

private:
    Display* m_dpy;
    KeyCode m_control;
    KeyCode m_alt;
};

bool waitFor(WindowWatch& watch, double timeoutMs, const std::function<bool()>& done)
{
    const auto start = Steady::now();
    for (;;) {
        watch.pump();
        if (done())
            return true;
        if (msSince(start) > timeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

pid_t launch(const QString& binary, const QString& log)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray logPath = QFile::encodeName(log);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const QByteArray path = QFile::encodeName(binary);
    char* argv[] = {const_cast<char*>(path.constData()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, path.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

void stop(pid_t pid)
{
    // A program that does not end on SIGTERM must not leave the bench waiting.
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::fprintf(stderr, "tovra did not end on SIGTERM within 5 s; killed\n");
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

struct Started
{
    pid_t pid = -1;
    double grabbedMs = 0; // the first press Tovra took
    double shownMs = 0;   // that press's popup on screen
    double dockedMs = 0;  // the tray icon in its host (0: never)
};

// Launches Tovra and presses the hot key every 2 ms until a press no longer reaches `probe`.
std::optional<Started> startAndSummon(Display* dpy, WindowWatch& watch, HotKeyPresser& keys, Window probe,
                                      const QString& binary, const QString& log)
{
    const auto launched = Steady::now();
    Started result;
    result.pid = launch(binary, log);
    if (result.pid < 0) {
        std::fprintf(stderr, "bench_startup: cannot start %s\n", qPrintable(binary));
        return std::nullopt;
    }
    std::optional<Steady::time_point> grabbed;
    while (!grabbed && msSince(launched) < 20000) {
        int seen = 0;
        keys.press();
        XSync(dpy, False);
        const auto pressed = Steady::now();
        watch.pump(probe, keys.space, &seen);
        if (seen == 0) {
            grabbed = pressed;
            break;
        }
        if (::waitpid(result.pid, nullptr, WNOHANG) == result.pid) {
            std::fprintf(stderr, "bench_startup: tovra ended during start-up; log: %s\n", qPrintable(log));
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const bool shown = grabbed && waitFor(watch, 10000, [&] { return watch.popupViewable(); });
    const auto popupShown = Steady::now();
    waitFor(watch, 10000, [&] { return watch.trayDocked.has_value(); });
    if (!shown) {
        std::fprintf(stderr, "bench_startup: the hot key never showed the popup; log: %s\n", qPrintable(log));
        stop(result.pid);
        return std::nullopt;
    }
    result.grabbedMs = msSince(launched, *grabbed);
    result.shownMs = msSince(launched, popupShown);
    if (watch.trayDocked)
        result.dockedMs = msSince(launched, *watch.trayDocked);
    else
        std::fprintf(stderr, "tray icon never docked (is a tray host running?)\n");
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // "--generate <folder>" only writes the store, for looking at a start-up by hand.
    if (const QStringList args = app.arguments(); args.size() == 3 && args[1] == QLatin1String("--generate")) {
        generateStore(args[2]);
        return 0;
    }
    const QString binary = QStringLiteral(TOVRA_BINARY);
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "bench_startup: no X display (run it through scripts/bench)\n");
        return 1;
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(dpy, &eventBase, &errorBase, &major, &minor)) {
        std::fprintf(stderr, "bench_startup: the X server has no XTest\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);

    // A home of its own: fresh XDG folders, a config that skips the first-run offer.
    QTemporaryDir temp;
    const QString root = temp.path();
    const QString dataHome = root + u"/data"_s, configHome = root + u"/config"_s, runtime = root + u"/runtime"_s;
    for (const QString& dir : QStringList{root + u"/home"_s, dataHome, configHome + u"/Tovra"_s, root + u"/cache"_s, runtime})
        QDir().mkpath(dir);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", QFile::encodeName(root + u"/home"_s));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + u"/cache"_s));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qputenv("QT_QPA_PLATFORM", "xcb");
    {
        QFile conf(configHome + u"/Tovra/Tovra.conf"_s);
        if (!conf.open(QIODevice::WriteOnly) || conf.write("[General]\ndidOfferLaunchAtLogin=true\n") < 0)
            qFatal("cannot write the config");
    }

    // Our own focused window tells an ungrabbed press from one Tovra took.
    XSetWindowAttributes wa {};
    wa.override_redirect = True;
    wa.event_mask = KeyPressMask;
    const Window probe = XCreateWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWOverrideRedirect | CWEventMask, &wa);
    XMapRaised(dpy, probe);
    XSync(dpy, False);
    XSetInputFocus(dpy, probe, RevertToPointerRoot, CurrentTime);
    XSync(dpy, False);

    HotKeyPresser keys(dpy);

    std::unique_ptr<WindowWatch> watch;
    const auto start = [&](const QString& log) -> std::optional<Started> {
        XSetInputFocus(dpy, probe, RevertToPointerRoot, CurrentTime);
        XSync(dpy, False);
        watch = std::make_unique<WindowWatch>(dpy);
        XSync(dpy, False);
        return startAndSummon(dpy, *watch, keys, probe, binary, log);
    };

    // What start-up costs without items, to tell the library's share from the rest.
    if (const std::optional<Started> empty = start(root + u"/tovra-empty.log"_s)) {
        std::fprintf(stderr, "empty store: hot key grabbed after %.0f ms, popup shown after %.0f ms, tray icon docked "
                             "after %.0f ms\n",
                     empty->grabbedMs, empty->shownMs, empty->dockedMs);
        keys.press();
        waitFor(*watch, 3000, [&] { return !watch->popupViewable(); });
        stop(empty->pid);
        QDir(dataHome + u"/Tovra"_s).removeRecursively();
    }

    const auto genStart = Steady::now();
    generateStore(dataHome + u"/Tovra"_s);
    std::fprintf(stderr, "generated %d items in %.0f ms\n", kItems, msSince(genStart));

    const QString log = root + u"/tovra.log"_s;
    const std::optional<Started> started = start(log);
    if (!started)
        return 1;
    const pid_t pid = started->pid;
    std::fprintf(stderr, "100k items: hot key grabbed after %.0f ms, popup shown after %.0f ms, tray icon docked after "
                         "%.0f ms\n",
                 started->grabbedMs, started->shownMs, started->dockedMs);
    bench::report(QStringLiteral("startup to hot key ready 100k"), std::max(started->shownMs, started->dockedMs),
                  QStringLiteral("ms"), 250);

    // (b) Hide, let the re-open guard pass, press, wait for the popup.
    std::vector<double> times;
    for (int i = 0; i < kPresses; ++i) {
        keys.press();
        if (!waitFor(*watch, 3000, [&] { return !watch->popupViewable(); })) {
            std::fprintf(stderr, "bench_startup: the hot key did not hide the popup\n");
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        watch->pump();
        const auto pressed = Steady::now();
        keys.press();
        if (!waitFor(*watch, 3000, [&] { return watch->popupViewable(); })) {
            std::fprintf(stderr, "bench_startup: the hot key did not show the popup\n");
            break;
        }
        times.push_back(msSince(pressed));
    }
    keys.press();
    waitFor(*watch, 3000, [&] { return !watch->popupViewable(); });
    if (times.empty()) {
        stop(pid);
        return 1;
    }
    std::fprintf(stderr, "hot key to popup: min %.1f ms, max %.1f ms over %zu presses\n",
                 *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()),
                 times.size());
    bench::report(QStringLiteral("hot key to popup shown"), bench::median(times), QStringLiteral("ms"), 50);

    // Hidden, with nothing happening: every wake-up now is the program's own. Threads that exit
    // meanwhile leave out only their last few wake-ups.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    watch->pump();
    constexpr int kIdleSeconds = 30;
    const std::map<QString, long long> before = sleepsSoFar(pid);
    std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
    const long long wakeups = wakeupsBetween(before, sleepsSoFar(pid));
    bench::report(QStringLiteral("idle wakeups hidden"), double(wakeups) * 60 / kIdleSeconds, QStringLiteral("/min"),
                  6);

    // The same once the Library window has been shown and closed as well (the popup has been
    // shown above): whatever the windows started must rest with them.
    if (QProcess::execute(binary, {QStringLiteral("--show-library")}) == 0
        && waitFor(*watch, 10000, [&] { return watch->libraryViewable(); })) {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        XEvent close{};
        close.xclient.type = ClientMessage;
        close.xclient.window = watch->library;
        close.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
        close.xclient.format = 32;
        close.xclient.data.l[0] = long(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
        close.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy, watch->library, False, NoEventMask, &close);
        XFlush(dpy);
        if (!waitFor(*watch, 5000, [&] { return !watch->libraryViewable(); }))
            std::fprintf(stderr, "bench_startup: the Library window did not close\n");
        std::this_thread::sleep_for(std::chrono::seconds(2));
        watch->pump();
        const std::map<QString, long long> shownBefore = sleepsSoFar(pid);
        std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
        const long long shownWakeups = wakeupsBetween(shownBefore, sleepsSoFar(pid));
        bench::report(QStringLiteral("idle wakeups hidden after the windows have been shown"),
                      double(shownWakeups) * 60 / kIdleSeconds, QStringLiteral("/min"), 6);
    } else {
        std::fprintf(stderr, "bench_startup: --show-library showed no Library window\n");
    }
    stop(pid);

    QFile logFile(log);
    if (logFile.open(QIODevice::ReadOnly) && logFile.size() > 0)
        std::fprintf(stderr, "tovra log:\n%s", logFile.readAll().constData());

    // Few items, each of 700 KB.
    QDir(dataHome + u"/Tovra"_s).removeRecursively();
    bench::generateStore(dataHome + u"/Tovra"_s, bench::bigTextShape());
    const std::optional<Started> big = start(root + u"/tovra-big.log"_s);
    if (!big)
        return 1;
    std::fprintf(stderr, "big texts: hot key grabbed after %.0f ms, popup shown after %.0f ms, tray icon docked after "
                         "%.0f ms\n",
                 big->grabbedMs, big->shownMs, big->dockedMs);
    bench::report(QStringLiteral("big texts startup to hot key ready"), std::max(big->shownMs, big->dockedMs),
                  QStringLiteral("ms"), 1500);
    keys.press();
    waitFor(*watch, 3000, [&] { return !watch->popupViewable(); });
    stop(big->pid);
    XCloseDisplay(dpy);
    return 0;
}
