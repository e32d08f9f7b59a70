#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QIcon>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include "app/about_box.h"
#include "app/app_delegate.h"
#include "library/library.h"
#include "platform/background.h"
#include "platform/log.h"
#include "platform/single_instance.h"
#include "platform/store_lock.h"
#include "platform/unix_signals.h"
#include "platform/window_activation.h"
#include "platform/x11/copy_drops.h"
#include "platform/x11/x11_backend.h"
#include "ui/dark_look.h"

namespace {

// How long a quit waits for background work that does not look at Background::stopping().
constexpr int kBackgroundGraceMs = 200;

void nameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Tovra"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TOVRA_VERSION));
    QCoreApplication::setOrganizationName(QStringLiteral("Tovra"));
}

void describeOptions(QCommandLineParser& parser)
{
    parser.setApplicationDescription(tovraDescription());
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({QStringLiteral("show-popup"),
                      QStringLiteral("Show the popup; when Tovra already runs, show or hide its popup only.")});
    parser.addOption({QStringLiteral("show-library"), QStringLiteral("Open the Library window.")});
}

// --help and --version are answered without a display and without asking a running Tovra.
bool asksForUsage(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        for (const char* option : {"-h", "-?", "--help", "--help-all", "-v", "--version"})
            if (std::strcmp(argv[i], option) == 0)
                return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (asksForUsage(argc, argv)) {
        QCoreApplication core(argc, argv);
        nameApplication();
        QCommandLineParser parser;
        describeOptions(parser);
        parser.process(core); // prints and exits
        return 0;
    }

    // Before the application object, which takes the startup id out of the environment.
    const QString activationToken = UserActivation::launchTokenFromEnvironment();

    // The store's lock comes first: holding it, this process alone opens the store, and reading
    // it (most of a start with many items) goes on while the application sets itself up.
    const QString storeFolder = Library::defaultStoreFolder();
    StoreLock lock;
    const StoreLock::Result locked = lock.acquire(storeFolder + QStringLiteral("/Tovra.lock"));
    std::unique_ptr<Library::Opening> opening;
    if (locked == StoreLock::Result::acquired)
        opening = std::make_unique<Library::Opening>(storeFolder);

    QApplication app(argc, argv);
    X11::installBackend();
    DarkLook::install();
    CopyDrops::install();
    nameApplication();
    QApplication::setDesktopFileName(QStringLiteral("tovra"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/tovra.svg")));
    // Tovra lives in the tray: closing the last window must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    installTovraMessageHandler();

    // Anything else is no instruction: said on stderr, then Tovra starts as without it.
    QCommandLineParser parser;
    describeOptions(parser);
    if (!parser.parse(QCoreApplication::arguments()))
        std::fprintf(stderr, "tovra: %s\n", qUtf8Printable(parser.errorText()));

    const QStringList arguments = QCoreApplication::arguments();

    // Only one process may ever write the store: a second launch hands over and leaves.
    SingleInstance instance;
    instance.setActivationToken(activationToken);
    if (instance.handOver(arguments))
        return 0;

    // The socket can miss the first process (another runtime folder, a path too long to listen
    // on, something else at its path); the lock beside the store never does.
    switch (locked) {
    case StoreLock::Result::acquired:
        break;
    case StoreLock::Result::unavailable:
        // Nobody can lock it, so nobody can write the store either (a read-only file system).
        tovraLog(QStringLiteral("Tovra: could not lock the library: ") + lock.error());
        break;
    case StoreLock::Result::heldElsewhere: {
        // The other process may still be starting up: give it a moment to listen.
        const QDeadlineTimer patience(3000);
        do {
            if (instance.handOver(arguments, 500))
                return 0;
            QThread::msleep(100);
        } while (!patience.hasExpired());
        tovraLog(QStringLiteral("Tovra: already running; the library in ") + storeFolder
                 + QStringLiteral(" is in use by another Tovra"));
        QMessageBox box;
        box.setIcon(QMessageBox::Information);
        box.setWindowTitle(QStringLiteral("Tovra is already running"));
        box.setText(QStringLiteral("Tovra is already running"));
        box.setInformativeText(QStringLiteral("Another Tovra is using the library in “") + storeFolder
                               + QStringLiteral("”. Open it from its tray icon or with its hot key."));
        box.exec();
        return 1;
    }
    }
    instance.listen();

    AppDelegate delegate;
    if (opening)
        delegate.setLibraryOpening(std::move(opening));
    instance.onLaunchedAgain = [&delegate](const QStringList& args, const QString& token) {
        delegate.applicationShouldHandleReopen(args, token);
    };
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, [&delegate] { delegate.applicationWillTerminate(); });
    // A signal ends the loop at once (no one may be there to answer a question); the pending
    // commit and the last save still run on the way out.
    UnixSignals::install([](int) { QCoreApplication::exit(0); });

    QTimer::singleShot(0, &delegate, [&delegate, arguments] { delegate.applicationDidFinishLaunching(arguments); });
    app.exec();
    // Everything acknowledged is saved by now (aboutToQuit); background work only delays the end.
    Background::stop(kBackgroundGraceMs);
    return 0;
}
