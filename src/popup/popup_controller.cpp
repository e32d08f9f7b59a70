#include "popup/popup_controller.h"

#include <cmath>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include "library/library.h"
#include "popup/model/popup_model.h"
#include "popup/popup_panel.h"
#include "popup/popup_view.h"
#include "popup/preview_window.h"
#include "platform/pointer.h"
#include "ui/look.h"

QPoint centredOrigin(const QRectF& visibleFrame, const QSizeF& panelSize)
{
    // std::round rounds halves away from zero, which QRect::center() does not.
    const qreal x = visibleFrame.center().x() - panelSize.width() * 0.5;
    const qreal y = visibleFrame.center().y() - panelSize.height() * 0.5;
    return QPoint(int(std::round(x)), int(std::round(y)));
}

QScreen* screenForPointer(const QPoint& pointer)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->geometry().contains(pointer))
            return screen;
    }
    return QGuiApplication::primaryScreen();
}

PopupController::PopupController(Library& library, const QString& shortcutLabel, QObject* parent)
    : QObject(parent)
    , m_model(std::make_unique<PopupModel>(library, shortcutLabel))
{
    QPointer<PopupController> self(this);
    m_model->requestClose = [self] {
        if (self)
            self->hide();
    };
    m_model->chooseFile = [self]() -> std::optional<QUrl> {
        return self ? self->runOpenPanel() : std::nullopt;
    };
    m_model->togglePreview = [self](const ItemPtr& item) {
        if (self)
            self->togglePreview(item);
    };
    openPanel = [self] {
        // Without a folder of its own the dialog would open in the working folder.
        QFileDialog dialog(nullptr, QStringLiteral("Choose a file to keep in Tovra"),
                           self ? self->fileChooserFolder() : QDir::homePath());
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Add"));
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty())
            return std::optional<QUrl>();
        return std::optional<QUrl>(dialog.selectedUrls().constFirst());
    };
    // The key monitor: sees every key press of the application, acts only on the panel's.
    qApp->installEventFilter(this);
}

PopupController::~PopupController()
{
    qApp->removeEventFilter(this);
    delete m_preview;
    delete m_panel;
}

PopupPanel* PopupController::panel()
{
    if (!m_panel) {
        m_panel = new PopupPanel;
        QPointer<PopupController> self(this);
        m_panel->onCancel = [self] {
            if (self)
                self->hide();
        };
        m_view = new PopupView(*m_model, kCardSize, m_panel);
        m_view->setGeometry(QRect(QPoint(0, 0), kPanelSize));
        m_panel->installEventFilter(this);
    }
    return m_panel;
}

void PopupController::preparePanel()
{
    panel()->ensurePolished();
    m_panel->winId();
}

void PopupController::show(const std::optional<QUuid>& selecting, const UserActivation& activation)
{
    if (m_isVisible) {
        if (!selecting)
            return;
        m_model->backToList();
        m_model->setSelectedID(selecting);
        return;
    }
    m_isVisible = true;
    ++m_transitionID;
    m_model->prepareForShow(selecting);
    m_model->setPresented(false);
    centreOnActiveScreen();
    m_view->setPresentedImmediately(false);
    activatePanel(activation);
    // Let the card lay out in its hidden state first, then spring in.
    const qint64 transition = m_transitionID;
    Clock::current().schedule(0, this, [this, transition] {
        if (m_transitionID != transition || !m_isVisible)
            return;
        m_model->setPresented(true);
        m_view->animateIn();
    });
}

void PopupController::activatePanel(const UserActivation& activation)
{
    // A panel the window manager iconified would be mapped iconified again.
    if (m_panel->windowState() & Qt::WindowMinimized)
        m_panel->setWindowState(m_panel->windowState() & ~Qt::WindowMinimized);
    m_panel->show();
    m_panel->raise();
    m_panel->activateWindow();
    WindowActivator::current().activate(m_panel->windowHandle(), activation.orCurrentAction());
}

void PopupController::hide()
{
    if (!m_isVisible)
        return;
    m_hiding = true;
    m_model->commitPending();
    if (m_previewURL && m_preview)
        m_preview->hide();
    m_isVisible = false;
    m_hiding = false;
    m_isMoving = false;
    m_reclaimingFocus = false;
    m_lastHidden = Clock::current().now();
    const qint64 transition = ++m_transitionID;
    m_model->setPresented(false);
    if (m_view)
        m_view->animateOut();
    Clock::current().schedule(kOrderOutDelayMs, this, [this, transition] {
        if (m_transitionID == transition && m_panel)
            m_panel->hide();
    });
}

void PopupController::centreOnActiveScreen()
{
    panel();
    QScreen* screen = screenForPointer(QCursor::pos());
    if (!screen)
        return;
    m_panel->move(centredOrigin(QRectF(screen->availableGeometry()), QSizeF(m_panel->size())));
}

void PopupController::windowDidResignKey()
{
    if (m_previewURL || m_isChoosingFile || m_model->isAddingFile() || m_isMoving || m_reclaimingFocus)
        return;
    hide();
}

QString PopupController::fileChooserFolder() const
{
    if (!m_lastFileFolder.isEmpty() && QFileInfo(m_lastFileFolder).isDir())
        return m_lastFileFolder;
    return QDir::homePath();
}

std::optional<QUrl> PopupController::runOpenPanel()
{
    m_isChoosingFile = true;
    const std::optional<QUrl> result = openPanel();
    if (result && result->isLocalFile())
        m_lastFileFolder = QFileInfo(result->toLocalFile()).absolutePath();
    if (m_panel && m_isVisible)
        activatePanel();
    m_isChoosingFile = false;
    return result;
}

void PopupController::beginMove()
{
    m_isMoving = true;
    const qint64 move = ++m_moveID;
    Clock::current().schedule(kMovePollMs, this, [this, move] { pollMove(move); });
}

void PopupController::pollMove(qint64 move)
{
    if (move != m_moveID || !m_isMoving)
        return;
    // The window manager holds the pointer while it moves the panel, so no release reaches
    // us: ask the server until the button is up.
    if (m_isVisible && Pointer::current().buttonDown().value_or(false)) {
        Clock::current().schedule(kMovePollMs, this, [this, move] { pollMove(move); });
        return;
    }
    m_isMoving = false;
    reclaimFocus();
}

void PopupController::reclaimFocus()
{
    if (!m_isVisible || !m_panel)
        return;
    // Deactivations still on their way (the move's keyboard grab, a preview that was only
    // just shown, the drag source's focus) must not hide the panel that is taking the
    // keyboard back.
    m_reclaimingFocus = true;
    const qint64 reclaim = ++m_reclaimID;
    // Also when the panel looks active: a deactivation may be on its way already.
    activatePanel();
    Clock::current().schedule(kFocusReturnMs, this, [this, reclaim] {
        if (m_reclaimID != reclaim || !m_reclaimingFocus)
            return;
        m_reclaimingFocus = false;
        // The window manager never gave the keyboard back: treat it as losing activation.
        if (m_isVisible && m_panel && !m_panel->isActiveWindow())
            windowDidResignKey();
    });
}

void PopupController::togglePreview(const ItemPtr& item)
{
    if (!item)
        return;
    if (m_previewURL) {
        if (m_preview)
            m_preview->hide();
        return;
    }
    const std::optional<QUrl> file = m_model->library().cachedFileURL(*item);
    if (!file) {
        m_model->showNotice(QStringLiteral("Couldn't preview “") + item->displayTitle() + QStringLiteral("”."));
        return;
    }
    m_previewURL = file;
    if (!m_preview) {
        m_preview = new PreviewWindow;
        connect(m_preview, &PreviewWindow::closed, this, &PopupController::previewClosed);
    }
    PopupPanel* over = panel();
    QScreen* screen = over->screen() ? over->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : over->frameGeometry();
    m_preview->showFile(file->toLocalFile(), over->frameGeometry(), available);
}

void PopupController::previewClosed()
{
    m_previewURL.reset();
    if (m_isVisible && !m_hiding && m_panel)
        reclaimFocus();
}

bool PopupController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_panel && event->type() == QEvent::WindowActivate)
        m_reclaimingFocus = false;
    // The window manager may hide the panel on its own: kwin iconifies an inactive program's
    // utility windows, another desktop unmaps it. What is not on screen does not count as shown,
    // so the next toggle shows it again.
    if (watched == m_panel && event->type() == QEvent::WindowStateChange && m_isVisible && !m_hiding
        && m_panel->isMinimized()) {
        hide();
        return false;
    }
    if (m_panel && event->type() == QEvent::Expose && watched == static_cast<QObject*>(m_panel->windowHandle())) {
        const bool exposed = m_panel->windowHandle()->isExposed();
        const bool unmapped = m_panelExposed && !exposed;
        m_panelExposed = exposed;
        if (unmapped && m_isVisible && !m_hiding)
            hide();
        return false;
    }
    if (watched == m_panel && event->type() == QEvent::WindowDeactivate && m_isVisible) {
        // Activation moves on before a dialog or preview of ours has had a chance to open;
        // decide once the event loop settles.
        QPointer<PopupController> self(this);
        QMetaObject::invokeMethod(this, [self] {
            if (!self || !self->m_isVisible || !self->m_panel || self->m_panel->isActiveWindow())
                return;
            // Focus moved away after the panel asked for it back (the window manager was
            // still giving it to a preview that is already gone): ask again.
            if (self->m_reclaimingFocus)
                self->activatePanel();
            else
                self->windowDidResignKey();
        }, Qt::QueuedConnection);
        return false;
    }
    if (m_isVisible && m_panel
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::Drop)) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == m_panel) {
            // A press alone moves nothing; a drag that follows hands the panel to the window
            // manager's move.
            if (auto* area = qobject_cast<WindowDragArea*>(widget); area && event->type() == QEvent::MouseButtonPress)
                connect(area, &WindowDragArea::moveStarted, this, &PopupController::beginMove, Qt::UniqueConnection);
            if (event->type() == QEvent::Drop) {
                // The drag came from another program, which still has the keyboard: take it
                // back once the drop is handled, so the form's keys work at once.
                QPointer<PopupController> self(this);
                QMetaObject::invokeMethod(this, [self] {
                    if (self)
                        self->reclaimFocus();
                }, Qt::QueuedConnection);
            }
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress || !m_isVisible || !m_panel)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != m_panel)
        return false;
    // A key travels up from the panel's focus widget through its parents; offer it once. The
    // panel's own focus widget, not the application's: a key typed the moment the panel is
    // given the keyboard can arrive before the application counts the panel as active.
    QWidget* target = m_panel->focusWidget();
    if (widget != (target ? target : m_panel))
        return false;
    return m_model->handleKey(static_cast<QKeyEvent*>(event)->keyCombination());
}

PreviewWindow* PopupController::previewWindow() const { return m_preview; }
