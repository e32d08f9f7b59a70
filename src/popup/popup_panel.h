#pragma once

#include <functional>

#include <QWidget>

// The frameless, always-on-top window that holds the popup. It takes keyboard focus when shown
// (X11 gives keys only to the focused window) and never closes, only hides.
class PopupPanel final : public QWidget
{
    Q_OBJECT

public:
    explicit PopupPanel(QWidget* parent = nullptr);

    // Esc that nothing else handled.
    std::function<void()> onCancel;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};
