/*
 * Builds the program's one dark appearance: a palette, a scroll bar style sheet and DarkStyle, a
 * proxy over Fusion, which install() puts on the application together with that palette. DarkStyle
 * covers what a palette cannot. markDestructive tags an action with a dynamic property; when a
 * menu entry is painted, drawControl finds that action again through menuItemOption and recolours
 * the entry. Message box signs come from SignEngine, which draws vectors in a 32-unit square
 * scaled to the requested size. polish makes DarkStyle the event filter of every message box, so
 * it can add a spacer as wide as widthForTitle asks; the box keeps a pointer to that spacer so
 * later events only resize it.
 */
#include "ui/dark_look.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QIconEngine>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QSpacerItem>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>
#include <QToolTip>

#include "ui/look.h"

namespace {

QColor rgb(int r, int g, int b)
{
    return QColor(r, g, b);
}

QStyle* fusion()
{
    // The proxy owns its base; Fusion follows the palette fully, whatever the platform theme.
    return QStyleFactory::create(QStringLiteral("Fusion"));
}

// The dynamic property name that markDestructive writes and isDestructive reads; both must use
// this same key.
const char* const kDestructive = "destructive";

// Menus stand a step lighter than the windows they open over, as pop-up surfaces do.
QColor menuBase()
{
    return rgb(42, 45, 51);
}

// A message box sign: a coloured disc or triangle with a white mark, drawn as vectors, so it is
// sharp at every size and reads on the dark dialog.
class SignEngine final : public QIconEngine
{
public:
    explicit SignEngine(QStyle::StandardPixmap sign) : m_sign(sign) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // The sign is always square: side is the shorter edge, and box centres that square in
        // rect. For example, a 48x32 rect gives a 32x32 box shifted 8 pixels to the right.
        const qreal side = std::min(rect.width(), rect.height());
        const QRectF box(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QColor fill;
        switch (m_sign) {
        case QStyle::SP_MessageBoxWarning: fill = QColor(240, 170, 40); break;
        case QStyle::SP_MessageBoxCritical: fill = QColor(225, 75, 65); break;
        // Only the four message box signs reach this engine through standardIcon, so the accent
        // fill here is the information sign's.
        default: fill = Palette::accent(); break;
        }
        // Disabled mode fades only the fill; the mark keeps its full colour.
        if (mode == QIcon::Disabled)
            fill.setAlphaF(0.4f);
        // The warning's mark is dark because it sits on the light amber fill; every other sign's
        // mark is white.
        const QColor ink = m_sign == QStyle::SP_MessageBoxWarning ? QColor(30, 32, 37) : QColor(Qt::white);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        // u converts design units to pixels. A 64-pixel box gives u = 2, so the design point (16,
        // 2.5) lands 32 and 5 pixels from the box's corner.
        const qreal u = side / 32; // the design is 32 units square
        const auto at = [&](qreal x, qreal y) { return QPointF(box.left() + x * u, box.top() + y * u); };
        if (m_sign == QStyle::SP_MessageBoxWarning) {
            QPainterPath triangle;
            triangle.moveTo(at(16, 2.5));
            triangle.lineTo(at(30.5, 28.5));
            triangle.lineTo(at(1.5, 28.5));
            triangle.closeSubpath();
            // Stroking the triangle in its own fill colour with a round join widens it by half the
            // pen and rounds its three corners.
            painter->setPen(QPen(fill, 2.5 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->drawPath(triangle);
            painter->setPen(QPen(ink, 3 * u, Qt::SolidLine, Qt::RoundCap));
            painter->drawLine(at(16, 11), at(16, 19.5));
            painter->setPen(Qt::NoPen);
            painter->setBrush(ink);
            painter->drawEllipse(at(16, 24), 1.8 * u, 1.8 * u);
        } else {
            // The disc is inset one unit on every side, which leaves a 30-unit circle inside the
            // 32-unit square.
            painter->drawEllipse(box.adjusted(u, u, -u, -u));
            painter->setBrush(ink);
            if (m_sign == QStyle::SP_MessageBoxQuestion) {
                // The hook is an open stroked path, so the brush is cleared before it is drawn;
                // the dot below it is then filled with the ink brush.
                QPainterPath hook;
                hook.moveTo(at(11.5, 12.5));
                hook.cubicTo(at(11.5, 6.5), at(20.5, 6.5), at(20.5, 12));
                hook.cubicTo(at(20.5, 15.5), at(16, 15.5), at(16, 19.5));
                painter->setBrush(Qt::NoBrush);
                painter->setPen(QPen(ink, 3 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                painter->drawPath(hook);
                painter->setPen(Qt::NoPen);
                painter->setBrush(ink);
                painter->drawEllipse(at(16, 24.5), 1.8 * u, 1.8 * u);
            } else if (m_sign == QStyle::SP_MessageBoxCritical) {
                painter->setPen(QPen(ink, 3.2 * u, Qt::SolidLine, Qt::RoundCap));
                painter->drawLine(at(11, 11), at(21, 21));
                painter->drawLine(at(21, 11), at(11, 21));
            } else {
                // A dot above a short bar makes the information mark.
                painter->drawEllipse(at(16, 9.5), 2 * u, 2 * u);
                painter->setPen(QPen(ink, 3.2 * u, Qt::SolidLine, Qt::RoundCap));
                painter->drawLine(at(16, 15), at(16, 23.5));
            }
        }
        // Undoes the antialiasing, pen and brush changes, so the caller's painter comes back as it
        // was given.
        painter->restore();
    }

    // QIcon asks for device pixels and sets the pixel ratio itself.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // This painter works at a pixel ratio of 1, so paint fills `size` device pixels, which is
        // what QIcon asked for.
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }

    // m_sign is the engine's only state, so a copy needs nothing else.
    QIconEngine* clone() const override { return new SignEngine(m_sign); }

private:
    QStyle::StandardPixmap m_sign;
};

// Property on a message box that holds a raw pointer to the spacer eventFilter added. The box's
// grid layout owns that spacer once addItem has taken it.
const char* const kTitleRoom = "tovraTitleRoom";

} // namespace

namespace DarkLook {

QPalette palette()
{
    const QColor window = rgb(30, 32, 37); // the opaque card backdrop
    const QColor text = Palette::primaryText();
    QColor disabledText = Palette::secondaryText();
    disabledText.setAlpha(128);

    // QPalette(QColor) derives every role from the one colour; the calls below then override most
    // of them.
    QPalette p(window);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, rgb(26, 28, 32));
    p.setColor(QPalette::AlternateBase, rgb(36, 38, 43));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::PlaceholderText, Palette::secondaryText());
    p.setColor(QPalette::Button, rgb(48, 51, 57));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, destructiveText());
    p.setColor(QPalette::ToolTipBase, rgb(48, 51, 57));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Light, rgb(72, 75, 82));
    p.setColor(QPalette::Midlight, rgb(58, 61, 67));
    p.setColor(QPalette::Mid, rgb(40, 42, 47));
    p.setColor(QPalette::Dark, rgb(18, 19, 22));
    p.setColor(QPalette::Shadow, rgb(0, 0, 0));
    p.setColor(QPalette::Highlight, Palette::accent());
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, rgb(120, 165, 255));
    p.setColor(QPalette::LinkVisited, rgb(170, 140, 255));
    // Only the Disabled group of these three text roles is dimmed, to secondaryText at alpha 128
    // (half opacity).
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    // A disabled selection gets a neutral grey in place of the accent.
    p.setColor(QPalette::Disabled, QPalette::Highlight, rgb(70, 74, 82));
    return p;
}

QColor destructiveText()
{
    return Palette::error();
}

QColor destructiveHighlight()
{
    return rgb(196, 52, 52);
}

QString scrollBarStyleSheet()
{
    // Thin rounded handles on no track, as on the glass card.
    return QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px 2px 2px 0; }"
        "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 64); border-radius: 3px; min-height: 28px;"
        " margin: 0 1px; }"
        "QScrollBar::handle:vertical:hover { background: rgba(255, 255, 255, 102); }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"
        "QScrollBar:horizontal { background: transparent; height: 10px; margin: 0 2px 2px 2px; }"
        "QScrollBar::handle:horizontal { background: rgba(255, 255, 255, 64); border-radius: 3px; min-width: 28px;"
        " margin: 1px 0; }"
        "QScrollBar::handle:horizontal:hover { background: rgba(255, 255, 255, 102); }"
        "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
        "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: transparent; }");
}

void install()
{
    // QApplication takes ownership of the heap-allocated style. The palette is set after the
    // style, so our explicit palette, not the style's standard one, is the one widgets get.
    QApplication::setStyle(new DarkStyle);
    const QPalette dark = palette();
    QApplication::setPalette(dark);
    // Tooltips keep a palette of their own, so the dark one has to be handed to them separately.
    QToolTip::setPalette(dark);
    qApp->setStyleSheet(scrollBarStyleSheet());
    // A native (GTK or portal) chooser would be drawn in the desktop's theme.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void markDestructive(QAction* action)
{
    // A null action is ignored, and isDestructive answers false for null.
    if (action)
        action->setProperty(kDestructive, true);
}

bool isDestructive(const QAction* action)
{
    return action && action->property(kDestructive).toBool();
}

} // namespace DarkLook

DarkStyle::DarkStyle()
    : QProxyStyle(fusion())
{
    setObjectName(QStringLiteral("TovraDark"));
}

QStyleOptionMenuItem DarkStyle::menuItemOption(const QStyleOptionMenuItem& option, const QWidget* widget)
{
    // Always returns a copy. Only a destructive entry's palette differs, and for a widget that is
    // not a QMenu the option comes back unchanged.
    QStyleOptionMenuItem copy(option);
    const auto* menu = qobject_cast<const QMenu*>(widget);
    if (!menu)
        return copy;
    // The option names no action; the entry is the one laid out in the option's rectangle.
    for (QAction* action : menu->actions()) {
        // Entries are matched by rectangle: the first action whose geometry equals option.rect is
        // the one drawn, and the loop ends there whether or not that action is destructive.
        if (menu->actionGeometry(action) != option.rect)
            continue;
        if (DarkLook::isDestructive(action)) {
            for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
                // Active and Inactive text are both recoloured, so the red shows whether or not
                // the menu's window is active. Disabled text keeps the palette's dimmed colour.
                copy.palette.setColor(QPalette::Active, role, DarkLook::destructiveText());
                copy.palette.setColor(QPalette::Inactive, role, DarkLook::destructiveText());
            }
            // Without a group argument this sets the colour in every group, so a hovered
            // destructive entry is red-backed with white text.
            copy.palette.setColor(QPalette::Highlight, DarkLook::destructiveHighlight());
            copy.palette.setColor(QPalette::HighlightedText, Qt::white);
        }
        break;
    }
    return copy;
}

QIcon DarkStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option, const QWidget* widget) const
{
    switch (standardIcon) {
    case SP_MessageBoxInformation:
    case SP_MessageBoxQuestion:
    case SP_MessageBoxWarning:
    // QIcon takes ownership of the engine; every call builds a new engine for the requested sign.
    case SP_MessageBoxCritical: return QIcon(new SignEngine(standardIcon));
    default: return QProxyStyle::standardIcon(standardIcon, option, widget);
    }
}

int DarkStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                         QStyleHintReturn* returnData) const
{
    // 0 turns off the icons on dialog buttons; every other hint goes to Fusion.
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

int DarkStyle::widthForTitle(const QString& title)
{
    // The window manager draws the title in its own font, usually bold and a little larger than
    // ours, beside its buttons and the window's icon: leave room for all of them.
    QFont font = QApplication::font();
    font.setBold(true);
    // A font has either a point size or a pixel size; the unset one reads -1. The check scales
    // only the one that is set, by 1.15. For example, 10 pt becomes 11.5 pt.
    font.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() * 1.15 : font.pointSizeF());
    if (font.pixelSize() > 0)
        font.setPixelSize(int(font.pixelSize() * 1.15));
    constexpr int decorations = 170;
    // Example: a title that takes 200 pixels in the enlarged bold font asks for 370.
    return QFontMetrics(font).horizontalAdvance(title) + decorations;
}

bool DarkStyle::eventFilter(QObject* watched, QEvent* event)
{
    // A message box fixes its own size from its texts when shown; an empty item as wide as the
    // title needs is one more thing it makes room for.
    auto* box = qobject_cast<QMessageBox*>(watched);
    if (box && (event->type() == QEvent::Show || event->type() == QEvent::WindowTitleChange)) {
        if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
            // Capped at 900 pixels, so a title needing 1000 still gets a 900-pixel spacer.
            const int wanted = std::min(widthForTitle(box->windowTitle()), 900);
            // Null on the first Show or title change; after that, the spacer stored on the box.
            auto* room = static_cast<QSpacerItem*>(box->property(kTitleRoom).value<void*>());
            if (!room) {
                room = new QSpacerItem(wanted, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
                // The spacer sits in a new bottom row spanning every column. It widens the grid
                // without taking a cell from the box's own items.
                grid->addItem(room, grid->rowCount(), 0, 1, grid->columnCount());
                box->setProperty(kTitleRoom, QVariant::fromValue(static_cast<void*>(room)));
            }
            // Resized on every event, so a title changed after the first show sets a new width.
            room->changeSize(wanted, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
            // The layout caches its sizes; invalidate makes it recompute them with the resized
            // spacer.
            grid->invalidate();
        }
    }
    // The event is never consumed here; the box still handles Show and title changes itself.
    return QProxyStyle::eventFilter(watched, event);
}

void DarkStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    if (qobject_cast<QMessageBox*>(widget)) {
        // Removing first keeps exactly one filter from this style on a box that is polished more
        // than once.
        widget->removeEventFilter(this);
        widget->installEventFilter(this);
    }
    if (qobject_cast<QMenu*>(widget)) {
        // Menus get a lighter Base and Window in their own palette. Every other role stays as the
        // application palette has it.
        QPalette p = widget->palette();
        p.setColor(QPalette::Base, menuBase());
        p.setColor(QPalette::Window, menuBase());
        widget->setPalette(p);
    }
}

void DarkStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const
{
    if (element == PE_PanelTipLabel) {
        // Fusion outlines tips in the text colour: too hard a line on a dark tip.
        painter->save();
        painter->fillRect(option->rect, option->palette.toolTipBase());
        painter->setPen(Palette::border());
        // The half-pixel inset puts a one-pixel outline on pixel centres, inside option->rect, so
        // it draws crisp and is not clipped.
        painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
        painter->restore();
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void DarkStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const
{
    if (element == CE_MenuItem) {
        // Options of any other type fall through to the unchanged drawing below.
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            const QStyleOptionMenuItem shown = menuItemOption(*item, widget);
            QProxyStyle::drawControl(element, &shown, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}
