#include <cstdlib>

#include <QApplication>

#include <gtest/gtest.h>

#include "support/test_support.h"

int main(int argc, char** argv)
{
    // Tests never need a real display; the offscreen platform keeps them runnable anywhere.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovra"));
    QApplication::setOrganizationName(QStringLiteral("Tovra"));
    QApplication::setQuitOnLastWindowClosed(false);
    testsupport::installWarningCatcher();
    return RUN_ALL_TESTS();
}
