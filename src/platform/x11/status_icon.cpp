#include "platform/status_icon.h"

#include <optional>

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QIconEngine>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QShortcut>
#include <QSystemTrayIcon>

#include "platform/glyph_ink.h"
#include "platform/x11/xembed_tray_icon.h"

namespace {

// The glyph for the desktop's tray: drawn light with a dark outline, so that the pixmaps read
// on dark and light panels alike, and named after the installed symbolic icon where there is one.
class TrayGlyphEngine final : public QIconEngine
{
public:
    TrayGlyphEngine(StatusIcon::GlyphPainter glyph, QString name)
        : m_glyph(std::move(glyph))
        , m_name(std::move(name))
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        paintInkedGlyph(*painter, QRectF(rect), m_glyph, GlyphInk::forHost(std::nullopt));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {QSize(16, 16), QSize(22, 22), QSize(24, 24), QSize(32, 32), QSize(48, 48), QSize(64, 64)};
    }
    QString iconName() override { return m_name; }
    QString key() const override { return QStringLiteral("TovraTrayGlyph"); }
    QIconEngine* clone() const override { return new TrayGlyphEngine(m_glyph, m_name); }

private:
    StatusIcon::GlyphPainter m_glyph;
    QString m_name;
};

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
        // Where our symbolic icon is installed, hosts get its name and tint it to their panel.
        const QString symbolic = QStringLiteral("tovra-symbolic");
        m_icon.setIcon(QIcon(new TrayGlyphEngine(std::move(painter), QIcon::hasThemeIcon(symbolic) ? symbolic : QString())));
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
    void menuChanged() override { refreshMenu(); }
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
