#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include "popup/popup_controller.h"

// Runs with two virtual screens side by side (see popup.cmake).
TEST(PopupScreens, ThePointersScreenIsTheOneWhoseFrameHoldsIt)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2) << "the offscreen platform was not given two screens";
    struct Case
    {
        QPoint pointer;
        QScreen* screen;
    };
    const Case cases[] = {
        {QPoint(10, 10), screens[0]},
        {QPoint(1439, 899), screens[0]},
        {QPoint(1440, 0), screens[1]},
        {QPoint(3000, 1000), screens[1]},
        {QPoint(100, 1000), QGuiApplication::primaryScreen()}, // below the left screen: no frame holds it
        {QPoint(-5, -5), QGuiApplication::primaryScreen()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(screenForPointer(c.pointer), c.screen) << c.pointer.x() << "," << c.pointer.y();

    // Centred in the right screen's visible frame.
    const QRect right = screens[1]->availableGeometry();
    EXPECT_EQ(centredOrigin(QRectF(right), QSizeF(536, 656)),
              QPoint(right.x() + (right.width() - 536) / 2, right.y() + (right.height() - 656) / 2));
}
