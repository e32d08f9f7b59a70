/*
 * Holds the shared visual vocabulary: fixed palette colours, system-font helpers, compositor
 * tracking, and custom-painted widgets and button styles built on them. Whether glass is
 * see-through depends on compositorRunning, which setCompositorOverride can pin to a fixed value;
 * CompositorState relays changes from Compositor::current, and VisualEffectBackground and
 * GlassCard repaint on them. isBlended also needs the translucent attribute that prepareWindow
 * sets on the window. The two capsule button styles share drawing and sizing through
 * CapsuleButtonStyle and differ only in face and capsule paint.
 */
#include "ui/look.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QWindow>

#include "platform/compositor.h"

namespace {

QColor srgb(int r, int g, int b, qreal opacity = 1.0)
{
    // Takes 0–255 channels and a 0–1 opacity.
    return QColor::fromRgbF(r / 255.0f, g / 255.0f, b / 255.0f, float(opacity));
}

// Empty means follow the real compositor; a value pins compositorRunning to it.
std::optional<bool> g_compositorOverride;

} // namespace

namespace Palette {

QColor accent() { return srgb(47, 111, 235); }
QColor tint() { return srgb(22, 24, 28, 0.55); }
QColor glassTint() { return srgb(22, 24, 28, 0.28); }
QColor primaryText() { return srgb(244, 245, 247); }
QColor secondaryText() { return srgb(185, 190, 199); }
QColor chipText() { return srgb(225, 228, 233); }
QColor error() { return srgb(255, 155, 143); }
QColor chip() { return white(0.08); }
QColor field() { return white(0.08); }
QColor fieldBorder() { return white(0.14); }
QColor tile() { return white(0.10); }
QColor hairline() { return white(0.10); }
QColor border() { return white(0.16); }
QColor white(qreal opacity) { return QColor::fromRgbF(1, 1, 1, float(opacity)); }

} // namespace Palette

namespace Look {

QFont font(int pixelSize, QFont::Weight weight)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

QString rgba(const QColor& c)
{
    // Alpha is written as its 0–255 integer, like the colour channels.
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

void setTextColors(QWidget* w, const QColor& text)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::PlaceholderText, Palette::secondaryText());
    // A transparent base lets whatever lies behind the widget show through under its text.
    p.setColor(QPalette::Base, Qt::transparent);
    w->setPalette(p);
}

bool compositorRunning()
{
    if (g_compositorOverride)
        return *g_compositorOverride;
    // Touching the singleton connects it to Compositor::current before the first read, so later
    // changes reach listeners.
    CompositorState::instance(); // starts following the compositor
    return Compositor::current().isRunning();
}

void setCompositorOverride(std::optional<bool> running)
{
    // Compares the effective value before and after, so changed fires only when the override flips
    // what compositorRunning reports; setting the same value, or clearing one that matches the
    // real state, emits nothing.
    const bool before = compositorRunning();
    g_compositorOverride = running;
    if (compositorRunning() != before)
        Q_EMIT CompositorState::instance().changed(!before);
}

CompositorState& CompositorState::instance()
{
    // Created on first use and never deleted, so the connection made in the constructor lasts for
    // the whole run; a function-local static is initialised only once.
    static auto* state = new CompositorState;
    return *state;
}

CompositorState::CompositorState()
{
    connect(&Compositor::current(), &Compositor::runningChanged, this, [this](bool running) {
        // While an override is set, real changes are swallowed; setCompositorOverride emits
        // instead.
        if (!g_compositorOverride)
            Q_EMIT changed(running);
    });
}

void prepareWindow(QWidget* window)
{
    if (!window)
        return;
    // The visual is chosen once, when the native window is made: always take one with alpha
    // and decide at paint time whether to use it.
    window->setAttribute(Qt::WA_TranslucentBackground, true);
    window->setAttribute(Qt::WA_NoSystemBackground, true);
    window->setAutoFillBackground(false);
}

bool isBlended(const QWidget* widget)
{
    // True only with a widget, a running compositor and a window marked translucent; a null widget
    // gives false.
    return widget && compositorRunning() && widget->window()->testAttribute(Qt::WA_TranslucentBackground);
}

QPainterPath roundedPath(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    // The radius is capped at half the shorter side, so a 20 px tall rect asked for radius 30 gets
    // 10, a fully round end.
    const qreal r = std::min({radius, rect.width() / 2, rect.height() / 2});
    path.addRoundedRect(rect, r, r);
    return path;
}

void paintGlassCapsule(QPainter& painter, const QRectF& rect, const QColor& fill)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // Half the height as radius gives fully round ends.
    painter.drawPath(roundedPath(rect, rect.height() / 2));
    painter.restore();
}

} // namespace Look

// ---------------------------------------------------------------------------------------------

namespace {

// Padding inside the key cap and the gap between cap and action text, in pixels.
constexpr int keyCapPadH = 6;
constexpr int keyCapPadV = 2;
constexpr int keyHintGap = 5;

} // namespace

KeyHint::KeyHint(const QString& key, const QString& action, QWidget* parent)
    : QWidget(parent)
    , m_key(key)
    , m_action(action)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(key + QLatin1Char(' ') + action);
}

void KeyHint::setKey(const QString& key)
{
    m_key = key;
    updateGeometry();
    update();
}

void KeyHint::setAction(const QString& action)
{
    m_action = action;
    updateGeometry();
    update();
}

QRect KeyHint::keyCapRect() const
{
    const QFontMetrics keyMetrics(Look::font(11, QFont::DemiBold));
    const QSize cap(keyMetrics.horizontalAdvance(m_key) + 2 * keyCapPadH,
                    keyMetrics.height() + 2 * keyCapPadV);
    // The cap sits at the left edge, centred vertically in the widget.
    return QRect(QPoint(0, (height() - cap.height()) / 2), cap);
}

QSize KeyHint::sizeHint() const
{
    const QFontMetrics keyMetrics(Look::font(11, QFont::DemiBold));
    const QFontMetrics actionMetrics(Look::font(12));
    const int capWidth = keyMetrics.horizontalAdvance(m_key) + 2 * keyCapPadH;
    const int capHeight = keyMetrics.height() + 2 * keyCapPadV;
    // Matches paintEvent's layout: cap, 5 px gap, action text, with the height of the taller of
    // cap and text.
    return QSize(capWidth + keyHintGap + actionMetrics.horizontalAdvance(m_action),
                 std::max(capHeight, actionMetrics.height()));
}

void KeyHint::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect cap = keyCapRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::white(0.12));
    painter.drawPath(Look::roundedPath(cap, 5));
    painter.setFont(Look::font(11, QFont::DemiBold));
    painter.setPen(Palette::primaryText());
    painter.drawText(cap, Qt::AlignCenter, m_key);
    painter.setFont(Look::font(12));
    painter.setPen(Palette::secondaryText());
    // cap.right() is the cap's last pixel, so the text starts one past it plus the gap.
    painter.drawText(QRect(cap.right() + 1 + keyHintGap, 0, width(), height()),
                     Qt::AlignLeft | Qt::AlignVCenter, m_action);
}

// ---------------------------------------------------------------------------------------------

namespace {

QFont sectionFont()
{
    QFont f = Look::font(11, QFont::DemiBold);
    // Adds 0.6 px of extra space between letters.
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return f;
}

// Left, top, right, bottom: more room above the title than below.
const QMargins sectionPadding(8, 8, 8, 4);

} // namespace

SectionHeader::SectionHeader(const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_title(title)
{
    setAccessibleName(displayText());
}

void SectionHeader::setTitle(const QString& title)
{
    m_title = title;
    setAccessibleName(displayText());
    updateGeometry();
    update();
}

QString SectionHeader::displayText() const
{
    // QString::toUpper is locale-independent, as wanted.
    return m_title.toUpper();
}

QSize SectionHeader::sizeHint() const
{
    const QFontMetrics metrics(sectionFont());
    return QSize(metrics.horizontalAdvance(displayText()) + sectionPadding.left() + sectionPadding.right(),
                 metrics.height() + sectionPadding.top() + sectionPadding.bottom());
}

void SectionHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(sectionFont());
    painter.setPen(Palette::secondaryText());
    painter.drawText(rect().marginsRemoved(sectionPadding), Qt::AlignLeft | Qt::AlignVCenter,
                     displayText());
}

// ---------------------------------------------------------------------------------------------

namespace {

constexpr int buttonHeight = 30;

QStyle* makeBaseStyle()
{
    // The proxy owns its base; a fresh Fusion keeps us independent of the platform theme.
    QStyle* s = QStyleFactory::create(QStringLiteral("Fusion"));
    // If Fusion cannot be made, a new copy of the application's current style serves as base.
    return s ? s : QStyleFactory::create(QApplication::style()->name());
}

// Label (icon then text) centred in `rect`.
void drawLabel(QPainter& painter, const QStyleOptionButton& option, const QRect& rect,
               const QFont& font, const QColor& color)
{
    painter.setFont(font);
    painter.setPen(color);
    const QFontMetrics metrics(font);
    const int textWidth = metrics.horizontalAdvance(option.text);
    const bool hasIcon = !option.icon.isNull();
    // Icons are capped at 16×16 here and in capsuleSize, so the drawn and measured widths agree.
    const QSize iconSize = hasIcon ? option.iconSize.boundedTo(QSize(16, 16)) : QSize();
    const int gap = hasIcon && !option.text.isEmpty() ? 6 : 0;
    const int total = (hasIcon ? iconSize.width() : 0) + gap + textWidth;
    // The icon-and-text group is centred: a 16 px icon, a 6 px gap and 50 px of text make 72, so
    // in a 100 px rect it starts at x 14.
    int x = rect.x() + (rect.width() - total) / 2;
    if (hasIcon) {
        const QRect iconRect(x, rect.y() + (rect.height() - iconSize.height()) / 2, iconSize.width(),
                             iconSize.height());
        option.icon.paint(&painter, iconRect);
        x += iconSize.width() + gap;
    }
    painter.drawText(QRect(x, rect.y(), textWidth + 1, rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     option.text);
}

QSize capsuleSize(const QStyleOption* option, const QFont& font, int padding)
{
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    const QString text = button ? button->text : QString();
    int width = QFontMetrics(font).horizontalAdvance(text);
    if (button && !button->icon.isNull())
        width += button->iconSize.boundedTo(QSize(16, 16)).width() + (text.isEmpty() ? 0 : 6);
    // Width is the label plus padding on both sides, height is always 30: a 40 px text with
    // padding 14 gives 68 × 30.
    return QSize(width + 2 * padding, buttonHeight);
}

void preparePolish(QWidget* widget, const QFont& font)
{
    // Only buttons are changed; WA_Hover gives them hover state, and a fixed vertical policy keeps
    // the 30 px height.
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setFont(font);
        button->setAttribute(Qt::WA_Hover);
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
}

} // namespace

CapsuleButtonStyle::CapsuleButtonStyle()
    : QProxyStyle(makeBaseStyle())
{
}

void CapsuleButtonStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    // The base polish runs first, then the face's font replaces whatever font it set.
    preparePolish(widget, face().font);
}

void CapsuleButtonStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const
{
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    // Anything but a push button with a button option goes to the base style.
    if (element != CE_PushButton || !button) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // save and restore contain the opacity and brush changes that paintCapsule makes.
    painter->save();
    const bool enabled = option->state & State_Enabled;
    // A checked toggle draws like a pressed one.
    const bool pressed = option->state & (State_Sunken | State_On);
    paintCapsule(*painter, QRectF(option->rect), enabled, pressed);
    const Face l = face();
    drawLabel(*painter, *button, option->rect, l.font, l.label);
    painter->restore();
}

QSize CapsuleButtonStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                           const QWidget* widget) const
{
    if (type == CT_PushButton) {
        const Face l = face();
        // The given contents size is ignored; the style sizes the button from the option's text
        // and icon alone.
        return capsuleSize(option, l.font, l.padding);
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

AccentButtonStyle* AccentButtonStyle::instance()
{
    // QPointer turns null if the style is deleted, as it is along with qApp, so a later call makes
    // a new one; qApp must exist to be its parent.
    static QPointer<AccentButtonStyle> style;
    if (!style) {
        style = new AccentButtonStyle;
        style->setParent(qApp);
    }
    return style;
}

void AccentButtonStyle::apply(QAbstractButton* button)
{
    if (button)
        button->setStyle(instance());
}

CapsuleButtonStyle::Face AccentButtonStyle::face() const
{
    // A 13 px semibold white label with 14 px side padding.
    return {::Look::font(13, QFont::DemiBold), Qt::white, 14};
}

void AccentButtonStyle::paintCapsule(QPainter& painter, const QRectF& rect, bool enabled, bool pressed) const
{
    // Multiplies rather than sets, so any opacity already on the painter is kept; drawControl's
    // restore undoes it.
    painter.setOpacity(painter.opacity() * (pressed && enabled ? 0.8 : 1.0));
    QColor fill = Palette::accent();
    // A disabled accent button draws its fill at 40 percent alpha; the label stays fully white.
    fill.setAlphaF(enabled ? 1.0f : 0.4f);
    ::Look::paintGlassCapsule(painter, rect, fill);
}

QuietButtonStyle* QuietButtonStyle::instance()
{
    static QPointer<QuietButtonStyle> style;
    if (!style) {
        style = new QuietButtonStyle;
        style->setParent(qApp);
    }
    return style;
}

void QuietButtonStyle::apply(QAbstractButton* button)
{
    if (button)
        button->setStyle(instance());
}

CapsuleButtonStyle::Face QuietButtonStyle::face() const
{
    return {::Look::font(13, QFont::Medium), Palette::primaryText(), 12};
}

// Ignores the enabled flag: a disabled quiet button looks like an idle one.
void QuietButtonStyle::paintCapsule(QPainter& painter, const QRectF& rect, bool, bool pressed) const
{
    ::Look::paintGlassCapsule(painter, rect, Palette::white(pressed ? 0.16 : 0.10));
}

// ---------------------------------------------------------------------------------------------

VisualEffectBackground::VisualEffectBackground(QWidget* parent)
    : QWidget(parent)
{
    // Mouse events pass through to the widgets beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Repaints on compositor changes so the backdrop switches between see-through and opaque.
    connect(&Look::CompositorState::instance(), &Look::CompositorState::changed, this, [this] { update(); });
}

QColor VisualEffectBackground::backdrop(bool translucent)
{
    // Stands in for the heads-up-display blur: a dark grey, see-through only when blended.
    return srgb(30, 32, 37, translucent ? 0.6 : 1.0);
}

// Static, so GlassCard can paint the same backdrop into its own rounded shape.
void VisualEffectBackground::paint(QPainter& painter, const QPainterPath& area, bool translucent)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(area, backdrop(translucent));
    painter.restore();
}

void VisualEffectBackground::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QPainterPath area;
    area.addRect(rect());
    paint(painter, area, Look::isBlended(this));
}

// ---------------------------------------------------------------------------------------------

WindowDragArea::WindowDragArea(QWidget* parent)
    : QWidget(parent)
{
}

void WindowDragArea::mousePressEvent(QMouseEvent* event)
{
    // Every press is accepted so it does not travel on to the parent.
    event->accept();
    if (event->button() == Qt::LeftButton)
        m_pressedAt = event->globalPosition().toPoint();
}

void WindowDragArea::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    // With no left button held, any pending press or manual drag is dropped.
    if (!(event->buttons() & Qt::LeftButton)) {
        m_pressedAt.reset();
        m_grabOffset.reset();
        return;
    }
    const QPoint at = event->globalPosition().toPoint();
    // A manual drag in progress moves the window so the grab point stays under the pointer.
    if (m_grabOffset) {
        window()->move(at - *m_grabOffset);
        return;
    }
    // A window manager's move started by a press may only hear of it after the release, and then
    // follows the pointer with no button held and keeps the keyboard: move only on a real drag.
    if (!m_pressedAt || (at - *m_pressedAt).manhattanLength() < QApplication::startDragDistance())
        return;
    const QPoint pressedAt = *m_pressedAt;
    // Clearing the press means a drag starts the system move once; later moves, with no grab
    // offset, return early.
    m_pressedAt.reset();
    QWidget* top = window();
    // A drag area not yet in a shown window has nothing to move.
    if (!top || !top->isVisible() || !top->windowHandle())
        return;
    // moveStarted is emitted before either kind of move begins.
    Q_EMIT moveStarted();
    if (top->windowHandle()->startSystemMove())
        return;
    // When the platform refuses a system move, the offset from the frame's corner to the press
    // point drives a manual move: a press at (500, 300) on a window at (400, 200) gives (100,
    // 100).
    m_grabOffset = pressedAt - top->frameGeometry().topLeft();
    top->move(at - *m_grabOffset);
}

void WindowDragArea::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    m_pressedAt.reset();
    m_grabOffset.reset();
}

// ---------------------------------------------------------------------------------------------

namespace {

// Blur extent in pixels, the shadow's downward shift, and the alpha of the unblurred shape (255 ×
// 0.45 rounds to 115).
constexpr int shadowBlur = 30;
constexpr int shadowOffsetY = 14;
constexpr qreal shadowOpacity = 0.45;

// Three box blurs approximate a Gaussian of sigma ≈ radius / 2, which is how a blur radius
// is usually read.
void boxBlurAlpha(QImage& image, int radius)
{
    if (radius < 1)
        return;
    const int w = image.width();
    const int h = image.height();
    // One scratch buffer long enough for a row or a column, reused by both passes.
    std::vector<int> line(std::max(w, h));
    std::vector<int> out(std::max(w, h));
    auto blurLine = [&](int length) {
        const int window = 2 * radius + 1;
        int sum = 0;
        // Seeds the window sum for the first pixel, repeating edge values for positions outside
        // the line.
        for (int i = -radius; i <= radius; ++i)
            sum += line[std::clamp(i, 0, length - 1)];
        for (int i = 0; i < length; ++i) {
            // Integer division truncates: with radius 2, a window summing 14 gives 2.
            out[i] = sum / window;
            // Slides the window one step by adding the entering sample and dropping the leaving
            // one, clamped at the ends, so each pixel costs the same whatever the radius.
            sum += line[std::min(i + radius + 1, length - 1)] - line[std::max(i - radius, 0)];
        }
    };
    for (int y = 0; y < h; ++y) {
        // Alpha8 stores one byte per pixel, so a scan line indexes pixels directly.
        uchar* row = image.scanLine(y);
        for (int x = 0; x < w; ++x)
            line[x] = row[x];
        blurLine(w);
        for (int x = 0; x < w; ++x)
            row[x] = uchar(out[x]);
    }
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y)
            line[y] = image.scanLine(y)[x];
        blurLine(h);
        for (int y = 0; y < h; ++y)
            image.scanLine(y)[x] = uchar(out[y]);
    }
}

QImage makeShadow(const QSize& cardSize, qreal radius)
{
    const int pad = shadowBlur;
    // The mask is padded by the blur extent on every side so the spread has room: a 200 × 100 card
    // gives a 260 × 160 mask.
    QImage mask(cardSize + QSize(2 * pad, 2 * pad), QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(Look::roundedPath(QRectF(pad, pad, cardSize.width(), cardSize.height()), radius),
                   QColor(0, 0, 0, int(std::lround(255 * shadowOpacity))));
    }
    // Three passes of radius 7 (30 / 4) spread the edge by about 21 px each way, within the 30 px
    // pad.
    const int box = std::max(1, shadowBlur / 4);
    for (int pass = 0; pass < 3; ++pass)
        boxBlurAlpha(mask, box);
    QImage shadow(mask.size(), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    QPainter p(&shadow);
    // Drawing the alpha mask onto a transparent ARGB image gives a black shadow with that alpha.
    p.drawImage(0, 0, mask);
    return shadow;
}

} // namespace

GlassCard::GlassCard(qreal cornerRadius, QWidget* parent)
    : QWidget(parent)
    , m_cornerRadius(cornerRadius)
{
    // Reads the compositor state once now; showEvent and the changed signal keep it current.
    m_translucent = Look::compositorRunning();
    updateMargins();
    connect(&Look::CompositorState::instance(), &Look::CompositorState::changed, this, [this](bool running) {
        m_translucent = running;
        update();
    });
}

void GlassCard::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    // An invalid cache size never equals a card size, so the next paint rebuilds the shadow with
    // the new radius.
    m_shadowCacheSize = QSize();
    update();
}

void GlassCard::setShadow(bool on)
{
    m_shadow = on;
    updateMargins();
    update();
}

QMargins GlassCard::shadowMargins()
{
    // The shadow reaches 30 px to each side, 44 below and only 16 above, because it is shifted 14
    // px down.
    return QMargins(shadowBlur, std::max(0, shadowBlur - shadowOffsetY), shadowBlur, shadowBlur + shadowOffsetY);
}

void GlassCard::setPadding(const QMargins& padding)
{
    m_padding = padding;
    updateMargins();
}

void GlassCard::updateMargins()
{
    // Content is inset by the shadow room, when the shadow is on, plus the padding, so child
    // layouts stay inside the card.
    setContentsMargins((m_shadow ? shadowMargins() : QMargins()) + m_padding);
}

QRect GlassCard::cardRect() const
{
    return m_shadow ? rect().marginsRemoved(shadowMargins()) : rect();
}

void GlassCard::showEvent(QShowEvent* event)
{
    m_translucent = Look::compositorRunning();
    QWidget::showEvent(event);
}

void GlassCard::resizeEvent(QResizeEvent* event)
{
    // A new size needs a new shadow image.
    m_shadowCacheSize = QSize();
    QWidget::resizeEvent(event);
}

void GlassCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect card = cardRect();
    // A widget smaller than its shadow margins has no card to paint.
    if (card.isEmpty())
        return;
    if (m_shadow) {
        if (m_shadowCacheSize != card.size()) {
            m_shadowCache = makeShadow(card.size(), m_cornerRadius);
            m_shadowCacheSize = card.size();
        }
        // The image is the card plus 60 px each way, placed 30 px left of the card and 16 px above
        // it, so its bottom reaches 44 px below.
        painter.drawImage(card.topLeft() + QPoint(-shadowBlur, -shadowBlur + shadowOffsetY), m_shadowCache);
    }
    const QPainterPath shape = Look::roundedPath(QRectF(card), m_cornerRadius);
    // Without a compositor nothing behind the window shows through: the card stays opaque.
    VisualEffectBackground::paint(painter, shape, m_translucent);
    // The tint goes over the backdrop, inside the same shape.
    painter.fillPath(shape, Palette::tint());
    // The 1 px border lies wholly inside the edge.
    painter.setPen(QPen(Palette::border(), 1.0));
    painter.setBrush(Qt::NoBrush);
    // The radius shrinks by half a pixel along with the inset, so the border follows the outer
    // curve.
    painter.drawPath(Look::roundedPath(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), std::max(0.0, m_cornerRadius - 0.5)));
}
