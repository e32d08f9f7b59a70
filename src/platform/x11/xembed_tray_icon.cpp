#include "platform/x11/xembed_tray_icon.h"

#include <cstdlib>
#include <cstring>
#include <optional>

#include <QAbstractNativeEventFilter>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include "platform/glyph_ink.h"
#include "platform/x11/xcb_support.h"

namespace {

constexpr quint32 systemTrayRequestDock = 0;
constexpr quint32 xembedVersion = 0;
constexpr quint32 xembedMapped = 1;
constexpr quint32 xembedEmbeddedNotify = 0;
constexpr quint32 sizeHintFlags = (1 << 3) | (1 << 4) | (1 << 8) | (1 << 9); // PSize PMinSize PBaseSize PWinGravity

using X11::connection;
using X11::internAtom;

// The screen part of DISPLAY (":0.1" is screen 1); the tray selection is per screen.
int screenNumber()
{
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    const qsizetype dot = display.indexOf('.', colon < 0 ? 0 : colon);
    if (dot < 0)
        return 0;
    bool ok = false;
    const int number = display.mid(dot + 1).toInt(&ok);
    return ok ? number : 0;
}

QByteArray traySelection()
{
    return "_NET_SYSTEM_TRAY_S" + QByteArray::number(screenNumber());
}

xcb_window_t rootWindow(xcb_connection_t* c)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = screenNumber(); it.rem && i > 0; --i)
        xcb_screen_next(&it);
    return it.rem ? it.data->root : xcb_window_t(XCB_NONE);
}

xcb_window_t trayOwner(xcb_connection_t* c)
{
    const xcb_atom_t selection = internAtom(c, traySelection());
    if (selection == XCB_ATOM_NONE)
        return XCB_NONE;
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_NONE);
    std::free(reply);
    return owner;
}

int visualDepth(xcb_connection_t* c, xcb_visualid_t visual)
{
    for (xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(c)); screen.rem;
         xcb_screen_next(&screen)) {
        for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(screen.data); depth.rem;
             xcb_depth_next(&depth)) {
            for (xcb_visualtype_iterator_t type = xcb_depth_visuals_iterator(depth.data); type.rem;
                 xcb_visualtype_next(&type)) {
                if (type.data->visual_id == visual)
                    return depth.data->depth;
            }
        }
    }
    return 0;
}

} // namespace

// What a tray host tells its icons: the visual to use and the colour to draw in, both optional.
struct XEmbedTrayIcon::TrayLook
{
    bool argb = false;
    std::optional<QColor> foreground;

    static TrayLook of(xcb_connection_t* c, xcb_window_t owner)
    {
        TrayLook look;
        const xcb_atom_t visualAtom = internAtom(c, "_NET_SYSTEM_TRAY_VISUAL");
        X11::Reply<xcb_get_property_reply_t> visual(xcb_get_property_reply(
            c, xcb_get_property(c, false, owner, visualAtom, XCB_ATOM_VISUALID, 0, 1), nullptr));
        if (visual && visual->format == 32 && xcb_get_property_value_length(visual.get()) >= 4) {
            const auto id = *static_cast<const xcb_visualid_t*>(xcb_get_property_value(visual.get()));
            look.argb = visualDepth(c, id) == 32;
        }
        const xcb_atom_t colorsAtom = internAtom(c, "_NET_SYSTEM_TRAY_COLORS");
        X11::Reply<xcb_get_property_reply_t> colors(xcb_get_property_reply(
            c, xcb_get_property(c, false, owner, colorsAtom, XCB_ATOM_CARDINAL, 0, 12), nullptr));
        if (colors && colors->format == 32)
            look.foreground = GlyphInk::fromTrayColors(static_cast<const quint32*>(xcb_get_property_value(colors.get())),
                                                       xcb_get_property_value_length(colors.get()) / 4);
        return look;
    }
};

// The docked window itself: paints the glyph at whatever size the tray gives it, over the
// tray's own background: see-through in an ARGB window where the tray offers that visual,
// otherwise on a copy of what the tray painted beneath it.
class TrayIconWidget final : public QWidget
{
public:
    explicit TrayIconWidget(bool translucent)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint)
    {
        setObjectName(QStringLiteral("TovraTrayIcon"));
        setWindowTitle(QStringLiteral("Tovra"));
        setAttribute(Qt::WA_AlwaysShowToolTips);
        setAttribute(Qt::WA_QuitOnClose, false);
        // Chosen before the window exists: it decides the window's visual.
        setAttribute(Qt::WA_TranslucentBackground, translucent);
        setAcceptDrops(true);
        // The tray sizes its slot from our minimum size hint; without one the slot is 1 px wide.
        setMinimumSize(22, 22);
        resize(22, 22);
        winId();
        windowHandle()->installEventFilter(this);
    }

    bool translucent() const { return testAttribute(Qt::WA_TranslucentBackground); }
    // Taken again on the next paint: after docking, or when the tray's background changes.
    void forgetBackground() { m_background = QImage(); }
    // Trays lay out a new slot and paint their background behind it a moment after they
    // take an icon in, with no word to the icon: look again once that has settled.
    void followBackground()
    {
        forgetBackground();
        for (int delay : {300, 1500}) {
            QTimer::singleShot(delay, this, [this] {
                forgetBackground();
                update();
            });
        }
    }

    StatusIcon::GlyphPainter glyph;
    // The tray host's own colour for its icons, where it names one.
    std::optional<QColor> hostInk;
    StatusIcon::DropTest accepts;
    StatusIcon::DropHandler perform;
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, quint32 time)> onClick;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        GlyphInk ink = GlyphInk::forHost(hostInk);
        if (translucent()) {
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(rect(), Qt::transparent);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        } else {
            if (m_background.isNull())
                m_background = trayBackground();
            if (m_background.isNull()) {
                painter.fillRect(rect(), QColor(0x30, 0x30, 0x30));
            } else {
                painter.drawImage(QRectF(rect()), m_background);
                // Here we see the panel, so the glyph can simply contrast with it.
                if (!hostInk)
                    ink = GlyphInk::forBackground(m_background);
            }
        }
        paintInkedGlyph(painter, QRectF(rect()), glyph, ink);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        forgetBackground();
        QWidget::resizeEvent(event);
    }
    void moveEvent(QMoveEvent* event) override
    {
        forgetBackground();
        update();
        QWidget::moveEvent(event);
    }
    // The tray's background can only be read while our window is on screen: a paint before
    // that missed it, and an expose alone would only show that paint again.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && m_background.isNull() && !translucent() && windowHandle()->isExposed())
            update();
        return QWidget::eventFilter(watched, event);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        m_pressed = event->button();
        event->accept();
    }
    // Acts on release, like a button: a press dragged off the icon does nothing.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const Qt::MouseButton button = event->button();
        const bool inside = rect().contains(event->position().toPoint());
        const bool matches = button == m_pressed;
        m_pressed = Qt::NoButton;
        event->accept();
        if (matches && inside && (button == Qt::LeftButton || button == Qt::RightButton) && onClick)
            onClick(button, event->modifiers(), quint32(event->timestamp())); // X server time on xcb
    }
    void dragEnterEvent(QDragEnterEvent* event) override { offer(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { offer(event); }
    void dropEvent(QDropEvent* event) override
    {
        if (perform && perform(event->mimeData())) {
            event->setDropAction(Qt::CopyAction);
            event->accept();
        } else {
            event->ignore();
        }
    }

private:
    // What the tray shows behind our window: our window takes its parent's background, the
    // server paints it, and we read it back before anything of ours covers it.
    QImage trayBackground()
    {
        xcb_connection_t* c = connection();
        const qreal ratio = devicePixelRatioF();
        const int w = int(width() * ratio);
        const int h = int(height() * ratio);
        if (!c || w <= 0 || h <= 0)
            return {};
        const xcb_window_t window = xcb_window_t(winId());
        const quint32 parentRelative = XCB_BACK_PIXMAP_PARENT_RELATIVE;
        // Refused (BadMatch) when the tray's window has another depth than ours.
        if (X11::Reply<xcb_generic_error_t> refused{xcb_request_check(
                c, xcb_change_window_attributes_checked(c, window, XCB_CW_BACK_PIXMAP, &parentRelative))})
            return {};
        xcb_clear_area(c, false, window, 0, 0, 0, 0);
        xcb_generic_error_t* error = nullptr;
        X11::Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, quint16(w), quint16(h), ~0u), &error));
        std::free(error);
        // Read as 32-bit little-endian pixels, the layout of 24-bit visuals on common servers.
        if (!image || image->depth != 24 || xcb_get_setup(c)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST
            || xcb_get_image_data_length(image.get()) != w * h * 4)
            return {};
        QImage result = QImage(xcb_get_image_data(image.get()), w, h, w * 4, QImage::Format_RGB32).copy();
        result.setDevicePixelRatio(ratio);
        return result;
    }

    void offer(QDropEvent* event)
    {
        if (accepts && accepts(event->mimeData())) {
            event->setDropAction(Qt::CopyAction);
            event->accept();
        } else {
            event->ignore();
        }
    }

    Qt::MouseButton m_pressed = Qt::NoButton;
    QImage m_background;
};

// Watches the root window for a new tray host (a MANAGER message), the host's window for its
// end and our window for being taken in or given back: events only, so a hidden program sleeps.
class XEmbedTrayIcon::TrayEventFilter final : public QAbstractNativeEventFilter
{
public:
    xcb_atom_t manager = XCB_ATOM_NONE;
    xcb_atom_t xembed = XCB_ATOM_NONE;
    xcb_atom_t selection = XCB_ATOM_NONE;
    xcb_window_t window = XCB_NONE;
    xcb_window_t host = XCB_NONE;
    std::function<void()> onManager;
    std::function<void()> onHostGone;
    std::function<void(xcb_window_t parent)> onReparented;
    xcb_atom_t colors = XCB_ATOM_NONE;
    std::function<void()> onHostColors;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        switch (event->response_type & ~0x80) {
        case XCB_CLIENT_MESSAGE: {
            auto* client = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (client->type == manager && client->format == 32 && client->data.data32[1] == selection)
                onManager();
            // Qt would map the window itself on this notice, before it could set the window up
            // for showing; we show it once the tray has taken it in.
            if (client->window == window && client->type == xembed && client->data.data32[1] == xembedEmbeddedNotify)
                return true;
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            auto* destroyed = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
            if (host != XCB_NONE && destroyed->window == host)
                onHostGone();
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (host != XCB_NONE && property->window == host && property->atom == colors)
                onHostColors();
            break;
        }
        case XCB_REPARENT_NOTIFY: {
            auto* reparent = reinterpret_cast<xcb_reparent_notify_event_t*>(event);
            if (reparent->window == window)
                onReparented(reparent->parent);
            break;
        }
        default:
            break;
        }
        return false;
    }
};

XEmbedTrayIcon::XEmbedTrayIcon(QObject* parent)
    : StatusIcon(parent)
{
    useWidget(false);
}

void XEmbedTrayIcon::useWidget(bool translucent)
{
    if (m_widget && m_widget->translucent() == translucent)
        return;
    // The visual is fixed when a window is made: another one needs another window.
    auto widget = std::make_unique<TrayIconWidget>(translucent);
    widget->onClick = [this](Qt::MouseButton button, Qt::KeyboardModifiers modifiers, quint32 time) {
        m_actionTime = time;
        Q_EMIT clicked(button, modifiers);
    };
    if (m_widget) {
        widget->glyph = m_widget->glyph;
        widget->hostInk = m_widget->hostInk;
        widget->accepts = m_widget->accepts;
        widget->perform = m_widget->perform;
        widget->setToolTip(m_widget->toolTip());
    }
    m_widget = std::move(widget);
    if (m_filter)
        m_filter->window = xcb_window_t(m_widget->winId());
}

XEmbedTrayIcon::~XEmbedTrayIcon()
{
    if (m_filter)
        QCoreApplication::instance()->removeNativeEventFilter(m_filter.get());
    delete m_menu.data();
}

bool XEmbedTrayIcon::trayAvailable()
{
    xcb_connection_t* c = connection();
    return c && trayOwner(c) != XCB_NONE;
}

void XEmbedTrayIcon::setGlyph(GlyphPainter painter)
{
    m_widget->glyph = std::move(painter);
    m_widget->update();
}

void XEmbedTrayIcon::setToolTip(const QString& text)
{
    m_widget->setToolTip(text);
}

void XEmbedTrayIcon::setMenuBuilder(MenuBuilder builder)
{
    m_menuBuilder = std::move(builder);
}

void XEmbedTrayIcon::setDropTarget(DropTest accepts, DropHandler perform)
{
    m_widget->accepts = std::move(accepts);
    m_widget->perform = std::move(perform);
}

quintptr XEmbedTrayIcon::windowId() const
{
    return m_widget->winId();
}

void XEmbedTrayIcon::show()
{
    if (m_wanted)
        return;
    m_wanted = true;
    if (xcb_connection_t* c = connection()) {
        const xcb_window_t root = rootWindow(c);
        // Add to, never replace, the root events Qt already listens to.
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr);
        const quint32 mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        std::free(attributes);
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
        m_filter = std::make_unique<TrayEventFilter>();
        m_filter->manager = internAtom(c, "MANAGER");
        m_filter->xembed = internAtom(c, "_XEMBED");
        m_filter->selection = internAtom(c, traySelection());
        m_filter->window = xcb_window_t(m_widget->winId());
        // A new host may reuse the old one's window id, so its announcement always re-docks.
        m_filter->onManager = [this] { QTimer::singleShot(0, this, [this] { followTray(true); }); };
        m_filter->onHostGone = [this] { QTimer::singleShot(0, this, [this] { followTray(); }); };
        m_filter->onReparented = [this, root](xcb_window_t parent) {
            QTimer::singleShot(0, this, [this, docked = parent != root] { embedded(docked); });
        };
        m_filter->colors = internAtom(c, "_NET_SYSTEM_TRAY_COLORS");
        m_filter->onHostColors = [this] { QTimer::singleShot(0, this, [this] { followHostColors(); }); };
        QCoreApplication::instance()->installNativeEventFilter(m_filter.get());
    }
    followTray();
}

void XEmbedTrayIcon::followTray(bool force)
{
    xcb_connection_t* c = connection();
    if (!c || !m_wanted)
        return;
    const xcb_window_t owner = trayOwner(c);
    if (owner == m_tray && !force)
        return;
    m_tray = owner;
    // A dead host hands our window back to the root window, where it must not linger.
    m_widget->hide();
    if (m_filter)
        m_filter->host = owner;
    if (owner == XCB_NONE)
        return;
    // Told when this host ends or changes its colours, so nothing needs to look for it meanwhile.
    const quint32 hostEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, owner, XCB_CW_EVENT_MASK, &hostEvents);
    if (trayOwner(c) != owner) {
        // It ended before it could tell us.
        QTimer::singleShot(0, this, [this] { followTray(); });
        return;
    }

    const TrayLook look = TrayLook::of(c, owner);
    useWidget(look.argb);
    m_widget->hostInk = look.foreground;
    m_widget->forgetBackground();

    const xcb_window_t window = xcb_window_t(m_widget->winId());
    // Not to be mapped by the tray yet: Qt prepares a window for the screen only while nobody
    // has mapped it, so Qt maps it once it is docked (see embedded()).
    setXEmbedMapped(false);
    // The tray sizes its slot from these hints as it docks us, before Qt would write them.
    const quint32 width = quint32(m_widget->minimumWidth() * m_widget->devicePixelRatioF());
    const quint32 height = quint32(m_widget->minimumHeight() * m_widget->devicePixelRatioF());
    const quint32 sizeHints[18] = {sizeHintFlags, 0, 0, width, height, width, height, 0, 0, 0, 0, 0, 0, 0, 0,
                                   width, height, 1};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                        sizeHints);

    xcb_client_message_event_t request;
    std::memset(&request, 0, sizeof request);
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = owner;
    request.type = internAtom(c, "_NET_SYSTEM_TRAY_OPCODE");
    request.data.data32[0] = XCB_CURRENT_TIME;
    request.data.data32[1] = systemTrayRequestDock;
    request.data.data32[2] = window;
    xcb_send_event(c, false, owner, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&request));
    xcb_flush(c);
}

void XEmbedTrayIcon::setXEmbedMapped(bool mapped)
{
    xcb_connection_t* c = connection();
    if (!c)
        return;
    const xcb_atom_t info = internAtom(c, "_XEMBED_INFO");
    const quint32 data[2] = {xembedVersion, mapped ? xembedMapped : 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(m_widget->winId()), info, info, 32, 2, data);
    xcb_flush(c);
}

void XEmbedTrayIcon::followHostColors()
{
    xcb_connection_t* c = connection();
    if (!c || m_tray == 0)
        return;
    m_widget->hostInk = TrayLook::of(c, m_tray).foreground;
    m_widget->update();
}

void XEmbedTrayIcon::embedded(bool inTray)
{
    // Shown only once the tray holds the window: mapped any earlier, the tray's unmap while
    // taking it in leaves it a slot one pixel wide.
    if (inTray && m_tray != 0 && !m_widget->isVisible()) {
        m_widget->followBackground();
        m_widget->show();
        // Asks the tray to show us, which is when it gives the window its slot.
        setXEmbedMapped(true);
        Q_EMIT docked(m_tray);
    } else if (!inTray) {
        // Handed back to the root window: the host is gone; dock with its successor, if any.
        m_widget->hide();
        m_tray = 0;
        followTray();
    }
}

bool XEmbedTrayIcon::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_menu && (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyPress))
        m_actionTime = quint32(static_cast<QInputEvent*>(event)->timestamp());
    return StatusIcon::eventFilter(watched, event);
}

void XEmbedTrayIcon::showMenu()
{
    if (m_menu)
        m_menu->close();
    auto* menu = new QMenu;
    // Dropped once closed; a triggered action has run by then, deletion waits for the loop.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    // A choice is made by a release or a key press in the menu; its time goes with what it opens.
    menu->installEventFilter(this);
    if (m_menuBuilder)
        m_menuBuilder(menu);
    m_menu = menu;

    // Ask the server where we are: the tray, not Qt, placed the window.
    QPoint below = m_widget->mapToGlobal(QPoint(0, m_widget->height()));
    if (xcb_connection_t* c = connection()) {
        const qreal ratio = m_widget->devicePixelRatioF();
        xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
            c,
            xcb_translate_coordinates(c, xcb_window_t(m_widget->winId()), rootWindow(c), 0,
                                      qint16(m_widget->height() * ratio)),
            nullptr);
        if (reply)
            below = QPoint(qRound(reply->dst_x / ratio), qRound(reply->dst_y / ratio));
        std::free(reply);
    }
    menu->popup(below);
}
