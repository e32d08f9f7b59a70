#include "platform/status_icon.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "platform/x11/xembed_tray_icon.h"

namespace {

// The desktop's own tray icon (a StatusNotifierItem over D-Bus on most desktops). The host
// opens the menu itself and passes no drops through, so this icon takes none.
class SystemTrayStatusIcon final : public StatusIcon
{
public:
    explicit SystemTrayStatusIcon(QObject* parent)
        : StatusIcon(parent)
    {
        m_icon.setContextMenu(&m_menu);
        // The menu is made afresh whenever the host is about to show it.
        QObject::connect(&m_menu, &QMenu::aboutToShow, this, [this] {
            m_menu.clear();
            if (m_builder)
                m_builder(&m_menu);
        });
        QObject::connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger)
                Q_EMIT clicked(Qt::LeftButton, QGuiApplication::queryKeyboardModifiers());
        });
    }

    void setGlyph(GlyphPainter painter) override
    {
        const QColor ink = QGuiApplication::palette().color(QPalette::WindowText);
        QIcon icon;
        for (int size : {16, 22, 24, 32, 48, 64}) {
            QPixmap pixmap(size, size);
            pixmap.fill(Qt::transparent);
            QPainter p(&pixmap);
            painter(p, QRectF(0, 0, size, size), ink);
            p.end();
            icon.addPixmap(pixmap);
        }
        m_icon.setIcon(icon);
    }
    void setToolTip(const QString& text) override { m_icon.setToolTip(text); }
    void setMenuBuilder(MenuBuilder builder) override { m_builder = std::move(builder); }
    void setDropTarget(DropTest, DropHandler) override {}
    void showMenu() override { m_menu.popup(QCursor::pos()); }
    void show() override { m_icon.show(); }
    bool supportsDrops() const override { return false; }

private:
    QMenu m_menu;
    QSystemTrayIcon m_icon;
    MenuBuilder m_builder;
};

} // namespace

std::unique_ptr<StatusIcon> StatusIcon::create(QObject* parent)
{
    // Our own XEmbed icon whenever X11 is in use, unless only a StatusNotifierItem host is
    // there; with no tray yet it waits and docks when one starts.
    if (QGuiApplication::platformName() == QLatin1String("xcb")
        && (XEmbedTrayIcon::trayAvailable() || !QSystemTrayIcon::isSystemTrayAvailable()))
        return std::make_unique<XEmbedTrayIcon>(parent);
    return std::make_unique<SystemTrayStatusIcon>(parent);
}
