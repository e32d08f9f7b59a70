#pragma once

#include <optional>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QMargins>
#include <QPoint>
#include <QProxyStyle>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QPainter;
class QPainterPath;

// The dark look shared by the popup and the Library window. Sizes are device-independent
// pixels; fonts are the system font at a pixel size.
namespace Palette {

QColor accent();        // sRGB 47, 111, 235
QColor tint();          // sRGB 22, 24, 28 at 0.55
QColor glassTint();     // sRGB 22, 24, 28 at 0.28
QColor primaryText();   // sRGB 244, 245, 247
QColor secondaryText(); // sRGB 185, 190, 199
QColor chipText();      // sRGB 225, 228, 233
QColor error();         // sRGB 255, 155, 143
QColor chip();          // white at 0.08
QColor field();         // white at 0.08
QColor fieldBorder();   // white at 0.14
QColor tile();          // white at 0.10
QColor hairline();      // white at 0.10
QColor border();        // white at 0.16

// White at the given opacity (0…1).
QColor white(qreal opacity);

} // namespace Palette

namespace Look {

// The system font at `pixelSize` with `weight`.
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);

// `color` as a style sheet value, alpha included: "rgba(r,g,b,a)".
QString rgba(const QColor& color);
// Text, window text and placeholder colours of a widget that draws no background of its own.
void setTextColors(QWidget* widget, const QColor& text);

// True when a compositing manager owns _NET_WM_CM_S<screen> on X11; false offscreen and on
// Wayland, where translucency cannot be relied upon. Follows compositors that start or stop
// while Tovra runs.
bool compositorRunning();
// Tests: force the answer of compositorRunning(); std::nullopt asks the display again.
// A different answer is announced as a change.
void setCompositorOverride(std::optional<bool> running);

// Says when compositorRunning() changes.
class CompositorState final : public QObject
{
    Q_OBJECT

public:
    static CompositorState& instance();

Q_SIGNALS:
    void changed(bool running);

private:
    CompositorState();
};

// For a top-level window that draws its own see-through background: it gets a visual with an
// alpha channel from the start, so a compositor that starts later can blend it. Whoever paints
// the background paints it opaque while compositorRunning() is false (isBlended() below).
void prepareWindow(QWidget* window);
// Whether `widget`'s window is see-through now: prepared by prepareWindow() and blended by a
// running compositor.
bool isBlended(const QWidget* widget);

// A capsule (fully rounded ends) filling `rect` with `fill`; the fallback glass capsule.
void paintGlassCapsule(QPainter& painter, const QRectF& rect, const QColor& fill);
// The rounded-rectangle outline used by cards and capsules.
QPainterPath roundedPath(const QRectF& rect, qreal radius);

} // namespace Look

// A key cap ("⌃⏎") followed by what the key does ("Open").
class KeyHint final : public QWidget
{
    Q_OBJECT

public:
    KeyHint(const QString& key, const QString& action, QWidget* parent = nullptr);

    QString key() const { return m_key; }
    QString action() const { return m_action; }
    void setKey(const QString& key);
    void setAction(const QString& action);

    // The key cap's rectangle inside the widget.
    QRect keyCapRect() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_key;
    QString m_action;
};

// An upper-cased section title; it sets no width or alignment of its own.
class SectionHeader final : public QWidget
{
    Q_OBJECT

public:
    explicit SectionHeader(const QString& title, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    // What is shown: the title upper-cased.
    QString displayText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
};

// A push button drawn as a capsule with a centred label; the two styles below differ only in
// their fill, label and padding.
class CapsuleButtonStyle : public QProxyStyle
{
    Q_OBJECT

public:
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;

protected:
    struct Face
    {
        QFont font;
        QColor label;
        int padding;
    };
    CapsuleButtonStyle();
    virtual Face face() const = 0;
    // Paints the capsule itself; may also change the painter's opacity for the label.
    virtual void paintCapsule(QPainter& painter, const QRectF& rect, bool enabled, bool pressed) const = 0;
};

// Filled accent capsule, white 13 px semibold label, 30 high. Disabled: fill at 0.4 opacity;
// pressed: the whole button at 0.8. Use apply(button); the style is shared and lives with the app.
class AccentButtonStyle final : public CapsuleButtonStyle
{
    Q_OBJECT

public:
    static AccentButtonStyle* instance();
    static void apply(QAbstractButton* button);

private:
    AccentButtonStyle() = default;
    Face face() const override;
    void paintCapsule(QPainter& painter, const QRectF& rect, bool enabled, bool pressed) const override;
};

// Quiet capsule: white fill at 0.10 (0.16 while pressed), 13 px medium label in primary text.
class QuietButtonStyle final : public CapsuleButtonStyle
{
    Q_OBJECT

public:
    static QuietButtonStyle* instance();
    static void apply(QAbstractButton* button);

private:
    QuietButtonStyle() = default;
    Face face() const override;
    void paintCapsule(QPainter& painter, const QRectF& rect, bool enabled, bool pressed) const override;
};

// What lies beneath the glass tint: a dark backdrop, half see-through where a compositor
// blends windows and opaque otherwise. Fills the space it is given.
class VisualEffectBackground final : public QWidget
{
    Q_OBJECT

public:
    explicit VisualEffectBackground(QWidget* parent = nullptr);

    static QColor backdrop(bool translucent);
    static void paint(QPainter& painter, const QPainterPath& area, bool translucent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Dragging here moves the window (frameless popup, header of the Library window): the move
// starts once the pointer has moved with the button held, so a click alone moves nothing.
// Presses are not passed on to what lies beneath.
class WindowDragArea final : public QWidget
{
    Q_OBJECT

public:
    explicit WindowDragArea(QWidget* parent = nullptr);

Q_SIGNALS:
    // The window is about to be moved by the window manager or by hand.
    void moveStarted();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<QPoint> m_pressedAt;
    // Used when the window system cannot move the window itself.
    std::optional<QPoint> m_grabOffset;
};

// The glass card: backdrop, Palette::tint, clipped to a rounded rectangle, a 1 px
// Palette::border inside the edge and a soft shadow (black 0.45, blur 30, 14 down).
// The shadow needs room: the card is drawn inside shadowMargins() of its own rectangle,
// which are part of its contents margins, so a layout set on the card lands on the card.
class GlassCard final : public QWidget
{
    Q_OBJECT

public:
    explicit GlassCard(qreal cornerRadius, QWidget* parent = nullptr);

    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);

    // With the shadow off, the card fills the widget.
    bool hasShadow() const { return m_shadow; }
    void setShadow(bool on);
    static QMargins shadowMargins();
    // Padding inside the card, added to the shadow margins.
    void setPadding(const QMargins& padding);

    // The card's own rectangle (without the shadow's room).
    QRect cardRect() const;
    // Whether the card is being drawn see-through (a compositor was running when shown).
    bool isTranslucent() const { return m_translucent; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateMargins();

    qreal m_cornerRadius;
    bool m_shadow = true;
    bool m_translucent = false;
    QMargins m_padding;
    QImage m_shadowCache;
    QSize m_shadowCacheSize;
};
