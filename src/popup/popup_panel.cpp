#include "popup/popup_panel.h"

#include <QCloseEvent>
#include <QKeyEvent>

#include "popup/popup_controller.h"
#include "ui/look.h"

PopupPanel::PopupPanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("PopupPanel"));
    setWindowTitle(QStringLiteral("Tovra Popup"));
    setFixedSize(PopupController::kPanelSize);
    Look::prepareWindow(this);
}

void PopupPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (onCancel)
            onCancel();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PopupPanel::closeEvent(QCloseEvent* event)
{
    // Quitting closes every window and gives up if one refuses: only the window manager's
    // close request (spontaneous) is turned into an ordinary hide.
    if (!event->spontaneous()) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    if (onCancel)
        onCancel();
}
