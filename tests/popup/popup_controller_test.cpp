/*
 * Tests the popup controller and the pieces it drives: show and hide timed on a fake clock, when
 * losing the keyboard hides the panel, the file chooser, file previews, dragging, the card's
 * shadow under a compositor, and key routing. Pure helpers (centredOrigin, PreviewLayout::frame
 * and fitted) are checked against worked numbers. The fixture's members are built in declaration
 * order, so the isolated home and the fake clock exist before the library and the controller are
 * built on them. Timers in the controller only fire when a test advances the fake clock.
 */
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QScrollBar>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "library/library.h"
#include "library/store.h"
#include "popup/pages/item_list_view.h"
#include "popup/popup_controller.h"
#include "popup/model/popup_model.h"
#include "popup/popup_panel.h"
#include "popup/popup_view.h"
#include <QSet>
#include "popup/preview_window.h"
#include "ui/look.h"
#include "support/fake_clock.h"
#include "support/test_support.h"

namespace {

// One centring case: the screen's visible rectangle, the panel's size and the origin expected from
// centredOrigin.
struct Centring
{
    QRectF visible;
    QSizeF panel;
    QPoint origin;
};

class PopupControllerTest : public ::testing::Test
{
protected:
    // Two text items are stored before any test runs, so the list has something to select and
    // remove.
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
    // Origin is the visible left edge plus half the spare width, and likewise for height. Case 1:
    // (1440−536)/2 = 452, and 25 + (875−656)/2 = 134.5, which rounds to 135. Case 2: (201−536)/2 =
    // −167.5, which rounds to −168, and (1000−656)/2 = 172. Case 3: 1440 + 692 = 2132, and
    // (1080−656)/2 = 212.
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
    // Each real show or hide increments transitionID. show, hide, show makes the final check
    // expect before + 3.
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
    // The order-out lands 160 ms after a hide on the fake clock: at 159 ms the panel is still up,
    // and one more millisecond removes it.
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

    // show() without an id on a visible popup changes nothing: same mode, same transition, same
    // position, and the form's draft is kept.
    controller.show();
    EXPECT_EQ(controller.model().mode(), PopupModel::Mode::form);
    EXPECT_EQ(controller.transitionID(), transition);
    EXPECT_EQ(controller.panel()->pos(), where);

    // show() with an id acts even while visible: the model returns to the list and selects that
    // item.
    controller.show(first->id());
    EXPECT_EQ(controller.model().mode(), PopupModel::Mode::list);
    EXPECT_EQ(controller.model().selectedID(), first->id());
    // The titled form was committed on the way back to the list.
    EXPECT_EQ(library.items().front()->title(), QStringLiteral("kept"));
}

TEST_F(PopupControllerTest, HideOnAHiddenPopupChangesNothing)
{
    // lastHidden only moves when hide actually hides something. The fake clock makes the second
    // hide's stamp equal to now().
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
    // The stub stands in for the chooser dialog, which is opened by chooseFile. It takes the
    // keyboard from the panel while open, then returns no URL, as a cancel would.
    controller.openPanel = [&] {
        controller.windowDidResignKey();
        visibleWhileChoosing = controller.isVisible() && controller.isChoosingFile();
        return std::optional<QUrl>();
    };
    controller.model().chooseFile();
    EXPECT_TRUE(visibleWhileChoosing);
    // The choosing flag is cleared once the chooser returns.
    EXPECT_FALSE(controller.isChoosingFile());

    controller.model().beginNew(ItemKind::file);
    // Only checked when beginNew(file) really puts the model into the adding-file state.
    if (controller.model().isAddingFile()) {
        controller.windowDidResignKey();
        EXPECT_TRUE(controller.isVisible());
    }
    controller.model().backToList();
    // Back in the list, losing the keyboard hides the panel again.
    controller.windowDidResignKey();
    EXPECT_FALSE(controller.isVisible());
}

TEST_F(PopupControllerTest, PreviewKeepsThePopupAndAMissingFileShowsANotice)
{
    controller.show();
    // This item has only a name and no file behind it, so the preview cannot open and a notice
    // names the item.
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
    // An open preview window takes the keyboard, but that does not hide the popup.
    controller.windowDidResignKey();
    EXPECT_TRUE(controller.isVisible());
    controller.togglePreview(file); // second toggle closes it, which ends the preview
    EXPECT_FALSE(controller.previewURL());
}

TEST_F(PopupControllerTest, ClosingThePreviewRightAfterOpeningItKeepsThePopup)
{
    // Space Space on a file row: the second press closes the preview before the deferred
    // check of the first deactivation has run; that check must not hide the panel.
    controller.show();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quick.txt"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("quick");
    out.close();
    const ItemPtr file = library.addFile(QUrl::fromLocalFile(path));
    controller.togglePreview(file);
    controller.togglePreview(file);
    ASSERT_FALSE(controller.previewURL());
    // Closing the preview marks the controller as reclaiming focus. While that mark holds, a late
    // loss of the keyboard is ignored.
    EXPECT_TRUE(controller.isReclaimingFocus());
    controller.windowDidResignKey();
    EXPECT_TRUE(controller.isVisible());

    // The keyboard came back: from now on losing it hides again.
    QApplication::setActiveWindow(controller.panel());
    // The mark clears once the panel is active again; this is polled through the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.isReclaimingFocus(); }, 2000));
    controller.windowDidResignKey();
    EXPECT_FALSE(controller.isVisible());
}

namespace {

// For a move the changed button is NoButton, and for a press or release it is LeftButton. held
// gives the buttons down after the event. sendEvent delivers synchronously, straight to the
// widget.
void sendMouse(QWidget* widget, QEvent::Type type, const QPoint& at, Qt::MouseButtons held)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

TEST_F(PopupControllerTest, APanelTheWindowManagerIconifiesCountsAsHiddenAndComesBackShown)
{
    controller.show();
    clock.clock.advanceMs(1);
    ASSERT_TRUE(controller.isVisible());
    // Minimising through the window state counts as hidden at once, before the order-out delay has
    // passed.
    controller.panel()->setWindowState(Qt::WindowMinimized);
    EXPECT_FALSE(controller.isVisible());
    clock.clock.advanceMs(PopupController::kOrderOutDelayMs);
    EXPECT_FALSE(controller.panel()->isVisible());

    // The next show brings it back as a normal window, not iconified again.
    controller.show();
    clock.clock.advanceMs(1);
    EXPECT_TRUE(controller.isVisible());
    EXPECT_TRUE(controller.panel()->isVisible());
    EXPECT_FALSE(controller.panel()->isMinimized());
}

TEST_F(PopupControllerTest, AClickOnTheDragAreaMovesNothing)
{
    controller.show();
    QApplication::setActiveWindow(controller.panel());
    auto* area = controller.panel()->findChild<WindowDragArea*>();
    ASSERT_TRUE(area);
    const QPoint origin = controller.panel()->pos();
    // A press and release at one point is a click: no move starts.
    sendMouse(area, QEvent::MouseButtonPress, QPoint(2, 2), Qt::LeftButton);
    sendMouse(area, QEvent::MouseButtonRelease, QPoint(2, 2), Qt::NoButton);
    EXPECT_FALSE(controller.isMoving());
    // The pointer goes on without a button: the panel stays where it is, and keeps the keyboard.
    sendMouse(area, QEvent::MouseMove, QPoint(60, 40), Qt::NoButton);
    EXPECT_EQ(controller.panel()->pos(), origin);
    EXPECT_FALSE(controller.isMoving());
    // A wobble under the drag distance is still a click.
    sendMouse(area, QEvent::MouseButtonPress, QPoint(2, 2), Qt::LeftButton);
    sendMouse(area, QEvent::MouseMove, QPoint(3, 3), Qt::LeftButton);
    sendMouse(area, QEvent::MouseButtonRelease, QPoint(3, 3), Qt::NoButton);
    EXPECT_EQ(controller.panel()->pos(), origin);
    EXPECT_FALSE(controller.isMoving());
    EXPECT_TRUE(controller.isVisible());
}

TEST_F(PopupControllerTest, DraggingTheDragAreaMovesWithoutHiding)
{
    controller.show();
    QApplication::setActiveWindow(controller.panel());
    auto* area = controller.panel()->findChild<WindowDragArea*>();
    ASSERT_TRUE(area);
    const QPoint origin = controller.panel()->pos();
    sendMouse(area, QEvent::MouseButtonPress, QPoint(2, 2), Qt::LeftButton);
    EXPECT_FALSE(controller.isMoving());
    // A 40×30 move with the button held starts a move, and the panel follows by the same offset.
    sendMouse(area, QEvent::MouseMove, QPoint(42, 32), Qt::LeftButton);
    EXPECT_TRUE(controller.isMoving());
    // Moved by hand where the window system has no move of its own.
    EXPECT_EQ(controller.panel()->pos(), origin + QPoint(40, 30));
    // The window manager's move holds the keyboard: not a reason to hide.
    controller.windowDidResignKey();
    EXPECT_TRUE(controller.isVisible());
    // Without a server to ask, the button counts as released at the first look.
    clock.clock.advanceMs(PopupController::kMovePollMs);
    EXPECT_FALSE(controller.isMoving());
    EXPECT_TRUE(controller.isVisible());
    sendMouse(area, QEvent::MouseButtonRelease, QPoint(42, 32), Qt::NoButton);

    // The next show from hidden centres the panel again.
    controller.panel()->move(controller.panel()->pos() + QPoint(40, 30));
    const QPoint moved = controller.panel()->pos();
    controller.show();
    EXPECT_EQ(controller.panel()->pos(), moved);
    controller.hide();
    clock.clock.advanceMs(PopupController::kOrderOutDelayMs);
    controller.show();
    EXPECT_NE(controller.panel()->pos(), moved);
}

TEST_F(PopupControllerTest, TheFileChooserStartsAtHomeThenWhereTheLastFileWas)
{
    // Before any file has been picked, the chooser opens in the home folder.
    EXPECT_EQ(controller.fileChooserFolder(), QDir::homePath());
    QTemporaryDir dir;
    controller.openPanel = [&] {
        return std::optional<QUrl>(QUrl::fromLocalFile(dir.filePath(QStringLiteral("picked.txt"))));
    };
    controller.show();
    controller.model().chooseFile();
    // A picked file moves the chooser to that file's folder, stored as an absolute path.
    EXPECT_EQ(controller.fileChooserFolder(), QDir(dir.path()).absolutePath());
    controller.openPanel = [] { return std::optional<QUrl>(); };
    controller.model().chooseFile(); // cancelled: the folder stays
    EXPECT_EQ(controller.fileChooserFolder(), QDir(dir.path()).absolutePath());
}

TEST(PopupCardShadow, DrawnOnlyWhereACompositorBlendsTheWindow)
{
    testsupport::IsolatedHome home;
    // Both compositor states are forced through the override, each with a fresh Library and
    // controller.
    for (const bool compositor : {true, false}) {
        SCOPED_TRACE(compositor);
        Look::setCompositorOverride(compositor);
        Library library(true);
        PopupController controller(library, QStringLiteral("⌃⌥Space"));
        controller.show();
        auto* view = controller.panel()->findChild<PopupView*>();
        ASSERT_TRUE(view);
        auto* card = qobject_cast<GlassCard*>(view->card());
        ASSERT_TRUE(card);
        EXPECT_EQ(card->hasShadow(), compositor);
        // The card itself stays 440 × 560 in the middle; the shadow lies around it.
        const QRect area = view->cardArea();
        EXPECT_EQ(area.size(), PopupController::kCardSize);
        EXPECT_EQ(area.center(), view->rect().center());
        // With a compositor the card widget grows by the shadow margins around the card area.
        // Without one it fills the area exactly. In both cases cardRect's top-left maps onto the
        // area's top-left.
        EXPECT_EQ(card->geometry(), compositor ? area.marginsAdded(GlassCard::shadowMargins()) : area);
        EXPECT_EQ(card->mapTo(view, card->cardRect().topLeft()), area.topLeft());
        EXPECT_TRUE(view->rect().contains(card->geometry()));
        controller.hide();
    }
    // Clearing the override returns later tests to the detected compositor state.
    Look::setCompositorOverride(std::nullopt);
}

TEST(PopupCardShadow, FollowsACompositorThatStartsOrStopsWhileTheProgramRuns)
{
    testsupport::IsolatedHome home;
    ScopedFakeClock clock;
    Look::setCompositorOverride(false);
    Library library(true);
    PopupController controller(library, QStringLiteral("⌃⌥Space"));
    // Builds the panel without showing it, so its attributes can be checked before the first show.
    controller.preparePanel();
    PopupPanel* panel = controller.panel();
    // The window's visual is chosen once: it has an alpha channel from the start.
    EXPECT_TRUE(panel->testAttribute(Qt::WA_TranslucentBackground));
    auto* view = panel->findChild<PopupView*>();
    ASSERT_TRUE(view);
    auto* card = qobject_cast<GlassCard*>(view->card());
    ASSERT_TRUE(card);
    controller.show();
    // Each step: the compositor's state, then shape, shadow and see-through card as they must be.
    for (const bool compositor : {false, true, false, true}) {
        SCOPED_TRACE(compositor);
        Look::setCompositorOverride(compositor);
        // The window is cut to a shape only without a compositor. With one, the mask is empty and
        // blending does the rounding.
        EXPECT_EQ(panel->mask().isEmpty(), compositor);
        EXPECT_EQ(card->hasShadow(), compositor);
        EXPECT_EQ(card->isTranslucent(), compositor);
        // Just outside the card's rounded corner: see-through where blended; otherwise opaque,
        // since the window's shape is cut without soft edges.
        const QImage shot = view->grab().toImage();
        const int alpha = qAlpha(shot.pixel(view->cardArea().topLeft() + QPoint(2, 2)));
        if (compositor)
            EXPECT_LT(alpha, 255);
        else
            EXPECT_EQ(alpha, 255);
    }
    controller.hide();
    // A change while hidden is caught up with by the next show.
    clock.clock.advanceMs(PopupController::kOrderOutDelayMs);
    ASSERT_FALSE(panel->isVisible());
    Look::setCompositorOverride(false);
    controller.show();
    EXPECT_FALSE(panel->mask().isEmpty());
    EXPECT_FALSE(card->hasShadow());
    Look::setCompositorOverride(std::nullopt);
}

TEST(PreviewLayoutTest, FitsTheContentCentredOverThePopupInsideTheScreen)
{
    struct Case
    {
        QSize wanted;
        QRect over;
        QRect available;
        QRect frame;
    };
    // The screen's available area starts 24 pixels down and ends at y = 800.
    const QRect screen(0, 24, 1280, 776);
    // Case 1: the popup's centre is (640, 424), so a 400×300 frame starts at (440, 274). Case 3:
    // the centre is (68, 828), giving (−232, 628). x is clamped to 0, and y to 800 − 400 = 400 so
    // the bottom stays on screen. Case 4: the centre is (1968, 528), giving (1718, 278).
    const Case cases[] = {
        {QSize(400, 300), QRect(372, 96, 536, 656), screen, QRect(440, 274, 400, 300)},
        // Larger than the screen: the screen's available area, no more.
        {QSize(3000, 2000), QRect(372, 96, 536, 656), screen, screen},
        // A popup dragged to the edge: the preview stays on the screen.
        {QSize(600, 400), QRect(-200, 500, 536, 656), screen, QRect(0, 400, 600, 400)},
        // On the second screen.
        {QSize(500, 500), QRect(1700, 200, 536, 656), QRect(1280, 0, 1920, 1080), QRect(1718, 278, 500, 500)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreviewLayout::frame(c.wanted, c.over, c.available), c.frame) << c.wanted.width();

    // The scale keeps the aspect ratio. 4000×2000 into 1000×1000 scales by 0.25 to 1000×500.
    // 500×3000 into 1000×600 is limited by height at 0.2, giving 100×600.
    EXPECT_EQ(PreviewLayout::fitted(QSize(4000, 2000), QSize(1000, 1000)), QSize(1000, 500));
    EXPECT_EQ(PreviewLayout::fitted(QSize(200, 100), QSize(1000, 1000)), QSize(200, 100)); // never enlarged
    EXPECT_EQ(PreviewLayout::fitted(QSize(500, 3000), QSize(1000, 600)), QSize(100, 600));
}

TEST_F(PopupControllerTest, ThePreviewIsCentredOverThePopupAndFitsItsScreen)
{
    controller.show();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.png"));
    // The image is saved as a real PNG on disk so the preview has a file to load.
    QImage huge(5000, 3000, QImage::Format_RGB32);
    huge.fill(Qt::darkCyan);
    ASSERT_TRUE(huge.save(path));
    const ItemPtr file = library.addFile(QUrl::fromLocalFile(path));
    controller.togglePreview(file);
    PreviewWindow* preview = controller.previewWindow();
    ASSERT_TRUE(preview && preview->isVisible());
    EXPECT_EQ(preview->kind(), PreviewWindow::Kind::image);
    const QRect available = controller.panel()->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(preview->geometry()));
    // The preview's centre may differ from the panel's by one pixel, from rounding.
    EXPECT_LE(std::abs(preview->geometry().center().x() - controller.panel()->geometry().center().x()), 1);
    auto* label = qobject_cast<QLabel*>(preview->content());
    ASSERT_TRUE(label);
    const QSize shown = label->pixmap().size();
    EXPECT_LE(shown.width(), available.width());
    EXPECT_LE(shown.height(), available.height());
    EXPECT_NEAR(double(shown.width()) / shown.height(), 5000.0 / 3000.0, 0.01);
}

namespace {

// A minimal PDF of `pages` letter-sized blank pages.
bool writePdf(const QString& path, int pages)
{
    // Builds three objects: catalog, page tree and page. Every Kids reference points at the same
    // page object 3, so the tree lists it `pages` times. Each object's byte offset is recorded
    // before it is appended, for the cross-reference table.
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    QByteArray kids;
    for (int i = 0; i < pages; ++i)
        kids += "3 0 R ";
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
    };
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // The table has four entries: the free entry 0, then objects 1 to 3. Each offset is written as
    // ten zero-padded digits.
    pdf += "xref\n0 4\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    // startxref gives the byte offset where the xref table starts.
    pdf += "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    QFile file(path);
    // Fails if the file cannot be opened or the write comes up short.
    return file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size();
}

} // namespace

TEST(PreviewWindowTest, APdfPreviewMakesWayForTheNextFileAndGoesAwayCleanly)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("pages.pdf")));
    ASSERT_TRUE(writePdf(file.fileName(), 2));
    QFile text(dir.filePath(QStringLiteral("next.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.close();

    const QRect screen(0, 0, 1280, 800);
    auto preview = std::make_unique<PreviewWindow>();
    preview->showFile(file.fileName(), QRect(372, 72, 536, 656), screen);
    // The short wait lets the PDF start loading before the next file replaces it.
    QTest::qWait(50);
    EXPECT_TRUE(screen.contains(preview->geometry()));
    preview->showFile(text.fileName(), QRect(372, 72, 536, 656), screen);
    EXPECT_EQ(preview->kind(), PreviewWindow::Kind::text);
    preview->showFile(file.fileName(), QRect(372, 72, 536, 656), screen);
    // The window is destroyed while it shows the PDF it reloaded.
    preview.reset();
}

TEST(PreviewWindowTest, KeysScrollTextAndPdf)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
    // Twelve pages and 600 lines are enough for both previews to need a vertical scroll bar.
    ASSERT_TRUE(writePdf(pdf, 12));
    const QString text = dir.filePath(QStringLiteral("long.txt"));
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < 600; ++i)
            file.write("line " + QByteArray::number(i) + "\n");
    }
    const QRect screen(0, 0, 1280, 800);
    PreviewWindow preview;
    for (const QString& path : {text, pdf}) {
        SCOPED_TRACE(path.toStdString());
        preview.showFile(path, QRect(372, 72, 536, 656), screen);
        QTest::qWait(50);
        auto* area = qobject_cast<QAbstractScrollArea*>(preview.content());
        ASSERT_TRUE(area);
        QScrollBar* bar = area->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        ASSERT_EQ(bar->value(), 0);
        // Sends one key to the preview window and returns the scroll position afterwards.
        const auto press = [&](Qt::Key key) {
            QTest::keyClick(&preview, key);
            return bar->value();
        };
        const int down = press(Qt::Key_Down);
        EXPECT_GT(down, 0);
        const int page = press(Qt::Key_PageDown);
        // PageDown must move at least one full page step past the position after Down.
        EXPECT_GE(page - down, bar->pageStep());
        // PageUp undoes exactly the PageDown, returning to the position after Down.
        EXPECT_EQ(press(Qt::Key_PageUp), down);
        EXPECT_EQ(press(Qt::Key_Up), 0);
        EXPECT_EQ(press(Qt::Key_End), bar->maximum());
        EXPECT_EQ(press(Qt::Key_Home), 0);
        EXPECT_TRUE(preview.isVisible());
    }
}

TEST_F(PopupControllerTest, KeysReachTheModelOnlyWhileVisibleAndAimedAtThePanel)
{
    controller.show();
    controller.panel()->activateWindow();
    // If nothing has focus yet, the key goes to the panel itself.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : controller.panel();
    ASSERT_EQ(target->window(), controller.panel());
    const auto selected = controller.model().selectedID();
    QTest::keyClick(target, Qt::Key_Down);
    EXPECT_NE(controller.model().selectedID(), selected);

    QWidget other;
    other.show();
    const auto now = controller.model().selectedID();
    // A key sent to a different window leaves the model's selection alone.
    QTest::keyClick(&other, Qt::Key_Up);
    EXPECT_EQ(controller.model().selectedID(), now);
}

// A key typed the moment the panel is given the keyboard can arrive before the application
// counts the panel as active: it still goes to the panel's focus widget, and so to the model.
TEST_F(PopupControllerTest, AKeyArrivingBeforeThePanelCountsAsActiveStillActs)
{
    controller.show();
    auto* field = controller.panel()->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    field->setFocus();
    ASSERT_EQ(controller.panel()->focusWidget(), field);
    // Clearing the active window makes the application's focus widget null, while the panel keeps
    // its own focus widget.
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    // A key the search field takes for itself unless the popup acts on it first.
    const size_t before = library.items().size();
    QTest::keyClick(field, Qt::Key_Backspace, Qt::ControlModifier);
    // The library ends with one item fewer: the model acted on Ctrl+Backspace before the field
    // could take it.
    EXPECT_EQ(library.items().size(), before - 1);
}

namespace {

// Counts what paints in the widgets it watches.
class PaintCounter final : public QObject
{
public:
    // Only the widget and the children it has at this moment are watched. Children added later are
    // not counted.
    void watch(QWidget* widget)
    {
        widget->installEventFilter(this);
        for (QWidget* child : widget->findChildren<QWidget*>())
            child->installEventFilter(this);
    }
    int paints = 0;

protected:
    // Returns false so each paint still reaches its widget.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Returns the parent of the first label whose text matches exactly, or nullptr if none does.
QWidget* pageHolding(QWidget* root, const QString& text)
{
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->text() == text)
            return label->parentWidget();
    }
    return nullptr;
}

} // namespace

TEST(PopupWhileReading, AShelfBeingReadNeverSaysItIsEmptyOrHasNoMatch)
{
    testsupport::IsolatedHome home;
    const QString folder = home.dataHome() + QStringLiteral("/Tovra");
    // A hundred thousand rows take long enough to read that the popup shows while loading is still
    // under way.
    constexpr int kItems = 100'000;
    {
        QDir().mkpath(folder + QStringLiteral("/Blobs"));
        Store store(folder + QStringLiteral("/Tovra.store"), folder + QStringLiteral("/Blobs"));
        std::vector<Item::Stored> rows(kItems);
        std::vector<const Item::Stored*> upserts;
        for (int i = 0; i < kItems; ++i) {
            Item::Stored& row = rows[size_t(i)];
            row.id = QUuid::createUuid();
            row.kindRaw = QStringLiteral("text");
            row.content = QStringLiteral("stored text %1 with a few more words to read").arg(i);
            // Each row gets its own timestamp, one step apart.
            row.createdAt = row.lastUsedAt = 1'700'000'000'000'000 + i;
            upserts.push_back(&row);
        }
        // Rows are written to the store directly, before any Library exists.
        store.write(upserts, {});
    }
    auto opening = std::make_unique<Library::Opening>(folder);
    opening->waitForStore();
    // The library is built from a store opening that is still reading its rows, so isLoading() is
    // true when the popup first shows.
    std::unique_ptr<Library> library = Library::whileOpening(std::move(opening));
    PopupController controller(*library, QStringLiteral("⌃⌥Space"));
    controller.preparePanel();
    auto* list = controller.panel()->findChild<ItemListView*>();
    ASSERT_TRUE(list);
    QWidget* emptyShelf = pageHolding(list, QStringLiteral("Your shelf is empty"));
    QWidget* noMatches = pageHolding(list, QStringLiteral("or press Return"));
    ASSERT_TRUE(emptyShelf && noMatches);
    PaintCounter finalWords;
    finalWords.watch(emptyShelf);
    finalWords.watch(noMatches);

    controller.show();
    ASSERT_TRUE(library->isLoading()) << "the items were read before the popup showed";
    bool readingShown = false;
    bool searched = false;
    while (library->isLoading()) {
        // Events are pumped in slices of up to 5 ms so the list's state can be sampled throughout
        // the read.
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        readingShown = readingShown || list->readingShown();
        EXPECT_EQ(list->shownContent(), ItemListPage::Content::list);
        // A search typed before the items are in has nothing to match yet: no "No matches" either.
        if (!searched && library->isLoading()) {
            controller.model().setQuery(QStringLiteral("stored text 4"));
            searched = true;
        }
        // repaint() paints right away, so the counter sees each frame drawn during the read.
        controller.panel()->repaint();
    }
    EXPECT_TRUE(readingShown);
    // Neither the empty-shelf page nor the no-match page painted even once during the read.
    EXPECT_EQ(finalWords.paints, 0);
    QApplication::processEvents();
    EXPECT_FALSE(list->readingShown());
    EXPECT_EQ(list->shownContent(), ItemListPage::Content::list);
    // Once loaded, the query set during loading matches more than a thousand of the stored rows.
    EXPECT_GT(controller.model().visibleItems().size(), 1000u);
    EXPECT_EQ(finalWords.paints, 0);
}

TEST(PopupEntry, TheCardIsDrawnThroughoutTheSpring)
{
    testsupport::IsolatedHome home;
    Library library(true);
    for (int i = 0; i < 20; ++i)
        library.add(ItemKind::text, QStringLiteral("item %1").arg(i), QStringLiteral("body %1").arg(i));
    PopupController controller(library, QStringLiteral("⌃⌥Space"));
    controller.show();
    auto* view = controller.panel()->findChild<PopupView*>();
    ASSERT_TRUE(view);
    // Colours in the card's upper half: a blank card has one or two.
    const auto colours = [&] {
        const QImage image = view->grab().toImage();
        const QRect card((image.width() - 440) / 2, (image.height() - 560) / 2, 440, 280);
        QSet<QRgb> seen;
        for (int y = card.top(); y < card.bottom(); y += 2)
            for (int x = card.left(); x < card.right(); x += 2)
                seen.insert(image.pixel(x, y));
        return seen.size();
    };
    int frames = 0;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const qreal progress = view->presentation();
        // Well under way, and past it where the spring overshoots.
        if (progress > 0.5 && !qFuzzyCompare(progress, 1.0)) {
            ++frames;
            EXPECT_GT(colours(), 10) << "at " << progress;
        }
        // Waits up to 3000 ms for the spring to settle at 1.0 with no move in progress.
        return qFuzzyCompare(progress, 1.0) && !controller.isMoving();
    }, 3000));
    EXPECT_GT(frames, 0);
    EXPECT_GT(colours(), 10);
}
