#pragma once

#include <memory>

#include <QPointer>
#include <QTimer>

#include "platform/status_icon.h"

class QMenu;
class TrayIconWidget;

// Our own icon window docked into an X11 system tray with the XEmbed protocol, so that it can
// paint itself, tell the mouse buttons apart and take file drops. It follows the tray: when
// the tray host goes away the icon hides, and a new host gets the icon docked again.
class XEmbedTrayIcon final : public StatusIcon
{
    Q_OBJECT

public:
    explicit XEmbedTrayIcon(QObject* parent = nullptr);
    ~XEmbedTrayIcon() override;

    // Whether an X11 tray owns the tray selection of our screen right now.
    static bool trayAvailable();

    void setGlyph(GlyphPainter painter) override;
    void setToolTip(const QString& text) override;
    void setMenuBuilder(MenuBuilder builder) override;
    void setDropTarget(DropTest accepts, DropHandler perform) override;
    void showMenu() override;
    void show() override;
    bool supportsDrops() const override { return true; }

    // Our icon window (for diagnostics and tests).
    quintptr windowId() const;

Q_SIGNALS:
    void docked(quintptr trayWindow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TrayLook;
    void useWidget(bool translucent);
    void followTray(bool force = false);
    void followHostColors();
    void setXEmbedMapped(bool mapped);
    void embedded(bool inTray);

    std::unique_ptr<TrayIconWidget> m_widget;
    MenuBuilder m_menuBuilder;
    QPointer<QMenu> m_menu;
    quint32 m_tray = 0;
    bool m_wanted = false;
    class TrayEventFilter;
    std::unique_ptr<TrayEventFilter> m_filter;
};
