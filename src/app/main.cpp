#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include "app/app_delegate.h"
#include "library/library.h"
#include "platform/log.h"
#include "platform/single_instance.h"
#include "platform/store_lock.h"
#include "platform/unix_signals.h"
#include "ui/dark_look.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    DarkLook::install();
    QApplication::setApplicationName(QStringLiteral("Tovra"));
    QApplication::setOrganizationName(QStringLiteral("Tovra"));
    QApplication::setDesktopFileName(QStringLiteral("tovra"));
    // Tovra lives in the tray: closing the last window must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    installTovraMessageHandler();

    const QStringList arguments = QCoreApplication::arguments();

    // Only one process may ever write the store: a second launch hands over and leaves.
    SingleInstance instance;
    if (instance.handOver(arguments))
        return 0;

    // The socket can miss the first process (another runtime folder, a path too long to listen
    // on, something else at its path); the lock beside the store never does.
    const QString storeFolder = Library::defaultStoreFolder();
    StoreLock lock;
    switch (lock.acquire(storeFolder + QStringLiteral("/Tovra.lock"))) {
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
    instance.onLaunchedAgain = [&delegate](const QStringList& args) { delegate.applicationShouldHandleReopen(args); };
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, [&delegate] { delegate.applicationWillTerminate(); });
    // A signal ends the loop at once (no one may be there to answer a question); the pending
    // commit and the last save still run on the way out.
    UnixSignals::install([](int) { QCoreApplication::exit(0); });

    QTimer::singleShot(0, &delegate, [&delegate, arguments] { delegate.applicationDidFinishLaunching(arguments); });
    app.exec();
    return 0;
}
