/*
 * Pixel and geometry tests for the look module's button styles, key hint, section header, glass
 * card and window drag area. Each widget is rendered onto a transparent ARGB image. Sampled pixels
 * are then compared with palette colours, within a small per-channel tolerance. CompositorOverride
 * forces Look's compositor answer for one test and clears it on scope exit, so both the opaque and
 * the see-through card paths can be checked. PressCounter and sendMouse feed synthetic mouse
 * events to the drag area and count any press that reaches its parent window.
 */
#include <cmath>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "ui/look.h"

namespace {

// The image is cleared to transparent first, so pixels the widget leaves unpainted read alpha 0.
// Shadows and rounded corners then show as partial alpha, which the tests below measure.
QImage renderOnTransparent(QWidget& widget)
{
    // Polishing before rendering makes the widget's applied style take effect in this render, not
    // only after the widget is shown.
    widget.ensurePolished();
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The empty region renders the whole widget. DrawChildren alone leaves out the window
    // background, so only what the widget and its children paint lands on the transparent image.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Each channel, alpha included, is checked on its own, with a default slack of 3 out of 255 to
// absorb blending and antialiasing rounding. The streamed label tells which channel failed.
void expectColour(const QColor& actual, const QColor& expected, int tolerance = 3)
{
    EXPECT_NEAR(actual.red(), expected.red(), tolerance) << "red";
    EXPECT_NEAR(actual.green(), expected.green(), tolerance) << "green";
    EXPECT_NEAR(actual.blue(), expected.blue(), tolerance) << "blue";
    EXPECT_NEAR(actual.alpha(), expected.alpha(), tolerance) << "alpha";
}

// Finds any near-white, near-opaque pixel (alpha at least 250, each colour at least 245), taken as
// evidence that a white label was drawn. It returns false on an empty image.
bool hasOpaqueWhitePixel(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() >= 250 && c.red() >= 245 && c.green() >= 245 && c.blue() >= 245)
                return true;
        }
    return false;
}

// Restores the compositor answer whatever a test does.
struct CompositorOverride {
    // The destructor passes std::nullopt, so every later test sees the real compositor answer
    // again, even when an assertion leaves the test early.
    explicit CompositorOverride(bool running) { Look::setCompositorOverride(running); }
    ~CompositorOverride() { Look::setCompositorOverride(std::nullopt); }
};

} // namespace

// The fill sampled at (5, 15) must be the accent colour at the case's opacity. For example, the
// disabled case expects an alpha near 0.4 × 255 ≈ 102, the pressed case about 204.
TEST(ButtonStyles, AccentFillDimsWhenDisabledAndWholeButtonWhenPressed)
{
    struct Case {
        const char* name;
        bool enabled;
        bool pressed;
        double fillOpacity;
    };
    const Case cases[] = {
        {"enabled", true, false, 1.0},
        {"disabled", false, false, 0.4},
        {"pressed", true, true, 0.8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPushButton button(QStringLiteral("Save"));
        AccentButtonStyle::apply(&button);
        button.setEnabled(c.enabled);
        button.setDown(c.pressed);
        button.resize(button.sizeHint());
        const QImage image = renderOnTransparent(button);
        QColor expected = Palette::accent();
        expected.setAlphaF(float(c.fillOpacity));
        // Left of the label, inside the capsule.
        expectColour(image.pixelColor(5, 15), expected);
        // The capsule's round end leaves the corner clear.
        EXPECT_LT(image.pixelColor(0, 0).alpha(), 40);
        // Pressing dims the whole button, label included, to about 0.8 × 255 ≈ 204 alpha. That is
        // below the 250 the white-pixel check needs, so that check runs only for the unpressed
        // cases.
        if (!c.pressed) {
            EXPECT_TRUE(hasOpaqueWhitePixel(image)) << "the label stays white";
        }
    }
}

// The quiet style fills with white at 0.10 at rest and 0.16 while pressed. A disabled button keeps
// the resting 0.10 rather than dimming.
TEST(ButtonStyles, QuietFillStepsUpWhilePressedAndIgnoresDisabled)
{
    struct Case {
        const char* name;
        bool enabled;
        bool pressed;
        double fillOpacity;
    };
    const Case cases[] = {
        {"rest", true, false, 0.10},
        {"pressed", true, true, 0.16},
        {"disabled", false, false, 0.10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPushButton button(QStringLiteral("Cancel"));
        QuietButtonStyle::apply(&button);
        button.setEnabled(c.enabled);
        button.setDown(c.pressed);
        button.resize(button.sizeHint());
        const QImage image = renderOnTransparent(button);
        expectColour(image.pixelColor(5, 15), Palette::white(c.fillOpacity));
    }
}

// Both capsules are 30 high. Their width is the label's advance plus 28 (accent, 13 px DemiBold)
// or plus 24 (quiet, 13 px Medium). A label 60 px wide thus gives 88×30 and 84×30.
TEST(ButtonStyles, CapsuleIs30HighAndPadsTheLabel)
{
    QPushButton accent(QStringLiteral("Add Item"));
    AccentButtonStyle::apply(&accent);
    QPushButton quiet(QStringLiteral("Add Item"));
    QuietButtonStyle::apply(&quiet);
    const int accentText = QFontMetrics(Look::font(13, QFont::DemiBold)).horizontalAdvance(accent.text());
    const int quietText = QFontMetrics(Look::font(13, QFont::Medium)).horizontalAdvance(quiet.text());
    EXPECT_EQ(accent.sizeHint(), QSize(accentText + 28, 30));
    EXPECT_EQ(quiet.sizeHint(), QSize(quietText + 24, 30));
    EXPECT_EQ(accent.font().pixelSize(), 13);
    EXPECT_EQ(accent.font().weight(), QFont::DemiBold);
    EXPECT_EQ(quiet.font().weight(), QFont::Medium);
}

// The cap is the key's advance plus 12 wide and the font height plus 4 high. The whole hint adds a
// 5 px gap and the caption's advance, so a 20 px key with a 30 px caption gives 32 + 5 + 30 = 67.
TEST(KeyHint, KeyCapIsPaddedAndFilled)
{
    KeyHint hint(QStringLiteral("⌃⏎"), QStringLiteral("Open"));
    hint.resize(hint.sizeHint());
    const QFontMetrics keyMetrics(Look::font(11, QFont::DemiBold));
    const QFontMetrics actionMetrics(Look::font(12));
    const QRect cap = hint.keyCapRect();
    EXPECT_EQ(cap.width(), keyMetrics.horizontalAdvance(hint.key()) + 12);
    EXPECT_EQ(cap.height(), keyMetrics.height() + 4);
    EXPECT_EQ(hint.sizeHint().width(), cap.width() + 5 + actionMetrics.horizontalAdvance(QStringLiteral("Open")));

    const QImage image = renderOnTransparent(hint);
    // Inside the cap's padding, clear of the glyphs and the rounded corners.
    expectColour(image.pixelColor(cap.x() + 2, cap.center().y()), Palette::white(0.12));
    // The gap between cap and caption is empty.
    EXPECT_EQ(image.pixelColor(cap.right() + 3, cap.center().y()).alpha(), 0);
}

// Upper-casing follows full Unicode case mapping, so "ß" becomes the two letters "SS". title()
// still returns the text as given.
TEST(SectionHeader, ShowsTheTitleUpperCased)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Pinned"), QStringLiteral("PINNED")},
        {QStringLiteral("Recent items"), QStringLiteral("RECENT ITEMS")},
        {QStringLiteral("straße"), QStringLiteral("STRASSE")},
    };
    for (const auto& [title, shown] : cases) {
        SectionHeader header(title);
        EXPECT_EQ(header.displayText(), shown);
        EXPECT_EQ(header.title(), title);
    }
    SectionHeader header(QStringLiteral("Pinned"));
    QFont font = Look::font(11, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    // The height expected is the line height of 11 px DemiBold with 0.6 px letter spacing, plus
    // 12.
    EXPECT_EQ(header.sizeHint().height(), QFontMetrics(font).height() + 12);
}

TEST(GlassCard, OffscreenHasNoCompositor)
{
    // The test expects no compositor where these tests run, which is why the card tests below
    // force the answer.
    EXPECT_FALSE(Look::compositorRunning());
}

TEST(GlassCard, WithoutCompositorTheCardIsOpaqueBorderedAndShadowed)
{
    CompositorOverride none(false);
    GlassCard card(16);
    // The widget is the 240×160 card plus the shadow margins on every side, so cardRect, placed
    // inside the margins, comes back at exactly 240×160.
    card.resize(QSize(240, 160) + QSize(GlassCard::shadowMargins().left() + GlassCard::shadowMargins().right(),
                                        GlassCard::shadowMargins().top() + GlassCard::shadowMargins().bottom()));
    const QImage image = renderOnTransparent(card);
    const QRect r = card.cardRect();
    ASSERT_EQ(r.size(), QSize(240, 160));

    const QColor middle = image.pixelColor(r.center());
    EXPECT_EQ(middle.alpha(), 255);
    EXPECT_LT(middle.red(), 60);
    // The 1 px border lies on the card's outermost pixels, lighter than the inside.
    const QColor edge = image.pixelColor(r.left(), r.center().y());
    EXPECT_EQ(edge.alpha(), 255);
    EXPECT_GT(edge.red(), middle.red() + 20);
    // Two pixels in, past the border, the colour is back within 3 of the middle.
    EXPECT_LT(image.pixelColor(r.left() + 2, r.center().y()).red(), middle.red() + 3);
    // Clipped to the rounded rectangle: the square corner shows only shadow.
    EXPECT_LT(image.pixelColor(r.topLeft()).alpha(), 200);
    // The shadow reaches beyond the card and falls downwards.
    const int below = image.pixelColor(r.center().x(), r.bottom() + 10).alpha();
    // Sampling 10 px below and above the card: more alpha below shows the shadow offset downwards.
    // The cap is 255 × 0.45 = 114.75, truncated to 114, plus 1 for rounding.
    const int above = image.pixelColor(r.center().x(), r.top() - 10).alpha();
    EXPECT_GT(below, 10);
    EXPECT_GT(below, above);
    EXPECT_LE(below, int(255 * 0.45) + 1);
}

// With a compositor and no shadow, the card fills the whole widget and its centre is only partly
// opaque: alpha strictly between 100 and 250.
TEST(GlassCard, WithCompositorTheCardIsSeeThrough)
{
    CompositorOverride running(true);
    GlassCard card(16);
    card.setShadow(false);
    card.resize(200, 120);
    EXPECT_TRUE(card.isTranslucent());
    EXPECT_EQ(card.cardRect(), card.rect());
    const QImage image = renderOnTransparent(card);
    const int alpha = image.pixelColor(100, 60).alpha();
    EXPECT_GT(alpha, 100);
    EXPECT_LT(alpha, 250);
}

namespace {

// Counts presses that reach the top-level window, to show that the drag area keeps them to itself.
class PressCounter final : public QWidget
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

void sendMouse(QWidget* target, QEvent::Type type, const QPoint& local, Qt::MouseButtons buttons)
{
    // The global position is derived from the local point through mapToGlobal. The changing button
    // is always LeftButton, and buttons gives the held state, so a release passes NoButton.
    QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(local)), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

TEST(WindowDragArea, PressAndDragMovesTheWindowAndIsNotPassedOn)
{
    PressCounter top;
    top.setWindowFlags(Qt::FramelessWindowHint);
    top.resize(220, 120);
    auto* area = new WindowDragArea(&top);
    area->setGeometry(0, 0, 220, 30);

    // Not shown yet: nothing to move.
    const QPoint before = top.pos();
    sendMouse(area, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
    sendMouse(area, QEvent::MouseMove, {40, 30}, Qt::LeftButton);
    sendMouse(area, QEvent::MouseButtonRelease, {40, 30}, Qt::NoButton);
    // Before the window is shown, press, drag and release leave its position unchanged.
    EXPECT_EQ(top.pos(), before);

    top.move(100, 100);
    top.show();
    // The drag is only checked once the window is exposed on screen, so that its position and
    // mapToGlobal describe a placed window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
    const QPoint start = top.pos();
    sendMouse(area, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
    // The window moves under the pointer: the same local point follows the global one.
    QMouseEvent move(QEvent::MouseMove, QPointF(35, 25), QPointF(area->mapToGlobal(QPoint(10, 10)) + QPoint(25, 15)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    // The global point is 25, 15 past where the press happened, so the window must move by exactly
    // that delta.
    QApplication::sendEvent(area, &move);
    sendMouse(area, QEvent::MouseButtonRelease, {10, 10}, Qt::NoButton);
    EXPECT_EQ(top.pos(), start + QPoint(25, 15));
    // Zero presses means the area consumed the press and did not pass it on to its parent.
    EXPECT_EQ(top.presses, 0);
}
