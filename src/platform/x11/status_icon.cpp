#include "platform/status_icon.h"

#include <optional>

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QShortcut>
#include <QSystemTrayIcon>

#include "platform/glyph_ink.h"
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
        // Hosts may read the menu before they announce that they show it, so it is always
        // complete; it is brought up to date whenever one is about to show it.
        QObject::connect(&m_menu, &QMenu::aboutToShow, this, [this] { refreshMenu(); });
        QObject::connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger)
                Q_EMIT clicked(Qt::LeftButton, QGuiApplication::queryKeyboardModifiers());
        });
    }

    void setGlyph(GlyphPainter painter) override
    {
        // Pixmaps are shown as they are, on panels dark or light: light, with a dark outline.
        QIcon drawn;
        const GlyphInk ink = GlyphInk::forHost(std::nullopt);
        for (int size : {16, 22, 24, 32, 48, 64}) {
            QPixmap pixmap(size, size);
            pixmap.fill(Qt::transparent);
            QPainter p(&pixmap);
            paintInkedGlyph(p, QRectF(0, 0, size, size), painter, ink);
            p.end();
            drawn.addPixmap(pixmap);
        }
        // Where the installed symbolic icon is found, hosts get its name and tint it to the panel.
        m_icon.setIcon(QIcon::fromTheme(QStringLiteral("tovra-symbolic"), drawn));
    }
    void setToolTip(const QString& text) override { m_icon.setToolTip(text); }
    void setMenuBuilder(MenuBuilder builder) override
    {
        m_builder = std::move(builder);
        refreshMenu();
    }
    void setDropTarget(DropTest, DropHandler) override {}
    void showMenu() override
    {
        refreshMenu();
        m_menu.popup(QCursor::pos());
    }
    void show() override { m_icon.show(); }
    bool supportsDrops() const override { return false; }

private:
    // Each entry as the host sees it: title, enabled state, shortcut; separators as "-".
    static QStringList describe(const QMenu& menu)
    {
        QStringList entries;
        for (const QAction* action : menu.actions()) {
            entries << (action->isSeparator() ? QStringLiteral("-")
                                              : action->text() + u'\n' + QString::number(action->isEnabled()) + u'\n'
                                                    + action->shortcut().toString());
        }
        return entries;
    }

    // Rebuilt only when it reads differently: the host keeps the entries it has already fetched.
    void refreshMenu()
    {
        if (!m_builder)
            return;
        QMenu fresh;
        m_builder(&fresh);
        if (describe(fresh) == describe(m_menu))
            return;
        m_menu.clear();
        // Key handlers the last build attached to the menu go with its entries.
        qDeleteAll(m_menu.findChildren<QShortcut*>(Qt::FindDirectChildrenOnly));
        m_builder(&m_menu);
    }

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
