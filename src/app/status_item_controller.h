#pragma once

#include <functional>
#include <memory>

#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QUrl>

class AppSettings;
class QMenu;
class QMimeData;
class QPainter;
class StatusIcon;

// The tray icon: a left click toggles the popup, a right or Ctrl click opens a menu built
// for that click, and files dropped on it are handed on. It decides nothing else: every
// request leaves through one of the actions.
class StatusItemController final : public QObject
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<void()> togglePopup = [] {};
        std::function<void()> showPopup = [] {};
        std::function<void()> newItem = [] {};
        std::function<void()> newNote = [] {};
        std::function<void()> addFromClipboard = [] {};
        std::function<void(const QList<QUrl>&)> addFiles = [](const QList<QUrl>&) {};
        std::function<void()> openLibrary = [] {};
        std::function<void()> openSettings = [] {};
    };

    // Without an icon the desktop's own kind is made (see StatusIcon::create).
    StatusItemController(const AppSettings& settings, Actions actions, std::unique_ptr<StatusIcon> icon = nullptr,
                         QObject* parent = nullptr);
    ~StatusItemController() override;

    StatusIcon& statusItem() const { return *m_statusItem; }

    // Fills `menu` with the icon menu as it reads right now.
    void buildMenu(QMenu* menu);

    // Only local file addresses, in the drag's order; anything else gives an empty list.
    static QList<QUrl> fileURLs(const QMimeData* data);
    Qt::DropAction draggingUpdated(const QMimeData* data) const;
    bool performDragOperation(const QMimeData* data);

    // The icon's glyph in an 18 × 18 design space, scaled into `rect`.
    static void paintGlyph(QPainter& painter, const QRectF& rect, const QColor& ink);
    static QString toolTip();
    // Logged when no tray shows the icon: how to reach Tovra without it.
    static QString noTrayText(const QString& hotKeyLabel, bool hotKeyAvailable);

private:
    void buttonClicked(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

    std::unique_ptr<StatusIcon> m_statusItem;
    const AppSettings& m_settings;
    Actions m_actions;
};
