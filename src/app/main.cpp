#include <QApplication>
#include <QTimer>

#include "app/app_delegate.h"
#include "platform/log.h"
#include "platform/single_instance.h"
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

    AppDelegate delegate;
    instance.onLaunchedAgain = [&delegate](const QStringList& args) { delegate.applicationShouldHandleReopen(args); };
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, [&delegate] { delegate.applicationWillTerminate(); });
    UnixSignals::install([](int) { QCoreApplication::quit(); });

    QTimer::singleShot(0, &delegate, [&delegate, arguments] { delegate.applicationDidFinishLaunching(arguments); });
    app.exec();
    return 0;
}
