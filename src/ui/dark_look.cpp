#include "ui/dark_look.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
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

const char* const kDestructive = "destructive";

// Menus stand a step lighter than the windows they open over, as pop-up surfaces do.
QColor menuBase()
{
    return rgb(42, 45, 51);
}

} // namespace

namespace DarkLook {

QPalette palette()
{
    const QColor window = rgb(30, 32, 37); // the opaque card backdrop
    const QColor text = Palette::primaryText();
    QColor disabledText = Palette::secondaryText();
    disabledText.setAlpha(128);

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
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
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
    QApplication::setStyle(new DarkStyle);
    const QPalette dark = palette();
    QApplication::setPalette(dark);
    QToolTip::setPalette(dark);
    qApp->setStyleSheet(scrollBarStyleSheet());
    // A native (GTK or portal) chooser would be drawn in the desktop's theme.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void markDestructive(QAction* action)
{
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
    QStyleOptionMenuItem copy(option);
    const auto* menu = qobject_cast<const QMenu*>(widget);
    if (!menu)
        return copy;
    // The option names no action; the entry is the one laid out in the option's rectangle.
    for (QAction* action : menu->actions()) {
        if (menu->actionGeometry(action) != option.rect)
            continue;
        if (DarkLook::isDestructive(action)) {
            for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
                copy.palette.setColor(QPalette::Active, role, DarkLook::destructiveText());
                copy.palette.setColor(QPalette::Inactive, role, DarkLook::destructiveText());
            }
            copy.palette.setColor(QPalette::Highlight, DarkLook::destructiveHighlight());
            copy.palette.setColor(QPalette::HighlightedText, Qt::white);
        }
        break;
    }
    return copy;
}

void DarkStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    if (qobject_cast<QMenu*>(widget)) {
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
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            const QStyleOptionMenuItem shown = menuItemOption(*item, widget);
            QProxyStyle::drawControl(element, &shown, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}
