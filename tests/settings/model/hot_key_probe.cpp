// Registers Tovra's hot keys in a real X session and reports on stdout, for the end-to-end script.
//   hot_key_probe             both default hot keys; stdin: unregister, register, quit
//   hot_key_probe --grab-only only ⌃⌥Space, as another program that owns it
//   hot_key_probe --duplicate ⌃⌥Space twice in one process
// Prints "<name> registered=<0|1>", "fired <name>", and on quit "raw presses <n>" (every
// key press seen, auto-repeats included).

#include <cstdio>
#include <memory>

#include <unistd.h>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include "platform/global_shortcuts.h"
#include "platform/x11/x11_backend.h"
#include "settings/model/hot_key.h"

namespace {

void say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

class PressCounter final : public QAbstractNativeEventFilter
{
public:
    int presses = 0;
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type == "xcb_generic_event_t"
            && (static_cast<xcb_generic_event_t*>(message)->response_type & 0x7f) == XCB_KEY_PRESS)
            ++presses;
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // The real X grabs, as the app installs them.
    X11::installBackend();
    const QStringList args = app.arguments();
    const bool grabOnly = args.contains(QStringLiteral("--grab-only"));
    const bool duplicate = args.contains(QStringLiteral("--duplicate"));

    GlobalShortcuts::current(); // its filter first, so the counter (installed later) runs before it
    PressCounter counter;
    app.installNativeEventFilter(&counter);

    std::unique_ptr<HotKey> popup;
    std::unique_ptr<HotKey> quickNote;
    auto registerAll = [&] {
        popup = std::make_unique<HotKey>(Shortcut::popupDefault(), [] { say(QStringLiteral("fired popup")); });
        say(QStringLiteral("popup registered=%1").arg(popup->isRegistered()));
        if (grabOnly)
            return;
        const Shortcut second = duplicate ? Shortcut::popupDefault() : Shortcut::quickNoteDefault();
        quickNote = std::make_unique<HotKey>(second, [] { say(QStringLiteral("fired quicknote")); });
        say(QStringLiteral("quicknote registered=%1").arg(quickNote->isRegistered()));
    };
    registerAll();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &input, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer - 1);
        if (n <= 0) {
            input.setEnabled(false);
            app.quit();
            return;
        }
        for (const QByteArray& command : QByteArray(buffer, n).split('\n')) {
            if (command == "unregister") {
                popup->unregister();
                if (quickNote)
                    quickNote->unregister();
                say(QStringLiteral("unregistered"));
            } else if (command == "register") {
                popup.reset();
                quickNote.reset();
                registerAll();
            } else if (command == "quit") {
                app.quit();
            }
        }
    });
    const int status = app.exec();
    say(QStringLiteral("raw presses %1").arg(counter.presses));
    return status;
}
