/*
 * Keeps one top-level window per string key: the library and the settings window. Asking to show a
 * key builds that window once from a content factory and reuses it afterwards. Each window stores
 * its geometry in QSettings on every move, resize and accepted close, and restores it when it is
 * rebuilt. Showing a window sets the regular activation policy, and closing the last shown one
 * sets the accessory policy. A single menu bar lives in the first resizable window; every other
 * window gets its named actions, so their shortcuts still work there.
 */
#include "app/app_windows.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>

namespace {

constexpr QSize libraryContentSize(980, 620);
constexpr QSize settingsContentSize(420, 300);
// Records whether the window is resizable, so setMainMenu can attach the menu correctly to windows
// made before it existed.
constexpr const char* resizableProperty = "tovraResizable";

QString frameKey(const QString& key)
{
    return QStringLiteral("Tovra.") + key;
}

// Tells the registry before it goes away and keeps its frame in the settings.
class RegisteredWindow final : public QMainWindow
{
public:
    // Has no Qt parent, so the registry's destructor deletes it.
    RegisteredWindow(AppWindows* registry, const QString& key, Qt::WindowFlags flags)
        : QMainWindow(nullptr, flags)
        , m_registry(registry)
        , m_key(key)
    {
    }

    void saveFrame() const { QSettings().setValue(frameKey(m_key), saveGeometry()); }

protected:
    // Only an accepted close saves the frame and tells the registry. The window is hidden, not
    // deleted, and show() reuses it.
    void closeEvent(QCloseEvent* event) override
    {
        QMainWindow::closeEvent(event);
        if (!event->isAccepted())
            return;
        saveFrame();
        if (m_registry)
            m_registry->windowWillClose(this);
    }
    void moveEvent(QMoveEvent* event) override
    {
        QMainWindow::moveEvent(event);
        // Moves made while the window is hidden, such as the placement in makeWindow, are not
        // saved.
        if (isVisible())
            saveFrame();
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QMainWindow::resizeEvent(event);
        if (isVisible())
            saveFrame();
    }

private:
    QPointer<AppWindows> m_registry;
    QString m_key;
};

// Looks only one menu level deep and skips separators, submenus and actions with no object name.
QList<QAction*> leafActions(const QMenuBar* bar)
{
    QList<QAction*> result;
    for (QAction* top : bar->actions()) {
        if (!top->menu())
            continue;
        for (QAction* action : top->menu()->actions()) {
            if (!action->isSeparator() && !action->menu() && !action->objectName().isEmpty())
                result.append(action);
        }
    }
    return result;
}

bool isShown(const QWidget* window)
{
    return window && window->isVisible() && !window->isMinimized();
}

} // namespace

AppWindows::AppWindows(QObject* parent)
    : QObject(parent)
{
}

AppWindows::~AppWindows()
{
    for (auto& [key, window] : m_windows)
        delete window.data();
    // A menu bar given to a window with setMenuBar is deleted along with that window. Only one
    // that no window took is deleted here.
    if (m_mainMenu && !m_mainMenu->parent())
        delete m_mainMenu.data();
}

QMainWindow* AppWindows::show(const QString& key, const QString& title, bool resizable, const ContentFactory& content,
                              const UserActivation& activation)
{
    QMainWindow* window = this->window(key);
    if (!window) {
        // The factory runs only when the window is built. A missing factory, or one that returns
        // null, gives an empty widget.
        QWidget* root = content ? content() : nullptr;
        window = makeWindow(key, title, resizable, root ? root : new QWidget);
    }
    setActivationPolicy(ActivationPolicy::regular);
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    WindowActivator::current().activate(window->windowHandle(), activation);
    return window;
}

QMainWindow* AppWindows::makeWindow(const QString& key, const QString& title, bool resizable, QWidget* content)
{
    // A non-resizable window keeps only its title and close button, so no minimise or maximise
    // buttons appear.
    const Qt::WindowFlags flags = resizable
        ? Qt::WindowFlags(Qt::Window)
        : Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    auto* window = new RegisteredWindow(this, key, flags);
    window->setObjectName(frameKey(key));
    window->setProperty(resizableProperty, resizable);
    window->setCentralWidget(content);
    window->setWindowTitle(title);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setAttribute(Qt::WA_QuitOnClose, false);
    attachMenu(window, resizable);

    if (resizable) {
        const int menuHeight = window->menuWidget() ? window->menuWidget()->sizeHint().height() : 0;
        // The menu bar's height is added so the content area itself gets the full 980×620.
        window->resize(libraryContentSize + QSize(0, menuHeight));
    } else {
        // Not resizable by the person, but as tall as its content needs when that grows (a
        // warning under each shortcut); the window manager then offers no maximise either.
        content->setMinimumSize(settingsContentSize);
        // The window now follows the layout's size hint, so it grows with its content.
        window->layout()->setSizeConstraint(QLayout::SetFixedSize);
        window->adjustSize();
    }

    const QByteArray saved = QSettings().value(frameKey(key)).toByteArray();
    // Without a usable saved frame, the window is centred on the screen under the cursor, or on
    // the primary screen. With no screen at all it stays where it is.
    if (saved.isEmpty() || !window->restoreGeometry(saved)) {
        QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            QRect frame(QPoint(0, 0), window->size());
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
    }

    // A key reaching this line has no live window, so any existing entry for it is stale and is
    // replaced.
    m_windows[key] = window;
    return window;
}

void AppWindows::attachMenu(QMainWindow* window, bool resizable)
{
    if (!m_mainMenu)
        return;
    // One window can hold the bar itself; elsewhere the same actions still answer their keys.
    if (resizable && !m_mainMenu->parent())
        window->setMenuBar(m_mainMenu);
    else
        window->addActions(leafActions(m_mainMenu));
}

void AppWindows::setMainMenu(QMenuBar* menuBar)
{
    // Only the first menu bar is used; later calls change nothing.
    if (!menuBar || m_mainMenu)
        return;
    m_mainMenu = menuBar;
    for (const auto& [key, window] : m_windows) {
        if (window)
            attachMenu(window, window->property(resizableProperty).toBool());
    }
}

QMainWindow* AppWindows::window(const QString& key) const
{
    const auto it = m_windows.find(key);
    return it == m_windows.end() ? nullptr : it->second.data();
}

bool AppWindows::hasVisibleWindow() const
{
    for (const auto& [key, window] : m_windows) {
        if (isShown(window))
            return true;
    }
    return false;
}

void AppWindows::windowWillClose(QWidget* closing)
{
    for (const auto& [key, window] : m_windows) {
        // The closing window is still visible at this point, so it is skipped. Any other shown
        // window keeps the policy regular.
        if (window != closing && isShown(window))
            return;
    }
    setActivationPolicy(ActivationPolicy::accessory);
}

void AppWindows::setActivationPolicy(ActivationPolicy policy)
{
    if (m_policy == policy)
        return;
    m_policy = policy;
    Q_EMIT activationPolicyChanged(policy);
}
