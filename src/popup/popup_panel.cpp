#include "popup/popup_panel.h"

#include <QCloseEvent>
#include <QKeyEvent>

#include "popup/popup_controller.h"
#include "popup/popup_style.h"

PopupPanel::PopupPanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("PopupPanel"));
    setWindowTitle(QStringLiteral("Tovra"));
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
    // A window manager's close request hides the popup the normal way.
    event->ignore();
    if (onCancel)
        onCancel();
}
