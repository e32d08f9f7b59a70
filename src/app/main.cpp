#include <QApplication>

#include "library/library.h"
#include "platform/log.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovra"));
    QApplication::setOrganizationName(QStringLiteral("Tovra"));
    QApplication::setQuitOnLastWindowClosed(false);
    installTovraMessageHandler();
    try {
        Library library(false);
        return 0;
    } catch (const StoreOpenError& error) {
        tovraLog(QStringLiteral("Tovra: could not open library: ") + error.description());
        return 1;
    }
}
