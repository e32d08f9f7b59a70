/*
 * Connects a StatusIcon to the app's settings and to a set of callbacks. Clicks, menu choices and
 * file drops on the icon are translated into calls on Actions, each wrapped in a UserActionScope
 * that carries the icon's action time. The menu is not stored: the icon calls buildMenu() with a
 * fresh menu, and changes to the shortcut settings only tell the icon that its menu has changed.
 * Drops are filtered to local files by fileURLs(), which both the accept test and the drop itself
 * use.
 */
#include "app/status_item_controller.h"

#include <algorithm>
#include <utility>

#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>

#include "settings/model/app_settings.h"
#include "platform/status_icon.h"
#include "platform/window_activation.h"

StatusItemController::StatusItemController(const AppSettings& settings, Actions actions,
                                           std::unique_ptr<StatusIcon> icon, QObject* parent)
    : QObject(parent)
    , m_statusItem(icon ? std::move(icon) : StatusIcon::create())
    , m_settings(settings)
    , m_actions(std::move(actions))
{
    // A static function with no access to the controller, so the glyph depends only on the
    // rectangle and ink colour the icon supplies.
    m_statusItem->setGlyph(&StatusItemController::paintGlyph);
    // Only an icon that takes drops may say so.
    m_statusItem->setToolTip(m_statusItem->supportsDrops() ? toolTip() : QStringLiteral("Tovra"));
    // The icon asks for menu contents through this callback, so labels reflect the settings at the
    // moment the menu is built.
    m_statusItem->setMenuBuilder([this](QMenu* menu) { buildMenu(menu); });
    // The accept test reuses draggingUpdated(), so a drag is accepted exactly when it contains at
    // least one local file.
    m_statusItem->setDropTarget([this](const QMimeData* data) { return draggingUpdated(data) != Qt::IgnoreAction; },
                                [this](const QMimeData* data) { return performDragOperation(data); });
    connect(m_statusItem.get(), &StatusIcon::clicked, this, &StatusItemController::buttonClicked);
    // The menu words these; a host that keeps a copy of the menu hears of each change.
    for (auto changed : {&AppSettings::popupShortcutChanged, &AppSettings::popupAvailableChanged,
                         &AppSettings::quickNoteShortcutChanged})
        connect(&m_settings, changed, this, [this] { m_statusItem->menuChanged(); });
    // Shown last, after the glyph, tooltip, menu builder, drop target and click handler are all in
    // place.
    m_statusItem->show();
}

StatusItemController::~StatusItemController() = default;

QString StatusItemController::toolTip()
{
    return QStringLiteral("Tovra — drop files here to add them");
}

QString StatusItemController::noTrayText(const QString& hotKeyLabel, bool hotKeyAvailable)
{
    // Two wordings: when the hot key is unavailable, only the command-line options are offered as
    // a way in.
    if (!hotKeyAvailable)
        return QStringLiteral("Tovra: no system tray shows Tovra's icon, and ") + hotKeyLabel
            + QStringLiteral(" is unavailable; run tovra --show-popup or tovra --show-library to open Tovra");
    return QStringLiteral("Tovra: no system tray shows Tovra's icon; press ") + hotKeyLabel
        + QStringLiteral(" to open Tovra, or run tovra --show-library to open the Library");
}

void StatusItemController::buttonClicked(Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    // Right-click and Ctrl+click open the menu; any other button toggles the popup.
    if (button == Qt::RightButton || modifiers.testFlag(Qt::ControlModifier)) {
        m_statusItem->showMenu();
        return;
    }
    // The click's time goes with the popup, or a strict window manager keeps the keyboard elsewhere.
    const UserActionScope click(UserActivation{m_statusItem->actionTime(), {}});
    m_actions.togglePopup();
}

void StatusItemController::buildMenu(QMenu* menu)
{
    // `callback` points to one std::function member of Actions. add("Open Tovra",
    // &Actions::showPopup) makes its action call m_actions.showPopup() inside a UserActionScope
    // stamped with the icon's action time.
    const auto add = [this, menu](const QString& title, std::function<void()> Actions::*callback) {
        QAction* action = menu->addAction(title);
        connect(action, &QAction::triggered, this, [this, callback] {
            const UserActionScope choice(UserActivation{m_statusItem->actionTime(), {}});
            (m_actions.*callback)();
        });
        return action;
    };

    add(QStringLiteral("Open Tovra"), &Actions::showPopup);
    // A disabled, information-only row: it shows the popup shortcut, or says that another app has
    // taken it.
    const QString popupLabel = m_settings.popupShortcut().label;
    QAction* state = menu->addAction(m_settings.popupAvailable() ? QStringLiteral("Shortcut: ") + popupLabel
                                                                 : popupLabel + QStringLiteral(" is used by another app"));
    state->setEnabled(false);
    menu->addSeparator();
    add(QStringLiteral("New Item…"), &Actions::newItem);
    // The quick-note shortcut label is read while the menu is built, which is why shortcut changes
    // only call menuChanged().
    add(QStringLiteral("New Note (") + m_settings.quickNoteShortcut().label + QStringLiteral(")"), &Actions::newNote);
    add(QStringLiteral("Add from Clipboard"), &Actions::addFromClipboard);
    menu->addSeparator();
    add(QStringLiteral("Open Library…"), &Actions::openLibrary);
    add(QStringLiteral("Settings…"), &Actions::openSettings);
    menu->addSeparator();
    // Quit is connected straight to the application, without a UserActionScope.
    QAction* quit = menu->addAction(QStringLiteral("Quit Tovra"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit);
    // Qt matches an action's shortcut only through a menu bar, never in a menu that pops up
    // on its own; the open menu holds the keyboard, so it answers the key itself.
    auto* quitKey = new QShortcut(quit->shortcut(), menu);
    connect(quitKey, &QShortcut::activated, quit, &QAction::trigger);
}

QList<QUrl> StatusItemController::fileURLs(const QMimeData* data)
{
    QList<QUrl> files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            files.append(url);
    }
    return files;
}

Qt::DropAction StatusItemController::draggingUpdated(const QMimeData* data) const
{
    return fileURLs(data).isEmpty() ? Qt::IgnoreAction : Qt::CopyAction;
}

bool StatusItemController::performDragOperation(const QMimeData* data)
{
    const QList<QUrl> files = fileURLs(data);
    if (files.isEmpty())
        return false;
    // Files reach addFiles only when at least one local file was dropped; otherwise the drop is
    // refused.
    m_actions.addFiles(files);
    return true;
}

void StatusItemController::paintGlyph(QPainter& painter, const QRectF& rect, const QColor& ink)
{
    // Drawn in an 18-point square, centred and scaled to the space the tray gives us.
    constexpr qreal design = 18.0;
    // For a 24 × 22 rect the scale is 22 / 18 ≈ 1.22. The translation then places the scaled
    // 18-point square so its centre sits on the rect's centre.
    const qreal scale = std::min(rect.width(), rect.height()) / design;
    // save() and restore() around the drawing leave the caller's pen, brush, hints and transform
    // as they were.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.center().x() - design * scale / 2, rect.center().y() - design * scale / 2);
    painter.scale(scale, scale);

    QPen frame(ink, 1.4);
    painter.setPen(frame);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(2.7, 3.2, 12.6, 11.6), 2.6, 2.6);

    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    for (const QRectF& bar : {QRectF(4.5, 5.2, 6.0, 1.4), QRectF(3.6, 7.8, 10.8, 2.6), QRectF(4.5, 11.6, 5.0, 1.4)})
        painter.drawRoundedRect(bar, bar.height() / 2, bar.height() / 2);
    painter.restore();
}
