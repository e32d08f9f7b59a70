#pragma once

#include <QColor>
#include <QPalette>
#include <QProxyStyle>

class QAction;
class QStyleOptionMenuItem;

// The one dark look of the whole program, whatever the desktop's theme: the application's
// palette and style, so that menus, the menu bar, tooltips, scroll bars, combo pop-ups, message
// boxes and Qt's own file dialog are drawn dark like the popup and the Library window.
namespace DarkLook {

// The palette every window starts from.
QPalette palette();
// Text of a destructive menu entry ("Delete"), and the highlight behind it while hovered.
QColor destructiveText();
QColor destructiveHighlight();
// Thin rounded scroll bar handles on no track, as the glass card shows them.
QString scrollBarStyleSheet();

// Installs the style, palette and scroll bar look on the running application and keeps file
// dialogs Qt's own (a native one would follow the desktop's light theme). Call once, before the
// first window is built.
void install();

// Marks a menu entry as destructive: drawn in destructiveText().
void markDestructive(QAction* action);
bool isDestructive(const QAction* action);

} // namespace DarkLook

// Fusion in the dark palette, plus what a palette cannot say: destructive menu entries in red.
class DarkStyle final : public QProxyStyle
{
    Q_OBJECT

public:
    DarkStyle();

    using QProxyStyle::polish;
    void polish(QWidget* widget) override;
    // The message box signs (information, question, warning, error) drawn for the dark look at
    // whatever size and pixel density they are asked for.
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    // Dialog buttons carry no icons: the desktop theme's are light and low-resolution.
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    // Message boxes grow to show their whole window title.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The width a message box needs so that the window manager can show `title` uncut.
    static int widthForTitle(const QString& title);
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    // The menu entry `option` as it is drawn: a destructive entry's colours changed.
    static QStyleOptionMenuItem menuItemOption(const QStyleOptionMenuItem& option, const QWidget* widget);
};
