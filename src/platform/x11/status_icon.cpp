#include "platform/status_icon.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include <poll.h>
#include <xcb/xcb.h>

#include <QAction>
#include <QCursor>
#include <QDeadlineTimer>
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

// The X server's time now, read off the notice of a property change on a window of our own. The
// connection is our own too: Qt's reads its events on a thread of its own.
quint32 serverTimeNow()
{
    static xcb_connection_t* c = nullptr;
    static xcb_window_t window = XCB_WINDOW_NONE;
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return 0;
    if (!c) {
        xcb_connection_t* fresh = xcb_connect(qgetenv("DISPLAY").constData(), nullptr);
        if (xcb_connection_has_error(fresh)) {
            xcb_disconnect(fresh);
            return 0;
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(fresh)).data;
        window = xcb_generate_id(fresh);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(fresh, 0, window, screen->root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, 0,
                          XCB_CW_EVENT_MASK, &events);
        c = fresh;
    }
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, "");
    xcb_flush(c);
    // A server that does not answer within a moment gets no time from us.
    QDeadlineTimer deadline(250);
    while (!deadline.hasExpired() && !xcb_connection_has_error(c)) {
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (!event) {
            pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
            ::poll(&fd, 1, int(std::max<qint64>(1, deadline.remainingTime())));
            continue;
        }
        quint32 time = 0;
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
            time = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
        std::free(event);
        if (time)
            return time;
    }
    return 0;
}

// The glyph for the desktop's tray, whose panel we cannot see: drawn light inside a dark outline
// wide enough to fill the frame, so that the pixmaps read on dark and light panels alike, and
// named after the installed symbolic icon where there is one, for hosts that tint it.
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
        GlyphInk ink = GlyphInk::forHost(std::nullopt);
        // Two device pixels at the usual 22: a thin rim all but vanishes on a light panel.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        ink.outlineWidth = std::max(1, qRound(std::min(rect.width(), rect.height()) * ratio / 11.0));
        ink.outline.setAlpha(235);
        paintInkedGlyph(*painter, QRectF(rect), m_glyph, ink);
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
    // Clicks and menu choices come over D-Bus without the time of the click behind them: the
    // server's time now stands for it.
    quint32 actionTime() const override { return serverTimeNow(); }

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
