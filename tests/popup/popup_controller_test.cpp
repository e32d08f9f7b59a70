#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "library/library.h"
#include "popup/popup_controller.h"
#include "popup/model/popup_model.h"
#include "popup/popup_panel.h"
#include "popup/preview_window.h"
#include "support/fake_clock.h"
#include "support/test_support.h"

namespace {

struct Centring
{
    QRectF visible;
    QSizeF panel;
    QPoint origin;
};

class PopupControllerTest : public ::testing::Test
{
protected:
    PopupControllerTest()
        : library(true)
        , controller(library, QStringLiteral("⌃⌥Space"))
    {
        first = library.add(ItemKind::text, QStringLiteral("first"), QStringLiteral("one"));
        second = library.add(ItemKind::text, QStringLiteral("second"), QStringLiteral("two"));
    }

    testsupport::IsolatedHome home;
    ScopedFakeClock clock;
    Library library;
    PopupController controller;
    ItemPtr first;
    ItemPtr second;
};

} // namespace

TEST(PopupCentring, RoundsHalvesAwayFromZero)
{
    const Centring cases[] = {
        {QRectF(0, 25, 1440, 875), QSizeF(536, 656), QPoint(452, 135)}, // 134.5 rounds up
        {QRectF(0, 0, 201, 1000), QSizeF(536, 656), QPoint(-168, 172)},  // -167.5 rounds down
        {QRectF(1440, 0, 1920, 1080), QSizeF(536, 656), QPoint(2132, 212)},
    };
    for (const Centring& c : cases)
        EXPECT_EQ(centredOrigin(c.visible, c.panel), c.origin) << c.visible.x() << "," << c.visible.width();
}

TEST_F(PopupControllerTest, ShowHideShowWithinTheExitDelayNeverOrdersThePanelOut)
{
    const qint64 before = controller.transitionID();
    controller.show();
    clock.clock.advanceMs(1);
    EXPECT_TRUE(controller.isVisible());
    EXPECT_TRUE(controller.model().isPresented());
    controller.hide();
    EXPECT_FALSE(controller.isVisible());
    EXPECT_FALSE(controller.model().isPresented());
    clock.clock.advanceMs(100);
    controller.show();
    clock.clock.advanceMs(500); // past the hide's order-out, which is no longer current
    EXPECT_TRUE(controller.panel()->isVisible());
    EXPECT_EQ(controller.transitionID(), before + 3);

    controller.hide();
    clock.clock.advanceMs(159);
    EXPECT_TRUE(controller.panel()->isVisible());
    clock.clock.advanceMs(1);
    EXPECT_FALSE(controller.panel()->isVisible());
}

TEST_F(PopupControllerTest, ShowOnAVisiblePopupOnlyActsWithAnIdentifier)
{
    controller.show();
    const qint64 transition = controller.transitionID();
    const QPoint where = controller.panel()->pos();
    controller.model().beginAdd(QStringLiteral("draft"));
    controller.model().setDraftTitle(QStringLiteral("kept"));
    ASSERT_EQ(controller.model().mode(), PopupModel::Mode::form);

    controller.show();
    EXPECT_EQ(controller.model().mode(), PopupModel::Mode::form);
    EXPECT_EQ(controller.transitionID(), transition);
    EXPECT_EQ(controller.panel()->pos(), where);

    controller.show(first->id());
    EXPECT_EQ(controller.model().mode(), PopupModel::Mode::list);
    EXPECT_EQ(controller.model().selectedID(), first->id());
    // The titled form was committed on the way back to the list.
    EXPECT_EQ(library.items().front()->title(), QStringLiteral("kept"));
}

TEST_F(PopupControllerTest, HideOnAHiddenPopupChangesNothing)
{
    const Timestamp lastHidden = controller.lastHidden();
    const qint64 transition = controller.transitionID();
    controller.hide();
    EXPECT_EQ(controller.lastHidden(), lastHidden);
    EXPECT_EQ(controller.transitionID(), transition);
    controller.show();
    controller.hide();
    EXPECT_EQ(controller.lastHidden(), clock.clock.now());
}

TEST_F(PopupControllerTest, LosingActivationHidesExceptWhileChoosingAFileOrAddingOne)
{
    controller.show();
    bool visibleWhileChoosing = false;
    controller.openPanel = [&] {
        controller.windowDidResignKey();
        visibleWhileChoosing = controller.isVisible() && controller.isChoosingFile();
        return std::optional<QUrl>();
    };
    controller.model().chooseFile();
    EXPECT_TRUE(visibleWhileChoosing);
    EXPECT_FALSE(controller.isChoosingFile());

    controller.model().beginNew(ItemKind::file);
    if (controller.model().isAddingFile()) {
        controller.windowDidResignKey();
        EXPECT_TRUE(controller.isVisible());
    }
    controller.model().backToList();
    controller.windowDidResignKey();
    EXPECT_FALSE(controller.isVisible());
}

TEST_F(PopupControllerTest, PreviewKeepsThePopupAndAMissingFileShowsANotice)
{
    controller.show();
    const ItemPtr note = library.add(ItemKind::file, QStringLiteral("ghost.pdf"), QString());
    controller.togglePreview(note);
    EXPECT_FALSE(controller.previewURL());
    EXPECT_EQ(controller.model().notice(), QStringLiteral("Couldn't preview “ghost.pdf”."));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hello.txt"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("hello");
    out.close();
    const ItemPtr file = library.addFile(QUrl::fromLocalFile(path));
    controller.togglePreview(file);
    ASSERT_TRUE(controller.previewURL());
    EXPECT_EQ(controller.previewWindow()->kind(), PreviewWindow::Kind::text);
    controller.windowDidResignKey();
    EXPECT_TRUE(controller.isVisible());
    controller.togglePreview(file); // second toggle closes it, which ends the preview
    EXPECT_FALSE(controller.previewURL());
}

TEST_F(PopupControllerTest, KeysReachTheModelOnlyWhileVisibleAndAimedAtThePanel)
{
    controller.show();
    controller.panel()->activateWindow();
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : controller.panel();
    ASSERT_EQ(target->window(), controller.panel());
    const auto selected = controller.model().selectedID();
    QTest::keyClick(target, Qt::Key_Down);
    EXPECT_NE(controller.model().selectedID(), selected);

    QWidget other;
    other.show();
    const auto now = controller.model().selectedID();
    QTest::keyClick(&other, Qt::Key_Up);
    EXPECT_EQ(controller.model().selectedID(), now);
}
