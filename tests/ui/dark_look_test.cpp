/*
 * Checks that the installed dark look reaches each kind of widget the program shows. The fixture
 * installs the look once for the whole suite, so each test sees the application style and palette
 * as they stand after start-up. Helpers classify colours by alpha and lightness, read a menu row's
 * style option the way QMenu builds it, and search an image region for a colour within a
 * per-channel tolerance. The tests cover the palettes of several widget sources, the colours and
 * pixels of a destructive menu entry, and the width, button icons and sign pixmaps of message
 * boxes.
 */
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QStyleOptionMenuItem>
#include <QToolTip>

#include <gtest/gtest.h>

#include "ui/dark_look.h"
#include "ui/look.h"

namespace {

// Everything here runs with the look installed, as the program starts.
class DarkLookTest : public testing::Test
{
protected:
    // SetUpTestSuite runs once before the suite's first test, so the look is not installed again
    // for each test.
    static void SetUpTestSuite() { DarkLook::install(); }
};

bool isDark(const QColor& c)
{
    // Opaque and below 80 on Qt's 0–255 lightness scale; a translucent colour never counts as
    // dark.
    return c.alpha() == 255 && c.lightness() < 80;
}

bool isLight(const QColor& c)
{
    // Opaque and above 170, so colours with lightness from 80 to 170 are neither dark nor light.
    return c.alpha() == 255 && c.lightness() > 170;
}

// A menu whose entries' style options the test can read, as the menu hands them to the style.
class ProbeMenu final : public QMenu
{
public:
    // initStyleOption is protected in QMenu, so a subclass exposes it; the row's geometry is added
    // so the option also carries where the entry sits in the menu.
    QStyleOptionMenuItem optionFor(QAction* action)
    {
        QStyleOptionMenuItem option;
        initStyleOption(&option, action);
        option.rect = actionGeometry(action);
        return option;
    }
};

bool hasColourNear(const QImage& image, const QRect& rect, const QColor& colour, int tolerance)
{
    // Bounds are inclusive because QRect's right() and bottom() are the last column and row inside
    // it; alpha is not compared.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance
                && std::abs(c.blue() - colour.blue()) <= tolerance)
                return true;
        }
    return false;
}

} // namespace

TEST_F(DarkLookTest, EveryWidgetStartsFromTheDarkPaletteAndStyle)
{
    // Installing the look is expected to have set this attribute, which makes Qt show its own
    // widget dialogs rather than the platform's.
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs));

    struct Case
    {
        const char* name;
        QPalette palette;
    };
    QMenu menu;
    QMessageBox box;
    QComboBox combo;
    combo.addItems({QStringLiteral("Text"), QStringLiteral("Link")});
    // Each palette is copied once its widget exists, so it holds what that widget got from the
    // installed look.
    const Case sources[] = {
        {"application", QApplication::palette()},
        {"menu", menu.palette()},
        {"message box", box.palette()},
        {"combo pop-up", combo.view()->palette()},
        {"tooltip", QToolTip::palette()},
    };
    for (const Case& c : sources) {
        SCOPED_TRACE(c.name);
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::ToolTipBase})
            EXPECT_TRUE(isDark(c.palette.color(role))) << role << " " << c.palette.color(role).name().toStdString();
        for (QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText})
            EXPECT_TRUE(isLight(c.palette.color(role))) << role << " " << c.palette.color(role).name().toStdString();
        // The selection highlight must equal the accent colour exactly, not just be dark or light.
        EXPECT_EQ(c.palette.color(QPalette::Highlight), Palette::accent());
    }
}

TEST_F(DarkLookTest, DeleteInAMenuIsDrawnInTheDestructiveColour)
{
    ProbeMenu menu;
    QAction* open = menu.addAction(QStringLiteral("Open"));
    menu.addSeparator();
    QAction* remove = menu.addAction(QStringLiteral("Delete"));
    DarkLook::markDestructive(remove);
    // Polishing and sizing first give actionGeometry real rows, which both the options and the
    // grab below rely on.
    menu.ensurePolished();
    menu.adjustSize();

    EXPECT_FALSE(DarkLook::isDestructive(open));
    EXPECT_TRUE(DarkLook::isDestructive(remove));
    const QPalette plain = DarkStyle::menuItemOption(menu.optionFor(open), &menu).palette;
    const QPalette red = DarkStyle::menuItemOption(menu.optionFor(remove), &menu).palette;
    // The ordinary entry keeps the application's button text colour unchanged.
    EXPECT_EQ(plain.color(QPalette::ButtonText), QApplication::palette().color(QPalette::ButtonText));
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        EXPECT_EQ(red.color(role), DarkLook::destructiveText()) << role;
    // Highlighted text on the destructive row stays white rather than taking the red.
    EXPECT_EQ(red.color(QPalette::HighlightedText), QColor(Qt::white));

    // Drawn through the installed style (style sheet included), the red lands on the Delete row only.
    const QImage image = menu.grab().toImage();
    // A point 2 pixels inside the Open row's top-left corner should still show the dark menu
    // background.
    EXPECT_TRUE(isDark(image.pixelColor(menu.actionGeometry(open).topLeft() + QPoint(2, 2))));
    // A tolerance of 40 per channel lets antialiased text pixels near the red still count.
    EXPECT_TRUE(hasColourNear(image, menu.actionGeometry(remove), DarkLook::destructiveText(), 40));
    EXPECT_FALSE(hasColourNear(image, menu.actionGeometry(open), DarkLook::destructiveText(), 40));
}

TEST_F(DarkLookTest, MessageBoxesShowTheirWholeTitleAndDarkSigns)
{
    // Two titles of different lengths check that the box widens to fit each one.
    for (const QString& title : {QStringLiteral("Tovra is already running"), QStringLiteral("Tovra couldn't open its library")}) {
        QMessageBox box;
        box.setIcon(QMessageBox::Information);
        box.setWindowTitle(title);
        box.setText(title);
        box.setInformativeText(QStringLiteral("Short."));
        box.show();
        // Processing events lets the shown box lay itself out before its width is read.
        QCoreApplication::processEvents();
        EXPECT_GE(box.width(), DarkStyle::widthForTitle(title)) << qPrintable(title);
        // The width asked for a title is more than 100 pixels beyond the title's own text width in
        // the box's font.
        EXPECT_GT(DarkStyle::widthForTitle(title), QFontMetrics(box.font()).horizontalAdvance(title) + 100);
        for (QAbstractButton* button : box.buttons())
            EXPECT_TRUE(button->icon().isNull()) << "a light theme icon on " << qPrintable(button->text());
        box.hide();
    }

    // Each sign is drawn for the asked pixel density, on no light backdrop: its corners stay
    // clear, its body is a colour that reads on the dark dialog.
    for (QStyle::StandardPixmap sign : {QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxQuestion,
                                        QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical}) {
        SCOPED_TRACE(int(sign));
        // A 32 by 32 logical size at device pixel ratio 2 must give a 64 by 64 pixel image.
        const QPixmap pixmap = QApplication::style()->standardIcon(sign).pixmap(QSize(32, 32), 2.0);
        ASSERT_EQ(pixmap.size(), QSize(64, 64));
        const QImage image = pixmap.toImage();
        // Points (1,1) and (62,2) are corners that must stay fully transparent, while (12,44) lies
        // in the sign's body, which must be opaque with saturation above 120.
        EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);
        EXPECT_EQ(image.pixelColor(62, 2).alpha(), 0);
        const QColor body = image.pixelColor(12, 44);
        EXPECT_EQ(body.alpha(), 255);
        EXPECT_GT(body.saturation(), 120) << qPrintable(body.name());
    }
}
