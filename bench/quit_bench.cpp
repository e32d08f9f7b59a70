// How long the real program takes to end on SIGTERM: hidden and idle over 100,000 items, and right
// after the Library has come up over 200 texts of 700 KB, when its readers are busiest. Needs an X
// server with a window manager and a tray host (scripts/bench provides them).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <spawn.h>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "bench_items.h"
#include "bench_support.h"
#include "x11_windows.h"

// Last: Xlib defines macros (None, Bool, Status) that Qt's headers also use.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace Qt::StringLiterals;

extern char** environ;

namespace {

using bench::ignoreErrors;
using bench::windowName;

using Steady = std::chrono::steady_clock;

constexpr int kRounds = 3;

// Whether a viewable window named `name`, between `minSide` and `maxSide` on each side, is
// anywhere under `w`: the tray icon (small, inside the tray host) or the Library (large), both
// called "Tovra".
bool shownUnder(Display* dpy, Window w, const QString& name, int minSide, int maxSide, int depth)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, w, &a) || a.map_state != IsViewable)
        return false;
    if (a.width >= minSide && a.height >= minSide && a.width <= maxSide && a.height <= maxSide
        && windowName(dpy, w) == name)
        return true;
    Window root = None, parent = None, *children = nullptr;
    unsigned int n = 0;
    if (depth == 0 || !XQueryTree(dpy, w, &root, &parent, &children, &n))
        return false;
    bool found = false;
    for (unsigned int i = 0; i < n && !found; ++i)
        found = shownUnder(dpy, children[i], name, minSide, maxSide, depth - 1);
    if (children)
        XFree(children);
    return found;
}

bool shown(Display* dpy, const QString& name, int minSide, int maxSide)
{
    return shownUnder(dpy, DefaultRootWindow(dpy), name, minSide, maxSide, 5);
}

pid_t launch(const QString& binary, const QStringList& arguments, const QString& log)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray logPath = QFile::encodeName(log);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<QByteArray> args{QFile::encodeName(binary)};
    for (const QString& argument : arguments)
        args.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Milliseconds from SIGTERM to the process's end; a program still there after 10 s is killed and
// counted as such.
double quitMs(pid_t pid)
{
    const auto sent = Steady::now();
    ::kill(pid, SIGTERM);
    while (bench::msSince(sent) < 10000) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return bench::msSince(sent);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    std::fprintf(stderr, "bench_quit: tovra did not end on SIGTERM within 10 s; killed\n");
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return bench::msSince(sent);
}

bool waitUntil(double timeoutMs, const std::function<bool()>& done)
{
    const auto start = Steady::now();
    while (bench::msSince(start) < timeoutMs) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// One start, then SIGTERM `settleMs` after `ready` holds; the quit's time in milliseconds, or a
// negative number when the program never got ready.
double startAndQuit(Display* dpy, const QString& binary, const QStringList& arguments, const QString& log,
                    const std::function<bool()>& ready, int settleMs)
{
    const pid_t pid = launch(binary, arguments, log);
    if (pid < 0)
        return -1;
    if (!waitUntil(20000, ready)) {
        std::fprintf(stderr, "bench_quit: tovra never got ready; log: %s\n", qPrintable(log));
        quitMs(pid);
        return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    XSync(dpy, False);
    return quitMs(pid);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // "--generate <folder>" only writes the big-text store, for looking at a quit by hand.
    if (const QStringList args = app.arguments(); args.size() == 3 && args[1] == QLatin1String("--generate")) {
        bench::generateStore(args[2], bench::bigTextShape());
        return 0;
    }
    const QString binary = QStringLiteral(TOVRA_BINARY);
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "bench_quit: no X display (run it through scripts/bench)\n");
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
    const QString log = root + u"/tovra.log"_s;
    const auto trayDocked = [dpy] { return shown(dpy, u"Tovra"_s, 1, 64); };
    const auto libraryShown = [dpy] { return shown(dpy, u"Tovra"_s, 200, 100000); };
    int failures = 0;
    const auto worst = [&failures](const std::vector<double>& times) {
        if (std::any_of(times.begin(), times.end(), [](double t) { return t < 0; }))
            ++failures;
        return times.empty() ? 0.0 : *std::max_element(times.begin(), times.end());
    };

    // Hidden and idle over an everyday store of 100,000 items.
    bench::StoreShape everyday;
    everyday.files = 100;
    everyday.fileBytes = 8 * 1024;
    bench::generateStore(dataHome + u"/Tovra"_s, everyday);
    std::vector<double> idle;
    for (int i = 0; i < kRounds; ++i)
        idle.push_back(startAndQuit(dpy, binary, {}, log, trayDocked, 2000));
    std::fprintf(stderr, "quit idle 100k: %.0f, %.0f, %.0f ms\n", idle[0], idle[1], idle[2]);
    bench::report(u"quit after SIGTERM idle"_s, worst(idle), u"ms"_s, 500);

    // A second after the Library came up over the big texts, as a session ending might catch it.
    QDir(dataHome + u"/Tovra"_s).removeRecursively();
    bench::generateStore(dataHome + u"/Tovra"_s, bench::bigTextShape());
    std::vector<double> busy;
    for (int i = 0; i < kRounds; ++i)
        busy.push_back(startAndQuit(dpy, binary, {u"--show-library"_s}, log, libraryShown, 1000));
    std::fprintf(stderr, "quit after the Library with big texts: %.0f, %.0f, %.0f ms\n", busy[0], busy[1], busy[2]);
    bench::report(u"quit after SIGTERM right after showing the Library big texts"_s, worst(busy), u"ms"_s, 1000);

    QFile logFile(log);
    if (logFile.open(QIODevice::ReadOnly) && logFile.size() > 0)
        std::fprintf(stderr, "tovra log:\n%s", logFile.readAll().constData());
    XCloseDisplay(dpy);
    return failures == 0 ? 0 : 1;
}
