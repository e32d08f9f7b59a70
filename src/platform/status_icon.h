#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QColor>
#include <QRectF>
#include <QString>

class QMenu;
class QMimeData;
class QPainter;

// The always-visible handle in the desktop's tray. It only reports clicks and drops and shows
// what it is given; every decision is made by its owner.
class StatusIcon : public QObject
{
    Q_OBJECT

public:
    // Draws the glyph into `rect` with `ink`; called at whatever size the tray gives the icon.
    using GlyphPainter = std::function<void(QPainter& painter, const QRectF& rect, const QColor& ink)>;
    // Fills an empty menu; called afresh each time the menu is about to open.
    using MenuBuilder = std::function<void(QMenu* menu)>;
    // Whether a drag with these contents is accepted, and the drop itself (true when taken).
    using DropTest = std::function<bool(const QMimeData* data)>;
    using DropHandler = std::function<bool(const QMimeData* data)>;

    explicit StatusIcon(QObject* parent = nullptr) : QObject(parent) {}
    ~StatusIcon() override = default;

    virtual void setGlyph(GlyphPainter painter) = 0;
    virtual void setToolTip(const QString& text) = 0;
    virtual void setMenuBuilder(MenuBuilder builder) = 0;
    virtual void setDropTarget(DropTest accepts, DropHandler perform) = 0;
    // Builds the menu and opens it under the icon; it is dropped again once it closes.
    virtual void showMenu() = 0;
    virtual void show() = 0;
    // What the menu shows has changed: an icon whose host keeps a copy of it brings that up to date.
    virtual void menuChanged() {}
    // Whether files can be dropped on this kind of icon at all.
    virtual bool supportsDrops() const = 0;
    // The X server time of the click being reported or of the menu choice being made, which
    // window managers with strict focus rules want with a window it raises; 0 when unknown.
    virtual quint32 actionTime() const { return m_actionTime; }

    // Our own docked XEmbed window where an X11 tray runs, otherwise the platform tray icon
    // (StatusNotifierItem), which takes no drops.
    static std::unique_ptr<StatusIcon> create(QObject* parent = nullptr);

Q_SIGNALS:
    // A click finished on the icon (sent on button release). Hosts that open the menu
    // themselves never report right clicks.
    void clicked(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

protected:
    quint32 m_actionTime = 0;
};
